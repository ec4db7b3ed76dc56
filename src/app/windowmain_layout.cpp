// The main window's layout: its own settings, its 34 controls and the wiring of their events.

#include "app/mainmenubar.h"
#include "app/toolbarmain.h"
#include "app/windowmain.h"
#include "foundation/appimages.h"
#include "foundation/colors.h"
#include "foundation/workerthread.h"
#include "model/picturecache.h"
#include "widgets/buttontextfield.h"
#include "widgets/canvas.h"
#include "widgets/dropherepanel.h"
#include "widgets/edgelayout.h"
#include "widgets/filedrop.h"
#include "widgets/flatbutton.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"
#include "widgets/mytextarea.h"
#include "widgets/picklistcombobox.h"
#include "widgets/rectanglecontrol.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <limits>

namespace {

// Builds the main window's controls and connects their events to the window's handlers. Layout
// must run first: it makes the content widget and the EdgeLayout that every top-level control is
// added to, each with a frame in the coordinates of kDesignSize. CreateControls then makes the
// controls in a fixed order. The edit panel gets its own EdgeLayout, and the later steps put their
// labels and fields into it. The last step sets the tab order. Each list, canvas or toolbar
// callback is a lambda that passes the sending control to a handler named after it. setIconColors
// and padlockIcon redraw the grey icons in the current text colour.
constexpr QSize kDesignSize(850, 500);
// Design size of the edit panel; its children's frames are given in this panel's own coordinates,
// not the window's.
constexpr QSize kEditAreaDesignSize(852, 315);
// Size in points of the numbering icon drawn inside a text field's button; atPoints uses it to set
// the image's pixel ratio.
constexpr int kInlineIconPoints = 16;
// Edge sets passed to EdgeLayout::add, named by their letters: L left, T top, R right, B bottom.
constexpr Qt::Edges kLT = Qt::LeftEdge | Qt::TopEdge;
constexpr Qt::Edges kLTR = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;
constexpr Qt::Edges kTR = Qt::TopEdge | Qt::RightEdge;
constexpr Qt::Edges kRB = Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kLRB = Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;

// Help tags break their lines with CR; tooltips with LF.
QString tooltipOf(const QString &helpTag)
{
    // A CRLF pair is replaced before a lone CR, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    QString text = helpTag;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Only the WindowText role changes, which is the one a QLabel draws its text with; the other
// palette roles stay as the widget had them.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Reports the key releases of a control to a handler, with the key's text.
class KeyUpFilter : public QObject
{
public:
    // The filter is parented to the watched control, so it is deleted together with that control.
    KeyUpFilter(std::function<void(const QString &)> handler, QObject *parent)
        : QObject(parent)
        , m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only releases that are not auto-repeats reach the handler, so holding a key down reports
        // one release rather than one per repeat.
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat())
                m_handler(key->text());
        }
        // The base filter returns false, so the event still goes on to the control and the release
        // is observed, not consumed.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QString &)> m_handler;
};

// The picture declared for its size in points: the images are drawn for high-density screens.
QImage atPoints(const QImage &picture, int points)
{
    // A 32-pixel-wide picture declared at 16 points gets a ratio of 2 and is laid out 16 points
    // wide. A null picture, or a points value of zero or less, comes back unchanged, which also
    // avoids dividing by zero.
    QImage declared = picture;
    if (!declared.isNull() && points > 0)
        declared.setDevicePixelRatio(qreal(declared.width()) / points);
    return declared;
}

QFrame *separatorLine(const QString &name, QWidget *parent)
{
    // A sunken horizontal line that never takes the focus, so tabbing skips it.
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFocusPolicy(Qt::NoFocus);
    return line;
}

} // namespace

// Must run before CreateControls, which adds every control to m_content and m_layout.
void WindowMain::Layout()
{
    setMenuBar(MainMenuBar::instance());
    setWindowTitle(QStringLiteral("Corvella"));
    // A document window with close, minimise and zoom buttons, and no full-screen button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setUnifiedTitleAndToolBarOnMac(true);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("ContentArea"));
    setCentralWidget(m_content);
    // The EdgeLayout places the content's children by frames given in the 850 by 500 design space.
    m_layout = new EdgeLayout(m_content, kDesignSize);
    // Below 680 by 480 the content area stops shrinking, however the window is resized.
    m_content->setMinimumSize(680, 480);
    m_content->setMaximumSize(32000, 32000);
    menuBar()->setVisible(true);
}

// The order matters. The edit panel and its layout must exist before its labels and fields are
// made. createComboBoxes wires tbNarrator, tbGenre and tbPublisher, which createTextFields makes.
// setFocusOrder needs every field it orders, so it runs last.
void WindowMain::CreateControls()
{
    createTrackList();
    createToolbar();
    createStatusLabels();
    createEditArea();
    createEditLabels();
    createCommentButton();
    createTextFields();
    createComboBoxes();
    createFooter();
    createTimerOverlayAndThread();
    setFocusOrder();
}

void WindowMain::createTrackList()
{
    // Takes the bottom band of the design space, 160 high from y 318, below the 315-high edit
    // panel.
    listAudioFiles = new ListBox(m_content);
    listAudioFiles->setObjectName(QStringLiteral("listAudioFiles"));
    listAudioFiles->setToolTip(tooltipOf(listAudioFiles_HelpTag()));
    m_layout->add(listAudioFiles, QRect(0, 318, 850, 160), EdgeLayout::AllEdges);
    ListBox *list = listAudioFiles;
    list->CellBackgroundPaint = [this, list](QPainter &g, const QStyleOptionViewItem &cell, int row,
                                             int column) {
        return listAudioFiles_CellBackgroundPaint(list, g, cell, row, column);
    };
    // Files dropped on the list are ignored while a long operation runs.
    FileDrop::setDropHandler(list, [this, list](const QMimeData *obj, Qt::DropAction action) {
        if (!isBusy())
            listAudioFiles_DropObject(list, obj, action);
    });
    connect(list, &ListBox::Change, this, [this, list] { listAudioFiles_Change(list); });
    // The book follows the rows; its changes show in them.
    const QAbstractItemModel *rows = list->model();
    // Only insertions at the top level are followed row by row. Inserting rows 3 to 5 at the root
    // calls tracksFollowRows(3, 5), while rows inserted under another row are skipped here.
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                if (!parent.isValid())
                    tracksFollowRows(first, last);
            });
    // Removals, moves, layout changes and resets can shift any row's index, so these re-follow
    // every row rather than a range.
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &WindowMain::tracksFollowAllRows);
    connect(rows, &QAbstractItemModel::rowsMoved, this, &WindowMain::tracksFollowAllRows);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &WindowMain::tracksFollowAllRows);
    connect(rows, &QAbstractItemModel::modelReset, this, &WindowMain::tracksFollowAllRows);
    connect(&m_book, &Book::trackChanged, this, &WindowMain::bookTrackChanged);
    list->CompareRows = [this, list](int row1, int row2, int column, int &result) {
        return listAudioFiles_CompareRows(list, row1, row2, column, result);
    };
    // A cover's thumbnail was decoded on a worker: the rows in view paint it.
    connect(PictureCache::notifier(), &PictureCache::Notifier::thumbnailDecoded, list->viewport(),
            qOverload<>(&QWidget::update));
    list->ConstructContextualMenu = [this, list](QMenu *base, int x, int y) {
        return listAudioFiles_ConstructContextualMenu(list, base, x, y);
    };
    list->ContextualMenuAction = [this, list](QAction *hitItem) {
        return listAudioFiles_ContextualMenuAction(list, hitItem);
    };
    list->CellTextPaint = [this, list](QPainter &g, const QStyleOptionViewItem &cell, int row,
                                       int column, int x, int y) {
        return listAudioFiles_CellTextPaint(list, g, cell, row, column, x, y);
    };
    connect(list, &ListBox::DoubleClick, this, [this, list] { listAudioFiles_DoubleClick(list); });
    list->KeyDown = [this, list](QKeyEvent *key) { return listAudioFiles_KeyDown(list, key); };
    list->DragOverRow = [this, list](int x, int y, const QMimeData *obj, Qt::DropAction action,
                                     int &row, int &parentRow, int &location) {
        return listAudioFiles_DragOverRow(list, x, y, obj, action, row, parentRow, location);
    };
    list->DragRow = [this, list](int row) { return listAudioFiles_DragRow(list, row); };
}

void WindowMain::createToolbar()
{
    // The toolbar belongs to the window's top toolbar area, not to the content's EdgeLayout.
    ToolbarMain1 = new ToolbarMain(this);
    addToolBar(Qt::TopToolBarArea, ToolbarMain1);
    ToolbarMain1->setEnabled(true);
    connect(ToolbarMain1, &ToolbarMain::Action, this,
            [this](QAction *item) { ToolbarMain1_Action(ToolbarMain1, item); });
    connect(ToolbarMain1, &ToolbarMain::DropDownMenuAction, this,
            [this](QAction *item, QAction *entry) {
                ToolbarMain1_DropDownMenuAction(ToolbarMain1, item, entry);
            });
}

QLabel *WindowMain::createStatusLabel(const QString &name, const QString &helpTag,
                                      const QRect &frame)
{
    // Status labels sit in the content area, not the edit panel, and are locked to its right and
    // bottom edges by kRB.
    auto *label = new QLabel(m_content);
    label->setObjectName(name);
    label->setToolTip(tooltipOf(helpTag));
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // Plain text keeps a value such as a tag string from being read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, QColor(0x073F80));
    m_layout->add(label, frame, kRB);
    return label;
}

void WindowMain::createStatusLabels()
{
    lbBitrate = createStatusLabel(QStringLiteral("lbBitrate"), lbBitrate_HelpTag(),
                                  QRect(665, 479, 90, 20));
    // "-" stands in until a file's values are shown.
    lbBitrate->setText(QStringLiteral("-"));
    lbSampleRate = createStatusLabel(QStringLiteral("lbSampleRate"), lbSampleRate_HelpTag(),
                                     QRect(755, 479, 90, 20));
    lbSampleRate->setText(QStringLiteral("-"));
}

void WindowMain::createEditArea()
{
    // The grey rectangle with no border is the parent of every edit control. m_editLayout
    // positions those controls within it, in the 852 by 315 design space.
    rectEditArea = new RectangleControl(m_content);
    rectEditArea->setObjectName(QStringLiteral("rectEditArea"));
    rectEditArea->SetFillColor(QColor(0xE8E8E8));
    rectEditArea->BorderThickness = 0;
    m_layout->add(rectEditArea, QRect(0, 0, 852, 315), kLTR);
    m_editLayout = new EdgeLayout(rectEditArea, kEditAreaDesignSize);

    canvasCoverImg = new Canvas(rectEditArea);
    canvasCoverImg->setObjectName(QStringLiteral("canvasCoverImg"));
    canvasCoverImg->setToolTip(tooltipOf(canvasCoverImg_HelpTag()));
    canvasCoverImg->setFocusPolicy(Qt::NoFocus);
    m_editLayout->add(canvasCoverImg, QRect(625, 30, 170, 170), kTR);
    Canvas *canvas = canvasCoverImg;
    canvas->Paint = [this, canvas](QPainter &g, const QRegion &areas) {
        canvasCoverImg_Paint(canvas, g, areas);
    };
    // Unlike the track list's handler, this one does not test isBusy before passing the drop on.
    FileDrop::setDropHandler(canvas, [this, canvas](const QMimeData *obj, Qt::DropAction action) {
        canvasCoverImg_DropObject(canvas, obj, action);
    });
    canvas->ConstructContextualMenu = [this, canvas](QMenu *base, int x, int y) {
        return canvasCoverImg_ConstructContextualMenu(canvas, base, x, y);
    };
    canvas->ContextualMenuAction = [this, canvas](QAction *hitItem) {
        return canvasCoverImg_ContextualMenuAction(canvas, hitItem);
    };
    connect(canvas, &Canvas::DoubleClick, this,
            [this, canvas](int x, int y) { canvasCoverImg_DoubleClick(canvas, x, y); });
}

QLabel *WindowMain::createFieldLabel(const QString &name, const QString &text, const QRect &frame,
                                     Qt::Edges locks)
{
    // Field labels are children of the edit panel, so their frames are in its coordinates.
    auto *label = new QLabel(text, rectEditArea);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setTextFormat(Qt::PlainText);
    // With no focus policy, tabbing passes over the labels.
    label->setFocusPolicy(Qt::NoFocus);
    // The same grey in both appearances.
    setTextColor(label, QColor(0x737373));
    m_editLayout->add(label, frame, locks);
    return label;
}

void WindowMain::createEditLabels()
{
    lbGenre = createFieldLabel(QStringLiteral("lbGenre"), QStringLiteral("Genre"),
                               QRect(383, 8, 83, 23), kTR);
    lbTrack = createFieldLabel(QStringLiteral("lbTrack"), QStringLiteral("Track"),
                               QRect(383, 58, 56, 23), kTR);
    lbYear = createFieldLabel(QStringLiteral("lbYear"), lbYear_Text(), QRect(494, 59, 43, 23), kTR);
    lbComment = createFieldLabel(QStringLiteral("lbComment"), lbComment_Text(),
                                 QRect(40, 208, 92, 23), kLT);
    lbNarrator = createFieldLabel(QStringLiteral("lbNarrator"), lbNarrator_Text(),
                                  QRect(40, 158, 83, 23), kLT);
    lbPublisher = createFieldLabel(QStringLiteral("lbPublisher"), lbPublisher_Text(),
                                   QRect(383, 108, 76, 23), kTR);
    lbReading = createFieldLabel(QStringLiteral("lbReading"), lbReading_Text(),
                                 QRect(383, 157, 83, 23), kTR);
}

void WindowMain::createCommentButton()
{
    // The button sits right of the comment area: the area ends at x 799 and the button starts at x
    // 800.
    btnEditComment = new FlatButton(rectEditArea);
    btnEditComment->setObjectName(QStringLiteral("btnEditComment"));
    btnEditComment->SetImage(AppImages::imgEditBtn());
    // The icon is drawn for two-times displays; fitting it keeps it whole in the 22-point button.
    btnEditComment->SetDisplayStyle(1);
    btnEditComment->SetMouseOverColor(QColor(0xC0C0C0));
    btnEditComment->setFocusPolicy(Qt::StrongFocus);
    // Starts disabled; nothing here enables it.
    btnEditComment->setEnabled(false);
    m_editLayout->add(btnEditComment, QRect(800, 230, 22, 22), kTR);
    // The lambda reads btnEditComment when it fires and passes it to the handler.
    connect(btnEditComment, &FlatButton::Action, this,
            [this] { btnEditComment_Action(btnEditComment); });
    // The title and album labels are made here, after the comment button, rather than with the
    // other field labels.
    lbTitle =
        createFieldLabel(QStringLiteral("lbTitle"), lbTitle_Text(), QRect(40, 58, 97, 23), kLT);
    lbAlbum =
        createFieldLabel(QStringLiteral("lbAlbum"), lbAlbum_Text(), QRect(40, 8, 97, 23), kLT);
}

ButtonTextField *WindowMain::createTextField(const QString &name, const QRect &frame,
                                             Qt::Edges locks)
{
    // Every text field starts editable, empty and with its button hidden; callers then turn on the
    // button or read-only mode where a field needs it.
    auto *field = new ButtonTextField(rectEditArea);
    field->setObjectName(name);
    field->SetShowButton(false);
    field->SetReadOnly(false);
    field->SetAllText(QString());
    field->SetTextSize(0);
    field->SetBackColor(QColor(Qt::black));
    field->SetBorderColor(QColor(0xB3B3B3));
    m_editLayout->add(field, frame, locks);
    return field;
}

PicklistComboBox *WindowMain::createPicklistField(const QString &name, const QRect &frame,
                                                  Qt::Edges locks)
{
    auto *box = new PicklistComboBox(rectEditArea);
    box->setObjectName(name);
    // The picklist starts with no items and an empty edit text.
    box->clear();
    box->setEditText(QString());
    // Removes the focus ring macOS would otherwise draw around the box.
    box->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_editLayout->add(box, frame, locks);
    return box;
}

void WindowMain::createTextFields()
{
    tbAlbum = createTextField(QStringLiteral("tbAlbum"), QRect(40, 30, 283, 22), kLTR);
    tbTitle = createTextField(QStringLiteral("tbTitle"), QRect(40, 80, 283, 22), kLTR);
    // The same numbering icon, scaled to kInlineIconPoints, is used for both the title and the
    // track field's buttons.
    tbTitle->SetButtonIcon(atPoints(AppImages::imgNumbering(), kInlineIconPoints));
    tbTitle->SetShowButton(true);
    tbNarrator = createPicklistField(QStringLiteral("tbNarrator"), QRect(40, 180, 283, 22), kLTR);
    // The comment field is a multi-line text area, not a ButtonTextField, so it is configured here
    // instead of through createTextField.
    tbComment = new MyTextArea(rectEditArea);
    tbComment->setObjectName(QStringLiteral("tbComment"));
    tbComment->SetBackColor(QColor(0xFFFFFF));
    tbComment->SetBorderColor(QColor(0xB3B3B3));
    m_editLayout->add(tbComment, QRect(40, 230, 759, 72), kLTR);
    tbGenre = createPicklistField(QStringLiteral("tbGenre"), QRect(383, 30, 191, 20), kTR);
    tbTrack = createTextField(QStringLiteral("tbTrack"), QRect(383, 80, 65, 22), kTR);
    // The track field is read-only, so its value changes only through its button's handler or
    // through code.
    tbTrack->SetReadOnly(true);
    tbTrack->SetButtonIcon(atPoints(AppImages::imgNumbering(), kInlineIconPoints));
    tbTrack->SetShowButton(true);
    tbTrack->setToolTip(tooltipOf(tbTrack_HelpTag()));
    tbYear = createTextField(QStringLiteral("tbYear"), QRect(494, 80, 62, 22), kTR);
    tbPublisher = createPicklistField(QStringLiteral("tbPublisher"), QRect(383, 130, 191, 22), kTR);
    // Wiring comes last because the connections read every field pointer made above.
    wireTextFields();
}

void WindowMain::wireTextFields()
{
    // Not every field gets every event. tbYear forwards only key presses, tbTrack only button
    // clicks, and only tbAlbum and tbComment forward ApplyToAll.
    connect(tbAlbum, &ButtonTextField::LostFocus, this, [this] { tbAlbum_LostFocus(tbAlbum); });
    connect(tbAlbum, &ButtonTextField::KeyPressed, this,
            [this](const QString &key) { tbAlbum_KeyPressed(tbAlbum, key); });
    connect(tbAlbum, &ButtonTextField::ApplyToAll, this,
            [this](const QString &value) { tbAlbum_ApplyToAll(tbAlbum, value); });
    connect(tbTitle, &ButtonTextField::LostFocus, this, [this] { tbTitle_LostFocus(tbTitle); });
    connect(tbTitle, &ButtonTextField::ButtonClicked, this,
            [this] { tbTitle_ButtonClicked(tbTitle); });
    connect(tbTitle, &ButtonTextField::KeyPressed, this,
            [this](const QString &key) { tbTitle_KeyPressed(tbTitle, key); });
    connect(tbComment, &MyTextArea::TextChange, this, [this] { tbComment_TextChange(tbComment); });
    connect(tbComment, &MyTextArea::LostFocus, this, [this] { tbComment_LostFocus(tbComment); });
    connect(tbComment, &MyTextArea::ApplyToAll, this,
            [this](const QString &value) { tbComment_ApplyToAll(tbComment, value); });
    connect(tbTrack, &ButtonTextField::ButtonClicked, this,
            [this] { tbTrack_ButtonClicked(tbTrack); });
    connect(tbYear, &ButtonTextField::KeyPressed, this,
            [this](const QString &key) { tbYear_KeyPressed(tbYear, key); });
}

void WindowMain::createComboBoxes()
{
    // The reading field is a plain editable QComboBox, not a PicklistComboBox, with a fixed choice
    // list.
    tbReading = new QComboBox(rectEditArea);
    tbReading->setObjectName(QStringLiteral("tbReading"));
    tbReading->setEditable(true);
    // Its value has the bound of every field (kLongestEditableValue), not the line's own limit,
    // which would show a shorter value cut and let an edit save the cut.
    tbReading->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    // NoInsert keeps a typed value from being added to the list as a new item.
    tbReading->setInsertPolicy(QComboBox::NoInsert);
    // The empty first item lets "no value" be chosen, and index 0 selects it.
    tbReading->addItems({QString(), QStringLiteral("ungekürzt"), QStringLiteral("gekürzt")});
    tbReading->setCurrentIndex(0);
    tbReading->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_editLayout->add(tbReading, QRect(383, 180, 191, 20), kTR);
    // A two-high line along the panel's top edge, parented to the panel, not the content area.
    SeparatorTopBorder = separatorLine(QStringLiteral("SeparatorTopBorder"), rectEditArea);
    m_editLayout->add(SeparatorTopBorder, QRect(0, 0, 850, 2), kLTR);
    lbArtist =
        createFieldLabel(QStringLiteral("lbArtist"), lbArtist_Text(), QRect(40, 108, 97, 23), kLT);
    // tbArtist is made here, before wireComboBoxes, which connects to it.
    tbArtist = createPicklistField(QStringLiteral("tbArtist"), QRect(40, 130, 283, 22), kLTR);
    wireComboBoxes();
}

// The filter is owned by the box, so each box can be wired more than once only at the cost of a
// second filter reporting the same release.
void WindowMain::wireComboKeyUp(QComboBox *box, std::function<void(const QString &)> handler)
{
    // An editable combo box keeps the focus itself and hands its keys on to its line edit.
    box->installEventFilter(new KeyUpFilter(std::move(handler), box));
}

void WindowMain::wireComboBoxes()
{
    // editTextChanged fires for typed edits and also when code sets the text, so the Change
    // handlers run for both.
    connect(tbNarrator, &QComboBox::editTextChanged, this,
            [this] { tbNarrator_Change(tbNarrator); });
    wireComboKeyUp(tbNarrator, [this](const QString &key) { tbNarrator_KeyUp(tbNarrator, key); });
    wireComboKeyUp(tbGenre, [this](const QString &key) { tbGenre_KeyUp(tbGenre, key); });
    connect(tbGenre, &QComboBox::editTextChanged, this, [this] { tbGenre_Change(tbGenre); });
    connect(tbPublisher, &QComboBox::editTextChanged, this,
            [this] { tbPublisher_Change(tbPublisher); });
    wireComboKeyUp(tbPublisher,
                   [this](const QString &key) { tbPublisher_KeyUp(tbPublisher, key); });
    connect(tbReading, &QComboBox::editTextChanged, this, [this] { tbReading_Change(tbReading); });
    wireComboKeyUp(tbReading, [this](const QString &key) { tbReading_KeyUp(tbReading, key); });
    wireComboKeyUp(tbArtist, [this](const QString &key) { tbArtist_KeyUp(tbArtist, key); });
    connect(tbArtist, &QComboBox::editTextChanged, this, [this] { tbArtist_Change(tbArtist); });
}

void WindowMain::createFooter()
{
    // The total-length label sits at x 585, just right of the footer, which ends at x 584.
    lbTotalLength = createStatusLabel(QStringLiteral("lbTotalLength"), lbTotalLength_HelpTag(),
                                      QRect(585, 479, 80, 20));
    lbTotalLength->setText(QStringLiteral("00:00:00"));
    // The footer shows the status text and a progress bar. It has a right border only, which
    // separates it from the labels to its right.
    FooterStatus = new FooterControl(m_content);
    FooterStatus->setObjectName(QStringLiteral("FooterStatus"));
    FooterStatus->TextColor = QColor(0x4C4C4C);
    FooterStatus->ProgressColor = QColor(0xA4CADD);
    FooterStatus->ErrorColor = QColor(0xF40000);
    FooterStatus->LeftBorder = false;
    FooterStatus->LeftBorderColor = QColor(0x5A5A5A);
    FooterStatus->RightBorder = true;
    FooterStatus->RightBorderColor = QColor(0xB3B3B3);
    FooterStatus->StatusAsError = false;
    FooterStatus->SetStatusText(kStatusWelcome);
    FooterStatus->SetProgressPercent(0);
    m_layout->add(FooterStatus, QRect(0, 479, 584, 22), kLRB);
    SeparatorToolbar = separatorLine(QStringLiteral("SeparatorToolbar"), m_content);
    // One unit high at y 478, directly above the footer row that starts at y 479.
    m_layout->add(SeparatorToolbar, QRect(0, 478, 850, 1), kLRB);
}

void WindowMain::createTimerOverlayAndThread()
{
    // Ticks every 1000 ms once started; it is not started here.
    TimerPlaying = new QTimer(this);
    TimerPlaying->setObjectName(QStringLiteral("TimerPlaying"));
    TimerPlaying->setInterval(1000);
    connect(TimerPlaying, &QTimer::timeout, this, [this] { TimerPlaying_Action(TimerPlaying); });

    m_dropHerePanelOverlay = new DropHerePanel(m_content);
    DropHerePanel *overlay = m_dropHerePanelOverlay;
    overlay->setObjectName(QStringLiteral("DropHerePanelOverlay"));
    overlay->SetHintText(QString());
    overlay->setFocusPolicy(Qt::NoFocus);
    // The frame starts at x -101 and is 77 wide, so it ends at x -24 and the overlay starts wholly
    // left of the visible content.
    m_layout->add(overlay, QRect(-101, 176, 77, 71), EdgeLayout::AllEdges);
    FileDrop::setDropHandler(overlay, [this, overlay](const QMimeData *obj, Qt::DropAction act) {
        // Drops on the overlay are ignored while busy, as on the track list.
        if (!isBusy())
            DropHerePanelOverlay_DropObject(overlay, obj, act);
    });

    // Only the Run callback is set here; the thread is not started.
    ThreadUsageInfo = new WorkerThread(this);
    ThreadUsageInfo->setObjectName(QStringLiteral("ThreadUsageInfo"));
    ThreadUsageInfo->Run = [this](WorkerThread *thread) { ThreadUsageInfo_Run(thread); };
}

void WindowMain::setFocusOrder()
{
    // The tab order runs through the left and right field columns, then the comment area and its
    // button, then title and track, and ends at the track list.
    const QList<QWidget *> order = {tbAlbum,        tbGenre,    tbYear,    tbArtist,
                                    tbPublisher,    tbNarrator, tbReading, tbComment,
                                    btnEditComment, tbTitle,    tbTrack,   listAudioFiles};
    // A compound field (its frame, then the parts, the one taking the focus among them) moves
    // in the order as one block only while its frame accepts the focus itself. The frames take
    // none, so they accept it just while the order is set; otherwise the frame would stay at its
    // old place and hand the focus to its part from there.
    struct Policies
    {
        // The compound field, which delegates the focus to part through its focus proxy.
        QWidget *frame;
        QWidget *part;
        // The policies before lending, brought back after the order is set.
        Qt::FocusPolicy framePolicy;
        Qt::FocusPolicy partPolicy;
    };
    QList<Policies> lent;
    // Controls with no focus proxy are left as they are; only compound fields are lent a policy.
    for (QWidget *control : order) {
        if (QWidget *part = control->focusProxy()) {
            lent.append({control, part, control->focusPolicy(), part->focusPolicy()});
            control->setFocusPolicy(part->focusPolicy());
        }
    }
    // Chains neighbouring pairs: tbAlbum to tbGenre, tbGenre to tbYear, and so on. The 12 controls
    // give 11 calls.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    // Qt hands a frame's policy on to its part: the part's own comes back last.
    for (const Policies &policies : std::as_const(lent)) {
        policies.frame->setFocusPolicy(policies.framePolicy);
        policies.part->setFocusPolicy(policies.partPolicy);
    }
}

// The grey icons of the toolbar and the edit panel are drawn in the text colour of the
// appearance shown, so that they stand out on a dark window as on a light one.
void WindowMain::setIconColors()
{
    // The ink is read once, so every icon redrawn in this call shares one colour.
    const QColor ink = Colors::TextForeground();
    const auto icon = [&ink](const QImage &picture) {
        const QImage drawn = AppImages::tinted(picture, ink);
        // A picture that fails to tint gives an empty icon rather than a null-image pixmap.
        return drawn.isNull() ? QIcon() : QIcon(QPixmap::fromImage(drawn));
    };
    toolItem("tbSave")->setIcon(icon(AppImages::imgSaveFile()));
    toolItem("tbClear")->setIcon(icon(AppImages::imgClearList()));
    toolItem("tbSearch")->setIcon(icon(AppImages::imgSearchInternet()));
    // The padlock's picture depends on the lock state, so it goes through padlockIcon, which picks
    // it each time.
    toolItem("tbUnlock")->setIcon(padlockIcon());
    btnEditComment->SetImage(AppImages::tinted(AppImages::imgEditBtn(), ink));
    const QImage numbering =
        atPoints(AppImages::tinted(AppImages::imgNumbering(), ink), kInlineIconPoints);
    for (ButtonTextField *field : {tbTitle, tbTrack}) {
        field->SetButtonIcon(numbering);
        field->update();
    }
}

QIcon WindowMain::padlockIcon() const
{
    // Picks the open padlock when Unlocked() is true and the closed one otherwise, tinted in the
    // current text colour.
    const QImage picture = Unlocked() ? AppImages::imgPadlockOpen() : AppImages::imgPadlockClosed();
    const QImage drawn = AppImages::tinted(picture, Colors::TextForeground());
    return drawn.isNull() ? QIcon() : QIcon(QPixmap::fromImage(drawn));
}

// The controls' own open events, in the order in which the controls were made.
void WindowMain::openControls()
{
    listAudioFiles_Open(listAudioFiles);
    ToolbarMain1_Open(ToolbarMain1);
    canvasCoverImg_Open(canvasCoverImg);
    DropHerePanelOverlay_Open(m_dropHerePanelOverlay);
}

// Sizes the window so that its content area has the design size, centred on the main screen.
void WindowMain::placeAtDesignSize()
{
    // Activating the layout first makes the content's size current, so the difference below is
    // measured against the final arrangement.
    layout()->activate();
    // Grows or shrinks the window by the content's shortfall. A window of 900 by 600 with content
    // of 800 by 480 differs by 50 by 20, becomes 950 by 620, and its content becomes 850 by 500.
    resize(size() + (kDesignSize - m_content->size()));
    // Without a primary screen the window keeps its size but is not moved.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
}
