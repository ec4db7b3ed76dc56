// Playback of the selected track from the toolbar, the double-click and the space bar.

#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/stringresources.h"
#include "model/audiofile.h"
#include "tracklist/sound.h"
#include "tracklist/soundplayer.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

namespace {

constexpr int kTimerPeriodMs = 1000;

// The play item shows what a click does: "Play" while idle, "Stop" while a track plays.
void showPlayItem(QAction *item, bool playing)
{
    const QImage icon = playing ? AppImages::imgStop() : AppImages::imgPlay();
    item->setIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
    // "Stop" is the same in every language.
    item->setText(playing ? QStringLiteral("Stop") : StringResources::kToolbar_Caption_Play());
}

} // namespace

void WindowMain::PlaySelectedFile(bool play)
{
    // Opening a sound waits for the player in an event loop of its own.
    const YieldingMethod running(*this);
    if (CurrentSound)
        CurrentSound->Stop();
    QAction *playItem = toolItem("tbPlay");
    if (!play) {
        // A stop works whether or not a track is selected.
        showPlayItem(playItem, false);
        IsSoundPlaying = false;
        TimerPlaying->stop();
        return;
    }
    const std::shared_ptr<AudioFile> track = SelectedAudioFile();
    if (!track || track->File.isEmpty())
        return;
    showPlayItem(playItem, true);
    PostUsageInfo(QStringLiteral("PlaySelectedFile"));
    // Opening may wait for the player; no tick may find the stopped sound meanwhile.
    TimerPlaying->stop();
    CurrentSound.reset();
    QString reason;
    CurrentSound = SoundPlayer::open(track->File, &reason);
    if (!CurrentSound) {
        SetStatusText(reason.isEmpty() ? kFailedToPlayAudioFile()
                                       : kFailedToPlayAudioFile() + QLatin1Char(' ') + reason,
                      true);
        IsSoundPlaying = false;
        showPlayItem(playItem, false);
        return;
    }
    CurrentSound->Play();
    IsSoundPlaying = true;
    TimerPlaying->start(kTimerPeriodMs);
}

void WindowMain::TimerPlaying_Action(QTimer *sender)
{
    if (!CurrentSound || CurrentSound->isPlaying())
        return;
    showPlayItem(toolItem("tbPlay"), false);
    PlaySelectedFile(false);
    sender->stop();
}

// The close request stops the track first, then asks about unsaved changes.
bool WindowMain::Event_CancelClose(bool appQuitting)
{
    Q_UNUSED(appQuitting)
    if (CurrentSound)
        CurrentSound->Stop();
    return AskHasChanges();
}
