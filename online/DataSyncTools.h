#pragma once

#include "online/RecordTable.h"

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>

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

// The condition of the "存在方式过滤" entry (0 all: empty).
QString ExistenceCondition(int index);

// The reply text of a callback as a document with its result checked;
// raises the parse error or the server's cause.
QDomDocument LoadCheckedReply(const QString& replyText);

// The server keys of the comparison rows that exist only on the server,
// joined by ",", in row order ("" when there are none).
QString ServerOnlyKeys(const QSqlDatabase& db, const QString& compareTable);

// A stored date-time text of a server value ("" for none).
QString DateTimeText(const QVariant& value);

} // namespace DataSync
