#pragma once

#include "foundation/texts.h"
#include "tracklist/sound.h"

#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// A sound played through Qt Multimedia on the default audio output.
class MediaSound : public Sound
{
public:
    CORVELLA_TEXT(MediaSound, kNoFileToPlay, "There is no file {0} to play.")
    CORVELLA_TEXT(MediaSound, kNoAudioOutput, "There is no audio output to play on.")
    CORVELLA_TEXT(MediaSound, kPlayerDidNotAnswer, "The player did not answer in time.")
    CORVELLA_TEXT(MediaSound, kCannotDecode, "The player cannot read this file.")

    ~MediaSound() override;

    // The file loaded and ready to play, or none when there is no audio output or the player
    // cannot load the file; `reason` then says why. Waits for the player's answer (a few seconds
    // at most), handling no user input meanwhile.
    static std::shared_ptr<MediaSound> open(const QString &path, QString &reason);

    void Play() override;
    void Stop() override;
    bool isPlaying() const override;

private:
    MediaSound();
    bool load(const QString &path, QString &reason);

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    bool m_failed = false;
    QString m_error;
};
