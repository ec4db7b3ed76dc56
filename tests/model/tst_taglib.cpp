/*
 * Tests the TagLib wrapper against the real binding on MP3 files that Mp3Synth writes or that are
 * assembled byte by byte. The tests read with ReadTags, change fields on the AudioFile it returns,
 * save with SaveTags, and check the result with a fresh read or with ReadBack. Log entries are
 * recorded with LogCapture and compared in full where their order matters. Covers go in and out
 * through the binding's own picture functions. The rules checked include the choice of cover, the
 * frames driven by Config, files kept byte for byte, failures that leave the file alone, and one
 * decode for a shared cover.
 */
#include "tst_model.h"

#include "foundation/config.h"
#include "model/audiofile.h"
#include "model/functionnotfoundexception.h"
#include "model/picturecache.h"
#include "model/taglib.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/testhelpers.h"
#include "support/withoutoverride.h"
#include "taglib_c/tag_c.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>

using TestHelpers::centreColorNear;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace {

// The entry written each time the library is loaded, third after the encoding line and the start
// line.
const QString kNewLog = QStringLiteral("INFO|TagLib_New|TagLib_New Start, TagLibDylibFilename = "
                                       "@executable_path/../Frameworks/libtag_c.dylib");
// Logged whenever a path is converted for the binding; a read writes it three times (see
// readLogsInOrder).
const QString kEncodingLog = QStringLiteral("INFO|GetEncodedFilename|Encoding: UTF-8");

// 64 kbps is what roundTripKeepsEveryField reads back as the bit rate.
Mp3Synth::Options chapter(double seconds = 2)
{
    Mp3Synth::Options options;
    options.bitRateKbps = 64;
    options.seconds = seconds;
    return options;
}

// The values a read gives back unchanged when a test does not edit them: title "Kapitel", track 1,
// year 2001, album "Buch".
Mp3Synth::Tags someTags()
{
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("Kapitel");
    tags.artist = QStringLiteral("Autor");
    tags.album = QStringLiteral("Buch");
    tags.year = 2001;
    tags.track = 1;
    return tags;
}

// Temporary cover files a save might leave in the system temp folder; comparing the lists before
// and after a save shows that none is left.
QStringList coverTemporaries()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("corvella-cover-*")}, QDir::Files);
}

} // namespace

namespace {

// The binding as the tests call it directly, to look at and to place pictures.
QString listPictures(const QString &library, const QString &mp3)
{
    const auto list = libraryCall<decltype(&taglib_list_pictures)>(library, "taglib_list_pictures");
    return list ? QString::fromUtf8(list(mp3.toUtf8().constData())) : QStringLiteral("<none>");
}

// A negative result from the binding counts as failure; a symbol that cannot be resolved also
// gives false.
bool addPicture(const QString &library, const QString &mp3, int type, const QString &image)
{
    const auto write =
        libraryCall<decltype(&taglib_write_picture)>(library, "taglib_write_picture");
    return write &&
           write(mp3.toUtf8().constData(), image.toUtf8().constData(), type, "image/jpeg") >= 0;
}

} // namespace

// Both settings are on, so the read gives back the combined album artist and Composer equal to
// Artist. The file name, cover name and every field hold non-ASCII text, which tests UTF-8
// conversion in both directions.
void TestModel::roundTripKeepsEveryField()
{
    Config::SetWriteCombinedAuthorNarrator(true);
    Config::SetWriteComposer(true);
    const QString path = tempPath(QStringLiteral("Kapitel 1 – Ünïcödé 🎧.mp3"));
    Mp3Synth::Options options = chapter(10);
    Mp3Synth::Tags tags = someTags();
    tags.textFrames.insert("TCOP", QStringLiteral("© 2020 Ñandú"));
    options.id3v2 = tags;
    QVERIFY(Mp3Synth::writeFile(path, options));
    const QString cover = tempPath(QStringLiteral("Umschlag ß.jpg"));
    QVERIFY(writeBytes(cover, Mp3Synth::makeJpeg(QSize(64, 48), QColor(200, 40, 40))));

    TagLib tagLib;
    const auto written = tagLib.ReadTags(path);
    QVERIFY(written);
    written->Album = QStringLiteral("Σπίτι – 家");
    written->Artist = QStringLiteral("Jürgen Ørsted ✓");
    written->Comment = QStringLiteral("Zeile 1\nZeile 2 – 説明");
    written->Genre = QStringLiteral("Hörbuch");
    written->SetTitle(QStringLiteral("Anfang — 🎧"));
    written->Track = 3;
    written->Year = 2021;
    written->Narrator = QStringLiteral("Алексей");
    written->Publisher = QStringLiteral("出版社");
    written->Reading = QStringLiteral("ungekürzt – unabridged");
    written->MediaType = QStringLiteral("Digital – 数字");
    QVERIFY(tagLib.SaveTags(path, written, cover));
    QVERIFY(written->Error.isEmpty());

    const auto read = TagLib().ReadTags(path);
    QVERIFY(read);
    QCOMPARE(read->Album, written->Album);
    QCOMPARE(read->Artist, written->Artist);
    QCOMPARE(read->Comment, written->Comment);
    QCOMPARE(read->Genre, written->Genre);
    QCOMPARE(read->Title(), written->Title());
    QCOMPARE(read->Track, qint64(3));
    QCOMPARE(read->Year, qint64(2021));
    QCOMPARE(read->Narrator, written->Narrator);
    // Narrator is read back into Conductor as well.
    QCOMPARE(read->Conductor, written->Narrator);
    QCOMPARE(read->Publisher, written->Publisher);
    QCOMPARE(read->Reading, written->Reading);
    QCOMPARE(read->MediaType, written->MediaType);
    // This text is built by the save from Artist and Narrator; it is not the AlbumArtist field,
    // which the save does not write.
    QCOMPARE(read->AlbumArtist, QStringLiteral("Jürgen Ørsted ✓ (Author), Алексей (Narrator)"));
    QCOMPARE(read->Composer, written->Artist);
    QCOMPARE(read->CopyRight, QStringLiteral("© 2020 Ñandú"));
    // The file is 10 seconds at 64 kbps, and 44100 Hz stereo comes from Mp3Synth.
    QCOMPARE(read->LengthSec, qint64(10));
    QCOMPARE(read->BitRateKbSec, qint64(64));
    QCOMPARE(read->SampleRateHz, qint64(44100));
    QCOMPARE(read->Channels, qint64(2));
    QCOMPARE(read->File, path);
    QCOMPARE(read->FirstCoverImage().size(), QSize(64, 48));
    QVERIFY(read->HasCoverImage());
    // What only the loader and the title menu set stays as a new track has it.
    QCOMPARE(read->TrackNumberDigits, qint64(1));
    QCOMPARE(read->AlbumTotalFiles, qint64(0));
    QVERIFY(read->TitleMask.isEmpty());
}

// A read logs eight entries in a fixed order: the encoding line, the start line, the library load,
// the binding's message after the open, two more encoding lines, the picture info, and the
// wrapper's last message.
void TestModel::readLogsInOrder()
{
    const QString path = tempPath(QStringLiteral("01 – Ä.mp3"));
    Mp3Synth::Options options = chapter();
    options.id3v2 = someTags();
    QVERIFY(Mp3Synth::writeFile(path, options));

    LogCapture log;
    TagLib tagLib;
    QVERIFY(tagLib.ReadTags(path));
    const QStringList expected{
        kEncodingLog,
        QStringLiteral("INFO|TagLib.ReadTags|Start reading tags of '%1'").arg(path),
        kNewLog,
        QStringLiteral("INFO|TagLib.ReadTags|Last TagLib message: "),
        kEncodingLog,
        kEncodingLog,
        QStringLiteral("INFO|TagLib.GetFirstPicture|Picture-Info for '%1': ").arg(path),
        QStringLiteral("INFO|TagLib.ReadTags|Last message: ") + tagLib.LastMessage(),
    };
    // The binding's own message after the open is its business.
    QStringList entries = log.entries();
    // Entry 3 is cut back to its prefix before the comparison, so the test does not depend on the
    // binding's wording. The size check keeps the index in range when entries are missing, so the
    // comparison fails instead of crashing.
    if (entries.size() > 3 && entries.at(3).startsWith(expected.at(3)))
        entries[3] = expected.at(3);
    QCOMPARE(entries, expected);
}

// A file with no tag reads as valid: every text is empty, numbers are 0, there is no cover, the
// picture line is still logged, and no ERROR entry appears.
void TestModel::readFileWithoutTags()
{
    const QString path = tempPath(QStringLiteral("ohne.mp3"));
    QVERIFY(Mp3Synth::writeFile(path, chapter()));
    LogCapture log;
    const auto read = TagLib().ReadTags(path);
    QVERIFY(read);
    for (const QString &text :
         {read->Album, read->AlbumArtist, read->Artist, read->Comment, read->Genre, read->Title(),
          read->Narrator, read->Conductor, read->Publisher, read->Reading, read->Popularimeter,
          read->Composer, read->CopyRight, read->MediaType})
        QVERIFY2(text.isEmpty(), qPrintable(text));
    QCOMPARE(read->Track, qint64(0));
    QCOMPARE(read->Year, qint64(0));
    QVERIFY(read->FirstCoverImage().isNull());
    QVERIFY(!read->HasCoverImage());
    QVERIFY(log.contains(
        QStringLiteral("INFO|TagLib.GetFirstPicture|Picture-Info for '%1': ").arg(path)));
    QVERIFY(log.withLevel(QStringLiteral("ERROR")).isEmpty());
}

void TestModel::readNarratorIsConductor()
{
    const QString path = tempPath(QStringLiteral("n.mp3"));
    Mp3Synth::Options options = chapter();
    Mp3Synth::Tags tags = someTags();
    // Only the TPE3 frame holds the narrator, so both Narrator and Conductor must come from it.
    tags.textFrames.insert("TPE3", QStringLiteral("Нарратор"));
    options.id3v2 = tags;
    QVERIFY(Mp3Synth::writeFile(path, options));

    const auto read = TagLib().ReadTags(path);
    QVERIFY(read);
    QCOMPARE(read->Narrator, QStringLiteral("Нарратор"));
    QCOMPARE(read->Conductor, QStringLiteral("Нарратор"));
    QCOMPARE(read->Title(), QStringLiteral("Kapitel"));
    QCOMPARE(read->Track, qint64(1));
    QCOMPARE(read->Year, qint64(2001));
    for (const QString &text :
         {read->AlbumArtist, read->Publisher, read->Reading, read->Popularimeter, read->Composer,
          read->CopyRight, read->MediaType})
        QVERIFY2(text.isEmpty(), qPrintable(text));
}

// Each setting controls its own frame only. With combined on, TPE2 gets "Artist (Author), Narrator
// (Narrator)"; with composer on, TCOM gets the artist. With a setting off, the frame already in
// the file stays as it was.
void TestModel::savedFramesFollowSettings_data()
{
    QTest::addColumn<bool>("combined");
    QTest::addColumn<bool>("composer");
    QTest::addColumn<QString>("albumArtist");
    QTest::addColumn<QString>("composerFrame");

    const QString combinedText = QStringLiteral("Jane (Author), John (Narrator)");
    const QString oldBand = QStringLiteral("Alte Band");
    const QString oldComposer = QStringLiteral("Alter Komponist");
    QTest::newRow("neither") << false << false << oldBand << oldComposer;
    QTest::newRow("combined only") << true << false << combinedText << oldComposer;
    QTest::newRow("composer only") << false << true << oldBand << "Jane";
    QTest::newRow("both") << true << true << combinedText << "Jane";
}

void TestModel::savedFramesFollowSettings()
{
    QFETCH(bool, combined);
    QFETCH(bool, composer);
    QFETCH(QString, albumArtist);
    QFETCH(QString, composerFrame);

    const QString path = tempPath(QStringLiteral("m.mp3"));
    Mp3Synth::Options options = chapter();
    Mp3Synth::Tags tags = someTags();
    tags.textFrames.insert("TPE2", QStringLiteral("Alte Band"));
    tags.textFrames.insert("TCOM", QStringLiteral("Alter Komponist"));
    options.id3v2 = tags;
    QVERIFY(Mp3Synth::writeFile(path, options));

    Config::SetWriteCombinedAuthorNarrator(combined);
    Config::SetWriteComposer(composer);
    auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    track->Artist = QStringLiteral("Jane");
    track->Narrator = QStringLiteral("John");
    // The field itself is never written.
    track->AlbumArtist = QStringLiteral("Geändert");
    QVERIFY(TagLib().SaveTags(path, track, QString()));

    const auto read = TagLib().ReadTags(path);
    QVERIFY(read);
    QCOMPARE(read->AlbumArtist, albumArtist);
    QCOMPARE(read->Composer, composerFrame);
    QCOMPARE(read->Artist, QStringLiteral("Jane"));
}

// The save writes the title mask expanded and removes the frames of cleared fields. Trace: digits
// 10 pads track 4 to "04", and "{album}" is "Buch", so the title frame holds "04 - Buch".
void TestModel::saveWritesExpandedTitleAndEmptyNarrator()
{
    const QString path = tempPath(QStringLiteral("t.mp3"));
    Mp3Synth::Options options = chapter();
    Mp3Synth::Tags tags = someTags();
    tags.textFrames.insert("TPE3", QStringLiteral("Sprecher"));
    tags.textFrames.insert("TPUB", QStringLiteral("Verlag"));
    options.id3v2 = tags;
    QVERIFY(Mp3Synth::writeFile(path, options));

    auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    track->TitleMask = QStringLiteral("{track} - {album}");
    track->Track = 4;
    track->TrackNumberDigits = 10;
    track->Narrator.clear();
    track->Publisher.clear();
    track->Year = 0;
    QVERIFY(TagLib().SaveTags(path, track, QString()));

    const auto read = TagLib().ReadTags(path);
    QVERIFY(read);
    QCOMPARE(read->Title(), QStringLiteral("04 - Buch"));
    // Only the expanded text is stored in the file, so a read gets no mask back.
    QVERIFY(read->TitleMask.isEmpty());
    QCOMPARE(read->Track, qint64(4));
    // Year 0 removes the year frame instead of writing "0".
    QCOMPARE(read->Year, qint64(0));
    QCOMPARE(read->Narrator, QString());
    QCOMPARE(read->Conductor, QString());
    QCOMPARE(read->Publisher, QString());
}

// What the rows show: type 3 is chosen wherever it is listed; without it, type 0 comes before
// other types; otherwise the first listed picture is chosen.
void TestModel::coverRules_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<int>("expected");
    QTest::newRow("front cover and other") << QList<int>{0, 3} << 3;
    QTest::newRow("front cover first") << QList<int>{3, 0} << 3;
    QTest::newRow("other before the rest") << QList<int>{4, 0} << 0;
    QTest::newRow("single back cover") << QList<int>{4} << 4;
    QTest::newRow("first listed") << QList<int>{6, 4} << 6;
}

void TestModel::coverRules()
{
    QFETCH(QList<int>, types);
    QFETCH(int, expected);

    // Each type gets its own colour, so the centre colour of the read cover shows which picture
    // was chosen. The tolerance of 15 allows for JPEG loss.
    const QHash<int, QColor> colors{{0, QColor(20, 200, 20)},
                                    {3, QColor(200, 20, 20)},
                                    {4, QColor(20, 20, 200)},
                                    {6, QColor(220, 220, 20)}};
    const QString path = tempPath(QStringLiteral("c.mp3"));
    QVERIFY(Mp3Synth::writeFile(path, chapter()));
    for (const int type : types) {
        const QString image = tempPath(QStringLiteral("%1.jpg").arg(type));
        QVERIFY(writeBytes(image, Mp3Synth::makeJpeg(QSize(16, 16), colors.value(type))));
        // Pictures go in through the binding, one by one, in the row's order, since "first listed"
        // depends on that order.
        QVERIFY(addPicture(m_realLibrary, path, type, image));
    }
    // The binding must list every added picture, or a row would test fewer pictures than it names.
    QCOMPARE(listPictures(m_realLibrary, path).count(QLatin1Char(':')), types.size());

    const auto read = TagLib().ReadTags(path);
    QVERIFY(read);
    QVERIFY(centreColorNear(read->FirstCoverImage(), colors.value(expected), 15));
}

void TestModel::saveWithoutCoverKeepsFileCover_data()
{
    QTest::addColumn<bool>("removed");
    // An empty image clears the cover without marking it removed; removeFirstCoverImage marks it
    // as removed.
    QTest::newRow("the track has none") << false;
    QTest::newRow("the user removed it") << true;
}

// Without a cover file the file keeps its front cover, bytes and type as they were; only a cover
// the user removed goes. No placeholder is ever written.
void TestModel::saveWithoutCoverKeepsFileCover()
{
    QFETCH(bool, removed);
    const QString path = tempPath(QStringLiteral("p.mp3"));
    Mp3Synth::Options options = chapter();
    Mp3Synth::Tags tags = someTags();
    const QByteArray cover = Mp3Synth::makeJpeg(QSize(32, 32));
    // The cover's MIME text "image/jpg" is unusual on purpose: keeping it shows that the save left
    // the picture as it was and did not write it again.
    tags.otherPictures.append({3, cover, "image/jpg"});
    tags.otherPictures.append({0, Mp3Synth::makeJpeg(QSize(20, 20)), "image/jpeg"});
    options.id3v2 = tags;
    QVERIFY(Mp3Synth::writeFile(path, options));
    const QStringList temporaries = coverTemporaries();

    auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    QVERIFY(track->HasCoverImage());
    if (removed)
        track->removeFirstCoverImage();
    else
        track->SetFirstCoverImage(QImage());
    QVERIFY(!track->HasCoverImage());
    QVERIFY(TagLib().SaveTags(path, track, QString()));
    QVERIFY(track->Error.isEmpty());

    const ReadBack::FileTags read = ReadBack::read(path);
    QVERIFY(read.valid);
    // Only the removal deletes the cover picture; the type-0 picture stays in either case.
    QCOMPARE(read.pictureCount, removed ? 1 : 2);
    QVERIFY(read.frontCover == (removed ? QByteArray() : cover));
    QCOMPARE(read.frontCoverMimeType, removed ? QString() : QStringLiteral("image/jpg"));
    // Neither case wrote a temporary cover file to pass to the binding.
    QCOMPARE(coverTemporaries(), temporaries);
}

// A second cover file replaces the first: the listing holds exactly one picture, of type 3, with
// the second file's byte count.
void TestModel::saveReplacesCover()
{
    const QString path = tempPath(QStringLiteral("r.mp3"));
    Mp3Synth::Options options = chapter();
    options.id3v2 = someTags();
    QVERIFY(Mp3Synth::writeFile(path, options));
    const QString first = tempPath(QStringLiteral("a.jpg"));
    const QString second = tempPath(QStringLiteral("b.jpg"));
    QVERIFY(writeBytes(first, Mp3Synth::makeJpeg(QSize(64, 64), Qt::red)));
    const QByteArray secondBytes = Mp3Synth::makeJpeg(QSize(40, 20), Qt::blue);
    QVERIFY(writeBytes(second, secondBytes));

    auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    QVERIFY(TagLib().SaveTags(path, track, first));
    QVERIFY(TagLib().SaveTags(path, track, second));
    QCOMPARE(listPictures(m_realLibrary, path), QStringLiteral("3:%1").arg(secondBytes.size()));
    const auto read = TagLib().ReadTags(path);
    QVERIFY(read);
    QCOMPARE(read->FirstCoverImage().size(), QSize(40, 20));
}

// A growing and then a shrinking tag must not touch the audio. The file has a Xing header and both
// ID3v2 and ID3v1 tags, and audioBytes is compared after each save.
void TestModel::saveKeepsAudioBytes()
{
    const QString path = tempPath(QStringLiteral("audio.mp3"));
    Mp3Synth::Options options = chapter(5);
    options.xingHeader = true;
    options.id3v2 = someTags();
    options.id3v1 = someTags();
    QVERIFY(Mp3Synth::writeFile(path, options));
    const QByteArray audio = Mp3Synth::audioBytes(path);
    QVERIFY(!audio.isEmpty());
    const QString cover = tempPath(QStringLiteral("big.jpg"));
    QVERIFY(writeBytes(cover, Mp3Synth::makeJpeg(QSize(600, 600))));

    auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    // U+263A takes 3 bytes in UTF-8, so this comment alone is about 15000 bytes, and the 600x600
    // cover adds more.
    track->Comment = QString(5000, QChar(0x263A)); // a tag that no longer fits its old space
    QVERIFY(TagLib().SaveTags(path, track, cover));
    QCOMPARE(Mp3Synth::audioBytes(path), audio);
    track->Comment.clear();
    // With the comment cleared and no cover file, the tag shrinks again.
    QVERIFY(TagLib().SaveTags(path, track, QString()));
    QCOMPARE(Mp3Synth::audioBytes(path), audio);
}

namespace {

// A tag of that version as other programs write them: frames of several values, described
// comments, a track of a total, a date in parts and frames TagLib cannot write; with the frames
// the settings write when asked.
QByteArray foreignTag(int version, const QByteArray &cover, bool settingFrames)
{
    namespace Raw = Mp3Synth::Raw;
    // Version 2.2 uses three-letter frame identifiers and its own picture frame form; versions 3
    // and 4 share four-letter identifiers.
    const bool v22 = version == 2;
    const auto frame = [version](const char *id, const QByteArray &body) {
        return Raw::frame(version, id, body);
    };
    // Several values go into one UTF-16 frame, as other programs write them; the wrapper must keep
    // them as they were when nothing changed.
    const auto texts = [](const QStringList &values) {
        return Raw::textBody(values, Raw::Encoding::Utf16);
    };
    // The frames include a described comment and an undescribed one, so the read must pick the
    // comment without a description ("Ungekürzt").
    QByteArray frames =
        frame(v22 ? "TT2" : "TIT2", texts({QStringLiteral("Kapitel 3")})) +
        frame(v22 ? "TP1" : "TPE1", texts({QStringLiteral("Anton")})) +
        frame(v22 ? "TP3" : "TPE3", texts({QStringLiteral("Eine"), QStringLiteral("Zweite")})) +
        frame(v22 ? "TCO" : "TCON", texts({QStringLiteral("Hörbuch"), QStringLiteral("Krimi")})) +
        frame(v22 ? "TRK" : "TRCK", Raw::textBody({QStringLiteral("3/12")})) +
        frame(v22 ? "COM" : "COMM", Raw::commentBody({}, QStringLiteral("Ungekürzt"))) +
        frame(v22 ? "COM" : "COMM",
              Raw::commentBody(QStringLiteral("iTunNORM"), QStringLiteral(" 0000044E 00000501"))) +
        (v22 ? frame("PIC", QByteArray("\0JPG\x03\0", 6) + cover)
             : frame("APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + cover));
    // Version 2.4 keeps the date in one frame; older versions split it into a year frame and a
    // day-and-month frame.
    if (version == 4)
        frames += frame("TDRC", Raw::textBody({QStringLiteral("2019-05-03")}));
    else
        frames += frame(v22 ? "TYE" : "TYER", Raw::textBody({QStringLiteral("2019")})) +
                  frame(v22 ? "TDA" : "TDAT", Raw::textBody({QStringLiteral("0305")}));
    // Version 2.3 gets frames that TagLib cannot write, which a save would lose if it rewrote the
    // tag.
    if (version == 3)
        frames += frame("RVAD", QByteArray("\x03\x10\x12\x34\x56\x78\x00\x00\x00\x00", 10)) +
                  frame("TSIZ", Raw::textBody({QStringLiteral("123456")}));
    // An unknown frame that only version 2.2 carries.
    if (v22)
        frames += frame("XYZ", QByteArray("private data", 12));
    // The text here is exactly what the save writes when both settings are on, built from artist
    // "Anton" and narrators "Eine" and "Zweite".
    if (settingFrames)
        frames += frame(v22 ? "TP2" : "TPE2",
                        texts({QStringLiteral("Anton (Author), Eine Zweite (Narrator)")})) +
                  frame(v22 ? "TCM" : "TCOM", texts({QStringLiteral("Anton")}));
    return Raw::tag(version, frames, 50);
}

} // namespace

void TestModel::untouchedSaveKeepsTheFile_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("settingFrames");

    // Every version is tested with and without the setting frames.
    for (const int version : {2, 3, 4}) {
        QTest::addRow("v2.%d", version) << version << false;
        QTest::addRow("v2.%d, frames of the settings as they were", version) << version << true;
    }
}

// A track read and saved with its own cover, nothing edited, leaves the file as it was.
void TestModel::untouchedSaveKeepsTheFile()
{
    QFETCH(int, version);
    QFETCH(bool, settingFrames);
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(16, 16), Qt::darkGreen);
    const QByteArray tag = foreignTag(version, jpeg, settingFrames);
    // The settings are on only when the tag already holds their frames, so the save has nothing
    // new to write in either case.
    Config::SetWriteCombinedAuthorNarrator(settingFrames);
    Config::SetWriteComposer(settingFrames);
    const QString path = tempPath(QStringLiteral("Kapitel 3.mp3"));
    QVERIFY(writeBytes(path, tag + Mp3Synth::mpegStream(chapter())));
    const QString cover = tempPath(QStringLiteral("cover.jpg"));
    QVERIFY(writeBytes(cover, jpeg));
    const QByteArray before = readFile(path);

    const auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    QCOMPARE(track->Comment, QStringLiteral("Ungekürzt"));
    QCOMPARE(track->Track, qint64(3));
    // The cover file holds the same JPEG bytes as the picture in the tag.
    QVERIFY(TagLib().SaveTags(path, track, cover));
    QVERIFY(track->Error.isEmpty());
    // The frames are compared first, so a failure names the frame that changed before the
    // whole-file comparison.
    QCOMPARE(Mp3Synth::Raw::framesOf(Mp3Synth::Raw::tagOf(readFile(path))),
             Mp3Synth::Raw::framesOf(tag));
    QVERIFY(readFile(path) == before);
}

void TestModel::renumberedTrackKeepsItsForm_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<qint64>("track");
    QTest::addColumn<QString>("after");

    // A track number kept unchanged keeps "N/30". A new number keeps the "/30" total, and a bare
    // number stays bare.
    QTest::newRow("kept") << QStringLiteral("7/30") << qint64(7) << QStringLiteral("7/30");
    QTest::newRow("renumbered") << QStringLiteral("7/30") << qint64(8) << QStringLiteral("8/30");
    QTest::newRow("bare") << QStringLiteral("7") << qint64(8) << QStringLiteral("8");
}

// Renumbering a book leaves every track number in one form, "N/30" or bare.
void TestModel::renumberedTrackKeepsItsForm()
{
    QFETCH(QString, before);
    QFETCH(qint64, track);
    QFETCH(QString, after);
    const QString path = tempPath(QStringLiteral("Kapitel 7.mp3"));
    Mp3Synth::Options options = chapter();
    options.id3v2 = someTags();
    options.id3v2->track = 0;
    options.id3v2->textFrames.insert("TRCK", before);
    QVERIFY(Mp3Synth::writeFile(path, options));

    const auto read = TagLib().ReadTags(path);
    QVERIFY(read);
    // The read takes the number before the slash.
    QCOMPARE(read->Track, qint64(7));
    read->Track = track;
    QVERIFY(TagLib().SaveTags(path, read, QString()));
    const ReadBack::FileTags saved = ReadBack::read(path);
    QCOMPARE(saved.textFrames.value("TRCK"), after);
    // ReadBack parses the frame's number, which must match the new track number.
    QCOMPARE(saved.track, unsigned(track));
}

// Reading stores cover bytes without decoding them. Five files with the same cover share one
// buffer, and the first FirstCoverImage decodes once for all of them.
void TestModel::sharedCoverDecodedOnce()
{
    Mp3Synth::Options options = chapter(1);
    Mp3Synth::Tags tags = someTags();
    tags.frontCover = Mp3Synth::makeJpeg(QSize(60, 60));
    options.id3v2 = tags;
    QList<std::shared_ptr<AudioFile>> tracks;
    PictureCache::clear();
    for (int i = 0; i < 5; ++i) {
        const QString path = tempPath(QStringLiteral("%1.mp3").arg(i));
        QVERIFY(Mp3Synth::writeFile(path, options));
        tracks << TagLib().ReadTags(path);
        QVERIFY(tracks.last());
    }
    // Reading decodes nothing; the tracks share one copy of the bytes.
    QCOMPARE(PictureCache::decodeCount(), 0);
    for (const auto &track : tracks) {
        QCOMPARE(track->firstCoverSize(), QSize(60, 60));
        // Equal data pointers show that one buffer is shared, not five equal copies.
        QCOMPARE(track->firstCoverBytes().constData(),
                 tracks.first()->firstCoverBytes().constData());
    }
    for (const auto &track : tracks) {
        QCOMPARE(track->FirstCoverImage().size(), QSize(60, 60));
        // The same bits pointer shows that every track gets the one cached image.
        QCOMPARE(track->FirstCoverImage().constBits(),
                 tracks.first()->FirstCoverImage().constBits());
    }
    QCOMPARE(PictureCache::decodeCount(), 1);
}

// Each kind must fail to read, fail to save, and leave the path as it was; "missing" writes
// nothing at all.
void TestModel::invalidFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text") << "text";
    QTest::newRow("empty") << "empty";
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("tag cut short") << "cut";
}

void TestModel::invalidFiles()
{
    QFETCH(QString, kind);
    const QString path = tempPath(QStringLiteral("kaputt – %1.mp3").arg(kind));
    if (kind == QLatin1String("text")) {
        QVERIFY(writeBytes(path, QByteArray("This is no audio at all.\n").repeated(200)));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeBytes(path, QByteArray()));
    } else if (kind == QLatin1String("folder")) {
        // A folder whose name ends in ".mp3".
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("cut")) {
        Mp3Synth::Options options = chapter();
        Mp3Synth::Tags tags = someTags();
        tags.frontCover = Mp3Synth::makeJpeg(QSize(200, 200));
        options.id3v2 = tags;
        QVERIFY(Mp3Synth::writeFile(path, options));
        // Cutting the file to 300 bytes ends it inside the tag, whose 200x200 cover is far larger.
        QVERIFY(QFile::resize(path, 300));
    }
    const QByteArray before = readFile(path);

    {
        LogCapture log;
        TagLib tagLib;
        QVERIFY(!tagLib.ReadTags(path));
        // A failed read logs six entries, the fifth being an ERROR that names the path.
        QCOMPARE(log.entries().size(), 6);
        QCOMPARE(log.entries().at(0), kEncodingLog);
        QCOMPARE(log.entries().at(1),
                 QStringLiteral("INFO|TagLib.ReadTags|Start reading tags of '%1'").arg(path));
        QCOMPARE(log.entries().at(2), kNewLog);
        QVERIFY(log.entries().at(3).startsWith(
            QStringLiteral("INFO|TagLib.ReadTags|Last TagLib message: ")));
        QCOMPARE(log.entries().at(4),
                 QStringLiteral("ERROR|TagLib.ReadTags|Invalid file: ") + path);
        QCOMPARE(log.entries().at(5),
                 QStringLiteral("INFO|TagLib.ReadTags|Last message: ") + tagLib.LastMessage());
    }
    {
        LogCapture log;
        auto track = std::make_shared<AudioFile>();
        track->Artist = QStringLiteral("Niemand");
        TagLib saver;
        // A track that was never read can still be given to SaveTags; the save must refuse the
        // file before writing.
        QVERIFY(!saver.SaveTags(path, track, QString()));
        // Why, for the message the save shows.
        QVERIFY2(saver.LastMessage().contains(path), qPrintable(saver.LastMessage()));
        const QStringList expected{
            kEncodingLog,
            QStringLiteral("INFO|TagLib.SaveTags|Start writing tags to '%1'").arg(path), kNewLog,
            QStringLiteral("WARN|TagLib.SaveTags|Invalid file: ") + path};
        QCOMPARE(log.entries(), expected);
        QVERIFY(track->Error.isEmpty());
    }
    QCOMPARE(readFile(path), before);
    // The save did not create a file where there was none.
    QCOMPARE(QFileInfo::exists(path), kind != QLatin1String("missing"));
}

// A file cut in the middle of its audio still reads and saves. The audio that is left stays the
// same, and the new album reads back.
void TestModel::truncatedAudioStillReads()
{
    const QString path = tempPath(QStringLiteral("halb.mp3"));
    Mp3Synth::Options options = chapter(4);
    options.id3v2 = someTags();
    QVERIFY(Mp3Synth::writeFile(path, options));
    // Cut in the middle of an audio frame.
    QVERIFY(QFile::resize(path, QFileInfo(path).size() / 2 + 77));

    const auto read = TagLib().ReadTags(path);
    QVERIFY(read);
    QCOMPARE(read->Album, QStringLiteral("Buch"));
    const QByteArray audio = Mp3Synth::audioBytes(path);
    read->Album = QStringLiteral("Neu");
    QVERIFY(TagLib().SaveTags(path, read, QString()));
    QCOMPARE(Mp3Synth::audioBytes(path), audio);
    QCOMPARE(TagLib().ReadTags(path)->Album, QStringLiteral("Neu"));
}

void TestModel::readOnlyFileIsNotSaved()
{
    const QString path = tempPath(QStringLiteral("schreibgeschützt.mp3"));
    Mp3Synth::Options options = chapter();
    options.id3v2 = someTags();
    QVERIFY(Mp3Synth::writeFile(path, options));
    // Read permission only, for owner, group and others.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther));
    const QByteArray before = readFile(path);

    WithoutOverride notRoot;
    // If the process can still open the file for writing, it cannot show a refusal, so the test is
    // skipped.
    if (QFile(path).open(QIODevice::ReadWrite))
        QSKIP("This process may write read-only files.");

    const auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    track->Album = QStringLiteral("Neu");
    LogCapture log;
    QVERIFY(!TagLib().SaveTags(path, track, QString()));
    // Either the binding refuses the file, or saving it fails: never reported as saved.
    const QStringList problems =
        log.withLevel(QStringLiteral("ERROR")) + log.withLevel(QStringLiteral("WARN"));
    // Exactly one problem is logged, whichever of the two ways the save fails.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().startsWith(
                 QStringLiteral("ERROR|TagLib.SaveTags|Cannot save tags to '%1': ").arg(path)) ||
                 problems.first() == QStringLiteral("WARN|TagLib.SaveTags|Invalid file: ") + path,
             qPrintable(problems.first()));
    QCOMPARE(readFile(path), before);
}

// A tag that TagLib stops reading at an empty frame hides the frames behind it: the load says
// so in the log, and a save, which would drop them, fails and changes nothing.
void TestModel::unreadFramesLoggedAndNotSaved()
{
    // ID3v2.4: an empty "TENC" frame, then the album; the audio behind.
    const QByteArray album = QByteArray("\x03", 1) + "Verborgen";
    // An empty frame is a 10-byte frame header with size 0, followed by a TALB frame. The TALB
    // size goes in the last of its four size bytes, which works because the album body is 10
    // bytes.
    const QByteArray frames = QByteArray("TENC\0\0\0\0\0\0", 10) + "TALB" +
                              QByteArray("\0\0\0", 3) + char(album.size()) + QByteArray("\0\0", 2) +
                              album;
    // The tag size counts the 30 bytes of frames and 256 bytes of zero padding after them: 286.
    const int size = int(frames.size()) + 256;
    // The size is split into 7-bit parts in the header's last two bytes: 286 gives 2 and 30,
    // because 2 * 128 + 30 = 286. This form holds only while the size stays below 16384.
    const QByteArray tag = QByteArray("ID3\x04\0\0\0\0", 8) + char(size >> 7) + char(size & 0x7f) +
                           frames + QByteArray(256, '\0');
    const QString path = tempPath(QStringLiteral("leerer Rahmen.mp3"));
    QVERIFY(writeBytes(path, tag + Mp3Synth::mpegStream(chapter())));
    const QByteArray before = readFile(path);
    // Where the frame is, in words: the user knows no frame identifiers.
    const QString damaged = QStringLiteral("an empty or damaged frame at its start");

    std::shared_ptr<AudioFile> track;
    {
        LogCapture log;
        track = TagLib().ReadTags(path);
        QVERIFY(track);
        // TagLib stops at the empty frame, so the album behind it is not read.
        QCOMPARE(track->Album, QString());
        const QStringList entries = log.entries().filter(QStringLiteral("Last TagLib message: "));
        QCOMPARE(entries.size(), 1);
        // The message tells the user where the problem is in words, without a frame identifier.
        QVERIFY2(entries.first().contains(damaged) && !entries.first().contains("TENC"),
                 qPrintable(entries.first()));
    }
    track->Album = QStringLiteral("Neu");
    LogCapture log;
    // The save refuses instead of writing a tag without the hidden frames: one ERROR with the same
    // words, and the file unchanged.
    QVERIFY(!TagLib().SaveTags(path, track, QString()));
    const QStringList errors = log.withLevel(QStringLiteral("ERROR"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(damaged) && !errors.first().contains("TENC"),
             qPrintable(errors.first()));
    QCOMPARE(readFile(path), before);
}

// With no library at the path, both read and save throw FunctionNotFoundException before they
// touch the file. The first function looked up, taglib_set_strings_unicode, is named together with
// the path.
void TestModel::missingLibrary()
{
    const QString missing = tempPath(QStringLiteral("nirgends/libtag_c"));
    TagLib::setLibraryPath(missing);
    const QString path = tempPath(QStringLiteral("x.mp3"));
    QVERIFY(Mp3Synth::writeFile(path, chapter()));
    const QByteArray before = readFile(path);

    {
        LogCapture log;
        try {
            TagLib().ReadTags(path);
            QFAIL("ReadTags went on without the library");
        } catch (const FunctionNotFoundException &error) {
            QCOMPARE(error.FunctionName(), QStringLiteral("taglib_set_strings_unicode"));
            QCOMPARE(error.LibraryPath(), missing);
            QVERIFY(error.Message().contains(QStringLiteral("taglib_set_strings_unicode")));
            QVERIFY(error.Message().contains(missing));
        }
        const QStringList expected{
            kEncodingLog,
            QStringLiteral("INFO|TagLib.ReadTags|Start reading tags of '%1'").arg(path), kNewLog};
        // The log ends after the library load, because the exception stops the read there.
        QCOMPARE(log.entries(), expected);
    }
    {
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(FunctionNotFoundException,
                                 TagLib().SaveTags(path, std::make_shared<AudioFile>(), QString()));
        // The save also stops after its three opening entries.
        QCOMPARE(log.entries().size(), 3);
    }
    QCOMPARE(readFile(path), before);

    // Once the library is there, the same instance of the program goes on with it.
    TagLib::setLibraryPath(m_realLibrary);
    // The failed load is not kept: once the path is set back, a new TagLib in the same process
    // reads the file.
    QVERIFY(TagLib().ReadTags(path));
}
