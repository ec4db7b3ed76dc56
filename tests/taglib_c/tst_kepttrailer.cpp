// A save through the binding writes the APE and ID3v1 tags after the audio back byte for byte,
// and of a changed field only the ID3v1 field or the APE item that holds it.

#include "support/handle.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "taglib_c/tag_c.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace Raw = Mp3Synth::Raw;

namespace {

// The ID3v2 tag in front: a track and a year, which an ID3v1.0 tag has no byte for.
QByteArray id3v2Tag()
{
    // The frames give the file a track of 3 out of 12; totalOfAStayingNumberLeavesId3v1 sets track
    // 3 again with a total of 14, so the number stays and only the total changes.
    return Raw::tag(4,
                    Raw::frame(4, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")})) +
                        Raw::frame(4, "TPE1", Raw::textBody({QStringLiteral("Tschechow")})) +
                        Raw::frame(4, "TRCK", Raw::textBody({QStringLiteral("3/12")})) +
                        Raw::frame(4, "TDRC", Raw::textBody({QStringLiteral("1888")})),
                    32);
}

// Exactly 30 characters, so the comment fills the whole ID3v1 comment field. No zero byte is left
// at its 29th place, which keeps id3v10() an ID3v1.0 tag with no track byte.
const QByteArray kLongComment = "Thirty characters of comment!!";
// Also 30 characters, filling the album field to its last byte with no zero after it. The row that
// sets it checks that the binding writes a full-width field whole.
const char *const kFullAlbum = "Thirty characters of an album!";

QByteArray id3v10()
{
    // A track of 0 together with the full 30-byte comment gives ID3v1.0. In the same layout,
    // id3v11() differs only in its shorter comment and track 3.
    return Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", kLongComment, 0, 101);
}

// The comment here is short enough to leave room for the track byte, so the track 3 makes this tag
// ID3v1.1.
QByteArray id3v11()
{
    // Title, artist, album and year match id3v10(), so rows built on either tag differ only in the
    // comment and track bytes.
    return Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", "Ungekuerzt", 3, 101);
}

// Items in no order of keys, of mixed case, and one of binary data.
QList<QByteArray> apeItems(const QByteArray &title = "Kapitel 3", const QByteArray &track = "3/12")
{
    // The cover's value is given with an explicit size of 14 (nine letters, a zero, then four
    // bytes). A plain C string would end at the embedded zero. The last argument gives the item
    // the binary type.
    return {Raw::apeItem("TITLE", title), Raw::apeItem("Artist", "Tschechow"),
            Raw::apeItem("TRACK", track), Raw::apeItem("Album", "Die Steppe"),
            Raw::apeItem("Cover Art (Front)", QByteArray("cover.jpg\0\xFF\xD8\xFF\xD9", 14), 2)};
}

// An APE tag of the first version: no header, its version 1000 in the footer.
QByteArray apeV1Tag(const QList<QByteArray> &items)
{
    // The false leaves out the header, so the tag ends with its 32-byte footer and the footer's
    // fields sit at fixed distances from the end.
    QByteArray tag = Raw::apeTag(items, false);
    const QByteArray version("\xE8\x03\x00\x00", 4);
    // The footer's version field starts 8 bytes into the footer, after "APETAGEX". Counting from
    // the end, that is size − 32 + 8 = size − 24. Its four bytes are overwritten in place, so the
    // tag's length is unchanged.
    tag.replace(tag.size() - 24, version.size(), version);
    return tag;
}

// Keys as some writers spell them, not in capitals.
QList<QByteArray> apeV1Items(const QByteArray &title = "Kapitel 3")
{
    // The track is a bare "3" with no total, the same value as the track row of kFields.
    return {Raw::apeItem("Title", title), Raw::apeItem("Artist", "Tschechow"),
            Raw::apeItem("Track", "3")};
}

// A field the binding writes, with its APE key as other programs spell it and a value before
// and after the change.
struct Field
{
    const char *name;
    QByteArray apeKey;
    QByteArray before;
    QByteArray after;
};

// Each before value also fits its ID3v1 field. The track's "3" and "4" become the track byte, and
// the year is four digits for the four-byte year field.
const Field kFields[] = {
    {"title", "Title", "Kapitel 3", "Neuer Titel"},
    {"artist", "Artist", "Tschechow", "Anton Tschechow"},
    {"album", "Album", "Die Steppe", "Die Steppe (Lesung)"},
    {"comment", "Comment", "Ungekuerzt", "Gekuerzt"},
    {"genre", "Genre", "Speech", "Comedy"},
    {"year", "Year", "1888", "2020"},
    {"track", "Track", "3", "4"},
};

// Looks a field up by its name as the data rows give it. qFatal stops the whole test run if the
// name is unknown, so a row with a misspelt name cannot pass quietly.
const Field &fieldNamed(const QString &name)
{
    for (const Field &field : kFields) {
        if (name == QLatin1String(field.name))
            return field;
    }
    qFatal("no field %s", qPrintable(name));
}

// An ID3v1 tag that holds `value` in the field's place and nothing else.
QByteArray id3v1With(const Field &field, const QByteArray &value)
{
    const QByteArray name(field.name);
    // Every text field other than the one named is passed empty, so only that field's bytes carry
    // a value.
    const auto text = [&](const char *which) { return name == which ? value : QByteArray(); };
    // The genre byte stays 255 unless the field is the genre and it has a value. Then "Speech"
    // maps to 101 and any other value, here "Comedy", maps to 57.
    int genre = 255;
    if (name == "genre" && !value.isEmpty())
        genre = value == "Speech" ? 101 : 57;
    // The track byte takes the number only for the track field. An empty value gives toInt() 0, so
    // an empty track leaves the byte at 0. Example: the year field with "2020" gives id3v1("", "",
    // "", "2020", "", 0, 255).
    return Raw::id3v1(text("title"), text("artist"), text("album"), text("year"), text("comment"),
                      name == "track" ? value.toInt() : 0, genre);
}

void setField(TagLib_Tag *tag, const Field &field, const QByteArray &value)
{
    const QByteArray name(field.name);
    // Fields are chosen by name, and the last branch takes every name not matched before it. Only
    // "track" reaches it from kFields.
    if (name == "title")
        taglib_tag_set_title(tag, value.constData());
    else if (name == "artist")
        taglib_tag_set_artist(tag, value.constData());
    else if (name == "album")
        taglib_tag_set_album(tag, value.constData());
    else if (name == "comment")
        taglib_tag_set_comment(tag, value.constData());
    else if (name == "genre")
        taglib_tag_set_genre(tag, value.constData());
    else if (name == "year")
        taglib_tag_set_year(tag, value.toUInt());
    else
        taglib_tag_set_track(tag, value.toUInt());
}

// The field as the binding reads it.
QByteArray fieldOf(TagLib_Tag *tag, const Field &field)
{
    const QByteArray name(field.name);
    // The QByteArray copies the string the binding returns. The copy outlives
    // taglib_tag_free_strings in cleanup().
    if (name == "title")
        return taglib_tag_title(tag);
    if (name == "artist")
        return taglib_tag_artist(tag);
    if (name == "album")
        return taglib_tag_album(tag);
    if (name == "comment")
        return taglib_tag_comment(tag);
    if (name == "genre")
        return taglib_tag_genre(tag);
    // The year and the track come back as numbers and are written in decimal. For example, track 4
    // becomes "4", so they compare with kFields' after values as text.
    return QByteArray::number(name == "year" ? taglib_tag_year(tag) : taglib_tag_track(tag));
}

// The field as TagLib's own reader finds it in the ID3v2 tag.
QByteArray fieldOf(const ReadBack::FileTags &tags, const Field &field)
{
    const QByteArray name(field.name);
    // ReadBack reports the year and the track as numbers. They are turned into decimal text to
    // compare with the Field's after value.
    if (name == "year" || name == "track")
        return QByteArray::number(name == "year" ? tags.year : tags.track);
    // Any name not matched here, in practice the comment, falls to tags.comment.
    const QString text = name == "title"    ? tags.title
                         : name == "artist" ? tags.artist
                         : name == "album"  ? tags.album
                         : name == "genre"  ? tags.genre
                                            : tags.comment;
    return text.toUtf8();
}

// With a header, exactly 131 bytes: its "APETAGEX" holds "TAG" 128 bytes before the end.
QList<QByteArray> ape131Items(const QByteArray &title = "Kapitel 3")
{
    // Each item is 8 bytes of length and flags, then the key, a zero and the value: Title 23,
    // Artist 24 and Album 20, 67 in all. The 32-byte header and 32-byte footer bring the tag to
    // 131. The last 128 bytes therefore start at the header's fourth byte, where "APETAGEX" reads
    // "TAG".
    return {Raw::apeItem("Title", title), Raw::apeItem("Artist", "Tschechow"),
            Raw::apeItem("Album", "Steppe")};
}

} // namespace

class TestKeptTrailer : public QObject
{
    Q_OBJECT

private:
    // A fresh directory is made for each test function in init() and removed in cleanup(). So the
    // fixed file name in fileWith never meets a file from another row.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString fileWith(const QByteArray &front, const QByteArray &trailer) const
    {
        // The name holds a non-ASCII dash, so each save also goes through a path that is not plain
        // ASCII.
        const QString file = m_dir->path() + QStringLiteral("/Kapitel – 03.mp3");
        // The file is the front bytes, then one second of audio, then the trailer. Checks later
        // find the trailer again as what follows stream().
        if (!writeBytes(file, front + stream() + trailer))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

    // Each check calls this again and compares bytes with the file, so it must give the same bytes
    // on every call with these options.
    static QByteArray stream()
    {
        Mp3Synth::Options options;
        options.seconds = 1;
        return Mp3Synth::mpegStream(options);
    }

private slots:
    // Makes the binding take and return its strings as UTF-8, once for the whole run.
    void initTestCase() { taglib_set_strings_unicode(1); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // Frees the strings the binding's getters handed out during the test function. fieldOf has
        // copied them into QByteArrays by then.
        taglib_tag_free_strings();
        m_dir.reset();
    }

    void untouchedSaveKeepsTheTrailingTags_data()
    {
        QTest::addColumn<QByteArray>("front");
        QTest::addColumn<QByteArray>("trailer");

        // Each trailer runs once after an ID3v2 tag and once with nothing in front of the audio.
        // The trailer must stay byte for byte either way.
        for (const bool withId3v2 : {true, false}) {
            const QByteArray front = withId3v2 ? id3v2Tag() : QByteArray();
            const char *const tags = withId3v2 ? "ID3v2 and " : "";
            QTest::addRow("%sID3v1.0 with a 30-byte comment", tags) << front << id3v10();
            QTest::addRow("%sID3v1.1", tags) << front << id3v11();
            QTest::addRow("%sAPE with a header", tags) << front << Raw::apeTag(apeItems());
            QTest::addRow("%sAPE and ID3v1.0", tags)
                << front << Raw::apeTag(apeItems(), false) + id3v10();
        }
        QTest::newRow("empty ID3v1") << id3v2Tag() << Raw::id3v1({}, {}, {}, {}, {});
        // The "TAG" key holds the letters an ID3v1 reader looks for, placed inside an APE item.
        QTest::newRow("APE with an item of a key TagLib passes over")
            << id3v2Tag()
            << Raw::apeTag({Raw::apeItem("Title", "Kapitel 3"), Raw::apeItem("TAG", "hidden"),
                            Raw::apeItem("Artist", "Tschechow")});
        // With no ID3v1 tag after it, this APE tag puts "TAG" at the place an ID3v1 tag would
        // begin.
        QTest::newRow("APE of 131 bytes, no ID3v1") << id3v2Tag() << Raw::apeTag(ape131Items());
    }

    // Every field set again to what it was: the file is as it was, trailing tags included.
    void untouchedSaveKeepsTheTrailingTags()
    {
        QFETCH(QByteArray, front);
        QFETCH(QByteArray, trailer);
        const QString file = fileWith(front, trailer);
        const QByteArray before = readFile(file);
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            // Every field is set again to the value it was read with, so the save goes through the
            // writing path with nothing new to write.
            handle.writeBackAsRead();
            QVERIFY(handle.save());
        }
        const QByteArray after = readFile(file);
        // Comparing the trailer in hex first gives a readable difference on failure. The
        // whole-file check after it also covers the audio and the front tag.
        QCOMPARE(after.right(trailer.size()).toHex(' '), trailer.toHex(' '));
        QVERIFY(after == before);
    }

    void changedFieldChangesOnlyItsPart_data()
    {
        QTest::addColumn<QByteArray>("trailer");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("ID3v1.0, title")
            << id3v10() << QStringLiteral("title")
            << Raw::id3v1("Neuer Titel", "Tschechow", "Die Steppe", "1888", kLongComment, 0, 101);
        QTest::newRow("ID3v1.0, comment")
            << id3v10() << QStringLiteral("comment")
            << Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888",
                          "Another comment, thirty chars!", 0, 101);
        // A track number takes the last two bytes of the comment: ID3v1.1.
        QTest::newRow("ID3v1.0, track")
            << id3v10() << QStringLiteral("track")
            << Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", kLongComment, 4, 101);
        QTest::newRow("ID3v1.1, year")
            << id3v11() << QStringLiteral("year")
            << Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "2020", "Ungekuerzt", 3, 101);
        QTest::newRow("APE, title in its place")
            << Raw::apeTag(apeItems()) << QStringLiteral("title")
            << Raw::apeTag(apeItems("Neuer Titel"));
        QTest::newRow("APE, track in its form")
            << Raw::apeTag(apeItems(), false) << QStringLiteral("track")
            << Raw::apeTag(apeItems("Kapitel 3", "4/12"), false);
        QTest::newRow("APE, new comment item at the end")
            << Raw::apeTag(apeItems()) << QStringLiteral("comment")
            << Raw::apeTag(apeItems() << Raw::apeItem("COMMENT", "Another comment, thirty chars!"));
        // The smallest item there is: a key of two letters and no value, eleven bytes in all.
        QTest::newRow("APE, smallest item last")
            << Raw::apeTag(apeItems() << Raw::apeItem("XY", {})) << QStringLiteral("title")
            << Raw::apeTag(apeItems("Neuer Titel") << Raw::apeItem("XY", {}));
        QList<QByteArray> withComment = apeItems();
        // The comment item goes third, between the items, so clearing it must also close the gap
        // it leaves.
        withComment.insert(2, Raw::apeItem("Comment", "Ungekuerzt"));
        QTest::newRow("APE, cleared comment item goes")
            << Raw::apeTag(withComment) << QStringLiteral("no comment") << Raw::apeTag(apeItems());
        QTest::newRow("ID3v1.0, cleared comment")
            << id3v10() << QStringLiteral("no comment")
            << Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", {}, 0, 101);
        QTest::newRow("APEv1, title in its place, version and keys kept")
            << apeV1Tag(apeV1Items()) << QStringLiteral("title")
            << apeV1Tag(apeV1Items("Neuer Titel"));
        QTest::newRow("APEv1 and ID3v1.0, comment added")
            << apeV1Tag(apeV1Items()) + id3v10() << QStringLiteral("comment")
            << apeV1Tag(apeV1Items() << Raw::apeItem("COMMENT", "Another comment, thirty chars!")) +
                   Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888",
                              "Another comment, thirty chars!", 0, 101);
        QTest::newRow("APE of 131 bytes, title")
            << Raw::apeTag(ape131Items()) << QStringLiteral("title")
            << Raw::apeTag(ape131Items("Neuer Titel"));
        QTest::newRow("APE and ID3v1.0, title")
            << Raw::apeTag(apeItems(), false) + id3v10() << QStringLiteral("title")
            << Raw::apeTag(apeItems("Neuer Titel"), false) + Raw::id3v1("Neuer Titel", "Tschechow",
                                                                        "Die Steppe", "1888",
                                                                        kLongComment, 0, 101);
        // A number the tag holds already is not written into it again: the APE date stays.
        QList<QByteArray> withDate = apeItems();
        withDate.append(Raw::apeItem("Year", "2020-05-03"));
        // The new year 2020 is already the year of "2020-05-03", so the expected tag is the input
        // unchanged.
        QTest::newRow("APE date holding the new year")
            << Raw::apeTag(withDate) << QStringLiteral("year") << Raw::apeTag(withDate);
        QTest::newRow("ID3v1.0, album of all 30 bytes")
            << id3v10() << QStringLiteral("album")
            << Raw::id3v1("Kapitel 3", "Tschechow", kFullAlbum, "1888", kLongComment, 0, 101);
        // TagLib reads one item of a key, the last; the other was never in memory.
        QTest::newRow("APE, title in two items")
            << Raw::apeTag({Raw::apeItem("Title", "Erster Titel"),
                            Raw::apeItem("Artist", "Tschechow"),
                            Raw::apeItem("TITLE", "Kapitel 3")})
            << QStringLiteral("title")
            << Raw::apeTag({Raw::apeItem("Title", "Erster Titel"),
                            Raw::apeItem("Artist", "Tschechow"),
                            Raw::apeItem("TITLE", "Neuer Titel")});
        // Without a value the two render alike: only the key tells which one TagLib read.
        QTest::newRow("APE, title in two empty items of two spellings")
            << Raw::apeTag({Raw::apeItem("Title", {}), Raw::apeItem("Artist", "Tschechow"),
                            Raw::apeItem("TITLE", {})})
            << QStringLiteral("title")
            << Raw::apeTag({Raw::apeItem("Title", {}), Raw::apeItem("Artist", "Tschechow"),
                            Raw::apeItem("TITLE", "Neuer Titel")});
        // The same item twice: the new title goes into the first, the second goes.
        QTest::newRow("APE, the same title item twice")
            << Raw::apeTag({Raw::apeItem("Title", "Kapitel 3"), Raw::apeItem("Artist", "Tschechow"),
                            Raw::apeItem("Title", "Kapitel 3")})
            << QStringLiteral("title")
            << Raw::apeTag(
                   {Raw::apeItem("Title", "Neuer Titel"), Raw::apeItem("Artist", "Tschechow")});
    }

    void changedFieldChangesOnlyItsPart()
    {
        QFETCH(QByteArray, trailer);
        QFETCH(QString, field);
        QFETCH(QByteArray, expected);
        // Every row has the same ID3v2 tag in front. Only the trailer differs, and it is checked
        // right after the audio.
        const QString file = fileWith(id3v2Tag(), trailer);
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            handle.writeBackAsRead();
            // "no comment" sets an empty comment. Any name not matched, which here is "year", sets
            // the year to 2020.
            if (field == QStringLiteral("title"))
                taglib_tag_set_title(handle.tag(), "Neuer Titel");
            else if (field == QStringLiteral("comment"))
                taglib_tag_set_comment(handle.tag(), "Another comment, thirty chars!");
            else if (field == QStringLiteral("no comment"))
                taglib_tag_set_comment(handle.tag(), "");
            else if (field == QStringLiteral("track"))
                taglib_tag_set_track(handle.tag(), 4);
            else if (field == QStringLiteral("album"))
                taglib_tag_set_album(handle.tag(), kFullAlbum);
            else
                taglib_tag_set_year(handle.tag(), 2020);
            QVERIFY(handle.save());
        }
        const QByteArray after = readFile(file);
        QCOMPARE(after.right(expected.size()).toHex(' '), expected.toHex(' '));
        // The expected bytes must follow the audio directly. Leftover bytes from the old trailer
        // between the two would fail this check even when the end matches.
        QVERIFY(after.endsWith(stream() + expected));
    }

    void changedFieldReachesEveryTag_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("emptyBefore");

        for (const Field &field : kFields) {
            QTest::addRow("%s, empty APE item", field.name) << QString(field.name) << true;
            QTest::addRow("%s, APE item with a value", field.name) << QString(field.name) << false;
        }
    }

    // A file with ID3v2, APE and ID3v1 tags: a changed field reaches each of them, an APE item
    // with no value included, whose key keeps its spelling; the other items stay as they were.
    void changedFieldReachesEveryTag()
    {
        QFETCH(QString, field);
        QFETCH(bool, emptyBefore);
        const Field &changed = fieldNamed(field);
        // An empty before value leaves the APE item with its key but no value, and it leaves the
        // ID3v1 tag with no value for the field.
        const QByteArray before = emptyBefore ? QByteArray() : changed.before;
        // Twelve bytes: nine letters, a zero and two more bytes. The size is given so the embedded
        // zero does not end the value.
        const QByteArray cover =
            Raw::apeItem("Cover Art (Front)", QByteArray("cover.jpg\0\xFF\xD8", 12), 2);
        // The ID3v2 tag holds only a TPE3 frame. The changed field reaches it through the save
        // alone, and fieldOf then reads it from ReadBack.
        const QByteArray narrator =
            Raw::tag(4, Raw::frame(4, "TPE3", Raw::textBody({QStringLiteral("Eine Stimme")})), 16);
        const QString file =
            fileWith(narrator, Raw::apeTag({Raw::apeItem(changed.apeKey, before), cover}, false) +
                                   id3v1With(changed, before));
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            handle.writeBackAsRead();
            setField(handle.tag(), changed, changed.after);
            QVERIFY(handle.save());
        }
        // The APE item keeps its key as kFields spells it, in its place before the cover item, and
        // the cover item stays as it was.
        const QByteArray expected =
            Raw::apeTag({Raw::apeItem(changed.apeKey, changed.after), cover}, false) +
            id3v1With(changed, changed.after);
        const QByteArray after = readFile(file);
        QCOMPARE(after.right(expected.size()).toHex(' '), expected.toHex(' '));
        QVERIFY(after.endsWith(stream() + expected));
        // The new value is read back twice, once by ReadBack from the ID3v2 tag and once through
        // the binding on a fresh handle.
        QCOMPARE(fieldOf(ReadBack::read(file), changed), changed.after);
        Handle handle(file);
        QCOMPARE(fieldOf(handle.tag(), changed), changed.after);
    }

    void totalOfAStayingNumberLeavesId3v1_data()
    {
        QTest::addColumn<QByteArray>("trailer");
        QTest::addColumn<QByteArray>("expected");

        // ID3v1 has no byte for a total. Both ID3v1 rows expect the tag they started with, and
        // only the APE track item changes, from "3/12" to "3/14".
        QTest::newRow("ID3v1.0 with a 30-byte comment") << id3v10() << id3v10();
        QTest::newRow("ID3v1.1") << id3v11() << id3v11();
        QTest::newRow("APE and ID3v1.0")
            << Raw::apeTag(apeItems(), false) + id3v10()
            << Raw::apeTag(apeItems("Kapitel 3", "3/14"), false) + id3v10();
    }

    // A renumbering that keeps a track's number gives its frames the book's total; ID3v1 holds
    // no total, so its tag stays as it was: an ID3v1.0 tag keeps its 30-byte comment.
    void totalOfAStayingNumberLeavesId3v1()
    {
        QFETCH(QByteArray, trailer);
        QFETCH(QByteArray, expected);
        const QString file = fileWith(id3v2Tag(), trailer);
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            handle.writeBackAsRead();
            // Track 3 matches the "3/12" of id3v2Tag(), so only the total differs from what the
            // file holds.
            taglib_tag_set_track_and_total(handle.tag(), 3, 14);
            QVERIFY(handle.save());
        }
        const QByteArray after = readFile(file);
        QCOMPARE(after.right(expected.size()).toHex(' '), expected.toHex(' '));
        QVERIFY(after.endsWith(stream() + expected));
        // The ID3v2 frame takes the new total, while the ID3v1 bytes checked above stay as they
        // were.
        QCOMPARE(ReadBack::read(file).textFrames.value("TRCK"), QStringLiteral("3/14"));
    }

    // A tag whose every field was emptied goes, as TagLib's own save drops it.
    void emptiedId3v1Goes()
    {
        // The ID3v1 tag holds a title and nothing else, so emptying the title leaves every field
        // empty.
        const QString file = fileWith(id3v2Tag(), Raw::id3v1("Kapitel 3", {}, {}, {}, {}));
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            taglib_tag_set_title(handle.tag(), "");
            QVERIFY(handle.save());
        }
        // Nothing may follow the audio. An ID3v1 tag left with empty fields would still add 128
        // bytes at the end.
        QVERIFY(readFile(file).endsWith(stream()));
    }
};

CORVELLA_TEST_CORE_MAIN(TestKeptTrailer)
#include "tst_kepttrailer.moc"
