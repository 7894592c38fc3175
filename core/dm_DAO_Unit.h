#pragma once

// The unit of work of the data-access object's booking operations (only for
// the module's own .cpp files).
//
// A unit begins a transaction when none is open on the connection and then
// ends only that one; inside a caller's transaction it works under a
// savepoint, so that a failure or a check-only call takes back exactly its
// own rows and leaves the caller's unit open.
#include "core/DAOQuery.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <atomic>
#include <memory>

class Tdm_DAO::LedgerUnit
{
public:
    explicit LedgerUnit(const QSqlDatabase& db) : m_db(db)
    {
        if (TransactionGuard::isOpen(db.connectionName())) {
            m_savepoint = QStringLiteral("korvane_ledger_%1").arg(++s_savepointCounter);
            run(QStringLiteral("savepoint ") + m_savepoint);
        } else {
            m_guard = std::make_unique<TransactionGuard>(db);
        }
    }
    ~LedgerUnit()
    {
        if (!m_done)
            takeBack();
    }
    LedgerUnit(const LedgerUnit&) = delete;
    LedgerUnit& operator=(const LedgerUnit&) = delete;

    void commit()
    {
        if (m_guard)
            m_guard->commit();
        else
            run(QStringLiteral("release ") + m_savepoint);
        m_done = true;
    }
    // Check-only: nothing of the unit is kept.
    void discard()
    {
        m_done = true;
        takeBack();
    }

private:
    void run(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            TDAOQuery::raiseSqlError(m_db, q.lastError());
    }
    void takeBack()
    {
        if (m_guard) {
            m_guard->rollback();
            return;
        }
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("rollback to ") + m_savepoint);
        q.exec(QStringLiteral("release ") + m_savepoint);
    }

    static inline std::atomic<int> s_savepointCounter{0};

    QSqlDatabase m_db;
    std::unique_ptr<TransactionGuard> m_guard;
    QString m_savepoint;
    bool m_done = false;
};
