// A save through the binding writes the APE and ID3v1 tags after the audio back byte for byte,
// and of a changed field only the ID3v1 field or the APE item that holds it.

#include "support/handle.h"
#include "support/mp3synth.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "taglib_c/tag_c.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace Raw = Mp3Synth::Raw;

namespace {

// The ID3v2 tag in front: a track and a year, which an ID3v1.0 tag has no byte for.
QByteArray id3v2Tag()
{
    return Raw::tag(4,
                    Raw::frame(4, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")})) +
                        Raw::frame(4, "TPE1", Raw::textBody({QStringLiteral("Tschechow")})) +
                        Raw::frame(4, "TRCK", Raw::textBody({QStringLiteral("3/12")})) +
                        Raw::frame(4, "TDRC", Raw::textBody({QStringLiteral("1888")})),
                    32);
}

const QByteArray kLongComment = "Thirty characters of comment!!";
const char *const kFullAlbum = "Thirty characters of an album!";

QByteArray id3v10()
{
    return Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", kLongComment, 0, 101);
}

QByteArray id3v11()
{
    return Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", "Ungekuerzt", 3, 101);
}

// Items in no order of keys, of mixed case, and one of binary data.
QList<QByteArray> apeItems(const QByteArray &title = "Kapitel 3", const QByteArray &track = "3/12")
{
    return {Raw::apeItem("TITLE", title), Raw::apeItem("Artist", "Tschechow"),
            Raw::apeItem("TRACK", track), Raw::apeItem("Album", "Die Steppe"),
            Raw::apeItem("Cover Art (Front)", QByteArray("cover.jpg\0\xFF\xD8\xFF\xD9", 14), 2)};
}

} // namespace

class TestKeptTrailer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString fileWith(const QByteArray &front, const QByteArray &trailer) const
    {
        const QString file = m_dir->path() + QStringLiteral("/Kapitel – 03.mp3");
        if (!writeBytes(file, front + stream() + trailer))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

    static QByteArray stream()
    {
        Mp3Synth::Options options;
        options.seconds = 1;
        return Mp3Synth::mpegStream(options);
    }

private slots:
    void initTestCase() { taglib_set_strings_unicode(1); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        taglib_tag_free_strings();
        m_dir.reset();
    }

    void untouchedSaveKeepsTheTrailingTags_data()
    {
        QTest::addColumn<QByteArray>("front");
        QTest::addColumn<QByteArray>("trailer");

        for (const bool withId3v2 : {true, false}) {
            const QByteArray front = withId3v2 ? id3v2Tag() : QByteArray();
            const char *const tags = withId3v2 ? "ID3v2 and " : "";
            QTest::addRow("%sID3v1.0 with a 30-byte comment", tags) << front << id3v10();
            QTest::addRow("%sID3v1.1", tags) << front << id3v11();
            QTest::addRow("%sAPE with a header", tags) << front << Raw::apeTag(apeItems());
            QTest::addRow("%sAPE and ID3v1.0", tags)
                << front << Raw::apeTag(apeItems(), false) + id3v10();
        }
        QTest::newRow("empty ID3v1") << id3v2Tag() << Raw::id3v1({}, {}, {}, {}, {});
        QTest::newRow("APE with an item of a key TagLib passes over")
            << id3v2Tag()
            << Raw::apeTag({Raw::apeItem("Title", "Kapitel 3"), Raw::apeItem("TAG", "hidden"),
                            Raw::apeItem("Artist", "Tschechow")});
    }

    // Every field set again to what it was: the file is as it was, trailing tags included.
    void untouchedSaveKeepsTheTrailingTags()
    {
        QFETCH(QByteArray, front);
        QFETCH(QByteArray, trailer);
        const QString file = fileWith(front, trailer);
        const QByteArray before = readFile(file);
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            handle.writeBackAsRead();
            QVERIFY(handle.save());
        }
        const QByteArray after = readFile(file);
        QCOMPARE(after.right(trailer.size()).toHex(' '), trailer.toHex(' '));
        QVERIFY(after == before);
    }

    void changedFieldChangesOnlyItsPart_data()
    {
        QTest::addColumn<QByteArray>("trailer");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("ID3v1.0, title")
            << id3v10() << QStringLiteral("title")
            << Raw::id3v1("Neuer Titel", "Tschechow", "Die Steppe", "1888", kLongComment, 0, 101);
        QTest::newRow("ID3v1.0, comment")
            << id3v10() << QStringLiteral("comment")
            << Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888",
                          "Another comment, thirty chars!", 0, 101);
        // A track number takes the last two bytes of the comment: ID3v1.1.
        QTest::newRow("ID3v1.0, track")
            << id3v10() << QStringLiteral("track")
            << Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", kLongComment, 4, 101);
        QTest::newRow("ID3v1.1, year")
            << id3v11() << QStringLiteral("year")
            << Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "2020", "Ungekuerzt", 3, 101);
        QTest::newRow("APE, title in its place")
            << Raw::apeTag(apeItems()) << QStringLiteral("title")
            << Raw::apeTag(apeItems("Neuer Titel"));
        QTest::newRow("APE, track in its form")
            << Raw::apeTag(apeItems(), false) << QStringLiteral("track")
            << Raw::apeTag(apeItems("Kapitel 3", "4/12"), false);
        QTest::newRow("APE, new comment item at the end")
            << Raw::apeTag(apeItems()) << QStringLiteral("comment")
            << Raw::apeTag(apeItems() << Raw::apeItem("COMMENT", "Another comment, thirty chars!"));
        // The smallest item there is: a key of two letters and no value, eleven bytes in all.
        QTest::newRow("APE, smallest item last")
            << Raw::apeTag(apeItems() << Raw::apeItem("XY", {})) << QStringLiteral("title")
            << Raw::apeTag(apeItems("Neuer Titel") << Raw::apeItem("XY", {}));
        QList<QByteArray> withComment = apeItems();
        withComment.insert(2, Raw::apeItem("Comment", "Ungekuerzt"));
        QTest::newRow("APE, cleared comment item goes")
            << Raw::apeTag(withComment) << QStringLiteral("no comment") << Raw::apeTag(apeItems());
        QTest::newRow("ID3v1.0, cleared comment")
            << id3v10() << QStringLiteral("no comment")
            << Raw::id3v1("Kapitel 3", "Tschechow", "Die Steppe", "1888", {}, 0, 101);
        QTest::newRow("APE and ID3v1.0, title")
            << Raw::apeTag(apeItems(), false) + id3v10() << QStringLiteral("title")
            << Raw::apeTag(apeItems("Neuer Titel"), false) + Raw::id3v1("Neuer Titel", "Tschechow",
                                                                        "Die Steppe", "1888",
                                                                        kLongComment, 0, 101);
        // A number the tag holds already is not written into it again: the APE date stays.
        QList<QByteArray> withDate = apeItems();
        withDate.append(Raw::apeItem("Year", "2020-05-03"));
        QTest::newRow("APE date holding the new year")
            << Raw::apeTag(withDate) << QStringLiteral("year") << Raw::apeTag(withDate);
        QTest::newRow("ID3v1.0, album of all 30 bytes")
            << id3v10() << QStringLiteral("album")
            << Raw::id3v1("Kapitel 3", "Tschechow", kFullAlbum, "1888", kLongComment, 0, 101);
        // TagLib reads one item of a key, the last; the other was never in memory.
        QTest::newRow("APE, title in two items")
            << Raw::apeTag({Raw::apeItem("Title", "Erster Titel"),
                            Raw::apeItem("Artist", "Tschechow"),
                            Raw::apeItem("TITLE", "Kapitel 3")})
            << QStringLiteral("title")
            << Raw::apeTag({Raw::apeItem("Title", "Erster Titel"),
                            Raw::apeItem("Artist", "Tschechow"),
                            Raw::apeItem("TITLE", "Neuer Titel")});
    }

    void changedFieldChangesOnlyItsPart()
    {
        QFETCH(QByteArray, trailer);
        QFETCH(QString, field);
        QFETCH(QByteArray, expected);
        const QString file = fileWith(id3v2Tag(), trailer);
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            handle.writeBackAsRead();
            if (field == QStringLiteral("title"))
                taglib_tag_set_title(handle.tag(), "Neuer Titel");
            else if (field == QStringLiteral("comment"))
                taglib_tag_set_comment(handle.tag(), "Another comment, thirty chars!");
            else if (field == QStringLiteral("no comment"))
                taglib_tag_set_comment(handle.tag(), "");
            else if (field == QStringLiteral("track"))
                taglib_tag_set_track(handle.tag(), 4);
            else if (field == QStringLiteral("album"))
                taglib_tag_set_album(handle.tag(), kFullAlbum);
            else
                taglib_tag_set_year(handle.tag(), 2020);
            QVERIFY(handle.save());
        }
        const QByteArray after = readFile(file);
        QCOMPARE(after.right(expected.size()).toHex(' '), expected.toHex(' '));
        QVERIFY(after.endsWith(stream() + expected));
    }

    // A tag whose every field was emptied goes, as TagLib's own save drops it.
    void emptiedId3v1Goes()
    {
        const QString file = fileWith(id3v2Tag(), Raw::id3v1("Kapitel 3", {}, {}, {}, {}));
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            taglib_tag_set_title(handle.tag(), "");
            QVERIFY(handle.save());
        }
        QVERIFY(readFile(file).endsWith(stream()));
    }
};

CORVELLA_TEST_CORE_MAIN(TestKeptTrailer)
#include "tst_kepttrailer.moc"
