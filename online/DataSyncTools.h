#pragma once

#include "online/RecordTable.h"

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSqlQueryModel;
class TDAOQuery;
class Tdm_UploadRecords;

// What the item and the employee synchronisation share: the memory tables
// that take the server's rows, the checks those rows pass before they touch
// a local row, and the scratch rows of the comparisons.
namespace DataSync {

// One column of a server table: its field name, its type code
// (DataSetFields) and, for a text, the longest value it may hold (0: no
// limit of its own).
struct TServerColumn
{
    const char* Name;
    int Type;
    int MaxLength = 0;
};

// The rows of one RecordSet of a reply, read into a memory table with the
// given columns (matched by name; a column the server does not send stays
// empty).
class TServerRows
{
public:
    explicit TServerRows(const QList<TServerColumn>& columns);

    // Reads the RecordSet at the path below the reply's document element;
    // raises when the reply has none there.
    void Read(const QDomDocument& reply, const QString& path);
    int Count() const { return m_table.rowCount(); }
    QVariant Value(int row, const char* name) const;
    QString Text(int row, const char* name) const { return Value(row, name).toString(); }
    int Int(int row, const char* name) const { return Value(row, name).toInt(); }
    void SetValue(int row, const char* name, const QVariant& value);
    // Every text of a limited column of every row within its limit; raises
    // with the row and the column otherwise.
    void CheckTextLengths(const QString& what) const;
    // The column's value not negative in every row; raises otherwise.
    void CheckNotNegative(const QString& what, const char* name, const QString& label) const;
    // The column's value is one of the allowed keys in every row.
    void CheckKeyIn(const QString& what, const char* name, const QList<int>& allowed) const;
    // Every row has a GUID (matching by GUID needs one).
    void CheckGuids(const QString& what) const;
    // Every row has a server key greater than 0 in the column.
    void CheckPositiveKey(const QString& what, const char* name) const;

private:
    int column(const char* name) const;

    QList<TServerColumn> m_columns;
    QHash<QString, int> m_index;
    TRecordTable m_table;
};

// Stores the correspondence of a downloaded row through the upload module
// (with its check), or through the data-access object without one.
void SaveKey(Tdm_UploadRecords* uploads, int tableId, int globalKey, const QString& guid);

// Writes a downloaded row with write (which answers its local key) and
// its key correspondence in a unit of its own, unless insertOnly keeps the
// row found (localId > 0) as it is. corrTable 0: no correspondence is
// stored. Answers the local key, 0 for a row kept.
int WriteDownloadedRow(const QSqlDatabase& db, int localId, bool insertOnly,
                       const std::function<int(int localId)>& write, Tdm_UploadRecords* uploads,
                       int corrTable, int globalKey, const QString& guid);

// Sets write up as the update of the local row localId (> 0) of the table
// or as the insert of a new row with the GUID; each column takes the value
// bound to the placeholder of its name.
void PrepareRowWrite(TDAOQuery& write, const QString& table, const QStringList& columns, int localId,
                     const QString& guid);
// Runs a write set up by PrepareRowWrite; answers the local key of its row.
int ExecuteRowWrite(TDAOQuery& write, int localId);

// The first column of the first row of a query (0 without rows).
int FirstKey(TDAOQuery& query);

// A text as a column value: NULL for an empty one.
QVariant TextOrNull(const QString& text);

// intHasCorr of a comparison row: 0 no stored correspondence, 1 it equals
// the server key, 2 it differs.
int HasCorrOf(int storedGlobalKey, int serverKey);

// Marks the comparison row of a server row: the row whose trimmed GUID
// equals the server's (not empty) takes the server key and its intHasCorr.
class TComparedRowMarker
{
public:
    // The table is one of the comparison tables.
    TComparedRowMarker(const QSqlDatabase& db, const QString& compareTable);
    ~TComparedRowMarker();
    // False when no row has the GUID (the caller appends the server row).
    bool Mark(const QString& guid, int serverKey);

private:
    struct TQueries;
    std::unique_ptr<TQueries> m_q;
};

// Reads the reply text of a comparison download: the parent rows at
// parentPath (jobs or item categories), of which only their names by
// server key are answered, and the rows at rowsPath.
QHash<int, QString> ReadComparisonReply(const QString& replyText, const QList<TServerColumn>& parentColumns,
                                        const QString& parentPath, TServerRows& rows,
                                        const QString& rowsPath);

// Refills a comparison table in one unit: its rows go, localInsert inserts
// the local rows (its :t the correspondence table corrTable), each server
// row marks the local row of its GUID, and a server row without one is
// appended by appendSql with :k its server key and :g its GUID bound, the
// rest bound by bindAppend.
void RefillComparison(const QSqlDatabase& db, const QString& compareTable, const QString& localInsert,
                      int corrTable, const TServerRows& rows, const QString& appendSql,
                      const std::function<void(TDAOQuery& append, int row)>& bindAppend);

// The condition of the "存在方式过滤" entry (0 all: empty).
QString ExistenceCondition(int index);

// The reply text of a callback as a document with its result checked;
// raises the parse error or the server's cause.
QDomDocument LoadCheckedReply(const QString& replyText);

// Shows in model the rows of a comparison table that pass where (empty:
// all), in row order: the row number, the columns, the ticks of stopped,
// local, server and both, then the keys. binds: the values of the where's
// placeholders by name.
void OpenComparisonRows(QSqlQueryModel* model, const QSqlDatabase& db, const QString& compareTable,
                        const QString& columns, const QString& where, const QVariantHash& binds = {});

// The server keys of the comparison rows that exist only on the server,
// joined by ",", in row order ("" when there are none).
QString ServerOnlyKeys(const QSqlDatabase& db, const QString& compareTable);

// A stored date-time text of a server value ("" for none).
QString DateTimeText(const QVariant& value);

} // namespace DataSync
