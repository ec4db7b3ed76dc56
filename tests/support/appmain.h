#pragma once

#include "app/app.h"
#include "foundation/filetypes.h"
#include "support/testenvironment.h"

#include <QtTest>

// Like CORVELLA_TEST_MAIN, with the program's own application object and its file types, for
// tests that need what App does. Statements given after the test object run once the App
// exists (the viewer of unhandled errors, say).
#define CORVELLA_TEST_MAIN_WITH_APP(TestObject, ...)                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnvironment::isolate();                                                                \
        FileTypes::registerAll();                                                                  \
        App app(argc, argv);                                                                       \
        __VA_OPT__(__VA_ARGS__;)                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
