// The folder walk of a load, without a window: which entries become tracks, in which order, what
// is reported, and how links and Cancel end it.

#include "foundation/filetypes.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "tracklist/folderscan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using TestHelpers::removeTree;
using TestHelpers::writeBytes;

namespace {

// A folder entry named by raw bytes, as a name that is not UTF-8 can only be made.
bool makeRawEntry(const QString &folder, const QByteArray &name, bool isFolder)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    if (isFolder)
        return ::mkdir(path.constData(), 0755) == 0;
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// What the walk handed out, with paths relative to the root.
struct Recorder
{
    QString root;
    QStringList read;
    QStringList failed;
    QStringList reasons; // of the failed entries, in their order ("" where none is known)
    QList<int> progress;
    int cancelAfter = -1; // the number of MP3 files after which Cancel is seen
    int cancelQuestions = 0;
    QStringList unreadable;   // file names that fail to read
    QString unreadableReason; // what the reader says of them

    QString relative(const QString &path) const { return QDir(root).relativeFilePath(path); }

    FolderScan::Steps steps()
    {
        FolderScan::Steps steps;
        steps.progress = [this](int percent) { progress << percent; };
        steps.read = [this](const QString &file, QString &reason) {
            if (unreadable.contains(QFileInfo(file).fileName())) {
                reason = unreadableReason;
                return false;
            }
            read << relative(file);
            return true;
        };
        steps.failed = [this](const QString &name, const QString &reason) {
            failed << name;
            reasons << reason;
        };
        steps.cancelled = [this] {
            ++cancelQuestions;
            return cancelAfter >= 0 && cancelQuestions >= cancelAfter;
        };
        return steps;
    }
};

} // namespace

class TestFolderScan : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;

    QString path(const QString &relative) const { return m_temp->filePath(relative); }
    bool make(const QStringList &files)
    {
        for (const QString &file : files) {
            if (file.endsWith(QLatin1Char('/')) ? !QDir().mkpath(path(file))
                                                : !writeBytes(path(file), "x"))
                return false;
        }
        return true;
    }
    Recorder walk(const QString &folder, bool recursive, Recorder recorder = {})
    {
        recorder.root = path(QStringLiteral("book"));
        QSet<QString> listed;
        FolderScan::walk(path(folder), recursive, listed, recorder.steps());
        return recorder;
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tracksByName_data();
    void tracksByName();
    void progressPerEntry();
    void subFolders_data();
    void subFolders();
    void linksAreReadOnce();
    void listedFilesAreSkipped();
    void unreadableFilesAreReported_data();
    void unreadableFilesAreReported();
    void fifoWithATrackNameDoesNotStopTheScan();
    void undecodableNames_data();
    void undecodableNames();
    void subFolderBeyondPathMax();
    void cancelEndsEveryLevel_data();
    void cancelEndsEveryLevel();
    void hasSubfolders_data();
    void hasSubfolders();
};

void TestFolderScan::initTestCase()
{
    FileTypes::registerAll();
}

void TestFolderScan::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
}

void TestFolderScan::cleanup()
{
    removeTree(m_temp->path());
    m_temp.reset();
}

void TestFolderScan::tracksByName_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("read");
    // Names in the order of their characters: digits before capitals before small letters, and
    // "10" before "2".
    QTest::newRow("order") << QStringList{"b.mp3", "a.mp3", "A.mp3", "2.mp3", "10.mp3"}
                           << QStringList{"10.mp3", "2.mp3", "A.mp3", "a.mp3", "b.mp3"};
    QTest::newRow("extension in any case")
        << QStringList{"x.MP3", "y.Mp3"} << QStringList{"x.MP3", "y.Mp3"};
    QTest::newRow("other files and hidden ones are no tracks")
        << QStringList{"a.mp3", "cover.jpg", "notes.txt", "mp3", ".hidden.mp3", "b.mp3.part"}
        << QStringList{"a.mp3"};
    QTest::newRow("a folder named like a track")
        << QStringList{"folder.mp3/", "a.mp3"} << QStringList{"a.mp3"};
    QTest::newRow("empty folder") << QStringList{} << QStringList{};
}

void TestFolderScan::tracksByName()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, read);
    QVERIFY(QDir().mkpath(path("book")));
    for (const QString &file : files)
        QVERIFY(make({"book/" + file}));

    const Recorder seen = walk("book", false);

    QCOMPARE(seen.read, read);
    QVERIFY(seen.failed.isEmpty());
}

void TestFolderScan::progressPerEntry()
{
    QVERIFY(make({"book/1.mp3", "book/2.txt", "book/3.mp3", "book/sub/4.mp3"}));

    const Recorder seen = walk("book", true);

    // The book's four entries, with the sub-folder's own progress after its entry.
    QCOMPARE(seen.progress, QList<int>({0, 25, 50, 75, 0}));
    QCOMPARE(seen.read, QStringList({"1.mp3", "3.mp3", "sub/4.mp3"}));
}

void TestFolderScan::subFolders_data()
{
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("current only") << false << QStringList{"a.mp3", "z.mp3"};
    QTest::newRow("sub-folders, depth-first")
        << true << QStringList{"a.mp3", "m/b.mp3", "m/d.mp3", "m/n/c.mp3", "z.mp3"};
}

void TestFolderScan::subFolders()
{
    QFETCH(bool, recursive);
    QFETCH(QStringList, read);
    QVERIFY(make({"book/a.mp3", "book/m/b.mp3", "book/m/n/c.mp3", "book/m/d.mp3", "book/z.mp3",
                  "book/.hidden/e.mp3"}));

    QCOMPARE(walk("book", recursive).read, read);
}

void TestFolderScan::linksAreReadOnce()
{
    QVERIFY(make({"book/a.mp3", "book/sub/b.mp3", "outside/o.mp3"}));
    // A link back to the book, one to a file of it, and one to a file elsewhere.
    QVERIFY(QFile::link(path("book"), path("book/sub/loop")));
    QVERIFY(QFile::link(path("book/a.mp3"), path("book/sub/c.mp3")));
    QVERIFY(QFile::link(path("outside/o.mp3"), path("book/sub/d.mp3")));
    // A link to a folder read on its own as well.
    QVERIFY(QFile::link(path("book/sub"), path("book/x")));

    const Recorder seen = walk("book", true);

    // A link is read under its own name: renames and moves apply to it, not to its file.
    QCOMPARE(seen.read, QStringList({"a.mp3", "sub/b.mp3", "sub/d.mp3"}));
    QVERIFY(seen.failed.isEmpty());
}

void TestFolderScan::listedFilesAreSkipped()
{
    QVERIFY(make({"book/a.mp3", "book/b.mp3"}));
    QSet<QString> listed{QFileInfo(path("book/a.mp3")).canonicalFilePath()};
    Recorder recorder;
    recorder.root = path("book");

    FolderScan::walk(path("book"), false, listed, recorder.steps());
    QCOMPARE(recorder.read, QStringList({"b.mp3"}));
    QCOMPARE(listed.size(), 2);
    QVERIFY(listed.contains(QFileInfo(path("book/b.mp3")).canonicalFilePath()));

    // A second walk over the same folder finds nothing new.
    recorder.read.clear();
    FolderScan::walk(path("book"), false, listed, recorder.steps());
    QVERIFY(recorder.read.isEmpty());
}

void TestFolderScan::unreadableFilesAreReported_data()
{
    QTest::addColumn<QString>("reason"); // what the reader says
    QTest::newRow("the reader tells no reason") << QString();
    QTest::newRow("the reader tells why")
        << QStringLiteral("not an MP3 file: it is an MP4 container");
}

void TestFolderScan::unreadableFilesAreReported()
{
    QFETCH(QString, reason);
    QVERIFY(make({"book/a.mp3", "book/bad.mp3", "book/c.mp3"}));
    Recorder recorder;
    recorder.unreadable = QStringList{"bad.mp3"};
    recorder.unreadableReason = reason;
    QSet<QString> listed;
    recorder.root = path("book");

    FolderScan::walk(path("book"), false, listed, recorder.steps());

    QCOMPARE(recorder.read, QStringList({"a.mp3", "c.mp3"}));
    QCOMPARE(recorder.failed, QStringList({"bad.mp3"}));
    // The reader's reason, where it tells one, goes with the name.
    QCOMPARE(recorder.reasons, QStringList{reason});
    // A file that failed is not listed: a later load tries it again.
    QVERIFY(!listed.contains(QFileInfo(path("book/bad.mp3")).canonicalFilePath()));
    QCOMPARE(recorder.cancelQuestions, 3);
}

// The scan asks the system to read the next files ahead; opening a FIFO for that would wait
// for a writer. The alarm ends the test program instead of a hang.
void TestFolderScan::fifoWithATrackNameDoesNotStopTheScan()
{
    QVERIFY(make({"book/a.mp3", "book/c.mp3"}));
    QCOMPARE(::mkfifo(QFile::encodeName(path("book/b.mp3")).constData(), 0644), 0);
    Recorder recorder;
    recorder.unreadable = QStringList{"b.mp3"};
    QSet<QString> listed;
    recorder.root = path("book");

    ::alarm(20);
    FolderScan::walk(path("book"), false, listed, recorder.steps());
    ::alarm(0);

    QCOMPARE(recorder.read, QStringList({"a.mp3", "c.mp3"}));
    QCOMPARE(recorder.failed, QStringList({"b.mp3"}));
}

void TestFolderScan::undecodableNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("failed");
    QTest::newRow("MP3 file") << QByteArray("Kapitel \xE9.mp3") << false << false
                              << QStringList{"Kapitel \\xE9.mp3"};
    QTest::newRow("MP3 file with UTF-8 and stray bytes")
        << QByteArray("Caf\xC3\xA9 \xFF\xFE.MP3") << false << false
        << QStringList{"Café \\xFF\\xFE.MP3"};
    QTest::newRow("text file") << QByteArray("Notiz \xE9.txt") << false << true << QStringList{};
    QTest::newRow("folder, sub-folders read")
        << QByteArray("Teil \xE9") << true << true << QStringList{"Teil \\xE9"};
    QTest::newRow("folder, current only")
        << QByteArray("Teil \xE9") << true << false << QStringList{};
}

void TestFolderScan::undecodableNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, isFolder);
    QFETCH(bool, recursive);
    QFETCH(QStringList, failed);
    QVERIFY(make({"book/a.mp3"}));
    QVERIFY(makeRawEntry(path("book"), name, isFolder));

    const Recorder seen = walk("book", recursive);

    QCOMPARE(seen.read, QStringList({"a.mp3"}));
    QCOMPARE(seen.failed, failed);
    // Why, for the user: the log keeps nothing while its window is closed.
    QCOMPARE(seen.reasons, QStringList(failed.size(), FolderScan::kText_NameNotUtf8()));
}

// The walk cannot enter a sub-folder whose path is longer than PATH_MAX: it says so.
void TestFolderScan::subFolderBeyondPathMax()
{
    QVERIFY(make({"book/a.mp3", "deep.mp3"}));
    auto removeDeep = qScopeGuard(
        [this] { TestHelpers::removeDeepTree(path("book"), QString(200, QLatin1Char('d'))); });
    QVERIFY(!TestHelpers::makeDeepFolder(path("book"), PATH_MAX, path("deep.mp3")).isEmpty());

    const Recorder seen = walk("book", true);

    QCOMPARE(seen.read, QStringList({"a.mp3"}));
    QCOMPARE(seen.failed, QStringList{QString(200, QLatin1Char('d'))});
    QCOMPARE(seen.reasons, QStringList{FolderScan::kText_PathTooLong()});
}

void TestFolderScan::cancelEndsEveryLevel_data()
{
    QTest::addColumn<int>("cancelAfter");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("after the first") << 1 << QStringList{"a.mp3"};
    QTest::newRow("inside a sub-folder") << 3 << QStringList{"a.mp3", "m/b.mp3", "m/c.mp3"};
    QTest::newRow("after a failed file")
        << 5 << QStringList{"a.mp3", "m/b.mp3", "m/c.mp3", "m/d.mp3"};
    QTest::newRow("after the last")
        << 7 << QStringList{"a.mp3", "m/b.mp3", "m/c.mp3", "m/d.mp3", "y.mp3"};
}

void TestFolderScan::cancelEndsEveryLevel()
{
    QFETCH(int, cancelAfter);
    QFETCH(QStringList, read);
    QVERIFY(make({"book/a.mp3", "book/m/b.mp3", "book/m/c.mp3", "book/m/d.mp3", "book/m/e.bad.mp3",
                  "book/y.mp3", "book/z.bad.mp3"}));
    Recorder recorder;
    recorder.cancelAfter = cancelAfter;
    recorder.unreadable = QStringList{"e.bad.mp3", "z.bad.mp3"};

    const Recorder seen = walk("book", true, recorder);

    QCOMPARE(seen.read, read);
    QCOMPARE(seen.cancelQuestions, qMin(cancelAfter, 7));
}

void TestFolderScan::hasSubfolders_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("expected");
    QTest::newRow("no item") << QStringList{"book/a.mp3"} << QString() << false;
    QTest::newRow("files only") << QStringList{"book/a.mp3", "book/b.txt"} << "book" << false;
    QTest::newRow("a sub-folder") << QStringList{"book/a.mp3", "book/sub/"} << "book" << true;
    QTest::newRow("a file's folder")
        << QStringList{"book/a.mp3", "book/sub/"} << "book/a.mp3" << true;
    QTest::newRow("an empty sub-folder has none")
        << QStringList{"book/a.mp3", "book/sub/"} << "book/sub" << false;
    QTest::newRow("a link to a folder")
        << QStringList{"book/a.mp3", "elsewhere/", "@book/link"} << "book" << true;
    QTest::newRow("a hidden folder")
        << QStringList{"book/a.mp3", "book/.hidden/"} << "book" << false;
    QTest::newRow("a folder whose name is not UTF-8")
        << QStringList{"book/a.mp3", "!book/Teil \xE9"} << "book" << true;
}

void TestFolderScan::hasSubfolders()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, item);
    QFETCH(bool, expected);
    for (const QString &entry : entries) {
        if (entry.startsWith(QLatin1Char('@')))
            QVERIFY(QFile::link(path("elsewhere"), path(entry.mid(1))));
        else if (entry.startsWith(QLatin1Char('!')))
            QVERIFY(makeRawEntry(path("book"), QByteArray("Teil \xE9"), true));
        else
            QVERIFY(make({entry}));
    }

    QCOMPARE(FolderScan::hasSubfolders(item.isEmpty() ? item : path(item)), expected);
}

CORVELLA_TEST_CORE_MAIN(TestFolderScan)
#include "tst_folderscan.moc"
