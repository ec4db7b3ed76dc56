// The cover canvas: painting the selected track's cover, and giving the book a cover by drop,
// by the image chooser or from the selected track, or taking every cover away.

#include "app/windowmain.h"
#include "editor/coverplacement.h"
#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/filetypes.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringresources.h"
#include "foundation/stringutils.h"
#include "model/audiofile.h"
#include "model/coverbytes.h"
#include "model/picturecache.h"
#include "model/taglib.h"
#include "viewers/windowcoverimage.h"
#include "widgets/canvas.h"
#include "widgets/controlextensions.h"
#include "widgets/filedrop.h"
#include "widgets/listbox.h"
#include "widgets/windowmsg.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <cmath>

namespace {

// A picture one pixel wide is the placeholder that saving writes into files without a cover.
bool isNoCover(const QImage &picture)
{
    return picture.isNull() || picture.width() == 1;
}

// A picture with the bytes of the file it came from (none for dragged image data).
struct Cover
{
    QImage picture;
    QByteArray encoded;
};

// An existing file (not a folder) read as a picture; a null picture when it cannot be read.
Cover readPicture(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Cover cover;
    cover.encoded = file.readAll();
    cover.picture = PictureCache::decode(cover.encoded);
    if (cover.picture.isNull())
        return {};
    return cover;
}

// The first dragged item's picture: image data, or else its file read as a picture.
Cover droppedPicture(const QMimeData *obj)
{
    if (!obj)
        return {};
    if (obj->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(obj->imageData());
        if (!picture.isNull())
            return {picture, {}};
    }
    const QList<QUrl> urls = obj->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return {};
    return readPicture(urls.first().toLocalFile());
}

// Whether the reader takes the cover back from the files, which hold what a save writes (the
// file's own bytes, or a JPEG made of the picture); it skips larger ones, and the next save would
// put the placeholder in their place. Says so when it does not.
bool readsBack(const Cover &cover, QWidget *parent)
{
    qint64 size = 0;
    try {
        size = CoverBytes::forFiles(cover.picture, cover.encoded).size();
    } catch (const RuntimeException &) {
        return true; // the save reports a picture it cannot encode
    }
    if (size <= TagLib::kLargestPicture)
        return true;
    WindowMsg::Show(
        StringUtils::Format2(WindowMain::kText_CoverTooLarge(), size, TagLib::kLargestPicture),
        WindowMain::kText_CoverTooLargeCaption(), StringResources::kText_Failure(), 0,
        AppImages::imgMsgWarning(), parent);
    return false;
}

void paintNoImage(QPainter &g, double cw, double ch, const QString &text)
{
    g.fillRect(QRectF(0, 0, cw, ch), Colors::ControlBackground());
    g.setPen(QColor(0x7F7F7F));
    const double tw = std::trunc(QFontMetricsF(g.font()).horizontalAdvance(text));
    const double ts = QFontInfo(g.font()).pixelSize();
    g.drawText(QPointF((cw - tw) * 0.5, (ts + ch) * 0.5), text);
    // A one-point frame along the canvas's edges.
    g.setPen(QPen(Colors::ControlFrame(), 1));
    g.setBrush(Qt::NoBrush);
    g.drawRect(QRect(0, 0, int(cw) - 1, int(ch) - 1));
}

} // namespace

void WindowMain::canvasCoverImg_Open(Canvas *sender)
{
    // Pictures and picture files only; MP3 files and folders belong to the track list.
    FileDrop::acceptFileDrop(sender, ImageFileTypes::All());
    FileDrop::acceptPictureDrop(sender);
}

void WindowMain::canvasCoverImg_Paint(Canvas *sender, QPainter &g, const QRegion &areas)
{
    Q_UNUSED(areas)
    const double cw = sender->width();
    const double ch = sender->height();
    const std::shared_ptr<AudioFile> track = SelectedAudioFile();
    const QSize size = track ? track->firstCoverSize() : QSize();
    // Decoded at the size it is shown, which for a large cover is a small part of the work.
    QImage picture;
    QRectF rect;
    if (size.isValid() && size.width() > 1) {
        rect = CoverPlacement::pictureRect(QSizeF(cw, ch), size);
        const qreal ratio = g.device() ? g.device()->devicePixelRatioF() : 1.0;
        picture = track->firstCoverThumbnail((rect.size() * ratio).toSize());
    }
    if (isNoCover(picture)) {
        // A cover that cannot be decoded is still the track's cover: it is not called none.
        const bool cover = track && track->HasCoverImage();
        paintNoImage(g, cw, ch, cover ? kText_CannotShowImage() : kText_NoImage());
        return;
    }
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(rect, picture, QRectF(0, 0, picture.width(), picture.height()));
}

void WindowMain::canvasCoverImg_DropObject(Canvas *sender, const QMimeData *obj,
                                           Qt::DropAction action)
{
    Q_UNUSED(action)
    const Cover cover = droppedPicture(obj);
    // Whatever gives no picture is ignored without a word.
    if (cover.picture.isNull() || !readsBack(cover, this))
        return;
    UpdateImages(cover.picture, cover.encoded);
    sender->update();
    listAudioFiles->viewport()->update();
}

bool WindowMain::canvasCoverImg_ConstructContextualMenu(Canvas *sender, QMenu *base, int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    if (!sender->isEnabled())
        return false;
    const std::shared_ptr<AudioFile> track = SelectedAudioFile();
    if (track && track->HasCoverImage()) {
        ControlExtensions::Append(base, QStringLiteral("mnApplyToAll"),
                                  kText_UseThisForAllCchapters(), false);
        ControlExtensions::Append(base, QStringLiteral("mnClearImage"), kText_ClearNewImage(),
                                  false);
    }
    ControlExtensions::Append(base, QStringLiteral("mnSelectImage"), kText_SelectNewImage(), false);
    return true;
}

bool WindowMain::canvasCoverImg_ContextualMenuAction(Canvas *sender, QAction *hitItem)
{
    const QString name = hitItem ? hitItem->objectName() : QString();
    if (name == QLatin1String("mnApplyToAll")) {
        const std::shared_ptr<AudioFile> track = SelectedAudioFile();
        if (track && track->HasCoverImage())
            UpdateImages(track->FirstCoverImage(), track->firstCoverBytes());
    } else if (name == QLatin1String("mnSelectImage")) {
        QImage picture;
        QByteArray encoded;
        if (SelectImageFile(picture, encoded))
            UpdateImages(picture, encoded);
    } else if (name == QLatin1String("mnClearImage")) {
        UpdateImages(QImage());
    }
    sender->update();
    listAudioFiles->viewport()->update();
    return false;
}

void WindowMain::canvasCoverImg_DoubleClick(Canvas *sender, int x, int y)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    const std::shared_ptr<AudioFile> track = SelectedAudioFile();
    if (!track)
        return;
    // Only a cover that decodes can be enlarged; for one that cannot, a new one is chosen.
    const QImage shown = track->HasCoverImage() ? track->FirstCoverImage() : QImage();
    if (!shown.isNull()) {
        WindowCoverImage *cover = sharedInstance<WindowCoverImage>();
        cover->ShowImage(shown);
        // Already open behind other windows: show() alone would leave it there.
        cover->show();
        cover->raise();
        cover->activateWindow();
        return;
    }
    QImage picture;
    QByteArray encoded;
    if (!SelectImageFile(picture, encoded))
        return;
    UpdateImages(picture, encoded);
    sender->update();
    listAudioFiles->viewport()->update();
}

bool WindowMain::SelectImageFile(QImage &picture, QByteArray &encoded)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ImageFileChooser"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(
        FileTypes::dialogNameFilters(ImageFileTypes::All(), ImageFileTypes::displayName()));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const Cover chosen = readPicture(dialog.selectedFiles().value(0));
    if (chosen.picture.isNull() || !readsBack(chosen, this))
        return false;
    picture = chosen.picture;
    encoded = chosen.encoded;
    return true;
}

void WindowMain::UpdateImages(const QImage &picture, const QByteArray &encoded)
{
    // None is a removal, which the save carries into the files.
    m_book.setCover(picture, encoded, SelectedAudioFile());
}
