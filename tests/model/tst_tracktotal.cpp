// The total beside a track number after a renumbering: what the tag layer hands the binding, and
// what the files hold once the book is saved.

#include "tst_model.h"

#include "model/audiofile.h"
#include "model/book.h"
#include "model/taglib.h"
#include "support/mp3synth.h"
#include "support/readback.h"

#include <QtTest>

namespace {

const QString kFake = QStringLiteral("fake_tag_c");

QStringList trackCalls()
{
    const auto calls = libraryCall<const char *(*)()>(buildLibrary(kFake), "fake_calls");
    QStringList found;
    for (const QString &call : QString::fromUtf8(calls ? calls() : "").split(QLatin1Char('\n'))) {
        if (call.startsWith(QStringLiteral("taglib_tag_set_track")))
            found << call;
    }
    return found;
}

} // namespace

void TestModel::renumberedBookTakesItsTotal_data()
{
    QTest::addColumn<QStringList>("before"); // the track frames of the files, in the book's order
    QTest::addColumn<qint64>("first");
    QTest::addColumn<QStringList>("after");

    // Two discs joined into one book.
    QTest::newRow("two discs") << QStringList{"1/3", "2/3", "3/3", "1/2", "2/2"} << qint64(1)
                               << QStringList{"1/5", "2/5", "3/5", "4/5", "5/5"};
    QTest::newRow("from 11, totals of their own form")
        << QStringList{"1/3", "02/03", "3"} << qint64(11) << QStringList{"11/13", "12/13", "13"};
    // The numbers stay, the totals did not hold for the book.
    QTest::newRow("same numbers") << QStringList{"1/2", "2/2", "3/3"} << qint64(1)
                                  << QStringList{"1/3", "2/3", "3/3"};
}

// After a renumbering every file that had a total carries the book's, and no number stands above
// its total.
void TestModel::renumberedBookTakesItsTotal()
{
    QFETCH(QStringList, before);
    QFETCH(qint64, first);
    QFETCH(QStringList, after);
    Book book;
    Book::Tracks tracks;
    for (int i = 0; i < before.size(); ++i) {
        const QString path = tempPath(QStringLiteral("%1.mp3").arg(i + 1));
        Mp3Synth::Options options;
        options.seconds = 0.2;
        options.id3v2 = Mp3Synth::Tags();
        options.id3v2->title = QStringLiteral("Kapitel %1").arg(i + 1);
        options.id3v2->textFrames.insert("TRCK", before.at(i));
        QVERIFY(Mp3Synth::writeFile(path, options));
        const std::shared_ptr<AudioFile> track = TagLib().ReadTags(path);
        QVERIFY(track);
        tracks.append(track);
    }
    book.setTracks(tracks);
    book.finishLoad();
    book.renumber(first);

    for (int i = 0; i < tracks.size(); ++i) {
        const std::shared_ptr<AudioFile> &track = tracks.at(i);
        QVERIFY(TagLib().SaveTags(track->File, track, QString()));
        const ReadBack::FileTags saved = ReadBack::read(track->File);
        QCOMPARE(saved.textFrames.value("TRCK"), after.at(i));
        QCOMPARE(saved.track, unsigned(first + i));
    }
}

// A renumbered track gives the binding its number with the book's total; any other its number
// alone.
void TestModel::fakeSaveGivesTheTrackTotal()
{
    useFake(kFake);
    auto track = std::make_shared<AudioFile>();
    track->Track = 7;
    track->TrackNumberDigits = 12;
    QVERIFY(TagLib().SaveTags(tempPath(QStringLiteral("7.mp3")), track, QString()));
    QCOMPARE(trackCalls(), QStringList{QStringLiteral("taglib_tag_set_track 7")});

    useFake(kFake);
    Book book;
    book.setTracks({std::make_shared<AudioFile>(), track});
    book.renumber(11);
    QCOMPARE(track->trackTotal(), qint64(12));
    QVERIFY(TagLib().SaveTags(tempPath(QStringLiteral("12.mp3")), track, QString()));
    QCOMPARE(trackCalls(), QStringList{QStringLiteral("taglib_tag_set_track_and_total 12 12")});
}
