#pragma once

#include <QByteArray>
#include <QString>

// MP3 files with tags as other programs write them, drawn from a seed: the same seed and
// features give the same file on every system (compressed frames as its zlib makes them). Each
// tag is valid for its version, as a careful writer makes it, or one of the odd but legal forms
// that writers are known for (frames twice, v2.4 frames with plain sizes, a described comment
// without text, empty APE items). The audio is valid MPEG-1 Layer III frames (Mp3Synth). Every
// file is checked against the tests' own reading (TagBytes) as it is made.
namespace RandomTags {

// What a file may hold. Each can be switched off, so that the files of one class can be named
// and made again from their seeds; a file records the features it holds.
enum Feature : quint64 {
    Version22 = 1ull << 0, // an ID3v2 tag of that version; one allowed version is drawn
    Version23 = 1ull << 1,
    Version24 = 1ull << 2,
    NoId3v2 = 1ull << 3,           // no ID3v2 tag at all
    Unsynchronisation = 1ull << 4, // of the whole tag (v2.2, v2.3) or of every frame (v2.4)
    ExtendedHeader = 1ull << 5,    // v2.3, v2.4
    ExtendedCrc = 1ull << 6,       // a CRC in it
    Restrictions = 1ull << 7,      // v2.4: tag restrictions in it
    UpdateFlag = 1ull << 8,        // v2.4: the update flag in it
    Footer = 1ull << 9,            // v2.4
    Experimental = 1ull << 10,     // the tag's experimental flag (v2.3, v2.4)
    Padding = 1ull << 11,
    PaddingOnly = 1ull << 12,       // a tag of no frames, padding alone
    PreservationFlags = 1ull << 13, // frames flagged for tag or file alter preservation
    ReadOnly = 1ull << 14,          // read-only frames (and APE items)
    Grouping = 1ull << 15,          // grouped frames, with their GRID frame
    Compression = 1ull << 16,
    Encryption = 1ull << 17,             // encrypted frames of data, with their ENCR frame
    FrameUnsynchronisation = 1ull << 18, // v2.4: some frames unsynchronised
    DataLengthIndicator = 1ull << 19,    // v2.4: on frames that do not need one
    PlainSizes = 1ull << 20,             // v2.4: frames of 128 bytes and more with plain sizes
    Encodings = 1ull << 21,              // texts in every encoding of the version
    SeveralValues = 1ull << 22,          // v2.4: text frames of several values
    Duplicates = 1ull << 23,             // a text or comment frame twice, byte for byte
    PlainComments = 1ull << 24,          // comments without a description
    DescribedComments = 1ull << 25,      // with one, some without text
    UserTexts = 1ull << 26,              // TXXX
    Popularimeter = 1ull << 27,
    Pictures = 1ull << 28,
    UnknownFrames = 1ull << 29, // experimental identifiers, PRIV
    DateFrames = 1ull << 30,    // v2.2, v2.3: day, time, recording dates; v2.4: dates
    DroppedFrames = 1ull << 31, // v2.2, v2.3: frames v2.4 has not (RVAD, EQUA, TRDA, TSIZ)
    Ape2 = 1ull << 32,
    ApeHeader = 1ull << 33,
    Ape1 = 1ull << 34,
    ApeEmptyItems = 1ull << 35,
    ApeSize131 = 1ull << 36, // an APE tag of 131 bytes with a header, last in the file
    Id3v10 = 1ull << 37,
    Id3v11 = 1ull << 38,
    Lyrics3 = 1ull << 39, // before the ID3v1 tag
    // v2.3, v2.4: chapter frames and a table of contents that hold frames: texts in every
    // encoding, pictures
    Chapters = 1ull << 40,
};
constexpr int kFeatureCount = 41;
constexpr quint64 kAllFeatures = (1ull << kFeatureCount) - 1;

// The names of the features ("v2.3 unsync crc"), and the features of such names; unknown names
// are left out.
QString names(quint64 features);
quint64 featuresNamed(const QString &names);

struct Case
{
    quint32 seed = 0;
    quint64 features = 0; // those the file holds
    int version = 0;      // of its ID3v2 tag, 0 without one
    QByteArray bytes;
    // Not empty when the file did not come out as drawn: the tests' reading disagrees.
    QString problem;
};

// The file of that seed, with the features allowed.
Case generate(quint32 seed, quint64 allowed = kAllFeatures);

} // namespace RandomTags
