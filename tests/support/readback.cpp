/*
 * Reads an MP3 file's tags through TagLib and copies them into plain Qt values that the tests can
 * compare with what they wrote. read fills the APE and ID3v1 tags after the audio whenever TagLib
 * accepts the file, then the ID3v2 fields, its text frames and its first front cover.
 * lengthInMilliseconds opens the file a second time, reading audio properties, and returns -1 when
 * there are none.
 */
#include "support/readback.h"

#include <QFile>
#include <QStringList>

#include <apetag.h>
#include <attachedpictureframe.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <textidentificationframe.h>

namespace ReadBack {

namespace {

QString text(const TagLib::String &value)
{
    // to8Bit(true) yields UTF-8, which fromStdString decodes, so text beyond Latin-1 survives.
    return QString::fromStdString(value.to8Bit(true));
}

TrailerTags trailerTags(const TagLib::Tag *tag)
{
    TrailerTags tags;
    // A file without this tag keeps present false and empty fields.
    if (!tag)
        return tags;
    tags.present = true;
    tags.title = text(tag->title());
    tags.artist = text(tag->artist());
    tags.album = text(tag->album());
    tags.comment = text(tag->comment());
    tags.genre = text(tag->genre());
    tags.year = tag->year();
    tags.track = tag->track();
    return tags;
}

} // namespace

FileTags read(const QString &path)
{
    FileTags tags;
    const QByteArray name = QFile::encodeName(path);
    // false skips reading audio properties, since only the tags are wanted here.
    TagLib::MPEG::File file(name.constData(), false);
    if (file.isValid()) {
        tags.ape = trailerTags(file.hasAPETag() ? file.APETag() : nullptr);
        tags.id3v1 = trailerTags(file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr);
    }
    // ID3v2Tag(false) creates no tag when the file has none, so valid stays false while ape and
    // id3v1 remain filled.
    TagLib::ID3v2::Tag *tag = file.isValid() ? file.ID3v2Tag(false) : nullptr;
    if (!tag)
        return tags;
    tags.valid = true;
    tags.title = text(tag->title());
    tags.artist = text(tag->artist());
    tags.album = text(tag->album());
    tags.comment = text(tag->comment());
    tags.genre = text(tag->genre());
    tags.year = tag->year();
    tags.track = tag->track();
    for (const auto &entry : tag->frameListMap()) {
        const QByteArray id(entry.first.data(), int(entry.first.size()));
        // Only identifiers beginning with T pass, so TXXX is kept along with the standard text
        // frames.
        if (!id.startsWith('T'))
            continue;
        QStringList texts;
        for (const TagLib::ID3v2::Frame *frame : entry.second)
            texts.append(text(frame->toString()));
        // Frames sharing an identifier become one entry: two TPE3 frames "A" and "B" give "A|B".
        tags.textFrames.insert(id, texts.join(QLatin1Char('|')));
    }
    const TagLib::ID3v2::FrameList pictures = tag->frameList("APIC");
    // Counts every APIC frame, whatever its picture type.
    tags.pictureCount = int(pictures.size());
    for (const TagLib::ID3v2::Frame *frame : pictures) {
        const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (picture && picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
            tags.frontCover = QByteArray(picture->picture().data(), int(picture->picture().size()));
            tags.frontCoverMimeType = text(picture->mimeType());
            // The first front cover in frame order wins.
            break;
        }
    }
    return tags;
}

int lengthInMilliseconds(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const TagLib::MPEG::File file(name.constData(), true);
    const TagLib::AudioProperties *properties = file.isValid() ? file.audioProperties() : nullptr;
    return properties ? properties->lengthInMilliseconds() : -1;
}

} // namespace ReadBack
