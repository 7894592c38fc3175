#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <unordered_map>

class Money;
struct TKeptStatement;

// Statements prepared once per connection: each SQL text (positional "?"
// placeholders) is prepared at its first use and kept for the next, and
// prepared again after the connection was closed and opened. A statement
// still in use when the same text is asked for again gets a fresh one.
class TDAOStatementCache
{
public:
    TDAOStatementCache() = default;
    ~TDAOStatementCache();
    TDAOStatementCache(const TDAOStatementCache&) = delete;
    TDAOStatementCache& operator=(const TDAOStatementCache&) = delete;

    void clear();

private:
    friend class TDAOStatement;
    struct Entry
    {
        Entry();
        ~Entry();
        std::unique_ptr<TKeptStatement> statement;
        bool inUse = false;
    };
    Entry* take(const QSqlDatabase& db, const QString& sql);

    QString m_connectionName;
    const void* m_handle = nullptr;
    std::unordered_map<QString, std::unique_ptr<Entry>> m_entries;
};

// One run of a cached statement: values are bound in order (date-times and
// money as the connection stores them), errors are raised as the data-access
// object raises them, and the statement is reset when the run goes.
class TDAOStatement
{
public:
    TDAOStatement(TDAOStatementCache& cache, const QSqlDatabase& db, const QString& sql);
    ~TDAOStatement();
    TDAOStatement(const TDAOStatement&) = delete;
    TDAOStatement& operator=(const TDAOStatement&) = delete;

    // Binds the values and runs the statement; returns the rows changed.
    int exec(std::initializer_list<QVariant> values = {});
    bool next();
    QVariant value(int column) const;
    bool isNull(int column) const;
    Money money(int column) const;
    int toInt(int column) const;
    qint64 toLongLong(int column) const;
    // The current row with its column names.
    QSqlRecord record() const;
    qint64 lastInsertId() const;

private:
    QSqlDatabase m_db;
    TDAOStatementCache::Entry* m_entry = nullptr;
    std::unique_ptr<TKeptStatement> m_own;
    TKeptStatement* m_statement = nullptr;
};
