// The fields a save writes into every tag of a file: the first ID3v2 tag a file gets holds all of
// them.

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

// The fields of a file as a reader shows them.
struct Shown
{
    QString title;
    QString artist;
    QString album;
    QString comment;
    QString genre;
    unsigned int year = 0;
    QString track; // the track frame's text
};

const Shown kTrailing = {QStringLiteral("Kapitel 3"),  QStringLiteral("Tschechow"),
                         QStringLiteral("Die Steppe"), QStringLiteral("Ungekuerzt"),
                         QStringLiteral("Speech"),     1888,
                         QStringLiteral("3")};

const QString kLongTitle = QStringLiteral("Kapitel 3: Ein Titel weit über dreißig Bytes");

QByteArray id3v1Tag()
{
    return Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", "Ungekuerzt", 3, 101);
}

// Items in the spellings some writers use, the track with the number of tracks.
QByteArray apeTag(bool withHeader, const QString &title = kTrailing.title)
{
    return Raw::apeTag({Raw::apeItem("Title", title.toUtf8()), Raw::apeItem("Artist", "Tschechow"),
                        Raw::apeItem("Album", "Die Steppe"), Raw::apeItem("Year", "1888"),
                        Raw::apeItem("Track", "3/12"), Raw::apeItem("Genre", "Speech"),
                        Raw::apeItem("Comment", "Ungekuerzt")},
                       withHeader);
}

QString firstText(const TagBytes::Id3v2 &tag, const QByteArray &id)
{
    for (const TagBytes::Frame &frame : tag.frames) {
        if (frame.id == id)
            return TagBytes::texts(frame.data).value(0);
    }
    return QStringLiteral("<none>");
}

QString plainComment(const TagBytes::Id3v2 &tag)
{
    for (const TagBytes::Frame &frame : tag.frames) {
        const TagBytes::Comment comment = TagBytes::comment(frame.data);
        if (frame.id == "COMM" && comment.description.isEmpty())
            return comment.text.join(QLatin1Char(' '));
    }
    return QStringLiteral("<none>");
}

} // namespace

void TestKeptFrames::firstTagHoldsEveryField_data()
{
    QTest::addColumn<QByteArray>("trailer");
    // As for change(); the album artist is what the tag layer writes for a track nobody edited.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("title"); // shown before the change
    QTest::addColumn<QString>("track");

    const struct
    {
        const char *name;
        QByteArray trailer;
        QString title;
        QString track;
    } trailers[] = {
        {"ID3v1", id3v1Tag(), kTrailing.title, kTrailing.track},
        {"APE", apeTag(true), kTrailing.title, QStringLiteral("3/12")},
        {"APE and ID3v1", apeTag(false, kLongTitle) + id3v1Tag(), kLongTitle,
         QStringLiteral("3/12")},
    };
    const QString changes[] = {QStringLiteral("TPE2=Tschechow (Author),  (Narrator)"),
                               QStringLiteral("title=Neuer Titel"), QStringLiteral("year=2020"),
                               QStringLiteral("TPE3=Eine Stimme")};
    for (const auto &trailer : trailers) {
        for (const QString &change : changes) {
            QTest::addRow("%s, %s", trailer.name,
                          qPrintable(change.section(QLatin1Char('='), 0, 0)))
                << trailer.trailer << change << trailer.title << trailer.track;
        }
    }
}

// A file whose only tags are after the audio gets an ID3v2 tag with the first field a save
// writes there: it takes every field the file shows, so that readers of that tag alone show the
// same as the others. The tags after the audio keep their bytes, but for a changed field.
void TestKeptFrames::firstTagHoldsEveryField()
{
    QFETCH(QByteArray, trailer);
    QFETCH(QString, change);
    QFETCH(QString, title);
    QFETCH(QString, track);
    const QString file = fileWithTag({}, trailer);
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        handle.writeBackAsRead();
        ::change(handle, change);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    Shown expected = kTrailing;
    expected.title = change.startsWith(QStringLiteral("title=")) ? change.mid(6) : title;
    expected.year = change.startsWith(QStringLiteral("year=")) ? change.mid(5).toUInt() : 1888;
    expected.track = track;

    const ReadBack::FileTags read = ReadBack::read(file);
    QVERIFY(read.valid);
    QCOMPARE(read.title, expected.title);
    QCOMPARE(read.artist, expected.artist);
    QCOMPARE(read.album, expected.album);
    QCOMPARE(read.comment, expected.comment);
    QCOMPARE(read.genre, expected.genre);
    QCOMPARE(read.year, expected.year);
    QCOMPARE(read.textFrames.value("TRCK"), expected.track);

    const QByteArray bytes = readFile(file);
    const TagBytes::File parsed = TagBytes::parse(bytes);
    QVERIFY(parsed.id3v2.present);
    QCOMPARE(firstText(parsed.id3v2, "TIT2"), expected.title);
    QCOMPARE(firstText(parsed.id3v2, "TPE1"), expected.artist);
    QCOMPARE(firstText(parsed.id3v2, "TALB"), expected.album);
    QCOMPARE(firstText(parsed.id3v2, "TDRC"), QString::number(expected.year));
    QCOMPARE(firstText(parsed.id3v2, "TRCK"), expected.track);
    QVERIFY(QStringList({QStringLiteral("Speech"), QStringLiteral("101"), QStringLiteral("(101)")})
                .contains(firstText(parsed.id3v2, "TCON")));
    QCOMPARE(plainComment(parsed.id3v2), expected.comment);
    if (!change.startsWith(QStringLiteral("title")) && !change.startsWith(QStringLiteral("year")))
        QVERIFY(bytes.endsWith(trailer));
}
