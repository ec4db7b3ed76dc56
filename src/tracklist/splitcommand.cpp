/*
 * Sends run() to an installed runner, or else to the shared split dialog. The runner lives in a
 * function-local static that starts out empty.
 */
#include "tracklist/splitcommand.h"

#include "splitter/windowsplitfile.h"

namespace SplitCommand {

namespace {

Runner &currentRunner()
{
    static Runner runner;
    return runner;
}

} // namespace

bool run(QWidget *parent, const std::shared_ptr<AudioFile> &audioFile)
{
    if (const Runner &runner = currentRunner())
        return runner(parent, audioFile);
    // With no runner installed, the split dialog's own answer is returned.
    return WindowSplitFile::instance()->ShowModalWithin(parent, audioFile);
}

Runner setRunner(Runner runner)
{
    Runner previous = std::move(currentRunner());
    currentRunner() = std::move(runner);
    return previous;
}

} // namespace SplitCommand
