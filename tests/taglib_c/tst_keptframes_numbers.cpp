// The numbers of a tag in the forms of each version: a track number beside its total, and a date
// set as a whole into the year, day and time frames of v2.2 and v2.3 or taken from the APE tag.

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

QByteArray trackId(int version)
{
    return version == 2 ? "TRK" : "TRCK";
}

} // namespace

void TestKeptFrames::trackTakesTheTotalGiven_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("before");
    QTest::addColumn<unsigned int>("track");
    QTest::addColumn<unsigned int>("total");
    QTest::addColumn<QString>("after");

    for (const int version : {2, 3, 4}) {
        QTest::addRow("v2.%d, beyond the old total", version)
            << version << QStringLiteral("1/3") << 11u << 14u << QStringLiteral("11/14");
        QTest::addRow("v2.%d, same number, total of the book", version)
            << version << QStringLiteral("3/3") << 3u << 14u << QStringLiteral("3/14");
    }
    QTest::newRow("zeros in front of both")
        << 4 << QStringLiteral("07/09") << 8u << 12u << QStringLiteral("08/12");
    QTest::newRow("bare number stays bare")
        << 4 << QStringLiteral("7") << 8u << 14u << QStringLiteral("8");
    QTest::newRow("no total given, old one holds")
        << 4 << QStringLiteral("7/30") << 8u << 0u << QStringLiteral("8/30");
    QTest::newRow("no total given, old one below the number")
        << 4 << QStringLiteral("1/3") << 11u << 0u << QStringLiteral("11");
    QTest::newRow("total given below the number")
        << 4 << QStringLiteral("1/3") << 11u << 10u << QStringLiteral("11");
    QTest::newRow("unchanged") << 3 << QStringLiteral("7/30") << 7u << 30u
                               << QStringLiteral("7/30");
    QTest::newRow("removed") << 4 << QStringLiteral("7/30") << 0u << 14u << QString();
}

// A renumbered book gives each track the book's total: a track number never stands above its
// total, and a frame that held a total holds one that is true for the book.
void TestKeptFrames::trackTakesTheTotalGiven()
{
    QFETCH(int, version);
    QFETCH(QString, before);
    QFETCH(unsigned int, track);
    QFETCH(unsigned int, total);
    QFETCH(QString, after);
    const QByteArray title = textFrame(version, version == 2 ? "TT2" : "TIT2", text("Kapitel"));
    const QByteArray tag = Raw::tag(version, title + textFrame(version, trackId(version), before));
    const QString file = fileWithTag(tag);
    const QByteArray original = readFile(file);
    {
        Handle handle(file);
        handle.writeBackAsRead();
        taglib_tag_set_track_and_total(handle.tag(), track, total);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    if (after == before)
        QVERIFY(readFile(file) == original);
    const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
    QCOMPARE(frames.value(0), title);
    QCOMPARE(frames.value(1),
             after.isEmpty() ? QByteArray() : textFrame(version, trackId(version), after));
    const ReadBack::FileTags read = ReadBack::read(file);
    QCOMPARE(read.track, track);
    Handle handle(file);
    QCOMPARE(handle.value("TRCK"), after);
    QCOMPARE(taglib_tag_track(handle.tag()), track);
}

void TestKeptFrames::apeTrackTakesTheTotalGiven_data()
{
    QTest::addColumn<QByteArray>("id3v2Track"); // the ID3v2 tag's track frame
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<unsigned int>("track");
    QTest::addColumn<unsigned int>("total");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("id3v2After");

    const QByteArray oneOfThree = textFrame(4, "TRCK", QStringLiteral("1/3"));
    QTest::newRow("total of the book") << oneOfThree << QByteArray("1/3") << 11u << 14u
                                       << QByteArray("11/14") << QStringLiteral("11/14");
    QTest::newRow("no total given")
        << oneOfThree << QByteArray("1/3") << 11u << 0u << QByteArray("11") << QStringLiteral("11");
    QTest::newRow("bare number") << textFrame(4, "TRCK", QStringLiteral("1")) << QByteArray("1")
                                 << 11u << 14u << QByteArray("11") << QStringLiteral("11");
    // TagLib reads no number from an encrypted frame: the number is the APE tag's, and the new
    // frame takes it with its total.
    QTest::newRow("unreadable ID3v2 frame, the number stays")
        << flagged(Raw::frame(4, "TRCK", QByteArray("\x81\x13\x57\x9B\xDF", 5)), 0, '\x04')
        << QByteArray("3/3") << 3u << 14u << QByteArray("3/14") << QStringLiteral("3/14");
    QTest::newRow("no ID3v2 track frame") << QByteArray() << QByteArray("7/9") << 8u << 0u
                                          << QByteArray("8/9") << QStringLiteral("8/9");
}

// The APE tag's track item takes the same total as the ID3v2 frame, under its own key; an ID3v2
// frame that cannot be read, or none, gives way to the number with the APE tag's total.
void TestKeptFrames::apeTrackTakesTheTotalGiven()
{
    QFETCH(QByteArray, id3v2Track);
    QFETCH(QByteArray, before);
    QFETCH(unsigned int, track);
    QFETCH(unsigned int, total);
    QFETCH(QByteArray, after);
    QFETCH(QString, id3v2After);
    const auto trailer = [](const QByteArray &number) {
        return Raw::apeTag({Raw::apeItem("Title", "Kapitel"), Raw::apeItem("Track", number)});
    };
    const QByteArray title = textFrame(4, "TIT2", text("Kapitel"));
    const QString file = fileWithTag(Raw::tag(4, title + id3v2Track), trailer(before));
    {
        Handle handle(file);
        QCOMPARE(taglib_tag_track(handle.tag()), before.split('/').first().toUInt());
        handle.writeBackAsRead();
        taglib_tag_set_track_and_total(handle.tag(), track, total);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const QByteArray saved = readFile(file);
    QCOMPARE(saved.right(trailer(after).size()), trailer(after));
    QCOMPARE(Raw::framesOf(Raw::tagOf(saved)),
             (QList<QByteArray>{title, textFrame(4, "TRCK", id3v2After)}));
    QCOMPARE(ReadBack::read(file).ape.track, track);
    QCOMPARE(ReadBack::read(file).track, track);
}

void TestKeptFrames::dateSetWhole_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("parts"); // the year, day and time frames' texts

    for (const int version : {2, 3}) {
        QTest::addRow("v2.%d, day and time", version)
            << version << QStringLiteral("2019-05-03T10:30")
            << QStringList{QStringLiteral("2019"), QStringLiteral("0305"), QStringLiteral("1030")};
        QTest::addRow("v2.%d, day", version)
            << version << QStringLiteral("2019-11-28")
            << QStringList{QStringLiteral("2019"), QStringLiteral("2811")};
        QTest::addRow("v2.%d, year", version)
            << version << QStringLiteral("2019") << QStringList{QStringLiteral("2019")};
    }
}

// A date set as a whole goes into the year, the day and month (day first) and the time of v2.2
// and v2.3, and reads back whole, as it was set.
void TestKeptFrames::dateSetWhole()
{
    QFETCH(int, version);
    QFETCH(QString, date);
    QFETCH(QStringList, parts);
    const bool v22 = version == 2;
    const QByteArray title = textFrame(version, v22 ? "TT2" : "TIT2", text("Kapitel"));
    const QString file =
        fileWithTag(Raw::tag(version, title + textFrame(version, v22 ? "TYE" : "TYER", "1888")));
    {
        Handle handle(file);
        handle.writeBackAsRead();
        handle.setValue("TDRC", date);
        QCOMPARE(handle.value("TDRC"), date);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
        QCOMPARE(handle.value("TDRC"), date);
    }
    const QList<const char *> ids = v22 ? QList<const char *>{"TYE", "TDA", "TIM"}
                                        : QList<const char *>{"TYER", "TDAT", "TIME"};
    QList<QByteArray> expected{title};
    for (int i = 0; i < parts.size(); ++i)
        expected.append(textFrame(version, ids.at(i), parts.at(i)));
    const QByteArray saved = Raw::tagOf(readFile(file));
    QCOMPARE(saved.at(3), char(version));
    QCOMPARE(Raw::framesOf(saved), expected);
    QCOMPARE(ReadBack::read(file).year, 2019u);
    Handle handle(file);
    QCOMPARE(handle.value("TDRC"), date);
    QCOMPARE(handle.value("TYER"), date);
    QCOMPARE(taglib_tag_year(handle.tag()), 2019u);
}

void TestKeptFrames::filledTrackAndDateKeepTheirForms_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("apeTrack");
    QTest::addColumn<QByteArray>("apeYear");
    QTest::addColumn<unsigned int>("track"); // set before the save; 0 sets the album artist
    QTest::addColumn<QString>("trackFrame");

    const struct
    {
        const char *name;
        QByteArray tag;
    } tags[] = {
        {"no ID3v2", {}},
        {"frameless v2.3", Raw::tag(3, {}, 64)},
        {"frameless v2.4", Raw::tag(4, {}, 64)},
        {"v2.3 of the author alone", Raw::tag(3, textFrame(3, "TPE1", text("Tschechow")), 20)},
        {"v2.4 of the author alone", Raw::tag(4, textFrame(4, "TPE1", text("Tschechow")), 20)},
    };
    for (const auto &tag : tags) {
        QTest::addRow("%s, 03/12 of a day", tag.name)
            << tag.tag << QByteArray("03/12") << QByteArray("1999-04-01") << 0u
            << QStringLiteral("03/12");
        QTest::addRow("%s, 7/9 of a day and time renumbered to 8", tag.name)
            << tag.tag << QByteArray("7/9") << QByteArray("1999-04-01T10:30") << 8u
            << QStringLiteral("8/9");
        QTest::addRow("%s, 03/12 of a month", tag.name)
            << tag.tag << QByteArray("03/12") << QByteArray("1999-04") << 0u
            << QStringLiteral("03/12");
    }
}

// An ID3v2 tag that takes the track and year the file shows from its APE tag takes them as that
// tag holds them: the track with the number of tracks, the year with its month, day and time.
void TestKeptFrames::filledTrackAndDateKeepTheirForms()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, apeTrack);
    QFETCH(QByteArray, apeYear);
    QFETCH(unsigned int, track);
    QFETCH(QString, trackFrame);
    const QString file = fileWithTag(
        tag, Raw::apeTag({Raw::apeItem("Title", "Kapitel"), Raw::apeItem("Track", apeTrack),
                          Raw::apeItem("Year", apeYear)}));
    {
        Handle handle(file);
        QCOMPARE(taglib_tag_year(handle.tag()), 1999u);
        handle.writeBackAsRead();
        if (track != 0)
            taglib_tag_set_track(handle.tag(), track);
        else
            handle.setValue("TPE2", text("Tschechow (Author),  (Narrator)"));
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const int version = tag.isEmpty() ? 4 : int(tag.at(3));
    const TagBytes::File saved = TagBytes::parse(readFile(file));
    QCOMPARE(saved.id3v2.version, version);
    QStringList numbers;
    for (const TagBytes::Frame &frame : saved.id3v2.frames) {
        if (frame.id == "TRCK" || frame.id == "TDRC" || frame.id == "TYER" || frame.id == "TDAT" ||
            frame.id == "TIME")
            numbers.append(QString::fromLatin1(frame.id) + QLatin1Char('=') +
                           TagBytes::texts(frame.data).join(QLatin1Char('|')));
    }
    numbers.sort();
    QStringList expected{QStringLiteral("TRCK=") + trackFrame};
    const QString date = QString::fromLatin1(apeYear);
    if (version == 4) {
        expected.append(QStringLiteral("TDRC=") + date);
    } else {
        // The day frame holds a day and month: a month alone has no place there.
        if (date.size() >= 10)
            expected.append(QStringLiteral("TDAT=") + date.mid(8, 2) + date.mid(5, 2));
        if (date.size() > 10)
            expected.append(QStringLiteral("TIME=") + date.mid(11, 2) + date.mid(14, 2));
        expected.append(QStringLiteral("TYER=1999"));
    }
    expected.sort();
    QCOMPARE(numbers, expected);
    const ReadBack::FileTags read = ReadBack::read(file);
    QCOMPARE(read.textFrames.value("TRCK"), trackFrame);
    QCOMPARE(read.track, track != 0 ? track : 3u);
    QCOMPARE(read.year, 1999u);
    QCOMPARE(read.ape.track, read.track);
}
