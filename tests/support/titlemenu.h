#pragma once

#include <QString>

class WindowMain;

namespace TitleMenu {

// Opens the title field's mode menu and chooses the item of that object name, as the user does
// with the keyboard; fails the running test (QVERIFY) when the menu holds no such item.
void choose(WindowMain &window, const QString &name);

} // namespace TitleMenu
