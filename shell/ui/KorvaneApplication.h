#pragma once

#include <QApplication>
#include <functional>

class QTranslator;

// The program's application object. An error that escapes a handler of the
// event loop (a click, a timer, a queued call) is shown to the operator in a
// message box instead of ending the process, and Qt's own Chinese
// translation makes the standard buttons and dialogs speak like the rest of
// the program.
class TKorvaneApplication : public QApplication
{
    Q_OBJECT
public:
    TKorvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs one delivery of the event loop; an error it raises is shown (one
    // message box at a time; errors raised while one is shown go to the
    // debug log) and the delivery answers false.
    static bool DeliverGuarded(const std::function<bool()>& deliver);

    // Loads Qt's own zh_CN translation from the Qt translations folder and
    // installs it in the application. Answers the installed translator (owned
    // by the application), or nullptr when the translation is not installed.
    static QTranslator* InstallQtTranslation();
};
