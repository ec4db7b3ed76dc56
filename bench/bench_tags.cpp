// Measures the tag layer over the real binding on a folder of MP3 files.
//
//   bench_tags make DIR              300 one-minute chapters at 64 kbit/s sharing one 600x600
//                                    JPEG cover, and that cover as DIR/cover.jpg
//   bench_tags read DIR              TagLib::ReadTags on every MP3 file of DIR, as loading does
//   bench_tags write DIR COVER.jpg   TagLib::SaveTags with that cover on every MP3 file of DIR,
//                                    as saving does
//
// read and write end with the line "files=N failed=F seconds=S files_per_second=R". A file that
// cannot be read or written counts as failed. Settings live in a temporary folder, never in the
// user's own.

#include "foundation/config.h"
#include "foundation/runtimeexception.h"
#include "model/audiofile.h"
#include "model/picturecache.h"
#include "model/taglib.h"
#include "support/mp3synth.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

constexpr int kChapters = 300;

int usage()
{
    std::fprintf(stderr, "usage: bench_tags make DIR\n"
                         "       bench_tags read DIR\n"
                         "       bench_tags write DIR COVER.jpg\n");
    return 2;
}

QStringList mp3Files(const QString &folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString &name : dir.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// A warm start: the files in the page cache, the binding and the image plugins loaded, as in a
// program that has read a file before; the decoded covers are forgotten again.
void warmUp(const QStringList &files)
{
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }
    if (!files.isEmpty()) {
        try {
            TagLib().ReadTags(files.first());
        } catch (const std::exception &) {
        }
    }
    PictureCache::clear();
}

void report(qsizetype files, int failed, qint64 nanoseconds)
{
    const double seconds = double(nanoseconds) / 1e9;
    std::printf("files=%lld failed=%d seconds=%.3f files_per_second=%.0f\n",
                static_cast<long long>(files), failed, seconds,
                seconds > 0 ? double(files) / seconds : 0.0);
}

// A cover like a photograph: a gradient with noise, so that its JPEG has a realistic size.
QByteArray coverJpeg()
{
    QImage picture(600, 600, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int noise = int(random.bounded(24));
            line[x] = qRgb((x * 255 / 600 + noise) % 256, (y * 255 / 600 + noise) % 256,
                           ((x + y) * 128 / 600 + noise) % 256);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 85);
    return bytes;
}

int make(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return std::fprintf(stderr, "cannot create %s\n", qPrintable(folder)), 1;
    const QByteArray cover = coverJpeg();
    QFile coverFile(QDir(folder).filePath(QStringLiteral("cover.jpg")));
    if (!coverFile.open(QIODevice::WriteOnly) || coverFile.write(cover) != cover.size())
        return std::fprintf(stderr, "cannot write %s\n", qPrintable(coverFile.fileName())), 1;
    coverFile.close();

    for (int chapter = 1; chapter <= kChapters; ++chapter) {
        Mp3Synth::Tags tags;
        tags.title = QStringLiteral("Kapitel %1").arg(chapter);
        tags.artist = QStringLiteral("Jane Doe");
        tags.album = QStringLiteral("Das lange Hörbuch");
        tags.genre = QStringLiteral("Audiobook");
        tags.comment = QStringLiteral("Ein Buch in %1 Kapiteln.").arg(kChapters);
        tags.year = 2024;
        tags.track = unsigned(chapter);
        tags.textFrames.insert("TPE3", QStringLiteral("John Roe"));
        tags.textFrames.insert("TPUB", QStringLiteral("Verlag"));
        tags.frontCover = cover;
        Mp3Synth::Options options;
        options.bitRateKbps = 64;
        options.seconds = 60;
        options.id3v2 = tags;
        const QString path = QDir(folder).filePath(
            QStringLiteral("%1 Kapitel.mp3").arg(chapter, 3, 10, QLatin1Char('0')));
        if (!Mp3Synth::writeFile(path, options))
            return std::fprintf(stderr, "cannot write %s\n", qPrintable(path)), 1;
    }
    std::printf("made %d chapters and cover.jpg (%lld bytes) in %s\n", kChapters,
                static_cast<long long>(cover.size()), qPrintable(folder));
    return 0;
}

int read(const QString &folder)
{
    const QStringList files = mp3Files(folder);
    warmUp(files);
    TagLib tagLib; // loading reads every file through one instance
    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : files) {
        try {
            if (!tagLib.ReadTags(path))
                ++failed;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), error.what());
            ++failed;
        }
    }
    report(files.size(), failed, timer.nsecsElapsed());
    return 0;
}

int write(const QString &folder, const QString &cover)
{
    const QStringList files = mp3Files(folder);
    // The save loop writes the cover once into a file of its own and hands that to every save.
    QTemporaryDir scratch;
    const QString coverCopy = scratch.filePath(QStringLiteral("cover.jpg"));
    if (!scratch.isValid() || !QFile::copy(cover, coverCopy))
        return std::fprintf(stderr, "cannot copy %s\n", qPrintable(cover)), 1;

    // The tracks are in memory before saving starts.
    QList<std::shared_ptr<AudioFile>> tracks;
    int failed = 0;
    {
        TagLib tagLib;
        for (const QString &path : files) {
            try {
                tracks << tagLib.ReadTags(path);
            } catch (const std::exception &) {
                tracks << nullptr;
            }
        }
    }
    warmUp(files);

    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < files.size(); ++i) {
        try {
            if (!tracks.at(i) || !TagLib().SaveTags(files.at(i), tracks.at(i), coverCopy))
                ++failed;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(files.at(i)), error.what());
            ++failed;
        }
    }
    report(files.size(), failed, timer.nsecsElapsed());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The settings that saving reads come from a folder of our own, not the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    try {
        Config::Read();
        const QString mode = args.at(0);
        if (mode == QLatin1String("make") && args.size() == 2)
            return make(args.at(1));
        if (mode == QLatin1String("read") && args.size() == 2)
            return read(args.at(1));
        if (mode == QLatin1String("write") && args.size() == 3)
            return write(args.at(1), args.at(2));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return usage();
}
