/*
 * Serves an editable price grid from memory: the active items, the active card types that become
 * extra columns, and a hash of the stored prices of one price category. Load fills these first;
 * after that a filter change only rebuilds a list of item positions, while a change of price
 * category queries the prices again. An edit runs from setData through StorePrice into the
 * database, and the hash follows only after the commit. A cell is read from the hash first and
 * then from a fallback, which never enters the hash.
 */
#include "sales/ItemPriceTable.h"

#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"

#include <QColor>
#include <QLocale>

namespace {

QString priceText(Money price)
{
    return price.toString(2);
}

} // namespace

TItemPriceTable::TItemPriceTable(const QSqlDatabase& db, QObject* parent)
    : QAbstractTableModel(parent), m_db(db)
{}

// Packs three parts into one hash key: the item id in the upper 32 bits, the price type in the
// next 8 and the card type in the low 24. Item 5, type 3, card type 9 gives 0x0000000503000009.
// Card type ids must stay below 16777216, or two of them could share a key.
quint64 TItemPriceTable::key(int itemId, int priceType, int cardTypeId)
{
    return (quint64(quint32(itemId)) << 32) | (quint64(quint8(priceType)) << 24) |
           quint64(cardTypeId & 0xFFFFFF);
}

void TItemPriceTable::Load()
{
    // A full reset is needed because new card types change the number of columns, not only the
    // rows.
    beginResetModel();
    m_cardTypes.clear();
    TDAOQuery types(m_db, QStringLiteral("select intID, vhrName from Member_CardType"
                                         " where ifnull(intIsStop, 0) = 0 order by vhrCode"));
    types.open();
    while (types.next())
        m_cardTypes.append({types.value(0).toInt(), types.value(1).toString()});

    m_items.clear();
    // The left joins keep an item whose category or unit has no BaseData row; that text is then
    // empty.
    TDAOQuery items(m_db,
                    QStringLiteral("select a.intID, a.intDataType, a.intProItemType, a.vhrCode, a.vhrName,"
                                   " a.decOutPrice, c.vhrName as vhrCateName, u.vhrName as vhrUnitName"
                                   " from ProductItem a"
                                   " left join BaseData c on c.intID = a.intProItemType"
                                   " left join BaseData u on u.intID = a.intUnit"
                                   " where ifnull(a.bitIsStop, 0) = 0 order by a.vhrCode"));
    items.open();
    while (items.next()) {
        TItem item;
        item.id = items.value(0).toInt();
        item.dataType = items.value(1).toInt();
        item.category = items.value(2).toInt();
        item.name = items.value(3).toString() + QLatin1Char(':') + items.value(4).toString();
        item.retail = Money::fromVariant(items.value(5));
        item.categoryName = items.value(6).toString();
        item.unit = items.value(7).toString();
        m_items.append(item);
    }
    readPrices();
    // Must follow the refill of m_items: m_shown holds positions in that list, and old ones could
    // point at other items or past its end.
    filter();
    endResetModel();
}

// Reads the prices of the category for every item, shown or not, so a later filter change needs no
// query.
void TItemPriceTable::readPrices()
{
    m_prices.clear();
    TDAOQuery q(m_db,
                QStringLiteral("select intItemID, intPriceType, intCardTypeID, decPrice from Item_PriceSet"
                               " where intPriceCate = :cate order by intID"));
    q.bind(QStringLiteral("cate"), m_category);
    q.open();
    while (q.next()) {
        const int type = q.value(1).toInt();
        // Base and member prices are keyed with card type 0 whatever the row holds, which matches
        // the lookup in StoredPrice.
        const quint64 k = key(q.value(0).toInt(), type, type == CardType ? q.value(2).toInt() : 0);
        // Of duplicate rows the one with the lowest intID wins, the same row StorePrice finds for
        // an update.
        if (!m_prices.contains(k))
            m_prices.insert(k, Money::fromVariant(q.value(3)));
    }
}

void TItemPriceTable::filter()
{
    m_shown.clear();
    // Items carry 1 for products and 0 for services, while the table's own data type is 2 and 1.
    const int wanted = m_dataType == 2 ? 1 : 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const TItem& item = m_items.at(i);
        if (item.dataType == wanted && (m_itemCategory == 0 || item.category == m_itemCategory))
            m_shown.append(i);
    }
}

// The rows stay as they are, since the filter does not depend on the price category; only the
// prices are read again.
void TItemPriceTable::SetPriceCategory(int category)
{
    beginResetModel();
    m_category = category;
    readPrices();
    endResetModel();
}

void TItemPriceTable::SetDataType(int dataType)
{
    beginResetModel();
    m_dataType = dataType;
    // Drops the category filter, so that a category picked under the former data type does not
    // narrow the new list.
    m_itemCategory = 0;
    filter();
    endResetModel();
}

void TItemPriceTable::SetItemCategory(int category)
{
    beginResetModel();
    m_itemCategory = category;
    filter();
    endResetModel();
}

QString TItemPriceTable::FieldName(int column) const
{
    if (column == BasePrice)
        return QStringLiteral("decPrice");
    if (column == MemberPrice)
        return QStringLiteral("decMemberPrice");
    // With card types 4 and 9 loaded, column 6 gives decPrice_4 and column 7 decPrice_9;
    // descriptive columns give an empty name.
    if (column >= FirstCardType && column - FirstCardType < m_cardTypes.size())
        return QStringLiteral("decPrice_%1").arg(m_cardTypes.at(column - FirstCardType).id);
    return QString();
}

int TItemPriceTable::ItemIdAt(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_items.at(m_shown.at(row)).id : 0;
}

// Searches only the shown rows, so an item hidden by the filter gives -1 even though it is loaded.
int TItemPriceTable::RowOfItem(int itemId) const
{
    for (int row = 0; row < m_shown.size(); ++row)
        if (m_items.at(m_shown.at(row)).id == itemId)
            return row;
    return -1;
}

std::optional<Money> TItemPriceTable::StoredPrice(int itemId, int priceType, int cardTypeId) const
{
    const auto it = m_prices.constFind(key(itemId, priceType, priceType == CardType ? cardTypeId : 0));
    if (it == m_prices.constEnd())
        return std::nullopt;
    return *it;
}

// Translates a column into the price type and card type used in the database. Type 0 means the
// column holds no price, which works as a marker because the real types start at 1.
void TItemPriceTable::priceTypeOf(int column, int& priceType, int& cardTypeId) const
{
    cardTypeId = 0;
    if (column == BasePrice)
        priceType = Base;
    else if (column == MemberPrice)
        priceType = Member;
    else if (column >= FirstCardType && column - FirstCardType < m_cardTypes.size()) {
        priceType = CardType;
        cardTypeId = m_cardTypes.at(column - FirstCardType).id;
    } else {
        priceType = 0;
    }
}

QString TItemPriceTable::CellText(int row, int column, bool* fallback) const
{
    if (fallback)
        *fallback = false;
    if (row < 0 || row >= m_shown.size())
        return QString();
    const TItem& item = m_items.at(m_shown.at(row));
    switch (column) {
    case RowNo:
        return QString::number(row + 1);
    case CategoryName:
        return item.categoryName;
    case ItemName:
        return item.name;
    case UnitName:
        return item.unit;
    default:
        break;
    }
    int type = 0;
    int cardType = 0;
    priceTypeOf(column, type, cardType);
    if (type == 0)
        return QString();
    if (const auto stored = StoredPrice(item.id, type, cardType))
        return priceText(*stored);
    // The fallback goes one step only. With a retail price of 80.00 and nothing stored, the base
    // cell shows 80.00 while the member and card type cells stay blank. Once a member price of
    // 70.00 is stored, the card type cells show 70.00.
    std::optional<Money> shown;
    if (type == Base && item.retail > Money())
        shown = item.retail;
    else if (type == CardType)
        shown = StoredPrice(item.id, Member);
    if (!shown)
        return QString();
    if (fallback)
        *fallback = true;
    return priceText(*shown);
}

void TItemPriceTable::StorePrice(int itemId, int priceType, int cardTypeId, std::optional<Money> price)
{
    // Keeps the row written and the hash key below in line with readPrices, which uses card type 0
    // for these types.
    if (priceType != CardType)
        cardTypeId = 0;
    // The search, the write and the removal of card type prices form one transaction, so a member
    // price is not committed without its follow-up.
    TransactionGuard unit(m_db);
    int rowId = 0;
    {
        TDAOQuery find(m_db,
                       QStringLiteral("select intID from Item_PriceSet where intItemID = :item"
                                      " and intPriceCate = :cate and intPriceType = :type"
                                      " and ifnull(intCardTypeID, 0) = :cardType order by intID limit 1"));
        find.bind(QStringLiteral("item"), itemId);
        find.bind(QStringLiteral("cate"), m_category);
        find.bind(QStringLiteral("type"), priceType);
        find.bind(QStringLiteral("cardType"), cardTypeId);
        find.open();
        if (find.next())
            rowId = find.value(0).toInt();
    }
    // Four cases: a row without a new price is deleted, a row with one is updated, a price without
    // a row is inserted, and neither leaves the table alone.
    if (rowId > 0 && !price) {
        TDAOQuery del(m_db, QStringLiteral("delete from Item_PriceSet where intID = :id"));
        del.bind(QStringLiteral("id"), rowId);
        del.execute();
    } else if (rowId > 0) {
        TDAOQuery upd(m_db, QStringLiteral("update Item_PriceSet set decPrice = :price where intID = :id"));
        upd.bind(QStringLiteral("price"), price->toVariant());
        upd.bind(QStringLiteral("id"), rowId);
        upd.execute();
    } else if (price) {
        TDAOQuery ins(m_db, QStringLiteral(
                                "insert into Item_PriceSet (intItemID, intPriceCate, intPriceType,"
                                " intCardTypeID, decPrice) values (:item, :cate, :type, :cardType, :price)"));
        ins.bind(QStringLiteral("item"), itemId);
        ins.bind(QStringLiteral("cate"), m_category);
        ins.bind(QStringLiteral("type"), priceType);
        ins.bind(QStringLiteral("cardType"), cardTypeId);
        ins.bind(QStringLiteral("price"), price->toVariant());
        ins.execute();
    }
    // Card type prices are made equal to the member price by deleting them, so their cells fall
    // back to it. The member row just written has card type 0 and is spared by the condition
    // below. Clearing the member price in this mode removes them too.
    const bool syncCardTypes = priceType == Member && sameCardTypeAsMember;
    if (syncCardTypes) {
        TDAOQuery del(
            m_db, QStringLiteral("delete from Item_PriceSet where intItemID = :item and intPriceCate = :cate"
                                 " and intCardTypeID > 0"));
        del.bind(QStringLiteral("item"), itemId);
        del.bind(QStringLiteral("cate"), m_category);
        del.execute();
    }
    unit.commit();

    // The hash changes only after the commit, so an error raised earlier leaves the shown prices
    // as they were. The follow-up delete may have removed several keys, so that case reads the
    // category again.
    if (syncCardTypes) {
        readPrices();
    } else {
        const quint64 k = key(itemId, priceType, cardTypeId);
        if (price)
            m_prices.insert(k, *price);
        else
            m_prices.remove(k);
    }
    // The whole row is announced because a member price also changes the fallback in the card type
    // cells. An item outside the filter has no row to refresh.
    const int row = RowOfItem(itemId);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TItemPriceTable::ClearCategory()
{
    TDAOQuery del(m_db, QStringLiteral("delete from Item_PriceSet where intPriceCate = :cate"));
    del.bind(QStringLiteral("cate"), m_category);
    del.execute();
    // Setting the same category again empties the hash through a new read and resets the views.
    SetPriceCategory(m_category);
}

void TItemPriceTable::ClearAll()
{
    TDAOQuery del(m_db, QStringLiteral("delete from Item_PriceSet"));
    del.execute();
    SetPriceCategory(m_category);
}

int TItemPriceTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int TItemPriceTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FirstCardType + int(m_cardTypes.size());
}

QVariant TItemPriceTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        bool fallback = false;
        const QString text = CellText(index.row(), index.column(), &fallback);
        // The editor starts from what is stored, not from a fallback.
        return role == Qt::EditRole && fallback ? QString() : text;
    }
    if (role == Qt::ForegroundRole && index.column() >= BasePrice) {
        // Asks CellText again only for its fallback flag; the text itself is not used here.
        bool fallback = false;
        CellText(index.row(), index.column(), &fallback);
        if (fallback)
            return QColor(Qt::gray);
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() >= BasePrice || index.column() == RowNo
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

bool TItemPriceTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() < BasePrice)
        return false;
    int type = 0;
    int cardType = 0;
    priceTypeOf(index.column(), type, cardType);
    if (type == 0)
        return false;
    const QString text = value.toString().trimmed();
    // Stays without a value for blank text, which makes StorePrice delete the stored price.
    std::optional<Money> price;
    if (!text.isEmpty()) {
        Money parsed;
        if (!Money::parse(text, &parsed)) {
            if (OnError)
                OnError(QStringLiteral("“%1”不是有效的数值").arg(text));
            return false;
        }
        price = parsed;
    }
    const int itemId = ItemIdAt(index.row());
    const std::optional<Money> before = StoredPrice(itemId, type, cardType);
    // An unchanged value needs no write, and neither does a fallback cell left blank in the
    // editor, as both sides are then without a price. A member price retyped unchanged still goes
    // through when card types follow it, since that removes their own prices.
    if (before == price && !(type == Member && sameCardTypeAsMember))
        return true;
    // Turns a database error into a message and a refused edit, so that the exception does not
    // pass into the view that called.
    try {
        StorePrice(itemId, type, cardType, price);
    } catch (const std::exception& e) {
        if (OnError)
            OnError(ErrorText(e));
        return false;
    }
    return true;
}

QVariant TItemPriceTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Gives code the field name of a column through the header, apart from the visible title.
    if (role == Qt::UserRole)
        return FieldName(section);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    // The tooltip carries the group before the bar and the title after it; the header itself shows
    // the title alone.
    const bool full = role == Qt::ToolTipRole;
    switch (section) {
    case RowNo:
        return QStringLiteral("序号");
    case CategoryName:
        return full ? QStringLiteral("项目信息|项目类别") : QStringLiteral("项目类别");
    case ItemName:
        return full ? QStringLiteral("项目信息|项目名称") : QStringLiteral("项目名称");
    case UnitName:
        return full ? QStringLiteral("项目信息|单位") : QStringLiteral("单位");
    case BasePrice:
        return full ? QStringLiteral("项目价格|基本价") : QStringLiteral("基本价");
    case MemberPrice:
        return full ? QStringLiteral("项目价格|会员价") : QStringLiteral("会员价");
    default:
        if (section - FirstCardType < m_cardTypes.size()) {
            const QString name = m_cardTypes.at(section - FirstCardType).name;
            return full ? QStringLiteral("项目价格|会员卡类型价|") + name : name;
        }
        return QVariant();
    }
}

Qt::ItemFlags TItemPriceTable::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() >= BasePrice)
        f |= Qt::ItemIsEditable;
    return f;
}
