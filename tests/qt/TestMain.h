#pragma once

#include <QtTest>

#include "qt/Application.h"

// A QtTest main that runs the suite under the program's own application object, so the window
// gets its fonts and style and an exception from a handler reaches the program's error box.
#define KOVRIN_UI_TEST_MAIN(TestClass)                         \
    int main(int argc, char** argv) {                          \
        kovrin::qt::KovrinApplication application(argc, argv); \
        TestClass test;                                        \
        return QTest::qExec(&test, argc, argv);                \
    }
