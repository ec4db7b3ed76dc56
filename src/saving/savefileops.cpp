#include "saving/savefileops.h"

#include "foundation/fileops.h"
#include "foundation/folderitemextensions.h"
#include "foundation/leftovers.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "foundation/systemcalls.h"
#include "model/audiofile.h"
#include "model/bookfiles.h"
#include "model/coverbytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <map>
#include <memory>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SaveFileOps {

namespace {

const QString kCoverFileName = QStringLiteral("cover.jpg");
const QString kIndexFileName = QStringLiteral("index.html");
// The hidden files of a move: its copy until it is complete, where the folder makes no file
// without a name (exFAT), and the probe that tells a folder under two paths. Each bears its
// process's id and is locked while it lives, so that only those of killed processes are swept.
const QByteArray kMoveCopyPrefix = QByteArrayLiteral(".corvella-move-");
const QByteArray kProbePrefix = QByteArrayLiteral(".corvella-probe-");

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

int copyContent(int in, int out)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = FileOps::systemCalls().read(in, buffer, sizeof buffer);
        if (count == 0)
            return 0;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int error = FileOps::writeAll(out, QByteArrayView(buffer, count)))
            return error;
    }
}

// Gives the copy the source's permissions. A file system that cannot hold them keeps those it gives
// every file, as the tag binding's new files do: the kernel's FAT refuses a mode its mount cannot
// show (EPERM), FAT and exFAT through FUSE have no such call (ENOSYS). 0, or kPermissionsNotSet
// with the reason.
int takePermissions(int out, mode_t mode)
{
    if (FileOps::systemCalls().fchmod(out, mode) == 0)
        return 0;
    const int error = errno;
    return error == ENOSYS || error == EPERM || error == ENOTSUP ? 0 : kPermissionsNotSet | error;
}

// Copies `in` into `out` and makes the copy durable: 0, or an errno value.
int writeVerifiedContent(int in, int out)
{
    struct stat original;
    if (::fstat(in, &original) != 0)
        return errno;
    int error = copyContent(in, out);
    if (error == 0)
        error = takePermissions(out, original.st_mode & 07777);
    if (error == 0 && FileOps::systemCalls().fsync(out) != 0)
        error = errno;
    struct stat written;
    if (error == 0 && ::fstat(out, &written) != 0)
        error = errno;
    if (error == 0 && written.st_size != original.st_size)
        error = EIO;
    return error;
}

// Writes a complete, flushed copy of `source` under a temporary name in `folder` and returns 0
// with the copy's name in `copy`, or an errno value with no copy left behind.
int writeVerifiedCopy(const QByteArray &source, const QByteArray &folder, QByteArray &copy)
{
    FileOps::Descriptor in(
        FileOps::systemCalls().open(source.constData(), O_RDONLY | O_CLOEXEC, 0));
    if (in.get() < 0)
        return errno;
    copy = folder + '/' + Leftovers::namePattern(kMoveCopyPrefix);
    FileOps::Descriptor out(::mkostemp(copy.data(), O_CLOEXEC));
    if (out.get() < 0)
        return errno;
    // A file system without locks leaves the process id in the name to tell.
    ::flock(out.get(), LOCK_EX | LOCK_NB);
    int error = writeVerifiedContent(in.get(), out.get());
    const int closeError = out.close();
    if (error == 0)
        error = closeError;
    if (error != 0)
        FileOps::systemCalls().unlink(copy.constData());
    return error;
}

#if defined(O_TMPFILE)
// The copy as a file without a name until it is complete, then linked in as `target` (which
// must not exist): a crash in the middle leaves nothing behind. -1 when the file system cannot
// make such a file, else 0 or an errno value.
int writeUnnamedCopy(const QByteArray &source, const QByteArray &folder, const QByteArray &target)
{
    FileOps::Descriptor in(
        FileOps::systemCalls().open(source.constData(), O_RDONLY | O_CLOEXEC, 0));
    if (in.get() < 0)
        return errno;
    FileOps::Descriptor out(
        FileOps::systemCalls().open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return -1;
    if (const int error = writeVerifiedContent(in.get(), out.get()))
        return error;
    if (const int error = FileOps::linkUnnamed(out.get(), target))
        return error;
    if (const int error = out.close()) {
        FileOps::systemCalls().unlink(target.constData());
        return error;
    }
    return 0;
}
#endif

// Puts a complete copy of `source` in place as `target`, which must not exist.
int copyInPlace(const QByteArray &source, const QByteArray &folder, const QByteArray &target)
{
#if defined(O_TMPFILE)
    const int error = writeUnnamedCopy(source, folder, target);
    if (error >= 0)
        return error;
#endif
    QByteArray copy;
    if (const int error = writeVerifiedCopy(source, folder, copy))
        return error;
    if (const int error =
            FileOps::renameNoReplace(QFile::decodeName(copy), QFile::decodeName(target))) {
        FileOps::systemCalls().unlink(copy.constData());
        return error;
    }
    return 0;
}

// A move between file systems: the source goes only once its copy stands complete in place.
int moveAcross(const QByteArray &source, const QByteArray &folder, const QByteArray &target)
{
    if (const int error = copyInPlace(source, folder, target))
        return error;
    FileOps::syncFolder(folder);
    if (FileOps::systemCalls().unlink(source.constData()) != 0) {
        // Two copies would leave the book in two places: undo, so that nothing has changed.
        const int error = errno;
        FileOps::systemCalls().unlink(target.constData());
        return error;
    }
    return 0;
}

// The text of the link at `link`; empty when it is none.
QByteArray linkText(const QByteArray &link)
{
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(link.constData(), text.data(), size_t(text.size()));
    if (length <= 0 || length >= text.size())
        return {};
    text.truncate(length);
    return text;
}

bool leadsTo(const QByteArray &link, const struct stat &file)
{
    struct stat info;
    return ::stat(link.constData(), &info) == 0 && info.st_dev == file.st_dev &&
           info.st_ino == file.st_ino;
}

bool sameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Is the entry at `target` the file at `source` itself, as a move that was stopped after its
// copy stood complete leaves it: 0 when it is (the same file, a copy of the same bytes, or for a
// link one that leads to the same file), EEXIST when it is anything else, or the error that kept
// it from being told.
int sameFileAsSource(const QByteArray &source, const QByteArray &target)
{
    struct stat from;
    struct stat to;
    if (FileOps::systemCalls().lstat(source.constData(), &from) != 0)
        return errno;
    if (FileOps::systemCalls().lstat(target.constData(), &to) != 0)
        return EEXIST;
    if (S_ISLNK(from.st_mode) && S_ISLNK(to.st_mode)) {
        struct stat file;
        return ::stat(source.constData(), &file) == 0 && leadsTo(target, file) ? 0 : EEXIST;
    }
    // A link at the target could lead to the source itself: removing the source would lose it.
    if (!S_ISREG(from.st_mode) || !S_ISREG(to.st_mode))
        return EEXIST;
    return sameInode(from, to) ? 0 : FileOps::compareContent(source, target);
}

// Whether the two folders are one, reached by paths whose inodes do not tell it (a second mount
// of the same disk, another spelling of its name where letter case is ignored): an entry made in
// the one then shows in the other. 0 when they are two, kOwnFolder when they are one, or the
// reason the entry could not be made.
int oneFolderUnderTwoPaths(const QByteArray &sourceFolder, const QByteArray &folder)
{
    Leftovers::removeOfEndedProcesses(sourceFolder, kProbePrefix);
    QByteArray probe = sourceFolder + '/' + Leftovers::namePattern(kProbePrefix);
    FileOps::Descriptor made(::mkostemp(probe.data(), O_CLOEXEC));
    if (made.get() < 0)
        return errno;
    ::flock(made.get(), LOCK_EX | LOCK_NB);
    const QByteArray seen = folder + probe.sliced(sourceFolder.size());
    struct stat info;
    const bool shown = FileOps::systemCalls().lstat(seen.constData(), &info) == 0;
    FileOps::systemCalls().unlink(probe.constData());
    return shown ? kOwnFolder : 0;
}

// A move across file systems that was stopped (killed) between the sync of the target folder
// and the removal of the source left the file in both folders. When the target is the source's
// very file, the move is done but for that removal: 0 once the source is gone, EEXIST when the
// target is another file (which stays, as does the source) or a name that did not stand there
// before (`mayBeCopy` false), kOwnFolder for the source itself seen through another path to its
// folder, or an errno value.
int finishStoppedMove(const QByteArray &source, const QByteArray &sourceFolder,
                      const QByteArray &folder, const QByteArray &target, bool mayBeCopy)
{
    if (const int error = sameFileAsSource(source, target))
        return error;
    // Removing the source would remove the target with it.
    if (const int error = oneFolderUnderTwoPaths(sourceFolder, folder))
        return error;
    // The same bytes under a name this save gave another file: two tracks alike, both kept.
    if (!mayBeCopy)
        return EEXIST;
    // The copy must be on the disk, under its name, before the only other copy goes.
    FileOps::Descriptor copy(
        FileOps::systemCalls().open(target.constData(), O_RDONLY | O_CLOEXEC, 0));
    if (copy.get() < 0)
        return errno;
    if (FileOps::systemCalls().fsync(copy.get()) != 0)
        return errno;
    FileOps::syncFolder(folder);
    return FileOps::systemCalls().unlink(source.constData()) == 0 ? 0 : errno;
}

// A link moves as a link: a new one in the folder leads to the same file, then the old one goes.
// A relative link stays relative where that still leads to the file. Moving the link itself
// would leave a relative one dangling, and copying would move its file out of its own folder.
int moveLink(const QString &link, const QString &folder, const QString &target)
{
    const QByteArray from = encoded(link);
    const QByteArray to = encoded(target);
    const QByteArray text = linkText(from);
    struct stat file;
    if (text.isEmpty() || ::stat(from.constData(), &file) != 0)
        return text.isEmpty() ? EINVAL : errno;
    QByteArray newText = text;
    if (!text.startsWith('/')) {
        const QString pointee =
            QDir(QFileInfo(link).absolutePath()).absoluteFilePath(QFile::decodeName(text));
        newText = encoded(QDir(folder).relativeFilePath(pointee));
    }
    if (::symlink(newText.constData(), to.constData()) != 0)
        return errno;
    if (!leadsTo(to, file)) {
        FileOps::systemCalls().unlink(to.constData());
        if (::symlink(encoded(QFileInfo(link).canonicalFilePath()).constData(), to.constData()) !=
            0)
            return errno;
        if (!leadsTo(to, file)) {
            FileOps::systemCalls().unlink(to.constData());
            return EIO;
        }
    }
    FileOps::syncFolder(encoded(folder));
    if (FileOps::systemCalls().unlink(from.constData()) != 0) {
        const int error = errno;
        FileOps::systemCalls().unlink(to.constData());
        return error;
    }
    return 0;
}

// The covers for the tag layer that writeCoverFile handed out, by path, until their
// TemporaryFile lets them go. The save runs on the main thread.
std::map<QString, std::unique_ptr<FileOps::UnnamedFile>> &temporaryCovers()
{
    static std::map<QString, std::unique_ptr<FileOps::UnnamedFile>> covers;
    return covers;
}

// A file without a name where the system makes one: a save killed while it runs leaves no copy
// of the cover behind.
QString writeTemporaryCover(const QByteArray &bytes)
{
    auto file =
        std::make_unique<FileOps::UnnamedFile>(bytes, QStringLiteral("corvella-cover-XXXXXX"));
    if (const int error = file->error())
        throw IOException(QStringLiteral("Cannot save coverimage. ") + qt_error_string(error),
                          error);
    const QString path = file->path();
    temporaryCovers()[path] = std::move(file);
    return path;
}

QString cannotMove(const QString &name, const QString &folder)
{
    return StringUtils::Format2(kText_CannotMoveFile(), name, QDir::toNativeSeparators(folder));
}

} // namespace

NameTaken::NameTaken(const QString &path)
    : IOException(StringUtils::Format2(kText_NameTaken(), QDir::toNativeSeparators(path)), EEXIST)
{
}

OwnFolder::OwnFolder(const QString &file, const QString &folder)
    : IOException(StringUtils::Format2(kText_OwnFolder(), QFileInfo(file).fileName(),
                                       QDir::toNativeSeparators(folder),
                                       QDir::toNativeSeparators(QFileInfo(file).absolutePath())),
                  EEXIST)
{
}

bool sameFolder(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(encoded(a).constData(), &first) == 0 &&
           ::stat(encoded(b).constData(), &second) == 0 && S_ISDIR(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool isExistingFolder(const QString &path)
{
    struct stat info;
    return !path.isEmpty() && ::stat(encoded(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

bool entryExists(const QString &path)
{
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0;
}

int moveIntoFolder(const QString &file, const QString &folder, QString &newPath,
                   const QSet<QByteArray> *stoodBefore)
{
    const QFileInfo info(file);
    if (sameFolder(info.absolutePath(), folder)) {
        newPath = file;
        return 0;
    }
    const QString target = QDir(folder).filePath(info.fileName());
    if (entryExists(target)) {
        const bool mayBeCopy = !stoodBefore || stoodBefore->contains(encoded(info.fileName()));
        const int error = finishStoppedMove(encoded(file), encoded(info.absolutePath()),
                                            encoded(folder), encoded(target), mayBeCopy);
        if (error == 0)
            newPath = target;
        return error;
    }
    if (info.isSymLink()) {
        const int error = moveLink(file, folder, target);
        if (error == 0)
            newPath = target;
        return error;
    }
    int error = FileOps::renameNoReplace(file, target);
    if (error == EXDEV)
        error = moveAcross(encoded(file), encoded(folder), encoded(target));
    if (error == 0)
        newPath = target;
    return error;
}

void refuseSymbolicLink(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        throw IOException(
            StringUtils::Format2(kText_SymbolicLink(), QDir::toNativeSeparators(path)), EEXIST);
}

void writeWhole(const QString &path, const QByteArray &bytes)
{
    refuseSymbolicLink(path);
    const FileOps::AtomicWrite written = FileOps::writeAtomically(path, bytes);
    if (!written.ok())
        throw IOException(StringUtils::Format2(kText_CannotWriteFile(),
                                               QDir::toNativeSeparators(path), written.reason),
                          written.error);
}

QString renameInFolder(const QString &file, const QString &newName)
{
    const QFileInfo current(file);
    if (newName == current.fileName())
        return file;
    const QString target = current.dir().filePath(newName);
    // The rename never replaces; it knows a new letter case of the same file, also where each
    // spelling shows as a file of its own.
    try {
        return FolderItemExtensions::RenameTo(file, newName);
    } catch (const FolderItemExtensions::FolderItemException &e) {
        if (e.ErrorNumber() == EEXIST)
            throw NameTaken(target);
        throw;
    }
}

namespace {

QString moveIntoExistingFolder(const QString &file, const QString &folder,
                               const QSet<QByteArray> *stoodBefore)
{
    const QString name = QFileInfo(file).fileName();
    if (!isExistingFolder(folder))
        throw FolderItemExtensions::FolderItemException(
            cannotMove(name, folder), FolderItemExtensions::DestinationDoesNotExist);
    QString moved;
    const int error = moveIntoFolder(file, folder, moved, stoodBefore);
    if (error == EEXIST)
        throw NameTaken(QDir(folder).filePath(name));
    if (error == kOwnFolder)
        throw OwnFolder(file, folder);
    if ((error & kPermissionsNotSet) != 0) {
        const int reason = error & ~kPermissionsNotSet;
        throw IOException(
            cannotMove(name, folder) + QLatin1Char(' ') +
                StringUtils::Format2(kText_PermissionsNotSet(), qt_error_string(reason)),
            reason);
    }
    if (error != 0)
        throw FolderItemExtensions::FolderItemException(
            cannotMove(name, folder), FolderItemExtensions::fileErrorFromErrno(error));
    return moved;
}

// The names of the folder's entries as the system gives them.
QSet<QByteArray> entryNames(const QString &folder)
{
    QSet<QByteArray> names;
    DIR *dir = ::opendir(encoded(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir))
        names.insert(QByteArray(entry->d_name));
    ::closedir(dir);
    return names;
}

} // namespace

QString moveIntoTargetFolder(const QString &file, const QString &folder)
{
    return TargetFolder(folder).moveInto(file);
}

TargetFolder::TargetFolder(const QString &path)
    : m_path(path)
{
    const QByteArray folder = encoded(path);
    // What killed moves left: nothing else ever removes it.
    Leftovers::removeOfEndedProcesses(folder, kMoveCopyPrefix);
    Leftovers::removeOfEndedProcesses(folder, kProbePrefix);
    m_stoodBefore = entryNames(path);
}

QString TargetFolder::moveInto(const QString &file)
{
    const QString from = QFileInfo(file).absolutePath();
    if (!m_sweptFolders.contains(from)) {
        m_sweptFolders.insert(from);
        Leftovers::removeOfEndedProcesses(encoded(from), kProbePrefix);
    }
    const QString moved = moveIntoExistingFolder(file, m_path, &m_stoodBefore);
    // The name is this save's now: a later track of the same bytes is no stopped move.
    m_stoodBefore.remove(encoded(QFileInfo(moved).fileName()));
    return moved;
}

QString writeCoverFile(const AudioFile &track, bool besideAudioFile)
{
    if (track.File.isEmpty() || !track.HasCoverImage())
        return {};
    if (!besideAudioFile)
        return writeTemporaryCover(CoverBytes::forFiles(track));
    const QByteArray jpeg = CoverBytes::asJpeg(track);
    if (jpeg.isEmpty())
        return {};
    const QString target = QDir(QFileInfo(track.File).absolutePath()).filePath(kCoverFileName);
    writeWhole(target, jpeg);
    return target;
}

namespace {

// "cover.jpg" of those bytes in the folder, once the place is known to take a file.
CoverJpeg coverJpegPlaced(const QByteArray &bytes, const QString &folder)
{
    const QString path = QDir(folder).filePath(kCoverFileName);
    refuseSymbolicLink(path);
    if (QFileInfo(path).isDir())
        throw IOException(StringUtils::Format2(kText_CannotWriteFile(),
                                               QDir::toNativeSeparators(path),
                                               qt_error_string(EISDIR)),
                          EISDIR);
    return {path, bytes};
}

} // namespace

CoverJpeg coverJpeg(const AudioFile &track, const QString &folder)
{
    if (track.File.isEmpty() || !track.HasCoverImage())
        return {};
    const QByteArray bytes = CoverBytes::asJpeg(track);
    if (bytes.isEmpty())
        return {};
    return coverJpegPlaced(bytes, folder.isEmpty() ? QFileInfo(track.File).absolutePath() : folder);
}

CoverJpeg coverJpegIn(const CoverJpeg &cover, const QString &folder)
{
    return cover.path.isEmpty() ? CoverJpeg() : coverJpegPlaced(cover.bytes, folder);
}

void writeCoverJpeg(const CoverJpeg &cover)
{
    if (!cover.path.isEmpty())
        writeWhole(cover.path, cover.bytes);
}

void writeInformationPage(const std::shared_ptr<AudioFile> &track, const QString &targetFolder)
{
    if (!track)
        return;
    const QString folder = targetFolder.isEmpty() && !track->File.isEmpty()
                               ? QFileInfo(track->File).absolutePath()
                               : targetFolder;
    if (!folder.isEmpty())
        refuseSymbolicLink(QDir(folder).filePath(kIndexFileName));
    Helpers::WriteAudiobookInfoFile(track, targetFolder);
}

TemporaryFile::~TemporaryFile()
{
    if (!m_path.isEmpty() && temporaryCovers().erase(m_path) == 0)
        QFile::remove(m_path);
}

} // namespace SaveFileOps
