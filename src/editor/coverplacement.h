#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>

// Where the cover canvas draws a picture: shrunk to fit when it is too large, with its
// proportions, never enlarged, centred (half points occur).
namespace CoverPlacement {

// The rectangle in canvas points for a picture of that size in pixels.
QRectF pictureRect(const QSizeF &canvas, const QSize &picture);

} // namespace CoverPlacement
