/*
 * Runs a backup function in a worker thread while a modal progress dialog stays responsive in the
 * calling thread. The two sides meet in a few atomics: the worker stores its progress there and
 * reads the cancel flag, and a timer copies the progress into the bar.
 */
#include "shell/ui/frmBackupProgress.h"

#include <QEventLoop>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>

TfrmBackupProgress::TfrmBackupProgress(const QString& caption, QWidget* parent) : QProgressDialog(parent)
{
    setObjectName(QStringLiteral("frmBackupProgress"));
    setWindowTitle(QStringLiteral("数据备份"));
    setLabelText(caption);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    setCancelButton(cancel);
    setRange(0, 100);
    setValue(0);
    setMinimumDuration(0);
    // Reaching 100 must neither hide nor reset the dialog; Run hides it once the thread has ended.
    setAutoClose(false);
    setAutoReset(false);
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(360);
}

TBackupResult TfrmBackupProgress::Run(const QString& caption,
                                      const std::function<TBackupResult(const TBackupProgress&)>& work,
                                      QWidget* parent)
{
    struct Shared
    {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
        std::atomic<bool> cancel{false};
    };
    auto shared = std::make_shared<Shared>();
    TBackupResult result;
    std::exception_ptr error;
    // Called in the worker thread, so it touches the atomics and no widget. False tells the copy
    // to stop.
    const TBackupProgress progress = [shared](qint64 done, qint64 total) {
        shared->done.store(done);
        shared->total.store(total);
        return !shared->cancel.load();
    };

    TfrmBackupProgress dialog(caption, parent);
    // QProgressDialog hides itself on cancel, hence the show() below.
    connect(&dialog, &QProgressDialog::canceled, &dialog, [shared, &dialog] {
        shared->cancel.store(true);
        // Up until the copy has stopped.
        dialog.setLabelText(QStringLiteral("正在取消数据备份... ..."));
        dialog.show();
    });
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, &dialog, [shared, &dialog] {
        const qint64 total = shared->total.load();
        // Skips a zero total, which would divide by zero. 512 of 2048 bytes gives 25.
        if (total > 0 && !shared->cancel.load())
            dialog.setValue(int(shared->done.load() * 100 / total));
    });

    QThread* thread = QThread::create([&] {
        try {
            result = work(progress);
        } catch (...) {
            error = std::current_exception();
        }
    });
    thread->setObjectName(QStringLiteral("korvane_backup"));
    QEventLoop loop;
    // The signal comes from the worker thread and is queued, so even a very short copy ends the
    // loop properly.
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    dialog.show();
    poll.start();
    thread->start();
    loop.exec();
    // After wait() the worker can no longer write result or error, so both may be read without a
    // lock.
    thread->wait();
    delete thread;
    poll.stop();
    dialog.hide();
    if (error)
        std::rethrow_exception(error);
    return result;
}
