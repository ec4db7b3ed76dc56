#pragma once

#include "widgets/windowbase.h"

#include <QImage>
#include <QRectF>

#include <optional>

class EdgeLayout;
class QPainter;

// The enlarged cover. Visible is the window's own flag: true once a picture has been handed to
// it, false again when the user closes it.
class WindowCoverImage : public WindowBase
{
    Q_OBJECT

public:
    explicit WindowCoverImage(QWidget *parent = nullptr);

    bool Visible = false;

    // Keeps the picture and asks for a repaint with it (it does not show the window). A null
    // picture leaves the canvas empty.
    void ShowImage(const QImage &picture);

    QImage Picture() const { return zPicture; }

    // Where a picture of that pixel size is drawn on a canvas of that size: fitted to the width,
    // or to the height when the width fit would be taller than the canvas, enlarged as well as
    // shrunk, centred, one pixel in from each side. Nothing for an empty picture.
    static std::optional<QRectF> pictureRect(QSizeF canvas, QSize picture);

    QWidget *Canvas1 = nullptr;

    void Canvas1_Paint(QPainter *g, QSizeF canvas);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void openColors();

    QImage zPicture;
    EdgeLayout *m_layout = nullptr;
};
