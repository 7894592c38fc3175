#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

// One unit of work on a connection.
//
// When the connection has no open transaction (asked of the connection
// itself, so a transaction begun anywhere counts), the guard begins one as a
// writer: SQLite's immediate transaction, which waits for another program's
// write to end (the connection's busy time-out) instead of failing later.
// Reads inside the unit therefore see the data its writes are based on. The
// guard commits only on an explicit commit() and rolls back in its
// destructor when it was not committed (for example when an exception
// passes).
//
// When a transaction is already open the guard either joins it (commit() and
// the destructor leave everything to the outer unit) or, as a savepoint
// unit, works under a savepoint of its own: its commit releases the
// savepoint into the outer unit and its rollback takes back exactly its own
// changes, leaving the outer unit open.
//
// When the database itself has ended the transaction of a unit that is
// still running (a full disk, an I/O error, a trigger that rolls back), the
// unit is lost: every further guard on the connection refuses with
// LostUnitMessage() until the owner of the unit has ended it, and the
// owner's commit() raises instead of reporting success.
class TransactionGuard
{
public:
    enum Nesting
    {
        JoinOuter,
        Savepoint
    };

    // Whether the commit of a unit that begins the transaction waits for the
    // disk. SyncLater (in write-ahead log mode only; elsewhere the commit
    // syncs as usual) leaves the unit's pages in the log unsynced: the next
    // synced commit on the file, or syncCommitted(), makes them durable with
    // it. For a unit that another synced unit follows at once (a bill saved
    // right before it is settled); whoever asks for it makes sure that one
    // of the two follows.
    enum Durability
    {
        Synced,
        SyncLater
    };

    explicit TransactionGuard(const QSqlDatabase& db, Nesting nesting = JoinOuter,
                              Durability durability = Synced);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Throws std::runtime_error when the commit fails (the transaction is
    // then rolled back) or when the database already ended the unit.
    void commit();
    // Takes the unit back. Never throws.
    void rollback();
    // True when this guard began the transaction.
    bool ownsTransaction() const { return m_owns; }

    // True while a transaction is open on the connection.
    static bool isOpen(const QSqlDatabase& db);
    static bool isOpen(const QString& connectionName);

    // Runs the action once the changes made so far on the connection are
    // committed: at once when no transaction is open, else after the
    // transaction commits. When the transaction, or the savepoint unit the
    // action was queued in, rolls back the action is dropped. An action with
    // a key is queued once per unit (a second one with the same key is
    // dropped while the first is pending).
    static void afterCommit(const QSqlDatabase& db, std::function<void()> action, const QString& key = {});

    // Runs the action when the unit open now on the connection rolls back
    // (the savepoint unit it was queued in, or the whole transaction), after
    // the rollback; dropped when the transaction commits. For steps made
    // outside the database before or during the unit that must be undone
    // when the unit fails (a card sale on the bank terminal). Nothing is
    // queued when no transaction is open. An action that throws does not
    // stop the others.
    static void onRollback(const QSqlDatabase& db, std::function<void()> action);

    // Makes every commit made so far on the connection's file durable (one
    // sync of the write-ahead log). Call it outside a transaction. Never
    // throws; false when the sync failed.
    static bool syncCommitted(const QSqlDatabase& db);

    // The message of a refused unit whose transaction the database ended.
    static QString LostUnitMessage();

    // True while a unit that a guard on this thread began is open: the
    // database is held for writing, so nothing may wait for a person now.
    static bool unitOpenOnThisThread();
    // Runs the action once no unit begun on this thread is open any more,
    // whether it committed or rolled back (after the unit's own actions);
    // at once when none is open. For what must not happen while the
    // database is held: a message box, a question, a window.
    static void whenUnitsEnd(std::function<void()> action);

private:
    void end(bool commit);
    void restoreSync();
    void leaveUnit();

    QSqlDatabase m_db;
    QString m_savepoint;
    int m_pendingMark = 0;
    // The connection's sync level to put back when a SyncLater unit ends;
    // negative when the unit did not change it.
    int m_restoreSync = -1;
    bool m_owns = false;
    bool m_done = false;
};
