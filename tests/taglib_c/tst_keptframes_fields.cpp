// The fields a save writes into every tag of a file: an ID3v2 tag a save writes holds all of them,
// and a changed year reaches every frame that holds one.

#include "tst_keptframes.h"

#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/tagbytes.h"
#include "support/testhelpers.h"
#include "taglib_c/tag_c.h"

#include <QTest>

using TestHelpers::readFile;
using namespace KeptFrames;

namespace Raw = Mp3Synth::Raw;

namespace {

// The fields of a file as a reader shows them.
struct Shown
{
    QString title;
    QString artist;
    QString album;
    QString comment;
    QString genre;
    unsigned int year = 0;
    QString track; // the track frame's text
};

const Shown kTrailing = {QStringLiteral("Kapitel 3"),  QStringLiteral("Tschechow"),
                         QStringLiteral("Die Steppe"), QStringLiteral("Ungekuerzt"),
                         QStringLiteral("Speech"),     1888,
                         QStringLiteral("3")};

const QString kLongTitle = QStringLiteral("Kapitel 3: Ein Titel weit über dreißig Bytes");

QByteArray id3v1Tag()
{
    return Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", "Ungekuerzt", 3, 101);
}

// Items in the spellings some writers use, the track with the number of tracks.
QByteArray apeTag(bool withHeader, const QString &title = kTrailing.title)
{
    return Raw::apeTag({Raw::apeItem("Title", title.toUtf8()), Raw::apeItem("Artist", "Tschechow"),
                        Raw::apeItem("Album", "Die Steppe"), Raw::apeItem("Year", "1888"),
                        Raw::apeItem("Track", "3/12"), Raw::apeItem("Genre", "Speech"),
                        Raw::apeItem("Comment", "Ungekuerzt")},
                       withHeader);
}

QString firstText(const TagBytes::Id3v2 &tag, const QByteArray &id)
{
    for (const TagBytes::Frame &frame : tag.frames) {
        if (frame.id == id)
            return TagBytes::texts(frame.data).value(0);
    }
    return QStringLiteral("<none>");
}

QString plainComment(const TagBytes::Id3v2 &tag)
{
    for (const TagBytes::Frame &frame : tag.frames) {
        const TagBytes::Comment comment = TagBytes::comment(frame.data);
        if (frame.id == "COMM" && comment.description.isEmpty())
            return comment.text.join(QLatin1Char(' '));
    }
    return QStringLiteral("<none>");
}

} // namespace

void TestKeptFrames::writtenTagHoldsEveryField_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("trailer");
    // As for change(), or none; the album artist is what the tag layer writes for a track nobody
    // edited.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("title"); // shown before the change
    QTest::addColumn<QString>("track");

    const struct
    {
        const char *name;
        QByteArray trailer;
        QString title;
        QString track;
    } trailers[] = {
        {"ID3v1", id3v1Tag(), kTrailing.title, kTrailing.track},
        {"APE", apeTag(true), kTrailing.title, QStringLiteral("3/12")},
        {"APE and ID3v1", apeTag(false, kLongTitle) + id3v1Tag(), kLongTitle,
         QStringLiteral("3/12")},
    };
    // Tags as some programs leave them: without frames, or with the author and album alone (and
    // an empty title).
    const auto partial = [](int version, bool emptyTitle) {
        const QByteArray title = emptyTitle ? textFrame(version, "TIT2", {}) : QByteArray();
        return Raw::tag(version,
                        title + textFrame(version, "TPE1", kTrailing.artist) +
                            textFrame(version, "TALB", kTrailing.album),
                        20);
    };
    const struct
    {
        const char *name;
        QByteArray tag;
    } tags[] = {
        {"no ID3v2", {}},
        {"frameless v2.3", Raw::tag(3, {}, 64)},
        {"frameless v2.4", Raw::tag(4, {}, 64)},
        {"partial v2.3", partial(3, false)},
        {"partial v2.4 with an empty title", partial(4, true)},
    };
    const QString changes[] = {QStringLiteral("TPE2=Tschechow (Author),  (Narrator)"),
                               QStringLiteral("title=Neuer Titel"), QStringLiteral("year=2020"),
                               QStringLiteral("TPE3=Eine Stimme"), QString()};
    for (const auto &tag : tags) {
        for (const auto &trailer : trailers) {
            for (const QString &change : changes) {
                QTest::addRow("%s, %s, %s", tag.name, trailer.name,
                              change.isEmpty() ? "untouched"
                                               : qPrintable(change.section(QLatin1Char('='), 0, 0)))
                    << tag.tag << trailer.trailer << change << trailer.title << trailer.track;
            }
        }
    }
}

// An ID3v2 tag that a save writes takes every field the file shows from its tags after the audio
// that it lacks: a file that had none gets it with the first field a save writes there, a tag
// without those fields with any change. Readers of that tag alone then show the same as the
// others. The tags after the audio keep their bytes, but for a changed field; a save that changes
// nothing writes nothing.
void TestKeptFrames::writtenTagHoldsEveryField()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, trailer);
    QFETCH(QString, change);
    QFETCH(QString, title);
    QFETCH(QString, track);
    const QString file = fileWithTag(tag, trailer);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        QCOMPARE(handle.title(), title);
        handle.writeBackAsRead();
        if (!change.isEmpty())
            ::change(handle, change);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    if (change.isEmpty()) {
        QVERIFY(readFile(file) == before);
        return;
    }
    Shown expected = kTrailing;
    expected.title = change.startsWith(QStringLiteral("title=")) ? change.mid(6) : title;
    expected.year = change.startsWith(QStringLiteral("year=")) ? change.mid(5).toUInt() : 1888;
    expected.track = track;

    const ReadBack::FileTags read = ReadBack::read(file);
    QVERIFY(read.valid);
    QCOMPARE(read.title, expected.title);
    QCOMPARE(read.artist, expected.artist);
    QCOMPARE(read.album, expected.album);
    QCOMPARE(read.comment, expected.comment);
    QCOMPARE(read.genre, expected.genre);
    QCOMPARE(read.year, expected.year);
    QCOMPARE(read.textFrames.value("TRCK"), expected.track);

    const QByteArray bytes = readFile(file);
    const TagBytes::File parsed = TagBytes::parse(bytes);
    QVERIFY(parsed.id3v2.present);
    const int version = tag.isEmpty() ? 4 : int(tag.at(3));
    QCOMPARE(parsed.id3v2.version, version);
    QCOMPARE(firstText(parsed.id3v2, "TIT2"), expected.title);
    QCOMPARE(firstText(parsed.id3v2, "TPE1"), expected.artist);
    QCOMPARE(firstText(parsed.id3v2, "TALB"), expected.album);
    QCOMPARE(firstText(parsed.id3v2, version == 3 ? "TYER" : "TDRC"),
             QString::number(expected.year));
    QCOMPARE(firstText(parsed.id3v2, "TRCK"), expected.track);
    QVERIFY(QStringList({QStringLiteral("Speech"), QStringLiteral("101"), QStringLiteral("(101)")})
                .contains(firstText(parsed.id3v2, "TCON")));
    QCOMPARE(plainComment(parsed.id3v2), expected.comment);
    if (!change.startsWith(QStringLiteral("title")) && !change.startsWith(QStringLiteral("year")))
        QVERIFY(bytes.endsWith(trailer));
}

namespace {

// Tags with the year 2004 in each frame that holds one (but the v2.4 tag of two years), as writers
// of each version leave them, with an APE and an ID3v1 tag after the audio that hold it too.
QByteArray yearTag(const QString &form)
{
    const auto frame = [](int version, const QByteArray &id, const char *text) {
        return Raw::frame(version, id, Raw::textBody({QString::fromLatin1(text)}));
    };
    if (form == QLatin1String("v2.2"))
        return Raw::tag(2, frame(2, "TT2", "Kapitel") + frame(2, "TYE", "2004"), 10);
    if (form == QLatin1String("v2.3"))
        return Raw::tag(3, frame(3, "TIT2", "Kapitel") + frame(3, "TYER", "2004"), 10);
    if (form == QLatin1String("v2.4"))
        return Raw::tag(4, frame(4, "TIT2", "Kapitel") + frame(4, "TDRC", "2004"), 10);
    if (form == QLatin1String("v2.4 holding TYER"))
        return Raw::tag(
            4, frame(4, "TIT2", "Kapitel") + frame(4, "TDRC", "2004") + frame(4, "TYER", "2004"),
            10);
    // Two years: readers of v2.4 take the recording time's, TDRC.
    if (form == QLatin1String("v2.4 holding TDRC 2001 and TYER 1999"))
        return Raw::tag(
            4, frame(4, "TIT2", "Kapitel") + frame(4, "TDRC", "2001") + frame(4, "TYER", "1999"),
            10);
    if (form == QLatin1String("v2.4 holding TYER alone"))
        return Raw::tag(4, frame(4, "TIT2", "Kapitel") + frame(4, "TYER", "2004"), 10);
    if (form == QLatin1String("v2.4 holding TYER twice"))
        return Raw::tag(4,
                        frame(4, "TIT2", "Kapitel") + frame(4, "TDRC", "2004") +
                            frame(4, "TYER", "2004") + frame(4, "TYER", "2004"),
                        10);
    if (form == QLatin1String("v2.4 holding TYER, TDAT and TIME"))
        return Raw::tag(4,
                        frame(4, "TIT2", "Kapitel") + frame(4, "TYER", "2004") +
                            frame(4, "TDAT", "0305") + frame(4, "TIME", "1030"),
                        10);
    if (form == QLatin1String("v2.3 of year, day and time"))
        return Raw::tag(3,
                        frame(3, "TIT2", "Kapitel") + frame(3, "TYER", "2004") +
                            frame(3, "TDAT", "0305") + frame(3, "TIME", "1030"),
                        10);
    // Encrypted: TagLib reads no year from it, and the year shown is the other tags'.
    if (form == QLatin1String("v2.3 encrypted TYER"))
        return Raw::tag(
            3,
            frame(3, "TIT2", "Kapitel") +
                flagged(Raw::frame(3, "TYER", QByteArray("\x80\x13\x57\x9B\xDF", 5)), 0, '\x40'),
            10);
    return {};
}

QByteArray yearTrailer()
{
    return Raw::apeTag({Raw::apeItem("Title", "Kapitel"), Raw::apeItem("Year", "2004")}, false) +
           Raw::id3v1("Kapitel", "Tschechow", {}, "2004", {}, 3, 101);
}

const QStringList kYearForms = {QStringLiteral("v2.2"),
                                QStringLiteral("v2.3"),
                                QStringLiteral("v2.4"),
                                QStringLiteral("v2.4 holding TYER"),
                                QStringLiteral("v2.4 holding TYER alone"),
                                QStringLiteral("v2.4 holding TYER twice"),
                                QStringLiteral("v2.4 holding TYER, TDAT and TIME"),
                                QStringLiteral("v2.3 of year, day and time"),
                                QStringLiteral("v2.3 encrypted TYER"),
                                QStringLiteral("no ID3v2")};

// The texts of every frame that holds a year, in every version's names.
QStringList yearFrameTexts(const TagBytes::Id3v2 &tag)
{
    QStringList texts;
    for (const TagBytes::Frame &frame : tag.frames) {
        if (frame.id == "TYE" || frame.id == "TYER" || frame.id == "TDRC")
            texts.append(QString::fromLatin1(frame.id) + QLatin1Char('=') +
                         TagBytes::texts(frame.data).join(QLatin1Char('|')));
    }
    return texts;
}

} // namespace

void TestKeptFrames::changedYearInEveryYearFrame_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<unsigned int>("year");

    for (const QString &form : kYearForms) {
        QTest::addRow("%s, 2021", qPrintable(form)) << form << 2021u;
        QTest::addRow("%s, cleared", qPrintable(form)) << form << 0u;
    }
}

// A changed year reaches every frame of each tag that holds a year and the tags after the audio,
// and the day and time of the old one go; a cleared one leaves none of them.
void TestKeptFrames::changedYearInEveryYearFrame()
{
    QFETCH(QString, form);
    QFETCH(unsigned int, year);
    const QByteArray tag = yearTag(form);
    const QString file = fileWithTag(tag, yearTrailer());
    {
        Handle handle(file);
        QCOMPARE(taglib_tag_year(handle.tag()), 2004u);
        handle.writeBackAsRead();
        taglib_tag_set_year(handle.tag(), year);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const TagBytes::File saved = TagBytes::parse(readFile(file));
    const QString text = year == 0 ? QString() : QString::number(year);
    const QStringList frames = yearFrameTexts(saved.id3v2);
    for (const QString &frame : frames)
        QVERIFY2(frame.endsWith(QLatin1Char('=') + text) && !text.isEmpty(),
                 qPrintable(frames.join(QStringLiteral(", "))));
    QCOMPARE(frames.isEmpty(), year == 0);
    // The day and time of the old year are none of the new one, nor of no year.
    for (const TagBytes::Frame &frame : saved.id3v2.frames)
        QVERIFY2(frame.id != "TDAT" && frame.id != "TIME" && frame.id != "TDA" && frame.id != "TIM",
                 frame.id.constData());
    if (saved.id3v2.present)
        QCOMPARE(saved.id3v2.version, tag.isEmpty() ? 4 : int(tag.at(3)));
    QCOMPARE(TagBytes::id3v1Text(saved.id3v1.year), text);
    QStringList apeYears;
    for (const TagBytes::ApeItem &item : saved.ape.items) {
        if (item.key.toUpper() == "YEAR")
            apeYears += TagBytes::apeTexts(item);
    }
    QCOMPARE(apeYears, year == 0 ? QStringList() : QStringList{text});

    const ReadBack::FileTags read = ReadBack::read(file);
    QCOMPARE(read.year, year);
    QCOMPARE(read.ape.year, year);
    QCOMPARE(read.id3v1.year, year);
    Handle handle(file);
    QCOMPARE(taglib_tag_year(handle.tag()), year);
}

void TestKeptFrames::unchangedYearKeepsItsDate_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("trailer");

    const auto date = [](int version, const QByteArray &id, const char *text) {
        return Raw::frame(version, id, Raw::textBody({QString::fromLatin1(text)}));
    };
    QTest::newRow("v2.4 full date")
        << Raw::tag(4, date(4, "TDRC", "2019-05-03T10:30"), 10) << QByteArray();
    QTest::newRow("v2.3 year, day and time")
        << Raw::tag(3, date(3, "TYER", "2019") + date(3, "TDAT", "0305") + date(3, "TIME", "1030"),
                    10)
        << QByteArray();
    QTest::newRow("APE full date")
        << QByteArray() << Raw::apeTag({Raw::apeItem("Year", "2019-05-03")}, false);
    QTest::newRow("v2.4 year of eight digits")
        << Raw::tag(4, date(4, "TDRC", "20190503"), 10) << QByteArray();
}

// The year the file shows, set again, keeps the date the file holds.
void TestKeptFrames::unchangedYearKeepsItsDate()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, trailer);
    const QString file = fileWithTag(tag, trailer);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QCOMPARE(taglib_tag_year(handle.tag()), 2019u);
        handle.writeBackAsRead();
        taglib_tag_set_year(handle.tag(), 2019);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    QVERIFY(readFile(file) == before);
}

void TestKeptFrames::heldYearIsNotFilled_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("trailer");
    QTest::addColumn<QString>("change"); // as for change(), or none
    QTest::addColumn<unsigned int>("shown");

    const struct
    {
        const char *name;
        QByteArray trailer;
    } trailers[] = {
        {"ID3v1 of 1888", Raw::id3v1("Kapitel", "Tschechow", {}, "1888", {}, 3, 101)},
        {"APE and ID3v1 of 1888",
         Raw::apeTag({Raw::apeItem("Artist", "Tschechow"), Raw::apeItem("Year", "1888")}, false) +
             Raw::id3v1("Kapitel", "Tschechow", {}, "1888", {}, 3, 101)},
    };
    // The year the program shows: that of the ID3v2 tag, but for an encrypted one, which it
    // cannot read.
    const struct
    {
        const char *form;
        unsigned int shown;
    } forms[] = {{"v2.2", 2004},
                 {"v2.3", 2004},
                 {"v2.3 of year, day and time", 2004},
                 {"v2.4", 2004},
                 {"v2.4 holding TYER alone", 2004},
                 {"v2.4 holding TDRC 2001 and TYER 1999", 2001},
                 {"v2.4 holding TYER, TDAT and TIME", 2004},
                 {"v2.3 encrypted TYER", 1888}};
    for (const auto &form : forms) {
        for (const auto &trailer : trailers) {
            for (const char *change : {"title=Neuer Titel", ""}) {
                QTest::addRow("%s, %s, %s", form.form, trailer.name,
                              *change ? "title" : "untouched")
                    << QString::fromLatin1(form.form) << trailer.trailer
                    << QString::fromLatin1(change) << form.shown;
            }
        }
    }
}

// A tag that holds a year in a frame of any form lacks none: a save that fills the fields the
// tag lacks from the tags after the audio adds no other year beside it, which readers of the tag
// would show. The year frames keep their bytes, and the program shows the tag's year.
void TestKeptFrames::heldYearIsNotFilled()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, trailer);
    QFETCH(QString, change);
    QFETCH(unsigned int, shown);
    const QByteArray tag = yearTag(form);
    const QString file = fileWithTag(tag, trailer);
    const QByteArray before = readFile(file);
    const ReadBack::FileTags readBefore = ReadBack::read(file);
    {
        Handle handle(file);
        QCOMPARE(taglib_tag_year(handle.tag()), shown);
        handle.writeBackAsRead();
        if (!change.isEmpty())
            ::change(handle, change);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const QByteArray after = readFile(file);
    if (change.isEmpty()) {
        QVERIFY(after == before);
        return;
    }
    const QByteArray savedTag = Raw::tagOf(after);
    QCOMPARE(savedTag.at(3), tag.at(3));
    // Every frame but the title is kept as it was, the day and time of the year included.
    const QList<QByteArray> replaced = framesBesides(tag, Raw::framesOf(savedTag));
    QCOMPARE(replaced.size(), 1);
    QVERIFY(replaced.first().startsWith(tag.at(3) == 2 ? "TT2" : "TIT2"));
    QCOMPARE(TagBytes::yearBytes(TagBytes::parse(after)),
             TagBytes::yearBytes(TagBytes::parse(before)));

    const ReadBack::FileTags read = ReadBack::read(file);
    QCOMPARE(read.title, QStringLiteral("Neuer Titel"));
    QCOMPARE(read.artist, QStringLiteral("Tschechow")); // the fields it lacked are filled
    QCOMPARE(read.year, readBefore.year);
    for (const char *id : {"TDRC", "TYER"})
        QCOMPARE(read.textFrames.value(id), readBefore.textFrames.value(id));
    Handle handle(file);
    QCOMPARE(taglib_tag_year(handle.tag()), shown);
}

void TestKeptFrames::yearOfMoreThanFourDigitsIsRefused_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<unsigned int>("year");
    QTest::addColumn<bool>("setBack"); // then set to the year read, before the save

    for (const QString &form : kYearForms) {
        QTest::addRow("%s, 12345", qPrintable(form)) << form << 12345u << false;
        QTest::addRow("%s, 20190501", qPrintable(form)) << form << 20190501u << false;
    }
    QTest::newRow("v2.4, 12345 set back") << QStringLiteral("v2.4") << 12345u << true;
}

// A year no tag holds is not written in any version: the save is refused and says which year;
// the file stays as it was.
void TestKeptFrames::yearOfMoreThanFourDigitsIsRefused()
{
    QFETCH(QString, form);
    QFETCH(unsigned int, year);
    QFETCH(bool, setBack);
    const QString file = fileWithTag(yearTag(form), yearTrailer());
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        handle.writeBackAsRead();
        taglib_tag_set_year(handle.tag(), year);
        if (setBack)
            taglib_tag_set_year(handle.tag(), 2004);
        QCOMPARE(handle.save(), setBack);
    }
    if (!setBack)
        QVERIFY2(lastMessage().contains(QString::number(year)), qPrintable(lastMessage()));
    QVERIFY(readFile(file) == before);
}
