#include "support/containers.h"

#include "support/mp3synth.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>

namespace Containers {

namespace {

constexpr int kSampleRate = 44100;
// A transport stream's: MPEG-2 Layer III at 8 kbit/s makes frames of 24 bytes.
constexpr int kTsSampleRate = 24000;
constexpr int kTsBitRate = 8;

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray zeros(int count)
{
    return QByteArray(count, '\0');
}

// The lengths of the frames of the stream, in their order.
QList<quint32> frameLengths(const QByteArray &audio)
{
    QList<quint32> lengths;
    for (qsizetype at = 0; at < audio.size();) {
        const int length = Mp3Synth::frameLengthAt(audio, at);
        if (length <= 0)
            break;
        lengths.append(quint32(length));
        at += length;
    }
    return lengths;
}

// ISO base media boxes.
QByteArray box(const char *type, const QByteArray &body)
{
    return be32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

QByteArray fullBox(const char *type, quint8 version, quint32 flags, const QByteArray &body)
{
    return box(type, be32((quint32(version) << 24) | flags) + body);
}

QByteArray unityMatrix()
{
    return be32(0x00010000) + be32(0) + be32(0) + be32(0) + be32(0x00010000) + be32(0) + be32(0) +
           be32(0) + be32(0x40000000);
}

// The elementary stream descriptor of MPEG-1 audio (object type 0x6B).
QByteArray esds()
{
    const auto descriptor = [](quint8 tag, const QByteArray &body) {
        return QByteArray(1, char(tag)) + QByteArray(1, char(body.size())) + body;
    };
    const QByteArray decoderConfig =
        descriptor(0x04, QByteArray("\x6B\x15", 2) + zeros(3) + be32(128000) + be32(128000));
    const QByteArray slConfig = descriptor(0x06, QByteArray(1, '\x02'));
    return fullBox("esds", 0, 0,
                   descriptor(0x03, be16(1) + QByteArray(1, '\0') + decoderConfig + slConfig));
}

// The movie's index of one sound track whose frames lie in one chunk at `audioOffset`.
QByteArray moov(const QList<quint32> &lengths, quint32 audioOffset, bool quickTime)
{
    const quint32 frames = quint32(lengths.size());
    const quint32 samples = frames * Mp3Synth::kSamplesPerFrame;
    const quint32 milliseconds = quint32(quint64(samples) * 1000 / kSampleRate);
    const QByteArray mvhd =
        fullBox("mvhd", 0, 0,
                be32(0) + be32(0) + be32(1000) + be32(milliseconds) + be32(0x00010000) +
                    be16(0x0100) + zeros(10) + unityMatrix() + zeros(24) + be32(2));
    const QByteArray tkhd =
        fullBox("tkhd", 0, 3,
                be32(0) + be32(0) + be32(1) + be32(0) + be32(milliseconds) + zeros(8) + be16(0) +
                    be16(1) + be16(0x0100) + be16(0) + unityMatrix() + be32(0) + be32(0));
    const QByteArray mdhd =
        fullBox("mdhd", 0, 0,
                be32(0) + be32(0) + be32(kSampleRate) + be32(samples) + be16(0x55C4) + be16(0));
    const QByteArray hdlr =
        fullBox("hdlr", 0, 0, be32(0) + "soun" + zeros(12) + QByteArray("SoundHandler\0", 13));
    // A sound sample entry: MP4 names MPEG audio "mp4a" with its descriptor, QuickTime ".mp3".
    const QByteArray entryFields = zeros(6) + be16(1) + zeros(8) + be16(2) + be16(16) + be16(0) +
                                   be16(0) + be32(quint32(kSampleRate) << 16);
    const QByteArray entry =
        quickTime ? box(".mp3", entryFields) : box("mp4a", entryFields + esds());
    QByteArray sizes;
    for (const quint32 length : lengths)
        sizes += be32(length);
    const QByteArray stbl =
        box("stbl", fullBox("stsd", 0, 0, be32(1) + entry) +
                        fullBox("stts", 0, 0, be32(1) + be32(frames) + be32(1152)) +
                        fullBox("stsc", 0, 0, be32(1) + be32(1) + be32(frames) + be32(1)) +
                        fullBox("stsz", 0, 0, be32(0) + be32(frames) + sizes) +
                        fullBox("stco", 0, 0, be32(1) + be32(audioOffset)));
    const QByteArray minf = box(
        "minf", fullBox("smhd", 0, 0, be16(0) + be16(0)) +
                    box("dinf", fullBox("dref", 0, 0, be32(1) + fullBox("url ", 0, 1, {}))) + stbl);
    return box("moov", mvhd + box("trak", tkhd + box("mdia", mdhd + hdlr + minf)));
}

// The file type box of the kinds that have one: the major brand, its version and the brands the
// file is compatible with, as each writer fills them.
QByteArray ftypOf(Kind kind)
{
    switch (kind) {
    case Kind::Mp4IndexFirst:
    case Kind::Mp4IndexLast:
        return box("ftyp", QByteArray("isom") + be32(0x200) + "isomiso2mp41");
    case Kind::Mp4M4a:
        return box("ftyp", QByteArray("M4A ") + be32(0) + "M4A mp42isom" + zeros(4));
    case Kind::Mp4ThreeGp:
        return box("ftyp", QByteArray("3gp4") + be32(0x200) + "isom3gp4");
    case Kind::QuickTime:
        return box("ftyp", QByteArray("qt  ") + be32(0x200) + "qt  ");
    default:
        return {};
    }
}

QByteArray isoFile(Kind kind, const QByteArray &audio)
{
    const QList<quint32> lengths = frameLengths(audio);
    const bool quickTime = kind == Kind::QuickTime || kind == Kind::MoovFirst ||
                           kind == Kind::WideFirst || kind == Kind::Mdat64First ||
                           kind == Kind::FreeFirst || kind == Kind::SkipFirst;
    const QByteArray ftyp = ftypOf(kind);
    const QByteArray mdat = box("mdat", audio);
    // The index's size does not depend on where the audio lies.
    const qsizetype indexSize = moov(lengths, 0, quickTime).size();
    // The box between the file type and the audio, where the index comes last.
    QByteArray before;
    switch (kind) {
    case Kind::Mp4IndexFirst:
    case Kind::Mp4M4a:
    case Kind::Mp4ThreeGp:
    case Kind::MoovFirst:
        return ftyp + moov(lengths, quint32(ftyp.size() + indexSize + 8), quickTime) + mdat;
    case Kind::Mdat64First: {
        // QuickTime's header of an mdat that grew past 4 GB takes the place of wide and its own.
        const QByteArray header = be32(1) + "mdat" + be64(quint64(16 + audio.size()));
        return header + audio + moov(lengths, quint32(header.size()), true);
    }
    case Kind::MdatToEnd:
        return be32(0) + "mdat" + audio;
    case Kind::QuickTime:
    case Kind::WideFirst:
        before = box("wide", {});
        break;
    case Kind::Mp4IndexLast:
    case Kind::FreeFirst:
        before = box("free", {});
        break;
    case Kind::SkipFirst:
        before = box("skip", {});
        break;
    default:
        break;
    }
    return ftyp + before + mdat +
           moov(lengths, quint32(ftyp.size() + before.size() + 8), quickTime);
}

// WAVE's MPEG Layer III format (0x55) with its extra fields, in the byte order of the file.
QByteArray mpegLayer3Format(bool bigEndian)
{
    const auto u16 = [bigEndian](quint16 value) { return bigEndian ? be16(value) : le16(value); };
    const auto u32 = [bigEndian](quint32 value) { return bigEndian ? be32(value) : le32(value); };
    return u16(0x55) + u16(2) + u32(kSampleRate) + u32(128000 / 8) + u16(1) + u16(0) + u16(12) +
           u16(1) + u32(2) + u16(417) + u16(1) + u16(1393);
}

QByteArray padToEven(const QByteArray &bytes)
{
    return bytes.size() % 2 ? bytes + QByteArray(1, '\0') : bytes;
}

// RIFF WAVE (or RIFX, the same big-endian) with the MPEG Layer III format.
QByteArray wavFile(const QByteArray &audio, bool bigEndian)
{
    const auto u32 = [bigEndian](quint32 value) { return bigEndian ? be32(value) : le32(value); };
    const quint32 frames = quint32(frameLengths(audio).size());
    const QByteArray format = mpegLayer3Format(bigEndian);
    const QByteArray body = QByteArray("WAVE") + "fmt " + u32(quint32(format.size())) + format +
                            "fact" + u32(4) + u32(frames * Mp3Synth::kSamplesPerFrame) + "data" +
                            u32(quint32(audio.size())) + padToEven(audio);
    return QByteArray(bigEndian ? "RIFX" : "RIFF") + u32(quint32(body.size())) + body;
}

// RIFF of another form than WAVE and AVI around the frames, behind the chunks given.
QByteArray riffForm(const char *form, const QByteArray &chunks, const QByteArray &audio)
{
    const QByteArray body =
        QByteArray(form, 4) + chunks + "data" + le32(quint32(audio.size())) + padToEven(audio);
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

// A Video CD's track as its file system shows it: the XA attributes of the track's sectors
// (owner, attributes, the signature "XA", the file number), then the data. The sectors' headers
// are left out: the frames follow one another here.
QByteArray videoCdFile(const QByteArray &audio)
{
    const QByteArray attributes =
        zeros(4) + QByteArray("U", 2) + "XA" + QByteArray(1, '') + zeros(7);
    return riffForm("CDXA", "fmt " + le32(quint32(attributes.size())) + attributes, audio);
}

// AVI with one audio stream of constant bit rate, as video editors wrote MP3 soundtracks: half a
// second of frames in each chunk of the movie list, and the index of the chunks at the end.
QByteArray aviFile(const QByteArray &audio)
{
    const auto chunk = [](const char *id, const QByteArray &body) {
        return QByteArray(id, 4) + le32(quint32(body.size())) + padToEven(body);
    };
    const auto list = [&chunk](const char *type, const QByteArray &body) {
        return chunk("LIST", QByteArray(type, 4) + body);
    };
    const QList<quint32> lengths = frameLengths(audio);
    const quint32 frames = quint32(lengths.size());
    constexpr int kFramesPerChunk = 19;
    const quint32 bytesPerSecond = 128000 / 8;
    // One stream, an index; no picture.
    const QByteArray avih = le32(0) + le32(bytesPerSecond) + le32(0) + le32(0x10) + le32(0) +
                            le32(0) + le32(1) + le32(0) + le32(0) + le32(0) + zeros(16);
    // Audio of one byte a sample, so that a chunk may hold any number of frames.
    const QByteArray strh = QByteArray("auds") + le32(0) + le32(0) + le16(0) + le16(0) + le32(0) +
                            le32(1) + le32(bytesPerSecond) + le32(0) + le32(quint32(audio.size())) +
                            le32(0) + le32(0xFFFFFFFF) + le32(1) + zeros(8);
    const QByteArray hdrl = list(
        "hdrl", chunk("avih", avih) +
                    list("strl", chunk("strh", strh) + chunk("strf", mpegLayer3Format(false))));
    QByteArray movi;
    QByteArray index;
    for (quint32 frame = 0, at = 0; frame < frames; frame += kFramesPerChunk) {
        quint32 size = 0;
        for (quint32 i = frame; i < std::min<quint32>(frame + kFramesPerChunk, frames); ++i)
            size += lengths[i];
        // Offsets count from the list's type.
        index += QByteArray("00wb") + le32(0x10) + le32(quint32(4 + movi.size())) + le32(size);
        movi += chunk("00wb", audio.mid(at, size));
        at += size;
    }
    const QByteArray body = QByteArray("AVI ") + hdrl + list("movi", movi) + chunk("idx1", index);
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

// RF64 as writers make it from the start, sizes unknown while they write: every 32-bit size is
// 0xFFFFFFFF, the true ones stand in the ds64 chunk. BW64 is the same under its own mark.
QByteArray rf64File(const QByteArray &audio, const char *mark)
{
    const quint64 samples = quint64(frameLengths(audio).size()) * Mp3Synth::kSamplesPerFrame;
    const QByteArray format = mpegLayer3Format(false);
    const QByteArray rest = "fmt " + le32(quint32(format.size())) + format + "fact" + le32(4) +
                            le32(0xFFFFFFFF) + "data" + le32(0xFFFFFFFF) + padToEven(audio);
    const qsizetype ds64Size = 8 + 28;
    const quint64 riffSize = quint64(4 + ds64Size + rest.size());
    const QByteArray ds64 = QByteArray("ds64") + le32(28) + le64(riffSize) +
                            le64(quint64(audio.size())) + le64(samples) + le32(0);
    return QByteArray(mark, 4) + le32(0xFFFFFFFF) + "WAVE" + ds64 + rest;
}

// Sony Wave64: chunks named by GUIDs, each size a 64-bit count that includes the chunk's own
// header, each chunk padded to 8 bytes.
QByteArray wave64File(const QByteArray &audio)
{
    const QByteArray wave64Guid("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);
    const auto chunk = [&wave64Guid](const char *name, const QByteArray &body) {
        const qsizetype padding = (8 - body.size() % 8) % 8;
        return QByteArray(name, 4) + wave64Guid + le64(quint64(24 + body.size())) + body +
               zeros(int(padding));
    };
    const quint64 samples = quint64(frameLengths(audio).size()) * Mp3Synth::kSamplesPerFrame;
    const QByteArray body = QByteArray("wave", 4) + wave64Guid +
                            chunk("fmt ", mpegLayer3Format(false)) + chunk("fact", le64(samples)) +
                            chunk("data", audio);
    const QByteArray riffGuid("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
    return riffGuid + le64(quint64(24 + body.size())) + body;
}

// AIFF-C whose sound data is MPEG audio; or AIFF, which has no field for that: its sound data
// holds the frames as they are, counted as samples of 16-bit stereo, as a converter that copies
// them in leaves it.
QByteArray aiffFile(const QByteArray &audio, bool compressed)
{
    const auto chunk = [](const char *id, const QByteArray &body) {
        return QByteArray(id, 4) + be32(quint32(body.size())) + body +
               (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    };
    const quint32 frames = quint32(frameLengths(audio).size());
    // 44100 as an 80-bit extended number.
    const QByteArray rate("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    const quint32 sampleFrames =
        compressed ? frames * Mp3Synth::kSamplesPerFrame : quint32(audio.size() / 4);
    QByteArray comm = be16(2) + be32(sampleFrames) + be16(16) + rate;
    if (compressed)
        comm += ".mp3" + QByteArray("\x0BMPEG Layer 3", 13);
    const QByteArray sound = chunk("SSND", be32(0) + be32(0) + audio);
    const QByteArray body = compressed ? QByteArray("AIFC") + chunk("FVER", be32(0xA2805140)) +
                                             chunk("COMM", comm) + sound
                                       : QByteArray("AIFF") + chunk("COMM", comm) + sound;
    return QByteArray("FORM") + be32(quint32(body.size())) + body;
}

// Core Audio Format with MPEG audio: packets of variable size, so a packet table gives each
// frame's length.
QByteArray cafFile(const QByteArray &audio)
{
    const auto chunk = [](const char *type, const QByteArray &body) {
        return QByteArray(type, 4) + be64(quint64(body.size())) + body;
    };
    const double rate = kSampleRate;
    quint64 rateBits = 0;
    std::memcpy(&rateBits, &rate, sizeof rateBits);
    const QByteArray desc = be64(rateBits) + ".mp3" + be32(0) + be32(0) +
                            be32(Mp3Synth::kSamplesPerFrame) + be32(2) + be32(0);
    // Stereo, by its layout tag.
    const QByteArray chan = be32((101u << 16) | 2) + be32(0) + be32(0);
    const QList<quint32> lengths = frameLengths(audio);
    QByteArray sizes;
    for (quint32 length : lengths) {
        // A variable-length number, seven bits a byte, the high bit set on all but the last.
        QByteArray number(1, char(length & 0x7F));
        for (length >>= 7; length > 0; length >>= 7)
            number.prepend(char(0x80 | (length & 0x7F)));
        sizes += number;
    }
    const quint64 packets = quint64(lengths.size());
    const QByteArray pakt =
        be64(packets) + be64(packets * Mp3Synth::kSamplesPerFrame) + be32(0) + be32(0) + sizes;
    // The data chunk begins with its edit count.
    return QByteArray("caff") + be16(1) + be16(0) + chunk("desc", desc) + chunk("chan", chan) +
           chunk("pakt", pakt) + chunk("data", be32(0) + audio);
}

QByteArray flacFile(const QByteArray &audio)
{
    // The last metadata block, stream information of 34 bytes.
    return QByteArray("fLaC") + QByteArray("\x80\0\0\x22", 4) + be16(4096) + be16(4096) + zeros(6) +
           QByteArray("\x0A\xC4\x42\xF0", 4) + zeros(4) + zeros(16) + audio;
}

// One Ogg page for the first 64 KB of the audio, the rest behind it as it is; the page is the
// stream's first (0x02), or one that carries on a packet of the page before (0x01).
QByteArray oggFile(const QByteArray &audio, char headerType)
{
    const int segments = int(std::min<qsizetype>(255, audio.size() / 255));
    return QByteArray("OggS") + QByteArray(1, '\0') + QByteArray(1, headerType) + zeros(8) +
           le32(0x4D503321) + le32(0) + le32(0) + QByteArray(1, char(segments)) +
           QByteArray(segments, '\xFF') + audio;
}

QByteArray matroskaFile(const QByteArray &audio)
{
    const auto element = [](const QByteArray &id, const QByteArray &body) {
        return id + QByteArray(1, char(0x80 | body.size())) + body;
    };
    const QByteArray header =
        element("\x1A\x45\xDF\xA3", element("\x42\x86", "\x01") + element("\x42\xF7", "\x01") +
                                        element("\x42\xF2", "\x04") + element("\x42\xF3", "\x08") +
                                        element("\x42\x82", "matroska") +
                                        element("\x42\x87", "\x04") + element("\x42\x85", "\x02"));
    // A segment of unknown size, then the frames as a block's data would hold them.
    return header + QByteArray("\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12) + audio;
}

QByteArray asfFile(const QByteArray &audio)
{
    const QByteArray headerGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C",
                                16);
    const QByteArray dataGuid("\x36\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C",
                              16);
    const QByteArray header = headerGuid + le64(30) + le32(0) + QByteArray("\x01\x02", 2);
    const QByteArray data = dataGuid + le64(quint64(50 + audio.size())) + zeros(16) + le64(1) +
                            QByteArray("\x01\x01", 2);
    return header + data + audio;
}

// A time stamp of 90 kHz as MPEG-1 packs and the PES packets of both hold it: four bits of prefix,
// then 33 bits split by marker bits.
QByteArray mpegTimeStamp(quint8 prefix, quint64 time)
{
    QByteArray bytes(5, '\0');
    bytes[0] = char((prefix << 4) | ((time >> 29) & 0x0E) | 1);
    bytes[1] = char(time >> 22);
    bytes[2] = char(((time >> 14) & 0xFE) | 1);
    bytes[3] = char(time >> 7);
    bytes[4] = char(((time << 1) & 0xFE) | 1);
    return bytes;
}

// The pack header: a clock reference and the stream's rate in units of 50 bytes a second.
QByteArray packHeader(bool mpeg2, quint64 clock, quint32 muxRate)
{
    const QByteArray startCode("\0\0\x01\xBA", 4);
    if (!mpeg2) {
        return startCode + mpegTimeStamp(0x2, clock) + char(0x80 | (muxRate >> 15)) +
               char(muxRate >> 7) + char(((muxRate << 1) & 0xFE) | 1);
    }
    QByteArray bytes(10, '\0');
    bytes[0] = char(0x40 | ((clock >> 27) & 0x38) | 0x04 | ((clock >> 28) & 0x03));
    bytes[1] = char(clock >> 20);
    bytes[2] = char(((clock >> 12) & 0xF8) | 0x04 | ((clock >> 13) & 0x03));
    bytes[3] = char(clock >> 5);
    bytes[4] = char(((clock << 3) & 0xF8) | 0x04); // no clock extension
    bytes[5] = char(0x01);
    bytes[6] = char(muxRate >> 14);
    bytes[7] = char(muxRate >> 6);
    bytes[8] = char(((muxRate << 2) & 0xFC) | 0x03);
    bytes[9] = char(0xF8); // no stuffing
    return startCode + bytes;
}

// The system header of one audio stream, 0xC0, with a buffer of 4 KB.
QByteArray systemHeader(quint32 muxRate)
{
    const QByteArray body = QByteArray(1, char(0x80 | (muxRate >> 15))) + char(muxRate >> 7) +
                            char(((muxRate << 1) & 0xFE) | 1) + char(1 << 2) + char(0xE0) +
                            char(0xFF) + char(0xC0) + char(0xC0) + char(4096 / 128);
    return QByteArray("\0\0\x01\xBB", 4) + be16(quint16(body.size())) + body;
}

// A PES packet of audio stream 0xC0, its header of one size whether or not a time stamp is due.
QByteArray audioPacket(bool mpeg2, const QByteArray &payload, std::optional<quint64> pts)
{
    QByteArray header;
    if (mpeg2) {
        // Original, then whether a time stamp follows; stuffing where none does.
        header = QByteArray(1, char(0x81)) + char(pts ? 0x80 : 0x00) + char(5) +
                 (pts ? mpegTimeStamp(0x2, *pts) : QByteArray(5, '\xFF'));
    } else {
        // Stuffing where no time stamp is due, the buffer size (4 KB in units of 128 bytes),
        // then the time stamp or the byte that says there is none.
        header = (pts ? QByteArray() : QByteArray(4, '\xFF')) + char(0x40) + char(4096 / 128) +
                 (pts ? mpegTimeStamp(0x2, *pts) : QByteArray(1, '\x0F'));
    }
    return QByteArray("\0\0\x01\xC0", 4) + be16(quint16(header.size() + payload.size())) + header +
           payload;
}

// Packs of 2048 bytes as muxers write them: the first with the system header, each with one PES
// packet that carries on where the last one stopped, cutting frames where the pack ends, and the
// time stamp of the first frame that begins in it. The end code closes the stream.
QByteArray programStreamFile(const QByteArray &audio, bool mpeg2)
{
    constexpr qsizetype kPackSize = 2048;
    constexpr quint32 kMuxRate = 17000 / 50;
    QList<qsizetype> frameStarts;
    qsizetype start = 0;
    for (const quint32 length : frameLengths(audio)) {
        frameStarts.append(start);
        start += length;
    }
    const auto ptsOfFrame = [](qsizetype frame) {
        // Played a tenth of a second after the first pack arrives.
        return quint64(9000 + quint64(frame) * Mp3Synth::kSamplesPerFrame * 90000 / kSampleRate);
    };
    QByteArray stream;
    qsizetype sent = 0;
    qsizetype nextFrame = 0;
    while (sent < audio.size()) {
        const quint64 clock = quint64(stream.size()) * 90000 / (kMuxRate * 50);
        QByteArray pack = packHeader(mpeg2, clock, kMuxRate);
        if (stream.isEmpty())
            pack += systemHeader(kMuxRate);
        const qsizetype room = kPackSize - pack.size() - audioPacket(mpeg2, {}, quint64(0)).size();
        const qsizetype size = std::min(room, audio.size() - sent);
        std::optional<quint64> pts;
        if (nextFrame < frameStarts.size() && frameStarts[nextFrame] < sent + size)
            pts = ptsOfFrame(nextFrame);
        while (nextFrame < frameStarts.size() && frameStarts[nextFrame] < sent + size)
            ++nextFrame;
        stream += pack + audioPacket(mpeg2, audio.mid(sent, size), pts);
        sent += size;
    }
    return stream + QByteArray("\0\0\x01\xB9", 4);
}

// MPEG's CRC-32 of the program tables: polynomial 0x04C11DB7, high bit first, from all ones.
quint32 mpegCrc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= quint32(quint8(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

constexpr quint16 kPmtPid = 0x1000;
constexpr quint16 kAudioPid = 0x100;
constexpr int kTsPacketSize = 188;
constexpr int kTsPayloadSize = kTsPacketSize - 4;

// A section of the program tables, version 0, the only one of its table.
QByteArray tableSection(quint8 tableId, quint16 idExtension, const QByteArray &body)
{
    const QByteArray section = QByteArray(1, char(tableId)) +
                               be16(quint16(0xB000 | (5 + body.size() + 4))) + be16(idExtension) +
                               char(0xC1) + char(0) + char(0) + body;
    return section + be32(mpegCrc32(section));
}

// A transport packet. Payload that falls short of the packet is made up by stuffing in the
// adaptation field, which also carries the clock reference where one is given; the tables are
// padded within their payload instead.
QByteArray transportPacket(quint16 pid, bool unitStart, int &continuity, const QByteArray &payload,
                           std::optional<quint64> clock = {})
{
    QByteArray packet(1, '\x47');
    packet += be16(quint16((unitStart ? 0x4000 : 0) | pid));
    const qsizetype adaptationSize = kTsPayloadSize - payload.size();
    packet += char((adaptationSize > 0 ? 0x30 : 0x10) | (continuity++ & 0x0F));
    if (adaptationSize > 0) {
        QByteArray adaptation(1, char(adaptationSize - 1));
        if (adaptationSize > 1)
            adaptation += char(clock ? 0x10 : 0x00);
        if (clock) {
            // The 33-bit base of 90 kHz, six reserved bits, an extension of 0.
            adaptation += be32(quint32(*clock >> 1));
            adaptation += char(((*clock & 1) << 7) | 0x7E);
            adaptation += char(0);
        }
        packet += adaptation + QByteArray(adaptationSize - adaptation.size(), '\xFF');
    }
    return packet + payload;
}

// An MPEG transport stream as broadcast muxers write it: the program association and program
// map tables, then PES packets of audio stream 0xC0, eight frames each, in packets of their own
// program ID; the first packet of each PES packet carries the clock reference. M2TS puts a time
// code of four bytes before each packet.
QByteArray transportStreamFile(const QByteArray &audio, bool timeCodes)
{
    constexpr int kFramesPerPes = 8;
    int patContinuity = 0;
    int pmtContinuity = 0;
    int audioContinuity = 0;
    const auto table = [](const QByteArray &section) {
        // The pointer field, then the section, the rest of the payload filled.
        const QByteArray payload = QByteArray(1, '\0') + section;
        return payload + QByteArray(kTsPayloadSize - payload.size(), '\xFF');
    };
    const QByteArray pat = tableSection(0x00, 1, be16(1) + be16(0xE000 | kPmtPid));
    // MPEG-2 audio (stream type 4) on the audio PID, which carries the clock as well.
    const QByteArray pmt = tableSection(0x02, 1,
                                        be16(0xE000 | kAudioPid) + be16(0xF000) + char(0x04) +
                                            be16(0xE000 | kAudioPid) + be16(0xF000));
    QList<QByteArray> packets = {transportPacket(0, true, patContinuity, table(pat)),
                                 transportPacket(kPmtPid, true, pmtContinuity, table(pmt))};
    const QList<quint32> lengths = frameLengths(audio);
    const int samples = Mp3Synth::samplesPerFrame(kTsSampleRate);
    qsizetype at = 0;
    for (qsizetype frame = 0; frame < lengths.size(); frame += kFramesPerPes) {
        qsizetype size = 0;
        for (qsizetype i = frame; i < std::min(frame + kFramesPerPes, lengths.size()); ++i)
            size += lengths[i];
        // Played a tenth of a second after its clock reference.
        const quint64 clock = quint64(frame) * samples * 90000 / kTsSampleRate;
        const QByteArray header =
            QByteArray(1, char(0x80)) + char(0x80) + char(5) + mpegTimeStamp(0x2, clock + 9000);
        const QByteArray pes = QByteArray("\0\0\x01\xC0", 4) + be16(quint16(header.size() + size)) +
                               header + audio.mid(at, size);
        at += size;
        // The clock's adaptation field takes eight bytes of the first packet.
        qsizetype sent = std::min<qsizetype>(pes.size(), kTsPayloadSize - 8);
        packets += transportPacket(kAudioPid, true, audioContinuity, pes.left(sent), clock);
        while (sent < pes.size()) {
            const qsizetype piece = std::min<qsizetype>(pes.size() - sent, kTsPayloadSize);
            packets += transportPacket(kAudioPid, false, audioContinuity, pes.mid(sent, piece));
            sent += piece;
        }
    }
    QByteArray stream;
    for (qsizetype i = 0; i < packets.size(); ++i) {
        // Copy permission 0 and the arrival time on a 27 MHz clock, a millisecond apart.
        if (timeCodes)
            stream += be32(quint32(i * 27000) & 0x3FFFFFFF);
        stream += packets[i];
    }
    return stream;
}

} // namespace

QByteArray holdingMp3(Kind kind, double seconds)
{
    Mp3Synth::Options options;
    options.seconds = seconds;
    options.sampleRateHz = kSampleRate;
    options.bitRateKbps = 128;
    if (kind == Kind::MpegTs || kind == Kind::M2ts) {
        // Frames small enough that a run of them fits into one packet.
        options.sampleRateHz = kTsSampleRate;
        options.bitRateKbps = kTsBitRate;
    }
    const QByteArray audio = Mp3Synth::mpegStream(options);
    switch (kind) {
    case Kind::Wav:
        return wavFile(audio, false);
    case Kind::Rf64:
        return rf64File(audio, "RF64");
    case Kind::Bw64:
        return rf64File(audio, "BW64");
    case Kind::Rifx:
        return wavFile(audio, true);
    case Kind::Wave64:
        return wave64File(audio);
    case Kind::Aifc:
        return aiffFile(audio, true);
    case Kind::Aiff:
        return aiffFile(audio, false);
    case Kind::Avi:
        return aviFile(audio);
    case Kind::RiffMp3:
        return riffForm("RMP3", {}, audio);
    case Kind::VideoCd:
        return videoCdFile(audio);
    case Kind::Caf:
        return cafFile(audio);
    case Kind::Flac:
        return flacFile(audio);
    case Kind::Ogg:
        return oggFile(audio, '\x02');
    case Kind::OggContinued:
        return oggFile(audio, '\x01');
    case Kind::Matroska:
        return matroskaFile(audio);
    case Kind::Asf:
        return asfFile(audio);
    case Kind::MpegPs1:
        return programStreamFile(audio, false);
    case Kind::MpegPs2:
        return programStreamFile(audio, true);
    case Kind::MpegTs:
        return transportStreamFile(audio, false);
    case Kind::M2ts:
        return transportStreamFile(audio, true);
    default:
        return isoFile(kind, audio);
    }
}

QByteArray fileOf(const Case &row)
{
    const QByteArray file = holdingMp3(row.kind, row.seconds);
    if (!row.tagInFront)
        return file;
    namespace Raw = Mp3Synth::Raw;
    return Raw::tag(3, Raw::frame(3, "TIT2", Raw::textBody({QStringLiteral("Kapitel")})), 64) +
           file;
}

QList<Case> cases()
{
    const QString mp4 = QStringLiteral("an MP4 container");
    const QString quickTime = QStringLiteral("a QuickTime container");
    const QString iso = QStringLiteral("an MP4 or QuickTime container");
    const QString riff = QStringLiteral("a RIFF container (WAV or AVI)");
    const QString rf64 = QStringLiteral("an RF64 WAV file");
    const QString bw64 = QStringLiteral("a BW64 WAV file");
    const QString programStream = QStringLiteral("an MPEG program stream");
    const QString transportStream = QStringLiteral("an MPEG transport stream");
    return {
        {QStringLiteral("MP4, index first, 2 s"), Kind::Mp4IndexFirst, 2, mp4},
        {QStringLiteral("MP4, index first, 60 s"), Kind::Mp4IndexFirst, 60, mp4},
        {QStringLiteral("MP4, index last, 2 s"), Kind::Mp4IndexLast, 2, mp4},
        {QStringLiteral("MP4, index last, 60 s"), Kind::Mp4IndexLast, 60, mp4},
        {QStringLiteral("ID3v2 tag, then MP4, index last, 2 s"), Kind::Mp4IndexLast, 2, mp4, true},
        {QStringLiteral("ID3v2 tag, then MP4, index first, 60 s"), Kind::Mp4IndexFirst, 60, mp4,
         true},
        {QStringLiteral("MOV, 2 s"), Kind::QuickTime, 2, quickTime},
        {QStringLiteral("MOV, 60 s"), Kind::QuickTime, 60, quickTime},
        {QStringLiteral("moov first, no ftyp, 2 s"), Kind::MoovFirst, 2, iso},
        {QStringLiteral("moov first, no ftyp, 60 s"), Kind::MoovFirst, 60, iso},
        {QStringLiteral("mdat first, no ftyp, 2 s"), Kind::MdatFirst, 2, iso},
        {QStringLiteral("M4A (ftyp M4A), 2 s"), Kind::Mp4M4a, 2, mp4},
        {QStringLiteral("3GP (ftyp 3gp4), 2 s"), Kind::Mp4ThreeGp, 2, mp4},
        {QStringLiteral("wide first, no ftyp, as QuickTime writes it, 2 s"), Kind::WideFirst, 2,
         iso},
        {QStringLiteral("mdat first with a 64-bit size, 2 s"), Kind::Mdat64First, 2, iso},
        {QStringLiteral("ID3v2 tag, then mdat first with a 64-bit size, 2 s"), Kind::Mdat64First, 2,
         iso, true},
        {QStringLiteral("free first, no ftyp, 2 s"), Kind::FreeFirst, 2, iso},
        {QStringLiteral("skip first, no ftyp, 2 s"), Kind::SkipFirst, 2, iso},
        {QStringLiteral("mdat of size 0 to the end, no moov, 2 s"), Kind::MdatToEnd, 2, iso},
        {QStringLiteral("WAV of MPEG audio (0x55), 2 s"), Kind::Wav, 2, riff},
        {QStringLiteral("WAV of MPEG audio (0x55), 60 s"), Kind::Wav, 60, riff},
        {QStringLiteral("ID3v2 tag, then WAV of MPEG audio, 2 s"), Kind::Wav, 2, riff, true},
        {QStringLiteral("RF64 WAV of MPEG audio, 2 s"), Kind::Rf64, 2, rf64},
        {QStringLiteral("ID3v2 tag, then RF64 WAV of MPEG audio, 2 s"), Kind::Rf64, 2, rf64, true},
        {QStringLiteral("BW64 WAV of MPEG audio, 2 s"), Kind::Bw64, 2, bw64},
        {QStringLiteral("ID3v2 tag, then BW64 WAV of MPEG audio, 2 s"), Kind::Bw64, 2, bw64, true},
        {QStringLiteral("RIFX WAV of MPEG audio, 2 s"), Kind::Rifx, 2,
         QStringLiteral("a RIFX container (big-endian WAV)")},
        {QStringLiteral("Wave64 of MPEG audio, 2 s"), Kind::Wave64, 2,
         QStringLiteral("a Wave64 file")},
        {QStringLiteral("AVI of MPEG audio, no picture, 2 s"), Kind::Avi, 2, riff},
        {QStringLiteral("RIFF MP3 (RMP3), 2 s"), Kind::RiffMp3, 2,
         QStringLiteral("a RIFF container (RIFF MP3)")},
        {QStringLiteral("Video CD track (CDXA) of MPEG audio, 2 s"), Kind::VideoCd, 2,
         QStringLiteral("a RIFF container (Video CD)")},
        {QStringLiteral("AIFF-C of MPEG audio, 2 s"), Kind::Aifc, 2,
         QStringLiteral("an AIFF container")},
        {QStringLiteral("AIFF, MPEG audio as its samples, 2 s"), Kind::Aiff, 2,
         QStringLiteral("an AIFF container")},
        {QStringLiteral("CAF of MPEG audio, 2 s"), Kind::Caf, 2,
         QStringLiteral("a CAF file (Core Audio Format)")},
        {QStringLiteral("FLAC, frames behind its header, 2 s"), Kind::Flac, 2,
         QStringLiteral("a FLAC file")},
        {QStringLiteral("Ogg, frames in its first page, 2 s"), Kind::Ogg, 2,
         QStringLiteral("an Ogg container")},
        {QStringLiteral("Ogg, frames in a page flagged as continued, 2 s"), Kind::OggContinued, 2,
         QStringLiteral("an Ogg container")},
        {QStringLiteral("Matroska, frames behind its header, 2 s"), Kind::Matroska, 2,
         QStringLiteral("a Matroska or WebM container")},
        {QStringLiteral("ASF of MPEG audio, 2 s"), Kind::Asf, 2,
         QStringLiteral("an ASF container (WMA or WMV)")},
        {QStringLiteral("MPEG-1 program stream, 2 s"), Kind::MpegPs1, 2, programStream},
        {QStringLiteral("MPEG-2 program stream, 2 s"), Kind::MpegPs2, 2, programStream},
        {QStringLiteral("ID3v2 tag, then MPEG-2 program stream, 60 s"), Kind::MpegPs2, 60,
         programStream, true},
        {QStringLiteral("MPEG transport stream, 2 s"), Kind::MpegTs, 2, transportStream},
        {QStringLiteral("ID3v2 tag, then MPEG transport stream, 2 s"), Kind::MpegTs, 2,
         transportStream, true},
        {QStringLiteral("MPEG transport stream of three packets, 0.1 s"), Kind::MpegTs, 0.1,
         transportStream},
        {QStringLiteral("M2TS, a time code before each packet, 2 s"), Kind::M2ts, 2,
         transportStream},
    };
}

QList<NearMiss> nearMisses()
{
    const auto text = [](const char *name, const char *bytes) {
        return NearMiss{QString::fromUtf8(name), QByteArray(bytes) + "\n"};
    };
    // The sync byte where a transport stream's first two packets would begin, not the third.
    QByteArray twoPackets = "Gelesen von Hans Sprecher, aufgenommen im Mai 2019.";
    while (twoPackets.size() < 188)
        twoPackets += " Ungekuerzte Lesung.";
    twoPackets = twoPackets.left(188) + "Gesamtlaufzeit 9 Stunden.\n";
    // Text with the sync byte at the offsets given and nowhere else, longer than the marks reach.
    const auto syncBytesAt = [](std::initializer_list<int> offsets) {
        QByteArray bytes;
        while (bytes.size() < 700)
            bytes += "ungekuerzte Lesung, ";
        for (const int at : offsets)
            bytes[at] = 'G';
        return bytes + "\n";
    };
    // A mark and the fields behind it that hold, up to one that does not, then text. Where the
    // fields are numbers they hold zero bytes.
    const auto fields = [](const char *name, const QByteArray &head, const char *rest) {
        return NearMiss{QString::fromUtf8(name), head + rest + "\n"};
    };
    const QByteArray cafMark = QByteArray("caff") + be16(1) + be16(0);
    return {
        text("a text beginning with a transport stream's sync byte",
             "Gelesen von Hans Sprecher, aufgenommen im Mai 2019."),
        {QStringLiteral("a text with a transport stream's sync byte where two packets begin"),
         twoPackets},
        text("a text with a transport stream's sync byte behind four bytes, as M2TS has it",
             "Das Gespräch mit der Autorin folgt am Ende des Buches."),
        {QStringLiteral("a text with a transport stream's sync byte where three packets begin"),
         syncBytesAt({0, 188, 376})},
        {QStringLiteral(
             "a text with a transport stream's sync byte where three M2TS packets begin"),
         syncBytesAt({4, 196, 388})},
        text("a text beginning with RIFF", "RIFF raff, Gesindel und Pack: ein Hörspiel."),
        text("a text beginning with RIFX", "RIFX stand auf dem Zettel, sonst nichts."),
        text("a text beginning with RF64", "RF64 hiess der Zug, der nie ankam."),
        text("a text beginning with RF64, then WAVE, no ds64", "RF64 is WAVE for large files."),
        text("a text beginning with RF64, ds64 where it stands, no WAVE",
             "RF64 holds: ds64 and the data."),
        text("a text beginning with BW64", "BW64 war das Kennzeichen des Wagens."),
        text("a text beginning with BW64, then WAVE, no ds64", "BW64 is WAVE for broadcast."),
        text("a text beginning with BW64, ds64 where it stands, no WAVE",
             "BW64 holds: ds64 and the data."),
        text("a text beginning with FORM", "FORM follows function, sagte der Architekt."),
        text("a text beginning with caff", "caff is what the cat said, and then it slept."),
        fields("CAF's mark, version 2", QByteArray("caff") + be16(2) + be16(0) + "desc" + be64(32),
               "Katzenmusik."),
        fields("CAF's mark, flags 1", QByteArray("caff") + be16(1) + be16(1) + "desc" + be64(32),
               "Katzenmusik."),
        fields("CAF's mark, a desc chunk of 33 bytes", cafMark + "desc" + be64(33), "Katzenmusik."),
        fields("CAF's mark, an info chunk first", cafMark + "info" + be64(32), "Katzenmusik."),
        text("a text beginning with fLaC", "fLaC, so schrieb er es, mit kleinem f."),
        fields("FLAC's mark, a padding block of 34 bytes first", QByteArray("fLaC\x01\0\0\x22", 8),
               "mit kleinem f."),
        fields("FLAC's mark, a stream information block of 33 bytes",
               QByteArray("fLaC\0\0\0\x21", 8), "mit kleinem f."),
        text("a text beginning with OggS", "OggS und andere Laute der Tiere im Wald."),
        fields("Ogg's mark, version 1", QByteArray("OggS\x01\x02", 6), "und andere Laute."),
        fields("Ogg's mark, version 0, the header flag 0x08", QByteArray("OggS\0\x08", 6),
               "und andere Laute."),
        text("a text with free where a box's type stands", "Get free audiobooks at example.org"),
        text("a text with wide where a box's type stands", "The wide world of audio books"),
        text("a text with skip where a box's type stands", "Now skip to chapter one"),
        text("a text with mdat where a box's type stands", "Das mdat-Kapitel fehlt hier."),
        text("a text with moov where a box's type stands", "Mit moov beginnt die Datei nicht."),
        fields("an mdat box of a 64-bit size of 12, a box behind that", be32(1) + "mdat" + be64(12),
               "Text des Kapitels."),
        fields("a free box, then one of size 4", be32(16) + "free" + "Vorwort:" + be32(4),
               "Text des Kapitels."),
        fields("a free box, then one that runs past the end",
               be32(16) + "free" + "Vorwort:", "Kapitel eins."),
        fields("a free box, then one whose type is no ASCII",
               be32(16) + "free" + "Vorwort:" + be32(16), "Übersetzung: keine."),
        fields("a free box, then one whose type holds a line break",
               be32(16) + "free" + "Vorwort:" + be32(16), "\r\nKapitel eins."),
        fields("two boxes, the first of a type no file begins with",
               be32(16) + "note" + "Vorwort:" + be32(16), "Kapitel eins."),
    };
}

} // namespace Containers
