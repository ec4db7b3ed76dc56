/*
 * Builds the program's one menu bar of File, Edit and Help menus, in which every menu and item is
 * an action with an object name, so that findItem can reach any of them by name. instance() makes
 * the bar on first use and remembers it through a guarded pointer, so a bar that was destroyed is
 * built anew on the next call. The constructor adds the three menus in order. Each menu is first
 * added by addNamedMenu and then filled by items and separators that look it up by its name, so a
 * menu must exist before anything is appended to it. Edit items pass their command to
 * EditCommands::carryOut with whichever widget has the focus.
 */
#include "app/mainmenubar.h"

#include "foundation/stringresources.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace {

// The function-local static is made on the first call; QPointer turns null on its own once the bar
// is destroyed.
QPointer<MainMenuBar> &current()
{
    static QPointer<MainMenuBar> bar;
    return bar;
}

} // namespace

MainMenuBar *MainMenuBar::instance()
{
    // Null both before the first call and after the bar was deleted; a new bar has no parent.
    if (!current())
        current() = new MainMenuBar();
    return current();
}

MainMenuBar::MainMenuBar()
    : QMenuBar(nullptr)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    // The order of these calls is the menus' order from the left.
    FileMenu();
    EditMenu();
    HelpMenu();
}

void MainMenuBar::FileMenu()
{
    const QString file = QStringLiteral("FileMenu");
    addNamedMenu(file, StringResources::kMenu_FileCaption());
    // Open takes the platform's Open key: one key on two items would fire neither.
    appendItem(file, QStringLiteral("FileOpen"), StringResources::kMenu_FileOpen(),
               QKeySequence::Open);
    appendItem(file, QStringLiteral("FileAppend"), StringResources::kMenu_FileAppend(), {}, false);
    // Separators are actions too and get their own names, so findItem can tell each of them apart.
    appendSeparator(file, QStringLiteral("UntitledSeparator3"));
    appendItem(file, QStringLiteral("FileSave"), StringResources::kMenu_Save(),
               QKeySequence(Qt::CTRL | Qt::Key_S), false);
    appendSeparator(file, QStringLiteral("UntitledSeparator"));
    appendItem(file, QStringLiteral("FileLogWindow"), QStringLiteral("LogWindow"),
               QKeySequence(Qt::CTRL | Qt::Key_L));
    appendSeparator(file, QStringLiteral("UntitledSeparator0"));
    QAction *quit = appendItem(file, QStringLiteral("FileQuit"), StringResources::kMenu_FileExit(),
                               QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets Qt put this item where the platform keeps its quit command (on macOS, the
    // application menu).
    quit->setMenuRole(QAction::QuitRole);
    // The platform's quit: every window is asked to close, the main window's question included.
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);
}

void MainMenuBar::EditMenu()
{
    const QString edit = QStringLiteral("EditMenu");
    addNamedMenu(edit, StringResources::kMenu_EditCaption());
    // appendEditCommand always appends to "EditMenu", which addNamedMenu has just made.
    appendEditCommand(QStringLiteral("EditUndo"), StringResources::kMenu_EditUndo(),
                      EditCommand::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z));
    appendSeparator(edit, QStringLiteral("EditSeparator1"));
    appendEditCommand(QStringLiteral("EditCut"), StringResources::kMenu_EditCut(), EditCommand::Cut,
                      QKeySequence(Qt::CTRL | Qt::Key_X));
    appendEditCommand(QStringLiteral("EditCopy"), StringResources::kMenu_EditCopy(),
                      EditCommand::Copy, QKeySequence(Qt::CTRL | Qt::Key_C));
    appendEditCommand(QStringLiteral("EditPaste"), StringResources::kMenu_EditPaste(),
                      EditCommand::Paste, QKeySequence(Qt::CTRL | Qt::Key_V));
    // Delete has no shortcut: the empty key sequence.
    appendEditCommand(QStringLiteral("EditClear"), StringResources::kMenu_EditDelete(),
                      EditCommand::Delete, {});
    appendSeparator(edit, QStringLiteral("EditSeparator2"));
    appendEditCommand(QStringLiteral("EditSelectAll"), StringResources::kMenu_EditSelectAll(),
                      EditCommand::SelectAll, QKeySequence(Qt::CTRL | Qt::Key_A));
    appendSeparator(edit, QStringLiteral("UntitledSeparator2"));
    // Named FileSettings but placed in the Edit menu; PreferencesRole lets the platform move it to
    // its own settings place.
    QAction *settings =
        appendItem(edit, QStringLiteral("FileSettings"), StringResources::kMenu_Settings());
    settings->setMenuRole(QAction::PreferencesRole);
}

void MainMenuBar::HelpMenu()
{
    const QString help = QStringLiteral("HelpMenu");
    // The Help menu's caption is the same text as its first item.
    addNamedMenu(help, StringResources::kMenu_HelpHelp());
    appendItem(help, QStringLiteral("HelpHelp"), StringResources::kMenu_HelpHelp());
    appendSeparator(help, QStringLiteral("UntitledSeparator1"));
    QAction *about =
        appendItem(help, QStringLiteral("HelpAbout"), StringResources::kMenu_HelpAbout());
    about->setMenuRole(QAction::AboutRole);
}

// Searches two levels: the bar's own actions (a menu's action bears the menu's name) and each
// menu's direct items. The first match wins, so a menu is found before an item of the same name.
QAction *MainMenuBar::findItem(const QString &name) const
{
    for (QAction *menuAction : actions()) {
        if (menuAction->objectName() == name)
            return menuAction;
        if (QMenu *menu = menuAction->menu()) {
            for (QAction *item : menu->actions()) {
                if (item->objectName() == name)
                    return item;
            }
        }
    }
    return nullptr;
}

QMenu *MainMenuBar::addNamedMenu(const QString &name, const QString &text)
{
    auto *menu = new QMenu(text, this);
    menu->setObjectName(name);
    // Naming the menu's action too is what lets findItem, and through it menuNamed, find the menu
    // at the top level.
    menu->menuAction()->setObjectName(name);
    addMenu(menu);
    return menu;
}

QMenu *MainMenuBar::menuNamed(const QString &name) const
{
    QAction *menuAction = findItem(name);
    // The name of an ordinary item yields nullptr, as its action has no menu.
    return menuAction ? menuAction->menu() : nullptr;
}

QAction *MainMenuBar::appendItem(const QString &menuName, const QString &name, const QString &text,
                                 const QKeySequence &shortcut, bool autoEnable)
{
    // Precondition: menuName names a menu already made by addNamedMenu.
    QMenu *menu = menuNamed(menuName);
    auto *item = new QAction(text, menu);
    item->setObjectName(name);
    // Off: the item is enabled only by the main window's menu-enabling handler.
    item->setProperty("autoEnable", autoEnable);
    // autoEnable also decides the state the item starts in; the property keeps the flag itself for
    // later reading.
    item->setEnabled(autoEnable);
    item->setVisible(true);
    item->setShortcut(shortcut);
    // NoRole stops Qt from guessing a role from the text; the Quit, Settings and About items set
    // their role afterwards.
    item->setMenuRole(QAction::NoRole);
    menu->addAction(item);
    return item;
}

QAction *MainMenuBar::appendSeparator(const QString &menuName, const QString &name)
{
    // Same precondition as appendItem: the menu must already exist.
    QAction *separator = menuNamed(menuName)->addSeparator();
    separator->setObjectName(name);
    return separator;
}

void MainMenuBar::appendEditCommand(const QString &name, const QString &text, EditCommand command,
                                    const QKeySequence &shortcut)
{
    // The focused widget is read when the item fires, not when it is built; the command is
    // captured by value.
    QAction *item = appendItem(QStringLiteral("EditMenu"), name, text, shortcut);
    connect(item, &QAction::triggered, this,
            [command] { EditCommands::carryOut(QApplication::focusWidget(), command); });
}
