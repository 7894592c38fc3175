#include "core/DAOStatement.h"

#include "core/DAOQuery.h"
#include "core/Money.h"
#include "core/SqliteRun.h"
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
    if (!v.isValid() || !QByteArray(v.typeName()).endsWith('*'))
        return nullptr;
    return *static_cast<const void* const*>(v.constData());
}

std::unique_ptr<QSqlQuery> prepare(const QSqlDatabase& db, const QString& sql)
{
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        const QSqlError err = q->lastError();
        TDAOQuery::raiseSqlError(db, err);
    }
    return q;
}

} // namespace

TDAOStatementCache::Entry::Entry() = default;
TDAOStatementCache::Entry::~Entry() = default;

TDAOStatementCache::~TDAOStatementCache() = default;

void TDAOStatementCache::clear()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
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
        if (e->inUse)
            return nullptr;
        if (e->run ? e->run->StillPrepared() : TStatementCache::StillPrepared(*e->query)) {
            e->inUse = true;
            return e;
        }
        m_entries.erase(it);
    }
    auto e = std::make_unique<Entry>();
    e->query = prepare(db, sql);
    e->run = TSqliteRun::Of(*e->query);
    e->inUse = true;
    Entry* out = e.get();
    m_entries.emplace(sql, std::move(e));
    return out;
}

TDAOStatement::TDAOStatement(TDAOStatementCache& cache, const QSqlDatabase& db, const QString& sql) : m_db(db)
{
    m_entry = cache.take(db, sql);
    if (m_entry) {
        m_query = m_entry->query.get();
        m_run = m_entry->run.get();
    } else {
        m_own = prepare(db, sql);
        m_query = m_own.get();
        m_ownRun = TSqliteRun::Of(*m_own);
        m_run = m_ownRun.get();
    }
}

TDAOStatement::~TDAOStatement()
{
    if (m_run)
        m_run->finish();
    else
        m_query->finish();
    if (m_entry)
        m_entry->inUse = false;
}

int TDAOStatement::exec(std::initializer_list<QVariant> values)
{
    if (m_run) {
        QList<QVariant> stored;
        stored.reserve(qsizetype(values.size()));
        for (const QVariant& v : values)
            stored.append(TDAOQuery::storageValue(v));
        QSqlError err;
        if (!m_run->exec(stored, &err)) {
            m_run->finish();
            TDAOQuery::raiseSqlError(m_db, err);
        }
        return m_run->isSelect() ? 0 : m_run->numRowsAffected();
    }
    m_query->finish();
    int i = 0;
    for (const QVariant& v : values)
        m_query->bindValue(i++, TDAOQuery::storageValue(v));
    if (!m_query->exec()) {
        const QSqlError err = m_query->lastError();
        m_query->finish();
        TDAOQuery::raiseSqlError(m_db, err);
    }
    return m_query->isSelect() ? 0 : m_query->numRowsAffected();
}

bool TDAOStatement::next()
{
    return m_run ? m_run->next() : m_query->next();
}

QVariant TDAOStatement::value(int column) const
{
    return m_run ? m_run->value(column) : m_query->value(column);
}

bool TDAOStatement::isNull(int column) const
{
    return m_run ? m_run->isNull(column) : m_query->isNull(column);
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
    return m_run ? m_run->lastInsertId() : m_query->lastInsertId().toLongLong();
}

QSqlRecord TDAOStatement::record() const
{
    return m_run ? m_run->record() : m_query->record();
}
