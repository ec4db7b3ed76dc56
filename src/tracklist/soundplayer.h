#pragma once

#include <QString>

#include <functional>
#include <memory>

class Sound;

// Opens MP3 files as sounds for the main window's playback: through Qt Multimedia, or through
// an opener that a test installs.
namespace SoundPlayer {

using Opener = std::function<std::shared_ptr<Sound>(const QString &path)>;

// The file as a sound ready to play from its start, or none when it cannot be played (no such
// file, no decoder for it, no audio output on this machine).
std::shared_ptr<Sound> open(const QString &path);

// Replaces the opener; an empty one restores Qt Multimedia. Returns the previous one.
Opener setOpener(Opener opener);

} // namespace SoundPlayer
