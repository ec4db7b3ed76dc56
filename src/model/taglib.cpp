#include "model/taglib.h"

#include "foundation/config.h"
#include "foundation/logging.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "model/audiofile.h"
#include "model/functionnotfoundexception.h"
#include "model/picturecache.h"
// Only for the types of the binding's functions: the library is loaded at run time.
#include "taglib_c/tag_c.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <climits>

// The debug trace of the tag layer; QT_LOGGING_RULES="corvella.taglib.debug=true" shows it.
Q_LOGGING_CATEGORY(lcTagLib, "corvella.taglib", QtInfoMsg)

FunctionNotFoundException::FunctionNotFoundException(const QString &functionName,
                                                     const QString &libraryPath,
                                                     const QString &reason)
    : RuntimeException(
          StringUtils::Format2(kText_FunctionNotFound(), functionName, libraryPath, reason))
    , m_functionName(functionName)
    , m_libraryPath(libraryPath)
{
}

namespace {

const QString kReadCategory = QStringLiteral("TagLib.ReadTags");
const QString kSaveCategory = QStringLiteral("TagLib.SaveTags");
const QString kPictureCategory = QStringLiteral("TagLib.GetFirstPicture");

constexpr int kFrontCover = 3;
constexpr int kOtherPicture = 0;
constexpr double kMinPictureSize = 2;
constexpr double kMaxPictureSize = TagLib::kLargestPicture;

// The binding library, loaded at the first lookup. Found functions are kept until the path
// changes; a failed load is tried again at the next lookup.
class Binding
{
public:
    static Binding &instance()
    {
        static Binding binding;
        return binding;
    }

    QString path()
    {
        QMutexLocker lock(&m_mutex);
        return currentPath();
    }

    void setPath(const QString &path)
    {
        QMutexLocker lock(&m_mutex);
        m_path = path;
        m_functions.clear();
        // Destroying a QLibrary leaves the library loaded, so functions taken from it stay valid.
        m_library.reset();
    }

    QFunctionPointer resolve(const char *name)
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_functions.constFind(QByteArray::fromRawData(name, qstrlen(name)));
        if (found != m_functions.constEnd())
            return found.value();
        const QString file = currentPath();
        if (!m_library) {
            m_library = std::make_unique<QLibrary>(file);
            // Ours is installed without its unversioned name: load it by its SONAME.
#ifndef Q_OS_MACOS
            if (file == defaultPath())
                m_library->setFileNameAndVersion(file, CORVELLA_TAG_C_SOVERSION);
#endif
        }
        if (!m_library->isLoaded() && !m_library->load())
            throw FunctionNotFoundException(QString::fromLatin1(name), file,
                                            m_library->errorString());
        const QFunctionPointer function = m_library->resolve(name);
        if (!function)
            throw FunctionNotFoundException(QString::fromLatin1(name), file,
                                            m_library->errorString());
        m_functions.insert(QByteArray(name), function);
        return function;
    }

private:
    QString currentPath() const
    {
        return m_path.isEmpty() ? defaultPath() : m_path;
    }

    static QString defaultPath()
    {
#ifdef Q_OS_MACOS
        const QString folder = QStringLiteral("/../Frameworks/libtag_c");
#else
        // A folder of its own: TagLib's C binding has the same name.
        const QString folder = QStringLiteral("/../lib/corvella/libtag_c");
#endif
        return QDir::cleanPath(QCoreApplication::applicationDirPath() + folder);
    }

    QMutex m_mutex;
    QString m_path;
    std::unique_ptr<QLibrary> m_library;
    QHash<QByteArray, QFunctionPointer> m_functions;
};

template <typename Function>
Function bound(const char *name)
{
    return reinterpret_cast<Function>(Binding::instance().resolve(name));
}

// The binding's function of that name, typed as tag_c.h declares it.
#define TAGLIB_C(function) bound<decltype(&function)>(#function)

QString fromBinding(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

unsigned int toUnsigned(qint64 number)
{
    return static_cast<unsigned int>(std::clamp<qint64>(number, 0, UINT_MAX));
}

// The whole number at the start of a part of the picture list, as a BASIC Val() reads it with
// the fraction cut; 0 when there is none. Kept as a double so that no text can overflow it.
double wholeNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    double value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        value = value * 10 + (text.at(i).unicode() - u'0');
    return negative ? -value : value;
}

QString shellPath(const QString &path)
{
    QString quoted = QFileInfo(path).absoluteFilePath();
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The MIME type of a cover from its first bytes. A picture of a kind not known here gets "image/",
// which ID3v2 reads as an image of unknown type: it is never named a JPEG that it is not.
QByteArray mimeTypeOf(const QString &imageFile)
{
    QFile file(imageFile);
    const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(12) : QByteArray();
    if (start.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("image/jpeg");
    if (start.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("image/png");
    if (start.startsWith("GIF87a") || start.startsWith("GIF89a"))
        return QByteArrayLiteral("image/gif");
    if (start.startsWith("RIFF") && start.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("image/webp");
    if (start.startsWith(QByteArrayView("II*\0", 4)) ||
        start.startsWith(QByteArrayView("MM\0*", 4)))
        return QByteArrayLiteral("image/tiff");
    if (start.startsWith("BM"))
        return QByteArrayLiteral("image/bmp");
    return QByteArrayLiteral("image/");
}

} // namespace

// Releases the file handle on every way out of ReadTags and SaveTags.
class TagLib::FileGuard
{
public:
    FileGuard(TagLib &owner, TagLibFileType file)
        : m_owner(owner)
        , m_file(file)
    {
    }
    FileGuard(const FileGuard &) = delete;
    FileGuard &operator=(const FileGuard &) = delete;

    ~FileGuard()
    {
        if (m_released)
            return;
        // Unwinding: each release step on its own, and nothing may throw from here.
        try {
            TAGLIB_C(taglib_tag_free_strings)();
        } catch (...) {
        }
        try {
            if (m_file.handle)
                TAGLIB_C(taglib_file_free)(m_file.handle);
        } catch (...) {
        }
    }

    TagLibFileType file() const { return m_file; }

    void release()
    {
        m_owner.TagLib_Free(m_file);
        m_released = true;
    }

private:
    TagLib &m_owner;
    TagLibFileType m_file;
    bool m_released = false;
};

QString TagLib::libraryPath()
{
    return Binding::instance().path();
}

void TagLib::setLibraryPath(const QString &path)
{
    Binding::instance().setPath(path);
}

void TagLib::SetLastMessage(const QString &value)
{
    mLastMessage = value;
    qCDebug(lcTagLib).noquote() << QStringLiteral("Last taglib message: ") + value;
}

QString TagLib::TagLibLastMessage() const
{
    return fromBinding(TAGLIB_C(taglib_last_message)());
}

void TagLib::refreshLastMessage()
{
    SetLastMessage(TagLibLastMessage());
}

QByteArray TagLib::GetEncodedFilename(const QString &path) const
{
    // Our paths are Unicode text; the binding takes them as UTF-8.
    Logging::Info(QStringLiteral("Encoding: UTF-8"), QStringLiteral("GetEncodedFilename"));
    return path.toUtf8();
}

TagLib::TagLibFileType TagLib::TagLib_New(const QByteArray &path, bool unicode)
{
    Logging::Info(
        [] {
            return StringUtils::Format2(
                QStringLiteral("TagLib_New Start, TagLibDylibFilename = {0}"),
                QString::fromLatin1(kTagLibDylibFilename));
        },
        QStringLiteral("TagLib_New"));
    TAGLIB_C(taglib_set_strings_unicode)(unicode ? 1 : 0);
    return {TAGLIB_C(taglib_file_new)(path.constData())};
}

bool TagLib::TagLib_IsValid(TagLibFileType file) const
{
    return file.handle && TAGLIB_C(taglib_file_is_valid)(file.handle) != 0;
}

TagLib::TagLibTagType TagLib::TagLib_Tag(TagLibFileType file) const
{
    return {TAGLIB_C(taglib_file_tag)(file.handle)};
}

TagLib::TagLibAudioPropertiesType TagLib::TagLib_AudioProperties(TagLibFileType file) const
{
    return {TAGLIB_C(taglib_file_audioproperties)(file.handle)};
}

void TagLib::TagLib_Free(TagLibFileType file)
{
    TAGLIB_C(taglib_tag_free_strings)();
    if (file.handle)
        TAGLIB_C(taglib_file_free)(file.handle);
}

void TagLib::fillFromTag(AudioFile &audioFile, TagLibTagType tag,
                         TagLibAudioPropertiesType properties) const
{
    // A binding that gives no tag or no properties leaves the fields as a new track has them.
    const auto text = [&tag](auto getter) {
        return tag.handle ? fromBinding(getter(tag.handle)) : QString();
    };
    const auto frame = [&tag](const char *frameId) {
        return tag.handle ? fromBinding(TAGLIB_C(taglib_tag_value)(tag.handle, frameId))
                          : QString();
    };
    const auto number = [&tag](auto getter) { return tag.handle ? qint64(getter(tag.handle)) : 0; };
    const auto property = [&properties](auto getter) {
        return properties.handle ? qint64(getter(properties.handle)) : 0;
    };

    audioFile.Album = text(TAGLIB_C(taglib_tag_album));
    audioFile.AlbumArtist = frame("TPE2");
    audioFile.Narrator = frame("TPE3");
    audioFile.Artist = text(TAGLIB_C(taglib_tag_artist));
    audioFile.Comment = text(TAGLIB_C(taglib_tag_comment));
    audioFile.Genre = text(TAGLIB_C(taglib_tag_genre));
    audioFile.SetTitle(text(TAGLIB_C(taglib_tag_title)));
    audioFile.Track = number(TAGLIB_C(taglib_tag_track));
    // TagLib parses the year as a signed number and the binding hands it on unsigned: a stored
    // "-5" arrives as 4294967291, which no tag holds and no user wrote.
    audioFile.Year = static_cast<int>(number(TAGLIB_C(taglib_tag_year)));
    audioFile.setYearAsRead(audioFile.Year);
    audioFile.LengthSec = property(TAGLIB_C(taglib_audioproperties_length));
    audioFile.BitRateKbSec = property(TAGLIB_C(taglib_audioproperties_bitrate));
    audioFile.SampleRateHz = property(TAGLIB_C(taglib_audioproperties_samplerate));
    audioFile.Channels = property(TAGLIB_C(taglib_audioproperties_channels));
    audioFile.Publisher = frame("TPUB");
    audioFile.Reading = frame("TIT3");
    audioFile.Popularimeter = frame("POPM");
    audioFile.Composer = frame("TCOM");
    audioFile.Conductor = frame("TPE3");
    audioFile.CopyRight = frame("TCOP");
    audioFile.MediaType = frame("TMED");
}

std::shared_ptr<AudioFile> TagLib::ReadTags(const QString &path)
{
    m_readFailure.clear();
    qCDebug(lcTagLib).noquote() << QStringLiteral("ShellPath:") + shellPath(path);
    const QByteArray utf8Path = GetEncodedFilename(path);
    const QString utf8Text = QString::fromUtf8(utf8Path);
    Logging::Info(
        [&] {
            return StringUtils::Format2(QStringLiteral("Start reading tags of '{0}'"), utf8Text);
        },
        kReadCategory);
    FileGuard file(*this, TagLib_New(utf8Path, true));
    refreshLastMessage();
    Logging::Info([this] { return QStringLiteral("Last TagLib message: ") + mLastMessage; },
                  kReadCategory);

    auto audioFile = std::make_shared<AudioFile>();
    if (!TagLib_IsValid(file.file())) {
        Logging::Error(QStringLiteral("Invalid file: ") + utf8Text, kReadCategory);
        refreshLastMessage();
        // The binding names the file first; the caller names it its own way.
        const QString named = QStringLiteral("Invalid file '") + utf8Text + QStringLiteral("': ");
        m_readFailure =
            mLastMessage.startsWith(named) ? mLastMessage.mid(named.size()) : mLastMessage;
        Logging::Info([this] { return QStringLiteral("Last message: ") + mLastMessage; },
                      kReadCategory);
        file.release();
        return nullptr;
    }
    const TagLibTagType tag = TagLib_Tag(file.file());
    const TagLibAudioPropertiesType properties = TagLib_AudioProperties(file.file());
    fillFromTag(*audioFile, tag, properties);
    audioFile->File = path;
    file.release();

    const Picture cover = GetFirstPicture(utf8Text);
    audioFile->SetFirstCoverImage(QImage(), cover.encoded);
    refreshLastMessage();
    Logging::Info([this] { return QStringLiteral("Last message: ") + mLastMessage; },
                  kReadCategory);
    return audioFile;
}

void TagLib::writeTags(TagLibTagType tag, const AudioFile &audioFile) const
{
    const auto setText = [&tag](auto setter, const QString &value) {
        setter(tag.handle, value.toUtf8().constData());
    };
    const auto setFrame = [&tag](const char *frameId, const QString &value) {
        TAGLIB_C(taglib_tag_set_tag_value)(tag.handle, frameId, value.toUtf8().constData());
    };

    setText(TAGLIB_C(taglib_tag_set_title), audioFile.Title());
    setText(TAGLIB_C(taglib_tag_set_artist), audioFile.Artist);
    setText(TAGLIB_C(taglib_tag_set_album), audioFile.Album);
    setText(TAGLIB_C(taglib_tag_set_comment), audioFile.Comment);
    setText(TAGLIB_C(taglib_tag_set_genre), audioFile.Genre);
    // An unchanged year goes back in the binding's own form, which it takes for no change.
    const unsigned int year = audioFile.Year == audioFile.yearAsRead()
                                  ? static_cast<unsigned int>(audioFile.Year)
                                  : toUnsigned(audioFile.Year);
    TAGLIB_C(taglib_tag_set_year)(tag.handle, year);
    // A renumbered track takes the book's total where the file holds one.
    const unsigned int track = toUnsigned(audioFile.Track);
    if (audioFile.trackTotal() > 0) {
        const auto setTrackAndTotal = TAGLIB_C(taglib_tag_set_track_and_total);
        setTrackAndTotal(tag.handle, track, toUnsigned(audioFile.trackTotal()));
    } else {
        TAGLIB_C(taglib_tag_set_track)(tag.handle, track);
    }
    setFrame("TPE3", audioFile.Narrator);
    setFrame("TPUB", audioFile.Publisher);
    setFrame("TIT3", audioFile.Reading);
    setFrame("TMED", audioFile.MediaType);
    if (Config::WriteCombinedAuthorNarrator())
        setFrame("TPE2", audioFile.AlbumArtistCombined());
    if (Config::WriteComposer())
        setFrame("TCOM", audioFile.Artist);
}

bool TagLib::SaveTags(const QString &path, const std::shared_ptr<AudioFile> &audioFile,
                      const QString &coverFile)
{
    if (!audioFile)
        throw NilObjectException(QStringLiteral("SaveTags needs a track."));
    qCDebug(lcTagLib).noquote() << QStringLiteral("ShellPath:") + shellPath(path);
    const QByteArray utf8Path = GetEncodedFilename(path);
    const QString utf8Text = QString::fromUtf8(utf8Path);
    Logging::Info(StringUtils::Format2(QStringLiteral("Start writing tags to '{0}'"), utf8Text),
                  kSaveCategory);
    // The binding takes a year as an unsigned number and refuses one above kLatestYear itself.
    // A year the file holds already is written nowhere, whatever it is.
    if (audioFile->Year < 0 && audioFile->Year != audioFile->yearAsRead()) {
        SetLastMessage(
            QStringLiteral("Cannot save the tags to '%1': no tag holds a year below 0 (%2)")
                .arg(utf8Text)
                .arg(audioFile->Year));
        Logging::Error(mLastMessage, kSaveCategory);
        return false;
    }
    FileGuard file(*this, TagLib_New(utf8Path, true));
    if (!TagLib_IsValid(file.file())) {
        Logging::Warn(QStringLiteral("Invalid file: ") + path, kSaveCategory);
        // Why it is not valid (gone, no longer an MP3), for the caller to show.
        refreshLastMessage();
        file.release();
        return false;
    }

    const TagLibTagType tag = TagLib_Tag(file.file());
    if (tag.handle)
        writeTags(tag, *audioFile);
    // The cover goes into the same new file as the tags: a file never has the new tags with the
    // old cover. Without the cover there is no save either.
    if (tag.handle && !setCover(file.file(), utf8Path, *audioFile, coverFile)) {
        file.release();
        return false;
    }
    // A file that cannot be written (read-only, full disk) is no saved file: the caller must
    // neither report it as saved nor rename it.
    if (!tag.handle || TAGLIB_C(taglib_file_save)(file.file().handle) == 0) {
        refreshLastMessage();
        Logging::Error(StringUtils::Format2(QStringLiteral("Cannot save tags to '{0}': {1}"),
                                            utf8Text, mLastMessage),
                       kSaveCategory);
        file.release();
        return false;
    }
    file.release();
    // The file holds the year now: the next save takes it for no change.
    audioFile->setYearAsRead(audioFile->Year);
    refreshLastMessage();
    Logging::Info(QStringLiteral("Last message: ") + mLastMessage, kSaveCategory);
    return true;
}

bool TagLib::setCover(TagLibFileType file, const QByteArray &path, AudioFile &audioFile,
                      const QString &coverFile)
{
    // Without a cover the file keeps the one it has, unless the user took the cover away.
    long long result = 0;
    if (!coverFile.isEmpty()) {
        const QByteArray imagePath = GetEncodedFilename(coverFile);
        result = TAGLIB_C(taglib_file_set_picture)(file.handle, imagePath.constData(), kFrontCover,
                                                   mimeTypeOf(coverFile).constData());
    } else if (audioFile.firstCoverRemoved()) {
        result = TAGLIB_C(taglib_file_set_picture)(file.handle, nullptr, kFrontCover, "");
    }
    if (result >= 0)
        return true;
    refreshLastMessage();
    audioFile.Error = mLastMessage;
    Logging::Error(StringUtils::Format2(QStringLiteral("Cannot save cover-image to '{0}': {1}"),
                                        QString::fromUtf8(path), mLastMessage),
                   kSaveCategory);
    return false;
}

QString TagLib::saveRefusal(const QString &path)
{
    const QByteArray utf8Path = GetEncodedFilename(path);
    FileGuard file(*this, TagLib_New(utf8Path, true));
    QString reason;
    if (TagLib_IsValid(file.file()) &&
        TAGLIB_C(taglib_file_has_unread_frames)(file.file().handle) != 0) {
        refreshLastMessage();
        reason = mLastMessage;
    }
    file.release();
    return reason;
}

TagLib::PictureMap TagLib::GetPictures(const QString &path)
{
    const QByteArray utf8Path = GetEncodedFilename(path);
    const QString list = fromBinding(TAGLIB_C(taglib_list_pictures)(utf8Path.constData()));
    PictureMap pictures;
    Logging::Info(
        [&] {
            return StringUtils::Format2(QStringLiteral("Picture-Info for '{0}': {1}"),
                                        QString::fromUtf8(utf8Path), list);
        },
        kPictureCategory);
    if (list.isEmpty())
        return pictures;

    for (const QString &item : list.split(QLatin1Char(','))) {
        const QStringList parts = item.split(QLatin1Char(':'));
        const double type = wholeNumber(parts.value(0));
        const double size = wholeNumber(parts.value(1));
        // Written this way so that a size that is no number is skipped as well.
        if (!(size >= kMinPictureSize && size <= kMaxPictureSize))
            continue;
        if (!(type >= INT_MIN && type <= INT_MAX))
            continue;
        QByteArray encoded(qsizetype(size), Qt::Uninitialized);
        const long long count = TAGLIB_C(taglib_read_picture)(utf8Path.constData(), int(type),
                                                              encoded.data(), encoded.size());
        // Nothing read, or bytes that are no picture: no picture for that type.
        if (count <= 0)
            continue;
        if (count < encoded.size()) {
            encoded.truncate(qsizetype(count));
            encoded.squeeze();
        }
        // Bytes that cannot be read as a picture (of a kind Qt does not read) are kept: saving
        // writes them back instead of dropping the cover.
        Picture picture;
        picture.encoded = PictureCache::share(encoded, picture.size);
        const auto same = std::find_if(pictures.begin(), pictures.end(),
                                       [&type](const auto &entry) { return entry.first == type; });
        if (same != pictures.end())
            same->second = picture;
        else
            pictures.append({int(type), picture});
    }
    return pictures;
}

TagLib::Picture TagLib::GetFirstPicture(const QString &path)
{
    const QByteArray utf8Path = GetEncodedFilename(path);
    const PictureMap all = GetPictures(QString::fromUtf8(utf8Path));
    // A picture that shows is the cover; one that cannot be read is kept only when no other
    // can stand for it.
    PictureMap pictures;
    for (const auto &entry : all) {
        if (entry.second.size.isValid())
            pictures.append(entry);
    }
    if (pictures.isEmpty())
        pictures = all;
    if (pictures.isEmpty())
        return {};
    for (const int wanted : {kFrontCover, kOtherPicture}) {
        for (const auto &entry : pictures) {
            if (entry.first == wanted)
                return entry.second;
        }
    }
    return pictures.constFirst().second;
}
