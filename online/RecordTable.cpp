/*
 * Holds a table model in one flat list, where a cell lies at row times column count plus column:
 * with three columns, row 2, column 1 is cell 7. The column count is fixed at construction. Each
 * change of the rows keeps the list at rows times columns and happens between the begin and end
 * calls that keep the views in step.
 */
#include "online/RecordTable.h"

#include <QMap>

TRecordTable::TRecordTable(int columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(qMax(0, columns)), m_headers(m_columns)
{
}

void TRecordTable::AppendRows(QList<QVariant> cells)
{
    if (m_columns == 0 || cells.isEmpty())
        return;
    // Whole division drops an unfinished last row: with 3 columns, 7 cells give 2 rows and the
    // seventh cell is cut off.
    const qsizetype rows = cells.size() / m_columns;
    cells.resize(rows * m_columns);
    if (rows == 0)
        return;
    beginInsertRows(QModelIndex(), int(m_rows), int(m_rows + rows - 1));
    // An empty table takes over the list itself, so a first large answer is not moved cell by
    // cell.
    if (m_cells.isEmpty())
        m_cells = std::move(cells);
    else
        m_cells.append(std::move(cells));
    m_rows += rows;
    endInsertRows();
}

void TRecordTable::Clear()
{
    if (m_rows == 0)
        return;
    // Titles and other header values stay; only the rows go.
    beginResetModel();
    m_cells.clear();
    m_rows = 0;
    endResetModel();
}

int TRecordTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows);
}

int TRecordTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TRecordTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_cells.at(qsizetype(index.row()) * m_columns + index.column());
}

bool TRecordTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.model() != this || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    QVariant& cell = m_cells[qsizetype(index.row()) * m_columns + index.column()];
    cell = value;
    // Both roles are reported, as they read the same cell.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant TRecordTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QMap<int, QVariant>& roles = m_headers.at(section);
    // Edit and display role share one entry, which setHeaderData stores under the display role. A
    // column without a title shows its number counted from 1.
    if (role == Qt::EditRole)
        role = Qt::DisplayRole;
    const auto it = roles.constFind(role);
    if (it != roles.cend())
        return *it;
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
}

bool TRecordTable::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns)
        return false;
    m_headers[section].insert(role == Qt::EditRole ? int(Qt::DisplayRole) : role, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags TRecordTable::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool TRecordTable::insertRows(int row, int count, const QModelIndex& parent)
{
    // A row equal to m_rows is allowed and appends. The new cells hold invalid values.
    if (parent.isValid() || row < 0 || row > m_rows || count <= 0)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    m_cells.insert(qsizetype(row) * m_columns, qsizetype(count) * m_columns, QVariant());
    m_rows += count;
    endInsertRows();
    return true;
}

bool TRecordTable::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows)
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_cells.remove(qsizetype(row) * m_columns, qsizetype(count) * m_columns);
    m_rows -= count;
    endRemoveRows();
    return true;
}
