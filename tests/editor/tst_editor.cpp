/*
 * Builds a book of synthesized MP3 tracks once, opens it in a fresh main window for each test, and
 * after each test deletes the windows and checks that the files on disk are byte for byte as
 * written. PopupAnswer queues one action for the next popup menu and runs it from a polling timer.
 * EditorFields maps a composite field to the widget that takes keys and to the text it shows. The
 * accessors find controls by object name in m_window, so they need a window opened with openBook
 * or openFolder.
 */
#include "tst_editor.h"

#include "app/app.h"
#include "app/toolbarmain.h"
#include "foundation/config.h"
#include "foundation/filetypes.h"
#include "support/appmain.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "tracklist/trackrow.h"
#include "viewers/windowcoverimage.h"
#include "widgets/buttontextfield.h"
#include "widgets/canvas.h"
#include "widgets/controlextensions.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"
#include "widgets/windowbase.h"
#include "widgets/windowmsg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace PopupAnswer {

namespace {

// One pending action and its timer, shared by whenShown, poll and cancel.
struct State
{
    std::function<void(QMenu *)> action;
    QPointer<QTimer> timer;
};

State &state()
{
    static State instance;
    return instance;
}

// Acts only once a visible QMenu is the active popup. The action is moved out and cleared before
// it runs, so the action can call whenShown for a following menu without its new action being
// wiped.
void poll()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    State &s = state();
    if (!menu || !menu->isVisible() || !s.action)
        return;
    const auto action = std::move(s.action);
    s.action = nullptr;
    s.timer->stop();
    action(menu);
}

} // namespace

// Replaces any action still pending. The timer is made once, parented to the application so it
// survives between tests, and polls every 10 ms until poll or cancel stops it.
void whenShown(std::function<void(QMenu *)> action)
{
    State &s = state();
    s.action = std::move(action);
    if (!s.timer) {
        s.timer = new QTimer(QCoreApplication::instance());
        s.timer->setInterval(10);
        QObject::connect(s.timer, &QTimer::timeout, &poll);
    }
    s.timer->start();
}

// True until poll has run the action or cancel has dropped it.
bool pending()
{
    return state().action != nullptr;
}

void cancel()
{
    State &s = state();
    s.action = nullptr;
    if (s.timer)
        s.timer->stop();
}

// Matches an item by object name or by visible text and clicks the first match at its centre,
// moving the mouse there first so the item is hovered. With no match, Escape closes the menu so
// the test goes on.
void choose(QMenu *menu, const QString &nameOrText)
{
    for (QAction *item : menu->actions()) {
        if (item->objectName() != nameOrText && item->text() != nameOrText)
            continue;
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
        return;
    }
    QTest::keyClick(menu, Qt::Key_Escape);
}

// Gives each item as name=text, with " [x]" added when it is checked, so a test can compare a
// menu's whole state as a list of strings.
QStringList describe(const QMenu *menu)
{
    QStringList items;
    for (const QAction *item : menu->actions())
        items << item->objectName() + QLatin1Char('=') + item->text() +
                     (item->isChecked() ? QStringLiteral(" [x]") : QString());
    return items;
}

} // namespace PopupAnswer

namespace EditorFields {

// A ButtonTextField gives its inner line, a MyTextArea its inner text area; any other widget is
// its own input.
QWidget *inputOf(QWidget *field)
{
    if (auto *text = qobject_cast<ButtonTextField *>(field))
        return text->TextField1();
    if (auto *area = qobject_cast<MyTextArea *>(field))
        return area->TheTextArea();
    return field;
}

// Every widget that is neither a ButtonTextField nor a MyTextArea is read as a QComboBox's current
// text.
QString textOf(QWidget *field)
{
    if (auto *text = qobject_cast<ButtonTextField *>(field))
        return text->AllText();
    if (auto *area = qobject_cast<MyTextArea *>(field))
        return area->TheTextArea()->toPlainText();
    return qobject_cast<QComboBox *>(field)->currentText();
}

} // namespace EditorFields

namespace {

// Every tag carries the track number, so each field differs from track to track: for i = 3 the
// year is 2003 and the track tag is 3. TIT3 alternates between two values by parity.
Mp3Synth::Tags tagsOfTrack(int i)
{
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("Kapitel %1").arg(i);
    tags.artist = QStringLiteral("Autorin %1").arg(i);
    tags.album = QStringLiteral("Band %1").arg(i);
    tags.comment = QStringLiteral("Notiz %1").arg(i);
    tags.genre = QStringLiteral("Hörbuch %1").arg(i);
    tags.year = 2000 + i;
    tags.track = i;
    tags.textFrames.insert("TPE3", QStringLiteral("Sprecher %1").arg(i));
    tags.textFrames.insert("TPUB", QStringLiteral("Verlag %1").arg(i));
    tags.textFrames.insert("TIT3", i % 2 ? QStringLiteral("ungekürzt") : QStringLiteral("frei"));
    // Only the first track has a cover.
    if (i == 1)
        tags.frontCover = Mp3Synth::makeJpeg(QSize(300, 200), Qt::darkCyan);
    return tags;
}

} // namespace

void TestEditor::initTestCase()
{
    QVERIFY(App::instance());
    App::instance()->ShowIntro = false;
    App::instance()->setQuitOnLastWindowClosed(false);
    Config::Read();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_files.isValid());

    m_book = m_files.filePath(QStringLiteral("book"));
    QVERIFY(QDir().mkpath(m_book));
    // Named backwards, so that the list's order comes from the track numbers.
    for (int i = 1; i <= kTracks; ++i) {
        // Track 1 is written as 99.mp3 and track 2 as 98.mp3, so the file names sort opposite to
        // the track numbers.
        const QString path = m_book + QStringLiteral("/%1.mp3").arg(100 - i);
        Mp3Synth::Options options;
        options.seconds = 0.2;
        options.id3v2 = tagsOfTrack(i);
        QVERIFY(Mp3Synth::writeFile(path, options));
        // The bytes as written, which cleanup compares against the files after every test.
        m_bookBytes.insert(path, readFile(path));
    }

    m_png = m_files.filePath(QStringLiteral("cover.png"));
    QImage red(100, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(m_png));
    m_jpg = m_files.filePath(QStringLiteral("cover.jpg"));
    QVERIFY(writeBytes(m_jpg, Mp3Synth::makeJpeg(QSize(60, 80), Qt::blue)));
    m_damagedPng = m_files.filePath(QStringLiteral("damaged.png"));
    // Starts with the PNG signature but has only filler after it, so it is a PNG by its header and
    // not a readable image.
    QVERIFY(writeBytes(m_damagedPng, QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(200, 'x')));
    m_mp3Elsewhere = m_files.filePath(QStringLiteral("other.mp3"));
    Mp3Synth::Options other;
    other.seconds = 0.2;
    QVERIFY(Mp3Synth::writeFile(m_mp3Elsewhere, other));
}

// Reread before each test so that settings changed by one test do not reach the next.
void TestEditor::init()
{
    Config::Read();
}

void TestEditor::cleanup()
{
    // Pending answers are dropped first, so an action left over from a failed test cannot fire on
    // the next test's dialog or menu.
    ModalAnswer::cancel();
    PopupAnswer::cancel();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<WindowBase *>(widget))
            delete widget;
    }
    delete m_window;
    m_window = nullptr;
    while (WindowMain *other = WindowMain::existing())
        delete other;
    // Nothing reaches the disk before saving, whatever was edited.
    for (auto it = m_bookBytes.cbegin(); it != m_bookBytes.cend(); ++it)
        QVERIFY2(readFile(it.key()) == it.value(), qPrintable(it.key()));
    // The book still holds exactly kTracks files: none added, none removed.
    QCOMPARE(QDir(m_book).entryList(QDir::Files).size(), kTracks);
}

OfflineWindowMain *TestEditor::openBook()
{
    return openFolder(m_book, kTracks);
}

// A window that does not become active only gives a warning, but a row count other than files
// returns nullptr, which callers check with QVERIFY.
OfflineWindowMain *TestEditor::openFolder(const QString &folder, int files)
{
    m_window = new OfflineWindowMain();
    m_window->openWindow();
    m_window->activateWindow();
    if (!QTest::qWaitForWindowActive(m_window))
        qWarning("the main window did not become active");
    m_window->OpenFolder(folder, false);
    if (list()->topLevelItemCount() != files) {
        qWarning("the book did not load");
        return nullptr;
    }
    return m_window;
}

// In the list's row order, so index 3 is the track shown in row 3.
QList<std::shared_ptr<AudioFile>> TestEditor::tracks() const
{
    QList<std::shared_ptr<AudioFile>> found;
    for (int row = 0; row < list()->topLevelItemCount(); ++row)
        found << TrackRow::trackOf(list()->topLevelItem(row));
    return found;
}

QVariantList TestEditor::values(AudioFile::AudioFileProperties property) const
{
    QVariantList found;
    for (const auto &track : tracks())
        found << track->GetPropertyValue(property);
    return found;
}

// Scrolls first so the row's rectangle is on screen, then clicks 60 px in from the row's left edge
// at its vertical centre.
void TestEditor::clickRow(int row)
{
    ListBox *box = list();
    box->scrollToItem(box->topLevelItem(row));
    const QRect rect = box->visualItemRect(box->topLevelItem(row));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.left() + 60, rect.center().y()));
}

void TestEditor::clickUnlock()
{
    QTest::mouseClick(WindowMainTestAccess::itemButton(window(), "tbUnlock"), Qt::LeftButton);
}

// The lambda captures caption and message by reference, so the caller's variables must live until
// the message box appears and the answer writes them.
void TestEditor::answerMessage(QString &caption, QString &message)
{
    ModalAnswer::whenShown([&caption, &message](QWidget *dialog) {
        auto *box = qobject_cast<WindowMsg *>(dialog);
        QVERIFY(box);
        caption = box->lbCaption->text();
        message = box->lbMessage->text();
        QTest::mouseClick(box->btnOk, Qt::LeftButton);
    });
}

bool TestEditor::hasChanges() const
{
    return WindowMainTestAccess::HasChanges(*m_window);
}

ListBox *TestEditor::list() const
{
    return WindowMainTestAccess::list(*m_window);
}

ButtonTextField *TestEditor::textField(const char *name) const
{
    return m_window->findChild<ButtonTextField *>(QString::fromLatin1(name));
}

PicklistComboBox *TestEditor::picklist(const char *name) const
{
    return m_window->findChild<PicklistComboBox *>(QString::fromLatin1(name));
}

MyTextArea *TestEditor::comment() const
{
    return m_window->findChild<MyTextArea *>(QStringLiteral("tbComment"));
}

Canvas *TestEditor::canvas() const
{
    return m_window->findChild<Canvas *>(QStringLiteral("canvasCoverImg"));
}

// Finds the column by its tag's name, not by its position. An unknown name gives a marker text
// naming the column instead of failing, so a failing comparison shows which column was asked for.
QString TestEditor::cell(int row, const QString &column) const
{
    for (int i = 0; i < list()->columnCount(); ++i) {
        const auto tag = ControlExtensions::columnTag(list(), i);
        if (tag && tag->Name == column)
            return list()->topLevelItem(row)->text(i);
    }
    return QStringLiteral("<no column %1>").arg(column);
}

CORVELLA_TEST_MAIN_WITH_APP(TestEditor)
