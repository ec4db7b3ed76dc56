#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// Valid MP3 files for tests: MPEG-1 Layer III frames of silence with correct headers, of one bit
// rate or of several in turn (VBR), optionally a VBR header frame in front ("Xing", "Info",
// "VBRI") and ID3 tags written through TagLib. At the sample rates of MPEG-2 (16000, 22050,
// 24000 Hz) the frames are MPEG-2 Layer III ones.
namespace Mp3Synth {

// The header frame that encoders put in front of the audio to state its length.
enum class VbrHeader { None, Info, Xing, Vbri };

// An attached picture beyond the front cover.
struct Picture
{
    int type = 0; // the ID3v2 picture type: 3 front cover, 0 other, ...
    QByteArray bytes;
    QByteArray mimeType = "image/jpeg";
};

// A popularimeter ("POPM") frame.
struct Popularimeter
{
    QString email;
    int rating = 0; // 0..255
    unsigned int counter = 0;
};

// The tags of a synthesised file. Empty texts and zero numbers are left out. An ID3v1 tag takes
// only the texts of title, artist, album, comment and genre and the numbers.
struct Tags
{
    QString title;
    QString artist;
    QString album;
    QString comment;
    QString genre;
    unsigned int year = 0;
    unsigned int track = 0;
    // Text frames by identifier: "TPE2", "TPE3", "TPUB", "TIT3", "TCOM", "TCOP", "TMED", ...
    QMap<QByteArray, QString> textFrames;
    // Stored as the front cover (picture type 3, "image/jpeg") when not empty.
    QByteArray frontCover;
    // Attached after the front cover, in this order; types may repeat.
    QList<Picture> otherPictures;
    std::optional<Popularimeter> popularimeter;
};

struct Options
{
    // MPEG-1: 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320;
    // MPEG-2: 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160.
    int bitRateKbps = 128;
    int sampleRateHz = 44100; // MPEG-1: 32000, 44100 or 48000; MPEG-2: 16000, 22050 or 24000
    bool stereo = true;       // else mono
    double seconds = 1.0;     // the length, used when frameCount is negative
    int frameCount = -1;      // the number of audio frames, when not negative
    // An "Info" frame in front, as encoders write it: the count of the audio frames after it and
    // the byte count of the whole stream, itself included.
    bool xingHeader = false;
    // A header frame of that kind in front of the audio (xingHeader's is a plainer "Info" one):
    // "Info" or "Xing" with the frame and byte counts, a seek table and a quality, and the
    // encoder's extension when asked; or "VBRI" with its seek table. Its frame has the bit rate
    // bitRateKbps and counts the audio frames, and bytes with its own.
    VbrHeader vbrHeader = VbrHeader::None;
    // After an "Info" or "Xing" header: the encoder's extension (LAME's form) with the delay
    // and padding below, the length and checksum of the stream and the checksum of the frame up
    // to its own. The delay is VBRI's as well.
    bool lameExtension = false;
    int encoderDelay = 576;
    int encoderPadding = 1000;
    // The bit rates of the audio frames in turn (VBR); empty: every frame has bitRateKbps.
    QList<int> bitRatesKbps;
    // Bytes that pass for an MPEG-1 Layer III header (FF FB 90 44) inside every frame's audio
    // data, at varying offsets, as coded audio holds them now and then.
    bool strayHeaders = false;
    std::optional<Tags> id3v2; // an ID3v2.4 tag in front of the audio
    std::optional<Tags> id3v1; // an ID3v1 tag after it
};

// Samples per MPEG-1 Layer III frame.
constexpr int kSamplesPerFrame = 1152;

// The bytes of a stray header (see Options::strayHeaders).
inline const QByteArray kStrayHeader = QByteArray("\xFF\xFB\x90\x44", 4);

// Samples per frame at the sample rate: 1152 for MPEG-1, 576 for MPEG-2.
int samplesPerFrame(int sampleRateHz);

// The number of audio frames the options describe.
int frameCount(const Options &options);

// The length of one frame in bytes: 144 * bit rate / sample rate (72 for MPEG-2), plus the
// padding byte.
int frameLength(int bitRateKbps, int sampleRateHz, bool padding);

// The MPEG audio stream alone (the header frame included when asked for). Empty when a bit rate
// or the sample rate is not one of Layer III, or the header does not fit into its frame.
QByteArray mpegStream(const Options &options);

// The length of the MPEG-1 or MPEG-2 Layer III frame whose header is at `at` of the bytes (its
// padding byte included); 0 when no such header is there.
int frameLengthAt(const QByteArray &bytes, qsizetype at);

// What a VBR header frame states, read by the tests' own rules; kind None when it holds none.
// A count the header does not hold is -1.
struct VbrHeaderFields
{
    VbrHeader kind = VbrHeader::None;
    qint64 frames = -1;
    qint64 bytes = -1;
    // "Xing"/"Info": the 100 bytes of its seek table (TOC); VBRI: its entries' bytes. Empty
    // without one.
    QByteArray seekTable;
    bool lameExtension = false;
    int encoderDelay = 0; // the extension's, or VBRI's
    int encoderPadding = 0;
    qint64 musicLength = -1;    // the extension's length of the stream
    quint16 musicCrc = 0;       // its checksum of the audio after the header frame
    bool frameCrcRight = false; // its checksum of the frame up to the checksum holds
};
VbrHeaderFields readVbrHeader(const QByteArray &frame);

// The checksum of the encoder's extension: CRC-16 with the polynomial 0x8005, bits reflected,
// starting at 0.
quint16 crc16(const QByteArray &bytes);

// A file of another format (FLAC, Ogg, ...) that begins with `magic` and holds a few MPEG audio
// frames deep inside, as compressed data can by chance: no MP3, although frames can be found.
QByteArray framesInsideOtherFormat(const QByteArray &magic);

// `size` bytes of no frame and no tag, as some writers leave around a tag: drawn from `seed`,
// without a zero byte or a frame sync, and never "ID3".
QByteArray strayBytes(qsizetype size, quint32 seed);

// Writes a whole MP3 file: the stream and the tags. False when the options are invalid or the
// file cannot be written.
bool writeFile(const QString &path, const Options &options);

// The byte range of the MPEG audio in file bytes: after the ID3v2 tag, before an ID3v1 tag.
struct Range
{
    qint64 offset = 0;
    qint64 length = 0;
};
Range audioRange(const QByteArray &fileBytes);

// The MPEG audio bytes of a file, to compare before and after a tag is written.
QByteArray audioBytes(const QString &path);

// Raw ID3v2 tags, byte by byte, for what TagLib itself would not write: frames of v2.2 and v2.3,
// frames v2.4 dropped, several values in one frame, comments with a description; raw ID3v1 and
// APE tags in forms TagLib does not write (a 30-byte comment, items in any order).
namespace Raw {

// The text encodings of ID3v2 frames.
enum class Encoding : char { Latin1 = 0, Utf16 = 1, Utf8 = 3 };

// The body of a text frame; several values are separated by a null (v2.4 style).
QByteArray textBody(const QStringList &values, Encoding encoding = Encoding::Latin1);
// The body of a comment frame ("COMM", "COM") with that description and language.
QByteArray commentBody(const QString &description, const QString &text,
                       Encoding encoding = Encoding::Latin1, const QByteArray &language = "eng");
// A frame of that version (2: three-letter identifier, 3 or 4) with the body as given.
QByteArray frame(int version, const QByteArray &id, const QByteArray &body);
// Two comments that players write for themselves, with a description ("iTunSMPB" in Latin-1,
// "iTunNORM" in the encoding given).
QByteArray describedComments(int version, Encoding secondEncoding);
// A tag of that version around the frames, with `padding` zero bytes after them.
QByteArray tag(int version, const QByteArray &frames, int padding = 0);

// The ID3v2 tag at the start of a file's bytes, whole; empty when there is none.
QByteArray tagOf(const QByteArray &fileBytes);
// The frames of a tag, each whole (header and body), in their order; the padding is left out.
QList<QByteArray> framesOf(const QByteArray &tag);

// An ID3v1 tag, each text cut or padded with zeros to its field (title, artist and album 30
// bytes, year 4, comment 30). A track other than 0 makes it ID3v1.1, whose comment keeps 28.
QByteArray id3v1(const QByteArray &title, const QByteArray &artist, const QByteArray &album,
                 const QByteArray &year, const QByteArray &comment, int track = 0, int genre = 255);
// An APE item of text (flags 0) or with the flags given.
QByteArray apeItem(const QByteArray &key, const QByteArray &value, quint32 flags = 0);
// An APEv2 tag of the items in their order, with a header when asked, and its footer.
QByteArray apeTag(const QList<QByteArray> &items, bool withHeader = true);

} // namespace Raw

// A JPEG of one colour, for covers.
QByteArray makeJpeg(QSize size, QColor color = Qt::darkCyan);

} // namespace Mp3Synth
