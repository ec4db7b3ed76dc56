/*
 * Reads MP3 files straight through TagLib and times the reading, as the reference figure for the
 * program's own loading. readOne opens one file and folds into a single number the sizes and
 * values it reads: the basic tag fields, the audio properties, a fixed set of ID3v2 text frames
 * and the first attached picture. readAll runs readOne over a list that mp3Files builds, counting
 * the files TagLib cannot open as failed. report then sets that time beside a figure measured
 * elsewhere for the same files.
 */
#include "rawread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tstring.h>

#include <cstdio>

namespace RawRead {

namespace {

// Only the first frame of each of these IDs is read, as text; a missing or empty frame list adds
// nothing.
const char *const kFrames[] = {"TPE2", "TPE3", "TPUB", "TIT3", "POPM", "TCOM", "TCOP", "TMED"};

// The texts are turned into UTF-8, as any reader of them must.
qint64 readOne(const QString &path, bool &ok)
{
    const QByteArray name = QFile::encodeName(path);
    // The true asks TagLib to read the audio properties, which the sum below uses, at average
    // accuracy.
    TagLib::MPEG::File file(name.constData(), true, TagLib::AudioProperties::Average);
    ok = file.isValid();
    if (!ok)
        return 0;
    qint64 sum = 0;
    // to8Bit(true) gives each text as UTF-8, so its size is a count of bytes, not of characters.
    if (const TagLib::Tag *tag = file.tag()) {
        for (const TagLib::String &text :
             {tag->title(), tag->artist(), tag->album(), tag->comment(), tag->genre()})
            sum += qint64(text.to8Bit(true).size());
        sum += tag->year() + tag->track();
    }
    if (const TagLib::AudioProperties *properties = file.audioProperties())
        sum += properties->lengthInSeconds() + properties->bitrate() + properties->sampleRate() +
               properties->channels();
    // With false, a file without an ID3v2 tag gets none created and returns after the basic fields
    // and properties.
    TagLib::ID3v2::Tag *id3 = file.ID3v2Tag(false);
    if (!id3)
        return sum;
    const TagLib::ID3v2::FrameListMap &frames = id3->frameListMap();
    for (const char *id : kFrames) {
        const auto found = frames.find(id);
        if (found != frames.end() && !found->second.isEmpty())
            sum += qint64(found->second.front()->toString().to8Bit(true).size());
    }
    const auto pictures = frames.find("APIC");
    if (pictures != frames.end() && !pictures->second.isEmpty()) {
        if (auto *picture =
                dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(pictures->second.front())) {
            const TagLib::ByteVector bytes = picture->picture();
            // The picture is copied into a QByteArray, so the copy is part of the time; only its
            // size enters the sum.
            const QByteArray copy(bytes.data(), qsizetype(bytes.size()));
            sum += copy.size();
        }
    }
    return sum;
}

} // namespace

QStringList mp3Files(const QString &folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString &name : dir.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

Result readAll(const QStringList &files)
{
    Result result;
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : files) {
        bool ok = false;
        // The whole sum of readOne accumulates here, fields included; a file that fails to open
        // adds 0.
        result.pictureBytes += readOne(path, ok);
        if (!ok)
            ++result.failed;
    }
    result.nanoseconds = timer.nsecsElapsed();
    return result;
}

void report(qsizetype files, qint64 measuredNanoseconds, const Result &raw)
{
    const double seconds = double(raw.nanoseconds) / 1e9;
    // The ratio is the raw time over the measured one: a raw 2 s against a measured 4 s gives
    // 0.50. It is 0 when the measured time is not positive.
    const double ratio =
        measuredNanoseconds > 0 ? double(raw.nanoseconds) / double(measuredNanoseconds) : 0.0;
    std::printf("raw_seconds=%.3f raw_files_per_second=%.0f ratio=%.2f\n", seconds,
                seconds > 0 ? double(files) / seconds : 0.0, ratio);
}

} // namespace RawRead
