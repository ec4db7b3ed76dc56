#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QToolBar>

class QAction;
class QMenu;
class QToolButton;

// The kind of a toolbar item, numbered as the toolbar kinds of the design (4 is unused).
enum class ToolItemStyle {
    PushButton = 0,
    Separator = 1,
    ToggleButton = 2,
    DropDown = 3,
    Space = 5,
    FlexibleSpace = 6,
};

// The main window's toolbar: nineteen items in a fixed order, each a QAction named after the
// item. Buttons show their icon above the caption; spaces are empty widgets. Every item, whatever
// its kind, is found by name and raises Action when it is activated; an entry of a drop-down
// menu raises DropDownMenuAction with the entry's action (its data holds the entry's tag).
class ToolbarMain : public QToolBar
{
    Q_OBJECT

public:
    explicit ToolbarMain(QWidget *parent = nullptr);

    // The items from the left, always nineteen.
    const QList<QAction *> &Items() const { return m_items; }
    // The item of that name, or nullptr.
    QAction *Item(const QString &name) const;
    // Every item enabled or disabled as the toolbar starts: the commands that need a book off.
    void enableAsAtStart();

    ToolItemStyle Style(const QAction *item) const;
    // Switches a switchable item (tbUpdate) between PushButton and Space (an empty place of a
    // fixed width); other items keep their kind.
    void SetStyle(QAction *item, ToolItemStyle style);

    // The drop-down menu of a DropDown item; setting one replaces (and deletes) the previous one.
    QMenu *DropDownMenu(const QAction *item) const;
    void SetDropDownMenu(QAction *item, QMenu *menu);

    // The help tag shown as the item's tooltip (empty: no tooltip at all).
    QString HelpTag(const QAction *item) const;
    void SetHelpTag(QAction *item, const QString &text);

    // The button that shows an item, or nullptr for separators and spaces.
    QToolButton *Button(const QAction *item) const;

Q_SIGNALS:
    void Action(QAction *item);
    void DropDownMenuAction(QAction *item, QAction *entry);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ItemDesign;

    struct Switchable
    {
        QToolButton *button;
        QWidget *space;
    };

    QAction *newItem(const ItemDesign &design);
    QAction *addItem(const ItemDesign &design);
    QAction *addButton(const ItemDesign &design);
    QAction *addSpace(const ItemDesign &design, bool flexible);
    QAction *addSwitchable(const ItemDesign &design);
    void addAllItems();
    void watchButton(QAction *item);

    QList<QAction *> m_items;
    QHash<QString, QAction *> m_byName;
    QHash<const QAction *, ToolItemStyle> m_styles;
    QHash<const QAction *, QString> m_helpTags;
    QHash<const QAction *, QMenu *> m_menus;
    QHash<const QAction *, Switchable> m_switchables;
};
