/*
 * Runs SQL texts with '?' placeholders on statements kept for one open connection. The
 * TDAOStatement constructor takes the cache's entry and marks it in use, or prepares a statement
 * of its own when the entry is busy. exec() binds and runs, next() and the readers walk the rows,
 * and the destructor resets the statement and releases the entry. The object points into the
 * cache, so the cache must outlive it.
 */
#include "core/DAOStatement.h"

#include "core/DAOQuery.h"
#include "core/Money.h"
#include "core/StatementCache.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>

namespace {

const void* handleOf(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The variant's memory is read as a pointer below, which holds only if the type it carries is
    // one.
    if (!v.isValid() || !QByteArray(v.typeName()).endsWith('*'))
        return nullptr;
    return *static_cast<const void* const*>(v.constData());
}

std::unique_ptr<TKeptStatement> prepare(const QSqlDatabase& db, const QString& sql)
{
    QSqlError error;
    std::unique_ptr<TKeptStatement> st = TKeptStatement::Prepare(db, sql, &error);
    if (!st)
        TDAOQuery::raiseSqlError(db, error);
    return st;
}

} // namespace

TDAOStatementCache::Entry::Entry() = default;
TDAOStatementCache::Entry::~Entry() = default;

TDAOStatementCache::~TDAOStatementCache() = default;

void TDAOStatementCache::clear()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // A TDAOStatement still points at an entry in use, so erasing it would leave that pointer
        // dangling.
        if (it->second->inUse)
            ++it;
        else
            it = m_entries.erase(it);
    }
    m_handle = nullptr;
    m_connectionName.clear();
}

TDAOStatementCache::Entry* TDAOStatementCache::take(const QSqlDatabase& db, const QString& sql)
{
    const void* handle = handleOf(db);
    if (handle != m_handle || db.connectionName() != m_connectionName) {
        // Statements of another or a reopened connection are of no use.
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->second->inUse)
                ++it;
            else
                it = m_entries.erase(it);
        }
        m_handle = handle;
        m_connectionName = db.connectionName();
    }
    auto it = m_entries.find(sql);
    if (it != m_entries.end()) {
        Entry* e = it->second.get();
        // Null sends the constructor to a statement of its own, as when a loop over rows runs the
        // same text again inside; sharing would reset the outer rows.
        if (e->inUse)
            return nullptr;
        if (e->statement->StillPrepared()) {
            e->inUse = true;
            return e;
        }
        m_entries.erase(it);
    }
    auto e = std::make_unique<Entry>();
    // A text that cannot be prepared raises here, before the map has an entry for it.
    e->statement = prepare(db, sql);
    e->inUse = true;
    // The entry lives on the heap, so this address stays good when the map grows.
    Entry* out = e.get();
    m_entries.emplace(sql, std::move(e));
    return out;
}

TDAOStatement::TDAOStatement(TDAOStatementCache& cache, const QSqlDatabase& db, const QString& sql) : m_db(db)
{
    m_entry = cache.take(db, sql);
    if (m_entry) {
        m_statement = m_entry->statement.get();
    } else {
        m_own = prepare(db, sql);
        m_statement = m_own.get();
    }
}

TDAOStatement::~TDAOStatement()
{
    m_statement->finish();
    if (m_entry)
        m_entry->inUse = false;
}

int TDAOStatement::exec(std::initializer_list<QVariant> values)
{
    // Ends the rows of an earlier run, so one object can be run repeatedly with new values.
    m_statement->finish();
    QList<QVariant> stored;
    stored.reserve(qsizetype(values.size()));
    for (const QVariant& v : values)
        stored.append(TDAOQuery::storageValue(v));
    QSqlError err;
    if (!m_statement->exec(stored, &err)) {
        m_statement->finish();
        TDAOQuery::raiseSqlError(m_db, err);
    }
    return m_statement->isSelect() ? 0 : m_statement->numRowsAffected();
}

bool TDAOStatement::next()
{
    if (m_statement->next())
        return true;
    // Returns quietly at the true end of the rows and raises when an error cut them short.
    TDAOQuery::raiseRowsCutShort(m_db, m_statement->lastError());
    return false;
}

QVariant TDAOStatement::value(int column) const
{
    return m_statement->value(column);
}

bool TDAOStatement::isNull(int column) const
{
    return m_statement->isNull(column);
}

Money TDAOStatement::money(int column) const
{
    return Money::fromVariant(value(column));
}

int TDAOStatement::toInt(int column) const
{
    return value(column).toInt();
}

qint64 TDAOStatement::toLongLong(int column) const
{
    return value(column).toLongLong();
}

qint64 TDAOStatement::lastInsertId() const
{
    return m_statement->lastInsertId();
}

QSqlRecord TDAOStatement::record() const
{
    return m_statement->record();
}
