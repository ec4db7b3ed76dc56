// The APE and ID3v1 tags before and after a save, and the changed field as TagLib reads it.
//
// The APE tag keeps every item the change did not touch with its key, flags and value; its
// version and header may change. The ID3v1 tag keeps the text of every field the change did not
// touch (whether zeros or blanks pad it is no content; a track that comes takes the last two bytes
// of a 30-byte comment, as ID3v1.1 must). Either may go only when nothing is left in it.

#include "savecheck_p.h"

namespace SaveCheck {

namespace {

using TagBytes::ApeItem;

QString itemText(const ApeItem &item)
{
    return QStringLiteral("APE item %1 (flags %2, \"%3\")")
        .arg(QString::fromLatin1(item.key))
        .arg(item.flags)
        .arg(QString::fromUtf8(item.value.left(40)));
}

bool sameItem(const ApeItem &a, const ApeItem &b)
{
    return a.key == b.key && a.flags == b.flags && a.value == b.value;
}

bool isLatin1(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

} // namespace

QString id3v1Expected(const QString &text, int size)
{
    if (!isLatin1(text))
        return {};
    return TagBytes::id3v1Text(text.toLatin1().left(size));
}

int genreByte(const QString &genre)
{
    if (genre == QLatin1String("Blues"))
        return 0;
    if (genre == QLatin1String("Other"))
        return 12;
    if (genre == QLatin1String("Speech"))
        return 101;
    return 255;
}

unsigned int leadingNumber(const QString &text)
{
    unsigned int number = 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            break;
        number = number * 10 + unsigned(c.digitValue());
    }
    return number;
}

QByteArray Checker::apeKey() const
{
    static const char *const keys[] = {"",      "TITLE", "ARTIST", "ALBUM", "COMMENT",
                                       "GENRE", "YEAR",  "TRACK",  ""};
    return keys[m_change.kind];
}

// Every item the change did not touch stays with its key, flags and value.
void Checker::compareApe()
{
    const TagBytes::Ape &before = m_before.ape;
    const TagBytes::Ape &after = m_after.ape;
    if (!before.present) {
        if (after.present)
            fault("added", QStringLiteral("an APE tag"));
        return;
    }
    const QByteArray key = apeKey();
    const auto touched = [&key](const ApeItem &item) {
        return !key.isEmpty() && item.key.toUpper() == key;
    };
    QList<bool> matched(after.items.size(), false);
    for (const ApeItem &item : before.items) {
        if (touched(item))
            continue;
        qsizetype found = -1;
        qsizetype similar = -1;
        for (qsizetype i = 0; i < after.items.size() && found < 0; ++i) {
            if (matched[i])
                continue;
            if (sameItem(item, after.items[i]))
                found = i;
            else if (similar < 0 && item.key.toUpper() == after.items[i].key.toUpper())
                similar = i;
        }
        if (found >= 0) {
            matched[found] = true;
        } else if (similar >= 0) {
            matched[similar] = true;
            fault("altered",
                  itemText(item) + QStringLiteral(" became ") + itemText(after.items[similar]));
        } else {
            fault("lost", itemText(item));
        }
    }
    for (qsizetype i = 0; i < after.items.size(); ++i) {
        if (!matched[i] && !touched(after.items[i]))
            fault("added", itemText(after.items[i]));
    }
    if (!key.isEmpty())
        apeReadsBack();
}

// The changed field's item holds the new value where the tag had the item, empty or not; a tag
// without it may get it.
void Checker::apeReadsBack()
{
    const QByteArray key = apeKey();
    bool had = false;
    for (const ApeItem &item : m_before.ape.items)
        had = had || item.key.toUpper() == key;
    const ApeItem *saved = nullptr;
    for (const ApeItem &item : m_after.ape.items) {
        if (item.key.toUpper() == key)
            saved = &item;
    }
    const bool numbered = m_change.kind == Change::Year || m_change.kind == Change::Track;
    const QString expected = numbered ? QString::number(m_change.number) : m_change.text;
    if (!saved) {
        if (had && !clears())
            fault("not set", QStringLiteral("the APE item %1 is gone for %2")
                                 .arg(QString::fromLatin1(key), m_change.describe()));
        return;
    }
    const QStringList texts = TagBytes::apeTexts(*saved);
    const QString text = texts.join(QLatin1Char(' '));
    const bool right = clears() ? text.isEmpty()
                       : m_change.kind == Change::Track
                           ? texts.size() == 1 && leadingNumber(text) == m_change.number
                           : texts.size() == 1 && text == expected;
    if (!right)
        fault("not set", QStringLiteral("the APE item %1 holds \"%2\" for %3")
                             .arg(QString::fromLatin1(saved->key), text, m_change.describe()));
}

void Checker::compareId3v1()
{
    const TagBytes::Id3v1 &before = m_before.id3v1;
    const TagBytes::Id3v1 &after = m_after.id3v1;
    if (!before.present) {
        if (after.present)
            fault("added", QStringLiteral("an ID3v1 tag"));
        return;
    }
    if (after.present) {
        compareId3v1Fields();
        id3v1CommentAndTrack();
        return;
    }
    // It may go only when nothing is left in it.
    const Change::Kind kind = m_change.kind;
    const auto left = [&](Change::Kind field, const QByteArray &bytes) {
        return kind == field ? !clears() && kind != Change::Year
                             : !TagBytes::id3v1Text(bytes).isEmpty();
    };
    const bool empty =
        !left(Change::Title, before.title) && !left(Change::Artist, before.artist) &&
        !left(Change::Album, before.album) && !left(Change::Comment, before.comment) &&
        !(kind == Change::Year ? m_change.number != 0 : left(Change::Year, before.year)) &&
        (kind == Change::Track ? m_change.number == 0 : before.track <= 0) &&
        (kind == Change::Genre ? genreByte(m_change.text) == 255 : before.genre == 255);
    if (!empty)
        fault("lost", QStringLiteral("the ID3v1 tag"));
}

void Checker::compareId3v1Fields()
{
    const TagBytes::Id3v1 &before = m_before.id3v1;
    const TagBytes::Id3v1 &after = m_after.id3v1;
    const auto field = [&](Change::Kind kind, const char *name, const QByteArray &was,
                           const QByteArray &now, const QString &expected) {
        if (m_change.kind != kind) {
            if (TagBytes::id3v1Text(was) != TagBytes::id3v1Text(now))
                fault("altered", QStringLiteral("the ID3v1 %1 \"%2\" became \"%3\"")
                                     .arg(QLatin1String(name), TagBytes::id3v1Text(was),
                                          TagBytes::id3v1Text(now)));
        } else if (TagBytes::id3v1Text(now) != expected) {
            fault("not set",
                  QStringLiteral("the ID3v1 %1 holds \"%2\" for %3")
                      .arg(QLatin1String(name), TagBytes::id3v1Text(now), m_change.describe()));
        }
    };
    field(Change::Title, "title", before.title, after.title, id3v1Expected(m_change.text, 30));
    field(Change::Artist, "artist", before.artist, after.artist, id3v1Expected(m_change.text, 30));
    field(Change::Album, "album", before.album, after.album, id3v1Expected(m_change.text, 30));
    field(Change::Year, "year", before.year, after.year,
          m_change.number == 0 ? QString() : QString::number(m_change.number));
    if (m_change.kind != Change::Genre && before.genre != after.genre)
        fault("altered",
              QStringLiteral("the ID3v1 genre %1 became %2").arg(before.genre).arg(after.genre));
    if (m_change.kind == Change::Genre && after.genre != genreByte(m_change.text))
        fault("not set", QStringLiteral("the ID3v1 genre is %1 for %2")
                             .arg(after.genre)
                             .arg(m_change.describe()));
}

// The comment and the track share the last 30 bytes: a track takes two of the comment's.
void Checker::id3v1CommentAndTrack()
{
    const TagBytes::Id3v1 &before = m_before.id3v1;
    const TagBytes::Id3v1 &after = m_after.id3v1;
    const int track = qMax(after.track, 0);
    if (m_change.kind == Change::Track) {
        const unsigned int expected = m_change.number <= 255 ? m_change.number : 0;
        if (unsigned(track) != expected)
            fault(
                "not set",
                QStringLiteral("the ID3v1 track is %1 for %2").arg(track).arg(m_change.describe()));
    } else if (qMax(before.track, 0) != track) {
        fault("altered",
              QStringLiteral("the ID3v1 track %1 became %2").arg(before.track).arg(track));
    }
    if (m_change.kind == Change::Comment) {
        const QString expected = id3v1Expected(m_change.text, track > 0 ? 28 : 30);
        if (TagBytes::id3v1Text(after.comment) != expected)
            fault("not set", QStringLiteral("the ID3v1 comment holds \"%1\" for %2")
                                 .arg(TagBytes::id3v1Text(after.comment), m_change.describe()));
        return;
    }
    // A track that comes takes the last two bytes of a 30-byte comment.
    const qsizetype kept = qMin(before.comment.size(), after.comment.size());
    const bool same = TagBytes::id3v1Text(before.comment.left(kept)) ==
                      TagBytes::id3v1Text(after.comment.left(kept));
    if (!same)
        fault("altered",
              QStringLiteral("the ID3v1 comment \"%1\" became \"%2\"")
                  .arg(TagBytes::id3v1Text(before.comment), TagBytes::id3v1Text(after.comment)));
}

// TagLib reads a v2.2 frame of recording dates ("TRD", which the binding keeps as it is: it is no
// year) as the year. With the year cleared, TagLib therefore gives the number at the start of the
// first such frame, when no year frame stands before it: that is TagLib's reading of a frame the
// change did not touch, not the save's fault. A year set must still read back.
unsigned int Checker::clearedYearAsTagLibReadsIt() const
{
    if (m_after.id3v2.version != 2)
        return 0;
    for (const TagBytes::Frame &frame : m_after.id3v2.frames) {
        if (frame.id == "TYE")
            return 0;
        if (frame.id == "TRD") {
            const QStringList texts = TagBytes::texts(frame.data);
            return texts.isEmpty() ? 0 : leadingNumber(texts.first().left(4));
        }
    }
    return 0;
}

// TagLib reads the changed field as set from the ID3v2 tag, and from the APE and ID3v1 tags where
// they hold it.
void Checker::readsBackInTagLib(const ReadBack::FileTags &read)
{
    const Change &c = m_change;
    const auto check = [this](const char *where, const QString &got, const QString &expected) {
        if (got != expected)
            fault("not set", QStringLiteral("TagLib reads %1 \"%2\" for %3")
                                 .arg(QLatin1String(where), got, m_change.describe()));
    };
    const auto field = [&c](const auto &tags) -> QString {
        switch (c.kind) {
        case Change::Title:
            return tags.title;
        case Change::Artist:
            return tags.artist;
        case Change::Album:
            return tags.album;
        case Change::Comment:
            return tags.comment;
        case Change::Genre:
            return tags.genre;
        case Change::Year:
            return QString::number(tags.year);
        case Change::Track:
            return QString::number(tags.track);
        default:
            return {};
        }
    };
    const bool numbered = c.kind == Change::Year || c.kind == Change::Track;
    const QString expected = numbered ? QString::number(c.number) : c.text;
    if (c.kind == Change::Frame && (read.valid || !clears()))
        check("the ID3v2 frame", read.textFrames.value(c.frameId).section(QLatin1Char('|'), 0, 0),
              c.text);
    // Without a comment TagLib gives a described one.
    const bool comparable = c.kind != Change::Nothing && c.kind != Change::Frame &&
                            !(c.kind == Change::Comment && clears());
    const bool yearCleared = c.kind == Change::Year && clears();
    if (comparable && (read.valid || !clears()))
        check("ID3v2's", field(read),
              yearCleared ? QString::number(clearedYearAsTagLibReadsIt()) : expected);
    if (comparable && read.ape.present && !apeKey().isEmpty()) {
        bool holds = false;
        for (const TagBytes::ApeItem &item : m_after.ape.items)
            holds = holds || item.key.toUpper() == apeKey();
        if (holds)
            check("APE's", field(read.ape), expected);
    }
    if (c.kind == Change::Nothing || c.kind == Change::Frame || !read.id3v1.present)
        return;
    QString v1 = expected;
    if (c.kind == Change::Genre)
        v1 = genreByte(c.text) == 255 ? QString() : c.text;
    else if (c.kind == Change::Track)
        v1 = QString::number(c.number <= 255 ? c.number : 0);
    else if (!numbered)
        v1 = id3v1Expected(c.text, c.kind == Change::Comment && read.id3v1.track > 0 ? 28 : 30);
    check("ID3v1's", field(read.id3v1), v1);
}

} // namespace SaveCheck
