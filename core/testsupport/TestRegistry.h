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
    static int Run(int argc, char** argv);
};

#define KORVANE_TEST_MAIN(TestClass)                                                                         \
    namespace {                                                                                              \
    const int TestClass##_registered = TestRegistry::Add(#TestClass, [] { return new TestClass; });          \
    }
