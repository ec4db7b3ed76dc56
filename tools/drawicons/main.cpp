// Draws every application image as a PNG, so the artwork can be changed in code
// and regenerated instead of being edited by hand.
//
//   drawicons <outdir> [--sheet FILE] [--zoom N]
//
// --sheet also writes a preview of all images at their display sizes on a light
// and a dark background; --zoom enlarges that preview (nearest neighbour) for
// checking single pixels.

#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

const QColor kGrey(0x5A, 0x62, 0x70);
const QColor kAccent(0x2F, 0x7D, 0xE1);
const QColor kRed(0xD6, 0x45, 0x45);
const QColor kGreen(0x2E, 0x9E, 0x5B);
const QColor kAmber(0xE0, 0xA1, 0x00);
const QColor kWhite(Qt::white);

// Icons are designed on a grid of display pixels (32 for toolbar icons, 22 for
// buttons) and rendered at twice that size. A 2-unit stroke on whole-unit
// coordinates therefore stays sharp at both resolutions.
constexpr qreal kStroke = 2.0;

using DrawFn = std::function<void(QPainter &)>;

struct Image
{
    QString name;
    QImage image;
    int displaySize; // edge length the program shows it at; 0 = natural size
};

QImage render(int px, qreal grid, const DrawFn &draw)
{
    // Premultiplied ARGB starts fully transparent, so anything the draw function leaves untouched
    // or clears with punch stays see-through in the PNG.
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Maps design units to pixels: render(64, 32) scales by 2 and render(44, 22) also by 2, so a
    // grid coordinate of 11 lands on pixel 22 for every caller.
    p.scale(px / grid, px / grid);
    draw(p);
    p.end();
    return img;
}

// Round caps and joins make line ends and polyline corners meet smoothly; every stroking helper
// below takes its pen from here.
QPen pen(const QColor &c, qreal w = kStroke)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void stroke(QPainter &p, const QPainterPath &path, const QColor &c, qreal w = kStroke)
{
    p.strokePath(path, pen(c, w));
}

void line(QPainter &p, QPointF a, QPointF b, const QColor &c, qreal w = kStroke)
{
    p.setPen(pen(c, w));
    p.drawLine(a, b);
}

void polyline(QPainter &p, const std::vector<QPointF> &pts, const QColor &c, qreal w = kStroke)
{
    p.setPen(pen(c, w));
    // Clears any brush left by a previous disc or softFill on the same painter, so the open
    // polyline is never filled.
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(pts.data(), int(pts.size()));
}

void disc(QPainter &p, QPointF centre, qreal r, const QColor &c)
{
    // The disc is fill only, so r is its exact radius and is not widened by a stroke.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, r, r);
}

// Filled shape whose outline is stroked in the same colour: rounds off sharp
// corners (triangles) without computing fillets by hand.
void softFill(QPainter &p, const QPainterPath &path, const QColor &c, qreal w)
{
    // The pen straddles the outline, so the shape grows by w / 2 on every side: play's triangle
    // with w = 3 reaches about 1.5 units past each listed corner.
    p.setPen(pen(c, w));
    p.setBrush(c);
    p.drawPath(path);
}

// Cuts a transparent hole, so an overlapping glyph keeps a clean gap on any
// background colour instead of a white halo.
void punch(QPainter &p, const QPainterPath &path)
{
    // save/restore puts the painter back in normal source-over mode; without it everything drawn
    // later would also erase instead of paint.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // Clear mode ignores the brush colour and sets the covered pixels to transparent, so only the
    // path's shape matters. It must run after the artwork it cuts and before the glyph placed in
    // the gap.
    p.fillPath(path, Qt::black);
    p.restore();
}

void punchDisc(QPainter &p, QPointF centre, qreal r)
{
    QPainterPath path;
    path.addEllipse(centre, r, r);
    punch(p, path);
}

// Builds a closed outline from the points in order; callers either stroke it or fill it, and the
// helper expects at least one point.
QPainterPath polygon(const std::vector<QPointF> &pts)
{
    QPainterPath path;
    path.moveTo(pts.front());
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    path.closeSubpath();
    return path;
}

// White "!" for the warning and error signs: a bar and a dot.
void exclamation(QPainter &p, qreal x, qreal top, qreal bottom, qreal dotY, qreal w,
                 const QColor &c)
{
    line(p, {x, top}, {x, bottom}, c, w);
    // The dot radius follows the bar width, so a 5-unit bar gets a dot of radius 3.1 and the two
    // parts keep the same proportions at both sizes.
    disc(p, {x, dotY}, w * 0.62, c);
}

// ---- toolbar icons, 32-unit grid ------------------------------------------

QImage openFolder()
{
    return render(64, 32, [](QPainter &p) {
        // Back of the folder as an open outline; it stops at y 14, where the accent flap starts,
        // so no line shows through the flap.
        polyline(p, {{4, 26}, {4, 7}, {12, 7}, {15, 10}, {25, 10}, {25, 14}}, kGrey);

        // The flap is drawn after the back, so its grey outline covers the back's lower edge where
        // the two meet at y 26.
        QPainterPath flap = polygon({{9, 14}, {29, 14}, {24, 26}, {4, 26}});
        p.setPen(pen(kGrey));
        p.setBrush(kAccent);
        p.drawPath(flap);
    });
}

QImage saveFile()
{
    return render(64, 32, [](QPainter &p) {
        // Label first: its lower edge disappears under the body outline.
        p.fillRect(QRectF(9, 17, 14, 10), kAccent);
        stroke(p, polygon({{5, 5}, {23, 5}, {27, 9}, {27, 27}, {5, 27}}), kGrey);
        polyline(p, {{10, 5}, {10, 11}, {20, 11}, {20, 5}}, kGrey);
    });
}

QImage clearList()
{
    return render(64, 32, [](QPainter &p) {
        // The top two list rows are full length; the lower two are cut short at x 13 to leave room
        // for the red badge.
        for (qreal y : {7.0, 13.0}) {
            disc(p, {5, y}, 1.5, kGrey);
            line(p, {10, y}, {27, y}, kGrey);
        }
        for (qreal y : {19.0, 25.0}) {
            disc(p, {5, y}, 1.5, kGrey);
            line(p, {10, y}, {13, y}, kGrey);
        }
        const QPointF c(23, 22);
        // The 8.5 hole around a 7 radius badge leaves a 1.5-unit transparent ring between the list
        // lines and the badge.
        punchDisc(p, c, 8.5);
        disc(p, c, 7, kRed);
        line(p, c + QPointF(-3, -3), c + QPointF(3, 3), kWhite);
        line(p, c + QPointF(3, -3), c + QPointF(-3, 3), kWhite);
    });
}

// Arc drawn clockwise from `start` over `sweep` degrees (Qt angles), ending in
// an arrow head that points along the direction of travel.
void arcArrow(QPainter &p, QPointF centre, qreal r, qreal start, qreal sweep, const QColor &c,
              qreal w, qreal head)
{
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    QPainterPath arc;
    // arcMoveTo sets the start point without drawing, so the path does not begin with a line from
    // the origin.
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, sweep);
    stroke(p, arc, c, w);

    // Qt measures arc angles counterclockwise with y pointing up, which is why the end point
    // subtracts the sine from the centre's y.
    const qreal t = (start + sweep) * std::numbers::pi / 180.0;
    const QPointF end(centre.x() + r * std::cos(t), centre.y() - r * std::sin(t));
    // Clockwise travel on screen (y down) runs along (sin t, cos t).
    const QPointF dir(std::sin(t), std::cos(t));
    // Sideways unit vector; the two back corners of the head lie head units to either side of the
    // end point and 0.3 × head behind it.
    const QPointF normal(-dir.y(), dir.x());
    softFill(p,
             polygon({end + dir * head, end - dir * (head * 0.3) + normal * head,
                      end - dir * (head * 0.3) - normal * head}),
             c, 1.0);
}

QImage reload()
{
    return render(64, 32, [](QPainter &p) {
        // Starts at 80 degrees and sweeps 290 clockwise to -210 degrees: cos = -0.866 and sin =
        // 0.5 put the end at (7.3, 11), and dir (0.5, -0.866) points the head up and to the right.
        arcArrow(p, {16, 16}, 10, 80, -290, kAccent, 2.5, 4.2);
    });
}

QImage cancel()
{
    return render(64, 32, [](QPainter &p) {
        // The cross spans 10 units inside a 26-unit disc, keeping a margin of white-free red
        // around it.
        disc(p, {16, 16}, 13, kRed);
        line(p, {11, 11}, {21, 21}, kWhite, 2.5);
        line(p, {21, 11}, {11, 21}, kWhite, 2.5);
    });
}

QImage searchInternet()
{
    return render(64, 32, [](QPainter &p) {
        const QPointF g(13, 13);
        p.setPen(pen(kGrey));
        p.setBrush(Qt::NoBrush);
        // Globe made of an outer circle, a narrow ellipse for the meridian and a horizontal
        // equator line, all sharing the grey pen set above.
        p.drawEllipse(g, 9, 9);
        p.drawEllipse(g, 4, 9);
        p.drawLine(QPointF(4, 13), QPointF(22, 13));

        const QPointF lens(21, 21);
        // Hole of radius 7.5 around a ring of radius 5 with a 2.5 stroke (outer edge 6.25) leaves
        // a 1.25-unit gap between globe and lens.
        punchDisc(p, lens, 7.5);
        p.setPen(pen(kAccent, 2.5));
        p.drawEllipse(lens, 5, 5);
        // The handle starts 5.5 units from the lens centre along the diagonal, which is just past
        // the ring's outer edge.
        line(p, lens + QPointF(3.9, 3.9), {28.5, 28.5}, kAccent, 3.5);
    });
}

QImage play()
{
    return render(64, 32, [](QPainter &p) {
        // Shifted right of centre: a triangle's visual mass sits near its base.
        softFill(p, polygon({{10, 5.5}, {27, 16}, {10, 26.5}}), kGreen, 3);
    });
}

QImage stop()
{
    return render(64, 32, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(6, 6, 20, 20), 3.5, 3.5);
    });
}

void padlockBody(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    // The body's top at y 14 is above the shackle ends at y 15, so drawing the body last hides
    // those ends.
    p.drawRoundedRect(QRectF(6, 14, 20, 15), 3, 3);
    QPainterPath hole;
    hole.addEllipse(QPointF(16, 20.5), 2.2, 2.2);
    hole.addRect(QRectF(15.1, 20.5, 1.8, 4.5));
    // simplified() merges the overlapping circle and rectangle into one outline; filling them as
    // two overlapping subpaths could leave their overlap uncut.
    punch(p, hole.simplified());
}

QImage padlockClosed()
{
    return render(64, 32, [](QPainter &p) {
        QPainterPath shackle;
        shackle.moveTo(10, 15);
        shackle.lineTo(10, 10);
        // Negative sweep goes from the left side over the top to the right, giving a closed arch
        // of radius 6 centred at (16, 10).
        shackle.arcTo(QRectF(10, 4, 12, 12), 180, -180);
        shackle.lineTo(22, 15);
        stroke(p, shackle, kGrey, 2.5);
        padlockBody(p);
    });
}

QImage padlockOpen()
{
    return render(64, 32, [](QPainter &p) {
        // Same body as the closed lock so toggling does not make it jump;
        // the shackle is lifted and its free leg ends well above the body.
        QPainterPath shackle;
        shackle.moveTo(22, 15);
        shackle.lineTo(22, 8.5);
        // Positive sweep runs from the right side over the top to the left, since this path is
        // drawn starting from the right leg.
        shackle.arcTo(QRectF(10, 2.5, 12, 12), 0, 180);
        shackle.lineTo(10, 9);
        stroke(p, shackle, kGrey, 2.5);
        padlockBody(p);
    });
}

QImage help()
{
    return render(64, 32, [](QPainter &p) {
        disc(p, {16, 16}, 13, kAccent);
        QPainterPath hook;
        const QRectF box(12, 7.5, 8, 8);
        hook.arcMoveTo(box, 165);
        // Clockwise from 165 to -60 degrees around the top of the question mark; the quadratic
        // curve then bends the end down into the short stem at x 16.
        hook.arcTo(box, 165, -225);
        hook.quadTo(16, 16.5, 16, 18.5);
        stroke(p, hook, kWhite, 2.5);
        // The dot sits 4.5 units below the stem's end, clear of its round cap.
        disc(p, {16, 23}, 1.6, kWhite);
    });
}

QImage download()
{
    return render(64, 32, [](QPainter &p) {
        line(p, {16, 5}, {16, 20}, kGreen, 2.5);
        polyline(p, {{9.5, 13.5}, {16, 20}, {22.5, 13.5}}, kGreen, 2.5);
        // The base line spans beyond the arrow head on both sides, and all three strokes share the
        // 2.5 width.
        line(p, {7, 26}, {25, 26}, kGreen, 2.5);
    });
}

QImage numbering()
{
    // Also shown at 16x16 inside a line edit, so the digits fill the whole
    // square and are stretched upright rather than left small.
    return render(64, 32, [](QPainter &p) {
        QFont font(QStringLiteral("DejaVu Sans Condensed"));
        font.setBold(true);
        font.setPixelSize(20);
        QPainterPath text;
        text.addText(0, 0, font, QStringLiteral("123"));
        // The bounding box is measured from the glyph outlines, so the digits are fitted by their
        // ink and not by font ascent or descent.
        const QRectF src = text.boundingRect();
        const QRectF dst(1.5, 5, 29, 22);
        QTransform t;
        t.translate(dst.left(), dst.top());
        // x and y are scaled separately, so the text fills exactly the 29 × 22 box whatever the
        // font's own proportions.
        t.scale(dst.width() / src.width(), dst.height() / src.height());
        t.translate(-src.left(), -src.top());
        p.setPen(Qt::NoPen);
        p.setBrush(kGrey);
        p.drawPath(t.map(text));
    });
}

// ---- button icons, 22-unit grid --------------------------------------------

QImage editButton()
{
    return render(44, 22, [](QPainter &p) {
        // Moves the origin to the grid centre so the rotation turns the pencil about the middle of
        // the button.
        p.translate(11, 11);
        p.rotate(-45);
        // Pencil lying along x, tip at the left; the rotation points it down-left.
        p.setPen(pen(kGrey));
        p.setBrush(Qt::NoBrush);
        p.drawPath(polygon({{-4.5, -3}, {8.5, -3}, {8.5, 3}, {-4.5, 3}, {-10, 0}}));
        // Two cross lines mark the ferrule at x 4.5 and the start of the point at x -4.5.
        p.drawLine(QPointF(4.5, -3), QPointF(4.5, 3));
        p.drawLine(QPointF(-4.5, -3), QPointF(-4.5, 3));
    });
}

QImage plus()
{
    return render(44, 22, [](QPainter &p) {
        // Both bars run from 5 to 17, a 12-unit cross centred on (11, 11); minus reuses the same
        // horizontal bar.
        line(p, {5, 11}, {17, 11}, kGrey);
        line(p, {11, 5}, {11, 17}, kGrey);
    });
}

QImage minus()
{
    return render(44, 22, [](QPainter &p) { line(p, {5, 11}, {17, 11}, kGrey); });
}

// ---- larger images ----------------------------------------------------------

QImage msgWarning()
{
    return render(64, 32, [](QPainter &p) {
        // With the 3-unit pen the filled triangle reaches from about 3 to 28 units high, and the
        // exclamation mark sits in its lower, wider part.
        softFill(p, polygon({{16, 4.5}, {29, 26.5}, {3, 26.5}}), kAmber, 3);
        exclamation(p, 16, 12, 18.5, 22.8, 2.6, kWhite);
    });
}

QImage error()
{
    // Drawn on a 50-unit grid at 100 pixels, so the bar width 5 and dot radius 3.1 become 10 and
    // 6.2 pixels.
    return render(100, 50, [](QPainter &p) {
        disc(p, {25, 25}, 23, kRed);
        exclamation(p, 25, 12, 29, 37, 5, kWhite);
    });
}

QImage appIcon()
{
    return render(128, 64, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 13, 13);

        // Open book: two gently curved pages with a gap for the spine.
        for (int side : {-1, 1}) {
            // side is -1 for the left page and 1 for the right, so one path description yields two
            // mirrored pages; x(1) leaves a 2-unit spine gap.
            auto x = [side](qreal dx) { return 32 + side * dx; };
            QPainterPath page;
            page.moveTo(x(1), 33);
            page.quadTo(x(7), 28.5, x(14), 29.5);
            page.lineTo(x(14), 48);
            page.quadTo(x(7), 47, x(1), 51);
            page.closeSubpath();
            softFill(p, page, kWhite, 1);
            for (qreal y : {35.0, 39.5, 44.0})
                line(p, {x(4), y}, {x(11), y - 1.2}, kAccent, 1.4);
        }

        // Headphones around the book.
        QPainterPath band;
        band.arcMoveTo(QRectF(12, 14, 40, 40), 180);
        // Upper half of a 40-unit circle centred on (32, 34); its ends at x 12 and 52 fall inside
        // the ear cups drawn next.
        band.arcTo(QRectF(12, 14, 40, 40), 180, -180);
        stroke(p, band, kWhite, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawRoundedRect(QRectF(8.5, 31, 7.5, 16), 3, 3);
        p.drawRoundedRect(QRectF(48, 31, 7.5, 16), 3, 3);
    });
}

void smallFolder(QPainter &p, qreal x, qreal y, qreal w, qreal h, const QColor &c)
{
    // A folder shape with a tab: the first 4 units of the top edge sit 1.5 units higher, then
    // slope down to the body.
    softFill(
        p,
        polygon(
            {{x, y}, {x + 4, y}, {x + 5.5, y + 1.5}, {x + w, y + 1.5}, {x + w, y + h}, {x, y + h}}),
        c, 1);
}

QImage folders()
{
    return render(70, 35, [](QPainter &p) {
        // The outer folder is only stroked, so the two filled small folders show inside it.
        stroke(p, polygon({{3, 30}, {3, 6}, {12, 6}, {15, 9}, {32, 9}, {32, 30}}), kGrey);
        smallFolder(p, 7, 15, 9.5, 10, kAccent);
        smallFolder(p, 18.5, 15, 9.5, 10, kAccent);
    });
}

QImage dropIcon()
{
    return render(128, 64, [](QPainter &p) {
        const qreal w = 3;
        QPainterPath box;
        box.moveTo(8, 34);
        box.lineTo(8, 50);
        box.quadTo(8, 54, 12, 54);
        box.lineTo(52, 54);
        box.quadTo(56, 54, 56, 50);
        box.lineTo(56, 34);
        stroke(p, box, kGrey, w);
        // Tray outline with a lowered middle section between x 23 and 41, where the arrow above
        // points into.
        polyline(p, {{8, 41}, {20, 41}, {23, 47}, {41, 47}, {44, 41}, {56, 41}}, kGrey, w);

        line(p, {32, 8}, {32, 37}, kGrey, w);
        polyline(p, {{23, 28}, {32, 37}, {41, 28}}, kGrey, w);
    });
}

bool donateButton(const QString &text, QImage &out)
{
    // Drawn directly in pixels at 86 × 21 with no grid scaling, since render only makes square
    // images.
    QImage img(86, 21, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(0, 0, 86, 21), 5, 5);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(12);
    const QFontInfo info(font);
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    // Refuses both a substituted font family and a text wider than 74 pixels (6 pixels of margin
    // each side); on failure out is left unchanged and nothing is drawn with the wrong font.
    if (!info.family().startsWith(QStringLiteral("DejaVu Sans")) || width > 86 - 12) {
        QTextStream(stderr) << "drawicons: '" << text << "' needs DejaVu Sans (got "
                            << info.family() << ", width " << width << ")\n";
        return false;
    }
    p.setFont(font);
    p.setPen(kWhite);
    p.drawText(QRectF(0, 0, 86, 21), Qt::AlignCenter, text);
    p.end();
    out = img;
    return true;
}

QImage onePixel()
{
    // RGB32 has no alpha channel, so this pixel is opaque white, unlike every other image here.
    QImage img(1, 1, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// ---- preview sheet ------------------------------------------------------------

QImage contactSheet(const std::vector<Image> &images)
{
    // One preview tile: the image it shows and the edge length it is scaled to, with 0 meaning
    // natural size.
    struct Cell
    {
        const Image *img;
        int size;
    };
    std::vector<Cell> cells;
    for (const Image &im : images) {
        if (im.displaySize)
            cells.push_back({&im, im.displaySize});
        else
            cells.push_back({&im, 0});
        // Extra tiles are added for known sizes other than the display size, so imgAppIcon yields
        // tiles at 64, 32 and 16 and imgNumbering at 32 and 16.
        if (im.name == QLatin1String("imgNumbering"))
            cells.push_back({&im, 16}); // inline button in a text field
        if (im.name == QLatin1String("imgAppIcon")) {
            cells.push_back({&im, 32});
            cells.push_back({&im, 16});
        }
    }

    const int sheetWidth = 1000, pad = 12, labelH = 14;
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(9);

    // Lay the cells out once to learn the band height.
    auto layout = [&](QPainter *p, int y0, const QColor &fg) {
        int x = pad, y = y0 + pad, rowH = 0;
        for (const Cell &c : cells) {
            const QSize sz = c.size ? QSize(c.size, c.size) : c.img->image.size();
            // Tiles are at least 84 pixels wide so the label under a small icon has room; a 16
            // pixel icon is centred in that width.
            const int cellW = std::max(sz.width(), 84);
            // Wraps when the next tile would pass 988, the right margin; a row's height is the
            // tallest image in it plus the label strip and padding.
            if (x + cellW > sheetWidth - pad) {
                x = pad;
                y += rowH + labelH + pad;
                rowH = 0;
            }
            if (p) {
                const QImage scaled = c.size ? c.img->image.scaled(sz, Qt::IgnoreAspectRatio,
                                                                   Qt::SmoothTransformation)
                                             : c.img->image;
                p->drawImage(x + (cellW - sz.width()) / 2, y, scaled);
                p->setPen(fg);
                p->setFont(label);
                p->drawText(QRect(x - 6, y + sz.height() + 1, cellW + 12, labelH),
                            Qt::AlignHCenter | Qt::AlignTop,
                            c.img->name.mid(3) +
                                (c.size ? QStringLiteral(" %1").arg(c.size) : QString()));
            }
            x += cellW + pad;
            rowH = std::max(rowH, sz.height());
        }
        // Returns the band's total height measured from y0, including the bottom padding.
        return y + rowH + labelH + pad - y0;
    };

    const int bandH = layout(nullptr, 0, {});
    // Two equal bands stacked vertically: the same tiles appear on the light background on top and
    // on the dark one below.
    QImage sheet(sheetWidth, 2 * bandH, QImage::Format_RGB32);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(0, 0, sheetWidth, bandH, QColor(0xF5, 0xF6, 0xF7));
    p.fillRect(0, bandH, sheetWidth, bandH, QColor(0x33, 0x33, 0x33));
    // Label greys differ per band so the text stays readable on both backgrounds.
    layout(&p, 0, QColor(0x80, 0x80, 0x80));
    layout(&p, bandH, QColor(0xA0, 0xA0, 0xA0));
    p.end();
    return sheet;
}

int usage()
{
    QTextStream(stderr) << "usage: drawicons <outdir> [--sheet FILE] [--zoom N]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // No display needed; fonts still come from fontconfig.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // mid(1) skips the program name; the output directory must come first and must not look like
    // an option.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1Char('-')))
        return usage();
    const QString outDir = args.first();
    QString sheetFile;
    int zoom = 1;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--sheet") && i + 1 < args.size())
            sheetFile = args[++i];
        else if (args[i] == QLatin1String("--zoom") && i + 1 < args.size())
            zoom = std::max(1, args[++i].toInt());
        else
            return usage();
    }

    QImage spende, donate;
    // Both buttons are built before any file is written, so a font problem exits with 1 and leaves
    // the output directory untouched.
    if (!donateButton(QStringLiteral("Spenden"), spende) ||
        !donateButton(QStringLiteral("Donate"), donate))
        return 1;

    // The order here is the order of the tiles on the preview sheet; the name becomes the file
    // name with ".png" appended.
    const std::vector<Image> images = {
        {QStringLiteral("imgOpenFolder"), openFolder(), 32},
        {QStringLiteral("imgSaveFile"), saveFile(), 32},
        {QStringLiteral("imgClearList"), clearList(), 32},
        {QStringLiteral("imgReload"), reload(), 32},
        {QStringLiteral("imgCancel"), cancel(), 32},
        {QStringLiteral("imgSearchInternet"), searchInternet(), 32},
        {QStringLiteral("imgPlay"), play(), 32},
        {QStringLiteral("imgStop"), stop(), 32},
        {QStringLiteral("imgPadlockClosed"), padlockClosed(), 32},
        {QStringLiteral("imgPadlockOpen"), padlockOpen(), 32},
        {QStringLiteral("imgHelp"), help(), 32},
        {QStringLiteral("imgDownload"), download(), 32},
        {QStringLiteral("imgNumbering"), numbering(), 32},
        {QStringLiteral("imgEditBtn"), editButton(), 22},
        {QStringLiteral("imgPlus"), plus(), 22},
        {QStringLiteral("imgMinus"), minus(), 22},
        {QStringLiteral("imgMsgWarning"), msgWarning(), 32},
        {QStringLiteral("imgError"), error(), 50},
        {QStringLiteral("imgAppIcon"), appIcon(), 64},
        {QStringLiteral("imgFolders"), folders(), 35},
        {QStringLiteral("imgDropIcon"), dropIcon(), 0},
        {QStringLiteral("imgSpende"), spende, 0},
        {QStringLiteral("imgSpende_en"), donate, 0},
        {QStringLiteral("img1Pixel"), onePixel(), 0},
    };

    if (!QDir().mkpath(outDir)) {
        QTextStream(stderr) << "drawicons: cannot create " << outDir << "\n";
        return 1;
    }
    // Stops at the first file that cannot be written, so earlier files may already have been
    // saved.
    for (const Image &im : images) {
        const QString path = QDir(outDir).filePath(im.name + QStringLiteral(".png"));
        if (!im.image.save(path, "PNG")) {
            QTextStream(stderr) << "drawicons: cannot write " << path << "\n";
            return 1;
        }
    }

    if (!sheetFile.isEmpty()) {
        QImage sheet = contactSheet(images);
        if (zoom > 1)
            sheet =
                sheet.scaled(sheet.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!sheet.save(sheetFile, "PNG")) {
            QTextStream(stderr) << "drawicons: cannot write " << sheetFile << "\n";
            return 1;
        }
    }
    return 0;
}
