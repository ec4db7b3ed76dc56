#include "foundation/config.h"
#include "foundation/filetypes.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    FileTypes::RegisterAll();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvella"));
    QApplication::setApplicationVersion(QStringLiteral(CORVELLA_VERSION));
    Config::Read();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Corvella"));
    window.setCentralWidget(new QLabel(QStringLiteral("Corvella"), &window));
    window.resize(800, 500);
    window.show();
    return app.exec();
}
