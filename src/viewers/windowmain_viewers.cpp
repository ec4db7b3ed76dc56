// The main window's members that open or close the viewers: opening the window (the intro), the
// log window, the help page, and closing the viewers with the window.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/stringresources.h"
#include "viewers/windowcoverimage.h"
#include "viewers/windowintro.h"
#include "viewers/windowlogging.h"
#include "viewers/windowtags.h"
#include "widgets/windowedittext.h"
#include "widgets/windowmsg.h"

namespace {

bool showIntro()
{
    const App *app = App::instance();
    return app && app->ShowIntro;
}

// The user learns that the settings they made are not in force, and why.
void tellSettingsNotRead(QWidget *window)
{
    const QString failure = Config::readFailure();
    // A missing folder was told by the error window already.
    if (failure.isEmpty() || Config::appFolderUnavailable())
        return;
    WindowMsg::Show(failure + QStringLiteral("\n\n") + WindowMain::kText_SettingsDefaults(),
                    WindowMain::kText_SettingsNotRead(), StringResources::kText_Failure(), 0,
                    AppImages::imgMsgWarning(), window);
}

} // namespace

void WindowMain::Event_Open()
{
    setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(QPalette::Window, Colors::WindowBackground());
    setPalette(own);
    SetUpdateButtonStatus(false);
    sharedInstance<WindowTags>()->Visible = false;
    SetColors();
    // A picklist that cannot be read is shown as an error; the window still opens as usual. The
    // error comes after the intro: a window shown before it would end up behind this one.
    std::exception_ptr picklistError;
    try {
        RefreshPicklists();
    } catch (...) {
        if (!App::instance())
            throw;
        picklistError = std::current_exception();
    }
    EnableControls(false);
    if (App::IsBetaVersion())
        setWindowTitle(windowTitle() + QStringLiteral(" BETA"));
    if (showIntro()) {
        PostUsageInfo(QStringLiteral("AppStart;"));
        sharedInstance<WindowIntro>()->ShowModalWithin(this, false);
    }
    tellSettingsNotRead(this);
    if (picklistError)
        App::instance()->handleUnhandled(picklistError);
    GetUpdateInfo();
}

void WindowMain::Event_Close()
{
    closeSaveDialog();
    closeSharedInstance<WindowEditText>();
    closeSharedInstance<WindowLogging>();
    closeSharedInstance<WindowTags>();
    closeSharedInstance<WindowCoverImage>();
}

bool WindowMain::_FileLogWindow_Action()
{
    WindowLogging *log = sharedInstance<WindowLogging>();
    log->show();
    log->raise();
    log->activateWindow();
    return true;
}

void WindowMain::ShowHelp()
{
    sharedInstance<WindowIntro>()->ShowModalWithin(this, true);
}
