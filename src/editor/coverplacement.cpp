#include "editor/coverplacement.h"

#include <cmath>

namespace CoverPlacement {

QRectF pictureRect(const QSizeF &canvas, const QSize &picture)
{
    const double cw = canvas.width();
    const double ch = canvas.height();
    const double pw = picture.width();
    const double ph = picture.height();
    double w = pw;
    double h = ph;
    // Kept in this order of operations, so that the sizes come out to the same whole numbers.
    if (pw > cw || ph > ch) {
        if (ph < pw) {
            w = std::trunc(cw);
            h = std::trunc((((ph * ch) / pw) * cw) / ch);
        } else {
            h = std::trunc(ch);
            w = std::trunc((((pw * cw) / ph) * ch) / cw);
        }
    }
    return {(cw - w) * 0.5, (ch - h) * 0.5, w, h};
}

} // namespace CoverPlacement
