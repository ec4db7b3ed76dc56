// Splits an MP3 file into chapters with Mp3File::SplitFile and prints the throughput; or makes a
// long test file.
//
//   bench_split FILE MINUTES OUTDIR   split FILE into OUTDIR (which must not hold its chapters)
//   bench_split make FILE HOURS       write HOURS of 64 kbit/s 44.1 kHz mono MPEG-1 audio behind
//                                     an "Info" frame with LAME's extension, as LAME writes CBR
//
// The last line of a split is "chapters=N seconds=S megabytes_per_second=R" (10^6 bytes). The
// file is read once before the split, so that the figure is one of a warm cache.

#include "foundation/config.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "splitter/mp3file.h"
#include "splitter/mp3frames.h"
#include "support/mp3synth.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: bench_split FILE MINUTES OUTDIR\n"
                         "       bench_split make FILE HOURS\n");
    return 2;
}

int make(const QString &path, double hours)
{
    Mp3Synth::Options options;
    options.bitRateKbps = 64;
    options.sampleRateHz = 44100;
    options.stereo = false;
    options.seconds = hours * 3600;
    // As LAME writes a CBR file: each chapter gets such a frame, checksums and all.
    options.vbrHeader = Mp3Synth::VbrHeader::Info;
    options.lameExtension = true;
    Mp3Synth::Tags tags;
    tags.album = QStringLiteral("Bench");
    tags.artist = QStringLiteral("Corvella");
    tags.title = QStringLiteral("Long book");
    tags.frontCover = Mp3Synth::makeJpeg({300, 300});
    options.id3v2 = tags;
    if (!Mp3Synth::writeFile(path, options)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("file=%s bytes=%lld frames=%d\n", qPrintable(path), QFileInfo(path).size(),
                Mp3Synth::frameCount(options));
    return 0;
}

int split(const QString &path, qint64 minutes, const QString &outDir)
{
    if (minutes < 1 || !QDir(outDir).exists()) {
        std::fprintf(stderr, "MINUTES must be at least 1 and OUTDIR must exist\n");
        return 2;
    }
    TagLib tagger;
    const std::shared_ptr<AudioFile> audioFile = tagger.ReadTags(path);
    if (!audioFile) {
        std::fprintf(stderr, "not an MP3 file: %s\n", qPrintable(path));
        return 1;
    }
    const QString name = QFileInfo(path).fileName();
    const auto chapters = [&] {
        return QDir(outDir).entryList({QStringLiteral("*_") + name}, QDir::Files).size();
    };
    const qsizetype before = chapters();

    // Warms the cache, and times the byte work alone for comparison.
    QElapsedTimer timer;
    timer.start();
    const Mp3FileParts::FileBytes data = Mp3FileParts::Read(path);
    const double readSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const QList<qint64> frames = Mp3FileParts::GetFrames(data.view());
    const double scanSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("bytes=%lld frames=%lld read_seconds=%.3f scan_seconds=%.3f\n", qint64(data.size()),
                qint64(frames.size()), readSeconds, scanSeconds);

    timer.restart();
    Mp3File().SplitFile(audioFile, outDir, minutes * 60);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double megabytes = double(data.size()) / 1e6;
    std::printf("chapters=%lld seconds=%.3f megabytes_per_second=%.1f\n",
                qint64(chapters() - before), seconds, megabytes / seconds);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Settings and application data in a temporary folder, never the user's.
    TestEnvironment::isolate();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return usage();
    try {
        Config::Read();
        if (args[1] == QLatin1String("make"))
            return make(args[2], args[3].toDouble());
        bool ok = false;
        const qint64 minutes = args[2].toLongLong(&ok);
        return ok ? split(args[1], minutes, args[3]) : usage();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Error: %s\n", error.what());
        return 1;
    }
}
