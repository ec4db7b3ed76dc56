/*
 * POSIX-level file helpers for tests, with small Qt file and colour checks. Trees are removed by
 * path bytes, not QString names, so entries whose names Qt cannot decode are removed as well. Deep
 * folders are built and removed one level at a time through directory descriptors and calls
 * relative to them, so no single call ever receives the full long path. The remaining helpers read
 * and write whole files, list folders, compare devices and compare colours channel by channel.
 */
#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestHelpers {

namespace {
// nftw calls this after a folder's contents (FTW_DEPTH), so ::remove meets only files, links and
// emptied folders; a nonzero result stops the walk.
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

// One level's name; every level adds 201 bytes to the path.
const QByteArray kDeepLevel(200, 'd');

void removeAt(int parent, const char *name)
{
    // O_NOFOLLOW makes a link or a file fail to open as a folder; such an entry is unlinked
    // instead.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    // The names are collected before any removal, so deleting entries does not disturb readdir.
    QList<QByteArray> entries;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray child(entry->d_name);
        if (child != "." && child != "..")
            entries.append(child);
    }
    for (const QByteArray &child : entries)
        removeAt(::dirfd(dir), child.constData());
    ::closedir(dir);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}
} // namespace

QString makeDeepFolder(const QString &root, qsizetype length, const QString &carried)
{
    QByteArray path = QFile::encodeName(root);
    int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Levels are added until the path exceeds `length`: a 20-byte root with length 500 grows to
    // 221, 422 and then 623 bytes, three levels.
    while (fd >= 0 && path.size() <= length) {
        if (::mkdirat(fd, kDeepLevel.constData(), 0755) != 0 && errno != EEXIST) {
            ::close(fd);
            return {};
        }
        const int next = ::openat(fd, kDeepLevel.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += '/' + kDeepLevel;
    }
    if (fd < 0)
        return {};
    // A relative `carried` path is taken from the current folder (AT_FDCWD) and keeps its own name
    // in the last level.
    const bool moved =
        carried.isEmpty() ||
        ::renameat(AT_FDCWD, QFile::encodeName(carried).constData(), fd,
                   QFile::encodeName(QFileInfo(carried).fileName()).constData()) == 0;
    ::close(fd);
    return moved ? QFile::decodeName(path) : QString();
}

void removeDeepTree(const QString &root, const QString &name)
{
    const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    removeAt(fd, QFile::encodeName(name).constData());
    ::close(fd);
}

// At most 16 descriptors open at once; FTW_PHYS removes links without following them.
void removeTree(const QString &folder)
{
    ::nftw(QFile::encodeName(folder).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

QByteArray readFile(const QString &path, const QByteArray &unreadable)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : unreadable;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool onOtherFileSystems(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    // Also false when either path cannot be stat'ed.
    return ::stat(QFile::encodeName(a), &first) == 0 &&
           ::stat(QFile::encodeName(b), &second) == 0 && first.st_dev != second.st_dev;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // A short write or a failed flush counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

bool colorsNear(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool centreColorNear(const QImage &picture, QColor expected, int tolerance)
{
    return !picture.isNull() &&
           colorsNear(picture.pixelColor(picture.width() / 2, picture.height() / 2), expected,
                      tolerance);
}

} // namespace TestHelpers
