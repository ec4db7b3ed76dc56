// The main window's settings command.

#include "app/windowmain.h"
#include "preferences/windowsettings.h"

bool WindowMain::_FileSettings_Action()
{
    if (isBusy())
        return true;
    // Runs after the settings window returns, so the search button and picklists pick up whatever
    // it stored.
    sharedInstance<WindowSettings>()->showModalWithinNoResult(this);
    SetupSearchButton();
    RefreshPicklists();
    return true;
}
