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
    return QByteArray("toc\0\x03\x01chp0\0", 11) + frames;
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

    for (const bool change : {false, true}) {
        const char *what = change ? "title changed" : "untouched";
        QTest::addRow("v2.4, the tag unsynchronised, %s", what) << 4 << "tag" << change;
        QTest::addRow("v2.4, the chapter frames unsynchronised, %s", what)
            << 4 << "frames" << change;
        QTest::addRow("v2.3, the tag unsynchronised, %s", what) << 3 << "tag" << change;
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
    const QByteArray track = Raw::frame(version, "TRCK", bigEndianText(QStringLiteral("03")));
    QCOMPARE(track.mid(10).toHex(' '), QByteArray("01 fe ff 00 30 00 33"));
    const QByteArray picture = Raw::frame(
        version, "APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + Mp3Synth::makeJpeg(QSize(8, 8)));
    const QByteArray chapter = Raw::frame(
        version, "CHAP",
        chapterBody(Raw::frame(version, "TIT2", bigEndianText(QStringLiteral("Kapitel eins"))) +
                    track + picture));
    const QByteArray contents = Raw::frame(
        version, "CTOC",
        tableOfContentsBody(Raw::frame(version, "TIT2", bigEndianText(QStringLiteral("Inhalt")))));
    const QByteArray title = textFrame(version, "TIT2", QStringLiteral("Kapitel 3"));
    const bool wholeTag = unsynchronisation == QLatin1String("tag");
    QByteArray frames;
    if (version == 3) {
        frames = TagBytes::unsynchronised(title + chapter + contents);
    } else {
        frames = wholeTag ? unsynchronisedFrame(4, title) : title;
        frames += unsynchronisedFrame(4, chapter) + unsynchronisedFrame(4, contents);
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
    TagBytes::Frame savedChapter;
    for (const TagBytes::Frame &frame : saved.frames) {
        if (frame.id != "TIT2")
            kept.append(frame.id + ' ' + frame.data.toHex(' '));
        if (frame.id == "CHAP")
            savedChapter = frame;
    }
    const QList<QByteArray> expected = {"CHAP " + chapter.mid(10).toHex(' '),
                                        "CTOC " + contents.mid(10).toHex(' ')};
    QCOMPARE(kept, expected);
    const TagBytes::Id3v2 inChapter = TagBytes::embeddedFrames(savedChapter, version);
    QVERIFY2(inChapter.problem.isEmpty(), qPrintable(inChapter.problem));
    QCOMPARE(inChapter.frames.size(), 3);
    QCOMPARE(inChapter.frames.at(1).id, QByteArray("TRCK"));
    QCOMPARE(inChapter.frames.at(1).data.toHex(' '), QByteArray("01 fe ff 00 30 00 33"));
}
