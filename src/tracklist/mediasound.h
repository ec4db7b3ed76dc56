#pragma once

#include "tracklist/sound.h"

#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// A sound played through Qt Multimedia on the default audio output.
class MediaSound : public Sound
{
public:
    ~MediaSound() override;

    // The file loaded and ready to play, or none when there is no audio output or the player
    // cannot load the file. Waits for the player's answer (a few seconds at most), handling no
    // user input meanwhile.
    static std::shared_ptr<MediaSound> open(const QString &path);

    void Play() override;
    void Stop() override;
    bool IsPlaying() const override;

private:
    MediaSound();
    bool load(const QString &path);

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    bool m_failed = false;
};
