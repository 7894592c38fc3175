#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

// A memory table for rows that come whole from a service answer: each
// column carries its title, its field name (DataSetFields::FieldNameRole)
// and its type code (DataSetFields::FieldTypeRole) in the header, each cell
// one value (display and edit role alike, as in a QStandardItemModel). The
// cells lie in one row-major list, so that a large answer is taken in one
// step by AppendRows instead of cell by cell.
class TRecordTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TRecordTable(int columns, QObject* parent = nullptr);

    // Appends cells.size() / columnCount() rows at once (row-major, an
    // invalid value for a cell without one); one insertion for the views.
    void AppendRows(QList<QVariant> cells);
    // Removes every row.
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

private:
    int m_columns = 0;
    qsizetype m_rows = 0;
    QList<QVariant> m_cells;                // m_rows x m_columns, row-major
    QList<QMap<int, QVariant>> m_headers;   // per column: role -> value
};
