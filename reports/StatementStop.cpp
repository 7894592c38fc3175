/*
 * Lets a flag break off a running SQLite statement: the constructor hangs a progress handler on
 * the connection's native handle, SQLite polls it while statements run, and the destructor takes
 * it off again.
 */
#include "reports/StatementStop.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace {

// A non-zero return makes SQLite interrupt the statement.
int statementStopped(void* cancel)
{
    return static_cast<const std::atomic_bool*>(cancel)->load() ? 1 : 0;
}

} // namespace

TStatementStop::TStatementStop(const QSqlDatabase& db, const std::atomic_bool* cancel) : m_cancel(cancel)
{
    const QVariant driverHandle = db.driver() ? db.driver()->handle() : QVariant();
    if (cancel && qstrcmp(driverHandle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3* const*>(driverHandle.data());
    if (m_handle)
        sqlite3_progress_handler(m_handle, 10000, statementStopped, const_cast<std::atomic_bool*>(cancel));
}

TStatementStop::~TStatementStop()
{
    if (m_handle)
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
}
