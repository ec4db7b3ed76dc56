// The preferences window's layout: its controls, their places and locks, the page captions and
// the centred button bar.

#include "preferences/windowsettings.h"

#include "app/app.h"
#include "foundation/appimages.h"
#include "foundation/stringresources.h"
#include "preferences/searchurldelegate.h"
#include "widgets/edgelayout.h"
#include "widgets/flatbutton.h"
#include "widgets/linklabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Edge sets handed to EdgeLayout as a control's locks, each named after the edges it contains.
constexpr Qt::Edges kLeftBottom = Qt::LeftEdge | Qt::BottomEdge;
constexpr Qt::Edges kRightBottom = Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kLeftRightBottom = Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kLeftTopRight = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;

// Sets the object name and returns the same control, so creating, naming and assigning fit in one
// expression; the name is read as Latin-1.
template <typename Control>
Control *named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Copies the label's current font and changes only its weight, so the family and size stay as the
// style gave them.
QLabel *boldLabel(const QString &text, const char *name)
{
    auto *label = named(new QLabel(text), name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Shared setup for the small icon buttons of the Search URLs page, with a light-grey colour while
// the mouse is over them.
FlatButton *flatButton(const QImage &icon, const char *name)
{
    auto *button = named(new FlatButton(), name);
    button->SetImage(icon);
    button->SetMouseOverColor(QColor(0xC0C0C0));
    button->SetDisplayStyle(0);
    return button;
}

// Auto-default is off, so a picklist button that has focus in the dialog does not take Enter away
// from OK, the one default button set in createButtonBar.
QPushButton *pushButton(const QString &caption, const char *name)
{
    auto *button = named(new QPushButton(caption), name);
    button->setAutoDefault(false);
    return button;
}

// A sunken line; the shape chooses between the horizontal and the vertical separator of the
// General page.
QFrame *separator(QFrame::Shape shape, const char *name)
{
    auto *line = named(new QFrame(), name);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Starts disabled and stays so until lbSearchUrls_Change sees a selected row; the validator is
// parented to the field, so it is freed with it, and it keeps "|" and "^" out of typed or pasted
// text.
QLineEdit *urlField(const char *name)
{
    auto *field = named(new QLineEdit(), name);
    field->setEnabled(false);
    field->setValidator(SearchUrlDelegate::entryValidator(field));
    return field;
}

} // namespace

// The built address is the fallback that Texts::lookup gets for this key and the given language.
QString WindowSettings::lbDataPrivacy_NavigationUrl(const QString &language)
{
    // HTTPS like the product's other pages: a plain-HTTP page can be rewritten on its way.
    const QByteArray fallback = QByteArray("https://") + App::kWebSiteHost + "/dataprivacy";
    return Texts::lookup("WindowSettings.lbDataPrivacy_NavigationUrl", fallback.constData(),
                         language);
}

WindowSettings::WindowSettings(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowSettings"));
    // Must run before CreateControls: it creates m_layout, which every control added there
    // registers with.
    Layout();
    CreateControls();
    // What the controls' open events do: each opening shows the settings stored at that moment.
    TabPanel1_Open();
    lbSearchUrls_Open();
    // Runs after createGeneralPage has filled the popup, since the stored index is judged against
    // its item count.
    cbDoubleclickAction_Open();
    cbSendStats_Open();
}

void WindowSettings::Layout()
{
    setWindowTitle(kSettingsTitle());
    // Qt::Sheet shows the window as a sheet over its parent on macOS; with CustomizeWindowHint,
    // only the title and the close button are kept, so there is no minimize or maximize button.
    setWindowFlags(Qt::Sheet | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // All QRects given to the layout later are positions within this design size, 728 by 346.
    m_layout = new EdgeLayout(this, kDesignSize);
    // The window cannot shrink below the design size at which the rectangles were laid out.
    setMinimumSize(kDesignSize);
    setMaximumSize(32000, 32000);
    setSizeGripEnabled(false);
}

void WindowSettings::CreateControls()
{
    TabPanel1 = named(new QTabWidget(this), "TabPanel1");
    // The tab panel is a direct child of the window; the controls on its pages go through
    // addToPage instead.
    m_layout->add(TabPanel1, QRect(31, 15, 667, 277), EdgeLayout::AllEdges);
    auto *general = named(new QWidget(), "PageGeneral");
    auto *urls = named(new QWidget(), "PageSearchUrls");
    // Tab captions start as fixed keys; TabPanel1_Open later matches these exact strings to swap
    // in the real texts, so the two places must agree.
    TabPanel1->addTab(general, QStringLiteral("TabGeneral"));
    TabPanel1->addTab(urls, QStringLiteral("TabUrls"));
    TabPanel1->setCurrentIndex(0);
    // The URL page is built before the General page, so m_pageControls, and with it the tab chain,
    // begins with the URL controls even though General is the first tab.
    createSearchUrlsPage(urls);
    createGeneralPage(general);
    // Must come before the tab-order loop, which uses btnCancel and btnOk.
    createButtonBar();
    // Keyboard focus in creation order: the page shown, then Cancel, then OK.
    QWidget *previous = nullptr;
    // Labels, separators and btnUrlsPlaceholder have Qt::NoFocus and are skipped; each other page
    // control is chained after the one created before it.
    for (QWidget *control : std::as_const(m_pageControls)) {
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
    // previous holds the last focusable page control here, since the URL table and fields take
    // focus.
    setTabOrder(previous, btnCancel);
    setTabOrder(btnCancel, btnOk);
}

void WindowSettings::createSearchUrlsPage(QWidget *page)
{
    lbSearchUrls = named(new QTreeWidget(), "lbSearchUrls");
    lbSearchUrls->setColumnCount(2);
    lbSearchUrls->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("URL")});
    // A flat two-column list: no root decoration, no expanding and no drag and drop.
    lbSearchUrls->setRootIsDecorated(false);
    lbSearchUrls->setItemsExpandable(false);
    lbSearchUrls->setUniformRowHeights(true);
    lbSearchUrls->setSelectionMode(QAbstractItemView::SingleSelection);
    lbSearchUrls->setDragDropMode(QAbstractItemView::NoDragDrop);
    // Cells are edited in place only for a new row's name (Add); otherwise the fields edit them.
    lbSearchUrls->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Hides the focus ring macOS would draw around the table.
    lbSearchUrls->setAttribute(Qt::WA_MacShowFocusRect, false);
    lbSearchUrls->setFrameShape(QFrame::StyledPanel);
    lbSearchUrls->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbSearchUrls->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The name column starts at 100 pixels and can be dragged; the URL column, as the last
    // section, takes the remaining width.
    lbSearchUrls->header()->setSectionResizeMode(QHeaderView::Interactive);
    lbSearchUrls->header()->setStretchLastSection(true);
    lbSearchUrls->header()->setSectionsMovable(false);
    lbSearchUrls->setColumnWidth(0, 100);
    // The delegate stripes the rows and gives the in-place name editor opened by Add the validator
    // that refuses "|" and "^"; it is parented to the table, so it is freed with it.
    lbSearchUrls->setItemDelegate(new SearchUrlDelegate(lbSearchUrls));
    addToPage(page, lbSearchUrls, QRect(51, 53, 627, 140), EdgeLayout::AllEdges);
    // A change of selection copies the row's cells into the two fields and sets which controls are
    // enabled.
    connect(lbSearchUrls, &QTreeWidget::itemSelectionChanged, this,
            &WindowSettings::lbSearchUrls_Change);

    btnUrlsAdd = flatButton(AppImages::imgPlus(), "btnUrlsAdd");
    btnUrlsAdd->setToolTip(btnUrlsAdd_HelpTag());
    addToPage(page, btnUrlsAdd, QRect(633, 196, 22, 22), kRightBottom);
    connect(btnUrlsAdd, &FlatButton::Action, this, &WindowSettings::btnUrlsAdd_Action);

    btnUrlsRemove = flatButton(AppImages::imgMinus(), "btnUrlsRemove");
    btnUrlsRemove->setToolTip(btnUrlsRemove_HelpTag());
    // Disabled until a row other than the first is selected; lbSearchUrls_Change keeps that rule
    // from then on.
    btnUrlsRemove->setEnabled(false);
    addToPage(page, btnUrlsRemove, QRect(654, 196, 22, 22), kRightBottom);
    connect(btnUrlsRemove, &FlatButton::Action, this, &WindowSettings::btnUrlsRemove_Action);

    Label1 = named(new QLabel(QStringLiteral("Name")), "Label1");
    addToPage(page, Label1, QRect(60, 209, 53, 20), kLeftBottom);

    tbUrlsName = urlField("tbUrlsName");
    addToPage(page, tbUrlsName, QRect(117, 208, 221, 22), kLeftBottom);
    // Each edit writes straight into the selected row's cell; there is no separate apply step.
    connect(tbUrlsName, &QLineEdit::textChanged, this, &WindowSettings::tbUrlsName_TextChange);

    tbUrlsUrl = urlField("tbUrlsUrl");
    addToPage(page, tbUrlsUrl, QRect(117, 239, 536, 22), kLeftRightBottom);
    connect(tbUrlsUrl, &QLineEdit::textChanged, this, &WindowSettings::tbUrlsUrl_TextChange);

    Label2 = named(new QLabel(QStringLiteral("URL")), "Label2");
    addToPage(page, Label2, QRect(60, 240, 53, 21), kLeftBottom);

    btnUrlsPlaceholder = flatButton(AppImages::imgEditBtn(), "btnUrlsPlaceholder");
    // Left out of the Tab chain, and enabled only while a row is selected, like the two fields.
    btnUrlsPlaceholder->setFocusPolicy(Qt::NoFocus);
    btnUrlsPlaceholder->setEnabled(false);
    addToPage(page, btnUrlsPlaceholder, QRect(654, 239, 22, 22), kRightBottom);
    connect(btnUrlsPlaceholder, &FlatButton::Action, this,
            &WindowSettings::btnUrlsPlaceholder_Action);

    Label5 = named(new QLabel(kUrlHint_Text()), "Label5");
    QFont small = Label5->font();
    // A font set in pixels reports a point size of -1, so it is scaled by pixel size instead: 13
    // px gives 13 * 85 / 100 = 11 px, and never less than 1.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.85);
    else
        small.setPixelSize(std::max(1, small.pixelSize() * 85 / 100));
    Label5->setFont(small);
    QPalette grey = Label5->palette();
    // Dark grey marks the hint as secondary text below the URL field.
    grey.setColor(QPalette::WindowText, QColor(0x565656));
    Label5->setPalette(grey);
    addToPage(page, Label5, QRect(125, 263, 553, 20), kLeftRightBottom);
}

void WindowSettings::createGeneralPage(QWidget *page)
{
    // Creates one button in the picklist row at y 93, 120 by 20, and connects its click to the
    // given member; the button is taken by reference, so the matching member pointer is set.
    const auto picklistButton = [&](QPushButton *&button, const QString &caption, const char *name,
                                    int left, void (WindowSettings::*action)()) {
        button = pushButton(caption, name);
        addToPage(page, button, QRect(left, 93, 120, 20), EdgeLayout::LeftTop);
        connect(button, &QPushButton::clicked, this, action);
    };
    // Buttons sit at 72, 204, 336 and 468: each is 120 wide with a 12-pixel gap (72 + 120 + 12 =
    // 204). The creation order, with the label skipped, is also their Tab order.
    picklistButton(btnEditNarratorPicklist, btnEditNarratorPicklist_Caption(),
                   "btnEditNarratorPicklist", 72, &WindowSettings::btnEditNarratorPicklist_Action);
    lbEditPicklists = boldLabel(lbEditPicklists_Text(), "lbEditPicklists");
    addToPage(page, lbEditPicklists, QRect(79, 61, 238, 20), EdgeLayout::LeftTop);
    // Genre's caption is a fixed string, not one of the class's looked-up texts like the other
    // three.
    picklistButton(btnEditGenrePicklist, QStringLiteral("Genre"), "btnEditGenrePicklist", 204,
                   &WindowSettings::btnEditGenrePicklist_Action);
    picklistButton(btnEditPublisherPicklist, btnEditPublisherPicklist_Caption(),
                   "btnEditPublisherPicklist", 336,
                   &WindowSettings::btnEditPublisherPicklist_Action);
    picklistButton(btnEditAuthorPicklist, btnEditAuthorPicklist_Caption(), "btnEditAuthorPicklist",
                   468, &WindowSettings::btnEditAuthorPicklist_Action);

    Separator1 = separator(QFrame::HLine, "Separator1");
    addToPage(page, Separator1, QRect(51, 127, 627, 25), kLeftTopRight);
    lbTrackList = boldLabel(lbTrackList_Text(), "lbTrackList");
    addToPage(page, lbTrackList, QRect(79, 164, 100, 20), EdgeLayout::LeftTop);
    lbDoubleclickAction = named(new QLabel(lbDoubleclickAction_Text()), "lbDoubleclickAction");
    addToPage(page, lbDoubleclickAction, QRect(79, 196, 145, 20), EdgeLayout::LeftTop);

    cbDoubleclickAction = named(new QComboBox(), "cbDoubleclickAction");
    QString items = cbDoubleclickAction_InitialValue();
    // CR LF must become CR before a lone LF does: "A\r\nB" gives "A\rB" and the items A and B,
    // while the reverse order would give "A\r\rB" and an empty middle item.
    items.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    items.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    cbDoubleclickAction->addItems(items.split(QLatin1Char('\r')));
    // Index 0 only until cbDoubleclickAction_Open selects the stored action.
    cbDoubleclickAction->setCurrentIndex(0);
    cbDoubleclickAction->setToolTip(cbDoubleclickAction_HelpTag());
    addToPage(page, cbDoubleclickAction, QRect(79, 219, 228, 22), EdgeLayout::LeftTop);
    // activated fires only on a pick by the user, not on setCurrentIndex, so opening the window
    // never marks the action as known.
    connect(cbDoubleclickAction, &QComboBox::activated, this,
            [this] { m_doubleclickActionKnown = true; });

    Separator2 = separator(QFrame::VLine, "Separator2");
    addToPage(page, Separator2, QRect(382, 162, 17, 108), EdgeLayout::LeftTop);
    lbHelpBetter = boldLabel(lbHelpBetter_Text(), "lbHelpBetter");
    addToPage(page, lbHelpBetter, QRect(426, 164, 214, 20), EdgeLayout::LeftTop);
    cbSendStats = named(new QCheckBox(cbSendStats_Caption()), "cbSendStats");
    addToPage(page, cbSendStats, QRect(426, 196, 259, 20), EdgeLayout::LeftTop);
    lbDataPrivacy = named(new LinkLabel(lbDataPrivacy_Text()), "lbDataPrivacy");
    // The address is resolved once, at creation, with the default language argument.
    lbDataPrivacy->SetNavigationUrl(lbDataPrivacy_NavigationUrl());
    addToPage(page, lbDataPrivacy, QRect(466, 220, 85, 20), EdgeLayout::LeftTop);
}

void WindowSettings::createButtonBar()
{
    // The frame carries the two buttons, so that the pair stays centred as one piece.
    Rectangle1 = named(new QWidget(this), "Rectangle1");
    Rectangle1->setFocusPolicy(Qt::NoFocus);
    // At design size a centred bar would start at (728 - 246) / 2 = 241; Event_Resizing centres it
    // on each resize.
    m_layout->add(Rectangle1, QRect(239, 297, 246, 38), kLeftBottom);
    btnCancel = pushButton(StringResources::kButtonText_Cancel(), "btnCancel");
    btnCancel->setParent(Rectangle1);
    // Design positions minus the bar's origin (239, 297): Cancel lands at (132, 9) inside the bar
    // and OK at (20, 9), so OK is on the left.
    btnCancel->setGeometry(371 - 239, 306 - 297, 100, 20);
    btnOk = pushButton(QStringLiteral("OK"), "btnOk");
    btnOk->setParent(Rectangle1);
    btnOk->setGeometry(259 - 239, 306 - 297, 100, 20);
    btnOk->setDefault(true);
    setCancelButton(btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &WindowSettings::btnOk_Action);
    connect(btnCancel, &QPushButton::clicked, this, &WindowSettings::btnCancel_Action);
}

void WindowSettings::addToPage(QWidget *page, QWidget *control, const QRect &designRect,
                               Qt::Edges locks)
{
    // The page becomes the parent, so the tab panel shows and hides the control with its page,
    // while the window's layout still places it from its window rectangle.
    control->setParent(page);
    m_pageControls.append(control);
    m_layout->addWithin(control, designRect, locks);
    // A page learns its place in the window only when the tab panel lays it out.
    page->installEventFilter(this);
}

void WindowSettings::placePageControls()
{
    // Re-applies the whole layout, not only the page that moved.
    m_layout->apply();
}

bool WindowSettings::eventFilter(QObject *watched, QEvent *event)
{
    // Either event can change where a page sits in the window, which the layout needs in order to
    // turn window rectangles into page positions; the event is passed on and never consumed.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        placePageControls();
    return WindowBase::eventFilter(watched, event);
}

void WindowSettings::resizeEvent(QResizeEvent *event)
{
    WindowBase::resizeEvent(event);
    // After the base handler, so the centring overrides the left position that the bar's left lock
    // has just given it.
    Event_Resizing();
}

void WindowSettings::Event_Resizing()
{
    // The bar's top already follows its bottom lock (the layout ran first); centre it.
    const QRect bar = Rectangle1->geometry();
    // With a width of 900: (900 - 246) * 0.5 = 327; the cast truncates any half pixel.
    const int left = static_cast<int>((width() - bar.width()) * 0.5);
    // Only x changes; y and size stay as the layout computed them.
    m_layout->place(Rectangle1, QRect(QPoint(left, bar.y()), bar.size()));
}

void WindowSettings::TabPanel1_Open()
{
    // Matches the key captions set in CreateControls; a renamed tab no longer matches, so a second
    // run changes nothing.
    for (int page = 0; page < TabPanel1->count(); ++page) {
        const QString caption = TabPanel1->tabText(page);
        if (caption == QLatin1String("TabUrls"))
            TabPanel1->setTabText(page, kTabPanel_SearchUrls());
        else if (caption == QLatin1String("TabGeneral"))
            TabPanel1->setTabText(page, kTabPanel_General());
    }
}
