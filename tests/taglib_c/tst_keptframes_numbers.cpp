// The numbers of a tag in the forms of each version: a track number beside its total, and a date
// set as a whole into the year, day and time frames of v2.2 and v2.3.

#include "tst_keptframes.h"

#include "support/mp3synth.h"
#include "support/readback.h"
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

    const QByteArray oneOfThree = textFrame(4, "TRCK", QStringLiteral("1/3"));
    QTest::newRow("total of the book")
        << oneOfThree << QByteArray("1/3") << 11u << 14u << QByteArray("11/14");
    QTest::newRow("no total given")
        << oneOfThree << QByteArray("1/3") << 11u << 0u << QByteArray("11");
    QTest::newRow("bare number") << textFrame(4, "TRCK", QStringLiteral("1")) << QByteArray("1")
                                 << 11u << 14u << QByteArray("11");
    // TagLib reads no number from an encrypted frame: the number is the APE tag's.
    QTest::newRow("unreadable ID3v2 frame, the number stays")
        << flagged(Raw::frame(4, "TRCK", QByteArray("\x81\x13\x57\x9B\xDF", 5)), 0, '\x04')
        << QByteArray("3/3") << 3u << 14u << QByteArray("3/14");
}

// The APE tag's track item takes the same total as the ID3v2 frame, under its own key; an ID3v2
// frame that cannot be read gives way to the number.
void TestKeptFrames::apeTrackTakesTheTotalGiven()
{
    QFETCH(QByteArray, id3v2Track);
    QFETCH(QByteArray, before);
    QFETCH(unsigned int, track);
    QFETCH(unsigned int, total);
    QFETCH(QByteArray, after);
    const auto trailer = [](const QByteArray &number) {
        return Raw::apeTag({Raw::apeItem("Title", "Kapitel"), Raw::apeItem("Track", number)});
    };
    const QString file = fileWithTag(Raw::tag(4, id3v2Track), trailer(before));
    {
        Handle handle(file);
        QCOMPARE(taglib_tag_track(handle.tag()), before.split('/').first().toUInt());
        handle.writeBackAsRead();
        taglib_tag_set_track_and_total(handle.tag(), track, total);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const QByteArray saved = readFile(file);
    QCOMPARE(saved.right(trailer(after).size()), trailer(after));
    const QString id3v2After = QString::fromLatin1(after.split('/').first());
    QCOMPARE(Raw::framesOf(Raw::tagOf(saved)),
             QList<QByteArray>{textFrame(
                 4, "TRCK", id3v2Track.contains('/') ? QString::fromLatin1(after) : id3v2After)});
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
