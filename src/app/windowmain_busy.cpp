// The busy state, the status bar and the colours of the main window.

#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/logging.h"
#include "foundation/runtimeexception.h"
#include "widgets/buttontextfield.h"
#include "widgets/canvas.h"
#include "widgets/flatbutton.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"
#include "widgets/rectanglecontrol.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace {

// The status bar shows at most this many characters of a message; its tooltip keeps up to
// kTooltipLength characters before it, too, is cut.
constexpr int kStatusTextLength = 500;
constexpr int kTooltipLength = 1000;

// The first `count` characters (code points), never half of a surrogate pair.
QString leftCharacters(const QString &text, int count)
{
    // Counts UTF-16 units while it counts characters. A surrogate pair moves `units` on by two but
    // counts one character. For "a😀b" with count 2, the loop ends at units 3, and the result is
    // "a😀".
    int units = 0;
    for (int characters = 0; characters < count && units < text.size(); ++characters) {
        // A high surrogate with no low surrogate after it counts as one character by itself.
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                          text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

int characterCount(const QString &text)
{
    // Counts code points rather than UTF-16 units, so the tooltip limit is measured in the same
    // characters that leftCharacters cuts.
    return int(text.toUcs4().size());
}

void setTextColor(QLabel *label, const QColor &color)
{
    // Only WindowText changes, on a copy of the label's palette, so the label's other colour roles
    // stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void setFieldColors(ButtonTextField *field)
{
    field->SetBackColor(Colors::TextBackground());
    field->SetBorderColor(Colors::ControlFrame());
}

} // namespace

void WindowMain::EnableControls(bool enabled)
{
    listAudioFiles->setEnabled(enabled);
    // Kept so that enableTagFields can set the fields again, as this call set them, whenever the
    // set of cut fields changes.
    m_controlsEnabled = enabled;
    enableTagFields();
    canvasCoverImg->setEnabled(enabled);
}

void WindowMain::enableTagFields()
{
    // With controls enabled and tbTitle showing a cut value, every field but tbTitle takes edits;
    // with controls disabled, no field does.
    const auto enabled = [this](const QWidget *field) {
        return m_controlsEnabled && !m_cutFields.contains(field);
    };
    tbAlbum->SetEnabled(enabled(tbAlbum));
    tbArtist->setEnabled(enabled(tbArtist));
    tbComment->SetEnabled(enabled(tbComment));
    tbGenre->setEnabled(enabled(tbGenre));
    tbNarrator->setEnabled(enabled(tbNarrator));
    tbPublisher->setEnabled(enabled(tbPublisher));
    tbReading->setEnabled(enabled(tbReading));
    tbTitle->SetEnabled(enabled(tbTitle));
    tbTrack->SetEnabled(enabled(tbTrack));
    tbYear->SetEnabled(enabled(tbYear));
    // The editor would take the cut comment for the whole one.
    btnEditComment->setEnabled(enabled(tbComment));
}

void WindowMain::DisableAllButCancel()
{
    EnableControls(false);
    for (QAction *item : ToolbarMain1->Items())
        item->setEnabled(false);
    // The cancel item is the only toolbar command left enabled, and isBusy reads its state. The
    // window therefore counts as busy until EnableAllButCancel turns it off.
    toolItem("tbCancelAction")->setEnabled(true);
    Event_EnableMenuItems();
    // Paints at once rather than through the event loop, so the new state shows before control
    // returns to the caller.
    repaintNow();
}

void WindowMain::EnableAllButCancel()
{
    EnableControls(true);
    for (QAction *item : ToolbarMain1->Items())
        item->setEnabled(true);
    toolItem("tbCancelAction")->setEnabled(false);
    Event_EnableMenuItems();
    repaintNow();
    // Emits only when no YieldingMethod is held and no load runs. Otherwise the outermost
    // YieldingMethod's destructor emits it when it ends.
    if (isIdle())
        Q_EMIT becameIdle();
}

void WindowMain::enableAfterError()
{
    // Rows in the table mean a book is loaded, so its controls come back as after a load. An empty
    // table gets the window's opening state instead.
    if (listAudioFiles->topLevelItemCount() > 0) {
        EnableAllButCancel();
        return;
    }
    EnableControls(false);
    ToolbarMain1->enableAsAtStart();
    Event_EnableMenuItems();
    repaintNow();
    if (isIdle())
        Q_EMIT becameIdle();
}

void WindowMain::SetStatusText(const QString &text, bool isError)
{
    // A failure in the footer is logged, not thrown on, so the caller goes on. The repaint after
    // the try still runs.
    try {
        FooterStatus->StatusAsError = isError;
        // A 1200-character message shows its first 500 characters, and its tooltip shows the first
        // 1000 plus " ...".
        FooterStatus->SetStatusText(leftCharacters(text, kStatusTextLength));
        FooterStatus->setToolTip(characterCount(text) <= kTooltipLength
                                     ? text
                                     : leftCharacters(text, kTooltipLength) +
                                           QStringLiteral(" ..."));
    } catch (const RuntimeException &e) {
        Logging::Error(
            QStringLiteral("SetStatusText(): [%1] %2").arg(e.ErrorNumber()).arg(e.Message()));
    } catch (const std::exception &e) {
        Logging::Error(QStringLiteral("SetStatusText(): [0] %1").arg(QString::fromUtf8(e.what())));
    }
    FooterStatus->repaint();
}

void WindowMain::SetColors()
{
    // The colours are read anew on each call, so a call after an appearance change picks up the
    // new palette.
    rectEditArea->SetFillColor(Colors::ControlLightBackground());
    tbComment->SetBackColor(Colors::TextBackground());
    tbComment->SetBorderColor(Colors::ControlFrame());
    setFieldColors(tbTitle);
    setFieldColors(tbTrack);
    setFieldColors(tbYear);
    setFieldColors(tbAlbum);
    setTextColor(lbBitrate, Colors::TextAlternative());
    setTextColor(lbSampleRate, Colors::TextAlternative());
    setTextColor(lbTotalLength, Colors::TextAlternative());
    FooterStatus->TextColor = Colors::TextForeground();
    FooterStatus->ProgressColor = Colors::Highlight();
    setIconColors();
}
