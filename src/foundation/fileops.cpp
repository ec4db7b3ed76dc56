#include "foundation/fileops.h"

#include "foundation/leftovers.h"
#include "foundation/regularfile.h"
#include "foundation/systemcalls.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOps {

namespace {

// A file system that ignores letter case finds the file itself under its new spelling: that
// entry is no other file, and renaming onto it loses nothing.
bool sameEntry(const QByteArray &a, const QByteArray &b)
{
    struct stat first;
    struct stat second;
    return systemCalls().lstat(a.constData(), &first) == 0 &&
           systemCalls().lstat(b.constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

int renameOntoItself(const QByteArray &source, const QByteArray &target)
{
    return systemCalls().rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// The file system cannot rename exclusively (FAT, some network shares).
bool cannotRenameExclusively(int error)
{
#if defined(__APPLE__)
    return error == ENOTSUP;
#elif defined(__linux__)
    return error == EINVAL || error == ENOSYS;
#else
    return error == ENOTSUP;
#endif
}

// Renames without replacing, by checking first where the file system cannot do it at once: 0, or
// an errno value.
int renameExclusive(const QByteArray &source, const QByteArray &target)
{
    if (systemCalls().renameNoReplace(source.constData(), target.constData()) == 0)
        return 0;
    if (!cannotRenameExclusively(errno))
        return errno;
    struct stat info;
    if (systemCalls().lstat(target.constData(), &info) == 0)
        return EEXIST;
    return systemCalls().rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

// Where each spelling of a name shows an inode of its own (exFAT), only moving the file away
// tells whether the new spelling named the file itself: then it is gone. Another file under it
// keeps its place, and the file gets its old name back.
int renameThroughTemporaryName(const QByteArray &source, const QByteArray &target)
{
    const QByteArray temporary = target + ".renaming-" + QByteArray::number(qint64(::getpid()));
    if (const int error = renameExclusive(source, temporary); error != 0)
        return error;
    int error = renameExclusive(temporary, target);
    if (error != 0 && systemCalls().rename(temporary.constData(), source.constData()) != 0)
        error = errno;
    return error;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype utf8SequenceLength(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0; };
    const uchar lead = byte(at);
    qsizetype length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

// The name of a file of the temporary folder before mkstemp's characters.
QByteArray prefixOf(const QString &namePattern)
{
    const QByteArray pattern = QFile::encodeName(namePattern);
    return pattern.endsWith("XXXXXX") ? pattern.chopped(6) : pattern;
}

} // namespace

int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int error = renameExclusive(source, target);
    if (error != EEXIST)
        return error;
    if (sameEntry(source, target))
        return renameOntoItself(source, target);
    if (from != to && from.compare(to, Qt::CaseInsensitive) == 0)
        return renameThroughTemporaryName(source, target);
    return EEXIST;
}

AtomicWrite writeAtomically(const QString &path, const QByteArray &bytes)
{
    // QSaveFile renames its new file over whatever the path leads to: a device node, a FIFO, or
    // the link itself when its links go round in a loop.
    if (const QString refusal = whyNotReplaceable(path); !refusal.isEmpty())
        return AtomicWrite{int(QFileDevice::OpenError), refusal};
    QSaveFile out(path);
    const auto failed = [&out] {
        const int error =
            out.error() == QFileDevice::NoError ? int(QFileDevice::WriteError) : int(out.error());
        return AtomicWrite{error, out.errorString()};
    };
    // QSaveFile::commit() of Qt 6.4 reports success after a buffered write that failed (a full
    // disk): the bytes go straight to the new file, every write checked.
    if (!out.open(QIODevice::WriteOnly))
        return failed();
    if (const int error = writeAll(out.handle(), bytes))
        return AtomicWrite{int(QFileDevice::WriteError), qt_error_string(error)};
    // commit() syncs too, but ignores the result; a file not on disk must not replace the old one.
    if (systemCalls().fsync(out.handle()) != 0)
        return AtomicWrite{int(QFileDevice::WriteError), qt_error_string(errno)};
    if (!out.commit())
        return failed();
    return {};
}

UnnamedFile::UnnamedFile(QByteArrayView bytes, const QString &namePattern)
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    // What killed processes left where the system made no file without a name: nothing else
    // ever removes it from the temporary folder.
    Leftovers::removeOfEndedProcesses(folder, prefixOf(namePattern));
    if (!openUnnamed(folder))
        openNamed(folder, namePattern);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    m_error = writeAll(m_fd, bytes);
    if (m_error != 0)
        m_path.clear();
}

UnnamedFile::~UnnamedFile()
{
    if (!m_name.isEmpty())
        systemCalls().unlink(m_name.constData());
    if (m_fd >= 0)
        systemCalls().close(m_fd);
}

bool UnnamedFile::openUnnamed(const QByteArray &folder)
{
#if defined(O_TMPFILE)
    m_fd = systemCalls().open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return false;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    // Without /proc no path leads to it.
    if (::access(self.constData(), R_OK) == 0) {
        m_path = QFile::decodeName(self);
        return true;
    }
    systemCalls().close(m_fd);
    m_fd = -1;
#else
    (void)folder;
#endif
    return false;
}

void UnnamedFile::openNamed(const QByteArray &folder, const QString &namePattern)
{
    QByteArray name = folder + '/' + Leftovers::namePattern(prefixOf(namePattern));
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return;
    // Held while it lives, so that another process's sweep leaves it; a file system without
    // locks leaves the process id in the name to tell.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    m_name = name;
    m_path = QFile::decodeName(name);
}

bool isDecodable(const QByteArray &name)
{
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

QList<UndecodableEntry> undecodableEntries(const QString &folder)
{
    QList<UndecodableEntry> found;
#if defined(Q_OS_UNIX)
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (isDecodable(name))
            continue;
        struct stat info;
        const bool isFolder =
            ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        found.append({name, isFolder});
    }
    ::closedir(dir);
#else
    Q_UNUSED(folder);
#endif
    return found;
}

QString readableName(const QByteArray &name)
{
    QString readable;
    for (qsizetype at = 0; at < name.size();) {
        const qsizetype length = utf8SequenceLength(name, at);
        if (length == 0) {
            readable +=
                QStringLiteral("\\x") +
                QString::number(uchar(name[at]), 16).rightJustified(2, QLatin1Char('0')).toUpper();
            ++at;
        } else {
            readable += QString::fromUtf8(name.constData() + at, length);
            at += length;
        }
    }
    return readable;
}

void adviseWillRead(const QString &path, qint64 head, qint64 tail)
{
    // Non-blocking: a FIFO with a track's name must not stop the scan.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const qint64 size = info.st_size;
        const auto advise = [fd](qint64 offset, qint64 length) {
#if defined(__APPLE__)
            struct radvisory advice;
            advice.ra_offset = off_t(offset);
            advice.ra_count = int(length);
            ::fcntl(fd, F_RDADVISE, &advice);
#elif defined(POSIX_FADV_WILLNEED)
            ::posix_fadvise(fd, off_t(offset), off_t(length), POSIX_FADV_WILLNEED);
#else
            Q_UNUSED(fd)
            Q_UNUSED(offset)
            Q_UNUSED(length)
#endif
        };
        if (size <= head + tail) {
            advise(0, size);
        } else {
            advise(0, head);
            advise(size - tail, tail);
        }
    }
    ::close(fd);
}

} // namespace FileOps
