// The VBR header frames of the MP3 synthesiser, and the tests' own reading of them.

#include "support/mp3synth.h"

#include "support/mp3synth_p.h"

#include <QByteArrayView>

#include <algorithm>

namespace Mp3Synth {

namespace {

using Detail::appendBigEndian;

// The four bytes of a frame header; VBRI's fixed place is counted from the frame's first byte,
// past them.
constexpr int kHeaderSize = 4;
constexpr int kTocSize = 100;
// The extension's bytes as lameExtension lays them out: 9 for the name, 12 of encoder fields, 3 of
// delay and padding, 4 more, 4 of the stream length and two checksums of 2 each. readXing needs
// this much room after the quality field.
constexpr int kLameExtensionSize = 36;
// VBRI stands behind 32 bytes of side information, whatever the channels.
constexpr int kVbriAt = kHeaderSize + 32;
// The fixed VBRI fields before its seek table. The tag takes 4; version, delay and quality take 2
// each; the byte and frame counts take 4 each; entry count, scale, entry size and frames an entry
// take 2 each. That gives 4 + 6 + 8 + 8 = 26.
constexpr int kVbriFieldsSize = 26;

// Reads `count` bytes at `at` with the first as the most significant, so 00 00 01 A1 gives 417.
// The caller keeps the range inside the array.
quint32 bigEndian(const QByteArray &bytes, qsizetype at, int count = 4)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// 256 times the share of the audio in front of the frame at each percent of the frames.
QByteArray seekTable(const QList<qint64> &frameOffsets, qint64 audioBytes)
{
    QByteArray table;
    for (int percent = 0; percent < kTocSize; ++percent) {
        const qint64 frame = frameOffsets.size() * percent / kTocSize;
        const qint64 offset = frameOffsets.value(frame, audioBytes);
        table.append(char(qMin<qint64>(255, 256 * offset / qMax<qint64>(1, audioBytes))));
    }
    return table;
}

// LAME's form: its name and version, then what the encoder did, then the lengths and checksums.
QByteArray lameExtension(const Options &options, const QByteArray &frameSoFar, quint32 streamBytes,
                         const QByteArray &audio)
{
    QByteArray extension("LAME3.100");
    extension.append(char(options.vbrHeader == VbrHeader::Xing ? 0x04 : 0x01)); // VBR method
    extension.append(char(195));           // lowpass, in hundreds of Hz
    extension.append(QByteArray(4, '\0')); // peak amplitude
    extension.append(QByteArray(4, '\0')); // replay gains
    extension.append(char(0x01));          // flags and ATH type
    // The bit rate must fit one byte, so 320 kbps is stored as 255.
    extension.append(char(options.bitRateKbps > 255 ? 255 : options.bitRateKbps));
    // The delay goes in the upper 12 bits and the padding in the lower 12 of three bytes. 576 and
    // 1000 give 0x2403E8, which readXing splits back with >> 12 and & 0xFFF.
    appendBigEndian(extension, quint32(options.encoderDelay << 12 | options.encoderPadding), 3);
    extension.append(QByteArray(4, '\0')); // misc, gain, preset and surround
    appendBigEndian(extension, streamBytes);
    // The music checksum covers only the audio after the header frame, not the header frame
    // itself.
    appendBigEndian(extension, crc16(audio), 2);
    // This checksum must be computed last. It covers the frame from its header up to here,
    // extension included, and readXing checks it over the same bytes. The zeros that
    // vbrHeaderFrame appends after it are outside it.
    appendBigEndian(extension, crc16(frameSoFar + extension), 2);
    return extension;
}

QByteArray xingFields(const Options &options, const QByteArray &frameSoFar,
                      const QList<qint64> &frameOffsets, const QByteArray &audio,
                      quint32 streamBytes)
{
    QByteArray fields(options.vbrHeader == VbrHeader::Xing ? "Xing" : "Info");
    appendBigEndian(fields, 0x0F); // frames, bytes, seek table and quality
    // The count is of the audio frames alone, while streamBytes includes the header frame's own
    // length.
    appendBigEndian(fields, quint32(frameOffsets.size()));
    appendBigEndian(fields, streamBytes);
    fields.append(seekTable(frameOffsets, audio.size()));
    appendBigEndian(fields, 57); // quality
    if (options.lameExtension)
        fields.append(lameExtension(options, frameSoFar + fields, streamBytes, audio));
    return fields;
}

// Fraunhofer's form: its version, delay and quality, the counts, and a seek table of the bytes
// of each group of frames.
QByteArray vbriFields(const Options &options, const QList<qint64> &frameOffsets,
                      const QByteArray &audio, quint32 streamBytes)
{
    const qint64 frames = frameOffsets.size();
    // There are at most 100 entries, each grouping ceil(frames / 100) frames and at least 1. For
    // 250 frames that is 3 a group and 84 entries, the last holding one frame. With no frames
    // there are no entries.
    const qint64 perEntry = qMax<qint64>(1, (frames + 99) / 100);
    const qint64 entries = (frames + perEntry - 1) / perEntry;
    QByteArray fields("VBRI");
    appendBigEndian(fields, 1, 2);
    appendBigEndian(fields, quint32(options.encoderDelay), 2);
    appendBigEndian(fields, 75, 2); // quality
    appendBigEndian(fields, streamBytes);
    appendBigEndian(fields, quint32(frames));
    appendBigEndian(fields, quint32(entries), 2);
    appendBigEndian(fields, 1, 2); // scale
    appendBigEndian(fields, 2, 2); // bytes an entry
    appendBigEndian(fields, quint32(perEntry), 2);
    for (qint64 entry = 0; entry < entries; ++entry) {
        const qint64 begin = frameOffsets[entry * perEntry];
        // A group's bytes run to the next group's first frame, and the last group's to the end of
        // the audio. entry * perEntry stays below the frame count, so the begin index is always
        // valid.
        const qint64 end = frameOffsets.value((entry + 1) * perEntry, audio.size());
        appendBigEndian(fields, quint32(end - begin), 2);
    }
    return fields;
}

} // namespace

namespace Detail {

QByteArray vbrHeaderFrame(const Options &options, const QList<qint64> &frameOffsets,
                          const QByteArray &audio)
{
    // The header frame is unpadded at the base bit rate, and the stream's byte count includes it.
    const int length = frameLength(options.bitRateKbps, options.sampleRateHz, false);
    const auto streamBytes = quint32(length + audio.size());
    QByteArray frame = frameHeader(options, options.bitRateKbps, false);
    if (options.vbrHeader == VbrHeader::Vbri) {
        // VBRI sits at byte 36, after 32 zero bytes, while Xing and Info follow the side
        // information, whose size varies with version and channels.
        frame.append(kVbriAt - kHeaderSize, '\0');
        frame.append(vbriFields(options, frameOffsets, audio, streamBytes));
    } else {
        frame.append(sideInfoSize(options), '\0');
        // `frame` still holds only the header and side information when xingFields reads it, since
        // the append runs after the call returns.
        frame.append(xingFields(options, frame, frameOffsets, audio, streamBytes));
    }
    // The header may not fit. At 32 kbps and 48000 Hz a frame is 96 bytes, but the header, 32
    // bytes of stereo side information and the Xing fields with their 100-byte table take 156.
    if (frame.size() > length)
        return {};
    // The rest of the frame is zeros, so its length matches what its header's bit rate implies.
    frame.resize(length, '\0');
    return frame;
}

} // namespace Detail

// 0xA001 is 0x8005 with its bits reversed, which lets the register shift right, lowest bit first.
// Empty input gives 0.
quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

namespace {

void readXing(const QByteArray &frame, qsizetype at, VbrHeaderFields &fields)
{
    // Eight bytes hold the tag and the flags; with fewer, the kind stays None.
    if (at + 8 > frame.size())
        return;
    // The caller found one of the two tags at `at`, so anything but Xing is taken as Info.
    fields.kind = frame.mid(at, 4) == "Xing" ? VbrHeader::Xing : VbrHeader::Info;
    const quint32 flags = bigEndian(frame, at + 4);
    qsizetype pos = at + 8;
    // Returns the offset of a field whose flag is set and which fits, moving pos past it.
    // Otherwise it returns -1 and pos stays where it is.
    const auto field = [&](quint32 flag, int size) {
        const qsizetype here = pos;
        if ((flags & flag) == 0 || pos + size > frame.size())
            return qsizetype(-1);
        pos += size;
        return here;
    };
    if (const qsizetype frames = field(0x1, 4); frames >= 0)
        fields.frames = bigEndian(frame, frames);
    if (const qsizetype bytes = field(0x2, 4); bytes >= 0)
        fields.bytes = bigEndian(frame, bytes);
    if (const qsizetype table = field(0x4, kTocSize); table >= 0)
        fields.seekTable = frame.mid(table, kTocSize);
    // The quality is not reported, but skipping it puts pos at the extension.
    field(0x8, 4);
    // An extension begins with the encoder's name in letters.
    const QByteArray name = frame.mid(pos, 4);
    // An extension needs 36 bytes of room and four letters in front, so the zero fill of a frame
    // without one fails the letter test.
    if (pos + kLameExtensionSize > frame.size() || name.size() < 4 ||
        !std::all_of(name.cbegin(), name.cend(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
        return;
    fields.lameExtension = true;
    // These are offsets inside the extension as lameExtension lays it out: delay and padding at
    // 21, stream length at 28, music checksum at 32, frame checksum at 34.
    const quint32 delayAndPadding = bigEndian(frame, pos + 21, 3);
    fields.encoderDelay = int(delayAndPadding >> 12);
    fields.encoderPadding = int(delayAndPadding & 0xFFF);
    fields.musicLength = bigEndian(frame, pos + 28);
    fields.musicCrc = quint16(bigEndian(frame, pos + 32, 2));
    // The checksum runs from the frame's first byte to the checksum itself, so `frame` must begin
    // at the frame header.
    fields.frameCrcRight = crc16(frame.first(pos + 34)) == bigEndian(frame, pos + 34, 2);
}

void readVbri(const QByteArray &frame, qsizetype at, VbrHeaderFields &fields)
{
    if (at + kVbriFieldsSize > frame.size())
        return;
    fields.kind = VbrHeader::Vbri;
    // Offsets after the tag are: version at 4, delay at 6, quality at 8, bytes at 10, frames at
    // 14, entry count at 18, scale at 20 and entry size at 22.
    fields.encoderDelay = int(bigEndian(frame, at + 6, 2));
    fields.bytes = bigEndian(frame, at + 10);
    fields.frames = bigEndian(frame, at + 14);
    // The table's byte count is the entry count times the entry size; mid cuts it to what the
    // frame holds.
    const qsizetype tableSize = bigEndian(frame, at + 18, 2) * bigEndian(frame, at + 22, 2);
    fields.seekTable = frame.mid(at + kVbriFieldsSize, tableSize);
}

} // namespace

VbrHeaderFields readVbrHeader(const QByteArray &frame)
{
    VbrHeaderFields fields;
    // The tags are searched for anywhere in the frame, Xing before Info, and VBRI only when
    // neither is found. A frame with none gives kind None and counts of -1.
    qsizetype at = frame.indexOf("Xing");
    if (at < 0)
        at = frame.indexOf("Info");
    if (at >= 0) {
        readXing(frame, at, fields);
        return fields;
    }
    at = frame.indexOf("VBRI");
    if (at >= 0)
        readVbri(frame, at, fields);
    return fields;
}

} // namespace Mp3Synth
