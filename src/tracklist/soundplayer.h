#pragma once

#include <QString>

#include <functional>
#include <memory>

class Sound;

// Opens MP3 files as sounds for the main window's playback: through Qt Multimedia, or through
// an opener that a test installs.
namespace SoundPlayer {

// Opens the file as open() does, setting the reason when it gives none.
using Opener = std::function<std::shared_ptr<Sound>(const QString &path, QString *reason)>;

// The file as a sound ready to play from its start, or none when it cannot be played (no such
// file, no decoder for it, no audio output on this machine); then the reason says why, in words
// for the user, when one is known.
std::shared_ptr<Sound> open(const QString &path, QString *reason = nullptr);

// Replaces the opener; an empty one restores Qt Multimedia. Returns the previous one.
Opener setOpener(Opener opener);

} // namespace SoundPlayer
