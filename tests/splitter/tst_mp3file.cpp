#include "foundation/config.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "fuzz/scanchecks.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "splitter/mp3file.h"
#include "splitter/mp3frames.h"
#include "support/failingcalls.h"
#include "support/filesizelimit.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/runningprocess.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using TestHelpers::readFile;

using namespace Mp3FileParts;

namespace {

constexpr std::array<qint64, 16> kBitrates = {32000,  32000,  40000,  48000,  56000,  64000,
                                              80000,  96000,  112000, 128000, 160000, 192000,
                                              224000, 256000, 320000, 0};
constexpr std::array<qint64, 4> kSampleRates = {44100, 48000, 32000, 0};

// A heap block of exactly the data's size: AddressSanitizer reports any read past its end,
// which a QByteArray (with its terminating zero and spare capacity) would hide.
class ExactBytes
{
public:
    explicit ExactBytes(const QByteArray &bytes)
        : m_size(bytes.size())
        , m_data(std::make_unique<char[]>(size_t(bytes.size())))
    {
        std::copy(bytes.cbegin(), bytes.cend(), m_data.get());
    }
    QByteArrayView view() const { return QByteArrayView(m_data.get(), m_size); }

private:
    qsizetype m_size;
    std::unique_ptr<char[]> m_data;
};

QList<qint64> framesOf(const QByteArray &bytes)
{
    return GetFrames(ExactBytes(bytes).view());
}

QByteArray header(int bitrateIndex, int rateIndex, bool padding = false, bool crc = false)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(0xFF);
    bytes[1] = char(crc ? 0xFA : 0xFB);
    bytes[2] = char((bitrateIndex << 4) | (rateIndex << 2) | (padding ? 0x02 : 0));
    bytes[3] = char(0xC0); // mono
    return bytes;
}

// A frame of silence of the given length.
QByteArray frame(int bitrateIndex, int rateIndex, qsizetype length, bool crc = false)
{
    QByteArray bytes = header(bitrateIndex, rateIndex, false, crc);
    bytes.resize(length, '\0');
    return bytes;
}

// The true frame starts of a well-formed stream, walked by the standard's frame lengths (padding
// bit included), independently of the scanner.
QList<qint64> standardStarts(const QByteArray &stream, qint64 offset = 0)
{
    QList<qint64> starts;
    qint64 pos = offset;
    while (pos + 4 <= stream.size()) {
        const auto b = quint8(stream[pos + 2]);
        starts.append(pos);
        pos += 144 * kBitrates[b >> 4] / kSampleRates[(b >> 2) & 3] + ((b & 0x02) ? 1 : 0);
    }
    return starts;
}

Mp3Synth::Options stream(int kbps, int rate, int frames, bool stereo = false)
{
    Mp3Synth::Options options;
    options.bitRateKbps = kbps;
    options.sampleRateHz = rate;
    options.frameCount = frames;
    options.stereo = stereo;
    return options;
}

void setCrc(QByteArray &stream)
{
    for (qint64 start : standardStarts(stream))
        stream[start + 1] = char(0xFA);
}

// An ID3v2.4 tag by hand: header, body, and a footer when asked.
QByteArray makeId3v2Tag(const QByteArray &body, bool footer = false)
{
    QByteArray tag("ID3\x04\x00", 5);
    tag.append(char(footer ? 0x10 : 0x00));
    const auto size = quint32(body.size());
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.append(char((size >> shift) & 0x7F));
    tag.append(body);
    if (footer)
        tag.append(QByteArray("3DI\x04\x00", 5) + tag.mid(5, 5));
    return tag;
}

// Lyrics3 v1: the lyrics between its markers, no size.
QByteArray lyrics3v1(const QByteArray &lyrics)
{
    return "LYRICSBEGIN" + lyrics + "LYRICSEND";
}

// Lyrics3 v2: fields of an identifier and a five-digit size, then the size of it all in six.
QByteArray lyrics3v2(const QByteArray &lyrics)
{
    const QByteArray body = "LYRICSBEGININD0000210LYR" +
                            QByteArray::number(lyrics.size()).rightJustified(5, '0') + lyrics;
    return body + QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200";
}

// Bytes that are no tag and hold no 0xFF, as some programs leave behind the audio.
QByteArray junk(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(0x21 + (i * 37 + i / 7) % 0x5D);
    return bytes;
}

// What stands behind the audio in files from the wild, and how many of its bytes are tags the
// end of the audio is known by (an ID3v2 tag without a footer cannot be found from the end).
struct Tail
{
    const char *name;
    QByteArray bytes;
    qint64 tagBytes;
};

QList<Tail> tails()
{
    const QByteArray id3v1 = Mp3Synth::Raw::id3v1("Kapitel", "Jemand", "Buch", "2001", "", 3);
    const QByteArray ape = Mp3Synth::Raw::apeTag({Mp3Synth::Raw::apeItem("Title", "Kapitel")});
    const QByteArray id3v2Body =
        Mp3Synth::Raw::frame(4, "TIT2", Mp3Synth::Raw::textBody({QStringLiteral("Anhang")}));
    const QByteArray id3v2 = makeId3v2Tag(id3v2Body);
    const QByteArray id3v2Footed = makeId3v2Tag(id3v2Body, true);
    const QByteArray v1 = lyrics3v1("Es war einmal");
    const QByteArray v2 = lyrics3v2("Es war einmal");
    const auto size = [](const QByteArray &bytes) { return qint64(bytes.size()); };
    return {
        {"ID3v2 appended after ID3v1", id3v1 + id3v2, 0},
        {"ID3v2 with footer after ID3v1", id3v1 + id3v2Footed, size(id3v1 + id3v2Footed)},
        {"ID3v1 after ID3v2 with footer", id3v2Footed + id3v1, size(id3v2Footed + id3v1)},
        {"Lyrics3 v2 after APE", ape + v2, size(ape + v2)},
        {"APE, Lyrics3 v2 and ID3v1", ape + v2 + id3v1, size(ape + v2 + id3v1)},
        {"Lyrics3 v1 and ID3v1", v1 + id3v1, size(v1 + id3v1)},
        {"APE after ID3v1", id3v1 + ape, size(id3v1 + ape)},
        {"junk", junk(300), 0},
        {"junk and ID3v1", junk(300) + id3v1, 128},
    };
}

// Where the MPEG audio of file bytes ends: before an ID3v1 tag, or at the end.
qint64 audioEnd(const QByteArray &fileBytes)
{
    const Mp3Synth::Range range = Mp3Synth::audioRange(fileBytes);
    return range.offset + range.length;
}

// A chapter's audio behind the header frame of its own that it begins with where the source
// has one; empty when it begins with an audio frame instead.
QByteArray behindOwnHeader(const QByteArray &audio)
{
    const qsizetype length = Mp3Synth::frameLengthAt(audio, 0);
    return length == 0 || IsAudioFrame(QByteArrayView(audio).first(length)) ? QByteArray()
                                                                            : audio.sliced(length);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A tag layer that records what it is asked to write and answers as told.
class RecordingTagger : public TagLib
{
public:
    struct Call
    {
        QString path;
        qint64 track = 0;
        QString title;
        qint64 lengthSec = -1;
        QString album;
        QString coverFile;
        QByteArray coverBytes;
        const AudioFile *object = nullptr;
        qint64 sizeAtCall = 0;
    };

    bool SaveTags(const QString &path, const std::shared_ptr<AudioFile> &audioFile,
                  const QString &coverFile) override
    {
        calls.append({path, audioFile->Track, audioFile->Title(), audioFile->LengthSec,
                      audioFile->Album, coverFile,
                      coverFile.isEmpty() ? QByteArray() : readFile(coverFile), audioFile.get(),
                      QFileInfo(path).size()});
        if (!appendOnSave.isEmpty()) {
            QFile file(path);
            if (!file.open(QIODevice::Append) || file.write(appendOnSave) != appendOnSave.size())
                return false;
        }
        // As the tag layer, whose reasons name the file it was given.
        if (calls.size() == failAtCall) {
            SetLastMessage(QStringLiteral("Cannot save the tags to '%1': disk full").arg(path));
            return false;
        }
        // Without its cover the file is not written.
        if (calls.size() == coverFailAtCall) {
            audioFile->Error = QStringLiteral("Cannot set the picture of '%1': refused").arg(path);
            return false;
        }
        return true;
    }

    QList<Call> calls;
    qsizetype failAtCall = -1;
    qsizetype coverFailAtCall = -1;
    QByteArray appendOnSave; // written behind the audio at every save, like an ID3v1 tag
};

// The tag layer of a split that is killed, as by kill -9, when it is asked to tag the given
// chapter: the chapters before it are linked in, that one's head lies in its hidden part file.
class DyingTagger : public TagLib
{
public:
    explicit DyingTagger(qsizetype dieAtCall)
        : m_dieAtCall(dieAtCall)
    {
    }

    bool SaveTags(const QString &path, const std::shared_ptr<AudioFile> &audioFile,
                  const QString &coverFile) override
    {
        if (++m_calls == m_dieAtCall)
            ::kill(::getpid(), SIGKILL);
        return TagLib::SaveTags(path, audioFile, coverFile);
    }

private:
    qsizetype m_dieAtCall;
    qsizetype m_calls = 0;
};

// Runs the split and returns the error's message and number, or nothing when none was thrown.
template <typename Exception>
std::optional<std::pair<QString, int>> splitError(const std::function<void()> &split)
{
    try {
        split();
    } catch (const Exception &error) {
        return std::make_pair(error.Message(), error.ErrorNumber());
    }
    return std::nullopt;
}

// Runs the work in a child process whose files may grow to sizeLimit bytes and no further
// (SIGXFSZ ignored, so that a write past it fails with EFBIG); returns the message of the error
// it threw, or "no error". The child is given seconds, not forever.
QString inChildWithSizeLimit(rlim_t sizeLimit, const std::function<void()> &work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = sizeLimit;
        QByteArray message = "no error";
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            message = "no limit";
        } else {
            try {
                work();
            } catch (const RuntimeException &error) {
                message = error.Message().toUtf8();
            }
        }
        [[maybe_unused]] const auto written = ::write(fds[1], message.constData(), message.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray message;
    if (child > 0) {
        pollfd readable{fds[0], POLLIN, 0};
        char buffer[4096];
        while (::poll(&readable, 1, 30000) > 0) {
            const ssize_t count = ::read(fds[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            message.append(buffer, count);
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(fds[0]);
    return QString::fromUtf8(message);
}

struct Snapshot
{
    qint64 track;
    QString title;
    QString titleMask;
    qint64 lengthSec;
    QString error;
    QString album;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const AudioFile &file)
{
    return {file.Track, file.Title(), file.TitleMask, file.LengthSec, file.Error, file.Album};
}

} // namespace

Q_DECLARE_METATYPE(Mp3Synth::Options)

class TestMp3File : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QByteArray m_oldTmpDir;

    // A synthesised MP3 file in a new folder; returns its path.
    QString makeSource(const Mp3Synth::Options &options, const QString &name = "Book.mp3")
    {
        const QString folder = m_tmp.filePath(QString::number(++m_folders));
        QDir().mkpath(folder);
        const QString path = folder + "/" + name;
        if (!Mp3Synth::writeFile(path, options))
            return {};
        return path;
    }

    std::shared_ptr<AudioFile> readTrack(const QString &path)
    {
        TagLib tagger;
        return tagger.ReadTags(path);
    }

    int m_folders = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        Config::Read();
        // Temporary files go into a folder of our own, so that a left-over cover shows.
        m_oldTmpDir = qgetenv("TMPDIR");
        QDir().mkpath(m_tmp.filePath("tmp"));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.filePath("tmp")));
    }

    void cleanupTestCase() { qputenv("TMPDIR", m_oldTmpDir); }

    void bitrateTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("expected");
        for (int index = 0; index < 16; ++index)
            QTest::addRow("index %d", index) << (index << 4) << kBitrates[index];
        QTest::addRow("low bits set") << 0x91 << qint64(0);
    }

    void bitrateTable()
    {
        QFETCH(int, key);
        QFETCH(qint64, expected);
        QCOMPARE(Bitrate(quint8(key)), expected);
    }

    void sampleFrequencyTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("expected");
        for (int index = 0; index < 4; ++index)
            QTest::addRow("index %d", index) << (index << 2) << kSampleRates[index];
        QTest::addRow("other bits set") << 0x05 << qint64(0);
    }

    void sampleFrequencyTable()
    {
        QFETCH(int, key);
        QFETCH(qint64, expected);
        QCOMPARE(SampleFrequency(quint8(key)), expected);
    }

    // Every bit-rate and sample-rate index, with and without CRC: three frames of the scanner's
    // length are found where both indexes are usable, none otherwise.
    void headerIndexes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<qint64>>("expected");
        for (int bitrate = 0; bitrate < 16; ++bitrate) {
            for (int rate = 0; rate < 4; ++rate) {
                for (bool crc : {false, true}) {
                    const bool usable = kBitrates[bitrate] > 0 && kSampleRates[rate] > 0;
                    const qint64 step =
                        usable ? 144 * kBitrates[bitrate] / kSampleRates[rate] : 100;
                    const QByteArray one = frame(bitrate, rate, step, crc);
                    const QList<qint64> expected =
                        usable ? QList<qint64>{0, step, 2 * step} : QList<qint64>{};
                    QTest::addRow("bitrate %d, rate %d, %s", bitrate, rate, crc ? "CRC" : "no CRC")
                        << one + one + one << expected;
                }
            }
        }
    }

    void headerIndexes()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(framesOf(data), expected);
    }

    // The frame lengths the scanner steps by. A frame that holds "Info" whole is rejected, one
    // that holds only "Inf" at its end is not; so the word placed across the end of the frame
    // shows the exact length. A second frame follows, so that the first is part of a chain.
    void frameLengths_data()
    {
        QTest::addColumn<int>("bitrateIndex");
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<int>("length");
        QTest::newRow("44100, index 0") << 0 << 0 << 104;
        QTest::newRow("44100, 32000") << 1 << 0 << 104;
        QTest::newRow("44100, 128000") << 9 << 0 << 417;
        QTest::newRow("44100, 320000") << 14 << 0 << 1044;
        QTest::newRow("48000, 32000") << 1 << 1 << 96;
        QTest::newRow("48000, 128000") << 9 << 1 << 384;
        QTest::newRow("32000, 128000") << 9 << 2 << 576;
        QTest::newRow("32000, 320000") << 14 << 2 << 1440;
    }

    void frameLengths()
    {
        QFETCH(int, bitrateIndex);
        QFETCH(int, rateIndex);
        QFETCH(int, length);
        const auto withWordAt = [&](qsizetype offset) {
            QByteArray bytes = frame(bitrateIndex, rateIndex, offset) + "Info";
            bytes.resize(length, '\0');
            return bytes + frame(bitrateIndex, rateIndex, length);
        };
        QCOMPARE(framesOf(withWordAt(length - 4)), QList<qint64>{length});
        QCOMPARE(framesOf(withWordAt(length - 3)), (QList<qint64>{0, length}));
    }

    // Real streams with padded and unpadded frames (and CRC): every true frame start is found.
    void streams_data()
    {
        QTest::addColumn<Mp3Synth::Options>("options");
        QTest::addColumn<bool>("crc");
        for (bool crc : {false, true}) {
            const char *mark = crc ? "CRC" : "no CRC";
            QTest::addRow("128k 44100 stereo, 417/418 bytes, %s", mark)
                << stream(128, 44100, 60, true) << crc;
            QTest::addRow("64k 44100 mono, %s", mark) << stream(64, 44100, 60) << crc;
            QTest::addRow("32k 44100, %s", mark) << stream(32, 44100, 60) << crc;
            QTest::addRow("320k 48000, %s", mark) << stream(320, 48000, 60, true) << crc;
            QTest::addRow("40k 32000, %s", mark) << stream(40, 32000, 60) << crc;
            QTest::addRow("112k 44100, %s", mark) << stream(112, 44100, 60) << crc;
        }
    }

    void streams()
    {
        QFETCH(Mp3Synth::Options, options);
        QFETCH(bool, crc);
        QByteArray data = Mp3Synth::mpegStream(options);
        if (crc)
            setCrc(data);
        const QList<qint64> expected = standardStarts(data);
        QCOMPARE(expected.size(), qsizetype(options.frameCount));
        QCOMPARE(framesOf(data), expected);
    }

    // "Info" and "Xing" frames, and audio frames that hold either word in any case, are not
    // frame starts.
    void infoAndXing_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<qint64>>("expected");

        Mp3Synth::Options options = stream(128, 44100, 20);
        options.xingHeader = true;
        const QByteArray info = Mp3Synth::mpegStream(options);
        QVERIFY(info.contains("Info"));
        const QList<qint64> starts = standardStarts(info);
        QTest::newRow("Info first frame") << info << starts.mid(1);
        QByteArray xing = info;
        xing.replace("Info", "Xing");
        QTest::newRow("Xing first frame") << xing << starts.mid(1);
        QByteArray vbri = Mp3Synth::mpegStream(stream(128, 44100, 20));
        vbri.replace(36, 4, "VBRI");
        QTest::newRow("VBRI first frame") << vbri << standardStarts(vbri).mid(1);

        const QByteArray plain = Mp3Synth::mpegStream(stream(128, 44100, 20));
        const QList<qint64> plainStarts = standardStarts(plain);
        const auto withWord = [&](int frameIndex, qsizetype at, const QByteArray &word) {
            QByteArray bytes = plain;
            bytes.replace(plainStarts[frameIndex] + at, word.size(), word);
            return bytes;
        };
        QList<qint64> withoutFive = plainStarts;
        withoutFive.removeAt(5);
        QTest::newRow("iNfO inside an audio frame") << withWord(5, 100, "iNfO") << withoutFive;
        QTest::newRow("XING at a frame's end") << withWord(5, 413, "XING") << withoutFive;
        QTest::newRow("xinG right after the header") << withWord(5, 4, "xinG") << withoutFive;
        QTest::newRow("Inf only") << withWord(5, 100, "Inf?") << plainStarts;
        QTest::newRow("Xin only") << withWord(5, 100, "Xin.") << plainStarts;
        QTest::newRow("I-nfo with a gap") << withWord(5, 100, "I nfo") << plainStarts;
    }

    void infoAndXing()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(framesOf(data), expected);
    }

    void isAudioFrame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("Info alone") << QByteArray("Info") << false;
        QTest::newRow("xing at the end") << QByteArray(300, '\0') + "xing" << false;
        QTest::newRow("INFO at the start") << "INFO" + QByteArray(300, '\0') << false;
        QTest::newRow("word split by the end") << QByteArray(300, '\0') + "Inf" << true;
        QTest::newRow("many n bytes") << QByteArray(300, 'n') + "NnNn" << true;
        QTest::newRow("iNfO after n bytes") << QByteArray(301, 'n') + "iNfO" << false;
        QTest::newRow("similar bytes") << QByteArray("\x49\x4E\x46\x0F", 4) << true;
        QTest::newRow("VBRI where encoders write it") << QByteArray(36, '\0') + "VBRI" << false;
        QTest::newRow("vBrI at the end") << QByteArray(300, '\0') + "vBrI" << false;
        QTest::newRow("VBR only") << QByteArray(300, '\0') + "VBR" << true;
        QTest::newRow("many i bytes") << QByteArray(300, 'i') + "IiIi" << true;
    }

    void isAudioFrame()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, expected);
        QCOMPARE(IsAudioFrame(ExactBytes(bytes).view()), expected);
    }

    // A leading ID3v2 tag is skipped by its declared size: a false sync inside it is no frame.
    void id3v2Tag_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("audioStart");
        QTest::addColumn<QList<qint64>>("expected");

        const QByteArray audio = Mp3Synth::mpegStream(stream(64, 44100, 12));
        const QList<qint64> starts = standardStarts(audio);
        const auto shifted = [&starts](qint64 by) {
            QList<qint64> result;
            for (qint64 start : starts)
                result.append(start + by);
            return result;
        };
        const QByteArray falseSync = QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(60, '\0');

        QTest::newRow("no tag") << audio << qint64(0) << starts;
        const QByteArray tag = makeId3v2Tag(falseSync);
        QTest::newRow("false sync in the tag")
            << tag + audio << qint64(tag.size()) << shifted(tag.size());
        const QByteArray footer = makeId3v2Tag(falseSync, true);
        QCOMPARE(footer.size(), tag.size() + 10);
        QTest::newRow("tag with footer")
            << footer + audio << qint64(footer.size()) << shifted(footer.size());
        QTest::newRow("two tags") << tag + footer + audio << qint64(tag.size() + footer.size())
                                  << shifted(tag.size() + footer.size());
        QByteArray endless = makeId3v2Tag(falseSync);
        endless.replace(6, 4, "\x7F\x7F\x7F\x7F");
        QTest::newRow("declared size past the end")
            << endless + audio << qint64(endless.size() + audio.size()) << QList<qint64>{};
        // Not a tag: scanned from the start, but its false sync is followed by no frame header, so
        // it hides none of the audio frames.
        QByteArray broken = tag;
        broken[6] = char(0x80);
        QTest::newRow("not a tag: size byte not synchsafe")
            << broken + audio << qint64(0) << shifted(broken.size());
        QTest::newRow("only the tag header")
            << QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10) << qint64(10) << QList<qint64>{};
        QTest::newRow("a short tag header")
            << QByteArray("ID3\x04\x00\x00\x00", 7) << qint64(0) << QList<qint64>{};
    }

    void id3v2Tag()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, audioStart);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(Mp3FileParts::audioStart(ExactBytes(data).view()), audioStart);
        QCOMPARE(framesOf(data), expected);
    }

    // The same with a tag that TagLib wrote, whose front cover holds a header pattern.
    void id3v2TagWithPicture()
    {
        Mp3Synth::Options options = stream(128, 44100, 30);
        Mp3Synth::Tags tags;
        tags.album = "Album";
        tags.frontCover = Mp3Synth::makeJpeg({40, 40}) + QByteArray("\xFF\xFB\x90\x44", 4) +
                          QByteArray(500, '\x11');
        options.id3v2 = tags;
        const QString path = makeSource(options);
        QVERIFY(!path.isEmpty());
        const QByteArray data = readFile(path);
        const Mp3Synth::Range range = Mp3Synth::audioRange(data);
        QVERIFY(range.offset > 0);
        QVERIFY(data.indexOf(QByteArray("\xFF\xFB\x90\x44", 4)) < range.offset);
        QCOMPARE(framesOf(data), standardStarts(data, range.offset));
    }

    // MPEG-2, MPEG-2.5, Layer I and Layer II headers never pass.
    void otherMpegData_data()
    {
        QTest::addColumn<int>("secondByte");
        QTest::newRow("MPEG-2 Layer III") << 0xF3;
        QTest::newRow("MPEG-2 Layer III, CRC") << 0xF2;
        QTest::newRow("MPEG-2.5 Layer III") << 0xE3;
        QTest::newRow("MPEG-1 Layer II") << 0xFD;
        QTest::newRow("MPEG-1 Layer I") << 0xFF;
    }

    void otherMpegData()
    {
        QFETCH(int, secondByte);
        QByteArray data;
        for (int i = 0; i < 50; ++i) {
            QByteArray one = frame(5, 0, 144);
            one[1] = char(secondByte);
            data += one;
        }
        QCOMPARE(framesOf(data), QList<qint64>{});
    }

    // The end of the data: nothing past it is read (AddressSanitizer watches the exact block).
    void endOfData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<qint64>>("expected");
        const QByteArray audio = Mp3Synth::mpegStream(stream(128, 44100, 5));
        const QList<qint64> starts = standardStarts(audio);
        const qint64 last = starts.last();

        QTest::newRow("empty") << QByteArray() << QList<qint64>{};
        QTest::newRow("one byte") << QByteArray("\xFF", 1) << QList<qint64>{};
        QTest::newRow("two header bytes") << QByteArray("\xFF\xFB", 2) << QList<qint64>{};
        // A header whose frame runs past the end counts only where the frames before lead to it.
        QTest::newRow("three header bytes") << QByteArray("\xFF\xFB\x90", 3) << QList<qint64>{};
        QTest::newRow("header in the last two bytes")
            << audio + QByteArray("\xFF\xFB", 2) << starts;
        QTest::newRow("header in the last three bytes")
            << audio + QByteArray("\xFF\xFB\x90", 3) << starts + QList<qint64>{audio.size()};
        QTest::newRow("frame running past the end") << audio.left(last + 10) << starts;
        QByteArray cutWithWord = audio.left(last + 30);
        cutWithWord.replace(last + 20, 4, "Info");
        QTest::newRow("cut frame holding Info") << cutWithWord << starts.mid(0, starts.size() - 1);
        QByteArray cutInWord = audio.left(last + 23);
        cutInWord.replace(last + 20, 3, "Inf");
        QTest::newRow("word cut by the end") << cutInWord << starts;
        QTest::newRow("0xFF at the end") << audio + QByteArray("\xFF", 1) << starts;
        QTest::newRow("no 0xFF at all") << QByteArray(1000, '\x7F') << QList<qint64>{};
    }

    void endOfData()
    {
        QFETCH(QByteArray, data);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(framesOf(data), expected);
    }

    // Chunk boundaries: frame starts, chapter seconds at a sample rate, and the frames each chunk
    // holds. The last chunk ends where the stream ends.
    void split_data()
    {
        QTest::addColumn<qint64>("frameCount");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("sampleRate");
        QTest::addColumn<QList<qint64>>("chunkFrames");
        // 2500 frames a minute at 48000 Hz; 208 frames are the shortest last chapter.
        QTest::newRow("none") << qint64(0) << qint64(60) << qint64(48000) << QList<qint64>{};
        QTest::newRow("single frame")
            << qint64(1) << qint64(60) << qint64(48000) << QList<qint64>{};
        QTest::newRow("two frames") << qint64(2) << qint64(60) << qint64(48000) << QList<qint64>{2};
        QTest::newRow("one minute whole")
            << qint64(2500) << qint64(60) << qint64(48000) << QList<qint64>{2500};
        QTest::newRow("a frame more joins")
            << qint64(2501) << qint64(60) << qint64(48000) << QList<qint64>{2501};
        QTest::newRow("under five seconds more joins")
            << qint64(2707) << qint64(60) << qint64(48000) << QList<qint64>{2707};
        QTest::newRow("five seconds more is a chapter")
            << qint64(2708) << qint64(60) << qint64(48000) << QList<qint64>{2500, 208};
        QTest::newRow("two minutes whole")
            << qint64(5000) << qint64(60) << qint64(48000) << QList<qint64>{2500, 2500};
        // 2296 7/8 frames a minute at 44100 Hz: the chapters do not drift by the eighths.
        QTest::newRow("four minutes at 44100 Hz")
            << qint64(9188) << qint64(60) << qint64(44100) << QList<qint64>{2296, 2297, 2297, 2298};
        QTest::newRow("1 s chapters, 24 frames left")
            << qint64(100) << qint64(1) << qint64(44100) << QList<qint64>{38, 38, 24};
        QTest::newRow("1 s chapters, 2 frames left")
            << qint64(78) << qint64(1) << qint64(44100) << QList<qint64>{38, 40};
        QTest::newRow("zero seconds: a frame each")
            << qint64(3) << qint64(0) << qint64(44100) << QList<qint64>{1, 2};
        QTest::newRow("huge seconds") << qint64(50) << std::numeric_limits<qint64>::max()
                                      << qint64(44100) << QList<qint64>{50};
        // Ten hours at 44100 Hz in 15-minute chapters: 40 chapters, not 41.
        QList<qint64> tenHours;
        const auto chapterStart = [](qint64 k) { return k * 900 * 44100 / 1152; };
        for (qint64 k = 0; k < 40; ++k)
            tenHours.append(chapterStart(k + 1) - chapterStart(k));
        QTest::newRow("ten hours in quarters")
            << qint64(36000 * 44100 / 1152) << qint64(900) << qint64(44100) << tenHours;
    }

    void split()
    {
        QFETCH(qint64, frameCount);
        QFETCH(qint64, seconds);
        QFETCH(qint64, sampleRate);
        QFETCH(QList<qint64>, chunkFrames);
        FrameScan scan;
        for (qint64 i = 0; i < frameCount; ++i)
            scan.starts.append(17 + i * 209 + (i % 3)); // uneven, like padded frames
        scan.end = frameCount > 0 ? scan.starts.last() + 209 : 0;
        const QList<Chunk> chunks = Split(scan, seconds, sampleRate);
        QCOMPARE(chunks.size(), chunkFrames.size());
        qint64 index = 0;
        for (qsizetype k = 0; k < chunks.size(); ++k) {
            QCOMPARE(chunks[k].begin, scan.starts[index]);
            index += chunkFrames[k];
            QCOMPARE(chunks[k].end, index < frameCount ? scan.starts[index] : scan.end);
        }
        QCOMPARE(index, chunks.isEmpty() ? 0 : frameCount);
    }

    void framesPerChunk_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("sampleRate");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("1 s at 44100") << qint64(1) << qint64(44100) << qint64(38);
        QTest::newRow("60 s at 44100") << qint64(60) << qint64(44100) << qint64(2296);
        QTest::newRow("300 s at 48000") << qint64(300) << qint64(48000) << qint64(12500);
        QTest::newRow("900 s at 32000") << qint64(900) << qint64(32000) << qint64(25000);
        QTest::newRow("900 s at 44100") << qint64(900) << qint64(44100) << qint64(34453);
        QTest::newRow("0 s") << qint64(0) << qint64(44100) << qint64(0);
        QTest::newRow("negative") << qint64(-5) << qint64(44100) << qint64(0);
        QTest::newRow("no rate") << qint64(60) << qint64(0) << qint64(0);
        QTest::newRow("huge") << std::numeric_limits<qint64>::max() << qint64(48000)
                              << std::numeric_limits<qint64>::max();
    }

    void framesPerChunk()
    {
        QFETCH(qint64, seconds);
        QFETCH(qint64, sampleRate);
        QFETCH(qint64, expected);
        QCOMPARE(Mp3FileParts::framesPerChunk(seconds, sampleRate), expected);
    }

    // A chapter lasts the chosen minutes at every sample rate, short by less than one frame.
    void chapterDuration_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("sampleRate");
        for (qint64 rate : {32000, 44100, 48000}) {
            for (qint64 minutes : {1, 5, 15})
                QTest::addRow("%lld min at %lld Hz", minutes, rate) << minutes << rate;
        }
    }

    void chapterDuration()
    {
        QFETCH(qint64, minutes);
        QFETCH(qint64, sampleRate);
        const double frameSeconds = double(kSamplesPerFrame) / double(sampleRate);
        const double seconds =
            double(Mp3FileParts::framesPerChunk(minutes * 60, sampleRate)) * frameSeconds;
        QVERIFY2(seconds <= minutes * 60 && seconds > minutes * 60 - frameSeconds,
                 qPrintable(QString::number(seconds)));
    }

    // The frame count follows the first frame's sample rate, past a leading tag.
    void streamSampleRate_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("expected");
        for (int rate : {32000, 44100, 48000}) {
            const QByteArray audio = Mp3Synth::mpegStream(stream(64, rate, 3));
            QTest::addRow("%d Hz", rate)
                << makeId3v2Tag(QByteArray(20, '\0')) + audio << qint64(rate);
        }
        QTest::newRow("no frames") << QByteArray(100, '\0') << qint64(0);
    }

    void streamSampleRate()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, expected);
        const ExactBytes bytes(data);
        QCOMPARE(Mp3FileParts::streamSampleRate(bytes.view(), GetFrames(bytes.view())), expected);
    }

    void chapterNames_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("first") << qint64(0) << "Album"
                               << "000_Book.mp3"
                               << "001 - Album";
        QTest::newRow("ninth") << qint64(8) << "Album"
                               << "008_Book.mp3"
                               << "009 - Album";
        QTest::newRow("999") << qint64(999) << "Album"
                             << "999_Book.mp3"
                             << "1000 - Album";
        QTest::newRow("1000") << qint64(1000) << "Album"
                              << "1000_Book.mp3"
                              << "1001 - Album";
        QTest::newRow("empty album") << qint64(0) << ""
                                     << "000_Book.mp3"
                                     << "001 - ";
        QTest::newRow("placeholders in album") << qint64(1) << "%1 {track}"
                                               << "001_Book.mp3"
                                               << "002 - %1 {track}";
    }

    void chapterNames()
    {
        QFETCH(qint64, index);
        QFETCH(QString, album);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(chapterName(index, "Book.mp3"), name);
        QCOMPARE(chapterTitle(index, album), title);
    }

    // The whole split through the real tag layer: the chapters hold the source's frames, byte
    // for byte, and its tags with the chapter's number and title.
    void splitFile_data()
    {
        QTest::addColumn<QSize>("coverSize");
        QTest::addColumn<QString>("titleMask");
        QTest::addColumn<bool>("xing");
        QTest::newRow("plain") << QSize() << QString() << false;
        QTest::newRow("cover") << QSize(64, 48) << QString() << false;
        QTest::newRow("large cover") << QSize(900, 900) << QString() << false;
        QTest::newRow("Info frame") << QSize() << QString() << true;
        QTest::newRow("title mask")
            << QSize(64, 48) << QStringLiteral("{track} - {album}") << false;
    }

    void splitFile()
    {
        QFETCH(QSize, coverSize);
        const bool cover = coverSize.isValid();
        QFETCH(QString, titleMask);
        QFETCH(bool, xing);
        Mp3Synth::Options options = stream(128, 44100, 100, true);
        options.xingHeader = xing;
        Mp3Synth::Tags tags;
        tags.album = "The Album";
        tags.artist = "The Author";
        tags.title = "Whole book";
        tags.track = 7;
        tags.year = 2001;
        tags.textFrames["TPE3"] = "The Narrator";
        if (cover)
            tags.frontCover = Mp3Synth::makeJpeg(coverSize);
        options.id3v2 = tags;
        const QString path = makeSource(options);
        QVERIFY(!path.isEmpty());
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        QCOMPARE(track->HasCoverImage(), cover);
        track->TitleMask = titleMask;
        const Snapshot before = snapshot(*track);
        const QByteArray source = readFile(path);
        const QList<qint64> frames = framesOf(source);
        QCOMPARE(frames.size(), qsizetype(100));

        Mp3File().SplitFile(track, folder, 1); // 38 frames at 44100 Hz

        QCOMPARE(snapshot(*track), before);
        QCOMPARE(readFile(path), source);
        QCOMPARE(filesIn(folder),
                 QStringList({"000_Book.mp3", "001_Book.mp3", "002_Book.mp3", "Book.mp3"}));
        QCOMPARE(filesIn(m_tmp.filePath("tmp")), QStringList());
        const QList<qint64> bounds = {frames[0], frames[38], frames[76], audioEnd(source)};
        for (int i = 0; i < 3; ++i) {
            const QString chapterPath = folder + "/" + chapterName(i, "Book.mp3");
            // Where the source has an Info frame, each chapter has one of its own.
            const QByteArray chapterAudio = Mp3Synth::audioBytes(chapterPath);
            const QByteArray audio = xing ? behindOwnHeader(chapterAudio) : chapterAudio;
            const QByteArray header = chapterAudio.first(chapterAudio.size() - audio.size());
            QCOMPARE(audio, source.mid(bounds[i], bounds[i + 1] - bounds[i]));
            const std::shared_ptr<AudioFile> chapter = readTrack(chapterPath);
            QVERIFY(chapter);
            QCOMPARE(chapter->Track, qint64(i + 1));
            AudioFile expected = *track;
            expected.Track = i + 1;
            expected.SetTitle(chapterTitle(i, "The Album"));
            QCOMPARE(chapter->Title(), expected.Title());
            if (titleMask.isEmpty())
                QCOMPARE(chapter->Title(), QString("00%1 - The Album").arg(i + 1));
            else
                QVERIFY(chapter->Title().endsWith(QString("%1 - The Album").arg(i + 1)));
            QCOMPARE(chapter->Album, QString("The Album"));
            QCOMPARE(chapter->Artist, QString("The Author"));
            QCOMPARE(chapter->Narrator, QString("The Narrator"));
            QCOMPARE(chapter->Year, qint64(2001));
            QCOMPARE(chapter->HasCoverImage(), cover);
            if (cover)
                QCOMPARE(chapter->FirstCoverImage().size(), coverSize);

            // Byte for byte what tagging the whole chunk at once gives.
            const QString reference = m_tmp.filePath("reference.mp3");
            QFile::remove(reference);
            writeFile(reference, header + source.mid(bounds[i], bounds[i + 1] - bounds[i]));
            QString referenceCover;
            if (cover) {
                referenceCover = m_tmp.filePath("reference.jpg");
                writeFile(referenceCover, track->firstCoverBytes());
            }
            auto referenceTrack = std::make_shared<AudioFile>(expected);
            referenceTrack->LengthSec = 0;
            QVERIFY(TagLib().SaveTags(reference, referenceTrack, referenceCover));
            QCOMPARE(readFile(chapterPath), readFile(reference));
        }
    }

    // What reaches the tag layer: one copy of the track, numbered and titled per chapter, the
    // cover as a JPEG file that is gone afterwards.
    void tagsFromACopy()
    {
        const QString path = makeSource(stream(64, 48000, 130));
        const QString folder = QFileInfo(path).path();
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        track->Album = "Album";
        track->Track = 4;
        track->LengthSec = 3;
        track->SetTitle("Title");
        QImage cover(QSize(30, 20), QImage::Format_RGB32);
        cover.fill(Qt::red);
        track->SetFirstCoverImage(cover);
        const Snapshot before = snapshot(*track);

        RecordingTagger tagger;
        // 41 2/3 frames a second at 48000 Hz: chapters begin at frames 0, 41, 83 and 125, and the
        // last five frames join the third chapter.
        SplitFile(track, folder, 1, tagger);

        QCOMPARE(snapshot(*track), before);
        QCOMPARE(tagger.calls.size(), qsizetype(3));
        const QList<qint64> chapterFrames = {41, 42, 47};
        for (int i = 0; i < 3; ++i) {
            const auto &call = tagger.calls[i];
            // A hidden file beside the chapter, which takes the chapter's name when it is done.
            const QString chapterPath = folder + "/" + chapterName(i, "Book.mp3");
            QVERIFY2(call.path.startsWith(folder + "/." + chapterName(i, "Book.mp3") + ".") &&
                         call.path.endsWith(".part"),
                     qPrintable(call.path));
            QCOMPARE(call.track, qint64(i + 1));
            QCOMPARE(call.title, chapterTitle(i, "Album"));
            QCOMPARE(call.lengthSec, qint64(0));
            QVERIFY(call.object != track.get());
            QCOMPARE(call.object, tagger.calls[0].object);
            QCOMPARE(call.coverFile, tagger.calls[0].coverFile);
            QVERIFY(call.coverBytes.startsWith("\xFF\xD8")); // a JPEG
            QCOMPARE(QFileInfo(chapterPath).size(), chapterFrames[i] * 192);
        }
        QVERIFY(!QFile::exists(tagger.calls[0].coverFile));
        QCOMPARE(filesIn(m_tmp.filePath("tmp")), QStringList());
    }

    // The tag layer sees a chapter that holds only the head of its chunk; the rest follows.
    void tagsOnTheHead()
    {
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        RecordingTagger tagger;
        SplitFile(track, folder, 1, tagger);
        const QByteArray source = readFile(path);
        const QList<qint64> frames = framesOf(source);
        QCOMPARE(tagger.calls.size(), qsizetype(3));
        const QList<qint64> bounds = {frames[0], frames[38], frames[76], audioEnd(source)};
        for (int i = 0; i < 3; ++i) {
            const qint64 chunkSize = bounds[i + 1] - bounds[i];
            QCOMPARE(tagger.calls[i].sizeAtCall, qMin<qint64>(chunkSize, 8192));
            QCOMPARE(readFile(folder + "/" + chapterName(i, "Book.mp3")),
                     source.mid(bounds[i], chunkSize));
        }
    }

    // A tag layer that writes behind the audio (an ID3v1 tag, say) gets the chapter whole and
    // tags it again, so that nothing is appended after its tag.
    void tagBehindTheAudio()
    {
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        RecordingTagger tagger;
        tagger.appendOnSave = "TAG" + QByteArray(125, 'x');
        SplitFile(track, folder, 1, tagger);
        const QByteArray source = readFile(path);
        const QList<qint64> frames = framesOf(source);
        QCOMPARE(tagger.calls.size(), qsizetype(6));
        const QList<qint64> bounds = {frames[0], frames[38], frames[76], audioEnd(source)};
        for (int i = 0; i < 3; ++i) {
            const qint64 chunkSize = bounds[i + 1] - bounds[i];
            QCOMPARE(tagger.calls[2 * i + 1].sizeAtCall, chunkSize);
            QCOMPARE(readFile(folder + "/" + chapterName(i, "Book.mp3")),
                     source.mid(bounds[i], chunkSize) + tagger.appendOnSave);
        }
    }

    void tagHeadLength_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<qsizetype>("expected");
        const auto withAt = [](qsizetype size, QList<std::pair<qsizetype, QByteArray>> words) {
            QByteArray bytes(size, '\0');
            for (const auto &[at, word] : words)
                bytes.replace(at, word.size(), word);
            return bytes;
        };
        QTest::newRow("empty") << QByteArray() << qsizetype(0);
        QTest::newRow("small chunk whole") << QByteArray(100, '\0') << qsizetype(100);
        QTest::newRow("exactly the head") << QByteArray(8192, '\0') << qsizetype(8192);
        QTest::newRow("large chunk") << QByteArray(20000, '\0') << qsizetype(8192);
        QTest::newRow("ID3v1 look-alike")
            << withAt(20000, {{8192 - 128, "TAG"}}) << qsizetype(8193);
        QTest::newRow("APE look-alike")
            << withAt(20000, {{8192 - 32, "APETAGEX"}}) << qsizetype(8193);
        QTest::newRow("both in a row")
            << withAt(20000, {{8192 - 128, "TAG"}, {8193 - 32, "APETAGEX"}}) << qsizetype(8194);
        QTest::newRow("look-alike at the chunk's end")
            << withAt(8192, {{8192 - 128, "TAG"}}) << qsizetype(8192);
    }

    void tagHeadLength()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(qsizetype, expected);
        QCOMPARE(Mp3FileParts::tagHeadLength(ExactBytes(chunk).view()), expected);
    }

    void noCoverNoTemporaryFile()
    {
        const QString path = makeSource(stream(64, 44100, 60));
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        RecordingTagger tagger;
        SplitFile(track, QFileInfo(path).path(), 1, tagger);
        QCOMPARE(tagger.calls.size(), qsizetype(2));
        QCOMPARE(tagger.calls[0].coverFile, QString());
    }

    // The chapters carry the source's cover as its bytes are, whether they decode here or not;
    // a source without one gives chapters without a picture.
    void chaptersCarryTheCover_data()
    {
        QTest::addColumn<QByteArray>("format"); // QImage's, or empty for the bytes below
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("mimeType");        // of the source's front cover
        QTest::addColumn<QByteArray>("chapterMimeType"); // of the chapters' front cover
        QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("JPEG") << QByteArray("JPG") << QByteArray() << QByteArray("image/jpeg")
                              << QByteArray("image/jpeg");
        QTest::newRow("PNG") << QByteArray("PNG") << QByteArray() << QByteArray("image/png")
                             << QByteArray("image/png");
        QTest::newRow("WebP") << QByteArray("WEBP") << QByteArray() << QByteArray("image/webp")
                              << QByteArray("image/webp");
        QByteArray brokenJpeg = Mp3Synth::makeJpeg(QSize(64, 48));
        brokenJpeg.truncate(40);
        brokenJpeg.append(QByteArray(400, '\x5a'));
        QTest::newRow("JPEG header, broken data")
            << QByteArray() << brokenJpeg << QByteArray("image/jpeg") << QByteArray("image/jpeg");
        // A kind nobody here knows: never called a JPEG.
        QTest::newRow("unknown kind") << QByteArray() << QByteArray(300, '\x33')
                                      << QByteArray("image/x-unknown") << QByteArray("image/");
    }

    void chaptersCarryTheCover()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, mimeType);
        QFETCH(QByteArray, chapterMimeType);
        if (!format.isEmpty()) {
            QImage picture(QSize(40, 30), QImage::Format_RGB32);
            picture.fill(Qt::darkMagenta);
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(picture.save(&buffer, format.constData()));
        }
        Mp3Synth::Options options = stream(128, 44100, 100);
        Mp3Synth::Tags tags;
        tags.album = "The Album";
        if (!bytes.isEmpty())
            tags.otherPictures.append({3, bytes, mimeType});
        options.id3v2 = tags;
        const QString path = makeSource(options);
        QVERIFY(!path.isEmpty());
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        QVERIFY(track->firstCoverBytes() == bytes);

        Mp3File().SplitFile(track, folder, 1);

        QCOMPARE(filesIn(folder),
                 QStringList({"000_Book.mp3", "001_Book.mp3", "002_Book.mp3", "Book.mp3"}));
        for (int i = 0; i < 3; ++i) {
            const ReadBack::FileTags chapter =
                ReadBack::read(folder + "/" + chapterName(i, "Book.mp3"));
            QVERIFY(chapter.valid);
            QCOMPARE(chapter.album, QString("The Album"));
            QCOMPARE(chapter.pictureCount, bytes.isEmpty() ? 0 : 1);
            QVERIFY(chapter.frontCover == bytes);
            QCOMPARE(chapter.frontCoverMimeType, QString::fromLatin1(chapterMimeType));
        }
        QCOMPARE(filesIn(m_tmp.filePath("tmp")), QStringList());
    }

    // Where the temporary folder makes no file without a name, a split killed while it tagged its
    // chapters left the source's cover there. The next split removes those of ended splits, never
    // one that a running split holds, nor anything else there.
    void chapterCoverLeftoversOfEndedSplits()
    {
        const QDir temporary(m_tmp.filePath("tmp"));
        const pid_t gone = goneProcess();
        const QString ended = QStringLiteral("corvella-chapter-cover-%1-a1B2c3").arg(gone);
        const QString held = QStringLiteral("corvella-chapter-cover-%1-d4E5f6").arg(gone);
        const QStringList others = {QStringLiteral("corvella-chapter-cover-a1B2c3"),
                                    QStringLiteral("notes-%1-a1B2c3").arg(gone)};
        for (const QString &name : others + QStringList{ended, held})
            QVERIFY(TestHelpers::writeBytes(temporary.filePath(name), name.toUtf8()));
        const auto removeThem = qScopeGuard([&] {
            for (const QString &name : others + QStringList{ended, held})
                QFile::remove(temporary.filePath(name));
        });
        RunningProcess otherSplit(temporary.filePath(held));
        QVERIFY(otherSplit.locked());
        Mp3Synth::Options options = stream(128, 44100, 100);
        Mp3Synth::Tags tags;
        tags.frontCover = Mp3Synth::makeJpeg(QSize(24, 24));
        options.id3v2 = tags;
        const QString path = makeSource(options);
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track && !track->firstCoverBytes().isEmpty());

        {
            FailingCalls noUnnamedFiles(FailingCalls::Call::None);
            noUnnamedFiles.withoutUnnamedFiles();
            Mp3File().SplitFile(track, QFileInfo(path).path(), 1);
        }

        QStringList kept = others + QStringList{held};
        std::sort(kept.begin(), kept.end());
        QCOMPARE(filesIn(temporary.path()), kept);
        for (const QString &name : kept)
            QCOMPARE(readFile(temporary.filePath(name)), name.toUtf8());
    }

    // A source whose tag TagLib stops reading at an empty frame would give chapters without the
    // frames behind it, as a save would lose them: it is refused, and nothing is written.
    void unreadFramesRefuseSplit()
    {
        // ID3v2.4: an empty "TENC" frame, then the album; the audio behind.
        const QByteArray tag = Mp3Synth::Raw::tag(
            4,
            Mp3Synth::Raw::frame(4, "TENC", {}) +
                Mp3Synth::Raw::frame(4, "TALB",
                                     Mp3Synth::Raw::textBody({QStringLiteral("Verborgen")},
                                                             Mp3Synth::Raw::Encoding::Utf8)),
            256);
        const QString folder = m_tmp.filePath(QString::number(++m_folders));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/Book.mp3";
        writeFile(path, tag + Mp3Synth::mpegStream(stream(128, 44100, 100)));
        const QByteArray before = readFile(path);
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        QCOMPARE(track->Album, QString());

        const auto error = splitError<IOException>([&] { Mp3File().SplitFile(track, folder, 1); });

        QVERIFY(error);
        QVERIFY2(error->first.contains(path) &&
                     error->first.contains("an empty or damaged frame at its start") &&
                     !error->first.contains("TENC"),
                 qPrintable(error->first));
        QCOMPARE(error->second, kErrorTagWriteFailed);
        QCOMPARE(filesIn(folder), QStringList{"Book.mp3"});
        QVERIFY(readFile(path) == before);
        QCOMPARE(filesIn(m_tmp.filePath("tmp")), QStringList());
    }

    // A chapter name that is taken stops the split before anything is written.
    void existingChapterName_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::newRow("first") << "000_Book.mp3";
        QTest::newRow("last") << "002_Book.mp3";
        QTest::newRow("dangling link") << "001_Book.mp3";
        // Chapters of another length: the name is taken by a file that holds other audio.
        QTest::newRow("the chapter and a frame more") << "000_Book.mp3";
        QTest::newRow("the chapter but its last frame") << "000_Book.mp3";
        // Of the chapter's very length, but other audio: no chapter an earlier split made.
        QTest::newRow("the chapter with one audio byte changed") << "000_Book.mp3";
    }

    void existingChapterName()
    {
        QFETCH(QString, taken);
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        const QString takenPath = folder + "/" + taken;
        const QString row = QTest::currentDataTag();
        const QByteArray source = readFile(path);
        const QList<qint64> frames = framesOf(source);
        QByteArray kept = "keep me";
        if (row == "the chapter and a frame more")
            kept = source.mid(frames[0], frames[39] - frames[0]);
        if (row == "the chapter but its last frame")
            kept = source.mid(frames[0], frames[37] - frames[0]);
        if (row == "the chapter with one audio byte changed") {
            kept = source.mid(frames[0], frames[38] - frames[0]);
            // Behind the header and side information of the chapter's 21st frame.
            kept[frames[20] - frames[0] + 100] ^= 0x01;
        }
        if (row == "dangling link")
            QVERIFY(QFile::link(folder + "/nowhere", takenPath));
        else
            writeFile(takenPath, kept);
        const QStringList filesBefore = filesIn(folder);
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);

        const auto error = splitError<IOException>([&] { Mp3File().SplitFile(track, folder, 1); });
        QVERIFY(error);
        QVERIFY2(error->first.contains(takenPath), qPrintable(error->first));
        QCOMPARE(filesIn(folder), filesBefore);
        if (row != "dangling link")
            QCOMPARE(readFile(takenPath), kept);
    }

    void killedSplitResumes_data()
    {
        QTest::addColumn<int>("dieAtChapter");
        QTest::addColumn<bool>("tagsChanged"); // by the user between the two splits
        QTest::newRow("killed while tagging the first chapter") << 0 << false;
        QTest::newRow("killed while tagging the third chapter") << 2 << false;
        QTest::newRow("killed at the third chapter, tags changed") << 2 << true;
    }

    // A split killed while it tags a chapter leaves the chapters before it, whole and tagged,
    // and that chapter's hidden part; the binding's hidden new file of a killed tagging may stay
    // as well, but no copy of the cover. The next split of the same file removes what is hidden,
    // makes the whole chapters again in their places, with its own tags (the same bytes when the
    // tags are the same), and writes the others: every frame in one chapter, nothing else
    // touched.
    void killedSplitResumes()
    {
        QFETCH(int, dieAtChapter);
        QFETCH(bool, tagsChanged);
        Mp3Synth::Options options = stream(128, 44100, 100, true);
        Mp3Synth::Tags tags;
        tags.album = "Album";
        tags.frontCover = Mp3Synth::makeJpeg(QSize(40, 30));
        options.id3v2 = tags;
        const QString path = makeSource(options);
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        const QByteArray source = readFile(path);
        const QByteArray sourceAudio = Mp3Synth::audioBytes(path);
        const QString crashTmp = m_tmp.filePath("resume-tmp");
        QVERIFY(QDir().mkpath(crashTmp));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            qputenv("TMPDIR", QFile::encodeName(crashTmp));
            ::alarm(60);
            DyingTagger tagger(dieAtChapter + 1);
            try {
                SplitFile(track, folder, 1, tagger);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(TestHelpers::entriesOf(crashTmp), QStringList());
        QStringList linked;
        QStringList hidden;
        for (const QString &name : TestHelpers::entriesOf(folder))
            (name.startsWith('.') ? hidden : linked).append(name);
        QCOMPARE(hidden.size(), qsizetype(1));
        QVERIFY2(hidden.first().endsWith(".part"), qPrintable(hidden.first()));
        QCOMPARE(linked.size(), qsizetype(dieAtChapter + 1));
        QList<QByteArray> madeBefore;
        for (int i = 0; i < dieAtChapter; ++i)
            madeBefore.append(readFile(folder + "/" + chapterName(i, "Book.mp3")));
        // What a tagging killed between naming its new file and the rename leaves.
        const QString tagCopy = QStringLiteral(".tag_c-%1-1").arg(goneProcess());
        QVERIFY(TestHelpers::writeBytes(folder + "/" + tagCopy, madeBefore.value(0, source)));
        const QStringList others{".000_Other.mp3.0123abcd.part", ".notes"};
        for (const QString &name : others)
            QVERIFY(TestHelpers::writeBytes(folder + "/" + name, "keep"));
        if (tagsChanged) {
            track->Album = "Other Album";
            track->Artist = "Other Author";
            tags.frontCover = Mp3Synth::makeJpeg(QSize(30, 40), Qt::darkYellow);
            track->SetFirstCoverImage(QImage(), tags.frontCover);
        }

        Mp3File().SplitFile(track, folder, 1);

        QStringList expected = others + QStringList{"Book.mp3"};
        for (int i = 0; i < 3; ++i)
            expected.append(chapterName(i, "Book.mp3"));
        expected.sort();
        QCOMPARE(TestHelpers::entriesOf(folder), expected);
        QCOMPARE(readFile(path), source);
        for (const QString &name : others)
            QCOMPARE(readFile(folder + "/" + name), QByteArray("keep"));
        QByteArray joined;
        for (int i = 0; i < 3; ++i) {
            const QString chapterPath = folder + "/" + chapterName(i, "Book.mp3");
            if (i < dieAtChapter && !tagsChanged)
                QVERIFY(readFile(chapterPath) == madeBefore[i]);
            joined += Mp3Synth::audioBytes(chapterPath);
            const std::shared_ptr<AudioFile> chapter = readTrack(chapterPath);
            QVERIFY(chapter);
            QCOMPARE(chapter->Track, qint64(i + 1));
            QCOMPARE(chapter->Album, track->Album);
            QCOMPARE(chapter->Artist, track->Artist);
            QCOMPARE(chapter->Title(), chapterTitle(i, track->Album));
            QCOMPARE(chapter->firstCoverBytes(), tags.frontCover);
        }
        QCOMPARE(joined, sourceAudio);
    }

    // Without two frame starts there is nothing to split: an error, and nothing is written.
    void nothingToSplit_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QByteArray mpeg2;
        for (int i = 0; i < 200; ++i) {
            QByteArray one = frame(8, 0, 144);
            one[1] = char(0xF3);
            one[2] = char(0x80); // 64 kbit/s at 22050 Hz
            mpeg2 += one;
        }
        QTest::newRow("empty file") << QByteArray() << "No MPEG-1 Layer III audio frames";
        QTest::newRow("one byte") << QByteArray("\xFF", 1) << "No MPEG-1 Layer III audio frames";
        QTest::newRow("MPEG-2") << mpeg2 << "No MPEG-1 Layer III audio frames";
        Mp3Synth::Options speech = stream(64, 22050, 2000);
        speech.strayHeaders = true;
        QTest::newRow("MPEG-2 with stray headers")
            << Mp3Synth::mpegStream(speech) << "No MPEG-1 Layer III audio frames";
        QTest::newRow("text") << QByteArray(5000, 'a') << "No MPEG-1 Layer III audio frames";
        QTest::newRow("one frame") << Mp3Synth::mpegStream(stream(128, 44100, 1))
                                   << "too few MPEG-1 Layer III audio frames";
        QTest::newRow("tag only") << makeId3v2Tag(QByteArray("\xFF\xFB\x90\x00", 4) +
                                                  QByteArray(2000, '\0'))
                                  << "No MPEG-1 Layer III audio frames";
    }

    void nothingToSplit()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString folder = m_tmp.filePath("nothing-" + QString(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/Book.mp3";
        writeFile(path, content);
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        RecordingTagger tagger;
        const auto error =
            splitError<RuntimeException>([&] { SplitFile(track, folder, 60, tagger); });
        QVERIFY(error);
        QVERIFY2(error->first.contains(reason) && error->first.contains(path),
                 qPrintable(error->first));
        QCOMPARE(filesIn(folder), QStringList{"Book.mp3"});
        QCOMPARE(readFile(path), content);
        QVERIFY(tagger.calls.isEmpty());
    }

    // Coded MPEG-2 audio holds bytes that pass for an MPEG-1 Layer III header now and then; no
    // frame header follows them, so they are no frames. Inside MPEG-1 frames they are stepped
    // over with their frame.
    void strayHeaders_data()
    {
        QTest::addColumn<Mp3Synth::Options>("options");
        QTest::addColumn<bool>("mpeg1");
        const auto row = [](const char *name, int kbps, int rate, bool mpeg1) {
            Mp3Synth::Options options = stream(kbps, rate, 400);
            options.strayHeaders = true;
            QTest::newRow(name) << options << mpeg1;
        };
        row("MPEG-2 64k 22050 Hz", 64, 22050, false);
        row("MPEG-2 32k 22050 Hz", 32, 22050, false);
        row("MPEG-2 48k 24000 Hz", 48, 24000, false);
        row("MPEG-2 160k 16000 Hz", 160, 16000, false);
        row("MPEG-1 128k 44100 Hz", 128, 44100, true);
        row("MPEG-1 64k 32000 Hz", 64, 32000, true);
    }

    void strayHeaders()
    {
        QFETCH(Mp3Synth::Options, options);
        QFETCH(bool, mpeg1);
        const QByteArray data = Mp3Synth::mpegStream(options);
        QVERIFY(data.count(Mp3Synth::kStrayHeader) >= options.frameCount);
        const FrameScan scan = scanFrames(ExactBytes(data).view());
        if (mpeg1) {
            QCOMPARE(scan.starts, standardStarts(data));
            QCOMPARE(scan.end, data.size());
        } else {
            QCOMPARE(scan.starts, QList<qint64>{});
        }
    }

    // Trailing tags end the audio, in any order: the last frame before them is followed by the
    // end. Bytes the end of the audio does not know follow the last frames of the chain, which
    // count all the same; neither tags nor other bytes are in a chapter.
    void trailingTags_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<qint64>("tagBytes");
        const QByteArray id3v1 = "TAG" + QByteArray(125, 'x');
        QByteArray apeFooter("APETAGEX\xD0\x07\x00\x00", 12);
        // The size counts the 16 bytes of items and the 32 of the footer.
        apeFooter += QByteArray("\x30\x00\x00\x00", 4) + QByteArray(16, '\0');
        const QByteArray ape = QByteArray(16, 'a') + apeFooter;
        QByteArray apeWithHeader = ape;
        apeWithHeader[16 + 23] = char(0x80); // the footer's flags: a header in front
        apeWithHeader.prepend(QByteArray(32, 'h'));
        QTest::newRow("none") << QByteArray() << qint64(0);
        QTest::newRow("ID3v1") << id3v1 << qint64(128);
        QTest::newRow("APE") << ape << qint64(48);
        QTest::newRow("APE with header") << apeWithHeader << qint64(80);
        QTest::newRow("APE and ID3v1") << ape + id3v1 << qint64(176);
        QTest::newRow("ID3v1 look-alike too short") << QByteArray("TAG", 3) << qint64(0);
        // An APE tag of 131 bytes: the "TAG" in its header's "APETAGEX" stands where an ID3v1
        // tag would begin.
        QByteArray ape131Footer("APETAGEX\xD0\x07\x00\x00\x63\x00\x00\x00", 16);
        ape131Footer += QByteArray(7, '\0') + '\x80' + QByteArray(8, '\0');
        QByteArray ape131Header = ape131Footer;
        ape131Header[23] = char(0xA0);
        QTest::newRow("APE of 131 bytes")
            << ape131Header + QByteArray(67, 'i') + ape131Footer << qint64(131);
        for (const Tail &tail : tails())
            QTest::newRow(tail.name) << tail.bytes << tail.tagBytes;
    }

    void trailingTags()
    {
        QFETCH(QByteArray, tail);
        QFETCH(qint64, tagBytes);
        const QByteArray audio = Mp3Synth::mpegStream(stream(128, 44100, 20, true));
        const ExactBytes bytes(audio + tail);
        const qint64 end = audio.size() + tail.size() - tagBytes;
        QCOMPARE(audioEnd(bytes.view()), end);
        const FrameScan scan = scanFrames(bytes.view());
        QCOMPARE(scan.starts, standardStarts(audio));
        QCOMPARE(scan.end, qint64(audio.size()));
    }

    // Every frame of the source lands in exactly one chapter, the last one included, whatever
    // follows the audio: the chapters' audio, end to end, is the source's audio (without its
    // Info frame; each chapter's own Info frame left out).
    void everyFrameInOneChapter_data()
    {
        QTest::addColumn<Mp3Synth::Options>("options");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("chapters");
        Mp3Synth::Tags tags;
        tags.album = "Album";
        Mp3Synth::Options plain = stream(128, 44100, 100, true);
        plain.id3v2 = tags;
        QTest::newRow("plain") << plain << QByteArray() << 3;
        Mp3Synth::Options withId3v1 = plain;
        withId3v1.id3v1 = tags;
        QTest::newRow("ID3v1 tag behind") << withId3v1 << QByteArray() << 3;
        Mp3Synth::Options info = stream(64, 48000, 130);
        info.xingHeader = true;
        QTest::newRow("Info frame, 48000 Hz") << info << QByteArray() << 3;
        QTest::newRow("32000 Hz, two chapters") << stream(40, 32000, 60) << QByteArray() << 2;
        for (const Tail &tail : tails())
            QTest::newRow(tail.name) << plain << tail.bytes << 3;
        QTest::newRow("Info frame, junk") << info << junk(500) << 3;
    }

    void everyFrameInOneChapter()
    {
        QFETCH(Mp3Synth::Options, options);
        QFETCH(QByteArray, tail);
        QFETCH(int, chapters);
        const QString path = makeSource(options);
        QVERIFY(!path.isEmpty());
        const QString folder = QFileInfo(path).path();
        QByteArray sourceAudio = Mp3Synth::audioBytes(path);
        if (options.xingHeader)
            sourceAudio.remove(
                0, Mp3Synth::frameLength(options.bitRateKbps, options.sampleRateHz, false));
        QVERIFY(TestHelpers::writeBytes(path, readFile(path) + tail));
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);

        Mp3File().SplitFile(track, folder, 1);

        QCOMPARE(filesIn(folder).size(), qsizetype(chapters + 1));
        QByteArray joined;
        qsizetype frames = 0;
        for (int i = 0; i < chapters; ++i) {
            QByteArray audio = Mp3Synth::audioBytes(folder + "/" + chapterName(i, "Book.mp3"));
            if (options.xingHeader)
                audio = behindOwnHeader(audio);
            frames += GetFrames(audio).size();
            joined += audio;
        }
        QCOMPARE(frames, qsizetype(options.frameCount));
        QCOMPARE(joined, sourceAudio);
    }

    // The check before a split: a frame in no chunk, or in two, is a frame left out, and so is
    // one that the stream goes on with after the last chunk.
    void framesLeftOut_data()
    {
        QTest::addColumn<int>("endsEarlyBy"); // frames the last chunk ends before the stream's end
        QTest::addColumn<int>("gapAfterFirst"); // frames between the first and the second chunk
        QTest::addColumn<int>("overlap");       // frames the second chunk begins early
        QTest::addColumn<qint64>("expected");
        QTest::newRow("every frame in one chunk") << 0 << 0 << 0 << qint64(0);
        QTest::newRow("last two frames after the last chunk") << 2 << 0 << 0 << qint64(2);
        QTest::newRow("a frame between two chunks") << 0 << 1 << 0 << qint64(1);
        QTest::newRow("a frame in two chunks") << 0 << 0 << 1 << qint64(1);
    }

    void framesLeftOut()
    {
        QFETCH(int, endsEarlyBy);
        QFETCH(int, gapAfterFirst);
        QFETCH(int, overlap);
        QFETCH(qint64, expected);
        const QByteArray audio = Mp3Synth::mpegStream(stream(128, 44100, 100));
        const ExactBytes bytes(audio + junk(300));
        const FrameScan scan = scanFrames(bytes.view());
        QCOMPARE(scan.starts.size(), qsizetype(100));
        QList<Chunk> chunks = Split(scan, 1, 44100);
        QCOMPARE(chunks.size(), qsizetype(3));
        QCOMPARE(Mp3FileParts::framesLeftOut(bytes.view(), scan, chunks), qint64(0));

        const QList<qint64> &starts = scan.starts;
        const auto index = [&](qint64 offset) { return starts.indexOf(offset); };
        chunks.last().end = endsEarlyBy > 0 ? starts[starts.size() - endsEarlyBy] : scan.end;
        chunks[1].begin = starts[index(chunks[1].begin) + gapAfterFirst - overlap];
        FrameScan shorter = scan;
        if (endsEarlyBy > 0) {
            // A scan that lost the frames it would not take: the stream's end is earlier too.
            shorter.starts.resize(starts.size() - endsEarlyBy);
            shorter.end = chunks.last().end;
        }
        QCOMPARE(Mp3FileParts::framesLeftOut(bytes.view(), shorter, chunks), expected);
        QCOMPARE(Mp3FileParts::framesLeftOut(bytes.view(), scan, {}), qint64(100));
    }

    // A length of whole chapters gives exactly that many chapters: the chapters do not drift
    // from the chosen minutes by the fraction of a frame that a minute leaves over.
    void wholeNumberOfChapters_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("minutes");
        QTest::newRow("20 min at 44100 Hz") << 44100 << 20;
        QTest::newRow("20 min at 32000 Hz") << 32000 << 20;
        QTest::newRow("20 min at 48000 Hz") << 48000 << 20;
    }

    void wholeNumberOfChapters()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, minutes);
        Mp3Synth::Options options = stream(32, sampleRate, -1);
        options.seconds = minutes * 60.0;
        const QString path = makeSource(options);
        QVERIFY(!path.isEmpty());
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);

        Mp3File().SplitFile(track, folder, 60);

        QCOMPARE(filesIn(folder).size(), qsizetype(minutes + 1));
        const QByteArray last =
            Mp3Synth::audioBytes(folder + "/" + chapterName(minutes - 1, "Book.mp3"));
        const qint64 lastFrames = GetFrames(last).size();
        const qint64 frameAMinute = 60 * qint64(sampleRate) / 1152;
        QVERIFY2(lastFrames >= frameAMinute && lastFrames <= frameAMinute + 2,
                 qPrintable(QString::number(lastFrames)));
    }

    // A disk that fills up while a chapter is written: the error gives the system's reason, both
    // for the chapter's bytes and for its tags. The split runs in a child process whose file
    // size limit stands for the full disk.
    void fullDiskGivesTheReason_data()
    {
        QTest::addColumn<int>("sizeLimit");
        QTest::addColumn<QString>("failure");
        QTest::newRow("chapter bytes") << 5000 << QString(Mp3File::kText_CannotWrite());
        QTest::newRow("chapter tags") << 9000 << QString(Mp3File::kText_CannotTagBecause());
    }

    void fullDiskGivesTheReason()
    {
        QFETCH(int, sizeLimit);
        QFETCH(QString, failure);
        const QString path = makeSource(stream(128, 44100, 200));
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);

        const QString message =
            inChildWithSizeLimit(sizeLimit, [&] { Mp3File().SplitFile(track, folder, 1); });

        const QString chapter = folder + "/000_Book.mp3";
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG)); // "File too large"
        QVERIFY2(message.startsWith(StringUtils::Format2(failure, chapter, QString())),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(!message.contains("Unknown error"), qPrintable(message));
        // No half chapter is left behind, under its name or another.
        QCOMPARE(filesIn(folder), QStringList{"Book.mp3"});
    }

    // A split killed at some moment: every chapter that has its name is whole and tagged, the
    // source is untouched, and what else is left is hidden.
    void crashLeavesNoHalfChapter()
    {
        const QString path = makeSource(stream(128, 44100, 400));
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        const QByteArray source = readFile(path);
        const ExactBytes bytes(source);
        const FrameScan scan = scanFrames(bytes.view());
        const QList<Chunk> chunks = Split(scan, 1, 44100);
        QCOMPARE(chunks.size(), qsizetype(10));
        const QString crashTmp = m_tmp.filePath("crash-tmp");
        QVERIFY(QDir().mkpath(crashTmp));

        for (int round = 0; round < 6; ++round) {
            for (const QString &name : filesIn(folder)) {
                if (name != "Book.mp3")
                    QVERIFY(QFile::remove(folder + "/" + name));
            }
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // What the killed split leaves in the temporary folder must not reach the other
                // tests' folder.
                qputenv("TMPDIR", QFile::encodeName(crashTmp));
                try {
                    Mp3File().SplitFile(track, folder, 1);
                } catch (...) {
                }
                ::_exit(0);
            }
            QThread::usleep(QRandomGenerator::global()->bounded(1000, 400000));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);

            QCOMPARE(readFile(path), source);
            for (const QString &name : filesIn(folder)) {
                if (name == "Book.mp3")
                    continue;
                // A hidden file of the split or of the tag layer, which no one takes for a chapter.
                if (name.startsWith('.')) {
                    QVERIFY2(!name.endsWith(".mp3"), qPrintable(name));
                    continue;
                }
                const qint64 index = name.section('_', 0, 0).toLongLong();
                QCOMPARE(name, chapterName(index, "Book.mp3"));
                const Chunk chunk = chunks.value(index);
                QCOMPARE(Mp3Synth::audioBytes(folder + "/" + name),
                         source.mid(chunk.begin, chunk.size()));
                const std::shared_ptr<AudioFile> chapter = readTrack(folder + "/" + name);
                QVERIFY(chapter);
                QCOMPARE(chapter->Track, index + 1);
            }
        }
    }

    void killedSplitLeavesNoHiddenFile_data()
    {
        QTest::addColumn<int>("sizeLimit");
        QTest::addColumn<QString>("name");
        // Chapters of 5 seconds hold about 80 KB: the tag goes into their first 8 KB.
        QTest::newRow("killed while a chapter's head is tagged") << 4000 << "Book.mp3";
        QTest::newRow("killed while a chapter's audio is written") << 40000 << "Book.mp3";
        QTest::newRow("name with a placeholder, head tagged") << 4000 << "Buch %1.mp3";
    }

    // A split ended at a known moment, by the file size limit's signal: the chapter being
    // written leaves no hidden file behind, and what the tagging of a head may leave goes at the
    // next split of the same file.
    void killedSplitLeavesNoHiddenFile()
    {
        QFETCH(int, sizeLimit);
        QFETCH(QString, name);
        const QString path = makeSource(stream(128, 44100, 1000), name);
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        const QString crashTmp = m_tmp.filePath("kill-tmp");
        QVERIFY(QDir().mkpath(crashTmp));
        // Another book's part and other hidden files are no parts of this split.
        const QStringList others{".000_Other.mp3.0123abcd.part", ".000_Book.mp3.part", ".notes"};
        for (const QString &name : others)
            QVERIFY(TestHelpers::writeBytes(folder + "/" + name, "keep"));

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            qputenv("TMPDIR", QFile::encodeName(crashTmp));
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::alarm(60); // never a child that outlives the test
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(sizeLimit);
            ::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                Mp3File().SplitFile(track, folder, 5);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
        QStringList hidden;
        for (const QString &name : filesIn(folder)) {
            if (name.startsWith('.') && !others.contains(name))
                hidden.append(name);
        }
        if (sizeLimit > 8192)
            QCOMPARE(hidden, QStringList());

        Mp3File().SplitFile(track, folder, 5);

        const QByteArray source = readFile(path);
        const ExactBytes bytes(source);
        const qsizetype chapters = Split(scanFrames(bytes.view()), 5, 44100).size();
        QVERIFY(chapters > 1);
        QStringList expected = others + QStringList{name};
        for (qsizetype index = 0; index < chapters; ++index)
            expected.append(chapterName(index, name));
        expected.sort();
        QCOMPARE(filesIn(folder), expected);
    }

    // The hidden part of a split of the same file that runs in another process is its own: the
    // lock that split holds on the file keeps it. Once that split has ended, the next split
    // removes it, and keeps the chapters that are whole already.
    void partsOfARunningSplitStay()
    {
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        const QString part = folder + "/.000_Book.mp3.0123abcd.part";
        QVERIFY(TestHelpers::writeBytes(part, "running"));
        // Another split of the same file, which holds the lock on it.
        RunningProcess otherSplit(path);
        QVERIFY(otherSplit.pid() > 0);

        std::optional<QString> failure;
        try {
            Mp3File().SplitFile(track, folder, 1);
        } catch (const RuntimeException &error) {
            failure = error.Message();
        }
        const QByteArray partWhileRunning = readFile(part);
        otherSplit.end();
        QVERIFY(otherSplit.locked());
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QCOMPARE(partWhileRunning, QByteArray("running"));
        const QStringList chapters{"000_Book.mp3", "001_Book.mp3", "002_Book.mp3"};
        QList<QByteArray> written;
        for (const QString &name : chapters)
            written.append(readFile(folder + "/" + name));

        Mp3File().SplitFile(track, folder, 1);

        QCOMPARE(TestHelpers::entriesOf(folder), chapters + QStringList{"Book.mp3"});
        for (qsizetype i = 0; i < chapters.size(); ++i)
            QVERIFY(readFile(folder + "/" + chapters[i]) == written[i]);
    }

    void writeAllToAFullDisk()
    {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (full < 0)
            QSKIP("no /dev/full here");
        const auto error =
            splitError<IOException>([&] { writeAll(full, QByteArray(10000, 'x'), "chapter"); });
        ::close(full);
        QVERIFY(error);
        QCOMPARE(error->first, StringUtils::Format2(Mp3File::kText_CannotWrite(), "chapter",
                                                    QString::fromLocal8Bit(std::strerror(ENOSPC))));
    }

    void badArguments()
    {
        const QString folder = m_tmp.filePath("bad");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(splitError<NilObjectException>([&] { Mp3File().SplitFile(nullptr, folder, 60); }));
        auto track = std::make_shared<AudioFile>();
        QVERIFY(splitError<NilObjectException>([&] { Mp3File().SplitFile(track, folder, 60); }));
        track->File = folder + "/missing.mp3";
        const auto missing =
            splitError<IOException>([&] { Mp3File().SplitFile(track, folder, 60); });
        QVERIFY(missing);
        QVERIFY2(missing->first.contains(track->File), qPrintable(missing->first));
        track->File = makeSource(stream(128, 44100, 100));
        QVERIFY(splitError<RuntimeException>([&] { Mp3File().SplitFile(track, folder, 0); }));
        QCOMPARE(filesIn(folder), QStringList());
    }

    // A tag write that fails ends the split as an input/output error (number 99): the chapter
    // files before it stay, written and tagged, and the one it failed on does not appear.
    void tagWriteFails_data()
    {
        QTest::addColumn<bool>("coverFails");
        QTest::newRow("tags refused") << false;
        QTest::newRow("cover refused") << true;
    }

    void tagWriteFails()
    {
        QFETCH(bool, coverFails);
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        QImage cover(QSize(8, 8), QImage::Format_RGB32);
        cover.fill(Qt::blue);
        track->SetFirstCoverImage(cover);
        RecordingTagger tagger;
        (coverFails ? tagger.coverFailAtCall : tagger.failAtCall) = 2;
        const auto error = splitError<IOException>([&] { SplitFile(track, folder, 1, tagger); });
        QVERIFY(error);
        QCOMPARE(error->second, 99);
        // The chapter the user would have got, also in the tag layer's reason, never the
        // hidden file it is made in.
        QVERIFY2(error->first.contains(
                     QStringLiteral("'%1/001_Book.mp3': Cannot %2 '%1/001_Book.mp3'")
                         .arg(folder, coverFails ? "set the picture of" : "save the tags to")),
                 qPrintable(error->first));
        QVERIFY2(!error->first.contains(".part"), qPrintable(error->first));
        QCOMPARE(tagger.calls.size(), qsizetype(2));
        QCOMPARE(filesIn(folder), QStringList({"000_Book.mp3", "Book.mp3"}));
        QCOMPARE(filesIn(m_tmp.filePath("tmp")), QStringList());
        QVERIFY(track->Error.isEmpty());
    }

    // A year that no tag holds is refused by the tag layer at the first chapter. The reason names
    // the chapter file the user would have got, never the hidden file it is made in; nothing is
    // left behind.
    void yearNoTagHolds_data()
    {
        QTest::addColumn<qint64>("year");
        QTest::newRow("five digits") << qint64(12345);
        QTest::newRow("below 0") << qint64(-1);
    }

    void yearNoTagHolds()
    {
        QFETCH(qint64, year);
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        const QByteArray source = readFile(path);
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        track->Year = year;

        const auto error = splitError<IOException>([&] { Mp3File().SplitFile(track, folder, 1); });

        QVERIFY(error);
        QCOMPARE(error->second, kErrorTagWriteFailed);
        QVERIFY2(error->first.contains(folder + "/000_Book.mp3") &&
                     error->first.contains(QString::number(year)) &&
                     !error->first.contains(".part") && !error->first.contains("/.000_"),
                 qPrintable(error->first));
        QCOMPARE(filesIn(folder), QStringList{"Book.mp3"});
        QCOMPARE(readFile(path), source);
        QCOMPARE(filesIn(m_tmp.filePath("tmp")), QStringList());
    }

    // Whichever step of writing a chapter or the chapters' cover fails, the split is an error
    // that names the file, the source stays whole, and no chapter, part of one or temporary
    // cover is left behind.
    void failureLeavesNothingBehind_data()
    {
        QTest::addColumn<FailingCalls::Call>("call");
        QTest::addColumn<int>("fullAfter"); // the bytes a file may hold; -1: no limit
        QTest::addColumn<int>("coverSide"); // the cover's width and height; 0: none
        QTest::addColumn<bool>("coverFails");
        using Call = FailingCalls::Call;
        QTest::newRow("no failure") << Call::None << -1 << 400 << false;
        // Less than the head of a chapter, which is written first; the cover would be earlier.
        QTest::newRow("chapter: write fails after 4000 bytes") << Call::None << 4000 << 0 << false;
        QTest::newRow("chapter: fsync") << Call::Fsync << -1 << 400 << false;
        QTest::newRow("chapter: close") << Call::Close << -1 << 400 << false;
        QTest::newRow("chapter: rename") << Call::Rename << -1 << 400 << false;
        // More than a chapter, less than a cover larger than Qt's write buffer: the write fails.
        QTest::newRow("chapter cover: write fails after 40000 bytes")
            << Call::None << 40000 << 400 << true;
        // A cover that fits in Qt's write buffer: only the flush meets the full disk.
        QTest::newRow("chapter cover: write fails after 8 bytes") << Call::None << 8 << 32 << true;
    }

    void failureLeavesNothingBehind()
    {
        QFETCH(FailingCalls::Call, call);
        QFETCH(int, fullAfter);
        QFETCH(int, coverSide);
        QFETCH(bool, coverFails);
        const bool fails = call != FailingCalls::Call::None || fullAfter >= 0;
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        const QByteArray source = readFile(path);
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        QByteArray jpeg;
        if (coverSide > 0) {
            // Noise, so that the large cover's JPEG is larger than a chapter.
            QImage cover(QSize(coverSide, coverSide), QImage::Format_RGB32);
            QRandomGenerator noise(5);
            for (int y = 0; y < cover.height(); ++y) {
                for (int x = 0; x < cover.width(); ++x)
                    cover.setPixel(x, y, noise.generate() | 0xFF000000u);
            }
            track->SetFirstCoverImage(cover);
            QBuffer buffer(&jpeg);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && cover.save(&buffer, "JPG"));
            if (coverFails)
                QVERIFY(jpeg.size() > fullAfter);
        }
        RecordingTagger tagger;

        std::optional<std::pair<QString, int>> error;
        {
            const FailingCalls failing(call);
            std::optional<FileSizeLimit> full;
            if (fullAfter >= 0) {
                full.emplace(rlim_t(fullAfter));
                QVERIFY(full->ok());
            }
            error = splitError<IOException>([&] { SplitFile(track, folder, 1, tagger); });
            QCOMPARE(failing.failures() > 0, call != FailingCalls::Call::None);
        }

        QCOMPARE(readFile(path), source);
        QCOMPARE(filesIn(m_tmp.filePath("tmp")), QStringList());
        if (!fails) {
            QVERIFY2(!error, qPrintable(error ? error->first : QString()));
            QCOMPARE(filesIn(folder).size(), tagger.calls.size() + 1);
            QCOMPARE(tagger.calls.first().coverBytes.size(), jpeg.size());
            return;
        }
        QVERIFY(error);
        const QString expected = coverFails
                                     ? StringUtils::Format2(Mp3File::kText_CannotSaveCover(), path)
                                     : StringUtils::Format2(Mp3File::kText_CannotWrite(),
                                                            folder + "/000_Book.mp3", QString());
        QVERIFY2(error->first.startsWith(expected), qPrintable(error->first));
        QCOMPARE(filesIn(folder), QStringList{"Book.mp3"});
        QVERIFY(tagger.calls.size() <= 1);
    }

    // A step of making a chapter that fails after the same step went well for the chapter's
    // head: the split is an error, the source stays, and no chapter stands under its name.
    void chapterStepFailsLate_data()
    {
        QTest::addColumn<FailingCalls::Call>("call");
        QTest::addColumn<int>("passing"); // calls of that kind that go through first
        QTest::addColumn<bool>("unnamedFiles");
        using Call = FailingCalls::Call;
        QTest::newRow("chapter without a name: fsync") << Call::Fsync << 1 << true;
        // After the part's close and the close of its read-back: once the chapter has its name.
        QTest::newRow("chapter without a name: close") << Call::Close << 2 << true;
        QTest::newRow("no unnamed files: fsync of the part") << Call::Fsync << 1 << false;
        QTest::newRow("no unnamed files: close of the part") << Call::Close << 1 << false;
        QTest::newRow("short read-back of the tagged head") << Call::ShortRead << 0 << true;
    }

    void chapterStepFailsLate()
    {
        QFETCH(FailingCalls::Call, call);
        QFETCH(int, passing);
        QFETCH(bool, unnamedFiles);
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        const QByteArray source = readFile(path);
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        RecordingTagger tagger;

        std::optional<std::pair<QString, int>> error;
        {
            FailingCalls failing(call);
            failing.passFirst(passing);
            if (!unnamedFiles)
                failing.withoutUnnamedFiles();
            error = splitError<IOException>([&] { SplitFile(track, folder, 1, tagger); });
            QVERIFY(failing.failures() > 0);
        }
        QVERIFY(error);
        QVERIFY2(error->first.startsWith(StringUtils::Format2(Mp3File::kText_CannotWrite(),
                                                              folder + "/000_Book.mp3", QString())),
                 qPrintable(error->first));
        QCOMPARE(tagger.calls.size(), qsizetype(1));
        QCOMPARE(filesIn(folder), QStringList{"Book.mp3"});
        QCOMPARE(readFile(path), source);
    }

    void replacingAChapterFails_data()
    {
        QTest::addColumn<FailingCalls::Call>("call");
        QTest::addColumn<int>("passing"); // calls of that kind that go through first
        using Call = FailingCalls::Call;
        QTest::newRow("rename over the chapter") << Call::Rename << 0;
        QTest::newRow("fsync of the rest") << Call::Fsync << 1;
        QTest::newRow("close of the part") << Call::Close << 1;
    }

    // A chapter that an earlier split made is made again in its place: a step that fails leaves
    // it as it was, and nothing hidden beside it.
    void replacingAChapterFails()
    {
        QFETCH(FailingCalls::Call, call);
        QFETCH(int, passing);
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        RecordingTagger tagger;
        SplitFile(track, folder, 1, tagger);
        const QStringList entries = TestHelpers::entriesOf(folder);
        QCOMPARE(entries.size(), qsizetype(4));
        const QByteArray chapter = readFile(folder + "/000_Book.mp3");

        std::optional<std::pair<QString, int>> error;
        {
            FailingCalls failing(call);
            failing.passFirst(passing);
            error = splitError<IOException>([&] { SplitFile(track, folder, 1, tagger); });
            QVERIFY(failing.failures() > 0);
        }
        QVERIFY(error);
        QVERIFY2(error->first.startsWith(StringUtils::Format2(Mp3File::kText_CannotWrite(),
                                                              folder + "/000_Book.mp3", QString())),
                 qPrintable(error->first));
        QCOMPARE(TestHelpers::entriesOf(folder), entries);
        QVERIFY(readFile(folder + "/000_Book.mp3") == chapter);
    }

    void chaptersNamedOnlyOnceSynced_data()
    {
        QTest::addColumn<bool>("unnamedFiles");
        QTest::newRow("chapters without a name") << true;
        QTest::newRow("no unnamed files: hidden part files") << false;
    }

    // A chapter takes its name (a link of the file without a name, or the rename of its part
    // file) only after its last write was synced, and its folder is synced after: a power cut
    // never leaves a chapter with its name and without its bytes, nor takes a name back.
    void chaptersNamedOnlyOnceSynced()
    {
        QFETCH(bool, unnamedFiles);
        const QString path = makeSource(stream(128, 44100, 100));
        const QString folder = QFileInfo(path).path();
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        RecordingTagger tagger;
        QStringList calls;
        {
            FailingCalls recording(FailingCalls::Call::None);
            if (!unnamedFiles)
                recording.withoutUnnamedFiles();
            SplitFile(track, folder, 1, tagger);
            calls = recording.calls();
        }
        const qsizetype chapters = filesIn(folder).size() - 1;
        QVERIFY(chapters > 1);
        for (const QString &chapter : chapterPaths(chapters, folder, "Book.mp3")) {
            const QString arrow = QStringLiteral(" -> ") + chapter;
            const auto naming = std::find_if(calls.cbegin(), calls.cend(), [&](const QString &c) {
                return c.endsWith(arrow) && c.startsWith(unnamedFiles ? QStringLiteral("link ")
                                                                      : QStringLiteral("rename "));
            });
            QVERIFY2(naming != calls.cend(), qPrintable(chapter));
            const QString named = naming->section(' ', 1).chopped(arrow.size());
            const auto lastWrite = std::find(std::make_reverse_iterator(naming), calls.crend(),
                                             QStringLiteral("write ") + named);
            QVERIFY2(lastWrite != calls.crend(), qPrintable(named));
            QVERIFY2(std::find(std::make_reverse_iterator(naming), lastWrite,
                               QStringLiteral("fsync ") + named) != lastWrite,
                     qPrintable(calls.join('\n')));
            // And the name itself is on the disk once the folder was synced after it.
            QVERIFY2(std::find(naming, calls.cend(), QStringLiteral("fsync ") + folder) !=
                         calls.cend(),
                     qPrintable(calls.join('\n')));
        }
    }

    void unwritableFolder()
    {
        const QString path = makeSource(stream(128, 44100, 100));
        auto track = std::make_shared<AudioFile>();
        track->File = path;
        RecordingTagger tagger;
        const QString folder = m_tmp.filePath("does-not-exist");
        const auto error = splitError<IOException>([&] { SplitFile(track, folder, 1, tagger); });
        QVERIFY(error);
        QVERIFY2(error->first.contains(folder), qPrintable(error->first));
        QVERIFY(tagger.calls.isEmpty());
    }

    // Hours of 64 kbit/s audio in 15-minute chapters: every frame lands in exactly one chapter,
    // chapter k begins where k quarters of an hour have passed (behind its own Info frame), and
    // a remainder of minutes is a chapter of its own.
    void longBook_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("minutes");
        QTest::newRow("3 h 3 min at 44100 Hz") << 44100 << 183;
        QTest::newRow("2 h 7 min at 48000 Hz") << 48000 << 127;
        QTest::newRow("2 h 11 min at 32000 Hz") << 32000 << 131;
    }

    void longBook()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, minutes);
        Mp3Synth::Options options = stream(64, sampleRate, -1);
        options.seconds = minutes * 60.0;
        options.xingHeader = true;
        Mp3Synth::Tags tags;
        tags.album = "Long";
        options.id3v2 = tags;
        const QString path = makeSource(options);
        QVERIFY(!path.isEmpty());
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        const qint64 sourceFrames = Mp3Synth::frameCount(options);
        const QByteArray sourceAudio = Mp3Synth::audioBytes(path);
        const qint64 infoLength = Mp3Synth::frameLength(64, sampleRate, false);

        Mp3File().SplitFile(track, folder, 15 * 60);

        const qint64 chapters = (minutes + 14) / 15;
        QCOMPARE(qint64(filesIn(folder).size()), chapters + 1);
        qint64 total = 0;
        QByteArray joined;
        for (qint64 i = 0; i < chapters; ++i) {
            const QByteArray audio =
                behindOwnHeader(Mp3Synth::audioBytes(folder + "/" + chapterName(i, "Book.mp3")));
            const QList<qint64> frames = GetFrames(audio);
            QCOMPARE(frames.value(0, -1), qint64(0));
            QCOMPARE(frames, standardStarts(audio));
            QCOMPARE(total, i * 15 * 60 * sampleRate / 1152);
            total += frames.size();
            joined += audio;
        }
        QCOMPARE(total, sourceFrames);
        QVERIFY(joined == sourceAudio.mid(infoLength)); // not QCOMPARE: megabytes in a message
    }

    // A last chapter of one frame is no MP3 file to the tag library, which would refuse to tag
    // it: that frame joins the chapter before, and the split succeeds.
    void oneFrameLastChapter()
    {
        const QString path = makeSource(stream(128, 44100, 2 * 38 + 1));
        const QString folder = QFileInfo(path).path();
        const std::shared_ptr<AudioFile> track = readTrack(path);
        QVERIFY(track);
        Mp3File().SplitFile(track, folder, 1);
        for (int i = 0; i < 2; ++i) {
            const auto chapter = readTrack(folder + "/" + chapterName(i, "Book.mp3"));
            QVERIFY(chapter);
            QCOMPARE(chapter->Track, qint64(i + 1));
        }
        QVERIFY(!QFile::exists(folder + "/002_Book.mp3"));
        const QByteArray source = readFile(path);
        const QList<qint64> frames = framesOf(source);
        QCOMPARE(Mp3Synth::audioBytes(folder + "/001_Book.mp3"),
                 source.mid(frames[38], audioEnd(source) - frames[38]));
    }

    // Inputs from the fuzz target's corpus (tests/fuzz), kept as found: their first byte picks
    // the chapter length (1 + byte % 16 seconds), the rest is the data. The counts pin what the
    // scanner made of them.
    void fuzzRegressions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qsizetype>("frameCount");
        QTest::addColumn<qsizetype>("chunkCount");
        const auto row = [](const char *name, qsizetype frames, qsizetype chunks) {
            QTest::newRow(name) << QFINDTESTDATA(QString("data/fuzz-%1.bin").arg(name)) << frames
                                << chunks;
        };
        row("one-byte", 0, 0);
        row("sync-at-end", 0, 0);
        row("word", 0, 0);
        row("id3-header-only", 0, 0);
        row("id3-later", 2, 1);
        row("id3-then-one-frame", 0, 0);
        row("trailing-tag-look-alike", 0, 0);
        // Mutated streams, named for what they gave before frames had to chain: only the chains of
        // frames are left, each to its last frame.
        row("two-chunks", 21, 1);
        row("ten-chunks", 163, 4);
    }

    void fuzzRegressions()
    {
        QFETCH(QString, file);
        QFETCH(qsizetype, frameCount);
        QFETCH(qsizetype, chunkCount);
        const QByteArray input = readFile(file);
        QVERIFY(!input.isEmpty());
        const qint64 seconds = 1 + quint8(input[0]) % 16;
        const ExactBytes bytes(input.mid(1));
        const QByteArrayView data = bytes.view();
        const QString problem = ScanChecks::problemWith(data, seconds);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const FrameScan scan = scanFrames(data);
        QCOMPARE(scan.starts.size(), frameCount);
        QCOMPARE(Split(scan, seconds, Mp3FileParts::streamSampleRate(data, scan.starts)).size(),
                 chunkCount);
    }
};

CORVELLA_TEST_CORE_MAIN(TestMp3File)
#include "tst_mp3file.moc"
