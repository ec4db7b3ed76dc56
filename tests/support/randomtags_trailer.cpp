// The tags after the audio of a random file: APEv2 or APEv1, Lyrics3, ID3v1.

#include "support/randomtags_p.h"

namespace RandomTags::Detail {

namespace {

constexpr quint32 kHasHeader = 1u << 31;
constexpr quint32 kIsHeader = 1u << 29;
constexpr quint32 kReadOnly = 1;
constexpr quint32 kBinary = 1u << 1;
// The item type occupies bits 1 and 2: 1 is binary and 2 is locator.
constexpr quint32 kLocator = 2u << 1;
// An APE tag of 131 bytes whose header's "TAG" stands 128 bytes before the end.
constexpr int kApeSize131 = 131;

const QList<QByteArray> kAsciiTexts = {"Kapitel 3", "Die Steppe", "Anton Tschechow",
                                       "Ulrich Noethen", "Teil 1"};
// For APEv2 only. APEv1 items use kAsciiTexts alone.
const QList<QByteArray> kUtf8Texts = {"Hörbuch", "Чехов", "東京物語", "Zoë – Teil 2",
                                      "Erzählt von Eva"};

QByteArray littleEndian(quint32 value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
    return bytes;
}

struct Item
{
    QByteArray key;
    QByteArray value;
    quint32 flags = 0;
};

QByteArray itemBytes(const Item &item)
{
    // An item is its value's size, its flags, the key with a null, and then the value with no
    // terminator.
    return littleEndian(quint32(item.value.size())) + littleEndian(item.flags) + item.key + '\0' +
           item.value;
}

QByteArray apeTag(const QList<Item> &items, int version, bool header)
{
    QByteArray body;
    for (const Item &item : items)
        body += itemBytes(item);
    // The size counts the items and the footer but not the header. For example, one item "Title"
    // with a 3-byte value gives 17 + 32 = 49.
    const quint32 size = quint32(body.size() + 32);
    const quint32 flags = header ? kHasHeader : 0;
    const auto part = [&](quint32 partFlags) {
        return "APETAGEX" + littleEndian(quint32(version)) + littleEndian(size) +
               littleEndian(quint32(items.size())) + littleEndian(partFlags) + QByteArray(8, '\0');
    };
    // Header and footer are identical except for kIsHeader. APEv1 never gets a header, because
    // ape() only takes ApeHeader for v2.
    return (header ? part(flags | kIsHeader) : QByteArray()) + body + part(flags);
}

class TrailerMaker
{
public:
    // Stream 4 of the seed.
    TrailerMaker(quint32 seed, Features &features)
        : m_draw(seed, 4)
        , m_features(features)
    {
    }

    QByteArray bytes()
    {
        // All features are taken first, then the conflicts between them are dropped. drop() clears
        // the bit and returns false, so the result can be assigned.
        bool ape2 = m_features.take(Ape2, m_draw, 30);
        bool ape1 = m_features.take(Ape1, m_draw, 12);
        bool v10 = m_features.take(Id3v10, m_draw, 20);
        bool v11 = m_features.take(Id3v11, m_draw, 25);
        bool lyrics = m_features.take(Lyrics3, m_draw, 40);
        bool size131 = m_features.take(ApeSize131, m_draw, 20);
        if (ape1 && ape2)
            ape1 = drop(Ape1);
        if (v10 && v11)
            v11 = drop(Id3v11);
        // Lyrics3 stands right before an ID3v1 tag, where TagLib looks for an APE tag.
        if (lyrics && (!(v10 || v11) || ape1 || ape2))
            lyrics = drop(Lyrics3);
        // The 131-byte tag requires APEv2 and no ID3v1 after it.
        if (size131 && (!ape2 || v10 || v11))
            size131 = drop(ApeSize131);
        QByteArray trailer;
        // APEv2 wins over APEv1, which was dropped above whenever both were taken.
        if (ape1 || ape2)
            trailer += ape(ape2 ? 2000 : 1000, size131);
        if (lyrics)
            trailer += lyrics3();
        if (v10 || v11)
            trailer += id3v1(v11);
        return trailer;
    }

private:
    bool drop(quint64 feature)
    {
        m_features.used &= ~feature;
        return false;
    }

    QByteArray text(bool ascii)
    {
        const bool wide = m_draw.chance(40);
        return wide && !ascii ? m_draw.pick(kUtf8Texts) : m_draw.pick(kAsciiTexts);
    }

    QList<Item> fieldItems(bool v2)
    {
        // Several values exist only in APEv2, where they are joined by a null inside one value.
        const bool several = v2 && m_features.take(SeveralValues, m_draw, 30);
        QList<Item> items;
        static const QList<QByteArray> texts = {"Title",   "Artist",   "Album",
                                                "Comment", "Composer", "Publisher"};
        for (const QByteArray &key : texts) {
            if (!m_draw.chance(50))
                continue;
            // APEv1 passes ascii = true and gets ASCII texts only.
            QByteArray value = text(!v2);
            if (several && m_draw.chance(30))
                value += '\0' + text(!v2);
            // 30% of keys are written in upper case, to exercise case-insensitive keys.
            items.append({m_draw.chance(30) ? key.toUpper() : key, value});
        }
        if (m_draw.chance(50))
            items.append({"Year", QByteArray::number(m_draw.between(1880, 2019))});
        if (m_draw.chance(50))
            items.append(Item{"Track", m_draw.chance(50) ? "3" : "3/12"});
        if (m_draw.chance(40))
            items.append(Item{"Genre", m_draw.chance(50) ? "Speech" : (v2 ? "Hörbuch" : "Krimi")});
        return items;
    }

    void otherItems(QList<Item> &items)
    {
        if (m_draw.chance(30))
            items.append(Item{"REPLAYGAIN_TRACK_GAIN", "-6.48 dB"});
        if (m_draw.chance(20))
            items.append({"Cover Art (Front)",
                          QByteArray("cover.jpg\0\xFF\xD8\xFF", 13) + m_draw.bytes(40), kBinary});
        if (m_draw.chance(15))
            items.append(Item{"Related", "https://example.org/buch", kLocator});
    }

    // An item of a field the program writes, with no value.
    void emptyItem(QList<Item> &items)
    {
        static const QList<QByteArray> keys = {"Title", "Artist", "Album", "Comment",
                                               "Genre", "Year",   "Track"};
        const QByteArray key = m_draw.pick(keys);
        for (Item &item : items) {
            // Matching ignores case, so an upper-case key from fieldItems is emptied rather than
            // given a second item.
            if (item.key.compare(key, Qt::CaseInsensitive) == 0) {
                item.value.clear();
                return;
            }
        }
        items.append({key, {}});
    }

    QByteArray ape(int version, bool size131)
    {
        const bool v2 = version == 2000;
        bool header = v2 && m_features.take(ApeHeader, m_draw, 50);
        QList<Item> items = fieldItems(v2);
        if (v2)
            otherItems(items);
        if (m_features.take(ApeEmptyItems, m_draw, 30))
            emptyItem(items);
        // Guarantees at least one item.
        if (items.isEmpty())
            items.append({"Title", text(!v2)});
        const bool readOnly = v2 && m_features.take(ReadOnly, m_draw, 15);
        for (qsizetype i = 0; readOnly && i < items.size(); ++i) {
            // The first item is always read-only once the feature is taken, and others are
            // read-only 30% of the time. This happens before the shuffle.
            if (i == 0 || m_draw.chance(30))
                items[i].flags |= kReadOnly;
        }
        // Fisher–Yates shuffle of the item order.
        for (qsizetype i = items.size() - 1; i > 0; --i)
            items.swapItemsAt(i, qsizetype(m_draw.below(quint32(i + 1))));
        // Every draw above is still made, so the stream stays the same. The items are then
        // replaced.
        if (size131) {
            header = true;
            // ApeHeader is set directly, without take(), because the 131-byte layout needs the
            // header.
            m_features.used |= ApeHeader;
            // One item whose value fills the tag to its size: 64 bytes of header and footer,
            // 8 of size and flags, the key and its null.
            const QByteArray key = "Comment";
            // 131 - 64 - 8 - 7 - 1 = 51, so the filler is cut to 51 of its 61 bytes.
            const int length = kApeSize131 - 64 - 8 - int(key.size()) - 1;
            const QByteArray filler =
                "Ein Kommentar, der das Etikett auf genau seine Groesse bringt";
            items = {{key, filler.left(length)}};
        }
        return apeTag(items, version, header);
    }

    QByteArray lyrics3()
    {
        const QByteArray lyrics = "[00:01]Erste Zeile\r\n[00:05]Zweite Zeile";
        // 30% use the first form: lyrics between LYRICSBEGIN and LYRICSEND, with no size fields.
        if (m_draw.chance(30))
            return "LYRICSBEGIN" + lyrics + "LYRICSEND";
        const auto field = [](const QByteArray &id, const QByteArray &data) {
            // Each field is its id, its data size as 5 digits, and its data. For example, IND with
            // "10" gives "IND00002" followed by "10".
            return id + QByteArray::number(data.size()).rightJustified(5, '0') + data;
        };
        const QByteArray fields =
            "LYRICSBEGIN" + field("IND", "10") + field("LYR", lyrics) + field("ETT", "Kapitel 3");
        // The 6-digit size counts everything from LYRICSBEGIN through the last field.
        return fields + QByteArray::number(fields.size()).rightJustified(6, '0') + "LYRICS200";
    }

    QByteArray field(const QByteArray &text, int size)
    {
        const char fill = m_draw.chance(20) ? ' ' : '\0';
        // Cuts to the field width, or pads with spaces 20% of the time and nulls otherwise. For
        // example, "Kapitel 3" in 30 bytes gets 21 fill bytes.
        return text.left(size) + QByteArray(qMax(0, size - int(text.size())), fill);
    }

    QByteArray id3v1(bool v11)
    {
        // These texts are Latin-1 bytes. The longest is cut to 30 bytes by field().
        static const QList<QByteArray> texts = {
            "Kapitel 3",         "Die Steppe",
            "Anton Tschechow",   "H\xF6rbuch",
            "Caf\xE9 M\xFCller", "Reise nach \xC4gypten, ungek\xFCrzt und vollst\xE4ndig gelesen"};
        // Genre 255 is listed twice, so it is drawn 40% of the time.
        static const QList<int> genres = {0, 12, 101, 255, 255};
        QByteArray tag =
            "TAG" + field(m_draw.pick(texts), 30) + field(m_draw.pick(texts), 30) +
            field(m_draw.pick(texts), 30) +
            field(m_draw.chance(70) ? QByteArray::number(m_draw.between(1880, 2019)) : QByteArray(),
                  4);
        // The suffix makes some comments longer than 28 or 30 bytes, so they are cut.
        const QByteArray comment =
            m_draw.pick(texts) + (m_draw.chance(50) ? ", Teil 30 von 40" : "");
        if (v11)
            tag += field(comment, 28) + '\0' + char(m_draw.between(1, 40));
        else
            tag += field(comment, 30);
        return tag + char(m_draw.pick(genres));
    }

    Draw m_draw;
    Features &m_features;
};

} // namespace

QByteArray trailer(quint32 seed, Features &features)
{
    // The maker keeps no state beyond this call.
    return TrailerMaker(seed, features).bytes();
}

} // namespace RandomTags::Detail
