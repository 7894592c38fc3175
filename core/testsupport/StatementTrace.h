#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Records the statements a connection runs (each execution once, as SQLite
// reports it through its trace hook) while it lives; for tests that count
// how often a query runs.
class TStatementTrace
{
public:
    explicit TStatementTrace(const QSqlDatabase& db);
    ~TStatementTrace();
    TStatementTrace(const TStatementTrace&) = delete;
    TStatementTrace& operator=(const TStatementTrace&) = delete;

    // The statements run since the trace began or was cleared.
    const QStringList& Statements() const { return m_statements; }
    // How many of them hold the text.
    int Count(const QString& part) const;
    void Clear() { m_statements.clear(); }

private:
    static int onTrace(unsigned kind, void* self, void* statement, void* text);

    void* m_handle = nullptr;
    QStringList m_statements;
};
