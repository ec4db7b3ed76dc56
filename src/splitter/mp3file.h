#pragma once

#include "foundation/texts.h"
#include "splitter/filebytes.h"
#include "splitter/mp3frames.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class AudioFile;
class TagLib;

// Cuts one MP3 file into chapter files of a given length by its MPEG-1 Layer III frames,
// without decoding any audio, and tags each chapter through the tag layer.
class Mp3File
{
public:
    CORVELLA_TEXT(Mp3File, kText_NoFile, "There is no file to split.")
    CORVELLA_TEXT(Mp3File, kText_ChapterTooShort, "Chapters of {0} seconds are too short.")
    CORVELLA_TEXT(Mp3File, kText_NoAudioFrames, "No MPEG-1 Layer III audio frames in '{0}'.")
    CORVELLA_TEXT(Mp3File, kText_TooShortToSplit,
                  "'{0}' holds too few MPEG-1 Layer III audio frames to be split.")
    CORVELLA_TEXT(Mp3File, kText_FramesLeftOut,
                  "'{0}' was not split: {1} of its audio frames would be in no chapter.")
    CORVELLA_TEXT(Mp3File, kText_ChapterFileExists, "A file named '{0}' already exists.")
    CORVELLA_TEXT(Mp3File, kText_CannotRead, "Cannot read '{0}': {1}")
    CORVELLA_TEXT(Mp3File, kText_CannotWrite, "Cannot write '{0}': {1}")
    CORVELLA_TEXT(Mp3File, kText_CannotSaveCover, "Cannot save the cover picture for '{0}'.")
    CORVELLA_TEXT(Mp3File, kText_CannotTag, "Cannot write the tags of '{0}'.")
    CORVELLA_TEXT(Mp3File, kText_CannotTagBecause, "Cannot write the tags of '{0}': {1}")
    CORVELLA_TEXT(Mp3File, kText_CannotTagCover, "Cannot write the cover picture of '{0}': {1}")
    CORVELLA_TEXT(Mp3File, kText_TagsNotWhole,
                  "'{0}' was not split: its tags could not be read whole. {1}")

    Mp3File() = default;
    Mp3File(const Mp3File &) = delete;
    Mp3File &operator=(const Mp3File &) = delete;
    virtual ~Mp3File() = default;

    // Writes chapters of the given seconds (at least 1) of the audio file's file into folder,
    // named "000_" and the file's name on, and tags them from a copy of the audio file, which
    // stays as it is. Returns only when every chapter was written and tagged; otherwise throws
    // (a NilObjectException, IOException or RuntimeException with the reason). Nothing is
    // written when the stream has no two frame starts, a chapter would miss frames, a chapter
    // name is taken by anything but that very chapter made whole by an ended split (which is
    // made again in its place, with this split's tags), or the file's tag holds frames that
    // cannot be read. Where the stream begins with a header frame that states its length, each
    // chapter begins with one of its own.
    virtual void SplitFile(const std::shared_ptr<const AudioFile> &audioFile, const QString &folder,
                           qint64 seconds);
};

// The steps of Mp3File::SplitFile on files, open to tests and the benchmark.
namespace Mp3FileParts {

// The whole file, read at once.
FileBytes Read(const QString &path);

// Writes all the bytes into the open descriptor, or throws IOException with the file's name for
// the user and the system's reason.
void writeAll(int fd, QByteArrayView bytes, const QString &name);

// The paths of count chapter files of the named file in folder.
QStringList chapterPaths(qsizetype count, const QString &folder, const QString &name);

// Writes each chunk of data, behind a header frame of its own where the scan found one in front
// of the stream, into a new chapter file in folder and tags it through tagger from a copy of
// audioFile. First the hidden parts that an ended split of the same file left go; then every
// chapter name is checked before the first file is made: a chapter that an ended split linked
// in whole, with this chapter's audio, is made again in its place, any other entry is an error.
void SaveChunks(QByteArrayView data, const FrameScan &scan, const QList<Chunk> &chunks,
                const QString &folder, const AudioFile &audioFile, TagLib &tagger);

// Mp3File::SplitFile with a given tag layer.
void SplitFile(const std::shared_ptr<const AudioFile> &audioFile, const QString &folder,
               qint64 seconds, TagLib &tagger);

} // namespace Mp3FileParts
