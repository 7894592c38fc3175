#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The entries of one stock bill as the bill window edits them: every
// insert, edit and delete stays in memory until the bill is saved
// (TMaterialBillStore::SaveBill writes them all in one unit of work).
// Typing into the amount, price, money and counted-amount cells keeps the
// other figures consistent; typing a code puts the product into the entry.
class TMaterialBillEntryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColProduct = 0, // hidden product id
        ColCode,
        ColName,
        ColType,
        ColSpec,
        ColModel,
        ColUnit,
        ColAccountAmt,
        ColTrueAmt,
        ColAmount,
        ColPrice,
        ColTotal,
        ColumnCount
    };

    explicit TMaterialBillEntryModel(int billType, QObject* parent = nullptr);

    int BillType() const { return m_billType; }
    // The book and counted columns belong to the stock gain and loss bills.
    bool ShowsCountColumns() const;
    static QString FieldOf(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A typed value of an editable cell, with the cell's rules (see the
    // setters below). An empty text stores null. A refused value changes
    // nothing, answers false and is announced by Refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void SetReadOnly(bool on) { m_readOnly = on; }
    bool IsReadOnly() const { return m_readOnly; }

    // ---- rows ----
    // Replaces the entries by the stored ones of the bill.
    void Load(int billId);
    void Clear();
    // Appends an empty entry; its row.
    int AddEntry(int billId = 0);
    // Deletes an entry (a stored one is removed at the next save).
    void DeleteEntry(int row);
    // Clears every field of the entry but its id.
    void ClearEntry(int row);
    QVariant Value(int row, const QString& field) const;
    void SetValue(int row, const QString& field, const QVariant& value);
    const QList<QVariantMap>& Entries() const { return m_rows; }
    const QList<int>& DeletedIds() const { return m_deleted; }
    // True when anything changed since the last load.
    bool IsDirty() const { return m_dirty; }
    void SetClean() { m_dirty = false; }

    // ---- filling ----
    // Looks the typed text up (bar code, code, short code or name). An
    // unknown text removes the row; a known product fills it. Either way a
    // new empty entry is appended; its row.
    int TypeCode(int row, const QString& text);
    // Puts the product into the entry by the bill type's rules. Raises
    // "该产品禁止外卖" on a sale-out bill for a product not for sale.
    void FillEntryFromProduct(int row, int productId);
    // Fills the entry (or the row under it when it holds a product already)
    // and appends an empty entry; the picker's callback.
    bool AddProductFromPicker(int productId);

    // ---- recalculations ----
    // Price = money / amount to 3 decimals; money = price x amount to 2
    // (halves to the even neighbour). An amount of 0 derives nothing; a
    // result of 0 clears the field; an equal result writes nothing.
    void PriceFromMoney(int row, const QVariant& money, const QVariant& amount);
    void MoneyFromPrice(int row, const QVariant& price, const QVariant& amount);
    // The amount of a counted entry: the gain (counted - book) on a gain
    // bill, the loss (book - counted) on a loss bill, always positive; an
    // equal count clears it. A count on the wrong side of the book amount
    // raises.
    void AmountFromCount(int row, const QVariant& book, const QVariant& counted);

signals:
    // The entries changed (an edit, insert or delete).
    void EntriesEdited();
    // A typed value was refused, with the reason.
    void Refused(const QString& message);

private:
    bool applyTyped(int row, int column, const QVariant& value);
    void changed(int row, int firstColumn, int lastColumn);
    bool isEmptyRow(int row) const;

    int m_billType = 1;
    bool m_readOnly = false;
    bool m_dirty = false;
    QList<QVariantMap> m_rows;
    QList<int> m_deleted;
};
