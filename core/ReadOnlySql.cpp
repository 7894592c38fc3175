/*
 * Lets report SQL run on an SQLite connection while statements that write, or call certain
 * functions, are refused. Building the guard turns on query_only and installs an authorizer on the
 * raw handle; destroying it takes the authorizer off and restores the setting. In exec the
 * authorizer judges each action while the statement is compiled, then sqlite3_stmt_readonly judges
 * the compiled statement, and query_only still holds when it runs. What was refused first is kept
 * in m_refused, which also makes exec return false.
 */
#include "core/ReadOnlySql.h"

#include "core/Errors.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <sqlite3.h>

namespace {

// Qt hands out the native handle as a variant holding a pointer. The type name is compared before
// the raw data is read as T*, since another driver's handle would otherwise be taken for an SQLite
// one.
template <typename T> T* handleOfReadOnlySql(const QVariant& v, const char* type)
{
    if (!v.isValid() || qstrcmp(v.typeName(), type) != 0)
        return nullptr;
    return *static_cast<T* const*>(v.constData());
}

// Pragmas that only describe the schema or the build; whatever their
// argument, they change nothing.
bool describingPragmaReadOnlySql(const QString& name)
{
    static const QStringList names{
        QStringLiteral("table_info"),       QStringLiteral("table_xinfo"),    QStringLiteral("table_list"),
        QStringLiteral("index_list"),       QStringLiteral("index_info"),     QStringLiteral("index_xinfo"),
        QStringLiteral("foreign_key_list"), QStringLiteral("collation_list"), QStringLiteral("function_list"),
        QStringLiteral("module_list"),      QStringLiteral("pragma_list"),    QStringLiteral("database_list"),
        QStringLiteral("compile_options")};
    return names.contains(name, Qt::CaseInsensitive);
}

// Functions no report needs and that reach outside the database.
bool deniedFunctionReadOnlySql(const QString& name)
{
    return name.compare(QLatin1String("load_extension"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("fts3_tokenizer"), Qt::CaseInsensitive) == 0;
}

QString actionNameReadOnlySql(int action)
{
    switch (action) {
    case SQLITE_INSERT:
        return QStringLiteral("INSERT");
    case SQLITE_UPDATE:
        return QStringLiteral("UPDATE");
    case SQLITE_DELETE:
        return QStringLiteral("DELETE");
    case SQLITE_ATTACH:
        return QStringLiteral("ATTACH");
    case SQLITE_DETACH:
        return QStringLiteral("DETACH");
    case SQLITE_TRANSACTION:
        return QStringLiteral("TRANSACTION");
    case SQLITE_SAVEPOINT:
        return QStringLiteral("SAVEPOINT");
    case SQLITE_ALTER_TABLE:
        return QStringLiteral("ALTER TABLE");
    case SQLITE_REINDEX:
        return QStringLiteral("REINDEX");
    case SQLITE_ANALYZE:
        return QStringLiteral("ANALYZE");
    case SQLITE_CREATE_VTABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
        return QStringLiteral("CREATE");
    case SQLITE_DROP_VTABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
        return QStringLiteral("DROP");
    default:
        return QStringLiteral("SQL");
    }
}

bool queryOnlyReadOnlySql(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // A failed read counts as off, so the destructor then turns query_only off.
    return q.exec(QStringLiteral("PRAGMA query_only")) && q.next() && q.value(0).toInt() != 0;
}

} // namespace

TReadOnlySql::TReadOnlySql(const QSqlDatabase& db) : m_db(db)
{
    if (db.isOpen() && db.driver())
        m_handle = handleOfReadOnlySql<sqlite3>(db.driver()->handle(), "sqlite3*");
    if (!m_handle)
        RaiseError(QStringLiteral("报表只能在 SQLite 数据库上运行"));
    m_queryOnlyBefore = queryOnlyReadOnlySql(db);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA query_only = 1")))
        RaiseError(q.lastError().text());
    sqlite3_set_authorizer(m_handle, &TReadOnlySql::authorize, this);
}

TReadOnlySql::~TReadOnlySql()
{
    sqlite3_set_authorizer(m_handle, nullptr, nullptr);
    if (!m_queryOnlyBefore) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA query_only = 0"));
    }
}

void TReadOnlySql::refuse(const QString& what)
{
    // The first refusal names the cause, so later ones do not replace it.
    if (m_refused.isEmpty())
        m_refused = what;
}

int TReadOnlySql::authorize(void* guard, int action, const char* a, const char* b, const char*, const char*)
{
    auto* self = static_cast<TReadOnlySql*>(guard);
    const QString first = QString::fromUtf8(a);
    const QString second = QString::fromUtf8(b);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        if (!deniedFunctionReadOnlySql(second))
            return SQLITE_OK;
        self->refuse(second + QStringLiteral("()"));
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        if (describingPragmaReadOnlySql(first))
            return SQLITE_OK;
        self->refuse(QStringLiteral("PRAGMA ") + first);
        return SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // A write to the schema table is how SQLite begins to create, drop
        // or alter a table, index, view or trigger.
        if (first.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            self->refuse(action == SQLITE_INSERT   ? QStringLiteral("CREATE")
                         : action == SQLITE_DELETE ? QStringLiteral("DROP")
                                                   : QStringLiteral("ALTER"));
        else
            self->refuse(actionNameReadOnlySql(action) + QLatin1Char(' ') + first);
        return SQLITE_DENY;
    // Whatever is not allowed above is denied, so an action code that SQLite adds later is refused
    // too, under the name "SQL".
    default:
        self->refuse(actionNameReadOnlySql(action));
        return SQLITE_DENY;
    }
}

bool TReadOnlySql::exec(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    // Has to be set before prepare. The rows can then be read only once, from first to last, and
    // Qt does not cache them.
    query.setForwardOnly(true);
    // The authorizer runs inside this call. A refused action and a syntax error both give false
    // here, but only the refusal is noted in m_refused.
    if (!query.prepare(sql))
        return false;
    // A statement that would write (VACUUM, a pragma that sets) is not run.
    const QSqlResult* result = query.result();
    sqlite3_stmt* stmt =
        result ? handleOfReadOnlySql<sqlite3_stmt>(result->handle(), "sqlite3_stmt*") : nullptr;
    if (stmt && !sqlite3_stmt_readonly(stmt)) {
        // Takes the leading keyword for the message: "  vacuum" is reported as VACUUM. A statement
        // that starts with anything else, such as a comment, is reported as "SQL".
        static const QRegularExpression word(QStringLiteral("^\\s*([A-Za-z_]+)"));
        const QRegularExpressionMatch m = word.match(sql);
        refuse(m.hasMatch() ? m.captured(1).toUpper() : QStringLiteral("SQL"));
        query.finish();
        return false;
    }
    // Values are bound by position, so their order must be that of the placeholders in sql.
    for (const QVariant& v : values)
        query.addBindValue(v);
    // SQLite compiles a statement again when the schema has changed, which calls the authorizer
    // once more during the run; m_refused is therefore looked at after exec.
    return query.exec() && m_refused.isEmpty();
}
