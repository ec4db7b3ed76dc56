#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The tests' own reading of the tags in an MP3 file, byte by byte, apart from TagLib and the
// binding: ID3v2.2, v2.3 and v2.4 (unsynchronisation of the tag and of frames, the extended
// header of each version, the footer, compressed, grouped and encrypted frames, data-length
// indicators, v2.4 frames with plain sizes), then the APE tag, Lyrics3 and the ID3v1 tag after
// the audio. A test compares what a file held before and after a save in these terms.
namespace TagBytes {

// A frame's flags, the same for v2.3 and v2.4 (v2.2 has none).
struct FrameFlags
{
    bool discardOnTagChange = false;  // tag alter preservation: discard when unknown
    bool discardOnFileChange = false; // file alter preservation
    bool readOnly = false;
    int group = -1;      // the grouping identity, -1 without
    int encryption = -1; // the encryption method, -1 without
    bool compressed = false;
    bool unsynchronised = false; // the frame's own flag (v2.4)
    bool dataLength = false;     // a data-length indicator (v2.4)

    bool operator==(const FrameFlags &) const = default;
};

struct Frame
{
    QByteArray id;
    FrameFlags flags;
    // The content: unsynchronisation undone, decompressed, with the group, method and length
    // bytes taken off; an encrypted frame's data as it is stored.
    QByteArray data;
    // The length its data-length indicator or v2.3 decompressed size gives, -1 without one.
    qint64 indicatedLength = -1;
    bool plainSize = false; // a v2.4 frame whose size is written as a plain integer
};

struct Id3v2
{
    bool present = false;
    int version = 0; // 2, 3 or 4
    int revision = 0;
    bool unsynchronised = false;
    bool extendedHeader = false;
    bool experimental = false;
    bool footer = false;
    bool crc = false;      // the extended header holds a CRC
    quint32 crcValue = 0;  // and this is it
    bool update = false;   // v2.4: the tag is an update
    int restrictions = -1; // v2.4: the restrictions byte, -1 without
    QList<Frame> frames;
    qint64 size = 0;    // the whole tag in the file: header, body, footer
    qint64 padding = 0; // zero bytes after the last frame
    // Why the tag could not be read whole; empty when it could.
    QString problem;
};

struct ApeItem
{
    QByteArray key;
    quint32 flags = 0;
    QByteArray value;
};

struct Ape
{
    bool present = false;
    int version = 0; // 1000 or 2000
    bool header = false;
    QList<ApeItem> items;
    qint64 size = 0; // header, items and footer
    QString problem;
};

struct Id3v1
{
    bool present = false;
    QByteArray title; // each field's bytes as stored, with their padding
    QByteArray artist;
    QByteArray album;
    QByteArray year;
    QByteArray comment; // 28 bytes in ID3v1.1, 30 in ID3v1.0
    int track = -1;     // -1 in ID3v1.0
    int genre = 255;
};

struct File
{
    Id3v2 id3v2;
    QByteArray audio; // between the ID3v2 tag and the tags after the audio
    QByteArray lyrics3;
    Ape ape;
    Id3v1 id3v1;
};

File parse(const QByteArray &fileBytes);
// The ID3v2 tag at the start of the bytes.
Id3v2 parseId3v2(const QByteArray &bytes);

// The frames a chapter ("CHAP") or a table of contents ("CTOC") holds behind its own fields, read
// by the rules of its tag's version (their unsynchronisation undone with the chapter's), with
// `problem` set where they are no whole frames.
Id3v2 embeddedFrames(const Frame &frame, int version);

// The values of a text frame's content (encoding byte, then texts separated by nulls).
QStringList texts(const QByteArray &data);
// A comment frame's parts ("COMM", "COM").
struct Comment
{
    QByteArray language;
    QString description;
    QStringList text;
};
Comment comment(const QByteArray &data);
// A user text frame's ("TXXX") description.
QString description(const QByteArray &data);
// The text of an ID3v1 field: Latin-1 up to the first null, blanks at the end taken off.
QString id3v1Text(const QByteArray &field);
// An APE item's text values, separated by nulls.
QStringList apeTexts(const ApeItem &item);
// Every ID3v2 frame that holds a year or a date (TYE, TDA, TYER, TDAT, TDRC) and every APE year
// item, each as its name, "=" and its bytes, in the file's order, then the ID3v1 year's bytes:
// to tell that a save kept the years as they were.
QList<QByteArray> yearBytes(const File &file);

// The name of a frame in v2.3 and v2.4 for its v2.2 name, and back; the name itself when it has
// no other.
QByteArray v23Id(const QByteArray &v22Id);
QByteArray v22Id(const QByteArray &v23Id);
// Identifiers beginning with X, Y or Z are free for experiments: no program knows them.
bool isExperimentalId(const QByteArray &id);

// Unsynchronisation: a zero after every 0xFF that a false sync or a zero follows, and after a
// last 0xFF; and undone.
QByteArray unsynchronised(const QByteArray &bytes);
QByteArray resynchronised(const QByteArray &bytes);

// The 28 bits of a size in four bytes of seven bits, and back.
QByteArray synchsafe(quint32 value);
quint32 fromSynchsafe(const QByteArray &bytes, qsizetype at);
// The CRC-32 of ID3v2's extended header (that of zlib).
quint32 crc32(const QByteArray &bytes);

} // namespace TagBytes
