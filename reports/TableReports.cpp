/*
 * Reads the report definitions from their tables and runs the SQL stored in them. Definitions come
 * through the main connection, while stored SQL goes through runStoredTableReports on a connection
 * of its own. A report with parameters passes from LoadParameters, which proposes values, to
 * Substitute, which turns SQL and values into a bound query, and then to Run. The order of the
 * parameter rows matters on that path, for the proposed times and for the condition line.
 */
#include "reports/TableReports.h"

#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/ReadOnlySql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>

namespace {

// Falls back to Qt's connection registry under the main connection's name, so the definitions can
// also be read while no DMSys object exists.
QSqlDatabase mainConnectionTableReports()
{
    return DMSys ? DMSys->Connection() : QSqlDatabase::database(TDMSys::MainConnectionName());
}

// Runs a report's stored statement with its values on a read-only
// connection opened for it, under the guard that lets it only read, and
// hands each row to the reader (the first time with the columns). A
// statement the guard refuses raises a message naming the report.
void runStoredTableReports(int reportId, const QString& sql, const QVariantList& values,
                           const std::function<void(const QSqlQuery&)>& readRow,
                           const std::function<void(const QSqlRecord&)>& readColumns = {})
{
    TDBHelper::WithFileConnection(TDBHelper::GetDataBaseFilePath(), true, [&](QSqlDatabase& db) {
        TReadOnlySql guard(db);
        const auto fail = [&](const QSqlQuery& q) {
            // A refusal by the guard also surfaces as a failed statement, so the database's own
            // text is used only when the guard has refused nothing.
            if (guard.Refused().isEmpty())
                RaiseError(q.lastError().text());
            RaiseError(TTableReports::RefusedMessage(reportId, guard.Refused()));
        };
        QSqlQuery q(db);
        if (!guard.exec(q, sql, values))
            fail(q);
        // Called before the first row and also for an empty result, so the reader knows the
        // columns even when no row follows.
        if (readColumns)
            readColumns(q.record());
        while (q.next())
            readRow(q);
        // next() returns false at the end of the rows and on an error alike. Without this check a
        // read broken off halfway would pass for a complete result.
        if (q.lastError().isValid() || !guard.Refused().isEmpty())
            fail(q);
    });
}

// Writes plain text back as an SQL literal. Quotes inside are doubled, so it's becomes 'it''s';
// Substitute undoubled them when it took the literal apart.
QString quotedTableReports(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

// An unknown id gives an empty name, not an error.
QString TTableReports::WindowName(int windowId)
{
    TDAOQuery q(mainConnectionTableReports(),
                QStringLiteral("select vhrName from BasicData_Purview where intID = :id"));
    q.bind(QStringLiteral("id"), windowId);
    q.open();
    return q.next() ? q.value(0).toString() : QString();
}

QList<TTableReport> TTableReports::List(int windowId)
{
    // Both users must exist: a report whose creator or modifier was removed
    // is not listed.
    TDAOQuery q(mainConnectionTableReports(),
                QStringLiteral("select A.ID, A.FvName, A.FvTitle, B.vhrName as Creator, A.FdCreateDate,"
                               " C.vhrName as Modifier, A.FdModifyDate, A.FvDescribe"
                               " from Report_List A"
                               " inner join BasicData_SysUser C on A.FiModifier = C.intID"
                               " inner join BasicData_SysUser B on A.FiCreator = B.intID"
                               " where A.FiPurviewID = :id order by A.ID"));
    q.bind(QStringLiteral("id"), windowId);
    q.open();
    QList<TTableReport> list;
    while (q.next()) {
        TTableReport r;
        r.Id = q.value(0).toInt();
        r.Name = q.value(1).toString();
        r.Title = q.value(2).toString();
        r.Creator = q.value(3).toString();
        r.CreateDate = q.value(4).toString();
        r.Modifier = q.value(5).toString();
        r.ModifyDate = q.value(6).toString();
        r.Describe = q.value(7).toString();
        list.append(r);
    }
    return list;
}

QString TTableReports::ReportSql(int reportId)
{
    TDAOQuery q(mainConnectionTableReports(), QStringLiteral("select FtSQL from Report_List where ID = :id"));
    q.bind(QStringLiteral("id"), reportId);
    q.open();
    return q.next() ? q.value(0).toString() : QString();
}

// Selects every column, so a styling column added to the table reaches the map under its own name
// without a change here. The map is empty when the report does not exist.
QVariantMap TTableReports::Layout(int reportId)
{
    QSqlQuery q(mainConnectionTableReports());
    q.prepare(QStringLiteral("select * from Report_List where ID = ?"));
    q.addBindValue(reportId);
    if (!q.exec())
        RaiseError(q.lastError().text());
    QVariantMap row;
    if (q.next()) {
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i), q.value(i));
    }
    return row;
}

QList<TTableReportColumn> TTableReports::Columns(int reportId)
{
    TDAOQuery q(mainConnectionTableReports(),
                QStringLiteral("select FiColIndex, FbIsVisible, FvFieldName, FiColWidth, FiAlignment,"
                               " FiTitleAlignment, FvFormat from Report_ColProp"
                               " where FiReportID = :id order by FiColIndex"));
    q.bind(QStringLiteral("id"), reportId);
    q.open();
    QList<TTableReportColumn> list;
    while (q.next()) {
        TTableReportColumn c;
        c.ColIndex = q.value(0).toInt();
        // Any non-zero number shows the column; a NULL reads as 0 and hides it.
        c.Visible = q.value(1).toInt() != 0;
        c.Title = q.value(2).toString();
        c.Width = q.value(3).toInt();
        c.Alignment = q.value(4).toInt();
        c.TitleAlignment = q.value(5).toInt();
        c.Format = q.value(6).toString();
        list.append(c);
    }
    return list;
}

QList<TTableReportParam> TTableReports::Params(int reportId)
{
    // The order by ID is relied on: LoadParameters carries a time from one row to the next, and
    // Substitute builds the condition line in this order.
    TDAOQuery q(mainConnectionTableReports(),
                QStringLiteral("select ID, FvName, FvParamName, FvDataType, FvValue, FtInitSQL"
                               " from Report_InputParam where FiReportID = :id order by ID"));
    q.bind(QStringLiteral("id"), reportId);
    q.open();
    QList<TTableReportParam> list;
    while (q.next()) {
        TTableReportParam p;
        p.Id = q.value(0).toInt();
        p.Name = q.value(1).toString();
        p.ParamName = q.value(2).toString();
        p.DataType = q.value(3).toString();
        p.Value = q.value(4).toString();
        p.InitSql = q.value(5).toString();
        list.append(p);
    }
    return list;
}

bool TTableReports::HasParameters(int reportId, const QString& sql)
{
    // The bracket test comes first because it spares the query for SQL that has no "[".
    return sql.contains(QLatin1Char('[')) && !Params(reportId).isEmpty();
}

QList<TTableReportParam> TTableReports::LoadParameters(int reportId, const QDateTime& now, bool store)
{
    QList<TTableReportParam> params = Params(reportId);
    // The time given to a "datetime" row that has no valid stored one. It starts as the current
    // time and then follows the last valid stored time: if the first row holds 08:00:00 and the
    // second holds nothing, both are proposed as today 08:00:00.
    QTime lastTime = now.time();
    for (TTableReportParam& p : params) {
        if (p.DataType == QLatin1String("date")) {
            p.Value = DbTime::toText(now.date());
        } else if (p.DataType == QLatin1String("datetime")) {
            const QDateTime stored = DbTime::fromText(p.Value.trimmed());
            if (stored.isValid())
                lastTime = stored.time();
            // The time is rebuilt from hours, minutes and seconds, which drops the milliseconds
            // that now may carry.
            p.Value = DbTime::toText(
                QDateTime(now.date(), QTime(lastTime.hour(), lastTime.minute(), lastTime.second())));
        } else {
            // Other types keep their stored value and need no write.
            continue;
        }
        if (store)
            StoreValue(p.Id, p.Value);
    }
    return params;
}

void TTableReports::StoreValue(int paramId, const QString& value)
{
    TDAOQuery q(mainConnectionTableReports(),
                QStringLiteral("update Report_InputParam set FvValue = :v where ID = :id"));
    q.bind(QStringLiteral("v"), value);
    q.bind(QStringLiteral("id"), paramId);
    q.execute();
}

// A whole number of an "int" parameter is bound as a number, since SQLite does not treat the
// number 12 and the text '12' as equal where no column affinity applies. With spaces around it, "
// 12 " still gives 12; text that does not parse, such as "abc", is bound unchanged.
QVariant TTableReports::BoundValue(const QString& dataType, const QString& value)
{
    if (dataType.compare(QLatin1String("int"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const qlonglong n = value.trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return value;
}

// Walks the SQL once from left to right and handles string literals, both kinds of comment and
// bare text separately. A "?" and its value are added in the same step, so the values stand in the
// order of their marks, as positional binding requires. One parameter may occur several times and
// then adds its value each time.
bool TTableReports::Substitute(const QString& sql, const QList<TTableReportParam>& params,
                               TTableReportQuery& result)
{
    // The rows in order: each needs a value, and builds the condition line.
    QString condition;
    // Points into params, which must therefore stay unchanged until the walk is over.
    QList<const TTableReportParam*> named;
    for (const TTableReportParam& p : params) {
        if (p.Value.isEmpty())
            return false;
        // A row named 日期 with the value 5 adds "日期：5" and two spaces. A row without a placeholder
        // is listed here too, though it binds nothing.
        condition += p.Name + QStringLiteral("：") + p.Value + QStringLiteral("  ");
        if (!p.ParamName.isEmpty())
            named.append(&p);
    }
    // The longest placeholder first, so one that contains another wins.
    std::stable_sort(named.begin(), named.end(), [](const TTableReportParam* a, const TTableReportParam* b) {
        return a->ParamName.size() > b->ParamName.size();
    });
    // Returns the first match in the list sorted by length. With "@d" and "@day" defined, "@day"
    // in the text matches the longer one; matching "@d" would leave a stray "ay" behind the mark.
    const auto placeholderAt = [&](const QString& text, qsizetype at) -> const TTableReportParam* {
        for (const TTableReportParam* p : named)
            if (QStringView(text).mid(at).startsWith(p->ParamName))
                return p;
        return nullptr;
    };

    QString out;
    QVariantList values;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            // A string literal: a placeholder that is the whole literal
            // becomes one value; one inside a longer literal splits it into
            // a concatenation around the value.
            qsizetype j = i + 1;
            QString content;
            bool closed = false;
            while (j < n) {
                if (sql.at(j) == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one quote inside the literal and do not end
                    // it.
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        content += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                content += sql.at(j);
                ++j;
            }
            // A literal that never closes is copied as it stands up to the end of the SQL, leaving
            // the syntax error for the database to report.
            if (!closed) {
                out += sql.mid(i);
                break;
            }
            QStringList parts;
            QString plain;
            qsizetype k = 0;
            // Splits the content into quoted text and marks. For '%[n]%' with the placeholder [n]
            // the parts are '%', ? and '%', which are joined to ('%' || ? || '%'); the parentheses
            // keep it one operand. A literal that is just '[n]' becomes a lone ?, without quotes,
            // because a quoted question mark would be plain text.
            while (k < content.size()) {
                if (const TTableReportParam* p = placeholderAt(content, k)) {
                    if (!plain.isEmpty())
                        parts << quotedTableReports(plain);
                    plain.clear();
                    parts << QStringLiteral("?");
                    values << BoundValue(p->DataType, p->Value);
                    k += p->ParamName.size();
                } else {
                    plain += content.at(k);
                    ++k;
                }
            }
            if (parts.isEmpty()) {
                // Without a placeholder the source text is copied, both quotes included, so
                // doubled quotes inside stay as written.
                out += sql.mid(i, j - i + 1);
            } else {
                if (!plain.isEmpty())
                    parts << quotedTableReports(plain);
                out += parts.size() == 1
                           ? parts.first()
                           : QStringLiteral("(") + parts.join(QStringLiteral(" || ")) + QStringLiteral(")");
            }
            i = j + 1;
            continue;
        }
        // Comments are copied without looking for placeholders: a "?" inside one is no parameter
        // to the database, so its value would be one too many. The line break is left for the next
        // round of the loop.
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (const TTableReportParam* p = placeholderAt(sql, i)) {
            out += QStringLiteral("?");
            values << BoundValue(p->DataType, p->Value);
            i += p->ParamName.size();
            continue;
        }
        out += c;
        ++i;
    }
    result.Sql = out;
    result.Values = values;
    result.Condition = condition;
    return true;
}

// With no report id, or one that is not in the table, the message carries an empty name.
QString TTableReports::RefusedMessage(int reportId, const QString& refused)
{
    QString name;
    if (reportId > 0) {
        TDAOQuery q(mainConnectionTableReports(),
                    QStringLiteral("select FvName from Report_List where ID = :id"));
        q.bind(QStringLiteral("id"), reportId);
        q.open();
        if (q.next())
            name = q.value(0).toString();
    }
    return QStringLiteral("报表“%1”只能读取数据，不能执行 %2。").arg(name, refused);
}

TTableReportResult TTableReports::Run(const TTableReportQuery& query, int reportId)
{
    TTableReportResult result;
    // Set by the column reader, which runs before any row is read; the row reader depends on it.
    int columns = 0;
    runStoredTableReports(
        reportId, query.Sql, query.Values,
        [&](const QSqlQuery& q) {
            QVariantList row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row << q.value(i);
            result.Rows << row;
        },
        [&](const QSqlRecord& rec) {
            columns = rec.count();
            for (int i = 0; i < columns; ++i)
                result.Fields << rec.fieldName(i);
        });
    return result;
}

QStringList TTableReports::PickValues(const QString& initSql, int reportId)
{
    QStringList values;
    // Stays -1 when the statement returns no FvName column; the list is then empty and no error is
    // raised.
    int field = -1;
    runStoredTableReports(
        reportId, initSql, {},
        [&](const QSqlQuery& q) {
            if (field >= 0)
                values << q.value(field).toString();
        },
        [&](const QSqlRecord& rec) { field = rec.indexOf(QStringLiteral("FvName")); });
    return values;
}
