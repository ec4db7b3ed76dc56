// The program's start: file types, the application object, the settings, the main window, then
// the event loop. Each command-line argument is a document opened on the application.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/allocatortuning.h"
#include "foundation/filetypes.h"
#include "services/windowunhandlederror.h"

#include <QStringList>
#include <QTimer>

namespace {

void startUp(App &app, const QStringList &documents)
{
    app.Event_Open();
    // Documents given at launch arrive before the main window opens, as on the desktop.
    if (!documents.isEmpty())
        app.Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("odoc"));
    WindowMain::instance();
    for (const QString &document : documents)
        QTimer::singleShot(0, &app, [&app, document] { app.Event_OpenDocument(document); });
}

} // namespace

int main(int argc, char *argv[])
{
    AllocatorTuning::restartTunedIfNeeded(argv);
    // High-resolution displays are always on in Qt 6.
    FileTypes::RegisterAll();
    App app(argc, argv);
    // The program's start is where the shell meets the areas: the error window is one of them.
    App::setUnhandledErrorViewer(&WindowUnhandledError::showShared);
    try {
        startUp(app, app.arguments().mid(1));
    } catch (...) {
        app.handleUnhandled(std::current_exception());
    }
    return app.exec();
}
