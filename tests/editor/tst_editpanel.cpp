// The edit panel: what it shows, the lock, the picklists, and edits going into the tracks.

#include "tst_editor.h"

#include "foundation/config.h"
#include "foundation/stringresources.h"
#include "support/modalanswer.h"
#include "widgets/buttontextfield.h"
#include "widgets/flatbutton.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"
#include "widgets/windowedittext.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

using Access = WindowMainTestAccess;
using EditorFields::inputOf;
using EditorFields::textOf;
using Property = AudioFile::AudioFileProperties;

namespace {

// The eleven properties that fillingChangesNothing snapshots before the row clicks and compares
// after each one.
const QList<Property> kAllProperties = {
    Property::Artist,   Property::Album, Property::AlbumArtist, Property::Comment,
    Property::Narrator, Property::Genre, Property::Publisher,   Property::Reading,
    Property::Title,    Property::Track, Property::Year};

// The toolbar items that must be enabled while a track is selected and disabled while none is;
// tbUnlock and tbOpen are left out because they are expected to keep their state either way.
const char *const kToolItems[] = {"tbClear", "tbPlay", "tbReload", "tbSave", "tbSearch"};

// How edits() changes a field; the data table stores it as an int and edits() casts it back. Type
// selects all and types, ClearAllThenLeave empties the field from its menu and then clicks in and
// out of it, and ApplyToAll spreads the shown value from the menu.
enum class Action { Type, ClearAllThenLeave, ApplyToAll };

// Chooses the item with that text from the field's own context menu.
void chooseFromContextMenu(QWidget *input, const QString &item)
{
    // The answer has to be registered before the event is sent, because the menu's exec() runs
    // inside sendEvent and only returns once the menu is closed.
    PopupAnswer::whenShown([item](QMenu *menu) { PopupAnswer::choose(menu, item); });
    // A text area takes the mouse's context menu on its viewport.
    auto *area = qobject_cast<QAbstractScrollArea *>(input);
    QWidget *target = area ? area->viewport() : input;
    // The menu opens at the local point (5, 5), and the same point in global coordinates is given
    // for where the menu appears.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &menuEvent);
    // An answer still pending means no menu was opened by the event, so the item was never chosen.
    QVERIFY(!PopupAnswer::pending());
}

void selectAllText(QWidget *field)
{
    // Selecting all first makes typed text replace the shown value instead of being added to it.
    // The last branch expects an editable combo box, which the picklists and the reading field
    // are.
    if (auto *text = qobject_cast<ButtonTextField *>(field))
        text->TextField1()->selectAll();
    else if (auto *area = qobject_cast<MyTextArea *>(field))
        area->TheTextArea()->selectAll();
    else
        qobject_cast<QComboBox *>(field)->lineEdit()->selectAll();
}

} // namespace

void TestEditor::fillingShowsTheSelectedTrack()
{
    // A window without a book, whose audio labels show "-". It is deleted before openBook makes
    // its own window, and m_window is reset so it never points at the deleted one.
    m_window = new OfflineWindowMain();
    m_window->openWindow();
    QCOMPARE(Access::label(window(), "lbBitrate")->text(), QStringLiteral("-"));
    QCOMPARE(Access::label(window(), "lbSampleRate")->text(), QStringLiteral("-"));
    delete m_window;
    m_window = nullptr;

    QVERIFY(openBook());
    // Row 6 holds the seventh track, so each of its tags ends in 7.
    clickRow(6);
    QCOMPARE(textField("tbAlbum")->AllText(), QStringLiteral("Band 7"));
    QCOMPARE(picklist("tbArtist")->currentText(), QStringLiteral("Autorin 7"));
    QCOMPARE(picklist("tbNarrator")->currentText(), QStringLiteral("Sprecher 7"));
    QCOMPARE(comment()->TheTextArea()->toPlainText(), QStringLiteral("Notiz 7"));
    QCOMPARE(picklist("tbGenre")->currentText(), QStringLiteral("Hörbuch 7"));
    QCOMPARE(textField("tbTitle")->AllText(), QStringLiteral("Kapitel 7"));
    // The plain number, although "{track}" would be padded to two digits in this book.
    QCOMPARE(tracks().at(6)->TrackNumberDigits, qint64(kTracks));
    QCOMPARE(textField("tbTrack")->AllText(), QStringLiteral("7"));
    QCOMPARE(textField("tbYear")->AllText(), QStringLiteral("2007"));
    QCOMPARE(Access::label(window(), "lbBitrate")->text(), QStringLiteral("128 kB/sec"));
    // The sample rate is shown with a group separator: 44100 becomes "44,100 Hz".
    QCOMPARE(Access::label(window(), "lbSampleRate")->text(), QStringLiteral("44,100 Hz"));
    QCOMPARE(picklist("tbPublisher")->currentText(), QStringLiteral("Verlag 7"));
    // Odd track numbers read "ungekürzt", and track 7 is odd.
    QCOMPARE(m_window->findChild<QComboBox *>("tbReading")->currentText(),
             QStringLiteral("ungekürzt"));

    // A reading that is none of the field's rows, and the year 0.
    tracks().at(1)->Year = 0;
    // Row 1 is track 2, so its reading is "frei". tracks() hands out the shared track objects, so
    // the year set above is the one the panel reads when it fills.
    clickRow(1);
    QCOMPARE(m_window->findChild<QComboBox *>("tbReading")->currentText(), QStringLiteral("frei"));
    QCOMPARE(textField("tbYear")->AllText(), QStringLiteral("0"));
    // Filling from a track that was changed directly counts as no edit.
    QVERIFY(!hasChanges());
}

// Every track holds the tags of its file.
static void expectTagsOfFiles(const QList<std::shared_ptr<AudioFile>> &tracks)
{
    // A failed QCOMPARE here returns only from this helper, so each caller checks
    // QTest::currentTestFailed() afterwards.
    QCOMPARE(tracks.size(), TestEditor::kTracks);
    for (int row = 0; row < tracks.size(); ++row) {
        const AudioFile &track = *tracks.at(row);
        const int i = row + 1;
        QCOMPARE(track.Title(), QStringLiteral("Kapitel %1").arg(i));
        QCOMPARE(track.Artist, QStringLiteral("Autorin %1").arg(i));
        QCOMPARE(track.Album, QStringLiteral("Band %1").arg(i));
        QCOMPARE(track.Comment, QStringLiteral("Notiz %1").arg(i));
        QCOMPARE(track.Genre, QStringLiteral("Hörbuch %1").arg(i));
        QCOMPARE(track.Narrator, QStringLiteral("Sprecher %1").arg(i));
        QCOMPARE(track.Publisher, QStringLiteral("Verlag %1").arg(i));
        // Odd numbers are unabridged and even ones free: track 1 reads "ungekürzt", track 2
        // "frei".
        QCOMPARE(track.Reading, i % 2 ? QStringLiteral("ungekürzt") : QStringLiteral("frei"));
        // Years run from 2001 for track 1 to 2012 for track 12.
        QCOMPARE(track.Year, qint64(2000 + i));
        QCOMPARE(track.Track, qint64(i));
    }
}

void TestEditor::fillingChangesNothing()
{
    QVERIFY(openBook());
    // Neither the filling at the end of loading nor any later one wrote into a track.
    expectTagsOfFiles(tracks());
    // Stops the test on the first failure, which the helper's own QCOMPARE cannot do.
    if (QTest::currentTestFailed())
        return;
    QList<QVariantList> before;
    for (Property property : kAllProperties)
        before << values(property);
    // The same rows are visited locked and then unlocked; clickUnlock toggles the lock, so it is
    // clicked once before the second pass only.
    for (bool unlocked : {false, true}) {
        if (unlocked)
            clickUnlock();
        QCOMPARE(Access::Unlocked(window()), unlocked);
        // The rows jump around the list and come back near the start, so each click really changes
        // the selection.
        for (int row : {3, 11, 0, 5}) {
            clickRow(row);
            QCOMPARE(list()->selectedRow(), row);
            QCOMPARE(m_window->SelectedAudioFile(), tracks().at(row));
            for (int i = 0; i < kAllProperties.size(); ++i)
                QCOMPARE(values(kAllProperties.at(i)), before.at(i));
            expectTagsOfFiles(tracks());
            if (QTest::currentTestFailed())
                return;
            QVERIFY(!hasChanges());
        }
    }
}

// Selecting no track disables the track-bound toolbar items while the panel keeps what it showed;
// selecting a track again enables them and refills the panel.
void TestEditor::toolbarItemsFollowTheSelection()
{
    QVERIFY(openBook());
    for (const char *name : kToolItems)
        QVERIFY2(Access::item(window(), name)->isEnabled(), name);
    // Recorded here, so that later checks only require these two not to change with the selection.
    const bool unlockEnabled = Access::item(window(), "tbUnlock")->isEnabled();
    const bool openEnabled = Access::item(window(), "tbOpen")->isEnabled();

    m_window->SetSelectedAudioFile(nullptr);
    for (const char *name : kToolItems)
        QVERIFY2(!Access::item(window(), name)->isEnabled(), name);
    QCOMPARE(Access::item(window(), "tbUnlock")->isEnabled(), unlockEnabled);
    QCOMPARE(Access::item(window(), "tbOpen")->isEnabled(), openEnabled);
    // None leaves the panel and the selection as they were.
    QCOMPARE(textField("tbAlbum")->AllText(), QStringLiteral("Band 1"));
    QCOMPARE(Access::label(window(), "lbBitrate")->text(), QStringLiteral("128 kB/sec"));
    QCOMPARE(list()->selectedRow(), 0);

    // As the list's selection handler does it.
    Access::ListFilesUserRowChanged(window()) = true;
    // Row 4 holds track 5, so the album shown becomes "Band 5".
    m_window->SetSelectedAudioFile(tracks().at(4));
    Access::ListFilesUserRowChanged(window()) = false;
    for (const char *name : kToolItems)
        QVERIFY2(Access::item(window(), name)->isEnabled(), name);
    QCOMPARE(Access::item(window(), "tbUnlock")->isEnabled(), unlockEnabled);
    QCOMPARE(textField("tbAlbum")->AllText(), QStringLiteral("Band 5"));
    QCOMPARE(list()->selectedRow(), 4);
    QVERIFY(!hasChanges());
}

void TestEditor::assigningTheShownTrackAgainRaisesNoChange()
{
    QVERIFY(openBook());
    clickRow(2);
    // The spy is made after the click, so only the reassignment below is counted.
    QSignalSpy changes(list(), &ListBox::Change);
    const std::shared_ptr<AudioFile> shown = m_window->SelectedAudioFile();
    // Changed on the shared object itself, so the reassignment hands the panel the same track with
    // new content.
    shown->Album = QStringLiteral("Anders");
    Access::ListFilesUserRowChanged(window()) = true;
    m_window->SetSelectedAudioFile(shown);
    Access::ListFilesUserRowChanged(window()) = false;
    QCOMPARE(changes.count(), 0);
    // Filled again all the same.
    QCOMPARE(textField("tbAlbum")->AllText(), QStringLiteral("Anders"));
    QCOMPARE(list()->selectedRow(), 2);
}

void TestEditor::trackOfNoRowFillsAndKeepsSelection()
{
    QVERIFY(openBook());
    clickRow(3);
    // A copy of the track in row 7 (track 8) that belongs to no row; the panel shows the copy's
    // tags while the list keeps row 3 selected.
    auto copy = std::make_shared<AudioFile>(*tracks().at(7));
    copy->Album = QStringLiteral("Kopie");
    Access::ListFilesUserRowChanged(window()) = true;
    m_window->SetSelectedAudioFile(copy);
    Access::ListFilesUserRowChanged(window()) = false;
    QCOMPARE(textField("tbAlbum")->AllText(), QStringLiteral("Kopie"));
    QCOMPARE(textField("tbTitle")->AllText(), QStringLiteral("Kapitel 8"));
    QCOMPARE(list()->selectedRow(), 3);
}

void TestEditor::clearInputFieldsKeepsTheAudioLabels()
{
    QVERIFY(openBook());
    clickRow(2);
    // Empties every tag field and the comment, but the bitrate and sample rate labels keep showing
    // the track's audio values.
    Access::ClearInputFields(window());
    for (const char *name : {"tbAlbum", "tbTitle", "tbTrack", "tbYear"})
        QVERIFY2(textField(name)->AllText().isEmpty(), name);
    for (const char *name : {"tbArtist", "tbGenre", "tbNarrator", "tbPublisher", "tbReading"})
        QVERIFY2(m_window->findChild<QComboBox *>(name)->currentText().isEmpty(), name);
    QVERIFY(comment()->TheTextArea()->toPlainText().isEmpty());
    QCOMPARE(Access::label(window(), "lbBitrate")->text(), QStringLiteral("128 kB/sec"));
    QCOMPARE(Access::label(window(), "lbSampleRate")->text(), QStringLiteral("44,100 Hz"));
}

void TestEditor::lockItemSwitchesAndSurvivesClear()
{
    QVERIFY(openBook());
    QAction *item = Access::item(window(), "tbUnlock");
    // Read once, because the tooltip is expected to stay the same in both states.
    const QString tooltip = item->toolTip();
    QVERIFY(!Access::Unlocked(window()));
    // The locked caption comes from the string resources; later checks compare it with the plain
    // text "Locked".
    QCOMPARE(item->text(), StringResources::kToolbar_Caption_Locked());

    clickUnlock();
    QVERIFY(Access::Unlocked(window()));
    QVERIFY(item->isChecked());
    QCOMPARE(item->text(), QStringLiteral("Unlocked"));
    QCOMPARE(item->toolTip(), tooltip);
    clickUnlock();
    QVERIFY(!Access::Unlocked(window()));
    QCOMPARE(item->text(), QStringLiteral("Locked"));
    QCOMPARE(item->toolTip(), tooltip);
    // Switching the lock changes no track.
    QVERIFY(!hasChanges());

    // Unlocked before clearing, so the checks below show that Clear and loading the book again
    // keep the lock open and the item checked.
    clickUnlock();
    Access::Clear(window());
    QVERIFY(Access::Unlocked(window()));
    m_window->OpenFolder(m_book, false);
    QCOMPARE(list()->topLevelItemCount(), kTracks);
    QVERIFY(Access::Unlocked(window()));
    QCOMPARE(item->text(), QStringLiteral("Unlocked"));
    QVERIFY(item->isChecked());
}

void TestEditor::picklistsReloadKeepTheirText()
{
    QVERIFY(openBook());
    QFile file(Config::ArtistPicklistFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Zelda\nAnna\n");
    file.close();
    const QVariantList artists = values(Property::Artist);

    // Reloads the picklists from their files while track 1 is shown. Anna is expected first and
    // Zelda second although the file lists Zelda first, and the shown artist stays although it is
    // in neither list.
    Access::RefreshPicklists(window());
    PicklistComboBox *artist = picklist("tbArtist");
    QCOMPARE(artist->currentText(), QStringLiteral("Autorin 1"));
    QCOMPARE(artist->findText(QStringLiteral("Anna")), 0);
    QCOMPARE(artist->findText(QStringLiteral("Zelda")), 1);
    QCOMPARE(picklist("tbGenre")->currentText(), QStringLiteral("Hörbuch 1"));
    QVERIFY(picklist("tbGenre")->count() > 0);
    QCOMPARE(values(Property::Artist), artists);
    QVERIFY(!hasChanges());
    // Removed so that no later test finds this picklist file.
    QVERIFY(QFile::remove(Config::ArtistPicklistFile()));
}

// Every kind of field of the panel, locked and unlocked, with and without a selected row. The
// panel shows the third track (row 2) when the edit starts.
void TestEditor::edits_data()
{
    // Action and Property are stored as ints and cast back in edits().
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<bool>("selected");

    struct Case
    {
        const char *tag;
        const char *field;
        Action action;
        QString typed;
        Property property;
        QVariant expected;
    };
    // Fourteen cases, each run locked and unlocked, with and without a selected row: 56 rows. The
    // year keeps its leading digits ("2001b" gives 2001) and is 0 when it begins with a letter;
    // spaces around typed text are kept.
    const QList<Case> cases = {
        {"album typed", "tbAlbum", Action::Type, " Neues Album ", Property::Album,
         QStringLiteral(" Neues Album ")},
        {"album emptied from its menu, then left",
         "tbAlbum",
         Action::ClearAllThenLeave,
         {},
         Property::Album,
         QStringLiteral("")},
        {"album apply to all",
         "tbAlbum",
         Action::ApplyToAll,
         {},
         Property::Album,
         QStringLiteral("Band 3")},
        {"year typed", "tbYear", Action::Type, "1999", Property::Year, qint64(1999)},
        {"year with letters", "tbYear", Action::Type, "2001b", Property::Year, qint64(2001)},
        {"year beginning with a letter", "tbYear", Action::Type, "B12", Property::Year, qint64(0)},
        {"comment typed", "tbComment", Action::Type, "Zwei\nZeilen", Property::Comment,
         QStringLiteral("Zwei\nZeilen")},
        {"comment emptied from its menu, then left",
         "tbComment",
         Action::ClearAllThenLeave,
         {},
         Property::Comment,
         QStringLiteral("")},
        {"comment apply to all",
         "tbComment",
         Action::ApplyToAll,
         {},
         Property::Comment,
         QStringLiteral("Notiz 3")},
        {"artist typed", "tbArtist", Action::Type, "Zq Autor", Property::Artist,
         QStringLiteral("Zq Autor")},
        {"narrator typed", "tbNarrator", Action::Type, "Zq Sprecherin", Property::Narrator,
         QStringLiteral("Zq Sprecherin")},
        {"genre typed", "tbGenre", Action::Type, "Zq Krimi", Property::Genre,
         QStringLiteral("Zq Krimi")},
        {"publisher typed", "tbPublisher", Action::Type, "Zq Verlag ", Property::Publisher,
         QStringLiteral("Zq Verlag ")},
        {"reading typed", "tbReading", Action::Type, "teilweise", Property::Reading,
         QStringLiteral("teilweise")},
    };
    for (const Case &c : cases) {
        for (bool unlocked : {false, true}) {
            for (bool selected : {true, false}) {
                QTest::addRow("%s, %s, %s", c.tag, unlocked ? "unlocked" : "locked",
                              selected ? "row selected" : "no row selected")
                    << QString::fromLatin1(c.field) << int(c.action) << c.typed << int(c.property)
                    << c.expected << unlocked << selected;
            }
        }
    }
}

void TestEditor::edits()
{
    QFETCH(QString, field);
    QFETCH(int, action);
    QFETCH(QString, typed);
    QFETCH(int, property);
    QFETCH(QVariant, expected);
    QFETCH(bool, unlocked);
    QFETCH(bool, selected);
    const auto member = Property(property);

    QVERIFY(openBook());
    if (unlocked)
        clickUnlock();
    // Unlocking comes before the row click. Clearing the selection afterwards leaves the panel
    // showing track 3 with no row selected.
    clickRow(2);
    if (!selected)
        list()->clearSelection();
    QCOMPARE(list()->selectedRow(), selected ? 2 : -1);
    const QVariantList before = values(member);
    QVERIFY(!hasChanges());

    QWidget *control = m_window->findChild<QWidget *>(field);
    QVERIFY(control);
    // Keys and clicks go to the field's input widget, not to its outer control.
    QWidget *input = inputOf(control);
    switch (Action(action)) {
    case Action::Type: {
        selectAllText(control);
        // Return breaks a line; QTest types no line break of its own.
        const QStringList lines = typed.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(input, Qt::Key_Return);
            QTest::keyClicks(input, lines.at(i));
        }
        break;
    }
    case Action::ClearAllThenLeave:
        chooseFromContextMenu(input, StringResources::kText_ClearAll());
        // Clicking into the field and then into the year field makes it take and lose the focus,
        // and leaving it is what writes the emptied value.
        QTest::mouseClick(input, Qt::LeftButton);
        QVERIFY(input->hasFocus());
        QTest::mouseClick(textField("tbYear")->TextField1(), Qt::LeftButton);
        QVERIFY(!input->hasFocus());
        break;
    case Action::ApplyToAll:
        chooseFromContextMenu(input, StringResources::kText_ApplyAll());
        break;
    }
    // Only string expectations check the shown text; for a year the field's text is compared with
    // itself.
    QCOMPARE(textOf(control),
             expected.typeId() == QMetaType::QString ? expected.toString() : textOf(control));

    // "Apply to all" reaches every track whatever the lock; other edits follow it.
    const bool everyTrack = Action(action) == Action::ApplyToAll || !unlocked;
    const QVariantList after = values(member);
    for (int row = 0; row < kTracks; ++row) {
        // With everyTrack every row must hold the expected value; otherwise only row 2, and only
        // while it is selected. Unlocked, selected and typed, only row 2 changes; unlocked with no
        // row selected, nothing changes.
        const bool target = everyTrack || (selected && row == 2);
        // Compared as strings, so the expected qint64 1999 matches however the stored year is
        // held.
        QCOMPARE(after.at(row).toString(),
                 target ? expected.toString() : before.at(row).toString());
    }
    // hasChanges() must be true exactly when some track was written.
    const bool anyTarget = everyTrack || selected;
    QCOMPARE(hasChanges(), anyTarget);
    // The list's album and year cells follow the edit of track 3.
    if (member == Property::Album && anyTarget)
        QCOMPARE(cell(2, QStringLiteral("album")), expected.toString());
    if (member == Property::Year && anyTarget)
        QCOMPARE(cell(2, QStringLiteral("year")), expected.toString());
}

void TestEditor::guardsSilenceEdits()
{
    QVERIFY(openBook());
    const QVariantList albums = values(Property::Album);
    const QVariantList artists = values(Property::Artist);
    // While loading is flagged, typing into the album field must write nothing.
    Access::IsLoadingFiles(window()) = true;
    QTest::keyClicks(textField("tbAlbum")->TextField1(), QStringLiteral("x"));
    Access::IsLoadingFiles(window()) = false;
    // While a row change is flagged, typing into the artist picklist must write nothing as well.
    Access::ListFilesUserRowChanged(window()) = true;
    QTest::keyClicks(picklist("tbArtist"), QStringLiteral("y"));
    Access::ListFilesUserRowChanged(window()) = false;
    QCOMPARE(values(Property::Album), albums);
    QCOMPARE(values(Property::Artist), artists);
    QVERIFY(!hasChanges());
}

// The field shows a comment longer than what can be typed into it: entering and leaving the field
// writes nothing, and "Apply to all" gives every track the whole comment.
void TestEditor::longCommentSurvivesTheField()
{
    QVERIFY(openBook());
    // Longer than the field's maximum by 2005 characters, so only entering and leaving must not
    // cut it down.
    const QString longComment =
        QString(MyTextArea::kMaxLength + 2000, QLatin1Char('n')) + QStringLiteral(" Ende");
    tracks().at(2)->Comment = longComment;
    clickRow(2);
    QCOMPARE(comment()->TheTextArea()->toPlainText(), longComment);
    const QVariantList before = values(Property::Comment);
    QVERIFY(!hasChanges());

    QWidget *input = comment()->TheTextArea();
    // Entering and leaving without typing; a write here would shorten the comment or count as a
    // change.
    QTest::mouseClick(input, Qt::LeftButton);
    QVERIFY(input->hasFocus());
    QTest::mouseClick(textField("tbYear")->TextField1(), Qt::LeftButton);
    QVERIFY(!input->hasFocus());
    QCOMPARE(values(Property::Comment), before);
    QVERIFY(!hasChanges());

    // Every track receives the whole comment, not only what fits the field.
    chooseFromContextMenu(input, StringResources::kText_ApplyAll());
    for (const QVariant &value : values(Property::Comment))
        QCOMPARE(value.toString(), longComment);
}

// The Tab key walks the panel in its own order and then to the track list; the widgets without a
// frame of their own show that they have the focus.
void TestEditor::tabFollowsThePanelOrder()
{
    QVERIFY(openBook());
    // The order ends with tbAlbum again: after the track list the Tab key comes back to the first
    // field. Thirteen entries mean twelve Tab presses.
    const QStringList order = {"tbAlbum",        "tbGenre",    "tbYear",    "tbArtist",
                               "tbPublisher",    "tbNarrator", "tbReading", "tbComment",
                               "btnEditComment", "tbTitle",    "tbTrack",   "listAudioFiles",
                               "tbAlbum"};
    // The named control that holds the focus widget.
    const auto focusedControl = [&order]() -> QString {
        // Walks up from the focus widget, which can be an inner child such as a line edit, to the
        // first control named in the order.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (order.contains(w->objectName()))
                return w->objectName();
        }
        return QStringLiteral("(none)");
    };
    textField("tbAlbum")->TextField1()->setFocus(Qt::MouseFocusReason);
    QStringList visited = {focusedControl()};
    for (int i = 1; i < order.size(); ++i) {
        // Each Tab goes to whatever holds the focus now, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focusedControl();
    }
    QCOMPARE(visited, order);
}

void TestEditor::focusMarks_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("comment's edit button") << "btnEditComment";
    QTest::newRow("track list") << "listAudioFiles";
}

void TestEditor::focusMarks()
{
    QFETCH(QString, name);
    QVERIFY(openBook());
    auto *control = m_window->findChild<QWidget *>(name);
    QVERIFY(control);
    // A point on the mark: the left edge of the button, or of the list's rows.
    auto *area = qobject_cast<QAbstractScrollArea *>(control);
    // For the list, the point (1, 10) of its viewport is moved into the list's own coordinates;
    // for the button, the left edge at half its height.
    const QPoint probe =
        area ? area->viewport()->mapTo(control, QPoint(1, 10)) : QPoint(1, control->height() / 2);
    const QColor mark = control->palette().color(QPalette::Highlight);
    // grab() renders the control as it is now, so the mark counts as shown only when the probe
    // pixel has exactly the highlight colour.
    const auto markShown = [&] { return control->grab().toImage().pixelColor(probe) == mark; };

    // The focus is put elsewhere first, so the mark is seen to be absent before the control takes
    // the focus and gone again after it loses it.
    textField("tbAlbum")->TextField1()->setFocus(Qt::TabFocusReason);
    QVERIFY(!control->hasFocus());
    QVERIFY(!markShown());
    control->setFocus(Qt::TabFocusReason);
    QVERIFY(control->hasFocus());
    QVERIFY(markShown());
    textField("tbAlbum")->TextField1()->setFocus(Qt::TabFocusReason);
    QVERIFY(!markShown());
}

void TestEditor::commentEditor_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestEditor::commentEditor()
{
    QFETCH(bool, ok);
    QVERIFY(openBook());
    const QVariantList before = values(Property::Comment);
    QString offered;
    // Registered before the click that opens the modal editor. It records the text offered,
    // replaces it with "Neue Notiz" and closes the editor with OK or Cancel.
    ModalAnswer::whenShown([&offered, ok](QWidget *dialog) {
        auto *editor = qobject_cast<WindowEditText *>(dialog);
        QVERIFY(editor);
        offered = editor->GetText();
        editor->TextArea1->selectAll();
        QTest::keyClicks(editor->TextArea1, QStringLiteral("Neue Notiz"));
        QTest::mouseClick(ok ? editor->btnOk : editor->btnCancel, Qt::LeftButton);
    });
    // The book opens with track 1 shown, so the editor is offered "Notiz 1".
    QTest::mouseClick(m_window->findChild<FlatButton *>("btnEditComment"), Qt::LeftButton);
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(offered, QStringLiteral("Notiz 1"));
    // Either button closes the editor, so no instance of it may remain.
    QVERIFY(!existingInstance<WindowEditText>());
    if (ok) {
        QCOMPARE(comment()->TheTextArea()->toPlainText(), QStringLiteral("Neue Notiz"));
        // The book opens locked, so the comment accepted with OK reaches all twelve tracks.
        for (const QVariant &value : values(Property::Comment))
            QCOMPARE(value.toString(), QStringLiteral("Neue Notiz"));
        QVERIFY(hasChanges());
    } else {
        // Cancel leaves both the comment area and every track's comment as they were, with no
        // change recorded.
        QCOMPARE(comment()->TheTextArea()->toPlainText(), QStringLiteral("Notiz 1"));
        QCOMPARE(values(Property::Comment), before);
        QVERIFY(!hasChanges());
    }
}
