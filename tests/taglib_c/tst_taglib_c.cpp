/*
 * Tests a C binding for MP3 tags. Each test builds MPEG audio with Mp3Synth, sometimes with ID3v2
 * or ID3v1 tags, inside a fresh temporary folder whose name is far from ASCII. It then opens the
 * file through Handle or the path-based picture functions, changes it, saves and reads it back.
 * ReadOnlyFile, statOf, afterTag and folderEntries let the tests check more than the tags. They
 * check that a save refused by permissions leaves the file whole, that a replaced file gets a new
 * inode with the old mode, and that no temporary file is left behind. init must run before any
 * fixture, and cleanup frees the binding's strings before the folder is removed.
 */
#include "support/handle.h"
#include "support/mp3synth.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "taglib_c/tag_c.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

#include <sys/stat.h>
#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using TestHelpers::readFile;
using TestHelpers::writeBytes;
#endif

using TestHelpers::native;

namespace {

QString text(const char *utf8)
{
    // Every string the binding returns is UTF-8 while taglib_set_strings_unicode(1) is in force,
    // which initTestCase sets for the whole run.
    return QString::fromUtf8(utf8);
}

QString lastMessage()
{
    // After a successful open this is empty, not null, as lastMessageClearedByNextOpen checks; the
    // tests only look for words in it, never compare it whole.
    return text(taglib_last_message());
}

// Makes a file (or a folder: no new files in it) unwritable, also for root, who ignores
// permission bits: then through the immutable flag. Undone on destruction so that the temporary
// folder can be removed.
class ReadOnlyFile
{
public:
    // Permission bits come first. A file becomes r--r--r--. A folder becomes r-xr-xr-x, so it can
    // still be entered and its files opened, but no entry can be added. Root ignores those bits,
    // so when writable() still says yes, Linux gets the immutable flag on top. m_immutable keeps
    // whether that worked, so the destructor clears only what was set here. Elsewhere there is no
    // second way, and the callers skip the test when writable() stays true.
    explicit ReadOnlyFile(const QString &path, bool folder = false)
        : m_path(path)
        , m_folder(folder)
    {
        const QFile::Permissions read = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions enter = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QFile::setPermissions(path, folder ? read | enter : read);
#if defined(__linux__)
        if (writable())
            m_immutable = setImmutable(true);
#endif
    }
    // The immutable flag must go first: while it is set, even root cannot change the permission
    // bits, and QTemporaryDir could not remove the file or folder afterwards.
    ~ReadOnlyFile()
    {
#if defined(__linux__)
        if (m_immutable)
            setImmutable(false);
#endif
        // These bits make 0644 for a file; the folder adds the three execute bits for 0755. They
        // are not the modes the path had before, which the tests never look at again.
        const QFile::Permissions readWrite =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QFile::setPermissions(m_path, m_folder ? readWrite | QFile::ExeOwner | QFile::ExeGroup |
                                                     QFile::ExeOther
                                               : readWrite);
    }
    // True means the lock did not take. For a file, a read-write open is tried. For a folder, a
    // file named "probe" is created and removed again, so a folder that works leaves no trace in
    // folderEntries.
    bool writable() const
    {
        if (!m_folder) {
            QFile file(m_path);
            return file.open(QIODevice::ReadWrite);
        }
        QFile probe(m_path + QStringLiteral("/probe"));
        const bool created = probe.open(QIODevice::WriteOnly);
        if (created)
            probe.remove();
        return created;
    }

private:
#if defined(__linux__)
    // The file is opened read-only because the flags ioctl only needs a descriptor, and a write
    // open would fail on the very file being locked. Flags are read, the one bit is changed and
    // the rest is written back unchanged. Any failed step returns false, for example without the
    // right to set the flag or on a filesystem without such flags.
    bool setImmutable(bool on) const
    {
        const int fd = ::open(native(m_path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
#endif
    QString m_path;
    bool m_folder;
    // Set only when setImmutable(true) returned true.
    bool m_immutable = false;
};

// A stat that fails ends the whole run with qFatal, since the caller wants a value and a QVERIFY
// could not return one. The tests compare st_ino, st_mode, st_size and the time fields of two
// results.
struct stat statOf(const QString &path)
{
    // Zero-initialised, so every field has a value even in members stat leaves alone.
    struct stat info
    {
    };
    if (::stat(native(path).constData(), &info) != 0)
        qFatal("cannot stat %s", qPrintable(path));
    return info;
}

// Everything after the ID3v2 tag: the audio and an ID3v1 tag.
QByteArray afterTag(const QString &path)
{
    const QByteArray bytes = readFile(path);
    // mid without a length keeps everything to the end, so a trailing ID3v1 tag is part of the
    // result along with the audio.
    return bytes.mid(Mp3Synth::audioRange(bytes).offset);
}

// Deterministic: the same size and seed give the same bytes. tagOfOtherSizeReplacesFile relies on
// this when it builds randomBytes(newCover, 2) again to check the saved cover. bounded(256) yields
// 0 to 255, so every byte value can occur.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// An ID3v2.3 tag, as many encoders still write them, of Latin-1 text frames: the date is then
// the year in "TYER" and day and month in "TDAT".
QByteArray id3v23Tag(const QList<QPair<QByteArray, QByteArray>> &frames)
{
    // Every frame is a 4-byte id, a 4-byte plain big-endian size, two flag bytes and the data. The
    // data starts with encoding byte 0 (Latin-1), followed by the text. For "TIT2" with "Kapitel
    // 3" the data is 10 bytes, the size bytes are 00 00 00 0A and the frame takes 20 bytes.
    QByteArray body;
    for (const auto &[id, text] : frames) {
        const QByteArray data = QByteArray(1, '\0') + text;
        const auto size = quint32(data.size());
        body += id;
        // ID3v2.3 frame sizes use all 8 bits of each byte, unlike the tag size below.
        for (const int shift : {24, 16, 8, 0})
            body += char((size >> shift) & 0xff);
        body += QByteArray(2, '\0') + data;
    }
    // "ID3", version 3, revision 0, no flags; no padding follows the frames.
    QByteArray tag("ID3\x03\x00\x00", 6);
    const auto size = quint32(body.size());
    // The tag size is synchsafe: 7 bits per byte and the 10-byte header left out. A body of 200
    // bytes gives 0, 0, 1, 72, since 200 = 1·128 + 72.
    for (const int shift : {21, 14, 7, 0})
        tag += char((size >> shift) & 0x7f);
    return tag + body;
}

Mp3Synth::Tags fullTags()
{
    // Every basic field is set. The seven extra text frames each hold "alt " and their id, such as
    // "alt TPE3", which the later tests expect to survive saves that change other fields.
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("Kapitel 1");
    tags.artist = QStringLiteral("Anton Tschechow");
    tags.album = QStringLiteral("Die Dame mit dem Hündchen");
    tags.comment = QStringLiteral("Ungekürzt");
    tags.genre = QStringLiteral("Hörbuch");
    tags.year = 2019;
    tags.track = 1;
    for (const char *id : {"TPE2", "TPE3", "TPUB", "TIT3", "TCOM", "TCOP", "TMED"})
        tags.textFrames.insert(id, QStringLiteral("alt ") + QLatin1String(id));
    return tags;
}

Mp3Synth::Tags basicTags(const QString &title, const QString &artist = {}, unsigned int year = 0)
{
    // Fields not given stay empty, and year 0 writes no year.
    Mp3Synth::Tags tags;
    tags.title = title;
    tags.artist = artist;
    tags.year = year;
    return tags;
}

Mp3Synth::Tags pictureTags(const QByteArray &frontCover,
                           const QList<Mp3Synth::Picture> &otherPictures = {})
{
    // A tag with pictures only; an empty frontCover adds no front cover.
    Mp3Synth::Tags tags;
    tags.frontCover = frontCover;
    tags.otherPictures = otherPictures;
    return tags;
}

// The ways a path can fail to be an MP3 file.
enum class Broken {
    // Missing and MissingFolder name paths with nothing there, Folder and Fifo name no regular
    // file, and every other kind is a regular file brokenFile writes.
    Missing,
    MissingFolder,
    Empty,
    Garbage,
    Text,
    Jpeg,
    CutInsideTag,
    TagWithoutAudio,
    LoneFrameHeader,
    CutInFirstFrame,
    OneFrameThenText,
    TwoFramesThenText,
    ThreeFramesThenText,
    HugeTagSize,
    Folder,
    Fifo,
    FlacWithFrames,
    OggWithFrames,
    MatroskaWithFrames,
    TagThenFlacWithFrames,
    TagThenOtherBytesThenShortChain,
    TagThenRiffWithFrames,
    Mp4WithFrames,
};

} // namespace

// Every test works in m_folder, made anew by init. Fixtures go there by name, so two calls with
// one name write the same path.
class TestTagLibC : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary folder; resetting it in cleanup removes every file a test left behind.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A subfolder of m_dir, named with umlauts, a dash, Cyrillic, CJK and an emoji, so paths reach
    // the binding as multi-byte UTF-8.
    QString m_folder;

    // Only joins the strings: the result need not exist.
    QString path(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    // Ends the run with qFatal when writing fails, as the caller wants the path back and a QVERIFY
    // could not return it.
    QString fixture(const QString &name, const Mp3Synth::Options &options) const
    {
        const QString file = path(name);
        if (!Mp3Synth::writeFile(file, options))
            qFatal("cannot write the fixture %s", qPrintable(file));
        return file;
    }

    // Three seconds of audio behind an ID3v2 tag built from fullTags.
    QString taggedFixture(const QString &name) const
    {
        Mp3Synth::Options options;
        options.seconds = 3;
        options.id3v2 = fullTags();
        return fixture(name, options);
    }

    // Writes bytes as given; they need not be an image, and audioUnchangedWhenTagGrowsAndShrinks
    // passes random bytes this way.
    QString imageFile(const QString &name, const QByteArray &bytes) const
    {
        const QString file = path(name);
        if (!writeBytes(file, bytes))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

    QString brokenFile(Broken kind) const;

    // What the folder holds, hidden files included: a temporary file left behind shows.
    QStringList folderEntries() const
    {
        // Compared before and after a save: any file left behind by a failed replacement, hidden
        // ones included, makes the two lists differ.
        return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot);
    }

private slots:
    // Once for the whole run. latin1WhenUnicodeIsOff turns the mode off and back on within its own
    // body.
    void initTestCase() { taglib_set_strings_unicode(1); }

    // A new folder for every test function and every data row, so no row sees the files of
    // another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Paths reach the binding as UTF-8: keep them far from ASCII.
        m_folder = m_dir->path() + QStringLiteral("/Hörbücher – Чехов 東京 🎧");
        QVERIFY(QDir().mkpath(m_folder));
    }

    // The binding's strings are freed before the folder goes, while the test's handles are already
    // out of scope.
    void cleanup()
    {
        taglib_tag_free_strings();
        m_dir.reset();
    }

    void synthesisedStreamIsExact_data();
    void synthesisedStreamIsExact();
    void audioProperties_data();
    void audioProperties();
    void basicFieldsRoundTrip_data();
    void basicFieldsRoundTrip();
    void numbersWrittenOnlyWhenChanged_data();
    void numbersWrittenOnlyWhenChanged();
    void textFramesRoundTrip_data();
    void textFramesRoundTrip();
    void emptyTextRemovesFrame();
    void absentFieldsAreEmpty();
    void popularimeterTextForm_data();
    void popularimeterTextForm();
    void onlyTextFramesCanBeSet_data();
    void onlyTextFramesCanBeSet();
    void latin1WhenUnicodeIsOff();
    void invalidUtf8IsNoFault();
    void id3v1KeptConsistent();
    void id3v1OnlyFileGetsId3v2();
    void listAndReadPictures_data();
    void listAndReadPictures();
    void readPictureRespectsCapacity_data();
    void readPictureRespectsCapacity();
    void writePictureReplacesEveryPictureOfItsType();
    void writePictureKeepsOrRemoves_data();
    void writePictureKeepsOrRemoves();
    void writePictureFailures_data();
    void writePictureFailures();
    void audioUnchangedWhenTagGrowsAndShrinks();
    void invalidFiles_data();
    void invalidFiles();
    void audioAfterTagIsValid_data();
    void audioAfterTagIsValid();
    void truncatedAudioStaysReadable();
    void damagedFilesNeverCrash();
    void readOnlyFile();
    void tagOfOtherSizeReplacesFile_data();
    void tagOfOtherSizeReplacesFile();
    void savingAgainAfterReplacement();
    void secondSaveSeesChangeOfSameSize_data();
    void secondSaveSeesChangeOfSameSize();
    void untouchedSaveWritesNothing_data();
    void untouchedSaveWritesNothing();
    void failedReplacementLeavesFileWhole_data();
    void failedReplacementLeavesFileWhole();
    void symbolicLinkStays();
    void lastMessageClearedByNextOpen();
    void nullHandlesAreHarmless();
    void changedFileIsReadAgain();
};

// Every kind uses the same file name, so one call per test function and row. Missing,
// MissingFolder, Folder and Fifo return before anything is written; every other case falls through
// to the write at the end.
QString TestTagLibC::brokenFile(Broken kind) const
{
    const QString file = path(QStringLiteral("kaputt – ü.mp3"));
    QByteArray bytes;
    switch (kind) {
    case Broken::Missing:
        return file;
    case Broken::MissingFolder:
        // The subfolder is never made, so even creating the file would fail.
        return path(QStringLiteral("nicht da/datei.mp3"));
    case Broken::Empty:
        // No bytes: writeBytes leaves a file of length zero.
        break;
    case Broken::Garbage: {
        // Seed 7 gives the same 64 KiB on every run; fillRange counts 32-bit words, so size / 4 =
        // 16384 of them fill the buffer exactly.
        QRandomGenerator random(7);
        bytes.resize(64 * 1024);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        break;
    }
    case Broken::Text:
        // 26 bytes repeated 200 times: 5200 bytes of text.
        bytes = QByteArray("Dies ist keine MP3-Datei.\n").repeated(200);
        break;
    case Broken::Jpeg:
        bytes = Mp3Synth::makeJpeg(QSize(64, 64));
        break;
    case Broken::CutInsideTag:
    case Broken::TagWithoutAudio: {
        // ganz.mp3 is a second file in the folder, used only as the source of a real tag.
        // CutInsideTag keeps half the tag, so the file ends inside it; TagWithoutAudio keeps the
        // whole tag and nothing after it.
        const QByteArray whole = readFile(taggedFixture(QStringLiteral("ganz.mp3")));
        const qint64 tagEnd = Mp3Synth::audioRange(whole).offset;
        bytes = whole.left(kind == Broken::CutInsideTag ? tagEnd / 2 : tagEnd);
        break;
    }
    case Broken::LoneFrameHeader:
        // The first four bytes of a default stream: one frame header with no frame body behind it.
        bytes = Mp3Synth::mpegStream({}).left(4);
        break;
    case Broken::CutInFirstFrame:
        // The first 200 bytes of a default stream, cut off within its audio.
        bytes = Mp3Synth::mpegStream({}).left(200);
        break;
    case Broken::OneFrameThenText:
    case Broken::TwoFramesThenText:
    case Broken::ThreeFramesThenText: {
        // Frames that follow one another, then bytes of another kind: too short a chain to be
        // MPEG audio, though a reader that wants two headers in a row takes it for such.
        Mp3Synth::Options frames;
        // One, two or three frames, then 19 bytes of text repeated 400 times (7600 bytes).
        frames.frameCount = kind == Broken::OneFrameThenText    ? 1
                            : kind == Broken::TwoFramesThenText ? 2
                                                                : 3;
        bytes = Mp3Synth::mpegStream(frames) + QByteArray("Dies ist kein Ton.\n").repeated(400);
        break;
    }
    case Broken::HugeTagSize:
        // The four size bytes at their 7-bit maximum claim 2^28 − 1 bytes of tag, while only 100
        // bytes follow the header.
        bytes = QByteArray("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10) + QByteArray(100, 'x');
        break;
    case Broken::FlacWithFrames:
        // This case and the next two begin with the signature of the format their kind names, with
        // MPEG frames built inside by framesInsideOtherFormat.
        bytes = Mp3Synth::framesInsideOtherFormat("fLaC");
        break;
    case Broken::OggWithFrames:
        bytes = Mp3Synth::framesInsideOtherFormat(QByteArray("OggS\0\x02", 6));
        break;
    case Broken::MatroskaWithFrames:
        bytes = Mp3Synth::framesInsideOtherFormat("\x1A\x45\xDF\xA3");
        break;
    case Broken::TagThenFlacWithFrames: {
        const QByteArray whole = readFile(taggedFixture(QStringLiteral("ganz.mp3")));
        // A real ID3v2 tag in front of a FLAC stream, so a reader that skips the tag still finds
        // another format first.
        bytes = whole.left(Mp3Synth::audioRange(whole).offset) +
                Mp3Synth::framesInsideOtherFormat("fLaC");
        break;
    }
    case Broken::TagThenOtherBytesThenShortChain: {
        // Behind that many other bytes, a few frames in a row are no audio yet.
        const QByteArray whole = readFile(taggedFixture(QStringLiteral("ganz.mp3")));
        Mp3Synth::Options frames;
        frames.frameCount = 6;
        // Replacing 0xFF by 0x7F leaves no byte that could start a frame sync in the 3000 random
        // bytes. The six frames that follow are then the first sync anywhere, and text follows
        // them.
        bytes = whole.left(Mp3Synth::audioRange(whole).offset) +
                randomBytes(3000, 8).replace('\xFF', '\x7F') + Mp3Synth::mpegStream(frames) +
                QByteArray("Dies ist kein Ton.\n").repeated(400);
        break;
    }
    case Broken::TagThenRiffWithFrames: {
        // A video whose sound is MPEG audio: a long run of frames, inside another format.
        const QByteArray whole = readFile(taggedFixture(QStringLiteral("ganz.mp3")));
        const qint64 tagEnd = Mp3Synth::audioRange(whole).offset;
        // The AVI form type, 3000 random bytes without 0xFF, then the fixture's whole audio as a
        // long run of frames.
        const QByteArray avi =
            "AVI " + randomBytes(3000, 8).replace('\xFF', '\x7F') + whole.mid(tagEnd);
        QByteArray size(4, '\0');
        // A RIFF size counts the bytes after the size field, which are exactly the form type and
        // body in avi.
        qToLittleEndian(quint32(avi.size()), size.data());
        bytes = whole.left(tagEnd) + "RIFF" + size + avi;
        break;
    }
    case Broken::Mp4WithFrames: {
        // A film or song of the MP4 family whose sound is MPEG audio, its index first: a long
        // run of frames behind more other bytes than a frame.
        const QByteArray whole = readFile(taggedFixture(QStringLiteral("ganz.mp3")));
        // An MP4 box is a 4-byte big-endian size that counts its own 8-byte header, then the type
        // and body: the 16-byte ftyp body gives size 24.
        const auto box = [](const QByteArray &type, const QByteArray &body) {
            QByteArray size(4, '\0');
            qToBigEndian(quint32(8 + body.size()), size.data());
            return size + type + body;
        };
        // No ID3v2 tag in front. The moov box holds 20000 random bytes without 0xFF, so the first
        // frame sync lies in mdat, which holds everything the fixture had after its tag.
        bytes = box("ftyp", QByteArray("mp42\0\0\0\0mp42isom", 16)) +
                box("moov", randomBytes(20000, 8).replace('\xFF', '\x7F')) +
                box("mdat", whole.mid(Mp3Synth::audioRange(whole).offset));
        break;
    }
    case Broken::Folder:
        // A folder stands where the file would be.
        QDir().mkpath(file);
        return file;
    case Broken::Fifo:
        ::mkfifo(native(file).constData(), 0644);
        return file;
    }
    // Every regular kind, Empty included, is written here.
    if (!writeBytes(file, bytes))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

void TestTagLibC::synthesisedStreamIsExact_data()
{
    QTest::addColumn<int>("bitRate");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<bool>("stereo");

    // Each row pairs a bit rate and a sample rate valid for MPEG-1 Layer III; 320/48000 gives
    // frames of a whole 960 bytes, the other rows need padding.
    QTest::newRow("128 kbit/s, 44.1 kHz, stereo") << 128 << 44100 << true;
    QTest::newRow("32 kbit/s, 32 kHz, mono") << 32 << 32000 << false;
    QTest::newRow("320 kbit/s, 48 kHz, stereo") << 320 << 48000 << true;
    QTest::newRow("56 kbit/s, 44.1 kHz, mono") << 56 << 44100 << false;
    QTest::newRow("112 kbit/s, 32 kHz, stereo") << 112 << 32000 << true;
}

// The fixtures every other test stands on: each header is right and the padding makes the
// average bit rate exact.
void TestTagLibC::synthesisedStreamIsExact()
{
    // Walks the stream frame by frame from the headers alone: the first frame length that is wrong
    // puts the offset off a header, and the next sync check fails.
    QFETCH(int, bitRate);
    QFETCH(int, sampleRate);
    QFETCH(bool, stereo);
    Mp3Synth::Options options;
    options.bitRateKbps = bitRate;
    options.sampleRateHz = sampleRate;
    options.stereo = stereo;
    options.frameCount = 500;
    const QByteArray stream = Mp3Synth::mpegStream(options);

    qint64 offset = 0;
    int frames = 0;
    while (offset < stream.size()) {
        QVERIFY(stream.size() - offset >= 4);
        // 0xFF then 0xFB is the frame sync with MPEG-1 Layer III and no CRC, the only kind
        // Mp3Synth writes here.
        QCOMPARE(quint8(stream[offset]), quint8(0xFF));
        QCOMPARE(quint8(stream[offset + 1]), quint8(0xFB));
        const auto third = quint8(stream[offset + 2]);
        // Bit 0x02 of the third header byte is the padding bit, which adds one byte to this
        // frame's length.
        const bool padding = third & 0x02;
        // The top two bits of the fourth byte are the channel mode: 0 for stereo, 3 for a single
        // channel.
        QCOMPARE(quint8(stream[offset + 3]) >> 6, stereo ? 0 : 3);
        offset += Mp3Synth::frameLength(bitRate, sampleRate, padding);
        ++frames;
    }
    QCOMPARE(offset, stream.size());
    QCOMPARE(frames, 500);
    // Padding spreads the fraction so the total is the exact rate rounded down. 128 kbit/s at
    // 44100 Hz gives 500 · 144 · 128000 / 44100 = 208979 bytes. qint64 keeps the 9216000000 in the
    // middle from overflowing.
    QCOMPARE(stream.size(), qint64(500) * 144 * bitRate * 1000 / sampleRate);
}

void TestTagLibC::audioProperties_data()
{
    QTest::addColumn<int>("bitRate");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<bool>("stereo");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("xing");

    QTest::newRow("128/44100 stereo, 10 s") << 128 << 44100 << true << 10.0 << false;
    QTest::newRow("32/32000 mono, 5 s") << 32 << 32000 << false << 5.0 << false;
    QTest::newRow("320/48000 stereo, 30 s, Info frame") << 320 << 48000 << true << 30.0 << true;
    QTest::newRow("64/44100 mono, 65 s, Info frame") << 64 << 44100 << false << 65.0 << true;
}

// With xing set, Mp3Synth adds an Info frame; the rows check the same numbers with and without
// one.
void TestTagLibC::audioProperties()
{
    QFETCH(int, bitRate);
    QFETCH(int, sampleRate);
    QFETCH(bool, stereo);
    QFETCH(double, seconds);
    QFETCH(bool, xing);
    Mp3Synth::Options options;
    options.bitRateKbps = bitRate;
    options.sampleRateHz = sampleRate;
    options.stereo = stereo;
    options.seconds = seconds;
    options.xingHeader = xing;
    const QString file = fixture(QStringLiteral("Länge.mp3"), options);

    Handle handle(file);
    QVERIFY(handle.valid());
    // A valid open leaves no message behind.
    QCOMPARE(lastMessage(), QString());
    const TagLib_AudioProperties *properties = handle.properties();
    // The binding gives whole seconds, so int(seconds) truncates, which only matters for non-whole
    // durations.
    QCOMPARE(taglib_audioproperties_length(properties), int(seconds));
    QCOMPARE(taglib_audioproperties_bitrate(properties), bitRate);
    QCOMPARE(taglib_audioproperties_samplerate(properties), sampleRate);
    QCOMPARE(taglib_audioproperties_channels(properties), stereo ? 2 : 1);
}

void TestTagLibC::basicFieldsRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<unsigned int>("number");

    QTest::newRow("ASCII") << QStringLiteral("Chapter One") << 7u;
    QTest::newRow("Latin-1") << QStringLiteral("Müller größer") << 12u;
    QTest::newRow("Cyrillic") << QStringLiteral("Чехов: Дама с собачкой") << 2024u;
    QTest::newRow("CJK") << QStringLiteral("東京物語") << 1u;
    QTest::newRow("outside the BMP") << QStringLiteral("🎧 Hörbuch – ✓") << 999u;
    QTest::newRow("empty") << QString() << 0u;
}

void TestTagLibC::basicFieldsRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(unsigned int, number);
    // Starts from the full tag, so every field below replaces an existing frame rather than
    // creating one.
    const QString file = taggedFixture(QStringLiteral("01 – Kapitel ü.mp3"));
    const QByteArray audio = Mp3Synth::audioBytes(file);
    // Appends the field's name, so every field gets a different text and one written into the
    // wrong field shows. The empty row stays empty, so every field is cleared.
    const auto field = [&](const char *name) {
        return value.isEmpty() ? value : value + QLatin1Char(' ') + QLatin1String(name);
    };
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        taglib_tag_set_title(handle.tag(), field("title").toUtf8().constData());
        taglib_tag_set_artist(handle.tag(), field("artist").toUtf8().constData());
        taglib_tag_set_album(handle.tag(), field("album").toUtf8().constData());
        taglib_tag_set_comment(handle.tag(), field("comment").toUtf8().constData());
        taglib_tag_set_genre(handle.tag(), field("genre").toUtf8().constData());
        // Year and track get the same number; 0 in the empty row clears both.
        taglib_tag_set_year(handle.tag(), number);
        taglib_tag_set_track(handle.tag(), number);
        QVERIFY(handle.save());
    }
    Handle handle(file);
    QVERIFY(handle.valid());
    QCOMPARE(text(taglib_tag_title(handle.tag())), field("title"));
    QCOMPARE(text(taglib_tag_artist(handle.tag())), field("artist"));
    QCOMPARE(text(taglib_tag_album(handle.tag())), field("album"));
    QCOMPARE(text(taglib_tag_comment(handle.tag())), field("comment"));
    QCOMPARE(text(taglib_tag_genre(handle.tag())), field("genre"));
    QCOMPARE(taglib_tag_year(handle.tag()), number);
    QCOMPARE(taglib_tag_track(handle.tag()), number);
    // Tag changes must leave every audio byte where and as it was.
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
}

void TestTagLibC::numbersWrittenOnlyWhenChanged_data()
{
    QTest::addColumn<bool>("v23");
    QTest::addColumn<unsigned int>("track");
    QTest::addColumn<unsigned int>("year");
    QTest::addColumn<QString>("trackText");
    QTest::addColumn<QString>("dateText");

    for (const bool v23 : {false, true}) {
        const char *version = v23 ? "ID3v2.3" : "ID3v2.4";
        // "3/12" holds the track and a total. The date holds day and month too, so that a save
        // which leaves the numbers alone shows whether it rewrote them.
        QTest::addRow("%s, both kept", version)
            << v23 << 3u << 2019u << QStringLiteral("3/12") << QStringLiteral("2019-05-03");
        QTest::addRow("%s, track changed", version)
            << v23 << 4u << 2019u << QStringLiteral("4/12") << QStringLiteral("2019-05-03");
        // A changed year is written as the year alone: the day and month of the old date are not
        // kept.
        QTest::addRow("%s, year changed", version)
            << v23 << 3u << 2020u << QStringLiteral("3/12") << QStringLiteral("2020");
        // Year and track 0 remove both frames, so their values read back empty.
        QTest::addRow("%s, both cleared", version) << v23 << 0u << 0u << QString() << QString();
    }
}

// A save that keeps the numbers keeps the track total and the full date the tag holds; a changed
// track keeps the total.
void TestTagLibC::numbersWrittenOnlyWhenChanged()
{
    QFETCH(bool, v23);
    QFETCH(unsigned int, track);
    QFETCH(unsigned int, year);
    QFETCH(QString, trackText);
    QFETCH(QString, dateText);
    Mp3Synth::Options options;
    options.seconds = 1;
    const QString file = path(QStringLiteral("03.mp3"));
    if (v23) {
        // The ID3v2.3 tag keeps the year in TYER and day and month in TDAT as DDMM: "0305" is 3
        // May. The rows expect it back as TDRC "2019-05-03", as the ID3v2.4 file would hold it.
        const QByteArray tag = id3v23Tag(
            {{"TIT2", "Kapitel 3"}, {"TRCK", "3/12"}, {"TYER", "2019"}, {"TDAT", "0305"}});
        QVERIFY(writeBytes(file, tag + Mp3Synth::mpegStream(options)));
    } else {
        options.id3v2 = Mp3Synth::Tags();
        options.id3v2->title = QStringLiteral("Kapitel 3");
        options.id3v2->textFrames = {{"TRCK", QStringLiteral("3/12")},
                                     {"TDRC", QStringLiteral("2019-05-03")}};
        fixture(QStringLiteral("03.mp3"), options);
    }
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        QCOMPARE(taglib_tag_track(handle.tag()), 3u);
        QCOMPARE(taglib_tag_year(handle.tag()), 2019u);
        // The title always changes, so every row really saves, also the one that keeps both
        // numbers.
        taglib_tag_set_title(handle.tag(), "Kapitel drei");
        taglib_tag_set_track(handle.tag(), track);
        taglib_tag_set_year(handle.tag(), year);
        QVERIFY(handle.save());
    }
    Handle handle(file);
    QVERIFY(handle.valid());
    QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Kapitel drei"));
    QCOMPARE(handle.value("TRCK"), trackText);
    QCOMPARE(handle.value("TDRC"), dateText);
    QCOMPARE(taglib_tag_track(handle.tag()), track);
    QCOMPARE(taglib_tag_year(handle.tag()), year);
}

void TestTagLibC::textFramesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("frameId");
    QTest::addColumn<QString>("value");

    // TOPE is not among fullTags' frames: the last row creates a frame where the others replace
    // one.
    QTest::newRow("TPE2") << QByteArray("TPE2") << QStringLiteral("Tschechow / Чехов");
    QTest::newRow("TPE3") << QByteArray("TPE3") << QStringLiteral("Ульяна Лаптева");
    QTest::newRow("TPUB") << QByteArray("TPUB") << QStringLiteral("Hörverlag 東京");
    QTest::newRow("TIT3") << QByteArray("TIT3") << QStringLiteral("gelesen von — Ἀριστοτέλης");
    QTest::newRow("TCOM") << QByteArray("TCOM") << QStringLiteral("Антон Чехов");
    QTest::newRow("TCOP") << QByteArray("TCOP") << QStringLiteral("© 2024 Verlag ✓");
    QTest::newRow("TMED") << QByteArray("TMED") << QStringLiteral("Hörbuch 🎧");
    QTest::newRow("new frame TOPE") << QByteArray("TOPE") << QStringLiteral("Ольга Книппер");
}

// Each frame is replaced (or created) and keeps its text outside Latin-1; the other frames stay.
void TestTagLibC::textFramesRoundTrip()
{
    // value() gives the new text before any save; after a reopen the changed frame, the other six
    // extra frames and the title are checked against fullTags.
    QFETCH(QByteArray, frameId);
    QFETCH(QString, value);
    const QString file = taggedFixture(QStringLiteral("Rahmen.mp3"));
    const QByteArray audio = Mp3Synth::audioBytes(file);
    const Mp3Synth::Tags original = fullTags();
    {
        Handle handle(file);
        QVERIFY(handle.valid());
        handle.setValue(frameId.constData(), value);
        QCOMPARE(handle.value(frameId.constData()), value);
        QVERIFY(handle.save());
    }
    Handle handle(file);
    QCOMPARE(handle.value(frameId.constData()), value);
    for (auto it = original.textFrames.cbegin(); it != original.textFrames.cend(); ++it) {
        // The changed frame is skipped, as its value is no longer the original.
        if (it.key() != frameId)
            QCOMPARE(handle.value(it.key().constData()), it.value());
    }
    QCOMPARE(text(taglib_tag_title(handle.tag())), original.title);
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
}

void TestTagLibC::emptyTextRemovesFrame()
{
    // Clearing TPE3 must drop it while TPUB, set by the same fixture, stays.
    const QString file = taggedFixture(QStringLiteral("Leer.mp3"));
    {
        Handle handle(file);
        QCOMPARE(handle.value("TPE3"), QStringLiteral("alt TPE3"));
        handle.setValue("TPE3", QString());
        QCOMPARE(handle.value("TPE3"), QString());
        QVERIFY(handle.save());
    }
    Handle handle(file);
    QCOMPARE(handle.value("TPE3"), QString());
    QCOMPARE(handle.value("TPUB"), QStringLiteral("alt TPUB"));
}

// Untagged files give empty texts, never null pointers.
void TestTagLibC::absentFieldsAreEmpty()
{
    // No tags at all: the default Options give bare audio.
    const QString file = fixture(QStringLiteral("ohne Tag.mp3"), {});
    Handle handle(file);
    QVERIFY(handle.valid());
    // Each getter returns a non-null pointer, so callers may use the text without a check.
    for (char *value : {taglib_tag_title(handle.tag()), taglib_tag_artist(handle.tag()),
                        taglib_tag_album(handle.tag()), taglib_tag_comment(handle.tag()),
                        taglib_tag_genre(handle.tag())}) {
        QVERIFY(value);
        QCOMPARE(value, "");
    }
    QCOMPARE(taglib_tag_year(handle.tag()), 0u);
    QCOMPARE(taglib_tag_track(handle.tag()), 0u);
    // POPM is listed too: a missing rating reads as empty, not as "|0|0".
    for (const char *id : {"TPE2", "TPE3", "TPUB", "TIT3", "POPM", "TCOM", "TCOP", "TMED"}) {
        const char *value = taglib_tag_value(handle.tag(), id);
        QVERIFY(value);
        QCOMPARE(value, "");
    }
}

void TestTagLibC::popularimeterTextForm_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("rating");
    QTest::addColumn<unsigned int>("counter");
    QTest::addColumn<QString>("expected");

    // The text form joins e-mail, rating and play counter with "|"; an empty e-mail still leaves
    // its separator.
    QTest::newRow("full") << QStringLiteral("leser@example.org") << 196 << 42u
                          << QStringLiteral("leser@example.org|196|42");
    QTest::newRow("no e-mail, no plays") << QString() << 0 << 0u << QStringLiteral("|0|0");
    // 255 is the largest rating a byte holds, and 4000000000 still fits an unsigned 32-bit
    // counter.
    QTest::newRow("highest values") << QStringLiteral("ä@example.org") << 255 << 4000000000u
                                    << QStringLiteral("ä@example.org|255|4000000000");
}

void TestTagLibC::popularimeterTextForm()
{
    QFETCH(QString, email);
    QFETCH(int, rating);
    QFETCH(unsigned int, counter);
    QFETCH(QString, expected);
    Mp3Synth::Options options;
    options.id3v2 = Mp3Synth::Tags();
    options.id3v2->popularimeter = Mp3Synth::Popularimeter{email, rating, counter};
    const QString file = fixture(QStringLiteral("Bewertung.mp3"), options);

    Handle handle(file);
    QVERIFY(handle.valid());
    QCOMPARE(handle.value("POPM"), expected);
}

void TestTagLibC::onlyTextFramesCanBeSet_data()
{
    QTest::addColumn<QByteArray>("frameId");

    // POPM and APIC are no text frames, and TXXX needs a description besides its text; the last
    // four rows have ids that are no valid frame ids.
    QTest::newRow("POPM") << QByteArray("POPM");
    QTest::newRow("APIC") << QByteArray("APIC");
    QTest::newRow("TXXX") << QByteArray("TXXX");
    QTest::newRow("lower case") << QByteArray("tpe3");
    QTest::newRow("three letters") << QByteArray("TPE");
    QTest::newRow("five letters") << QByteArray("TPE33");
    QTest::newRow("empty") << QByteArray();
}

void TestTagLibC::onlyTextFramesCanBeSet()
{
    // The file holds a POPM and a front cover, so the POPM and APIC rows meet frames that really
    // exist.
    QFETCH(QByteArray, frameId);
    Mp3Synth::Options options;
    options.id3v2 = fullTags();
    options.id3v2->popularimeter = Mp3Synth::Popularimeter{QStringLiteral("a@b.c"), 10, 3};
    options.id3v2->frontCover = Mp3Synth::makeJpeg(QSize(8, 8));
    const QString file = fixture(QStringLiteral("Nur Text.mp3"), options);
    const QByteArray before = readFile(file);
    {
        Handle handle(file);
        // The refused id leaves a message but changes nothing, and setting "" for it removes
        // nothing either: the save succeeds and the file stays byte for byte as it was.
        handle.setValue(frameId.constData(), QStringLiteral("x"));
        QVERIFY(!lastMessage().isEmpty());
        taglib_tag_set_tag_value(handle.tag(), frameId.constData(), "");
        QVERIFY(handle.save());
    }
    QVERIFY(readFile(file) == before);
    // Null for the tag and for the id must both be harmless; the temporary Handle is freed at the
    // end of this statement.
    taglib_tag_set_tag_value(nullptr, "TPE3", "x");
    taglib_tag_set_tag_value(Handle(file).tag(), nullptr, "x");
}

void TestTagLibC::latin1WhenUnicodeIsOff()
{
    const QString file = fixture(QStringLiteral("Latin-1.mp3"), {});
    // With Unicode off, strings go in and come out as Latin-1 bytes: \xfc is the single byte for
    // ü.
    taglib_set_strings_unicode(0);
    {
        Handle handle(file);
        taglib_tag_set_title(handle.tag(), "M\xfc"
                                           "ller");
        QCOMPARE(taglib_tag_title(handle.tag()), "M\xfc"
                                                 "ller");
        QVERIFY(handle.save());
    }
    // Unicode is turned back on before reading, so the title comes back as UTF-8. This shows the
    // tag stored the character ü, not the raw byte.
    taglib_set_strings_unicode(1);
    Handle handle(file);
    QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Müller"));
}

// Bytes that are no UTF-8 come from outside (file names, old tags): they may be changed, but
// neither crash nor reach past their end.
void TestTagLibC::invalidUtf8IsNoFault()
{
    const QString file = fixture(QStringLiteral("kein UTF-8.mp3"), {});
    // Each entry is bytes that are not valid UTF-8, some ending in the middle of a character,
    // where a decoder that trusts the lead byte would read past the terminator.
    const char *broken[] = {"\xff\xfe", "abc\xc3", "\xe2\x82", "\xed\xa0\x80", "\xf4\x90\x80\x80"};
    {
        Handle handle(file);
        for (const char *text : broken) {
            taglib_tag_set_title(handle.tag(), text);
            taglib_tag_set_tag_value(handle.tag(), "TPE3", text);
            // Getters must still return something after each bad set; what text they give is left
            // open.
            QVERIFY(taglib_tag_title(handle.tag()));
            QVERIFY(taglib_tag_value(handle.tag(), "TPE3"));
        }
        QVERIFY(handle.save());
    }
    Handle handle(file);
    // The file saved with those texts must still open.
    QVERIFY(handle.valid());
    QVERIFY(taglib_tag_title(handle.tag()));
}

// An ID3v1 tag the file has is updated with the same values, so that a cleared field does not
// show its stale ID3v1 value. ID3v1 holds Latin-1 only: other texts stay in ID3v2 alone.
void TestTagLibC::id3v1KeptConsistent()
{
    Mp3Synth::Options options;
    // Title, artist and album all read "Alt" in both tags at first.
    options.id3v2 = basicTags(QStringLiteral("Alt"), QStringLiteral("Alt"));
    options.id3v2->album = QStringLiteral("Alt");
    options.id3v1 = options.id3v2;
    const QString file = fixture(QStringLiteral("Beide.mp3"), options);
    const QByteArray audio = Mp3Synth::audioBytes(file);
    // The ID3v1 tag is the last 128 bytes, its title at offset 3.
    QCOMPARE(readFile(file).right(128).mid(3, 3), QByteArray("Alt"));
    {
        Handle handle(file);
        // The new title is Latin-1, the artist is cleared and the album is Cyrillic, which ID3v1
        // cannot hold.
        taglib_tag_set_title(handle.tag(), "Neue Größe");
        taglib_tag_set_artist(handle.tag(), "");
        taglib_tag_set_album(handle.tag(), "Чехов");
        QVERIFY(handle.save());
    }
    Handle handle(file);
    QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Neue Größe"));
    QCOMPARE(text(taglib_tag_artist(handle.tag())), QString());
    QCOMPARE(text(taglib_tag_album(handle.tag())), QStringLiteral("Чехов"));
    const QByteArray id3v1 = readFile(file).right(128);
    QVERIFY(id3v1.startsWith("TAG"));
    // The Latin-1 bytes of "Neue Größe" (10 bytes) padded with NUL to the field's 30. The literal
    // is split because 'e' is a hex digit and would join the \xdf escape.
    QCOMPARE(id3v1.mid(3, 30), QByteArray("Neue Gr\xf6\xdf"
                                          "e")
                                   .leftJustified(30, '\0'));
    // Artist at offset 33 and album at 63 are all NUL: the cleared artist and the album that did
    // not fit Latin-1 leave nothing stale.
    QCOMPARE(id3v1.mid(33, 30), QByteArray(30, '\0'));
    QCOMPARE(id3v1.mid(63, 30), QByteArray(30, '\0'));
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
}

void TestTagLibC::id3v1OnlyFileGetsId3v2()
{
    Mp3Synth::Options options;
    // Only an ID3v1 tag with title and year 1999; the file starts with audio.
    options.id3v1 = basicTags(QStringLiteral("Nur v1"), QString(), 1999);
    const QString file = fixture(QStringLiteral("Nur v1.mp3"), options);
    const QByteArray audio = Mp3Synth::audioBytes(file);
    {
        Handle handle(file);
        QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Nur v1"));
        QCOMPARE(taglib_tag_year(handle.tag()), 1999u);
        // A CJK title and a TPE3 frame fit no ID3v1 tag, so the save must add an ID3v2 tag in
        // front.
        taglib_tag_set_title(handle.tag(), "東京");
        handle.setValue("TPE3", QStringLiteral("Лаптева"));
        QVERIFY(handle.save());
    }
    Handle handle(file);
    QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("東京"));
    QCOMPARE(handle.value("TPE3"), QStringLiteral("Лаптева"));
    // The year read from ID3v1 carries over into the new tag.
    QCOMPARE(taglib_tag_year(handle.tag()), 1999u);
    QVERIFY(readFile(file).startsWith("ID3"));
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
}

void TestTagLibC::listAndReadPictures_data()
{
    QTest::addColumn<QList<Mp3Synth::Picture>>("pictures");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QList<int>>("firstOfType"); // index in pictures of each listed type

    // a and c share type 3, and d and e are types 4 and 17; e alone carries a MIME type, so the
    // list must not depend on one.
    const Mp3Synth::Picture a{3, QByteArray(1000, 'a')};
    const Mp3Synth::Picture b{0, QByteArray(22, 'b')};
    const Mp3Synth::Picture c{3, QByteArray(333, 'c')};
    const Mp3Synth::Picture d{4, QByteArray(2, 'd')};
    const Mp3Synth::Picture e{17, QByteArray(1, 'e'), "image/png"};

    QTest::newRow("none") << QList<Mp3Synth::Picture>() << QString() << QList<int>();
    QTest::newRow("front cover") << QList{a} << QStringLiteral("3:1000") << QList{0};
    QTest::newRow("frame order kept")
        << QList{b, a, d} << QStringLiteral("0:22,3:1000,4:2") << QList{0, 1, 2};
    // c has type 3 like a, which is listed already, so c gets no entry; index 2 is missing from
    // firstOfType.
    QTest::newRow("first of a type wins")
        << QList{a, b, c, e} << QStringLiteral("3:1000,0:22,17:1") << QList{0, 1, 3};
    // c comes first, so its 333 bytes stand for type 3; both later repeats, a and the second d,
    // are left out.
    QTest::newRow("repeated type after others")
        << QList{c, d, a, d} << QStringLiteral("3:333,4:2") << QList{0, 1};
}

void TestTagLibC::listAndReadPictures()
{
    QFETCH(QList<Mp3Synth::Picture>, pictures);
    QFETCH(QString, expected);
    QFETCH(QList<int>, firstOfType);
    Mp3Synth::Options options;
    options.id3v2 = pictureTags(QByteArray(), pictures);
    const QString file = fixture(QStringLiteral("Bilder ü.mp3"), options);

    // The list is "type:size" per picture type, comma-separated, in frame order; a file without
    // pictures gives an empty string, not null.
    const char *list = taglib_list_pictures(native(file).constData());
    QVERIFY(list);
    QCOMPARE(text(list), expected);
    for (int index : firstOfType) {
        const Mp3Synth::Picture &picture = pictures[index];
        // Each buffer is exactly the picture's size, so the result is its full length.
        QByteArray buffer(picture.bytes.size(), '\0');
        QCOMPARE(taglib_read_picture(native(file).constData(), picture.type, buffer.data(),
                                     buffer.size()),
                 picture.bytes.size());
        QCOMPARE(buffer, picture.bytes);
    }
    char byte = 0;
    // Type 9 is in no row, so the read fails with -1 and leaves a message.
    QCOMPARE(taglib_read_picture(native(file).constData(), 9, &byte, 1), -1LL);
    QVERIFY(!lastMessage().isEmpty());
}

void TestTagLibC::readPictureRespectsCapacity_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("expected");

    // The result is the smaller of the picture's 500 bytes and the capacity; zero capacity gives
    // 0, not -1.
    QTest::newRow("exact") << 500 << 500;
    QTest::newRow("one byte short") << 499 << 499;
    QTest::newRow("ten bytes") << 10 << 10;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("larger") << 600 << 500;
}

void TestTagLibC::readPictureRespectsCapacity()
{
    QFETCH(int, capacity);
    QFETCH(int, expected);
    QByteArray cover(500, '\0');
    // Values step by 7, so the cover is no run of one byte and a copy from a wrong offset shows.
    for (int i = 0; i < cover.size(); ++i)
        cover[i] = char(i * 7 + 1);
    Mp3Synth::Options options;
    options.id3v2 = pictureTags(cover);
    const QString file = fixture(QStringLiteral("Puffer.mp3"), options);

    // Guard bytes after the capacity show any write past it.
    QByteArray buffer(capacity + 64, '#');
    QCOMPARE(taglib_read_picture(native(file).constData(), 3, buffer.data(), capacity),
             qint64(expected));
    QCOMPARE(buffer.left(expected), cover.left(expected));
    QCOMPARE(buffer.mid(expected), QByteArray(buffer.size() - expected, '#'));
}

void TestTagLibC::writePictureReplacesEveryPictureOfItsType()
{
    Mp3Synth::Options options;
    options.id3v2 = fullTags();
    // Two pictures of type 3, a front cover of 100 bytes and one of 70, with a type-0 picture
    // between them.
    options.id3v2->frontCover = QByteArray(100, 'x');
    options.id3v2->otherPictures = {{0, QByteArray(50, 'o')}, {3, QByteArray(70, 'y')}};
    const QString file = fixture(QStringLiteral("Cover ✓.mp3"), options);
    const QByteArray audio = Mp3Synth::audioBytes(file);
    const QByteArray jpeg = Mp3Synth::makeJpeg(QSize(40, 30), Qt::red);
    const QString image = imageFile(QStringLiteral("Umschlag – ü.jpg"), jpeg);
    // The two type-3 pictures give one entry, that of the first.
    QCOMPARE(text(taglib_list_pictures(native(file).constData())), QStringLiteral("3:100,0:50"));

    const long long written =
        taglib_write_picture(native(file).constData(), native(image).constData(), 3, "image/jpeg");
    // The result is the number of image bytes written.
    QCOMPARE(written, qint64(jpeg.size()));
    // The new picture takes the place of the first it replaces.
    QCOMPARE(text(taglib_list_pictures(native(file).constData())),
             QStringLiteral("3:%1,0:50").arg(jpeg.size()));
    QByteArray buffer(jpeg.size(), '\0');
    QCOMPARE(taglib_read_picture(native(file).constData(), 3, buffer.data(), buffer.size()),
             qint64(jpeg.size()));
    QCOMPARE(buffer, jpeg);
    // The type-0 picture is neither moved nor changed.
    QByteArray other(50, '\0');
    QCOMPARE(taglib_read_picture(native(file).constData(), 0, other.data(), other.size()), 50LL);
    QCOMPARE(other, QByteArray(50, 'o'));

    // The tags written before stay, and the audio is untouched.
    Handle handle(file);
    QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Kapitel 1"));
    QCOMPARE(handle.value("TPE3"), QStringLiteral("alt TPE3"));
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
}

void TestTagLibC::writePictureKeepsOrRemoves_data()
{
    QTest::addColumn<QString>("image"); // "same": the file's front cover again; "none": null
    QTest::addColumn<bool>("hasCover");
    QTest::addColumn<bool>("changed");
    // "same" passes the file's own cover with MIME type "image/jpeg" where the file says
    // "image/jpg", and still nothing may be written. "none" passes null for both image and MIME
    // type.
    QTest::newRow("the same bytes again") << "same" << true << false;
    QTest::newRow("removing the front cover") << "none" << true << true;
    QTest::newRow("removing from a file without one") << "none" << false << false;
}

// Bytes the file holds already leave it as it is, MIME type and description included; a null
// image file removes the pictures of that type and no others.
void TestTagLibC::writePictureKeepsOrRemoves()
{
    QFETCH(QString, image);
    QFETCH(bool, hasCover);
    QFETCH(bool, changed);
    Mp3Synth::Options options;
    options.id3v2 = fullTags();
    const QByteArray cover = Mp3Synth::makeJpeg(QSize(20, 20), Qt::red);
    // With a cover there are two type-3 pictures; the type-0 one is appended in every row.
    if (hasCover)
        options.id3v2->otherPictures = {{3, cover, "image/jpg"}, {3, QByteArray(70, 'y')}};
    options.id3v2->otherPictures.append({0, QByteArray(50, 'o')});
    const QString file = fixture(QStringLiteral("Bleibt ✓.mp3"), options);
    const QByteArray before = readFile(file);
    const QByteArray audio = Mp3Synth::audioBytes(file);
    const QString imagePath = imageFile(QStringLiteral("gleich.jpg"), cover);

    const long long result = taglib_write_picture(
        native(file).constData(),
        image == QLatin1String("same") ? native(imagePath).constData() : nullptr, 3,
        image == QLatin1String("same") ? "image/jpeg" : nullptr);

    // Equal bytes return their count; a removal returns 0, whether or not there was something to
    // remove.
    QCOMPARE(result, image == QLatin1String("same") ? qint64(cover.size()) : 0LL);
    QCOMPARE(readFile(file) != before, changed);
    if (changed)
        QCOMPARE(text(taglib_list_pictures(native(file).constData())), QStringLiteral("0:50"));
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
}

void TestTagLibC::writePictureFailures_data()
{
    QTest::addColumn<QString>("target"); // "good", "missing", "garbage"
    QTest::addColumn<QString>("image");  // "good", "missing", "empty", "folder", "huge"
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("mimeType");

    // Every row fails in one way only, and the file must stay as it was.
    QTest::newRow("missing image") << "good"
                                   << "missing" << 3 << QByteArray("image/jpeg");
    QTest::newRow("empty image") << "good"
                                 << "empty" << 3 << QByteArray("image/jpeg");
    QTest::newRow("image is a folder") << "good"
                                       << "folder" << 3 << QByteArray("image/jpeg");
    QTest::newRow("missing MP3") << "missing"
                                 << "good" << 3 << QByteArray("image/jpeg");
    QTest::newRow("invalid MP3") << "garbage"
                                 << "good" << 3 << QByteArray("image/jpeg");
    QTest::newRow("negative type") << "good"
                                   << "good" << -1 << QByteArray("image/jpeg");
    // ID3v2 knows 21 picture types, 0 to 20: 21 is the first beyond them.
    QTest::newRow("type beyond the table") << "good"
                                           << "good" << 21 << QByteArray("image/jpeg");
    QTest::newRow("no MIME type") << "good"
                                  << "good" << 3 << QByteArray();
    // Its size would not fit the 28 bits of the tag's header: the file could not be read again.
    QTest::newRow("image larger than an ID3v2 tag holds")
        << "good"
        << "huge" << 3 << QByteArray("image/jpeg");
}

void TestTagLibC::writePictureFailures()
{
    QFETCH(QString, target);
    QFETCH(QString, image);
    QFETCH(int, type);
    QFETCH(QByteArray, mimeType);
    // For "missing" the path stays empty of any file, and readFile on it gives the bytes compared
    // at the end.
    QString file = path(QStringLiteral("Ziel – ü.mp3"));
    if (target == QLatin1String("good"))
        file = taggedFixture(QStringLiteral("Ziel – ü.mp3"));
    else if (target == QLatin1String("garbage"))
        file = brokenFile(Broken::Text);
    // The "missing" row leaves this path without a file.
    QString imagePath = path(QStringLiteral("Bild ✓.jpg"));
    if (image == QLatin1String("good"))
        imageFile(QStringLiteral("Bild ✓.jpg"), Mp3Synth::makeJpeg(QSize(4, 4)));
    else if (image == QLatin1String("empty"))
        imageFile(QStringLiteral("Bild ✓.jpg"), QByteArray());
    else if (image == QLatin1String("folder"))
        QDir().mkpath(imagePath);
    else if (image == QLatin1String("huge"))
        QVERIFY(
            QFile::resize(imageFile(QStringLiteral("Bild ✓.jpg"), Mp3Synth::makeJpeg(QSize(4, 4))),
                          280 * 1024 * 1024)); // sparse: no disk is filled
    // Taken after the image is made, so only the binding's call can change it.
    const QByteArray before = readFile(file);

    const long long result =
        taglib_write_picture(native(file).constData(), native(imagePath).constData(), type,
                             mimeType.isNull() ? nullptr : mimeType.constData());
    QVERIFY2(result < 0, QByteArray::number(result).constData());
    QVERIFY(!lastMessage().isEmpty());
    // 280 MiB is 293601280 bytes, more than the 268435455 a 28-bit tag size can state.
    if (image == QLatin1String("huge"))
        QVERIFY2(lastMessage().contains(QStringLiteral("larger than the 256 MB that ID3v2 holds")),
                 qPrintable(lastMessage()));
    QVERIFY(readFile(file) == before);
}

// Growing the tag past its padding rewrites the file; the audio frames must come through whole.
void TestTagLibC::audioUnchangedWhenTagGrowsAndShrinks()
{
    // Twenty seconds behind an Info frame, and no tag at first.
    Mp3Synth::Options options;
    options.seconds = 20;
    options.xingHeader = true;
    const QString file = fixture(QStringLiteral("Wachsen.mp3"), options);
    const QByteArray audio = Mp3Synth::audioBytes(file);
    // Before any tag the file's audio is exactly the synthesised stream.
    QCOMPARE(audio, Mp3Synth::mpegStream(options));

    // 300 KiB of random bytes stored as a JPEG: the tag grows far past any padding.
    QByteArray big(300 * 1024, '\0');
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    const QString bigImage = imageFile(QStringLiteral("groß.jpg"), big);
    const QString smallImage =
        imageFile(QStringLiteral("klein.jpg"), Mp3Synth::makeJpeg(QSize(2, 2)));

    QVERIFY(taglib_write_picture(native(file).constData(), native(bigImage).constData(), 3,
                                 "image/jpeg") >= 0);
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
    {
        Handle handle(file);
        // 5000 CJK characters and 4000 accented ones grow the tag further through a normal save.
        handle.setValue("TIT3", QString(5000, QChar(0x4E2D)));
        taglib_tag_set_comment(handle.tag(), QString(4000, QChar(0x00E9)).toUtf8().constData());
        QVERIFY(handle.save());
    }
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
    // The tiny image then shrinks the tag again; each of the three steps must leave the audio byte
    // for byte.
    QVERIFY(taglib_write_picture(native(file).constData(), native(smallImage).constData(), 3,
                                 "image/jpeg") >= 0);
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
    Handle handle(file);
    // Still 20 s: the audio properties come through as well.
    QCOMPARE(taglib_audioproperties_length(handle.properties()), 20);
    QCOMPARE(handle.value("TIT3"), QString(5000, QChar(0x4E2D)));
}

void TestTagLibC::invalidFiles_data()
{
    QTest::addColumn<Broken>("kind");

    QTest::newRow("missing file") << Broken::Missing;
    QTest::newRow("missing folder") << Broken::MissingFolder;
    QTest::newRow("empty file") << Broken::Empty;
    QTest::newRow("random bytes") << Broken::Garbage;
    QTest::newRow("text file") << Broken::Text;
    QTest::newRow("JPEG named .mp3") << Broken::Jpeg;
    QTest::newRow("cut inside the ID3v2 tag") << Broken::CutInsideTag;
    QTest::newRow("ID3v2 tag without audio") << Broken::TagWithoutAudio;
    QTest::newRow("a lone frame header") << Broken::LoneFrameHeader;
    QTest::newRow("cut in the first frame") << Broken::CutInFirstFrame;
    QTest::newRow("one frame, then text") << Broken::OneFrameThenText;
    QTest::newRow("two frames, then text") << Broken::TwoFramesThenText;
    QTest::newRow("three frames, then text") << Broken::ThreeFramesThenText;
    QTest::newRow("tag size beyond the file") << Broken::HugeTagSize;
    QTest::newRow("folder") << Broken::Folder;
    QTest::newRow("named pipe") << Broken::Fifo;
    QTest::newRow("FLAC with frames inside") << Broken::FlacWithFrames;
    QTest::newRow("Ogg with frames inside") << Broken::OggWithFrames;
    QTest::newRow("Matroska with frames inside") << Broken::MatroskaWithFrames;
    QTest::newRow("ID3v2 tag, then FLAC with frames inside") << Broken::TagThenFlacWithFrames;
    QTest::newRow("ID3v2 tag, more than a frame of other bytes, a few frames")
        << Broken::TagThenOtherBytesThenShortChain;
    QTest::newRow("ID3v2 tag, then RIFF with frames inside") << Broken::TagThenRiffWithFrames;
    QTest::newRow("MP4 with its index first, then frames") << Broken::Mp4WithFrames;
}

// Every call works on the handle of an invalid file, and nothing is written.
void TestTagLibC::invalidFiles()
{
    // kind picks one way a path is no MP3; the test body is the same for all of them.
    QFETCH(Broken, kind);
    const QString file = brokenFile(kind);
    // Reading a named pipe would block: compare regular files only.
    const bool regular = QFileInfo(file).isFile();
    const QByteArray before = regular ? readFile(file) : QByteArray();
    // The file's existence and kind are compared at the end: a call may not create or remove
    // anything.
    const bool existed = QFileInfo::exists(file);
    {
        Handle handle(file);
        QVERIFY(!handle.valid());
        QVERIFY(!lastMessage().isEmpty());
        // Even an invalid handle gives non-null tag and properties, whose getters read empty
        // strings and zeros.
        QVERIFY(handle.tag());
        QVERIFY(handle.properties());
        QCOMPARE(taglib_tag_title(handle.tag()), "");
        QCOMPARE(taglib_tag_genre(handle.tag()), "");
        QCOMPARE(taglib_tag_year(handle.tag()), 0u);
        QCOMPARE(handle.value("TPE3"), QString());
        QCOMPARE(taglib_audioproperties_length(handle.properties()), 0);
        QCOMPARE(taglib_audioproperties_samplerate(handle.properties()), 0);
        // Setters on an invalid file are accepted, but the save that follows must fail.
        taglib_tag_set_title(handle.tag(), "nie");
        taglib_tag_set_track(handle.tag(), 3);
        handle.setValue("TPE3", QStringLiteral("nie"));
        QVERIFY(!handle.save());
        QVERIFY(!lastMessage().isEmpty());
    }
    // The path-based functions fail too: an empty list, -1 from a read and below 0 from a write,
    // each leaving a message.
    const char *list = taglib_list_pictures(native(file).constData());
    QVERIFY(list);
    QCOMPARE(list, "");
    QVERIFY(!lastMessage().isEmpty());
    char buffer[16];
    QCOMPARE(taglib_read_picture(native(file).constData(), 3, buffer, sizeof buffer), -1LL);
    // The image goes to b.jpg, another name than the broken file.
    const QString image = imageFile(QStringLiteral("b.jpg"), Mp3Synth::makeJpeg(QSize(2, 2)));
    QVERIFY(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                 "image/jpeg") < 0);
    QVERIFY(!lastMessage().isEmpty());
    QCOMPARE(QFileInfo::exists(file), existed);
    QCOMPARE(QFileInfo(file).isFile(), regular);
    if (regular)
        QVERIFY(readFile(file) == before);
}

void TestTagLibC::audioAfterTagIsValid_data()
{
    QTest::addColumn<QString>("kind");
    // Every row must open as valid, and what follows its tag must survive a save.
    QTest::newRow("ID3v2 tag and two frames") << "tagged";
    QTest::newRow("two frames and an ID3v1 tag") << "id3v1";
    QTest::newRow("zero bytes between tag and audio") << "padded";
    QTest::newRow("two stray bytes between tag and audio") << "stray";
    QTest::newRow("zero bytes, then stray bytes") << "padded, stray";
    QTest::newRow("the rest of a cut-off frame before the audio") << "cut frame";
    QTest::newRow("MPEG-2 Layer III") << "mpeg2";
    QTest::newRow("MPEG-2.5 Layer III") << "mpeg2.5";
}

// Real MP3 files, short or of other MPEG versions, stay valid under the frame-chain test.
void TestTagLibC::audioAfterTagIsValid()
{
    QFETCH(QString, kind);
    Mp3Synth::Options options;
    // Two frames only: short files must still pass as audio.
    options.frameCount = 2;
    options.id3v2 = basicTags(QStringLiteral("t"));
    QByteArray bytes;
    if (kind == QLatin1String("id3v1")) {
        options.id3v2.reset();
        options.id3v1 = basicTags(QStringLiteral("v1"));
        // No ID3v2 tag; the ID3v1 tag follows the two frames at the end.
        bytes = readFile(fixture(QStringLiteral("zwei.mp3"), options));
    } else if (kind == QLatin1String("mpeg2")) {
        // 64 kbit/s at 24 kHz: frames of 192 bytes.
        bytes = (QByteArray("\xFF\xF3\x84\x44", 4) + QByteArray(188, '\0')).repeated(40);
    } else if (kind == QLatin1String("mpeg2.5")) {
        // 8 kbit/s at 8 kHz: frames of 72 bytes.
        bytes = (QByteArray("\xFF\xE3\x18\x44", 4) + QByteArray(68, '\0')).repeated(40);
    } else {
        bytes = readFile(fixture(QStringLiteral("zwei.mp3"), options));
        const qint64 tagEnd = Mp3Synth::audioRange(bytes).offset;
        // Whatever is inserted lands between the tag and the audio, where only a scan for the
        // first frame can step over it.
        if (kind == QLatin1String("padded"))
            bytes.insert(tagEnd, QByteArray(3000, '\0'));
        else if (kind == QLatin1String("stray"))
            bytes.insert(tagEnd, QByteArray("\r\n"));
        else if (kind == QLatin1String("padded, stray"))
            bytes.insert(tagEnd, QByteArray(3000, '\0') + QByteArray("\x01\x02", 2));
        else if (kind == QLatin1String("cut frame"))
            bytes.insert(tagEnd, randomBytes(1400, 9).replace('\xFF', '\x7F'));
    }
    const QString file = path(QStringLiteral("gut.mp3"));
    QVERIFY(writeBytes(file, bytes));
    // audioRange finds the audio again after the save, wherever the new tag ends.
    const auto audioOf = [](const QByteArray &fileBytes) {
        const Mp3Synth::Range range = Mp3Synth::audioRange(fileBytes);
        return fileBytes.mid(range.offset, range.length);
    };
    const QByteArray audio = audioOf(bytes);
    Handle handle(file);
    QVERIFY2(handle.valid(), qPrintable(lastMessage()));
    // What follows the tag, other bytes included, comes through a save unchanged.
    taglib_tag_set_title(handle.tag(), "Neu");
    QVERIFY2(handle.save(), qPrintable(lastMessage()));
    QVERIFY(audioOf(readFile(file)) == audio);
}

// A file cut in the middle of its audio is still an MP3: shorter, but readable and writable.
void TestTagLibC::truncatedAudioStaysReadable()
{
    Mp3Synth::Options options;
    options.seconds = 10;
    options.id3v2 = fullTags();
    const QString file = fixture(QStringLiteral("Abgeschnitten.mp3"), options);
    const QByteArray whole = readFile(file);
    const Mp3Synth::Range range = Mp3Synth::audioRange(whole);
    // The tag, 60% of the audio and 100 more bytes, so the file ends inside a frame.
    QVERIFY(writeBytes(file, whole.left(range.offset + range.length * 6 / 10 + 100)));

    Handle handle(file);
    QVERIFY(handle.valid());
    QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Kapitel 1"));
    // Whole seconds: 60% of 10 s gives 6.
    QCOMPARE(taglib_audioproperties_length(handle.properties()), 6);
    taglib_tag_set_title(handle.tag(), "Kapitel 2");
    QVERIFY(handle.save());
}

// Damaged tags and random bytes behind an MPEG header: whatever the binding decides, it reads,
// writes and frees without a fault (the sanitizers watch).
void TestTagLibC::damagedFilesNeverCrash()
{
    Mp3Synth::Options options;
    options.seconds = 1;
    options.id3v2 = fullTags();
    options.id3v2->frontCover = Mp3Synth::makeJpeg(QSize(16, 16));
    options.id3v2->popularimeter = Mp3Synth::Popularimeter{QStringLiteral("x@y.z"), 5, 6};
    options.id3v1 = basicTags(QStringLiteral("v1"));
    const QByteArray whole = readFile(fixture(QStringLiteral("Vorlage.mp3"), options));
    const qint64 tagEnd = Mp3Synth::audioRange(whole).offset;
    const QString image = imageFile(QStringLiteral("b.jpg"), Mp3Synth::makeJpeg(QSize(2, 2)));
    // A fixed seed gives the same 60 damaged files on every run.
    QRandomGenerator random(2024);

    for (int round = 0; round < 60; ++round) {
        QByteArray bytes = whole;
        // 1 to 30 random bytes inside the tag are set to random values.
        const int flips = 1 + random.bounded(30);
        for (int i = 0; i < flips; ++i)
            bytes[random.bounded(int(tagEnd))] = char(random.bounded(256));
        // Every third round also cuts the file at a random length; every fifth is replaced by a
        // single frame header and up to 4095 noise bytes. Rounds 0, 15, 30 and 45 do both, and the
        // replacement is what is written.
        if (round % 3 == 0)
            bytes.truncate(random.bounded(int(bytes.size())));
        if (round % 5 == 0) {
            QByteArray noise(random.bounded(4096), '\0');
            for (char &c : noise)
                c = char(random.bounded(256));
            bytes = QByteArray("\xFF\xFB\x90\x00", 4) + noise;
        }
        const QString file = path(QStringLiteral("beschädigt %1.mp3").arg(round));
        QVERIFY(writeBytes(file, bytes));
        {
            Handle handle(file);
            taglib_tag_title(handle.tag());
            taglib_tag_comment(handle.tag());
            taglib_tag_genre(handle.tag());
            taglib_tag_year(handle.tag());
            taglib_audioproperties_length(handle.properties());
            // Whatever the damage, the extra text frames read as non-null strings.
            for (const char *id : {"TPE2", "TPE3", "TPUB", "TIT3", "POPM", "TCOM", "TCOP", "TMED"})
                QVERIFY(taglib_tag_value(handle.tag(), id));
            // A file that is not valid must say why.
            if (!handle.valid())
                QVERIFY(!lastMessage().isEmpty());
            taglib_tag_set_title(handle.tag(), "Neu");
            handle.setValue("TPE3", QStringLiteral("Neu"));
            // The result is not checked: only that writing a damaged file does no harm.
            handle.save();
        }
        QVERIFY(taglib_list_pictures(native(file).constData()));
        QByteArray buffer(4096, '\0');
        // A read may fail with -1, but never returns more than the buffer holds.
        QVERIFY(taglib_read_picture(native(file).constData(), 3, buffer.data(), buffer.size()) <=
                buffer.size());
        taglib_write_picture(native(file).constData(), native(image).constData(), 3, "image/jpeg");
    }
}

void TestTagLibC::readOnlyFile()
{
    Mp3Synth::Options options;
    options.id3v2 = fullTags();
    // A 64-byte front cover, so the listing can be checked while the file is read-only.
    options.id3v2->frontCover = QByteArray(64, 'c');
    const QString file = fixture(QStringLiteral("Schreibgeschützt ✓.mp3"), options);
    const QString image = imageFile(QStringLiteral("b.jpg"), Mp3Synth::makeJpeg(QSize(2, 2)));
    const QByteArray before = readFile(file);
    const QStringList entries = folderEntries();
    // Undone when the test returns, also through QSKIP, so the folder can be removed.
    ReadOnlyFile readOnly(file);
    if (readOnly.writable())
        QSKIP("this system gives no way to make a file read-only");

    {
        Handle handle(file);
        // A read-only file still opens and reads.
        QVERIFY(handle.valid()); // still readable
        QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Kapitel 1"));
        taglib_tag_set_title(handle.tag(), "Neu");
        QVERIFY(!handle.save());
        QVERIFY2(lastMessage().contains(QLatin1String("read-only")), qPrintable(lastMessage()));
    }
    // Listing pictures only reads, so it still works.
    QCOMPARE(text(taglib_list_pictures(native(file).constData())), QStringLiteral("3:64"));
    QVERIFY(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                 "image/jpeg") < 0);
    QVERIFY2(lastMessage().contains(QLatin1String("read-only")), qPrintable(lastMessage()));
    QVERIFY(readFile(file) == before);
    // A refused save leaves no file behind in the folder.
    QCOMPARE(folderEntries(), entries);
}

void TestTagLibC::tagOfOtherSizeReplacesFile_data()
{
    // Every row gives a different cover size, so the tag's size changes on every save except "same
    // size".
    QTest::addColumn<int>("oldCover"); // bytes; 0: the file has no ID3v2 tag
    QTest::addColumn<bool>("id3v1");
    QTest::addColumn<int>("newCover");

    QTest::newRow("tag grows") << 1000 << false << 40000;
    QTest::newRow("tag shrinks") << 200000 << false << 1000;
    QTest::newRow("first ID3v2 tag") << 0 << false << 4000;
    // A tag of the same size, or one that would fit its padding, is still written to a new file.
    QTest::newRow("same size") << 5000 << false << 5000;
    QTest::newRow("shrinks into its padding") << 5000 << false << 4000;
    QTest::newRow("ID3v1 tag at the end") << 1000 << true << 40000;
}

// Every tag comes with the rest of the file into a new file, also one that would fit in place
// and one of a file with an ID3v1 tag; the audio stays byte for byte.
void TestTagLibC::tagOfOtherSizeReplacesFile()
{
    QFETCH(int, oldCover);
    QFETCH(bool, id3v1);
    QFETCH(int, newCover);
    Mp3Synth::Options options;
    options.seconds = 20;
    if (oldCover > 0)
        options.id3v2 = fullTags();
    if (id3v1)
        options.id3v1 = basicTags(QStringLiteral("Alt"), QStringLiteral("Jemand"), 2001);
    const QString file = fixture(QStringLiteral("Kapitel – ü.mp3"), options);
    // The first cover goes in through the binding itself, so its padding is what the binding
    // writes.
    if (oldCover > 0) {
        // Laid out as TagLib writes it, with its padding.
        const QString image = imageFile(QStringLiteral("alt.jpg"), randomBytes(oldCover, 1));
        QCOMPARE(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                      "image/jpeg"),
                 qint64(oldCover));
    }
    const QString image = imageFile(QStringLiteral("neu.jpg"), randomBytes(newCover, 2));
    // Mode 0664, which the new file must take over from the one it replaces.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::WriteGroup | QFile::ReadOther));
    const QByteArray audio = Mp3Synth::audioBytes(file);
    // The audio and any ID3v1 tag as they were before the save.
    const QByteArray tail = afterTag(file);
    const struct stat before = statOf(file);
    const QStringList entries = folderEntries();

    QCOMPARE(
        taglib_write_picture(native(file).constData(), native(image).constData(), 3, "image/jpeg"),
        qint64(newCover));
    const struct stat after = statOf(file);
    // A new inode proves a new file took the old one's place.
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(after.st_mode & 07777, 0664u);
    // No temporary file is left next to it.
    QCOMPARE(folderEntries(), entries);
    QVERIFY(Mp3Synth::audioBytes(file) == audio);
    // With an ID3v1 tag only the audio is compared, without its tail.
    if (!id3v1)
        QVERIFY(afterTag(file) == tail);

    QCOMPARE(text(taglib_list_pictures(native(file).constData())),
             QStringLiteral("3:%1").arg(newCover));
    QByteArray cover(newCover, '\0');
    QCOMPARE(taglib_read_picture(native(file).constData(), 3, cover.data(), cover.size()),
             qint64(newCover));
    // The seed gives the same random bytes again.
    QVERIFY(cover == randomBytes(newCover, 2));
    Handle handle(file);
    QCOMPARE(taglib_audioproperties_length(handle.properties()), 20);
    if (oldCover > 0) {
        // Tags written before the covers survive the move to a new file.
        QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Kapitel 1"));
        QCOMPARE(handle.value("TPE3"), QStringLiteral("alt TPE3"));
    }
    if (id3v1)
        QVERIFY(readFile(file).right(128).startsWith("TAG"));
}

// After its file was replaced, a handle still holds the old one open: every later save must
// reach the new file, also one whose tag would fit in place.
void TestTagLibC::savingAgainAfterReplacement()
{
    Mp3Synth::Options options;
    options.seconds = 20;
    options.id3v2 = fullTags();
    const QString file = fixture(QStringLiteral("Zweimal.mp3"), options);
    const QByteArray audio = Mp3Synth::audioBytes(file);
    const QStringList entries = folderEntries();
    // A fresh Handle reads each time, so each save is checked on disk, not in the writing handle;
    // the audio and the folder's entries are checked as well.
    const auto check = [&](const QString &title, const QString &subtitle) {
        Handle reader(file);
        QCOMPARE(text(taglib_tag_title(reader.tag())), title);
        QCOMPARE(reader.value("TIT3"), subtitle);
        QCOMPARE(reader.value("TPE3"), QStringLiteral("alt TPE3"));
        QVERIFY(Mp3Synth::audioBytes(file) == audio);
        QCOMPARE(folderEntries(), entries);
    };

    Handle handle(file);
    // The handle keeps the file it opened; after the first save that file is no longer the one at
    // the path.
    const ino_t original = statOf(file).st_ino;
    const QString longText(3000, QChar(0x4E2D));
    // 3000 CJK characters make the tag too large for the old room, so the file is replaced.
    handle.setValue("TIT3", longText);
    QVERIFY2(handle.save(), qPrintable(lastMessage()));
    QVERIFY(statOf(file).st_ino != original);
    check(QStringLiteral("Kapitel 1"), longText);

    // These shorter changes fit the tag the replacement wrote, and they must reach the new file,
    // not the one the handle opened.
    taglib_tag_set_title(handle.tag(), "Zweiter");
    QVERIFY2(handle.save(), qPrintable(lastMessage()));
    check(QStringLiteral("Zweiter"), longText);
    taglib_tag_set_title(handle.tag(), "Dritter");
    QVERIFY2(handle.save(), qPrintable(lastMessage()));
    check(QStringLiteral("Dritter"), longText);
    // Removing the long text shrinks the tag again.
    handle.setValue("TIT3", QString());
    QVERIFY2(handle.save(), qPrintable(lastMessage()));
    check(QStringLiteral("Dritter"), QString());

    // Another program wrote the file meanwhile: what the handle knows of it no longer holds.
    options.id3v2->frontCover = randomBytes(3000, 3);
    // A tag with a cover, written by Mp3Synth, stands for another program's write.
    QVERIFY(Mp3Synth::writeFile(file, options));
    const QByteArray foreign = readFile(file);
    taglib_tag_set_title(handle.tag(), "Vierter");
    QVERIFY(!handle.save());
    QVERIFY2(lastMessage().contains(QLatin1String("changed")), qPrintable(lastMessage()));
    // The refused save leaves the other program's bytes as they were.
    QVERIFY(readFile(file) == foreign);
    QCOMPARE(folderEntries(), entries);
}

void TestTagLibC::secondSaveSeesChangeOfSameSize_data()
{
    // In every row the file keeps its size and the size of its tag.
    QTest::addColumn<bool>("replaced"); // by a new file of the same time, else changed in place
    QTest::addColumn<bool>("firstUntouched"); // the first save had nothing to write

    QTest::newRow("replaced by a file of the same size and time") << true << false;
    QTest::newRow("changed in place, same size") << false << false;
    QTest::newRow("replaced after a save that wrote nothing") << true << true;
    QTest::newRow("changed in place after a save that wrote nothing") << false << true;
}

// Another program changed the file after a save through the handle, keeping its size and that
// of its tag: the next save through the handle would overwrite that change. It is refused.
void TestTagLibC::secondSaveSeesChangeOfSameSize()
{
    QFETCH(bool, replaced);
    QFETCH(bool, firstUntouched);
    Mp3Synth::Options options;
    options.seconds = 5;
    options.id3v2 = fullTags();
    const QString file = fixture(QStringLiteral("Fremd geändert ✓.mp3"), options);
    // Handle and writeBackAsRead are Handle members; the first save either changes the title or
    // writes nothing.
    Handle handle(file);
    handle.writeBackAsRead();
    if (!firstUntouched)
        taglib_tag_set_title(handle.tag(), "Erster");
    QVERIFY2(handle.save(), qPrintable(lastMessage()));
    // Taken after the first save, so the test compares against what that save left.
    const QStringList entries = folderEntries();

    QByteArray foreign = readFile(file);
    const Mp3Synth::Range audio = Mp3Synth::audioRange(foreign);
    // One audio byte in the middle is inverted: the size stays, as does the tag.
    foreign[audio.offset + audio.length / 2] = char(~foreign[audio.offset + audio.length / 2]);
    const struct stat saved = statOf(file);
    // Access and modification time of the saved file, given to the other program's file.
    timespec times[2] = {saved.st_atim, saved.st_mtim};
    // A different file with the same size and time is renamed over the old one: only the inode
    // differs.
    if (replaced) {
        const QString other = path(QStringLiteral("anderes Programm.tmp"));
        QVERIFY(writeBytes(other, foreign));
        QVERIFY(::utimensat(AT_FDCWD, native(other).constData(), times, 0) == 0);
        QVERIFY(::rename(native(other).constData(), native(file).constData()) == 0);
        QVERIFY(statOf(file).st_ino != saved.st_ino);
    } else {
        // Written in place: the inode stays and the time moves by one second.
        QVERIFY(writeBytes(file, foreign));
        times[1].tv_sec += 1; // a change within the same clock tick is beyond any check
        QVERIFY(::utimensat(AT_FDCWD, native(file).constData(), times, 0) == 0);
        QCOMPARE(statOf(file).st_ino, saved.st_ino);
    }
    QCOMPARE(statOf(file).st_size, saved.st_size);

    // The second save must see the change and refuse.
    taglib_tag_set_title(handle.tag(), "Zweiter");
    QVERIFY(!handle.save());
    QVERIFY2(lastMessage().contains(QLatin1String("changed by another program")),
             qPrintable(lastMessage()));
    QVERIFY(readFile(file) == foreign);
    QCOMPARE(folderEntries(), entries);
}

void TestTagLibC::untouchedSaveWritesNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("replaced");

    // The first three rows must leave inode, time and bytes as they were; the last two must give a
    // new file.
    QTest::newRow("every field set again") << QStringLiteral("none") << false;
    QTest::newRow("its own cover given again") << QStringLiteral("same cover") << false;
    QTest::newRow("a file without tags") << QStringLiteral("no tags") << false;
    QTest::newRow("title changed") << QStringLiteral("title") << true;
    QTest::newRow("another cover given") << QStringLiteral("other cover") << true;
}

// A save whose new file would be the old one byte for byte writes nothing: the file keeps its
// inode and its time. A change still comes in a new file.
void TestTagLibC::untouchedSaveWritesNothing()
{
    QFETCH(QString, change);
    QFETCH(bool, replaced);
    Mp3Synth::Options options;
    options.seconds = 5;
    // "no tags" gives bare audio; the other rows carry fullTags and a 2000-byte random cover made
    // with seed 4.
    if (change != QStringLiteral("no tags")) {
        options.id3v2 = fullTags();
        options.id3v2->frontCover = randomBytes(2000, 4);
    }
    const QString file = fixture(QStringLiteral("Unverändert ✓.mp3"), options);
    // Seed 4 gives the file's own cover again, seed 5 another one.
    const QString cover =
        imageFile(QStringLiteral("cover.jpg"),
                  randomBytes(2000, change == QStringLiteral("other cover") ? 5 : 4));
    // Long ago: a write shows in the time, also within the clock's tick.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, native(file).constData(), times, 0) == 0);
    const QByteArray before = readFile(file);
    const struct stat old = statOf(file);
    const QStringList entries = folderEntries();
    {
        Handle handle(file);
        handle.writeBackAsRead();
        if (change == QStringLiteral("title"))
            taglib_tag_set_title(handle.tag(), "Neuer Titel");
        if (change.endsWith(QStringLiteral("cover"))) {
            // The cover is set on the open handle; its byte count comes back.
            QCOMPARE(
                taglib_file_set_picture(handle.file(), native(cover).constData(), 3, "image/jpeg"),
                2000);
        }
        QVERIFY2(handle.save(), qPrintable(lastMessage()));
    }
    const struct stat now = statOf(file);
    QCOMPARE(now.st_ino != old.st_ino, replaced);
    // Whole seconds suffice: any write now lies far from the time set above.
    QCOMPARE(now.st_mtim.tv_sec != old.st_mtim.tv_sec, replaced);
    QCOMPARE(readFile(file) == before, !replaced);
    QCOMPARE(folderEntries(), entries);
}

void TestTagLibC::failedReplacementLeavesFileWhole_data()
{
    QTest::addColumn<bool>("lockFolder"); // else the file itself becomes read-only

    // The handle is opened and changed before the lock, so the save meets a file that was writable
    // when opened.
    QTest::newRow("no new file in the folder") << true;
    QTest::newRow("file read-only since it was opened") << false;
}

// A file that cannot be replaced is left whole; one that is writable in a folder that takes no
// new file is still saved, in place, when its new tag fits where the old one was.
void TestTagLibC::failedReplacementLeavesFileWhole()
{
    QFETCH(bool, lockFolder);
    Mp3Synth::Options options;
    options.seconds = 5;
    options.id3v2 = fullTags();
    const QString file = fixture(QStringLiteral("Gesperrt ✓.mp3"), options);
    const QString image = imageFile(QStringLiteral("groß.jpg"), randomBytes(20000, 4));
    const QByteArray before = readFile(file);
    const QByteArray audio = Mp3Synth::audioBytes(file);
    const QStringList entries = folderEntries();

    // A unique_ptr, so the folder branch can close the handle before it reads the file back.
    auto handle = std::make_unique<Handle>(file);
    QVERIFY(handle->valid());
    // 3000 CJK characters do not fit the old tag's room, so the save must replace the file.
    handle->setValue("TIT3", QString(3000, QChar(0x4E2D)));
    // Locks the folder or the file, as the row says; undone when the test returns.
    ReadOnlyFile readOnly(lockFolder ? m_folder : file, lockFolder);
    if (readOnly.writable())
        QSKIP("this system gives no way to make it read-only");

    if (lockFolder) {
        // In place, only a tag that fits where the old one was: the long text does not.
        QVERIFY(!handle->save());
        QVERIFY2(lastMessage().contains(QLatin1String("write-protected")),
                 qPrintable(lastMessage()));
        QVERIFY(readFile(file) == before);
        // "kurz" fits, so the same handle saves it in place.
        handle->setValue("TIT3", QStringLiteral("kurz"));
        QVERIFY2(handle->save(), qPrintable(lastMessage()));
        handle.reset();
        // In place means the same size, with the audio at the same offset.
        QCOMPARE(readFile(file).size(), before.size());
        QVERIFY(Mp3Synth::audioBytes(file) == audio);
        QCOMPARE(folderEntries(), entries);
        const QByteArray saved = readFile(file);
        // 20000 random bytes of cover do not fit in place either, so the write fails like the long
        // text.
        QVERIFY(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                     "image/jpeg") < 0);
        QVERIFY2(lastMessage().contains(QLatin1String("write-protected")),
                 qPrintable(lastMessage()));
        QVERIFY(readFile(file) == saved);
        QCOMPARE(folderEntries(), entries);
        return;
    }
    QVERIFY(!handle->save());
    // The message names the file, followed by "': ", and the reason after it.
    QVERIFY2(lastMessage().contains(QStringLiteral("Gesperrt ✓.mp3': ")),
             qPrintable(lastMessage()));
    QVERIFY(readFile(file) == before);
    QCOMPARE(folderEntries(), entries);
    // The path-based write is refused on the read-only file too.
    QVERIFY(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                 "image/jpeg") < 0);
    QVERIFY(!lastMessage().isEmpty());
    QVERIFY(readFile(file) == before);
    QCOMPARE(folderEntries(), entries);
}

// The link stays a link; the file it points to gets the new tag.
void TestTagLibC::symbolicLinkStays()
{
    Mp3Synth::Options options;
    options.seconds = 5;
    options.id3v2 = fullTags();
    const QString target = fixture(QStringLiteral("Ziel.mp3"), options);
    const QString link = path(QStringLiteral("Verweis ✓.mp3"));
    // The link points to the fixture in the same folder.
    QVERIFY(QFile::link(target, link));
    const QByteArray audio = Mp3Synth::audioBytes(target);
    const QString image = imageFile(QStringLiteral("groß.jpg"), randomBytes(20000, 5));

    // 20000 bytes make the tag too large for its room, so the file is replaced: the link must be
    // followed, not replaced by a regular file.
    QCOMPARE(
        taglib_write_picture(native(link).constData(), native(image).constData(), 3, "image/jpeg"),
        20000LL);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(text(taglib_list_pictures(native(target).constData())), QStringLiteral("3:20000"));
    QVERIFY(Mp3Synth::audioBytes(target) == audio);
}

void TestTagLibC::lastMessageClearedByNextOpen()
{
    const QString good = taggedFixture(QStringLiteral("gut.mp3"));
    {
        // The missing file's message quotes the path with its non-ASCII folder name intact.
        Handle missing(path(QStringLiteral("fehlt.mp3")));
        const QString message = lastMessage();
        QVERIFY(message.contains(QStringLiteral("fehlt.mp3")));
        QVERIFY(message.contains(QStringLiteral("Чехов 東京")));
    }
    // A successful open clears the message of the failed one to an empty string, not null.
    Handle handle(good);
    QVERIFY(handle.valid());
    const char *message = taglib_last_message();
    QVERIFY(message);
    QCOMPARE(message, "");
}

void TestTagLibC::nullHandlesAreHarmless()
{
    // Every call takes null without harm and gives its neutral value: 0, "", -1 or below 0.
    taglib_file_free(nullptr);
    QCOMPARE(taglib_file_is_valid(nullptr), 0);
    QCOMPARE(taglib_file_save(nullptr), 0);
    TagLib_Tag *tag = taglib_file_tag(nullptr);
    QCOMPARE(taglib_tag_title(tag), "");
    QCOMPARE(taglib_tag_value(tag, "TPE3"), "");
    taglib_tag_set_title(tag, "x");
    taglib_tag_set_year(tag, 1);
    QCOMPARE(taglib_audioproperties_length(taglib_file_audioproperties(nullptr)), 0);
    QCOMPARE(taglib_list_pictures(nullptr), "");
    QCOMPARE(taglib_read_picture(nullptr, 3, nullptr, 0), -1LL);
    QVERIFY(taglib_write_picture(nullptr, nullptr, 3, "image/jpeg") < 0);
    const QString file = fixture(QStringLiteral("n.mp3"), {});
    // A null buffer is refused even for a valid file and a positive capacity, as is a negative
    // capacity.
    QCOMPARE(taglib_read_picture(native(file).constData(), 3, nullptr, 10), -1LL);
    QCOMPARE(taglib_read_picture(native(file).constData(), 3, nullptr, -1), -1LL);
}

// The picture functions keep what they parsed of the last file; a change on disk, even one that
// keeps the size, must be seen.
void TestTagLibC::changedFileIsReadAgain()
{
    const QString file = path(QStringLiteral("Wechsel.mp3"));
    // Mp3Synth writes the whole file anew each time, under the same name.
    const auto writeWithCover = [&](const QByteArray &cover) {
        Mp3Synth::Options options;
        options.id3v2 = pictureTags(cover);
        QVERIFY(Mp3Synth::writeFile(file, options));
    };
    // The result is not checked here: the compared bytes show whether the read filled the buffer.
    const auto readCover = [&](qsizetype size) {
        QByteArray buffer(size, '\0');
        taglib_read_picture(native(file).constData(), 3, buffer.data(), buffer.size());
        return buffer;
    };
    const QByteArray first(300, 'a');
    writeWithCover(first);
    QCOMPARE(text(taglib_list_pictures(native(file).constData())), QStringLiteral("3:300"));
    QCOMPARE(readCover(300), first);

    // Another size: a change of the file's size alone shows it changed.
    const QByteArray second(200, 'b');
    writeWithCover(second);
    QCOMPARE(text(taglib_list_pictures(native(file).constData())), QStringLiteral("3:200"));
    QCOMPARE(readCover(200), second);

    // Same size, other bytes; the time stamp moves on as it would with a real later write.
    QFile stamp(file);
    QVERIFY(stamp.open(QIODevice::ReadOnly));
    const QDateTime modified = stamp.fileTime(QFileDevice::FileModificationTime);
    stamp.close();
    // The same 200 bytes in size, so only the bytes and the time tell the two files apart.
    const QByteArray third(200, 'c');
    writeWithCover(third);
    QVERIFY(stamp.open(QIODevice::ReadWrite));
    QVERIFY(stamp.setFileTime(modified.addSecs(2), QFileDevice::FileModificationTime));
    stamp.close();
    QCOMPARE(text(taglib_list_pictures(native(file).constData())), QStringLiteral("3:200"));
    QCOMPARE(readCover(200), third);

    // A file of another name parsed in between does not disturb it.
    const QString other = taggedFixture(QStringLiteral("anderes.mp3"));
    QCOMPARE(text(taglib_list_pictures(native(other).constData())), QString());
    // Reading the first file again still gives the third cover.
    QCOMPARE(readCover(200), third);
}

CORVELLA_TEST_CORE_MAIN(TestTagLibC)

#include "tst_taglib_c.moc"
