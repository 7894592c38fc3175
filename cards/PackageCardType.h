#pragma once

#include "cards/CardTypes.h"
#include "core/PickList.h"

#include <QList>
#include <QString>

// One item a package card may consume by times: its time ratio (money buys
// times) and the times the default opening deposit puts on a new card.
struct TPackageItemLine
{
    int index = 0; // running number 1..n
    int itemId = 0;
    QString itemCode;
    QString itemName;
    int itemKind = 0; // category id
    QString itemKindName;
    QString itemGuid;
    double fTime = 0;
    Money fMoney;
    double defaultTime = 0;
    int refId = 0; // its stored row; 0 for a line not yet saved

    // fMoney x defaultTime / fTime when all three are above 0.
    bool hasAccountMoney() const;
    Money accountMoney() const;
};

// An item that is not in the package yet.
struct TPackageAddableItem
{
    int itemId = 0;
    int itemKind = 0;
    QString itemKindName;
    QString code;
    QString name;
    QString guid;
    QString text() const { return code + QLatin1Char(':') + name; }
};

// The package card type being edited: the type row, its item lines and the
// items that can still be added. Nothing is written before SaveCardType,
// which writes the type row and its item rows in one transaction.
class TPackageCardType
{
public:
    // Loads the type (a new one for id 0, with the next two-digit code).
    void LoadCardType(int id);

    TCardTypeRecord record;
    QList<TPackageItemLine> lines;
    QList<TPackageAddableItem> addable;

    bool isNew() const { return record.id == 0; }
    Money openingTotal() const { return record.openPaid + record.openGift; }
    Money itemsAccountMoney() const;
    // The stored-value amount of the opening: total less the items' money.
    Money RecalcStoredValue() const;

    // The category filter: "全部" (id 0), then "服务) "/"产品) " categories.
    static TPickList CategoryFilter();
    // Indexes into addable of the items of the category (0: all).
    QList<int> AddableOf(int categoryId) const;

    // Moves addable[index] into the package: with a sale price above 0 the
    // ratio is 1 time for that price. Returns the new line's position.
    int AddItem(int addableIndex);
    // Takes the line out of the package and back into the addable items.
    void RemoveItem(int lineIndex);
    // The checks on a posted line; the message of the first that fails.
    static bool CheckLine(const TPackageItemLine& line, QString& message);

    // Checks and writes; false with the message of the first failed check.
    bool SaveCardType(QString& message);

private:
    void renumber();
};
