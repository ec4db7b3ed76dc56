#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include <memory>

class AudioFile;
struct TagLib_File;
struct TagLib_Tag;
struct TagLib_AudioProperties;

// The tag layer: reads one MP3 file into a new AudioFile and writes an AudioFile's tags and a
// cover back, through the TagLib C binding (libtag_c), which is loaded on first use and bound by
// function name at each call. A missing library or function throws FunctionNotFoundException.
// Instances keep no file open between calls.
class TagLib
{
public:
    // The library path that the log names, whatever file is actually loaded.
    static constexpr const char *kTagLibDylibFilename =
        "@executable_path/../Frameworks/libtag_c.dylib";

    // Opaque handles of the binding, valid within one ReadTags or SaveTags.
    struct TagLibFileType
    {
        TagLib_File *handle = nullptr;
    };
    struct TagLibTagType
    {
        TagLib_Tag *handle = nullptr;
    };
    struct TagLibAudioPropertiesType
    {
        const TagLib_AudioProperties *handle = nullptr;
    };

    // Larger pictures are not read: a cover must not be larger to come back from its file.
    static constexpr qint64 kLargestPicture = 99999998;
    // Years of more than four digits have no form in ID3v1 and the year frames of ID3v2.2 and
    // v2.3; none has a form for a year below 0. A save refuses them.
    static constexpr qint64 kLatestYear = 9999;

    TagLib() = default;
    TagLib(const TagLib &) = delete;
    TagLib &operator=(const TagLib &) = delete;
    virtual ~TagLib() = default;

    // A new AudioFile, or none when the binding reports the file invalid.
    virtual std::shared_ptr<AudioFile> ReadTags(const QString &path);
    // Writes the tags and the cover into one new file. False when the file is invalid or could
    // not be written, and LastMessage() says why; when it was the cover that could not be given
    // (an unreadable image file), nothing is written and AudioFile::Error says why. The cover file
    // becomes the front cover (a file that holds those bytes already keeps its picture as it is);
    // with an empty one the file keeps its front cover, unless the track's cover was removed.
    virtual bool SaveTags(const QString &path, const std::shared_ptr<AudioFile> &audioFile,
                          const QString &coverFile);
    // Why the file's tags must not be taken as whole: its tag holds frames that cannot be read,
    // which a save refuses to drop. Empty when nothing stands against it (or it is no MP3).
    virtual QString saveRefusal(const QString &path);

    QString LastMessage() const { return mLastMessage; }
    void SetLastMessage(const QString &value);
    // Why the last ReadTags gave no file, as the binding tells it, without the path: "not an MP3
    // file: it is an MP4 container". Empty after a file was read.
    QString readFailure() const { return m_readFailure; }

    // The library file loaded at the first binding call: "<executable's
    // folder>/../lib/corvella/libtag_c", loaded by its SONAME (../Frameworks on macOS), unless set
    // otherwise; setting it drops every resolved function.
    static QString libraryPath();
    static void setLibraryPath(const QString &path);

private:
    // A picture as the file holds it, with its size as its header gives it (invalid when the
    // bytes are no picture that can be read). Nothing is decoded while reading.
    struct Picture
    {
        QByteArray encoded;
        QSize size;
    };
    // Picture type -> picture, in the order the binding lists them.
    using PictureMap = QList<QPair<int, Picture>>;

    QString TagLibLastMessage() const;
    void refreshLastMessage();
    QByteArray GetEncodedFilename(const QString &path) const;
    TagLibFileType TagLib_New(const QByteArray &path, bool unicode);
    bool TagLib_IsValid(TagLibFileType file) const;
    TagLibTagType TagLib_Tag(TagLibFileType file) const;
    TagLibAudioPropertiesType TagLib_AudioProperties(TagLibFileType file) const;
    void TagLib_Free(TagLibFileType file);
    PictureMap GetPictures(const QString &path);
    Picture GetFirstPicture(const QString &path);
    void fillFromTag(AudioFile &audioFile, TagLibTagType tag,
                     TagLibAudioPropertiesType properties) const;
    void writeTags(TagLibTagType tag, const AudioFile &audioFile) const;
    bool setCover(TagLibFileType file, const QByteArray &path, AudioFile &audioFile,
                  const QString &coverFile);

    class FileGuard;

    QString mLastMessage;
    QString m_readFailure;
};
