#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The tests of a folder are linked into one executable. Each test class
// registers itself under its name with KORVANE_TEST_MAIN; the executable runs
// the class named by its first argument (ctest starts it once per class).
class TestRegistry
{
public:
    using Factory = std::function<QObject*()>;
    static int Add(const char* name, Factory factory);
    // The class runs on an offscreen screen of this size instead of the
    // platform's default (800x600). Only with QT_QPA_PLATFORM=offscreen: on
    // another platform (xvfb-run) the screen is the server's.
    static int SetScreenSize(const char* name, int width, int height);
    static int Run(int argc, char** argv);
};

#define KORVANE_TEST_MAIN(TestClass)                                                                         \
    namespace {                                                                                              \
    const int TestClass##_registered = TestRegistry::Add(#TestClass, [] { return new TestClass; });          \
    }

// A class that needs a screen of a given size: KORVANE_TEST_SCREEN(tst_X, 1024, 768).
#define KORVANE_TEST_SCREEN(TestClass, width, height)                                                        \
    namespace {                                                                                              \
    const int TestClass##_screen = TestRegistry::SetScreenSize(#TestClass, width, height);                   \
    }
