// Saves that no new file can take the place of: the tags are written in place, into the room the
// old ID3v2 tag had, and the audio behind it stays where it was and as it was.

#include "support/handle.h"
#include "support/lockedfolder.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/tagbytes.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "support/withoutoverride.h"
#include "taglib_c/tag_c.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <unistd.h>

using TestHelpers::native;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace Raw = Mp3Synth::Raw;

namespace {

QString lastMessage()
{
    return QString::fromUtf8(taglib_last_message());
}

QByteArray textFrame(int version, const QByteArray &id, const QString &text)
{
    return Raw::frame(version, id, Raw::textBody({text}));
}

// Keeps a new file from taking the file's place: a folder that takes no new file or, where root
// cannot lock one, a file of another owner, whom this thread cannot give a new file.
class InPlaceOnly
{
public:
    InPlaceOnly(const QString &file, const QString &folder)
        : m_locked(std::make_unique<LockedFolder>(folder))
    {
        if (!m_locked->takesNewFiles())
            return;
        m_locked.reset();
        if (::geteuid() == 0 && ::chown(native(file).constData(), 4321, 4321) == 0)
            m_notOwned.emplace(WithoutOverride::Power::GiveAwayFiles);
    }

    bool works() const { return m_locked || m_notOwned; }

private:
    std::unique_ptr<LockedFolder> m_locked;
    std::optional<WithoutOverride> m_notOwned;
};

} // namespace

class TestSavedInPlace : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->filePath(QStringLiteral("Buch")); }

    // The file in its own folder, which the test may lock.
    QString writeFile(const QString &name, const QByteArray &tag) const
    {
        Mp3Synth::Options options;
        options.seconds = 0.5;
        const QString file = folder() + QLatin1Char('/') + name;
        return writeBytes(file, tag + Mp3Synth::mpegStream(options)) ? file : QString();
    }

private Q_SLOTS:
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

    void emptiedTagKeepsItsRoom();
    void tagOfUnknownVersion_data();
    void tagOfUnknownVersion();
};

// Every field cleared: the tag keeps its room as padding behind a header whose size leaves out
// the header itself, so that readers find the first audio frame where it was.
void TestSavedInPlace::emptiedTagKeepsItsRoom()
{
    const QByteArray tag =
        Raw::tag(4,
                 textFrame(4, "TIT2", QStringLiteral("Kapitel 3")) +
                     textFrame(4, "TPE1", QStringLiteral("Anton")) +
                     textFrame(4, "TALB", QStringLiteral("Die Steppe")) +
                     textFrame(4, "TCON", QStringLiteral("Hörbuch")) +
                     textFrame(4, "TRCK", QStringLiteral("3")) +
                     textFrame(4, "TDRC", QStringLiteral("2019")) +
                     Raw::frame(4, "COMM", Raw::commentBody({}, QStringLiteral("Ungekürzt"))),
                 100);
    const QString file = writeFile(QStringLiteral("Leer.mp3"), tag);
    QVERIFY(!file.isEmpty());
    const TagBytes::File before = TagBytes::parse(readFile(file));
    QCOMPARE(before.id3v2.size, tag.size());

    std::optional<InPlaceOnly> inPlace(std::in_place, file, folder());
    if (!inPlace->works())
        QSKIP("This system gives no way to keep a new file from replacing the file.");
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        TagLib_Tag *fields = handle.tag();
        for (const auto setter : {taglib_tag_set_title, taglib_tag_set_artist, taglib_tag_set_album,
                                  taglib_tag_set_comment, taglib_tag_set_genre})
            setter(fields, "");
        taglib_tag_set_year(fields, 0);
        taglib_tag_set_track(fields, 0);
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    inPlace.reset();

    const QByteArray saved = readFile(file);
    QCOMPARE(saved.size(), tag.size() + before.audio.size());
    const TagBytes::File after = TagBytes::parse(saved);
    QVERIFY2(after.id3v2.problem.isEmpty(), qPrintable(after.id3v2.problem));
    QVERIFY(after.id3v2.present);
    QCOMPARE(after.id3v2.size, tag.size());
    QCOMPARE(after.id3v2.frames.size(), 0);
    QCOMPARE(after.id3v2.padding, tag.size() - 10);
    QVERIFY(after.audio == before.audio);
    const ReadBack::FileTags read = ReadBack::read(file);
    QCOMPARE(read.title, QString());
    QCOMPARE(read.album, QString());
}

void TestSavedInPlace::tagOfUnknownVersion_data()
{
    QTest::addColumn<int>("over"); // bytes the new tag needs beyond the old one's room
    QTest::newRow("fits exactly") << 0;
    QTest::newRow("one byte too large") << 1;
    QTest::newRow("as large as a tag header too large") << 10;
}

// A tag of a version the binding does not write is written anew as ID3v2.4, in place only when
// its frames fit into the old tag's room; one that does not fit is refused, and the file stays
// as it was, rather than cut to the room.
void TestSavedInPlace::tagOfUnknownVersion()
{
    QFETCH(int, over);
    // Version 2.5, which no writer makes yet: frames as in 2.4.
    QByteArray tag = Raw::tag(4, textFrame(4, "TIT2", QStringLiteral("Alt")), 40);
    tag[3] = '\x05';
    const QString file = writeFile(QStringLiteral("Unbekannt.mp3"), tag);
    QVERIFY(!file.isEmpty());
    const QByteArray before = readFile(file);
    // The new tag is a header and one title frame (10 bytes of header, an encoding byte, the
    // text): a title of this length ends it `over` bytes behind the old tag.
    const int length = int(tag.size()) - 10 - 10 - 1 + over;
    const QString title = QString(length, QLatin1Char('a'));

    std::optional<InPlaceOnly> inPlace(std::in_place, file, folder());
    if (!inPlace->works())
        QSKIP("This system gives no way to keep a new file from replacing the file.");
    bool saved = false;
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        taglib_tag_set_title(handle.tag(), title.toUtf8().constData());
        saved = handle.save();
    }
    inPlace.reset();

    if (over > 0) {
        QVERIFY(!saved);
        QVERIFY2(lastMessage().contains(
                     QStringLiteral("the new tag is larger than the old one with its padding")),
                 qPrintable(lastMessage()));
        QVERIFY(readFile(file) == before);
        return;
    }
    QVERIFY2(saved, qPrintable(lastMessage()));
    const QByteArray after = readFile(file);
    QCOMPARE(after.size(), before.size());
    QVERIFY(after.mid(tag.size()) == before.mid(tag.size()));
    QCOMPARE(ReadBack::read(file).title, title);
    Handle reader(file);
    QCOMPARE(reader.title(), title);
}

CORVELLA_TEST_CORE_MAIN(TestSavedInPlace)

#include "tst_savedinplace.moc"
