/*
 * Runs a callable on a thread of its own and lets the task object dispose of itself. Both starters
 * store one callable and pass the task to launch, which ties deletion to the thread's end and
 * starts it; run then hands over to Execute.
 */
#include "core/SingleThreadTask.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcTask, "korvane.task")
} // namespace

void TSingleThreadTask::RunMethod(Method method)
{
    auto* task = new TSingleThreadTask;
    task->m_method = std::move(method);
    launch(task);
}

QPointer<TSingleThreadTask> TSingleThreadTask::RunMethodWithThread(MethodWithTask method)
{
    auto* task = new TSingleThreadTask;
    task->m_methodWithTask = std::move(method);
    return QPointer<TSingleThreadTask>(launch(task));
}

TSingleThreadTask* TSingleThreadTask::launch(TSingleThreadTask* task)
{
    // Freed by the application's event loop once the thread has finished,
    // whichever thread started it.
    if (QCoreApplication* app = QCoreApplication::instance(); app && task->thread() != app->thread())
        task->moveToThread(app->thread());
    // Connected before the start, since a short method could finish first and its signal would be
    // missed.
    connect(task, &QThread::finished, task, &QObject::deleteLater);
    task->QThread::start();
    return task;
}

void TSingleThreadTask::run()
{
    Execute();
}

void TSingleThreadTask::Execute()
{
    // An exception leaving run would terminate the whole program.
    try {
        if (m_method)
            m_method();
        else if (m_methodWithTask)
            m_methodWithTask(this);
    } catch (const std::exception& e) {
        qCWarning(lcTask).noquote() << "后台任务出错:" << QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcTask).noquote() << "后台任务出错: 未知错误";
    }
}
