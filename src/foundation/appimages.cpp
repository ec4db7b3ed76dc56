/*
 * Opens the application's PNG pictures from the Qt resources by name and keeps each loaded one in
 * a cache guarded by a mutex. Each image gets a device pixel ratio of its pixel width over its
 * width in points, so larger files draw at their intended size. tinted recolours the grey, dark
 * pixels of a picture with a given ink.
 */
#include "foundation/appimages.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace AppImages {

QString resourcePath(const QString &name)
{
    return QStringLiteral(":/images/%1.png").arg(name);
}

namespace {

// The width in points each picture is shown at; the files are drawn larger for dense screens.
qreal pointWidth(const QString &name)
{
    static const QHash<QString, qreal> widths{
        {QStringLiteral("imgNumbering"), 16},  {QStringLiteral("imgEditBtn"), 22},
        {QStringLiteral("imgPlus"), 22},       {QStringLiteral("imgMinus"), 22},
        {QStringLiteral("imgMsgWarning"), 48}, {QStringLiteral("imgError"), 50},
        {QStringLiteral("imgAppIcon"), 64},    {QStringLiteral("imgDropIcon"), 64},
        {QStringLiteral("imgFolders"), 70},    {QStringLiteral("imgSpende"), 86},
        {QStringLiteral("imgSpende_en"), 86},  {QStringLiteral("img1Pixel"), 1},
    };
    // Any name not listed counts as 32 points wide.
    return widths.value(name, 32); // toolbar icons
}

} // namespace

QImage image(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    // The lock is held through the load, so two threads asking for the same uncached name do not
    // both load it.
    QMutexLocker lock(&mutex);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return found.value();
    QImage loaded(resourcePath(name));
    if (!loaded.isNull()) {
        // For example, a 64-pixel imgPlus (22 points) gets a ratio of about 2.9. A file narrower
        // than its point width gets 1, so it is never shrunk below its pixel size.
        loaded.setDevicePixelRatio(qMax<qreal>(1, loaded.width() / pointWidth(name)));
        cache.insert(name, loaded);
    }
    return loaded;
}

QImage tinted(const QImage &picture, const QColor &ink)
{
    if (picture.isNull())
        return picture;
    // ARGB32 lets each scan line be read as QRgb values with straight, not premultiplied, alpha,
    // so the colour can be replaced while the alpha stays.
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb inkRgb = ink.rgb();
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QColor pixel = QColor::fromRgb(line[x]);
            // Grey and dark: the ink of the drawing. Saturated accents and light marks keep
            // their colour.
            if (qAlpha(line[x]) > 0 && pixel.hsvSaturation() < 64 && pixel.value() < 160)
                line[x] = (inkRgb & RGB_MASK) | (line[x] & ~RGB_MASK);
        }
    }
    // The copy keeps the source's ratio so it draws at the same size.
    result.setDevicePixelRatio(picture.devicePixelRatio());
    return result;
}

} // namespace AppImages
