/*
 * Takes a server reply from text to checked rows in memory, and from there into local tables or a
 * comparison table. LoadCheckedReply parses the text, TServerRows holds one RecordSet of it and
 * raises on the first value that breaks a rule. For a download, the caller looks up the local row,
 * and WriteDownloadedRow runs its writer, usually built from PrepareRowWrite and ExecuteRowWrite,
 * together with the key correspondence in one transaction. For a comparison, RefillComparison
 * rebuilds the table, and OpenComparisonRows and ServerOnlyKeys read it afterwards, relying on the
 * key columns it left there.
 */
#include "online/DataSyncTools.h"

#include "core/DAOQuery.h"
#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "online/dm_UploadRecords.h"
#include "online/vx_XMLTools.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

namespace DataSync {

// The position in the list is the column number in m_table, and m_index maps the lower-case name
// to it. Name and type go into the header under the DataSetFields roles.
TServerRows::TServerRows(const QList<TServerColumn>& columns)
    : m_columns(columns), m_table(int(columns.size()))
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString name = QString::fromLatin1(m_columns.at(i).Name);
        m_table.setHeaderData(i, Qt::Horizontal, name, DataSetFields::FieldNameRole);
        m_table.setHeaderData(i, Qt::Horizontal, m_columns.at(i).Type, DataSetFields::FieldTypeRole);
        m_index.insert(name.toLower(), i);
    }
}

void TServerRows::Read(const QDomDocument& reply, const QString& path)
{
    const QDomElement recordSet = Tvx_XMLTools::GetNodeByPath(reply.documentElement(), path);
    if (recordSet.isNull())
        RaiseError(QStringLiteral("服务端返回的数据中没有 %1").arg(path));
    // Clearing waits until the RecordSet is found, so a reply without it raises while the rows of
    // an earlier Read are still in place.
    m_table.Clear();
    Tvx_XMLTools::ReadRecordSet(recordSet, &m_table);
}

// Ignores case, as the index keys are lower-case. An unknown name raises here, so a misspelt
// column can't pass as an empty value in Value or be lost in SetValue.
int TServerRows::column(const char* name) const
{
    const auto it = m_index.constFind(QString::fromLatin1(name).toLower());
    if (it == m_index.cend())
        RaiseError(QStringLiteral("服务端数据表没有字段 %1").arg(QString::fromLatin1(name)));
    return it.value();
}

QVariant TServerRows::Value(int row, const char* name) const
{
    return m_table.index(row, column(name)).data();
}

void TServerRows::SetValue(int row, const char* name, const QVariant& value)
{
    m_table.setData(m_table.index(row, column(name)), value);
}

// A limit of 50 lets 50 characters pass and raises at 51. Row numbers in this and the other check
// messages count from 1, so index 0 is reported as row 1.
void TServerRows::CheckTextLengths(const QString& what) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        const int limit = m_columns.at(c).MaxLength;
        if (limit <= 0)
            continue;
        for (int r = 0; r < m_table.rowCount(); ++r) {
            if (m_table.index(r, c).data().toString().size() > limit)
                RaiseError(QStringLiteral("服务端%1数据第 %2 行的 %3 超过 %4 个字符")
                               .arg(what)
                               .arg(r + 1)
                               .arg(QString::fromLatin1(m_columns.at(c).Name))
                               .arg(limit));
        }
    }
}

// A missing or non-numeric value converts to 0 and therefore passes; just numbers below 0 raise.
void TServerRows::CheckNotNegative(const QString& what, const char* name, const QString& label) const
{
    const int c = column(name);
    for (int r = 0; r < m_table.rowCount(); ++r) {
        if (m_table.index(r, c).data().toDouble() < 0)
            RaiseError(QStringLiteral("服务端%1数据第 %2 行的%3不能为负数").arg(what).arg(r + 1).arg(label));
    }
}

void TServerRows::CheckKeyIn(const QString& what, const char* name, const QList<int>& allowed) const
{
    const int c = column(name);
    for (int r = 0; r < m_table.rowCount(); ++r) {
        const QVariant v = m_table.index(r, c).data();
        // The null tests come before toInt because a missing value would convert to 0 and be
        // accepted wherever 0 is an allowed key.
        if (!v.isValid() || v.isNull() || !allowed.contains(v.toInt()))
            RaiseError(QStringLiteral("服务端%1数据第 %2 行的 %3 无效")
                           .arg(what)
                           .arg(r + 1)
                           .arg(QString::fromLatin1(name)));
    }
}

// A GUID of blanks counts as missing, in line with the trimming done before GUIDs are matched.
void TServerRows::CheckGuids(const QString& what) const
{
    const int c = column("uGUID");
    for (int r = 0; r < m_table.rowCount(); ++r)
        if (m_table.index(r, c).data().toString().trimmed().isEmpty())
            RaiseError(QStringLiteral("服务端%1数据第 %2 行没有 GUID").arg(what).arg(r + 1));
}

// toInt gives 0 for a missing or unreadable key, so these are refused together with 0 and negative
// keys.
void TServerRows::CheckPositiveKey(const QString& what, const char* name) const
{
    const int c = column(name);
    for (int r = 0; r < m_table.rowCount(); ++r) {
        if (m_table.index(r, c).data().toInt() <= 0)
            RaiseError(QStringLiteral("服务端%1数据第 %2 行没有有效的服务端编号").arg(what).arg(r + 1));
    }
}

void SaveKey(Tdm_UploadRecords* uploads, int tableId, int globalKey, const QString& guid)
{
    if (uploads)
        uploads->SaveGlobalKeyAndCheck(tableId, globalKey, guid);
    else if (dm_DAO)
        dm_DAO->SaveGlobalKey(tableId, globalKey, guid);
}

int WriteDownloadedRow(const QSqlDatabase& db, int localId, bool insertOnly,
                       const std::function<int(int localId)>& write, Tdm_UploadRecords* uploads,
                       int corrTable, int globalKey, const QString& guid)
{
    // A kept row leaves before the transaction starts: neither its columns nor its key
    // correspondence are touched. With localId 7 and insertOnly the answer is 0, not 7, so callers
    // can't take the result as the key of the row found.
    if (localId > 0 && insertOnly)
        return 0;
    TransactionGuard unit(db);
    const int written = write(localId);
    if (corrTable != 0)
        SaveKey(uploads, corrTable, globalKey, guid);
    // Reached only when the row and its correspondence have both gone through; an error raised by
    // either one skips the commit.
    unit.commit();
    return written;
}

// For columns a and b the texts are "update T set a=:a, b=:b where intID=:intID" and "insert into
// T (a, b, uGUID) values (:a, :b, :uGUID)". The caller still has to bind a and b before executing.
// Table and column names become part of the SQL text, so they must be fixed names from the
// program, and the list must not be empty. An update leaves the stored uGUID alone.
void PrepareRowWrite(TDAOQuery& write, const QString& table, const QStringList& columns, int localId,
                     const QString& guid)
{
    if (localId > 0) {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral("=:") + c;
        write.setSql(QStringLiteral("update %1 set %2 where intID=:intID").arg(table, sets.join(", ")));
        write.bind(QStringLiteral("intID"), localId);
    } else {
        write.setSql(
            QStringLiteral("insert into %1 (%2, uGUID) values (:%3, :uGUID)")
                .arg(table, columns.join(QStringLiteral(", ")), columns.join(QStringLiteral(", :"))));
        write.bind(QStringLiteral("uGUID"), guid);
    }
}

// localId must be the value given to PrepareRowWrite, since it decides whether the key is already
// known or has to be asked from the insert just executed.
int ExecuteRowWrite(TDAOQuery& write, int localId)
{
    write.execute();
    return localId > 0 ? localId : int(write.lastInsertId());
}

// Parameters must be bound before the call. A NULL in the first column also gives 0, so 0 works as
// "not found" only for keys that start at 1.
int FirstKey(TDAOQuery& query)
{
    query.open();
    const int value = query.next() ? query.value(0).toInt() : 0;
    query.close();
    return value;
}

QVariant TextOrNull(const QString& text)
{
    // The null variant keeps the string type, so the parameter is bound as NULL and not as an
    // empty text.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// With server key 15, a stored 0 gives 0, a stored 15 gives 1 and a stored 12 gives 2.
int HasCorrOf(int storedGlobalKey, int serverKey)
{
    if (storedGlobalKey < 1)
        return 0;
    return storedGlobalKey == serverKey ? 1 : 2;
}

// Both statements live as long as the marker and are bound anew for each server row. Find trims
// the stored GUID because Mark trims the one it looks for; among several rows with the same GUID
// it takes the lowest intID.
struct TComparedRowMarker::TQueries
{
    TQueries(const QSqlDatabase& db, const QString& table)
        : Find(db,
               QStringLiteral("select intID, intGlobalID2 from %1 where uGUID is not null and trim(uGUID)=:g"
                              " order by intID limit 1")
                   .arg(table)),
          Update(db, QStringLiteral("update %1 set intGlobalID=:k, intHasCorr=:h where intID=:id").arg(table))
    {}
    TDAOQuery Find;
    TDAOQuery Update;
};

TComparedRowMarker::TComparedRowMarker(const QSqlDatabase& db, const QString& compareTable)
    : m_q(std::make_unique<TQueries>(db, compareTable))
{}

// Defined here because unique_ptr needs the complete TQueries to delete it, and the header only
// declares that type.
TComparedRowMarker::~TComparedRowMarker() = default;

// Compares the server key with intGlobalID2, the correspondence stored earlier, and writes the
// result beside the new intGlobalID. An empty GUID answers false without a search, so that server
// row is appended. If two server rows share a GUID, the key of the later one replaces that of the
// earlier.
bool TComparedRowMarker::Mark(const QString& guid, int serverKey)
{
    const QString key = guid.trimmed();
    if (key.isEmpty())
        return false;
    m_q->Find.bind(QStringLiteral("g"), key);
    m_q->Find.open();
    const bool found = m_q->Find.next();
    const int rowId = found ? m_q->Find.value(0).toInt() : 0;
    const int stored = found ? m_q->Find.value(1).toInt() : 0;
    m_q->Find.close();
    if (!found)
        return false;
    m_q->Update.bind(QStringLiteral("k"), serverKey);
    m_q->Update.bind(QStringLiteral("h"), HasCorrOf(stored, serverKey));
    // Addressing the row by intID limits the update to the one row found, even if others carry the
    // same GUID.
    m_q->Update.bind(QStringLiteral("id"), rowId);
    m_q->Update.execute();
    return true;
}

// The parents are read first, so a reply without them raises before rows is changed. If a parent
// key occurs twice, the later name wins.
QHash<int, QString> ReadComparisonReply(const QString& replyText, const QList<TServerColumn>& parentColumns,
                                        const QString& parentPath, TServerRows& rows, const QString& rowsPath)
{
    const QDomDocument reply = LoadCheckedReply(replyText);
    TServerRows parents(parentColumns);
    parents.Read(reply, parentPath);
    rows.Read(reply, rowsPath);
    QHash<int, QString> names;
    for (int r = 0; r < parents.Count(); ++r)
        names.insert(parents.Int(r, "intID"), parents.Text(r, "vhrName"));
    return names;
}

void RefillComparison(const QSqlDatabase& db, const QString& compareTable, const QString& localInsert,
                      int corrTable, const TServerRows& rows, const QString& appendSql,
                      const std::function<void(TDAOQuery& append, int row)>& bindAppend)
{
    // One transaction covers deleting, inserting and marking; an error on the way skips the commit
    // at the end.
    TransactionGuard unit(db);
    TDAOQuery(db, QStringLiteral("delete from %1").arg(compareTable)).execute();
    TDAOQuery local(db, localInsert);
    local.bind(QStringLiteral("t"), corrTable);
    local.execute();

    // Marking needs the local rows in place, with intGlobalID2 already filled by localInsert,
    // because Mark searches and compares exactly these rows.
    TComparedRowMarker marker(db, compareTable);
    TDAOQuery append(db, appendSql);
    for (int r = 0; r < rows.Count(); ++r) {
        const int serverKey = rows.Int(r, "intID");
        if (!marker.Mark(rows.Text(r, "uGUID"), serverKey)) {
            append.bind(QStringLiteral("k"), serverKey);
            append.bind(QStringLiteral("g"), rows.Text(r, "uGUID"));
            // The same append statement serves every row, so bindAppend has to bind all its
            // remaining placeholders each time.
            bindAppend(append, r);
            append.execute();
        }
    }
    unit.commit();
}

// The conditions rely on 0, not NULL, standing for a missing key. Entry 3 includes rows that also
// exist locally, while 5 leaves them out and selects the same rows as ServerOnlyKeys. Entry 6
// picks the rows where HasCorrOf found a differing key.
QString ExistenceCondition(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("(intLocalID > 0) and (intGlobalID > 0)");
    case 2:
        return QStringLiteral("(intLocalID > 0)");
    case 3:
        return QStringLiteral("(intGlobalID > 0)");
    case 4:
        return QStringLiteral("(intLocalID > 0) and (intGlobalID = 0)");
    case 5:
        return QStringLiteral("(intLocalID = 0) and (intGlobalID > 0)");
    case 6:
        return QStringLiteral("(intHasCorr = 2)");
    default:
        return QString();
    }
}

// The result check needs a parsed document, so a syntax error is raised first; after that, the
// cause reported by CheckResult becomes the error text.
QDomDocument LoadCheckedReply(const QString& replyText)
{
    QDomDocument document;
    QString parseError;
    if (!document.setContent(replyText, &parseError))
        RaiseError(QStringLiteral("服务端返回的数据无效：%1").arg(parseError));
    QString cause;
    if (!Tvx_XMLTools::CheckResult(document, cause))
        RaiseError(cause);
    return document;
}

void OpenComparisonRows(QSqlQueryModel* model, const QSqlDatabase& db, const QString& compareTable,
                        const QString& columns, const QString& where, const QVariantHash& binds)
{
    QSqlQuery q(db);
    // Numbering happens after the filter, so the shown rows count from 1 without gaps. A row with
    // intGlobalID 15 and intGlobalID2 12 gets the local and server ticks but not the one for both.
    // The three-argument arg replaces in one pass, so a percent sign inside where is not taken for
    // a placeholder.
    q.prepare(
        QStringLiteral(
            "select row_number() over (order by intID) as intRowNo, %1,"
            " case when bitIsStop<>0 then '√' else '' end as vhrStop,"
            " case when intLocalID>0 then '√' else '' end as vhrLocal,"
            " case when intGlobalID>0 then '√' else '' end as vhrServer,"
            " case when intLocalID>0 and intGlobalID>0 and intGlobalID=intGlobalID2 then '√' else '' end"
            " as vhrBoth, intLocalID, intGlobalID, intGlobalID2, intHasCorr"
            " from %2 %3 order by intID")
            .arg(columns, compareTable, where.isEmpty() ? QString() : QStringLiteral("where ") + where));
    // Keys in binds carry no colon; it is added here, so "name" fills :name.
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        RaiseError(q.lastError().text());
    // The model takes over the executed query, so it must have run successfully before being
    // moved.
    model->setQuery(std::move(q));
}

// Two such rows with server keys 15 and 22 give "15,22". The result reflects the last refill of
// the table.
QString ServerOnlyKeys(const QSqlDatabase& db, const QString& compareTable)
{
    TDAOQuery q(db, QStringLiteral("select intGlobalID from %1 where intGlobalID > 0 and intLocalID = 0"
                                   " order by intID")
                        .arg(compareTable));
    q.open();
    QStringList keys;
    while (q.next())
        keys << QString::number(q.value(0).toInt());
    return keys.join(QLatin1Char(','));
}

// A value that can't be read as a date-time gives the same empty text as a missing one.
QString DateTimeText(const QVariant& value)
{
    const QDateTime dt = value.toDateTime();
    return dt.isValid() ? DbTime::toText(dt) : QString();
}

} // namespace DataSync
