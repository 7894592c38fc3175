#pragma once

#include <QPointer>
#include <QThread>
#include <functional>

// Runs one method once on a new thread of its own. The caller does not
// wait; the task object frees itself (on the application's thread) when the
// method has returned. A method that raises ends the task all the same, and
// the failure is reported as a warning in the "korvane.task" category (the
// program's message handler writes it to the log); nothing is shown.
//
// A task's method may run its own event loop (QEventLoop::exec); quit() on
// the task ends it. The termination flag is the thread's interruption
// request: requestInterruption() asks, isInterruptionRequested() answers.
class TSingleThreadTask : public QThread
{
    Q_OBJECT
public:
    using Method = std::function<void()>;
    using MethodWithTask = std::function<void(TSingleThreadTask*)>;

    // Starts a task that calls the method once.
    static void RunMethod(Method method);
    template <class T> static void RunMethod(T* object, void (T::*method)())
    {
        RunMethod(Method([object, method] { (object->*method)(); }));
    }

    // Starts a task that calls the method once with the task itself, and
    // returns the task. The pointer turns null once the task has been freed,
    // which the caller can see on the application's thread.
    static QPointer<TSingleThreadTask> RunMethodWithThread(MethodWithTask method);
    template <class T>
    static QPointer<TSingleThreadTask> RunMethodWithThread(T* object, void (T::*method)(TSingleThreadTask*))
    {
        return RunMethodWithThread(
            MethodWithTask([object, method](TSingleThreadTask* task) { (object->*method)(task); }));
    }

protected:
    void run() override;

private:
    TSingleThreadTask() = default;
    static TSingleThreadTask* launch(TSingleThreadTask* task);
    // The thread body: calls whichever method is set, then the task ends.
    void Execute();

    Method m_method;
    MethodWithTask m_methodWithTask;
};
