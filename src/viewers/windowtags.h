#pragma once

#include "foundation/texts.h"
#include "widgets/windowbase.h"

#include <QImage>
#include <QRectF>

#include <optional>

class EdgeLayout;
class QLabel;
class QPainter;
class QPushButton;

// The read-only view of the tags of one MP3 file, read anew from the file through its own tag
// reader, so it shows what is stored, not the track list's unsaved edits. Visible is the view's
// own flag: true once a file has been loaded into it, false again when the user closes it; the
// track list follows the selection only while it is true.
// A value wider than its row widens the window, as far as the free part of the screen holds;
// beyond that it is cut with an ellipsis, so that the window and its Close button stay on it.
class WindowTags : public WindowBase
{
    Q_OBJECT

public:
    CORVELLA_TEXT(WindowTags, btnClose_Caption, "Close")

    explicit WindowTags(QWidget *parent = nullptr);

    bool Visible = false;
    // The cover the canvas paints; null for none.
    QImage CoverImage;

    // Fills the view from the file (it does not show the window). A file that cannot be read
    // resets every value to "-" and the cover to none.
    void LoadMp3File(const QString &path);

    // Where a picture of that pixel size is drawn on the cover canvas: at its own size when it
    // fits, else shrunk with its aspect kept; centred. Nothing for no picture or the 1-pixel-wide
    // placeholder ("No Image" is drawn then).
    static std::optional<QRectF> coverRect(QSizeF canvas, QSize picture);

    // The value labels, top to bottom.
    QLabel *lbTitle = nullptr;
    QLabel *lbAlbum = nullptr;
    QLabel *lbArtist = nullptr;
    QLabel *lbAlbumArtist = nullptr;
    QLabel *lbComposer = nullptr;
    QLabel *lbConductor = nullptr;
    QLabel *lbCopyRight = nullptr;
    QLabel *lbGenre = nullptr;
    QLabel *lbYear = nullptr;
    QLabel *lbTrack = nullptr;
    QLabel *lbPublisher = nullptr;
    QLabel *lbPerfromer = nullptr;
    QLabel *lbComment = nullptr;
    QLabel *lbSize = nullptr;
    QLabel *lbModified = nullptr;
    QLabel *lbSampleRate = nullptr;
    QLabel *lbBitRate = nullptr;
    QLabel *lbLength = nullptr;

    QWidget *canvasCoverImg = nullptr;
    QWidget *Rectangle1 = nullptr;
    QPushButton *btnClose = nullptr;

    void canvasCoverImg_Paint(QPainter *g, QSizeF canvas);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateControls();
    QLabel *addCaption(int top, bool wide, const QString &text, const QString &tooltip,
                       Qt::Edges locks);
    QLabel *addValue(const QRect &rect, Qt::Edges locks);
    void setValue(QLabel *label, const QString &value, bool withTooltip, QSize room);
    // How much the window can still grow and stay within the free part of its screen.
    QSize roomOnScreen() const;
    void moveOntoScreen();
    void resetValues();
    void btnClose_Action();
    void Event_Resizing();

    QList<QLabel *> m_values;
    EdgeLayout *m_layout = nullptr;
};
