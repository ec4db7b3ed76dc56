#pragma once

#include <QString>

// Every test program starts with its own temporary home and application-data folder, so that no
// test reads or writes the user's real settings. CORVELLA_TEST_MAIN sets this up before the
// application object (or anything else) asks where the settings live.
namespace TestEnvironment {

// Points HOME, XDG_DATA_HOME, TMPDIR and Enchant's configuration folder (the personal word list
// of the spelling checker) into a new temporary folder, removed when the process ends.
void isolate();

// The temporary application-data folder (XDG_DATA_HOME).
QString dataHome();

} // namespace TestEnvironment

// Like QTEST_MAIN (a QApplication, offscreen by default), after TestEnvironment::isolate().
#define CORVELLA_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnvironment::isolate();                                                                \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// The same with a QGuiApplication, for tests of code that paints or reads the palette but shows
// no widget: the program links no Qt Widgets.
#define CORVELLA_TEST_GUI_MAIN(TestObject)                                                         \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnvironment::isolate();                                                                \
        QGuiApplication app(argc, argv);                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// The same with a QCoreApplication, for tests of code without windows.
#define CORVELLA_TEST_CORE_MAIN(TestObject)                                                        \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnvironment::isolate();                                                                \
        QCoreApplication app(argc, argv);                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
