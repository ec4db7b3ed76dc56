#include "support/containers.h"

#include "support/mp3synth.h"

#include <QtEndian>

#include <algorithm>

namespace Containers {

namespace {

constexpr int kSampleRate = 44100;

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

QByteArray isoFile(Kind kind, const QByteArray &audio)
{
    const QList<quint32> lengths = frameLengths(audio);
    const bool quickTime = kind == Kind::QuickTime || kind == Kind::MoovFirst;
    const QByteArray ftyp = kind == Kind::QuickTime
                                ? box("ftyp", QByteArray("qt  ") + be32(0x200) + "qt  ")
                            : kind == Kind::MoovFirst || kind == Kind::MdatFirst
                                ? QByteArray()
                                : box("ftyp", QByteArray("isom") + be32(0x200) + "isomiso2mp41");
    const QByteArray mdat = box("mdat", audio);
    // The index's size does not depend on where the audio lies.
    const qsizetype indexSize = moov(lengths, 0, quickTime).size();
    switch (kind) {
    case Kind::Mp4IndexFirst:
    case Kind::MoovFirst:
        return ftyp + moov(lengths, quint32(ftyp.size() + indexSize + 8), quickTime) + mdat;
    case Kind::QuickTime: {
        const QByteArray wide = box("wide", {});
        return ftyp + wide + mdat + moov(lengths, quint32(ftyp.size() + wide.size() + 8), true);
    }
    case Kind::Mp4IndexLast: {
        const QByteArray free = box("free", {});
        return ftyp + free + mdat + moov(lengths, quint32(ftyp.size() + free.size() + 8), false);
    }
    default:
        return mdat + moov(lengths, 8, quickTime);
    }
}

// RIFF WAVE with the MPEG Layer III format (0x55) and its extra fields.
QByteArray wavFile(const QByteArray &audio)
{
    const quint32 frames = quint32(frameLengths(audio).size());
    const QByteArray format = le16(0x55) + le16(2) + le32(kSampleRate) + le32(128000 / 8) +
                              le16(1) + le16(0) + le16(12) + le16(1) + le32(2) + le16(417) +
                              le16(1) + le16(1393);
    const QByteArray body = QByteArray("WAVE") + "fmt " + le32(quint32(format.size())) + format +
                            "fact" + le32(4) + le32(frames * Mp3Synth::kSamplesPerFrame) + "data" +
                            le32(quint32(audio.size())) + audio +
                            (audio.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

// AIFF-C whose sound data is MPEG audio.
QByteArray aiffFile(const QByteArray &audio)
{
    const auto chunk = [](const char *id, const QByteArray &body) {
        return QByteArray(id, 4) + be32(quint32(body.size())) + body +
               (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    };
    const quint32 frames = quint32(frameLengths(audio).size());
    // 44100 as an 80-bit extended number.
    const QByteArray rate("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);
    const QByteArray comm = be16(2) + be32(frames * Mp3Synth::kSamplesPerFrame) + be16(16) + rate +
                            ".mp3" + QByteArray("\x0BMPEG Layer 3", 13);
    const QByteArray body = QByteArray("AIFC") + chunk("FVER", be32(0xA2805140)) +
                            chunk("COMM", comm) + chunk("SSND", be32(0) + be32(0) + audio);
    return QByteArray("FORM") + be32(quint32(body.size())) + body;
}

QByteArray flacFile(const QByteArray &audio)
{
    // The last metadata block, stream information of 34 bytes.
    return QByteArray("fLaC") + QByteArray("\x80\0\0\x22", 4) + be16(4096) + be16(4096) + zeros(6) +
           QByteArray("\x0A\xC4\x42\xF0", 4) + zeros(4) + zeros(16) + audio;
}

// One Ogg page for the first 64 KB of the audio, the rest behind it as it is.
QByteArray oggFile(const QByteArray &audio)
{
    const int segments = int(std::min<qsizetype>(255, audio.size() / 255));
    return QByteArray("OggS") + QByteArray(1, '\0') + QByteArray(1, '\x02') + zeros(8) +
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

} // namespace

QByteArray holdingMp3(Kind kind, double seconds)
{
    Mp3Synth::Options options;
    options.seconds = seconds;
    options.sampleRateHz = kSampleRate;
    options.bitRateKbps = 128;
    const QByteArray audio = Mp3Synth::mpegStream(options);
    switch (kind) {
    case Kind::Wav:
        return wavFile(audio);
    case Kind::Aiff:
        return aiffFile(audio);
    case Kind::Flac:
        return flacFile(audio);
    case Kind::Ogg:
        return oggFile(audio);
    case Kind::Matroska:
        return matroskaFile(audio);
    case Kind::Asf:
        return asfFile(audio);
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
        {QStringLiteral("WAV of MPEG audio (0x55), 2 s"), Kind::Wav, 2, riff},
        {QStringLiteral("WAV of MPEG audio (0x55), 60 s"), Kind::Wav, 60, riff},
        {QStringLiteral("ID3v2 tag, then WAV of MPEG audio, 2 s"), Kind::Wav, 2, riff, true},
        {QStringLiteral("AIFF-C of MPEG audio, 2 s"), Kind::Aiff, 2,
         QStringLiteral("an AIFF container")},
        {QStringLiteral("FLAC, frames behind its header, 2 s"), Kind::Flac, 2,
         QStringLiteral("a FLAC file")},
        {QStringLiteral("Ogg, frames in its first page, 2 s"), Kind::Ogg, 2,
         QStringLiteral("an Ogg container")},
        {QStringLiteral("Matroska, frames behind its header, 2 s"), Kind::Matroska, 2,
         QStringLiteral("a Matroska or WebM container")},
        {QStringLiteral("ASF of MPEG audio, 2 s"), Kind::Asf, 2,
         QStringLiteral("an ASF container (WMA or WMV)")},
    };
}

} // namespace Containers
