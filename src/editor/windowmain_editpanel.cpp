// The edit panel's display side: the selected track, filling and emptying the fields, the
// picklist bindings and the lock.

#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/config.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringresources.h"
#include "widgets/buttontextfield.h"
#include "widgets/canvas.h"
#include "widgets/controlextensions.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <exception>
#include <functional>
#include <utility>

namespace {

// "###,###": whole digits in groups of three, whatever the locale's default says about grouping.
QString groupedDigits(qint64 number)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(number);
}

// Reloading a picklist must leave the text that the field shows, and report no change.
void bindPicklist(PicklistComboBox *box, const QString &file)
{
    const QString text = box->currentText();
    box->SetPicklistFile(file);
    if (box->currentText() != text) {
        const QSignalBlocker silent(box);
        box->setEditText(text);
    }
}

// What a field is given of a value: the whole value, or a cut one, which `cut` then records.
QString shownIn(const QWidget *field, const QString &value, QSet<const QWidget *> &cut)
{
    if (value.size() <= WindowMain::kLongestEditableValue)
        return value;
    cut.insert(field);
    return ControlExtensions::shownValue(value);
}

} // namespace

std::shared_ptr<AudioFile> WindowMain::SelectedAudioFile() const
{
    return mSelectedAudioFile;
}

void WindowMain::SetSelectedAudioFile(const std::shared_ptr<AudioFile> &audioFile)
{
    // No comparison with the track shown: assigning it again fills the panel again.
    mSelectedAudioFile = audioFile;
    ListAudioFiles_SetSelectedItem(audioFile);
    const bool hasTrack = audioFile != nullptr;
    for (const char *name : {"tbClear", "tbPlay", "tbReload", "tbSave", "tbSearch"})
        toolItem(name)->setEnabled(hasTrack);
}

void WindowMain::ListAudioFiles_SetSelectedItem(const std::shared_ptr<AudioFile> &audioFile)
{
    // With none the panel goes on showing the last track.
    if (!audioFile)
        return;
    const AudioFile &track = *audioFile;
    QSet<const QWidget *> cut;
    const auto shown = [&cut](const QWidget *field, const QString &value) {
        return shownIn(field, value, cut);
    };
    putFieldTexts(allFields(), [&] {
        tbAlbum->SetAllText(shown(tbAlbum, track.Album));
        tbArtist->setEditText(shown(tbArtist, track.Artist));
        tbNarrator->setEditText(shown(tbNarrator, track.Narrator));
        tbComment->TheTextArea()->setPlainText(shown(tbComment, track.Comment));
        tbGenre->setEditText(shown(tbGenre, track.Genre));
        tbTitle->SetAllText(shown(tbTitle, track.Title()));
        tbTrack->SetAllText(QString::number(track.Track));
        tbYear->SetAllText(QString::number(track.Year));
        lbBitrate->setText(QString::number(track.BitRateKbSec) + QStringLiteral(" kB/sec"));
        lbSampleRate->setText(groupedDigits(track.SampleRateHz) + QStringLiteral(" Hz"));
        tbPublisher->setEditText(shown(tbPublisher, track.Publisher));
        tbReading->setEditText(shown(tbReading, track.Reading));
    });
    setCutFields(std::move(cut));
    canvasCoverImg->update();

    // Only the row that holds this very object; selecting it again would report a change.
    const int row = rowOf(audioFile.get());
    if (row >= 0 && listAudioFiles->selectedRow() != row)
        listAudioFiles->setCurrentItem(listAudioFiles->topLevelItem(row));
}

QList<QWidget *> WindowMain::allFields() const
{
    return {tbAlbum,     tbArtist,  tbComment, tbGenre, tbNarrator,
            tbPublisher, tbReading, tbTitle,   tbTrack, tbYear};
}

void WindowMain::ClearInputFields()
{
    // Emptying the fields is no edit: the tracks keep their values.
    putFieldTexts(allFields(), [this] {
        tbAlbum->SetAllText(QString());
        tbArtist->setEditText(QString());
        tbComment->TheTextArea()->setPlainText(QString());
        tbGenre->setEditText(QString());
        tbNarrator->setEditText(QString());
        tbPublisher->setEditText(QString());
        tbReading->setEditText(QString());
        tbTitle->SetAllText(QString());
        tbTrack->SetAllText(QString());
        tbYear->SetAllText(QString());
    });
    setCutFields({});
}

void WindowMain::setCutFields(QSet<const QWidget *> fields)
{
    if (fields == m_cutFields)
        return;
    m_cutFields = std::move(fields);
    enableTagFields();
}

void WindowMain::showSelectedTitle()
{
    const std::shared_ptr<AudioFile> selected = SelectedAudioFile();
    if (!selected)
        return;
    // A title of megabytes would be laid out whole, and its cut form is no editable value.
    QSet<const QWidget *> cut = m_cutFields;
    cut.remove(tbTitle);
    const QString title = shownIn(tbTitle, selected->Title(), cut);
    putFieldTexts({tbTitle}, [this, &title] { tbTitle->SetAllText(title); });
    setCutFields(std::move(cut));
}

void WindowMain::RefreshPicklists()
{
    // Without the program's folder (told at the start) the fields keep what is typed for this
    // run only, and the genres are the default ones.
    if (Config::appFolderUnavailable()) {
        for (PicklistComboBox *box : {tbArtist, tbGenre, tbNarrator, tbPublisher})
            bindPicklist(box, QString());
        tbGenre->showFallbackEntries(PicklistComboBox::entriesOf(Config::kTextDefaultGenre()));
        return;
    }
    // The genres' file is written when missing. A write that fails (a full disk) is told as a
    // picklist that could not be saved; the field is bound to its file all the same.
    QString genresNotSaved;
    const auto genres = [&genresNotSaved] {
        try {
            return Config::GenrePicklistFile();
        } catch (const IOException &error) {
            genresNotSaved = error.Message();
        }
        return Config::GenrePicklistPath();
    };
    const std::pair<PicklistComboBox *, std::function<QString()>> bindings[] = {
        {tbArtist, &Config::ArtistPicklistFile},
        {tbGenre, genres},
        {tbNarrator, &Config::NarratorPickListFile},
        {tbPublisher, &Config::PublisherPicklistFile}};
    // One unreadable file must not leave the fields after it unbound; the first error is told.
    std::exception_ptr firstError;
    for (const auto &[box, file] : bindings) {
        try {
            bindPicklist(box, file());
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (!genresNotSaved.isEmpty())
        tbGenre->reportSaveFailure(genresNotSaved);
    // A genres file that cannot be read (a FIFO, a device, a link loop): the default genres are
    // offered all the same, and the file is left as it is.
    tbGenre->showFallbackEntries(PicklistComboBox::entriesOf(Config::kTextDefaultGenre()));
    if (firstError)
        std::rethrow_exception(firstError);
}

bool WindowMain::Unlocked() const
{
    return m_book.unlocked();
}

void WindowMain::SetUnlocked(bool value)
{
    m_book.setUnlocked(value);
    // The pushed state is the user's own switch and the tooltip speaks of both states.
    QAction *unlock = toolItem("tbUnlock");
    unlock->setIcon(padlockIcon());
    unlock->setText(value ? StringResources::kToolbar_Caption_Unlocked()
                          : StringResources::kToolbar_Caption_Locked());
}
