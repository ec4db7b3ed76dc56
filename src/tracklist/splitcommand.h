#pragma once

#include <functional>
#include <memory>

class AudioFile;
class QWidget;

// The way from the track list's context menu to the split dialog (WindowSplitFile): runs it
// modally over the parent with the track to split and answers true once the user started a split
// (whether it succeeded or not), false when it closed without one. Tests install a runner of their
// own.
namespace SplitCommand {

using Runner = std::function<bool(QWidget *parent, const std::shared_ptr<AudioFile> &audioFile)>;

bool run(QWidget *parent, const std::shared_ptr<AudioFile> &audioFile);

// Replaces the runner; an empty one restores the default. Returns the previous one.
Runner setRunner(Runner runner);

} // namespace SplitCommand
