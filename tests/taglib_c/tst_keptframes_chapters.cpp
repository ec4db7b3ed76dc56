// Chapter frames and their tables of contents, whose frames hold frames of their own: a save keeps
// them byte for byte, in tags unsynchronised as a whole and in frames unsynchronised alone.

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

// UTF-16 in big-endian order behind its byte order mark: a Latin letter gives 0xFF before 0x00.
QByteArray bigEndianText(const QString &text)
{
    QByteArray body("\x01\xFE\xFF", 3);
    for (const QChar c : text)
        body.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return body;
}

// A chapter of the first five seconds, without byte offsets, that holds these frames.
QByteArray chapterBody(const QByteArray &frames)
{
    return QByteArray("chp0\0\0\0\0\0\0\0\x13\x88\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 21) + frames;
}

// A table of contents at the top, in order, of that one chapter.
QByteArray tableOfContentsBody(const QByteArray &frames)
{
    // Apart, so that the count is not read as "\x01c".
    return QByteArray("toc\0\x03\x01"
                      "chp0\0",
                      11) +
           frames;
}

// The frame with its data unsynchronised, and flagged so in v2.4.
QByteArray unsynchronisedFrame(int version, const QByteArray &frame)
{
    QByteArray bytes = Raw::frame(version, frame.left(4), TagBytes::unsynchronised(frame.mid(10)));
    if (version == 4)
        bytes[9] = '\x02';
    return bytes;
}

} // namespace

void TestKeptFrames::chapterFramesOfUnsynchronisedTags_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("unsynchronisation"); // "tag" or "frames"
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("chapter"); // else the table of contents alone

    for (const bool change : {false, true}) {
        const char *what = change ? "title changed" : "untouched";
        QTest::addRow("v2.4, the tag unsynchronised, %s", what) << 4 << "tag" << change << true;
        QTest::addRow("v2.4, the chapter frames unsynchronised, %s", what)
            << 4 << "frames" << change << true;
        QTest::addRow("v2.3, the tag unsynchronised, %s", what) << 3 << "tag" << change << true;
        QTest::addRow("v2.4, the tag unsynchronised, contents alone, %s", what)
            << 4 << "tag" << change << false;
    }
}

// Frames inside a chapter frame hold texts in UTF-16 behind a big-endian byte order mark and a
// picture, all of which need unsynchronisation: an untouched save writes nothing, and a save of
// a changed title keeps the chapter frames' content as it was.
void TestKeptFrames::chapterFramesOfUnsynchronisedTags()
{
    QFETCH(int, version);
    QFETCH(QString, unsynchronisation);
    QFETCH(bool, change);
    QFETCH(bool, chapter);
    const QByteArray track = Raw::frame(version, "TRCK", bigEndianText(QStringLiteral("03")));
    QCOMPARE(track.mid(10).toHex(' '), QByteArray("01 fe ff 00 30 00 33"));
    const QByteArray picture = Raw::frame(
        version, "APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + Mp3Synth::makeJpeg(QSize(8, 8)));
    const QByteArray chapterFrame = Raw::frame(
        version, "CHAP",
        chapterBody(Raw::frame(version, "TIT2", bigEndianText(QStringLiteral("Kapitel eins"))) +
                    track + picture));
    const QByteArray contents = Raw::frame(
        version, "CTOC",
        tableOfContentsBody(Raw::frame(version, "TIT2", bigEndianText(QStringLiteral("Inhalt"))) +
                            (chapter ? QByteArray() : track + picture)));
    const QByteArray title = textFrame(version, "TIT2", QStringLiteral("Kapitel 3"));
    const bool wholeTag = unsynchronisation == QLatin1String("tag");
    QByteArray frames;
    const QByteArray chapters = chapter ? chapterFrame : QByteArray();
    if (version == 3) {
        frames = TagBytes::unsynchronised(title + chapters + contents);
    } else {
        frames = wholeTag ? unsynchronisedFrame(4, title) : title;
        if (chapter)
            frames += unsynchronisedFrame(4, chapterFrame);
        frames += unsynchronisedFrame(4, contents);
    }
    QByteArray tag = Raw::tag(version, frames, 32);
    if (wholeTag)
        tag[5] = '\x80';
    const QString file = fileWithTag(tag);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        QCOMPARE(handle.title(), QStringLiteral("Kapitel 3"));
        handle.writeBackAsRead();
        if (change)
            taglib_tag_set_title(handle.tag(), "Kapitel drei");
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const QByteArray after = readFile(file);
    if (!change) {
        QCOMPARE(after.toHex(' '), before.toHex(' '));
        return;
    }
    QCOMPARE(ReadBack::read(file).title, QStringLiteral("Kapitel drei"));
    const TagBytes::Id3v2 saved = TagBytes::parseId3v2(after);
    QVERIFY2(saved.problem.isEmpty(), qPrintable(saved.problem));
    QList<QByteArray> kept;
    TagBytes::Frame holding;
    for (const TagBytes::Frame &frame : saved.frames) {
        if (frame.id != "TIT2")
            kept.append(frame.id + ' ' + frame.data.toHex(' '));
        if (frame.id == (chapter ? "CHAP" : "CTOC"))
            holding = frame;
    }
    QList<QByteArray> expected = {"CTOC " + contents.mid(10).toHex(' ')};
    if (chapter)
        expected.prepend("CHAP " + chapterFrame.mid(10).toHex(' '));
    QCOMPARE(kept, expected);
    // The track frame among the frames the chapter, or the table, holds.
    const TagBytes::Id3v2 inside = TagBytes::embeddedFrames(holding, version);
    QVERIFY2(inside.problem.isEmpty(), qPrintable(inside.problem));
    QCOMPARE(inside.frames.size(), 3);
    QCOMPARE(inside.frames.at(1).id, QByteArray("TRCK"));
    QCOMPARE(inside.frames.at(1).data.toHex(' '), QByteArray("01 fe ff 00 30 00 33"));
}
