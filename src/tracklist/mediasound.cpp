/*
 * Opens a file on the default audio output and waits for the player to answer before handing the
 * sound out. open() checks that the file and an output device exist, builds the output and the
 * player, and connects them. load() then sets the source and runs a local event loop until one of
 * three things happens: the status settles, an error arrives, or the timeout fires. The error
 * handler stays connected for the player's whole life, so the failure flag it sets also governs
 * isPlaying() during later playback.
 */
#include "tracklist/mediasound.h"

#include "foundation/logging.h"
#include "foundation/stringutils.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace {

const QString kCategory = QStringLiteral("MediaSound");
// How long load() waits before an unsettled status counts as the player not answering.
constexpr int kLoadTimeoutMs = 5000;

// These are the statuses after which the player says no more about loading: ready, ended or
// invalid. Loading and stalled keep the wait going.
bool settled(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::EndOfMedia:
    case QMediaPlayer::InvalidMedia:
        return true;
    default:
        return false;
    }
}

} // namespace

MediaSound::MediaSound() = default;

// Members are destroyed in reverse order, so the player goes before the output it plays through.
MediaSound::~MediaSound()
{
    if (m_player)
        m_player->stop();
}

std::shared_ptr<MediaSound> MediaSound::open(const QString &path, QString &reason)
{
    if (!QFileInfo(path).isFile()) {
        reason = StringUtils::Format2(kNoFileToPlay(), path);
        Logging::Warn(reason, kCategory);
        return nullptr;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        reason = kNoAudioOutput();
        Logging::Warn(reason, kCategory);
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<MediaSound> sound(new MediaSound());
    sound->m_output = std::make_unique<QAudioOutput>(device);
    sound->m_player = std::make_unique<QMediaPlayer>();
    sound->m_player->setAudioOutput(sound->m_output.get());
    // When loading fails, the half-built sound is released here, and load() has already set the
    // reason.
    if (!sound->load(path, reason))
        return nullptr;
    return sound;
}

bool MediaSound::load(const QString &path, QString &reason)
{
    QMediaPlayer *player = m_player.get();
    // This connection outlives load() because the player is its context, so a later playback error
    // still sets m_failed.
    QObject::connect(player, &QMediaPlayer::errorOccurred, player,
                     [this](QMediaPlayer::Error, const QString &message) {
                         m_failed = true;
                         m_error = message;
                         Logging::Warn(message, kCategory);
                     });
    // The connections made with &wait as context end when the loop leaves this scope.
    QEventLoop wait;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &wait,
                     [&wait](QMediaPlayer::MediaStatus status) {
                         if (settled(status))
                             wait.quit();
                     });
    // Slots run in connection order, so the message is recorded before the loop quits.
    QObject::connect(player, &QMediaPlayer::errorOccurred, &wait, &QEventLoop::quit);
    player->setSource(QUrl::fromLocalFile(path));
    // The answer may already have come during setSource(). The signal has then fired, and the loop
    // would only sit out the timeout.
    if (!settled(player->mediaStatus()) && !m_failed) {
        timeout.start(kLoadTimeoutMs);
        // Paints and timers go on; clicks and keys wait until the player has answered.
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QMediaPlayer::MediaStatus status = player->mediaStatus();
    // For example, a timeout leaves the status at loading with no message, which gives
    // kPlayerDidNotAnswer. InvalidMedia without a message gives kCannotDecode.
    if (m_failed || status == QMediaPlayer::InvalidMedia || !settled(status)) {
        // The player's own message where it gave one.
        if (!m_error.isEmpty())
            reason = m_error;
        else
            reason = settled(status) ? kCannotDecode() : kPlayerDidNotAnswer();
        Logging::Warn(StringUtils::Format2(QStringLiteral("Cannot play '{0}'."), path), kCategory);
        return false;
    }
    return true;
}

void MediaSound::Play()
{
    // Each Play() starts from the beginning, not from where Stop() left off.
    m_player->setPosition(0);
    m_player->play();
}

void MediaSound::Stop()
{
    m_player->stop();
}

bool MediaSound::isPlaying() const
{
    // After any reported error the sound counts as not playing, whatever state the player shows.
    return !m_failed && m_player->playbackState() == QMediaPlayer::PlayingState;
}
