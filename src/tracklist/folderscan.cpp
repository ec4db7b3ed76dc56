#include "tracklist/folderscan.h"

#include "foundation/fileops.h"
#include "foundation/filetypes.h"
#include "foundation/logging.h"
#include "foundation/stringutils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <sys/stat.h>

namespace FolderScan {

namespace {

const QString kReadFolder = QStringLiteral("WindowMain.ReadFolder");

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Entries sorted by name, so that a folder loads the same on every file system.
QFileInfoList entriesOf(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                      QDir::Name);
}

// A link stands for what it points to.
QFileInfo resolved(const QFileInfo &entry)
{
    return entry.isSymLink() ? QFileInfo(entry.symLinkTarget()) : entry;
}

bool isMp3Name(const QString &name)
{
    return FileTypes::typeNameOf(name) == AudioFileTypes::Mp3().Name;
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isMp3Entry(const QFileInfo &entry)
{
    return FileTypes::typeNameOf(entry) == AudioFileTypes::Mp3().Name;
}

// Entries whose names Qt cannot decode are missing from its listing: an MP3 file among them, or
// a folder of a scan with sub-folders, would be left out without a word. They are load errors.
void reportUndecodableEntries(const QString &folder, bool recursive, const Steps &steps)
{
    for (const FileOps::UndecodableEntry &entry : FileOps::undecodableEntries(folder)) {
        const QString name = FileOps::readableName(entry.name);
        const bool isMp3File = !entry.isFolder && isMp3Name(name);
        if (!isMp3File && !(entry.isFolder && recursive))
            continue;
        Logging::Error(StringUtils::Format2(QStringLiteral("Failed to read '{0}': {1}"),
                                            native(QDir(folder).filePath(name)),
                                            kText_NameNotUtf8()),
                       kReadFolder);
        steps.failed(name, kText_NameNotUtf8());
    }
}

// A sub-folder whose path the system cannot take would be skipped without a word.
bool reportUnreachableFolder(const QString &path, const Steps &steps)
{
    const QString reason = unreachableReason(path);
    if (reason.isEmpty())
        return false;
    Logging::Error(
        StringUtils::Format2(QStringLiteral("Failed to read '{0}': {1}"), native(path), reason),
        kReadFolder);
    const UnreadableName unreadable = unreadableNameOf(path);
    steps.failed(unreadable.isItem ? unreadable.name : QFileInfo(path).fileName(), reason);
    return true;
}

// One folder of the walk: its entries and the next one to visit.
struct OpenFolder
{
    QString path;
    QString canonicalPath;
    QFileInfoList entries;
    qsizetype next = 0;
    // Entries before this one were handed to the system to read ahead.
    qsizetype advised = 0;
};

// The next tracks of a folder are read from the disk while this one is parsed: on a cold
// cache the scan then waits for the disk about as long as reading the files takes, and no
// longer. Where a reader of tags looks: the tag at the start, the last frames and tags at the end.
constexpr qsizetype kReadAheadFiles = 8;
constexpr qint64 kReadAheadHead = 256 * 1024;
constexpr qint64 kReadAheadTail = 64 * 1024;

void readAhead(OpenFolder &folder)
{
    const qsizetype until = std::min(folder.next + kReadAheadFiles, folder.entries.size());
    for (qsizetype i = std::max(folder.advised, folder.next - 1); i < until; ++i) {
        const QFileInfo &entry = folder.entries.at(i);
        if (!entry.isDir() && isMp3Entry(entry))
            FileOps::adviseWillRead(entry.filePath(), kReadAheadHead, kReadAheadTail);
    }
    folder.advised = std::max(folder.advised, until);
}

} // namespace

void walk(const QString &folder, bool recursive, QSet<QString> &listedFiles, const Steps &steps)
{
    // Canonical paths: a link can lead back into a folder already read, or to a listed file.
    QSet<QString> visitedFolders;
    std::vector<OpenFolder> open;
    auto enter = [&](const QString &path) {
        if (reportUnreachableFolder(path, steps))
            return;
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || visitedFolders.contains(canonical)) {
            Logging::Info(
                StringUtils::Format2(QStringLiteral("Folder '{0}' is read already."), native(path)),
                kReadFolder);
            return;
        }
        visitedFolders.insert(canonical);
        open.push_back(OpenFolder{path, canonical, entriesOf(path)});
        reportUndecodableEntries(path, recursive, steps);
        Logging::Info(
            StringUtils::Format2(
                QStringLiteral("Start reading files from folder '{0}', {1} objects found in "
                               "folder..."),
                native(path), qint64(open.back().entries.size())),
            kReadFolder);
    };

    enter(folder);
    while (!open.empty()) {
        OpenFolder &current = open.back();
        if (current.next >= current.entries.size()) {
            open.pop_back();
            continue;
        }
        steps.progress(int(double(current.next) * 100 / double(current.entries.size())));
        const QFileInfo raw = current.entries.at(current.next++);
        Logging::Info(
            [&] {
                return StringUtils::Format2(QStringLiteral("Current file is '{0}'."),
                                            native(raw.filePath()));
            },
            kReadFolder);
        const QFileInfo entry = resolved(raw);
        if (entry.isDir()) {
            if (recursive)
                enter(raw.filePath()); // depth-first: the sub-folder is read next
            continue;
        }
        if (!isMp3Entry(entry))
            continue;
        readAhead(current);
        // An entry that is no link lies where its folder lies: no need to resolve its path again.
        const QString canonical = raw.isSymLink()
                                      ? entry.canonicalFilePath()
                                      : childPath(current.canonicalPath, raw.fileName());
        if (!canonical.isEmpty() && listedFiles.contains(canonical)) {
            Logging::Info(StringUtils::Format2(QStringLiteral("'{0}' is listed already."),
                                               native(entry.filePath())),
                          kReadFolder);
            continue;
        }
        // A link is the book's entry: renames and moves apply to it, never to its target.
        QString reason;
        if (steps.read(raw.filePath(), reason)) {
            listedFiles.insert(canonical);
        } else {
            Logging::Error(reason.isEmpty()
                               ? StringUtils::Format2(QStringLiteral("Failed to read '{0}'."),
                                                      native(entry.filePath()))
                               : StringUtils::Format2(QStringLiteral("Failed to read '{0}': {1}"),
                                                      native(entry.filePath()), reason),
                           kReadFolder);
            steps.failed(entry.fileName(), reason);
        }
        if (steps.cancelled())
            return;
    }
}

QString unreachableReason(const QString &item)
{
    if (item.isEmpty())
        return {};
    struct stat info;
    if (::lstat(QFile::encodeName(item).constData(), &info) == 0)
        return {};
    const int error = errno;
    if (error == ENAMETOOLONG)
        return kText_PathTooLong();
    if (error == ENOENT && item.contains(QChar::ReplacementCharacter))
        return kText_NameNotUtf8();
    return {};
}

UnreadableName unreadableNameOf(const QString &item)
{
    const QString path = QDir::cleanPath(QFileInfo(item).absoluteFilePath());
    const QStringList parts = path.split(QLatin1Char('/'));
    QString folder = QStringLiteral("/");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (!part.contains(QChar::ReplacementCharacter)) {
            folder = childPath(folder, part);
            continue;
        }
        // Several names can decode alike: each is named.
        UnreadableName unreadable;
        unreadable.isItem = i == parts.size() - 1;
        QStringList names;
        for (const FileOps::UndecodableEntry &entry : FileOps::undecodableEntries(folder)) {
            if (QFile::decodeName(entry.name) != part)
                continue;
            names << FileOps::readableName(entry.name);
            unreadable.isFolder = entry.isFolder;
        }
        unreadable.found = !names.isEmpty();
        unreadable.name = unreadable.found ? names.join(QStringLiteral(", ")) : part;
        return unreadable;
    }
    return {};
}

bool hasSubfolders(const QString &item)
{
    if (item.isEmpty())
        return false;
    const QFileInfo info(item);
    const QString path = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QDirIterator entries(path, QDir::Dirs | QDir::NoDotAndDotDot);
    if (entries.hasNext())
        return true;
    // A sub-folder that Qt's listing leaves out is asked about too, so that it can be reported.
    const QList<FileOps::UndecodableEntry> hidden = FileOps::undecodableEntries(path);
    return std::any_of(hidden.cbegin(), hidden.cend(),
                       [](const FileOps::UndecodableEntry &entry) { return entry.isFolder; });
}

} // namespace FolderScan
