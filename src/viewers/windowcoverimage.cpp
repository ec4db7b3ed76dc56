/*
 * Shows one picture scaled to fit a canvas inside the window. ShowImage stores the picture and
 * asks the canvas to repaint. The canvas's paint callback calls Canvas1_Paint, which gets the
 * target rectangle from pictureRect and draws the whole picture into it. On Open the background
 * turns white unless dark mode is on.
 */
#include "viewers/windowcoverimage.h"

#include "foundation/colors.h"
#include "widgets/canvas.h"
#include "widgets/edgelayout.h"

#include <QCloseEvent>
#include <QPainter>

WindowCoverImage::WindowCoverImage(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowCoverImage"));
    setWindowTitle(QStringLiteral("Cover"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    m_layout = new EdgeLayout(this, QSize(400, 360));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    // Transparent, so the window's background shows around the picture.
    auto *canvas = new Canvas(this);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->Paint = [this, canvas](QPainter &g, const QRegion &) {
        Canvas1_Paint(&g, canvas->size());
    };
    Canvas1 = canvas;
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    // In the 400x360 design size this leaves a 4-pixel margin on every side.
    m_layout->add(Canvas1, QRect(4, 4, 392, 352), EdgeLayout::AllEdges);
    connect(this, &WindowBase::Open, this, &WindowCoverImage::openColors);
}

void WindowCoverImage::openColors()
{
    // White around the picture in the light appearance; the dark one keeps the palette's.
    if (!Colors::DarkMode()) {
        setAutoFillBackground(true);
        QPalette own = palette();
        own.setColor(QPalette::Window, Qt::white);
        setPalette(own);
    }
}

void WindowCoverImage::ShowImage(const QImage &picture)
{
    zPicture = picture;
    Canvas1->update();
    Visible = true;
}

std::optional<QRectF> WindowCoverImage::pictureRect(QSizeF canvas, QSize picture)
{
    // An empty or undecodable picture has no size to scale by.
    if (picture.width() <= 0 || picture.height() <= 0)
        return std::nullopt;
    const double W = canvas.width();
    const double H = canvas.height();
    const double pw = picture.width();
    const double ph = picture.height();
    const double sW = W / pw;
    const double sH = H / ph;
    // Example: a 200x100 picture on a 400x300 canvas gives sW=2, sH=3. The width fit is 400x200,
    // which is not taller than 300, so it is kept. That gives x=0, y=50 and the rectangle (1, 51,
    // 398, 198).
    double dw = pw * sW;
    double dh = ph * sW;
    if (dh > H) {
        dw = pw * sH;
        dh = ph * sH;
    }
    const int x = int(W * 0.5 - 0.5 * dw);
    const int y = int(H * 0.5 - 0.5 * dh);
    return QRectF(x + 1, y + 1, dw - 2, dh - 2);
}

void WindowCoverImage::Canvas1_Paint(QPainter *g, QSizeF canvas)
{
    const std::optional<QRectF> target = pictureRect(canvas, zPicture.size());
    if (!target)
        return;
    g->setRenderHint(QPainter::SmoothPixmapTransform);
    // The source is the full image rectangle, so the whole picture is scaled into the target.
    g->drawImage(*target, zPicture, QRectF(zPicture.rect()));
}

void WindowCoverImage::closeEvent(QCloseEvent *event)
{
    WindowBase::closeEvent(event);
    // A refused close leaves the window showing, so Visible stays true.
    if (event->isAccepted())
        Visible = false;
}
