#pragma once

#include "widgets/editcommands.h"

#include <QMenuBar>

class QAction;
class QMenu;

// The program's menu bar: File, Edit and Help. One instance serves the application and the main
// window; the main window binds its handlers to the items by name. The Edit commands work on the
// focused control (EditCommands::carryOut).
class MainMenuBar : public QMenuBar
{
    Q_OBJECT

public:
    // The single instance, made on first use (again after a main window that held it is gone).
    static MainMenuBar *instance();

    // The menu or item of that name in any menu, or nullptr.
    QAction *findItem(const QString &name) const;

    void FileMenu();
    void EditMenu();
    void HelpMenu();

private:
    MainMenuBar();

    QMenu *addNamedMenu(const QString &name, const QString &text);
    QMenu *menuNamed(const QString &name) const;
    QAction *appendItem(const QString &menuName, const QString &name, const QString &text,
                        const QKeySequence &shortcut = {}, bool autoEnable = true);
    QAction *appendSeparator(const QString &menuName, const QString &name);
    void appendEditCommand(const QString &name, const QString &text, EditCommand command,
                           const QKeySequence &shortcut);
};
