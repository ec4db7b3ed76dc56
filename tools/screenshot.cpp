// Renders the main window offscreen in the light and the dark appearance to two PNG files:
//     corvella_screenshot OUTPUT_FOLDER
// Not a test: a picture to look at. Runs in a temporary settings folder.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/filetypes.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QMainWindow>
#include <QPalette>
#include <QStyleFactory>
#include <QTextStream>

namespace {

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x323232));
    dark.setColor(QPalette::WindowText, QColor(0xE6E6E6));
    dark.setColor(QPalette::Base, QColor(0x1E1E1E));
    dark.setColor(QPalette::AlternateBase, QColor(0x2A2A2A));
    dark.setColor(QPalette::Text, QColor(0xE6E6E6));
    dark.setColor(QPalette::Button, QColor(0x3C3C3C));
    dark.setColor(QPalette::ButtonText, QColor(0xE6E6E6));
    dark.setColor(QPalette::Highlight, QColor(0x073F80));
    dark.setColor(QPalette::HighlightedText, QColor(0xFFFFFF));
    dark.setColor(QPalette::ToolTipBase, QColor(0x3C3C3C));
    dark.setColor(QPalette::ToolTipText, QColor(0xE6E6E6));
    dark.setColor(QPalette::Light, QColor(0x4A4A4A));
    dark.setColor(QPalette::Midlight, QColor(0x3F3F3F));
    dark.setColor(QPalette::Mid, QColor(0x505050));
    dark.setColor(QPalette::Dark, QColor(0x1A1A1A));
    dark.setColor(QPalette::Shadow, QColor(0x101010));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x808080));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x808080));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x808080));
    return dark;
}

bool save(QMainWindow *window, const QString &path)
{
    QApplication::processEvents();
    const bool saved = window->grab().save(path);
    QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path << Qt::endl;
    return saved;
}

// The window as it opens, and with the drop overlay away and its controls enabled, the way it
// looks with a book.
bool saveBoth(QMainWindow *window, const QString &folder, const QString &appearance)
{
    bool ok =
        save(window, QDir(folder).filePath(QStringLiteral("corvella-%1.png").arg(appearance)));
    if (QWidget *overlay = window->findChild<QWidget *>(QStringLiteral("DropHerePanelOverlay")))
        overlay->hide();
    for (QWidget *control : window->centralWidget()->findChildren<QWidget *>())
        control->setEnabled(true);
    ok = save(window,
              QDir(folder).filePath(QStringLiteral("corvella-%1-panel.png").arg(appearance))) &&
         ok;
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    FileTypes::registerAll();
    App app(argc, argv);
    const QString folder = app.arguments().value(1, QDir::currentPath());
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.Event_Open();
    app.ShowIntro = false;
    WindowMain *window = WindowMain::instance();
    bool ok = saveBoth(window, folder, QStringLiteral("light"));
    delete window;

    // A dark palette is the dark appearance; the window that opens in it takes its colours.
    Colors::SetDarkModeOverride(true);
    QApplication::setPalette(darkPalette());
    window = WindowMain::instance();
    ok = saveBoth(window, folder, QStringLiteral("dark")) && ok;
    delete window;
    return ok ? 0 : 1;
}
