/*
 * Builds the main window's toolbar from a fixed table of item designs and keeps lookups for its
 * items: their order, their names, kinds, help tags, drop-down menus and the switchable place.
 * addAllItems walks the table in order. It sends each design through addItem (separator, fixed or
 * flexible space, or button) or, for tbUpdate alone, through addSwitchable, and then gives the
 * item its name, caption, enabled state, start state, tooltip and Action signal. Button looks in
 * the switchable map first, because that button is not a toolbar widget of its action. The event
 * filter on each button keeps Qt from showing the caption as a tooltip where the help tag is
 * empty.
 */
#include "app/toolbarmain.h"

#include "foundation/appimages.h"
#include "foundation/stringresources.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QToolTip>

namespace {

// Width in pixels of every fixed space, the space inside the switchable place included.
constexpr int kFixedSpaceWidth = 16;
// Property that keeps each item's enabled state from the table, read back by enableAsAtStart.
constexpr char kEnabledAtStart[] = "enabledAtStart";

// A null image gives an empty icon instead of one made from a null pixmap.
QIcon iconOf(const QImage &image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// Help tags break their lines with CR; a tooltip breaks them with LF.
QString tooltipText(const QString &helpTag)
{
    // Example: "a\r\nb\rc" becomes "a\nb\nc"; CR LF pairs are replaced first, so that each pair
    // yields one LF and not two.
    QString text = helpTag;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

// One row of the toolbar's table; enabled is both the starting state and the state that
// enableAsAtStart restores.
struct ToolbarMain::ItemDesign
{
    QString name;
    ToolItemStyle style;
    QString caption;
    QString helpTag;
    QImage icon;
    bool enabled;
};

ToolbarMain::ToolbarMain(QWidget *parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("ToolbarMain1"));
    setMovable(false);
    setFloatable(false);
    // addSwitchable copies this icon size and the button style below onto its own button, so all
    // buttons look alike.
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Hides the action that shows or hides the toolbar, so the user is not offered a way to hide
    // it.
    toggleViewAction()->setVisible(false);
    addAllItems();
}

void ToolbarMain::addAllItems()
{
    using S = ToolItemStyle;
    // Spaces and separators all take this caption; only their names tell them apart.
    const QString untitled = QStringLiteral("Untitled");
    // The table's order is the toolbar's order from the left. Of the nineteen items, only tbOpen,
    // tbUpdate, tbHelp and the spaces and separators start enabled.
    const QList<ItemDesign> designs = {
        {"tbOpen", S::PushButton, StringResources::kToolbar_Caption_Open(),
         StringResources::kToolbar_HelpText_Open(), AppImages::imgOpenFolder(), true},
        {"tbSave",
         S::PushButton,
         StringResources::kToolbar_Caption_Save(),
         {},
         AppImages::imgSaveFile(),
         false},
        {"ToolItem5", S::Space, untitled, {}, {}, true},
        {"ToolItem6", S::Separator, untitled, {}, {}, true},
        {"tbClear", S::PushButton, StringResources::kToolbar_Caption_Clear(),
         StringResources::kToolbar_HelpTag_Clear(), AppImages::imgClearList(), false},
        {"tbReload",
         S::PushButton,
         StringResources::kToolbar_Caption_Reload(),
         {},
         AppImages::imgReload(),
         false},
        {"tbCancelAction",
         S::PushButton,
         StringResources::kToolbar_Caption_CancelAction(),
         {},
         AppImages::imgCancel(),
         false},
        {"ToolItem4", S::Space, untitled, {}, {}, true},
        {"ToolItem1", S::Separator, untitled, {}, {}, true},
        {"tbSearch",
         S::DropDown,
         StringResources::kToolbar_Caption_Search(),
         {},
         AppImages::imgSearchInternet(),
         false},
        {"ToolItem2", S::Separator, untitled, {}, {}, true},
        {"tbPlay", S::PushButton, StringResources::kToolbar_Caption_Play(),
         StringResources::kToolbar_HelpText_Play(), AppImages::imgPlay(), false},
        {"ToolItem8", S::Space, untitled, {}, {}, true},
        {"ToolItem9", S::Separator, untitled, {}, {}, true},
        {"tbUnlock", S::ToggleButton, StringResources::kToolbar_Caption_Locked(),
         StringResources::kToolbar_Helptext_Locked(), AppImages::imgPadlockClosed(), false},
        {"ToolItem3", S::FlexibleSpace, untitled, {}, {}, true},
        {"ToolItem7", S::Separator, untitled, {}, {}, true},
        {"tbUpdate", S::PushButton, QStringLiteral("Update"),
         StringResources::kToolbar_HelpText_Update(), AppImages::imgDownload(), true},
        {"tbHelp",
         S::PushButton,
         StringResources::kMenu_HelpHelp(),
         {},
         AppImages::imgHelp(),
         true},
    };
    for (const ItemDesign &design : designs) {
        // Only tbUpdate is switchable; its kind is recorded as PushButton from the table.
        QAction *item =
            design.name == QLatin1String("tbUpdate") ? addSwitchable(design) : addItem(design);
        item->setObjectName(design.name);
        // Separators and spaces have no tool button, so only buttons get the name as well.
        if (QToolButton *button = Button(item))
            button->setObjectName(design.name);
        item->setText(design.caption);
        item->setEnabled(design.enabled);
        // Kept so that enableAsAtStart can return every item to this state.
        item->setProperty(kEnabledAtStart, design.enabled);
        m_items.append(item);
        m_byName.insert(design.name, item);
        m_styles.insert(item, design.style);
        SetHelpTag(item, design.helpTag);
        // Every item, spaces included, emits Action with itself, so one handler can tell the items
        // apart.
        connect(item, &QAction::triggered, this, [this, item] { Q_EMIT Action(item); });
    }
}

QAction *ToolbarMain::addItem(const ItemDesign &design)
{
    // ToggleButton and DropDown both land in addButton, which tells them apart by the style.
    switch (design.style) {
    case ToolItemStyle::Separator:
        return addSeparator();
    case ToolItemStyle::Space:
        return addSpace(design, false);
    case ToolItemStyle::FlexibleSpace:
        return addSpace(design, true);
    default:
        return addButton(design);
    }
}

QAction *ToolbarMain::newItem(const ItemDesign &design)
{
    // The toolbar owns the action.
    auto *item = new QAction(iconOf(design.icon), design.caption, this);
    // QAction shows its text without a trailing "..." unless the icon text is set as well.
    connect(item, &QAction::changed, this, [item] {
        // setIconText raises changed once more; by then the texts are equal, so the check ends the
        // chain.
        if (item->iconText() != item->text())
            item->setIconText(item->text());
    });
    item->setIconText(design.caption);
    return item;
}

QAction *ToolbarMain::addButton(const ItemDesign &design)
{
    QAction *item = newItem(design);
    // Only ToggleButton items (tbUnlock) can be checked.
    item->setCheckable(design.style == ToolItemStyle::ToggleButton);
    addAction(item);
    // Runs after addAction, as the toolbar makes the button only when the action is added.
    watchButton(item);
    // InstantPopup opens the menu on a click; the menu itself comes later through SetDropDownMenu.
    if (design.style == ToolItemStyle::DropDown) {
        if (QToolButton *button = Button(item))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    return item;
}

QAction *ToolbarMain::addSpace(const ItemDesign &design, bool flexible)
{
    Q_UNUSED(design)
    auto *space = new QWidget(this);
    if (flexible)
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
        space->setFixedWidth(kFixedSpaceWidth);
    // The action returned is the one the toolbar made for the widget; it becomes the item.
    return addWidget(space);
}

// An item whose kind changes after it was added: its button and a fixed space share one place
// in the toolbar, and one of them is shown. The item's action itself stays out of the toolbar,
// so that its enabled state means the same whatever it shows.
QAction *ToolbarMain::addSwitchable(const ItemDesign &design)
{
    QAction *item = newItem(design);
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *button = new QToolButton(holder);
    // As the default action, the item gives the button its icon, text, state and trigger.
    button->setDefaultAction(item);
    button->setAutoRaise(true);
    button->setIconSize(iconSize());
    button->setToolButtonStyle(toolButtonStyle());
    button->setFocusPolicy(Qt::NoFocus);
    // The same tooltip filter that watchButton installs on the other buttons.
    button->installEventFilter(this);
    auto *space = new QWidget(holder);
    space->setFixedWidth(kFixedSpaceWidth);
    // The place starts with the button shown; SetStyle swaps the two.
    space->hide();
    row->addWidget(button);
    row->addWidget(space);
    // The place's own action gets the "_Place" suffix so that its name does not clash with the
    // item's.
    addWidget(holder)->setObjectName(design.name + QStringLiteral("_Place"));
    m_switchables.insert(item, {button, space});
    return item;
}

void ToolbarMain::watchButton(QAction *item)
{
    if (QToolButton *button = Button(item))
        button->installEventFilter(this);
}

QAction *ToolbarMain::Item(const QString &name) const
{
    return m_byName.value(name);
}

void ToolbarMain::enableAsAtStart()
{
    // Spaces and separators are restored too; the table enables all of them.
    for (QAction *item : m_items)
        item->setEnabled(item->property(kEnabledAtStart).toBool());
}

ToolItemStyle ToolbarMain::Style(const QAction *item) const
{
    // An action that is not an item counts as PushButton.
    return m_styles.value(item, ToolItemStyle::PushButton);
}

void ToolbarMain::SetStyle(QAction *item, ToolItemStyle style)
{
    const auto found = m_switchables.constFind(item);
    // Any other item or kind is ignored without a change.
    if (found == m_switchables.constEnd() ||
        (style != ToolItemStyle::PushButton && style != ToolItemStyle::Space))
        return;
    // Recorded so that Style reports the kind that is shown.
    m_styles.insert(item, style);
    found->button->setVisible(style == ToolItemStyle::PushButton);
    found->space->setVisible(style == ToolItemStyle::Space);
}

QMenu *ToolbarMain::DropDownMenu(const QAction *item) const
{
    return m_menus.value(item);
}

void ToolbarMain::SetDropDownMenu(QAction *item, QMenu *menu)
{
    // take also removes the old entry, so a null menu just clears the item's menu; deleteLater
    // defers the deletion.
    if (QMenu *previous = m_menus.take(item))
        previous->deleteLater();
    if (!menu)
        return;
    // Reparenting with the menu's own window flags keeps it a popup while the toolbar owns it.
    menu->setParent(this, menu->windowFlags());
    m_menus.insert(item, menu);
    connect(menu, &QMenu::triggered, this,
            [this, item](QAction *entry) { Q_EMIT DropDownMenuAction(item, entry); });
    if (QToolButton *button = Button(item))
        button->setMenu(menu);
}

QString ToolbarMain::HelpTag(const QAction *item) const
{
    // Empty for an item that has no help tag.
    return m_helpTags.value(item);
}

void ToolbarMain::SetHelpTag(QAction *item, const QString &text)
{
    // An empty tag is stored as well; eventFilter reads it to suppress the tooltip.
    m_helpTags.insert(item, text);
    item->setToolTip(tooltipText(text));
}

QToolButton *ToolbarMain::Button(const QAction *item) const
{
    // The switchable button sits inside its holder widget, where widgetForAction would not find
    // it.
    const auto found = m_switchables.constFind(item);
    if (found != m_switchables.constEnd())
        return found->button;
    return qobject_cast<QToolButton *>(widgetForAction(const_cast<QAction *>(item)));
}

bool ToolbarMain::eventFilter(QObject *watched, QEvent *event)
{
    // Without a help tag an item shows no tooltip (Qt would show its caption).
    if (event->type() == QEvent::ToolTip) {
        // The filter is installed only on tool buttons, whose default action is the item.
        auto *button = qobject_cast<QToolButton *>(watched);
        if (button && button->defaultAction() && HelpTag(button->defaultAction()).isEmpty()) {
            // Hides any tooltip still showing and consumes the event, so Qt shows none.
            QToolTip::hideText();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}
