#pragma once

#include "core/Money.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QStandardItemModel;

// The base-data module: questions about service items and products and
// their categories for the item catalogue, the sale bill, the stock bills
// and stock taking: finding a product by what was typed or scanned, one
// item with the names of its category, units and suppliers, its cost and
// stock, the category and item pick lists, the code and name checks before
// an item is saved, the next item codes, and the three settings of the
// "BaseData" category. Created once by the start-up sequence and reached
// through the global DM_BaseData; every query runs on the main connection.
class TDM_BaseData : public QObject
{
    Q_OBJECT
public:
    explicit TDM_BaseData(QObject* parent = nullptr);
    ~TDM_BaseData() override;

    // ---- settings 701 to 703 ----
    // Reads the three settings into the module.
    void LoadSettings();
    // Each getter reads its setting from the table (0 when missing); each
    // setter writes "1" or "0" (creating the row) and keeps the value.
    bool GetDefaultCateUpdateItem() const;
    void SetDefaultCateUpdateItem(bool on);
    bool GetCMPSCardTypePrice() const;
    void SetCMPSCardTypePrice(bool on);
    bool GetItemInfoShowMore() const;
    void SetItemInfoShowMore(bool on);
    // The values kept in the module (loaded or last set).
    bool DefaultCateUpdateItem() const { return m_defaultCateUpdateItem; }
    bool CMPSCardTypePrice() const { return m_cmpsCardTypePrice; }
    bool ItemInfoShowMore() const { return m_itemInfoShowMore; }

    // ---- items ----
    // The id of the active product whose bar code, else code, else short
    // code, else name is the text; 0 when none or the text is empty.
    int FindProductId(const QString& text) const;
    // A new item record: a record-number column, then the item's 37 fields
    // (field names under Qt::UserRole and DataSetFields::FieldNameRole,
    // labels as header text).
    static QStandardItemModel* CreateItemInfoTable(QObject* parent = nullptr);
    // Empties the item record and fills it with the item's row (none when
    // the item does not exist).
    void LoadItemInfo(int itemId, QAbstractItemModel* itemInfo) const;
    // The item's cost price; 0 when the item does not exist.
    Money GetItemCostPrice(int itemId) const;
    // The item's stock quantity, stock value and cost price; zeros when the
    // item does not exist.
    void GetItemStock(int itemId, double& amount, Money& value, Money& costPrice) const;
    // True when the item's intNotSell is 1.
    bool IsItemNotForSale(int itemId) const;

    // ---- pick lists (appended; the lists are not cleared) ----
    // Names and ids of the active categories of kind 0 (services) or
    // 1 (products), in display order; any other kind appends nothing.
    void ListItemCategories(int kind, QStringList& names, QStringList& ids) const;
    // Names and ids of the active items of a category, by code, then name.
    void ListItemsOfCategory(int categoryId, QStringList& names, QStringList& ids) const;

    // ---- checks before an item is saved (item id 0 for a new item) ----
    // True, or false with the message; never raise.
    bool CheckServiceItemCode(int itemId, const QString& code, QString& message) const;
    bool CheckServiceItemName(int itemId, const QString& name, QString& message) const;
    bool CheckProductCode(int itemId, const QString& code, QString& message) const;
    bool CheckProductName(int itemId, const QString& name, QString& message) const;

    // ---- next item codes by their numbering rules ----
    // The largest numeric code + 1 formatted by the rule; "-1" when the rule
    // does not exist, empty when no code can be made.
    QString NextProductCode() const;
    QString NextServiceItemCode() const;

private:
    QSqlDatabase connection() const;
    bool checkUnique(int dataType, const QString& column, int itemId, const QString& text,
                     const QString& emptyMessage, const QString& usedMessage, QString& message) const;
    QString nextCode(int dataType, const QString& ruleName) const;
    void list(const QString& sql, const QString& param, const QVariant& value, QStringList& names,
              QStringList& ids) const;

    bool m_defaultCateUpdateItem = false;
    bool m_cmpsCardTypePrice = false;
    bool m_itemInfoShowMore = false;
    QStandardItemModel* m_itemInfo = nullptr;
};

extern TDM_BaseData* DM_BaseData;
