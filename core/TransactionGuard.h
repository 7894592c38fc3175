#pragma once

#include <QSqlDatabase>
#include <QString>

// One unit of work on a connection. The guard begins a transaction only when
// none is open on the connection, commits only on an explicit commit() and
// rolls back in its destructor when it began the transaction and was not
// committed (for example when an exception passes). A guard that found a
// transaction already open leaves it to its owner: commit() and the
// destructor do nothing, so the outer unit decides for everything.
class TransactionGuard
{
public:
    explicit TransactionGuard(const QSqlDatabase& db);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Throws std::runtime_error when the commit fails (the transaction is
    // then rolled back).
    void commit();
    void rollback();
    bool ownsTransaction() const { return m_owns; }

    // True while a guard holds an open transaction on the named connection.
    static bool isOpen(const QString& connectionName);

private:
    QSqlDatabase m_db;
    bool m_owns = false;
    bool m_done = false;
};
