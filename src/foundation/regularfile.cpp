#include "foundation/regularfile.h"

#include "foundation/systemcalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOps {

namespace {

// What keeps an entry from being taken for a file of the program's: 0, or the errno value for it.
int refusalOf(const struct stat &info, qint64 limit)
{
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    if (limit >= 0 && qint64(info.st_size) > limit)
        return EFBIG;
    return 0;
}

QString kindOf(const struct stat &info)
{
    if (S_ISREG(info.st_mode))
        return QStringLiteral("a file");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("of an unknown kind");
}

// Makes each folder of the path that is missing, its parents first: 0, or the errno value of the
// first that could not be made (EEXIST where the last one stands already, as whatever it is).
int makeEachFolder(const QByteArray &name)
{
    for (qsizetype slash = name.indexOf('/', 1);; slash = name.indexOf('/', slash + 1)) {
        const QByteArray folder = slash < 0 ? name : name.left(slash);
        if (::mkdir(folder.constData(), 0777) != 0 && (errno != EEXIST || slash < 0))
            return errno;
        if (slash < 0)
            return 0;
    }
}

QByteArray parentOf(const QByteArray &name)
{
    return QFile::encodeName(QFileInfo(QFile::decodeName(name)).path());
}

// Why no folder could be made at the path, whose making failed with `error`: the entry that stands
// in the way where one does (the path's own, or the nearest of its parents that is there, when it
// is no folder), else the system's reason.
QString whyNoFolder(const QByteArray &name, int error)
{
    if (error != ENOENT && error != ENOTDIR && error != EEXIST)
        return qt_error_string(error);
    for (QByteArray at = name; !at.isEmpty();) {
        struct stat entry = {};
        if (::lstat(at.constData(), &entry) == 0) {
            struct stat target = {};
            QString kind;
            if (::stat(at.constData(), &target) == 0) {
                if (S_ISDIR(target.st_mode))
                    break;
                kind = kindOf(target);
            } else if (errno == ENOENT) {
                kind =
                    QStringLiteral("a symbolic link that leads nowhere ('%1')")
                        .arg(QDir::toNativeSeparators(QFile::symLinkTarget(QFile::decodeName(at))));
            } else {
                break;
            }
            if (at == name)
                return QStringLiteral("Not a folder: it is %1").arg(kind);
            return QStringLiteral("Not a folder: '%1' on its path is %2")
                .arg(QDir::toNativeSeparators(QFile::decodeName(at)), kind);
        }
        if (errno != ENOENT && errno != ENOTDIR)
            break;
        const QByteArray parent = parentOf(at);
        if (parent == at)
            break;
        at = parent;
    }
    return qt_error_string(error);
}

QString reasonOf(int error, const struct stat &info, qint64 limit)
{
    if (error == EINVAL)
        return QStringLiteral("Not a regular file: it is %1").arg(kindOf(info));
    if (error == EFBIG)
        return QStringLiteral("File too large: %1 bytes, where at most %2 are read")
            .arg(qint64(info.st_size))
            .arg(limit);
    return qt_error_string(error);
}

} // namespace

RegularFileRead readRegularFile(const QString &path, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    RegularFileRead read;
    struct stat info = {};
    const auto failed = [&read, &info, limit](int error) {
        read.bytes.clear();
        read.error = error;
        read.reason = reasonOf(error, info, limit);
        return read;
    };
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening a device may
    // do something of its own.
    if (::stat(name.constData(), &info) != 0)
        return failed(errno);
    if (const int refused = refusalOf(info, limit))
        return failed(refused);
    Descriptor in(
        systemCalls().open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0)
        return failed(errno);
    // Something else may have taken its place since it was looked at.
    if (const int refused = refusalOf(info, limit))
        return failed(refused);
    read.bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    while (done < read.bytes.size()) {
        const ssize_t count = systemCalls().read(in.get(), read.bytes.data() + done,
                                                 size_t(read.bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failed(errno);
        if (count == 0)
            break;
        done += count;
    }
    if (done != read.bytes.size())
        return failed(EIO);
    return read;
}

bool isMissing(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

AtomicWrite writeSettingsFile(const QString &path, const QByteArray &bytes)
{
    if (qint64(bytes.size()) > kLargestSettingsFile)
        return {QFileDevice::WriteError,
                QStringLiteral("File too large: it would hold %1 bytes, where at most %2 are read "
                               "back")
                    .arg(qint64(bytes.size()))
                    .arg(kLargestSettingsFile)};
    return writeAtomically(path, bytes);
}

QString makeFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            return qt_error_string(error);
        // mkdir does not follow a symbolic link to nothing (EEXIST), so it stays as it is: its
        // folder may come later (a drive that is mounted later).
        const int made = makeEachFolder(name);
        if (made == 0)
            return {};
        // Another process may have made it meanwhile.
        if (made != EEXIST || ::stat(name.constData(), &info) != 0)
            return whyNoFolder(name, made);
    }
    if (S_ISDIR(info.st_mode))
        return {};
    return QStringLiteral("Not a folder: it is %1").arg(kindOf(info));
}

QString whyNotReplaceable(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? QString() : qt_error_string(errno);
    if (const int refused = refusalOf(info, -1))
        return reasonOf(refused, info, -1);
    return {};
}

} // namespace FileOps
