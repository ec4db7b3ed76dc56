// Files whose audio does not begin right behind a tag at their start: other bytes before the
// ID3v2 tag, or between the tag and the first audio frame, as some writers leave them. Each reads
// as the MP3 it is; an untouched save leaves it as it is, and a changed one keeps those bytes and
// the audio byte for byte. Files of other formats whose audio is MPEG audio are no MP3 files:
// every call refuses them, naming the format, and leaves them as they are.

#include "support/containers.h"
#include "support/handle.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "taglib_c/tag_c.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestHelpers::native;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace Raw = Mp3Synth::Raw;

namespace {

// A v2.4 tag with a title and, when `pictureSize` is not 0, a picture frame of about that size.
QByteArray tagWithPicture(qsizetype pictureSize)
{
    QByteArray frames = Raw::frame(4, "TIT2", Raw::textBody({QStringLiteral("Kapitel")}));
    if (pictureSize > 0) {
        const QByteArray image =
            QByteArray("\xFF\xD8\xFF\xE0", 4) + Mp3Synth::strayBytes(pictureSize, 5) + "\xFF\xD9";
        frames += Raw::frame(4, "APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + image);
    }
    return Raw::tag(4, frames, 16);
}

QByteArray audio(int frames)
{
    Mp3Synth::Options options;
    options.frameCount = frames;
    return Mp3Synth::mpegStream(options);
}

QString lastMessage()
{
    return QString::fromUtf8(taglib_last_message());
}

} // namespace

class TestAudioStart : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString fileOf(const QByteArray &bytes) const
    {
        const QString file = m_dir->path() + QStringLiteral("/Kapitel – 03.mp3");
        if (!writeBytes(file, bytes))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

    // Reads the file, saves it untouched, then with a new title through the same handle.
    static void saveUntouchedThenChanged(const QString &file, int sampleRate = 44100)
    {
        const QByteArray before = readFile(file);
        Handle handle(file);
        QVERIFY2(handle.valid(), qPrintable(lastMessage()));
        QCOMPARE(handle.unreadFrames(), 0);
        QCOMPARE(handle.title(), QStringLiteral("Kapitel"));
        QCOMPARE(taglib_audioproperties_samplerate(handle.properties()), sampleRate);
        handle.writeBackAsRead();
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
        QVERIFY(readFile(file) == before);
        taglib_tag_set_title(handle.tag(), "Neuer Titel");
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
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

    void bytesBeforeTheTag_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("pictureSize");

        QTest::newRow("two bytes") << 2 << 0;
        QTest::newRow("other bytes") << 500 << 0;
        QTest::newRow("other bytes, a picture larger than a frame") << 500 << 8000;
        QTest::newRow("other bytes, a picture of 100 KB") << 500 << 100000;
    }

    // TagLib finds the tag behind the other bytes and the audio behind the tag: so does the
    // binding. A changed tag begins the new file, with those bytes behind it.
    void bytesBeforeTheTag()
    {
        QFETCH(int, before);
        QFETCH(int, pictureSize);
        const QByteArray other = Mp3Synth::strayBytes(before, 7);
        const QByteArray tag = tagWithPicture(pictureSize);
        const QString file = fileOf(other + tag + audio(40));
        saveUntouchedThenChanged(file);
        if (QTest::currentTestFailed())
            return;

        const QByteArray saved = readFile(file);
        const qsizetype newTagSize = Raw::tagOf(saved).size();
        QVERIFY(newTagSize > 0);
        QVERIFY(saved.mid(newTagSize) == other + audio(40));
        QCOMPARE(ReadBack::read(file).title, QStringLiteral("Neuer Titel"));
        QCOMPARE(ReadBack::read(file).pictureCount, pictureSize > 0 ? 1 : 0);
        Handle handle(file);
        QVERIFY2(handle.valid(), qPrintable(lastMessage()));
        QCOMPARE(handle.title(), QStringLiteral("Neuer Titel"));
    }

    void bytesBetweenTagAndAudio_data()
    {
        QTest::addColumn<QByteArray>("lead");
        QTest::addColumn<int>("between");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QByteArray>("trailer");

        QTest::newRow("3,000 bytes") << QByteArray() << 3000 << 40 << QByteArray();
        QTest::newRow("60,000 bytes") << QByteArray() << 60000 << 40 << QByteArray();
        QTest::newRow("3,000 bytes, a few frames to the end")
            << QByteArray() << 3000 << 5 << QByteArray();
        QTest::newRow("3,000 bytes, a few frames and an ID3v1 tag")
            << QByteArray() << 3000 << 5 << Raw::id3v1("Kapitel", "Autor", "Buch", "2019", "");
        // A program stream's pack start code by chance, without a pack header's form.
        const QByteArray packStart("\0\0\x01\xBA", 4);
        QTest::newRow("a pack start code right before the frames")
            << packStart << 0 << 40 << QByteArray();
        QTest::newRow("a pack start code, MPEG-1's bits without its marker bits")
            << packStart + QByteArray("\x20\0\0\0\0\0\0\0", 8) << 0 << 40 << QByteArray();
        QTest::newRow("a pack start code, MPEG-2's bits without its marker bits")
            << packStart + QByteArray("\x40\0\0\0\0\0\0\0\0\0", 10) << 0 << 40 << QByteArray();
        // A pack header but for one bit of its form or one of its marker bits, the rest as in a
        // real one: the form alone does not make one, nor do the marker bits alone.
        struct PackBit
        {
            int byte;
            int bit;
            const char *field;
        };
        const struct
        {
            const char *name;
            QByteArray header;
            QList<PackBit> bits;
        } packs[] = {
            {"MPEG-1's",
             packStart + QByteArray("\x21\0\x01\0\x01\x80\0\x01", 8),
             {{4, 0x80, "form"},
              {4, 0x40, "form"},
              {4, 0x20, "form"},
              {4, 0x10, "form"},
              {4, 0x01, "marker"},
              {6, 0x01, "marker"},
              {8, 0x01, "marker"},
              {9, 0x80, "marker"},
              {11, 0x01, "marker"}}},
            {"MPEG-2's",
             packStart + QByteArray("\x44\0\x04\0\x04\x01\0\0\x03\0", 10),
             {{4, 0x80, "form"},
              {4, 0x40, "form"},
              {4, 0x04, "marker"},
              {6, 0x04, "marker"},
              {8, 0x04, "marker"},
              {9, 0x01, "marker"},
              {12, 0x02, "marker"},
              {12, 0x01, "marker"}}},
        };
        for (const auto &pack : packs) {
            for (const PackBit &bit : pack.bits) {
                QByteArray lead = pack.header;
                lead[bit.byte] = char(lead[bit.byte] ^ bit.bit);
                QTest::addRow("%s pack header, its %s bit 0x%02X of byte %d %s", pack.name,
                              bit.field, bit.bit, bit.byte,
                              pack.header[bit.byte] & bit.bit ? "cleared" : "set")
                    << lead << 0 << 40 << QByteArray();
            }
        }
        // Text that begins as another format's mark.
        for (const Containers::NearMiss &nearMiss : Containers::nearMisses())
            QTest::newRow(qPrintable(nearMiss.name)) << nearMiss.bytes << 0 << 40 << QByteArray();
    }

    // Bytes other than zeros between the tag and the first frame: the file reads as the MP3 it
    // is, and a save keeps those bytes and the audio as they were.
    void bytesBetweenTagAndAudio()
    {
        QFETCH(QByteArray, lead);
        QFETCH(int, between);
        QFETCH(int, frames);
        QFETCH(QByteArray, trailer);
        const QByteArray other = lead + Mp3Synth::strayBytes(between, 8);
        const QString file = fileOf(tagWithPicture(0) + other + audio(frames) + trailer);
        saveUntouchedThenChanged(file);
        if (QTest::currentTestFailed())
            return;

        const QByteArray saved = readFile(file);
        const qsizetype newTagSize = Raw::tagOf(saved).size();
        QVERIFY(newTagSize > 0);
        QVERIFY(saved.mid(newTagSize, other.size() + audio(frames).size()) ==
                other + audio(frames));
        const ReadBack::FileTags read = ReadBack::read(file);
        QCOMPARE(read.title, QStringLiteral("Neuer Titel"));
        Handle handle(file);
        QVERIFY2(handle.valid(), qPrintable(lastMessage()));
        QCOMPARE(handle.title(), QStringLiteral("Neuer Titel"));
    }

    void fewerBytesThanTwoPackets_data()
    {
        QTest::addColumn<QByteArray>("lead");
        QTest::newRow("a transport stream's sync byte") << QByteArray("G");
        QTest::newRow("a transport stream's sync byte behind four bytes, as M2TS has it")
            << QByteArray("Nr. G");
    }

    // A byte where a transport stream's first packet would begin, then a few small frames to the
    // end, fewer bytes than two packets take: one packet's sync byte is no mark, the file is the
    // MP3 it is.
    void fewerBytesThanTwoPackets()
    {
        QFETCH(QByteArray, lead);
        Mp3Synth::Options options;
        options.sampleRateHz = 24000;
        options.bitRateKbps = 8;
        options.frameCount = 4;
        const QByteArray stream = lead + Mp3Synth::mpegStream(options);
        QVERIFY(stream.size() < 188);
        const QString file = fileOf(tagWithPicture(0) + stream);
        saveUntouchedThenChanged(file, 24000);
        if (QTest::currentTestFailed())
            return;

        const QByteArray saved = readFile(file);
        QVERIFY(saved.mid(Raw::tagOf(saved).size()) == stream);
        QCOMPARE(ReadBack::read(file).title, QStringLiteral("Neuer Titel"));
    }

    void otherContainersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("container");
        for (const Containers::Case &row : Containers::cases())
            QTest::newRow(qPrintable(row.name)) << Containers::fileOf(row) << row.container;
    }

    // A file of another format that holds MPEG audio, even a few hundred bytes from its start:
    // opening it names the format, and no save of any kind changes a byte.
    void otherContainersAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, container);
        const QString file = fileOf(bytes);
        const QString refusal =
            QStringLiteral("Invalid file '%1': not an MP3 file: it is %2").arg(file, container);
        {
            Handle handle(file);
            QVERIFY(!handle.valid());
            QCOMPARE(lastMessage(), refusal);
            QCOMPARE(taglib_audioproperties_samplerate(handle.properties()), 0);
            // Untouched, then with a field changed, then with a picture.
            handle.writeBackAsRead();
            QVERIFY(!handle.save());
            taglib_tag_set_title(handle.tag(), "Neuer Titel");
            handle.setValue("TPE3", QStringLiteral("Sprecher"));
            QVERIFY(!handle.save());
            const QString image = m_dir->filePath(QStringLiteral("cover.jpg"));
            QVERIFY(writeBytes(image, Mp3Synth::makeJpeg(QSize(8, 8))));
            QVERIFY(taglib_file_set_picture(handle.file(), native(image).constData(), 3,
                                            "image/jpeg") < 0);
            QVERIFY(!handle.save());
            QVERIFY(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                         "image/jpeg") < 0);
            QVERIFY(taglib_write_picture(native(file).constData(), nullptr, 3, "") < 0);
        }
        QCOMPARE(QString::fromUtf8(taglib_list_pictures(native(file).constData())), QString());
        QVERIFY(readFile(file) == bytes);
        QCOMPARE(TestHelpers::entriesOf(m_dir->path()),
                 QStringList({QStringLiteral("Kapitel – 03.mp3"), QStringLiteral("cover.jpg")}));
    }
};

CORVELLA_TEST_CORE_MAIN(TestAudioStart)
#include "tst_audiostart.moc"
