/*
 * Finds a table's outermost and neighbouring keys: each public method hands keyOf a min or max
 * query, which it completes with the key and table names and runs.
 */
#include "core/DBTableEx.h"

#include "core/DAOQuery.h"
#include "core/vx_SQLTools.h"

TDBTableEx::TDBTableEx(const QSqlDatabase& db, const QString& tableName, const QString& keyName)
    : m_connectionName(db.connectionName()), m_table(tableName), m_key(keyName)
{
    // The names go into the SQL as text, so they are checked before a query uses them.
    Tvx_SQLTools::CheckPlainName(tableName);
    Tvx_SQLTools::CheckPlainName(keyName);
}

qint64 TDBTableEx::keyOf(const QString& sql, const qint64* key) const
{
    TDAOQuery q(QSqlDatabase::database(m_connectionName, false), sql.arg(m_key, m_table));
    if (key)
        q.bind(QStringLiteral("key"), *key);
    q.open();
    // Min and max yield a row even without a match; its NULL becomes 0.
    return q.next() ? q.value(0).toLongLong() : 0;
}

qint64 TDBTableEx::GetFirstKey() const
{
    return keyOf(QStringLiteral("select min(%1) from %2"), nullptr);
}

qint64 TDBTableEx::GetPriorKey(qint64 key) const
{
    return keyOf(QStringLiteral("select max(%1) from %2 where %1 < :key"), &key);
}

qint64 TDBTableEx::GetNextKey(qint64 key) const
{
    return keyOf(QStringLiteral("select min(%1) from %2 where %1 > :key"), &key);
}

qint64 TDBTableEx::GetLastKey() const
{
    return keyOf(QStringLiteral("select max(%1) from %2"), nullptr);
}
