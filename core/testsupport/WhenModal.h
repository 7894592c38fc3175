#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <functional>
#include <memory>

// Runs the action once on the next modal window of the type, as soon as it
// is up (looked for every 10 ms). Keep the returned timer while the window
// is expected: it stops looking when it goes.
template <typename T> std::unique_ptr<QTimer> whenModal(std::function<void(T*)> action)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            t->stop();
            action(dialog);
        }
    });
    t->start();
    return timer;
}

// Chooses the file in a file dialog and accepts it, as typing its name and
// pressing the button would. Should the dialog stay open all the same, the
// choice is made again until it closes.
inline void acceptFileDialog(QFileDialog* dialog, const QString& file)
{
    const auto choose = [dialog, file] {
        if (!dialog->isVisible())
            return;
        // The dialog leaves its name field as it is while the field has
        // the focus, which it gets once the dialog is active.
        if (QWidget* focused = dialog->focusWidget())
            focused->clearFocus();
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    };
    auto* again = new QTimer(dialog);
    again->setInterval(20);
    QObject::connect(again, &QTimer::timeout, dialog, choose);
    again->start();
    choose();
}
