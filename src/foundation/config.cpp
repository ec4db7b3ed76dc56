/*
 * Keeps the settings in memory as a map from key to bytes, created by Read and guarded by a
 * recursive mutex. Read parses config.cfg, with one key=hex-value per line, from the application
 * folder. Save writes the whole map back through an atomic settings write. When the file exists
 * but cannot be read, or the folder cannot be had, an Unread record keeps the failure and a
 * snapshot of the values. Save then stays silent while nothing has changed and throws once
 * something has, so the unread file is never written over. The getters supply defaults for absent
 * keys.
 */
#include "foundation/config.h"

#include "foundation/fileops.h"
#include "foundation/folderitemextensions.h"
#include "foundation/logging.h"
#include "foundation/regularfile.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRecursiveMutex>
#include <QStandardPaths>

#include <cerrno>
#include <optional>

namespace Config {

namespace {

const QString kKeySendUsageInfo = QStringLiteral("SendUsageInfo");
const QString kKeyDoubleclickAction = QStringLiteral("TrackListDoubleclickAction");
const QString kKeyCombinedAuthorNarrator = QStringLiteral("WriteCombinedAuthorNarrator");
const QString kKeyComposer = QStringLiteral("WriteComposer");
// The two save options are stored under each other's key; stored files rely on it.
const QString kKeyWriteCoverImage = QStringLiteral("WriteIndexHtml");
const QString kKeyWriteIndexHtml = QStringLiteral("WriteCoverImage");
const QString kKeySearchUrls = QStringLiteral("SearchUrls");
const QString kKeyInstallationId = QStringLiteral("InstallationId");

// Entries are separated by '^', and each entry's name and URL by '|', as SearchUrls parses them.
const QString kDefaultSearchUrls = QStringLiteral(
    "Amazon|https://www.amazon.de/gp/search?index=books&field-author={author}&field-title={album}"
    "^Thalia|https://www.thalia.de/suche?filterPATHROOT=c3677&sq={author}+{album}");

// The usage-statistics worker thread may create the installation identifier and save.
QRecursiveMutex &itemsMutex()
{
    // It is recursive because InstallationGuid holds the lock while stored, store, readFailure and
    // Save lock it again. Read also reaches readFailure through keepUnread.
    static QRecursiveMutex mutex;
    return mutex;
}

std::optional<QMap<QString, QByteArray>> &items()
{
    // This stays empty until Read runs; any read or write before that throws through requireItems.
    static std::optional<QMap<QString, QByteArray>> store;
    return store;
}

QMap<QString, QByteArray> &requireItems()
{
    auto &store = items();
    if (!store)
        throw NilObjectException(QStringLiteral("The settings are used before they were read."));
    return *store;
}

std::optional<QByteArray> stored(const QString &key)
{
    QMutexLocker lock(&itemsMutex());
    const auto &map = requireItems();
    const auto found = map.constFind(key);
    if (found == map.constEnd())
        return std::nullopt;
    // For an absent key this returns nullopt, which is different from a stored empty value.
    return found.value();
}

void store(const QString &key, const QByteArray &value)
{
    QMutexLocker lock(&itemsMutex());
    requireItems().insert(key, value);
}

// A "config.cfg" that could not be read holds settings this run does not know; writing the
// file would put defaults in their place.
struct Unread
{
    QString failure;
    // This is the errno-style number passed on to the IOException thrown later.
    int error = 0;
    // Save compares against this to tell whether the user changed anything since the failed read.
    QString valuesAtStart;
    // The application's folder itself could not be had: nothing is written there in this run.
    bool noFolder = false;
};

Unread &unread()
{
    static Unread state;
    return state;
}

// Every setting as the program reads it, in one text: what a save would keep.
QString effectiveValues()
{
    // The six plain settings come first, then each search name and URL, all joined with NUL
    // characters into one text that can be compared.
    QStringList values{QString::number(SendUsageInfo()),
                       QString::number(TrackListDoubleclickAction()),
                       QString::number(WriteCombinedAuthorNarrator()),
                       QString::number(WriteComposer()),
                       QString::number(WriteCoverImage()),
                       QString::number(WriteIndexHtml())};
    for (const auto &[name, url] : SearchUrls())
        values << name << url;
    return values.join(QChar(0));
}

void keepUnread(const QString &failure, int error, bool noFolder)
{
    Unread &state = unread();
    state.failure = failure;
    state.error = error;
    state.noFolder = noFolder;
    // This is taken while the map is still empty, so the snapshot holds the defaults. Because
    // failure is already set, SendUsageInfo counts as "false" in it.
    state.valuesAtStart = effectiveValues();
    Logging::Warn(state.failure, QStringLiteral("Config.Read"));
}

bool readBool(const QString &key, const char *whenAbsent)
{
    const QString text = QString::fromUtf8(stored(key).value_or(QByteArray(whenAbsent)));
    // Only "false", in any case and with surrounding spaces, reads as false. An absent key with
    // the default "" gives empty text and so reads true.
    return text.trimmed().toLower() != QLatin1String("false");
}

void storeBool(const QString &key, bool value)
{
    store(key, value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
}

QString folderChild(const QString &name)
{
    // Without its folder at the start, nothing of this run goes there.
    {
        QMutexLocker lock(&itemsMutex());
        // The same failure that Read recorded is thrown again for every picklist path in this run.
        if (const Unread &state = unread(); state.noFolder)
            throw IOException(state.failure, state.error);
    }
    const QString folder = AppFolder();
    if (folder.isEmpty())
        throw NilObjectException(QStringLiteral("The application-data folder cannot be had."));
    return QDir(folder).filePath(name);
}

// Splits a text into lines at LF, CR or CRLF.
QStringList splitLines(const QString &text)
{
    QString unified = text;
    // CRLF is replaced first so it becomes one line break, not two.
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified.split(QLatin1Char('\n'));
}

} // namespace

QString AppFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    // An empty path means the platform gave no writable data location; callers check for it.
    return QDir(data).filePath(QStringLiteral("Veltrano"));
}

QString ConfigFile()
{
    const QString folder = AppFolder();
    if (folder.isEmpty())
        throw RuntimeException(QStringLiteral("Cannot access config file."));
    // makeFolder returns empty text on success and a reason otherwise.
    if (const QString reason = FileOps::makeFolder(folder); !reason.isEmpty())
        throw RuntimeException(QStringLiteral("Cannot access config file.\n'%1': %2")
                                   .arg(QDir::toNativeSeparators(folder), reason));
    return QDir(folder).filePath(QStringLiteral("config.cfg"));
}

void Read()
{
    QMutexLocker lock(&itemsMutex());
    // Each Read starts again from an empty map and a cleared failure record.
    items().emplace();
    unread() = {};
    QString path;
    try {
        path = ConfigFile();
    } catch (const RuntimeException &error) {
        // The run goes on with the defaults; the error still reaches the caller to be shown.
        keepUnread(error.Message(), error.ErrorNumber(), true);
        // The map is already in place (empty), so the getters work with defaults after this throw.
        throw;
    }
    // A FIFO, a device, a link loop or a file far larger than settings are is no settings file:
    // it is neither read nor, in this run, written over.
    const FileOps::RegularFileRead read = FileOps::readRegularFile(path);
    // Missing, or a symbolic link to nothing: the defaults, and a save makes the file.
    if (read.error == ENOENT)
        return;
    if (!read.ok()) {
        keepUnread(QStringLiteral("Cannot read '%1': %2").arg(path, read.reason), read.error,
                   false);
        return;
    }
    const QStringList lines = splitLines(QString::fromUtf8(read.bytes));
    auto &map = *items();
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // Values are hex, so their text never holds '='; only the first two pieces are used.
        const QStringList pieces = line.split(QLatin1Char('='));
        if (pieces.size() < 2) {
            // Stopping here would lose every later setting at the next save.
            Logging::Warn(
                QStringLiteral("Skipped a line without '=' in config.cfg: '%1'").arg(line),
                QStringLiteral("Config.Read"));
            continue;
        }
        // If a key appears twice, QMap::insert lets the later line replace the earlier one.
        map.insert(pieces.at(0).trimmed(), QByteArray::fromHex(pieces.at(1).trimmed().toLatin1()));
    }
}

void Save()
{
    QMutexLocker lock(&itemsMutex());
    // This also covers a missing file: nothing is written until some setting has been stored.
    if (!items() || items()->isEmpty())
        return;
    if (const Unread &state = unread(); !state.failure.isEmpty()) {
        // For example, if the file could not be read and no setting changed, nothing is written
        // and nothing is reported.
        if (effectiveValues() == state.valuesAtStart)
            return;
        throw IOException(
            StringUtils::Format2(state.noFolder ? kTextNoFolderThisRun() : kTextNotWrittenOver(),
                                 state.failure),
            state.error);
    }
    QByteArray content;
    // QMap iterates in key order, so the file's lines come out sorted by key.
    for (auto it = items()->constBegin(); it != items()->constEnd(); ++it)
        content += it.key().toUtf8() + '=' + it.value().toHex() + '\n';
    const QString path = ConfigFile();
    const FileOps::AtomicWrite written = FileOps::writeSettingsFile(path, content);
    if (!written.ok())
        throw IOException(QStringLiteral("Cannot write '%1': %2").arg(path, written.reason),
                          written.error);
}

QString readFailure()
{
    QMutexLocker lock(&itemsMutex());
    return unread().failure;
}

bool appFolderUnavailable()
{
    QMutexLocker lock(&itemsMutex());
    return unread().noFolder;
}

bool SendUsageInfo()
{
    // By default usage info is sent, except when the file could not be read; then it is off until
    // the user sets it.
    return readBool(kKeySendUsageInfo, readFailure().isEmpty() ? "true" : "false");
}
void SetSendUsageInfo(bool value)
{
    storeBool(kKeySendUsageInfo, value);
}

int TrackListDoubleclickAction()
{
    const QString text = QString::fromUtf8(stored(kKeyDoubleclickAction).value_or("0"));
    return StringUtils::wholeNumber<int>(text);
}

void SetTrackListDoubleclickAction(int value)
{
    store(kKeyDoubleclickAction, QByteArray::number(value));
}

bool WriteCombinedAuthorNarrator()
{
    return readBool(kKeyCombinedAuthorNarrator, "");
}
void SetWriteCombinedAuthorNarrator(bool value)
{
    storeBool(kKeyCombinedAuthorNarrator, value);
}
bool WriteComposer()
{
    return readBool(kKeyComposer, "false");
}
void SetWriteComposer(bool value)
{
    storeBool(kKeyComposer, value);
}
bool WriteCoverImage()
{
    // With the default "", an absent key reads as true.
    return readBool(kKeyWriteCoverImage, "");
}
void SetWriteCoverImage(bool value)
{
    storeBool(kKeyWriteCoverImage, value);
}
bool WriteIndexHtml()
{
    return readBool(kKeyWriteIndexHtml, "");
}
void SetWriteIndexHtml(bool value)
{
    storeBool(kKeyWriteIndexHtml, value);
}

SearchUrlList SearchUrls()
{
    QString text = QString::fromUtf8(stored(kKeySearchUrls).value_or(QByteArray()));
    // A stored empty value counts as absent, so the defaults come back.
    if (text.isEmpty())
        text = kDefaultSearchUrls;
    SearchUrlList urls;
    // If a name appears twice, the later URL replaces the earlier one but keeps the first entry's
    // place; for "A|x^B|y^A|z" the result is A→z, B→y.
    for (const QString &entry : text.split(QLatin1Char('^'))) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        if (parts.size() < 2) {
            Logging::Warn(QStringLiteral("Skipped a search URL without '|': '%1'").arg(entry),
                          QStringLiteral("Config.SearchUrls"));
            continue;
        }
        auto same = std::find_if(urls.begin(), urls.end(),
                                 [&](const auto &url) { return url.first == parts.at(0); });
        if (same != urls.end())
            same->second = parts.at(1);
        else
            urls.append({parts.at(0), parts.at(1)});
    }
    return urls;
}

void SetSearchUrls(const SearchUrlList &urls)
{
    QStringList entries;
    for (const auto &url : urls)
        entries << url.first + QLatin1Char('|') + url.second;
    store(kKeySearchUrls, entries.join(QLatin1Char('^')).toUtf8());
}

QString InstallationGuid()
{
    // The lock spans the check, the creation and the store, so concurrent callers all get the same
    // identifier.
    QMutexLocker lock(&itemsMutex());
    const QString id = QString::fromUtf8(stored(kKeyInstallationId).value_or(QByteArray()));
    if (!id.isEmpty())
        return id;
    const QString created = StringUtils::NewGuid();
    // A value that was stored before is kept unchanged across later runs.
    store(kKeyInstallationId, created.toUtf8());
    // Otherwise it lives for this run only: saving it would write over the unread file.
    if (readFailure().isEmpty())
        Save();
    return created;
}

QString ArtistPicklistFile()
{
    return folderChild(QStringLiteral("artists.dat"));
}
QString NarratorPickListFile()
{
    return folderChild(QStringLiteral("narrators.dat"));
}
QString PublisherPicklistFile()
{
    return folderChild(QStringLiteral("publishers.dat"));
}

QString GenrePicklistPath()
{
    return folderChild(QStringLiteral("genres.dat"));
}

QString GenrePicklistFile()
{
    const QString path = GenrePicklistPath();
    // Only where nothing is: a link loop or a FIFO is left for the load to report.
    if (FileOps::isMissing(path))
        FolderItemExtensions::writeSettingsText(path, kTextDefaultGenre());
    return path;
}

int Distribution()
{
    try {
        const QString folder = AppFolder();
        if (folder.isEmpty())
            return int(::Distribution::Other);
        const QDir dir(folder);
        // The marker files are checked in order, so macstore.txt wins when both are present.
        if (QFileInfo::exists(dir.filePath(QStringLiteral("macstore.txt"))))
            return int(::Distribution::MacStore);
        if (QFileInfo::exists(dir.filePath(QStringLiteral("winstore.txt"))))
            return int(::Distribution::WinStore);
        return int(::Distribution::Other);
    } catch (...) {
        // Any exception from finding the folder or checking the files ends up here.
        return 0;
    }
}

} // namespace Config
