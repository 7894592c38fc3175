#pragma once

// The unit of work of the data-access object's booking operations (only for
// the module's own .cpp files).
//
// A unit begins a writer transaction when none is open on the connection and
// then ends only that one; inside a transaction already open (a caller's unit,
// or one begun with plain SQL) it works under a savepoint, so that a failure
// or a check-only call takes back exactly its own rows and leaves the
// caller's unit open. A unit whose transaction the database rolled back by
// itself refuses every further booking until its owner ends it.
#include "core/DAOQuery.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

#include <QSqlDatabase>

class Tdm_DAO::LedgerUnit
{
public:
    explicit LedgerUnit(const QSqlDatabase& db) : m_guard(db, TransactionGuard::Savepoint) {}

    void commit() { m_guard.commit(); }
    // Check-only: nothing of the unit is kept.
    void discard() { m_guard.rollback(); }

private:
    TransactionGuard m_guard;
};
