// What the check of a save calls a fault, on pairs of files made by hand: a loss, an alteration,
// an added frame, a stale or missing value, a written ID3v2 tag that shows less than the other
// tags of a field it lacked are faults; the order of frames, the padding, the unsynchronisation,
// another encoding of the same text and the padding of ID3v1 fields are not.

#include "tst_randomtags.h"

#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/testhelpers.h"

#include <QTest>

using Mp3Synth::Raw::Encoding;
using SaveCheck::Change;
using TestHelpers::writeBytes;

namespace Raw = Mp3Synth::Raw;

namespace {

QByteArray audio()
{
    Mp3Synth::Options options;
    options.frameCount = 8;
    return Mp3Synth::mpegStream(options);
}

QByteArray text(int version, const QByteArray &id, const QStringList &values,
                Encoding encoding = Encoding::Latin1)
{
    return Raw::frame(version, id, Raw::textBody(values, encoding));
}

// The frame with the status byte of v2.3 given: 0x80 tag alter preservation, 0x20 read-only.
QByteArray flagged(QByteArray frame, char status)
{
    frame[8] = status;
    return frame;
}

// "Tschechow" in UTF-16 with a big-endian byte-order mark.
QByteArray bigEndianArtist()
{
    QByteArray body("\x01\xFE\xFF", 3);
    for (const char c : QByteArray("Tschechow"))
        body.append('\0').append(c);
    return Raw::frame(3, "TPE1", body);
}

const QByteArray kTitle = text(3, "TIT2", {QStringLiteral("Kapitel 3")});
const QByteArray kNewTitle = text(3, "TIT2", {QStringLiteral("Neuer Titel")});
const QByteArray kArtist = text(3, "TPE1", {QStringLiteral("Tschechow")}, Encoding::Utf16);
const QByteArray kUser = text(3, "TXXX", {QStringLiteral("Sprecher"), QStringLiteral("Eva")});
const QByteArray kComment =
    Raw::frame(3, "COMM", Raw::commentBody({}, QStringLiteral("Ungekürzt")));
const QByteArray kPrivate = Raw::frame(3, "PRIV", QByteArray("owner\0\xFF\xE0\x01", 9));
const QByteArray kExperimental = Raw::frame(3, "XABC", QByteArray("\x01\x02", 2));

QByteArray tag(const QByteArray &frames, int padding = 20)
{
    return Raw::tag(3, frames, padding);
}

// The same frames, unsynchronised as a whole.
QByteArray unsynchronisedTag(const QByteArray &frames)
{
    QByteArray body = frames + QByteArray(20, '\0');
    body.replace(QByteArray("\xFF\xE0", 2), QByteArray("\xFF\x00\xE0", 3));
    QByteArray whole = Raw::tag(3, body, 0);
    whole[5] = '\x80';
    return whole;
}

QByteArray ape(const QByteArray &title, bool withAlbum = true)
{
    QList<QByteArray> items = {Raw::apeItem("Title", title)};
    if (withAlbum)
        items.append(Raw::apeItem("Album", "Die Steppe"));
    return Raw::apeTag(items);
}

QByteArray id3v1(const QByteArray &artist)
{
    return Raw::id3v1("Kapitel 3", artist, "Die Steppe", "1888", "Ungekuerzt", 3, 101);
}

// The frames of the fields of id3v1() but its title and artist.
QByteArray restOfId3v1()
{
    return text(3, "TALB", {QStringLiteral("Die Steppe")}) +
           text(3, "TYER", {QStringLiteral("1888")}) + text(3, "TRCK", {QStringLiteral("3")}) +
           text(3, "TCON", {QStringLiteral("Speech")}) +
           Raw::frame(3, "COMM", Raw::commentBody({}, QStringLiteral("Ungekuerzt")));
}

// The ID3v2 tag a save gives a file that had only id3v1("Tschechow"), with the new title and the
// other fields, or with the new title alone.
QByteArray firstTag(bool everyField)
{
    QByteArray frames = kNewTitle;
    if (everyField)
        frames += text(3, "TPE1", {QStringLiteral("Tschechow")}) + restOfId3v1();
    return tag(frames);
}

// "title" sets the title, "year=N" the year; nothing else changes nothing.
Change changeNamed(const QString &name)
{
    Change change;
    if (name == QStringLiteral("title")) {
        change.kind = Change::Title;
        change.text = QStringLiteral("Neuer Titel");
    } else if (name.startsWith(QStringLiteral("year="))) {
        change.kind = Change::Year;
        change.number = name.mid(5).toUInt();
    }
    return change;
}

// A v2.2 tag of a title, the recording dates (which TagLib reads as the year) and the year.
QByteArray v22Dates(const QByteArray &year)
{
    const QByteArray dates = Raw::frame(2, "TRD", Raw::textBody({QStringLiteral("3rd May 2019")}));
    const QByteArray title = Raw::frame(2, "TT2", Raw::textBody({QStringLiteral("Kapitel 3")}));
    const QByteArray yearFrame =
        year.isEmpty() ? QByteArray() : Raw::frame(2, "TYE", Raw::textBody({QString(year)}));
    return Raw::tag(2, dates + yearFrame + title, 20);
}

} // namespace

void TestRandomTags::checkJudgesContent_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("change"); // as changeNamed() takes it
    QTest::addColumn<QString>("fault");  // the kind expected, none when empty

    const QByteArray a = audio();
    const QByteArray frames = kTitle + kArtist + kUser + kComment;
    const QByteArray before = tag(frames) + a;
    const auto changed = [](const char *name, const QByteArray &was, const QByteArray &now,
                            const char *change, const char *fault) {
        QTest::newRow(name) << was << now << QString::fromLatin1(change)
                            << QString::fromLatin1(fault);
    };
    const auto row = [&changed](const char *name, const QByteArray &was, const QByteArray &now,
                                bool titleChanged, const char *fault) {
        changed(name, was, now, titleChanged ? "title" : "", fault);
    };
    row("frames in another order, other padding", before,
        tag(kComment + kUser + kArtist + kTitle, 300) + a, false, "");
    row("unsynchronisation taken off", unsynchronisedTag(frames + kPrivate) + a,
        tag(frames + kPrivate) + a, false, "");
    row("the same text in another byte order", before,
        tag(kTitle + bigEndianArtist() + kUser + kComment) + a, false, "");
    row("a frame lost", before, tag(kTitle + kArtist + kComment) + a, false, "lost");
    row("a text altered", before,
        tag(kTitle + text(3, "TPE1", {QStringLiteral("Tolstoi")}) + kUser + kComment) + a, false,
        "altered");
    row("a frame added", before, tag(frames + text(3, "TCOP", {QStringLiteral("2019")})) + a, false,
        "added");
    row("a read-only flag dropped", tag(frames + flagged(kPrivate, '\x20')) + a,
        tag(frames + kPrivate) + a, false, "altered");
    row("an experimental frame to discard goes", tag(frames + flagged(kExperimental, '\x80')) + a,
        tag(kNewTitle + kArtist + kUser + kComment) + a, true, "");
    row("a known frame to discard goes", tag(frames + flagged(kPrivate, '\x80')) + a,
        tag(kNewTitle + kArtist + kUser + kComment) + a, true, "lost");
    row("the title set", before, tag(kNewTitle + kArtist + kUser + kComment) + a, true, "");
    row("the title not set", before, before, true, "not set");
    row("the title set in one of two", tag(kTitle + frames) + a, tag(kNewTitle + frames) + a, true,
        "stale");
    QByteArray otherAudio = before;
    otherAudio[otherAudio.size() - 100] = '\x55';
    row("an audio byte changed", before, otherAudio, false, "audio");
    row("an APE item lost", before + ape("Kapitel 3"), before + ape("Kapitel 3", false), false,
        "lost");
    row("the APE title not set", before + ape("Kapitel 3"),
        tag(kNewTitle + kArtist + kUser + kComment) + a + ape("Kapitel 3"), true, "not set");
    QByteArray blanks = id3v1("Tschechow");
    blanks.replace(42, 21, QByteArray(21, ' '));
    row("ID3v1 padded with blanks", before + id3v1("Tschechow"), before + blanks, false, "");
    row("an ID3v1 field altered", before + id3v1("Tschechow"), before + id3v1("Tolstoi"), false,
        "altered");
    const QByteArray newTitle =
        Raw::id3v1("Neuer Titel", "Tschechow", "Die Steppe", "1888", "Ungekuerzt", 3, 101);
    row("a first ID3v2 tag of every field", a + id3v1("Tschechow"), firstTag(true) + a + newTitle,
        true, "");
    row("a first ID3v2 tag of the changed field alone", a + id3v1("Tschechow"),
        firstTag(false) + a + newTitle, true, "partial");
    const QByteArray artistAlone = tag(kArtist) + a + id3v1("Tschechow");
    row("a written ID3v2 tag given every field it lacked", artistAlone,
        tag(kNewTitle + kArtist + restOfId3v1()) + a + newTitle, true, "");
    row("a written ID3v2 tag without the fields it lacked", artistAlone,
        tag(kNewTitle + kArtist) + a + newTitle, true, "partial");
    row("a frameless ID3v2 tag written with the changed field alone",
        tag({}) + a + id3v1("Tschechow"), firstTag(false) + a + newTitle, true, "partial");
    row("an empty frame given the value the file shows",
        tag(kArtist + text(3, "TALB", {QString()})) + a + id3v1("Tschechow"),
        tag(kNewTitle + kArtist + restOfId3v1()) + a + newTitle, true, "");
    row("a written ID3v2 tag keeps the value it held",
        tag(kArtist + kComment) + a + id3v1("Tschechow"),
        tag(kNewTitle + kArtist + kComment + restOfId3v1()) + a + newTitle, true, "added");
    // A v2.4 tag that holds the year in the frame of v2.3 alone, as some writers leave it: it
    // lacks no year, though TagLib reads none from it.
    const auto v24OldYear = [&a](const char *title, const QByteArray &more) {
        return Raw::tag(4,
                        text(4, "TIT2", {QString::fromLatin1(title)}) +
                            text(4, "TYER", {QStringLiteral("2004")}) + more,
                        20) +
               a;
    };
    const QByteArray lackedInV24 =
        text(4, "TPE1", {QStringLiteral("Tschechow")}) +
        text(4, "TALB", {QStringLiteral("Die Steppe")}) + text(4, "TRCK", {QStringLiteral("3")}) +
        text(4, "TCON", {QStringLiteral("Speech")}) +
        Raw::frame(4, "COMM", Raw::commentBody({}, QStringLiteral("Ungekuerzt")));
    row("a written v2.4 tag keeps its year in the frame of v2.3",
        v24OldYear("Kapitel 3", {}) + id3v1("Tschechow"),
        v24OldYear("Neuer Titel", lackedInV24) + newTitle, true, "");
    row("a written v2.4 tag given another year beside its frame of v2.3",
        v24OldYear("Kapitel 3", {}) + id3v1("Tschechow"),
        v24OldYear("Neuer Titel", lackedInV24 + text(4, "TDRC", {QStringLiteral("1888")})) +
            newTitle,
        true, "added");
    const auto v24Year = [&a](const char *tdrc, const char *tyer) {
        return Raw::tag(4,
                        text(4, "TDRC", {QString::fromLatin1(tdrc)}) +
                            text(4, "TYER", {QString::fromLatin1(tyer)}),
                        20) +
               a;
    };
    changed("v2.4 year set in both year frames", v24Year("2004", "2004"), v24Year("2021", "2021"),
            "year=2021", "");
    changed("v2.4 year set beside the old one in TYER", v24Year("2004", "2004"),
            v24Year("2021", "2004"), "year=2021", "stale");
    changed("v2.2 year cleared, TagLib reads the recording dates as the year", v22Dates("2019") + a,
            v22Dates({}) + a, "year=0", "");
    changed("v2.2 year set behind the recording dates", v22Dates("2019") + a, v22Dates("2020") + a,
            "year=2020", "not set");
}

// The check sees what a save lost or altered, and only that: the judge of every random save.
void TestRandomTags::checkJudgesContent()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, change);
    QFETCH(QString, fault);
    QVERIFY(writeBytes(path(), after));
    const QStringList faults =
        SaveCheck::faults(before, after, changeNamed(change), ReadBack::read(path()));
    QStringList kinds;
    for (const QString &line : faults)
        kinds.append(SaveCheck::kindOf(line));
    const QString shown = faults.join(QStringLiteral("\n  "));
    if (fault.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(shown));
    else
        QVERIFY2(kinds.contains(fault),
                 qPrintable(QStringLiteral("no %1 in:\n  ").arg(fault) + shown));
}
