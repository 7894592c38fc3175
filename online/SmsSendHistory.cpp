/*
 * Keeps sent messages and reusable texts in two tables through a handful of free functions. Each
 * statement passes through runSmsHistory, which prepares, binds, executes and raises on failure,
 * so the callers only map columns to fields. The numbers of a message are stored as one
 * comma-separated text that Append writes and Load splits again.
 */
#include "SmsSendHistory.h"

#include "core/DbTime.h"
#include "core/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Values are bound by position, so their order must follow the question marks in the statement.
// The executed query is returned for reading rows or the new id.
QSqlQuery runSmsHistory(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        RaiseError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        RaiseError(q.lastError().text());
    return q;
}

} // namespace

namespace SmsSendHistory {

QList<TSmsHistoryRow> Load(const QSqlDatabase& db)
{
    QSqlQuery q = runSmsHistory(
        db, QStringLiteral("SELECT nID, dSendTime, sContent, DestSet, nToCount FROM SMS_SendHistory ORDER BY nID DESC"));
    QList<TSmsHistoryRow> rows;
    while (q.next()) {
        TSmsHistoryRow r;
        r.Id = q.value(0).toInt();
        r.SendTime = DbTime::fromText(q.value(1).toString());
        r.Content = q.value(2).toString();
        r.Numbers = FromCommaText(q.value(3).toString());
        // The count is read from its own column, not worked out from Numbers.
        r.ToCount = q.value(4).toInt();
        rows << r;
    }
    return rows;
}

int Append(const QSqlDatabase& db, const QDateTime& sendTime, const QString& content, const QStringList& numbers)
{
    QSqlQuery q = runSmsHistory(
        db, QStringLiteral("INSERT INTO SMS_SendHistory (dSendTime, sContent, DestSet, nToCount) VALUES (?, ?, ?, ?)"),
        {DbTime::toText(sendTime), content, ToCommaText(numbers), int(numbers.size())});
    return q.lastInsertId().toInt();
}

void Clear(const QSqlDatabase& db)
{
    runSmsHistory(db, QStringLiteral("DELETE FROM SMS_SendHistory"));
}

QList<TSmsDraftRow> LoadDrafts(const QSqlDatabase& db)
{
    QSqlQuery q = runSmsHistory(db, QStringLiteral("SELECT nID, sContent FROM SMS_ContentDraft ORDER BY nID"));
    QList<TSmsDraftRow> rows;
    while (q.next())
        rows << TSmsDraftRow{q.value(0).toInt(), q.value(1).toString()};
    return rows;
}

int SaveDraft(const QSqlDatabase& db, const TSmsDraftRow& row)
{
    // Any id of 0 or below counts as a new text.
    if (row.Id <= 0) {
        QSqlQuery q =
            runSmsHistory(db, QStringLiteral("INSERT INTO SMS_ContentDraft (sContent) VALUES (?)"), {row.Content});
        return q.lastInsertId().toInt();
    }
    runSmsHistory(db, QStringLiteral("UPDATE SMS_ContentDraft SET sContent = ? WHERE nID = ?"), {row.Content, row.Id});
    return row.Id;
}

void DeleteDraft(const QSqlDatabase& db, int id)
{
    runSmsHistory(db, QStringLiteral("DELETE FROM SMS_ContentDraft WHERE nID = ?"), {id});
}

// No escaping is done, so a number must not contain a comma itself.
QString ToCommaText(const QStringList& numbers)
{
    return numbers.join(QLatin1Char(','));
}

QStringList FromCommaText(const QString& text)
{
    // Splitting an empty text would give a list with one empty number instead of no numbers.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

} // namespace SmsSendHistory
