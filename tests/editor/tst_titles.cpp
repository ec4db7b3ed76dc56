// The title field's modes: masks on every track, the field's read-only state, manual titles.

#include "tst_editor.h"

#include "widgets/buttontextfield.h"
#include "widgets/listbox.h"

#include <QLineEdit>
#include <QMenu>
#include <QtTest>

using Access = WindowMainTestAccess;
using Mode = WindowMain::TitleMenuSelectedItems;

namespace {

// The menu in item order, each entry in the form "object name=text" that PopupAnswer::describe
// returns. Index i must match the value of Mode i, because menuWithCheck is passed Mode values.
const QStringList kMenuTexts = {
    QStringLiteral("mnKeepText=Keep existing title"),
    QStringLiteral("mnEditManually=Edit manually"),
    QStringLiteral("mnSetTrackAlbum=Set to: {track} - {album}"),
    QStringLiteral("mnSetAlbumTrack=Set to: {album} - {track}"),
    QStringLiteral("mnSetTrackTitle=Set to: {track} - {title}"),
};

// The menu's items with the check mark on the one of that index.
QStringList menuWithCheck(int checked)
{
    QStringList items = kMenuTexts;
    // A checked item is described with " [x]" after its text.
    items[checked] += QStringLiteral(" [x]");
    return items;
}

} // namespace

void TestEditor::chooseTitleMode(const QString &item)
{
    // The handler is set before the click so it is in place when the popup opens. It is consumed
    // by the time the click returns.
    PopupAnswer::whenShown([item](QMenu *menu) { PopupAnswer::choose(menu, item); });
    QTest::mouseClick(textField("tbTitle")->cvButton(), Qt::LeftButton);
    QVERIFY2(!PopupAnswer::pending(), "no title menu");
}

void TestEditor::titleModes_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("unlocked");

    // Every mode is tried both locked and unlocked. Only "edit manually" leaves the field
    // writable. The two non-mask modes store an empty mask. The title column gives the third
    // track's expected text, with its number padded as "03".
    for (bool unlocked : {false, true}) {
        const char *lock = unlocked ? "unlocked" : "locked";
        QTest::addRow("keep text, %s", lock) << "mnKeepText" << int(Mode::KeepText) << true << ""
                                             << "Kapitel 3" << unlocked;
        QTest::addRow("edit manually, %s", lock)
            << "mnEditManually" << int(Mode::EditManually) << false << ""
            << "Kapitel 3" << unlocked;
        QTest::addRow("track - album, %s", lock)
            << "mnSetTrackAlbum" << int(Mode::SetTrackAlbum) << true << "{track} - {album}"
            << "03 - Band 3" << unlocked;
        QTest::addRow("album - track, %s", lock)
            << "mnSetAlbumTrack" << int(Mode::SetAlbumTrack) << true << "{album} - {track}"
            << "Band 3 - 03" << unlocked;
        QTest::addRow("track - title, %s", lock)
            << "mnSetTrackTitle" << int(Mode::SetTrackTitle) << true << "{track} - {title}"
            << "03 - Kapitel 3" << unlocked;
    }
}

void TestEditor::titleModes()
{
    QFETCH(QString, item);
    QFETCH(int, mode);
    QFETCH(bool, readOnly);
    QFETCH(QString, mask);
    QFETCH(QString, title);
    QFETCH(bool, unlocked);

    QVERIFY(openBook());
    if (unlocked)
        clickUnlock();
    clickRow(2);
    // Another mask first, so that every choice has something to replace.
    if (item != QLatin1String("mnSetAlbumTrack"))
        chooseTitleMode(QStringLiteral("mnSetAlbumTrack"));
    else
        chooseTitleMode(QStringLiteral("mnEditManually"));
    // Kept to check that the menu marks the mode in force before the choice.
    const int checkedBefore = int(Access::TitleMenuSelectedItem(window()));
    Access::HasChanges(window()) = false;

    QStringList offered;
    PopupAnswer::whenShown([&offered, item](QMenu *menu) {
        offered = PopupAnswer::describe(menu);
        PopupAnswer::choose(menu, item);
    });
    QTest::mouseClick(textField("tbTitle")->cvButton(), Qt::LeftButton);
    QVERIFY(!PopupAnswer::pending());
    // The menu marks the previous mode, not the one about to be chosen.
    QCOMPARE(offered, menuWithCheck(checkedBefore));

    QCOMPARE(int(Access::TitleMenuSelectedItem(window())), mode);
    QCOMPARE(textField("tbTitle")->ReadOnly(), readOnly);
    const QList<std::shared_ptr<AudioFile>> all = tracks();
    for (int row = 0; row < kTracks; ++row) {
        QCOMPARE(all.at(row)->TitleMask, mask);
        QCOMPARE(cell(row, QStringLiteral("title")), all.at(row)->Title());
        // The stored titles stay as they were under any mask.
        AudioFile unmasked = *all.at(row);
        unmasked.TitleMask.clear();
        QCOMPARE(unmasked.Title(), QStringLiteral("Kapitel %1").arg(row + 1));
    }
    QCOMPARE(cell(2, QStringLiteral("title")), title);
    QCOMPARE(textField("tbTitle")->AllText(), title);
    QVERIFY(hasChanges());

    // The same choice again writes the mask again.
    Access::HasChanges(window()) = false;
    offered.clear();
    PopupAnswer::whenShown([&offered, item](QMenu *menu) {
        offered = PopupAnswer::describe(menu);
        PopupAnswer::choose(menu, item);
    });
    QTest::mouseClick(textField("tbTitle")->cvButton(), Qt::LeftButton);
    // This time the menu marks the mode just chosen.
    QCOMPARE(offered, menuWithCheck(mode));
    QVERIFY(hasChanges());
    QCOMPARE(cell(2, QStringLiteral("title")), title);
}

// A menu closed with Escape must leave the mode, the read-only state, the masks, the titles and
// the change flag as they were.
void TestEditor::dismissedTitleMenuChangesNothing()
{
    QVERIFY(openBook());
    chooseTitleMode(QStringLiteral("mnSetTrackAlbum"));
    Access::HasChanges(window()) = false;
    const QVariantList titles = values(AudioFile::AudioFileProperties::Title);

    QStringList offered;
    PopupAnswer::whenShown([&offered](QMenu *menu) {
        offered = PopupAnswer::describe(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    QTest::mouseClick(textField("tbTitle")->cvButton(), Qt::LeftButton);
    QVERIFY(!PopupAnswer::pending());
    QCOMPARE(offered, menuWithCheck(int(Mode::SetTrackAlbum)));
    QCOMPARE(Access::TitleMenuSelectedItem(window()), Mode::SetTrackAlbum);
    QVERIFY(textField("tbTitle")->ReadOnly());
    QCOMPARE(values(AudioFile::AudioFileProperties::Title), titles);
    for (const auto &track : tracks())
        QCOMPARE(track->TitleMask, QStringLiteral("{track} - {album}"));
    QCOMPARE(cell(0, QStringLiteral("title")), QStringLiteral("01 - Band 1"));
    QVERIFY(!hasChanges());
}

// The mask builds on the stored title, so applying "{track} - {title}" twice still shows "05 -
// Kapitel 5" and not the number twice.
void TestEditor::titleMaskOnTitleIsIdempotent()
{
    QVERIFY(openBook());
    chooseTitleMode(QStringLiteral("mnSetTrackTitle"));
    const QVariantList once = values(AudioFile::AudioFileProperties::Title);
    QCOMPARE(once.at(4).toString(), QStringLiteral("05 - Kapitel 5"));
    chooseTitleMode(QStringLiteral("mnSetTrackTitle"));
    QCOMPARE(values(AudioFile::AudioFileProperties::Title), once);

    // Back to the stored titles, none of which has changed.
    chooseTitleMode(QStringLiteral("mnKeepText"));
    for (int row = 0; row < kTracks; ++row)
        QCOMPARE(cell(row, QStringLiteral("title")), QStringLiteral("Kapitel %1").arg(row + 1));
    QCOMPARE(textField("tbTitle")->AllText(), QStringLiteral("Kapitel 1"));
}

// In manual mode, typing changes only the selected fifth track (index 4), and the book stays
// locked.
void TestEditor::manualTitleEditsTheSelectedTrackOnly()
{
    QVERIFY(openBook());
    clickRow(4);
    chooseTitleMode(QStringLiteral("mnEditManually"));
    QVERIFY(!textField("tbTitle")->ReadOnly());
    QVERIFY(!Access::Unlocked(window()));

    QLineEdit *input = textField("tbTitle")->TextField1();
    input->selectAll();
    QTest::keyClicks(input, QStringLiteral("Prolog"));
    // Leaving the field stores the same text once more.
    QTest::mouseClick(input, Qt::LeftButton);
    QTest::mouseClick(textField("tbYear")->TextField1(), Qt::LeftButton);

    for (int row = 0; row < kTracks; ++row) {
        const QString expected =
            row == 4 ? QStringLiteral("Prolog") : QStringLiteral("Kapitel %1").arg(row + 1);
        QCOMPARE(tracks().at(row)->Title(), expected);
        QCOMPARE(cell(row, QStringLiteral("title")), expected);
    }
    QVERIFY(hasChanges());
}

// Entering and leaving the title field without typing must change no title and mark nothing
// changed. This is checked in both a plain mode and a mask mode.
void TestEditor::leavingTheTitleFieldChangesNothing()
{
    QVERIFY(openBook());
    QLineEdit *input = textField("tbTitle")->TextField1();
    for (const QString &item : {QStringLiteral("mnKeepText"), QStringLiteral("mnSetTrackAlbum")}) {
        chooseTitleMode(item);
        Access::HasChanges(window()) = false;
        const QVariantList titles = values(AudioFile::AudioFileProperties::Title);
        clickRow(6);
        QTest::mouseClick(input, Qt::LeftButton);
        QVERIFY(input->hasFocus());
        QTest::mouseClick(textField("tbYear")->TextField1(), Qt::LeftButton);
        QVERIFY(!input->hasFocus());
        QCOMPARE(values(AudioFile::AudioFileProperties::Title), titles);
        QVERIFY(!hasChanges());
    }
}

// Without a selected track, the title button opens no menu and disables the field. The mode stays
// at KeepText.
void TestEditor::titleButtonWithoutTrackDisablesTheField()
{
    QVERIFY(openBook());
    m_window->SetSelectedAudioFile(nullptr);
    PopupAnswer::whenShown([](QMenu *menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    QTest::mouseClick(textField("tbTitle")->cvButton(), Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(PopupAnswer::pending());
    QVERIFY(!textField("tbTitle")->Enabled());
    QCOMPARE(Access::TitleMenuSelectedItem(window()), Mode::KeepText);
    QVERIFY(!hasChanges());
}
