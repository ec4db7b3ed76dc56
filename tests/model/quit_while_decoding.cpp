// A helper of tst_model: asks for the thumbnails of many distinct covers while each decoder
// waits before it decodes, then lets the application object go with the decodes still running
// and queued. The program must end cleanly, neither crashing nor hanging.
//
// usage: quit_while_decoding core|gui now|loop COVER.jpg
//   core|gui   the kind of application object
//   now|loop   let it go at once, or after its event loop has run and quit
//   COVER.jpg  a JPEG cover; each thumbnail asked for is of a copy with a comment of its own

#include "model/picturecache.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kCovers = 64;

// The same picture in distinct bytes: a comment segment right after the start of the image.
QByteArray distinctCopy(const QByteArray &jpeg, int number)
{
    const QByteArray text = "cover " + QByteArray::number(number);
    const int length = int(text.size()) + 2;
    QByteArray comment("\xff\xfe");
    comment.append(char(length >> 8)).append(char(length & 0xff)).append(text);
    return jpeg.left(2) + comment + jpeg.mid(2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return std::fprintf(stderr, "usage: quit_while_decoding core|gui now|loop COVER.jpg\n"), 2;
    const QByteArray kind = argv[1];
    const bool loop = QByteArray(argv[2]) == "loop";
    QFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::ReadOnly))
        return std::fprintf(stderr, "cannot read %s\n", argv[3]), 2;
    const QByteArray jpeg = file.readAll();

    std::unique_ptr<QCoreApplication> app;
    if (kind == "gui")
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    // Long enough that the application object goes while the first decodes wait.
    PictureCache::setDecoderDelay(std::chrono::milliseconds(50));
    for (int i = 0; i < kCovers; ++i) {
        if (!PictureCache::thumbnailWhenDecoded(distinctCopy(jpeg, i), QSize(48, 48)).isNull())
            return std::fprintf(stderr, "a thumbnail was there before its decode\n"), 1;
    }
    if (loop) {
        QTimer::singleShot(0, app.get(), &QCoreApplication::quit);
        app->exec();
    }
    app.reset();
    return 0;
}
