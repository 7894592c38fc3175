#pragma once

#include <QSqlDatabase>
#include <atomic>

struct sqlite3;

// While it lives, a statement run on the connection is broken off (and
// fails) once the flag turns true: a read of years runs for seconds, and a
// stop must not wait for its end. Nothing without a flag.
class TStatementStop
{
public:
    TStatementStop(const QSqlDatabase& db, const std::atomic_bool* cancel);
    ~TStatementStop();
    TStatementStop(const TStatementStop&) = delete;
    TStatementStop& operator=(const TStatementStop&) = delete;

    bool Stopped() const { return m_cancel && m_cancel->load(); }

private:
    const std::atomic_bool* m_cancel;
    sqlite3* m_handle = nullptr;
};
