// The tag layer over the real binding: the fields of a file whose tags after the audio hold what
// its ID3v2 tag lacks, and years no tag can hold, typed or stored.

#include "tst_model.h"

#include "model/audiofile.h"
#include "model/taglib.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/tagbytes.h"
#include "support/testhelpers.h"

#include <QtTest>

using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace Raw = Mp3Synth::Raw;

namespace {

QByteArray audio()
{
    Mp3Synth::Options options;
    options.seconds = 1;
    return Mp3Synth::mpegStream(options);
}

QByteArray id3v1Tag()
{
    return Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", "Ungekuerzt", 3, 101);
}

QByteArray apeTag(bool withHeader)
{
    return Raw::apeTag({Raw::apeItem("Title", "Kapitel 3"), Raw::apeItem("Artist", "Tschechow"),
                        Raw::apeItem("Album", "Die Steppe"), Raw::apeItem("Year", "1888"),
                        Raw::apeItem("Track", "3"), Raw::apeItem("Genre", "Speech")},
                       withHeader);
}

QStringList frameTexts(const TagBytes::Id3v2 &tag)
{
    QStringList texts;
    for (const TagBytes::Frame &frame : tag.frames) {
        if (frame.id.startsWith('T'))
            texts.append(QString::fromLatin1(frame.id) + QLatin1Char('=') +
                         TagBytes::texts(frame.data).join(QLatin1Char('|')));
    }
    return texts;
}

} // namespace

void TestModel::untouchedTrailingTagsReachFirstTag_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("trailer");

    const auto text = [](int version, const char *id, const char *value) {
        return Raw::frame(version, id, Raw::textBody({QString::fromLatin1(value)}));
    };
    const struct
    {
        const char *name;
        QByteArray tag;
    } tags[] = {
        {"no ID3v2", {}},
        {"frameless v2.3", Raw::tag(3, {}, 64)},
        // As some programs write it, with the other fields in the tags after the audio.
        {"v2.4 of title, author and album",
         Raw::tag(4,
                  text(4, "TIT2", "Kapitel 3") + text(4, "TPE1", "Tschechow") +
                      text(4, "TALB", "Die Steppe"),
                  20)},
    };
    for (const auto &tag : tags) {
        QTest::addRow("%s, ID3v1", tag.name) << tag.tag << id3v1Tag();
        QTest::addRow("%s, APE", tag.name) << tag.tag << apeTag(true);
        QTest::addRow("%s, APE and ID3v1", tag.name) << tag.tag << apeTag(false) + id3v1Tag();
    }
}

// A track read from a file whose ID3v2 tag, if any, lacks fields its tags after the audio hold,
// and saved as it was: the save writes the combined album artist into the ID3v2 tag, which shows
// every other field as well, so that readers of that tag alone show what the program shows.
void TestModel::untouchedTrailingTagsReachFirstTag()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, trailer);
    const QString path = tempPath(QStringLiteral("Kapitel 3.mp3"));
    QVERIFY(writeBytes(path, tag + audio() + trailer));
    const auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    QCOMPARE(track->Title(), QStringLiteral("Kapitel 3"));
    QVERIFY(TagLib().SaveTags(path, track, QString()));

    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.endsWith(audio() + trailer));
    const TagBytes::Id3v2 saved = TagBytes::parse(bytes).id3v2;
    QVERIFY(saved.present);
    QCOMPARE(saved.version, tag.isEmpty() ? 4 : int(tag.at(3)));
    QStringList frames = frameTexts(saved);
    frames.sort();
    QStringList expected = {QStringLiteral("TALB=Die Steppe"),
                            QStringLiteral("TCON=Speech"),
                            saved.version == 3 ? QStringLiteral("TYER=1888")
                                               : QStringLiteral("TDRC=1888"),
                            QStringLiteral("TIT2=Kapitel 3"),
                            QStringLiteral("TPE1=Tschechow"),
                            QStringLiteral("TPE2=Tschechow (Author),  (Narrator)"),
                            QStringLiteral("TRCK=3")};
    expected.sort();
    QCOMPARE(frames, expected);
    const ReadBack::FileTags read = ReadBack::read(path);
    QCOMPARE(read.title, track->Title());
    QCOMPARE(read.artist, track->Artist);
    QCOMPARE(read.album, track->Album);
    QCOMPARE(read.genre, track->Genre);
    QCOMPARE(qint64(read.year), track->Year);
    QCOMPARE(qint64(read.track), track->Track);
}

void TestModel::unwritableYearIsNotSaved_data()
{
    QTest::addColumn<int>("version"); // of the ID3v2 tag, 0 for none
    QTest::addColumn<qint64>("year");

    for (const int version : {0, 2, 3, 4}) {
        const QByteArray tag =
            version == 0 ? QByteArray("no ID3v2") : QByteArray("v2.") + QByteArray::number(version);
        for (const qint64 year : {qint64(-5), qint64(12345), qint64(20190501)})
            QTest::addRow("%s, %lld", tag.constData(), year) << version << year;
    }
}

// A year below 0 or of more than four digits is saved into no file, whatever its tags: the save
// fails and says which year, and the file stays as it was.
void TestModel::unwritableYearIsNotSaved()
{
    QFETCH(int, version);
    QFETCH(qint64, year);
    const QByteArray tag = version == 0
                               ? QByteArray()
                               : Raw::tag(version,
                                          Raw::frame(version, version == 2 ? "TYE" : "TYER",
                                                     Raw::textBody({QStringLiteral("2004")})),
                                          10);
    const QString path = tempPath(QStringLiteral("Kapitel 3.mp3"));
    QVERIFY(writeBytes(path, tag + audio() + id3v1Tag()));
    const QByteArray before = readFile(path);
    const auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    track->Year = year;
    TagLib tagLib;
    QVERIFY(!tagLib.SaveTags(path, track, QString()));
    QVERIFY2(tagLib.LastMessage().contains(QString::number(year)),
             qPrintable(tagLib.LastMessage()));
    QVERIFY(readFile(path) == before);
}

void TestModel::storedYearIsKept_data()
{
    QTest::addColumn<QByteArray>("tag");     // before the audio
    QTest::addColumn<QByteArray>("trailer"); // after it
    QTest::addColumn<qint64>("stored");      // the year the file shows
    QTest::addColumn<QString>("change");     // of the track before its save

    const QByteArray title = Raw::frame(4, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")}));
    const auto v24 = [&title](const QString &year) {
        return Raw::tag(4, title + Raw::frame(4, "TDRC", Raw::textBody({year})), 10);
    };
    const QByteArray v23 =
        Raw::tag(3,
                 Raw::frame(3, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")})) +
                     Raw::frame(3, "TYER", Raw::textBody({QStringLiteral("-5")})),
                 10);
    const QByteArray noYear = Raw::tag(4, title, 10);
    const QByteArray ape =
        Raw::apeTag({Raw::apeItem("Title", "Kapitel 3"), Raw::apeItem("Year", "12345")}, true);
    const QByteArray v1 = Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "", {}, 3);
    const struct
    {
        const char *name;
        QByteArray tag;
        QByteArray trailer;
        qint64 stored;
    } files[] = {{"v2.4 TDRC -5", v24(QStringLiteral("-5")), v1, -5},
                 {"v2.3 TYER -5", v23, v1, -5},
                 {"v2.4 TDRC -5 and APE Year 12345", v24(QStringLiteral("-5")), ape + v1, -5},
                 {"APE Year 12345", noYear, ape + v1, 12345},
                 {"APE Year 12345 alone", QByteArray(), ape, 12345}};
    for (const auto &file : files) {
        for (const char *change : {"nothing", "title", "year 2021"}) {
            QTest::addRow("%s, %s changed", file.name, change)
                << file.tag << file.trailer << file.stored << QString::fromLatin1(change);
        }
    }
}

// A year the file holds that no tag could take as a new one (below 0, more than four digits) is
// read as it stands, never as the wrapped unsigned number, and a save that leaves it unchanged
// writes nothing for it; changed into a year a tag holds, it is saved.
void TestModel::storedYearIsKept()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, trailer);
    QFETCH(qint64, stored);
    QFETCH(QString, change);
    const QString path = tempPath(QStringLiteral("Kapitel 3.mp3"));
    QVERIFY(writeBytes(path, tag + audio() + trailer));
    const QList<QByteArray> before = TagBytes::yearBytes(TagBytes::parse(readFile(path)));

    const auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    QCOMPARE(track->Year, stored);
    QCOMPARE(track->yearAsRead(), stored);
    if (change == QLatin1String("title"))
        track->SetTitle(QStringLiteral("Erstes Kapitel"));
    else if (change == QLatin1String("year 2021"))
        track->Year = 2021;
    TagLib tagLib;
    QVERIFY2(tagLib.SaveTags(path, track, QString()), qPrintable(tagLib.LastMessage()));

    const QByteArray saved = readFile(path);
    const auto reread = TagLib().ReadTags(path);
    QVERIFY(reread);
    QCOMPARE(reread->Title(), track->Title());
    if (change == QLatin1String("year 2021")) {
        QCOMPARE(reread->Year, qint64(2021));
        QCOMPARE(qint64(ReadBack::read(path).year), qint64(2021));
        QCOMPARE(track->yearAsRead(), qint64(2021));
        return;
    }
    QCOMPARE(TagBytes::yearBytes(TagBytes::parse(saved)), before);
    QCOMPARE(reread->Year, stored);
}
