#pragma once

#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>

// A read on a worker thread while the shared wait dialog shows. The worker
// opens a connection of its own to the database of the given connection and
// hands it to the read. The answer is the dialog's: 1 done, 2 failed (error
// set), 3 stopped by the operator. In every case the worker has ended when
// Run returns (a stop sets the cancel flag and waits for the read to give
// up), so the read may fill the caller's variables and nothing runs on after
// the caller has reset its window.
class TWaitedRead
{
public:
    TWaitedRead() = delete;

    using Read = std::function<void(const QSqlDatabase& db, const std::atomic_bool& cancel)>;

    static int Run(const QSqlDatabase& source, const QString& text, int minimumDisplaySec, const Read& read,
                   QString* error);

    // The read on a connection of its own to the database of the named
    // connection, opened on the calling (worker) thread and gone again when
    // the read returns; raises when it cannot be opened.
    static void OnOwnConnection(const QString& sourceName, const Read& read, const std::atomic_bool& cancel);
};
