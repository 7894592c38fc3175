#include "TestRegistry.h"

#include "core/PasswordHash.h"

#include <QApplication>
#include <QMap>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
QMap<QString, TestRegistry::Factory>& Tests()
{
    static QMap<QString, TestRegistry::Factory> tests;
    return tests;
}
} // namespace

int TestRegistry::Add(const char* name, Factory factory)
{
    Tests().insert(QString::fromLatin1(name), std::move(factory));
    return Tests().size();
}

int TestRegistry::Run(int argc, char** argv)
{
    if (argc < 2 || Tests().find(QString::fromLocal8Bit(argv[1])) == Tests().end()) {
        std::fprintf(stderr, "usage: %s <test class> [QtTest options]\ntest classes:\n", argv[0]);
        for (auto it = Tests().cbegin(); it != Tests().cend(); ++it)
            std::fprintf(stderr, "  %s\n", qPrintable(it.key()));
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    TPasswordHash::UseLowestCost();
    // The class name takes the place of the program name for QtTest.
    std::vector<char*> args(argv + 1, argv + argc);
    int testArgc = int(args.size());
    QApplication app(testArgc, args.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    std::unique_ptr<QObject> test(Tests().value(name)());
    return QTest::qExec(test.get(), testArgc, args.data());
}

int main(int argc, char** argv)
{
    return TestRegistry::Run(argc, argv);
}
