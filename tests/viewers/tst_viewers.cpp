/*
 * Unit tests for the log window, the ID3 tag view, the enlarged cover window and the intro page,
 * each driven through its shared instance. Every test leaves state behind that cleanup() resets:
 * the shared windows, the log listener, the dark-mode override, the default locale and any
 * installed text table. init() swaps the desktop opener for a recorder, so links and donation
 * clicks land in m_opened instead of a browser. Modal dialogs are examined from inside
 * ModalAnswer::whenShown callbacks, which copy what they see into locals and then close the dialog
 * so the modal call returns.
 */
#include "app/app.h"
#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/desktopopener.h"
#include "foundation/logging.h"
#include "foundation/texts.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "viewers/windowcoverimage.h"
#include "viewers/windowintro.h"
#include "viewers/windowlogging.h"
#include "viewers/windowtags.h"
#include "widgets/imagecontrol.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using TestHelpers::colorsNear;

using OptionalRect = std::optional<QRectF>;
// Registers the optional rectangle with the meta-type system so QTest data rows can carry it; an
// empty optional stands for "no rectangle at all".
Q_DECLARE_METATYPE(OptionalRect)

namespace {

// The digits of a number grouped in threes with the separator, as a locale writes them.
QString grouped(qint64 number, QChar separator)
{
    // Inserts the separator from the right in steps of three; for 1234567 and '.', digits has size
    // 7, so a separator goes in at 4 ("1234.567"), then at 1 ("1.234.567"), and the loop stops
    // once the position reaches zero or below.
    QString digits = QString::number(number);
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, separator);
    return digits;
}

// A solid picture in one colour, so a sampled pixel shows plainly whether the picture or the
// background was painted there.
QImage filled(QSize size, QColor color)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    return picture;
}

// Renders the widget off screen and reads one pixel, so colours can be checked without showing the
// widget on a real display.
QColor pixelAt(QWidget *widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point);
}

// The tag view's eighteen value labels in one list, so the empty and reset tests can check each
// label with a single loop.
QList<QLabel *> valueLabels(const WindowTags *tags)
{
    return {tags->lbTitle,    tags->lbAlbum,     tags->lbArtist,    tags->lbAlbumArtist,
            tags->lbComposer, tags->lbConductor, tags->lbCopyRight, tags->lbGenre,
            tags->lbYear,     tags->lbTrack,     tags->lbPublisher, tags->lbPerfromer,
            tags->lbComment,  tags->lbSize,      tags->lbModified,  tags->lbSampleRate,
            tags->lbBitRate,  tags->lbLength};
}

} // namespace

// Each slot is run by QtTest between init() and cleanup(); the _data slots add rows that the slot
// of the same name reads with QFETCH.
class TestViewers : public QObject
{
    Q_OBJECT

private slots:
    // Gives each test a fresh temporary folder and empty records, and points the desktop opener at
    // m_opened.
    void init();
    // Undoes everything a test may have changed globally, so tests do not depend on the order they
    // run in.
    void cleanup();

    // Log window.
    void logWindowLayout();
    void logRowTime_data();
    void logRowTime();
    void logRowsTakeTheSelection();
    void logRowStripes_data();
    void logRowStripes();
    void logRowHeight();
    void logWindowIsTheSingleListener();

    // Tag view.
    void tagViewStartsEmpty();
    void tagViewShowsTheRows();
    void tagViewGroupsTheSize();
    void tagViewShowsMarkupAsText();
    void tagViewResetsForUnreadableFile_data();
    void tagViewResetsForUnreadableFile();
    void tagCoverRect_data();
    void tagCoverRect();
    void tagCoverPainted();
    void tagViewFollowsResizing();

    // Enlarged cover.
    void coverRect_data();
    void coverRect();
    void coverWindowPaints();
    void coverWindowBackground_data();
    void coverWindowBackground();
    void coverWindowWithoutPicture();

    // Intro and help page.
    void introPagePath_data();
    void introPagePath();
    void introShowsThePage();
    void introMissingPage_data();
    void introMissingPage();
    void introDonationPicture_data();
    void introDonationPicture();
    void introDonationButton();
    void introReturnCloses();
    void introIsWhiteInBothAppearances_data();
    void introIsWhiteInBothAppearances();

private:
    // Returns the written file's path, or an empty string when the MP3 could not be written, which
    // callers check with isEmpty().
    QString writeMp3(const QString &name, const Mp3Synth::Tags &tags, int bitRate = 32,
                     double seconds = 3.0);

    // Holds the generated MP3 files; resetting it in cleanup() removes the folder and everything
    // in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Every URL the application asked the desktop to open during the current test, in order.
    QList<QUrl> m_opened;
    // Log entries caught by a test that installs its own LogEntryAdded listener.
    QList<std::shared_ptr<const Logging::LogEntry>> m_logged;
};

void TestViewers::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_opened.clear();
    m_logged.clear();
    // The recorder answers true, as if the opening succeeded, so the code under test proceeds as
    // it would after a real browser launch.
    DesktopOpener::setOpener([this](const QUrl &url) {
        m_opened << url;
        return true;
    });
}

void TestViewers::cleanup()
{
    // Any answer still queued for a modal dialog is dropped first, so it cannot be used by a
    // dialog in the next test.
    ModalAnswer::cancel();
    DesktopOpener::setOpener({});
    closeSharedInstance<WindowLogging>();
    closeSharedInstance<WindowTags>();
    closeSharedInstance<WindowCoverImage>();
    closeSharedInstance<WindowIntro>();
    // Closed windows are deleted through deferred deletion; flushing those events here makes sure
    // they are gone before the listener and settings below are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A test that installed its own listener, or a log window that stayed open, must not receive
    // the next test's entries.
    Logging::LogEntryAdded = nullptr;
    Colors::SetDarkModeOverride(std::nullopt);
    // Tests that set a German or US locale would otherwise change how later tests format numbers.
    QLocale::setDefault(QLocale::c());
    Texts::clearTables();
    m_dir.reset();
}

QString TestViewers::writeMp3(const QString &name, const Mp3Synth::Tags &tags, int bitRate,
                              double seconds)
{
    Mp3Synth::Options options;
    options.bitRateKbps = bitRate;
    // A fixed sample rate, so the tag view's sample-rate label can be compared with an exact
    // string.
    options.sampleRateHz = 44100;
    options.seconds = seconds;
    options.id3v2 = tags;
    const QString path = m_dir->filePath(name);
    return Mp3Synth::writeFile(path, options) ? path : QString();
}

// ---------------------------------------------------------------------------------------------
// Log window

void TestViewers::logWindowLayout()
{
    WindowLogging *log = sharedInstance<WindowLogging>();
    log->show();
    QCOMPARE(log->windowTitle(), QStringLiteral("Logging"));
    // The log list fills the whole client area, both at the initial size and, checked below, after
    // a resize.
    QCOMPARE(log->size(), QSize(784, 200));
    QTreeWidget *list = log->Listbox1();
    QCOMPARE(list->geometry(), QRect(0, 0, 784, 200));
    QCOMPARE(list->columnCount(), 4);
    const QStringList headings = {"Time", "Level", "Category", "Message"};
    // Column widths in pixels, in the same order as the headings.
    const int widths[] = {100, 60, 120, 1000};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(list->headerItem()->text(column), headings[column]);
        QCOMPARE(list->header()->sectionSize(column), widths[column]);
    }
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    // The log window offers no minimise button.
    QVERIFY(!(log->windowFlags() & Qt::WindowMinimizeButtonHint));
    // After a resize the list must still cover the full client area, so its geometry follows the
    // window.
    log->resize(900, 300);
    QCOMPARE(list->geometry(), QRect(0, 0, 900, 300));
}

void TestViewers::logRowTime_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("morning") << QTime(9, 5, 3) << "09:05:03";
    QTest::newRow("midnight") << QTime(0, 0, 0) << "00:00:00";
    QTest::newRow("last second") << QTime(23, 59, 59) << "23:59:59";
}

void TestViewers::logRowTime()
{
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    WindowLogging *log = sharedInstance<WindowLogging>();
    log->show();
    auto entry = std::make_shared<Logging::LogEntry>(QStringLiteral("<b>read</b> 1.mp3"),
                                                     QStringLiteral("WARN"),
                                                     QStringLiteral("TagLib.ReadTags"));
    // Only the time of day is shown in the first column; the date is set just to build a full
    // timestamp.
    entry->TimeStamp = QDateTime(QDate(2024, 5, 6), time);
    Logging::AppendEntry(entry);
    QTreeWidget *list = log->Listbox1();
    QCOMPARE(list->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = list->topLevelItem(0);
    QCOMPARE(row->text(0), expected);
    QCOMPARE(row->text(1), QStringLiteral("WARN"));
    QCOMPARE(row->text(2), QStringLiteral("TagLib.ReadTags"));
    // The message column keeps the markup characters as they were logged rather than rendering
    // them.
    QCOMPARE(row->text(3), QStringLiteral("<b>read</b> 1.mp3"));
}

void TestViewers::logRowsTakeTheSelection()
{
    WindowLogging *log = sharedInstance<WindowLogging>();
    log->show();
    Logging::Info(QStringLiteral("one"), QStringLiteral("Test.One"));
    Logging::Warn(QStringLiteral("two"));
    QTreeWidget *list = log->Listbox1();
    // Warn() was called without a category, and the row shows "default" in the category column.
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("default"));
    QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(1)});
    // The user picks the first row; the next entry takes the selection all the same.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(0)).center());
    QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(0)});
    // A new entry moves the selection to its own row even though the user picked an earlier one.
    Logging::Error(QStringLiteral("three"), QStringLiteral("Test.Three"));
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(2)});
    QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("ERROR"));
}

void TestViewers::logRowStripes_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("listRow");
    QTest::addColumn<QColor>("alternative");
    QTest::newRow("light") << false << QColor(0xFFFFFF) << QColor(0xE6E6E6);
    QTest::newRow("dark") << true << QColor(0x1D1D1D) << QColor(0x242424);
}

void TestViewers::logRowStripes()
{
    QFETCH(bool, dark);
    QFETCH(QColor, listRow);
    QFETCH(QColor, alternative);
    Colors::SetDarkModeOverride(dark);
    // Even rows get the alternative colour and odd rows the list colour, so rows 0 and 2 match and
    // row 1 differs.
    QCOMPARE(WindowLogging::rowColor(0), alternative);
    QCOMPARE(WindowLogging::rowColor(1), listRow);
    QCOMPARE(WindowLogging::rowColor(2), alternative);

    WindowLogging *log = sharedInstance<WindowLogging>();
    log->show();
    for (int i = 0; i < 3; ++i)
        Logging::Info(QString::number(i), QStringLiteral("c"));
    QTreeWidget *list = log->Listbox1();
    // The viewport is grabbed, not the window, so row rectangles and header positions can be used
    // as coordinates directly.
    const QImage shot = list->viewport()->grab().toImage();
    // Rows 0 and 1 (the selection is on row 2); every column of a row has its stripe.
    for (int row = 0; row < 2; ++row) {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        const QColor expected = row == 0 ? alternative : listRow;
        // Samples four pixels left of each of the first three columns' right edges, which lies
        // inside the column's stripe but away from any text at its start.
        for (int column = 0; column < 3; ++column) {
            const int right = list->header()->sectionViewportPosition(column) +
                              list->header()->sectionSize(column) - 4;
            QCOMPARE(shot.pixelColor(right, rect.center().y()), expected);
        }
    }
}

void TestViewers::logRowHeight()
{
    WindowLogging *log = sharedInstance<WindowLogging>();
    log->show();
    Logging::Info(QStringLiteral("one"), QStringLiteral("c"));
    Logging::Info(QStringLiteral("two"), QStringLiteral("c"));
    QTreeWidget *list = log->Listbox1();
    // A row is the font's line height plus 4 pixels, cut to a whole number; at 11 points both rows
    // must have exactly this height.
    const int expected = int(QFontMetricsF(list->font()).height() + 4);
    QCOMPARE(list->font().pointSize(), 11);
    QCOMPARE(list->visualItemRect(list->topLevelItem(0)).height(), expected);
    QCOMPARE(list->visualItemRect(list->topLevelItem(1)).height(), expected);
}

void TestViewers::logWindowIsTheSingleListener()
{
    // Nothing is kept for a window that is not open.
    QVERIFY(!Logging::LogEntryAdded);
    // Logged while no log window is open, so no row exists for it when the window is opened.
    Logging::Info(QStringLiteral("lost"), QStringLiteral("c"));
    WindowLogging *first = sharedInstance<WindowLogging>();
    first->show();
    QVERIFY(Logging::LogEntryAdded);
    // The entry logged before the window existed is not replayed.
    QCOMPARE(first->Listbox1()->topLevelItemCount(), 0);
    Logging::Info(QStringLiteral("kept"), QStringLiteral("c"));
    // The menu item again: the same window with its rows.
    QCOMPARE(sharedInstance<WindowLogging>(), first);
    QCOMPARE(first->Listbox1()->topLevelItemCount(), 1);

    first->close();
    // Closing the window removes the listener at once, before the window is deleted.
    QVERIFY(!Logging::LogEntryAdded);
    Logging::Info(QStringLiteral("lost too"), QStringLiteral("c"));

    // Reopened before the closed window has gone: the old window's end must not take the new
    // window's listener away.
    WindowLogging *second = sharedInstance<WindowLogging>();
    // The first window is still waiting for deletion, so this is a second, separate instance.
    QVERIFY(second != first);
    second->show();
    // Deleting the old window happens here, after the new one installed its listener; the listener
    // must still be set afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(Logging::LogEntryAdded);
    Logging::Info(QStringLiteral("new"), QStringLiteral("c"));
    QCOMPARE(second->Listbox1()->topLevelItemCount(), 1);
    QCOMPARE(second->Listbox1()->topLevelItem(0)->text(3), QStringLiteral("new"));
}

// ---------------------------------------------------------------------------------------------
// Tag view

void TestViewers::tagViewStartsEmpty()
{
    WindowTags *tags = sharedInstance<WindowTags>();
    // Visible is the view's own flag for following the selection and is separate from the widget's
    // visibility; both start false.
    QVERIFY(!tags->isVisible());
    QVERIFY(!tags->Visible);
    tags->show();
    QCOMPARE(tags->windowTitle(), QStringLiteral("ID3 Tags"));
    QCOMPARE(tags->size(), QSize(380, 540));
    QCOMPARE(tags->minimumSize(), QSize(380, 540));
    const QList<QLabel *> values = valueLabels(tags);
    // All eighteen labels read "-" before any file is loaded.
    QCOMPARE(values.size(), 18);
    for (QLabel *value : values)
        QCOMPARE(value->text(), QStringLiteral("-"));
    QVERIFY(tags->CoverImage.isNull());
    // "No Image" on the grey canvas: grey at the corner, darker text in the middle row.
    const QImage shot = tags->canvasCoverImg->grab().toImage();
    QCOMPARE(shot.pixelColor(2, 2), QColor(0xE6E6E6));
    bool text = false;
    // The loops stop at the first pixel whose red channel is below 0xC0, which counts as text.
    for (int x = 0; x < shot.width() && !text; ++x)
        for (int y = 50; y < 68 && !text; ++y)
            text = shot.pixelColor(x, y).red() < 0xC0;
    QVERIFY(text);
}

void TestViewers::tagViewShowsTheRows()
{
    Mp3Synth::Tags stored;
    stored.title = QStringLiteral("Chapter One");
    stored.artist = QStringLiteral("Ann Author");
    stored.album = QStringLiteral("The Book");
    stored.comment = QStringLiteral("A comment");
    stored.genre = QStringLiteral("Audiobook");
    // TPE3 is expected in both the conductor and the performer label, as the comparisons below
    // show.
    stored.textFrames = {{"TPE2", "Band"},
                         {"TCOM", "Composer Name"},
                         {"TPE3", "Nora Narrator"},
                         {"TCOP", "(c) Someone"},
                         {"TPUB", "Publisher House"}};
    stored.frontCover = Mp3Synth::makeJpeg(QSize(300, 200), Qt::red);
    const QString path = writeMp3(QStringLiteral("1.mp3"), stored, 32, 3.0);
    QVERIFY(!path.isEmpty());
    {
        // The inner block closes the file again before the view reads it, so the set modification
        // time is what the view sees.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(10, 0)),
                                 QFileDevice::FileModificationTime));
    }

    WindowTags *tags = sharedInstance<WindowTags>();
    tags->LoadMp3File(path);
    QVERIFY(tags->Visible);
    // LoadMp3File sets the Visible flag but does not show the widget; showing is left to the
    // caller.
    QVERIFY(!tags->isVisible()); // loading does not show it
    QCOMPARE(tags->lbTitle->text(), QStringLiteral("Chapter One"));
    // The title's tooltip is the title converted from plain text into rich text.
    QCOMPARE(tags->lbTitle->toolTip(), Qt::convertFromPlainText("Chapter One"));
    QCOMPARE(tags->lbAlbum->text(), QStringLiteral("The Book"));
    QCOMPARE(tags->lbArtist->text(), QStringLiteral("Ann Author"));
    QCOMPARE(tags->lbAlbumArtist->text(), QStringLiteral("Band"));
    QCOMPARE(tags->lbComposer->text(), QStringLiteral("Composer Name"));
    QCOMPARE(tags->lbConductor->text(), QStringLiteral("Nora Narrator"));
    QCOMPARE(tags->lbPerfromer->text(), QStringLiteral("Nora Narrator"));
    QCOMPARE(tags->lbCopyRight->text(), QStringLiteral("(c) Someone"));
    QCOMPARE(tags->lbGenre->text(), QStringLiteral("Audiobook"));
    QVERIFY(tags->lbGenre->toolTip().isEmpty());
    QCOMPARE(tags->lbPublisher->text(), QStringLiteral("Publisher House"));
    QCOMPARE(tags->lbComment->text(), QStringLiteral("A comment"));
    // Year and track are not stored in this file, and both show as "0" rather than "-".
    QCOMPARE(tags->lbYear->text(), QStringLiteral("0"));
    QCOMPARE(tags->lbTrack->text(), QStringLiteral("0"));
    // The modification date is shown as day, month and year separated by dots; 4 March 2021 gives
    // "04.03.2021".
    QCOMPARE(tags->lbModified->text(), QStringLiteral("04.03.2021"));
    QCOMPARE(tags->lbSampleRate->text(), QStringLiteral("44100 Hz"));
    QCOMPARE(tags->lbBitRate->text(), QStringLiteral("32 Kb/sec"));
    // Length is shown as minutes and seconds, so a three-second file reads "00:03".
    QCOMPARE(tags->lbLength->text(), QStringLiteral("00:03"));
    QCOMPARE(tags->CoverImage.size(), QSize(300, 200));

    // An empty title gives an empty value and tooltip; year and track show as stored.
    Mp3Synth::Tags second;
    second.artist = QStringLiteral("Only Artist");
    second.year = 1999;
    second.track = 7;
    // Loading a second file replaces every value; fields it lacks become empty strings, not "-",
    // and the previous cover is dropped.
    tags->LoadMp3File(writeMp3(QStringLiteral("2.mp3"), second));
    QCOMPARE(tags->lbTitle->text(), QString());
    QCOMPARE(tags->lbTitle->toolTip(), QString());
    QCOMPARE(tags->lbArtist->text(), QStringLiteral("Only Artist"));
    QCOMPARE(tags->lbConductor->text(), QString());
    QCOMPARE(tags->lbPerfromer->text(), QString());
    QCOMPARE(tags->lbYear->text(), QStringLiteral("1999"));
    QCOMPARE(tags->lbTrack->text(), QStringLiteral("7"));
    QVERIFY(tags->CoverImage.isNull());
}

void TestViewers::tagViewGroupsTheSize()
{
    Mp3Synth::Tags stored;
    stored.title = QStringLiteral("Long");
    // At 128 kbps, 70 seconds make 128000 / 8 * 70 = 1120000 bytes of audio, so the size has at
    // least seven digits and two group separators.
    const QString path = writeMp3(QStringLiteral("long.mp3"), stored, 128, 70.0);
    QVERIFY(!path.isEmpty());
    const qint64 size = QFileInfo(path).size();
    QVERIFY(size > 1000000);
    WindowTags *tags = sharedInstance<WindowTags>();

    // The view formats the size with the default locale at load time, so the same file must be
    // loaded again after each locale change.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    tags->LoadMp3File(path);
    QCOMPARE(tags->lbSize->text(), grouped(size, QLatin1Char('.')));
    QCOMPARE(tags->lbLength->text(), QStringLiteral("01:10"));
    QCOMPARE(tags->lbBitRate->text(), QStringLiteral("128 Kb/sec"));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    tags->LoadMp3File(path);
    QCOMPARE(tags->lbSize->text(), grouped(size, QLatin1Char(',')));
}

void TestViewers::tagViewShowsMarkupAsText()
{
    // Markup that would load a picture from a device file if it were rendered; the labels must
    // show it only as characters.
    const QString markup = QStringLiteral("<img src=\"/dev/zero\"><b>bold</b>");
    Mp3Synth::Tags stored;
    stored.title = markup;
    stored.comment = markup;
    stored.album = QStringLiteral("a & b <i>");
    WindowTags *tags = sharedInstance<WindowTags>();
    tags->LoadMp3File(writeMp3(QStringLiteral("markup.mp3"), stored));
    for (QLabel *label : {tags->lbTitle, tags->lbComment}) {
        // Plain-text format keeps the tags from being interpreted as HTML.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), markup);
        QVERIFY(!label->toolTip().contains(QStringLiteral("<img")));
        // The tooltip is rich text, so the angle brackets must appear escaped in it.
        QVERIFY(label->toolTip().contains(QStringLiteral("&lt;img")));
    }
    QCOMPARE(tags->lbAlbum->text(), QStringLiteral("a & b <i>"));
    // Painting the window shows the characters; it neither loads nor hangs.
    tags->show();
    QVERIFY(QTest::qWaitForWindowExposed(tags));
    QVERIFY(!tags->grab().isNull());
}

void TestViewers::tagViewResetsForUnreadableFile_data()
{
    // An empty content means the test writes no file, so the view is asked to load a path that
    // does not exist.
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("text file") << QByteArray("not an mp3 at all\n").repeated(3);
}

void TestViewers::tagViewResetsForUnreadableFile()
{
    QFETCH(QByteArray, content);
    Mp3Synth::Tags stored;
    stored.title = QStringLiteral("Readable");
    stored.frontCover = Mp3Synth::makeJpeg(QSize(50, 50));
    WindowTags *tags = sharedInstance<WindowTags>();
    tags->LoadMp3File(writeMp3(QStringLiteral("good.mp3"), stored));
    QCOMPARE(tags->lbTitle->text(), QStringLiteral("Readable"));
    QVERIFY(!tags->CoverImage.isNull());

    const QString bad = m_dir->filePath(QStringLiteral("bad.mp3"));
    // Only the text-file row creates bad.mp3; the missing-file row leaves the path absent.
    if (!content.isEmpty()) {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    tags->LoadMp3File(bad);
    // An unreadable file resets every label to "-" with no tooltip, so nothing from the previously
    // loaded good file remains.
    for (QLabel *value : valueLabels(tags)) {
        QCOMPARE(value->text(), QStringLiteral("-"));
        QVERIFY(value->toolTip().isEmpty());
    }
    QCOMPARE(tags->lbTitle->text(), QStringLiteral("-"));
    QCOMPARE(tags->lbSize->text(), QStringLiteral("-"));
    QVERIFY(tags->CoverImage.isNull());
    // The view still follows the selection; a fresh one that read nothing does not.
    QVERIFY(tags->Visible);
    tags->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A new instance whose first load fails never sets the flag, yet still shows the reset
    // placeholders.
    WindowTags *fresh = sharedInstance<WindowTags>();
    fresh->LoadMp3File(bad);
    QVERIFY(!fresh->Visible);
    QCOMPARE(fresh->lbTitle->text(), QStringLiteral("-"));
}

void TestViewers::tagCoverRect_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<OptionalRect>("expected");
    // Pictures that fit are kept at their own size and centred: for 100 by 60, x = (118 - 100) / 2
    // = 9 and y = (118 - 60) / 2 = 29.
    QTest::newRow("fits") << QSize(100, 60) << OptionalRect(QRectF(9, 29, 100, 60));
    // Larger pictures shrink to fit the 118 square keeping their proportions; 300 by 200 becomes
    // 118 by 78, placed at y = (118 - 78) / 2 = 20.
    QTest::newRow("landscape") << QSize(300, 200) << OptionalRect(QRectF(0, 20, 118, 78));
    QTest::newRow("portrait") << QSize(200, 300) << OptionalRect(QRectF(20, 0, 78, 118));
    QTest::newRow("square") << QSize(500, 500) << OptionalRect(QRectF(0, 0, 118, 118));
    // The height is cut to 49, so the centring offset (118 - 49) / 2 = 34.5 is left fractional.
    QTest::newRow("one too wide") << QSize(119, 50) << OptionalRect(QRectF(0, 34.5, 118, 49));
    QTest::newRow("two wide") << QSize(2, 40) << OptionalRect(QRectF(58, 39, 2, 40));
    // A 1 by 1 picture, a picture one pixel wide, and pictures with zero width or height all get
    // no rectangle.
    QTest::newRow("placeholder") << QSize(1, 1) << OptionalRect();
    QTest::newRow("one wide, tall") << QSize(1, 400) << OptionalRect();
    QTest::newRow("empty") << QSize(0, 0) << OptionalRect();
    QTest::newRow("no height") << QSize(40, 0) << OptionalRect();
}

void TestViewers::tagCoverRect()
{
    QFETCH(QSize, picture);
    QFETCH(OptionalRect, expected);
    // The canvas size passed in matches the cover canvas geometry checked in
    // tagViewFollowsResizing.
    QCOMPARE(WindowTags::coverRect(QSizeF(118, 118), picture), expected);
}

void TestViewers::tagCoverPainted()
{
    Mp3Synth::Tags stored;
    stored.frontCover = Mp3Synth::makeJpeg(QSize(100, 60), Qt::red);
    WindowTags *tags = sharedInstance<WindowTags>();
    tags->LoadMp3File(writeMp3(QStringLiteral("cover.mp3"), stored));
    tags->show();
    // The red 100 by 60 cover is centred with grey left above it: (4, 4) and (59, 20) lie outside
    // the picture's 29 to 89 rows, while (59, 59) and (10, 30) lie inside.
    QCOMPARE(tags->canvasCoverImg->size(), QSize(118, 118));
    const QImage shot = tags->canvasCoverImg->grab().toImage();
    QCOMPARE(shot.pixelColor(4, 4), QColor(0xE6E6E6));
    QVERIFY(colorsNear(shot.pixelColor(59, 59), Qt::red, 7));
    QVERIFY(colorsNear(shot.pixelColor(10, 30), Qt::red, 7));
    QCOMPARE(shot.pixelColor(59, 20), QColor(0xE6E6E6));
}

void TestViewers::tagViewFollowsResizing()
{
    WindowTags *tags = sharedInstance<WindowTags>();
    tags->show();
    // Geometry at the initial 380 by 540 size, which the resize checks below compare against.
    QCOMPARE(tags->btnClose->geometry(), QRect(140, 501, 99, 20));
    QCOMPARE(tags->btnClose->text(), QStringLiteral("Close"));
    QCOMPARE(tags->canvasCoverImg->geometry(), QRect(236, 371, 118, 118));
    // Widening by 121 moves the cover canvas right by the full 121, moves the centred Close button
    // by 61, and widens the title label.
    tags->resize(501, 540);
    QCOMPARE(tags->btnClose->x(), 201);
    QCOMPARE(tags->lbTitle->geometry(), QRect(121, 10, 370, 22));
    QCOMPARE(tags->lbComment->geometry(), QRect(121, 290, 370, 55));
    QCOMPARE(tags->lbSize->geometry(), QRect(121, 366, 224, 20));
    QCOMPARE(tags->lbLength->geometry(), QRect(121, 460, 113, 20));
    QCOMPARE(tags->Rectangle1->geometry(), QRect(0, 348, 501, 1));
    QCOMPARE(tags->canvasCoverImg->geometry(), QRect(357, 371, 118, 118));
    // Making the window 60 pixels taller grows the comment label by 60 and moves everything below
    // it down by 60, while the title stays put.
    tags->resize(501, 600);
    QCOMPARE(tags->lbComment->geometry(), QRect(121, 290, 370, 115));
    QCOMPARE(tags->lbSize->geometry(), QRect(121, 426, 224, 20));
    QCOMPARE(tags->btnClose->geometry(), QRect(201, 561, 99, 20));
    QCOMPARE(tags->lbTitle->geometry(), QRect(121, 10, 370, 22));

    // Close button: the flag goes, and so does the window.
    tags->LoadMp3File(writeMp3(QStringLiteral("x.mp3"), Mp3Synth::Tags{}));
    QVERIFY(tags->Visible);
    // QPointer becomes null once the window is deleted, which shows that Close destroyed it and
    // did not just hide it.
    QPointer<WindowTags> gone(tags);
    QTest::mouseClick(tags->btnClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!gone);
    // The next shared instance is a new window, so its Visible flag starts false again.
    QVERIFY(!sharedInstance<WindowTags>()->Visible);
}

// ---------------------------------------------------------------------------------------------
// Enlarged cover

void TestViewers::coverRect_data()
{
    QTest::addColumn<QSizeF>("canvas");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<OptionalRect>("expected");
    const QSizeF initial(392, 352);
    // The expected values fit the picture into the canvas less a 1-pixel margin on each side: a
    // square fits the 352 height, giving 350 by 350 at x = (392 - 352) / 2 + 1 = 21.
    QTest::newRow("square") << initial << QSize(600, 600) << OptionalRect(QRectF(21, 1, 350, 350));
    QTest::newRow("landscape") << initial << QSize(500, 300)
                               << OptionalRect(QRectF(1, 59, 390, 233.2));
    QTest::newRow("portrait") << initial << QSize(100, 200)
                              << OptionalRect(QRectF(109, 1, 174, 350));
    QTest::newRow("canvas size") << initial << QSize(392, 352)
                                 << OptionalRect(QRectF(1, 1, 390, 350));
    // Unlike the tag view, the enlarged cover scales a 1 by 1 picture up to fill the space like
    // any square picture.
    QTest::newRow("placeholder") << initial << QSize(1, 1) << OptionalRect(QRectF(21, 1, 350, 350));
    // 7 by 3 is enlarged to the 392 width: 168 high, less 2 gives 166, placed at y = (352 - 168) /
    // 2 + 1 = 93.
    QTest::newRow("enlarged") << initial << QSize(7, 3) << OptionalRect(QRectF(1, 93, 390, 166));
    QTest::newRow("smallest window")
        << QSizeF(56, 56) << QSize(3000, 1000) << OptionalRect(QRectF(1, 19, 54, 56.0 / 3 - 2));
    // A picture with zero width or zero height gets no rectangle at all.
    QTest::newRow("empty") << initial << QSize(0, 0) << OptionalRect();
    QTest::newRow("no width") << initial << QSize(0, 10) << OptionalRect();
}

void TestViewers::coverRect()
{
    QFETCH(QSizeF, canvas);
    QFETCH(QSize, picture);
    QFETCH(OptionalRect, expected);
    // x and y are compared exactly, and the sizes only to 1e-9, since fractional heights such as
    // 56 / 3 - 2 are not exact in binary.
    const OptionalRect actual = WindowCoverImage::pictureRect(canvas, picture);
    QCOMPARE(actual.has_value(), expected.has_value());
    if (!expected)
        return;
    QCOMPARE(actual->x(), expected->x());
    QCOMPARE(actual->y(), expected->y());
    QVERIFY(qAbs(actual->width() - expected->width()) < 1e-9);
    QVERIFY(qAbs(actual->height() - expected->height()) < 1e-9);
}

void TestViewers::coverWindowPaints()
{
    WindowCoverImage *cover = sharedInstance<WindowCoverImage>();
    QVERIFY(!cover->Visible);
    // ShowImage sets the Visible flag without showing the widget.
    cover->ShowImage(filled(QSize(600, 600), Qt::red));
    QVERIFY(cover->Visible);
    QVERIFY(!cover->isVisible()); // only the caller shows it
    cover->show();
    QCOMPARE(cover->windowTitle(), QStringLiteral("Cover"));
    QCOMPARE(cover->size(), QSize(400, 360));
    // The canvas sits 4 pixels inside the window on every side, so pixel positions below add 4 to
    // canvas coordinates.
    QCOMPARE(cover->Canvas1->geometry(), QRect(4, 4, 392, 352));
    const QImage shot = cover->grab().toImage();
    // The canvas centre and a point just inside the square picture's top-left corner at x = 21 are
    // red; x = 10 lies in the white side margin.
    QVERIFY(colorsNear(shot.pixelColor(4 + 196, 4 + 176), Qt::red, 7));
    QVERIFY(colorsNear(shot.pixelColor(4 + 22, 4 + 2), Qt::red, 7));
    QCOMPARE(shot.pixelColor(4 + 10, 4 + 176), QColor(Qt::white));
    // Resizing refits the picture and keeps the margins.
    cover->resize(200, 400);
    QCOMPARE(cover->Canvas1->geometry(), QRect(4, 4, 192, 392));
    const QImage resized = cover->grab().toImage();
    QVERIFY(colorsNear(resized.pixelColor(100, 200), Qt::red, 7));
    QCOMPARE(resized.pixelColor(100, 20), QColor(Qt::white));
}

void TestViewers::coverWindowBackground_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("background");
    QTest::newRow("light") << false << QColor(Qt::white);
    QTest::newRow("dark") << true << QColor(0x333333);
}

void TestViewers::coverWindowBackground()
{
    QFETCH(bool, dark);
    QFETCH(QColor, background);
    // The window background follows the forced appearance: white in light mode, a dark grey in
    // dark mode.
    Colors::SetDarkModeOverride(dark);
    WindowCoverImage *cover = sharedInstance<WindowCoverImage>();
    cover->show();
    QCOMPARE(pixelAt(cover, QPoint(1, 1)), background);
    QCOMPARE(pixelAt(cover, QPoint(200, 180)), background);
}

void TestViewers::coverWindowWithoutPicture()
{
    WindowCoverImage *cover = sharedInstance<WindowCoverImage>();
    cover->ShowImage(filled(QSize(10, 10), Qt::blue));
    cover->show();
    // An empty picture (none, or bytes that did not decode) empties the canvas and keeps the
    // window following the selection.
    cover->ShowImage(QImage());
    QVERIFY(cover->Visible);
    QVERIFY(cover->Picture().isNull());
    QCOMPARE(pixelAt(cover, QPoint(200, 180)), QColor(Qt::white));
    // Bytes that are no image decode to a null QImage, which is handled like an empty picture.
    cover->ShowImage(QImage::fromData(QByteArray("no picture")));
    QCOMPARE(pixelAt(cover, QPoint(200, 180)), QColor(Qt::white));
    QPointer<WindowCoverImage> gone(cover);
    // Closing deletes the window once deferred deletions run, as the null QPointer then shows.
    cover->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!gone);
    QVERIFY(!sharedInstance<WindowCoverImage>()->Visible);
}

// ---------------------------------------------------------------------------------------------
// Intro and help page

void TestViewers::introPagePath_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");
    // A bare page name gets ".html" appended and is looked up in the help resources; a name
    // already ending in ".html" in any letter case is kept as it is.
    QTest::newRow("bare") << "intro"
                          << ":/help/intro.html";
    QTest::newRow("with suffix") << "intro.html"
                                 << ":/help/intro.html";
    QTest::newRow("upper-case suffix") << "Intro.HTML"
                                       << ":/help/Intro.HTML";
    QTest::newRow("mixed-case suffix") << "intro.HtMl"
                                       << ":/help/intro.HtMl";
    // Only a final ".html" counts, so ".htm" and ".html.bak" get ".html" added after them.
    QTest::newRow("similar suffix") << "intro.htm"
                                    << ":/help/intro.htm.html";
    QTest::newRow("suffix inside") << "intro.html.bak"
                                   << ":/help/intro.html.bak.html";
    // Empty names, parent folders, sub-folders, backslashes and absolute paths all give an empty
    // path.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("folder above") << "../secret.html"
                                  << "";
    QTest::newRow("sub-folder") << "images/page"
                                << "";
    QTest::newRow("backslash") << "a\\b.html"
                               << "";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "";
}

void TestViewers::introPagePath()
{
    QFETCH(QString, page);
    QFETCH(QString, expected);
    QCOMPARE(WindowIntro::pagePath(page), expected);
}

void TestViewers::introShowsThePage()
{
    // A shown parent window for the modal intro to sit within.
    QWidget parent;
    parent.resize(900, 700);
    parent.show();
    // The checks run inside the modal callback, so the results are copied out and compared after
    // the modal call has returned.
    struct Seen
    {
        QSize size;
        QUrl source;
        QString text;
        bool pictureLoaded = false;
        bool fits = false;
        bool enabled = true;
        bool closeButton = true;
        QRect viewer;
        QRect ok;
    } seen;
    ModalAnswer::whenShown([&seen](QWidget *dialog) {
        auto *intro = qobject_cast<WindowIntro *>(dialog);
        QVERIFY(intro);
        seen.size = intro->size();
        seen.source = intro->HTMLViewer1->source();
        seen.text = intro->HTMLViewer1->toPlainText();
        // The picture counts as loaded if the resource comes back either as a decoded image or as
        // non-empty bytes.
        seen.pictureLoaded = !intro->HTMLViewer1
                                  ->loadResource(QTextDocument::ImageResource,
                                                 QUrl(QStringLiteral("images/appicon.png")))
                                  .value<QImage>()
                                  .isNull() ||
                             !intro->HTMLViewer1
                                  ->loadResource(QTextDocument::ImageResource,
                                                 QUrl(QStringLiteral("images/appicon.png")))
                                  .toByteArray()
                                  .isEmpty();
        // The viewer cannot scroll (it takes no input), so the page must fit it.
        seen.fits = intro->HTMLViewer1->document()->size().height() <=
                    intro->HTMLViewer1->viewport()->height();
        // The viewer is disabled so it takes no input, which is why the whole page must fit
        // without scrolling.
        seen.enabled = intro->HTMLViewer1->isEnabled();
        seen.closeButton = intro->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        seen.viewer = intro->HTMLViewer1->geometry();
        seen.ok = intro->PushButton1->geometry();
        // Clicking OK closes the modal dialog, so ShowModalWithin returns and the comparisons
        // below can run.
        QTest::mouseClick(intro->PushButton1, Qt::LeftButton);
    });
    sharedInstance<WindowIntro>()->ShowModalWithin(&parent, false);
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(seen.size, QSize(600, 434));
    QCOMPARE(seen.source, QUrl(QStringLiteral("qrc:/help/intro.html")));
    QVERIFY(seen.text.contains(QStringLiteral("Corvella")));
    QVERIFY(seen.text.contains(QStringLiteral("{track} - {album}")));
    QVERIFY(seen.pictureLoaded);
    QVERIFY(seen.fits);
    QVERIFY(!seen.enabled);
    QVERIFY(!seen.closeButton);
    // The viewer extends past the dialog's edges, starting at -20 and -4.
    QCOMPARE(seen.viewer, QRect(-20, -4, 640, 384));
    QCOMPARE(seen.ok, QRect(250, 392, 100, 20));
}

void TestViewers::introMissingPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("no such page") << "no-such-page";
    QTest::newRow("outside the help folder") << "../images/imgHelp.png";
}

void TestViewers::introMissingPage()
{
    QFETCH(QString, page);
    // Replaces the text naming the intro page for the user's language, so the intro asks for a
    // page that is missing or outside the help folder.
    Texts::installTable(Texts::userLanguage(), {{"WindowIntro.kIntroPage", page}});
    // Records every log entry, so the test can check that exactly one warning names the requested
    // page.
    Logging::LogEntryAdded = [this](const std::shared_ptr<const Logging::LogEntry> &entry) {
        m_logged << entry;
    };
    QWidget parent;
    parent.show();
    QString shownText = QStringLiteral("unset");
    ModalAnswer::whenShown([&shownText](QWidget *dialog) {
        auto *intro = qobject_cast<WindowIntro *>(dialog);
        QVERIFY(intro);
        shownText = intro->HTMLViewer1->toPlainText();
        QTest::mouseClick(intro->PushButton1, Qt::LeftButton);
    });
    sharedInstance<WindowIntro>()->ShowModalWithin(&parent, true);
    QVERIFY(!ModalAnswer::pending());
    // A missing page leaves the viewer empty and logs one warning; no error dialog appears.
    QCOMPARE(shownText, QString());
    QCOMPARE(m_logged.size(), 1);
    QCOMPARE(m_logged[0]->Level, QStringLiteral("WARN"));
    QVERIFY(m_logged[0]->Message.contains(page));
}

void TestViewers::introDonationPicture_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("english");
    QTest::newRow("en") << "en" << true;
    QTest::newRow("EN") << "EN" << true;
    QTest::newRow("de") << "de" << false;
    // Only a language of exactly "en", in any letter case, selects the English donation picture;
    // "eng" does not.
    QTest::newRow("eng") << "eng" << false;
}

void TestViewers::introDonationPicture()
{
    QFETCH(QString, language);
    QFETCH(bool, english);
    Texts::installTable(Texts::userLanguage(), {{"App.kAppLanguage", language}});
    QWidget parent;
    parent.show();
    QImage picture;
    bool visible = false;
    ModalAnswer::whenShown([&](QWidget *dialog) {
        auto *intro = qobject_cast<WindowIntro *>(dialog);
        QVERIFY(intro);
        picture = intro->btnDonate->Image();
        visible = intro->btnDonate->isVisible();
        QTest::mouseClick(intro->PushButton1, Qt::LeftButton);
    });
    sharedInstance<WindowIntro>()->ShowModalWithin(&parent, true);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY(visible);
    QCOMPARE(picture, english ? AppImages::imgSpende_en() : AppImages::imgSpende());
    // The two pictures differ, otherwise comparing the shown picture could not tell the languages
    // apart.
    QVERIFY(AppImages::imgSpende_en() != AppImages::imgSpende());
}

void TestViewers::introDonationButton()
{
    WindowIntro *intro = sharedInstance<WindowIntro>();
    QCOMPARE(intro->btnDonate->geometry(), QRect(46, 392, 86, 21));
    QCOMPARE(intro->btnDonate->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(intro->btnDonate->focusPolicy(), Qt::NoFocus);
    intro->btnDonate->show();
    // A press, not a full click, already opens the donation address through the recording opener.
    QTest::mousePress(intro->btnDonate, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_opened.size(), 1);
    const QUrl donate = m_opened[0];
    QCOMPARE(donate.scheme(), QStringLiteral("https"));
    QCOMPARE(donate.path(), QStringLiteral("/cgi-bin/webscr"));
    const QUrlQuery query(donate);
    const auto items = query.queryItems();
    // The donation URL carries exactly three query items in a fixed order; the button id is
    // checked by name only.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0], qMakePair(QStringLiteral("cmd"), QStringLiteral("_s-xclick")));
    QCOMPARE(items[1].first, QStringLiteral("hosted_button_id"));
    QCOMPARE(items[2], qMakePair(QStringLiteral("source"), QStringLiteral("url")));
    // A link of the page opens the home page, never the address the page asked for.
    emit intro->HTMLViewer1->anchorClicked(QUrl(QStringLiteral("https://elsewhere.invalid/x")));
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened[1], QUrl(WindowIntro::kUrl_HomePage()));
}

void TestViewers::introReturnCloses()
{
    QWidget parent;
    parent.show();
    bool escapeKeptItOpen = false;
    ModalAnswer::whenShown([&escapeKeptItOpen](QWidget *dialog) {
        // Escape is no way out: OK is not the cancel button.
        QTest::keyClick(dialog, Qt::Key_Escape);
        escapeKeptItOpen = dialog->isVisible();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    sharedInstance<WindowIntro>()->ShowModalWithin(&parent, false);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY(escapeKeptItOpen);
}

void TestViewers::introIsWhiteInBothAppearances_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestViewers::introIsWhiteInBothAppearances()
{
    QFETCH(bool, dark);
    Colors::SetDarkModeOverride(dark);
    QWidget parent;
    parent.show();
    QColor corner;
    QColor text;
    ModalAnswer::whenShown([&](QWidget *dialog) {
        auto *intro = qobject_cast<WindowIntro *>(dialog);
        QVERIFY(intro);
        // A point near the bottom-right corner of the 600 by 434 dialog, away from the page and
        // the buttons.
        corner = intro->grab().toImage().pixelColor(590, 425);
        // The viewer is disabled, so its text uses the Disabled colour group, which must still be
        // black.
        text = intro->HTMLViewer1->palette().color(QPalette::Disabled, QPalette::Text);
        QTest::mouseClick(intro->PushButton1, Qt::LeftButton);
    });
    sharedInstance<WindowIntro>()->ShowModalWithin(&parent, false);
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(corner, QColor(Qt::white));
    // The page is disabled for input, yet its text is not greyed out.
    QCOMPARE(text, QColor(Qt::black));
}

// Provides main() for the test run, which executes every private slot of TestViewers.
CORVELLA_TEST_MAIN(TestViewers)

#include "tst_viewers.moc"
