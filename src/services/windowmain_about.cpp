// The main window's About box.

#include "app/windowmain.h"
#include "services/windowabout.h"

void WindowMain::ShowInfo()
{
    sharedInstance<WindowAbout>()->showModalWithinNoResult(this);
}
