// The flags of a random ID3v2 tag and of its frames, and the tag's bytes.

#include "support/randomtags_p.h"

namespace RandomTags::Detail {

namespace {

using TagBytes::Frame;

// Writes the low `count` bytes, most significant first. For example, 0x0102 with count 4 gives 00
// 00 01 02.
QByteArray bigEndian(quint32 value, int count)
{
    QByteArray bytes;
    for (int i = count - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xff));
    return bytes;
}

// zlib's format, as ID3v2 compresses: qCompress puts the length in front.
QByteArray compressed(const QByteArray &data)
{
    return qCompress(data).mid(4);
}

bool isRegistration(const QByteArray &id)
{
    // These are the frames that register encryption methods and group symbols. some() never flags
    // them.
    return id == "GRID" || id == "ENCR";
}

// Frames whose content no program reads: only those are encrypted, as a writer encrypts its
// own data.
bool isOpaque(const QByteArray &id)
{
    return id == "PRIV" || TagBytes::isExperimentalId(id);
}

class FlagMaker
{
public:
    // Stream 2 of the seed. The frames are changed in place, and frames may be appended.
    FlagMaker(quint32 seed, Features &features, int version, QList<Frame> &frames)
        : m_draw(seed, 2)
        , m_features(features)
        , m_version(version)
        , m_frames(frames)
    {
    }

    void draw()
    {
        // All seven features are taken before any early return, so the draws that follow do not
        // depend on the version.
        const bool preservation = m_features.take(PreservationFlags, m_draw, 15);
        const bool readOnly = m_features.take(ReadOnly, m_draw, 15);
        const bool grouping = m_features.take(Grouping, m_draw, 12);
        const bool compression = m_features.take(Compression, m_draw, 12);
        const bool encryption = m_features.take(Encryption, m_draw, 12);
        const bool unsync = m_features.take(FrameUnsynchronisation, m_draw, 15);
        const bool dataLength = m_features.take(DataLengthIndicator, m_draw, 15);
        // v2.2 frames carry no flags (renderedFrame writes only id, size and data), and an empty
        // tag has nothing to flag, so the bits are cleared from `used`.
        if (m_version == 2 || m_frames.isEmpty()) {
            m_features.used &= ~(PreservationFlags | ReadOnly | Grouping | Compression |
                                 Encryption | FrameUnsynchronisation | DataLengthIndicator);
            return;
        }
        // The count is captured before encrypt() and group() append their frames, so some() only
        // touches the content frames.
        const qsizetype count = m_frames.size();
        // Encryption comes first so that the compression step can skip frames already encrypted.
        if (encryption)
            encrypt();
        if (preservation)
            some(count, [this](Frame &f) {
                f.flags.discardOnTagChange = m_draw.chance(60);
                // discardOnFileChange is forced whenever discardOnTagChange is false, so every
                // chosen frame gets at least one discard flag.
                f.flags.discardOnFileChange = !f.flags.discardOnTagChange || m_draw.chance(50);
            });
        if (readOnly)
            some(count, [](Frame &f) { f.flags.readOnly = true; });
        if (compression)
            some(count, [](Frame &f) {
                if (f.flags.encryption < 0)
                    f.flags.compressed = true;
            });
        if (grouping)
            group(count);
        if (m_version == 4 && unsync)
            some(count, [](Frame &f) { f.flags.unsynchronised = true; });
        if (m_version == 4 && dataLength)
            some(count, [](Frame &f) { f.flags.dataLength = true; });
        // v2.3 has no frame-level unsynchronisation or data length flag, so those features are
        // reported as unused.
        if (m_version != 4)
            m_features.used &= ~(FrameUnsynchronisation | DataLengthIndicator);
        for (Frame &frame : m_frames) {
            // v2.4 gives the length of what a compressed or encrypted frame holds.
            if (m_version == 4 && (frame.flags.compressed || frame.flags.encryption >= 0))
                frame.flags.dataLength = true;
        }
    }

private:
    // One of the first `count` frames at least gets the flag, others now and then.
    template <typename Set>
    void some(qsizetype count, Set set)
    {
        // count is always above zero here, because draw() returns early on an empty list.
        const qsizetype sure = qsizetype(m_draw.below(quint32(count)));
        for (qsizetype i = 0; i < count; ++i) {
            // The chance is drawn for every frame, including registration frames, so the stream
            // does not depend on which frames are skipped.
            const bool chosen = m_draw.chance(25);
            if ((i == sure || chosen) && !isRegistration(m_frames[i].id))
                set(m_frames[i]);
        }
    }

    void encrypt()
    {
        // One method symbol from 0x80 to 0xF0 is shared by every encrypted frame and by its ENCR
        // frame.
        const char method = char(m_draw.between(0x80, 0xf0));
        bool any = false;
        for (Frame &frame : m_frames) {
            if (isOpaque(frame.id) && m_draw.chance(70)) {
                frame.flags.encryption = quint8(method);
                any = true;
            }
        }
        // Guarantees at least one frame uses the method once the feature is taken.
        if (!any) {
            m_frames.append({"PRIV", {}, QByteArray("www.example.org", 16) + m_draw.bytes(20)});
            m_frames.last().flags.encryption = quint8(method);
        }
        // The ENCR frame holds the owner string with its null, the method symbol, and 4 random
        // bytes.
        m_frames.append({"ENCR", {}, QByteArray("www.example.org", 16) + method + m_draw.bytes(4)});
    }

    void group(qsizetype count)
    {
        const char symbol = char(m_draw.between(0x80, 0xf0));
        some(count, [symbol](Frame &f) { f.flags.group = quint8(symbol); });
        // The GRID frame registers the symbol used by the grouped frames. It holds the owner with
        // its null, then the symbol.
        m_frames.append({"GRID", {}, QByteArray("www.example.org", 16) + symbol});
    }

    Draw m_draw;
    Features &m_features;
    int m_version;
    QList<Frame> &m_frames;
};

QByteArray v23Frame(const Frame &frame)
{
    const TagBytes::FrameFlags &flags = frame.flags;
    // Data flagged as encrypted is written unchanged.
    QByteArray body = flags.compressed ? compressed(frame.data) : frame.data;
    QByteArray added;
    // The additions follow the v2.3 order: decompressed size, then encryption method, then group
    // symbol.
    if (flags.compressed)
        added += bigEndian(quint32(frame.data.size()), 4);
    if (flags.encryption >= 0)
        added += char(flags.encryption);
    if (flags.group >= 0)
        added += char(flags.group);
    const char status = char((flags.discardOnTagChange ? 0x80 : 0) |
                             (flags.discardOnFileChange ? 0x40 : 0) | (flags.readOnly ? 0x20 : 0));
    const char format = char((flags.compressed ? 0x80 : 0) | (flags.encryption >= 0 ? 0x40 : 0) |
                             (flags.group >= 0 ? 0x20 : 0));
    // The plain 4-byte size counts the added bytes too. For example, a compressed, grouped frame
    // adds 5 bytes to the compressed length.
    return frame.id + bigEndian(quint32(added.size() + body.size()), 4) + status + format + added +
           body;
}

QByteArray v24Frame(const Frame &frame)
{
    const TagBytes::FrameFlags &flags = frame.flags;
    QByteArray raw;
    // The v2.4 order is group symbol, encryption method, then the synchsafe size of the
    // uncompressed data.
    if (flags.group >= 0)
        raw += char(flags.group);
    if (flags.encryption >= 0)
        raw += char(flags.encryption);
    if (flags.dataLength)
        raw += TagBytes::synchsafe(quint32(frame.data.size()));
    raw += flags.compressed ? compressed(frame.data) : frame.data;
    // Unsynchronisation covers the added bytes as well as the body, and the size is taken
    // afterwards.
    if (flags.unsynchronised)
        raw = TagBytes::unsynchronised(raw);
    const char status = char((flags.discardOnTagChange ? 0x40 : 0) |
                             (flags.discardOnFileChange ? 0x20 : 0) | (flags.readOnly ? 0x10 : 0));
    const char format = char((flags.group >= 0 ? 0x40 : 0) | (flags.compressed ? 0x08 : 0) |
                             (flags.encryption >= 0 ? 0x04 : 0) |
                             (flags.unsynchronised ? 0x02 : 0) | (flags.dataLength ? 0x01 : 0));
    const quint32 size = quint32(raw.size());
    // plainSize switches to a plain 4-byte size where v2.4 expects a synchsafe one.
    return frame.id + (frame.plainSize ? bigEndian(size, 4) : TagBytes::synchsafe(size)) + status +
           format + raw;
}

// The restrictions this tag keeps: images in JPEG or PNG, and texts in Latin-1 or UTF-8 when
// they are.
char restrictionsOf(const Features &features, Draw &draw)
{
    const char images = draw.chance(50) ? 0x04 : 0;
    // The text restriction bit is set only when the tag uses no UTF-16.
    return char(images | (features.holds(Encodings) ? 0 : 0x20));
}

} // namespace

void drawFrameFlags(quint32 seed, Features &features, int version, QList<TagBytes::Frame> &frames)
{
    FlagMaker(seed, features, version, frames).draw();
}

QByteArray renderedFrame(const TagBytes::Frame &frame, int version)
{
    // v2.2: a three-character id, a 3-byte size and the data, with no flag bytes.
    if (version == 2)
        return frame.id + bigEndian(quint32(frame.data.size()), 3) + frame.data;
    return version == 3 ? v23Frame(frame) : v24Frame(frame);
}

QByteArray id3v2Tag(quint32 seed, Features &features, int version, QList<TagBytes::Frame> &frames)
{
    // Stream 3 of the seed. Conditions left of take() skip its draw, so the stream differs by
    // version.
    Draw draw(seed, 3);
    const bool unsync = features.take(Unsynchronisation, draw, 15);
    const bool extended = version > 2 && features.take(ExtendedHeader, draw, 25);
    const bool crc = extended && features.take(ExtendedCrc, draw, 50);
    const bool restrictions = version == 4 && extended && features.take(Restrictions, draw, 50);
    const bool update = version == 4 && extended && features.take(UpdateFlag, draw, 30);
    const bool footer = version == 4 && !frames.isEmpty() && features.take(Footer, draw, 15);
    const bool experimental = version > 2 && features.take(Experimental, draw, 10);
    // A footer excludes padding. An empty frame list always gets padding, so the tag still has a
    // body.
    const bool padded = !footer && (frames.isEmpty() || features.take(Padding, draw, 60));
    const int padding = padded ? draw.pick(QList<int>{1, 10, 64, 200, 1024}) : 0;

    QByteArray frameBytes;
    // In v2.4 the tag's flag says that every frame is unsynchronised, and each frame says so too.
    for (TagBytes::Frame &frame : frames)
        frame.flags.unsynchronised = frame.flags.unsynchronised || (unsync && version == 4);
    for (const TagBytes::Frame &frame : frames)
        frameBytes += renderedFrame(frame, version);
    QByteArray body = frameBytes + QByteArray(padding, '\0');
    QByteArray extendedHeader;
    if (version == 3 && extended) {
        // The v2.3 extended header size excludes its own 4 bytes: 6, or 10 with the CRC. The CRC
        // covers the frames without padding.
        extendedHeader = bigEndian(crc ? 10 : 6, 4) + bigEndian(crc ? 0x8000 : 0, 2) +
                         bigEndian(quint32(padding), 4);
        if (crc)
            extendedHeader += bigEndian(TagBytes::crc32(frameBytes), 4);
    } else if (version == 4 && extended) {
        QByteArray data;
        if (update)
            data += QByteArray(1, '\0');
        if (crc) {
            const quint32 sum = TagBytes::crc32(body);
            // The 32-bit CRC goes in 5 bytes: the top 4 bits first, then the low 28 bits
            // synchsafe. It covers the frames and padding.
            data += char(5) + QByteArray(1, char(sum >> 28)) + TagBytes::synchsafe(sum);
        }
        if (restrictions)
            data += QByteArray(1, '\x01') + restrictionsOf(features, draw);
        const char flags = char((update ? 0x40 : 0) | (crc ? 0x20 : 0) | (restrictions ? 0x10 : 0));
        // The v2.4 size counts the whole extended header. For example, with only a CRC, the data
        // is 6 bytes and the size is 12.
        extendedHeader = TagBytes::synchsafe(quint32(6 + data.size())) + '\x01' + flags + data;
    }
    body = extendedHeader + body;
    // v2.3 and v2.2 unsynchronise the whole body, including the extended header. v2.4 has done it
    // per frame.
    if (unsync && version < 4)
        body = TagBytes::unsynchronised(body);
    const char flags = char((unsync ? 0x80 : 0) | (extended ? 0x40 : 0) |
                            (experimental ? 0x20 : 0) | (footer ? 0x10 : 0));
    const QByteArray header = QByteArray("ID3") + char(version) + '\0' + flags +
                              TagBytes::synchsafe(quint32(body.size()));
    // The size excludes the header and footer. The footer repeats the header after "3DI".
    return header + body + (footer ? "3DI" + header.mid(3) : QByteArray());
}

} // namespace RandomTags::Detail
