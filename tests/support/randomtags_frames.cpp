// The frames of a random ID3v2 tag: what they hold.

#include "support/randomtags_p.h"

namespace RandomTags::Detail {

namespace {

using TagBytes::Frame;

// Each string is written with Latin-1 when the drawn encoding is 0, so every entry must be
// representable in Latin-1.
const QStringList kLatinTexts = {
    QStringLiteral("Kapitel 3"),       QStringLiteral("Die Steppe"),
    QStringLiteral("Anton Tschechow"), QStringLiteral("Hörbuch"),
    QStringLiteral("Café Müller"),     QStringLiteral("Ulrich Noethen"),
    QStringLiteral("Erzählt von Eva"), QStringLiteral("Der grüne Heinrich"),
    QStringLiteral("Teil 1"),          QStringLiteral("Reise nach Ägypten, ungekürzt"),
};
// Picked only when the encoding is not 0. A character outside the Basic Multilingual Plane becomes
// two 16-bit units, because the loop in encoded() walks QChar units.
const QStringList kWideTexts = {
    QStringLiteral("Чехов"),         QStringLiteral("Степь"), QStringLiteral("東京物語"),
    QStringLiteral("Zoë – Teil 2"),  QStringLiteral("Łódź"),  QStringLiteral("Ελληνικά"),
    QStringLiteral("Zwölf Äpfel 🍎"),
};

// Encoding 1 comes with either byte order.
struct TextEncoding
{
    // The value written as the frame's encoding byte: 0 is Latin-1, 1 is UTF-16 with a byte order
    // mark, 2 is UTF-16 big-endian without one, 3 is UTF-8.
    int code = 0;
    // Read only when code is 1. Code 2 is always written high byte first.
    bool littleEndian = true;
};

QByteArray encoded(const QString &text, TextEncoding encoding)
{
    switch (encoding.code) {
    case 0:
        return text.toLatin1();
    case 3:
        return text.toUtf8();
    default:
        break;
    }
    // Codes 1 and 2 reach this point. Only code 1 gets a byte order mark and may be little-endian.
    // For example, "Ab" in code 1 little-endian becomes FF FE 41 00 62 00, and in code 2 it
    // becomes 00 41 00 62.
    const bool little = encoding.code == 1 && encoding.littleEndian;
    QByteArray bytes =
        encoding.code == 1 ? QByteArray(little ? "\xFF\xFE" : "\xFE\xFF", 2) : QByteArray();
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        bytes.append(little ? low : high).append(little ? high : low);
    }
    return bytes;
}

QByteArray terminator(TextEncoding encoding)
{
    // The UTF-16 encodings end a string with two zero bytes, and the others end it with one.
    return QByteArray(encoding.code == 1 || encoding.code == 2 ? 2 : 1, '\0');
}

QByteArray joined(const QStringList &values, TextEncoding encoding)
{
    QByteArray bytes;
    // Values are separated by terminators with none after the last. Each value carries its own
    // byte order mark, so two values in code 1 give BOM, text, 00 00, BOM, text.
    for (qsizetype i = 0; i < values.size(); ++i)
        bytes += (i > 0 ? terminator(encoding) : QByteArray()) + encoded(values[i], encoding);
    return bytes;
}

// A picture's bytes: a JPEG or PNG signature, then random bytes with false syncs in them.
QByteArray image(Draw &draw, bool png)
{
    QByteArray bytes = png ? QByteArray("\x89PNG\r\n\x1A\n", 8) : QByteArray("\xFF\xD8\xFF", 3);
    bytes += draw.bytes(draw.between(40, 400));
    // False syncs, for unsynchronisation.
    for (int i = draw.between(1, 4); i > 0; --i)
        bytes.insert(qsizetype(draw.below(quint32(bytes.size()))), QByteArray("\xFF\xE2", 2));
    // Only the JPEG variant gets an end marker appended. The inserted pairs land anywhere after
    // the signature's first byte, including inside the signature itself.
    return png ? bytes : bytes + QByteArray("\xFF\xD9", 2);
}

class FrameMaker
{
public:
    FrameMaker(quint32 seed, Features &features, int version)
        : m_draw(seed, 1)
        , m_features(features)
        , m_version(version)
    {
        // Every feature is taken before the frames are drawn, and in a fixed order, so the stream
        // of draws stays the same whatever is allowed.
        m_encodings = m_features.take(Encodings, m_draw, 50);
        // Several values in one text frame are only produced for version 4.
        m_severalValues = version == 4 && m_features.take(SeveralValues, m_draw, 40);
    }

    QList<Frame> frames()
    {
        // An empty list here is what lets the tag end up as padding only.
        if (m_features.take(PaddingOnly, m_draw, 4))
            return {};
        coreTexts();
        year();
        if (m_features.take(PlainComments, m_draw, 50))
            plainComments();
        if (m_features.take(DescribedComments, m_draw, 40))
            describedComments();
        if (m_features.take(UserTexts, m_draw, 30))
            userTexts();
        if (m_features.take(Popularimeter, m_draw, 25))
            popularimeter();
        if (m_features.take(Pictures, m_draw, 30))
            pictures();
        if (m_features.take(UnknownFrames, m_draw, 30))
            unknownFrames();
        // These frames only exist in v2.2 and v2.3, so v2.4 never draws the feature.
        if (m_version < 4 && m_features.take(DroppedFrames, m_draw, 30))
            droppedFrames();
        // When every chance failed, a single TIT2 keeps the tag from being empty unless
        // PaddingOnly was taken.
        if (m_frames.isEmpty())
            add("TIT2", textData({m_draw.pick(kLatinTexts)}, {}));
        // Fisher–Yates shuffle. The frames were built in a fixed order, and the shuffle spreads
        // them across the tag.
        for (qsizetype i = m_frames.size() - 1; i > 0; --i)
            m_frames.swapItemsAt(i, qsizetype(m_draw.below(quint32(i + 1))));
        // This runs after the shuffle, so the copy is placed at its own random position rather
        // than beside the original.
        if (m_features.take(Duplicates, m_draw, 20))
            duplicate();
        return m_frames;
    }

private:
    void add(const QByteArray &id, const QByteArray &data)
    {
        // Ids are written in their four-character form and converted with TagBytes::v22Id for
        // version 2. The flags keep their defaults until drawFrameFlags sets them.
        m_frames.append({m_version == 2 ? TagBytes::v22Id(id) : id, {}, data, -1, false});
    }

    TextEncoding encoding()
    {
        // The draw is taken even when encodings are off, so that the stream stays the same. The
        // range covers 0..2 for v2.2 and v2.3 and 0..4 for v2.4, which adds codes 2 and 3.
        const int drawn = m_draw.between(0, m_version == 4 ? 4 : 2);
        if (!m_encodings)
            return {};
        // 0, 1 little-endian, 1 big-endian, then v2.4's 2 and 3.
        return drawn == 0   ? TextEncoding{0, true}
               : drawn <= 2 ? TextEncoding{1, drawn == 1}
                            : TextEncoding{drawn - 1, false};
    }

    QString text(TextEncoding encoding)
    {
        const bool wide = m_draw.chance(40);
        // Wide texts are picked only for an encoding that can carry them, which keeps Latin-1
        // frames representable.
        return wide && encoding.code != 0 ? m_draw.pick(kWideTexts) : m_draw.pick(kLatinTexts);
    }

    QByteArray textData(const QStringList &values, TextEncoding encoding)
    {
        return char(encoding.code) + joined(values, encoding);
    }

    // A text frame of one value, or of two where the feature allows.
    void textFrame(const QByteArray &id, bool mayHoldSeveral)
    {
        const TextEncoding enc = encoding();
        QStringList values = {text(enc)};
        // Both values share one encoding. A second value is only added for ids marked in coreTexts
        // as allowing several values.
        if (mayHoldSeveral && m_severalValues && m_draw.chance(40))
            values.append(text(enc));
        add(id, textData(values, enc));
    }

    void coreTexts()
    {
        static const QList<QPair<QByteArray, bool>> ids = {
            {"TIT2", false}, {"TPE1", true},  {"TALB", false}, {"TPE2", true}, {"TPE3", true},
            {"TPUB", false}, {"TIT3", false}, {"TMED", false}, {"TCOM", true}, {"TCOP", false},
            {"TSSE", false}, {"TLAN", false}, {"TENC", false}};
        // Each id is drawn independently at 55%, so any subset of these frames can appear,
        // including none.
        for (const auto &[id, several] : ids) {
            if (m_draw.chance(55))
                textFrame(id, several);
        }
        if (m_draw.chance(60)) {
            static const QStringList forms = {QStringLiteral("3"), QStringLiteral("3/12"),
                                              QStringLiteral("03"), QStringLiteral("12/40")};
            // An empty encoding ({}) means code 0, so the track number is always Latin-1.
            add("TRCK", textData({m_draw.pick(forms)}, {}));
        }
        if (m_draw.chance(55))
            genre();
    }

    void genre()
    {
        static const QStringList v23 = {QStringLiteral("(101)"), QStringLiteral("(101)Speech"),
                                        QStringLiteral("Hörbuch"), QStringLiteral("(12)"),
                                        QStringLiteral("Speech")};
        static const QStringList v24 = {QStringLiteral("101"), QStringLiteral("Speech"),
                                        QStringLiteral("Hörbuch"), QStringLiteral("Krimi")};
        const TextEncoding enc = encoding();
        // v2.3 genres use the parenthesised numeric reference form. A second value always comes
        // from the v2.4 list, because m_severalValues is only set for version 4.
        QStringList values = {m_draw.pick(m_version == 4 ? v24 : v23)};
        if (m_severalValues && m_draw.chance(40))
            values.append(m_draw.pick(v24));
        add("TCON", textData(values, enc));
    }

    void year()
    {
        // The feature is taken first and unconditionally, keeping the stream of draws the same for
        // every version.
        const bool dates = m_features.take(DateFrames, m_draw, 35);
        const QString year = QString::number(m_draw.between(1880, 2019));
        const bool withYear = m_draw.chance(65);
        if (m_version == 4) {
            static const QStringList rest = {QStringLiteral("-05"), QStringLiteral("-05-03"),
                                             QStringLiteral("-11-30T10:30")};
            // v2.4 folds year, date and time into one TDRC value. For example, "1957-11-30T10:30"
            // results when dates were drawn.
            if (withYear || dates)
                add("TDRC", textData({year + (dates ? m_draw.pick(rest) : QString())}, {}));
            return;
        }
        // A date feature forces the year frame, so a TDAT or TIME frame never appears without a
        // TYER frame.
        if (withYear || dates)
            add("TYER", textData({year}, {}));
        if (!dates)
            return;
        add("TDAT", textData({QStringLiteral("0305")}, {}));
        if (m_draw.chance(50))
            add("TIME", textData({QStringLiteral("1030")}, {}));
        // In this method TRDA is added only for version 2. droppedFrames adds it for version 3.
        if (m_version == 2)
            add("TRDA", textData({QStringLiteral("3rd May ") + year}, encoding()));
    }

    QByteArray commentData(const QByteArray &language, const QString &description,
                           const QString &text, TextEncoding enc)
    {
        // The layout is the encoding byte, a three-byte language code, the description with its
        // terminator, and then the text without one. An empty description leaves just the
        // terminator.
        return char(enc.code) + language + encoded(description, enc) + terminator(enc) +
               encoded(text, enc);
    }

    void plainComments()
    {
        TextEncoding enc = encoding();
        add("COMM", commentData("eng", {}, text(enc), enc));
        if (m_draw.chance(25)) {
            enc = encoding();
            add("COMM", commentData("deu", {}, text(enc), enc));
        }
    }

    void describedComments()
    {
        static const QStringList descriptions = {
            QStringLiteral("iTunNORM"), QStringLiteral("iTunSMPB"), QStringLiteral("Kommentar"),
            QStringLiteral("ID3v1 Comment")};
        for (int count = m_draw.between(1, 2); count > 0; --count) {
            const TextEncoding enc = encoding();
            const QString description = m_draw.pick(descriptions);
            // 30% of these comments have a description but an empty text.
            const QString value = m_draw.chance(30) ? QString() : text(enc);
            // A language of "XXX" is used 20% of the time.
            add("COMM", commentData(m_draw.chance(80) ? "eng" : "XXX", description, value, enc));
        }
    }

    void userTexts()
    {
        static const QStringList descriptions = {QStringLiteral("REPLAYGAIN_TRACK_GAIN"),
                                                 QStringLiteral("MusicBrainz Album Id"),
                                                 QStringLiteral("Sprecher"), QString()};
        for (int count = m_draw.between(1, 2); count > 0; --count) {
            const TextEncoding enc = encoding();
            QStringList values = {text(enc)};
            if (m_severalValues && m_draw.chance(40))
                values.append(text(enc));
            // The description and its terminator come before the values. An empty description in
            // the list gives a TXXX frame whose content starts with the terminator.
            add("TXXX", char(enc.code) + encoded(m_draw.pick(descriptions), enc) + terminator(enc) +
                            joined(values, enc));
        }
    }

    void popularimeter()
    {
        static const QList<QByteArray> emails = {"", "reader@example.org",
                                                 "Windows Media Player 9 Series"};
        // The email address, its null byte, and one rating byte from 0 to 255.
        QByteArray data = m_draw.pick(emails) + '\0' + char(m_draw.below(256));
        // The play counter is left out entirely, 4 bytes, or 5 bytes. 4 bytes is twice as likely
        // as the others.
        const int counterBytes = m_draw.pick(QList<int>{0, 4, 4, 5});
        add("POPM", data + m_draw.bytes(counterBytes));
    }

    void pictures()
    {
        for (int count = m_draw.between(1, 2); count > 0; --count) {
            const bool png = m_draw.chance(25);
            const TextEncoding enc = encoding();
            // v2.2 stores a three-letter image format with no terminator. Later versions store a
            // MIME type with its null byte included in the length: 9 characters plus 1 gives 10
            // for PNG.
            const QByteArray format =
                m_version == 2 ? QByteArray(png ? "PNG" : "JPG")
                               : QByteArray(png ? "image/png\0" : "image/jpeg\0", png ? 10 : 11);
            // Picture type 3 is listed twice, so it is drawn about 40% of the time.
            const int type = m_draw.pick(QList<int>{3, 3, 0, 4, 8});
            const QString description = m_draw.chance(50) ? QString() : text(enc);
            add("APIC", char(enc.code) + format + char(type) + encoded(description, enc) +
                            terminator(enc) + image(m_draw, png));
        }
    }

    void unknownFrames()
    {
        static const QList<QByteArray> ids = {"XCUS", "ZOBS", "PRIV"};
        for (int count = m_draw.between(1, 2); count > 0; --count) {
            QByteArray id = m_draw.pick(ids);
            if (m_version == 2)
                id = id == "PRIV" ? "XYZ" : id.left(3);
            const QByteArray data = m_draw.bytes(m_draw.between(1, 60));
            // Only PRIV gets an owner string, 15 characters and its null. The v2.2 XYZ frames hold
            // raw bytes only.
            add(id, id == "PRIV" ? QByteArray("www.example.org", 16) + data : data);
        }
    }

    void droppedFrames()
    {
        if (m_draw.chance(60))
            add("RVAD", QByteArray("\x03\x10", 2) + m_draw.bytes(8));
        if (m_draw.chance(40))
            add("EQUA", QByteArray("\x10\x80\x64", 3) + m_draw.bytes(2));
        if (m_version == 3 && m_draw.chance(40))
            add("TRDA", textData({QStringLiteral("3rd May 2019")}, {}));
        // TSIZ is forced unless the last frame already carries one of the dropped ids. Taking the
        // feature therefore always yields at least one such frame.
        if (m_draw.chance(40) || m_frames.isEmpty() || !isDropped(m_frames.last().id))
            add("TSIZ", textData({QString::number(m_draw.between(1000, 999999))}, {}));
    }

    bool isDropped(const QByteArray &id) const
    {
        // v2.2 ids are mapped back with TagBytes::v23Id so that one set of names serves all
        // versions. The same mapping is used in duplicate().
        const QByteArray name = m_version == 2 ? TagBytes::v23Id(id) : id;
        return name == "RVAD" || name == "EQUA" || name == "TRDA" || name == "TSIZ";
    }

    void duplicate()
    {
        QList<qsizetype> candidates;
        for (qsizetype i = 0; i < m_frames.size(); ++i) {
            const QByteArray id = m_version == 2 ? TagBytes::v23Id(m_frames[i].id) : m_frames[i].id;
            // Only text frames other than TXXX, and comments, are duplicated.
            if ((id.startsWith('T') && id != "TXXX") || id == "COMM")
                candidates.append(i);
        }
        // After the shuffle, this TIT2 sits at the end, and the last index is its only candidate.
        if (candidates.isEmpty()) {
            add("TIT2", textData({m_draw.pick(kLatinTexts)}, {}));
            candidates.append(m_frames.size() - 1);
        }
        const Frame copy = m_frames.at(m_draw.pick(candidates));
        // The copy keeps the original's id, data and flags, so the tag holds two identical frames.
        m_frames.insert(qsizetype(m_draw.below(quint32(m_frames.size() + 1))), copy);
    }

    // Stream 1 of the seed.
    Draw m_draw;
    // Shared with the other makers. take() records here which features this tag actually holds.
    Features &m_features;
    int m_version;
    // Set once in the constructor. encoding() falls back to Latin-1 while this is false.
    bool m_encodings = false;
    bool m_severalValues = false;
    QList<Frame> m_frames;
};

// Chapter frames and a table of contents of them, as audiobooks carry: each holds frames of its
// own, texts in every encoding of the version (UTF-16 in either byte order behind its byte order
// mark: 0xFF beside 0x00 or a false sync) and now and then a picture.
class ChapterMaker
{
public:
    // Stream 7 of the seed. Chapters draw from their own stream and ignore the feature set, so
    // their texts use every encoding of the version.
    ChapterMaker(quint32 seed, int version)
        : m_draw(seed, 7)
        , m_version(version)
    {
    }

    QList<Frame> frames()
    {
        QList<Frame> result;
        QByteArray children;
        quint32 start = 0;
        for (int count = m_draw.between(1, 3), i = 0; i < count; ++i) {
            const QByteArray id = "chp" + QByteArray::number(i);
            // Chapters are contiguous: each starts where the previous one ended, and each is 1000
            // to 600000 units long.
            const quint32 end = start + quint32(m_draw.between(1000, 600000));
            // Byte offsets of all ones: none given.
            const bool offsets = m_draw.chance(40);
            const QByteArray offset =
                offsets ? bigEndian(start / 8, 4) + bigEndian(end / 8, 4) : QByteArray(8, '\xFF');
            result.append({"CHAP",
                           {},
                           id + '\0' + bigEndian(start, 4) + bigEndian(end, 4) + offset +
                               chapterFrames(i + 1),
                           -1,
                           false});
            // Each child id is kept with its null, in chapter order, for the table of contents.
            children += id + '\0';
            start = end;
        }
        if (m_draw.chance(70)) {
            // At the top of the tree, its chapters in order.
            QByteArray data = QByteArray("toc\0\x03", 5) + char(result.size()) + children;
            if (m_draw.chance(60))
                data += embedded("TIT2", text());
            // Prepended, so the table of contents precedes its chapters within this list.
            result.prepend({"CTOC", {}, data, -1, false});
        }
        return result;
    }

private:
    static QByteArray bigEndian(quint32 value, int count)
    {
        QByteArray bytes;
        for (int i = count - 1; i >= 0; --i)
            bytes.append(char((value >> (8 * i)) & 0xff));
        return bytes;
    }

    QByteArray embedded(const QByteArray &id, const QByteArray &data) const
    {
        // Subframes are rendered at the tag's version with default flags and nested inside the
        // parent frame's data.
        return renderedFrame({id, {}, data, -1, false}, m_version);
    }

    TextEncoding encoding()
    {
        // Unlike FrameMaker::encoding(), this ignores the Encodings feature.
        const int drawn = m_draw.between(0, m_version == 4 ? 4 : 2);
        return drawn == 0   ? TextEncoding{0, true}
               : drawn <= 2 ? TextEncoding{1, drawn == 1}
                            : TextEncoding{drawn - 1, false};
    }

    // A text frame's content of one value.
    QByteArray text(const QString &value = {})
    {
        const TextEncoding enc = encoding();
        QString shown = value;
        if (shown.isEmpty())
            shown = enc.code != 0 && m_draw.chance(40) ? m_draw.pick(kWideTexts)
                                                       : m_draw.pick(kLatinTexts);
        // The value carries no terminator. An explicit value is used as given, whatever the drawn
        // encoding.
        return char(enc.code) + encoded(shown, enc);
    }

    QByteArray chapterFrames(int number)
    {
        QByteArray frames = embedded("TIT2", text());
        if (m_draw.chance(50))
            frames +=
                embedded("TRCK", text(QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'))));
        if (m_draw.chance(30))
            frames += embedded("TIT3", text());
        if (m_draw.chance(40)) {
            const bool png = m_draw.chance(25);
            const QByteArray format =
                png ? QByteArray("image/png\0", 10) : QByteArray("image/jpeg\0", 11);
            // The content is encoding 0, a MIME type with its null, picture type 3, an empty
            // description (just its null), and then the image. This path is only reached for v2.3
            // and v2.4, which use the MIME form.
            frames += embedded("APIC", '\0' + format + '\x03' + '\0' + image(m_draw, png));
        }
        return frames;
    }

    Draw m_draw;
    int m_version;
};

} // namespace

QList<TagBytes::Frame> contentFrames(quint32 seed, Features &features, int version)
{
    // The maker keeps no state beyond this call.
    return FrameMaker(seed, features, version).frames();
}

void addChapters(quint32 seed, Features &features, int version, QList<TagBytes::Frame> &frames)
{
    // Stream 8 decides the feature and the insertion points. ChapterMaker draws the content from
    // stream 7.
    Draw draw(seed, 8);
    if (!features.take(Chapters, draw, 12))
        return;
    // v2.2 has no chapters; a tag of padding only stays one.
    if (version < 3 || frames.isEmpty()) {
        // take() already set the bit, and it is cleared so that `used` reports only what the file
        // holds.
        features.used &= ~Chapters;
        return;
    }
    // Each frame goes to its own random position, so the chapter frames end up scattered among the
    // content frames.
    for (const Frame &frame : ChapterMaker(seed, version).frames())
        frames.insert(qsizetype(draw.below(quint32(frames.size() + 1))), frame);
}

} // namespace RandomTags::Detail
