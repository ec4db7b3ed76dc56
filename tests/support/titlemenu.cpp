/*
 * Picks an item from the title field's mode menu as a keyboard user would. A 5 ms timer waits for
 * the menu's own event loop to show the popup, marks the item whose object name matches, and
 * answers with Return, or with Escape when nothing matches, so the click returns and QVERIFY2
 * reports the missing name.
 */
#include "support/titlemenu.h"

#include "support/windowmaintestaccess.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace TitleMenu {

void choose(WindowMain &window, const QString &name)
{
    bool chosen = false;
    // The menu runs its own event loop: it is answered from a timer once it shows.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        for (QAction *action : menu->actions()) {
            if (action->objectName() == name) {
                menu->setActiveAction(action);
                chosen = true;
            }
        }
        QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    poll.start();
    WindowMainTestAccess::tbTitleButtonClicked(window);
    QVERIFY2(chosen, qPrintable(name));
}

} // namespace TitleMenu
