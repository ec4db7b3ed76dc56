// The save command, the save dialog and the save loop, driven through the real main window on
// books of synthesised MP3 files; every file is read back with TagLib's own C++ API.

#include "app/listbox.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/filetypes.h"
#include "foundation/runtimeexception.h"
#include "model/audiofile.h"
#include "model/helpers.h"
#include "model/picturecache.h"
#include "saving/savefileops.h"
#include "saving/windowsave.h"
#include "support/filesizelimit.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/offlinewindowmain.h"
#include "support/readback.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "support/windowmaintestaccess.h"
#include "support/withoutoverride.h"
#include "tracklist/trackrow.h"
#include "widgets/buttontextfield.h"
#include "widgets/footercontrol.h"
#include "widgets/windowmsg.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TestHelpers::centreColorNear;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

using Access = WindowMainTestAccess;

// Runs a helper that checks with QVERIFY/QCOMPARE and ends the test when it failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)
using Property = AudioFile::AudioFileProperties;

namespace {

constexpr int kChapters = 10;
const QString kAlbum = QStringLiteral("Das Buch");
const QString kEditedAlbum = QStringLiteral("Neues Buch");
const QString kCover = QStringLiteral("cover.jpg");
const QString kIndex = QStringLiteral("index.html");

const QStringList kMasks = {
    QStringLiteral("Keep original names"),
    QStringLiteral("{track} - {album}"),
    QStringLiteral("{track} - {author} - {album}"),
    QStringLiteral("{title} - {album}"),
    QStringLiteral("{title} - {author} - {album}"),
    QStringLiteral("{title}"),
    QStringLiteral("{track} - {title}"),
    QStringLiteral("{track} - {title} - {album}"),
    QStringLiteral("{track} - {album} - {title}"),
};

QColor chapterColor(int number)
{
    return QColor::fromHsv((number * 33) % 360, 220, 210);
}

QString chapterName(int number)
{
    return QStringLiteral("Chapter %1.mp3").arg(number, 2, 10, QLatin1Char('0'));
}

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

Mp3Synth::Tags chapterTags(int number)
{
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("Kapitel %1").arg(number);
    tags.artist = QStringLiteral("Varnholm");
    tags.album = kAlbum;
    tags.comment = QStringLiteral("Eine Geschichte über Tobrecki");
    tags.genre = QStringLiteral("Hörbuch");
    tags.year = 2019;
    tags.track = unsigned(number);
    tags.textFrames = {{"TPE3", QStringLiteral("Tobrecki")},
                       {"TPUB", QStringLiteral("Verlag Nord")},
                       {"TIT3", QStringLiteral("ungekürzt")}};
    // Every chapter its own cover: the saved files must all carry the selected one's.
    tags.frontCover = Mp3Synth::makeJpeg(QSize(64, 48), chapterColor(number));
    return tags;
}

using Adjust = std::function<void(int number, Mp3Synth::Tags &tags)>;

QStringList writeChapters(const QString &folder, int count, const Adjust &adjust = {})
{
    QStringList files;
    for (int number = 1; number <= count; ++number) {
        Mp3Synth::Options options;
        options.seconds = 0.3;
        options.id3v2 = chapterTags(number);
        if (adjust)
            adjust(number, *options.id3v2);
        const QString path = QDir(folder).filePath(chapterName(number));
        if (!Mp3Synth::writeFile(path, options))
            return {};
        files.append(path);
    }
    return files;
}

// Every entry of a folder, hidden ones included, sorted.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The name a chapter gets from a mask, after the album edit, in a book of ten (two digits).
QString expectedName(const QString &mask, int number, bool composedTitle)
{
    if (!mask.startsWith(QLatin1Char('{')))
        return chapterName(number);
    const QString title = composedTitle ? twoDigits(number) + QStringLiteral(" - ") + kEditedAlbum
                                        : QStringLiteral("Kapitel %1").arg(number);
    QString name = mask;
    name.replace(QStringLiteral("{track}"), twoDigits(number));
    name.replace(QStringLiteral("{title}"), title);
    name.replace(QStringLiteral("{author}"), QStringLiteral("Varnholm"));
    name.replace(QStringLiteral("{album}"), kEditedAlbum);
    return name + QStringLiteral(".mp3");
}

void setChecked(QCheckBox *box, bool checked)
{
    if (box->isChecked() != checked)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

void selectMask(QComboBox *box, int index)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// Answers the folder chooser with a folder, or cancels it for an empty one.
void answerChooser(QWidget *dialog, const QString &folder, QString *startedIn = nullptr)
{
    auto *chooser = qobject_cast<QFileDialog *>(dialog);
    if (!chooser) {
        dialog->close();
        return;
    }
    if (startedIn)
        *startedIn = chooser->directory().absolutePath();
    if (folder.isEmpty()) {
        chooser->reject();
        return;
    }
    chooser->setDirectory(folder);
    // Typed into the chooser's own name field: selectFile() leaves the field alone while it has
    // the focus, and then the chooser answers with the folder it shows.
    auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name) {
        chooser->reject();
        return;
    }
    name->setText(folder);
    // The chooser's own action button.
    const auto *buttons = chooser->findChild<QDialogButtonBox *>();
    QPushButton *choose = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (choose)
        QTest::mouseClick(choose, Qt::LeftButton);
    else
        chooser->reject();
}

// Runs a check once per pass of the event loop (a posted call re-posts itself, and Qt handles a
// call posted during a pass in the next one) until it returns true.
class EveryPass : public QObject
{
public:
    explicit EveryPass(std::function<bool()> check)
        : m_check(std::move(check))
    {
        post();
    }

private:
    void post()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_check())
                    post();
            },
            Qt::QueuedConnection);
    }

    std::function<bool()> m_check;
};

struct DialogAnswer
{
    int mask = 0;
    bool cover = true;
    bool index = true;
    QString target; // empty: Save; else Save and move into it
};

// Sets the dialog as asked and presses Save, or Save and move with the chooser answered. The
// chooser is answered from the event loop: the modal answer that runs this one is still busy
// while the chooser is up.
void answerSaveDialog(const DialogAnswer &answer)
{
    ModalAnswer::whenShown([answer](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        selectMask(save->cbFileMask, answer.mask);
        setChecked(save->cbWriteImage, answer.cover);
        setChecked(save->cbWriteInfoFile, answer.index);
        if (answer.target.isEmpty()) {
            QTest::mouseClick(save->btnSave, Qt::LeftButton);
            return;
        }
        const QString target = answer.target;
        EveryPass chooser([target] {
            QWidget *shown = QApplication::activeModalWidget();
            if (!qobject_cast<QFileDialog *>(shown) || !shown->isVisible())
                return false;
            answerChooser(shown, target);
            return true;
        });
        QTest::mouseClick(save->btnSaveToFolder, Qt::LeftButton);
    });
}

struct MessageSeen
{
    bool shown = false;
    QString title;
    QString caption;
    QString message;
};

// Answers the next message box with OK or Cancel and keeps what it said.
void answerMessage(std::shared_ptr<MessageSeen> seen, bool ok = true)
{
    ModalAnswer::whenShown([seen, ok](QWidget *dialog) {
        auto *box = qobject_cast<WindowMsg *>(dialog);
        if (!box) {
            dialog->close();
            return;
        }
        seen->shown = true;
        seen->title = box->windowTitle();
        seen->caption = box->lbCaption->text();
        seen->message = box->lbMessage->text();
        QTest::mouseClick(ok ? box->btnOk : box->btnCancel, Qt::LeftButton);
    });
}

// A picture of coloured noise, which JPEG cannot make small.
QImage noisePicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, random.generate() | 0xff000000u);
    }
    return picture;
}

// Records the progress that the status bar shows, each value once in a row.
class ProgressRecorder : public QObject
{
public:
    explicit ProgressRecorder(FooterControl *footer)
        : m_footer(footer)
    {
        footer->installEventFilter(this);
    }

    QList<int> values;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_footer && event->type() == QEvent::Paint) {
            const int value = m_footer->ProgressPercent();
            if (values.isEmpty() || values.last() != value)
                values.append(value);
        }
        return false;
    }

private:
    FooterControl *m_footer;
};

} // namespace

class TestSaving : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // File operations of saving.
    void moveWithinFileSystem();
    void moveNeverReplaces_data();
    void moveNeverReplaces();
    void moveIntoItsOwnFolder();
    void moveAcrossFileSystems();
    void moveKilledMidwayLeavesNothing();
    void writeWholeRefusesSymbolicLink();
    void fullDiskKeepsCoverAndPage_data();
    void fullDiskKeepsCoverAndPage();

    // The save dialog.
    void dialogFirstShowing();
    void dialogSampleFollowsMask();
    void dialogSaveWithEachMask_data();
    void dialogSaveWithEachMask();
    void dialogSaveAndMove();
    void dialogChooserCancelled();
    void dialogCancelKeepsSettings();
    void dialogCloseBoxAndEscapeMeanCancel_data();
    void dialogCloseBoxAndEscapeMeanCancel();
    void dialogKeepsStateBetweenShowings();
    void dialogWithoutSelectedTrack();
    void dialogDarkColours();
    void mainWindowClosesDialog();

    // The check of the book-wide tags.
    void validation_data();
    void validation();
    void warningConfirmedThenDialogCancelled();

    // Saving end to end.
    void saveEndToEnd_data();
    void saveEndToEnd();
    void saveAgainWhereFilesNowLie();
    void reloadReadsTargetFolder();
    void saveAcrossFileSystems();
    void coverBytesStayOverSaves_data();
    void coverBytesStayOverSaves();
    void progressAndUsage_data();
    void progressAndUsage();
    void emptyTable();

    // Failures and Cancel.
    void readOnlyFileInTheMiddle_data();
    void readOnlyFileInTheMiddle();
    void coverThatDoesNotFitFailsTheFile();
    void nameClashInMask();
    void twoFilesSwapNames();
    void existingFileInTargetFolder();
    void targetFolderVanishes();
    void cancelAfterSecondFile_data();
    void cancelAfterSecondFile();
    void coverFileFails_data();
    void coverFileFails();
    void indexHtmlSymbolicLink();

private:
    QString bookFolder() const { return m_root->filePath(QStringLiteral("book")); }
    QString targetFolder() const { return m_root->filePath(QStringLiteral("target")); }
    QString tempFolder() const { return m_root->filePath(QStringLiteral("tmp")); }
    QStringList coverTemporaries() const
    {
        return QDir(tempFolder()).entryList({QStringLiteral("corvella-cover-*")}, QDir::Files);
    }

    void load(const QString &folder);
    void editAlbum(const QString &album);
    void chooseTitleMode(const char *name);
    void clickSave();
    std::shared_ptr<AudioFile> trackAt(int row) const;
    bool rowShowsFile(int row, const QString &path) const;
    void verifyChapter(const QString &path, int number, const QString &album,
                       const QByteArray &audio);
    void verifyIdle(const QString &status, bool isError);

    QByteArray m_originalTmpDir;
    std::unique_ptr<QTemporaryDir> m_root;
    OfflineWindowMain *m_window = nullptr;
};

void TestSaving::initTestCase()
{
    m_originalTmpDir = qgetenv("TMPDIR");
    FileTypes::RegisterAll();
    Config::Read();
}

void TestSaving::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    for (const QString &folder : {bookFolder(), targetFolder(), tempFolder()})
        QVERIFY(QDir().mkpath(folder));
    // The temporary cover file goes here, where the test can see whether it is left behind.
    qputenv("TMPDIR", QFile::encodeName(tempFolder()));
    Config::SetWriteCoverImage(true);
    Config::SetWriteIndexHtml(true);
    Config::SetWriteCombinedAuthorNarrator(true);
    Config::SetWriteComposer(false);
    m_window = new OfflineWindowMain();
    m_window->openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestSaving::cleanup()
{
    ModalAnswer::cancel();
    Colors::SetDarkModeOverride(std::nullopt);
    delete m_window;
    m_window = nullptr;
    if (m_originalTmpDir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_originalTmpDir);
    m_root.reset();
}

void TestSaving::load(const QString &folder)
{
    m_window->OpenFolder(folder, false);
    QVERIFY(Access::list(*m_window)->topLevelItemCount() > 0);
    QVERIFY(m_window->SelectedAudioFile());
    QVERIFY(!Access::HasChanges(*m_window));
}

// Types the album into its field; the panel is locked, so every track takes it.
void TestSaving::editAlbum(const QString &album)
{
    QLineEdit *field = Access::tbAlbum(*m_window)->TextField1();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, album);
    for (int row = 0; row < Access::list(*m_window)->topLevelItemCount(); ++row)
        QCOMPARE(trackAt(row)->Album, album);
    QVERIFY(Access::HasChanges(*m_window));
}

// Chooses an item of the title field's mode menu, as the user does with the keyboard.
void TestSaving::chooseTitleMode(const char *name)
{
    bool answered = false;
    EveryPass answer([name, &answered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        auto *item = menu->findChild<QAction *>(QString::fromLatin1(name));
        if (!item) {
            for (QAction *action : menu->actions()) {
                if (action->objectName() == QLatin1String(name))
                    item = action;
            }
        }
        if (item)
            menu->setActiveAction(item);
        QTest::keyClick(menu, item ? Qt::Key_Return : Qt::Key_Escape);
        answered = true;
        return true;
    });
    Access::tbTitleButtonClicked(*m_window);
    QVERIFY(answered);
}

void TestSaving::clickSave()
{
    QWidget *button = Access::itemButton(*m_window, "tbSave");
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

std::shared_ptr<AudioFile> TestSaving::trackAt(int row) const
{
    return TrackRow::TagOf(Access::list(*m_window)->topLevelItem(row));
}

bool TestSaving::rowShowsFile(int row, const QString &path) const
{
    const QTreeWidgetItem *item = Access::list(*m_window)->topLevelItem(row);
    for (int column = 0; column < item->columnCount(); ++column) {
        if (item->text(column) == QDir::toNativeSeparators(path))
            return true;
    }
    return false;
}

// A chapter as the save leaves it: every tag, the audio bytes unchanged.
void TestSaving::verifyChapter(const QString &path, int number, const QString &album,
                               const QByteArray &audio)
{
    const ReadBack::FileTags tags = ReadBack::read(path);
    QVERIFY2(tags.valid, qPrintable(path));
    QCOMPARE(tags.artist, QStringLiteral("Varnholm"));
    QCOMPARE(tags.album, album);
    QCOMPARE(tags.comment, QStringLiteral("Eine Geschichte über Tobrecki"));
    QCOMPARE(tags.genre, QStringLiteral("Hörbuch"));
    QCOMPARE(tags.year, 2019u);
    QCOMPARE(tags.track, unsigned(number));
    QCOMPARE(tags.textFrames.value("TPE3"), QStringLiteral("Tobrecki"));
    QCOMPARE(tags.textFrames.value("TPUB"), QStringLiteral("Verlag Nord"));
    QCOMPARE(tags.textFrames.value("TIT3"), QStringLiteral("ungekürzt"));
    QCOMPARE(tags.textFrames.value("TPE2"),
             QStringLiteral("Varnholm (Author), Tobrecki (Narrator)"));
    QVERIFY(!tags.textFrames.contains("TCOM"));
    QCOMPARE(tags.pictureCount, 1);
    QCOMPARE(tags.frontCoverMimeType, QStringLiteral("image/jpeg"));
    QCOMPARE(Mp3Synth::audioBytes(path), audio);
}

void TestSaving::verifyIdle(const QString &status, bool isError)
{
    FooterControl *footer = Access::footer(*m_window);
    QCOMPARE(footer->StatusText(), status);
    QCOMPARE(footer->StatusAsError, isError);
    QCOMPARE(footer->ProgressPercent(), 0);
    QVERIFY(!m_window->isBusy());
    QVERIFY(Access::itemButton(*m_window, "tbSave")->isEnabled());
}

// ---- File operations --------------------------------------------------------------------------

void TestSaving::moveWithinFileSystem()
{
    const QString file = QDir(bookFolder()).filePath(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(file, "chapter"));
    QString moved;
    QCOMPARE(SaveFileOps::moveIntoFolder(file, targetFolder(), moved), 0);
    QCOMPARE(moved, QDir(targetFolder()).filePath(QStringLiteral("a.mp3")));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(readFile(moved), QByteArray("chapter"));
}

void TestSaving::moveNeverReplaces_data()
{
    QTest::addColumn<QString>("occupant");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("dangling symbolic link") << QStringLiteral("link");
    QTest::newRow("missing folder") << QStringLiteral("nofolder");
}

void TestSaving::moveNeverReplaces()
{
    QFETCH(QString, occupant);
    const QString file = QDir(bookFolder()).filePath(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(file, "chapter"));
    const QString there = QDir(targetFolder()).filePath(QStringLiteral("a.mp3"));
    QString folder = targetFolder();
    int expected = EEXIST;
    if (occupant == QLatin1String("file"))
        QVERIFY(writeBytes(there, "the user's own"));
    else if (occupant == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("nowhere.mp3"), there));
    else {
        folder = QDir(targetFolder()).filePath(QStringLiteral("gone"));
        expected = ENOENT;
    }
    QString moved = QStringLiteral("unchanged");
    QCOMPARE(SaveFileOps::moveIntoFolder(file, folder, moved), expected);
    QCOMPARE(moved, QStringLiteral("unchanged"));
    QCOMPARE(readFile(file), QByteArray("chapter"));
    if (occupant == QLatin1String("file"))
        QCOMPARE(readFile(there), QByteArray("the user's own"));
    if (occupant == QLatin1String("link"))
        QVERIFY(QFileInfo(there).isSymLink());
}

void TestSaving::moveIntoItsOwnFolder()
{
    const QString file = QDir(bookFolder()).filePath(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(file, "chapter"));
    // The same folder reached through a link.
    const QString alias = m_root->filePath(QStringLiteral("alias"));
    QVERIFY(QFile::link(bookFolder(), alias));
    QString moved;
    QCOMPARE(SaveFileOps::moveIntoFolder(file, alias, moved), 0);
    QCOMPARE(moved, file);
    QCOMPARE(readFile(file), QByteArray("chapter"));
}

namespace {

bool onOtherFileSystems(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a), &first) == 0 &&
           ::stat(QFile::encodeName(b), &second) == 0 && first.st_dev != second.st_dev;
}

} // namespace

void TestSaving::moveAcrossFileSystems()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/corvella-saving-XXXXXX"));
    if (!other.isValid() || !onOtherFileSystems(bookFolder(), other.path()))
        QSKIP("No second file system to move to.");

    const QString file = QDir(bookFolder()).filePath(QStringLiteral("a.mp3"));
    QByteArray content(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    QVERIFY(writeBytes(file, content));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QString moved;
    QCOMPARE(SaveFileOps::moveIntoFolder(file, other.path(), moved), 0);
    QCOMPARE(moved, QDir(other.path()).filePath(QStringLiteral("a.mp3")));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(readFile(moved), content);
    QCOMPARE(QFile::permissions(moved) & 0x7077,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QCOMPARE(entriesOf(other.path()), QStringList{QStringLiteral("a.mp3")});

    // A name taken over there: nothing moves, nothing is left behind.
    const QString second = QDir(bookFolder()).filePath(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(second, "second"));
    QCOMPARE(SaveFileOps::moveIntoFolder(second, other.path(), moved), EEXIST);
    QCOMPARE(readFile(second), QByteArray("second"));
    QCOMPARE(readFile(QDir(other.path()).filePath(QStringLiteral("a.mp3"))), content);
    QCOMPARE(entriesOf(other.path()), QStringList{QStringLiteral("a.mp3")});
}

// A move to another file system that dies in the middle of its copy (here the file size limit
// kills it) leaves the source whole and nothing half-copied over there.
void TestSaving::moveKilledMidwayLeavesNothing()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/corvella-saving-XXXXXX"));
    if (!other.isValid() || !onOtherFileSystems(bookFolder(), other.path()))
        QSKIP("No second file system to move to.");

    const QString file = QDir(bookFolder()).filePath(QStringLiteral("a.mp3"));
    QByteArray content(600000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 13);
    QVERIFY(writeBytes(file, content));
    const pid_t child = ::fork();
    if (child == 0) {
        const struct rlimit noCore
        {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlim_t half = rlim_t(content.size() / 2);
        const struct rlimit size
        {
            half, half
        };
        ::setrlimit(RLIMIT_FSIZE, &size);
        QString moved;
        SaveFileOps::moveIntoFolder(file, other.path(), moved);
        ::_exit(0);
    }
    QVERIFY(child > 0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGXFSZ);
    QCOMPARE(readFile(file), content);
    QCOMPARE(entriesOf(other.path()), QStringList());
}

void TestSaving::writeWholeRefusesSymbolicLink()
{
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "precious"));
    const QString link = QDir(bookFolder()).filePath(kCover);
    QVERIFY(QFile::link(victim, link));
    QVERIFY_THROWS_EXCEPTION(IOException, SaveFileOps::writeWhole(link, "picture"));
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QVERIFY(QFileInfo(link).isSymLink());

    const QString plain = QDir(targetFolder()).filePath(kCover);
    QVERIFY(writeBytes(plain, "old"));
    SaveFileOps::writeWhole(plain, "new");
    QCOMPARE(readFile(plain), QByteArray("new"));
}

void TestSaving::fullDiskKeepsCoverAndPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("cover.jpg") << kCover;
    QTest::newRow("index.html") << kIndex;
}

// Both are short enough to sit in Qt's write buffer, where a failed write shows only at the flush.
void TestSaving::fullDiskKeepsCoverAndPage()
{
    QFETCH(QString, name);
    const QString path = QDir(targetFolder()).filePath(name);
    QVERIFY(writeBytes(path, "old"));
    auto track = std::make_shared<AudioFile>();
    track->Album = kEditedAlbum;
    {
        const FileSizeLimit full(8);
        QVERIFY(full.ok());
        if (name == kCover)
            QVERIFY_THROWS_EXCEPTION(
                IOException, SaveFileOps::writeWhole(path, Mp3Synth::makeJpeg(QSize(16, 16))));
        else
            QVERIFY_THROWS_EXCEPTION(IOException,
                                     Helpers::WriteAudiobookInfoFile(track, targetFolder()));
    }
    QCOMPARE(readFile(path), QByteArray("old"));
    QCOMPARE(QDir(targetFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// ---- The save dialog --------------------------------------------------------------------------

void TestSaving::dialogFirstShowing()
{
    QVERIFY(!writeChapters(bookFolder(), kChapters).isEmpty());
    CHECKED(load(bookFolder()));
    QStringList items;
    QString current;
    QString sample;
    QList<bool> boxes;
    QString title;
    QSize size;
    ModalAnswer::whenShown([&](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        for (int i = 0; i < save->cbFileMask->count(); ++i)
            items.append(save->cbFileMask->itemText(i));
        current = save->cbFileMask->currentText();
        sample = save->tbSample->text();
        boxes = {save->cbWriteImage->isChecked(), save->cbWriteInfoFile->isChecked(),
                 save->cbWriteCombinedAuthorNarrator->isChecked(),
                 save->cbWriteComposer->isChecked()};
        title = save->windowTitle();
        size = save->size();
        QTest::keyClick(save, Qt::Key_Return);
    });
    WindowSave *dialog = sharedInstance<WindowSave>();
    QVERIFY(dialog->ShowModalWithin(m_window));
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(items, kMasks);
    QCOMPARE(current, QStringLiteral("Keep original names"));
    QCOMPARE(sample, chapterName(1));
    QCOMPARE(boxes, (QList<bool>{true, true, true, false}));
    QCOMPARE(title, QStringLiteral("Save"));
    QCOMPARE(size, QSize(600, 277));
    QCOMPARE(dialog->btnSaveToFolder->text(), QStringLiteral("Save && move to folder..."));
    QCOMPARE(dialog->FileMask, QString());
    QCOMPARE(dialog->MoveToFolder, QString());
    QVERIFY(dialog->isHidden());
}

void TestSaving::dialogSampleFollowsMask()
{
    QVERIFY(!writeChapters(bookFolder(), kChapters).isEmpty());
    CHECKED(load(bookFolder()));
    QStringList samples;
    ModalAnswer::whenShown([&samples](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        for (int mask : {1, 5, 0}) {
            selectMask(save->cbFileMask, mask);
            samples.append(save->tbSample->text());
        }
        QTest::mouseClick(save->btnCancel, Qt::LeftButton);
    });
    QVERIFY(!sharedInstance<WindowSave>()->ShowModalWithin(m_window));
    QCOMPARE(samples, (QStringList{QStringLiteral("01 - Das Buch.mp3"),
                                   QStringLiteral("Kapitel 1.mp3"), chapterName(1)}));
}

void TestSaving::dialogSaveWithEachMask_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < kMasks.size(); ++i)
        QTest::newRow(qPrintable(kMasks.at(i))) << i;
}

void TestSaving::dialogSaveWithEachMask()
{
    QFETCH(int, index);
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    ModalAnswer::whenShown([index](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        selectMask(save->cbFileMask, index);
        QTest::mouseClick(save->btnSave, Qt::LeftButton);
    });
    WindowSave *dialog = sharedInstance<WindowSave>();
    QVERIFY(dialog->ShowModalWithin(m_window));
    QCOMPARE(dialog->FileMask, index == 0 ? QString() : kMasks.at(index));
    QCOMPARE(dialog->MoveToFolder, QString());
}

void TestSaving::dialogSaveAndMove()
{
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    QString startedIn;
    const QString target = targetFolder();
    ModalAnswer::whenShown([&startedIn, target](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        selectMask(save->cbFileMask, 4);
        setChecked(save->cbWriteImage, false);
        setChecked(save->cbWriteComposer, true);
        ModalAnswer::whenShown(
            [&startedIn, target](QWidget *chooser) { answerChooser(chooser, target, &startedIn); });
        QTest::mouseClick(save->btnSaveToFolder, Qt::LeftButton);
    });
    WindowSave *dialog = sharedInstance<WindowSave>();
    QVERIFY(dialog->ShowModalWithin(m_window));
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(startedIn, QDir(bookFolder()).absolutePath());
    QCOMPARE(QDir(dialog->MoveToFolder).absolutePath(), QDir(target).absolutePath());
    QCOMPARE(dialog->FileMask, kMasks.at(4));
    // Stored and saved in the settings file.
    Config::Read();
    QVERIFY(!Config::WriteCoverImage());
    QVERIFY(Config::WriteIndexHtml());
    QVERIFY(Config::WriteComposer());
}

void TestSaving::dialogChooserCancelled()
{
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    WindowSave *dialog = sharedInstance<WindowSave>();
    for (const bool thenSave : {false, true}) {
        bool stayedUp = false;
        ModalAnswer::whenShown([&stayedUp, thenSave](QWidget *shown) {
            auto *save = qobject_cast<WindowSave *>(shown);
            if (!save) {
                shown->close();
                return;
            }
            selectMask(save->cbFileMask, 1);
            setChecked(save->cbWriteInfoFile, false);
            ModalAnswer::whenShown([](QWidget *chooser) { answerChooser(chooser, QString()); });
            QTest::mouseClick(save->btnSaveToFolder, Qt::LeftButton);
            stayedUp = save->isVisible();
            QTest::mouseClick(thenSave ? save->btnSave : save->btnCancel, Qt::LeftButton);
        });
        QCOMPARE(dialog->ShowModalWithin(m_window), thenSave);
        QVERIFY(stayedUp);
        QCOMPARE(dialog->MoveToFolder, QString());
        QCOMPARE(dialog->FileMask, thenSave ? kMasks.at(1) : QString());
        // Only Save stores the options.
        QCOMPARE(Config::WriteIndexHtml(), !thenSave);
    }
}

void TestSaving::dialogCancelKeepsSettings()
{
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    WindowSave *dialog = sharedInstance<WindowSave>();
    ModalAnswer::whenShown([](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        setChecked(save->cbWriteImage, false);
        QTest::mouseClick(save->btnCancel, Qt::LeftButton);
    });
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QVERIFY(Config::WriteCoverImage());

    bool stillUnticked = false;
    ModalAnswer::whenShown([&stillUnticked](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        stillUnticked = !save->cbWriteImage->isChecked();
        QTest::mouseClick(save->btnSave, Qt::LeftButton);
    });
    QVERIFY(dialog->ShowModalWithin(m_window));
    QVERIFY(stillUnticked);
    Config::Read();
    QVERIFY(!Config::WriteCoverImage());
}

void TestSaving::dialogCloseBoxAndEscapeMeanCancel_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("close box") << true;
    QTest::newRow("Escape") << false;
}

void TestSaving::dialogCloseBoxAndEscapeMeanCancel()
{
    QFETCH(bool, closeBox);
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    WindowSave *dialog = sharedInstance<WindowSave>();
    const QString target = targetFolder();
    ModalAnswer::whenShown([target](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        selectMask(save->cbFileMask, 2);
        ModalAnswer::whenShown([target](QWidget *chooser) { answerChooser(chooser, target); });
        QTest::mouseClick(save->btnSaveToFolder, Qt::LeftButton);
    });
    QVERIFY(dialog->ShowModalWithin(m_window));
    QVERIFY(dialog->ReturnOk);

    ModalAnswer::whenShown([closeBox](QWidget *shown) {
        if (closeBox)
            shown->close();
        else
            QTest::keyClick(shown, Qt::Key_Escape);
    });
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(dialog->FileMask, QString());
    QCOMPARE(dialog->MoveToFolder, QString());
    // Still the one instance, with the user's choices.
    QCOMPARE(existingInstance<WindowSave>(), dialog);
    QCOMPARE(dialog->cbFileMask->currentIndex(), 2);
}

void TestSaving::dialogKeepsStateBetweenShowings()
{
    QVERIFY(!writeChapters(bookFolder(), kChapters).isEmpty());
    CHECKED(load(bookFolder()));
    WindowSave *dialog = sharedInstance<WindowSave>();
    ModalAnswer::whenShown([](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        selectMask(save->cbFileMask, 6);
        QTest::mouseClick(save->btnSave, Qt::LeftButton);
    });
    QVERIFY(dialog->ShowModalWithin(m_window));

    // Another track selected by the user.
    ListBox *list = Access::list(*m_window);
    QTreeWidgetItem *third = list->topLevelItem(2);
    // Rows are wider than the view: clicked near their left end.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(60, list->visualItemRect(third).center().y()));
    QCOMPARE(m_window->SelectedAudioFile(), trackAt(2));

    QString current;
    QString sample;
    ModalAnswer::whenShown([&current, &sample](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        current = save->cbFileMask->currentText();
        sample = save->tbSample->text();
        QTest::mouseClick(save->btnCancel, Qt::LeftButton);
    });
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QCOMPARE(current, QStringLiteral("{track} - {title}"));
    QCOMPARE(sample, QStringLiteral("03 - Kapitel 3.mp3"));
}

void TestSaving::dialogWithoutSelectedTrack()
{
    QString sample = QStringLiteral("unread");
    ModalAnswer::whenShown([&sample](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        selectMask(save->cbFileMask, 1);
        sample = save->tbSample->text();
        QTest::mouseClick(save->btnCancel, Qt::LeftButton);
    });
    QVERIFY(!sharedInstance<WindowSave>()->ShowModalWithin(m_window));
    QCOMPARE(sample, QString());
}

void TestSaving::dialogDarkColours()
{
    Colors::SetDarkModeOverride(true);
    ModalAnswer::whenShown([](QWidget *shown) { shown->close(); });
    WindowSave *dialog = sharedInstance<WindowSave>();
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QCOMPARE(dialog->palette().color(QPalette::Window), QColor(0x333333));
    QCOMPARE(dialog->Rectangle1->palette().color(QPalette::Window), QColor(0x333333));
    QVERIFY(dialog->Rectangle1->autoFillBackground());
    QCOMPARE(dialog->tbSample->palette().color(QPalette::Disabled, QPalette::Base),
             QColor(0x363636));
    QCOMPARE(dialog->tbSample->palette().color(QPalette::Disabled, QPalette::Text),
             QColor(0xE6E6E6));
}

void TestSaving::mainWindowClosesDialog()
{
    ModalAnswer::whenShown([](QWidget *shown) { shown->close(); });
    QPointer<WindowSave> dialog = sharedInstance<WindowSave>();
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QVERIFY(existingInstance<WindowSave>());
    QPointer<WindowMain> window = m_window;
    QVERIFY(m_window->close());
    // The window deletes itself once closed.
    m_window = nullptr;
    QVERIFY(!existingInstance<WindowSave>());
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY(!window);
}

// ---- The check of the book-wide tags ----------------------------------------------------------

void TestSaving::validation_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("status");

    QTest::newRow("all equal, numbered 1 to n") << 0 << QString();
    QTest::newRow("two tracks numbered 2") << 1 << QStringLiteral("Track-Numbering inconsistent.");
    QTest::newRow("genres differ, a number shared")
        << 2 << QStringLiteral("Track-Numbering inconsistent.Different values for 'Genre'.");
    QTest::newRow("genre, narrator and year differ")
        << 3 << QStringLiteral("Different values for 'Genre, Narrator, Year'.");
    QTest::newRow("all six differ")
        << 4
        << QStringLiteral(
               "Different values for 'Genre, Narrator, Album, Publisher, Year, Author'.");
    QTest::newRow("letter case and trailing blanks") << 5 << QString();
    QTest::newRow("year 0 on one track") << 6 << QStringLiteral("Different values for 'Year'.");
    QTest::newRow("comment, reading and titles differ") << 7 << QString();
    QTest::newRow("gaps in the numbers") << 8 << QString();
    QTest::newRow("no numbers at all") << 9 << QStringLiteral("Track-Numbering inconsistent.");
}

void TestSaving::validation()
{
    QFETCH(int, variant);
    QFETCH(QString, status);
    const QStringList files =
        writeChapters(bookFolder(), 4, [variant](int number, Mp3Synth::Tags &tags) {
            const bool odd = number % 2 == 1;
            switch (variant) {
            case 1:
                tags.track = number == 3 ? 2 : unsigned(number);
                break;
            case 2:
                tags.track = number == 3 ? 2 : unsigned(number);
                tags.genre = odd ? QStringLiteral("Hörbuch") : QStringLiteral("Krimi");
                break;
            case 3:
                tags.genre = odd ? QStringLiteral("Hörbuch") : QStringLiteral("Krimi");
                tags.textFrames["TPE3"] = odd ? QStringLiteral("Tobrecki") : QString();
                tags.year = odd ? 2019 : 2020;
                break;
            case 4:
                tags.genre = odd ? QStringLiteral("Hörbuch") : QStringLiteral("Krimi");
                tags.textFrames["TPE3"] = odd ? QStringLiteral("Tobrecki") : QStringLiteral("X");
                tags.album = odd ? kAlbum : QStringLiteral("Band 2");
                tags.textFrames["TPUB"] = odd ? QStringLiteral("Verlag Nord") : QString();
                tags.year = odd ? 2019 : 2020;
                tags.artist = odd ? QStringLiteral("Varnholm") : QStringLiteral("Anonym");
                break;
            case 5:
                tags.genre = odd ? QStringLiteral("hörbuch ") : QStringLiteral("Hörbuch");
                tags.artist = number == 2 ? QStringLiteral("VARNHOLM") : tags.artist;
                break;
            case 6:
                tags.year = number == 4 ? 0 : 2019;
                break;
            case 7:
                tags.comment = QStringLiteral("Kommentar %1").arg(number);
                tags.textFrames["TIT3"] = odd ? QStringLiteral("gekürzt") : QString();
                break;
            case 8:
                tags.track = number == 3 ? 5 : unsigned(number);
                break;
            case 9:
                tags.track = 0;
                break;
            default:
                break;
            }
        });
    QVERIFY(!files.isEmpty());
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readFile(file));
    CHECKED(load(bookFolder()));
    const QString loaded = Access::footer(*m_window)->StatusText();

    auto warning = std::make_shared<MessageSeen>();
    bool dialogShown = false;
    if (status.isEmpty()) {
        ModalAnswer::whenShown([&dialogShown](QWidget *shown) {
            dialogShown = qobject_cast<WindowSave *>(shown) != nullptr;
            QTest::keyClick(shown, Qt::Key_Escape);
        });
    } else {
        answerMessage(warning, false);
        // Anything after the warning would be a fault: closed and noted.
        ModalAnswer::whenShown([&dialogShown](QWidget *shown) {
            dialogShown = true;
            shown->close();
        });
    }
    CHECKED(clickSave());

    FooterControl *footer = Access::footer(*m_window);
    if (status.isEmpty()) {
        QVERIFY(!warning->shown);
        QVERIFY(dialogShown);
        QCOMPARE(footer->StatusText(), loaded);
    } else {
        QVERIFY(warning->shown);
        QVERIFY(!dialogShown);
        QCOMPARE(footer->StatusText(), status);
        QVERIFY(footer->StatusAsError);
        QCOMPARE(warning->message, QStringLiteral("One or more tags have differences in its "
                                                  "values.\n-> ") +
                                       status +
                                       QStringLiteral("\nPlease confim to keep the differences."));
        QCOMPARE(warning->caption, QStringLiteral("ID3 Tag Validation"));
        QCOMPARE(warning->title, QStringLiteral("ID3 Tag Validation"));
    }
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(readFile(files.at(i)), before.at(i));
    QVERIFY(!m_window->isBusy());
}

void TestSaving::warningConfirmedThenDialogCancelled()
{
    const QStringList files = writeChapters(bookFolder(), 3, [](int number, Mp3Synth::Tags &tags) {
        tags.genre = number == 2 ? QStringLiteral("Krimi") : tags.genre;
    });
    QVERIFY(!files.isEmpty());
    const QByteArray before = readFile(files.at(1));
    CHECKED(load(bookFolder()));
    QCOMPARE(Access::GetDistinctValues(*m_window, Property::Genre),
             (QStringList{QStringLiteral("Hörbuch"), QStringLiteral("Krimi")}));
    auto warning = std::make_shared<MessageSeen>();
    answerMessage(warning, true);
    bool dialogShown = false;
    ModalAnswer::whenShown([&dialogShown](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        dialogShown = save != nullptr;
        if (save)
            QTest::mouseClick(save->btnCancel, Qt::LeftButton);
        else
            shown->close();
    });
    CHECKED(clickSave());
    QVERIFY(warning->shown);
    QVERIFY(dialogShown);
    QCOMPARE(readFile(files.at(1)), before);
    QCOMPARE(Access::footer(*m_window)->StatusText(),
             QStringLiteral("Different values for 'Genre'."));
    QVERIFY(m_window->usage.filter(QStringLiteral("SaveFiles")).isEmpty());
}

// ---- Saving end to end ------------------------------------------------------------------------

void TestSaving::saveEndToEnd_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("withTarget");
    QTest::addColumn<bool>("cover");
    QTest::addColumn<bool>("index");
    QTest::addColumn<bool>("composedTitles");

    QTest::newRow("keep names, here, cover, index") << 0 << false << true << true << false;
    QTest::newRow("{track} - {album}, moved, cover") << 1 << true << true << false << false;
    QTest::newRow("{track} - {author} - {album}, here, index")
        << 2 << false << false << true << false;
    QTest::newRow("{title} - {album}, moved, index") << 3 << true << false << true << false;
    QTest::newRow("{title} - {author} - {album}, here, cover")
        << 4 << false << true << false << true;
    QTest::newRow("{title}, moved, cover, index") << 5 << true << true << true << true;
    QTest::newRow("{track} - {title}, here") << 6 << false << false << false << false;
    QTest::newRow("{track} - {title} - {album}, moved") << 7 << true << false << false << true;
    QTest::newRow("{track} - {album} - {title}, moved, cover, index")
        << 8 << true << true << true << false;
    QTest::newRow("keep names, moved, cover") << 0 << true << true << false << false;
}

void TestSaving::saveEndToEnd()
{
    QFETCH(int, mask);
    QFETCH(bool, withTarget);
    QFETCH(bool, cover);
    QFETCH(bool, index);
    QFETCH(bool, composedTitles);

    const QStringList files = writeChapters(bookFolder(), kChapters);
    QCOMPARE(files.size(), kChapters);
    QList<QByteArray> audio;
    for (const QString &file : files)
        audio.append(Mp3Synth::audioBytes(file));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    if (composedTitles)
        CHECKED(chooseTitleMode("mnSetTrackAlbum"));

    const QString target = withTarget ? targetFolder() : QString();
    answerSaveDialog({mask, cover, index, target});
    CHECKED(clickSave());
    QVERIFY(!ModalAnswer::pending());

    const QString where = withTarget ? targetFolder() : bookFolder();
    const QString maskText = kMasks.at(mask);
    const QByteArray coverBytes = readFile(QDir(where).filePath(kCover));
    QCOMPARE(coverBytes.isEmpty(), !cover);
    QStringList expectedEntries;
    QByteArray firstCover;
    for (int number = 1; number <= kChapters; ++number) {
        const QString name = expectedName(maskText, number, composedTitles);
        expectedEntries.append(name);
        const QString path = QDir(where).filePath(name);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        verifyChapter(path, number, kEditedAlbum, audio.at(number - 1));
        const ReadBack::FileTags tags = ReadBack::read(path);
        QCOMPARE(tags.title, composedTitles
                                 ? twoDigits(number) + QStringLiteral(" - ") + kEditedAlbum
                                 : QStringLiteral("Kapitel %1").arg(number));
        // The selected track's cover in every file, the very bytes of "cover.jpg".
        if (cover)
            QCOMPARE(tags.frontCover, coverBytes);
        if (number == 1)
            firstCover = tags.frontCover;
        QCOMPARE(tags.frontCover, firstCover);
        QVERIFY(centreColorNear(QImage::fromData(tags.frontCover), chapterColor(1), 15));
        // The row's track names its file where it now lies, and the row shows it.
        QCOMPARE(trackAt(number - 1)->File, path);
        QVERIFY(rowShowsFile(number - 1, path));
    }
    if (cover)
        expectedEntries.append(kCover);
    if (index)
        expectedEntries.append(kIndex);
    expectedEntries.sort();
    QCOMPARE(entriesOf(where), expectedEntries);
    if (withTarget)
        QCOMPARE(entriesOf(bookFolder()), QStringList());
    else
        QCOMPARE(entriesOf(targetFolder()), QStringList());
    QCOMPARE(coverTemporaries(), QStringList());
    if (index)
        QVERIFY(readFile(QDir(where).filePath(kIndex)).contains(kEditedAlbum.toUtf8()));

    verifyIdle(QStringLiteral("Changes saved."), false);
    QVERIFY(!Access::HasChanges(*m_window));
    QCOMPARE(m_window->usage.last(),
             QStringLiteral("SaveFiles, fileCount:10; MoveToFile: %1; WriteCoverImg: %2; "
                            "WriteInfoFile: %3; FileMask: %4")
                 .arg(booleanText(withTarget), booleanText(cover), booleanText(index),
                      mask == 0 ? QString() : maskText));
}

void TestSaving::saveAgainWhereFilesNowLie()
{
    QVERIFY(!writeChapters(bookFolder(), kChapters).isEmpty());
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    answerSaveDialog({1, true, false, targetFolder()});
    CHECKED(clickSave());
    QCOMPARE(Access::footer(*m_window)->StatusText(), QStringLiteral("Changes saved."));

    // The same mask again, no target folder: the files stay where they lie and keep their names.
    answerSaveDialog({1, false, false, QString()});
    CHECKED(clickSave());
    verifyIdle(QStringLiteral("Changes saved."), false);
    QStringList expected;
    for (int number = 1; number <= kChapters; ++number) {
        expected.append(expectedName(kMasks.at(1), number, false));
        QCOMPARE(trackAt(number - 1)->File,
                 QDir(targetFolder()).filePath(expectedName(kMasks.at(1), number, false)));
    }
    expected.append(kCover);
    expected.sort();
    QCOMPARE(entriesOf(targetFolder()), expected);
    QCOMPARE(entriesOf(bookFolder()), QStringList());
}

void TestSaving::reloadReadsTargetFolder()
{
    QVERIFY(!writeChapters(bookFolder(), kChapters).isEmpty());
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    answerSaveDialog({1, false, false, targetFolder()});
    CHECKED(clickSave());
    verifyIdle(QStringLiteral("Changes saved."), false);
    QCOMPARE(entriesOf(bookFolder()), QStringList());

    Access::Reload(*m_window);
    QCOMPARE(Access::list(*m_window)->topLevelItemCount(), kChapters);
    for (int number = 1; number <= kChapters; ++number) {
        const std::shared_ptr<AudioFile> track = trackAt(number - 1);
        QVERIFY(track);
        QCOMPARE(QFileInfo(track->File).absolutePath(),
                 QFileInfo(targetFolder()).absoluteFilePath());
        QCOMPARE(track->Album, kEditedAlbum);
    }
}

void TestSaving::coverBytesStayOverSaves_data()
{
    QTest::addColumn<QByteArray>("cover");
    QTest::addColumn<QSize>("size");

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(noisePicture(QSize(120, 90)).save(&buffer, "JPG", 97));
    QTest::newRow("JPEG") << buffer.data() << QSize(120, 90);
    // Beyond what Qt decodes by default (128 MB).
    QTest::newRow("7000x7000 JPEG")
        << Mp3Synth::makeJpeg(QSize(7000, 7000), Qt::darkRed) << QSize(7000, 7000);
    QByteArray broken = Mp3Synth::makeJpeg(QSize(64, 48));
    broken.truncate(40);
    broken.append(QByteArray(400, '\x5a'));
    QTest::newRow("cannot be decoded") << broken << QSize(0, 0);
}

// Every save gives the files and "cover.jpg" the cover's own bytes: nothing is encoded again.
void TestSaving::coverBytesStayOverSaves()
{
    QFETCH(QByteArray, cover);
    QFETCH(QSize, size);
    const QStringList files = writeChapters(
        bookFolder(), 3, [&cover](int, Mp3Synth::Tags &tags) { tags.frontCover = cover; });
    QVERIFY(!files.isEmpty());
    CHECKED(load(bookFolder()));
    const std::shared_ptr<AudioFile> selected = m_window->SelectedAudioFile();
    QVERIFY(selected->HasCoverImage());
    QCOMPARE(selected->FirstCoverImage().size(), size);
    // Nothing decodes the whole picture again to save it.
    PictureCache::clear();
    for (const QString &album : {kEditedAlbum, QStringLiteral("Drittes Buch")}) {
        CHECKED(editAlbum(album));
        answerSaveDialog({0, true, false, QString()});
        CHECKED(clickSave());
        verifyIdle(QStringLiteral("Changes saved."), false);
        QVERIFY(readFile(QDir(bookFolder()).filePath(kCover)) == cover);
        for (const QString &file : files) {
            const ReadBack::FileTags tags = ReadBack::read(file);
            QCOMPARE(tags.album, album);
            QCOMPARE(tags.pictureCount, 1);
            QVERIFY(tags.frontCover == cover);
        }
    }
    QCOMPARE(PictureCache::fullDecodeCount(), 0);
}

void TestSaving::saveAcrossFileSystems()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/corvella-saving-XXXXXX"));
    if (!other.isValid() || !onOtherFileSystems(bookFolder(), other.path()))
        QSKIP("No second file system to move to.");

    const QStringList files = writeChapters(bookFolder(), kChapters);
    QList<QByteArray> audio;
    for (const QString &file : files)
        audio.append(Mp3Synth::audioBytes(file));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    answerSaveDialog({1, true, true, other.path()});
    CHECKED(clickSave());
    verifyIdle(QStringLiteral("Changes saved."), false);
    QStringList expected = {kCover, kIndex};
    for (int number = 1; number <= kChapters; ++number) {
        const QString name = expectedName(kMasks.at(1), number, false);
        expected.append(name);
        verifyChapter(QDir(other.path()).filePath(name), number, kEditedAlbum,
                      audio.at(number - 1));
    }
    expected.sort();
    QCOMPARE(entriesOf(other.path()), expected);
    QCOMPARE(entriesOf(bookFolder()), QStringList());
}

void TestSaving::progressAndUsage_data()
{
    QTest::addColumn<int>("chapters");
    QTest::addColumn<QList<int>>("progress");
    QTest::newRow("4 rows") << 4 << QList<int>{0, 25, 50, 75, 100, 0};
    QTest::newRow("3 rows") << 3 << QList<int>{0, 33, 66, 100, 0};
}

void TestSaving::progressAndUsage()
{
    QFETCH(int, chapters);
    QFETCH(QList<int>, progress);
    QVERIFY(!writeChapters(bookFolder(), chapters).isEmpty());
    CHECKED(load(bookFolder()));
    ProgressRecorder recorder(Access::footer(*m_window));
    Access::SaveFiles(*m_window, QStringLiteral("{track} - {title}"), targetFolder(), true, false);
    QCOMPARE(recorder.values, progress);
    QCOMPARE(m_window->usage.last(),
             QStringLiteral("SaveFiles, fileCount:%1; MoveToFile: True; WriteCoverImg: True; "
                            "WriteInfoFile: False; FileMask: {track} - {title}")
                 .arg(chapters));
}

void TestSaving::emptyTable()
{
    ProgressRecorder recorder(Access::footer(*m_window));
    Access::SaveFiles(*m_window, QString(), QString(), true, true);
    QCOMPARE(recorder.values, (QList<int>{0, 100, 0}));
    verifyIdle(QStringLiteral("Changes saved."), false);
    QCOMPARE(m_window->usage.last(),
             QStringLiteral("SaveFiles, fileCount:0; MoveToFile: False; WriteCoverImg: True; "
                            "WriteInfoFile: True; FileMask: "));
    QCOMPARE(entriesOf(bookFolder()), QStringList());
    QCOMPARE(coverTemporaries(), QStringList());
}

// ---- Failures and Cancel ----------------------------------------------------------------------

void TestSaving::readOnlyFileInTheMiddle_data()
{
    QTest::addColumn<bool>("cover");
    QTest::newRow("cover.jpg") << true;
    QTest::newRow("temporary cover") << false;
}

void TestSaving::readOnlyFileInTheMiddle()
{
    QFETCH(bool, cover);
    const QStringList files = writeChapters(bookFolder(), kChapters);
    QVERIFY(QFile::setPermissions(files.at(4), QFile::ReadOwner | QFile::ReadGroup));
    WithoutOverride notRoot;
    if (QFile(files.at(4)).open(QIODevice::ReadWrite))
        QSKIP("This process may write read-only files.");
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));

    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({1, cover, true, QString()});
    answerMessage(error);
    CHECKED(clickSave());
    QVERIFY(!ModalAnswer::pending());

    QCOMPARE(error->message,
             QStringLiteral("Failed to save ID3 tags to ") + QDir::toNativeSeparators(files.at(4)));
    QCOMPARE(error->caption,
             QStringLiteral("Could not save changes. Please open log-window and try save again."));
    QCOMPARE(error->title, QStringLiteral("Error"));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    for (int number = 1; number <= 4; ++number) {
        const QString path = QDir(bookFolder()).filePath(expectedName(kMasks.at(1), number, false));
        verifyChapter(path, number, kEditedAlbum, audio.at(number - 1));
        QVERIFY(!QFile::exists(files.at(number - 1)));
        QCOMPARE(trackAt(number - 1)->File, path);
    }
    for (int number = 5; number <= kChapters; ++number) {
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
        QCOMPARE(trackAt(number - 1)->File, files.at(number - 1));
        QCOMPARE(trackAt(number - 1)->Album, kEditedAlbum);
    }
    // The unsaved edits of the rows not written still count.
    QVERIFY(Access::HasChanges(*m_window));
    QCOMPARE(QFile::exists(QDir(bookFolder()).filePath(kCover)), cover);
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kIndex)));
    QCOMPARE(coverTemporaries(), QStringList());
    QVERIFY(m_window->usage.last().startsWith(QStringLiteral("SaveFiles, fileCount:10;")));
    QFile::setPermissions(files.at(4), QFile::ReadOwner | QFile::WriteOwner);
}

// The tags of a file fit on the disk, its new cover does not: that file is not saved.
void TestSaving::coverThatDoesNotFitFailsTheFile()
{
    const QStringList files = writeChapters(bookFolder(), 3);
    qint64 largest = 0;
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        largest = qMax(largest, QFileInfo(file).size());
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    CHECKED(load(bookFolder()));
    // A new cover, much larger than the files, for every track.
    const QImage cover = noisePicture(QSize(160, 160));
    for (int row = 0; row < Access::list(*m_window)->topLevelItemCount(); ++row)
        trackAt(row)->SetFirstCoverImage(cover);
    Access::HasChanges(*m_window) = true;

    // The disk fills up once "cover.jpg" and the first file are written.
    std::optional<FileSizeLimit> limit;
    const QString coverJpg = QDir(bookFolder()).filePath(kCover);
    EveryPass filler([&limit, &largest, coverJpg] {
        if (!limit && QFile::exists(coverJpg))
            limit.emplace(rlim_t(largest + 2048));
        return limit && limit->ok();
    });
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({0, true, false, QString()});
    answerMessage(error);
    CHECKED(clickSave());
    QVERIFY(limit && limit->ok());
    QVERIFY(QFileInfo(coverJpg).size() > largest + 2048);

    QVERIFY2(error->message.startsWith(QStringLiteral("Failed to save ID3 tags to ") +
                                       QDir::toNativeSeparators(files.at(1))),
             qPrintable(error->message));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    QVERIFY(Access::HasChanges(*m_window));
    // The first file has its cover; the second keeps its old one, whole; the third is untouched.
    QCOMPARE(ReadBack::read(files.at(0)).frontCover, readFile(coverJpg));
    const ReadBack::FileTags second = ReadBack::read(files.at(1));
    QVERIFY(second.valid);
    QCOMPARE(second.frontCover, Mp3Synth::makeJpeg(QSize(64, 48), chapterColor(2)));
    QCOMPARE(Mp3Synth::audioBytes(files.at(0)), audio.at(0));
    QCOMPARE(Mp3Synth::audioBytes(files.at(1)), audio.at(1));
    QCOMPARE(readFile(files.at(2)), before.at(2));
    QStringList expected = {kCover, chapterName(1), chapterName(2), chapterName(3)};
    expected.sort();
    QCOMPARE(entriesOf(bookFolder()), expected);
}

void TestSaving::nameClashInMask()
{
    const QStringList files =
        writeChapters(bookFolder(), kChapters, [](int number, Mp3Synth::Tags &tags) {
            if (number == 4)
                tags.title = QStringLiteral("Kapitel 3");
        });
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({3, false, true, QString()});
    answerMessage(error);
    CHECKED(clickSave());

    QCOMPARE(error->message, QStringLiteral("File already exist. Possibly use another file-mask "
                                            "to ensure unique file-names."));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    for (int number = 1; number <= 3; ++number)
        verifyChapter(QDir(bookFolder()).filePath(expectedName(kMasks.at(3), number, false)),
                      number, kEditedAlbum, audio.at(number - 1));
    // The second of the two: its tags written under its old name, nothing renamed.
    verifyChapter(files.at(3), 4, kEditedAlbum, audio.at(3));
    QCOMPARE(trackAt(3)->File, files.at(3));
    for (int number = 5; number <= kChapters; ++number)
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
    QVERIFY(Access::HasChanges(*m_window));
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kIndex)));
    QCOMPARE(coverTemporaries(), QStringList());
}

void TestSaving::twoFilesSwapNames()
{
    QStringList files = writeChapters(bookFolder(), kChapters);
    QVERIFY(!files.isEmpty());
    // Track 1 lies in the file that track 2 is to get, and track 2 in track 1's.
    const QString first = QDir(bookFolder()).filePath(expectedName(kMasks.at(1), 2, false));
    const QString second = QDir(bookFolder()).filePath(expectedName(kMasks.at(1), 1, false));
    QVERIFY(QFile::rename(files.at(0), first));
    QVERIFY(QFile::rename(files.at(1), second));
    files[0] = first;
    files[1] = second;
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readFile(file));
    const QByteArray audio = Mp3Synth::audioBytes(first);
    CHECKED(load(bookFolder()));
    QCOMPARE(trackAt(0)->File, first);
    CHECKED(editAlbum(kEditedAlbum));
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({1, true, false, QString()});
    answerMessage(error);
    CHECKED(clickSave());

    QCOMPARE(error->message, QStringLiteral("File already exist. Possibly use another file-mask "
                                            "to ensure unique file-names."));
    // Stopped at the first: its tags are written, both files keep their names and contents.
    verifyChapter(first, 1, kEditedAlbum, audio);
    QCOMPARE(trackAt(0)->File, first);
    for (int i = 1; i < kChapters; ++i)
        QCOMPARE(readFile(files.at(i)), before.at(i));
    QCOMPARE(entriesOf(bookFolder()).size(), kChapters + 1); // the chapters and cover.jpg
    QVERIFY(Access::HasChanges(*m_window));
}

void TestSaving::existingFileInTargetFolder()
{
    const QStringList files = writeChapters(bookFolder(), kChapters);
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    const QString occupant = QDir(targetFolder()).filePath(chapterName(2));
    QVERIFY(writeBytes(occupant, "the user's own chapter two"));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({0, true, true, targetFolder()});
    answerMessage(error);
    CHECKED(clickSave());

    QCOMPARE(error->message, QStringLiteral("File already exist. Possibly use another file-mask "
                                            "to ensure unique file-names."));
    QCOMPARE(readFile(occupant), QByteArray("the user's own chapter two"));
    verifyChapter(QDir(targetFolder()).filePath(chapterName(1)), 1, kEditedAlbum, audio.at(0));
    QCOMPARE(entriesOf(targetFolder()), (QStringList{chapterName(1), chapterName(2)}));
    // Written where it lies, not moved.
    verifyChapter(files.at(1), 2, kEditedAlbum, audio.at(1));
    QCOMPARE(trackAt(1)->File, files.at(1));
    for (int number = 3; number <= kChapters; ++number)
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
    // "cover.jpg" stays where it was written.
    QVERIFY(QFile::exists(QDir(bookFolder()).filePath(kCover)));
    QVERIFY(Access::HasChanges(*m_window));
}

void TestSaving::targetFolderVanishes()
{
    const QStringList files = writeChapters(bookFolder(), kChapters);
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readFile(file));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    const QString target = targetFolder();
    const QString gone = m_root->filePath(QStringLiteral("gone"));
    // Once the first file has arrived, the folder goes away.
    EveryPass remover([target, gone] {
        if (!QFile::exists(QDir(target).filePath(chapterName(1))))
            return false;
        return QDir().rename(target, gone);
    });
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({0, false, false, target});
    answerMessage(error);
    CHECKED(clickSave());

    QCOMPARE(error->message, QStringLiteral("Cannot move '%1' to '%2'. Destination does not exist.")
                                 .arg(chapterName(2), QDir::toNativeSeparators(target)));
    QVERIFY(QFile::exists(QDir(gone).filePath(chapterName(1))));
    QCOMPARE(ReadBack::read(files.at(1)).album, kEditedAlbum);
    QCOMPARE(trackAt(1)->File, files.at(1));
    for (int number = 3; number <= kChapters; ++number)
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
}

void TestSaving::cancelAfterSecondFile_data()
{
    QTest::addColumn<bool>("cover");
    QTest::newRow("cover.jpg") << true;
    QTest::newRow("temporary cover") << false;
}

void TestSaving::cancelAfterSecondFile()
{
    QFETCH(bool, cover);
    const QStringList files = writeChapters(bookFolder(), kChapters);
    QList<QByteArray> before;
    QList<QByteArray> audio;
    for (const QString &file : files) {
        before.append(readFile(file));
        audio.append(Mp3Synth::audioBytes(file));
    }
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));

    // The user presses Cancel while the window waits after the second file.
    const QString secondDone = QDir(targetFolder()).filePath(expectedName(kMasks.at(1), 2, false));
    const QString thirdDone = QDir(targetFolder()).filePath(expectedName(kMasks.at(1), 3, false));
    QWidget *cancel = Access::itemButton(*m_window, "tbCancelAction");
    bool cancelledInTime = false;
    EveryPass canceller([secondDone, thirdDone, cancel, &cancelledInTime] {
        if (!QFile::exists(secondDone))
            return false;
        cancelledInTime = !QFile::exists(thirdDone) && cancel->isEnabled();
        QTest::mouseClick(cancel, Qt::LeftButton);
        return true;
    });
    bool unexpected = false;
    answerSaveDialog({1, cover, true, targetFolder()});
    ModalAnswer::whenShown([&unexpected](QWidget *shown) {
        unexpected = true;
        shown->close();
    });
    CHECKED(clickSave());
    QVERIFY(cancelledInTime);
    QVERIFY(!unexpected);

    // The row after the Cancel is still finished; the rest is untouched.
    for (int number = 1; number <= 3; ++number) {
        const QString path =
            QDir(targetFolder()).filePath(expectedName(kMasks.at(1), number, false));
        verifyChapter(path, number, kEditedAlbum, audio.at(number - 1));
        QCOMPARE(trackAt(number - 1)->File, path);
    }
    for (int number = 4; number <= kChapters; ++number) {
        QCOMPARE(readFile(files.at(number - 1)), before.at(number - 1));
        QCOMPARE(trackAt(number - 1)->File, files.at(number - 1));
    }
    verifyIdle(QStringLiteral("Save cancelled, please reload files now."), true);
    QVERIFY(Access::HasChanges(*m_window));
    QVERIFY(!QFile::exists(QDir(targetFolder()).filePath(kIndex)));
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kIndex)));
    QVERIFY(!QFile::exists(QDir(targetFolder()).filePath(kCover)));
    QCOMPARE(QFile::exists(QDir(bookFolder()).filePath(kCover)), cover);
    QCOMPARE(coverTemporaries(), QStringList());
}

void TestSaving::coverFileFails_data()
{
    QTest::addColumn<bool>("symbolicLink");
    QTest::newRow("symbolic link planted") << true;
    QTest::newRow("a folder of that name") << false;
}

void TestSaving::coverFileFails()
{
    QFETCH(bool, symbolicLink);
    const QStringList files = writeChapters(bookFolder(), kChapters);
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "precious"));
    const QString coverPath = QDir(bookFolder()).filePath(kCover);
    if (symbolicLink)
        QVERIFY(QFile::link(victim, coverPath));
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readFile(file));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    // Made after loading: a sub-folder would have brought the sub-folder question.
    if (!symbolicLink)
        QVERIFY(QDir().mkdir(coverPath));
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({1, true, true, QString()});
    answerMessage(error);
    CHECKED(clickSave());

    QVERIFY(error->shown);
    QVERIFY2(error->message.contains(QDir::toNativeSeparators(coverPath)),
             qPrintable(error->message));
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    // Stopped before the first file.
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(readFile(files.at(i)), before.at(i));
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QCOMPARE(QFileInfo(coverPath).isSymLink(), symbolicLink);
    QVERIFY(Access::HasChanges(*m_window));
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kIndex)));
}

void TestSaving::indexHtmlSymbolicLink()
{
    const QStringList files = writeChapters(bookFolder(), 3);
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "precious"));
    const QString index = QDir(targetFolder()).filePath(kIndex);
    QVERIFY(QFile::link(victim, index));
    CHECKED(load(bookFolder()));
    CHECKED(editAlbum(kEditedAlbum));
    auto error = std::make_shared<MessageSeen>();
    answerSaveDialog({0, false, true, targetFolder()});
    answerMessage(error);
    CHECKED(clickSave());

    QVERIFY(error->message.contains(QDir::toNativeSeparators(index)));
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QVERIFY(QFileInfo(index).isSymLink());
    // Every file was saved before; the save as a whole is not complete.
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(ReadBack::read(QDir(targetFolder()).filePath(chapterName(number))).album,
                 kEditedAlbum);
    verifyIdle(QStringLiteral("Could not save changes. Please open log-window and try save again."),
               true);
    QVERIFY(Access::HasChanges(*m_window));
    QCOMPARE(coverTemporaries(), QStringList());
}

CORVELLA_TEST_MAIN(TestSaving)

#include "tst_saving.moc"
