// Splits of sources as encoders and taggers leave them: VBR audio behind a header frame ("Xing",
// "Info", "VBRI"), other bytes between the tag and the audio. Every reader takes each chapter's
// length from the chapter alone.

#include "foundation/config.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "splitter/mp3file.h"
#include "splitter/mp3frames.h"
#include "splitter/vbrheader.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using TestHelpers::readFile;
using VbrHeader = Mp3Synth::VbrHeader;

namespace {

// The starts of the frames that follow each other from `from` on, walked by their lengths.
QList<qint64> frameStarts(const QByteArray &audio, qint64 from = 0)
{
    QList<qint64> starts;
    for (qint64 pos = from; pos < audio.size();) {
        const int length = Mp3Synth::frameLengthAt(audio, pos);
        if (length == 0)
            break;
        starts.append(pos);
        pos += length;
    }
    return starts;
}

// A Xing seek table: at each percent of the frames, 256 times the share of the audio in front.
QByteArray seekTable(const QByteArray &audio)
{
    const QList<qint64> starts = frameStarts(audio);
    QByteArray table;
    for (qsizetype percent = 0; percent < 100; ++percent)
        table.append(
            char(qMin<qint64>(255, 256 * starts[starts.size() * percent / 100] / audio.size())));
    return table;
}

Mp3Synth::Options source(int sampleRate, VbrHeader header, bool lame, bool vbr = true)
{
    Mp3Synth::Options options;
    options.sampleRateHz = sampleRate;
    // Chapters of ten seconds: two whole ones and one of six.
    options.seconds = 26;
    options.vbrHeader = header;
    options.lameExtension = lame;
    options.encoderDelay = 576;
    options.encoderPadding = 1321;
    // The bit rates in turn, so that no chapter's first frame has the average rate.
    if (vbr)
        options.bitRatesKbps = {32, 320, 64, 256, 160};
    return options;
}

// Bytes other than zeros and that no reader takes for a frame: a frame sync here and there,
// never a chain.
QByteArray junk(qsizetype size)
{
    QRandomGenerator random(34);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(1 + random.bounded(255));
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Mp3Synth::Options)

class TestSplitSources : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    int m_folders = 0;

    // The frames' length at the sample rate, and a frame of it.
    static qint64 decodedMs(qint64 frames, int sampleRate)
    {
        return frames * Mp3Synth::kSamplesPerFrame * 1000 / sampleRate;
    }

    // The chapter's header frame as the source's: the same MPEG version, layer, sample rate and
    // channel mode, stating the chapter's frames and bytes, the encoder's delay and padding
    // where the chapter holds the source's first or last frame, and checksums that hold.
    static void checkHeader(const QByteArray &header, const QByteArray &sourceHeader,
                            const QByteArray &audio, bool first, bool last,
                            const Mp3Synth::Options &options)
    {
        const Mp3Synth::VbrHeaderFields fields = Mp3Synth::readVbrHeader(header);
        QCOMPARE(fields.kind, Mp3Synth::readVbrHeader(sourceHeader).kind);
        QCOMPARE(quint8(header[1]), quint8(sourceHeader[1]));
        QCOMPARE(quint8(header[2]) & 0x0C, quint8(sourceHeader[2]) & 0x0C);
        QCOMPARE(quint8(header[3]) & 0xC0, quint8(sourceHeader[3]) & 0xC0);
        QCOMPARE(fields.frames, qint64(frameStarts(audio).size()));
        QCOMPARE(fields.bytes, qint64(header.size() + audio.size()));
        if (fields.kind == VbrHeader::Vbri) {
            QCOMPARE(fields.encoderDelay, first ? options.encoderDelay : 0);
            // Its seek table counts the source's frames: left out.
            QCOMPARE(fields.seekTable, QByteArray());
        } else {
            QCOMPARE(fields.seekTable, seekTable(audio));
        }
        QCOMPARE(fields.lameExtension, options.lameExtension);
        if (!fields.lameExtension)
            return;
        QCOMPARE(fields.encoderDelay, first ? options.encoderDelay : 0);
        QCOMPARE(fields.encoderPadding, last ? options.encoderPadding : 0);
        QCOMPARE(fields.musicLength, fields.bytes);
        QCOMPARE(fields.musicCrc, Mp3Synth::crc16(audio));
        QVERIFY(fields.frameCrcRight);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        Config::Read();
    }

    // Sources of each kind split into chapters of ten seconds. Each chapter holds the source's
    // audio frames, byte for byte, behind a header frame of its own where the source had one,
    // which counts every frame the chapter holds, also the header frame of a stream joined on;
    // TagLib (and so the program's list) reads each chapter's length within a frame of the
    // length its frames decode to.
    void chapterLengths_data()
    {
        QTest::addColumn<Mp3Synth::Options>("options");
        QTest::addColumn<QByteArray>("between"); // bytes between the tag and the audio
        QTest::addColumn<bool>("twoStreams");    // two streams of half the length, one behind
                                                 // the other, each behind its header frame
        QTest::newRow("VBRI, VBR at 44100 Hz")
            << source(44100, VbrHeader::Vbri, false) << QByteArray() << false;
        QTest::newRow("Xing, VBR at 44100 Hz")
            << source(44100, VbrHeader::Xing, false) << QByteArray() << false;
        QTest::newRow("Xing and LAME, VBR at 44100 Hz")
            << source(44100, VbrHeader::Xing, true) << QByteArray() << false;
        QTest::newRow("Xing and LAME, VBR at 48000 Hz")
            << source(48000, VbrHeader::Xing, true) << QByteArray() << false;
        Mp3Synth::Options mono = source(44100, VbrHeader::Xing, true);
        mono.stereo = false;
        QTest::newRow("Xing and LAME, VBR mono") << mono << QByteArray() << false;
        QTest::newRow("Info and LAME, CBR at 32000 Hz")
            << source(32000, VbrHeader::Info, true, false) << QByteArray() << false;
        QTest::newRow("3000 other bytes before the audio")
            << source(44100, VbrHeader::None, false, false) << junk(3000) << false;
        QTest::newRow("3000 other bytes before a Xing header")
            << source(44100, VbrHeader::Xing, true) << junk(3000) << false;
        // The second stream's header frame lies inside the second chapter.
        Mp3Synth::Options half = source(44100, VbrHeader::Xing, true);
        half.seconds /= 2;
        QTest::newRow("two VBR streams joined, Xing and LAME") << half << QByteArray() << true;
    }

    void chapterLengths()
    {
        QFETCH(Mp3Synth::Options, options);
        QFETCH(QByteArray, between);
        QFETCH(bool, twoStreams);
        const QByteArray stream = Mp3Synth::mpegStream(options).repeated(twoStreams ? 2 : 1);
        QVERIFY(!stream.isEmpty());
        const qint64 headerLength =
            options.vbrHeader == VbrHeader::None ? 0 : Mp3Synth::frameLengthAt(stream, 0);
        const QByteArray sourceHeader = stream.first(headerLength);
        const QByteArray sourceAudio = stream.sliced(headerLength);
        QCOMPARE(
            frameStarts(sourceAudio).size(),
            qsizetype(Mp3Synth::frameCount(options) * (twoStreams ? 2 : 1) + (twoStreams ? 1 : 0)));
        const QString folder = m_tmp.filePath(QString::number(++m_folders));
        const QString path = folder + "/Book.mp3";
        const QByteArray tag = Mp3Synth::Raw::tag(
            4, Mp3Synth::Raw::frame(4, "TALB", Mp3Synth::Raw::textBody({"Album"})), 64);
        QVERIFY(TestHelpers::writeBytes(path, tag + between + stream));
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        track->Album = "Album";

        Mp3File().SplitFile(track, folder, 10);

        const QStringList chapters = Mp3FileParts::chapterPaths(3, folder, "Book.mp3");
        QCOMPARE(TestHelpers::entriesOf(folder),
                 QStringList({"000_Book.mp3", "001_Book.mp3", "002_Book.mp3", "Book.mp3"}));
        QByteArray joined;
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            const QByteArray bytes = Mp3Synth::audioBytes(chapters[i]);
            const qint64 ownHeader = headerLength == 0 ? 0 : Mp3Synth::frameLengthAt(bytes, 0);
            const QByteArray audio = bytes.sliced(ownHeader);
            QCOMPARE(frameStarts(audio).value(0, -1), qint64(0));
            if (headerLength > 0)
                checkHeader(bytes.first(ownHeader), sourceHeader, audio, i == 0,
                            i + 1 == chapters.size(), options);
            joined += audio;

            const qint64 expected = decodedMs(frameStarts(audio).size(), options.sampleRateHz);
            const qint64 frameMs = decodedMs(1, options.sampleRateHz) + 1;
            const qint64 read = ReadBack::lengthInMilliseconds(chapters[i]);
            QVERIFY2(
                qAbs(read - expected) <= frameMs,
                qPrintable(
                    QStringLiteral("chapter %1: %2 ms, not %3 ms").arg(i).arg(read).arg(expected)));
            const std::shared_ptr<AudioFile> chapter = TagLib().ReadTags(chapters[i]);
            QVERIFY(chapter);
            QVERIFY2(qAbs(chapter->LengthSec * 1000 - expected) <= 1000 + frameMs,
                     qPrintable(QString::number(chapter->LengthSec)));
            QCOMPARE(chapter->Album, QString("Album"));
            QCOMPARE(chapter->Track, qint64(i + 1));
        }
        QVERIFY(joined == sourceAudio);
    }

    // Header frames as no encoder writes them: the chapter's frame states its counts where the
    // fields fit into the frame, and is left out where they do not; nothing outside the frame
    // is read (AddressSanitizer watches the exact bytes).
    void oddHeaderFrames_data()
    {
        QTest::addColumn<QByteArray>("fields"); // behind the header and 32 bytes of side info
        QTest::addColumn<qint64>("at");         // where they stand; -1: behind the side info
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("lame");
        const QByteArray noFlags = QByteArray("Xing") + QByteArray(4, '\0');
        QTest::newRow("Xing without fields") << noFlags << qint64(-1) << true << false;
        QTest::newRow("Xing with a seek table alone")
            << QByteArray("Info\0\0\0\x04", 8) + QByteArray(100, '\x10') << qint64(-1) << true
            << false;
        QTest::newRow("Xing word at the frame's end")
            << QByteArray("Xing") << qint64(413) << false << false;
        QTest::newRow("Xing flags cut by the frame's end")
            << QByteArray("Xing\0\0", 6) << qint64(411) << false << false;
        QTest::newRow("Xing fields past the frame's end")
            << QByteArray("Xing\0\0\0\x0F", 8) << qint64(300) << false << false;
        QTest::newRow("Xing counts filling the frame")
            << noFlags << qint64(417 - 8) << false << false;
        QByteArray digits = QByteArray("Xing\0\0\0\x03", 8) + QByteArray(8, '\0') + "3.99";
        QTest::newRow("no encoder's name") << digits << qint64(-1) << true << false;
        QByteArray lame = QByteArray("Xing\0\0\0\x03", 8) + QByteArray(8, '\0') + "LAME";
        QTest::newRow("LAME extension") << lame << qint64(-1) << true << true;
        QTest::newRow("LAME extension cut by the frame's end")
            << lame << qint64(417 - 16 - 20) << true << false;
        QByteArray vbri = QByteArray("VBRI") + QByteArray(22, '\0');
        vbri[19] = char(0xFF); // entries
        vbri[23] = char(0x04); // bytes an entry
        QTest::newRow("VBRI table past the frame's end") << vbri << qint64(-1) << true << false;
        QTest::newRow("VBRI cut by the frame's end") << vbri << qint64(417 - 20) << false << false;
        QTest::newRow("no header") << QByteArray(10, '\x55') << qint64(-1) << false << false;
    }

    void oddHeaderFrames()
    {
        QFETCH(QByteArray, fields);
        QFETCH(qint64, at);
        QFETCH(bool, made);
        QFETCH(bool, lame);
        Mp3Synth::Options options;
        options.stereo = true;
        options.frameCount = 10;
        const QByteArray audio = Mp3Synth::mpegStream(options);
        QByteArray frame = audio.first(Mp3Synth::frameLengthAt(audio, 0));
        QCOMPARE(frame.size(), qsizetype(417));
        frame.replace(at < 0 ? 36 : at, fields.size(), fields);
        frame.truncate(417);
        // A heap block of the frame's size: AddressSanitizer reports a read past its end.
        const std::vector<char> exact(frame.cbegin(), frame.cend());
        const QByteArrayView source(exact.data(), qsizetype(exact.size()));
        Mp3FileParts::ChapterAudio chapter;
        chapter.bytes = audio;
        chapter.frameStarts = frameStarts(audio);
        chapter.holdsFirstFrame = true;

        const QByteArray header = Mp3FileParts::chapterHeaderFrame(source, chapter);

        QCOMPARE(!header.isEmpty(), made);
        if (!made)
            return;
        QCOMPARE(header.size(), source.size());
        QVERIFY(header.startsWith(source.first(36)));
        const Mp3Synth::VbrHeaderFields read = Mp3Synth::readVbrHeader(header);
        QCOMPARE(read.frames, qint64(10));
        QCOMPARE(read.bytes, qint64(source.size() + audio.size()));
        QCOMPARE(read.lameExtension, lame);
        if (lame)
            QVERIFY(read.frameCrcRight);
    }
};

CORVELLA_TEST_CORE_MAIN(TestSplitSources)
#include "tst_splitsources.moc"
