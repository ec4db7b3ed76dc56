/*
 * Tests the tag layer against a library that the tests build (kFake, kPartialFake), which answers
 * each binding call with set values and writes one text line per call with its arguments. useFake
 * points TagLib at that library and clears its record, so it comes before every read or save a
 * test checks, and again between two checked operations. Each test then compares the recorded
 * calls in order, the fields or log lines that resulted, and fakeOpenHandles, which must be zero
 * once the tag layer returns, whether the operation succeeded, failed or threw.
 */
#include "tst_model.h"

#include "foundation/config.h"
#include "model/audiofile.h"
#include "model/functionnotfoundexception.h"
#include "model/taglib.h"
#include "support/mp3synth.h"
#include "support/testhelpers.h"

#include <QFile>
#include <QtTest>

namespace {

// Both names go through buildLibrary; the partial build lacks taglib_tag_value, so ReadTags throws
// once it asks for a frame.
const QString kFake = QStringLiteral("fake_tag_c");
const QString kPartialFake = QStringLiteral("fake_tag_c_partial");
// Umlaut, en dash and CJK characters check that the path reaches the binding unchanged, since the
// recorded lines carry it and are compared as text.
const QString kPath = QStringLiteral("/Bücher/01 – 朗読.mp3");

// Resolves one exported function from the built library by name; fakeCalls and fakeOpenHandles
// test the result before calling, the other callers call it directly.
template <typename Function>
Function fake(const char *name, const QString &library = kFake)
{
    return libraryCall<Function>(buildLibrary(library), name);
}

QStringList fakeCalls(const QString &library = kFake)
{
    // The record comes back as one newline-separated string; if fake_calls cannot be resolved the
    // single "<no fake>" entry makes the list comparison fail with readable output instead of
    // crashing.
    const auto calls = fake<const char *(*)()>("fake_calls", library);
    return calls ? QString::fromUtf8(calls()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                 : QStringList{QStringLiteral("<no fake>")};
}

int fakeOpenHandles(const QString &library = kFake)
{
    // -1 when the counter is missing, so every comparison with 0 fails rather than passing by
    // default.
    const auto open = fake<int (*)()>("fake_open_handles", library);
    return open ? open() : -1;
}

// The exact call sequence of a successful ReadTags: the last message is asked right after opening,
// the standard fields come between TPE2/TPE3 and the numeric properties, and pictures are listed
// by path only after the handle is freed.
QStringList readCalls(const QString &path)
{
    QStringList calls{QStringLiteral("taglib_set_strings_unicode 1"),
                      QStringLiteral("taglib_file_new ") + path,
                      QStringLiteral("taglib_last_message"),
                      QStringLiteral("taglib_file_is_valid"),
                      QStringLiteral("taglib_file_tag"),
                      QStringLiteral("taglib_file_audioproperties"),
                      QStringLiteral("taglib_tag_album"),
                      QStringLiteral("taglib_tag_value TPE2"),
                      QStringLiteral("taglib_tag_value TPE3"),
                      QStringLiteral("taglib_tag_artist"),
                      QStringLiteral("taglib_tag_comment"),
                      QStringLiteral("taglib_tag_genre"),
                      QStringLiteral("taglib_tag_title"),
                      QStringLiteral("taglib_tag_track"),
                      QStringLiteral("taglib_tag_year"),
                      QStringLiteral("taglib_audioproperties_length"),
                      QStringLiteral("taglib_audioproperties_bitrate"),
                      QStringLiteral("taglib_audioproperties_samplerate"),
                      QStringLiteral("taglib_audioproperties_channels")};
    // TPE3 is asked a second time here; the read test expects its value both as Narrator and as
    // Conductor.
    for (const char *frame : {"TPUB", "TIT3", "POPM", "TCOM", "TPE3", "TCOP", "TMED"})
        calls << QStringLiteral("taglib_tag_value ") + QLatin1String(frame);
    calls << QStringLiteral("taglib_tag_free_strings") << QStringLiteral("taglib_file_free")
          << QStringLiteral("taglib_list_pictures ") + path
          << QStringLiteral("taglib_last_message");
    return calls;
}

// A track whose fields all differ, so each set call in the save sequence can be told apart; the
// mask with TrackNumberDigits 10 turns track 7 and "Intro" into the written title "07 - Intro".
std::shared_ptr<AudioFile> savedTrack()
{
    auto track = std::make_shared<AudioFile>();
    track->SetTitle(QStringLiteral("Intro"));
    track->TitleMask = QStringLiteral("{track} - {title}");
    track->Track = 7;
    track->TrackNumberDigits = 10;
    track->Artist = QStringLiteral("Jane");
    track->Album = QStringLiteral("Buch ä");
    track->Comment = QStringLiteral("C");
    track->Genre = QStringLiteral("G");
    track->Year = 2019;
    track->Publisher = QStringLiteral("P");
    track->Reading = QStringLiteral("R");
    track->MediaType = QStringLiteral("M");
    return track;
}

} // namespace

// Sets the library path before resetting, so the library that TagLib loads is the one whose record
// was cleared; a missing reset function fails with the built path in the message.
void TestModel::useFake(const QString &library)
{
    TagLib::setLibraryPath(buildLibrary(library));
    const auto reset = fake<void (*)()>("fake_reset", library);
    QVERIFY2(reset, qPrintable(buildLibrary(library)));
    reset();
}

// The library answers each standard text field with its own function name and each frame with
// "<frame> value", so every field shows which call filled it.
void TestModel::fakeReadCallOrder()
{
    useFake(kFake);
    const auto read = TagLib().ReadTags(kPath);
    QVERIFY(read);
    QCOMPARE(fakeCalls(), readCalls(kPath));
    QCOMPARE(fakeOpenHandles(), 0);

    QCOMPARE(read->Album, QStringLiteral("taglib_tag_album"));
    QCOMPARE(read->AlbumArtist, QStringLiteral("TPE2 value"));
    QCOMPARE(read->Narrator, QStringLiteral("TPE3 value"));
    QCOMPARE(read->Conductor, QStringLiteral("TPE3 value"));
    QCOMPARE(read->Artist, QStringLiteral("taglib_tag_artist"));
    QCOMPARE(read->Comment, QStringLiteral("taglib_tag_comment"));
    QCOMPARE(read->Genre, QStringLiteral("taglib_tag_genre"));
    QCOMPARE(read->Title(), QStringLiteral("taglib_tag_title"));
    QCOMPARE(read->Track, qint64(7));
    QCOMPARE(read->Year, qint64(2019));
    // 61 s, 64 kb/s, 44100 Hz and 2 channels are the numbers the library returns from the audio
    // property calls, taken over unchanged.
    QCOMPARE(read->LengthSec, qint64(61));
    QCOMPARE(read->BitRateKbSec, qint64(64));
    QCOMPARE(read->SampleRateHz, qint64(44100));
    QCOMPARE(read->Channels, qint64(2));
    QCOMPARE(read->Publisher, QStringLiteral("TPUB value"));
    QCOMPARE(read->Reading, QStringLiteral("TIT3 value"));
    QCOMPARE(read->Popularimeter, QStringLiteral("POPM value"));
    QCOMPARE(read->Composer, QStringLiteral("TCOM value"));
    QCOMPARE(read->CopyRight, QStringLiteral("TCOP value"));
    QCOMPARE(read->MediaType, QStringLiteral("TMED value"));
    QCOMPARE(read->File, kPath);
    // No picture list was set after the reset, so no cover is read.
    QVERIFY(read->FirstCoverImage().isNull());
}

// The two settings each add one frame after TMED: the combined author/narrator text in TPE2, the
// artist in TCOM.
void TestModel::fakeSaveCallOrder_data()
{
    QTest::addColumn<bool>("combined");
    QTest::addColumn<bool>("composer");
    QTest::addColumn<QStringList>("frames");
    // With an empty narrator the combined text still has both parts, which leaves two spaces after
    // the comma.
    const QString tpe2 = QStringLiteral("taglib_tag_set_tag_value TPE2 Jane (Author),  (Narrator)");
    const QString tcom = QStringLiteral("taglib_tag_set_tag_value TCOM Jane");
    QTest::newRow("neither") << false << false << QStringList{};
    QTest::newRow("combined") << true << false << QStringList{tpe2};
    QTest::newRow("composer") << false << true << QStringList{tcom};
    QTest::newRow("both") << true << true << QStringList{tpe2, tcom};
}

// Pins the whole save sequence: tag fields in a fixed order, the configured frames, then one save,
// freeing strings and handle, and finally the last message.
void TestModel::fakeSaveCallOrder()
{
    QFETCH(bool, combined);
    QFETCH(bool, composer);
    QFETCH(QStringList, frames);
    Config::SetWriteCombinedAuthorNarrator(combined);
    Config::SetWriteComposer(composer);
    useFake(kFake);

    LogCapture log;
    auto track = savedTrack();
    QVERIFY(TagLib().SaveTags(kPath, track, QString()));
    QStringList expected{
        QStringLiteral("taglib_set_strings_unicode 1"), QStringLiteral("taglib_file_new ") + kPath,
        QStringLiteral("taglib_file_is_valid"), QStringLiteral("taglib_file_tag"),
        QStringLiteral("taglib_tag_set_title 07 - Intro"),
        QStringLiteral("taglib_tag_set_artist Jane"), QStringLiteral("taglib_tag_set_album Buch ä"),
        QStringLiteral("taglib_tag_set_comment C"), QStringLiteral("taglib_tag_set_genre G"),
        QStringLiteral("taglib_tag_set_year 2019"), QStringLiteral("taglib_tag_set_track 7"),
        // An empty narrator is written all the same.
        QStringLiteral("taglib_tag_set_tag_value TPE3 "),
        QStringLiteral("taglib_tag_set_tag_value TPUB P"),
        QStringLiteral("taglib_tag_set_tag_value TIT3 R"),
        QStringLiteral("taglib_tag_set_tag_value TMED M")};
    // The configured frames go after the fixed ones and before taglib_file_save, so they are part
    // of the same save.
    expected << frames;
    // Without a cover file the file's picture is left alone: no placeholder goes in.
    expected << QStringLiteral("taglib_file_save") << QStringLiteral("taglib_tag_free_strings")
             << QStringLiteral("taglib_file_free") << QStringLiteral("taglib_last_message");
    QCOMPARE(fakeCalls(), expected);
    QCOMPARE(fakeOpenHandles(), 0);

    // The log must hold exactly these four lines in this order, including the library file name
    // TagLib_New reports.
    const QString kEncoding = QStringLiteral("INFO|GetEncodedFilename|Encoding: UTF-8");
    const QStringList entries{
        kEncoding, QStringLiteral("INFO|TagLib.SaveTags|Start writing tags to '%1'").arg(kPath),
        QStringLiteral("INFO|TagLib_New|TagLib_New Start, TagLibDylibFilename = "
                       "@executable_path/../Frameworks/libtag_c.dylib"),
        QStringLiteral("INFO|TagLib.SaveTags|Last message: ")};
    QCOMPARE(log.entries(), entries);
}

// The picture list is "index:size" pairs; zero, one, oversized, negative, non-numeric and
// colon-less entries are each skipped without ending the parse of the rest.
void TestModel::fakePictureSizeBounds()
{
    useFake(kFake);
    const QString list = QStringLiteral("0:0,1:1,2:99999999,4:2,5:99999998,6:abc,7,8:-5");
    fake<void (*)(const char *)>("fake_set_picture_list")(list.toUtf8().constData());
    LogCapture log;
    const auto read = TagLib().ReadTags(kPath);
    QVERIFY(read);
    QVERIFY(read->FirstCoverImage().isNull());

    QStringList reads;
    for (const QString &call : fakeCalls()) {
        if (call.startsWith(QStringLiteral("taglib_read_picture")))
            reads << call;
    }
    // The buffer is as large as the listed size, and only sizes 2 to 99,999,998 are read.
    const QStringList expected{QStringLiteral("taglib_read_picture %1 4 2").arg(kPath),
                               QStringLiteral("taglib_read_picture %1 5 99999998").arg(kPath)};
    // Neither of the two reads yields a decodable image, so the cover stays null although two
    // reads were made.
    QCOMPARE(reads, expected);
    QVERIFY(log.contains(
        QStringLiteral("INFO|TagLib.GetFirstPicture|Picture-Info for '%1': %2").arg(kPath, list)));
}

// Pictures are registered by index with their bytes; the list then decides which indexes exist, in
// which order, and at what listed size.
void TestModel::fakePictureChoiceAndUndecodable()
{
    useFake(kFake);
    const auto setPicture = fake<void (*)(int, const char *, long long)>("fake_set_picture");
    const auto setList = fake<void (*)(const char *)>("fake_set_picture_list");
    const QByteArray blue = Mp3Synth::makeJpeg(QSize(8, 8), QColor(0, 0, 255));
    const QByteArray yellow = Mp3Synth::makeJpeg(QSize(9, 9), QColor(255, 255, 0));
    const QByteArray broken("\xFF\xD8 no picture after all");
    setPicture(4, blue.constData(), blue.size());
    setPicture(6, yellow.constData(), yellow.size());
    setPicture(9, broken.constData(), broken.size());

    // Neither a front cover nor "other": the first in list order; undecodable bytes count as
    // no picture.
    setList(QStringLiteral("9:%1,6:%2,4:%3")
                .arg(broken.size())
                .arg(yellow.size())
                .arg(blue.size())
                .toUtf8()
                .constData());
    // Index 9 is listed first but does not decode, so the next entry, the 9×9 yellow one at index
    // 6, becomes the cover.
    auto read = TagLib().ReadTags(kPath);
    QVERIFY(read);
    QCOMPARE(read->FirstCoverImage().size(), QSize(9, 9));

    // Here the blue picture at index 4 comes first and wins, so the choice follows list order, not
    // index value.
    setList(QStringLiteral("4:%1,6:%2").arg(blue.size()).arg(yellow.size()).toUtf8().constData());
    read = TagLib().ReadTags(kPath);
    QVERIFY(read);
    QCOMPARE(read->FirstCoverImage().size(), QSize(8, 8));

    // A picture shorter than listed is taken at the length the binding gives.
    setList(QStringLiteral("4:%1").arg(blue.size() + 1000).toUtf8().constData());
    read = TagLib().ReadTags(kPath);
    QVERIFY(read);
    QCOMPARE(read->FirstCoverImage().size(), QSize(8, 8));

    // Only the undecodable picture is listed, at a size larger than its bytes.
    setList("9:40");
    read = TagLib().ReadTags(kPath);
    QVERIFY(read);
    QVERIFY(read->FirstCoverImage().isNull());
    // Alone, it is still the track's cover, kept as its bytes.
    QVERIFY(read->HasCoverImage());
    QCOMPARE(read->firstCoverBytes(), broken);
}

// Both rows make the picture write fail, once while adding a cover and once while removing it.
void TestModel::fakeCoverWriteFails_data()
{
    QTest::addColumn<bool>("removing"); // the user removed the cover, else a cover file is given
    QTest::newRow("a new cover") << false;
    QTest::newRow("a removed cover") << true;
}

// A picture write result of -1 and a set last message make the cover step fail; SaveTags must
// return false, copy the binding's message into the track's Error, and log exactly one ERROR line
// naming the path.
void TestModel::fakeCoverWriteFails()
{
    QFETCH(bool, removing);
    useFake(kFake);
    fake<void (*)(long long)>("fake_set_write_picture_result")(-1);
    fake<void (*)(const char *)>("fake_set_last_message")("Datenträger voll");
    auto track = savedTrack();
    QString cover;
    if (removing) {
        track->removeFirstCoverImage();
    } else {
        cover = tempPath(QStringLiteral("cover.jpg"));
        QVERIFY(TestHelpers::writeBytes(cover, Mp3Synth::makeJpeg(QSize(8, 8))));
    }
    LogCapture log;
    QVERIFY(!TagLib().SaveTags(kPath, track, cover));
    QCOMPARE(track->Error, QStringLiteral("Datenträger voll"));
    QCOMPARE(log.withLevel(QStringLiteral("ERROR")),
             QStringList{QStringLiteral("ERROR|TagLib.SaveTags|Cannot save cover-image to "
                                        "'%1': Datenträger voll")
                             .arg(kPath)});
    // Without the cover the tags are not written either.
    const QStringList calls = fakeCalls();
    QVERIFY(!calls.contains(QStringLiteral("taglib_file_save")));
    // After the failure the handle is still freed, and freeing it is the last call made.
    QCOMPARE(calls.last(), QStringLiteral("taglib_file_free"));
    QCOMPARE(fakeOpenHandles(), 0);
    // A removal names no image file; a cover goes in under the type its bytes are.
    QVERIFY(calls.contains(QStringLiteral("taglib_file_set_picture ") +
                           (removing ? QStringLiteral("3 ") : QStringLiteral("3 image/jpeg"))));
    // The library records a null image path as "<null>", so a removal passes no path at all rather
    // than an empty one.
    QCOMPARE(QString::fromUtf8(fake<const char *(*)()>("fake_last_image_path")()),
             removing ? QStringLiteral("<null>") : cover);
}

// Both rows must lead to exactly one picture call and one save.
void TestModel::fakeCoverGoesIntoTheTagSave_data()
{
    QTest::addColumn<bool>("removing"); // the user removed the cover, else a cover file is given
    QTest::newRow("a new cover") << false;
    QTest::newRow("a removed cover") << true;
}

// The cover is given to the open file before its one save: tags and cover reach the disk in one
// new file, never in two.
void TestModel::fakeCoverGoesIntoTheTagSave()
{
    QFETCH(bool, removing);
    useFake(kFake);
    auto track = savedTrack();
    QString cover;
    QByteArray image;
    if (removing) {
        track->removeFirstCoverImage();
    } else {
        cover = tempPath(QStringLiteral("cover.jpg"));
        image = Mp3Synth::makeJpeg(QSize(8, 8));
        QVERIFY(TestHelpers::writeBytes(cover, image));
    }
    QVERIFY(TagLib().SaveTags(kPath, track, cover));
    QVERIFY(track->Error.isEmpty());
    const QStringList calls = fakeCalls();
    const QString setPicture = QStringLiteral("taglib_file_set_picture ") +
                               (removing ? QStringLiteral("3 ") : QStringLiteral("3 image/jpeg"));
    QCOMPARE(calls.count(setPicture), 1);
    QCOMPARE(calls.count(QStringLiteral("taglib_file_save")), 1);
    // Order checked: the tag handle is fetched, then the picture is set, then the file is saved
    // once, then freed.
    QVERIFY(calls.indexOf(QStringLiteral("taglib_file_tag")) < calls.indexOf(setPicture));
    QVERIFY(calls.indexOf(setPicture) < calls.indexOf(QStringLiteral("taglib_file_save")));
    QVERIFY(calls.indexOf(QStringLiteral("taglib_file_save")) <
            calls.indexOf(QStringLiteral("taglib_file_free")));
    // No separate picture write after the tag save, which would rewrite the file a second time.
    QVERIFY(!calls.join(QLatin1Char('\n')).contains(QStringLiteral("taglib_write_picture")));
    const char *bytes = nullptr;
    // fake_last_image points bytes at what the library received and returns its length; for a
    // removal that is empty and equals the empty image.
    const long long size = fake<long long (*)(const char **)>("fake_last_image")(&bytes);
    QCOMPARE(QByteArray(bytes, qsizetype(size)), image);
    QCOMPARE(fakeOpenHandles(), 0);
}

// A save result of 0 makes SaveTags return false and log the binding's message as the reason.
void TestModel::fakeTagSaveFails()
{
    useFake(kFake);
    fake<void (*)(int)>("fake_set_save_result")(0);
    fake<void (*)(const char *)>("fake_set_last_message")("Keine Schreibrechte");
    LogCapture log;
    QVERIFY(!TagLib().SaveTags(kPath, savedTrack(), QString()));
    QCOMPARE(log.withLevel(QStringLiteral("ERROR")),
             QStringList{QStringLiteral("ERROR|TagLib.SaveTags|Cannot save tags to '%1': Keine "
                                        "Schreibrechte")
                             .arg(kPath)});
    const QStringList calls = fakeCalls();
    // The message is fetched before strings and handle are freed, and these three calls end the
    // sequence, so nothing follows the failed save.
    QCOMPARE(calls.mid(calls.size() - 3), (QStringList{QStringLiteral("taglib_last_message"),
                                                       QStringLiteral("taglib_tag_free_strings"),
                                                       QStringLiteral("taglib_file_free")}));
    QVERIFY(!calls.join(QLatin1Char('\n')).contains(QStringLiteral("taglib_write_picture")));
    QCOMPARE(fakeOpenHandles(), 0);
}

// An invalid file makes ReadTags return nothing and SaveTags return false, yet both free the
// handle; the read asks for the last message twice, once after opening and once after the validity
// check.
void TestModel::fakeInvalidFileReleasesHandle()
{
    useFake(kFake);
    fake<void (*)(int)>("fake_set_valid")(0);
    QVERIFY(!TagLib().ReadTags(kPath));
    const QStringList expected{QStringLiteral("taglib_set_strings_unicode 1"),
                               QStringLiteral("taglib_file_new ") + kPath,
                               QStringLiteral("taglib_last_message"),
                               QStringLiteral("taglib_file_is_valid"),
                               QStringLiteral("taglib_last_message"),
                               QStringLiteral("taglib_tag_free_strings"),
                               QStringLiteral("taglib_file_free")};
    QCOMPARE(fakeCalls(), expected);
    QCOMPARE(fakeOpenHandles(), 0);

    // A second reset clears the record and the valid setting, which is then set to 0 again for the
    // save.
    useFake(kFake);
    fake<void (*)(int)>("fake_set_valid")(0);
    QVERIFY(!TagLib().SaveTags(kPath, savedTrack(), QString()));
    // The binding's reason is taken for the caller before the handle goes.
    const QStringList saveExpected{
        QStringLiteral("taglib_set_strings_unicode 1"), QStringLiteral("taglib_file_new ") + kPath,
        QStringLiteral("taglib_file_is_valid"),         QStringLiteral("taglib_last_message"),
        QStringLiteral("taglib_tag_free_strings"),      QStringLiteral("taglib_file_free")};
    QCOMPARE(fakeCalls(), saveExpected);
    QCOMPARE(fakeOpenHandles(), 0);
}

// The missing taglib_tag_value surfaces as an exception naming the function and the library path,
// and it leaves ReadTags only after strings and handle are freed.
void TestModel::fakeMissingFunctionReleasesHandle()
{
    useFake(kPartialFake);
    try {
        TagLib().ReadTags(kPath);
        QFAIL("ReadTags went on without taglib_tag_value");
    } catch (const FunctionNotFoundException &error) {
        QCOMPARE(error.FunctionName(), QStringLiteral("taglib_tag_value"));
        QCOMPARE(error.LibraryPath(), buildLibrary(kPartialFake));
    }
    const QStringList calls = fakeCalls(kPartialFake);
    QCOMPARE(calls.mid(calls.size() - 2), (QStringList{QStringLiteral("taglib_tag_free_strings"),
                                                       QStringLiteral("taglib_file_free")}));
    QCOMPARE(fakeOpenHandles(kPartialFake), 0);
}
