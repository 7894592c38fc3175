#pragma once

#include "core/Money.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QSqlRecord;

// The rows of one table that a window edits and a data module writes in one
// go (a dataset with cached updates): opened by a select of that table's
// rows with bound parameters, changed in memory (appended, edited and
// deleted rows are remembered), written by bound statements when the module
// says so, and told when the writing was committed. It raises the events a
// module keeps a window's edit state by, and serves the grids as a table
// model. The table must have the integer key "intID", and the select must
// return it.
class TBatchDataSet : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TBatchDataSet(const QString& tableName, QObject* parent = nullptr);
    ~TBatchDataSet() override;

    QString TableName() const { return m_table; }
    static QString KeyField() { return QStringLiteral("intID"); }

    // Opens the rows of the select (closing the set first when it is open).
    // ":name" parameters take their values from params (names without the
    // colon). Database errors raise EKorvaneError; the set is then closed.
    void Open(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {});
    void Close();
    bool IsOpen() const { return m_open; }
    // Reads every row again by its key; rows gone from the table go, and
    // changes not written are dropped.
    void Refresh();

    int RowCount() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.isEmpty(); }
    QStringList FieldNames() const { return m_fields; }
    // The index of a field (letter case not counting); -1 when none.
    int FieldIndex(const QString& name) const;
    QVariant Value(int row, const QString& field) const;
    // Sets a field of a row as the table stores it (money as a number, flags
    // 1 or 0, dates and date-times of "dtm" fields as "YYYY-MM-DD
    // HH:MM:SS"). A value equal to the current one changes nothing. Raises
    // for an unknown field or row.
    void SetValue(int row, const QString& field, const QVariant& value);
    void SetValue(int row, const QString& field, Money value)
    {
        SetValue(row, field, QVariant::fromValue(value));
    }
    // Appends a row: OnNewRecord fills its defaults, then AfterInsert.
    int Append();
    void Delete(int row);
    // The row the user is on (-1 when none).
    int CurrentRow() const { return m_current; }
    void SetCurrentRow(int row);

    // True when rows were edited, deleted or appended and given values.
    bool HasChanges() const;
    // The keys of the stored rows deleted since the set was opened or last
    // accepted its changes.
    QList<qint64> DeletedKeys() const { return m_deletedKeys; }
    // Writes the changes: the deleted rows, the edited fields of edited
    // rows, and the appended rows that were given a value (appended rows
    // left untouched are not written). The fixed values go into every
    // edited or appended row written. Answers the key of every row in row
    // order (the new key of a written appended row, 0 for an untouched one).
    // Nothing in the set changes: the caller's unit of work may still roll
    // back. Database errors raise EKorvaneError.
    QList<qint64> WriteChanges(const QVariantMap& fixedValues = {});
    // After the unit of work committed: the rows take the keys WriteChanges
    // answered and count as unchanged; untouched appended rows are dropped.
    void AcceptChanges(const QList<qint64>& keys);

    // Another writer of this program changed the stored record of a row
    // while the set holds it; stored holds the record's values by field
    // name as stored now. StoredConflicts answers the fields edited here
    // whose stored value moved too, to another value than the edit's (none
    // for a row not stored yet). TakeStored puts the stored values into the
    // fields not edited here (shown at once, not written by the next
    // WriteChanges); an edited field keeps its edit.
    QStringList StoredConflicts(int row, const QVariantMap& stored) const;
    void TakeStored(int row, const QVariantMap& stored);

    // Fills the defaults of an appended row.
    std::function<void(int row)> OnNewRecord;

    // ---- table model ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // After a row was appended and its defaults filled.
    void AfterInsert(int row);
    // After an unchanged row got its first change.
    void AfterEdit(int row);
    void AfterDelete();
    void BeforeClose();
    void AfterClose();

private:
    enum class RowState
    {
        Unchanged,
        Edited,
        Appended
    };
    struct Row
    {
        QList<QVariant> values;
        QList<bool> changed;
        // The value an edited field of a stored row had before its edit.
        QHash<int, QVariant> before;
        RowState state = RowState::Unchanged;
        bool touched = false; // an appended row that was given a value
    };

    void checkRow(int row) const;
    Row readRow(const QSqlRecord& record) const;
    qint64 keyOf(const Row& row) const;
    QVariant storedForm(const QString& field, const QVariant& value) const;
    void replaceRows(QList<Row> rows);

    QString m_table;
    QString m_connectionName;
    bool m_open = false;
    bool m_inNewRecord = false;
    QStringList m_fields;
    // No two field names alike, letter case not counting.
    bool m_namesUnique = false;
    int m_keyColumn = -1;
    QList<Row> m_rows;
    QList<qint64> m_deletedKeys;
    int m_current = -1;
};
