#pragma once

#include "core/DBHelper.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

// SQLite's page check of a database file (the structure of every page of
// every table and index, and the free pages) on a read-only connection of
// its own, with its progress. The check only reads; on a database in
// write-ahead-log mode the program goes on writing while it runs, and it
// checks the snapshot it began on.
//
// Start() runs it in a thread of its own, where its connection is opened:
// Progress() and Finished() arrive in the thread of the object. Stop() (also
// the destructor) ends a running check without a finding.
class TDbPageCheck : public QObject
{
    Q_OBJECT
public:
    explicit TDbPageCheck(QObject* parent = nullptr);
    ~TDbPageCheck() override;

    void Start(const QString& file);
    void Stop();
    bool IsRunning() const;
    // True once a check ran to its end (whatever it found).
    bool IsDone() const { return m_done; }

    // The check in the calling thread. progress (optional) hears the
    // percentage read so far, each time it grows; stop, when set, ends the
    // check early (it then answers Ok = false with an empty reason).
    static TDatabaseCheck Run(const QString& file, const std::function<void(int)>& progress = {},
                              const std::atomic<bool>* stop = nullptr);

    // What a running check shares with the object (its stop and its
    // connection, for an interruption).
    struct Shared;

signals:
    void Progress(int percent);
    // Not sent for a check that was stopped.
    void Finished(const TDatabaseCheck& result);

private:
    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    bool m_done = false;
};

Q_DECLARE_METATYPE(TDatabaseCheck)
