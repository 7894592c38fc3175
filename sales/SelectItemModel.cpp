/*
 * Serves a picker table from two lists: m_items, the items read from the database, and m_shown,
 * the positions in it that pass the filter. Reopen refills the first; a change of type or search
 * text ends in applyFilter, which rebuilds the second. The row accessors go through m_shown, so a
 * table row must not be used as an index into m_items. Nothing is read on construction.
 */
#include "sales/SelectItemModel.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"

TSelectItemModel::TSelectItemModel(QObject* parent) : QAbstractTableModel(parent) {}

// An invalid connection leaves the earlier binding alone but still reads again. Only the name is
// kept, so the connection is looked up at each read.
void TSelectItemModel::SetConnection(const QSqlDatabase& db)
{
    if (db.isValid()) {
        m_connectionName = db.connectionName();
        m_hasConnection = true;
    }
    Reopen();
}

// The search text and item type outlast a reload, as applyFilter runs on the fresh rows. m_shown
// is emptied with m_items because its positions would otherwise point at the wrong items.
void TSelectItemModel::Reopen()
{
    beginResetModel();
    m_items.clear();
    m_shown.clear();
    const QSqlDatabase db =
        m_hasConnection ? QSqlDatabase::database(m_connectionName, false) : DMSys->Connection();
    // An item is for sale unless intNotSell holds a value other than 0.
    TDAOQuery q(db,
                QStringLiteral("select p.intID, upper(p.vhrShortCode) as vhrShortCode, p.vhrCode, p.vhrName,"
                               " p.decOutPrice, p.intDataType, u.vhrName as vhrUnit"
                               " from ProductItem p left join BaseData u on u.intID = p.intUnit"
                               " where (p.bitIsStop is null or p.bitIsStop = 0)"
                               " and (p.intNotSell is null or p.intNotSell = 0)"
                               " order by upper(p.vhrShortCode), p.vhrCode"));
    q.open();
    // Columns are read by position, so this order must follow the select list.
    while (q.next()) {
        TItem it;
        it.id = q.value(0).toInt();
        it.shortCode = q.value(1).toString();
        it.code = q.value(2).toString();
        it.name = q.value(3).toString();
        it.outPrice = Money::fromVariant(q.value(4));
        it.dataType = q.value(5).toInt();
        it.unit = q.value(6).toString();
        m_items.append(it);
    }
    endResetModel();
    applyFilter();
}

bool TSelectItemModel::IsSearchChar(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

// A first character outside the allowed set starts with an empty search, which shows all items of
// the type.
void TSelectItemModel::StartSearch(QChar first, int itemType)
{
    m_itemType = itemType;
    m_search = IsSearchChar(first) ? QString(first.toUpper()) : QString();
    applyFilter();
}

bool TSelectItemModel::TypeChar(QChar c)
{
    if (!IsSearchChar(c))
        return false;
    m_search += c.toUpper();
    applyFilter();
    return true;
}

bool TSelectItemModel::Backspace()
{
    if (m_search.isEmpty())
        return false;
    m_search.chop(1);
    applyFilter();
    return true;
}

void TSelectItemModel::applyFilter()
{
    // A full reset, so an attached view loses its selection with each typed character.
    beginResetModel();
    m_shown.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        const TItem& it = m_items.at(i);
        // dataType counts from 0 and m_itemType from 1, so type 2 shows items with dataType 1. The
        // text may match anywhere: BC finds ABCD.
        if (it.dataType == m_itemType - 1 && (m_search.isEmpty() || it.shortCode.contains(m_search)))
            m_shown << i;
    }
    endResetModel();
}

int TSelectItemModel::ItemIdAt(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_items.at(m_shown.at(row)).id : 0;
}

int TSelectItemModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int TSelectItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TSelectItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return QVariant();
    const TItem& it = m_items.at(m_shown.at(index.row()));
    if (role == Qt::TextAlignmentRole && index.column() == ColPrice)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case ColShortCode:
        return it.shortCode;
    case ColCode:
        return it.code;
    case ColName:
        return it.name;
    case ColUnit:
        return it.unit;
    case ColPrice:
        return it.outPrice.toString(2);
    default:
        return QVariant();
    }
}

QVariant TSelectItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColShortCode:
        return QStringLiteral("拼音简码");
    case ColCode:
        return QStringLiteral("项目编号");
    case ColName:
        return QStringLiteral("项目名称");
    case ColUnit:
        return QStringLiteral("单位");
    case ColPrice:
        return QStringLiteral("单价");
    default:
        return QVariant();
    }
}
