// The program's start: file types, the application object, then App::startUp (the settings, the
// main window, the documents) and the event loop. Each command-line argument is a document opened
// on the application.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/allocatortuning.h"
#include "foundation/filetypes.h"
#include "model/audiofile.h"
#include "services/windowunhandlederror.h"

#include <QStringList>

#include <cstdio>

namespace {

// For the smoke test of an installed build (.ci/run) only, not for users: with
// CORVELLA_SMOKE_TEST set, once a book is loaded and the window idle, the program prints the
// number of tracks and the album read from the selected track's tags, then asks to quit.
void quitWhenLoadedForSmokeTest(App &app)
{
    if (!qEnvironmentVariableIsSet("CORVELLA_SMOKE_TEST"))
        return;
    WindowMain *window = WindowMain::instance();
    QObject::connect(
        window, &WindowMain::becameIdle, &app,
        [window] {
            const std::shared_ptr<AudioFile> track = window->SelectedAudioFile();
            if (!track || !window->isIdle())
                return;
            std::printf("smoke: %lld tracks, album \"%s\"\n",
                        static_cast<long long>(track->AlbumTotalFiles),
                        track->Album.toUtf8().constData());
            std::fflush(stdout);
            App::quit();
        },
        Qt::QueuedConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    AllocatorTuning::restartTunedIfNeeded(argv);
    // High-resolution displays are always on in Qt 6.
    FileTypes::registerAll();
    App app(argc, argv);
    // The program's start is where the shell meets the areas: the error window is one of them.
    App::setUnhandledErrorViewer(&WindowUnhandledError::showShared);
    try {
        app.startUp(app.arguments().mid(1));
        // Before the documents, which open from the event loop.
        quitWhenLoadedForSmokeTest(app);
    } catch (...) {
        app.handleUnhandled(std::current_exception());
    }
    return app.exec();
}
