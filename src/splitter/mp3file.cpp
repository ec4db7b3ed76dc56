#include "splitter/mp3file.h"

#include "foundation/fileops.h"
#include "foundation/folderitemextensions.h"
#include "foundation/logging.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "splitter/mp3file_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <unistd.h>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

using StringUtils::Format2;

namespace Mp3FileParts {

const QString kCategory = QStringLiteral("Mp3File.SplitFile");

namespace {

// The source's cover as a file for the tag layer, removed when the split ends: its own bytes as
// they are, whether or not they can be decoded here; only a picture made in the program, which
// has no bytes yet, is encoded as JPEG.
class CoverFile
{
public:
    explicit CoverFile(const AudioFile &track)
    {
        const QByteArray bytes = track.FirstCoverBytes();
        const QImage picture = bytes.isEmpty() ? track.FirstCoverImage() : QImage();
        if (bytes.isEmpty() && picture.isNull())
            return;
        m_file.emplace(QDir::tempPath() + QStringLiteral("/corvella-chapter-cover-XXXXXX"));
        const bool written =
            m_file->open() && (bytes.isEmpty() ? picture.save(&*m_file, "JPG")
                                               : m_file->write(bytes) == bytes.size());
        if (!written || !m_file->flush())
            throw IOException(Format2(Mp3File::kText_CannotSaveCover(), track.File));
        m_file->close();
    }

    QString path() const { return m_file ? m_file->fileName() : QString(); }

private:
    std::optional<QTemporaryFile> m_file;
};

enum class WriteMode { Append, Replace };

// Writes into the file at part, which is to become the chapter at path.
void writeChapter(const QString &part, const QString &path, QByteArrayView bytes, WriteMode mode)
{
    QFile file(part);
    QIODevice::OpenMode flags = QIODevice::WriteOnly | QIODevice::Unbuffered;
    switch (mode) {
    case WriteMode::Append:
        flags |= QIODevice::Append;
        break;
    case WriteMode::Replace:
        flags |= QIODevice::Truncate;
        break;
    }
    if (!file.open(flags))
        throw IOException(Format2(Mp3File::kText_CannotWrite(), path, file.errorString()),
                          int(file.error()));
    WriteAll(file, bytes, path);
    // The source goes to the trash once its chapters are written: they must be on the disk.
    if (::fsync(file.handle()) != 0) {
        const int error = errno;
        throw IOException(Format2(Mp3File::kText_CannotWrite(), path, qt_error_string(error)),
                          error);
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw IOException(Format2(Mp3File::kText_CannotWrite(), path, file.errorString()),
                          int(file.error()));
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
    // A chapter without its cover is not done.
    if (!chapter->Error.isEmpty())
        throw IOException(Format2(Mp3File::kText_CannotTagCover(), path, chapter->Error),
                          kErrorTagWriteFailed);
    if (!saved) {
        // The tag layer's last message holds the system's reason (a full disk, say).
        const QString reason = tagger.LastMessage();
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
        const QString part = target.dir().filePath(QStringLiteral(".%1.%2.part")
                                                       .arg(target.fileName())
                                                       .arg(random, 8, 16, QLatin1Char('0')));
        QFile file(part);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return part;
        if (attempt == attempts || !QFileInfo::exists(part))
            throw IOException(Format2(Mp3File::kText_CannotWrite(), path, file.errorString()),
                              int(file.error()));
    }
}

// The tag layer inserts the tag in front of the audio, which moves every byte of the file; so
// the chapter is tagged while it holds only the head of its chunk, and the rest is appended.
// Should the tag layer have written anything behind the audio, the chapter is written whole
// and tagged again. All this happens in a hidden file that takes the chapter's name only once
// it is whole, tagged and on the disk: a full disk or a crash leaves no half chapter behind.
void writeTaggedChapter(const QString &path, QByteArrayView bytes, TagLib &tagger,
                        const std::shared_ptr<AudioFile> &chapter, const QString &coverFile)
{
    const QString part = newPartFile(path);
    auto removePart = qScopeGuard([&part] { QFile::remove(part); });
    const QByteArrayView head = bytes.first(TagHeadLength(bytes));
    writeChapter(part, path, head, WriteMode::Replace);
    tagChapter(tagger, part, path, chapter, coverFile);
    if (!fileEndsWith(part, head.last(qMin<qsizetype>(head.size(), 256)))) {
        writeChapter(part, path, bytes, WriteMode::Replace);
        tagChapter(tagger, part, path, chapter, coverFile);
    } else if (head.size() < bytes.size()) {
        writeChapter(part, path, bytes.sliced(head.size()), WriteMode::Append);
    }
    if (const int error = FileOps::renameNoReplace(part, path); error != 0)
        throw IOException(Format2(Mp3File::kText_CannotWrite(), path, qt_error_string(error)),
                          error);
    removePart.dismiss();
}

} // namespace

FileBytes::FileBytes(qsizetype size)
    : m_size(size)
{
    constexpr size_t hugePage = 2 * 1024 * 1024;
    const auto bytes = size_t(qMax<qsizetype>(size, 1));
    if (bytes < hugePage) {
        m_data.reset(static_cast<char *>(std::malloc(bytes)));
    } else {
        const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        m_data.reset(static_cast<char *>(std::aligned_alloc(hugePage, rounded)));
#ifdef MADV_HUGEPAGE
        if (m_data)
            madvise(m_data.get(), rounded, MADV_HUGEPAGE); // only a hint
#endif
    }
    if (!m_data)
        m_size = 0;
}

void FileBytes::Free::operator()(char *block) const
{
    std::free(block);
}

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

void WriteAll(QFile &file, QByteArrayView bytes, const QString &name)
{
    // A write can take only part of the bytes (a disk that fills up); the next one says why.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 count = file.write(bytes.data() + done, bytes.size() - done);
        if (count <= 0) {
            const int error = errno;
            const QString reason =
                file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(error);
            throw IOException(Format2(Mp3File::kText_CannotWrite(), name, reason),
                              int(file.error()));
        }
        done += count;
    }
}

QStringList ChapterPaths(qsizetype count, const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QStringList paths;
    paths.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        paths.append(dir.filePath(ChapterName(i, name)));
    return paths;
}

void SaveChunks(QByteArrayView data, const QList<Chunk> &chunks, const QString &folder,
                const AudioFile &audioFile, TagLib &tagger)
{
    const QString name = QFileInfo(audioFile.File).fileName();
    const QStringList paths = ChapterPaths(chunks.size(), folder, name);
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            throw IOException(Format2(Mp3File::kText_ChapterFileExists(), path));
    }

    const CoverFile cover(audioFile);
    const auto chapter = std::make_shared<AudioFile>(audioFile);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        chapter->Track = i + 1;
        chapter->SetTitle(ChapterTitle(i, audioFile.Album));
        chapter->LengthSec = 0;
        writeTaggedChapter(paths[i], data.sliced(chunks[i].begin, chunks[i].size()), tagger,
                           chapter, cover.path());
        Logging::Info(Format2(QStringLiteral("Chapter written: '{0}'"), paths[i]), kCategory);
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
    const QString refusal = tagger.SaveRefusal(path);
    if (!refusal.isEmpty())
        throw IOException(Format2(Mp3File::kText_TagsNotWhole(), path, refusal),
                          kErrorTagWriteFailed);

    const FileBytes file = Read(path);
    const QByteArrayView data = file.view();
    const FrameScan scan = ScanFrames(data);
    if (scan.starts.isEmpty())
        throw RuntimeException(Format2(Mp3File::kText_NoAudioFrames(), path));
    const QList<Chunk> chunks = Split(scan, seconds, StreamSampleRate(data, scan.starts));
    if (chunks.isEmpty())
        throw RuntimeException(Format2(Mp3File::kText_TooShortToSplit(), path));
    SaveChunks(data, chunks, folder, *audioFile, tagger);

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
