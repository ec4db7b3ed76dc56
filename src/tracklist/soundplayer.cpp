/*
 * Sends open() to an installed opener, or else to MediaSound. The opener lives in a function-local
 * static that starts out empty.
 */
#include "tracklist/soundplayer.h"

#include "tracklist/mediasound.h"
#include "tracklist/sound.h"

namespace SoundPlayer {

namespace {

Opener &currentOpener()
{
    static Opener opener;
    return opener;
}

} // namespace

std::shared_ptr<Sound> open(const QString &path, QString *reason)
{
    QString unused;
    // When a caller asks for no reason, a local catches it, so openers always have somewhere to
    // write.
    QString &why = reason ? *reason : unused;
    if (const Opener &opener = currentOpener())
        return opener(path, &why);
    return MediaSound::open(path, why);
}

Opener setOpener(Opener opener)
{
    // The previous opener is handed back so that a test can put it back.
    Opener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

} // namespace SoundPlayer
