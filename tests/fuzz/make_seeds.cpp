// Writes the fuzz target's seed corpus: synthesised MP3 files (each behind the chapter-length
// byte) of every sample rate, padded and unpadded, with and without an Info frame and tags, VBR
// streams behind each kind of header frame, MPEG-2 speech whose audio holds bytes that pass for
// MPEG-1 headers, and streams followed by Lyrics3, an ID3v2 tag with a footer or junk.

#include "support/mp3synth.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    QTemporaryDir scratch;
    int count = 0;
    const auto save = [&](const Mp3Synth::Options &options, const QString &name) {
        const QString path = scratch.filePath(QStringLiteral("seed.mp3"));
        QFile::remove(path);
        if (!Mp3Synth::writeFile(path, options))
            return false;
        QFile in(path);
        QFile out(outDir + QStringLiteral("/seed_") + name);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        out.write(QByteArray(1, char(count % 16)) + in.readAll());
        ++count;
        return true;
    };
    for (int rate : {16000, 22050, 24000}) {
        Mp3Synth::Options options;
        options.sampleRateHz = rate;
        options.bitRateKbps = 32;
        options.stereo = false;
        options.frameCount = 40;
        options.strayHeaders = true;
        if (!save(options, QStringLiteral("mpeg2_%1").arg(rate)))
            return 1;
    }
    for (int rate : {32000, 44100, 48000}) {
        for (int kbps : {32, 64, 128, 320}) {
            for (int variant = 0; variant < 4; ++variant) {
                Mp3Synth::Options options;
                options.sampleRateHz = rate;
                options.bitRateKbps = kbps;
                options.stereo = variant % 2 == 0;
                options.frameCount = 6 + variant * 5;
                options.xingHeader = variant >= 2;
                if (variant == 3) {
                    Mp3Synth::Tags tags;
                    tags.album = QStringLiteral("Album");
                    tags.frontCover = Mp3Synth::makeJpeg({8, 8}) + QByteArray("\xFF\xFB\x90", 3);
                    options.id3v2 = tags;
                    options.id3v1 = tags;
                }
                if (!save(options, QStringLiteral("%1_%2_%3").arg(rate).arg(kbps).arg(variant)))
                    return 1;
            }
        }
    }
    // VBR streams behind each kind of header frame, LAME's extension included.
    for (const auto header :
         {Mp3Synth::VbrHeader::Xing, Mp3Synth::VbrHeader::Info, Mp3Synth::VbrHeader::Vbri}) {
        Mp3Synth::Options options;
        options.frameCount = 60;
        options.bitRatesKbps = {32, 320, 64};
        options.vbrHeader = header;
        options.lameExtension = header != Mp3Synth::VbrHeader::Vbri;
        if (!save(options, QStringLiteral("vbr_%1").arg(int(header))))
            return 1;
    }
    // Streams followed by what the end of the audio knows and what it does not: Lyrics3, an
    // ID3v2 tag with a footer, junk.
    const QByteArray id3v1 = "TAG" + QByteArray(125, 'x');
    const QByteArray lyrics = "LYRICSBEGININD0000210LYR00005hello000034LYRICS200";
    const QByteArray footed = QByteArray("ID3\x04\x00\x10\x00\x00\x00\x00", 10) +
                              QByteArray("3DI\x04\x00\x10\x00\x00\x00\x00", 10);
    const QByteArray tails[] = {lyrics + id3v1, id3v1 + footed, QByteArray(300, 'j'),
                                "LYRICSBEGINla la" + QByteArray("LYRICSEND") + id3v1};
    int tailIndex = 0;
    for (const QByteArray &tail : tails) {
        Mp3Synth::Options options;
        options.frameCount = 12;
        const QString path = scratch.filePath(QStringLiteral("seed.mp3"));
        QFile::remove(path);
        QFile out(outDir + QStringLiteral("/seed_tail_%1").arg(tailIndex++));
        if (!Mp3Synth::writeFile(path, options) || !out.open(QIODevice::WriteOnly))
            return 1;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        out.write(QByteArray(1, char(count % 16)) + in.readAll() + tail);
        ++count;
    }
    std::printf("%d seeds in %s\n", count, qPrintable(outDir));
    return 0;
}
