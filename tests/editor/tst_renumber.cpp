// Renumbering every track in list order, and the start-value prompt.

#include "tst_editor.h"

#include "editor/windowrenumberstart.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "widgets/buttontextfield.h"
#include "widgets/controlextensions.h"
#include "widgets/listbox.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using Access = WindowMainTestAccess;

namespace {

// Answers the prompt with a typed start value and OK.
std::function<void(QWidget *)> typeAndConfirm(const QString &start, QString *shown = nullptr)
{
    // The returned handler runs once the modal prompt is on screen. It first records the value the
    // prompt opened with, so a test can check what was offered before anything was typed.
    return [start, shown](QWidget *dialog) {
        auto *prompt = qobject_cast<WindowRenumberStart *>(dialog);
        QVERIFY(prompt);
        if (shown)
            *shown = prompt->tbStartValue->text();
        // The prompt opens holding a value, so the typed start replaces it rather than adding keys
        // to it.
        prompt->tbStartValue->selectAll();
        QTest::keyClicks(prompt->tbStartValue, start);
        QTest::mouseClick(prompt->btnOk, Qt::LeftButton);
    };
}

// Finds the arrow by object name among the children of the prompt's up/down control. The result is
// null if no button has that name.
QToolButton *arrow(const WindowRenumberStart &prompt, const char *name)
{
    return prompt.UpDownArrows1->findChild<QToolButton *>(QString::fromLatin1(name));
}

} // namespace

// The answer is registered before the click because the prompt is modal and the click only returns
// once the prompt is closed. A handler still pending afterwards means no prompt was ever shown.
void TestEditor::renumberThroughPrompt(const std::function<void(QWidget *)> &answer)
{
    ModalAnswer::whenShown(answer);
    QTest::mouseClick(textField("tbTrack")->cvButton(), Qt::LeftButton);
    QVERIFY2(!ModalAnswer::pending(), "no prompt");
}

// paddedThird is the third track's title under the "{track} - {album}" mask. Its width follows the
// highest number, first + kTracks - 1. From 1 it is "03". From 995 the last number passes 999, so
// 997 is shown as "0997". The unlocked rows show that the lock does not narrow renumbering to the
// selected track.
void TestEditor::renumbering_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("paddedThird");

    QTest::newRow("from 1") << "1" << false << "03";
    QTest::newRow("from 5") << "5" << false << "07";
    QTest::newRow("from 995") << "995" << false << "0997";
    QTest::newRow("from 100, unlocked") << "100" << true << "102";
    QTest::newRow("from 5, unlocked") << "5" << true << "07";
}

void TestEditor::renumbering()
{
    QFETCH(QString, start);
    QFETCH(bool, unlocked);
    QFETCH(QString, paddedThird);
    const qint64 first = start.toLongLong();

    QVERIFY(openBook());
    if (unlocked)
        clickUnlock();
    // Row 2 is selected so the track and title fields show the third track, which the checks at
    // the end read.
    clickRow(2);
    chooseTitleMode(QStringLiteral("mnSetTrackAlbum"));
    // Cleared here so that the final hasChanges check proves the renumbering itself marked the
    // book changed.
    Access::HasChanges(window()) = false;

    QString shown;
    renumberThroughPrompt(typeAndConfirm(start, &shown));
    // The prompt offers 1 whatever numbers the tracks held before.
    QCOMPARE(shown, QStringLiteral("1"));
    const QList<std::shared_ptr<AudioFile>> all = tracks();
    for (int row = 0; row < kTracks; ++row) {
        QCOMPARE(all.at(row)->Track, first + row);
        // TrackNumberDigits holds the highest number in the book, not a count of digits, and every
        // track carries the same value.
        QCOMPARE(all.at(row)->TrackNumberDigits, first + kTracks - 1);
        QCOMPARE(cell(row, QStringLiteral("track")), QString::number(first + row));
    }
    QCOMPARE(cell(2, QStringLiteral("title")), paddedThird + QStringLiteral(" - Band 3"));
    QCOMPARE(textField("tbTrack")->AllText(), QString::number(first + 2));
    QCOMPARE(textField("tbTitle")->AllText(), paddedThird + QStringLiteral(" - Band 3"));
    QVERIFY(hasChanges());
}

// Deleting rows leaves AlbumTotalFiles at the old count, yet renumbering takes its width from the
// nine rows left.
void TestEditor::renumberingCountsTheRowsLeft()
{
    QVERIFY(openBook());
    chooseTitleMode(QStringLiteral("mnSetTrackAlbum"));
    for (int removed = 0; removed < 3; ++removed) {
        // The current last row is always the one removed, so the remaining rows keep their order
        // and titles.
        clickRow(list()->topLevelItemCount() - 1);
        QTest::keyClick(list(), Qt::Key_Delete);
    }
    QCOMPARE(list()->topLevelItemCount(), 9);
    // The stored total still counts the deleted rows at this point.
    QCOMPARE(tracks().first()->AlbumTotalFiles, qint64(kTracks));
    clickRow(2);

    renumberThroughPrompt(typeAndConfirm(QStringLiteral("1")));
    for (int row = 0; row < 9; ++row) {
        QCOMPARE(tracks().at(row)->Track, qint64(row + 1));
        QCOMPARE(tracks().at(row)->TrackNumberDigits, qint64(9));
    }
    // Nine tracks need one digit.
    QCOMPARE(cell(2, QStringLiteral("title")), QStringLiteral("3 - Band 3"));
}

// The user orders the book in the table: renumbering follows a sort by a column and a moved row.
void TestEditor::renumberingFollowsTheRowOrder()
{
    QVERIFY(openBook());
    // Titles sort as text: "Kapitel 1", "Kapitel 10", "Kapitel 11", "Kapitel 12", "Kapitel 2"...
    QHeaderView *header = list()->header();
    // Columns are found by their tag name rather than by position. The result is -1 if no column
    // is tagged "title".
    const int titleColumn = [this] {
        for (int i = 0; i < list()->columnCount(); ++i) {
            if (ControlExtensions::columnTag(list(), i)->Name == QLatin1String("title"))
                return i;
        }
        return -1;
    }();
    // A click 5 pixels inside the title section's header sorts the list by that column.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(header->sectionViewportPosition(titleColumn) + 5, header->height() / 2));
    QCOMPARE(cell(1, QStringLiteral("title")), QStringLiteral("Kapitel 10"));
    // A row dragged elsewhere leaves the list and comes back at its new place.
    QTreeWidgetItem *moved = list()->takeTopLevelItem(0);
    list()->insertTopLevelItem(5, moved);
    QCOMPARE(cell(5, QStringLiteral("title")), QStringLiteral("Kapitel 1"));
    clickRow(0);

    // Numbers follow the rows as now shown. Row 0, "Kapitel 10", gets track 1, and the moved
    // "Kapitel 1" at row 5 gets track 6.
    renumberThroughPrompt(typeAndConfirm(QStringLiteral("1")));
    const QList<std::shared_ptr<AudioFile>> all = tracks();
    for (int row = 0; row < kTracks; ++row)
        QCOMPARE(all.at(row)->Track, qint64(row + 1));
    QCOMPARE(all.at(0)->Title(), QStringLiteral("Kapitel 10"));
    QCOMPARE(all.at(5)->Title(), QStringLiteral("Kapitel 1"));
    QCOMPARE(cell(5, QStringLiteral("track")), QStringLiteral("6"));
}

// Two discs joined into one book: once renumbered and saved, every file that had a total
// carries the book's, and no number stands above its total.
void TestEditor::renumberedBookSavesItsTotal()
{
    const QString folder = m_files.filePath(QStringLiteral("zwei CDs"));
    QVERIFY(QDir().mkpath(folder));
    // Two discs: three files numbered of 3, then two numbered of 2. The book counts five tracks in
    // all.
    const QStringList numbers{"1/3", "2/3", "3/3", "1/2", "2/2"};
    for (int i = 0; i < numbers.size(); ++i) {
        Mp3Synth::Options options;
        options.seconds = 0.2;
        options.id3v2 = Mp3Synth::Tags();
        options.id3v2->title = QStringLiteral("Kapitel %1").arg(i + 1);
        options.id3v2->textFrames.insert("TRCK", numbers.at(i));
        QVERIFY(Mp3Synth::writeFile(folder + QStringLiteral("/%1.mp3").arg(i + 1), options));
    }
    QVERIFY(openFolder(folder, int(numbers.size())));
    // Renumbering from 1 gives the five files the numbers 1 to 5.
    renumberThroughPrompt(typeAndConfirm(QStringLiteral("1")));
    Access::SaveFiles(window(), QString(), QString(), false, false);
    QVERIFY(!hasChanges());

    // Each saved TRCK frame must carry the new number over the book's total, for example "4/5".
    // The plain track number read back must match it.
    for (const std::shared_ptr<AudioFile> &track : tracks()) {
        const ReadBack::FileTags saved = ReadBack::read(track->File);
        QCOMPARE(saved.textFrames.value("TRCK"), QStringLiteral("%1/5").arg(track->Track));
        QCOMPARE(saved.track, unsigned(track->Track));
    }
}

void TestEditor::renumberPromptDismissed_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

// Every way of dismissing the prompt must leave the numbers, the change flag and the window's
// children as they were.
void TestEditor::renumberPromptDismissed()
{
    QFETCH(QString, how);
    QVERIFY(openBook());
    const QVariantList numbers = values(AudioFile::AudioFileProperties::Track);
    renumberThroughPrompt([how](QWidget *dialog) {
        auto *prompt = qobject_cast<WindowRenumberStart *>(dialog);
        QVERIFY(prompt);
        // A value stored by the arrows must not count as an answer.
        QTest::mouseClick(arrow(*prompt, "btnUp"), Qt::LeftButton);
        QTest::mouseClick(arrow(*prompt, "btnUp"), Qt::LeftButton);
        QCOMPARE(prompt->StartValue(), qint64(3));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(prompt->btnCancel, Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(prompt, Qt::Key_Escape);
        else
            prompt->close();
    });
    QCOMPARE(values(AudioFile::AudioFileProperties::Track), numbers);
    QVERIFY(!hasChanges());
    // Dismissal also leaves no prompt behind as a child of the window.
    QVERIFY(!m_window->findChild<WindowRenumberStart *>());
}

// This drives the prompt alone, outside any renumbering, to check its texts, size and what the
// field and arrows accept.
void TestEditor::renumberPromptValues()
{
    m_window = new OfflineWindowMain();
    m_window->openWindow();
    WindowRenumberStart prompt;
    prompt.show();
    QCOMPARE(prompt.windowTitle(), QStringLiteral("Track Numbering"));
    QCOMPARE(prompt.size(), QSize(326, 175));
    QCOMPARE(prompt.lbHint->text(), QStringLiteral("Re-number all tracks"));
    QCOMPARE(prompt.lbStartWith->text(), QStringLiteral("Start with"));
    QCOMPARE(prompt.btnCancel->text(), QStringLiteral("Cancel"));
    QVERIFY(prompt.btnOk->isDefault());
    QCOMPARE(prompt.tbStartValue->text(), QStringLiteral("1"));
    // The field shows 1, but StartValue stays 0 until the arrows or a confirmed answer store a
    // value.
    QCOMPARE(prompt.StartValue(), qint64(0));

    QLineEdit *field = prompt.tbStartValue;
    QToolButton *up = arrow(prompt, "btnUp");
    QToolButton *down = arrow(prompt, "btnDown");
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("2"));
    QCOMPARE(prompt.StartValue(), qint64(2));
    // Two steps down from 2 stop at 1, so the arrows never go below 1.
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("1"));

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("7"));
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("8"));

    field->selectAll();
    // A typed 0 becomes 1.
    QTest::keyClicks(field, QStringLiteral("0"));
    QCOMPARE(field->text(), QStringLiteral("1"));

    field->selectAll();
    // Only three digits are taken and the letter is refused. At 999 the up arrow changes nothing.
    QTest::keyClicks(field, QStringLiteral("9999x"));
    QCOMPARE(field->text(), QStringLiteral("999"));
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("999"));

    // An emptied field waits for the next digit; the arrows count it as nothing.
    field->selectAll();
    // The down arrow leaves the emptied field empty. The up arrow counts from nothing and gives 1.
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QString());
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(field->text(), QString());
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(field->text(), QStringLiteral("1"));
}

void TestEditor::renumberingWaitsForLoading()
{
    QVERIFY(openBook());
    const QVariantList numbers = values(AudioFile::AudioFileProperties::Track);
    // While files are still loading, renumbering does nothing and marks nothing changed.
    Access::IsLoadingFiles(window()) = true;
    Access::RenumberTracks(window(), 5);
    Access::IsLoadingFiles(window()) = false;
    QCOMPARE(values(AudioFile::AudioFileProperties::Track), numbers);
    QVERIFY(!hasChanges());
    // Below 1 counts as 1.
    Access::RenumberTracks(window(), -4);
    QCOMPARE(tracks().at(3)->Track, qint64(4));
    QCOMPARE(tracks().at(3)->TrackNumberDigits, qint64(kTracks));
}

// Without a selected track, the button opens no prompt and disables the field instead.
void TestEditor::trackButtonWithoutTrackDisablesTheField()
{
    QVERIFY(openBook());
    m_window->SetSelectedAudioFile(nullptr);
    const QVariantList numbers = values(AudioFile::AudioFileProperties::Track);
    ModalAnswer::whenShown([](QWidget *dialog) { dialog->close(); });
    QTest::mouseClick(textField("tbTrack")->cvButton(), Qt::LeftButton);
    // The wait gives a prompt time to appear if one were opened. The handler still pending
    // afterwards shows none was.
    QTest::qWait(50);
    QVERIFY(ModalAnswer::pending());
    QVERIFY(!textField("tbTrack")->Enabled());
    QCOMPARE(values(AudioFile::AudioFileProperties::Track), numbers);
}
