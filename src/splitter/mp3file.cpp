#include "splitter/mp3file.h"

#include "foundation/fileops.h"
#include "foundation/folderitemextensions.h"
#include "foundation/logging.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "foundation/systemcalls.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "splitter/vbrheader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using StringUtils::Format2;

namespace Mp3FileParts {

const QString kCategory = QStringLiteral("Mp3File.SplitFile");

namespace {

// The source's cover as a file for the tag layer, gone when the split ends: its own bytes as they
// are, whether or not they can be decoded here; only a picture made in the program, which has no
// bytes yet, is encoded as JPEG. A file without a name where the system makes one, so that a
// killed split leaves no copy behind.
class CoverFile
{
public:
    explicit CoverFile(const AudioFile &track)
    {
        QByteArray bytes = track.firstCoverBytes();
        const QImage picture = bytes.isEmpty() ? track.FirstCoverImage() : QImage();
        if (bytes.isEmpty() && picture.isNull())
            return;
        QBuffer encoded(&bytes);
        if (bytes.isEmpty() &&
            !(encoded.open(QIODevice::WriteOnly) && picture.save(&encoded, "JPG")))
            throw IOException(Format2(Mp3File::kText_CannotSaveCover(), track.File));
        m_file.emplace(bytes, QStringLiteral("corvella-chapter-cover-XXXXXX"));
        if (const int error = m_file->error())
            throw IOException(Format2(Mp3File::kText_CannotSaveCover(), track.File), error);
    }

    QString path() const { return m_file ? m_file->path() : QString(); }

private:
    std::optional<FileOps::UnnamedFile> m_file;
};

enum class WriteMode { Append, Replace };

[[noreturn]] void cannotWrite(const QString &path, int error)
{
    throw IOException(Format2(Mp3File::kText_CannotWrite(), path, qt_error_string(error)), error);
}

// Writes into the file at part, which is to become the chapter at path.
void writeChapter(const QString &part, const QString &path, QByteArrayView bytes, WriteMode mode)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    switch (mode) {
    case WriteMode::Append:
        flags |= O_APPEND;
        break;
    case WriteMode::Replace:
        flags |= O_TRUNC;
        break;
    }
    FileOps::Descriptor file(
        FileOps::systemCalls().open(QFile::encodeName(part).constData(), flags, 0666));
    if (file.get() < 0)
        cannotWrite(path, errno);
    writeAll(file.get(), bytes, path);
    // The source goes to the trash once its chapters are written: they must be on the disk.
    if (FileOps::systemCalls().fsync(file.get()) != 0)
        cannotWrite(path, errno);
    // A failed close can be a failed write (NFS).
    if (const int error = file.close())
        cannotWrite(path, error);
}

bool fileEndsWith(const QString &path, QByteArrayView tail)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() >= tail.size() &&
           file.seek(file.size() - tail.size()) && file.read(tail.size()) == tail.toByteArray();
}

// Tags the file at part, which is to become the chapter at path.
void tagChapter(TagLib &tagger, const QString &part, const QString &path,
                const std::shared_ptr<AudioFile> &chapter, const QString &coverFile)
{
    chapter->Error.clear();
    const bool saved = tagger.SaveTags(part, chapter, coverFile);
    // The tag layer's reasons name the file it was given: the user knows the chapter, not the
    // hidden file it is made in.
    const auto named = [&part, &path](QString reason) { return reason.replace(part, path); };
    // A chapter without its cover is not done.
    if (!chapter->Error.isEmpty())
        throw IOException(Format2(Mp3File::kText_CannotTagCover(), path, named(chapter->Error)),
                          kErrorTagWriteFailed);
    if (!saved) {
        // The tag layer's last message holds the system's reason (a full disk, say).
        const QString reason = named(tagger.LastMessage());
        throw IOException(reason.isEmpty()
                              ? Format2(Mp3File::kText_CannotTag(), path)
                              : Format2(Mp3File::kText_CannotTagBecause(), path, reason),
                          kErrorTagWriteFailed);
    }
}

// A new, empty, hidden file beside the chapter at path, in which the chapter is made.
QString newPartFile(const QString &path)
{
    const QFileInfo target(path);
    constexpr int attempts = 16;
    for (int attempt = 1;; ++attempt) {
        const quint32 random = QRandomGenerator::global()->generate();
        // In one pass: a name holding "%1" must not take the random part.
        const QString part = target.dir().filePath(
            QStringLiteral(".%1.%2.part")
                .arg(target.fileName(), QStringLiteral("%1").arg(random, 8, 16, QLatin1Char('0'))));
        QFile file(part);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return part;
        if (attempt == attempts || !QFileInfo::exists(part))
            throw IOException(Format2(Mp3File::kText_CannotWrite(), path, file.errorString()),
                              int(file.error()));
    }
}

#if defined(O_TMPFILE)
// The chapter as a file that has no name until it is whole and on the disk: a split ended at
// any moment leaves nothing of it. It takes the tagged head from the part file, which goes
// then, and the rest of the audio. False when the folder cannot make such a file.
bool writeUnnamedChapter(const QString &part, const QString &path, QByteArrayView rest)
{
    const QString folder = QFileInfo(path).absolutePath();
    FileOps::Descriptor chapter(FileOps::systemCalls().open(QFile::encodeName(folder).constData(),
                                                            O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (chapter.get() < 0)
        return false;
    QByteArray tagged;
    struct stat info;
    if (const int error = FileOps::readWhole(QFile::encodeName(part), tagged, &info))
        cannotWrite(path, error);
    writeAll(chapter.get(), tagged, path);
    FileOps::systemCalls().unlink(QFile::encodeName(part).constData());
    writeAll(chapter.get(), rest, path);
    // The mode a new file of this user gets, which the part file has.
    if (::fchmod(chapter.get(), info.st_mode & 07777) != 0 ||
        FileOps::systemCalls().fsync(chapter.get()) != 0)
        cannotWrite(path, errno);
    if (const int error = FileOps::linkUnnamed(chapter.get(), QFile::encodeName(path)))
        cannotWrite(path, error);
    if (const int error = chapter.close()) {
        FileOps::systemCalls().unlink(QFile::encodeName(path).constData());
        cannotWrite(path, error);
    }
    FileOps::syncFolder(QFile::encodeName(folder));
    return true;
}
#endif

// A chapter's bytes: its own header frame, where the source had one, and its audio.
struct ChapterBytes
{
    QByteArray header;
    QByteArrayView audio;
};

// Whether a chapter takes a free name, or the place of the chapter an ended split made.
enum class Placement { NewName, Replace };

// Gives the finished part file the chapter's name: 0, or the system's reason.
int nameChapter(const QString &part, const QString &path, Placement placement)
{
    if (placement == Placement::NewName)
        return FileOps::renameNoReplace(part, path);
    const int result = FileOps::systemCalls().rename(QFile::encodeName(part).constData(),
                                                     QFile::encodeName(path).constData());
    return result == 0 ? 0 : errno;
}

// The tag layer inserts the tag in front of the audio, which moves every byte of the file; so
// the chapter is tagged while it holds only the head of its chunk, and the rest is appended.
// Should the tag layer have written anything behind the audio, the chapter is written whole
// and tagged again. The tag layer needs a file with a name, a hidden one; the chapter itself is
// a file without a name, where the system makes one, that takes the chapter's name only once it
// is whole, tagged and on the disk. Elsewhere, and in the place of a chapter made before, the
// hidden file becomes the chapter. A full disk or a crash leaves no half chapter behind, and at
// most a small hidden file that the next split of the same file removes.
void writeTaggedChapter(const QString &path, const ChapterBytes &bytes, Placement placement,
                        TagLib &tagger, const std::shared_ptr<AudioFile> &chapter,
                        const QString &coverFile)
{
    const QString part = newPartFile(path);
    auto removePart = qScopeGuard([&part] { QFile::remove(part); });
    const QByteArrayView audioHead = bytes.audio.first(tagHeadLength(bytes.audio));
    const QByteArray head = bytes.header + audioHead.toByteArray();
    writeChapter(part, path, head, WriteMode::Replace);
    tagChapter(tagger, part, path, chapter, coverFile);
    QByteArrayView rest = bytes.audio.sliced(audioHead.size());
    if (!fileEndsWith(part, QByteArrayView(head).last(qMin<qsizetype>(head.size(), 256)))) {
        writeChapter(part, path, bytes.header, WriteMode::Replace);
        writeChapter(part, path, bytes.audio, WriteMode::Append);
        tagChapter(tagger, part, path, chapter, coverFile);
        rest = {};
    }
#if defined(O_TMPFILE)
    if (placement == Placement::NewName && writeUnnamedChapter(part, path, rest))
        return;
#endif
    if (!rest.isEmpty())
        writeChapter(part, path, rest, WriteMode::Append);
    if (const int error = nameChapter(part, path, placement); error != 0)
        cannotWrite(path, error);
    removePart.dismiss();
    // The chapter's name is on the disk only once its folder is.
    FileOps::syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()));
}

// The hidden files in which an earlier split of the same file was making its chapters when it
// was ended: they would stay for good.
void removeLeftParts(const QString &folder, const QString &name)
{
    const QRegularExpression pattern(QStringLiteral("^\\.\\d{3,}_%1\\.[0-9a-f]{8}\\.part$")
                                         .arg(QRegularExpression::escape(name)));
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (pattern.match(entry).hasMatch() && QFile::remove(dir.filePath(entry)))
            Logging::Info(Format2(QStringLiteral("Removed '{0}', left by an earlier split"),
                                  dir.filePath(entry)),
                          kCategory);
    }
}

// A lock on the file to split while it is split: another split of the same file, in this
// program or another, sees it and leaves the hidden parts alone, which are not left over then.
class SplitLock
{
public:
    explicit SplitLock(const QString &path)
        : m_file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // A file system without locks has the parts removed, as before there were locks.
        m_sole = m_file.get() < 0 || ::flock(m_file.get(), LOCK_EX | LOCK_NB) == 0 ||
                 errno != EWOULDBLOCK;
    }

    bool sole() const { return m_sole; }

private:
    FileOps::Descriptor m_file;
    bool m_sole = false;
};

// Tags of the largest size ID3v2 allows, and the trailing ones, around a chapter's audio.
constexpr qint64 kLargestTags = (qint64(1) << 28) + 64 * 1024;

// A chapter that an ended split of the same file linked in whole: behind its tag are the
// chapter's header frame and audio, and nothing but tags follows. It holds the tags of that
// split, which the user may have changed since: it is made again in its place.
bool madeBefore(const QString &path, const ChapterBytes &chapter)
{
    const qint64 size = chapter.header.size() + chapter.audio.size();
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() < size ||
        info.size() - size > kLargestTags)
        return false;
    QByteArray bytes;
    if (FileOps::readWhole(QFile::encodeName(path), bytes) != 0)
        return false;
    const qint64 start = audioStart(bytes);
    const QByteArrayView audio = QByteArrayView(bytes).sliced(start);
    return audio.size() >= size && audio.startsWith(chapter.header) &&
           audio.sliced(chapter.header.size(), chapter.audio.size()) == chapter.audio &&
           audioEnd(bytes) <= start + size;
}

// Which chapters an ended split made already. Any other entry with a chapter's name stops the
// split before a file is made.
QList<bool> chaptersMadeBefore(const QList<ChapterBytes> &chapters, const QStringList &paths)
{
    QList<bool> made;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths[i]);
        const bool taken = info.exists() || info.isSymLink();
        if (taken && !madeBefore(paths[i], chapters[i]))
            throw IOException(Format2(Mp3File::kText_ChapterFileExists(), paths[i]));
        made.append(taken);
    }
    return made;
}

// Each chunk's bytes as a chapter: a header frame of its own where the source has one.
QList<ChapterBytes> chapterBytes(QByteArrayView data, const FrameScan &scan,
                                 const QList<Chunk> &chunks)
{
    const QByteArrayView sourceHeader = vbrHeaderFrame(data, scan);
    QList<ChapterBytes> chapters;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const Chunk &chunk = chunks[i];
        if (sourceHeader.isEmpty()) {
            chapters.append({QByteArray(), data.sliced(chunk.begin, chunk.size())});
            continue;
        }
        const ChapterAudio audio = chapterAudio(data, scan, chunk, i + 1 == chunks.size());
        chapters.append({chapterHeaderFrame(sourceHeader, audio), audio.bytes});
    }
    return chapters;
}

} // namespace

FileBytes Read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw IOException(Format2(Mp3File::kText_CannotRead(), path, file.errorString()),
                          int(file.error()));
    FileBytes data(file.size());
    if (data.data() == nullptr)
        throw IOException(Format2(Mp3File::kText_CannotRead(), path,
                                  FolderItemExtensions::FolderItemException::kText_OutOfMemory()));
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 count = file.read(data.data() + done, data.size() - done);
        if (count < 0)
            throw IOException(Format2(Mp3File::kText_CannotRead(), path, file.errorString()),
                              int(file.error()));
        if (count == 0)
            break;
        done += count;
    }
    // A file that shrank meanwhile: split what is there.
    data.truncate(done);
    return data;
}

void writeAll(int fd, QByteArrayView bytes, const QString &name)
{
    if (const int error = FileOps::writeAll(fd, bytes))
        cannotWrite(name, error);
}

QStringList chapterPaths(qsizetype count, const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QStringList paths;
    paths.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        paths.append(dir.filePath(chapterName(i, name)));
    return paths;
}

void SaveChunks(QByteArrayView data, const FrameScan &scan, const QList<Chunk> &chunks,
                const QString &folder, const AudioFile &audioFile, TagLib &tagger)
{
    const QString name = QFileInfo(audioFile.File).fileName();
    const QStringList paths = chapterPaths(chunks.size(), folder, name);
    const QList<ChapterBytes> chapters = chapterBytes(data, scan, chunks);
    // The parts go first: a killed split leaves both parts and chapters.
    const SplitLock lock(audioFile.File);
    if (lock.sole())
        removeLeftParts(folder, name);
    const QList<bool> madeAlready = chaptersMadeBefore(chapters, paths);

    const CoverFile cover(audioFile);
    const auto chapter = std::make_shared<AudioFile>(audioFile);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        chapter->Track = i + 1;
        chapter->SetTitle(chapterTitle(i, audioFile.Album));
        chapter->LengthSec = 0;
        writeTaggedChapter(paths[i], chapters[i],
                           madeAlready[i] ? Placement::Replace : Placement::NewName, tagger,
                           chapter, cover.path());
        Logging::Info(Format2(madeAlready[i]
                                  ? QStringLiteral("Chapter written anew: '{0}', made by an "
                                                   "earlier split")
                                  : QStringLiteral("Chapter written: '{0}'"),
                              paths[i]),
                      kCategory);
    }
}

void SplitFile(const std::shared_ptr<const AudioFile> &audioFile, const QString &folder,
               qint64 seconds, TagLib &tagger)
{
    if (!audioFile || audioFile->File.isEmpty())
        throw NilObjectException(Mp3File::kText_NoFile());
    if (seconds < 1)
        throw RuntimeException(Format2(Mp3File::kText_ChapterTooShort(), seconds));
    const QString &path = audioFile->File;
    Logging::Info(Format2(QStringLiteral("Start splitting '{0}' into chapters of {1} seconds"),
                          path, seconds),
                  kCategory);
    // Its tags were read only in part: chapters made from them would lose the rest, as a save
    // would, and the source would go to the trash.
    const QString refusal = tagger.saveRefusal(path);
    if (!refusal.isEmpty())
        throw IOException(Format2(Mp3File::kText_TagsNotWhole(), path, refusal),
                          kErrorTagWriteFailed);

    const FileBytes file = Read(path);
    const QByteArrayView data = file.view();
    const FrameScan scan = scanFrames(data);
    if (scan.starts.isEmpty())
        throw RuntimeException(Format2(Mp3File::kText_NoAudioFrames(), path));
    const QList<Chunk> chunks = Split(scan, seconds, streamSampleRate(data, scan.starts));
    if (chunks.isEmpty())
        throw RuntimeException(Format2(Mp3File::kText_TooShortToSplit(), path));
    // The source goes to the trash after the split: no frame of it may be missing.
    if (const qint64 missing = framesLeftOut(data, scan, chunks))
        throw RuntimeException(Format2(Mp3File::kText_FramesLeftOut(), path, missing));
    SaveChunks(data, scan, chunks, folder, *audioFile, tagger);

    Logging::Info(Format2(QStringLiteral("Split '{0}' into {1} chapters"), path, chunks.size()),
                  kCategory);
}

} // namespace Mp3FileParts

void Mp3File::SplitFile(const std::shared_ptr<const AudioFile> &audioFile, const QString &folder,
                        qint64 seconds)
{
    TagLib tagger;
    try {
        Mp3FileParts::SplitFile(audioFile, folder, seconds, tagger);
    } catch (const RuntimeException &error) {
        Logging::Error(error.Message(), Mp3FileParts::kCategory);
        throw;
    }
}
