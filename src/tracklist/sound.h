#pragma once

// A sound that plays one file: the playback code makes one per track it plays. Tests use a fake.
class Sound
{
public:
    virtual ~Sound() = default;

    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool isPlaying() const = 0;
};
