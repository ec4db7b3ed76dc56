#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Files of other formats whose sound is MPEG audio (Mp3Synth's frames), laid out as muxers and
// converters write them, and named .mp3 by their users: no MP3 files, though a reader finds a
// run of frames soon after their start.
namespace Containers {

enum class Kind {
    Mp4IndexFirst, // ftyp, moov, mdat: the index before the audio
    Mp4IndexLast,  // ftyp, free, mdat, moov
    QuickTime,     // ftyp "qt  ", wide, mdat, moov
    Mp4M4a,        // ftyp "M4A ", moov, mdat, as iTunes writes it
    Mp4ThreeGp,    // ftyp "3gp4", moov, mdat, as phones write it
    MoovFirst,     // moov, mdat, with no ftyp, as QuickTime files of old
    MdatFirst,     // mdat, moov, with no ftyp
    WideFirst,     // wide, mdat, moov: QuickTime's room for a 64-bit size of the mdat
    Mdat64First,   // mdat with a 64-bit size where wide and its header stood, then moov
    FreeFirst,     // free, mdat, moov, with no ftyp
    SkipFirst,     // skip, mdat, moov, with no ftyp
    MdatToEnd,     // an mdat of size 0 that runs to the end: a recording cut off before its moov
    Wav,           // RIFF WAVE of format 0x55 (MPEG Layer III)
    Rf64,          // RF64 WAVE of format 0x55: a ds64 chunk, the 32-bit sizes 0xFFFFFFFF
    Bw64,          // the same under BW64's mark
    Rifx,          // RIFX WAVE of format 0x55, every number big-endian
    Wave64,        // Sony Wave64 of format 0x55: GUIDs and 64-bit sizes
    Aifc,          // FORM AIFC of compression ".mp3"
    Aiff,          // FORM AIFF, which names no compression: the frames stand as its samples
    Avi,           // RIFF AVI of one audio stream of format 0x55, chunks of several frames
    RiffMp3,       // RIFF RMP3: an MP3 wrapped in a data chunk
    VideoCd,       // RIFF CDXA, as a Video CD's track: its format chunk, then the data
    Caf,           // Core Audio Format: desc ".mp3", chan, pakt, data
    Flac,          // fLaC and a stream information block, the last one, then the frames
    Ogg,           // an Ogg page holding the frames
    OggContinued,  // the same, its page flagged as continued, as a stream cut out of a longer one
    Matroska,      // an EBML header and a segment, then the frames
    Asf,           // an ASF header and data object, then the frames
    MpegPs1,       // MPEG-1 program stream: 2048-byte packs, PES packets of stream 0xC0
    MpegPs2,       // the same in MPEG-2's pack and PES headers
    MpegTs, // MPEG transport stream: its tables, PES packets of stream 0xC0 in 188-byte packets
    M2ts,   // the same with a time code of four bytes before each packet
};

// The whole file: `seconds` of 128 kbit/s audio at 44.1 kHz in a container of that kind; in a
// transport stream, of 8 kbit/s at 24 kHz (MPEG-2 Layer III), whose frames of 24 bytes lie
// several in one packet.
QByteArray holdingMp3(Kind kind, double seconds);

// A table row: a container of each kind, and what the program says it is.
struct Case
{
    QString name;
    Kind kind;
    double seconds;
    QString container;       // "an MP4 container"
    bool tagInFront = false; // an ID3v2 tag before it, as an earlier save put there
};

// The file of the row.
QByteArray fileOf(const Case &row);

// Every kind, the MP4 family's, WAV's and one with a tag in front at 2 s and 60 s (a long index
// no longer fits into the first kilobytes), the others at 2 s; RF64, BW64, an mdat first, a
// program stream and a transport stream also with a tag in front.
QList<Case> cases();

// Bytes that begin as a container's mark does, as the text that some writers leave between a tag
// and the frames can: they make no container, and the file is the MP3 it is.
struct NearMiss
{
    QString name;
    // No frame sync and no "ID3": the load would take them for audio or a tag, not for the mark.
    // Zero bytes only in a mark's fields of numbers: the load counts them as padding, not as
    // other bytes, which makes no difference this close to the frames.
    QByteArray bytes;
};

// Texts that begin with each mark of letters, or hold a transport stream's sync byte where its
// first packets' would stand, or a box's type; and marks whose fields hold up to one, for each
// field a check reads.
QList<NearMiss> nearMisses();

} // namespace Containers
