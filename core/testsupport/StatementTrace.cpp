/*
 * Hooks itself into a connection's SQLite handle through the trace callback and keeps each
 * statement's text, until the destructor unhooks it.
 */
#include "core/testsupport/StatementTrace.h"

#include <QSqlDriver>
#include <QVariant>
#include <QtTest>
#include <sqlite3.h>

TStatementTrace::TStatementTrace(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) {
        QTest::qFail("the connection has no SQLite handle", __FILE__, __LINE__);
        return;
    }
    // The variant holds the sqlite3* itself, so its data is a pointer to that pointer.
    auto* handle = *static_cast<sqlite3* const*>(h.constData());
    m_handle = handle;
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &TStatementTrace::onTrace, this);
}

TStatementTrace::~TStatementTrace()
{
    if (m_handle)
        sqlite3_trace_v2(static_cast<sqlite3*>(m_handle), 0, nullptr, nullptr);
}

int TStatementTrace::onTrace(unsigned kind, void* self, void* statement, void* text)
{
    Q_UNUSED(text);
    // sqlite3_sql gives the text as prepared, with ? in place of bound values, so Count cannot
    // match on those values.
    if (kind == SQLITE_TRACE_STMT && statement)
        static_cast<TStatementTrace*>(self)->m_statements.append(
            QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    return 0;
}

int TStatementTrace::Count(const QString& part) const
{
    int n = 0;
    for (const QString& s : m_statements)
        n += s.contains(part) ? 1 : 0;
    return n;
}
