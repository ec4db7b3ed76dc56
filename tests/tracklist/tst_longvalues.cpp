// Tag values far longer than any control shows, through the real load and the real windows: the
// track table's rows, the edit panel's fields and the tag details window are given a bounded
// part to draw, the details window stays on the screen with its Close button, and the track keeps
// the whole value, which a save writes back unchanged.

#include "app/windowmain.h"
#include "foundation/config.h"
#include "foundation/filetypes.h"
#include "support/mp3synth.h"
#include "support/offlinewindowmain.h"
#include "support/readback.h"
#include "support/testenvironment.h"
#include "support/titlemenu.h"
#include "support/windowmaintestaccess.h"
#include "tracklist/trackrow.h"
#include "viewers/windowtags.h"
#include "widgets/buttontextfield.h"
#include "widgets/controlextensions.h"
#include "widgets/flatbutton.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Access = WindowMainTestAccess;
using ControlExtensions::kShownValueLength;
using Property = AudioFile::AudioFileProperties;

namespace {

constexpr int kHugeLength = 1 << 17;
static_assert(kHugeLength > WindowMain::kLongestEditableValue);

// Far longer than any control shows: words to wrap at, an umlaut, and a character beyond the
// Basic Multilingual Plane whose first half stands where a value is cut for the rows.
QString hugeValue()
{
    QString value = QStringLiteral("A ");
    value.reserve(kHugeLength + 16);
    const QString word = QStringLiteral("Wörter \U0001D11E ");
    while (value.size() < kHugeLength)
        value += word;
    return value;
}

const QString &huge()
{
    static const QString value = hugeValue();
    return value;
}

// No half of a character beyond the Basic Multilingual Plane stands alone.
bool wholeCharacters(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() &&
            (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate()))
            return false;
        if (text.at(i).isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate()))
            return false;
    }
    return true;
}

// The tags of track 1 with the long value in each of the named fields; track 2 has short ones.
Mp3Synth::Tags tagsOf(int track, const QStringList &longFields, const QString &longValue)
{
    const auto value = [&](const char *field, const QString &shortValue) {
        return track == 1 && longFields.contains(QLatin1String(field)) ? longValue : shortValue;
    };
    Mp3Synth::Tags tags;
    tags.title = value("title", QStringLiteral("Kapitel %1").arg(track));
    tags.artist = value("artist", QStringLiteral("Varnholm"));
    tags.album = value("album", QStringLiteral("Das Buch"));
    tags.comment = value("comment", QStringLiteral("Notiz"));
    tags.genre = value("genre", QStringLiteral("Hörbuch"));
    tags.year = 2019;
    tags.track = unsigned(track);
    tags.textFrames.insert("TPE3", value("narrator", QStringLiteral("Sprecherin")));
    tags.textFrames.insert("TPE2", value("album artist", QStringLiteral("Band")));
    tags.textFrames.insert("TCOM", value("composer", QStringLiteral("Komponist")));
    tags.textFrames.insert("TCOP", value("copyright", QStringLiteral("(c) Verlag")));
    tags.textFrames.insert("TPUB", value("publisher", QStringLiteral("Verlag")));
    tags.textFrames.insert("TIT3", value("reading", QStringLiteral("ungekürzt")));
    return tags;
}

const QStringList kEveryField = {"title",    "artist",       "album",    "comment",   "genre",
                                 "narrator", "album artist", "composer", "copyright", "publisher"};

QString cellOf(const ListBox *list, int row, const QString &key)
{
    for (int i = 0; i < list->columnCount(); ++i) {
        const auto tag = ControlExtensions::columnTag(list, i);
        if (tag && tag->Name == key)
            return list->topLevelItem(row)->text(i);
    }
    return QStringLiteral("<no column %1>").arg(key);
}

void clickRow(ListBox *list, int row)
{
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, rect.center().y()));
}

// The part of a field that takes the keys.
QWidget *inputOf(QWidget *field)
{
    if (auto *text = qobject_cast<ButtonTextField *>(field))
        return text->TextField1();
    if (auto *area = qobject_cast<MyTextArea *>(field))
        return area->TheTextArea();
    return qobject_cast<QComboBox *>(field)->lineEdit();
}

bool enabled(const QWidget *field)
{
    if (const auto *text = qobject_cast<const ButtonTextField *>(field))
        return text->Enabled();
    if (const auto *area = qobject_cast<const MyTextArea *>(field))
        return area->Enabled();
    return field->isEnabled();
}

QString textOf(const QWidget *field)
{
    if (const auto *text = qobject_cast<const ButtonTextField *>(field))
        return text->AllText();
    if (const auto *area = qobject_cast<const MyTextArea *>(field))
        return area->TheTextArea()->toPlainText();
    return qobject_cast<const QComboBox *>(field)->currentText();
}

// The first `length` characters of the long value, without half a character at the end.
QString longValue(int length)
{
    return huge().left(huge().at(length - 1).isHighSurrogate() ? length + 1 : length);
}

} // namespace

// Runs a helper that checks with QVERIFY/QCOMPARE and ends the test when it failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class TestLongValues : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    OfflineWindowMain *m_window = nullptr;

    QString book() const { return m_root->filePath(QStringLiteral("book")); }
    ListBox *list() const { return Access::list(*m_window); }
    // The book of two tracks, loaded into the window; track 1 holds the long value in the
    // named fields.
    bool openBook(const QStringList &longFields, const QString &longValue = huge());

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowsGetABoundedPart_data();
    void rowsGetABoundedPart();
    void editPanelTakesNoCutValue_data();
    void editPanelTakesNoCutValue();
    void editPanelKeepsTheLongestEditableValue();
    void detailsWindowStaysOnTheScreen_data();
    void detailsWindowStaysOnTheScreen();
    void saveWritesTheWholeValueBack_data();
    void saveWritesTheWholeValueBack();
    void everyFieldKeepsItsValueWhole_data();
    void everyFieldKeepsItsValueWhole();
};

bool TestLongValues::openBook(const QStringList &longFields, const QString &longValue)
{
    for (int track : {1, 2}) {
        Mp3Synth::Options options;
        options.seconds = 0.3;
        options.id3v2 = tagsOf(track, longFields, longValue);
        if (!Mp3Synth::writeFile(QDir(book()).filePath(QStringLiteral("%1.mp3").arg(track)),
                                 options))
            return false;
    }
    m_window = new OfflineWindowMain();
    m_window->openWindow();
    if (!QTest::qWaitForWindowExposed(m_window))
        return false;
    m_window->OpenFolder(book(), false);
    return list()->topLevelItemCount() == 2 &&
           TrackRow::trackOf(list()->topLevelItem(0))->Track == 1;
}

void TestLongValues::initTestCase()
{
    FileTypes::registerAll();
    Config::Read();
    Config::SetSendUsageInfo(false);
}

void TestLongValues::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(book()));
}

void TestLongValues::cleanup()
{
    closeSharedInstance<WindowTags>();
    delete m_window;
    m_window = nullptr;
    m_root.reset();
}

void TestLongValues::rowsGetABoundedPart_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("property");
    QTest::newRow("title") << "title" << int(Property::Title);
    QTest::newRow("author") << "artist" << int(Property::Artist);
    QTest::newRow("album") << "album" << int(Property::Album);
    QTest::newRow("narrator") << "narrator" << int(Property::Narrator);
    QTest::newRow("genre") << "genre" << int(Property::Genre);
}

// Each cell of a row is given at most a bounded beginning of its value (laying a text out costs
// tens of bytes per character at every paint); the track holds the whole value.
void TestLongValues::rowsGetABoundedPart()
{
    QFETCH(QString, column);
    QFETCH(int, property);

    QVERIFY(openBook({column}));
    const std::shared_ptr<AudioFile> track = TrackRow::trackOf(list()->topLevelItem(0));
    QCOMPARE(track->GetPropertyValue(Property(property)).toString(), huge());

    // The first half of a character stands where the value is cut: it goes with the rest.
    QVERIFY(huge().at(kShownValueLength - 1).isHighSurrogate());
    QCOMPARE(cellOf(list(), 0, column), huge().left(kShownValueLength - 1) + QChar(0x2026));
    for (int row = 0; row < list()->topLevelItemCount(); ++row) {
        for (int i = 0; i < list()->columnCount(); ++i) {
            const QString text = list()->topLevelItem(row)->text(i);
            QVERIFY2(text.size() <= kShownValueLength + 1, qPrintable(QString::number(i)));
            QVERIFY(wholeCharacters(text));
        }
    }
    // The rows paint what they were given.
    QVERIFY(!list()->viewport()->grab().isNull());
}

void TestLongValues::editPanelTakesNoCutValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("property");
    QTest::addColumn<QString>("step"); // that shows the value again before the keys
    QTest::newRow("title") << "title"
                           << "tbTitle" << int(Property::Title) << QString();
    QTest::newRow("album") << "album"
                           << "tbAlbum" << int(Property::Album) << QString();
    QTest::newRow("author") << "artist"
                            << "tbArtist" << int(Property::Artist) << QString();
    QTest::newRow("narrator") << "narrator"
                              << "tbNarrator" << int(Property::Narrator) << QString();
    QTest::newRow("genre") << "genre"
                           << "tbGenre" << int(Property::Genre) << QString();
    QTest::newRow("publisher") << "publisher"
                               << "tbPublisher" << int(Property::Publisher) << QString();
    QTest::newRow("reading") << "reading"
                             << "tbReading" << int(Property::Reading) << QString();
    QTest::newRow("comment") << "comment"
                             << "tbComment" << int(Property::Comment) << QString();
    QTest::newRow("title, renumbered") << "title"
                                       << "tbTitle" << int(Property::Title) << "renumbered";
    QTest::newRow("title, composed with its track")
        << "title"
        << "tbTitle" << int(Property::Title) << "mnSetTrackTitle";
}

// A value longer than a field takes whole is shown cut, as the rows show it, and the field takes
// no edit while it shows it: the cut text never becomes the track's value. So it is where a
// renumbering or a title mode shows the title again. The next track's value is the field's again.
void TestLongValues::editPanelTakesNoCutValue()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(int, property);
    QFETCH(QString, step);

    QVERIFY(openBook({field}));
    const std::shared_ptr<AudioFile> track = TrackRow::trackOf(list()->topLevelItem(0));
    QCOMPARE(m_window->SelectedAudioFile(), track);
    auto *control = m_window->findChild<QWidget *>(name);
    QVERIFY(control);
    if (step == QLatin1String("renumbered"))
        Access::RenumberTracks(*m_window, 1);
    else if (!step.isEmpty())
        CHECKED(TitleMenu::choose(*m_window, step));
    const QString whole = track->GetPropertyValue(Property(property)).toString();
    QVERIFY(whole.endsWith(huge()));
    QCOMPARE(textOf(control), step.isEmpty() ? huge().left(kShownValueLength - 1) + QChar(0x2026)
                                             : ControlExtensions::shownValue(whole));
    QVERIFY(!enabled(control));
    const bool hadChanges = Access::HasChanges(*m_window);
    QVERIFY(enabled(Access::field(*m_window, QStringLiteral("tbYear"))));
    QCOMPARE(m_window->findChild<FlatButton *>("btnEditComment")->isEnabled(),
             field != QLatin1String("comment"));

    // Neither a click and keys nor leaving it make the shown text the track's.
    QWidget *input = inputOf(control);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(8, input->height() / 2));
    QTest::keyClicks(input, QStringLiteral("xy"));
    Access::field(*m_window, QStringLiteral("tbYear"))->TextField1()->setFocus();
    QCOMPARE(track->GetPropertyValue(Property(property)).toString(), whole);
    QCOMPARE(Access::HasChanges(*m_window), hadChanges);

    clickRow(list(), 1);
    QVERIFY(enabled(control));
    QCOMPARE(textOf(control), TrackRow::trackOf(list()->topLevelItem(1))
                                  ->GetPropertyValue(Property(property))
                                  .toString());
    clickRow(list(), 0);
    QVERIFY(!enabled(control));
    QCOMPARE(track->GetPropertyValue(Property(property)).toString(), whole);
    QCOMPARE(Access::HasChanges(*m_window), hadChanges);
}

// A value as long as a field takes whole is shown whole and can be edited.
void TestLongValues::editPanelKeepsTheLongestEditableValue()
{
    const QString longest = huge().left(WindowMain::kLongestEditableValue);
    QVERIFY(openBook({"title", "comment"}, longest));
    ButtonTextField *title = Access::field(*m_window, QStringLiteral("tbTitle"));
    auto *comment = m_window->findChild<MyTextArea *>(QStringLiteral("tbComment"));
    QCOMPARE(title->AllText(), longest);
    QVERIFY(title->Enabled());
    QCOMPARE(comment->TheTextArea()->toPlainText(), longest);
    QVERIFY(comment->Enabled());
    QVERIFY(m_window->findChild<FlatButton *>("btnEditComment")->isEnabled());
}

void TestLongValues::detailsWindowStaysOnTheScreen_data()
{
    QTest::addColumn<QStringList>("hugeFields");
    QTest::addColumn<bool>("followingTheSelection");
    const QList<QPair<const char *, QStringList>> fields = {
        {"title", {"title"}}, {"comment", {"comment"}}, {"every field", kEveryField}};
    for (const auto &field : fields) {
        QTest::addRow("%s, opened on it", field.first) << field.second << false;
        QTest::addRow("%s, following the selection", field.first) << field.second << true;
    }
}

// The details window shows the beginning of each value, as far as the free part of the screen
// has room, and its Close button stays within reach; the values' tooltips are bounded as well.
void TestLongValues::detailsWindowStaysOnTheScreen()
{
    QFETCH(QStringList, hugeFields);
    QFETCH(bool, followingTheSelection);

    QVERIFY(openBook(hugeFields));
    clickRow(list(), followingTheSelection ? 1 : 0);
    m_window->ShowID3TagsWindow();
    WindowTags *tags = existingInstance<WindowTags>();
    QVERIFY(tags);
    QVERIFY(QTest::qWaitForWindowExposed(tags));
    if (followingTheSelection)
        clickRow(list(), 0);
    QCOMPARE(m_window->SelectedAudioFile(), TrackRow::trackOf(list()->topLevelItem(0)));

    const QRect free = tags->screen()->availableGeometry();
    QVERIFY2(free.contains(tags->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(tags->frameGeometry().x())
                            .arg(tags->frameGeometry().y())
                            .arg(tags->frameGeometry().width())
                            .arg(tags->frameGeometry().height())));
    const QRect close(tags->btnClose->mapTo(tags, QPoint(0, 0)), tags->btnClose->size());
    QVERIFY(tags->rect().contains(close));
    const QString start = huge().left(20);
    QVERIFY(hugeFields.contains(QLatin1String("comment"))
                ? tags->lbComment->text().startsWith(start)
                : tags->lbTitle->text().startsWith(start));
    for (const QLabel *value : tags->findChildren<QLabel *>()) {
        QVERIFY(value->text().size() <= kShownValueLength + 1);
        QVERIFY(wholeCharacters(value->text()));
        QVERIFY(value->toolTip().size() <= 2 * kShownValueLength);
    }
    QTest::mouseClick(tags->btnClose, Qt::LeftButton);
    QVERIFY(!tags->isVisible());
}

void TestLongValues::saveWritesTheWholeValueBack_data()
{
    QTest::addColumn<bool>("albumChanged");
    QTest::newRow("untouched") << false;
    QTest::newRow("the album changed") << true;
}

// What the rows and windows draw is no part of the track: a save writes every value back whole.
void TestLongValues::saveWritesTheWholeValueBack()
{
    QFETCH(bool, albumChanged);

    const QStringList hugeFields = {"title", "artist", "comment", "narrator", "publisher"};
    QVERIFY(openBook(hugeFields));
    m_window->ShowID3TagsWindow();
    if (albumChanged) {
        for (int row = 0; row < list()->topLevelItemCount(); ++row)
            TrackRow::trackOf(list()->topLevelItem(row))
                ->UpdateProperty(Property::Album, QStringLiteral("Neues Buch"));
    }
    Access::SaveFiles(*m_window, QString(), QString(), false, false);
    QCOMPARE(Access::footer(*m_window)->StatusText(), QStringLiteral("Changes saved."));

    const ReadBack::FileTags saved = ReadBack::read(QDir(book()).filePath(QStringLiteral("1.mp3")));
    QVERIFY(saved.valid);
    QCOMPARE(saved.title.size(), huge().size());
    QVERIFY(saved.title == huge());
    QVERIFY(saved.artist == huge());
    QVERIFY(saved.comment == huge());
    QVERIFY(saved.textFrames.value("TPE3") == huge());
    QVERIFY(saved.textFrames.value("TPUB") == huge());
    QCOMPARE(saved.album, albumChanged ? QStringLiteral("Neues Buch") : QStringLiteral("Das Buch"));
}

void TestLongValues::everyFieldKeepsItsValueWhole_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("length");

    const QList<QPair<const char *, const char *>> fields = {
        {"title", "tbTitle"},       {"album", "tbAlbum"},    {"artist", "tbArtist"},
        {"narrator", "tbNarrator"}, {"genre", "tbGenre"},    {"publisher", "tbPublisher"},
        {"reading", "tbReading"},   {"comment", "tbComment"}};
    for (const auto &[field, name] : fields) {
        for (const int length : {40000, 70000})
            QTest::addRow("%s, %d characters", field, length) << field << name << length;
    }
}

// Every text field takes a value whole up to the one bound of the panel, and shows a longer one
// cut and takes no edit. Keys typed and taken back there, an edit of another field of the locked
// book and a save leave the value whole in the file.
void TestLongValues::everyFieldKeepsItsValueWhole()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(int, length);
    const QString value = longValue(length);
    const bool editable = value.size() <= WindowMain::kLongestEditableValue;

    QVERIFY(openBook({field}, value));
    auto *control = m_window->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(enabled(control), editable);
    const QString shown = textOf(control);
    const QString expected = editable ? value : ControlExtensions::shownValue(value);
    QCOMPARE(shown.size(), expected.size());
    QVERIFY(shown == expected);

    QWidget *input = inputOf(control);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(8, input->height() / 2));
    QTest::keyClicks(input, QStringLiteral("x"));
    QTest::keyClick(input, Qt::Key_Backspace);
    QLineEdit *year = Access::field(*m_window, QStringLiteral("tbYear"))->TextField1();
    QTest::mouseClick(year, Qt::LeftButton);
    QTest::keyClick(year, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(year, QStringLiteral("2021"));
    QCOMPARE(TrackRow::trackOf(list()->topLevelItem(1))->Year, qint64(2021));

    Access::SaveFiles(*m_window, QString(), QString(), false, false);
    QCOMPARE(Access::footer(*m_window)->StatusText(), QStringLiteral("Changes saved."));
    const ReadBack::FileTags saved = ReadBack::read(QDir(book()).filePath(QStringLiteral("1.mp3")));
    QVERIFY(saved.valid);
    QCOMPARE(saved.year, 2021u);
    const QMap<QString, QString> values = {{"title", saved.title},
                                           {"album", saved.album},
                                           {"artist", saved.artist},
                                           {"narrator", saved.textFrames.value("TPE3")},
                                           {"genre", saved.genre},
                                           {"publisher", saved.textFrames.value("TPUB")},
                                           {"reading", saved.textFrames.value("TIT3")},
                                           {"comment", saved.comment}};
    QCOMPARE(values.value(field).size(), value.size());
    QVERIFY(values.value(field) == value);
}

CORVELLA_TEST_MAIN(TestLongValues)
#include "tst_longvalues.moc"
