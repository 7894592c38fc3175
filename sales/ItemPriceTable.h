#pragma once

#include "core/Money.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <optional>

// The prices of the active items besides their retail price: base price,
// member price and one price per active card type, in one price category
// (Item_PriceSet). One row per item of the shown data type and category;
// every edited cell is written at once. A price that is not stored shows its
// fallback (the retail price for the base price, the member price for a card
// type) in grey, and the fallback is never stored.
class TItemPriceTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        RowNo,
        CategoryName,
        ItemName,
        UnitName,
        BasePrice,
        MemberPrice,
        FirstCardType
    };
    // Price types of Item_PriceSet.intPriceType.
    enum PriceType
    {
        Base = 1,
        Member = 2,
        CardType = 3
    };
    struct TCardTypeColumn
    {
        int id = 0;
        QString name;
    };

    explicit TItemPriceTable(const QSqlDatabase& db, QObject* parent = nullptr);

    // Card-type columns, items and the stored prices of the category.
    void Load();
    int PriceCategory() const { return m_category; }
    // Re-reads the stored prices of another category.
    void SetPriceCategory(int category);
    // 1 services, 2 products.
    void SetDataType(int dataType);
    int DataType() const { return m_dataType; }
    // 0: every category of the data type.
    void SetItemCategory(int category);
    // "修改会员价后是否使会员卡类型价与会员价相同".
    bool sameCardTypeAsMember = false;

    const QList<TCardTypeColumn>& CardTypes() const { return m_cardTypes; }
    // The field name of a column ("decPrice", "decMemberPrice",
    // "decPrice_<card type id>").
    QString FieldName(int column) const;
    int ItemIdAt(int row) const;
    int RowOfItem(int itemId) const;
    // The stored price, when there is one.
    std::optional<Money> StoredPrice(int itemId, int priceType, int cardTypeId = 0) const;
    // A cell's text and whether it is a fallback.
    QString CellText(int row, int column, bool* fallback = nullptr) const;
    // Stores (or, with no price, deletes) a price of the current category;
    // raises on a database error.
    void StorePrice(int itemId, int priceType, int cardTypeId, std::optional<Money> price);
    // Deletes the prices of the current category, or of all categories.
    void ClearCategory();
    void ClearAll();

    // Failure of an edit (the standard error text), for the window.
    std::function<void(const QString& message)> OnError;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct TItem
    {
        int id = 0;
        int dataType = 0;
        int category = 0;
        QString categoryName;
        QString name;
        QString unit;
        Money retail;
    };
    static quint64 key(int itemId, int priceType, int cardTypeId);
    void readPrices();
    void filter();
    void priceTypeOf(int column, int& priceType, int& cardTypeId) const;

    QSqlDatabase m_db;
    int m_category = 1;
    int m_dataType = 1;
    int m_itemCategory = 0;
    QList<TCardTypeColumn> m_cardTypes;
    QList<TItem> m_items;
    QList<int> m_shown; // indexes into m_items
    QHash<quint64, Money> m_prices;
};
