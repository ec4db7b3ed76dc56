/*
 * Builds and fills the read-only tag view. The constructor creates the EdgeLayout first and then
 * lets CreateControls place every caption, value label, the cover canvas and the Close button at
 * design coordinates. addValue records each value label in m_values, which is how resetValues
 * clears all of them at once. LoadMp3File reads the file through TagLib and computes every row
 * text before touching a label. It then fits the layout, measures the room left on the screen,
 * sets each value cut to that room, and fits and repositions the window. The cover canvas paints
 * CoverImage through coverRect.
 */
#include "viewers/windowtags.h"

#include "foundation/stringutils.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "widgets/canvas.h"
#include "widgets/controlextensions.h"
#include "widgets/edgelayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// The size that all layout rectangles below are given in; it is also the window's minimum size.
constexpr QSize kDesignSize(380, 540);
const QColor kCanvasBackground(0xE6, 0xE6, 0xE6);
const QColor kNoImageText(0x7F, 0x7F, 0x7F);
const QColor kSeparator(0xC6, 0xCC, 0xD0);

constexpr Qt::Edges kTagValueLocks = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;
constexpr Qt::Edges kFileValueLocks = Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kFileCaptionLocks = Qt::LeftEdge | Qt::BottomEdge;

// One value of the view: its text and whether its tooltip repeats it.
struct RowValue
{
    QLabel *label;
    QString text;
    bool withTooltip;
};

// Cuts a single-line label's text with an ellipsis where it would need more than the width.
void cutToWidth(QLabel *label, int width)
{
    // elidedText always starts from the whole text, so each pass recuts the original rather than
    // an already-cut text.
    const QString whole = label->text();
    const QFontMetrics metrics = label->fontMetrics();
    // The label's size hint holds a little more than the text's advance (margins, bearings).
    int allowed = width;
    // Each pass shrinks the allowed advance by the remaining overshoot, at least 1. Example: width
    // 200, hint 230, elided to 200 gives hint 205, so allowed becomes 195 and the loop runs again.
    // Reaching 0 ends the loop even if the label is still too wide.
    while (label->sizeHint().width() > width && allowed > 0) {
        label->setText(metrics.elidedText(whole, Qt::ElideRight, allowed));
        allowed -= std::max(1, label->sizeHint().width() - width);
    }
}

// Cuts a wrapped label's text to its longest beginning that needs no more than the height.
void cutToHeight(QLabel *label, int width, int height)
{
    // The whole text is tested once first; a text that already fits is left untouched.
    const QString whole = label->text();
    if (label->heightForWidth(width) <= height)
        return;
    // Binary search on the kept length: fits is a length known to fit (0 assumed), over one known
    // not to. Example: 100 characters, 50 fits, 75 does not, and so on until the two differ by 1.
    qsizetype fits = 0;
    qsizetype over = whole.size();
    while (over - fits > 1) {
        const qsizetype middle = (fits + over) / 2;
        label->setText(ControlExtensions::cutValue(whole, middle));
        (label->heightForWidth(width) <= height ? fits : over) = middle;
    }
    // The last probe may have been a length that did not fit, so the found length is set again.
    label->setText(ControlExtensions::cutValue(whole, fits));
}

} // namespace

WindowTags::WindowTags(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowTags"));
    setWindowTitle(QStringLiteral("ID3 Tags"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    // Created before CreateControls because every control is added to it.
    m_layout = new EdgeLayout(this, kDesignSize);
    setMinimumSize(kDesignSize);
    setMaximumSize(32000, 4300);
    CreateControls();
}

void WindowTags::CreateControls()
{
    btnClose = new QPushButton(btnClose_Caption(), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    // Its design x of 140 is the centre of the 380 design width, which Event_Resizing keeps when
    // the window resizes.
    m_layout->add(btnClose, QRect(140, 501, 99, 20), kFileCaptionLocks);
    connect(btnClose, &QPushButton::clicked, this, &WindowTags::btnClose_Action);

    auto *cover = new Canvas(this);
    cover->setFocusPolicy(Qt::NoFocus);
    // Captures the canvas so each paint uses the canvas's current size, not the design size.
    cover->Paint = [this, cover](QPainter &g, const QRegion &) {
        canvasCoverImg_Paint(&g, cover->size());
    };
    canvasCoverImg = cover;
    canvasCoverImg->setObjectName(QStringLiteral("canvasCoverImg"));
    m_layout->add(canvasCoverImg, QRect(236, 371, 118, 118), Qt::RightEdge | Qt::BottomEdge);

    const Qt::Edges tagCaption = EdgeLayout::LeftTop;
    // Tag rows share a value column at x 121, 249 wide and 22 high; only top, caption and tooltip
    // differ.
    const auto tagRow = [&](int top, bool wide, const char *caption, const char *tooltip) {
        addCaption(top, wide, QString::fromUtf8(caption), QString::fromUtf8(tooltip), tagCaption);
        return addValue(QRect(121, top, 249, 22), kTagValueLocks);
    };
    lbTitle = tagRow(10, false, "Title:", "ID3v2 Tag = TIT2");
    lbAlbum = tagRow(32, false, "Album:", "ID3v2 Tag = TALB");
    lbArtist = tagRow(57, false, "Artist:", "ID3v2 Tag = TPE1");
    lbAlbumArtist = tagRow(80, true, "Album Artist:", "ID3v2 Tag = TPE2");
    lbComposer = tagRow(103, false, "Composer:", "ID3v2 Tag = TCOM");
    lbConductor = tagRow(125, false, "Conductor:", "ID3v2 Tag = TPE3");
    lbCopyRight = tagRow(149, false, "Copyright:", "ID3v2 Tag = TCOP");
    lbGenre = tagRow(173, false, "Genre:", "");
    lbYear = tagRow(196, false, "Year:", "ID3v2 Tag = TYER");
    lbTrack = tagRow(219, false, "Track Nr.:", "ID3v2 Tag = TRCK");
    lbPublisher = tagRow(242, false, "Publisher:", "ID3v2 Tag = TPUB");
    lbPerfromer = tagRow(264, false, "Performer", "ID3v2 Tag = TPE1");
    // The Comment caption sits 4 points above its value, which is 55 high and wraps, so setValue
    // cuts it by height rather than width.
    addCaption(286, false, QStringLiteral("Comment:"), QString(), tagCaption);
    lbComment = addValue(QRect(121, 290, 249, 55), EdgeLayout::AllEdges);
    lbComment->setWordWrap(true);
    lbComment->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // File rows lock captions to the bottom, so this block follows the bottom edge when the window
    // grows. lbLength is 113 wide and takes the caption locks.
    const auto fileRow = [&](int top, bool wide, const char *caption, int width, Qt::Edges locks) {
        addCaption(top, wide, QString::fromUtf8(caption), QString(), kFileCaptionLocks);
        return addValue(QRect(121, top, width, 20), locks);
    };
    lbSize = fileRow(366, false, "Size (byte):", 103, kFileValueLocks);
    lbModified = fileRow(389, false, "Modified", 103, kFileValueLocks);
    lbSampleRate = fileRow(412, true, "Sample Rate:", 103, kFileValueLocks);
    lbBitRate = fileRow(436, false, "Bitrate:", 103, kFileValueLocks);
    lbLength = fileRow(460, true, "Length (m:s):", 113, kFileCaptionLocks);

    Rectangle1 = new QWidget(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setAutoFillBackground(true);
    QPalette line = Rectangle1->palette();
    line.setColor(QPalette::Window, kSeparator);
    Rectangle1->setPalette(line);
    // A 1-point line across the full design width, between the tag rows and the file rows.
    m_layout->add(Rectangle1, QRect(0, 348, 380, 1), kFileValueLocks);
}

QLabel *WindowTags::addCaption(int top, bool wide, const QString &text, const QString &tooltip,
                               Qt::Edges locks)
{
    auto *caption = new QLabel(text, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    caption->setToolTip(tooltip);
    // Wide captions start at x 8 and narrow ones at x 20; both end at x 109, so right-aligned
    // texts line up.
    m_layout->add(caption, wide ? QRect(8, top, 101, 20) : QRect(20, top, 89, 20), locks);
    return caption;
}

QLabel *WindowTags::addValue(const QRect &rect, Qt::Edges locks)
{
    // Starts as "-", the same text resetValues writes back.
    auto *value = new QLabel(QStringLiteral("-"), this);
    // Tag texts are data: markup in a tag is shown as written, never rendered.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::NoTextInteraction);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->add(value, rect, locks);
    m_values << value;
    return value;
}

// room is how far the window may still grow. A single-line label may use its design width plus
// room.width before it is cut, and a wrapped one its design height plus room.height.
void WindowTags::setValue(QLabel *label, const QString &value, bool withTooltip, QSize room)
{
    // A tag can hold megabytes: the label and its tooltip get what a screen can show of it.
    const QString shown = ControlExtensions::shownValue(value);
    label->setText(shown);
    const QRect design = m_layout->designRect(label);
    if (label->wordWrap())
        cutToHeight(label, design.width(), design.height() + room.height());
    else
        cutToWidth(label, design.width() + room.width());
    if (withTooltip)
        label->setToolTip(shown.isEmpty() ? QString() : Qt::convertFromPlainText(shown));
}

QSize WindowTags::roomOnScreen() const
{
    // A window not shown yet has no frame: it will get one like the window it is opened from.
    const QWidget *framed = isVisible() ? this : QApplication::activeWindow();
    // The frame is the difference between frame and client size. With neither a visible window nor
    // an active one, it is taken as zero.
    const QSize frame = framed ? framed->frameGeometry().size() - framed->size() : QSize(0, 0);
    // Example: available 1920×1040, frame 16×39, size 380×540 gives room 1524×461. Negatives are
    // clamped to zero.
    const QSize room = screen()->availableGeometry().size() - frame - size();
    return room.expandedTo(QSize(0, 0));
}

void WindowTags::moveOntoScreen()
{
    const QRect free = screen()->availableGeometry();
    QRect frame = frameGeometry();
    // Right and bottom are pulled in first and left and top last, so a frame larger than the free
    // area ends with its top-left corner on the screen.
    frame.moveRight(std::min(frame.right(), free.right()));
    frame.moveBottom(std::min(frame.bottom(), free.bottom()));
    frame.moveLeft(std::max(frame.left(), free.left()));
    frame.moveTop(std::max(frame.top(), free.top()));
    // Only moves when the position changed, which spares a needless move event.
    if (frame.topLeft() != frameGeometry().topLeft())
        move(frame.topLeft());
}

void WindowTags::resetValues()
{
    for (QLabel *value : std::as_const(m_values)) {
        value->setText(QStringLiteral("-"));
        value->setToolTip(QString());
    }
    CoverImage = QImage();
    canvasCoverImg->update();
}

void WindowTags::LoadMp3File(const QString &path)
{
    // A reader failure clears the view and rethrows, so the caller still sees the error.
    std::shared_ptr<AudioFile> file;
    try {
        TagLib reader;
        file = reader.ReadTags(path);
    } catch (...) {
        resetValues();
        throw;
    }
    // Visible is not set here, so a reset after a failed read does not make the track list follow
    // the selection.
    if (!file) {
        // Never the previous file's values under the newly selected track.
        resetValues();
        return;
    }
    // Everything is read first, so a failure cannot leave the rows half filled.
    const QFileInfo info(file->File);
    // The list order differs from the row order on screen; only the label matters, since every
    // text is fixed before any label changes.
    const QList<RowValue> rows = {
        {lbSize, QLocale().toString(info.size()), false},
        {lbModified, StringUtils::Format2(QStringLiteral("{0:dd.MM.yyyy}"), info.lastModified()),
         false},
        {lbSampleRate, StringUtils::Format2(QStringLiteral("{0} Hz"), file->SampleRateHz), false},
        {lbBitRate, StringUtils::Format2(QStringLiteral("{0} Kb/sec"), file->BitRateKbSec), false},
        {lbLength, file->LengthTime(), false},
        {lbTitle, file->Title(), true},
        {lbAlbum, file->Album, true},
        {lbAlbumArtist, file->AlbumArtist, true},
        {lbArtist, file->Artist, true},
        {lbYear, QString::number(file->Year), false},
        {lbConductor, file->Conductor, true},
        {lbGenre, file->Genre, false},
        {lbTrack, QString::number(file->Track), false},
        {lbComposer, file->Composer, true},
        {lbComment, file->Comment, true},
        {lbCopyRight, file->CopyRight, true},
        {lbPublisher, file->Publisher, true},
        {lbPerfromer, file->Narrator, true},
    };
    // Read with the texts, before any label or the layout changes.
    const QImage cover = file->FirstCoverImage();
    // What grew before (the captions at the user's font, earlier values) first, so that the
    // room left on the screen is known.
    m_layout->fitTexts();
    const QSize room = roomOnScreen();
    for (const RowValue &row : rows)
        setValue(row.label, row.text, row.withTooltip, room);
    // A value wider than its row widens the window rather than being cut, as far as the screen
    // has room; a grown window that is shown moves back onto the screen.
    m_layout->fitTexts();
    if (isVisible())
        moveOntoScreen();
    CoverImage = cover;
    canvasCoverImg->update();
    // Set only after a successful read; closeEvent clears it again.
    Visible = true;
}

std::optional<QRectF> WindowTags::coverRect(QSizeF canvas, QSize picture)
{
    // No picture, an undecodable one, or the placeholder that saving writes without a cover.
    if (picture.width() <= 1 || picture.height() <= 0)
        return std::nullopt;
    const double gw = canvas.width();
    const double gh = canvas.height();
    const qint64 pw = picture.width();
    const qint64 ph = picture.height();
    double w = pw;
    double h = ph;
    // Only a picture larger than the canvas in either direction is shrunk; a smaller one keeps its
    // pixel size. Example: canvas 118×118, picture 300×200 gives w 118, h trunc(78.67) = 78, rect
    // (0, 20, 118, 78). A 100×50 picture gives (9, 34, 100, 50).
    if (pw > gw || ph > gh) {
        // A square picture takes the else branch and is fitted by height.
        if (ph < pw) {
            w = gw;
            h = std::trunc(gw * ph / pw);
        } else {
            h = gh;
            w = std::trunc(gh * pw / ph);
        }
    }
    return QRectF(gw * 0.5 - w * 0.5, gh * 0.5 - h * 0.5, w, h);
}

void WindowTags::canvasCoverImg_Paint(QPainter *g, QSizeF canvas)
{
    g->fillRect(QRectF(QPointF(0, 0), canvas), kCanvasBackground);
    const std::optional<QRectF> target = coverRect(canvas, CoverImage.size());
    if (!target) {
        const QString text = QStringLiteral("No Image");
        const QFontMetricsF metrics(g->font());
        const double w = std::trunc(metrics.horizontalAdvance(text));
        g->setPen(kNoImageText);
        // Centred horizontally by the text's advance. The baseline sits half the point size below
        // the middle, which roughly centres the text vertically.
        g->drawText(
            QPointF((canvas.width() - w) * 0.5, (canvas.height() + g->font().pointSizeF()) * 0.5),
            text);
        return;
    }
    // Smooth filtering matters when the picture is scaled down into the target rectangle.
    g->setRenderHint(QPainter::SmoothPixmapTransform);
    g->drawImage(*target, CoverImage, QRectF(CoverImage.rect()));
}

void WindowTags::resizeEvent(QResizeEvent *event)
{
    WindowBase::resizeEvent(event);
    Event_Resizing();
}

void WindowTags::Event_Resizing()
{
    const QRect current = btnClose->geometry();
    // Recentres the Close button on every resize. Example: width 380 minus button width 99 gives x
    // 140.
    m_layout->place(btnClose, QRect(int((width() - current.width()) * 0.5), current.top(),
                                    current.width(), current.height()));
}

void WindowTags::btnClose_Action()
{
    close();
}

void WindowTags::closeEvent(QCloseEvent *event)
{
    WindowBase::closeEvent(event);
    // Visible is cleared only for an accepted close, so the track list stops following the
    // selection.
    if (event->isAccepted())
        Visible = false;
}
