#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

struct sqlite3;

// Runs SQL that comes from stored text (table-defined reports) so that it
// can only read. While the guard lives, SQLite's authorizer on the
// connection allows reading tables and views, recursive queries, the
// functions a report needs and the pragmas that only describe the schema;
// it denies every write (to the database, a temporary table or the schema),
// ATTACH and DETACH (VACUUM and VACUUM INTO attach the file they write, so
// they are denied with them), transactions and savepoints, every other
// pragma and load_extension. PRAGMA query_only is on as well, and a
// statement that SQLite does not call read-only is refused before it runs.
// Nothing of the guard stays on the connection when it goes.
//
// Queries that run under the guard must end before it does.
class TReadOnlySql
{
public:
    explicit TReadOnlySql(const QSqlDatabase& db);
    ~TReadOnlySql();
    TReadOnlySql(const TReadOnlySql&) = delete;
    TReadOnlySql& operator=(const TReadOnlySql&) = delete;

    // Prepares the statement on the query and runs it with the values in
    // order. False when it was refused (Refused() tells what) or failed (the
    // query's error tells why).
    bool exec(QSqlQuery& query, const QString& sql, const QVariantList& values = {});
    // What was refused since the guard began, as SQL words ("INSERT
    // Report_List", "ATTACH", "PRAGMA journal_mode", "load_extension()",
    // "VACUUM"); empty when nothing was.
    QString Refused() const { return m_refused; }

private:
    static int authorize(void* guard, int action, const char* a, const char* b, const char* database,
                         const char* trigger);
    void refuse(const QString& what);

    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
    bool m_queryOnlyBefore = false;
    QString m_refused;
};
