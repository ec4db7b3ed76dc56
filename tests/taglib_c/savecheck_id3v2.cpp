// The ID3v2 tag before and after a save.
//
// What "kept" means. A frame the change did not touch is kept when the saved tag holds a frame of
// the same name (v2.2's three letters stand for their v2.3 names) with the same content (of a
// text, comment or user text frame: the same texts, in whatever encoding and byte order) and the
// same meaning of its flags: tag and file alter preservation, read-only, grouping identity and
// encryption method. Compression, unsynchronisation and a data-length indicator are ways of
// storing the same content: they may come or go, except on an encrypted frame, whose stored bytes
// only its writer can decode, so that it stays as it was, length indicator included. A frame
// flagged to be discarded when the tag changes may go only when its identifier is an experimental
// one, which no program knows: ID3v2 asks a program that knows the frame to keep it. Of the tag
// itself the unsynchronisation, the extended header, the footer, the experimental flag and the
// padding may go, as ways of storing it; a CRC that stays must fit the frames; the version stays.
// Frames are compared as a set: their order is not content. The frames of the changed field
// (all of them, duplicates included) may change or go; other frames must not be added, but for
// the fields an ID3v2 tag that is written lacked (all, for a tag the file had not before): it
// holds every field the tags after the audio show. A tag with a year frame of either version
// lacks no year.

#include "savecheck_p.h"

namespace SaveCheck {

namespace {

using TagBytes::Frame;

bool sameFlags(const Frame &a, const Frame &b)
{
    const TagBytes::FrameFlags &x = a.flags;
    const TagBytes::FrameFlags &y = b.flags;
    const bool sameMeaning = x.discardOnTagChange == y.discardOnTagChange &&
                             x.discardOnFileChange == y.discardOnFileChange &&
                             x.readOnly == y.readOnly && x.group == y.group &&
                             x.encryption == y.encryption;
    if (!sameMeaning || x.encryption < 0)
        return sameMeaning;
    return x.compressed == y.compressed && x.dataLength == y.dataLength &&
           a.indicatedLength == b.indicatedLength;
}

// The same content, byte for byte, or the same texts in another encoding or byte order.
bool sameContent(const Frame &a, const Frame &b)
{
    if (a.data == b.data)
        return true;
    if (a.flags.encryption >= 0 || a.data.isEmpty() || b.data.isEmpty())
        return false;
    const QByteArray name = nameOf(a.id);
    if (name == "COMM") {
        const TagBytes::Comment x = TagBytes::comment(a.data);
        const TagBytes::Comment y = TagBytes::comment(b.data);
        return x.language == y.language && x.description == y.description && x.text == y.text;
    }
    if (name == "TXXX")
        return TagBytes::description(a.data) == TagBytes::description(b.data) &&
               TagBytes::texts(a.data).mid(1) == TagBytes::texts(b.data).mid(1);
    return name.startsWith('T') && TagBytes::texts(a.data) == TagBytes::texts(b.data);
}

QString flagsText(const TagBytes::FrameFlags &flags)
{
    QStringList names;
    if (flags.discardOnTagChange)
        names.append(QStringLiteral("tag-alter"));
    if (flags.discardOnFileChange)
        names.append(QStringLiteral("file-alter"));
    if (flags.readOnly)
        names.append(QStringLiteral("read-only"));
    if (flags.group >= 0)
        names.append(QStringLiteral("group %1").arg(flags.group, 0, 16));
    if (flags.encryption >= 0)
        names.append(QStringLiteral("encrypted %1").arg(flags.encryption, 0, 16));
    if (flags.compressed)
        names.append(QStringLiteral("compressed"));
    if (flags.unsynchronised)
        names.append(QStringLiteral("unsync"));
    if (flags.dataLength)
        names.append(QStringLiteral("length"));
    return names.isEmpty() ? QStringLiteral("no flags") : names.join(QLatin1Char(','));
}

QList<const Frame *> framesNamed(const TagBytes::Id3v2 &tag, const QByteArray &name)
{
    QList<const Frame *> frames;
    for (const Frame &frame : tag.frames) {
        if (nameOf(frame.id) == name)
            frames.append(&frame);
    }
    return frames;
}

bool holdsText(const Frame &frame)
{
    for (const QString &text : TagBytes::texts(frame.data)) {
        if (!text.isEmpty())
            return true;
    }
    return false;
}

QString joined(const QStringList &texts)
{
    return QLatin1Char('"') + texts.join(QStringLiteral("\" \"")) + QLatin1Char('"');
}

} // namespace

QByteArray nameOf(const QByteArray &id)
{
    return id.size() == 3 ? TagBytes::v23Id(id) : id;
}

QString describe(const Frame &frame)
{
    return QStringLiteral("%1 (%2; %3 bytes %4)")
        .arg(QString::fromLatin1(frame.id), flagsText(frame.flags))
        .arg(frame.data.size())
        .arg(QString::fromLatin1(frame.data.left(24).toHex(' ')));
}

bool Checker::touches(const Frame &frame) const
{
    const QByteArray name = nameOf(frame.id);
    switch (m_change.kind) {
    case Change::Title:
        return name == "TIT2";
    case Change::Artist:
        return name == "TPE1";
    case Change::Album:
        return name == "TALB";
    case Change::Genre:
        return name == "TCON";
    case Change::Track:
        return name == "TRCK";
    case Change::Year:
        return name == "TDRC" || name == "TYER" || name == "TDAT" || name == "TIME";
    case Change::Comment:
        return name == "COMM" && TagBytes::comment(frame.data).description.isEmpty();
    case Change::Frame:
        return name == m_change.frameId;
    case Change::Nothing:
        break;
    }
    return false;
}

QByteArray Checker::fieldOf(const Frame &frame) const
{
    const QByteArray name = nameOf(frame.id);
    if (name == "COMM")
        return TagBytes::comment(frame.data).description.isEmpty() ? name : QByteArray();
    // TagLib reads a year frame of v2.3 in a v2.4 tag as no year.
    if (name == "TDRC" || (name == "TYER" && m_before.id3v2.version < 4))
        return "TDRC";
    if (name == "TIT2" || name == "TPE1" || name == "TALB" || name == "TCON" || name == "TRCK")
        return name;
    return {};
}

QByteArray Checker::fieldNamed(Change::Kind kind)
{
    switch (kind) {
    case Change::Title:
        return "TIT2";
    case Change::Artist:
        return "TPE1";
    case Change::Album:
        return "TALB";
    case Change::Comment:
        return "COMM";
    case Change::Genre:
        return "TCON";
    case Change::Year:
        return "TDRC";
    case Change::Track:
        return "TRCK";
    case Change::Frame:
    case Change::Nothing:
        break;
    }
    return {};
}

bool Checker::lacked(const QByteArray &field) const
{
    if (!m_before.id3v2.present)
        return true;
    for (const Frame &frame : m_before.id3v2.frames) {
        // A year frame of v2.3 in a v2.4 tag holds the year for readers other than TagLib: the
        // tag lacks none.
        const bool year = field == "TDRC" && nameOf(frame.id) == "TYER";
        if (fieldOf(frame) != field && !year)
            continue;
        if (frame.flags.encryption >= 0)
            return false;
        if (field == "COMM" ? !TagBytes::comment(frame.data).text.join(QString()).isEmpty()
                            : holdsText(frame))
            return false;
    }
    return true;
}

bool Checker::firstTagField(const Frame &frame) const
{
    const QByteArray field = fieldOf(frame);
    return !field.isEmpty() && lacked(field);
}

void Checker::compareId3v2()
{
    const TagBytes::Id3v2 &before = m_before.id3v2;
    const TagBytes::Id3v2 &after = m_after.id3v2;
    if (before.present && !after.present && m_change.kind == Change::Nothing)
        fault("lost", QStringLiteral("the ID3v2 tag"));
    if (before.present && after.present && before.version != after.version)
        fault("version",
              QStringLiteral("the v2.%1 tag became v2.%2").arg(before.version).arg(after.version));
    QList<bool> matched(after.frames.size(), false);
    matchFrames(matched);
    for (qsizetype i = 0; i < after.frames.size(); ++i) {
        if (!matched[i] && !touches(after.frames[i]) && !firstTagField(after.frames[i]))
            fault("added", describe(after.frames[i]));
    }
    readsBackInId3v2();
}

// Pairs the frames the change did not touch with the saved ones: the same first, then those
// whose flags or content differ.
void Checker::matchFrames(QList<bool> &matched)
{
    const QList<Frame> &saved = m_after.id3v2.frames;
    QList<const Frame *> pending;
    // An empty frame of a field the tag lacked may take the value the file shows.
    for (const Frame &frame : m_before.id3v2.frames) {
        if (!touches(frame) && !firstTagField(frame))
            pending.append(&frame);
    }
    const auto pass = [&](auto fits, auto report) {
        QList<const Frame *> rest;
        for (const Frame *frame : pending) {
            qsizetype found = -1;
            for (qsizetype i = 0; i < saved.size() && found < 0; ++i) {
                if (!matched[i] && !touches(saved[i]) && nameOf(saved[i].id) == nameOf(frame->id) &&
                    fits(*frame, saved[i]))
                    found = i;
            }
            if (found < 0) {
                rest.append(frame);
                continue;
            }
            matched[found] = true;
            report(*frame, saved[found]);
        }
        pending = rest;
    };
    pass([](const Frame &a, const Frame &b) { return sameContent(a, b) && sameFlags(a, b); },
         [](const Frame &, const Frame &) {});
    pass([](const Frame &a, const Frame &b) { return sameContent(a, b); },
         [this](const Frame &a, const Frame &b) {
             fault(
                 "altered",
                 QStringLiteral("the flags of %1 became %2").arg(describe(a), flagsText(b.flags)));
         });
    pass([](const Frame &, const Frame &) { return true; },
         [this](const Frame &a, const Frame &b) {
             fault("altered", QStringLiteral("%1 became %2").arg(describe(a), describe(b)));
         });
    for (const Frame *frame : pending) {
        const bool mayGo = frame->flags.discardOnTagChange && TagBytes::isExperimentalId(frame->id);
        if (!mayGo)
            fault("lost", describe(*frame));
    }
}

void Checker::readsBackInId3v2()
{
    if (m_change.kind == Change::Nothing)
        return;
    if (!m_after.id3v2.present) {
        if (!clears())
            fault("not set", QStringLiteral("no ID3v2 tag holds the new ") + m_change.describe());
        return;
    }
    switch (m_change.kind) {
    case Change::Title:
        return textReadsBack("TIT2", {m_change.text});
    case Change::Artist:
        return textReadsBack("TPE1", {m_change.text});
    case Change::Album:
        return textReadsBack("TALB", {m_change.text});
    case Change::Frame:
        return textReadsBack(m_change.frameId, {m_change.text});
    case Change::Genre: {
        QStringList accepted = {m_change.text};
        // A genre of ID3v1's list may go by its number.
        if (const int index = genreByte(m_change.text); index != 255) {
            const QString number = QString::number(index);
            accepted += {number, QLatin1Char('(') + number + QLatin1Char(')'),
                         QLatin1Char('(') + number + QLatin1Char(')') + m_change.text};
        }
        return textReadsBack("TCON", accepted);
    }
    case Change::Track:
        return numberReadsBack("TRCK");
    case Change::Year:
        return yearReadsBack();
    case Change::Comment:
        return commentReadsBack();
    case Change::Nothing:
        break;
    }
}

// The first frame of that name holds one of the accepted texts, alone; frames of it after the
// first hold it too, or they show the old value to readers that take another.
void Checker::textReadsBack(const QByteArray &name, const QStringList &accepted)
{
    const QList<const Frame *> frames = framesNamed(m_after.id3v2, name);
    if (clears()) {
        for (const Frame *frame : frames) {
            if (holdsText(*frame))
                fault("not set",
                      QStringLiteral("%1 still holds %2")
                          .arg(QString::fromLatin1(name), joined(TagBytes::texts(frame->data))));
        }
        return;
    }
    if (frames.isEmpty()) {
        fault("not set", QStringLiteral("no %1 frame").arg(QString::fromLatin1(name)));
        return;
    }
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QStringList texts = TagBytes::texts(frames[i]->data);
        if (texts.size() == 1 && accepted.contains(texts.first()))
            continue;
        fault(i == 0 ? "not set" : "stale", QStringLiteral("%1 %2 holds %3 for %4")
                                                .arg(QString::fromLatin1(name))
                                                .arg(i + 1)
                                                .arg(joined(texts), m_change.describe()));
    }
}

void Checker::numberReadsBack(const QByteArray &name)
{
    const QList<const Frame *> frames = framesNamed(m_after.id3v2, name);
    if (frames.isEmpty() && m_change.number != 0)
        fault("not set", QStringLiteral("no %1 frame").arg(QString::fromLatin1(name)));
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QStringList texts = TagBytes::texts(frames[i]->data);
        const unsigned int number = texts.isEmpty() ? 0 : leadingNumber(texts.first());
        if (number != m_change.number)
            fault(i == 0 ? "not set" : "stale", QStringLiteral("%1 %2 holds %3 for %4")
                                                    .arg(QString::fromLatin1(name))
                                                    .arg(i + 1)
                                                    .arg(joined(texts), m_change.describe()));
    }
}

// Every frame that holds a year holds the new one: that of the tag's version and one of the other
// versions a writer put beside it.
void Checker::yearReadsBack()
{
    const QByteArray own = m_after.id3v2.version == 4 ? "TDRC" : "TYER";
    const QString year = QString::number(m_change.number);
    if (framesNamed(m_after.id3v2, own).isEmpty() && m_change.number != 0)
        fault("not set", QStringLiteral("no %1 frame").arg(QString::fromLatin1(own)));
    for (const char *id : {"TDRC", "TYER"}) {
        const QByteArray name(id);
        const QList<const Frame *> frames = framesNamed(m_after.id3v2, name);
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QStringList texts = TagBytes::texts(frames[i]->data);
            const QString text = texts.isEmpty() ? QString() : texts.first();
            const bool holdsYear =
                text.startsWith(year) && (text.size() == 4 || text.at(4) == QLatin1Char('-'));
            if (m_change.number == 0 ? holdsText(*frames[i]) : !holdsYear)
                fault(i == 0 && name == own ? "not set" : "stale",
                      QStringLiteral("%1 %2 holds %3 for %4")
                          .arg(QString::fromLatin1(name))
                          .arg(i + 1)
                          .arg(joined(texts), m_change.describe()));
        }
    }
}

// The comment is the first comment without a description; others of its language hold it too.
void Checker::commentReadsBack()
{
    QList<TagBytes::Comment> plain;
    for (const Frame *frame : framesNamed(m_after.id3v2, "COMM")) {
        const TagBytes::Comment comment = TagBytes::comment(frame->data);
        if (comment.description.isEmpty())
            plain.append(comment);
    }
    if (plain.isEmpty() && !clears())
        fault("not set", QStringLiteral("no comment without a description"));
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QString text = plain[i].text.join(QLatin1Char(' '));
        const bool sameLanguage = plain[i].language == plain.first().language;
        const bool wrong = clears() ? !text.isEmpty() : text != m_change.text;
        if (wrong && (i == 0 || sameLanguage || clears()))
            fault(i == 0 ? "not set" : "stale",
                  QStringLiteral("comment %1 (%2) holds \"%3\" for %4")
                      .arg(i + 1)
                      .arg(QString::fromLatin1(plain[i].language), text, m_change.describe()));
    }
}

// A file that gets its first ID3v2 tag, or whose ID3v2 tag a save writes and which lacked fields:
// readers that take that tag alone show every field it lacked as readers of the APE and ID3v1
// tags do (TagLib takes a field from the APE tag before ID3v1), but for what ID3v1 has no room
// for (`room` bytes of a text: a comment that a new track number cut) and the blanks that may pad
// its fields. The changed field reads back on its own.
void Checker::writtenTagShowsTheOthers(const ReadBack::FileTags &read)
{
    if (!m_after.id3v2.present)
        return;
    if (m_before.id3v2.present) {
        const QList<Frame> &before = m_before.id3v2.frames;
        const QList<Frame> &after = m_after.id3v2.frames;
        bool written = before.size() != after.size();
        for (qsizetype i = 0; i < before.size() && !written; ++i)
            written = before[i].id != after[i].id || before[i].data != after[i].data;
        if (!written)
            return;
    }
    const auto unpadded = [](QString text) {
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    };
    const auto compare = [&](Change::Kind kind, const char *name, const QString &shown,
                             const QString &ape, const QString &id3v1, int room = 0) {
        if (!lacked(fieldNamed(kind)))
            return;
        // What TagLib shows of a tag's other frames (a described comment) where the other tags
        // hold nothing is no field the tag lacked.
        if (m_before.id3v2.present && ape.isEmpty() && id3v1.isEmpty())
            return;
        const bool fromId3v1 = ape.isEmpty() && room > 0;
        const QString others = ape.isEmpty() ? id3v1 : ape;
        const bool same = fromId3v1 ? unpadded(shown.left(room)) == unpadded(others) ||
                                          unpadded(shown) == unpadded(others)
                                    : shown == others;
        if (kind != m_change.kind && !same)
            fault("partial", QStringLiteral("the written ID3v2 tag shows the %1 \"%2\", the "
                                            "other tags \"%3\"")
                                 .arg(QLatin1String(name), shown, others));
    };
    const auto number = [](unsigned int value) {
        return value == 0 ? QString() : QString::number(value);
    };
    const ReadBack::TrailerTags &ape = read.ape;
    const ReadBack::TrailerTags &v1 = read.id3v1;
    compare(Change::Title, "title", read.title, ape.title, v1.title, 30);
    compare(Change::Artist, "artist", read.artist, ape.artist, v1.artist, 30);
    compare(Change::Album, "album", read.album, ape.album, v1.album, 30);
    compare(Change::Comment, "comment", read.comment, ape.comment, v1.comment,
            v1.track > 0 ? 28 : 30);
    compare(Change::Genre, "genre", read.genre, ape.genre, v1.genre);
    compare(Change::Year, "year", number(read.year), number(ape.year), number(v1.year));
    compare(Change::Track, "track", number(read.track), number(ape.track), number(v1.track));
}

} // namespace SaveCheck
