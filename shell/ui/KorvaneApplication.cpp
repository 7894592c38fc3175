/*
 * Puts a catch-all around event delivery, so that an exception from a handler ends as a log line
 * and a message box, and creates the Qt translator. The event loop enters through notify, which
 * hands the base class call to DeliverGuarded as a closure; a static flag there is the one piece
 * of state kept between calls.
 */
#include "shell/ui/KorvaneApplication.h"

#include "core/Errors.h"
#include "core/Messenger.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtDebug>

TKorvaneApplication::TKorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TKorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

bool TKorvaneApplication::DeliverGuarded(const std::function<bool()>& deliver)
{
    static bool reporting = false;
    QString text;
    try {
        return deliver();
    } catch (const std::exception& e) {
        text = ErrorText(e);
    } catch (...) {
        text = QStringLiteral("未知错误");
    }
    qWarning().noquote() << "error in an event handler:" << text;
    // A handler that fails again while its message is up (a paint, a timer)
    // must not pile up message boxes.
    if (!reporting) {
        reporting = true;
        try {
            Messenger().showMessage(text, IMessenger::Critical);
        } catch (...) {
        }
        // The message box runs its own event loop, so deliveries can re-enter this function while
        // the flag is set. Resetting it after the inner catch lets later errors be shown even when
        // the messenger itself threw.
        reporting = false;
    }
    return false;
}

QTranslator* TKorvaneApplication::InstallQtTranslation()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
