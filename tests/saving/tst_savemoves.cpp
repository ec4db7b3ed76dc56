// The file operations of saving: moves within and across file systems, never replacing a file,
// and whole writes that a full disk or a symbolic link cannot turn into a half-written file.

#include "tst_saving.h"

#include "foundation/runtimeexception.h"
#include "model/bookfiles.h"
#include "saving/savefileops.h"
#include "support/filesizelimit.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// moveIntoFolder returns 0 on success and puts the new path into its out parameter; the source
// name is gone afterwards.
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

// Each row puts a different obstacle at the destination: an existing file, a link to a name that
// does not exist, or a destination folder that is absent.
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
    // A taken name, even one held only by a dangling link, is reported as EEXIST; a missing folder
    // as ENOENT.
    int expected = EEXIST;
    if (occupant == QLatin1String("file"))
        QVERIFY(writeBytes(there, "the user's own"));
    else if (occupant == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("nowhere.mp3"), there));
    else {
        folder = QDir(targetFolder()).filePath(QStringLiteral("gone"));
        expected = ENOENT;
    }
    // The placeholder value shows that a failed move leaves the out parameter as it was.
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
    // Moving a file into the folder it already lies in, reached by another path, succeeds without
    // touching it and reports its current path.
    QCOMPARE(SaveFileOps::moveIntoFolder(file, alias, moved), 0);
    QCOMPARE(moved, file);
    QCOMPARE(readFile(file), QByteArray("chapter"));
}

void TestSaving::moveAcrossFileSystems()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/corvella-saving-XXXXXX"));
    if (!other.isValid() || !onOtherFileSystems(bookFolder(), other.path()))
        QSKIP("No second file system to move to.");

    const QString file = QDir(bookFolder()).filePath(QStringLiteral("a.mp3"));
    // Each byte is derived from its index, so a copy that drops or shifts bytes does not compare
    // equal.
    QByteArray content(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    QVERIFY(writeBytes(file, content));
    // Unusual permissions on the source show whether the copy carries them across.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QString moved;
    QCOMPARE(SaveFileOps::moveIntoFolder(file, other.path(), moved), 0);
    QCOMPARE(moved, QDir(other.path()).filePath(QStringLiteral("a.mp3")));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(readFile(moved), content);
    // The moved file keeps the owner and group permissions set on the source.
    QCOMPARE(QFile::permissions(moved) & 0x7077,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Only the moved file lies there, so the copy left no temporary behind.
    QCOMPARE(entriesOf(other.path()), QStringList{QStringLiteral("a.mp3")});

    // A name taken over there: nothing moves, nothing is left behind.
    const QString second = QDir(bookFolder()).filePath(QStringLiteral("a.mp3"));
    QVERIFY(writeBytes(second, "second"));
    // The name already taken there gives EEXIST, and both the new source and the earlier moved
    // file stay as they were.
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
    // The move runs in a child process, so the size limit and the signal it causes touch only that
    // process.
    const pid_t child = ::fork();
    if (child == 0) {
        // Core dumps are turned off so the child that is stopped leaves no core file.
        const struct rlimit noCore
        {
            0, 0
        };
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Files the child writes are limited to half the source, 300000 bytes, so the copy stops
        // partway; writing past the limit raises SIGXFSZ, which ends the process by default.
        const rlim_t half = rlim_t(content.size() / 2);
        const struct rlimit size
        {
            half, half
        };
        ::setrlimit(RLIMIT_FSIZE, &size);
        QString moved;
        // _exit is reached only if the move returns, which the parent's check for the signal then
        // rejects.
        SaveFileOps::moveIntoFolder(file, other.path(), moved);
        ::_exit(0);
    }
    QVERIFY(child > 0);
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGXFSZ);
    QCOMPARE(readFile(file), content);
    // The stopped copy had no chance to clean up, yet nothing is left in the folder.
    QCOMPARE(entriesOf(other.path()), QStringList());
}

void TestSaving::writeWholeRefusesSymbolicLink()
{
    const QString victim = m_root->filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeBytes(victim, "precious"));
    // A link named like the cover file points at a file outside the book.
    const QString link = QDir(bookFolder()).filePath(kCover);
    QVERIFY(QFile::link(victim, link));
    // writeWhole throws instead of writing through the link, and the link itself stays as it was.
    QVERIFY_THROWS_EXCEPTION(IOException, SaveFileOps::writeWhole(link, "picture"));
    QCOMPARE(readFile(victim), QByteArray("precious"));
    QVERIFY(QFileInfo(link).isSymLink());

    // A plain existing file is replaced by the new bytes.
    const QString plain = QDir(targetFolder()).filePath(kCover);
    QVERIFY(writeBytes(plain, "old"));
    SaveFileOps::writeWhole(plain, "new");
    QCOMPARE(readFile(plain), QByteArray("new"));
}

void TestSaving::fullDiskKeepsCoverAndPage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("padding"); // bytes after the picture's end: a larger page too
    QTest::newRow("cover.jpg") << kCover << 0;
    QTest::newRow("index.html") << kIndex << 0;
    // 40000 zero bytes after the picture make the write larger than Qt's write buffer, so it fails
    // during the write itself and not only at the flush.
    QTest::newRow("cover.jpg, beyond Qt's write buffer") << kCover << 40000;
    QTest::newRow("index.html, beyond Qt's write buffer") << kIndex << 40000;
}

// A small file sits in Qt's write buffer, where a failed write shows only at the flush. The
// message names the system's reason, not "Unknown error".
void TestSaving::fullDiskKeepsCoverAndPage()
{
    QFETCH(QString, name);
    QFETCH(int, padding);
    const QString path = QDir(targetFolder()).filePath(name);
    QVERIFY(writeBytes(path, "old"));
    auto track = std::make_shared<AudioFile>();
    track->Album = kEditedAlbum;
    // The cover row writes these bytes directly; the index page row writes the page from the
    // track, which carries the same bytes as its first cover.
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(16, 16)) + QByteArray(padding, '\0');
    track->SetFirstCoverImage(QImage::fromData(jpeg), jpeg);
    QString message;
    {
        // The limit holds only inside this block, so the test's later writes are not capped; it is
        // in force before either write starts.
        const FileSizeLimit full(8);
        QVERIFY(full.ok());
        try {
            if (name == kCover)
                SaveFileOps::writeWhole(path, jpeg);
            else
                Helpers::WriteAudiobookInfoFile(track, targetFolder());
        } catch (const IOException &e) {
            message = e.Message();
        }
    }
    // The message carries the system's text for EFBIG, the error a write past the file size limit
    // gets.
    QVERIFY2(message.contains(qt_error_string(EFBIG)), qPrintable(message));
    // The old content survives the failed write.
    QCOMPARE(readFile(path), QByteArray("old"));
    // Hidden files are listed too, so a leftover temporary under any name would fail the check.
    QCOMPARE(QDir(targetFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}
