#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One message sent from the SMS send dialog.
struct TSmsHistoryRow
{
    int Id = 0;
    QDateTime SendTime;
    QString Content;
    QStringList Numbers;
    int ToCount = 0;
};

// One saved text.
struct TSmsDraftRow
{
    int Id = 0;
    QString Content;
};

// The send history (SMS_SendHistory) and the saved texts (SMS_ContentDraft)
// of the SMS send dialog. Both live on the common module's connection.
// Failed statements raise with the database's message.
namespace SmsSendHistory {

// Newest first.
QList<TSmsHistoryRow> Load(const QSqlDatabase& db);
// Appends a row (the numbers as comma text) and answers its id.
int Append(const QSqlDatabase& db, const QDateTime& sendTime, const QString& content, const QStringList& numbers);
void Clear(const QSqlDatabase& db);

// Saved texts in the order they were saved.
QList<TSmsDraftRow> LoadDrafts(const QSqlDatabase& db);
// A new text (id 0) is appended and its id answered; otherwise the row is
// rewritten.
int SaveDraft(const QSqlDatabase& db, const TSmsDraftRow& row);
void DeleteDraft(const QSqlDatabase& db, int id);

// The comma text of a list of numbers and back (empty text: no numbers).
QString ToCommaText(const QStringList& numbers);
QStringList FromCommaText(const QString& text);

} // namespace SmsSendHistory
