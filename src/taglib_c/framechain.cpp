#include "framechain.h"

#include "diskio.h"

#include <algorithm>
#include <cstring>

namespace TagLibC {

namespace {

// The longest frame: MPEG-2.5 Layer II at 160 kbit/s and 8 kHz, with its padding byte.
constexpr std::size_t kLongestFrame = 2881;
// Zero bytes an encoder or tagger may leave between the tag and the audio.
constexpr std::size_t kMostPadding = 64 * 1024;
constexpr std::size_t kHeaderSize = 4;
// Other bytes before the first frame: a few stray ones, or the rest of a frame cut off at its
// start. Another format holds frames only by chance, deeper inside.
constexpr std::size_t kMostOtherBytes = kLongestFrame;

// How many frames make a chain, and how many of them do where the file or its audio ends first.
struct Chain
{
    int frames;
    int fewestToEnd;
    unsigned long bytes() const { return frames * kLongestFrame + kHeaderSize; }
};

constexpr Chain kChain{4, 1};
// Behind more other bytes than that, as some writers leave them, the audio is a long run of
// frames; another format holds a few at a time.
constexpr Chain kLongChain{16, 4};

enum Version { Mpeg25 = 0, Mpeg2 = 2, Mpeg1 = 3 };

struct FrameHeader
{
    int version = 0;
    int layer = 0; // 1, 2 or 3
    int sampleRateIndex = 0;
    std::size_t length = 0;
};

// Bit rates in kbit/s by bit-rate index 1 to 14.
constexpr int kBitRates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 Layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 Layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 Layer III
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2/2.5 Layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2/2.5 II, III
};

constexpr int kSampleRates[3] = {44100, 48000, 32000}; // MPEG-1; halved for 2, quartered for 2.5

int bitRateKbps(int version, int layer, int index)
{
    const int table = version == Mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    return kBitRates[table][index - 1];
}

// A header with a known length; free-format and reserved values are not audio we can follow.
bool parseHeader(const unsigned char *bytes, FrameHeader &header)
{
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return false;
    header.version = (bytes[1] >> 3) & 0x03;
    header.layer = 4 - ((bytes[1] >> 1) & 0x03);
    const int bitRateIndex = bytes[2] >> 4;
    header.sampleRateIndex = (bytes[2] >> 2) & 0x03;
    const int padding = (bytes[2] >> 1) & 0x01;
    if (header.version == 1 || header.layer == 4 || bitRateIndex == 0 || bitRateIndex == 15 ||
        header.sampleRateIndex == 3 || (bytes[3] & 0x03) == 2)
        return false;
    const int divisor = header.version == Mpeg1 ? 1 : (header.version == Mpeg2 ? 2 : 4);
    const long sampleRate = kSampleRates[header.sampleRateIndex] / divisor;
    const long bitRate = bitRateKbps(header.version, header.layer, bitRateIndex) * 1000L;
    if (header.layer == 1) {
        header.length = std::size_t((12 * bitRate / sampleRate + padding) * 4);
    } else {
        const long factor = header.layer == 3 && header.version != Mpeg1 ? 72 : 144;
        header.length = std::size_t(factor * bitRate / sampleRate + padding);
    }
    return true;
}

// An ID3v1 or APE tag, or Lyrics3, may follow the last frame.
bool isTrailingTag(const unsigned char *data, std::size_t size)
{
    const auto startsWith = [&](const char *text) {
        const std::size_t length = std::strlen(text);
        return size >= length && std::memcmp(data, text, length) == 0;
    };
    return startsWith("TAG") || startsWith("APETAGEX") || startsWith("LYRICSBEGIN");
}

// The size of an ID3v2 tag at `data`, footer included, or 0 when none starts there.
std::size_t id3v2Size(const unsigned char *data, std::size_t size)
{
    if (size < 10 || std::memcmp(data, "ID3", 3) != 0 || data[3] == 0xFF || data[4] == 0xFF)
        return 0;
    std::size_t body = 0;
    for (int i = 6; i < 10; ++i) {
        if (data[i] & 0x80)
            return 0;
        body = (body << 7) | data[i];
    }
    const bool footer = (data[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

} // namespace

namespace {

bool isChain(const unsigned char *data, std::size_t size, bool endsFile, const Chain &chain)
{
    FrameHeader first;
    std::size_t position = 0;
    for (int count = 0; count < chain.frames; ++count) {
        if (position + kHeaderSize > size)
            return count >= chain.fewestToEnd && endsFile;
        FrameHeader header;
        const bool isFrame = parseHeader(data + position, header);
        if (isFrame && count == 0)
            first = header;
        // Within one stream the version, layer and sample rate never change.
        if (!isFrame || header.version != first.version || header.layer != first.layer ||
            header.sampleRateIndex != first.sampleRateIndex)
            return count >= chain.fewestToEnd && isTrailingTag(data + position, size - position);
        position += header.length;
    }
    return true;
}

// Whether a chain starts at `at` of `block`, which was read from `offset` of the file.
bool chainAt(const TagLib::ByteVector &block, std::size_t at, long long offset, long long fileSize,
             const Chain &chain)
{
    if (at >= block.size() || static_cast<unsigned char>(block[at]) != 0xFF)
        return false;
    const std::size_t size = block.size() - at;
    // A short read ends the file.
    const bool endsFile =
        size < chain.bytes() || offset + static_cast<long long>(block.size()) >= fileSize;
    return isChain(reinterpret_cast<const unsigned char *>(block.data()) + at, size, endsFile,
                   chain);
}

// The ASF header object's GUID, as it lies on disk.
constexpr unsigned char kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// Sony Wave64's "riff" GUID, as it lies on disk.
constexpr unsigned char kWave64Riff[16] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                           0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};

// An MPEG program stream's pack header: the start code 00 00 01 BA, then MPEG-1's form (bits
// 0010) or MPEG-2's (bits 01), each with its marker bits, so that stray bytes before an MP3's
// frames that hold the start code by chance are not taken for one.
bool isPackHeader(const unsigned char *data, std::size_t size)
{
    if (size < 12 || std::memcmp(data, "\0\0\x01\xBA", 4) != 0)
        return false;
    if ((data[4] & 0xF1) == 0x21)
        return (data[6] & 0x01) && (data[8] & 0x01) && (data[9] & 0x80) && (data[11] & 0x01);
    if (size < 14 || (data[4] & 0xC4) != 0x44)
        return false;
    return (data[6] & 0x04) && (data[8] & 0x04) && (data[9] & 0x01) && (data[12] & 0x03) == 0x03;
}

constexpr std::size_t kTsPacket = 188;
constexpr std::size_t kTsPacketsChecked = 4;
constexpr std::size_t kM2tsTimeCode = 4;

// An MPEG transport stream: packets of 188 bytes, each beginning with the sync byte 0x47, or
// with a time code of four bytes in front of each (M2TS). One such byte is no mark: the first
// four packets' are, or those of as many packets as the bytes hold, at least two.
bool isTransportStream(const unsigned char *data, std::size_t size, std::size_t timeCode)
{
    std::size_t packets = 0;
    for (std::size_t at = timeCode; at < size && packets < kTsPacketsChecked;
         at += timeCode + kTsPacket, ++packets) {
        if (data[at] != 0x47)
            return false;
    }
    return packets >= 2;
}

// How far the marks reach: to the sync byte of M2TS's last packet checked.
constexpr std::size_t kMarkBytes =
    (kTsPacketsChecked - 1) * (kM2tsTimeCode + kTsPacket) + kM2tsTimeCode + 1;

// Bytes read from the file open on `fd`, of `fileSize` bytes: `size` of them at `data`, from
// `offset`. A mark's fields may lie further on in the file.
struct Head
{
    const unsigned char *data;
    std::size_t size;
    int fd;
    long long offset;
    long long fileSize;
};

unsigned long long bigEndian(const unsigned char *bytes, int count)
{
    unsigned long long value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// An ISO base media box's header is its size, then its type; the size is 0 for a box that runs
// to the end of the file, or 1 for one whose 64-bit size follows the type, else at least the
// header's 8 bytes. Where the box whose header (`count` bytes of it) lies at `offset` ends, or
// -1 where its size is none of those or runs past the file's end.
long long boxEnd(const unsigned char *header, std::size_t count, long long offset,
                 long long fileSize)
{
    if (count < 8)
        return -1;
    unsigned long long size = bigEndian(header, 4);
    if (size == 0)
        return fileSize;
    if (size == 1) {
        if (count < 16)
            return -1;
        size = bigEndian(header + 8, 8);
        if (size < 16)
            return -1;
    } else if (size < 8) {
        return -1;
    }
    if (size > static_cast<unsigned long long>(fileSize - offset))
        return -1;
    return offset + static_cast<long long>(size);
}

// The MP4 family (MP4, M4A, 3GP, QuickTime) begins with a box, QuickTime files of old with any
// of their top-level boxes. Its type alone is no mark, as text may spell it there: the box's
// size must hold, and behind it the file ends or another box begins.
bool beginsWithBox(const Head &head)
{
    const auto isType = [&](const char *type) {
        return head.size >= 8 && std::memcmp(head.data + 4, type, 4) == 0;
    };
    if (!isType("ftyp") && !isType("moov") && !isType("mdat") && !isType("free") &&
        !isType("wide") && !isType("skip"))
        return false;
    const long long end = boxEnd(head.data, head.size, head.offset, head.fileSize);
    if (end < 0)
        return false;
    if (end == head.fileSize)
        return true;
    // Behind an mdat that comes first, the next box lies far beyond the bytes read.
    const TagLib::ByteVector next =
        bytesAt(head.fd, end, static_cast<std::size_t>(std::min(16LL, head.fileSize - end)));
    const auto *bytes = reinterpret_cast<const unsigned char *>(next.data());
    if (boxEnd(bytes, next.size(), end, head.fileSize) < 0)
        return false;
    return std::all_of(bytes + 4, bytes + 8,
                       [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

// The container that `head` begins with, named for the user; empty for none. Each of these can
// hold MPEG audio. A mark counts only with the fields behind it, so that text before an MP3's
// frames is not taken for one.
std::string containerOf(const Head &head)
{
    const unsigned char *data = head.data;
    const std::size_t size = head.size;
    const auto at = [&](std::size_t offset, const void *mark, std::size_t length) {
        return size >= offset + length && std::memcmp(data + offset, mark, length) == 0;
    };
    // A frame header is audio, whatever its bytes spell further on.
    if (size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0)
        return {};
    // The mark, the size, then the form: those that hold MPEG audio.
    if (at(0, "RIFF", 4)) {
        if (at(8, "WAVE", 4) || at(8, "AVI ", 4))
            return "a RIFF container (WAV or AVI)";
        if (at(8, "RMP3", 4))
            return "a RIFF container (RIFF MP3)";
        if (at(8, "CDXA", 4))
            return "a RIFF container (Video CD)";
    }
    if (at(0, "RIFX", 4) && at(8, "WAVE", 4))
        return "a RIFX container (big-endian WAV)";
    // Their true sizes stand in the ds64 chunk, which comes first.
    if (at(0, "RF64", 4) && at(8, "WAVEds64", 8))
        return "an RF64 WAV file";
    if (at(0, "BW64", 4) && at(8, "WAVEds64", 8))
        return "a BW64 WAV file";
    if (at(0, kWave64Riff, sizeof kWave64Riff))
        return "a Wave64 file";
    if (at(0, "FORM", 4) && (at(8, "AIFF", 4) || at(8, "AIFC", 4)))
        return "an AIFF container";
    // Version 1 without flags, then the audio description chunk of 32 bytes, which comes first.
    if (at(0, "caff\0\x01\0\0", 8) && at(8, "desc\0\0\0\0\0\0\0\x20", 12))
        return "a CAF file (Core Audio Format)";
    // The stream information block comes first: type 0, the last one or not, of 34 bytes.
    if (at(0, "fLaC", 4) && at(5, "\0\0\x22", 3) && (data[4] & 0x7F) == 0)
        return "a FLAC file";
    // Version 0, and no header flags but those of a continued, first or last page.
    if (at(0, "OggS", 4) && size >= 6 && data[4] == 0 && (data[5] & 0xF8) == 0)
        return "an Ogg container";
    if (at(0, "\x1A\x45\xDF\xA3", 4))
        return "a Matroska or WebM container";
    if (at(0, kAsfHeader, sizeof kAsfHeader))
        return "an ASF container (WMA or WMV)";
    if (isPackHeader(data, size))
        return "an MPEG program stream";
    if (isTransportStream(data, size, 0) || isTransportStream(data, size, kM2tsTimeCode))
        return "an MPEG transport stream";
    if (beginsWithBox(head)) {
        if (!at(4, "ftyp", 4))
            return "an MP4 or QuickTime container";
        return at(8, "qt  ", 4) ? "a QuickTime container" : "an MP4 container";
    }
    return {};
}

// Deeper inside another format, frames come only a few at a time.
bool beginsOtherFormat(const TagLib::ByteVector &block, int fd, long long offset,
                       long long fileSize)
{
    const Head head{reinterpret_cast<const unsigned char *>(block.data()), block.size(), fd, offset,
                    fileSize};
    return !containerOf(head).empty();
}

} // namespace

bool isFrameChain(const unsigned char *data, std::size_t size, bool endsFile)
{
    return isChain(data, size, endsFile, kChain);
}

bool startsWithFrameChain(int fd, long long fileSize, long long tagOffset)
{
    // Loading checks every file: one read where a tag could start serves as the first audio
    // block when there is none, and no seek is needed.
    const auto readBlock = [fd](long long offset, std::size_t size) {
        TagLib::ByteVector block(static_cast<unsigned int>(size), '\0');
        std::size_t done = 0;
        while (done < size) {
            const ssize_t count = readAt(fd, block.data() + done, size - done,
                                         static_cast<off_t>(offset + static_cast<long long>(done)));
            if (count <= 0)
                break;
            done += static_cast<std::size_t>(count);
        }
        block.resize(static_cast<unsigned int>(done));
        return block;
    };
    long long start = tagOffset;
    TagLib::ByteVector block;
    for (;;) {
        block = readBlock(start, kChain.bytes());
        const std::size_t tag =
            id3v2Size(reinterpret_cast<const unsigned char *>(block.data()), block.size());
        if (tag == 0)
            break;
        start += static_cast<long long>(tag);
    }
    // Most files have their first frame right there; the window is read only for the others.
    if (chainAt(block, 0, start, fileSize, kChain))
        return true;
    constexpr std::size_t kWindow = kMostPadding + kMostOtherBytes;
    block = readBlock(start, kWindow + kLongChain.bytes());
    const bool otherFormat = beginsOtherFormat(block, fd, start, fileSize);
    std::size_t otherBytes = 0;
    for (std::size_t at = 0; at <= kWindow && at < block.size(); ++at) {
        if (otherBytes <= kMostOtherBytes
                ? chainAt(block, at, start, fileSize, kChain)
                : !otherFormat && chainAt(block, at, start, fileSize, kLongChain))
            return true;
        if (block[at] != '\0')
            ++otherBytes;
    }
    return false;
}

std::string containerAtStart(int fd, long long fileSize)
{
    unsigned char head[kMarkBytes];
    long long start = 0;
    while (start < fileSize) {
        const ssize_t count = readAt(fd, reinterpret_cast<char *>(head), sizeof head, start);
        if (count <= 0)
            return {};
        const std::size_t tag = id3v2Size(head, static_cast<std::size_t>(count));
        if (tag == 0)
            return containerOf({head, static_cast<std::size_t>(count), fd, start, fileSize});
        start += static_cast<long long>(tag);
    }
    return {};
}

} // namespace TagLibC
