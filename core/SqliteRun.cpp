/*
 * Runs a statement prepared by Qt's SQLite driver by calling SQLite on the driver's own handle. Of
 * takes the handle out of the query, exec binds the values and makes the first step, and next
 * hands out that first row before it steps on. The reading methods convert straight from the
 * statement's current row, so a value must be read before the next call to next, exec or finish.
 * m_pending marks a row stepped but not handed out, m_onRow a row that may be read, and m_active a
 * run that finish has to reset.
 */
#include "core/SqliteRun.h"

#include <atomic>

#include <QByteArray>
#include <QDateTime>
#include <QSqlField>
#include <QSqlResult>
#include <QTime>

#include <sqlite3.h>

namespace {

// Null when the query has no result, when its handle is of another type, or when the driver's own
// pointer is null.
sqlite3_stmt* statementOf(const QSqlQuery& query)
{
    const QSqlResult* r = query.result();
    if (!r)
        return nullptr;
    const QVariant v = r->handle();
    const QMetaType type = v.metaType();
    if (!type.isValid())
        return nullptr;
    // The driver's handle type is known by its name the first time, then by
    // its identity: this is asked at every value read.
    static std::atomic<const QtPrivate::QMetaTypeInterface*> known{nullptr};
    if (type.iface() != known.load(std::memory_order_relaxed)) {
        if (qstrcmp(type.name(), "sqlite3_stmt*") != 0)
            return nullptr;
        // Relaxed order is enough because the pointer is only compared: a thread that misses the
        // store just compares the name once more.
        known.store(type.iface(), std::memory_order_relaxed);
    }
    // The variant holds the pointer itself, so its data is the address of a sqlite3_stmt* and
    // takes one dereference.
    return *static_cast<sqlite3_stmt* const*>(v.constData());
}

QString text16(const void* p)
{
    // Reads up to the terminating zero. SQLite gives null where there is no such text, as for the
    // table or declared type of an expression.
    return p ? QString(static_cast<const QChar*>(p)) : QString();
}

// The driver's type of a column from its declared type.
QMetaType declaredType(const QString& declared)
{
    // Apart from the "numeric" prefix the whole word must match: "NUMERIC(10,2)" gives double,
    // while "BIGINT" and "VARCHAR(20)" fall through to QString.
    const QString t = declared.toLower();
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return QMetaType::fromType<int>();
    if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real") ||
        t.startsWith(QLatin1String("numeric")))
        return QMetaType::fromType<double>();
    if (t == QLatin1String("blob"))
        return QMetaType::fromType<QByteArray>();
    if (t == QLatin1String("boolean") || t == QLatin1String("bool"))
        return QMetaType::fromType<bool>();
    return QMetaType::fromType<QString>();
}

// A value bound as the driver binds it: NULL for a null or invalid value,
// integers and reals as such, text for the rest.
int bindValue(sqlite3_stmt* st, int i, const QVariant& value)
{
    bool null = !value.isValid() || value.isNull();
    // A Qt 6 variant holding a null QString is not null itself, so the contained value is asked
    // too. An empty string that is not null stays text.
    switch (value.typeId()) {
    case QMetaType::QString:
        null = null || static_cast<const QString*>(value.constData())->isNull();
        break;
    case QMetaType::QByteArray:
        null = null || static_cast<const QByteArray*>(value.constData())->isNull();
        break;
    case QMetaType::QDateTime:
        null = null || !static_cast<const QDateTime*>(value.constData())->isValid();
        break;
    case QMetaType::QDate:
        null = null || !static_cast<const QDate*>(value.constData())->isValid();
        break;
    case QMetaType::QTime:
        null = null || !static_cast<const QTime*>(value.constData())->isValid();
        break;
    default:
        break;
    }
    if (null)
        return sqlite3_bind_null(st, i);
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const auto* ba = static_cast<const QByteArray*>(value.constData());
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The local strings below
        // are gone before the statement is stepped, so a kept pointer would dangle.
        return sqlite3_bind_blob(st, i, ba->constData(), int(ba->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(st, i, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(st, i, value.toDouble());
    // Unsigned values take the 64-bit call because 3000000000, say, does not fit the int one.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, i, value.toLongLong());
    case QMetaType::QString: {
        const auto* s = static_cast<const QString*>(value.constData());
        // The length is in bytes, not characters: "abc" is passed as 6.
        return sqlite3_bind_text16(st, i, s->unicode(), int(s->size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        const QString s = value.toDateTime().toString(Qt::ISODateWithMs);
        return sqlite3_bind_text16(st, i, s.unicode(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    case QMetaType::QTime: {
        const QString s = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
        return sqlite3_bind_text16(st, i, s.unicode(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    default: {
        const QString s = value.toString();
        return sqlite3_bind_text16(st, i, s.unicode(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
}

// The message is the connection's latest, so this must be called before another SQLite call on
// that connection replaces it.
QSqlError errorOf(sqlite3_stmt* st, const char* what, QSqlError::ErrorType type, int code)
{
    sqlite3* db = sqlite3_db_handle(st);
    return QSqlError(QString::fromLatin1(what), text16(sqlite3_errmsg16(db)), type, QString::number(code));
}

} // namespace

// The run keeps the query's address, so the query must outlive it and must not be moved.
std::unique_ptr<TSqliteRun> TSqliteRun::Of(const QSqlQuery& query)
{
    sqlite3_stmt* st = statementOf(query);
    if (!st)
        return nullptr;
    return std::unique_ptr<TSqliteRun>(new TSqliteRun(query, st));
}

TSqliteRun::TSqliteRun(const QSqlQuery& query, sqlite3_stmt* stmt)
    : m_query(&query), m_stmt(stmt), m_columns(sqlite3_column_count(stmt))
{}

bool TSqliteRun::StillPrepared() const
{
    // The driver is asked for its handle anew each time. m_stmt alone could not tell, as it keeps
    // its value after the statement is finalised.
    return statementOf(*m_query) == m_stmt;
}

// Needs m_columns to be current: both type lists get that size, and the loops in exec and record
// index them by column.
void TSqliteRun::describe()
{
    m_described = true;
    m_fields = QSqlRecord();
    m_declared.assign(size_t(m_columns), QMetaType());
    m_runTypes.assign(size_t(m_columns), QMetaType());
    for (int c = 0; c < m_columns; ++c) {
        const QString name = text16(sqlite3_column_name16(m_stmt, c)).remove(QLatin1Char('"'));
        const QString table = text16(sqlite3_column_table_name16(m_stmt, c)).remove(QLatin1Char('"'));
        const QString declared = text16(sqlite3_column_decltype16(m_stmt, c));
        // A column without a declared type keeps an invalid one, which tells exec to type it by
        // its first row.
        if (!declared.isEmpty())
            m_declared[size_t(c)] = declaredType(declared);
        m_fields.append(QSqlField(name, m_declared[size_t(c)], table));
    }
}

QMetaType TSqliteRun::typeOf(int column) const
{
    const QMetaType declared = m_declared[size_t(column)];
    return declared.isValid() ? declared : m_runTypes[size_t(column)];
}

QStringList TSqliteRun::parameterNames() const
{
    QStringList names;
    if (!StillPrepared())
        return names;
    // SQLite numbers parameters from 1, and a name used twice has one number, so ":a, :b, :a"
    // gives two names.
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i)
        names << QString::fromUtf8(sqlite3_bind_parameter_name(m_stmt, i));
    return names;
}

bool TSqliteRun::exec(const QList<QVariant>& values, QSqlError* error)
{
    // SQLite refuses to bind to a statement that has been stepped and not reset, so an earlier run
    // is ended first.
    finish();
    m_error = QSqlError();
    if (!StillPrepared()) {
        *error = QSqlError(QStringLiteral("Unable to fetch row"), QStringLiteral("No query"),
                           QSqlError::ConnectionError);
        return false;
    }
    if (!m_described)
        describe();
    // Checked before binding, because SQLite itself accepts a missing value: the parameter would
    // be NULL or keep what the previous run bound.
    if (sqlite3_bind_parameter_count(m_stmt) != values.size()) {
        *error = QSqlError(QStringLiteral("Parameter count mismatch"), QString(), QSqlError::StatementError);
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const int rc = bindValue(m_stmt, i + 1, values.at(i));
        if (rc != SQLITE_OK) {
            *error = errorOf(m_stmt, "Unable to bind parameters", QSqlError::StatementError, rc);
            return false;
        }
    }
    // The first step may prepare the statement again on its own, so the counter is read on both
    // sides of it and a difference shows that this happened.
    const int prepared = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    int rc = sqlite3_step(m_stmt);
    if (sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0) != prepared) {
        // SQLite prepared the statement again (a table changed): its
        // columns may have changed with it.
        m_columns = sqlite3_column_count(m_stmt);
        describe();
    }
    if (rc == SQLITE_ROW) {
        // Columns without a declared type are typed by the first row, as
        // the driver types them.
        for (int c = 0; c < m_columns; ++c) {
            if (m_declared[size_t(c)].isValid())
                continue;
            switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER:
                m_runTypes[size_t(c)] = QMetaType::fromType<int>();
                break;
            case SQLITE_FLOAT:
                m_runTypes[size_t(c)] = QMetaType::fromType<double>();
                break;
            case SQLITE_BLOB:
                m_runTypes[size_t(c)] = QMetaType::fromType<QByteArray>();
                break;
            case SQLITE_TEXT:
                m_runTypes[size_t(c)] = QMetaType::fromType<QString>();
                break;
            // A NULL in the first row tells nothing about the column, so its type stays invalid
            // for this run.
            default:
                m_runTypes[size_t(c)] = QMetaType();
                break;
            }
        }
        // The first row is already stepped to, and next must hand it out without stepping. With
        // two rows, exec steps once, the first next not at all, the second to row two and the
        // third to the end.
        m_pending = true;
        m_active = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        // No row came to type the undeclared columns, so the types of an earlier run must not
        // linger.
        std::fill(m_runTypes.begin(), m_runTypes.end(), QMetaType());
        sqlite3_reset(m_stmt);
        m_active = true;
        return true;
    }
    // The low byte of an extended code is its primary code: 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    // For these errors the code returned by the reset is reported, for others the step's own.
    if (rc == SQLITE_CONSTRAINT || rc == SQLITE_ERROR || (rc & 0xff) == SQLITE_CONSTRAINT)
        rc = sqlite3_reset(m_stmt);
    else
        sqlite3_reset(m_stmt);
    *error = errorOf(m_stmt, "Unable to fetch row", QSqlError::ConnectionError, rc);
    return false;
}

bool TSqliteRun::next()
{
    // Cleared first, so that after every way out without a row the reading methods find none.
    m_onRow = false;
    if (!m_active)
        return false;
    if (m_pending) {
        m_pending = false;
        m_onRow = true;
        return true;
    }
    if (!StillPrepared()) {
        m_active = false;
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    // The end, or an error: the rows stop there, as with the driver, and
    // the error is kept for the caller to ask.
    if (rc != SQLITE_DONE)
        m_error = errorOf(m_stmt, "Unable to fetch row", QSqlError::ConnectionError, rc);
    sqlite3_reset(m_stmt);
    m_active = false;
    return false;
}

// Counts the connection's latest insert, update or delete, so ask before another one runs there
// and while the statement is still prepared.
int TSqliteRun::numRowsAffected() const
{
    return sqlite3_changes(sqlite3_db_handle(m_stmt));
}

qint64 TSqliteRun::lastInsertId() const
{
    return sqlite3_last_insert_rowid(sqlite3_db_handle(m_stmt));
}

namespace {

QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    // The type is that of the value stored in this row, not the column's declared one: an integer
    // in an undeclared or blob column still comes out as qint64.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        // A NULL has no type of its own and comes out as a null QString, whatever the column
        // declares.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default: {
        // The text is fetched before its size, since this call may convert it to UTF-16 and the
        // size must be that of the result: 6 bytes for "abc", divided by 2, give 3 characters.
        const auto* p = static_cast<const QChar*>(sqlite3_column_text16(stmt, column));
        return QVariant(QString(p, sqlite3_column_bytes16(stmt, column) / int(sizeof(QChar))));
    }
    }
}

} // namespace

QVariant TSqliteRun::value(int column) const
{
    if (!m_onRow || column < 0 || column >= m_columns || !StillPrepared())
        return QVariant();
    return columnValue(m_stmt, column);
}

// The caller provides room for count() values; there is no check of the size here.
bool TSqliteRun::values(QVariant* out) const
{
    if (!m_onRow || !StillPrepared())
        return false;
    for (int c = 0; c < m_columns; ++c)
        out[c] = columnValue(m_stmt, c);
    return true;
}

bool TSqliteRun::isNull(int column) const
{
    if (!m_onRow || column < 0 || column >= m_columns || !StillPrepared())
        return true;
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QSqlRecord TSqliteRun::record() const
{
    if (!m_described || m_columns == 0)
        return QSqlRecord();
    // Works on a copy, so m_fields keeps its undeclared columns untyped for the next run. Between
    // exec and the first next the record has names and types but no values.
    QSqlRecord r = m_fields;
    for (int c = 0; c < m_columns; ++c) {
        if (!m_declared[size_t(c)].isValid()) {
            QSqlField f = r.field(c);
            f.setMetaType(m_runTypes[size_t(c)]);
            r.replace(c, f);
        }
        if (m_onRow)
            r.setValue(c, value(c));
    }
    return r;
}

void TSqliteRun::finish()
{
    // A finalised statement must not be touched, so only the flags are cleared then. Calling this
    // again is harmless, as m_active is already false.
    if (m_active && StillPrepared())
        sqlite3_reset(m_stmt);
    m_active = m_pending = m_onRow = false;
}
