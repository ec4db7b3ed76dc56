#include "foundation/fileops.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#if defined(__APPLE__)
#include <stdio.h>
#endif

namespace FileOps {

namespace {

// A file system that ignores letter case finds the file itself under its new spelling: that
// entry is no other file, and renaming onto it loses nothing.
bool sameEntry(const QByteArray &a, const QByteArray &b)
{
    struct stat first;
    struct stat second;
    return lstat(a.constData(), &first) == 0 && lstat(b.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int renameOntoItself(const QByteArray &source, const QByteArray &target)
{
    return std::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

} // namespace

int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#if defined(__APPLE__)
    if (renamex_np(source.constData(), target.constData(), RENAME_EXCL) == 0)
        return 0;
    if (errno == EEXIST && sameEntry(source, target))
        return renameOntoItself(source, target);
    if (errno != ENOTSUP)
        return errno;
#elif defined(__linux__)
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    if (errno == EEXIST && sameEntry(source, target))
        return renameOntoItself(source, target);
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // The file system cannot rename exclusively (FAT, some network shares): check, then rename.
    struct stat info;
    if (lstat(target.constData(), &info) == 0)
        return sameEntry(source, target) ? renameOntoItself(source, target) : EEXIST;
    if (std::rename(source.constData(), target.constData()) == 0)
        return 0;
    return errno;
}

} // namespace FileOps
