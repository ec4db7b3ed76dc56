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
        if (errno != ENOENT)
            return qt_error_string(errno);
        // Its parents through Qt; the folder itself here, where the system tells why it fails.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (::mkdir(name.constData(), 0777) == 0)
            return {};
        const int error = errno;
        if (error != EEXIST || ::stat(name.constData(), &info) != 0)
            return qt_error_string(error);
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
