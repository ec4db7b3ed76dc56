#include "foundation/folderitemextensions.h"

#include "foundation/fileexists.h"
#include "foundation/fileops.h"
#include "foundation/regularfile.h"
#include "foundation/stringutils.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>

namespace FolderItemExtensions {

namespace {

// A page that lists the error numbers of the system the program runs on.
#if defined(Q_OS_WIN)
constexpr char kSystemErrorNumbersPage[] =
    "https://learn.microsoft.com/en-us/cpp/c-runtime-library/errno-constants";
#elif defined(Q_OS_MACOS)
constexpr char kSystemErrorNumbersPage[] = "https://developer.apple.com/library/archive/"
                                           "documentation/System/Conceptual/ManPages_iPhoneOS/"
                                           "man2/intro.2.html";
#else
constexpr char kSystemErrorNumbersPage[] = "https://man7.org/linux/man-pages/man3/errno.3.html";
#endif

} // namespace

FolderItemException::FolderItemException(const QString &message, int errorNumber)
    : RuntimeException(message + QLatin1Char(' ') + describe(errorNumber), errorNumber)
{
}

QString FolderItemException::describe(int errorNumber)
{
    switch (errorNumber) {
    case DestinationDoesNotExist:
        return kText_DestinationDoesNotExist();
    case FileNotFound:
        return kText_FileNotFound();
    case AccessDenied:
        return kText_AccessDenied();
    case OutOfMemory:
        return kText_OutOfMemory();
    case FileIsInUse:
        return kText_FileIsInUse();
    case InvalidFilename:
        return kText_InvalidFilename();
    default:
        // Other numbers are the system's own error numbers: its reason names them best.
        return QStringLiteral("Code: %1 (see %2) %3")
            .arg(errorNumber)
            .arg(QLatin1String(kSystemErrorNumbersPage), qt_error_string(errorNumber));
    }
}

int fileErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return AccessDenied;
    case ENOMEM:
        return OutOfMemory;
    case EBUSY:
    case ETXTBSY:
        return FileIsInUse;
    case EINVAL:
    case ENAMETOOLONG:
    case EILSEQ:
        return InvalidFilename;
    default:
        return error;
    }
}

QString ReadAllText(const QString &file)
{
    // A FIFO would stop the program in the open, a link to a device would be read without end.
    const FileOps::RegularFileRead read = FileOps::readRegularFile(file);
    if (!read.ok())
        throw IOException(QStringLiteral("Cannot read '%1': %2").arg(file, read.reason),
                          read.error);
    const QByteArray &bytes = read.bytes;
    // Older files of this kind are Latin-1: reading them as UTF-8 would turn their letters into
    // U+FFFD, and the next write would keep that.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

void WriteAllText(const QString &file, const QString &text)
{
    const FileOps::AtomicWrite written = FileOps::writeAtomically(file, text.toUtf8());
    if (!written.ok())
        throw IOException(QStringLiteral("Cannot write '%1': %2").arg(file, written.reason),
                          written.error);
}

void writeSettingsText(const QString &file, const QString &text)
{
    const FileOps::AtomicWrite written = FileOps::writeSettingsFile(file, text.toUtf8());
    if (!written.ok())
        throw IOException(QStringLiteral("Cannot write '%1': %2").arg(file, written.reason),
                          written.error);
}

QString RenameTo(const QString &file, const QString &newName)
{
    const QFileInfo info(file);
    const QString oldName = info.fileName();
    int error = 0;
    // A name is one path component; anything else would move the file elsewhere.
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".") ||
        newName == QLatin1String(".."))
        error = InvalidFilename;
    const QString target = info.dir().filePath(newName);
    if (error == 0 && newName == oldName)
        return target;
    if (error == 0)
        error = fileErrorFromErrno(FileOps::renameNoReplace(file, target));
    if (error != 0)
        throw FolderItemException(StringUtils::Format2(kText_CannotRenameFile(), oldName, newName),
                                  error);
    return target;
}

} // namespace FolderItemExtensions

namespace Helpers {

bool FileExists(const QString &name, const QString &folder)
{
    if (folder.isEmpty() || name.isEmpty())
        return false;
    return QFileInfo::exists(QDir(folder).filePath(name));
}

} // namespace Helpers
