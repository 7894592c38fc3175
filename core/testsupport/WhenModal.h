#pragma once

#include <QApplication>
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
