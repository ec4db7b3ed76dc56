// What a save that was killed leaves behind, and how the next one takes it up: a move across file
// systems stopped before its source went, and the temporary covers of a temporary folder that
// makes no file without a name.

#include "foundation/folderitemextensions.h"
#include "foundation/systemcalls.h"
#include "model/audiofile.h"
#include "saving/savefileops.h"
#include "support/failingcalls.h"
#include "support/mp3synth.h"
#include "support/runningprocess.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TestHelpers::entriesOf;
using TestHelpers::native;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace {

QByteArray chapterBytes(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * seed + seed);
    return bytes;
}

// The source of the move whose removal kills the process, as kill -9 would at that moment.
QByteArray g_killAtUnlinkOf;
int (*g_unlink)(const char *) = nullptr;

int killAtUnlink(const char *path)
{
    if (g_killAtUnlinkOf == path)
        ::kill(::getpid(), SIGKILL);
    return g_unlink(path);
}

// A copy is killed at its sync, once its bytes are written; whether another open of it was refused
// its lock then goes into this file first ("locked" or "free").
QByteArray g_copyFolder;
QByteArray g_lockReport;

int killAtFsync(int fd)
{
    QByteArray held = "free";
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    const int again = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
    if (again >= 0 && ::flock(again, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        held = "locked";
    TestHelpers::writeBytes(QFile::decodeName(g_lockReport), held);
    ::kill(::getpid(), SIGKILL);
    return -1;
}

// The book's folder reached by another path, as a second mount of the same disk (or another
// spelling of its name where letter case is ignored) shows it: an entry under the target folder
// is the book folder's entry of that name, on another device.
QByteArray g_aliasFolder;
QByteArray g_aliasedFolder;

int aliasedLstat(const char *path, struct stat *info)
{
    const QByteArray name(path);
    if (!name.startsWith(g_aliasFolder))
        return FileOps::realSystemCalls().lstat(path, info);
    const QByteArray aliased = g_aliasedFolder + name.mid(g_aliasFolder.size());
    if (FileOps::realSystemCalls().lstat(aliased.constData(), info) != 0)
        return -1;
    info->st_dev = ~info->st_dev;
    return 0;
}

// Runs the step in a child process and waits for it; true when it was killed.
template <typename Step>
bool killedIn(Step step)
{
    const pid_t child = ::fork();
    if (child == 0) {
        step();
        ::_exit(0);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The entries of the temporary folder that begin with the prefix.
QStringList entriesBeginningWith(const QString &prefix)
{
    QStringList found;
    for (const QString &entry : entriesOf(QDir::tempPath())) {
        if (entry.startsWith(prefix))
            found << entry;
    }
    return found;
}

} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;

    QString book() const { return m_root->filePath(QStringLiteral("book")); }
    QString target() const { return m_root->filePath(QStringLiteral("target")); }
    QString inBook(const QString &name) const { return QDir(book()).filePath(name); }
    QString inTarget(const QString &name) const { return QDir(target()).filePath(name); }

private Q_SLOTS:
    void init();
    void cleanup();

    void killedMoveIsFinishedByTheNext_data();
    void killedMoveIsFinishedByTheNext();
    void targetTakenByAnotherFile_data();
    void targetTakenByAnotherFile();
    void targetFolderIsTheBooksOwn();
    void killedCopyIsRemovedByTheNextMove();
    void hiddenFilesOfKilledMoves_data();
    void hiddenFilesOfKilledMoves();

    void killedSavesCoverIsRemovedByTheNext();
    void coverLeftovers_data();
    void coverLeftovers();
    void namedCoverIsLockedWhileItLives();
};

void TestLeftovers::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(book()));
    QVERIFY(QDir().mkpath(target()));
}

void TestLeftovers::cleanup()
{
    m_root.reset();
}

void TestLeftovers::killedMoveIsFinishedByTheNext_data()
{
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("copy without a name") << true;
    QTest::newRow("named copy") << false;
}

// Killed after the copy stood complete and its folder was synced, before the source went: the
// track lies in both folders. The next move into that folder finds its very bytes there and
// only removes the source, where it stopped with "name taken" before.
void TestLeftovers::killedMoveIsFinishedByTheNext()
{
    QFETCH(bool, unnamedFiles);
    const QString file = inBook(QStringLiteral("01.mp3"));
    const QByteArray content = chapterBytes(300000, 7);
    QVERIFY(writeBytes(file, content));

    const bool killed = killedIn([&] {
        FailingCalls otherFileSystem(FailingCalls::Call::None);
        otherFileSystem.moveAcrossFileSystems(file);
        if (!unnamedFiles)
            otherFileSystem.withoutUnnamedFiles();
        g_killAtUnlinkOf = native(file);
        g_unlink = FileOps::systemCalls().unlink;
        FileOps::systemCalls().unlink = killAtUnlink;
        SaveFileOps::moveIntoTargetFolder(file, target());
    });
    QVERIFY(killed);
    QCOMPARE(readFile(file), content);
    QCOMPARE(readFile(inTarget(QStringLiteral("01.mp3"))), content);

    QString moved;
    {
        FailingCalls otherFileSystem(FailingCalls::Call::None);
        otherFileSystem.moveAcrossFileSystems(file);
        try {
            moved = SaveFileOps::moveIntoTargetFolder(file, target());
        } catch (const SaveFileOps::NameTaken &) {
            QFAIL("The file of the stopped move was taken for another one.");
        }
    }
    QCOMPARE(moved, inTarget(QStringLiteral("01.mp3")));
    QCOMPARE(readFile(moved), content);
    QCOMPARE(entriesOf(book()), QStringList());
    QCOMPARE(entriesOf(target()), QStringList{QStringLiteral("01.mp3")});
}

void TestLeftovers::targetTakenByAnotherFile_data()
{
    using Call = FailingCalls::Call;
    QTest::addColumn<QString>("occupant");
    QTest::addColumn<bool>("sourceIsLink");
    QTest::addColumn<FailingCalls::Call>("call");
    QTest::addColumn<QString>("outcome"); // "moved", "taken" or "error"
    QTest::newRow("the same bytes") << "copy" << false << Call::None << "moved";
    QTest::newRow("the source itself, linked twice")
        << "hard link" << false << Call::None << "moved";
    QTest::newRow("a link to the same file") << "link to file" << true << Call::None << "moved";
    QTest::newRow("one byte other") << "one byte other" << false << Call::None << "taken";
    QTest::newRow("a byte more") << "a byte more" << false << Call::None << "taken";
    QTest::newRow("empty") << "empty" << false << Call::None << "taken";
    QTest::newRow("a link to the source") << "link to source" << false << Call::None << "taken";
    QTest::newRow("a link to a copy") << "link to copy" << false << Call::None << "taken";
    QTest::newRow("a folder") << "folder" << false << Call::None << "taken";
    QTest::newRow("a link to another file") << "link to copy" << true << Call::None << "taken";
    QTest::newRow("the same bytes, read short") << "copy" << false << Call::ShortRead << "error";
    QTest::newRow("the same bytes, not synced") << "copy" << false << Call::Fsync << "error";
}

// Only the source's very file in the target folder is taken for a move done: anything else that
// bears the name keeps it, and the source stays where it is; a comparison that cannot be made
// whole moves nothing.
void TestLeftovers::targetTakenByAnotherFile()
{
    QFETCH(QString, occupant);
    QFETCH(bool, sourceIsLink);
    QFETCH(FailingCalls::Call, call);
    QFETCH(QString, outcome);
    const QByteArray content = chapterBytes(200000, 11);
    const QString file = inBook(QStringLiteral("01.mp3"));
    const QString there = inTarget(QStringLiteral("01.mp3"));
    const QString elsewhere = m_root->filePath(QStringLiteral("elsewhere.mp3"));
    const QString copy = m_root->filePath(QStringLiteral("copy.mp3"));
    QVERIFY(writeBytes(elsewhere, content));
    QVERIFY(writeBytes(copy, content));
    if (sourceIsLink)
        QVERIFY(QFile::link(elsewhere, file));
    else
        QVERIFY(writeBytes(file, content));
    QByteArray occupying = content;
    if (occupant == QLatin1String("copy")) {
        QVERIFY(writeBytes(there, content));
    } else if (occupant == QLatin1String("hard link")) {
        QCOMPARE(::link(native(file).constData(), native(there).constData()), 0);
    } else if (occupant == QLatin1String("link to file")) {
        QVERIFY(QFile::link(elsewhere, there));
    } else if (occupant == QLatin1String("one byte other")) {
        occupying[occupying.size() / 2] = char(occupying.at(occupying.size() / 2) + 1);
        QVERIFY(writeBytes(there, occupying));
    } else if (occupant == QLatin1String("a byte more")) {
        occupying += 'x';
        QVERIFY(writeBytes(there, occupying));
    } else if (occupant == QLatin1String("empty")) {
        occupying.clear();
        QVERIFY(writeBytes(there, occupying));
    } else if (occupant == QLatin1String("link to source")) {
        QVERIFY(QFile::link(file, there));
    } else if (occupant == QLatin1String("link to copy")) {
        QVERIFY(QFile::link(copy, there));
    } else if (occupant == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(there));
    }

    std::optional<QString> moved;
    int error = 0;
    {
        FailingCalls failing(call);
        failing.moveAcrossFileSystems(file);
        try {
            moved = SaveFileOps::moveIntoTargetFolder(file, target());
        } catch (const SaveFileOps::NameTaken &) {
            error = EEXIST;
        } catch (const FolderItemExtensions::FolderItemException &e) {
            error = e.ErrorNumber();
        }
        QCOMPARE(failing.failures() > 0, call != FailingCalls::Call::None);
    }

    if (outcome == QLatin1String("moved")) {
        QCOMPARE(moved, std::optional<QString>(there));
        QVERIFY(!QFileInfo(file).exists() && !QFileInfo(file).isSymLink());
        QCOMPARE(readFile(there), content);
        QCOMPARE(QFileInfo(there).isSymLink(), sourceIsLink);
        QCOMPARE(readFile(elsewhere), content);
        return;
    }
    QVERIFY(!moved);
    if (outcome == QLatin1String("taken"))
        QCOMPARE(error, EEXIST);
    else
        QVERIFY(error != 0 && error != EEXIST);
    // Both stay as they were.
    QCOMPARE(readFile(file), content);
    QCOMPARE(QFileInfo(file).isSymLink(), sourceIsLink);
    if (occupant == QLatin1String("folder"))
        QVERIFY(QFileInfo(there).isDir());
    else if (occupant.startsWith(QLatin1String("link")))
        QVERIFY(QFileInfo(there).isSymLink());
    else
        QCOMPARE(readFile(there), occupying);
    QCOMPARE(entriesOf(target()), QStringList{QStringLiteral("01.mp3")});
}

// A target folder that is the book's own folder under another path holds the source itself
// under its name: removing the source would remove the only copy. It is refused, saying so, and
// both stay.
void TestLeftovers::targetFolderIsTheBooksOwn()
{
    const QByteArray content = chapterBytes(100000, 5);
    const QString file = inBook(QStringLiteral("01.mp3"));
    const QString there = inTarget(QStringLiteral("01.mp3"));
    QVERIFY(writeBytes(file, content));
    // What the target folder lists: the very file, which the seam shows on another device.
    QCOMPARE(::link(native(file).constData(), native(there).constData()), 0);
    g_aliasFolder = native(target()) + '/';
    g_aliasedFolder = native(book()) + '/';
    FileOps::systemCalls().lstat = aliasedLstat;
    const auto restore = qScopeGuard([] { FileOps::systemCalls() = FileOps::realSystemCalls(); });

    QString message;
    try {
        SaveFileOps::moveIntoTargetFolder(file, target());
    } catch (const SaveFileOps::OwnFolder &e) {
        message = e.Message();
    } catch (const SaveFileOps::NameTaken &) {
        QFAIL("The book's own folder was reported as a name taken.");
    }

    QCOMPARE(message,
             QStringLiteral("Cannot move '01.mp3' to '%1': that is the folder it lies in, "
                            "'%2', reached by another path. It was left where it is.")
                 .arg(QDir::toNativeSeparators(target()), QDir::toNativeSeparators(book())));
    QCOMPARE(readFile(file), content);
    QCOMPARE(entriesOf(book()), QStringList{QStringLiteral("01.mp3")});
    QCOMPARE(entriesOf(target()), QStringList{QStringLiteral("01.mp3")});
}

// Where the target folder makes no file without a name (exFAT), a move killed while its copy is
// written leaves that copy there, hidden and whole. It is locked while it is written; the next
// move into that folder removes it, as its process has ended.
void TestLeftovers::killedCopyIsRemovedByTheNextMove()
{
    const QString file = inBook(QStringLiteral("01.mp3"));
    const QByteArray content = chapterBytes(250000, 3);
    QVERIFY(writeBytes(file, content));
    g_lockReport = native(m_root->filePath(QStringLiteral("lock")));

    const bool killed = killedIn([&] {
        FailingCalls otherFileSystem(FailingCalls::Call::None);
        otherFileSystem.moveAcrossFileSystems(file);
        otherFileSystem.withoutUnnamedFiles();
        FileOps::systemCalls().fsync = killAtFsync;
        SaveFileOps::moveIntoTargetFolder(file, target());
    });
    QVERIFY(killed);
    QCOMPARE(readFile(m_root->filePath(QStringLiteral("lock"))), QByteArray("locked"));
    QCOMPARE(readFile(file), content);
    const QStringList left = entriesOf(target());
    QCOMPARE(left.size(), qsizetype(1));
    QVERIFY2(left.constFirst().startsWith(QStringLiteral(".corvella-move-")),
             qPrintable(left.constFirst()));
    QCOMPARE(readFile(inTarget(left.constFirst())), content);

    const QString other = inBook(QStringLiteral("02.mp3"));
    QVERIFY(writeBytes(other, "chapter two"));
    const QString moved = SaveFileOps::moveIntoTargetFolder(other, target());
    QCOMPARE(entriesOf(target()), QStringList{QStringLiteral("02.mp3")});
    QCOMPARE(readFile(moved), QByteArray("chapter two"));
    QCOMPARE(readFile(file), content);
}

void TestLeftovers::hiddenFilesOfKilledMoves_data()
{
    QTest::addColumn<QString>("folder"); // "book" or "target"
    QTest::addColumn<QString>("name");   // "%1" stands for the process id
    QTest::addColumn<QString>("owner");  // "gone", "running" or "locked"
    QTest::addColumn<bool>("removed");
    QTest::newRow("probe in the book's folder") << "book"
                                                << ".corvella-probe-%1-a1B2c3"
                                                << "gone" << true;
    QTest::newRow("probe in the target folder") << "target"
                                                << ".corvella-probe-%1-a1B2c3"
                                                << "gone" << true;
    QTest::newRow("copy in the target folder") << "target"
                                               << ".corvella-move-%1-a1B2c3"
                                               << "gone" << true;
    QTest::newRow("copy of a running move") << "target"
                                            << ".corvella-move-%1-a1B2c3"
                                            << "running" << false;
    QTest::newRow("copy another process holds") << "target"
                                                << ".corvella-move-%1-a1B2c3"
                                                << "locked" << false;
    QTest::newRow("probe of a running move") << "book"
                                             << ".corvella-probe-%1-a1B2c3"
                                             << "running" << false;
    QTest::newRow("named otherwise") << "target"
                                     << ".corvella-movie-%1-a1B2c3"
                                     << "gone" << false;
    QTest::newRow("without a process id") << "target"
                                          << ".corvella-move-a1B2c3"
                                          << "gone" << false;
}

// A kill between making a move's hidden file and removing it leaves it in the user's folder: the
// probe that tells a folder under two paths (an empty file beside the track), the copy where the
// folder makes no file without a name. The next move out of the book's folder or into the target
// folder removes those whose process has ended, and only those.
void TestLeftovers::hiddenFilesOfKilledMoves()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, owner);
    QFETCH(bool, removed);
    RunningProcess running;
    QVERIFY(running.pid() > 0);
    const QString hidden =
        QDir(folder == QLatin1String("book") ? book() : target())
            .filePath(name.arg(owner == QLatin1String("running") ? running.pid() : goneProcess()));
    QVERIFY(writeBytes(hidden, owner == QLatin1String("locked") ? "copy" : ""));
    std::optional<RunningProcess> holder;
    if (owner == QLatin1String("locked")) {
        holder.emplace(hidden);
        QVERIFY(holder->locked());
    }
    const QString file = inBook(QStringLiteral("01.mp3"));
    QVERIFY(writeBytes(file, "chapter"));

    const QString moved = SaveFileOps::moveIntoTargetFolder(file, target());

    QCOMPARE(readFile(moved), QByteArray("chapter"));
    QCOMPARE(QFileInfo::exists(hidden), !removed);
    QStringList expected{QStringLiteral("01.mp3")};
    if (!removed && folder == QLatin1String("target"))
        expected.prepend(QFileInfo(hidden).fileName());
    QCOMPARE(entriesOf(target()), expected);
}

// Where the temporary folder makes no file without a name, a save killed while its files were
// written leaves its cover there; the next save removes it.
void TestLeftovers::killedSavesCoverIsRemovedByTheNext()
{
    auto track = std::make_shared<AudioFile>();
    track->File = inBook(QStringLiteral("01.mp3"));
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(32, 32), Qt::darkBlue);
    track->SetFirstCoverImage(QImage::fromData(jpeg), jpeg);
    QVERIFY(writeBytes(track->File, "audio"));
    const QStringList before = entriesOf(QDir::tempPath());

    const bool killed = killedIn([&] {
        FailingCalls noUnnamedFiles(FailingCalls::Call::None);
        noUnnamedFiles.withoutUnnamedFiles();
        SaveFileOps::TemporaryFile cover;
        cover.take(SaveFileOps::writeCoverFile(*track, false));
        ::kill(::getpid(), SIGKILL);
    });
    QVERIFY(killed);
    const QStringList left = entriesBeginningWith(QStringLiteral("corvella-cover-"));
    QCOMPARE(left.size(), qsizetype(1));
    QCOMPARE(readFile(QDir(QDir::tempPath()).filePath(left.constFirst())), jpeg);

    {
        FailingCalls noUnnamedFiles(FailingCalls::Call::None);
        noUnnamedFiles.withoutUnnamedFiles();
        SaveFileOps::TemporaryFile cover;
        const QString path = SaveFileOps::writeCoverFile(*track, false);
        cover.take(path);
        QCOMPARE(readFile(path), jpeg);
        QCOMPARE(entriesBeginningWith(QStringLiteral("corvella-cover-")),
                 QStringList{QFileInfo(path).fileName()});
    }
    QCOMPARE(entriesOf(QDir::tempPath()), before);
}

void TestLeftovers::coverLeftovers_data()
{
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("the save's own cover without a name") << true;
    QTest::newRow("the save's own cover named") << false;
}

// Only the covers of processes that ended go: not one that a running process holds (its lock,
// or its id while it runs), nor anything named otherwise, nor what is no regular file.
void TestLeftovers::coverLeftovers()
{
    QFETCH(bool, unnamedFiles);
    const QDir temporary(QDir::tempPath());
    const pid_t gone = goneProcess();
    const QString ended = QStringLiteral("corvella-cover-%1-a1B2c3").arg(gone);
    const QString endedButLocked = QStringLiteral("corvella-cover-%1-d4E5f6").arg(gone);
    QVERIFY(writeBytes(temporary.filePath(ended), "ended"));
    QVERIFY(writeBytes(temporary.filePath(endedButLocked), "locked by another"));
    RunningProcess holder(temporary.filePath(endedButLocked));
    QVERIFY(holder.locked());
    RunningProcess running;
    QVERIFY(running.pid() > 0);
    const QString ofRunning = QStringLiteral("corvella-cover-%1-g7H8i9").arg(running.pid());
    QVERIFY(writeBytes(temporary.filePath(ofRunning), "running"));
    // A killed save's cover whose process id a later process took: last written long before
    // that process began.
    const QString ofEarlier = QStringLiteral("corvella-cover-%1-p6Q7r8").arg(running.pid());
    QVERIFY(writeBytes(temporary.filePath(ofEarlier), "earlier"));
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-2);
    {
        QFile earlier(temporary.filePath(ofEarlier));
        QVERIFY(earlier.open(QIODevice::ReadWrite));
        QVERIFY(earlier.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    const QStringList others = {
        QStringLiteral("corvella-cover-a1B2c3"),
        QStringLiteral("corvella-cover-%1-a1B2c").arg(gone),
        QStringLiteral("corvella-cover-%1x-a1B2c3").arg(gone),
        QStringLiteral("corvella-chapter-cover-%1-a1B2c3").arg(gone),
        QStringLiteral("notes-%1-a1B2c3.txt").arg(gone),
        // Another program's, named in the same form with a prefix of the same length.
        QStringLiteral("backup-of-song-%1-x9Y8z7").arg(gone),
        QStringLiteral("corvella-cover_%1-a1B2c3").arg(gone),
    };
    for (const QString &name : others)
        QVERIFY(writeBytes(temporary.filePath(name), name.toUtf8()));
    const QString folder = QStringLiteral("corvella-cover-%1-j0K1l2").arg(gone);
    QVERIFY(temporary.mkdir(folder));
    const QString link = QStringLiteral("corvella-cover-%1-m3N4o5").arg(gone);
    QVERIFY(QFile::link(temporary.filePath(others.first()), temporary.filePath(link)));
    const auto removeThem = qScopeGuard([&] {
        for (const QString &name :
             others + QStringList{endedButLocked, ofRunning, ofEarlier, link, ended})
            QFile::remove(temporary.filePath(name));
        temporary.rmdir(folder);
    });
    QStringList expected = entriesOf(temporary.path());
    expected.removeOne(ended);
    expected.removeOne(ofEarlier);

    auto track = std::make_shared<AudioFile>();
    track->File = inBook(QStringLiteral("01.mp3"));
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(16, 16), Qt::darkRed);
    track->SetFirstCoverImage(QImage::fromData(jpeg), jpeg);
    {
        FailingCalls calls(FailingCalls::Call::None);
        if (!unnamedFiles)
            calls.withoutUnnamedFiles();
        SaveFileOps::TemporaryFile cover;
        cover.take(SaveFileOps::writeCoverFile(*track, false));
    }

    QCOMPARE(entriesOf(temporary.path()), expected);
    for (const QString &name : others)
        QCOMPARE(readFile(temporary.filePath(name)), name.toUtf8());
    QCOMPARE(readFile(temporary.filePath(ofRunning)), QByteArray("running"));
    QCOMPARE(readFile(temporary.filePath(endedButLocked)), QByteArray("locked by another"));
}

// A named cover is locked while it lives, so that another save's sweep leaves it: a second open of
// it is refused the lock.
void TestLeftovers::namedCoverIsLockedWhileItLives()
{
    auto track = std::make_shared<AudioFile>();
    track->File = inBook(QStringLiteral("01.mp3"));
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(16, 16), Qt::darkCyan);
    track->SetFirstCoverImage(QImage::fromData(jpeg), jpeg);
    QString path;
    {
        FailingCalls noUnnamedFiles(FailingCalls::Call::None);
        noUnnamedFiles.withoutUnnamedFiles();
        SaveFileOps::TemporaryFile cover;
        path = SaveFileOps::writeCoverFile(*track, false);
        cover.take(path);
        QVERIFY(QFileInfo(path).fileName().startsWith(
            QStringLiteral("corvella-cover-%1-").arg(::getpid())));
        const int again = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(again >= 0);
        const int locked = ::flock(again, LOCK_EX | LOCK_NB);
        const int error = errno;
        ::close(again);
        QCOMPARE(locked, -1);
        QCOMPARE(error, EWOULDBLOCK);
    }
    QVERIFY(!QFileInfo::exists(path));
}

CORVELLA_TEST_CORE_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
