/*
 * Reads ID3v2 tags byte by byte without TagLib, and supplies the unsynchronisation, synchsafe and
 * CRC-32 helpers. parseId3v2 checks the header and its flags, undoes whole-tag unsynchronisation
 * for v2.2 and v2.3, and reads the extended header. readFrames then walks the frame headers up to
 * the padding, and for v2.3 and v2.4 frameContent strips each frame's extra bytes and decompresses
 * it. A failure sets the tag's problem and stops reading, keeping the frames read so far.
 * embeddedFrames runs readFrames again over the frames inside CHAP and CTOC.
 */
#include "support/tagbytes.h"

namespace TagBytes {

namespace {

// The tag header, the footer and v2.3 or v2.4 frame headers are all this long.
constexpr qsizetype kHeaderSize = 10;

// Reads count bytes from at onward, most significant first: 00 00 01 02 gives 258; the caller
// keeps the range inside the array.
quint32 bigEndian(const QByteArray &bytes, qsizetype at, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

bool isIdChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isFrameId(const QByteArray &bytes, qsizetype at, int length)
{
    // An identifier that would run past the array is no identifier.
    if (at + length > bytes.size())
        return false;
    for (int i = 0; i < length; ++i) {
        if (!isIdChar(bytes.at(at + i)))
            return false;
    }
    return true;
}

// An empty range counts as all zeros.
bool onlyZeros(const QByteArray &bytes, qsizetype from, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i) {
        if (bytes.at(i) != '\0')
            return false;
    }
    return true;
}

// A v2.4 frame's size. Some writers put plain integers there: a size whose bytes are no
// synchsafe integer is one, and so is one that alone ends the frame where another frame, the
// padding or the tag's end begins.
quint32 v24FrameSize(const QByteArray &area, qsizetype at, qsizetype end, bool &plain)
{
    // Bytes 00 00 01 00 read 256 as a plain integer but 128 as synchsafe, so the two readings have
    // to be told apart.
    const quint32 plainSize = bigEndian(area, at + 4, 4);
    for (int i = 4; i < 8; ++i) {
        // A byte with its top bit set cannot belong to a synchsafe integer, so the size must be
        // plain.
        if (quint8(area.at(at + i)) & 0x80) {
            plain = true;
            return plainSize;
        }
    }
    const quint32 safe = fromSynchsafe(area, at + 4);
    // Values below 128 read the same either way, for example 00 00 00 7F gives 127, so there is
    // nothing to choose.
    if (safe == plainSize)
        return safe;
    const auto endsAtBoundary = [&](quint32 size) {
        const qint64 next = at + kHeaderSize + qint64(size);
        if (next > end)
            return false;
        return next == end || (next + kHeaderSize <= end && isFrameId(area, next, 4)) ||
               onlyZeros(area, next, end);
    };
    // When both readings end the frame at a boundary, the synchsafe one is preferred.
    if (endsAtBoundary(safe))
        return safe;
    if (endsAtBoundary(plainSize)) {
        plain = true;
        return plainSize;
    }
    // When neither fits, the synchsafe reading stands, and readFrames reports any overrun it
    // causes.
    return safe;
}

QByteArray inflated(const QByteArray &data, qint64 length)
{
    QByteArray input;
    for (int shift = 24; shift >= 0; shift -= 8)
        input.append(char((quint64(length) >> shift) & 0xff));
    // qUncompress expects the expected length as four big-endian bytes before the zlib stream, and
    // returns an empty array when the data does not inflate.
    return qUncompress(input + data);
}

// The flags and the content of a v2.3 or v2.4 frame from its body; false with the tag's
// problem set when the body does not hold what its flags say.
bool frameContent(quint8 status, quint8 format, QByteArray body, Id3v2 &tag, Frame &frame)
{
    FrameFlags &flags = frame.flags;
    bool encrypted = false;
    bool grouped = false;
    // v2.3 and v2.4 place the same flags at different bits, and v2.4 has extra flags for
    // unsynchronisation and the data length.
    if (tag.version == 3) {
        flags.discardOnTagChange = status & 0x80;
        flags.discardOnFileChange = status & 0x40;
        flags.readOnly = status & 0x20;
        flags.compressed = format & 0x80;
        encrypted = format & 0x40;
        grouped = format & 0x20;
    } else {
        flags.discardOnTagChange = status & 0x40;
        flags.discardOnFileChange = status & 0x20;
        flags.readOnly = status & 0x10;
        grouped = format & 0x40;
        flags.compressed = format & 0x08;
        encrypted = format & 0x04;
        flags.unsynchronised = format & 0x02;
        flags.dataLength = format & 0x01;
        // All that follows the frame header, the added bytes included.
        if (flags.unsynchronised || tag.unsynchronised)
            body = resynchronised(body);
    }
    qsizetype at = 0;
    // Steps over count bytes of the body only when they are there, so a short body fails instead
    // of reading past its end.
    const auto take = [&](int count) {
        if (at + count > body.size())
            return false;
        at += count;
        return true;
    };
    const QString name = QString::fromLatin1(frame.id);
    // A compressed v2.3 frame starts with its decompressed size as a plain four-byte integer.
    if (tag.version == 3 && flags.compressed) {
        if (!take(4))
            return tag.problem = name + QStringLiteral(": no decompressed size"), false;
        frame.indicatedLength = bigEndian(body, at - 4, 4);
    }
    // v2.3 adds method, then group; v2.4 group, then method, then the length.
    if (tag.version == 4 && grouped) {
        if (!take(1))
            return tag.problem = name + QStringLiteral(": no group"), false;
        flags.group = quint8(body.at(at - 1));
    }
    if (encrypted) {
        if (!take(1))
            return tag.problem = name + QStringLiteral(": no encryption method"), false;
        flags.encryption = quint8(body.at(at - 1));
    }
    if (tag.version == 3 && grouped) {
        if (!take(1))
            return tag.problem = name + QStringLiteral(": no group"), false;
        flags.group = quint8(body.at(at - 1));
    }
    if (flags.dataLength) {
        if (!take(4))
            return tag.problem = name + QStringLiteral(": no data length"), false;
        // v2.4's data-length indicator is synchsafe, unlike v2.3's decompressed size.
        frame.indicatedLength = fromSynchsafe(body, at - 4);
    }
    frame.data = body.mid(at);
    // Encrypted content cannot be decompressed or measured, so it is returned as stored.
    if (encrypted)
        return true;
    if (flags.compressed) {
        // A compressed v2.4 frame needs the data-length flag as well, because inflated needs the
        // length.
        if (frame.indicatedLength < 0)
            return tag.problem = name + QStringLiteral(": compressed without a length"), false;
        frame.data = inflated(frame.data, frame.indicatedLength);
        if (frame.data.isEmpty())
            return tag.problem = name + QStringLiteral(": does not decompress"), false;
    }
    // The indicated length has to match the final content: an indicator of 20 over 18 bytes of
    // data is a problem.
    if (frame.indicatedLength >= 0 && frame.data.size() != frame.indicatedLength) {
        tag.problem = name + QStringLiteral(": %1 bytes where its length says %2")
                                 .arg(frame.data.size())
                                 .arg(frame.indicatedLength);
        return false;
    }
    return true;
}

// The frames of the area from `at` to `end`; the padding after them.
void readFrames(const QByteArray &area, qsizetype at, qsizetype end, Id3v2 &tag)
{
    // v2.2 frame headers are a three-letter identifier and a three-byte size, with no flag bytes.
    const int headerSize = tag.version == 2 ? 6 : 10;
    const int idSize = tag.version == 2 ? 3 : 4;
    while (at < end) {
        // A zero where an identifier would start begins the padding, and everything up to end
        // counts as padding.
        if (area.at(at) == '\0') {
            tag.padding = end - at;
            if (!onlyZeros(area, at, end))
                tag.problem = QStringLiteral("other bytes than zeros in the padding at %1").arg(at);
            return;
        }
        if (at + headerSize > end || !isFrameId(area, at, idSize)) {
            tag.problem = QStringLiteral("no frame header at %1").arg(at);
            return;
        }
        Frame frame;
        frame.id = area.mid(at, idSize);
        quint32 size = 0;
        if (tag.version == 2)
            size = bigEndian(area, at + 3, 3);
        else if (tag.version == 3)
            size = bigEndian(area, at + 4, 4);
        else
            size = v24FrameSize(area, at, end, frame.plainSize);
        // The size must fit in what follows the header, so body never reaches beyond end.
        if (qint64(size) > end - at - headerSize) {
            tag.problem = QStringLiteral("frame %1 at %2 runs past the tag's end")
                              .arg(QString::fromLatin1(frame.id))
                              .arg(at);
            return;
        }
        const QByteArray body = area.mid(at + headerSize, size);
        if (tag.version == 2)
            frame.data = body;
        else if (!frameContent(quint8(area.at(at + 8)), quint8(area.at(at + 9)), body, tag, frame))
            return;
        tag.frames.append(frame);
        // The next frame header follows straight after this frame's body.
        at += headerSize + size;
    }
}

// The extended header at the start of the (resynchronised) body; where the frames begin.
qsizetype readExtendedHeader(const QByteArray &body, Id3v2 &tag, quint32 &v23Padding)
{
    if (tag.version == 3) {
        // The v2.3 size does not count its own four bytes: 6 covers the flags and the padding
        // size, and 10 adds a CRC.
        const quint32 size = body.size() >= 4 ? bigEndian(body, 0, 4) : 0;
        if ((size != 6 && size != 10) || body.size() < 4 + qsizetype(size)) {
            tag.problem = QStringLiteral("a v2.3 extended header of %1 bytes").arg(size);
            return -1;
        }
        // Only the top bit of the two flag bytes, the CRC flag, is read.
        tag.crc = bigEndian(body, 4, 2) & 0x8000;
        v23Padding = bigEndian(body, 6, 4);
        // A CRC flag requires size 10, and size 10 requires the flag.
        if (tag.crc != (size == 10)) {
            tag.problem = QStringLiteral("a v2.3 extended header whose CRC flag does not fit");
            return -1;
        }
        if (tag.crc)
            tag.crcValue = bigEndian(body, 10, 4);
        return 4 + size;
    }
    // The v2.4 size is synchsafe and counts itself, and byte 4, the number of flag bytes, must be
    // 1.
    const quint32 size = body.size() >= 6 ? fromSynchsafe(body, 0) : 0;
    if (size < 6 || size > quint32(body.size()) || body.at(4) != 1) {
        tag.problem = QStringLiteral("a v2.4 extended header of %1 bytes").arg(size);
        return -1;
    }
    const quint8 flags = quint8(body.at(5));
    qsizetype at = 6;
    // Each set flag's data begins with a byte giving its length, which must be the expected count
    // and stay inside the header.
    const auto data = [&](int length) {
        if (at + 1 + length > qsizetype(size) || body.at(at) != char(length))
            return false;
        at += 1 + length;
        return true;
    };
    // Flag bits other than 0x40, 0x20 and 0x10 are unknown, so such a header is not read as whole.
    bool whole = (flags & 0x8f) == 0;
    if (flags & 0x40) {
        whole = whole && data(0);
        tag.update = true;
    }
    if (flags & 0x20) {
        whole = whole && data(5);
        tag.crc = true;
        quint32 crc = 0;
        // The five CRC bytes each carry seven bits and are joined into one value.
        for (qsizetype i = at - 5; whole && i < at; ++i)
            crc = (crc << 7) | quint8(body.at(i));
        tag.crcValue = crc;
    }
    if (flags & 0x10) {
        whole = whole && data(1);
        tag.restrictions = whole ? quint8(body.at(at - 1)) : -1;
    }
    // The data of the set flags must fill the header exactly, with no bytes left over.
    if (!whole || at != qsizetype(size)) {
        tag.problem = QStringLiteral("a v2.4 extended header that does not hold its flags' data");
        return -1;
    }
    return at;
}

bool readHeaderFlags(quint8 flags, Id3v2 &tag)
{
    tag.unsynchronised = flags & 0x80;
    // v2.2 knows only the unsynchronisation bit, v2.3 adds the extended-header and experimental
    // bits, and v2.4 adds the footer bit.
    const quint8 known = tag.version == 2 ? 0x80 : tag.version == 3 ? 0xe0 : 0xf0;
    if (flags & ~known) {
        tag.problem = QStringLiteral("unknown or unreadable tag flags %1").arg(flags, 0, 16);
        return false;
    }
    tag.extendedHeader = tag.version > 2 && (flags & 0x40);
    tag.experimental = tag.version > 2 && (flags & 0x20);
    tag.footer = tag.version == 4 && (flags & 0x10);
    return true;
}

} // namespace

Id3v2 parseId3v2(const QByteArray &bytes)
{
    Id3v2 tag;
    // Bytes without an ID3 header give a tag that is absent and has no problem.
    if (bytes.size() < kHeaderSize || !bytes.startsWith("ID3"))
        return tag;
    tag.present = true;
    tag.version = quint8(bytes.at(3));
    tag.revision = quint8(bytes.at(4));
    if (tag.version < 2 || tag.version > 4) {
        tag.problem = QStringLiteral("version 2.%1").arg(tag.version);
        return tag;
    }
    // Each of the four size bytes must keep its top bit clear.
    for (int i = 6; i < 10; ++i) {
        if (quint8(bytes.at(i)) & 0x80) {
            tag.problem = QStringLiteral("a tag size that is not synchsafe");
            return tag;
        }
    }
    const quint32 size = fromSynchsafe(bytes, 6);
    if (!readHeaderFlags(quint8(bytes.at(5)), tag))
        return tag;
    // With a body of 1000 bytes and a footer, the tag covers 10 + 1000 + 10 = 1020 bytes.
    tag.size = kHeaderSize + size + (tag.footer ? kHeaderSize : 0);
    if (tag.size > bytes.size()) {
        tag.problem = QStringLiteral("a tag cut off");
        return tag;
    }
    // A footer is "3DI" followed by the header's version, revision, flags and size bytes.
    if (tag.footer && bytes.mid(kHeaderSize + size, kHeaderSize) != "3DI" + bytes.mid(3, 7)) {
        tag.problem = QStringLiteral("a footer that does not repeat the header");
        return tag;
    }
    QByteArray body = bytes.mid(kHeaderSize, size);
    // In v2.4, unsynchronisation is undone frame by frame in frameContent, which also consults the
    // tag's flag.
    if (tag.version < 4 && tag.unsynchronised)
        body = resynchronised(body);
    quint32 v23Padding = 0;
    const qsizetype begin = tag.extendedHeader ? readExtendedHeader(body, tag, v23Padding) : 0;
    if (begin < 0)
        return tag;
    readFrames(body, begin, body.size(), tag);
    if (!tag.problem.isEmpty())
        return tag;
    // The padding size in the v2.3 extended header must match the zero bytes actually found.
    if (tag.version == 3 && tag.extendedHeader && v23Padding != tag.padding)
        tag.problem =
            QStringLiteral("the extended header gives %1 bytes of padding, the tag has %2")
                .arg(v23Padding)
                .arg(tag.padding);
    // v2.3 sums up the frames before unsynchronisation, v2.4 frames and padding as stored.
    const qsizetype end = tag.version == 3 ? body.size() - tag.padding : body.size();
    // The CRC covers the body from the first frame up to end.
    if (tag.crc && crc32(body.mid(begin, end - begin)) != tag.crcValue)
        tag.problem = QStringLiteral("a CRC that does not fit the frames");
    return tag;
}

Id3v2 embeddedFrames(const Frame &frame, int version)
{
    Id3v2 frames;
    frames.version = version;
    const QByteArray &data = frame.data;
    // The element's identifier, then four times or the table's flags, entries and their names.
    qsizetype at = data.indexOf('\0');
    if (at >= 0 && frame.id == "CHAP") {
        // A chapter's element identifier is followed by sixteen bytes, four four-byte values,
        // before its frames.
        at += 1 + 16;
    } else if (at >= 0 && frame.id == "CTOC" && at + 2 < data.size()) {
        int entries = quint8(data.at(at + 2));
        for (at += 3; entries > 0 && at >= 0; --entries)
            at = data.indexOf('\0', at) < 0 ? -1 : data.indexOf('\0', at) + 1;
    } else {
        at = -1;
    }
    // The sixteen bytes a chapter skips can run past a short frame, which is reported the same
    // way.
    if (at < 0 || at > data.size()) {
        frames.problem = QStringLiteral("%1 does not hold its own fields").arg(frame.id);
        return frames;
    }
    frames.present = true;
    readFrames(data, at, data.size(), frames);
    return frames;
}

QList<QByteArray> yearBytes(const File &file)
{
    static const QList<QByteArray> kYearFrames = {"TYE", "TDA", "TYER", "TDAT", "TDRC"};
    QList<QByteArray> years;
    for (const Frame &frame : file.id3v2.frames) {
        if (kYearFrames.contains(frame.id))
            years.append(frame.id + '=' + frame.data);
    }
    for (const ApeItem &item : file.ape.items) {
        // APE keys are compared without regard to case, but each is listed as stored.
        if (item.key.toUpper() == "YEAR")
            years.append(item.key + '=' + item.value);
    }
    // The ID3v1 entry is always appended, with empty bytes when the file has no ID3v1 tag.
    years.append("ID3v1=" + file.id3v1.year);
    return years;
}

QByteArray unsynchronised(const QByteArray &bytes)
{
    QByteArray result;
    // Reserves for roughly one added zero per 64 bytes; the array still grows past that when
    // needed.
    result.reserve(bytes.size() + bytes.size() / 64);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        result.append(bytes.at(i));
        if (quint8(bytes.at(i)) != 0xff)
            continue;
        const bool last = i + 1 == bytes.size();
        // FF E0 becomes FF 00 E0, FF 00 becomes FF 00 00, a final FF gains a zero, and FF 12 stays
        // as it is.
        if (last || quint8(bytes.at(i + 1)) >= 0xe0 || bytes.at(i + 1) == '\0')
            result.append('\0');
    }
    return result;
}

QByteArray resynchronised(const QByteArray &bytes)
{
    QByteArray result;
    result.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        result.append(bytes.at(i));
        // The zero after each FF is dropped, so FF 00 00 becomes FF 00, which reverses
        // unsynchronised.
        if (quint8(bytes.at(i)) == 0xff && i + 1 < bytes.size() && bytes.at(i + 1) == '\0')
            ++i;
    }
    return result;
}

QByteArray synchsafe(quint32 value)
{
    QByteArray bytes;
    // Seven bits per byte, high bits first, so 257 gives 00 02 01 with a leading 00; bits above 28
    // are dropped.
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes.append(char((value >> shift) & 0x7f));
    return bytes;
}

quint32 fromSynchsafe(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    // The top bit of each byte is masked off and not checked here.
    for (int i = 0; i < 4; ++i)
        value = (value << 7) | (quint8(bytes.at(at + i)) & 0x7f);
    return value;
}

quint32 crc32(const QByteArray &bytes)
{
    // This is the reflected CRC-32 of zlib, with polynomial 0xEDB88320 and the register inverted
    // at the start and end.
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace TagBytes
