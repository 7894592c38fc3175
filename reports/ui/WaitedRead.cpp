/*
 * Runs a database read on a worker thread while a wait dialog is up, and gives back the dialog's
 * result and error text. Run starts the worker, which clones the source connection by name, reads
 * and reports to the dialog; when the wait ends, Run joins the worker before returning.
 */
#include "reports/ui/WaitedRead.h"

#include "core/Errors.h"
#include "core/SingleThreadTask.h"
#include "core/ui/fm_DisposeWaitDlg.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace {

// Gives each cloned connection a name of its own, even when reads overlap.
QAtomicInteger<quint64> g_waitedReadSerial;

} // namespace

void TWaitedRead::OnOwnConnection(const QString& sourceName, const Read& read, const std::atomic_bool& cancel)
{
    const QString name = QStringLiteral("WaitedRead%1").arg(g_waitedReadSerial.fetchAndAddOrdered(1));
    {
        // A Qt connection may be used only in the thread that made it, hence the clone. The block
        // ends the handle's life before the name is removed.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(sourceName, name);
        if (!db.open()) {
            // The text is taken first, since the handle must be let go before its connection can
            // be removed.
            const QString text = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            RaiseError(text);
        }
        // Closes the connection when read throws as well.
        struct Close
        {
            QSqlDatabase& db;
            ~Close() { db.close(); }
        } close{db};
        read(db, cancel);
    }
    QSqlDatabase::removeDatabase(name);
}

int TWaitedRead::Run(const QSqlDatabase& source, const QString& text, int minimumDisplaySec, const Read& read,
                     QString* error)
{
    std::unique_ptr<Tfm_DisposeWaitDlg> own;
    Tfm_DisposeWaitDlg* dialog = fm_DisposeWaitDlg;
    if (!dialog) {
        own = std::make_unique<Tfm_DisposeWaitDlg>();
        dialog = own.get();
    }
    // The worker never reports after a stop: its report could otherwise be
    // kept for the next wait.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    const QString sourceName = source.connectionName();
    // Must come before the start: a quick worker can report before ShowWait is reached.
    dialog->PrepareWait();
    // read is captured by reference and dialog as a plain pointer; both stay good because Run
    // waits for the task before it returns.
    QPointer<TSingleThreadTask> task =
        TSingleThreadTask::RunMethodWithThread([dialog, cancel, sourceName, &read](TSingleThreadTask*) {
            QString failure;
            bool done = true;
            try {
                OnOwnConnection(sourceName, read, *cancel);
            } catch (const std::exception& e) {
                done = false;
                failure = ErrorText(e);
            }
            if (!cancel->load())
                dialog->ReportResult(done, failure);
        });
    QString failure;
    const int result = dialog->ShowWait(text, &failure, 0, minimumDisplaySec);
    // Any result but Done sets the flag, which the read is given so that it can stop early.
    if (result != Tfm_DisposeWaitDlg::Done)
        cancel->store(true);
    // The task frees itself through this thread's event loop, so the pointer
    // stays good until control goes back to it.
    if (task)
        task->wait();
    if (error)
        *error = failure;
    return result;
}
