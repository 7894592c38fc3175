/*
 * Rewrites an SQL text with named parameters into one with '?' placeholders and runs it on a
 * statement borrowed from the statement cache. setSql() parses the text, the caller sets the
 * values, run() takes a statement and binds them, next() and value() read the rows, and close()
 * gives the statement back. m_occurrences links the two forms of the text: it holds the parameter
 * index of each '?', so one value can be bound in several places. The query keeps the connection's
 * name, not the connection, and looks it up at each run.
 */
#include "core/DAOQuery.h"

#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Money.h"
#include "core/StatementCache.h"

#include <QHash>
#include <QSqlError>
#include <QSqlRecord>

// ---------------------------------------------------------------- parameters

int TDAOParams::indexOf(const QString& fullName) const
{
    // The names differ in more than letter case, so a name spelt as in the
    // text (the usual case) is the one; folding case is the fallback.
    for (int i = 0; i < m_params.size(); ++i)
        if (m_params.at(i).name == fullName)
            return i;
    for (int i = 0; i < m_params.size(); ++i)
        if (m_params.at(i).name.compare(fullName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TDAOParams::setValue(const QString& fullName, const QVariant& value)
{
    const int i = indexOf(fullName);
    if (i < 0)
        return false;
    m_params[i].value = value;
    return true;
}

QVariant TDAOParams::value(const QString& fullName) const
{
    const int i = indexOf(fullName);
    return i < 0 ? QVariant() : m_params.at(i).value;
}

QStringList TDAOParams::names() const
{
    QStringList out;
    for (const Param& p : m_params)
        out.append(p.name);
    return out;
}

void TDAOParams::clearValues()
{
    for (Param& p : m_params)
        p.value = QVariant();
}

// The look-up folds letter case, so "@ID" and a later "@id" are one parameter, listed under the
// spelling met first.
int TDAOParams::addName(const QString& fullName)
{
    const int i = indexOf(fullName);
    if (i >= 0)
        return i;
    m_params.append(Param{fullName, QVariant()});
    return int(m_params.size()) - 1;
}

// ---------------------------------------------------------------- query

namespace {

// A digit cannot start a name, so the colon in an unquoted 12:30 is no parameter. Only ASCII
// counts, so a Chinese character right after a name ends it.
bool isNameStart(QChar c)
{
    return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter());
}

bool isNameChar(QChar c)
{
    return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetterOrNumber());
}

} // namespace

TDAOQuery::TDAOQuery(const QSqlDatabase& db) : m_connectionName(db.connectionName()) {}

TDAOQuery::TDAOQuery(const QSqlDatabase& db, const QString& sql) : TDAOQuery(db)
{
    setSql(sql);
}

TDAOQuery::~TDAOQuery()
{
    close();
}

namespace {

// A text with its parameters found: what is sent to the database, the
// parameter of each '?' and the parameters by name.
struct TParsedSql
{
    QString prepared;
    QList<int> occurrences;
    TDAOParams params;
};

} // namespace

// One pass from left to right: each branch copies or replaces a whole piece and moves i behind it.
// "a=@x and b=:y or c=@x" gives the prepared text "a=? and b=? or c=?", the occurrences 0, 1, 0
// and the parameters "@x" and ":y".
void TDAOQuery::parseSql(const QString& sql, QString* prepared, QList<int>* occurrences, TDAOParams* params)
{
    QString& text = *prepared;
    const int n = int(sql.size());
    text.reserve(n);
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // String literals, quoted and bracketed names: copied unchanged.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ||
            c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    // A doubled quote inside a literal is one quote.
                    if (close != QLatin1Char(']') && j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A literal that is never closed reaches to the end of the text, so nothing in it is
            // taken for a parameter.
            const int end = j < n ? j + 1 : n;
            text += sql.mid(i, end - i);
            i = end;
            continue;
        }
        // Comments: copied unchanged.
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            text += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            text += sql.mid(i, j - i);
            i = j;
            continue;
        }
        // A "::" cast is not a parameter.
        if (c == QLatin1Char(':') && i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            // Both colons are consumed together; otherwise the second one in "a::int" would start
            // a parameter ":int".
            text += QStringLiteral("::");
            i += 2;
            continue;
        }
        if ((c == QLatin1Char('@') || c == QLatin1Char(':')) && i + 1 < n && isNameStart(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            // A repeated at-sign name converted by Tvx_SQLTools carries a
            // "$" and a number (":_intID$1").
            if (c == QLatin1Char(':') && j + 1 < n && sql.at(j) == QLatin1Char('$') &&
                sql.at(j + 1).isDigit()) {
                j += 2;
                while (j < n && sql.at(j).isDigit())
                    ++j;
            }
            // The prefix and any "$" number belong to the name, so ":_intID$1" and ":_intID$2" are
            // two parameters with values of their own.
            const QString name = sql.mid(i, j - i);
            occurrences->append(params->addName(name));
            text += QLatin1Char('?');
            i = j;
            continue;
        }
        text += c;
        ++i;
    }
}

void TDAOQuery::setSql(const QString& sql)
{
    // Must come before m_prepared changes, because close() returns the statement under that text.
    close();
    m_sql = sql;
    // Texts are parsed once per thread: most are constants run again and
    // again (a settle builds some 150 queries).
    thread_local QHash<QString, TParsedSql> parsed;
    auto it = parsed.constFind(sql);
    if (it == parsed.cend()) {
        // Dropping the whole table at 1024 texts bounds its memory. Queries already set up are not
        // affected, since they hold their own copies.
        if (parsed.size() >= 1024)
            parsed.clear();
        TParsedSql p;
        parseSql(sql, &p.prepared, &p.occurrences, &p.params);
        it = parsed.insert(sql, std::move(p));
    }
    // Values are set only in this query's copy of the parameters, so the cached entry keeps its
    // empty values and the next query with the same text starts with none set.
    m_prepared = it->prepared;
    m_occurrences = it->occurrences;
    m_params = it->params;
}

QStringList TDAOQuery::occurrences() const
{
    QStringList out;
    for (int idx : m_occurrences)
        out.append(m_params.at(idx).name);
    return out;
}

// The colon is put in front here, so this reaches ":name" parameters only. An "@name" parameter is
// set through Params() with its full name, or through bindAt().
TDAOQuery& TDAOQuery::bind(const QString& name, const QVariant& value)
{
    if (!m_params.setValue(QLatin1Char(':') + name, value))
        RaiseError(QStringLiteral("参数'%1'不存在").arg(name));
    return *this;
}

TDAOQuery& TDAOQuery::bindAt(int index, const QVariant& value)
{
    // The index counts parameters, not '?' marks: in "a=:x or b=:x or c=:y" index 1 is ":y".
    if (index < 0 || index >= m_params.count())
        RaiseError(QStringLiteral("参数'%1'不存在").arg(index));
    m_params.m_params[index].value = value;
    return *this;
}

QVariant TDAOQuery::storageValue(const QVariant& value)
{
    // A typed null stays a null of its type and an invalid value stays invalid; neither reaches
    // the conversions below, which would make a text or number of it.
    if (!value.isValid() || value.isNull())
        return value.isValid() ? QVariant(value.metaType()) : QVariant();
    // Tested ahead of the switch because the id of a registered type is not a constant that a case
    // label could use.
    if (value.userType() == qMetaTypeId<Money>())
        return value.value<Money>().toVariant();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return DbTime::toText(value.toDateTime());
    case QMetaType::QDate:
        return DbTime::toText(value.toDate());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

void TDAOQuery::raiseSqlError(const QSqlDatabase& db, const QSqlError& error)
{
    // The system data module hears of the error first, since each way on from here ends in a
    // raise.
    if (DMSys && db.connectionName() == TDMSys::MainConnectionName())
        DMSys->ADOConnSQLExecuteComplete(error);
    // A write refused because writing to the database stopped says why.
    if (TDBHelper::WritingStopped(db) && (error.nativeErrorCode().toInt() & 0xff) == 8) // SQLITE_READONLY
        RaiseError(TDBHelper::WritingStoppedMessage());
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    RaiseError(text);
}

void TDAOQuery::run(bool forRows)
{
    close();
    // Cleared before anything can fail, so a failed run does not leave the figures of the run
    // before.
    m_rowsAffected = 0;
    m_lastInsertId = 0;
    // The false keeps Qt from opening a closed connection on the way; it is reported as an error
    // instead.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid() || !db.isOpen())
        RaiseError(QStringLiteral("数据库连接未打开"));
    QSqlError prepareError;
    m_query = TStatementCache::Take(db, m_prepared, &prepareError);
    if (!m_query)
        raiseSqlError(db, prepareError);
    QList<QVariant> values;
    values.reserve(m_occurrences.size());
    // One value for each '?', in text order: occurrences 0, 1, 0 send the first parameter's value
    // twice. A parameter never set goes in as an invalid QVariant.
    for (int idx : m_occurrences)
        values.append(storageValue(m_params.at(idx).value));
    QSqlError err;
    if (!m_query->exec(values, &err)) {
        m_query.reset(); // not kept: a failed statement is prepared afresh
        raiseSqlError(db, err);
    }
    // Copied now because close() below gives the statement away; execute() and lastInsertId()
    // answer from these copies.
    m_rowsAffected = m_query->numRowsAffected();
    m_lastInsertId = m_query->lastInsertId();
    if (forRows)
        setFields(m_query->record()); // not on a row yet: names only
    else
        close();
}

void TDAOQuery::open()
{
    run(true);
}

namespace {

bool cutShortByError(const QSqlError& error)
{
    constexpr int interrupted = 9; // SQLITE_INTERRUPT
    // The low byte of an SQLite code is its primary code, so an extended code such as 266 is
    // judged as 10. An interrupted read is no error here and looks like the end of the rows.
    return error.isValid() && (error.nativeErrorCode().toInt() & 0xff) != interrupted;
}

} // namespace

void TDAOQuery::raiseRowsCutShort(const QSqlDatabase& db, const QSqlError& error)
{
    if (cutShortByError(error))
        raiseSqlError(db, error);
}

bool TDAOQuery::next()
{
    if (!m_query)
        return false;
    if (m_query->next())
        return true;
    // The statement also answers false on failure, so the end of the rows and an error are told
    // apart here. The error is copied before close() gives the statement back.
    const QSqlError error = m_query->lastError();
    if (cutShortByError(error)) {
        close();
        raiseSqlError(QSqlDatabase::database(m_connectionName, false), error);
    }
    return false;
}

void TDAOQuery::setFields(const QSqlRecord& fields)
{
    m_fields = fields;
    // Empty lists tell fieldIndex() to build them again, so names of an earlier result cannot
    // answer for a new one.
    m_fieldNames.clear();
    m_firstOfName.clear();
}

int TDAOQuery::fieldIndex(const QString& column) const
{
    // A column is mostly asked for as the text spells it: found among the
    // names as they are, it answers as the record's own look-up (letter
    // case not counting) would, with the first column of that name.
    if (m_fieldNames.isEmpty() && !m_fields.isEmpty()) {
        // For the columns "ID", "Name", "id" the list becomes 0, 1, 0, so asking for "id" gives
        // column 0, as the record's own look-up does.
        QHash<QString, int> first;
        for (int i = 0; i < m_fields.count(); ++i) {
            const QString name = m_fields.fieldName(i);
            m_fieldNames.append(name);
            const QString key = name.toLower();
            auto it = first.constFind(key);
            if (it == first.cend())
                it = first.insert(key, i);
            m_firstOfName.append(*it);
        }
    }
    // A name with a dot, like one spelt in another letter case, is left to the record's slower
    // look-up.
    if (!column.contains(QLatin1Char('.'))) {
        const qsizetype i = m_fieldNames.indexOf(column);
        if (i >= 0)
            return m_firstOfName.at(i);
    }
    return m_fields.indexOf(column);
}

QVariant TDAOQuery::value(const QString& column) const
{
    // Without a statement the answer is an invalid value even for an unknown column; the raise
    // below needs an open result.
    if (!m_query)
        return QVariant();
    const int i = fieldIndex(column);
    if (i < 0)
        RaiseError(QStringLiteral("字段'%1'不存在").arg(column));
    return value(i);
}

QVariant TDAOQuery::value(int column) const
{
    return m_query ? m_query->value(column) : QVariant();
}

QSqlRecord TDAOQuery::record() const
{
    return m_query ? m_query->record() : QSqlRecord();
}

bool TDAOQuery::isNull(const QString& column) const
{
    return value(column).isNull();
}

int TDAOQuery::execute()
{
    run(false);
    return m_rowsAffected;
}

qint64 TDAOQuery::lastInsertId() const
{
    return m_lastInsertId;
}

void TDAOQuery::close()
{
    setFields(QSqlRecord());
    // The connection name and the prepared text must still be those run() took the statement with.
    if (m_query)
        TStatementCache::Give(m_connectionName, m_prepared, std::move(m_query));
}
