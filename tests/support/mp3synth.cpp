/*
 * Builds MPEG audio streams of zero-filled frames for tests and writes them to files, with ID3
 * tags added through TagLib. Raw assembles ID3v2, ID3v1 and APE tag bytes by hand. mpegStream
 * checks the rates against the tables and lays out frames from frameHeader, spreading padding by a
 * running remainder. It can put a VBR or Info frame in front. writeFile writes that stream, then
 * hands the path to TagLib. audioRange and frameLengthAt read such bytes back: the first skips
 * leading ID3v2 and trailing ID3v1 tags, the second sizes one frame from its header.
 */
#include "support/mp3synth.h"

#include "support/mp3synth_p.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <attachedpictureframe.h>
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <popularimeterframe.h>
#include <textidentificationframe.h>

#include <array>
#include <cmath>

namespace Mp3Synth {

namespace {

// Indexed by a header's bit-rate index minus one; bitRateIndex and frameLengthAt both keep to that
// offset.
constexpr std::array<int, 14> kBitRates = {32,  40,  48,  56,  64,  80,  96,
                                           112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 14> kMpeg2BitRates = {8,  16, 24, 32,  40,  48,  56,
                                                64, 80, 96, 112, 128, 144, 160};
// A rate's position here is its header sample-rate index. A rate found in kMpeg2SampleRates makes
// the whole stream MPEG-2, which halves the samples per frame and selects kMpeg2BitRates.
constexpr std::array<int, 3> kSampleRates = {44100, 48000, 32000};
constexpr std::array<int, 3> kMpeg2SampleRates = {22050, 24000, 16000};
constexpr int kSideInfoMono = 17;
constexpr int kSideInfoStereo = 32;

// A linear search that returns -1 for a value the table lacks; callers treat -1 as an unsupported
// option.
int indexOf(const auto &table, int value)
{
    for (int i = 0; i < int(table.size()); ++i) {
        if (table[i] == value)
            return i;
    }
    return -1;
}

bool isMpeg2(int sampleRateHz)
{
    return indexOf(kMpeg2SampleRates, sampleRateHz) >= 0;
}

int bitRateIndex(int bitRateKbps, int sampleRateHz)
{
    const int index = isMpeg2(sampleRateHz) ? indexOf(kMpeg2BitRates, bitRateKbps)
                                            : indexOf(kBitRates, bitRateKbps);
    // Header indices start at 1: 128 kbps sits at table position 8 for MPEG-1 and becomes index 9,
    // while -1 stays -1.
    return index < 0 ? -1 : index + 1;
}

int bitRateIndex(const Options &options)
{
    return bitRateIndex(options.bitRateKbps, options.sampleRateHz);
}

int sampleRateIndex(int sampleRateHz)
{
    return isMpeg2(sampleRateHz) ? indexOf(kMpeg2SampleRates, sampleRateHz)
                                 : indexOf(kSampleRates, sampleRateHz);
}

} // namespace

namespace Detail {

QByteArray frameHeader(const Options &options, int bitRateKbps, bool padding)
{
    const int bitRateIndex = Mp3Synth::bitRateIndex(bitRateKbps, options.sampleRateHz);
    const int sampleRateIndex = Mp3Synth::sampleRateIndex(options.sampleRateHz);
    // The channel mode fills the top two bits of the last header byte; the rest of that byte stays
    // zero.
    const int channelMode = options.stereo ? 0b00 : 0b11;
    QByteArray header(4, '\0');
    header[0] = char(0xFF);
    // Layer III, no CRC; MPEG-1 or MPEG-2.
    header[1] = char(isMpeg2(options.sampleRateHz) ? 0xF3 : 0xFB);
    // Example: MPEG-1 at 128 kbps and 44100 Hz, padded, gives (9 << 4) | (0 << 2) | 0x02 = 0x92.
    // mpegStream checks both rates before any header is built.
    header[2] = char((bitRateIndex << 4) | (sampleRateIndex << 2) | (padding ? 0x02 : 0));
    header[3] = char(channelMode << 6);
    return header;
}

int sideInfoSize(const Options &options)
{
    // An MPEG-2 stereo frame uses the same 17 bytes as an MPEG-1 mono one; MPEG-2 mono uses 9.
    if (isMpeg2(options.sampleRateHz))
        return options.stereo ? kSideInfoMono : 9;
    return options.stereo ? kSideInfoStereo : kSideInfoMono;
}

void appendBigEndian(QByteArray &bytes, quint32 value, int count)
{
    // Most significant byte first: the value 0x0102 with a count of 2 appends 0x01, then 0x02.
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

} // namespace Detail

namespace {

using Detail::appendBigEndian;
using Detail::frameHeader;

// An "Info" frame: a frame of silence whose main data starts with the frame and byte counts.
QByteArray infoFrame(const Options &options, int frames, int streamBytes)
{
    QByteArray frame = frameHeader(options, options.bitRateKbps, false);
    // Zeroed side information, sized by channel count alone, comes before the "Info" tag.
    frame.append(options.stereo ? kSideInfoStereo : kSideInfoMono, '\0');
    frame.append("Info");
    appendBigEndian(frame, 0x3); // frame and byte counts present
    appendBigEndian(frame, quint32(frames));
    appendBigEndian(frame, quint32(streamBytes));
    // Zero-filled to one unpadded frame at the nominal rate, so the Info frame has an ordinary
    // frame's length.
    frame.resize(frameLength(options.bitRateKbps, options.sampleRateHz, false), '\0');
    return frame;
}

TagLib::String toTagLib(const QString &text)
{
    // Passed as UTF-8 so that any QString text reaches TagLib unchanged.
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

void fillBasicFields(TagLib::Tag &tag, const Tags &tags)
{
    tag.setTitle(toTagLib(tags.title));
    tag.setArtist(toTagLib(tags.artist));
    tag.setAlbum(toTagLib(tags.album));
    tag.setComment(toTagLib(tags.comment));
    tag.setGenre(toTagLib(tags.genre));
    tag.setYear(tags.year);
    tag.setTrack(tags.track);
}

void addPicture(TagLib::ID3v2::Tag &tag, const Picture &picture)
{
    // addFrame hands the frame to the tag, which owns it from then on.
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setMimeType(TagLib::String(picture.mimeType.constData()));
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::Type(picture.type));
    frame->setPicture(
        TagLib::ByteVector(picture.bytes.constData(), unsigned(picture.bytes.size())));
    tag.addFrame(frame);
}

void fillId3v2(TagLib::ID3v2::Tag &tag, const Tags &tags)
{
    fillBasicFields(tag, tags);
    for (auto it = tags.textFrames.cbegin(); it != tags.textFrames.cend(); ++it) {
        // Each textFrames entry first removes any frame with its ID, such as one fillBasicFields
        // wrote, so the tag holds only the given text.
        const TagLib::ByteVector id(it.key().constData(), unsigned(it.key().size()));
        auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
        frame->setText(toTagLib(it.value()));
        tag.removeFrames(id);
        tag.addFrame(frame);
    }
    // frontCover goes in as picture type 3, ahead of otherPictures, which keep their own types.
    if (!tags.frontCover.isEmpty())
        addPicture(tag, {3, tags.frontCover});
    for (const Picture &picture : tags.otherPictures)
        addPicture(tag, picture);
    if (tags.popularimeter) {
        auto *popm = new TagLib::ID3v2::PopularimeterFrame;
        popm->setEmail(toTagLib(tags.popularimeter->email));
        popm->setRating(tags.popularimeter->rating);
        popm->setCounter(tags.popularimeter->counter);
        tag.addFrame(popm);
    }
}

bool writeTags(const QString &path, const Options &options)
{
    // When no tag is asked for, the file stays as mpegStream wrote it and counts as written.
    if (!options.id3v2 && !options.id3v1)
        return true;
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    if (!file.isValid())
        return false;
    int which = 0;
    if (options.id3v2) {
        fillId3v2(*file.ID3v2Tag(true), *options.id3v2);
        which |= TagLib::MPEG::File::ID3v2;
    }
    if (options.id3v1) {
        fillBasicFields(*file.ID3v1Tag(true), *options.id3v1);
        which |= TagLib::MPEG::File::ID3v1;
    }
    // StripOthers removes any tag kind not named in which. ID3v2 is saved as version 2.4, and
    // DoNotDuplicate keeps TagLib from copying fields into the other tag.
    return file.save(which, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
}

} // namespace

int samplesPerFrame(int sampleRateHz)
{
    // An MPEG-2 frame holds half the samples, so for one duration and bit rate both the frame
    // length and the time per frame halve.
    return isMpeg2(sampleRateHz) ? kSamplesPerFrame / 2 : kSamplesPerFrame;
}

int frameCount(const Options &options)
{
    if (options.frameCount >= 0)
        return options.frameCount;
    // An explicit frameCount of 0 or more takes precedence. Otherwise the count is rounded up so
    // the stream lasts at least options.seconds.
    return int(
        std::ceil(options.seconds * options.sampleRateHz / samplesPerFrame(options.sampleRateHz)));
}

int frameLength(int bitRateKbps, int sampleRateHz, bool padding)
{
    const int factor = samplesPerFrame(sampleRateHz) / 8;
    // Integer division drops the fraction. At 128 kbps and 44100 Hz with a factor of 144, 144 *
    // 128000 / 44100 is 417 bytes, or 418 with padding.
    return factor * bitRateKbps * 1000 / sampleRateHz + (padding ? 1 : 0);
}

QByteArray framesInsideOtherFormat(const QByteArray &magic)
{
    // Bytes without a frame sync of their own around the frames.
    QRandomGenerator random(11);
    const auto noise = [&random] {
        QByteArray bytes(3000, '\0');
        for (char &byte : bytes)
            byte = char(random.bounded(0xFF));
        return bytes;
    };
    Options frames;
    // Six frames with the other options at their defaults, placed between the magic plus noise and
    // a second stretch of noise.
    frames.frameCount = 6;
    return magic + noise() + mpegStream(frames) + noise();
}

QByteArray strayBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char &byte : bytes)
        byte = char(1 + random.bounded(0xFE));
    return bytes.replace("ID3", "ID4");
}

int frameLengthAt(const QByteArray &bytes, qsizetype at)
{
    // Returns 0 for anything that is not a usable header, including one whose four bytes would run
    // past the end.
    if (at < 0 || at + 4 > bytes.size() || quint8(bytes[at]) != 0xFF)
        return 0;
    const auto second = quint8(bytes[at + 1]);
    const auto third = quint8(bytes[at + 2]);
    // Masking the lowest bit accepts a frame with or without CRC; 0xFA marks MPEG-1 Layer III and
    // 0xF2 marks MPEG-2 Layer III.
    const bool mpeg1 = (second & 0xFE) == 0xFA;
    if (!mpeg1 && (second & 0xFE) != 0xF2)
        return 0;
    const int rateIndex = (third >> 2) & 0x03;
    const int bitRateIndex = third >> 4;
    // Rate index 3 and bit-rate indices 0 and 15 fall outside the tables, which hold three rates
    // and fourteen bit rates reached through index minus one.
    if (rateIndex == 3 || bitRateIndex == 0 || bitRateIndex == 15)
        return 0;
    const int sampleRate = mpeg1 ? kSampleRates[rateIndex] : kMpeg2SampleRates[rateIndex];
    const int kbps = mpeg1 ? kBitRates[bitRateIndex - 1] : kMpeg2BitRates[bitRateIndex - 1];
    return frameLength(kbps, sampleRate, (third & 0x02) != 0);
}

QByteArray mpegStream(const Options &options)
{
    // Any unsupported rate, including one in bitRatesKbps, yields an empty stream instead of
    // frames with broken headers.
    if (bitRateIndex(options) < 0 || sampleRateIndex(options.sampleRateHz) < 0)
        return {};
    for (const int kbps : options.bitRatesKbps) {
        if (bitRateIndex(kbps, options.sampleRateHz) < 0)
            return {};
    }
    const int frames = frameCount(options);
    // A frame is padded whenever the remainders of 144 * bit rate / sample rate add up to a
    // whole byte, so that the stream has exactly the nominal bit rate on average.
    const int factor = samplesPerFrame(options.sampleRateHz) / 8;
    int remainder = 0;
    QByteArray audio;
    QList<qint64> offsets;
    for (int i = 0; i < frames; ++i) {
        // A non-empty bitRatesKbps is cycled frame by frame: with {128, 192} the frames alternate
        // between the two rates.
        const int kbps = options.bitRatesKbps.isEmpty()
                             ? options.bitRateKbps
                             : options.bitRatesKbps[i % options.bitRatesKbps.size()];
        // At 128 kbps and 44100 Hz each frame adds 42300. The first frame stays unpadded at 42300;
        // the second reaches 84600, is padded and keeps 40500.
        remainder += (factor * kbps * 1000) % options.sampleRateHz;
        const bool padding = remainder >= options.sampleRateHz;
        if (padding)
            remainder -= options.sampleRateHz;
        QByteArray frame = frameHeader(options, kbps, padding);
        frame.resize(frameLength(kbps, options.sampleRateHz, padding), '\0');
        if (options.strayHeaders) {
            // Past the header and side information, at an offset that moves from frame to frame.
            const qsizetype room = frame.size() - 40 - kStrayHeader.size();
            if (room > 0)
                frame.replace(36 + (i * 53) % room, kStrayHeader.size(), kStrayHeader);
        }
        // offsets hold each frame's start within audio, before any header frame is put in front,
        // for vbrHeaderFrame to use.
        offsets.append(audio.size());
        audio.append(frame);
    }
    if (options.vbrHeader != VbrHeader::None) {
        const QByteArray header = Detail::vbrHeaderFrame(options, offsets, audio);
        // An empty result from vbrHeaderFrame empties the whole stream too, which writeFile
        // reports as a failure.
        return header.isEmpty() ? QByteArray() : header + audio;
    }
    if (!options.xingHeader)
        return audio;
    const int infoLength = frameLength(options.bitRateKbps, options.sampleRateHz, false);
    // The byte count includes the Info frame itself, whose length is one unpadded frame.
    return infoFrame(options, frames, infoLength + int(audio.size())) + audio;
}

bool writeFile(const QString &path, const Options &options)
{
    const QByteArray stream = mpegStream(options);
    // Zero frames give an empty stream by design, so emptiness is a failure only when frames were
    // expected.
    if (stream.isEmpty() && frameCount(options) > 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(stream) != stream.size())
        return false;
    // Closed before TagLib opens the same path, so that it reads the complete stream.
    file.close();
    return writeTags(path, options);
}

Range audioRange(const QByteArray &fileBytes)
{
    qint64 offset = 0;
    while (fileBytes.size() - offset >= 10 && fileBytes.mid(offset, 3) == "ID3") {
        const auto byte = [&](qint64 i) { return quint32(quint8(fileBytes[offset + i])); };
        // ID3v2 sizes are synchsafe, 7 bits per byte: size bytes 00 00 02 2C give (2 << 7) | 44 =
        // 300, so 310 bytes are skipped, or 320 when the footer flag is set. The loop skips
        // several tags in a row.
        const quint32 size = (byte(6) << 21) | (byte(7) << 14) | (byte(8) << 7) | byte(9);
        const bool footer = byte(5) & 0x10;
        offset += 10 + size + (footer ? 10 : 0);
    }
    // A tag size that points past the end is clamped, so the range comes out empty instead of
    // negative.
    offset = qMin<qint64>(offset, fileBytes.size());
    qint64 end = fileBytes.size();
    // A final 128-byte block that starts with "TAG" is taken as an ID3v1 tag and left out.
    if (end - offset >= 128 && fileBytes.mid(end - 128, 3) == "TAG")
        end -= 128;
    return {offset, end - offset};
}

QByteArray audioBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const Range range = audioRange(bytes);
    // Empty when the file cannot be opened.
    return bytes.mid(range.offset, range.length);
}

QByteArray makeJpeg(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If encoding fails, bytes stays empty.
    image.save(&buffer, "JPG");
    return bytes;
}

namespace Raw {

namespace {

QByteArray encoded(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Latin1:
        return text.toLatin1();
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf16:
        break;
    }
    // UTF-16 with the byte order mark FF FE, each code unit written low byte first.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text)
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return bytes;
}

QByteArray terminator(Encoding encoding)
{
    // Strings end with one zero byte, or two for UTF-16.
    return QByteArray(encoding == Encoding::Utf16 ? 2 : 1, '\0');
}

QByteArray sizeBytes(quint32 size, int count, bool synchsafe)
{
    QByteArray bytes;
    for (int i = count - 1; i >= 0; --i)
        bytes.append(char(synchsafe ? (size >> (7 * i)) & 0x7f : (size >> (8 * i)) & 0xff));
    return bytes;
}

quint32 sizeOf(const QByteArray &bytes, int at, int count, bool synchsafe)
{
    quint32 size = 0;
    for (int i = 0; i < count; ++i)
        size = (size << (synchsafe ? 7 : 8)) | quint8(bytes.at(at + i));
    return size;
}

} // namespace

QByteArray textBody(const QStringList &values, Encoding encoding)
{
    // The first byte holds the encoding's value. Values are separated by terminators, with none
    // after the last.
    QByteArray body(1, char(encoding));
    for (qsizetype i = 0; i < values.size(); ++i)
        body.append(i > 0 ? terminator(encoding) : QByteArray())
            .append(encoded(values[i], encoding));
    return body;
}

QByteArray commentBody(const QString &description, const QString &text, Encoding encoding,
                       const QByteArray &language)
{
    // left(3) passes a shorter language code through unchanged, which moves the description
    // forward.
    return QByteArray(1, char(encoding)) + language.left(3) + encoded(description, encoding) +
           terminator(encoding) + encoded(text, encoding);
}

QByteArray frame(int version, const QByteArray &id, const QByteArray &body)
{
    // Version 2 frames have a 3-byte ID and a plain 3-byte size. Versions 3 and 4 have a 4-byte
    // ID, a 4-byte size that only version 4 writes synchsafe, and two zero flag bytes.
    if (version == 2)
        return id.left(3) + sizeBytes(quint32(body.size()), 3, false) + body;
    return id.left(4) + sizeBytes(quint32(body.size()), 4, version == 4) + QByteArray(2, '\0') +
           body;
}

QByteArray describedComments(int version, Encoding secondEncoding)
{
    const QByteArray id = version == 2 ? "COM" : "COMM";
    // Two described comment frames; only the second takes secondEncoding.
    return frame(version, id,
                 commentBody(QStringLiteral("iTunSMPB"),
                             QStringLiteral(" 00000000 00000210 000003C0"))) +
           frame(version, id,
                 commentBody(QStringLiteral("iTunNORM"),
                             QStringLiteral(" 0000044E 00000501 00003B6C"), secondEncoding));
}

QByteArray tag(int version, const QByteArray &frames, int padding)
{
    // The revision and flag bytes are zero. The synchsafe size counts frames and padding but not
    // the 10-byte header.
    return QByteArray("ID3") + char(version) + QByteArray(2, '\0') +
           sizeBytes(quint32(frames.size() + padding), 4, true) + frames +
           QByteArray(padding, '\0');
}

QByteArray tagOf(const QByteArray &fileBytes)
{
    if (!fileBytes.startsWith("ID3") || fileBytes.size() < 10)
        return {};
    // left() clamps, so a tag whose size runs past the end returns all of fileBytes.
    return fileBytes.left(10 + sizeOf(fileBytes, 6, 4, true));
}

QList<QByteArray> framesOf(const QByteArray &tag)
{
    QList<QByteArray> frames;
    if (tag.size() < 10)
        return frames;
    const int version = tag.at(3);
    const int headerSize = version == 2 ? 6 : 10;
    qsizetype at = 10;
    // The walk ends at a zero byte where a frame ID would start, which marks padding, or when no
    // whole frame header fits.
    while (at + headerSize <= tag.size() && tag.at(at) != '\0') {
        const quint32 size = version == 2 ? sizeOf(tag, int(at) + 3, 3, false)
                                          : sizeOf(tag, int(at) + 4, 4, version == 4);
        // A frame whose size runs past the tag comes back cut short by mid().
        frames.append(tag.mid(at, headerSize + qsizetype(size)));
        at += headerSize + qsizetype(size);
    }
    return frames;
}

namespace {

QByteArray field(const QByteArray &text, int size)
{
    QByteArray bytes = text.left(size);
    // Cut or zero-filled to exactly size bytes.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

void appendLittleEndian(QByteArray &bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

QByteArray apeHeaderOrFooter(quint32 size, quint32 count, quint32 flags)
{
    QByteArray bytes("APETAGEX");
    // Each block is 32 bytes: the 8-byte preamble, four 4-byte fields and 8 reserved zero bytes.
    appendLittleEndian(bytes, 2000);
    appendLittleEndian(bytes, size);
    appendLittleEndian(bytes, count);
    appendLittleEndian(bytes, flags);
    return bytes + QByteArray(8, '\0');
}

} // namespace

QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album,
                 const QByteArray &year, const QByteArray &comment, int track, int genre)
{
    // 3 + 30 + 30 + 30 + 4 = 97 bytes so far; the 30 comment bytes and the genre byte bring the
    // tag to 128.
    QByteArray bytes = QByteArray("TAG") + field(title, 30) + field(artist, 30) + field(album, 30) +
                       field(year, 4);
    // A track shrinks the comment to 28 bytes, followed by a zero byte and the track byte. A track
    // of 0 keeps the full 30-byte comment.
    if (track != 0)
        bytes += field(comment, 28) + '\0' + char(track);
    else
        bytes += field(comment, 30);
    return bytes + char(genre);
}

QByteArray apeItem(const QByteArray &key, const QByteArray &value, quint32 flags)
{
    QByteArray bytes;
    // Each item is its value length and flags, both little-endian, then the key, a zero byte and
    // the value.
    appendLittleEndian(bytes, quint32(value.size()));
    appendLittleEndian(bytes, flags);
    return bytes + key + '\0' + value;
}

QByteArray apeTag(const QList<QByteArray> &items, bool withHeader)
{
    constexpr quint32 kHasHeader = 1u << 31;
    constexpr quint32 kIsHeader = 1u << 29;
    const QByteArray body = items.join();
    // The size counts the items plus the footer's 32 bytes but not the header: two 20-byte items
    // give 72.
    const auto size = quint32(body.size() + 32);
    const auto count = quint32(items.size());
    const quint32 flags = withHeader ? kHasHeader : 0;
    // Header and footer carry the same size, count and flags, except that only the header has
    // kIsHeader. Without a header, neither block has kHasHeader.
    return (withHeader ? apeHeaderOrFooter(size, count, flags | kIsHeader) : QByteArray()) + body +
           apeHeaderOrFooter(size, count, flags);
}

} // namespace Raw

} // namespace Mp3Synth
