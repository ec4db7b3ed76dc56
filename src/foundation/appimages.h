#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The application's pictures, opened from the resources by name on first use and kept for the
// run. A resource that cannot be opened gives a null image and is tried again at the next read.
namespace AppImages {

QImage image(const QString &name);

#define CORVELLA_APP_IMAGES(X)                                                                     \
    X(imgClearList)                                                                                \
    X(imgOpenFolder)                                                                               \
    X(imgSaveFile)                                                                                 \
    X(imgNumbering)                                                                                \
    X(imgPlay)                                                                                     \
    X(imgStop)                                                                                     \
    X(imgSearchInternet)                                                                           \
    X(imgReload)                                                                                   \
    X(imgError)                                                                                    \
    X(imgAppIcon)                                                                                  \
    X(imgEditBtn)                                                                                  \
    X(imgCancel)                                                                                   \
    X(imgMsgWarning)                                                                               \
    X(imgHelp)                                                                                     \
    X(imgPadlockClosed)                                                                            \
    X(imgPadlockOpen)                                                                              \
    X(img1Pixel)                                                                                   \
    X(imgPlus)                                                                                     \
    X(imgMinus)                                                                                    \
    X(imgSpende)                                                                                   \
    X(imgSpende_en)                                                                                \
    X(imgFolders)                                                                                  \
    X(imgDropIcon)                                                                                 \
    X(imgDownload)

#define CORVELLA_DECLARE_APP_IMAGE(Name)                                                           \
    inline QImage Name()                                                                           \
    {                                                                                              \
        return image(QStringLiteral(#Name));                                                       \
    }
CORVELLA_APP_IMAGES(CORVELLA_DECLARE_APP_IMAGE)
#undef CORVELLA_DECLARE_APP_IMAGE

// The picture with its neutral dark ink (the grey lines and shapes) drawn in `ink` instead, as
// template images are: it then reads on the window in either appearance. Coloured parts, white
// marks and the transparency stay as they are.
QImage tinted(const QImage &picture, const QColor &ink);

// Where the resource of an image name lies (":/images/<name>.png").
QString resourcePath(const QString &name);

} // namespace AppImages
