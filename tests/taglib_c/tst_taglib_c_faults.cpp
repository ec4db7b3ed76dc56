// Saving under faults: a full disk, a failing system call, a crash in the middle, tags at the
// end of the file, tags TagLib cannot read to their end, extended attributes. Built from the
// binding's own objects, so that its system calls can be replaced.

#include "support/handle.h"
#include "support/lockedfolder.h"
#include "support/mp3synth.h"
#include "support/runningprocess.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "taglib_c/systemcalls.h"
#include "taglib_c/tag_c.h"

#include <apetag.h>
#include <attachedpictureframe.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <mpegfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>

using TestHelpers::readFile;
using TestHelpers::writeBytes;
#endif

using TestHelpers::native;

namespace {

using TagLibC::SystemCalls;

QString lastMessage()
{
    return QString::fromUtf8(taglib_last_message());
}

ino_t inodeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(native(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The kinds of file in a book: the tags they carry.
enum class Kind {
    Id3v2,
    Id3v1,
    Ape,
    ApeAndId3v1,
    NoTag,
};

Mp3Synth::Options optionsFor(Kind kind)
{
    Mp3Synth::Options options;
    options.seconds = 2;
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("Alt");
    tags.artist = QStringLiteral("Jemand");
    tags.album = QStringLiteral("Buch");
    tags.year = 2001;
    tags.track = 4;
    if (kind != Kind::NoTag)
        options.id3v2 = tags;
    if (kind == Kind::Id3v1 || kind == Kind::ApeAndId3v1)
        options.id3v1 = tags;
    return options;
}

// An APE tag as encoders write it, between the audio and an ID3v1 tag.
QByteArray apeTag(const QString &title)
{
    TagLib::APE::Tag ape;
    ape.setTitle(TagLib::String(title.toUtf8().constData(), TagLib::String::UTF8));
    ape.setArtist("Jemand");
    const TagLib::ByteVector rendered = ape.render();
    return QByteArray(rendered.data(), int(rendered.size()));
}

bool writeBookFile(const QString &path, Kind kind)
{
    const Mp3Synth::Options options = optionsFor(kind);
    if (!Mp3Synth::writeFile(path, options))
        return false;
    if (kind != Kind::Ape && kind != Kind::ApeAndId3v1)
        return true;
    QByteArray bytes = readFile(path);
    const qsizetype at = options.id3v1 ? bytes.size() - 128 : bytes.size();
    bytes.insert(at, apeTag(QStringLiteral("Alt")));
    return writeBytes(path, bytes);
}

// The tags that TagLib itself reads back from the file.
struct TagLibView
{
    QString id3v2Title;
    QString apeTitle;
    QString id3v1Title;
};

TagLibView viewOf(const QString &path)
{
    TagLib::MPEG::File file(native(path).constData(), false);
    const auto text = [](TagLib::Tag *tag) {
        return tag ? QString::fromStdString(tag->title().to8Bit(true)) : QString();
    };
    return {text(file.ID3v2Tag()), text(file.APETag()), text(file.ID3v1Tag())};
}

// The system calls a test makes fail, or with which it stops the process.
enum class Call {
    None,
    Write,
    Pwrite,
    Ftruncate,
    Fsync,
    Close,
    Fchown,
    Fchmod,
    Linkat,
    Rename,
    Fsetxattr,
    // Only the one write of these bytes fails; every other goes through.
    WriteOfTag,
    WriteOfTrailingTags,
    CopyFileRange,
    // The read of the whole ID3v2 tag (g_tagSize bytes from the start) fails.
    ReadOfTag,
};

Call g_failing = Call::None;
// The error of the failing call; 0: the usual one for it.
int g_failingError = 0;
int g_failures = 0;
// Writes still allowed before the process kills itself; negative: no limit. All writes are
// counted.
long g_writesLeft = -1;
long g_writes = 0;
// Renames of a new file over an old one.
int g_renames = 0;
// The step at which the process kills itself, as a kill -9 would come: before a rename, or before
// the first close after a new file was named.
Call g_dieAt = Call::None;
bool g_named = false;
// A killed process loses nothing that it wrote: syncing only makes such tests slow.
bool g_skipSync = false;
// Positioned writes take at most this many bytes each, as a write may; 0: all.
size_t g_writePiece = 0;
// The renames and syncs in their order: "rename", "sync file", "sync folder".
QStringList g_order;
// The size of the tag whose read fails with Call::ReadOfTag.
size_t g_tagSize = 0;

const SystemCalls &real()
{
    return TagLibC::realSystemCalls();
}

bool failing(Call call)
{
    if (g_failing != call)
        return false;
    ++g_failures;
    errno = g_failingError != 0 ? g_failingError
            : call == Call::Write || call == Call::Pwrite || call == Call::CopyFileRange ? ENOSPC
            : call == Call::Fchown || call == Call::Fchmod                               ? EPERM
                                                                                         : EIO;
    return true;
}

bool startsWith(const void *data, size_t size, const char *text)
{
    const size_t length = std::strlen(text);
    return size >= length && std::memcmp(data, text, length) == 0;
}

// The write of the new file's ID3v2 tag, or of its trailing ID3v1 or APE tags, fails once.
bool failingWriteOf(const void *data, size_t size)
{
    const bool meant = (g_failing == Call::WriteOfTag && startsWith(data, size, "ID3")) ||
                       (g_failing == Call::WriteOfTrailingTags &&
                        (startsWith(data, size, "TAG") || startsWith(data, size, "APETAGEX")));
    if (!meant || g_failures > 0)
        return false;
    ++g_failures;
    errno = ENOSPC;
    return true;
}

// Half of this write reaches the disk, then the process dies: as a crash or kill -9 would.
void dieWhenDue(int fd, const void *data, size_t size, off_t offset, bool positioned)
{
    ++g_writes;
    if (g_writesLeft < 0 || g_writesLeft-- > 0)
        return;
    if (positioned)
        real().pwrite(fd, data, size / 2, offset);
    else
        real().write(fd, data, size / 2);
    ::kill(::getpid(), SIGKILL);
}

ssize_t testWrite(int fd, const void *data, size_t size)
{
    if (failing(Call::Write) || failingWriteOf(data, size))
        return -1;
    dieWhenDue(fd, data, size, 0, false);
    return real().write(fd, data, size);
}
ssize_t testPwrite(int fd, const void *data, size_t size, off_t offset)
{
    if (failing(Call::Pwrite) || failingWriteOf(data, size))
        return -1;
    if (g_writePiece > 0)
        size = std::min(size, g_writePiece);
    dieWhenDue(fd, data, size, offset, true);
    return real().pwrite(fd, data, size, offset);
}
int testFtruncate(int fd, off_t size)
{
    return failing(Call::Ftruncate) ? -1 : real().ftruncate(fd, size);
}
int testFsync(int fd)
{
    struct stat info
    {
    };
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    g_order.append(folder ? QStringLiteral("sync folder") : QStringLiteral("sync file"));
    if (failing(Call::Fsync))
        return -1;
    return g_skipSync ? 0 : real().fsync(fd);
}
// The descriptor is gone either way, as with a real close that reports an error.
int testClose(int fd)
{
    if (g_dieAt == Call::Close && g_named)
        ::kill(::getpid(), SIGKILL);
    const int result = real().close(fd);
    return failing(Call::Close) ? -1 : result;
}
int testFchown(int fd, uid_t user, gid_t group)
{
    return failing(Call::Fchown) ? -1 : real().fchown(fd, user, group);
}
int testFchmod(int fd, mode_t mode)
{
    return failing(Call::Fchmod) ? -1 : real().fchmod(fd, mode);
}
int testLinkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    if (failing(Call::Linkat))
        return -1;
    const int result = real().linkat(fromFolder, from, toFolder, to, flags);
    g_named = g_named || result == 0;
    return result;
}
int testRename(const char *from, const char *to)
{
    if (g_dieAt == Call::Rename)
        ::kill(::getpid(), SIGKILL);
    ++g_renames;
    g_order.append(QStringLiteral("rename"));
    return failing(Call::Rename) ? -1 : real().rename(from, to);
}
int testFsetxattr(int fd, const char *name, const void *value, size_t size, int flags)
{
    return failing(Call::Fsetxattr) ? -1 : real().fsetxattr(fd, name, value, size, flags);
}

// Counted as a write: half of it reaches the new file when the process dies.
ssize_t testCopyFileRange(int from, off_t *fromOffset, int to, off_t *toOffset, size_t size,
                          unsigned int flags)
{
    if (failing(Call::CopyFileRange))
        return -1;
    ++g_writes;
    if (g_writesLeft >= 0 && g_writesLeft-- == 0) {
        real().copyFileRange(from, fromOffset, to, toOffset, size / 2, flags);
        ::kill(::getpid(), SIGKILL);
    }
    return real().copyFileRange(from, fromOffset, to, toOffset, size, flags);
}

ssize_t testPread(int fd, void *data, size_t size, off_t offset)
{
    if (offset == 0 && size == g_tagSize && failing(Call::ReadOfTag))
        return -1;
    return real().pread(fd, data, size, offset);
}

// Routes the binding's system calls through the ones above while it lives.
class InjectedCalls
{
public:
    explicit InjectedCalls(Call failingCall = Call::None, long writesBeforeDeath = -1,
                           int error = 0)
    {
        g_dieAt = Call::None;
        g_named = false;
        g_failing = failingCall;
        g_failingError = error;
        g_failures = 0;
        g_writesLeft = writesBeforeDeath;
        g_writes = 0;
        g_renames = 0;
        g_writePiece = 0;
        g_order.clear();
        TagLibC::systemCalls() = {testWrite,  testPwrite,    testFtruncate,     testFsync,
                                  testClose,  testFchown,    testFchmod,        testLinkat,
                                  testRename, testFsetxattr, testCopyFileRange, testPread};
    }
    ~InjectedCalls()
    {
        TagLibC::systemCalls() = real();
        g_dieAt = Call::None;
        g_failing = Call::None;
        g_failingError = 0;
        g_writesLeft = -1;
        g_skipSync = false;
    }
    InjectedCalls(const InjectedCalls &) = delete;
    InjectedCalls &operator=(const InjectedCalls &) = delete;
};

// Keeps a new file from taking the place of a file, so that a save writes it in place: the
// superuser may give the file away, and a new file then cannot get its owner (once the change of
// owner fails, `failingCall()`); others keep the new file out of a locked folder.
class InPlaceOnly
{
public:
    InPlaceOnly(const QString &file, const QString &folder)
        : m_givenAway(::chown(native(file).constData(), 4321, 4321) == 0)
    {
        if (!m_givenAway)
            m_locked = std::make_unique<LockedFolder>(folder);
    }
    // False where this system gives no way to.
    bool works() const { return m_givenAway || !m_locked->takesNewFiles(); }
    Call failingCall() const { return m_givenAway ? Call::Fchown : Call::None; }
    // The folder takes new files again.
    void release() { m_locked.reset(); }

private:
    bool m_givenAway;
    std::unique_ptr<LockedFolder> m_locked;
};

// Runs `work` in a child process and gives its exit code, or -signal when a signal ended it.
// The child leaves through _exit: nothing of the test's own state runs down twice.
int inChild(const std::function<bool()> &work, const std::function<void()> &prepare = {})
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (prepare)
            prepare();
        ::_exit(work() ? 0 : 1);
    }
    if (child < 0)
        return -1000;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A text frame of an ID3v2 tag of that version (3 or 4); an empty text gives a frame of size 0,
// as one media player writes them.
QByteArray textFrame(int version, const char *id, const QString &text)
{
    QByteArray body;
    if (!text.isEmpty())
        body = version == 4 ? '\x03' + text.toUtf8() : '\x00' + text.toLatin1();
    const quint32 size = quint32(body.size());
    QByteArray header(id, 4);
    for (int shift = 24; shift >= 0; shift -= 8) {
        const quint32 value = version == 4 ? ((size >> (shift / 8 * 7)) & 0x7f) : (size >> shift);
        header.append(char(value & 0xff));
    }
    header.append(2, '\0');
    return header + body;
}

QByteArray id3v2Tag(int version, const QByteArray &frames, int padding)
{
    const quint32 size = quint32(frames.size() + padding);
    QByteArray tag("ID3", 3);
    tag.append(char(version)).append('\0').append('\0');
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.append(char((size >> shift) & 0x7f));
    return tag + frames + QByteArray(padding, '\0');
}

// The file with `extra` zero bytes more padding in its ID3v2 tag; a file without one gets an
// empty tag of that much padding.
QByteArray withPadding(QByteArray bytes, int extra)
{
    if (!bytes.startsWith("ID3"))
        return id3v2Tag(4, {}, extra) + bytes;
    quint32 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | quint32(quint8(bytes[i]));
    bytes.insert(10 + qsizetype(size), QByteArray(extra, '\0'));
    size += quint32(extra);
    for (int i = 9; i >= 6; --i, size >>= 7)
        bytes[i] = char(size & 0x7f);
    return bytes;
}

struct stat statOf(const QString &path)
{
    struct stat info
    {
    };
    ::stat(native(path).constData(), &info);
    return info;
}

// Why a save cannot replace the file by a new one.
enum class NoNewFile {
    LockedFolder,
    OtherOwner, // whom the saver cannot give a file
    OtherGroup,
    OtherOwnerGiven, // one the saver can give a file: no reason at all
};

// The book of the crash tests, and its save: each file is retagged and gets a cover, either
// through one handle in one save (`atOnce`), or in two saves, the tags and then the picture by
// file name. `done` records each file's bytes after each save.
const QList<std::pair<QString, Kind>> &crashBook()
{
    static const QList<std::pair<QString, Kind>> book{
        {QStringLiteral("01 Anfang.mp3"), Kind::Id3v2},
        {QStringLiteral("02 – Ende.mp3"), Kind::ApeAndId3v1},
        {QStringLiteral("03 Ohne.mp3"), Kind::NoTag},
    };
    return book;
}

bool saveBook(const QString &folder, const QString &image, bool atOnce,
              QList<QList<QByteArray>> *done)
{
    for (const auto &entry : crashBook()) {
        const QString file = folder + QLatin1Char('/') + entry.first;
        {
            Handle handle(file);
            taglib_tag_set_title(handle.tag(), "Neuer Titel");
            handle.setValue("TIT3", QString(1500, QChar(0x4E2D)));
            if (atOnce && taglib_file_set_picture(handle.file(), native(image).constData(), 3,
                                                  "image/jpeg") < 0)
                return false;
            if (!handle.save())
                return false;
        }
        if (done)
            done->append({readFile(file)});
        if (atOnce)
            continue;
        if (taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                 "image/jpeg") < 0)
            return false;
        if (done)
            done->last().append(readFile(file));
    }
    return true;
}

constexpr const char *kSaverSwitch = "--save-book-and-die";
constexpr const char *kAtOnce = "at-once";

// The saver's side: saves the book and kills itself after that many writes.
int saveBookAndDie(char **argv)
{
    taglib_set_strings_unicode(1);
    const InjectedCalls dying(Call::None, std::atol(argv[4]));
    g_skipSync = true;
    return saveBook(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]),
                    std::strcmp(argv[5], kAtOnce) == 0, nullptr)
               ? 0
               : 1;
}

// Starts this program as the saver and gives its exit code, or -signal when a signal ended it.
int runSaver(const QString &folder, const QString &image, bool atOnce, long survive)
{
    const QByteArray program = native(QCoreApplication::applicationFilePath());
    const QByteArray folderArgument = native(folder);
    const QByteArray imageArgument = native(image);
    const QByteArray count = QByteArray::number(qlonglong(survive));
    const QByteArray mode = atOnce ? kAtOnce : "apart";
    char *arguments[] = {const_cast<char *>(program.constData()),
                         const_cast<char *>(kSaverSwitch),
                         const_cast<char *>(folderArgument.constData()),
                         const_cast<char *>(imageArgument.constData()),
                         const_cast<char *>(count.constData()),
                         const_cast<char *>(mode.constData()),
                         nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.constData(), nullptr, nullptr, arguments, environ) != 0)
        return -1000;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The front covers of the file as TagLib reads them.
QList<QByteArray> frontCovers(const QString &path)
{
    TagLib::MPEG::File file(native(path).constData(), false);
    QList<QByteArray> covers;
    if (!file.ID3v2Tag())
        return covers;
    for (const TagLib::ID3v2::Frame *frame : file.ID3v2Tag()->frameList("APIC")) {
        const auto *apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (apic && apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            covers.append(QByteArray(apic->picture().data(), int(apic->picture().size())));
    }
    return covers;
}

QString mimeTypeOfCover(const QString &path)
{
    TagLib::MPEG::File file(native(path).constData(), false);
    if (!file.ID3v2Tag())
        return {};
    for (const TagLib::ID3v2::Frame *frame : file.ID3v2Tag()->frameList("APIC")) {
        if (const auto *apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame))
            return QString::fromStdString(apic->mimeType().to8Bit(true));
    }
    return {};
}

#if defined(__linux__)
// A POSIX ACL as the kernel stores it: entries of tag, permissions and id, in the kernel's order.
QByteArray posixAcl(const QList<std::tuple<quint16, quint16, quint32>> &entries)
{
    QByteArray bytes("\x02\x00\x00\x00", 4);
    for (const auto &[tag, permissions, id] : entries) {
        bytes.append(char(tag & 0xff)).append(char(tag >> 8));
        bytes.append(char(permissions)).append('\0');
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((id >> shift) & 0xff));
    }
    return bytes;
}

QByteArray attributeOf(const QString &path, const char *key)
{
    QByteArray value(4096, '\0');
    const ssize_t size =
        ::getxattr(native(path).constData(), key, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray() : value.left(size);
}

constexpr quint32 kNoId = 0xffffffff;
#endif

// Sets the time the file was last written to a day long before any process running now began.
bool writtenLongAgo(const QString &path)
{
    const timespec times[2] = {{978307200, 0}, {978307200, 0}}; // 2001-01-01
    return ::utimensat(AT_FDCWD, native(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// The hidden entries of the binding's new files in the folder.
QStringList hiddenNewFiles(const QString &folder)
{
    QStringList hidden;
    for (const QString &name : TestHelpers::entriesOf(folder)) {
        if (name.startsWith(QLatin1String(".tag_c-")))
            hidden.append(name);
    }
    return hidden;
}

// The errors with which the kernel refuses to copy between two files (no such call, across file
// systems, not supported, not for these files), as table rows of a column "error".
void kernelCopyRefusals()
{
    QTest::addColumn<int>("error");
    QTest::newRow("no such call") << int(ENOSYS);
    QTest::newRow("across file systems") << int(EXDEV);
    QTest::newRow("not supported") << int(EOPNOTSUPP);
    QTest::newRow("not for these files") << int(EINVAL);
}
} // namespace

class TestTagLibCFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;

    QString path(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    QString bookFile(const QString &name, Kind kind) const
    {
        const QString file = path(name);
        if (!writeBookFile(file, kind))
            qFatal("cannot write the fixture %s", qPrintable(file));
        return file;
    }

    QStringList folderEntries(const QString &folder = {}) const
    {
        return QDir(folder.isEmpty() ? m_folder : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase() { taglib_set_strings_unicode(1); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_folder = m_dir->path() + QStringLiteral("/Hörbuch – 東京");
        QVERIFY(QDir().mkpath(m_folder));
    }

    void cleanup()
    {
        taglib_tag_free_strings();
        m_dir.reset();
    }

    void trailingTagsWrittenAnew_data();
    void trailingTagsWrittenAnew();
    void fullDiskLeavesFileWhole_data();
    void fullDiskLeavesFileWhole();
    void failedCallLeavesFileWhole_data();
    void failedCallLeavesFileWhole();
    void crashLeavesEveryFileWhole();
    void tagsAndCoverInOneNewFile_data();
    void tagsAndCoverInOneNewFile();
    void setPictureRefused_data();
    void setPictureRefused();
    void audioCopiedWhereKernelCannot_data();
    void audioCopiedWhereKernelCannot();
    void crashKeepsTagsAndCoverTogether();
    void unreadFramesRefuseSave_data();
    void unreadFramesRefuseSave();
    void attributesAndAclKept();
    void folderDefaultAclNotTaken();
    void otherHardLinksKeepOldFile();
    void inPlaceOnlyWhenTagFits_data();
    void inPlaceOnlyWhenTagFits();
    void inPlaceFramesEndingInZeros_data();
    void inPlaceFramesEndingInZeros();
    void inPlaceTagWithFooter_data();
    void inPlaceTagWithFooter();
    void permissionsOnFileSystemWithoutModes_data();
    void permissionsOnFileSystemWithoutModes();
    void crashInPlaceLeavesAudioWhole();
    void fullDiskWhileCopyingThroughTheProcess_data();
    void fullDiskWhileCopyingThroughTheProcess();
    void inPlaceWrittenInPieces();
    void unreadTagLeavesFileWhole();
    void folderSyncedAfterTheRename();
    void killedSaveLeavesNothingAfterNextSave_data();
    void killedSaveLeavesNothingAfterNextSave();
    void leftoversOfEndedProcessesRemoved_data();
    void leftoversOfEndedProcessesRemoved();
    void otherEntriesUntouchedBySweep();
};

void TestTagLibCFaults::trailingTagsWrittenAnew_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("ID3v1") << Kind::Id3v1;
    QTest::newRow("APE") << Kind::Ape;
    QTest::newRow("APE and ID3v1") << Kind::ApeAndId3v1;
}

// A file with tags at its end is written anew like any other: the audio stays byte for byte,
// and the tags at the end follow it with the new values.
void TestTagLibCFaults::trailingTagsWrittenAnew()
{
    QFETCH(Kind, kind);
    const QString file = bookFile(QStringLiteral("Kapitel ✓.mp3"), kind);
    const QByteArray stream = Mp3Synth::mpegStream(optionsFor(kind));
    const QStringList entries = folderEntries();
    const ino_t before = inodeOf(file);
    QVERIFY(readFile(file).contains(stream));
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        taglib_tag_set_title(handle.tag(), "Neu");
        handle.setValue("TIT3", QString(2000, QChar(0x4E2D)));
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    QVERIFY(inodeOf(file) != before);
    QCOMPARE(folderEntries(), entries);
    const QByteArray bytes = readFile(file);
    const qsizetype audio = bytes.indexOf(stream);
    QVERIFY(audio > 0);
    QVERIFY(bytes.startsWith("ID3"));
    const QByteArray trailer = bytes.mid(audio + stream.size());
    const bool ape = kind != Kind::Id3v1;
    const bool id3v1 = kind != Kind::Ape;
    QCOMPARE(trailer.size(), (id3v1 ? 128 : 0) + (ape ? apeTag(QStringLiteral("Neu")).size() : 0));
    const TagLibView view = viewOf(file);
    QCOMPARE(view.id3v2Title, QStringLiteral("Neu"));
    QCOMPARE(view.apeTitle, ape ? QStringLiteral("Neu") : QString());
    QCOMPARE(view.id3v1Title, id3v1 ? QStringLiteral("Neu") : QString());
    Handle handle(file);
    QCOMPARE(handle.value("TIT3"), QString(2000, QChar(0x4E2D)));
    QCOMPARE(handle.album(), QStringLiteral("Buch"));
}

void TestTagLibCFaults::fullDiskLeavesFileWhole_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("room"); // the largest file the disk takes, against the old size
    QTest::addColumn<bool>("lockFolder");

    QTest::newRow("ID3v2, cut in the audio") << Kind::Id3v2 << 0.5 << false;
    QTest::newRow("ID3v2, no room to grow") << Kind::Id3v2 << 1.0 << false;
    QTest::newRow("ID3v1, cut in the audio") << Kind::Id3v1 << 0.5 << false;
    QTest::newRow("ID3v1, no room to grow") << Kind::Id3v1 << 1.0 << false;
    QTest::newRow("APE, no room to grow") << Kind::Ape << 1.0 << false;
    QTest::newRow("APE and ID3v1, no room to grow") << Kind::ApeAndId3v1 << 1.0 << false;
    // The tag fits where it was; the APE tag at the end grows.
    QTest::newRow("in place, no room to grow") << Kind::Ape << 1.0 << true;
}

// A disk that fills up during the save: the save says so, and the file stays as it was. The
// writer runs in a child process whose file size limit stands for the full disk.
void TestTagLibCFaults::fullDiskLeavesFileWhole()
{
    QFETCH(Kind, kind);
    QFETCH(double, room);
    QFETCH(bool, lockFolder);
    const QString file = bookFile(QStringLiteral("Voll.mp3"), kind);
    const QByteArray before = readFile(file);
    const QStringList entries = folderEntries();
    std::unique_ptr<LockedFolder> locked;
    if (lockFolder) {
        locked = std::make_unique<LockedFolder>(m_folder);
        if (locked->takesNewFiles())
            QSKIP("this system gives no way to lock the folder");
    }

    const rlim_t limit = rlim_t(double(before.size()) * room);
    const int result = inChild(
        [&file, lockFolder] {
            Handle handle(file);
            if (lockFolder) {
                taglib_tag_set_title(handle.tag(), QByteArray(200, 'x').constData());
            } else {
                taglib_tag_set_title(handle.tag(), "Neu");
                handle.setValue("TIT3", QString(3000, QChar(0x4E2D)));
            }
            return handle.save();
        },
        [limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit size
            {
                limit, limit
            };
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
    QCOMPARE(result, 1);
    QVERIFY(readFile(file) == before);
    locked.reset();
    QCOMPARE(folderEntries(), entries);
}

void TestTagLibCFaults::failedCallLeavesFileWhole_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("picture"); // through taglib_write_picture, else taglib_file_save
    QTest::addColumn<bool>("lockFolder");
    // Written in place, a failure after the first write leaves a changed file; said all the same.
    QTest::addColumn<bool>("whole");

    QTest::newRow("write") << Call::Write << Kind::Id3v2 << false << false << true;
    QTest::newRow("write, ID3v1") << Call::Write << Kind::Id3v1 << false << false << true;
    QTest::newRow("write, picture") << Call::Write << Kind::Ape << true << false << true;
    QTest::newRow("write of the tag") << Call::WriteOfTag << Kind::Id3v2 << false << false << true;
    QTest::newRow("write of the tag, picture")
        << Call::WriteOfTag << Kind::Id3v1 << true << false << true;
    QTest::newRow("write of the trailing tags, ID3v1")
        << Call::WriteOfTrailingTags << Kind::Id3v1 << false << false << true;
    QTest::newRow("write of the trailing tags, APE")
        << Call::WriteOfTrailingTags << Kind::Ape << false << false << true;
#if defined(__linux__)
    QTest::newRow("extended attribute") << Call::Fsetxattr << Kind::Id3v2 << false << false << true;
#endif
    QTest::newRow("fsync") << Call::Fsync << Kind::Id3v2 << false << false << true;
    QTest::newRow("fsync, picture") << Call::Fsync << Kind::ApeAndId3v1 << true << false << true;
    QTest::newRow("close") << Call::Close << Kind::Id3v2 << false << false << true;
    QTest::newRow("close, no tag before") << Call::Close << Kind::NoTag << false << false << true;
#if defined(O_TMPFILE)
    QTest::newRow("naming the new file") << Call::Linkat << Kind::Id3v1 << false << false << true;
#endif
    QTest::newRow("rename") << Call::Rename << Kind::Id3v2 << false << false << true;
    QTest::newRow("rename, picture") << Call::Rename << Kind::Id3v1 << true << false << true;
    QTest::newRow("copying the audio")
        << Call::CopyFileRange << Kind::ApeAndId3v1 << false << false << true;
    QTest::newRow("copying the audio, picture")
        << Call::CopyFileRange << Kind::NoTag << true << false << true;
    QTest::newRow("in place: write") << Call::Pwrite << Kind::Id3v1 << false << true << true;
    QTest::newRow("in place: write of the tag")
        << Call::WriteOfTag << Kind::Id3v1 << false << true << false;
    QTest::newRow("in place: write of the trailing tags")
        << Call::WriteOfTrailingTags << Kind::Id3v1 << false << true << false;
    QTest::newRow("in place: fsync") << Call::Fsync << Kind::Id3v2 << false << true << false;
    QTest::newRow("in place: truncate") << Call::Ftruncate << Kind::Ape << false << true << false;
}

// Whichever step of the save fails, the save fails with a reason, the file stays byte for byte
// and no new file is left.
void TestTagLibCFaults::failedCallLeavesFileWhole()
{
    QFETCH(Call, call);
    QFETCH(Kind, kind);
    QFETCH(bool, picture);
    QFETCH(bool, lockFolder);
    QFETCH(bool, whole);
    const QString file = bookFile(QStringLiteral("Fehler – ü.mp3"), kind);
    const QString image = path(QStringLiteral("cover.jpg"));
    QVERIFY(writeBytes(image, Mp3Synth::makeJpeg(QSize(300, 300), Qt::red)));
#if defined(__linux__)
    const QByteArray label("rot");
    if (call == Call::Fsetxattr && ::setxattr(native(file).constData(), "user.xdg.tags",
                                              label.constData(), size_t(label.size()), 0) != 0)
        QSKIP("this file system keeps no user attributes");
#endif
    const QByteArray before = readFile(file);
    const QStringList entries = folderEntries();
    std::unique_ptr<LockedFolder> locked;
    if (lockFolder) {
        locked = std::make_unique<LockedFolder>(m_folder);
        if (locked->takesNewFiles())
            QSKIP("this system gives no way to lock the folder");
    }

    bool saved = false;
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        taglib_tag_set_title(handle.tag(), "Neu");
        // In place, the new tag must fit where the old one was.
        if (!lockFolder)
            handle.setValue("TIT3", QString(3000, QChar(0x4E2D)));
        const InjectedCalls injected(call);
        saved = picture ? taglib_write_picture(native(file).constData(), native(image).constData(),
                                               3, "image/jpeg") >= 0
                        : handle.save();
    }
    QVERIFY(g_failures > 0);
    QVERIFY(!saved);
    QVERIFY2(lastMessage().contains(QStringLiteral("Fehler – ü.mp3")), qPrintable(lastMessage()));
    if (whole)
        QVERIFY(readFile(file) == before);
    locked.reset();
    QCOMPARE(folderEntries(), entries);
}

// A book saved by a process that is killed after any of its writes: every file is the old one
// or a newly saved one, whole, and nothing else is left in the folder. The saver is this
// program started anew (a fork of a sanitized process costs more than the whole save).
void TestTagLibCFaults::crashLeavesEveryFileWhole()
{
    const QString image = m_dir->filePath(QStringLiteral("cover.jpg"));
    QVERIFY(writeBytes(image, Mp3Synth::makeJpeg(QSize(200, 200), Qt::blue)));
    QList<QByteArray> original;
    for (const auto &[name, kind] : crashBook()) {
        QVERIFY(writeBookFile(path(name), kind));
        original.append(readFile(path(name)));
    }
    const QStringList entries = folderEntries();

    // The whole run once, undisturbed: what every file may be afterwards, and how many writes
    // it takes.
    QList<QList<QByteArray>> saved;
    long writes = 0;
    {
        const InjectedCalls counting;
        g_skipSync = true;
        QVERIFY2(saveBook(m_folder, image, false, &saved), qPrintable(lastMessage()));
        writes = g_writes;
    }
    QVERIFY(writes > 2 * crashBook().size());
    for (int i = 0; i < crashBook().size(); ++i) {
        const QByteArray stream = Mp3Synth::mpegStream(optionsFor(crashBook()[i].second));
        QVERIFY(original[i].contains(stream) && saved[i][0].contains(stream) &&
                saved[i][1].contains(stream));
    }

    QRandomGenerator random(20261212);
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < crashBook().size(); ++i)
            QVERIFY(writeBytes(path(crashBook()[i].first), original[i]));
        const long survive = long(random.bounded(quint32(writes)));
        QCOMPARE(runSaver(m_folder, image, false, survive), -SIGKILL);
        QCOMPARE(folderEntries(), entries);
        for (int i = 0; i < crashBook().size(); ++i) {
            const QByteArray now = readFile(path(crashBook()[i].first));
            QVERIFY2(
                now == original[i] || now == saved[i][0] || now == saved[i][1],
                qPrintable(
                    QStringLiteral("%1 after %2 writes").arg(crashBook()[i].first).arg(survive)));
        }
    }
}

void TestTagLibCFaults::tagsAndCoverInOneNewFile_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("coverBefore"); // "", "other" or "same" (as "image/jpg")
    QTest::addColumn<bool>("removing");       // the cover is removed, else the new one set

    QTest::newRow("new cover") << Kind::Id3v2 << QString() << false;
    QTest::newRow("new cover, no tag before") << Kind::NoTag << QString() << false;
    QTest::newRow("other cover replaced, trailing tags")
        << Kind::ApeAndId3v1 << QStringLiteral("other") << false;
    QTest::newRow("same cover kept") << Kind::Id3v1 << QStringLiteral("same") << false;
    QTest::newRow("cover removed") << Kind::Ape << QStringLiteral("other") << true;
}

// The tags and the cover given to one handle reach the disk in one new file, with one rename;
// nothing is written before the save. A cover the file holds already keeps its frame.
void TestTagLibCFaults::tagsAndCoverInOneNewFile()
{
    QFETCH(Kind, kind);
    QFETCH(QString, coverBefore);
    QFETCH(bool, removing);
    const QString file = bookFile(QStringLiteral("Kapitel – 東.mp3"), kind);
    const QString image = m_dir->filePath(QStringLiteral("cover.jpg"));
    const QByteArray cover = Mp3Synth::makeJpeg(QSize(120, 120), Qt::blue);
    QVERIFY(writeBytes(image, cover));
    if (!coverBefore.isEmpty()) {
        const QString old = m_dir->filePath(QStringLiteral("old.jpg"));
        QVERIFY(writeBytes(old, coverBefore == QLatin1String("same")
                                    ? cover
                                    : Mp3Synth::makeJpeg(QSize(90, 90), Qt::red)));
        QVERIFY(taglib_write_picture(native(file).constData(), native(old).constData(), 3,
                                     "image/jpg") > 0);
    }
    const QByteArray before = readFile(file);
    const QStringList entries = folderEntries();

    {
        Handle handle(file);
        QVERIFY(handle.valid());
        taglib_tag_set_title(handle.tag(), "Neuer Titel");
        handle.setValue("TIT3", QString(2000, QChar(0x4E2D)));
        const long long result = taglib_file_set_picture(
            handle.file(), removing ? nullptr : native(image).constData(), 3, "image/jpeg");
        QCOMPARE(result, removing ? 0LL : (long long)cover.size());
        QVERIFY(readFile(file) == before);
        const InjectedCalls counting;
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
        QCOMPARE(g_renames, 1);
    }
    QCOMPARE(folderEntries(), entries);
    QCOMPARE(frontCovers(file), removing ? QList<QByteArray>() : QList<QByteArray>{cover});
    if (coverBefore == QLatin1String("same"))
        QCOMPARE(mimeTypeOfCover(file), QStringLiteral("image/jpg"));
    else if (!removing)
        QCOMPARE(mimeTypeOfCover(file), QStringLiteral("image/jpeg"));
    const TagLibView view = viewOf(file);
    QCOMPARE(view.id3v2Title, QStringLiteral("Neuer Titel"));
    if (kind == Kind::Ape || kind == Kind::ApeAndId3v1)
        QCOMPARE(view.apeTitle, QStringLiteral("Neuer Titel"));
    if (kind == Kind::Id3v1 || kind == Kind::ApeAndId3v1)
        QCOMPARE(view.id3v1Title, QStringLiteral("Neuer Titel"));
    QVERIFY(readFile(file).contains(Mp3Synth::mpegStream(optionsFor(kind))));
}

void TestTagLibCFaults::setPictureRefused_data()
{
    QTest::addColumn<QString>("problem");
    QTest::newRow("no MP3") << QStringLiteral("no MP3");
    QTest::newRow("picture type beyond ID3v2") << QStringLiteral("type 21");
    QTest::newRow("no MIME type") << QStringLiteral("no MIME type");
    QTest::newRow("missing image file") << QStringLiteral("missing image");
    QTest::newRow("empty image file") << QStringLiteral("empty image");
}

// A picture that cannot be given is refused with a reason; the tag keeps its pictures, so that a
// save after it would not drop the cover the file has.
void TestTagLibCFaults::setPictureRefused()
{
    QFETCH(QString, problem);
    const QString file = bookFile(QStringLiteral("Abgelehnt.mp3"), Kind::Id3v2);
    const QString old = m_dir->filePath(QStringLiteral("old.jpg"));
    const QByteArray oldCover = Mp3Synth::makeJpeg(QSize(90, 90), Qt::red);
    QVERIFY(writeBytes(old, oldCover));
    QVERIFY(taglib_write_picture(native(file).constData(), native(old).constData(), 3,
                                 "image/jpeg") > 0);
    const QString image = m_dir->filePath(QStringLiteral("cover.jpg"));
    QVERIFY(writeBytes(image, problem == QLatin1String("empty image")
                                  ? QByteArray()
                                  : Mp3Synth::makeJpeg(QSize(30, 30), Qt::blue)));
    const QString target =
        problem == QLatin1String("no MP3") ? m_dir->filePath(QStringLiteral("cover.jpg")) : file;
    const QByteArray imagePath = problem == QLatin1String("missing image")
                                     ? native(m_dir->filePath(QStringLiteral("fehlt.jpg")))
                                     : native(image);
    const int type = problem == QLatin1String("type 21") ? 21 : 3;
    const char *mimeType = problem == QLatin1String("no MIME type") ? "" : "image/jpeg";

    Handle handle(target);
    QCOMPARE(taglib_file_set_picture(handle.file(), imagePath.constData(), type, mimeType), -1LL);
    QVERIFY2(!lastMessage().isEmpty(), qPrintable(problem));
    if (!handle.valid())
        return;
    taglib_tag_set_title(handle.tag(), "Neu");
    QVERIFY(handle.save());
    QCOMPARE(frontCovers(file), QList<QByteArray>{oldCover});
}

void TestTagLibCFaults::audioCopiedWhereKernelCannot_data()
{
    kernelCopyRefusals();
}

// Where the kernel cannot copy between the files, the audio passes through the process: the save
// succeeds with the same bytes.
void TestTagLibCFaults::audioCopiedWhereKernelCannot()
{
    QFETCH(int, error);
    const QString file = bookFile(QStringLiteral("Kopie.mp3"), Kind::ApeAndId3v1);
    {
        Handle handle(file);
        taglib_tag_set_title(handle.tag(), "Neuer Titel");
        QVERIFY(handle.save());
    }
    const QByteArray expected = readFile(file);
    QVERIFY(writeBookFile(file, Kind::ApeAndId3v1));
    {
        Handle handle(file);
        taglib_tag_set_title(handle.tag(), "Neuer Titel");
        const InjectedCalls injected(Call::CopyFileRange, -1, error);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
        QVERIFY(g_failures > 0);
    }
    QVERIFY(readFile(file) == expected);
}

// A book saved through one handle per file, tags and cover together, by a process that is killed
// after any of its writes: every file has its old tags with its old cover or the new tags with
// the new cover, never the new tags with the old cover.
void TestTagLibCFaults::crashKeepsTagsAndCoverTogether()
{
    const QString image = m_dir->filePath(QStringLiteral("cover.jpg"));
    const QByteArray newCover = Mp3Synth::makeJpeg(QSize(200, 200), Qt::blue);
    QVERIFY(writeBytes(image, newCover));
    const QString old = m_dir->filePath(QStringLiteral("old.jpg"));
    const QByteArray oldCover = Mp3Synth::makeJpeg(QSize(150, 150), Qt::red);
    QVERIFY(writeBytes(old, oldCover));
    QList<QByteArray> original;
    for (const auto &[name, kind] : crashBook()) {
        QVERIFY(writeBookFile(path(name), kind));
        QVERIFY(taglib_write_picture(native(path(name)).constData(), native(old).constData(), 3,
                                     "image/jpeg") > 0);
        original.append(readFile(path(name)));
    }
    const QStringList entries = folderEntries();

    QList<QList<QByteArray>> saved;
    long writes = 0;
    {
        const InjectedCalls counting;
        g_skipSync = true;
        QVERIFY2(saveBook(m_folder, image, true, &saved), qPrintable(lastMessage()));
        writes = g_writes;
        QCOMPARE(g_renames, int(crashBook().size()));
    }
    QVERIFY(writes > crashBook().size());
    for (int i = 0; i < crashBook().size(); ++i) {
        QCOMPARE(saved[i].size(), 1);
        QVERIFY(writeBytes(path(crashBook()[i].first), saved[i][0]));
        QCOMPARE(frontCovers(path(crashBook()[i].first)), QList<QByteArray>{newCover});
    }

    QRandomGenerator random(20261213);
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < crashBook().size(); ++i)
            QVERIFY(writeBytes(path(crashBook()[i].first), original[i]));
        const long survive = long(random.bounded(quint32(writes)));
        QCOMPARE(runSaver(m_folder, image, true, survive), -SIGKILL);
        QCOMPARE(folderEntries(), entries);
        for (int i = 0; i < crashBook().size(); ++i) {
            const QString name = path(crashBook()[i].first);
            const QByteArray now = readFile(name);
            const QString where = QStringLiteral("%1 after %2 writes").arg(name).arg(survive);
            QVERIFY2(now == original[i] || now == saved[i][0], qPrintable(where));
            const bool newTags = viewOf(name).id3v2Title == QLatin1String("Neuer Titel");
            QCOMPARE(frontCovers(name), QList<QByteArray>{newTags ? newCover : oldCover});
        }
    }
}

void TestTagLibCFaults::unreadFramesRefuseSave_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("emptyFrame");
    QTest::addColumn<bool>("emptyFirst"); // else last, with only padding behind it
    QTest::addColumn<int>("leadingText"); // characters of a comment frame in front of all, or 0

    QTest::newRow("v2.4, empty TENC first") << 4 << QByteArray("TENC") << true << 0;
    QTest::newRow("v2.3, empty TCOP first") << 3 << QByteArray("TCOP") << true << 0;
    QTest::newRow("v2.4, empty TENC last") << 4 << QByteArray("TENC") << false << 0;
    // Far into the tag, behind a frame as large as a cover.
    QTest::newRow("v2.4, empty TENC behind a large frame")
        << 4 << QByteArray("TENC") << true << 30000;
    QTest::newRow("v2.3, empty TCOP behind a large frame")
        << 3 << QByteArray("TCOP") << true << 30000;
    QTest::newRow("v2.4, empty TENC last behind a large frame")
        << 4 << QByteArray("TENC") << false << 30000;
}

// TagLib stops reading a tag at a frame of size 0: the frames behind it are not seen. Such a
// file opens with a message, and is never saved, which would drop them; one whose empty frame
// has nothing behind it saves as usual.
void TestTagLibCFaults::unreadFramesRefuseSave()
{
    QFETCH(int, version);
    QFETCH(QByteArray, emptyFrame);
    QFETCH(bool, emptyFirst);
    QFETCH(int, leadingText);
    const QByteArray empty = textFrame(version, emptyFrame.constData(), QString());
    const QByteArray leading =
        leadingText > 0 ? textFrame(version, "TIT3", QString(leadingText, QLatin1Char('x')))
                        : QByteArray();
    const QByteArray others = textFrame(version, "TALB", QStringLiteral("Das Buch")) +
                              textFrame(version, "TPE1", QStringLiteral("Jemand")) +
                              textFrame(version, "TRCK", QStringLiteral("7"));
    const QString file = path(QStringLiteral("Leerer Rahmen ✓.mp3"));
    QVERIFY(writeBytes(
        file, id3v2Tag(version, leading + (emptyFirst ? empty + others : others + empty), 512) +
                  Mp3Synth::mpegStream({})));
    const QByteArray before = readFile(file);
    const QStringList entries = folderEntries();
    const QString image = m_dir->filePath(QStringLiteral("cover.jpg"));
    QVERIFY(writeBytes(image, Mp3Synth::makeJpeg(QSize(50, 50))));

    // The message says where the frame is, by the field in front of it, not by identifiers.
    const QString damaged =
        QStringLiteral("an empty or damaged frame ") +
        (leadingText > 0 ? QStringLiteral("after the reading") : QStringLiteral("at its start"));
    Handle handle(file);
    QVERIFY(handle.valid());
    QCOMPARE(lastMessage().contains(damaged), emptyFirst);
    QVERIFY2(!lastMessage().contains(QLatin1String(emptyFrame)), qPrintable(lastMessage()));
    QCOMPARE(handle.unreadFrames(), emptyFirst ? 1 : 0);
    QCOMPARE(handle.album(), emptyFirst ? QString() : QStringLiteral("Das Buch"));
    taglib_tag_set_title(handle.tag(), "Neu");
    QCOMPARE(handle.save(), !emptyFirst);
    if (!emptyFirst) {
        Handle reader(file);
        QCOMPARE(reader.title(), QStringLiteral("Neu"));
        QCOMPARE(reader.album(), QStringLiteral("Das Buch"));
        return;
    }
    QVERIFY2(lastMessage().contains(QStringLiteral("Leerer Rahmen ✓.mp3")) &&
                 lastMessage().contains(damaged),
             qPrintable(lastMessage()));
    QVERIFY(readFile(file) == before);
    QVERIFY(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                 "image/jpeg") < 0);
    QVERIFY2(lastMessage().contains(damaged), qPrintable(lastMessage()));
    QVERIFY(readFile(file) == before);
    QCOMPARE(folderEntries(), entries);
}

// The new file carries the old one's extended attributes (labels set by the user or a file
// manager) and its ACL.
void TestTagLibCFaults::attributesAndAclKept()
{
#if defined(__linux__)
    const QString file = bookFile(QStringLiteral("Markiert.mp3"), Kind::Id3v2);
    const QByteArray name = native(file);
    const QByteArray label("rot, wichtig");
    if (::setxattr(name.constData(), "user.xdg.tags", label.constData(), size_t(label.size()), 0) !=
        0)
        QSKIP("this file system keeps no user attributes");
    // user::rw-, user:4321:r--, group::r--, mask::r--, other::r--
    const QByteArray acl = posixAcl(
        {{0x01, 6, kNoId}, {0x02, 4, 4321}, {0x04, 4, kNoId}, {0x10, 4, kNoId}, {0x20, 4, kNoId}});
    const bool withAcl = ::setxattr(name.constData(), "system.posix_acl_access", acl.constData(),
                                    size_t(acl.size()), 0) == 0;
    const auto attribute = [&file](const char *key) { return attributeOf(file, key); };
    const QByteArray aclBefore = attribute("system.posix_acl_access");
    const ino_t before = inodeOf(file);
    {
        Handle handle(file);
        handle.setValue("TIT3", QString(2000, QChar(0x4E2D)));
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    QVERIFY(inodeOf(file) != before);
    QCOMPARE(attribute("user.xdg.tags"), label);
    if (!withAcl)
        QSKIP("this file system keeps no ACL");
    QCOMPARE(attribute("system.posix_acl_access"), aclBefore);
#else
    QSKIP("extended attributes are checked on Linux");
#endif
}

// A file without an ACL of its own stays without, also in a folder whose default ACL a new
// file takes.
void TestTagLibCFaults::folderDefaultAclNotTaken()
{
#if defined(__linux__)
    // user::rwx, user:4321:rwx, group::r-x, mask::rwx, other::r-x
    const QByteArray folderAcl = posixAcl(
        {{0x01, 7, kNoId}, {0x02, 7, 4321}, {0x04, 5, kNoId}, {0x10, 7, kNoId}, {0x20, 5, kNoId}});
    const QString file = bookFile(QStringLiteral("Ohne ACL.mp3"), Kind::Id3v2);
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    if (::setxattr(native(m_folder).constData(), "system.posix_acl_default", folderAcl.constData(),
                   size_t(folderAcl.size()), 0) != 0)
        QSKIP("this file system keeps no ACL");
    QVERIFY(attributeOf(file, "system.posix_acl_access").isEmpty());
    {
        Handle handle(file);
        handle.setValue("TIT3", QString(2000, QChar(0x4E2D)));
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    QVERIFY(attributeOf(file, "system.posix_acl_access").isEmpty());
    QCOMPARE(QFile::permissions(file) & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadUser | QFile::WriteUser |
                                                    QFile::ReadGroup);
#else
    QSKIP("ACLs are checked on Linux");
#endif
}

// Another name of the same file keeps the old content: changing it under that name as well
// would take writing in place, which a crash or a full disk breaks. The save says so.
void TestTagLibCFaults::otherHardLinksKeepOldFile()
{
    const QString file = bookFile(QStringLiteral("Verknüpft.mp3"), Kind::Id3v1);
    const QString other = m_dir->filePath(QStringLiteral("zweiter Name.mp3"));
    QVERIFY(::link(native(file).constData(), native(other).constData()) == 0);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        taglib_tag_set_title(handle.tag(), "Neu");
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
        QVERIFY2(lastMessage().contains(QLatin1String("hard link")), qPrintable(lastMessage()));
    }
    QVERIFY(readFile(other) == before);
    QCOMPARE(viewOf(file).id3v2Title, QStringLiteral("Neu"));
    QVERIFY(inodeOf(file) != inodeOf(other));
}

void TestTagLibCFaults::inPlaceOnlyWhenTagFits_data()
{
    QTest::addColumn<NoNewFile>("why");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("larger");    // a long text the old tag has no room for
    QTest::addColumn<QString>("reason"); // in the message of a refused save; empty: it saves

    const QString folder = QStringLiteral("folder is write-protected and the new tag is larger");
    const QString owner = QStringLiteral("owner and group and the new tag is larger");
    QTest::newRow("write-protected folder, fits")
        << NoNewFile::LockedFolder << Kind::Id3v2 << false << QString();
    QTest::newRow("write-protected folder, fits, tags at the end")
        << NoNewFile::LockedFolder << Kind::ApeAndId3v1 << false << QString();
    QTest::newRow("write-protected folder, larger")
        << NoNewFile::LockedFolder << Kind::Id3v2 << true << folder;
    QTest::newRow("write-protected folder, larger, tags at the end")
        << NoNewFile::LockedFolder << Kind::Ape << true << folder;
    QTest::newRow("write-protected folder, no ID3v2 tag to fill")
        << NoNewFile::LockedFolder << Kind::NoTag << false << folder;
    QTest::newRow("another owner, fits")
        << NoNewFile::OtherOwner << Kind::Id3v1 << false << QString();
    QTest::newRow("another owner, larger")
        << NoNewFile::OtherOwner << Kind::ApeAndId3v1 << true << owner;
    QTest::newRow("another group, fits")
        << NoNewFile::OtherGroup << Kind::Id3v2 << false << QString();
    QTest::newRow("another group, larger") << NoNewFile::OtherGroup << Kind::Id3v2 << true << owner;
    QTest::newRow("another owner the saver can give a file, larger")
        << NoNewFile::OtherOwnerGiven << Kind::Id3v2 << true << QString();
}

// Where no new file can take the file's place (a folder that takes none, or a new file that
// would not belong to the file's owner and group), the file is saved in place only when the new
// tag fits where the old one was: no byte of the audio moves. Otherwise the save says why and
// the file stays as it was, with its owner.
void TestTagLibCFaults::inPlaceOnlyWhenTagFits()
{
    QFETCH(NoNewFile, why);
    QFETCH(Kind, kind);
    QFETCH(bool, larger);
    QFETCH(QString, reason);
    const QString file = bookFile(QStringLiteral("Fremd – ü.mp3"), kind);
    const QByteArray stream = Mp3Synth::mpegStream(optionsFor(kind));
    if (why != NoNewFile::LockedFolder) {
        const bool group = why == NoNewFile::OtherGroup;
        if (::chown(native(file).constData(), group ? uid_t(-1) : 4321, 4321) != 0)
            QSKIP("only the superuser can give a file to another user and group");
    }
    const struct stat owned = statOf(file);
    const QByteArray before = readFile(file);
    const QStringList entries = folderEntries();
    std::unique_ptr<LockedFolder> locked;
    if (why == NoNewFile::LockedFolder) {
        locked = std::make_unique<LockedFolder>(m_folder);
        if (locked->takesNewFiles())
            QSKIP("this system gives no way to lock the folder");
    }

    bool saved = false;
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        taglib_tag_set_title(handle.tag(), "Neu");
        if (larger)
            handle.setValue("TIT3", QString(3000, QChar(0x4E2D)));
        // The superuser may give any file away: this stands for a user who may not.
        const bool refuseOwner = why == NoNewFile::OtherOwner || why == NoNewFile::OtherGroup;
        const InjectedCalls injected(refuseOwner ? Call::Fchown : Call::None);
        saved = handle.save();
        QCOMPARE(g_failures > 0, refuseOwner);
    }
    locked.reset();
    QCOMPARE(statOf(file).st_uid, owned.st_uid);
    QCOMPARE(statOf(file).st_gid, owned.st_gid);
    QCOMPARE(folderEntries(), entries);
    if (!reason.isEmpty()) {
        QVERIFY(!saved);
        QVERIFY2(lastMessage().contains(QStringLiteral("Fremd – ü.mp3': ")) &&
                     lastMessage().contains(reason),
                 qPrintable(lastMessage()));
        QVERIFY(readFile(file) == before);
        QCOMPARE(statOf(file).st_ino, owned.st_ino);
        return;
    }
    QVERIFY2(saved, qPrintable(lastMessage()));
    const QByteArray after = readFile(file);
    QCOMPARE(statOf(file).st_ino == owned.st_ino, why != NoNewFile::OtherOwnerGiven);
    if (why != NoNewFile::OtherOwnerGiven) {
        QCOMPARE(after.indexOf(stream), before.indexOf(stream));
        QCOMPARE(after.size(), before.size());
    }
    const TagLibView view = viewOf(file);
    QCOMPARE(view.id3v2Title, QStringLiteral("Neu"));
    QCOMPARE(view.apeTitle,
             kind == Kind::Ape || kind == Kind::ApeAndId3v1 ? QStringLiteral("Neu") : QString());
    QCOMPARE(view.id3v1Title,
             kind == Kind::Id3v1 || kind == Kind::ApeAndId3v1 ? QStringLiteral("Neu") : QString());
    Handle reader(file);
    QCOMPARE(reader.album(), QStringLiteral("Buch"));
    QCOMPARE(reader.value("TIT3"), larger ? QString(3000, QChar(0x4E2D)) : QString());
}

void TestTagLibCFaults::inPlaceFramesEndingInZeros_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("lastFrame"); // the last frame of a tag without padding
    QTest::addColumn<QByteArray>("title");     // the new title, for "Alt"
    QTest::addColumn<bool>("fits");

    using namespace Mp3Synth::Raw;
    // A play counter of 0 and a rating of 0 end the frame in six zero bytes.
    const QByteArray rating = QByteArray("leser@example.org") + QByteArray(6, '\0');
    const QByteArray popm3 = frame(3, "POPM", rating);
    const QByteArray popm4 = frame(4, "POPM", rating);
    const QByteArray closedText = frame(3, "TPE1", textBody({QStringLiteral("Jemand")}) + '\0');
    QTest::newRow("v2.3, counter 0, larger") << 3 << popm3 << QByteArray("Alte") << false;
    QTest::newRow("v2.3, counter 0, as large") << 3 << popm3 << QByteArray("Neu") << true;
    QTest::newRow("v2.3, closing null, larger") << 3 << closedText << QByteArray("Alte") << false;
    QTest::newRow("v2.3, closing null, as large") << 3 << closedText << QByteArray("Neu") << true;
    // All frames said to be unsynchronised: the tag is written without that, around the frames.
    QTest::newRow("v2.4 unsynchronised, counter 0, larger")
        << 4 << popm4 << QByteArray("Alte") << false;
    QTest::newRow("v2.4 unsynchronised, counter 0, as large")
        << 4 << popm4 << QByteArray("Neu") << true;
}

// A tag whose last frame ends in zero bytes is as large as all its frames, not as its bytes up
// to the last one that is not zero: a new tag that is larger by a few bytes does not fit in
// place, and saving it there would cut that frame short.
void TestTagLibCFaults::inPlaceFramesEndingInZeros()
{
    QFETCH(int, version);
    QFETCH(QByteArray, lastFrame);
    QFETCH(QByteArray, title);
    QFETCH(bool, fits);
    using namespace Mp3Synth::Raw;
    QByteArray tagBytes =
        tag(version, frame(version, "TIT2", textBody({QStringLiteral("Alt")})) +
                         frame(version, "TALB", textBody({QStringLiteral("Buch")})) + lastFrame);
    if (version == 4)
        tagBytes[5] = '\x80';
    const QByteArray stream = Mp3Synth::mpegStream(optionsFor(Kind::NoTag));
    const QString file = path(QStringLiteral("Null am Ende.mp3"));
    QVERIFY(writeBytes(file, tagBytes + stream));
    const QByteArray before = readFile(file);

    InPlaceOnly inPlace(file, m_folder);
    if (!inPlace.works())
        QSKIP("this system gives no way to keep a new file from replacing the file");
    bool saved = false;
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        taglib_tag_set_title(handle.tag(), title.constData());
        const InjectedCalls injected(inPlace.failingCall());
        saved = handle.save();
    }
    inPlace.release();
    const QByteArray after = readFile(file);
    if (!fits) {
        QVERIFY(!saved);
        QVERIFY2(lastMessage().contains(
                     QStringLiteral("the new tag is larger than the old one with its padding")),
                 qPrintable(lastMessage()));
        QVERIFY(after == before);
        return;
    }
    QVERIFY2(saved, qPrintable(lastMessage()));
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.indexOf(stream), tagBytes.size());
    QCOMPARE(framesOf(tagOf(after)).last(), lastFrame);
    Handle reader(file);
    QCOMPARE(reader.title(), QString::fromLatin1(title));
    QCOMPARE(reader.album(), QStringLiteral("Buch"));
}

void TestTagLibCFaults::inPlaceTagWithFooter_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("untouched") << false;
    QTest::newRow("title changed") << true;
}

// A v2.4 tag with a footer, saved in place: untouched, it stays as it was, footer and all; with a
// changed title it is written without the footer, into the same room, and no frame is lost.
void TestTagLibCFaults::inPlaceTagWithFooter()
{
    QFETCH(bool, change);
    const QByteArray frames = textFrame(4, "TIT2", QStringLiteral("Alt")) +
                              textFrame(4, "TALB", QStringLiteral("Buch")) +
                              textFrame(4, "TRCK", QStringLiteral("3"));
    QByteArray tagBytes = id3v2Tag(4, frames, 0);
    tagBytes[5] = '\x10';
    tagBytes += "3DI" + tagBytes.mid(3, 7);
    const QByteArray stream = Mp3Synth::mpegStream(optionsFor(Kind::NoTag));
    const QString file = path(QStringLiteral("Fußzeile.mp3"));
    QVERIFY(writeBytes(file, tagBytes + stream));
    const QByteArray before = readFile(file);

    InPlaceOnly inPlace(file, m_folder);
    if (!inPlace.works())
        QSKIP("this system gives no way to keep a new file from replacing the file");
    bool saved = false;
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        handle.writeBackAsRead();
        if (change)
            taglib_tag_set_title(handle.tag(), "Neu");
        const InjectedCalls injected(inPlace.failingCall());
        saved = handle.save();
    }
    inPlace.release();
    QVERIFY2(saved, qPrintable(lastMessage()));
    const QByteArray after = readFile(file);
    if (!change) {
        QVERIFY(after == before);
        return;
    }
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.indexOf(stream), tagBytes.size());
    Handle reader(file);
    QCOMPARE(reader.title(), QStringLiteral("Neu"));
    QCOMPARE(reader.album(), QStringLiteral("Buch"));
    QCOMPARE(taglib_tag_track(reader.tag()), 3u);
}

void TestTagLibCFaults::permissionsOnFileSystemWithoutModes_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("mode"); // of the old file; a new file shows 0600
    QTest::addColumn<bool>("saves");

    QTest::newRow("not implemented, the mode it shows") << ENOSYS << 0600 << true;
    QTest::newRow("not permitted, the mode it shows") << EPERM << 0600 << true;
    QTest::newRow("not supported, the mode it shows") << ENOTSUP << 0600 << true;
    QTest::newRow("not implemented, another mode") << ENOSYS << 0644 << false;
    QTest::newRow("not permitted, another mode") << EPERM << 0640 << false;
    QTest::newRow("input/output error, the mode it shows") << EIO << 0600 << false;
}

// A file system that keeps no modes (FAT, exFAT) refuses to set them and shows one mode for every
// file: when that is the old file's mode, the new file loses nothing and the save goes on. When
// it differs, or the call failed for another reason, the save fails and says so.
void TestTagLibCFaults::permissionsOnFileSystemWithoutModes()
{
    QFETCH(int, error);
    QFETCH(int, mode);
    QFETCH(bool, saves);
    const QString file = bookFile(QStringLiteral("Ohne Rechte ✓.mp3"), Kind::Id3v2);
    QVERIFY(::chmod(native(file).constData(), mode_t(mode)) == 0);
    const QByteArray before = readFile(file);
    const QStringList entries = folderEntries();
    const ino_t inode = inodeOf(file);

    bool saved = false;
    {
        Handle handle(file);
        taglib_tag_set_title(handle.tag(), "Neu");
        handle.setValue("TIT3", QString(2000, QChar(0x4E2D)));
        const InjectedCalls injected(Call::Fchmod, -1, error);
        saved = handle.save();
        QVERIFY(g_failures > 0);
    }
    QCOMPARE(folderEntries(), entries);
    QCOMPARE(int(statOf(file).st_mode & 07777), mode);
    if (!saves) {
        QVERIFY(!saved);
        QVERIFY2(lastMessage().contains(QStringLiteral("cannot set the permissions")) &&
                     lastMessage().contains(QString::fromLocal8Bit(std::strerror(error))),
                 qPrintable(lastMessage()));
        QVERIFY(readFile(file) == before);
        return;
    }
    QVERIFY2(saved, qPrintable(lastMessage()));
    QVERIFY(inodeOf(file) != inode);
    QCOMPARE(viewOf(file).id3v2Title, QStringLiteral("Neu"));
}

// A book in a folder that takes no new file, saved in place by a process that is killed after
// any of its writes, again and again: the audio never moves and stays whole, and every file
// opens. The kill comes in the middle of a write, which can leave the tags of the file being
// written half old, half new; every other file is old or newly saved, byte for byte. The last
// file has no room for its new tag: it is refused and stays as it was.
void TestTagLibCFaults::crashInPlaceLeavesAudioWhole()
{
    const QString image = m_dir->filePath(QStringLiteral("cover.jpg"));
    QVERIFY(writeBytes(image, Mp3Synth::makeJpeg(QSize(200, 200), Qt::blue)));
    const qsizetype withRoom = crashBook().size() - 1;
    QList<QByteArray> original;
    QList<QByteArray> streams;
    for (const auto &[name, kind] : crashBook()) {
        QVERIFY(writeBookFile(path(name), kind));
        original.append(readFile(path(name)));
        if (original.size() <= withRoom)
            original.last() = withPadding(original.last(), 64 * 1024);
        QVERIFY(writeBytes(path(name), original.last()));
        streams.append(Mp3Synth::mpegStream(optionsFor(kind)));
    }
    const QStringList entries = folderEntries();
    LockedFolder locked(m_folder);
    if (locked.takesNewFiles())
        QSKIP("this system gives no way to lock the folder");

    // Every file's possible contents: the old one, and each one the undisturbed run saved.
    QList<QList<QByteArray>> versions;
    long writes = 0;
    {
        const InjectedCalls counting;
        g_skipSync = true;
        QVERIFY(!saveBook(m_folder, image, false, &versions));
        QVERIFY2(lastMessage().contains(crashBook().last().first) &&
                     lastMessage().contains(QLatin1String("write-protected")),
                 qPrintable(lastMessage()));
        writes = g_writes;
    }
    QCOMPARE(versions.size(), withRoom);
    QVERIFY(writes >= 2 * withRoom);
    versions.append(QList<QByteArray>());
    for (int i = 0; i < crashBook().size(); ++i) {
        versions[i].prepend(original[i]);
        const qsizetype audioAt = original[i].indexOf(streams[i]);
        QVERIFY(audioAt >= 0);
        for (const QByteArray &version : versions[i])
            QCOMPARE(version.indexOf(streams[i]), audioAt);
    }
    QVERIFY(readFile(path(crashBook().last().first)) == original.last());

    QRandomGenerator random(20261213);
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < crashBook().size(); ++i)
            QVERIFY(writeBytes(path(crashBook()[i].first), original[i]));
        const long survive = long(random.bounded(quint32(writes)));
        QCOMPARE(runSaver(m_folder, image, false, survive), -SIGKILL);
        QCOMPARE(folderEntries(), entries);
        int mixed = 0;
        for (int i = 0; i < crashBook().size(); ++i) {
            const QString name = crashBook()[i].first;
            const QString where = QStringLiteral("%1 after %2 writes").arg(name).arg(survive);
            const QByteArray now = readFile(path(name));
            const auto same = [&now](const QByteArray &version) { return now == version; };
            const auto sameSize = [&now](const QByteArray &version) {
                return now.size() == version.size();
            };
            if (std::none_of(versions[i].begin(), versions[i].end(), same))
                ++mixed;
            const qsizetype audioAt = original[i].indexOf(streams[i]);
            QVERIFY2(now.mid(audioAt, streams[i].size()) == streams[i], qPrintable(where));
            QVERIFY2(std::any_of(versions[i].begin(), versions[i].end(), sameSize),
                     qPrintable(where));
            Handle reader(path(name));
            QVERIFY2(reader.valid(), qPrintable(where + QStringLiteral(": ") + lastMessage()));
        }
        QVERIFY2(mixed <= 1, qPrintable(QStringLiteral("after %1 writes").arg(survive)));
        QVERIFY(readFile(path(crashBook().last().first)) == original.last());
    }
}

void TestTagLibCFaults::fullDiskWhileCopyingThroughTheProcess_data()
{
    kernelCopyRefusals();
}

// Where the kernel cannot copy, the audio passes through the process; a disk that fills up
// then fails the save, and the file stays as it was instead of giving way to one that holds
// the new tag and part of the audio.
void TestTagLibCFaults::fullDiskWhileCopyingThroughTheProcess()
{
    QFETCH(int, error);
    const QString file = bookFile(QStringLiteral("Voll – ü.mp3"), Kind::Id3v2);
    const QByteArray before = readFile(file);
    const QStringList entries = folderEntries();

    const rlim_t limit = rlim_t(before.size() / 2);
    const int result = inChild(
        [&file, error] {
            Handle handle(file);
            taglib_tag_set_title(handle.tag(), "Neu");
            handle.setValue("TIT3", QString(3000, QChar(0x4E2D)));
            const InjectedCalls injected(Call::CopyFileRange, -1, error);
            // A failure counts only where the kernel's copy was refused, as meant.
            return handle.save() || g_failures == 0;
        },
        [limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit size
            {
                limit, limit
            };
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
    QCOMPARE(result, 1);
    QVERIFY(readFile(file) == before);
    QCOMPARE(folderEntries(), entries);
}

// Written in place by a system that takes a few bytes per write: each piece goes where the
// one before it ended, so the tags read back whole.
void TestTagLibCFaults::inPlaceWrittenInPieces()
{
    const QString file = bookFile(QStringLiteral("Stückweise.mp3"), Kind::ApeAndId3v1);
    const QByteArray stream = Mp3Synth::mpegStream(optionsFor(Kind::ApeAndId3v1));
    const QByteArray before = readFile(file);
    InPlaceOnly inPlace(file, m_folder);
    if (!inPlace.works())
        QSKIP("this system gives no way to keep a new file from replacing the file");
    long pieces = 0;
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        taglib_tag_set_title(handle.tag(), "Neu");
        const InjectedCalls injected(inPlace.failingCall());
        g_writePiece = 7;
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
        pieces = g_writes;
    }
    inPlace.release();
    QVERIFY(pieces > 10);
    const QByteArray after = readFile(file);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.indexOf(stream), before.indexOf(stream));
    const TagLibView view = viewOf(file);
    QCOMPARE(view.id3v2Title, QStringLiteral("Neu"));
    QCOMPARE(view.apeTitle, QStringLiteral("Neu"));
    QCOMPARE(view.id3v1Title, QStringLiteral("Neu"));
    Handle reader(file);
    QCOMPARE(reader.album(), QStringLiteral("Buch"));
}

// A tag whose bytes cannot be read when the file is saved: its frames cannot be kept (TagLib
// would write only those it knows, not the volume frame of v2.3), so the save fails with the
// reason and the file stays as it was.
void TestTagLibCFaults::unreadTagLeavesFileWhole()
{
    using namespace Mp3Synth::Raw;
    const QByteArray frames = frame(3, "TIT2", textBody({QStringLiteral("Alt")})) +
                              frame(3, "RVAD", QByteArray("\x03\x10\x01\x00\x01\x00", 6));
    const QByteArray tagBytes = tag(3, frames, 64);
    const QString file = path(QStringLiteral("Unlesbar.mp3"));
    QVERIFY(writeBytes(file, tagBytes + Mp3Synth::mpegStream(optionsFor(Kind::Id3v2))));
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        taglib_tag_set_title(handle.tag(), "Neu");
        const InjectedCalls injected(Call::ReadOfTag);
        g_tagSize = size_t(tagBytes.size());
        QVERIFY(!handle.save());
        QCOMPARE(g_failures, 1);
    }
    g_tagSize = 0;
    QVERIFY2(lastMessage().contains(QLatin1String("cannot read it")), qPrintable(lastMessage()));
    QVERIFY(readFile(file) == before);
}

// The new file's name is durable only once its folder is synced: after the rename, not before.
void TestTagLibCFaults::folderSyncedAfterTheRename()
{
    const QString file = bookFile(QStringLiteral("Umbenannt.mp3"), Kind::Id3v2);
    {
        Handle handle(file);
        taglib_tag_set_title(handle.tag(), "Neu");
        handle.setValue("TIT3", QString(2000, QChar(0x4E2D)));
        const InjectedCalls recording;
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
        QCOMPARE(g_order.count(QStringLiteral("rename")), 1);
        QVERIFY2(g_order.indexOf(QStringLiteral("sync folder"), g_order.indexOf("rename")) > 0,
                 qPrintable(g_order.join(QStringLiteral(", "))));
    }
    QCOMPARE(viewOf(file).id3v2Title, QStringLiteral("Neu"));
}

void TestTagLibCFaults::killedSaveLeavesNothingAfterNextSave_data()
{
    QTest::addColumn<Call>("step");
    QTest::newRow("killed before the rename") << Call::Rename;
    QTest::newRow("killed before the close after naming") << Call::Close;
}

// A save killed after its new file got its hidden name and before it replaced the old file leaves
// a whole hidden copy; the next save in the folder removes it and touches nothing else.
void TestTagLibCFaults::killedSaveLeavesNothingAfterNextSave()
{
    QFETCH(Call, step);
    const QString first = bookFile(QStringLiteral("01 Anfang.mp3"), Kind::Id3v2);
    const QString second = bookFile(QStringLiteral("02 – Ende.mp3"), Kind::ApeAndId3v1);
    QVERIFY(writeBytes(path(QStringLiteral(".notizen")), "keep"));
    const QStringList entries = TestHelpers::entriesOf(m_folder);
    const QByteArray before = readFile(first);

    const int result = inChild([&] {
        const InjectedCalls dying;
        g_dieAt = step;
        Handle handle(first);
        taglib_tag_set_title(handle.tag(), "Neuer Titel");
        return handle.save();
    });
    QCOMPARE(result, -SIGKILL);
    QCOMPARE(readFile(first), before);
    const QStringList left = hiddenNewFiles(m_folder);
    QCOMPARE(left.size(), qsizetype(1));
    // A whole copy of the saved file.
    QCOMPARE(viewOf(path(left.first())).id3v2Title, QStringLiteral("Neuer Titel"));

    {
        Handle handle(second);
        taglib_tag_set_title(handle.tag(), "Zweiter");
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    QCOMPARE(TestHelpers::entriesOf(m_folder), entries);
    QCOMPARE(readFile(first), before);
    QCOMPARE(readFile(path(QStringLiteral(".notizen"))), QByteArray("keep"));
    QCOMPARE(viewOf(second).id3v2Title, QStringLiteral("Zweiter"));
}

// Whose process the hidden copy names, whether one holds its lock, and whether the next save
// takes it for a leftover.
enum class Owner {
    Gone,             // the process has ended
    ThisWrittenEarly, // this process's id, on a file written before it began: the id came again
    ThisWrittenNow,   // this process's id, on a file it may be writing
    Running,          // a process that runs
    GoneButLocked,    // an ended process's id, but another holds the lock (another id space)
};

void TestTagLibCFaults::leftoversOfEndedProcessesRemoved_data()
{
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<bool>("removed");
    QTest::newRow("process ended") << Owner::Gone << true;
    QTest::newRow("id taken by a later process") << Owner::ThisWrittenEarly << true;
    QTest::newRow("this process, written now") << Owner::ThisWrittenNow << false;
    QTest::newRow("process running") << Owner::Running << false;
    QTest::newRow("locked by a running process") << Owner::GoneButLocked << false;
}

// Hidden copies made by hand as killed saves leave them: the next save removes those of a process
// that no longer runs, never one that a running process may be writing.
void TestTagLibCFaults::leftoversOfEndedProcessesRemoved()
{
    QFETCH(Owner, owner);
    QFETCH(bool, removed);
    const QString file = bookFile(QStringLiteral("Kapitel.mp3"), Kind::Id3v2);
    const QByteArray copy = readFile(file);
    std::unique_ptr<RunningProcess> running;
    pid_t pid = owner == Owner::Gone || owner == Owner::GoneButLocked ? goneProcess() : ::getpid();
    if (owner == Owner::Running) {
        running = std::make_unique<RunningProcess>();
        pid = running->pid();
    }
    const QString name = QStringLiteral(".tag_c-%1-3").arg(pid);
    QVERIFY(writeBytes(path(name), copy));
    if (owner == Owner::ThisWrittenEarly)
        QVERIFY(writtenLongAgo(path(name)));
    if (owner == Owner::GoneButLocked) {
        running = std::make_unique<RunningProcess>(path(name));
        QVERIFY(running->locked());
    }
    QVERIFY(pid > 0);

    {
        Handle handle(file);
        taglib_tag_set_title(handle.tag(), "Neu");
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    QCOMPARE(hiddenNewFiles(m_folder), removed ? QStringList() : QStringList{name});
    if (!removed)
        QVERIFY(readFile(path(name)) == copy);
    QCOMPARE(viewOf(file).id3v2Title, QStringLiteral("Neu"));
}

// Entries that only look like the binding's new files, and other hidden files, stay as they are.
void TestTagLibCFaults::otherEntriesUntouchedBySweep()
{
    const QString file = bookFile(QStringLiteral("Kapitel.mp3"), Kind::Id3v2);
    const pid_t gone = goneProcess();
    const QString goneId = QString::number(gone);
    const QStringList names{
        QStringLiteral(".tag_c-") + goneId,
        QStringLiteral(".tag_c-") + goneId + QStringLiteral("-"),
        QStringLiteral(".tag_c-") + goneId + QStringLiteral("-1.mp3"),
        QStringLiteral(".tag_c-x") + goneId + QStringLiteral("-1"),
        QStringLiteral(".tag_c-AbC123"),
        QStringLiteral("tag_c-") + goneId + QStringLiteral("-1"),
        QStringLiteral(".notizen"),
    };
    for (const QString &name : names)
        QVERIFY(writeBytes(path(name), name.toUtf8()));
    const QString outside = m_dir->filePath(QStringLiteral("outside.mp3"));
    QVERIFY(writeBytes(outside, "outside"));
    QVERIFY(QFile::link(outside, path(QStringLiteral(".tag_c-") + goneId + QStringLiteral("-7"))));
    QVERIFY(QDir().mkdir(path(QStringLiteral(".tag_c-") + goneId + QStringLiteral("-8"))));
    const QStringList entries = TestHelpers::entriesOf(m_folder);

    {
        Handle handle(file);
        taglib_tag_set_title(handle.tag(), "Neu");
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    QCOMPARE(TestHelpers::entriesOf(m_folder), entries);
    for (const QString &name : names)
        QCOMPARE(readFile(path(name)), name.toUtf8());
    QCOMPARE(readFile(outside), QByteArray("outside"));
}

int main(int argc, char *argv[])
{
    if (argc == 6 && std::strcmp(argv[1], kSaverSwitch) == 0)
        return saveBookAndDie(argv);
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    TestTagLibCFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_taglib_c_faults.moc"
