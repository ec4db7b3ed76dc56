// Tags as other programs write them (extended headers, footers, unsynchronisation, plain sizes,
// groups, damaged frames) and the forms of each version: a save keeps every frame it did not change
// and writes a changed one in its tag's version, or refuses it.

#include "tst_keptframes.h"

#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/tagbytes.h"
#include "support/testhelpers.h"
#include "taglib_c/tag_c.h"

#include <QTest>

using Mp3Synth::Raw::Encoding;
using TestHelpers::native;
using TestHelpers::readFile;
using TestHelpers::writeBytes;
using namespace KeptFrames;

namespace Raw = Mp3Synth::Raw;

void TestKeptFrames::tagsOfOtherWriters_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QString>("change"); // "title" or "cover"
    // The frames after the change, but for the changed one, and where that one is.
    QTest::addColumn<QList<QByteArray>>("after");
    QTest::addColumn<int>("changedAt");

    const auto frames = [](int version) {
        return QList<QByteArray>{textFrame(version, "TIT2", QStringLiteral("Titel")),
                                 textFrame(version, "TALB", QStringLiteral("Album")),
                                 textFrame(version, "TRCK", QStringLiteral("3"))};
    };
    const QByteArray v23 = frames(3).join();
    const QByteArray v24 = frames(4).join();
    const QList<QByteArray> v23After = frames(3).mid(1);
    const QList<QByteArray> v24After = frames(4).mid(1);
    // Its size leaves out its own four bytes; then flags and the size of the padding.
    const QByteArray extended("\0\0\0\x06\0\0\0\0\0\x64", 10);
    QTest::newRow("v2.3, extended header")
        << withFlags(Raw::tag(3, extended + v23, 100), '\x40') << "title" << v23After << 0;
    const QByteArray withCrc("\0\0\0\x0A\x80\0\0\0\0\x64\xDE\xAD\xBE\xEF", 14);
    QTest::newRow("v2.3, extended header with a checksum")
        << withFlags(Raw::tag(3, withCrc + v23, 100), '\x40') << "title" << v23After << 0;
    // The short track frame ends the frames, right before the footer.
    QTest::newRow("v2.4, footer") << withFooter(Raw::tag(4, v24)) << "title" << v24After << 0;
    // Its size counts its own bytes; one byte of flags, none set.
    const QByteArray extended24("\0\0\0\x06\x01\0", 6);
    QTest::newRow("v2.4, extended header, little padding")
        << withFlags(Raw::tag(4, extended24 + v24, 2), '\x40') << "title" << v24After << 0;

    // Every frame unsynchronised: a 0xFF followed by a byte of three high bits gets a zero
    // between them. Frames to keep when the tag changes, a grouped one (its group byte
    // first), a user text and a rating whose counter is five bytes long.
    const QByteArray counter("\x01\xFF\xE0\x03\x04", 5);
    QByteArray unsynchronisedCounter = counter;
    unsynchronisedCounter.insert(2, '\0');
    const QByteArray rating = QByteArray("leser@example.org\0\xC4", 19);
    const QList<QByteArray> kept = {
        flagged(textFrame(4, "TPE1", QStringLiteral("Autor")), '\x40', 0),
        flagged(Raw::frame(4, "TALB", '\x05' + Raw::textBody({QStringLiteral("Album")})), 0,
                '\x40'),
        Raw::frame(4, "TXXX", QByteArray("\0Quelle\0Archiv", 14)),
        Raw::frame(4, "POPM", rating + counter), textFrame(4, "TRCK", QStringLiteral("3"))};
    QList<QByteArray> unsynchronised = kept;
    unsynchronised[3] = flagged(Raw::frame(4, "POPM", rating + unsynchronisedCounter), 0, 2);
    QTest::newRow("v2.4, every frame unsynchronised")
        << withFlags(Raw::tag(4,
                              textFrame(4, "TIT2", QStringLiteral("Titel")) + unsynchronised.join(),
                              20),
                     '\x80')
        << "title" << kept << 0;

    const QByteArray picture = largePictureFrame();
    const QByteArray plain = v24 + picture;
    QTest::newRow("v2.4, plain frame sizes, title")
        << Raw::tag(4, plain, 50) << "title"
        << QList<QByteArray>{v24After[0], v24After[1], withSynchsafeSize(picture)} << 0;
    QTest::newRow("v2.4, plain frame sizes, cover")
        << Raw::tag(4, plain, 50) << "cover" << frames(4) << 3;
}

// Tags as other programs write them, with an extended header, a footer, unsynchronised or
// with plain frame sizes: each reads whole, an untouched save keeps the file as it was, and
// a change keeps every other frame.
void TestKeptFrames::tagsOfOtherWriters()
{
    QFETCH(QByteArray, tag);
    QFETCH(QString, change);
    QFETCH(QList<QByteArray>, after);
    QFETCH(int, changedAt);
    const QString file = fileWithTag(tag);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QCOMPARE(handle.unreadFrames(), 0);
        QCOMPARE(handle.title(), QStringLiteral("Titel"));
        QCOMPARE(handle.album(), QStringLiteral("Album"));
        QCOMPARE(taglib_tag_track(handle.tag()), 3u);
        handle.writeBackAsRead();
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    QVERIFY(readFile(file) == before);

    const QByteArray cover = Mp3Synth::makeJpeg(QSize(8, 8));
    {
        Handle handle(file);
        handle.writeBackAsRead();
        if (change == QStringLiteral("cover")) {
            const QString image = m_dir->path() + QStringLiteral("/cover.jpg");
            QVERIFY(writeBytes(image, cover));
            QVERIFY(taglib_file_set_picture(handle.file(), native(image).constData(), 3,
                                            "image/jpeg") > 0);
        } else {
            taglib_tag_set_title(handle.tag(), "Neuer Titel");
        }
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const QByteArray saved = Raw::tagOf(readFile(file));
    QCOMPARE(saved.left(6), tag.left(4) + QByteArray(2, '\0'));
    QList<QByteArray> frames = Raw::framesOf(saved);
    QVERIFY(changedAt < frames.size());
    QVERIFY(
        frames.takeAt(changedAt).startsWith(change == QStringLiteral("cover") ? "APIC" : "TIT2"));
    QCOMPARE(frames, after);
    // TagLib itself takes a group's number for the data of a grouped frame, as the album.
    const ReadBack::FileTags read = ReadBack::read(file);
    QCOMPARE(read.title, change == QStringLiteral("cover") ? QStringLiteral("Titel")
                                                           : QStringLiteral("Neuer Titel"));
    QCOMPARE(read.track, 3u);
    if (change == QStringLiteral("cover"))
        QVERIFY(read.frontCover == cover);
    Handle handle(file);
    QCOMPARE(handle.album(), QStringLiteral("Album"));
}

void TestKeptFrames::lastFrameLongerThanTheTag_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("beyond"); // how many bytes the album frame says it has beyond the tag

    for (const int version : {2, 3, 4}) {
        QTest::addRow("v2.%d, 3 bytes beyond", version) << version << 3;
        QTest::addRow("v2.%d, a frame header beyond", version)
            << version << (version == 2 ? 6 : 10);
    }
}

// A last frame that says it is longer than the tag reads with what there is; a save that adds
// a frame behind it gives it the size of what there is, so that it does not take in the new
// frame.
void TestKeptFrames::lastFrameLongerThanTheTag()
{
    QFETCH(int, version);
    QFETCH(int, beyond);
    const bool v22 = version == 2;
    const QByteArray title = textFrame(version, v22 ? "TT2" : "TIT2", QStringLiteral("Titel"));
    const QByteArray album = textFrame(version, v22 ? "TAL" : "TALB", QStringLiteral("Album"));
    QByteArray longer = album;
    longer[v22 ? 5 : 7] = char(longer.at(v22 ? 5 : 7) + beyond);
    const QString file = fileWithTag(Raw::tag(version, title + longer));
    {
        Handle handle(file);
        QCOMPARE(handle.album(), QStringLiteral("Album"));
        taglib_tag_set_artist(handle.tag(), "Autor");
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames.mid(0, 2), (QList<QByteArray>{title, album}));
    QVERIFY(frames.at(2).startsWith(v22 ? "TP1" : "TPE1"));
    const ReadBack::FileTags read = ReadBack::read(file);
    QCOMPARE(read.album, QStringLiteral("Album"));
    QCOMPARE(read.artist, QStringLiteral("Autor"));
    Handle handle(file);
    QCOMPARE(handle.album(), QStringLiteral("Album"));
    QCOMPARE(text(taglib_tag_artist(handle.tag())), QStringLiteral("Autor"));
}

void TestKeptFrames::changedTitleAmongOddFrames_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("trailer"); // tags after the audio
    QTest::addColumn<QList<QByteArray>>("after");

    for (const int version : {3, 4}) {
        const QByteArray title = textFrame(version, "TIT2", QStringLiteral("Titel"));
        const QByteArray author = textFrame(version, "TPE1", QStringLiteral("Autor"));
        const QList<QByteArray> after = {textFrame(version, "TIT2", QStringLiteral("Neu")), author};
        // A frame to drop when the tag changes and the frame is not known.
        QTest::addRow("v2.%d, title to drop from a changed tag", version)
            << Raw::tag(version, flagged(title, version == 3 ? '\x80' : '\x40', 0) + author, 20)
            << QByteArray() << after;
        // A grouped frame begins with its group's number.
        const QByteArray grouped =
            flagged(Raw::frame(version, "TIT2", '\x05' + Raw::textBody({QStringLiteral("Titel")})),
                    0, version == 3 ? '\x20' : '\x40');
        QTest::addRow("v2.%d, grouped title", version)
            << Raw::tag(version, grouped + author, 20) << QByteArray() << after;
        // The second is the same field again: it would show the old title to some readers.
        QTest::addRow("v2.%d, the same title twice", version)
            << Raw::tag(version, title + title + author, 20) << QByteArray() << after;
    }
    // Group 1 reads as the encoding UTF-16, of a text without byte order mark: none.
    const QByteArray author = textFrame(4, "TPE1", QStringLiteral("Autor"));
    const QByteArray trailer =
        Raw::apeTag({Raw::apeItem("Title", "Titel"), Raw::apeItem("Artist", "Autor")}) +
        Raw::id3v1("Titel", "Autor", "", "", "");
    QTest::newRow("v2.4, grouped title of group 1, APE and ID3v1 tags")
        << Raw::tag(
               4,
               flagged(Raw::frame(4, "TIT2", '\x01' + Raw::textBody({QStringLiteral("Titel")})), 0,
                       '\x40') +
                   author,
               20)
        << trailer << QList<QByteArray>{textFrame(4, "TIT2", QStringLiteral("Neu")), author};
    // An encrypted frame cannot be read: the title comes from the APE tag.
    QTest::newRow("v2.4, encrypted title, APE tag")
        << Raw::tag(
               4,
               flagged(Raw::frame(4, "TIT2", QByteArray("\x81\x13\x57\x9B\xDF", 5)), 0, '\x04') +
                   author,
               20)
        << Raw::apeTag({Raw::apeItem("Title", "Titel")})
        << QList<QByteArray>{textFrame(4, "TIT2", QStringLiteral("Neu")), author};
}

// The title in frames of odd kinds reads right, is kept by an untouched save with the tags
// after the audio, and a new title takes the place of the first title frame, without the
// flags that no longer hold.
void TestKeptFrames::changedTitleAmongOddFrames()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, trailer);
    QFETCH(QList<QByteArray>, after);
    const QString file = fileWithTag(tag, trailer);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QCOMPARE(handle.title(), QStringLiteral("Titel"));
        QCOMPARE(text(taglib_tag_artist(handle.tag())), QStringLiteral("Autor"));
        handle.writeBackAsRead();
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    QVERIFY(readFile(file) == before);
    {
        Handle handle(file);
        handle.writeBackAsRead();
        taglib_tag_set_title(handle.tag(), "Neu");
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const QByteArray saved = Raw::tagOf(readFile(file));
    QCOMPARE(saved.at(3), tag.at(3));
    QCOMPARE(Raw::framesOf(saved), after);
    QCOMPARE(ReadBack::read(file).title, QStringLiteral("Neu"));
    Handle handle(file);
    QCOMPARE(handle.title(), QStringLiteral("Neu"));
}

void TestKeptFrames::changedFrameInItsVersion_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<QByteArray>>("after");
    QTest::addColumn<unsigned int>("year"); // as read before the change

    const QByteArray v22 = v22Tag();
    QList<QByteArray> v22Frames = Raw::framesOf(v22);
    QTest::newRow("v2.2, original artist")
        << v22 << QStringLiteral("TOPE=Ольга")
        << v22Frames + QList<QByteArray>{Raw::frame(
                           2, "TOA", Raw::textBody({QStringLiteral("Ольга")}, Encoding::Utf16))}
        << 2019u;
    QList<QByteArray> v22Year = v22Frames;
    v22Year[2] = textFrame(2, "TYE", QStringLiteral("0999"));
    v22Year.removeAt(3);
    QTest::newRow("v2.2, a year before 1000")
        << v22 << QStringLiteral("year=999") << v22Year << 2019u;
    const QByteArray v23 = v23Tag();
    QList<QByteArray> v23Year = Raw::framesOf(v23);
    v23Year[2] = textFrame(3, "TYER", QStringLiteral("0999"));
    v23Year.removeAt(3);
    QTest::newRow("v2.3, a year before 1000")
        << v23 << QStringLiteral("year=999") << v23Year << 2019u;
    v23Year[2] = textFrame(3, "TYER", QStringLiteral("2020"));
    QTest::newRow("v2.3, the year frame by its own name")
        << v23 << QStringLiteral("TYER=2020") << v23Year << 2019u;
    // v2.2 has a frame for recording dates beside the year. TagLib reads it as the year: a
    // new year goes before it, where readers built on TagLib find the year first.
    const QList<QByteArray> dates = {textFrame(2, "TRD", QStringLiteral("3rd May 2019")),
                                     textFrame(2, "TYE", QStringLiteral("2019")),
                                     textFrame(2, "TT2", QStringLiteral("Kapitel"))};
    QTest::newRow("v2.2, recording dates before the year")
        << Raw::tag(2, dates.join(), 10) << QStringLiteral("year=2020")
        << QList<QByteArray>{textFrame(2, "TYE", QStringLiteral("2020")), dates[0], dates[2]}
        << 2019u;
    QTest::newRow("v2.2, recording dates, no year")
        << Raw::tag(2, dates[0] + dates[2], 10) << QStringLiteral("year=2020")
        << QList<QByteArray>{textFrame(2, "TYE", QStringLiteral("2020")), dates[0], dates[2]} << 0u;
}

// A changed frame is written in the form its tag's version has for it, beside every other
// frame as it was.
void TestKeptFrames::changedFrameInItsVersion()
{
    QFETCH(QByteArray, tag);
    QFETCH(QString, change);
    QFETCH(QList<QByteArray>, after);
    QFETCH(unsigned int, year);
    const QString file = fileWithTag(tag);
    {
        Handle handle(file);
        QCOMPARE(taglib_tag_year(handle.tag()), year);
        handle.writeBackAsRead();
        ::change(handle, change);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const QByteArray saved = Raw::tagOf(readFile(file));
    QCOMPARE(saved.at(3), tag.at(3));
    QCOMPARE(Raw::framesOf(saved), after);
    Handle handle(file);
    const QString value = change.mid(change.indexOf(QLatin1Char('=')) + 1);
    if (change.startsWith(QStringLiteral("year")) || change.startsWith(QStringLiteral("TYER"))) {
        QCOMPARE(taglib_tag_year(handle.tag()), value.toUInt());
        QCOMPARE(ReadBack::read(file).year, value.toUInt());
    } else
        QCOMPARE(handle.value(change.left(4).toLatin1().constData()), value);
}

void TestKeptFrames::frameWithoutFormInItsVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("frameId");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason"); // in the user's words

    const QString sortOrder = QStringLiteral("tag has no place for the album's sort order");
    const QString year = QStringLiteral("\" as the year: it takes a year of up to four digits");
    QTest::newRow("v2.2, a frame only v2.4 has")
        << 2 << QByteArray("TSOA") << "Ольга" << QStringLiteral("its ID3v2.2 ") + sortOrder;
    QTest::newRow("v2.3, a frame only v2.4 has")
        << 3 << QByteArray("TSOA") << "Ольга" << QStringLiteral("its ID3v2.3 ") + sortOrder;
    QTest::newRow("v2.3, a date that is no year")
        << 3 << QByteArray("TDRC") << "Ольга" << QStringLiteral("\"Ольга") + year;
    QTest::newRow("v2.3, a year and a month")
        << 3 << QByteArray("TDRC") << "2019-05" << QStringLiteral("\"2019-05") + year;
    QTest::newRow("v2.3, a time with seconds") << 3 << QByteArray("TDRC") << "2019-05-03T10:30:15"
                                               << QStringLiteral("\"2019-05-03T10:30:15") + year;
    QTest::newRow("v2.2, a year and a month")
        << 2 << QByteArray("TDRC") << "2019-05" << QStringLiteral("\"2019-05") + year;
}

// A changed frame the tag's version has no form for is not saved: written as v2.4, the tag
// would lose the frames v2.4 dropped. The file stays as it was, and the message says why, by the
// field rather than the frame's identifier.
void TestKeptFrames::frameWithoutFormInItsVersion()
{
    QFETCH(int, version);
    QFETCH(QByteArray, frameId);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    const QString file = fileWithTag(tagOfVersion(version));
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        handle.writeBackAsRead();
        handle.setValue(frameId.constData(), value);
        QVERIFY(!handle.save());
    }
    QVERIFY2(lastMessage().contains(reason) && !lastMessage().contains(QLatin1String(frameId)),
             qPrintable(lastMessage()));
    QVERIFY(readFile(file) == before);
}

// A compressed v2.2 tag is nothing TagLib reads: saving it would lose every frame. The file
// opens, says so, and is not saved.
void TestKeptFrames::compressedV22TagIsNotSaved()
{
    QByteArray tag = Raw::tag(2, QByteArray("\x78\x9C\x0B\xC9\xCC\x49\x55\x00\x00", 9), 10);
    tag[5] = '\x40';
    const QString file = fileWithTag(tag);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        QCOMPARE(handle.unreadFrames(), 1);
        taglib_tag_set_title(handle.tag(), "Neu");
        QVERIFY(!handle.save());
    }
    QVERIFY2(lastMessage().contains(QStringLiteral("compressed")), qPrintable(lastMessage()));
    QVERIFY(readFile(file) == before);
}

void TestKeptFrames::unsynchronisedTag_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("untouched") << false;
    QTest::newRow("title changed") << true;
}

// A v2.3 tag unsynchronised as a whole: kept as it is, or, once a frame changed, written
// without unsynchronisation around the same frames.
void TestKeptFrames::unsynchronisedTag()
{
    QFETCH(bool, change);
    const QByteArray title = Raw::frame(3, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")}));
    const QByteArray volume = Raw::frame(3, "RVAD", QByteArray("\x03\x10\xFF\xE0\x56\x78", 6));
    // Every 0xFF followed by a byte of three high bits or a zero gets a zero after it.
    QByteArray frames = title + volume;
    frames.replace(QByteArray("\xFF\xE0", 2), QByteArray("\xFF\x00\xE0", 3));
    QByteArray tag = Raw::tag(3, frames, 10);
    tag[5] = '\x80';
    const QString file = fileWithTag(tag);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Kapitel 3"));
        handle.writeBackAsRead();
        if (change)
            taglib_tag_set_title(handle.tag(), "Kapitel drei");
        QVERIFY(handle.save());
    }
    if (!change) {
        QVERIFY(readFile(file) == before);
        return;
    }
    const QByteArray saved = Raw::tagOf(readFile(file));
    QCOMPARE(saved.left(6), QByteArray("ID3\x03\x00\x00", 6));
    const QList<QByteArray> expected = {
        Raw::frame(3, "TIT2", Raw::textBody({QStringLiteral("Kapitel drei")})), volume};
    QCOMPARE(Raw::framesOf(saved), expected);
    QCOMPARE(ReadBack::read(file).title, QStringLiteral("Kapitel drei"));
}

void TestKeptFrames::unsynchronisedV24Tag_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("untouched") << false;
    QTest::newRow("title changed") << true;
}

// A v2.4 tag whose header says every frame is unsynchronised, with frames that hold 0xFF
// before 0xE0, 0xFE and 0x00: kept as it is, or, once the title changed, every other frame
// reads back with its value and its content.
void TestKeptFrames::unsynchronisedV24Tag()
{
    QFETCH(bool, change);
    const QByteArray privateData = QByteArray("corvella.test\0\xFF\x00\xFF\xE0\x01", 19);
    const QList<QByteArray> others = {
        Raw::frame(4, "TPE1", Raw::textBody({QStringLiteral("Anton")}, Encoding::Utf16)),
        Raw::frame(4, "TALB", Raw::textBody({text("Steppe ÿà")})),
        Raw::frame(4, "PRIV", privateData)};
    const QByteArray title = Raw::frame(4, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")}));
    QByteArray frames;
    for (const QByteArray &frame : QList<QByteArray>{title} + others)
        frames += Raw::frame(4, frame.left(4), TagBytes::unsynchronised(frame.mid(10)));
    QByteArray tag = Raw::tag(4, frames, 10);
    tag[5] = '\x80';
    const QString file = fileWithTag(tag);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QCOMPARE(handle.album(), text("Steppe ÿà"));
        handle.writeBackAsRead();
        if (change)
            taglib_tag_set_title(handle.tag(), "Kapitel drei");
        QVERIFY(handle.save());
    }
    if (!change) {
        QVERIFY(readFile(file) == before);
        return;
    }
    const ReadBack::FileTags read = ReadBack::read(file);
    QCOMPARE(read.title, QStringLiteral("Kapitel drei"));
    QCOMPARE(read.textFrames.value("TPE1"), QStringLiteral("Anton"));
    QCOMPARE(read.album, text("Steppe ÿà"));
    const QByteArray saved = Raw::tagOf(readFile(file));
    const bool tagUnsynchronised = saved.at(5) & 0x80;
    QList<QByteArray> kept;
    for (const QByteArray &frame : Raw::framesOf(saved)) {
        if (!frame.startsWith("TIT2"))
            kept.append(v24FrameContent(frame, tagUnsynchronised).toHex(' '));
    }
    QList<QByteArray> expected;
    for (const QByteArray &frame : others)
        expected.append(v24FrameContent(frame, false).toHex(' '));
    QCOMPARE(kept, expected);
}
