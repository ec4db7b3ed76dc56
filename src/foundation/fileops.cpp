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

int renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#if defined(__APPLE__)
    if (renamex_np(source.constData(), target.constData(), RENAME_EXCL) == 0)
        return 0;
    if (errno != ENOTSUP)
        return errno;
#elif defined(__linux__)
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                  RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // The file system cannot rename exclusively (FAT, some network shares): check, then rename.
    struct stat info;
    if (lstat(target.constData(), &info) == 0)
        return EEXIST;
    if (std::rename(source.constData(), target.constData()) == 0)
        return 0;
    return errno;
}

} // namespace FileOps
