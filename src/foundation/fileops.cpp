#include "foundation/fileops.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

AtomicWrite writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile out(path);
    const auto failed = [&out] {
        const int error =
            out.error() == QFileDevice::NoError ? int(QFileDevice::WriteError) : int(out.error());
        return AtomicWrite{error, out.errorString()};
    };
    // QSaveFile::commit() of Qt 6.4 reports success after a buffered write that failed (a full
    // disk): only a checked flush tells that every byte reached the new file.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() ||
        out.error() != QFileDevice::NoError)
        return failed();
    // commit() syncs too, but ignores the result; a file not on disk must not replace the old one.
    if (::fsync(out.handle()) != 0)
        return AtomicWrite{int(QFileDevice::WriteError), qt_error_string(errno)};
    if (!out.commit())
        return failed();
    return {};
}

} // namespace FileOps
