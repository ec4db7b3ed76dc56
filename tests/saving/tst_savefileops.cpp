// The file operations of a save without a window: renames and moves within and across file
// systems that never replace, the cover file, its move after the MP3 files, the information page,
// and whole writes that a full disk or a symbolic link cannot turn into a half-written file.

#include "foundation/folderitemextensions.h"
#include "foundation/runtimeexception.h"
#include "model/audiofile.h"
#include "model/bookfiles.h"
#include "saving/savefileops.h"
#include "support/failingcalls.h"
#include "support/filesizelimit.h"
#include "support/mp3synth.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TestHelpers::entriesOf;
using TestHelpers::onOtherFileSystems;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace {

// Builds a 24 by 24 PNG in memory to serve as a cover that is not JPEG. The save then has to
// encode it, and its bytes can never pass isJpeg.
QByteArray pngBytes()
{
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// Looks only at the leading signature bytes. A buffer can pass this check and still fail to
// decode, so the tests that need a real picture also decode it.
bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xff\xd8\xff");
}

// A JPEG of noise, larger than Qt's write buffer for a side of a hundred pixels or more.
QByteArray noiseJpeg(int side)
{
    // The picture is made square and opaque. Its pixel count is side times side, so a side of 200
    // gives 40000 random pixels.
    QImage picture(side, side, QImage::Format_RGB32);
    // A fixed seed makes every run draw the same noise. Each run therefore writes the same JPEG
    // bytes, and a failure can be reproduced.
    QRandomGenerator noise(3);
    for (int y = 0; y < side; ++y) {
        // Every pixel gets a random colour, with the top byte forced on. Random pixels give JPEG
        // little to compress, which is what keeps the encoded file large.
        for (int x = 0; x < side; ++x)
            picture.setPixel(x, y, noise.generate() | 0xFF000000u);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return jpeg;
}

} // namespace

// Each test function, and each data row, gets a fresh temporary root holding two folders. "book"
// is where a track's files lie, and "target" is where a save may move them. Both are removed after
// the run.
class TestSaveFileOps : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;

    // Path helpers only build names under the root. They create nothing, so a test that needs a
    // file must write it itself.
    QString book() const { return m_root->filePath(QStringLiteral("book")); }
    QString target() const { return m_root->filePath(QStringLiteral("target")); }
    QString inBook(const QString &name) const { return QDir(book()).filePath(name); }
    QString inTarget(const QString &name) const { return QDir(target()).filePath(name); }

    // The track names 01.mp3 in the book folder but does not write it. Tests that read the audio,
    // such as killedSaveLeavesNoCoverCopy, write it first. The album "Das Buch" is what
    // informationPage looks for in the page. An empty cover leaves the track without one, and that
    // is the "no cover" row of coverFile.
    std::shared_ptr<AudioFile> trackWithCover(const QByteArray &cover)
    {
        auto track = std::make_shared<AudioFile>();
        track->File = inBook(QStringLiteral("01.mp3"));
        track->Album = QStringLiteral("Das Buch");
        if (!cover.isEmpty())
            track->SetFirstCoverImage(QImage::fromData(cover), cover);
        return track;
    }

private Q_SLOTS:
    void init();
    void cleanup();

    void renameInFolder_data();
    void renameInFolder();
    void renameRefusesOtherFolders_data();
    void renameRefusesOtherFolders();
    void moveIntoTargetFolder_data();
    void moveIntoTargetFolder();
    void moveIntoTargetFolderAcrossFileSystems();
    void moveWithinFileSystem();
    void moveNeverReplaces_data();
    void moveNeverReplaces();
    void moveIntoItsOwnFolder();
    void moveAcrossFileSystems();
    void moveKilledMidwayLeavesNothing();
    void moveOntoFileSystemWithoutPermissions_data();
    void moveOntoFileSystemWithoutPermissions();
    void coverFile_data();
    void coverFile();
    void coverFileBesideRefusesLink();
    void coverFileOnFullDiskKeepsOld();
    void killedSaveLeavesNoCoverCopy_data();
    void killedSaveLeavesNoCoverCopy();
    void coverJpegWhereTheFilesLie_data();
    void coverJpegWhereTheFilesLie();
    void failureLeavesFilesWhole_data();
    void failureLeavesFilesWhole();
    void informationPage_data();
    void informationPage();
    void writeWholeRefusesSymbolicLink();
    void fullDiskKeepsCoverAndPage_data();
    void fullDiskKeepsCoverAndPage();
    void temporaryFileIsRemoved();
    void moveAcrossSyncsTheFolderFirst_data();
    void moveAcrossSyncsTheFolderFirst();
};

// QtTest runs this before every row, so no test sees the files of another. The QVERIFYs stop a row
// at once when the folders cannot be made.
void TestSaveFileOps::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(book()));
    QVERIFY(QDir().mkpath(target()));
}

// Destroying the QTemporaryDir removes the whole root with every file a row left behind.
void TestSaveFileOps::cleanup()
{
    m_root.reset();
}

// Each row names the target name, what occupies it beforehand, and whether a rename is expected.
// "letter case only" expects a real rename of a.mp3 to A.mp3. "taken by another case of it" first
// writes A.mp3 beside a.mp3, which a case-sensitive file system allows, and must then be refused.
void TestSaveFileOps::renameInFolder_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("occupant"); // what bears the new name before: "", file, link, folder
    QTest::addColumn<bool>("renamed");
    QTest::newRow("free name") << "02 - Kapitel.mp3"
                               << "" << true;
    // Renaming to the name a file already has is not an error. The call returns the old path, and
    // the file stays where it was.
    QTest::newRow("its own name") << "a.mp3"
                                  << "" << false;
    QTest::newRow("letter case only") << "A.mp3"
                                      << "" << true;
    QTest::newRow("taken by a file") << "b.mp3"
                                     << "file" << false;
    QTest::newRow("taken by another case of it") << "A.mp3"
                                                 << "file" << false;
    QTest::newRow("taken by a dangling link") << "b.mp3"
                                              << "link" << false;
    QTest::newRow("taken by a folder") << "b.mp3"
                                       << "folder" << false;
}

// Covers both outcomes. Any occupant leads to NameTaken with both files untouched. A free name
// returns the new path, or the old one when the name is unchanged.
void TestSaveFileOps::renameInFolder()
{
    QFETCH(QString, newName);
    QFETCH(QString, occupant);
    QFETCH(bool, renamed);
    const QString file = inBook(QStringLiteral("a.mp3"));
    const QString there = inBook(newName);
    QVERIFY(writeBytes(file, "chapter"));
    // The occupant is created before the rename. A dangling link points at a file that does not
    // exist, so a check that only asks whether the target exists would miss it.
    if (occupant == QLatin1String("file"))
        QVERIFY(writeBytes(there, "the user's own"));
    else if (occupant == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("nowhere.mp3"), there));
    else if (occupant == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(there));

    // After a refusal, both sides are checked. The source still holds "chapter", and the occupant
    // keeps its content, stays a link, or stays a folder, so nothing was replaced.
    if (!occupant.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(SaveFileOps::NameTaken,
                                 SaveFileOps::renameInFolder(file, newName));
        QCOMPARE(readFile(file), QByteArray("chapter"));
        if (occupant == QLatin1String("file"))
            QCOMPARE(readFile(there), QByteArray("the user's own"));
        if (occupant == QLatin1String("link"))
            QVERIFY(QFileInfo(there).isSymLink());
        if (occupant == QLatin1String("folder"))
            QVERIFY(QFileInfo(there).isDir());
        return;
    }
    // For "its own name" the entries end up as just a.mp3. For "letter case only" they are just
    // A.mp3, which shows that no second copy was left under the old name.
    const QString result = SaveFileOps::renameInFolder(file, newName);
    QCOMPARE(result, renamed ? there : file);
    QCOMPARE(readFile(result), QByteArray("chapter"));
    QCOMPARE(entriesOf(book()), QStringList{newName});
}

// Every row would either leave the book folder or name no file at all. "../a.mp3", for example,
// would land in the root beside "book" and "target".
void TestSaveFileOps::renameRefusesOtherFolders_data()
{
    QTest::addColumn<QString>("newName");
    QTest::newRow("into a sub-folder") << "sub/a.mp3";
    QTest::newRow("into the parent") << "../a.mp3";
    QTest::newRow("the parent itself") << "..";
    QTest::newRow("empty") << "";
}

// A name is one path component: a mask filled with a slash must not move the file elsewhere.
void TestSaveFileOps::renameRefusesOtherFolders()
{
    QFETCH(QString, newName);
    const QString file = inBook(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(file, "chapter"));
    QVERIFY(QDir().mkpath(inBook(QStringLiteral("sub"))));

    // The test asks only for some RuntimeException. It does not require NameTaken, because the
    // name is refused for its form, not because something occupies it.
    QVERIFY_THROWS_EXCEPTION(RuntimeException, SaveFileOps::renameInFolder(file, newName));
    QCOMPARE(readFile(file), QByteArray("chapter"));
    // Checks both places a slash could have sent the file: the sub-folder and the root. The root
    // must still list only the two folders.
    QCOMPARE(entriesOf(inBook(QStringLiteral("sub"))), QStringList());
    QCOMPARE(entriesOf(m_root->path()), QStringList({"book", "target"}));
}

// "same" reaches the book folder through a link named "alias". "nofolder" points at a folder that
// was never created.
void TestSaveFileOps::moveIntoTargetFolder_data()
{
    QTest::addColumn<QString>("occupant"); // "", file, link, nofolder, same
    QTest::newRow("free") << "";
    QTest::newRow("name taken by a file") << "file";
    QTest::newRow("name taken by a dangling link") << "link";
    QTest::newRow("folder gone") << "nofolder";
    QTest::newRow("its own folder through a link") << "same";
}

// Covers the throwing form of the move. A taken name raises NameTaken, and a missing folder raises
// FolderItemException with an error number instead.
void TestSaveFileOps::moveIntoTargetFolder()
{
    QFETCH(QString, occupant);
    const QString file = inBook(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(file, "chapter"));
    const QString there = inTarget(QStringLiteral("a.mp3"));
    QString folder = target();
    if (occupant == QLatin1String("file"))
        QVERIFY(writeBytes(there, "the user's own"));
    else if (occupant == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("nowhere.mp3"), there));
    else if (occupant == QLatin1String("nofolder"))
        folder = inTarget(QStringLiteral("gone"));
    else if (occupant == QLatin1String("same")) {
        folder = m_root->filePath(QStringLiteral("alias"));
        QVERIFY(QFile::link(book(), folder));
    }

    // A free name moves the file and returns the target path. A folder that is the book's own,
    // reached through the link, returns the original path and leaves the file in place.
    if (occupant.isEmpty() || occupant == QLatin1String("same")) {
        const QString moved = SaveFileOps::moveIntoTargetFolder(file, folder);
        QCOMPARE(moved, occupant.isEmpty() ? there : file);
        QCOMPARE(readFile(moved), QByteArray("chapter"));
        // The file exists afterwards only in the "same" row. In the free row it must be gone from
        // the book folder.
        QCOMPARE(QFile::exists(file), !occupant.isEmpty());
        return;
    }
    // A folder that went away must not pass silently. The error code must be
    // DestinationDoesNotExist, and no other failure counts.
    if (occupant == QLatin1String("nofolder")) {
        try {
            SaveFileOps::moveIntoTargetFolder(file, folder);
            QFAIL("a folder that went away was not noticed");
        } catch (const FolderItemExtensions::FolderItemException &e) {
            QCOMPARE(e.ErrorNumber(), int(FolderItemExtensions::DestinationDoesNotExist));
        }
    } else {
        QVERIFY_THROWS_EXCEPTION(SaveFileOps::NameTaken,
                                 SaveFileOps::moveIntoTargetFolder(file, folder));
    }
    // Whichever way the move failed, the source keeps its bytes. A file or link that already had
    // the name stays as it was.
    QCOMPARE(readFile(file), QByteArray("chapter"));
    if (occupant == QLatin1String("file"))
        QCOMPARE(readFile(there), QByteArray("the user's own"));
    if (occupant == QLatin1String("link"))
        QVERIFY(QFileInfo(there).isSymLink());
}

// /dev/shm is used as a second file system when it is one. The test skips when the directory
// cannot be made or shares a file system with the book folder.
void TestSaveFileOps::moveIntoTargetFolderAcrossFileSystems()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/corvella-savefileops-XXXXXX"));
    if (!other.isValid() || !onOtherFileSystems(book(), other.path()))
        QSKIP("No second file system to move to.");

    const QString file = inBook(QStringLiteral("a.mp3"));
    // 200000 bytes, with the byte at each index set to that index times 11 and wrapped. A
    // truncated or shifted copy therefore differs from the source.
    QByteArray content(200000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 11);
    QVERIFY(writeBytes(file, content));
    // Across file systems the move has to copy. It returns the new path, and the source must be
    // gone afterwards.
    const QString moved = SaveFileOps::moveIntoTargetFolder(file, other.path());
    QCOMPARE(moved, QDir(other.path()).filePath(QStringLiteral("a.mp3")));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(readFile(moved), content);

    // The name taken over there: the second file stays where it is, the first as it was.
    QVERIFY(writeBytes(file, "second"));
    // A second file under the same name must not overwrite the first copy. Over there, only a.mp3
    // may be listed, so no temporary copy from the failed attempt is left.
    QVERIFY_THROWS_EXCEPTION(SaveFileOps::NameTaken,
                             SaveFileOps::moveIntoTargetFolder(file, other.path()));
    QCOMPARE(readFile(file), QByteArray("second"));
    QCOMPARE(readFile(moved), content);
    QCOMPARE(entriesOf(other.path()), QStringList{QStringLiteral("a.mp3")});
}

// The non-throwing form returns 0 on success and hands the new path back through its third
// argument.
void TestSaveFileOps::moveWithinFileSystem()
{
    const QString file = inBook(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(file, "chapter"));
    QString moved;
    QCOMPARE(SaveFileOps::moveIntoFolder(file, target(), moved), 0);
    QCOMPARE(moved, inTarget(QStringLiteral("a.mp3")));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(readFile(moved), QByteArray("chapter"));
}

void TestSaveFileOps::moveNeverReplaces_data()
{
    QTest::addColumn<QString>("occupant");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("dangling symbolic link") << QStringLiteral("link");
    QTest::newRow("missing folder") << QStringLiteral("nofolder");
}

void TestSaveFileOps::moveNeverReplaces()
{
    QFETCH(QString, occupant);
    const QString file = inBook(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(file, "chapter"));
    const QString there = inTarget(QStringLiteral("a.mp3"));
    QString folder = target();
    // Both a file and a dangling link make the name count as taken (EEXIST). A missing folder
    // gives ENOENT instead.
    int expected = EEXIST;
    if (occupant == QLatin1String("file"))
        QVERIFY(writeBytes(there, "the user's own"));
    else if (occupant == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("nowhere.mp3"), there));
    else {
        folder = inTarget(QStringLiteral("gone"));
        expected = ENOENT;
    }
    // The sentinel shows that a failed move leaves the out parameter alone, so a caller cannot
    // mistake it for a new path.
    QString moved = QStringLiteral("unchanged");
    QCOMPARE(SaveFileOps::moveIntoFolder(file, folder, moved), expected);
    QCOMPARE(moved, QStringLiteral("unchanged"));
    QCOMPARE(readFile(file), QByteArray("chapter"));
    if (occupant == QLatin1String("file"))
        QCOMPARE(readFile(there), QByteArray("the user's own"));
    if (occupant == QLatin1String("link"))
        QVERIFY(QFileInfo(there).isSymLink());
}

// Moving into the same folder reached through a link counts as success. The returned path stays
// the original, not one under "alias".
void TestSaveFileOps::moveIntoItsOwnFolder()
{
    const QString file = inBook(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(file, "chapter"));
    // The same folder reached through a link.
    const QString alias = m_root->filePath(QStringLiteral("alias"));
    QVERIFY(QFile::link(book(), alias));
    QString moved;
    QCOMPARE(SaveFileOps::moveIntoFolder(file, alias, moved), 0);
    QCOMPARE(moved, file);
    QCOMPARE(readFile(file), QByteArray("chapter"));
}

// Like the throwing test, but it also checks that the copy keeps the source's permission bits. It
// also checks that a refused second move returns EEXIST.
void TestSaveFileOps::moveAcrossFileSystems()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/corvella-saving-XXXXXX"));
    if (!other.isValid() || !onOtherFileSystems(book(), other.path()))
        QSKIP("No second file system to move to.");

    const QString file = inBook(QStringLiteral("a.mp3"));
    QByteArray content(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    QVERIFY(writeBytes(file, content));
    // Owner read and write plus group read give a mode the target's default would not make. If
    // they arrive, the move copied them.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QString moved;
    QCOMPARE(SaveFileOps::moveIntoFolder(file, other.path(), moved), 0);
    QCOMPARE(moved, QDir(other.path()).filePath(QStringLiteral("a.mp3")));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(readFile(moved), content);
    // The mask keeps Qt's owner, group and other bits and drops its "user" bits, which describe
    // the current process rather than the file. Owner read (0x4000), owner write (0x2000) and
    // group read (0x0040) together must read 0x6040.
    QCOMPARE(QFile::permissions(moved) & 0x7077,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QCOMPARE(entriesOf(other.path()), QStringList{QStringLiteral("a.mp3")});

    // A name taken over there: nothing moves, nothing is left behind.
    const QString second = inBook(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(second, "second"));
    // The return code must be EEXIST, and the first copy over there must keep all 300000 bytes.
    QCOMPARE(SaveFileOps::moveIntoFolder(second, other.path(), moved), EEXIST);
    QCOMPARE(readFile(second), QByteArray("second"));
    QCOMPARE(readFile(QDir(other.path()).filePath(QStringLiteral("a.mp3"))), content);
    QCOMPARE(entriesOf(other.path()), QStringList{QStringLiteral("a.mp3")});
}

// A move to another file system that dies in the middle of its copy (here the file size limit
// kills it) leaves the source whole and nothing half-copied over there.
void TestSaveFileOps::moveKilledMidwayLeavesNothing()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/corvella-saving-XXXXXX"));
    if (!other.isValid() || !onOtherFileSystems(book(), other.path()))
        QSKIP("No second file system to move to.");

    const QString file = inBook(QStringLiteral("a.mp3"));
    // 600000 bytes, so the limit set in the child, half of that or 300000, is crossed in the
    // middle of the copy.
    QByteArray content(600000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 13);
    QVERIFY(writeBytes(file, content));
    // The kill happens in a forked child, so the signal ends the child and never the test runner.
    const pid_t child = ::fork();
    if (child == 0) {
        // The core size limit is set to zero, so the signal's default action leaves no core dump
        // behind.
        const struct rlimit noCore
        {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &noCore);
        // With the file size limit at 300000 bytes, any write past that point raises SIGXFSZ. That
        // ends the child while the copy is half done.
        const rlim_t half = rlim_t(content.size() / 2);
        const struct rlimit size
        {
            half, half
        };
        ::setrlimit(RLIMIT_FSIZE, &size);
        QString moved;
        // Were the move to finish without crossing the limit, the child would exit normally with
        // 0, and WIFSIGNALED below would fail.
        SaveFileOps::moveIntoFolder(file, other.path(), moved);
        ::_exit(0);
    }
    QVERIFY(child > 0);
    int status = 0;
    // waitpid is retried while a signal interrupts it. Any other error ends the loop with status
    // still 0.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The child must have died of SIGXFSZ and nothing else. That proves the copy really was
    // interrupted.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGXFSZ);
    QCOMPARE(readFile(file), content);
    // The other file system must be completely empty: no partial copy under its name or any other.
    QCOMPARE(entriesOf(other.path()), QStringList());
}

// Each row picks which permission call fails, and whether the file system can make a file without
// a name. It also says whether the move should still succeed. Only the I/O error rows stop it.
void TestSaveFileOps::moveOntoFileSystemWithoutPermissions_data()
{
    using Call = FailingCalls::Call;
    QTest::addColumn<FailingCalls::Call>("call");
    QTest::addColumn<bool>("unnamedFiles");
    QTest::addColumn<bool>("moves");
    QTest::newRow("no such call (FUSE), copy without a name")
        << Call::ChmodUnsupported << true << true;
    QTest::newRow("no such call (FUSE), named copy") << Call::ChmodUnsupported << false << true;
    QTest::newRow("mode refused (vfat), copy without a name") << Call::ChmodRefused << true << true;
    QTest::newRow("mode refused (vfat), named copy") << Call::ChmodRefused << false << true;
    QTest::newRow("input/output error") << Call::Chmod << true << false;
    QTest::newRow("input/output error, named copy") << Call::Chmod << false << false;
}

// FAT and exFAT cannot hold a file's permissions: the copy keeps those the file system gives, and
// the track arrives once. Any other failure to set them stops the move with the reason, in words,
// and leaves nothing over there.
void TestSaveFileOps::moveOntoFileSystemWithoutPermissions()
{
    QFETCH(FailingCalls::Call, call);
    QFETCH(bool, unnamedFiles);
    QFETCH(bool, moves);
    const QString file = inBook(QStringLiteral("1 - Book.mp3"));
    QByteArray content(150000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 5);
    QVERIFY(writeBytes(file, content));

    // The optional separates "the move returned nothing" from a returned path. Only the rows where
    // the move throws leave it empty.
    std::optional<QString> moved;
    QString message;
    {
        // The scope ends FailingCalls before the checks below. The injected failure must have
        // fired exactly once, which shows the permission step was reached.
        FailingCalls failing(call);
        // Marks this file so that its move into target, which lies on the same file system, goes
        // the copying way the rows name.
        failing.moveAcrossFileSystems(file);
        if (!unnamedFiles)
            failing.withoutUnnamedFiles();
        try {
            moved = SaveFileOps::moveIntoTargetFolder(file, target());
        } catch (const RuntimeException &e) {
            message = e.Message();
        }
        QCOMPARE(failing.failures(), 1);
    }

    // A tolerated permission failure still moves the track exactly once. The target holds it, and
    // the book folder is left empty.
    if (moves) {
        QCOMPARE(moved, std::optional<QString>(inTarget(QStringLiteral("1 - Book.mp3"))));
        QCOMPARE(readFile(*moved), content);
        QCOMPARE(entriesOf(target()), QStringList{QStringLiteral("1 - Book.mp3")});
        QCOMPARE(entriesOf(book()), QStringList());
        return;
    }
    QVERIFY(!moved);
    // The message begins by naming the file and the target in native form. It then gives the
    // reason in words: "permissions" and the system's text for EIO. It carries no bare "Code:".
    QVERIFY2(message.startsWith(QStringLiteral("Cannot move '1 - Book.mp3' to '%1'.")
                                    .arg(QDir::toNativeSeparators(target()))),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("permissions")), qPrintable(message));
    QVERIFY2(message.contains(qt_error_string(EIO)), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("Code:")), qPrintable(message));
    QCOMPARE(readFile(file), content);
    QCOMPARE(entriesOf(target()), QStringList());
}

// Columns give the cover bytes, whether the track names a file, and whether the cover goes beside
// that file or into a temporary file. The last column says whether anything is written.
void TestSaveFileOps::coverFile_data()
{
    QTest::addColumn<QByteArray>("cover");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("written");
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(16, 16));
    QTest::newRow("JPEG beside the file") << jpeg << true << true << true;
    QTest::newRow("JPEG in a temporary file") << jpeg << true << false << true;
    QTest::newRow("PNG encoded as JPEG") << pngBytes() << true << true << true;
    QTest::newRow("no cover") << QByteArray() << true << true << false;
    // A 1 by 1 picture is treated as no cover, so nothing is written and the old cover.jpg stays.
    QTest::newRow("the 1-pixel placeholder")
        << Mp3Synth::makeJpeg(QSize(1, 1)) << true << true << false;
    // With no file, there is nowhere for the cover to go, so the call returns an empty path.
    QTest::newRow("no file") << jpeg << false << true << false;
}

void TestSaveFileOps::coverFile()
{
    QFETCH(QByteArray, cover);
    QFETCH(bool, hasFile);
    QFETCH(bool, beside);
    QFETCH(bool, written);
    const std::shared_ptr<AudioFile> track = trackWithCover(cover);
    if (!hasFile)
        track->File.clear();
    // An older cover.jpg in the book folder shows which way the call went. Beside the file it is
    // replaced, and into a temporary file it is kept.
    QVERIFY(writeBytes(inBook(QStringLiteral("cover.jpg")), "old cover"));

    // Beside the file, the path returned is book/cover.jpg. Otherwise it is a temporary file, and
    // the TemporaryFile takes that file and removes it when the test ends.
    const QString path = SaveFileOps::writeCoverFile(*track, beside);
    SaveFileOps::TemporaryFile temporary;
    if (!beside)
        temporary.take(path);

    if (!written) {
        QVERIFY(path.isEmpty());
        QCOMPARE(readFile(inBook(QStringLiteral("cover.jpg"))), QByteArray("old cover"));
        return;
    }
    // The path equals book/cover.jpg exactly when beside is set.
    QCOMPARE(path == inBook(QStringLiteral("cover.jpg")), beside);
    const QByteArray bytes = readFile(path);
    QVERIFY(isJpeg(bytes));
    // A JPEG keeps its very bytes: encoding it again at every save would wear it down.
    if (isJpeg(cover))
        QCOMPARE(bytes, cover);
    else
        QVERIFY(!QImage::fromData(bytes).isNull());
    if (!beside)
        QCOMPARE(readFile(inBook(QStringLiteral("cover.jpg"))), QByteArray("old cover"));
    // The book folder lists only cover.jpg. No temporary or half-written file may remain there,
    // and 01.mp3 was never written.
    QCOMPARE(entriesOf(book()), QStringList{QStringLiteral("cover.jpg")});
}

// A cover.jpg that is a link to another file must be refused. The linked file keeps "precious",
// and the link stays a link.
void TestSaveFileOps::coverFileBesideRefusesLink()
{
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "precious"));
    QVERIFY(QFile::link(victim, inBook(QStringLiteral("cover.jpg"))));
    const std::shared_ptr<AudioFile> track = trackWithCover(Mp3Synth::makeJpeg(QSize(16, 16)));

    QVERIFY_THROWS_EXCEPTION(IOException, SaveFileOps::writeCoverFile(*track, true));
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QVERIFY(QFileInfo(inBook(QStringLiteral("cover.jpg"))).isSymLink());
}

// An 8-byte file size limit means the 32 by 32 JPEG cannot be written. The 3-byte "old" cover must
// survive, and no second entry may appear in the book folder.
void TestSaveFileOps::coverFileOnFullDiskKeepsOld()
{
    const std::shared_ptr<AudioFile> track = trackWithCover(Mp3Synth::makeJpeg(QSize(32, 32)));
    QVERIFY(writeBytes(inBook(QStringLiteral("cover.jpg")), "old"));
    {
        const FileSizeLimit full(8);
        QVERIFY(full.ok());
        QVERIFY_THROWS_EXCEPTION(IOException, SaveFileOps::writeCoverFile(*track, true));
    }
    QCOMPARE(readFile(inBook(QStringLiteral("cover.jpg"))), QByteArray("old"));
    QCOMPARE(entriesOf(book()), QStringList{QStringLiteral("cover.jpg")});
}

// The two rows cover the system making a file without a name, and the system only making named
// files.
void TestSaveFileOps::killedSaveLeavesNoCoverCopy_data()
{
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("a file without a name") << true;
    QTest::newRow("a named file where the system makes no other") << false;
}

// The cover for the tags of a save that is killed while its files are written: it takes no name
// in the temporary folder, so that no kill leaves a copy behind. Where the system makes no file
// without a name, the named one goes when the save ends.
void TestSaveFileOps::killedSaveLeavesNoCoverCopy()
{
    QFETCH(bool, unnamedFiles);
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(64, 64), Qt::darkBlue);
    const std::shared_ptr<AudioFile> track = trackWithCover(jpeg);
    QVERIFY(writeBytes(track->File, "audio"));
    // The temporary folder is listed before the save, so any name it leaves there shows up in the
    // comparison at the end.
    const QString temporaryFolder = QDir::tempPath();
    const QStringList before = entriesOf(temporaryFolder);
    if (unnamedFiles) {
        // The pipe lets the child report one byte, whether the cover read back right, before it
        // kills itself.
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(ready[0]);
            SaveFileOps::TemporaryFile cover;
            const QString path = SaveFileOps::writeCoverFile(*track, false);
            cover.take(path);
            // 'y' means the path handed out still leads to the full JPEG, though the file has no
            // name in the temporary folder.
            const char written = readFile(path) == jpeg ? 'y' : 'n';
            [[maybe_unused]] const auto told = ::write(ready[1], &written, 1);
            // Killed while the tags are written, as by kill -9.
            ::kill(::getpid(), SIGKILL);
            ::_exit(0);
        }
        ::close(ready[1]);
        // The parent closed its write end first. If the child dies before writing, the read
        // returns 0 instead of blocking, and the comparison with 1 fails.
        char written = 0;
        QCOMPARE(::read(ready[0], &written, 1), ssize_t(1));
        ::close(ready[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must end by SIGKILL, the way kill -9 would end it, so no destructor or cleanup
        // of its own ran.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(written, 'y');
    } else {
        // A FailingCalls with no failure only switches off files without a name, so the named path
        // is taken.
        FailingCalls failing(FailingCalls::Call::None);
        failing.withoutUnnamedFiles();
        {
            SaveFileOps::TemporaryFile cover;
            const QString path = SaveFileOps::writeCoverFile(*track, false);
            cover.take(path);
            // The named file lies in the temporary folder while the save lasts. The TemporaryFile
            // removes it when the scope ends.
            QCOMPARE(QFileInfo(path).path(), temporaryFolder);
            QCOMPARE(readFile(path), jpeg);
        }
    }
    // In both rows the temporary folder ends exactly as it began.
    QCOMPARE(entriesOf(temporaryFolder), before);
}

// Each case says where cover.jpg should go, and what already holds its name there.
void TestSaveFileOps::coverJpegWhereTheFilesLie_data()
{
    QTest::addColumn<QString>("case_"); // target, replace, beside, nofolder, link, folder
    QTest::newRow("into the target folder") << "target";
    QTest::newRow("replacing an older cover there") << "replace";
    QTest::newRow("beside the track's file") << "beside";
    QTest::newRow("target folder gone") << "nofolder";
    QTest::newRow("a link of that name there") << "link";
    QTest::newRow("a folder of that name there") << "folder";
}

// "cover.jpg" goes where the files lie after the save, written whole; a place that takes no file
// is found before anything is written, and an older cover elsewhere stays.
void TestSaveFileOps::coverJpegWhereTheFilesLie()
{
    QFETCH(QString, case_);
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(16, 16));
    const std::shared_ptr<AudioFile> track = trackWithCover(jpeg);
    // The book's own cover must survive every case except "beside", which writes into the book
    // folder.
    QVERIFY(writeBytes(inBook(QStringLiteral("cover.jpg")), "the book's own"));
    const QString there = inTarget(QStringLiteral("cover.jpg"));
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QString folder = target();
    if (case_ == QLatin1String("replace"))
        QVERIFY(writeBytes(there, "older"));
    else if (case_ == QLatin1String("beside"))
        folder.clear();
    else if (case_ == QLatin1String("nofolder"))
        folder = inTarget(QStringLiteral("gone"));
    else if (case_ == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(there));
    else if (case_ == QLatin1String("link")) {
        QVERIFY(writeBytes(victim, "precious"));
        QVERIFY(QFile::link(victim, there));
    }
    // The target is listed after setup, so the failing cases can show they added or removed
    // nothing.
    const QStringList targetEntries = entriesOf(target());

    // A link or folder under the name is refused by coverJpeg itself, before any byte is written,
    // and the target listing does not change.
    if (case_ == QLatin1String("link") || case_ == QLatin1String("folder")) {
        QVERIFY_THROWS_EXCEPTION(IOException, SaveFileOps::coverJpeg(*track, folder));
        if (case_ == QLatin1String("link")) {
            QCOMPARE(readFile(victim), QByteArray("precious"));
            QVERIFY(QFileInfo(there).isSymLink());
        }
        QCOMPARE(entriesOf(target()), targetEntries);
        QCOMPARE(readFile(inBook(QStringLiteral("cover.jpg"))), QByteArray("the book's own"));
        return;
    }
    // coverJpeg only decides the path and the bytes. writeCoverJpeg writes them, and the JPEG
    // bytes are kept unchanged.
    const SaveFileOps::CoverJpeg cover = SaveFileOps::coverJpeg(*track, folder);
    QVERIFY(cover.bytes == jpeg);
    // A missing target folder passes the first step but fails at the write, and still leaves the
    // target as it was.
    if (case_ == QLatin1String("nofolder")) {
        QVERIFY_THROWS_EXCEPTION(RuntimeException, SaveFileOps::writeCoverJpeg(cover));
        QCOMPARE(entriesOf(target()), targetEntries);
        return;
    }
    SaveFileOps::writeCoverJpeg(cover);
    // An empty folder means beside the track, so book/cover.jpg is replaced and the target stays
    // empty.
    if (case_ == QLatin1String("beside")) {
        QCOMPARE(cover.path, inBook(QStringLiteral("cover.jpg")));
        QCOMPARE(readFile(cover.path), jpeg);
        QCOMPARE(entriesOf(target()), QStringList());
        return;
    }
    // The target receives exactly one cover.jpg holding the JPEG. The book's own cover stays
    // untouched.
    QCOMPARE(cover.path, there);
    QCOMPARE(readFile(there), jpeg);
    QCOMPARE(entriesOf(target()), QStringList{QStringLiteral("cover.jpg")});
    QCOMPARE(readFile(inBook(QStringLiteral("cover.jpg"))), QByteArray("the book's own"));
}

void TestSaveFileOps::failureLeavesFilesWhole_data()
{
    // "move across", "move across, named copy", "cover.jpg", "temporary cover"
    QTest::addColumn<QString>("layer");
    QTest::addColumn<FailingCalls::Call>("call");
    // A limit of 1000 bytes lets the 200000-byte audio copy start and then fail. A limit of 8
    // bytes stops even a small cover.
    QTest::addColumn<int>("fullAfter"); // the bytes a file may hold; -1: no limit
    // A large cover meets the full disk at the write, a small one only at the flush.
    QTest::addColumn<bool>("largeCover");
    using Call = FailingCalls::Call;
    // The move onto another file system copies the file, and removes it only once the copy
    // stands whole in the target folder.
    const QString across = QStringLiteral("move across");
    QTest::newRow("move across: no failure") << across << Call::None << -1 << false;
    QTest::newRow("move across: write fails after 1000 bytes")
        << across << Call::None << 1000 << false;
    QTest::newRow("move across: fsync") << across << Call::Fsync << -1 << false;
    QTest::newRow("move across: close") << across << Call::Close << -1 << false;
    QTest::newRow("move across: short read") << across << Call::ShortRead << -1 << false;
    QTest::newRow("move across: naming the copy") << across << Call::Rename << -1 << false;
    // Where the file system makes no file without a name, the copy has a hidden one at first.
    const QString named = QStringLiteral("move across, named copy");
    QTest::newRow("named copy: no failure") << named << Call::None << -1 << false;
    QTest::newRow("named copy: write fails after 1000 bytes")
        << named << Call::None << 1000 << false;
    QTest::newRow("named copy: fsync") << named << Call::Fsync << -1 << false;
    QTest::newRow("named copy: close") << named << Call::Close << -1 << false;
    QTest::newRow("named copy: short read") << named << Call::ShortRead << -1 << false;
    QTest::newRow("named copy: rename") << named << Call::Rename << -1 << false;
    // "cover.jpg" written whole into the target folder, over an older one.
    const QString cover = QStringLiteral("cover.jpg");
    QTest::newRow("cover.jpg: no failure") << cover << Call::None << -1 << false;
    QTest::newRow("cover.jpg: write fails after 8 bytes") << cover << Call::None << 8 << false;
    // The noise JPEG of side 200 is larger than Qt's write buffer, so the full disk shows at the
    // write itself rather than only at the flush.
    QTest::newRow("cover.jpg: write fails after 8 bytes, large cover")
        << cover << Call::None << 8 << true;
    QTest::newRow("cover.jpg: fsync") << cover << Call::Fsync << -1 << false;
    // The cover for the tag layer, in a temporary file.
    const QString temporary = QStringLiteral("temporary cover");
    QTest::newRow("temporary cover: no failure") << temporary << Call::None << -1 << false;
    QTest::newRow("temporary cover: write fails after 8 bytes")
        << temporary << Call::None << 8 << false;
    QTest::newRow("temporary cover: write fails after 8 bytes, large cover")
        << temporary << Call::None << 8 << true;
}

// Whichever step fails, the operation is an error, the files it started from stay whole where
// they were, and nothing is left behind: no copy, no half cover, no temporary file.
void TestSaveFileOps::failureLeavesFilesWhole()
{
    QFETCH(QString, layer);
    QFETCH(FailingCalls::Call, call);
    QFETCH(int, fullAfter);
    QFETCH(bool, largeCover);
    // A row fails when a call is made to fail or a size limit is set. The "no failure" rows run
    // the same setup and must succeed.
    const bool fails = call != FailingCalls::Call::None || fullAfter >= 0;
    const QString temporaryFolder = QDir::tempPath();
    // The name carries an en dash and an umlaut, so the path has to pass through its encoding both
    // ways intact.
    const QString mp3 = inBook(QStringLiteral("Kapitel – ü.mp3"));
    const QString cover = inBook(QStringLiteral("cover.jpg"));
    QByteArray audio(200000, Qt::Uninitialized);
    // The second term shifts the pattern a little every few hundred bytes. Blocks 256 bytes apart
    // therefore differ, and a copy placed at the wrong offset cannot pass.
    for (qsizetype i = 0; i < audio.size(); ++i)
        audio[i] = char(i * 7 + i / 251);
    const QByteArray jpeg =
        largeCover ? noiseJpeg(200) : Mp3Synth::makeJpeg(QSize(48, 48), Qt::darkGreen);
    QVERIFY(isJpeg(jpeg));
    QVERIFY(writeBytes(mp3, audio));
    QVERIFY(writeBytes(cover, jpeg));
    // An older cover in the target proves that a failed cover.jpg write does not truncate or
    // replace what was there.
    QVERIFY(writeBytes(inTarget(QStringLiteral("cover.jpg")), "older cover"));
    const std::shared_ptr<AudioFile> track = trackWithCover(jpeg);
    // The track is pointed at the audio file written above instead of the unwritten 01.mp3.
    track->File = mp3;
    const QStringList bookEntries = entriesOf(book());
    const QStringList targetEntries = entriesOf(target());
    const QStringList temporaryEntries = entriesOf(temporaryFolder);

    QString temporaryCover;
    std::function<void()> operation;
    // The lambda captures by reference, so the temporary cover's path, set inside it, is visible
    // after the call.
    if (layer.startsWith(QLatin1String("move across")))
        operation = [&] { SaveFileOps::moveIntoTargetFolder(mp3, target()); };
    else if (layer == QLatin1String("cover.jpg"))
        operation = [&] { SaveFileOps::writeCoverJpeg(SaveFileOps::coverJpeg(*track, target())); };
    else
        operation = [&] { temporaryCover = SaveFileOps::writeCoverFile(*track, false); };
    // Declared outside the inner scope, so the temporary cover outlives the failures and the limit
    // and is still readable in the checks below.
    SaveFileOps::TemporaryFile removeCover;
    {
        FailingCalls failing(call);
        failing.moveAcrossFileSystems(mp3);
        if (layer == QLatin1String("move across, named copy"))
            failing.withoutUnnamedFiles();
        // The size limit is optional and ends with the scope, before any check writes or reads.
        std::optional<FileSizeLimit> full;
        if (fullAfter >= 0) {
            full.emplace(rlim_t(fullAfter));
            QVERIFY(full->ok());
        }
        if (fails)
            QVERIFY_THROWS_EXCEPTION(RuntimeException, operation());
        else
            operation();
        removeCover.take(temporaryCover);
        // Failures are counted exactly when a call was chosen. That confirms the fault hit the
        // path under test and was not bypassed.
        QCOMPARE(failing.failures() > 0, call != FailingCalls::Call::None);
    }

    if (!fails) {
        // The fault-free run shows that the faults above hit the path meant.
        if (layer.startsWith(QLatin1String("move across"))) {
            QVERIFY(!QFileInfo::exists(mp3));
            QCOMPARE(readFile(inTarget(QStringLiteral("Kapitel – ü.mp3"))), audio);
        } else if (layer == QLatin1String("cover.jpg")) {
            QCOMPARE(readFile(cover), jpeg);
            QCOMPARE(readFile(inTarget(QStringLiteral("cover.jpg"))), jpeg);
        } else {
            // It has no name in the temporary folder, and its path leads to the cover.
            QCOMPARE(entriesOf(temporaryFolder), temporaryEntries);
            QCOMPARE(readFile(temporaryCover), jpeg);
        }
        return;
    }
    // On failure, no temporary cover path is handed out. Every starting file keeps its bytes, and
    // the three folders list what they listed before.
    QVERIFY(temporaryCover.isEmpty());
    QCOMPARE(readFile(mp3), audio);
    QCOMPARE(readFile(cover), jpeg);
    QCOMPARE(readFile(inTarget(QStringLiteral("cover.jpg"))), QByteArray("older cover"));
    QCOMPARE(entriesOf(book()), bookEntries);
    QCOMPARE(entriesOf(target()), targetEntries);
    QCOMPARE(entriesOf(temporaryFolder), temporaryEntries);
}

// Columns give whether the page goes to the target or beside the track, whether a link holds its
// name, and whether the disk is full.
void TestSaveFileOps::informationPage_data()
{
    QTest::addColumn<bool>("toTarget");
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("full");
    QTest::newRow("beside the track's file") << false << false << false;
    QTest::newRow("into the target folder") << true << false << false;
    QTest::newRow("a link of that name is refused") << false << true << false;
    QTest::newRow("a full disk keeps the older page") << true << false << true;
}

void TestSaveFileOps::informationPage()
{
    QFETCH(bool, toTarget);
    QFETCH(bool, link);
    QFETCH(bool, full);
    const std::shared_ptr<AudioFile> track = trackWithCover(Mp3Synth::makeJpeg(QSize(16, 16)));
    const QString page =
        toTarget ? inTarget(QStringLiteral("index.html")) : inBook(QStringLiteral("index.html"));
    // An empty folder writes the page beside the track's file in the book folder.
    const QString folder = toTarget ? target() : QString();
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    if (link) {
        QVERIFY(writeBytes(victim, "precious"));
        QVERIFY(QFile::link(victim, page));
    }
    if (full)
        QVERIFY(writeBytes(page, "older"));

    if (link) {
        // The page must not be written through a link. The linked file keeps "precious", and the
        // name stays a link.
        QVERIFY_THROWS_EXCEPTION(IOException, SaveFileOps::writeInformationPage(track, folder));
        QCOMPARE(readFile(victim), QByteArray("precious"));
        QVERIFY(QFileInfo(page).isSymLink());
        return;
    }
    if (full) {
        {
            // The 8-byte limit stops the page. The older page must survive, and it must be the
            // only entry in the target.
            const FileSizeLimit limit(8);
            QVERIFY(limit.ok());
            QVERIFY_THROWS_EXCEPTION(RuntimeException,
                                     SaveFileOps::writeInformationPage(track, folder));
        }
        QCOMPARE(readFile(page), QByteArray("older"));
        QCOMPARE(entriesOf(target()), QStringList{QStringLiteral("index.html")});
        return;
    }
    SaveFileOps::writeInformationPage(track, folder);
    QVERIFY(readFile(page).contains("Das Buch"));
    // Nothing without a track.
    SaveFileOps::writeInformationPage(nullptr, m_root->path());
    QVERIFY(!QFile::exists(m_root->filePath(QStringLiteral("index.html"))));
}

void TestSaveFileOps::writeWholeRefusesSymbolicLink()
{
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "precious"));
    const QString link = inBook(QStringLiteral("cover.jpg"));
    QVERIFY(QFile::link(victim, link));
    // The link is refused with IOException. Neither its target nor the link itself changes.
    QVERIFY_THROWS_EXCEPTION(IOException, SaveFileOps::writeWhole(link, "picture"));
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QVERIFY(QFileInfo(link).isSymLink());

    const QString plain = inTarget(QStringLiteral("cover.jpg"));
    QVERIFY(writeBytes(plain, "old"));
    // A plain existing file is replaced with the new bytes in full.
    SaveFileOps::writeWhole(plain, "new");
    QCOMPARE(readFile(plain), QByteArray("new"));
}

void TestSaveFileOps::fullDiskKeepsCoverAndPage_data()
{
    QTest::addColumn<QString>("name");
    // Zero padding keeps both files within Qt's write buffer, so the error appears only at the
    // flush. 40000 bytes make the write itself fail.
    QTest::addColumn<int>("padding"); // bytes after the picture's end: a larger page too
    QTest::newRow("cover.jpg") << QStringLiteral("cover.jpg") << 0;
    QTest::newRow("index.html") << QStringLiteral("index.html") << 0;
    QTest::newRow("cover.jpg, beyond Qt's write buffer") << QStringLiteral("cover.jpg") << 40000;
    QTest::newRow("index.html, beyond Qt's write buffer") << QStringLiteral("index.html") << 40000;
}

// A small file sits in Qt's write buffer, where a failed write shows only at the flush. The
// message names the system's reason, not "Unknown error".
void TestSaveFileOps::fullDiskKeepsCoverAndPage()
{
    QFETCH(QString, name);
    QFETCH(int, padding);
    const QString path = inTarget(name);
    QVERIFY(writeBytes(path, "old"));
    auto track = std::make_shared<AudioFile>();
    track->Album = QStringLiteral("Neues Buch");
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(16, 16)) + QByteArray(padding, '\0');
    track->SetFirstCoverImage(QImage::fromData(jpeg), jpeg);
    QString message;
    {
        // Only IOException is caught. Any other exception escapes and fails the row, and a missing
        // throw leaves the message empty.
        const FileSizeLimit full(8);
        QVERIFY(full.ok());
        try {
            if (name == QStringLiteral("cover.jpg"))
                SaveFileOps::writeWhole(path, jpeg);
            else
                Helpers::WriteAudiobookInfoFile(track, target());
        } catch (const IOException &e) {
            message = e.Message();
        }
    }
    // The message must contain the system's text for EFBIG, the error for writing past the file
    // size limit.
    QVERIFY2(message.contains(qt_error_string(EFBIG)), qPrintable(message));
    QCOMPARE(readFile(path), QByteArray("old"));
    // Hidden files are listed too, so a dot-named temporary file left by the failed write cannot
    // hide.
    QCOMPARE(QDir(target()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestSaveFileOps::temporaryFileIsRemoved()
{
    const QString file = m_root->filePath(QStringLiteral("cover-temp.jpg"));
    QVERIFY(writeBytes(file, "temp"));
    {
        SaveFileOps::TemporaryFile temporary;
        // Once it takes the path, the TemporaryFile owns the file and removes it when it goes out
        // of scope.
        temporary.take(file);
        QVERIFY(QFile::exists(file));
    }
    QVERIFY(!QFile::exists(file));
    // One that was never taken removes nothing.
    QVERIFY(writeBytes(file, "kept"));
    {
        // A default-constructed TemporaryFile has taken nothing, so its end must leave "kept" in
        // place.
        const SaveFileOps::TemporaryFile temporary;
    }
    QCOMPARE(readFile(file), QByteArray("kept"));
}

void TestSaveFileOps::moveAcrossSyncsTheFolderFirst_data()
{
    // Runs the ordering check both with a copy that has no name and with a named copy.
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("copy without a name") << true;
    QTest::newRow("named copy") << false;
}

// A move to another file system removes the source only once the copy's name is on the disk:
// the target folder is synced after the copy took its name and before the source goes, so that
// a power cut cannot lose both.
void TestSaveFileOps::moveAcrossSyncsTheFolderFirst()
{
    QFETCH(bool, unnamedFiles);
    const QString file = inBook(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(file, QByteArray(100000, 'a')));
    const QString moved = inTarget(QStringLiteral("a.mp3"));
    // The recorded calls come as text lines, such as "unlink <path>" or "fsync <path>". The line
    // that gives the copy its name ends in " -> " followed by the target path.
    QStringList calls;
    {
        FailingCalls recording(FailingCalls::Call::None);
        recording.moveAcrossFileSystems(file);
        if (!unnamedFiles)
            recording.withoutUnnamedFiles();
        QCOMPARE(SaveFileOps::moveIntoTargetFolder(file, target()), moved);
        calls = recording.calls();
    }
    QCOMPARE(readFile(moved), QByteArray(100000, 'a'));
    // named is the first call that gives the copy its final name. removed is the unlink of the
    // source.
    const auto named = std::find_if(calls.cbegin(), calls.cend(), [&moved](const QString &call) {
        return call.endsWith(QStringLiteral(" -> ") + moved);
    });
    const auto removed = std::find(calls.cbegin(), calls.cend(), QStringLiteral("unlink ") + file);
    // If no call named the copy, named is the end and cannot come before removed. A missing unlink
    // fails the second condition.
    QVERIFY2(named < removed && removed != calls.cend(), qPrintable(calls.join(QLatin1Char('\n'))));
    // Between naming the copy and unlinking the source, there must be an fsync of the target
    // folder. The failure message prints the whole call list.
    QVERIFY2(std::find(named, removed, QStringLiteral("fsync ") + target()) != removed,
             qPrintable(calls.join(QLatin1Char('\n'))));
}

CORVELLA_TEST_CORE_MAIN(TestSaveFileOps)
#include "tst_savefileops.moc"
