// The menu bar's commands on the main window, its menu-enabling handler and its item accessors.

#include "app/mainmenubar.h"
#include "app/openfilechooser.h"
#include "app/windowmain.h"
#include "widgets/listbox.h"

#include <QAction>
#include <QMenu>

// Binds the menu bar's commands to the window and keeps their enabled state current. Each item
// accessor looks up an action by object name on the MainMenuBar. It returns null when the bar is
// not a MainMenuBar or no item has that name. bindMenuHandlers connects the triggered signals to
// the command handlers. It needs the menu bar set by Layout and the track list made by
// CreateControls. Event_EnableMenuItems recomputes enablement when a menu opens, when rows are
// inserted or removed, on a model reset, and once at bind time. Open, append and save do nothing
// while busy. Each command handler returns true.
QAction *WindowMain::menuItem(const char *name) const
{
    auto *bar = qobject_cast<MainMenuBar *>(menuBar());
    return bar ? bar->findItem(QString::fromLatin1(name)) : nullptr;
}

void WindowMain::bindMenuHandlers()
{
    connect(FileAppend(), &QAction::triggered, this, [this] { _FileAppend_Action(); });
    connect(FileLogWindow(), &QAction::triggered, this, [this] { _FileLogWindow_Action(); });
    connect(FileOpen(), &QAction::triggered, this, [this] { _FileOpen_Action(); });
    connect(FileSave(), &QAction::triggered, this, [this] { _FileSave_Action(); });
    connect(FileSettings(), &QAction::triggered, this, [this] { _FileSettings_Action(); });
    connect(HelpAbout(), &QAction::triggered, this, [this] { _HelpAbout_Action(); });
    connect(HelpHelp(), &QAction::triggered, this, [this] { _HelpHelp_Action(); });
    // The menus are brought up to date when they open; shortcuts need it at once, so the rows
    // and the busy state update them as well.
    for (QAction *menu : {FileMenu(), EditMenu(), HelpMenu()})
        connect(menu->menu(), &QMenu::aboutToShow, this, &WindowMain::Event_EnableMenuItems);
    QAbstractItemModel *rows = listAudioFiles->model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &WindowMain::Event_EnableMenuItems);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &WindowMain::Event_EnableMenuItems);
    connect(rows, &QAbstractItemModel::modelReset, this, &WindowMain::Event_EnableMenuItems);
    Event_EnableMenuItems();
}

void WindowMain::Event_EnableMenuItems()
{
    const bool hasRows = listAudioFiles->topLevelItemCount() > 0;
    FileAppend()->setEnabled(hasRows);
    // The save command is reachable while there is a book and no long operation runs.
    FileSave()->setEnabled(hasRows && !isBusy());
    // The preferences rebind the picklist fields, which a running load or save still uses.
    FileSettings()->setEnabled(!isBusy());
}

bool WindowMain::_FileOpen_Action()
{
    if (!isBusy())
        OpenFolder(ChooseAudioFileOrFolder(this), false);
    return true;
}

bool WindowMain::_FileAppend_Action()
{
    if (!isBusy())
        OpenFolder(ChooseAudioFileOrFolder(this), false);
    return true;
}

bool WindowMain::_FileSave_Action()
{
    if (!isBusy())
        AskSave();
    return true;
}

bool WindowMain::_HelpAbout_Action()
{
    ShowInfo();
    return true;
}

bool WindowMain::_HelpHelp_Action()
{
    ShowHelp();
    return true;
}

QAction *WindowMain::HelpMenu() const
{
    return menuItem("HelpMenu");
}
QAction *WindowMain::HelpAbout() const
{
    return menuItem("HelpAbout");
}
QAction *WindowMain::UntitledSeparator1() const
{
    return menuItem("UntitledSeparator1");
}
QAction *WindowMain::HelpHelp() const
{
    return menuItem("HelpHelp");
}
QAction *WindowMain::EditMenu() const
{
    return menuItem("EditMenu");
}
QAction *WindowMain::FileSettings() const
{
    return menuItem("FileSettings");
}
QAction *WindowMain::UntitledSeparator2() const
{
    return menuItem("UntitledSeparator2");
}
QAction *WindowMain::EditSelectAll() const
{
    return menuItem("EditSelectAll");
}
QAction *WindowMain::EditSeparator2() const
{
    return menuItem("EditSeparator2");
}
QAction *WindowMain::EditClear() const
{
    return menuItem("EditClear");
}
QAction *WindowMain::EditPaste() const
{
    return menuItem("EditPaste");
}
QAction *WindowMain::EditCopy() const
{
    return menuItem("EditCopy");
}
QAction *WindowMain::EditCut() const
{
    return menuItem("EditCut");
}
QAction *WindowMain::EditSeparator1() const
{
    return menuItem("EditSeparator1");
}
QAction *WindowMain::EditUndo() const
{
    return menuItem("EditUndo");
}
QAction *WindowMain::FileMenu() const
{
    return menuItem("FileMenu");
}
QAction *WindowMain::FileQuit() const
{
    return menuItem("FileQuit");
}
QAction *WindowMain::UntitledSeparator0() const
{
    return menuItem("UntitledSeparator0");
}
QAction *WindowMain::FileLogWindow() const
{
    return menuItem("FileLogWindow");
}
QAction *WindowMain::UntitledSeparator() const
{
    return menuItem("UntitledSeparator");
}
QAction *WindowMain::FileSave() const
{
    return menuItem("FileSave");
}
QAction *WindowMain::UntitledSeparator3() const
{
    return menuItem("UntitledSeparator3");
}
QAction *WindowMain::FileAppend() const
{
    return menuItem("FileAppend");
}
QAction *WindowMain::FileOpen() const
{
    return menuItem("FileOpen");
}
