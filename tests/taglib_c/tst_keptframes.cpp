// A save through the binding writes back, byte for byte, every frame the caller did not change:
// described comments, frames of several values, frames of ID3v2.2 and v2.3 that v2.4 has no
// place for, the form of a track number.

#include "tst_keptframes.h"

#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "taglib_c/tag_c.h"

#include <QTest>

using Mp3Synth::Raw::Encoding;
using TestHelpers::native;
using TestHelpers::readFile;
using TestHelpers::writeBytes;
using namespace KeptFrames;

namespace Raw = Mp3Synth::Raw;

QString TestKeptFrames::fileWithTag(const QByteArray &tag, const QByteArray &trailer) const
{
    Mp3Synth::Options options;
    options.seconds = 1;
    const QString file = m_dir->path() + QStringLiteral("/Kapitel – 03.mp3");
    // QVERIFY and the other QTest macros end in a bare return and so only work in functions
    // returning void; this helper returns the path, so a failed write stops the whole run with
    // qFatal instead. Every call writes to the same name, so each call replaces the file of the
    // one before it, and the en dash puts a non-ASCII character into every path the tests hand to
    // the C API.
    if (!writeBytes(file, tag + Mp3Synth::mpegStream(options) + trailer))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

void TestKeptFrames::initTestCase()
{
    // TagLib's C API takes and returns UTF-8 only after this call; without it, literals such as
    // "東京" and "Ульяна" would go through as Latin-1 and the comparisons with QString values would
    // fail.
    taglib_set_strings_unicode(1);
}

void TestKeptFrames::init()
{
    // init runs before every data row, so each row writes its file into a fresh directory and no
    // row sees another row's file or cover image.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestKeptFrames::cleanup()
{
    // The strings handed out by the taglib_tag_* getters during the test are freed here, once per
    // row, before the directory and its files go.
    taglib_tag_free_strings();
    m_dir.reset();
}

// Rows cover each tag version with and without the picture written again, plus tags that are easy
// to lose on a rewrite: described comments alone, a narrator alone, padding with no frames, and
// v2.3 frames that v2.4 has no place for.
void TestKeptFrames::untouchedSaveKeepsTheFile_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<bool>("samePicture");

    for (const int version : {2, 3, 4}) {
        QTest::addRow("v2.%d", version) << tagOfVersion(version) << false;
        QTest::addRow("v2.%d, same picture written", version) << tagOfVersion(version) << true;
    }
    QTest::newRow("v2.4, only described comments")
        << Raw::tag(4, Raw::describedComments(4, Encoding::Utf8), 0) << false;
    QTest::newRow("v2.4, only a narrator")
        << Raw::tag(4, Raw::frame(4, "TPE3", Raw::textBody({QStringLiteral("Eine")})), 0) << false;
    // An empty tag of 200 padding bytes must come back at the same size, so the save may not
    // shrink or grow the padding when nothing changed.
    QTest::newRow("v2.4, only padding") << Raw::tag(4, {}, 200) << false;
    QTest::newRow("v2.3, only padding") << Raw::tag(3, {}, 200) << false;
    // RVAD and TSIZ belong to v2.3 and were dropped from v2.4, so a save that turned the tag into
    // v2.4 would have to lose them; the row passes only if the v2.3 tag is written back as it was.
    QTest::newRow("v2.3, only frames v2.4 dropped")
        << Raw::tag(3,
                    Raw::frame(3, "RVAD", QByteArray("\x03\x10\x12\x34\x56\x78", 6)) +
                        Raw::frame(3, "TSIZ", Raw::textBody({QStringLiteral("123456")})),
                    0)
        << false;
}

// Every field set again to what it was, and the cover to the bytes it had: the file is as
// it was, tag version, encodings, frame order and padding included.
void TestKeptFrames::untouchedSaveKeepsTheFile()
{
    QFETCH(QByteArray, tag);
    QFETCH(bool, samePicture);
    const QString file = fileWithTag(tag);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        handle.writeBackAsRead();
        QVERIFY(handle.save());
    }
    if (samePicture) {
        const QString image = m_dir->path() + QStringLiteral("/cover.jpg");
        QVERIFY(writeBytes(image, kImage));
        // The call returns the number of picture bytes it wrote, so success means the whole of
        // kImage, not just a positive result.
        QCOMPARE(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                      "image/jpeg"),
                 qint64(kImage.size()));
    }
    // Comparing the frame lists first gives a failure message that shows which frame differs; the
    // byte comparison after it also covers the header, the padding and the audio.
    QCOMPARE(Raw::framesOf(Raw::tagOf(readFile(file))), Raw::framesOf(tag));
    QVERIFY(readFile(file) == before);
}

void TestKeptFrames::changedFieldLeavesTheOtherFrames_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("changedId");
    QTest::addColumn<QString>("field");

    for (const int version : {2, 3, 4}) {
        const QByteArray tag = tagOfVersion(version);
        // ID3v2.2 uses three-letter frame IDs, so each row names the changed frame in the ID form
        // of its version.
        const bool v22 = version == 2;
        QTest::addRow("v2.%d, title", version)
            << tag << QByteArray(v22 ? "TT2" : "TIT2") << QStringLiteral("title");
        QTest::addRow("v2.%d, artist of two values", version)
            << tag << QByteArray(v22 ? "TP1" : "TPE1") << QStringLiteral("artist");
        // v2.4 has a narrator of two values; the others get a new frame at the end.
        QTest::addRow("v2.%d, narrator", version)
            << tag << QByteArray(version == 4 ? "TPE3" : "") << QStringLiteral("narrator");
        QTest::addRow("v2.%d, other picture", version)
            << tag << QByteArray(v22 ? "PIC" : "APIC") << QStringLiteral("picture");
    }
}

// The changed frame is written in the tag's own version; every other frame keeps its bytes
// and its order, the frames TagLib cannot write included.
void TestKeptFrames::changedFieldLeavesTheOtherFrames()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, changedId);
    QFETCH(QString, field);
    const QString file = fileWithTag(tag);
    // The audio is read before the save so the end of the test can show that rewriting the tag
    // left the MPEG frames untouched.
    const QByteArray audio = Mp3Synth::audioBytes(file);
    const QByteArray picture = Mp3Synth::makeJpeg(QSize(8, 8));
    if (field == QStringLiteral("picture")) {
        const QString image = m_dir->path() + QStringLiteral("/cover.jpg");
        QVERIFY(writeBytes(image, picture));
        QVERIFY(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                     "image/jpeg") > 0);
    } else {
        Handle handle(file);
        // Setting every field back to what was read first means the one call that follows is the
        // only change the save can write.
        handle.writeBackAsRead();
        if (field == QStringLiteral("title"))
            taglib_tag_set_title(handle.tag(), "Neuer Titel – 東京");
        else if (field == QStringLiteral("artist"))
            taglib_tag_set_artist(handle.tag(), "Nur einer");
        else
            taglib_tag_set_tag_value(handle.tag(), "TPE3", "Ульяна");
        QVERIFY(handle.save());
    }

    const QByteArray saved = Raw::tagOf(readFile(file));
    // Byte 3 of an ID3v2 header is the major version, so the saved tag must keep the version of
    // the tag it replaced.
    QCOMPARE(saved.at(3), tag.at(3));
    // For the narrator in v2.2 and v2.3 there is no original frame, so changed stays empty and the
    // new frame is looked for at the end.
    const QByteArray changed = changedId.isEmpty() ? QByteArray() : frameWithId(tag, changedId);
    QList<QByteArray> frames = Raw::framesOf(saved);
    const QList<QByteArray> originals = Raw::framesOf(tag);
    // Replaced frames are found at their original index; an appended one sits at the old frame
    // count, e.g. with five original frames the new TPE3 is frames[5].
    const qsizetype at = changed.isEmpty() ? originals.size() : originals.indexOf(changed);
    // A negative index here means the changed frame was not found among the original frames, which
    // would make takeAt below undefined.
    QVERIFY(at >= 0 && at < frames.size());
    // Taking the written frame out leaves a list that must match the originals without the changed
    // one, frame for frame and in the same order.
    const QByteArray written = frames.takeAt(at);
    // A v2.2 tag has no TPE3; its narrator frame is TP3, chosen from the version byte of the
    // original tag.
    QVERIFY(written.startsWith(changedId.isEmpty() ? QByteArray(tag.at(3) == 2 ? "TP3" : "TPE3")
                                                   : changedId));
    QCOMPARE(frames, framesBesides(tag, {changed}));

    const ReadBack::FileTags read = ReadBack::read(file);
    QVERIFY(read.valid);
    if (field == QStringLiteral("title"))
        QCOMPARE(read.title, QStringLiteral("Neuer Titel – 東京"));
    else if (field == QStringLiteral("artist"))
        QCOMPARE(read.artist, QStringLiteral("Nur einer"));
    else if (field == QStringLiteral("narrator"))
        QCOMPARE(read.textFrames.value("TPE3"), QStringLiteral("Ульяна"));
    else
        QVERIFY(read.frontCover == picture);
    // Track and year were not touched, so they must still read as the tag gave them after another
    // field was saved.
    QCOMPARE(read.track, 3u);
    QCOMPARE(read.year, 2019u);
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
}

void TestKeptFrames::commentIsTheFrameWithoutDescription_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("comment");

    // Each version gets a cleared comment, a changed one, and a new one where the tag had no plain
    // comment at all.
    for (const int version : {2, 3, 4}) {
        QTest::addRow("v2.%d, cleared", version)
            << version << QStringLiteral("Ungekürzt") << QString();
        QTest::addRow("v2.%d, changed", version)
            << version << QStringLiteral("Ungekürzt") << QStringLiteral("Gekürzt – 東京");
        QTest::addRow("v2.%d, none, one given", version)
            << version << QString() << QStringLiteral("Gekürzt");
    }
}

// The comment reads and writes the comment frame without a description; the described
// ones (gapless playback, volume) stay as they were, also when the comment is cleared.
void TestKeptFrames::commentIsTheFrameWithoutDescription()
{
    QFETCH(int, version);
    QFETCH(QString, plain);
    QFETCH(QString, comment);
    const QByteArray id = version == 2 ? "COM" : "COMM";
    // v2.2 and v2.3 have no UTF-8 text encoding, so their described comments are written in UTF-16
    // and only v2.4 uses UTF-8.
    const QByteArray described =
        Raw::describedComments(version, version == 4 ? Encoding::Utf8 : Encoding::Utf16);
    const QByteArray plainFrame =
        plain.isEmpty() ? QByteArray() : Raw::frame(version, id, Raw::commentBody({}, plain));
    const QByteArray title = Raw::frame(version, version == 2 ? "TT2" : "TIT2",
                                        Raw::textBody({QStringLiteral("Kapitel 3")}));
    const QString file = fileWithTag(Raw::tag(version, title + described + plainFrame, 10));
    {
        Handle handle(file);
        // Described comments are present before the plain one in the tag, yet the comment read
        // must be the plain one, or empty when there is none.
        QCOMPARE(handle.comment(), plain);
        handle.writeBackAsRead();
        taglib_tag_set_comment(handle.tag(), comment.toUtf8().constData());
        QCOMPARE(handle.comment(), comment);
        QVERIFY(handle.save());
    }
    Handle handle(file);
    QCOMPARE(handle.comment(), comment);
    const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
    const QList<QByteArray> describedFrames = Raw::framesOf(Raw::tag(version, described));
    // The described comments must stay right behind the title in their order, so a new comment is
    // written after them, never in their place.
    QCOMPARE(frames.mid(1, 2), describedFrames);
    // Title plus the described comments gives 3 frames; a set comment adds the fourth, while a
    // cleared one leaves no empty comment frame behind.
    QCOMPARE(frames.size(), comment.isEmpty() ? 3 : 4);
    // The second reader checks the same value from the file; for a cleared comment the frame count
    // above already shows the frame is gone.
    if (!comment.isEmpty())
        QCOMPARE(ReadBack::read(file).comment, comment);
}

void TestKeptFrames::commentOfItsLanguageOnce_data()
{
    QTest::addColumn<int>("version");
    for (const int version : {2, 3, 4})
        QTest::addRow("v2.%d", version) << version;
}

// Two comments of one language without a description are the same field twice: a changed
// comment takes the first one's place and the second goes, so that no reader shows the old
// one. A comment of another language or with a description is another field and stays.
void TestKeptFrames::commentOfItsLanguageOnce()
{
    QFETCH(int, version);
    const QByteArray id = version == 2 ? "COM" : "COMM";
    const QByteArray title = textFrame(version, version == 2 ? "TT2" : "TIT2", "Kapitel 3");
    const QByteArray first = Raw::frame(version, id, Raw::commentBody({}, "Ungekürzt"));
    // Same text form as the plain comments but language "deu", so it counts as another field and
    // must survive the change byte for byte.
    const QByteArray german =
        Raw::frame(version, id, Raw::commentBody({}, "Vollständig", Encoding::Latin1, "deu"));
    const QByteArray second = Raw::frame(version, id, Raw::commentBody({}, "Alt"));
    const QByteArray described =
        Raw::frame(version, id, Raw::commentBody(QStringLiteral("Quelle"), "Archiv"));
    // Five frames go in: the title, the first plain comment, the German one, the described one and
    // a second plain comment of the first one's language at the end.
    const QString file =
        fileWithTag(Raw::tag(version, title + first + german + described + second, 10));
    const QString comment = QStringLiteral("Gekürzt – 東京");
    {
        Handle handle(file);
        QCOMPARE(handle.comment(), QStringLiteral("Ungekürzt"));
        handle.writeBackAsRead();
        taglib_tag_set_comment(handle.tag(), comment.toUtf8().constData());
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
    // Of the five frames only the trailing duplicate goes: the new comment takes the first one's
    // place, so index 1 holds it and the others keep their order.
    QCOMPARE(frames.size(), 4);
    QCOMPARE(frames.at(0), title);
    QVERIFY(frames.at(1).startsWith(id));
    // Comparing hex strings makes a failure print the frame bytes instead of an unreadable binary
    // dump.
    QCOMPARE(frames.at(2).toHex(' '), german.toHex(' '));
    QCOMPARE(frames.at(3).toHex(' '), described.toHex(' '));
    QCOMPARE(Handle(file).comment(), comment);
    QCOMPARE(ReadBack::read(file).comment, comment);
}

void TestKeptFrames::describedCommentWithoutTextStays_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("encoding"); // of the described comment
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("comment");

    // Three versions, two encodings of the described frame and three comment cases make 18 rows.
    for (const int version : {2, 3, 4}) {
        for (const Encoding encoding : {Encoding::Latin1, Encoding::Utf16}) {
            const char *const name = encoding == Encoding::Latin1 ? "Latin-1" : "UTF-16";
            QTest::addRow("v2.%d, %s, plain one changed", version, name)
                << version << int(encoding) << QStringLiteral("Ungekürzt")
                << QStringLiteral("Gekürzt");
            QTest::addRow("v2.%d, %s, plain one cleared", version, name)
                << version << int(encoding) << QStringLiteral("Ungekürzt") << QString();
            QTest::addRow("v2.%d, %s, no plain one, one given", version, name)
                << version << int(encoding) << QString() << QStringLiteral("Gekürzt");
        }
    }
}

// A comment frame with a description and no text at all (TagLib reads neither) is no plain
// comment: it is neither read as the comment nor changed or removed with it. A comment set
// stands before it, where TagLib, which takes it for a comment, finds the comment first.
void TestKeptFrames::describedCommentWithoutTextStays()
{
    QFETCH(int, version);
    QFETCH(int, encoding);
    QFETCH(QString, plain);
    QFETCH(QString, comment);
    const QByteArray id = version == 2 ? "COM" : "COMM";
    QByteArray body =
        Raw::commentBody(QStringLiteral("iTunPGAP"), {}, static_cast<Encoding>(encoding));
    if (static_cast<Encoding>(encoding) == Encoding::Utf16)
        body.chop(2); // not even the byte order mark of a text
    const QByteArray described = Raw::frame(version, id, body);
    const QByteArray plainFrame =
        plain.isEmpty() ? QByteArray() : Raw::frame(version, id, Raw::commentBody({}, plain));
    const QByteArray title = Raw::frame(version, version == 2 ? "TT2" : "TIT2",
                                        Raw::textBody({QStringLiteral("Kapitel 3")}));
    // The described frame comes before the plain one, so a reader that takes any comment frame
    // would find it first unless the plain comment is written ahead of it.
    const QString file = fileWithTag(Raw::tag(version, title + described + plainFrame, 10));
    {
        Handle handle(file);
        QCOMPARE(handle.comment(), plain);
        handle.writeBackAsRead();
        taglib_tag_set_comment(handle.tag(), comment.toUtf8().constData());
        QCOMPARE(handle.comment(), comment);
        QVERIFY(handle.save());
    }
    Handle handle(file);
    QCOMPARE(handle.comment(), comment);
    const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
    // For "no plain one, one given" the result is title, new comment, described frame: the new
    // comment went in front, and the described frame stays last with the same bytes.
    QCOMPARE(frames.size(), comment.isEmpty() ? 2 : 3);
    QCOMPARE(frames.last().toHex(' '), described.toHex(' '));
    if (!comment.isEmpty())
        QCOMPARE(ReadBack::read(file).comment, comment);
}

void TestKeptFrames::emptyCommentFrameIsThePlainComment_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("body"); // of a comment frame without description or text

    // FF FE is the little-endian byte order mark, and two zero bytes end a UTF-16 string in an ID3
    // comment body.
    const QByteArray bom("\xFF\xFE", 2);
    const QByteArray wideEnd(2, '\0');
    for (const int version : {2, 3, 4}) {
        // Encoding byte 0, language "eng", then the zero that ends the empty description, with no
        // text after it.
        QTest::addRow("v2.%d, Latin-1", version) << version << QByteArray("\0eng\0", 5);
        QTest::addRow("v2.%d, Latin-1, text ended by a null", version)
            << version << QByteArray("\0eng\0\0", 6);
        // Encoding 1, language, an empty description of a byte order mark and its terminator, then
        // an empty text holding only a byte order mark.
        QTest::addRow("v2.%d, UTF-16, byte order marks", version) << version
                                                                  << QByteArray("\x01"
                                                                                "eng",
                                                                                4) +
                                                                         bom + wideEnd + bom;
        QTest::addRow("v2.%d, UTF-16, no text", version) << version
                                                         << QByteArray("\x01"
                                                                       "eng",
                                                                       4) +
                                                                bom + wideEnd;
    }
}

// An empty comment frame without description, however its empty texts are written, is the
// comment: a new comment takes its place rather than following it.
void TestKeptFrames::emptyCommentFrameIsThePlainComment()
{
    QFETCH(int, version);
    QFETCH(QByteArray, body);
    const QByteArray title = Raw::frame(version, version == 2 ? "TT2" : "TIT2",
                                        Raw::textBody({QStringLiteral("Kapitel 3")}));
    const QByteArray empty = Raw::frame(version, version == 2 ? "COM" : "COMM", body);
    const QString file = fileWithTag(Raw::tag(version, title + empty, 10));
    const QString comment = QStringLiteral("Gekürzt – 東京");
    {
        Handle handle(file);
        // Whatever form its empty strings take, the frame without a description reads as an empty
        // comment.
        QCOMPARE(handle.comment(), QString());
        handle.writeBackAsRead();
        taglib_tag_set_comment(handle.tag(), comment.toUtf8().constData());
        QVERIFY(handle.save());
    }
    Handle handle(file);
    QCOMPARE(handle.comment(), comment);
    const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
    // Two frames, title and comment, mean the new comment replaced the empty frame rather than
    // being added after it.
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.at(0), title);
    QCOMPARE(ReadBack::read(file).comment, comment);
}

void TestKeptFrames::changedTrackKeepsItsForm_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("before");
    QTest::addColumn<unsigned int>("track");
    QTest::addColumn<QString>("after");

    for (const int version : {2, 3, 4}) {
        QTest::addRow("v2.%d, of a total", version)
            << version << QStringLiteral("7/30") << 8u << QStringLiteral("8/30");
        QTest::addRow("v2.%d, unchanged", version)
            << version << QStringLiteral("7/30") << 7u << QStringLiteral("7/30");
    }
    // The number may grow a digit, 9 to 10, and the total still follows it.
    QTest::newRow("more digits") << 4 << QStringLiteral("9/30") << 10u << QStringLiteral("10/30");
    // A leading zero keeps the field's width: "07" becomes "08".
    QTest::newRow("leading zero") << 4 << QStringLiteral("07/30") << 8u << QStringLiteral("08/30");
    QTest::newRow("bare") << 4 << QStringLiteral("7") << 8u << QStringLiteral("8");
    // A number never stands above its total: the total no longer holds and goes.
    QTest::newRow("beyond the total")
        << 3 << QStringLiteral("29/30") << 31u << QStringLiteral("31");
    // Track 0 removes the frame, so its value then reads as an empty string.
    QTest::newRow("removed") << 4 << QStringLiteral("7/30") << 0u << QString();
}

// A renumbered track keeps the form of its frame: "7/30" becomes "8/30", not "8".
void TestKeptFrames::changedTrackKeepsItsForm()
{
    QFETCH(int, version);
    QFETCH(QString, before);
    QFETCH(unsigned int, track);
    QFETCH(QString, after);
    const QByteArray title = Raw::frame(version, version == 2 ? "TT2" : "TIT2",
                                        Raw::textBody({QStringLiteral("Kapitel")}));
    const QByteArray number =
        Raw::frame(version, version == 2 ? "TRK" : "TRCK", Raw::textBody({before}));
    const QString file = fileWithTag(Raw::tag(version, title + number, 10));
    {
        Handle handle(file);
        handle.writeBackAsRead();
        taglib_tag_set_track(handle.tag(), track);
        QVERIFY(handle.save());
    }
    Handle handle(file);
    // The value is asked for by the v2.4 ID even for v2.2 tags, whose frame is TRK, and the answer
    // must be the same.
    QCOMPARE(handle.value("TRCK"), after);
    QCOMPARE(taglib_tag_track(handle.tag()), track);
    const ReadBack::FileTags read = ReadBack::read(file);
    QCOMPARE(read.track, track);
    QCOMPARE(read.textFrames.value("TRCK"), after);
    // The renumbered frame is written in the tag's own version; the tag is not raised to v2.4.
    QCOMPARE(Raw::tagOf(readFile(file)).at(3), char(version));
}

void TestKeptFrames::changedYearReplacesTheWholeDate_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("savedAgain"); // with another change, through the same handle
    // Only v2.2 and v2.3 rows exist, since there the date is spread over a year frame and a
    // day-and-month frame.
    for (const int version : {2, 3}) {
        QTest::addRow("v2.%d", version) << version << false;
        QTest::addRow("v2.%d, saved again", version) << version << true;
    }
}

// In v2.2 and v2.3 the date is year, day and month in frames of their own: a new year
// replaces them all, as it replaces the whole date of v2.4; the old day does not come back
// with the next save.
void TestKeptFrames::changedYearReplacesTheWholeDate()
{
    QFETCH(int, version);
    QFETCH(bool, savedAgain);
    const bool v22 = version == 2;
    const QByteArray title =
        Raw::frame(version, v22 ? "TT2" : "TIT2", Raw::textBody({QStringLiteral("Kapitel")}));
    // TDAT holds the day and month as DDMM, so "0305" is the 3rd of May 2019; a new year makes
    // that day and month stale.
    const QByteArray date =
        Raw::frame(version, v22 ? "TYE" : "TYER", Raw::textBody({QStringLiteral("2019")})) +
        Raw::frame(version, v22 ? "TDA" : "TDAT", Raw::textBody({QStringLiteral("0305")}));
    const QString file = fileWithTag(Raw::tag(version, title + date, 10));
    {
        Handle handle(file);
        QCOMPARE(taglib_tag_year(handle.tag()), 2019u);
        handle.writeBackAsRead();
        taglib_tag_set_year(handle.tag(), 2020);
        QVERIFY(handle.save());
        // The second save changes other fields through the same handle, which would bring the old
        // TDAT back if the handle still kept it.
        if (savedAgain) {
            taglib_tag_set_title(handle.tag(), "Kapitel");
            taglib_tag_set_tag_value(handle.tag(), "TPE3", "Ольга");
            QVERIFY(handle.save());
        }
    }
    QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
    // On the second save the narrator is appended last; dropping it leaves the frames both rows
    // must share.
    if (savedAgain)
        QVERIFY(frames.takeLast().startsWith(v22 ? "TP3" : "TPE3"));
    // Only the title and a single TYER with the new year may remain, and the TDAT frame is gone in
    // both rows.
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames.first(), title);
    QCOMPARE(frames.last(),
             Raw::frame(version, v22 ? "TYE" : "TYER", Raw::textBody({QStringLiteral("2020")})));
    QCOMPARE(ReadBack::read(file).year, 2020u);
}

CORVELLA_TEST_CORE_MAIN(TestKeptFrames)
