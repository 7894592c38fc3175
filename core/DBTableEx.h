#pragma once

#include <QSqlDatabase>
#include <QString>

// Moves between the records of one table by its integer key: first,
// previous, next and last, as the record buttons of the bill windows do.
// Each call runs its own query on the connection; no key gives 0. Table and
// key must be plain names (checked when created); database errors raise
// EKorvaneError.
class TDBTableEx
{
public:
    TDBTableEx(const QSqlDatabase& db, const QString& tableName, const QString& keyName);

    // The lowest key.
    qint64 GetFirstKey() const;
    // The highest key below the given one.
    qint64 GetPriorKey(qint64 key) const;
    // The lowest key above the given one.
    qint64 GetNextKey(qint64 key) const;
    // The highest key.
    qint64 GetLastKey() const;

private:
    qint64 keyOf(const QString& sql, const qint64* key) const;

    QString m_connectionName;
    QString m_table;
    QString m_key;
};
