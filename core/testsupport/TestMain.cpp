#include "TestRegistry.h"

#include "core/Messenger.h"
#include "core/PasswordHash.h"
#include "core/TransactionGuard.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMessageBox>
#include <QSize>
#include <QTemporaryFile>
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

QMap<QString, QSize>& ScreenSizes()
{
    static QMap<QString, QSize> sizes;
    return sizes;
}

// Points the offscreen platform at a configuration of one screen of the
// size; the file must stay until the application has made its screens.
void UseOffscreenScreen(QSize size, QTemporaryFile& config)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const QJsonObject screen{{"name", "Test"},
                             {"x", 0},
                             {"y", 0},
                             {"width", size.width()},
                             {"height", size.height()},
                             {"logicalDpi", 96},
                             {"logicalBaseDpi", 96},
                             {"dpr", 1}};
    const QJsonObject root{{"screens", QJsonArray{screen}}};
    if (!config.open())
        return;
    config.write(QJsonDocument(root).toJson());
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}
// Notes every window put before a person (a dialog, a message box, any
// modal window) while a unit of work of the thread holds the database.
class PromptsInsideUnitWatch final : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || !(w->isModal() || qobject_cast<QDialog*>(w)))
            return false;
        if (!TransactionGuard::unitOpenOnThisThread())
            return false;
        QString what = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") +
                       w->windowTitle() + QLatin1Char('"');
        if (auto* box = qobject_cast<QMessageBox*>(w))
            what += QStringLiteral(": ") + box->text();
        NotePromptInsideUnit(what);
        return false;
    }
};
} // namespace

int TestRegistry::Add(const char* name, Factory factory)
{
    Tests().insert(QString::fromLatin1(name), std::move(factory));
    return Tests().size();
}

int TestRegistry::SetScreenSize(const char* name, int width, int height)
{
    ScreenSizes().insert(QString::fromLatin1(name), QSize(width, height));
    return ScreenSizes().size();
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
    QTemporaryFile screenConfig;
    if (ScreenSizes().contains(name))
        UseOffscreenScreen(ScreenSizes().value(name), screenConfig);
    QApplication app(testArgc, args.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    PromptsInsideUnitWatch watch;
    app.installEventFilter(&watch);
    std::unique_ptr<QObject> test(Tests().value(name)());
    const int failed = QTest::qExec(test.get(), testArgc, args.data());
    // Nothing may wait for a person while the database is held: the other
    // workstation could not write meanwhile.
    const QStringList prompts = PromptsInsideUnit();
    for (const QString& p : prompts)
        std::fprintf(stderr, "FAIL: put before a person inside a unit of work: %s\n", qPrintable(p));
    return failed ? failed : (prompts.isEmpty() ? 0 : 1);
}

int main(int argc, char** argv)
{
    return TestRegistry::Run(argc, argv);
}
