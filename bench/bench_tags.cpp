// Measures the tag layer over the real binding on a folder of MP3 files.
//
//   bench_tags make DIR [--chapters N] [--own-covers PIXELS]
//                                    N (300) one-minute chapters at 64 kbit/s sharing one 600x600
//                                    JPEG cover, and that cover as DIR/cover.jpg; with
//                                    --own-covers every chapter has a PIXELS x PIXELS JPEG of its
//                                    own (drawn, so that no two are alike)
//   bench_tags read DIR [--cold]     TagLib::ReadTags on every MP3 file of DIR, as loading does;
//                                    then the same files through TagLib's C++ API directly
//   bench_tags raw DIR [--cold]      only the latter: the reference of the loading figures
//   bench_tags write DIR COVER.jpg   TagLib::SaveTags with that cover on every MP3 file of DIR,
//                                    as saving does
//
// read, raw and write end with the line "files=N failed=F seconds=S files_per_second=R"; read adds
// "raw_seconds=S raw_files_per_second=R ratio=Q", the reference measured in the same run. A file
// that cannot be read or written counts as failed. --cold skips the warm-up read (and read's
// reference, which would find the files cached): drop the page cache before, as root:
// sync; echo 3 > /proc/sys/vm/drop_caches. Settings live in a temporary folder, never in the
// user's own.

#include "foundation/allocatortuning.h"
#include "foundation/config.h"
#include "foundation/runtimeexception.h"
#include "model/audiofile.h"
#include "model/picturecache.h"
#include "model/taglib.h"
#include "rawread.h"
#include "support/mp3synth.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

constexpr int kChapters = 300;

int usage()
{
    std::fprintf(stderr, "usage: bench_tags make DIR [--chapters N] [--own-covers PIXELS]\n"
                         "       bench_tags read DIR [--cold]\n"
                         "       bench_tags raw DIR [--cold]\n"
                         "       bench_tags write DIR COVER.jpg\n");
    return 2;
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

// A picture like a photograph: a gradient with noise, so that its JPEG has a realistic size.
QImage photograph(int pixels, int noiseLevel)
{
    QImage picture(pixels, pixels, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int noise = int(random.bounded(noiseLevel));
            line[x] = qRgb((x * 255 / pixels + noise) % 256, (y * 255 / pixels + noise) % 256,
                           ((x + y) * 128 / pixels + noise) % 256);
        }
    }
    return picture;
}

QByteArray jpeg(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 85);
    return bytes;
}

// The chapter's own cover: the photograph with a panel and the chapter's number drawn on it.
QByteArray ownCover(const QImage &photograph, int chapter)
{
    QImage picture = photograph;
    QPainter painter(&picture);
    const int side = picture.width();
    painter.fillRect(QRect(side / 8, side / 8, side * 3 / 4, side / 4),
                     QColor::fromHsv((chapter * 37) % 360, 200, 220));
    QFont font = painter.font();
    font.setPixelSize(side / 6);
    painter.setFont(font);
    painter.drawText(QRect(side / 8, side / 8, side * 3 / 4, side / 4), Qt::AlignCenter,
                     QString::number(chapter));
    painter.end();
    return jpeg(picture);
}

struct MakeOptions
{
    int chapters = kChapters;
    int ownCoverPixels = 0; // 0: one shared cover
};

bool parseMake(const QStringList &args, MakeOptions &options)
{
    for (qsizetype i = 0; i < args.size(); i += 2) {
        bool ok = false;
        const int value = args.value(i + 1).toInt(&ok);
        if (!ok || value <= 0)
            return false;
        if (args.at(i) == QLatin1String("--chapters"))
            options.chapters = value;
        else if (args.at(i) == QLatin1String("--own-covers"))
            options.ownCoverPixels = value;
        else
            return false;
    }
    return true;
}

int make(const QString &folder, const MakeOptions &options)
{
    if (!QDir().mkpath(folder))
        return std::fprintf(stderr, "cannot create %s\n", qPrintable(folder)), 1;
    const QByteArray cover = jpeg(photograph(600, 24));
    QFile coverFile(QDir(folder).filePath(QStringLiteral("cover.jpg")));
    if (!coverFile.open(QIODevice::WriteOnly) || coverFile.write(cover) != cover.size())
        return std::fprintf(stderr, "cannot write %s\n", qPrintable(coverFile.fileName())), 1;
    coverFile.close();

    const QImage large =
        options.ownCoverPixels > 0 ? photograph(options.ownCoverPixels, 3) : QImage();
    qint64 coverBytes = 0;
    for (int chapter = 1; chapter <= options.chapters; ++chapter) {
        Mp3Synth::Tags tags;
        tags.title = QStringLiteral("Kapitel %1").arg(chapter);
        tags.artist = QStringLiteral("Jane Doe");
        tags.album = QStringLiteral("Das lange Hörbuch");
        tags.genre = QStringLiteral("Audiobook");
        tags.comment = QStringLiteral("Ein Buch in %1 Kapiteln.").arg(options.chapters);
        tags.year = 2024;
        tags.track = unsigned(chapter);
        tags.textFrames.insert("TPE3", QStringLiteral("John Roe"));
        tags.textFrames.insert("TPUB", QStringLiteral("Verlag"));
        tags.frontCover = large.isNull() ? cover : ownCover(large, chapter);
        coverBytes += tags.frontCover.size();
        Mp3Synth::Options synth;
        synth.bitRateKbps = 64;
        synth.seconds = 60;
        synth.id3v2 = tags;
        const QString path = QDir(folder).filePath(
            QStringLiteral("%1 Kapitel.mp3").arg(chapter, 4, 10, QLatin1Char('0')));
        if (!Mp3Synth::writeFile(path, synth))
            return std::fprintf(stderr, "cannot write %s\n", qPrintable(path)), 1;
    }
    std::printf("made %d chapters (covers %lld bytes in all) and cover.jpg (%lld bytes) in %s\n",
                options.chapters, static_cast<long long>(coverBytes),
                static_cast<long long>(cover.size()), qPrintable(folder));
    return 0;
}

int read(const QString &folder, bool cold)
{
    const QStringList files = RawRead::mp3Files(folder);
    if (!cold)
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
    const qint64 nanoseconds = timer.nsecsElapsed();
    report(files.size(), failed, nanoseconds);
    if (!cold)
        RawRead::report(files.size(), nanoseconds, RawRead::readAll(files));
    return 0;
}

int raw(const QString &folder, bool cold)
{
    const QStringList files = RawRead::mp3Files(folder);
    if (!cold)
        RawRead::readAll(files);
    const RawRead::Result result = RawRead::readAll(files);
    report(files.size(), result.failed, result.nanoseconds);
    return 0;
}

int write(const QString &folder, const QString &cover)
{
    const QStringList files = RawRead::mp3Files(folder);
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
    // Measured as the program runs: with its tuned allocator.
    AllocatorTuning::restartTunedIfNeeded(argv);
    // The settings that saving reads come from a folder of our own, not the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // Drawing the covers' numbers needs fonts, so a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    try {
        Config::Read();
        const QString mode = args.at(0);
        MakeOptions options;
        if (mode == QLatin1String("make") && parseMake(args.mid(2), options))
            return make(args.at(1), options);
        const bool cold = args.size() == 3 && args.at(2) == QLatin1String("--cold");
        if (mode == QLatin1String("read") && (args.size() == 2 || cold))
            return read(args.at(1), cold);
        if (mode == QLatin1String("raw") && (args.size() == 2 || cold))
            return raw(args.at(1), cold);
        if (mode == QLatin1String("write") && args.size() == 3)
            return write(args.at(1), args.at(2));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return usage();
}
