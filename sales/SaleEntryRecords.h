#pragma once

#include "cards/AccountRecords.h"
#include "core/Money.h"

#include <QList>
#include <QString>
#include <optional>

// One service or product entry of a sale bill (a Sale_BillEntry row) as the
// entry frame holds it until it saves. Columns the frame does not handle
// stay in the database as they are.
struct TSaleEntry
{
    int intID = 0;       // stored key; 0 until the first save
    int intBillID = 0;   // the bill (the frame's or a merged one)
    int intItemType = 0; // 1 service, 2 product
    int intItemID = 0;   // 0: no item chosen yet
    QString vhrItemCode;
    QString vhrItemName;
    QString vhrItemType; // category name
    QString vhrSpec;
    QString vhrModel;
    int intUnit = 0;
    QString vhrUnitName;
    double decAmount = 0; // times or quantity
    Money decPrice;
    Money decTotal;         // price x amount
    double decDiscount = 1; // 1: no discount
    Money decDiscountTotal; // price x amount x discount
    QString vhrEmployeeName;
    int intTempID = 0; // negative temporary key, stored with the row
    std::optional<Money> decPayMoney;
    std::optional<Money> decPayFundMoney;
    QString vhrNote;

    // The key that employee rows, the correspondence rows and the payment
    // use: the stored key, else the temporary one.
    int KeyRef() const { return intID != 0 ? intID : intTempID; }
};

// One employee who served an entry (a Sale_EntryEmployee row).
struct TEntryEmployee
{
    int intID = 0;
    int intSaleBillID = 0;
    int intSaleEntryID = 0; // the entry's key (its temporary key until the save)
    int intEmployeeID = 0;
    QString vhrEmployeeCode;
    QString vhrEmployeeName;
    bool bitIsAssigner = false;
    int intGainType = 0; // 19 percent, 20 fixed amount, 0 none
    std::optional<double> decGainValue;
    std::optional<Money> decGainMoney;
    int intItemOperate = 0; // step id; a negative default-slot id in the frame
    int intItemOperate2 = 0;
    QString vhrItemOperateName;
    std::optional<double> decRate; // the step's share in percent
    bool bitBeforeCostGain = false;
    std::optional<double> decCostRate;
    std::optional<Money> decCostValue;
    std::optional<double> decTurnoverRate; // empty: 100
    std::optional<Money> decTurnoverValue; // fixed turnover for the whole entry
    std::optional<Money> decTurnoverMoney;
    std::optional<double> decItemGainRate;
    int intTempID = 0;

    int KeyRef() const { return intID != 0 ? intID : intTempID; }
};

// The correspondence row of an entry: what the bill's totals are summed from,
// one row per entry whatever the grid shows.
struct TEntryCorrRow
{
    int intConsumeItemID = 0; // the entry's key
    int intItemID = 0;
    double decAmount = 0;
    Money decMoney;         // the entry's total before discount
    Money decDiscountMoney; // the discount given
    double decDiscountRate = 1;
    std::optional<double> decDefaultDiscountRate; // the discount the entry would have by default
    bool bitItemTimePayOnly = false;              // payable from the current time card

    // 1 when the discount differs from the default one.
    int DiscountChanged() const;
    int CanItemTimePay() const { return bitItemTimePayOnly ? 1 : 0; }
};

// An employee slot of an item without operation steps.
struct RDefaultOperateRecord
{
    int id = 0; // negative
    QString name;
    double shareRate = 100;
};

// The figures of one entry handed to the commission engine, and its answer
// (one element per employee row of the entry).
struct TEntryCommissionCall
{
    int kind = 1;
    Money entryTotal;
    Money discountGiven;
    Money paidMoney;
    Money paidFundMoney;
    double amount = 0;
    double totalRate = 100;
    double gainFactor = 1;
    QList<double> share;
    QList<double> commissionPercent;
    QList<Money> fixedCommission;
    QList<double> costPercent;
    QList<Money> fixedCost;
    QList<Money> turnoverMoney;
    QList<bool> beforeCost;
    // Filled by the engine.
    QList<Money> commissionMoney;
    QList<Money> commissionBase;
};

// The argument text per entry that the entry frame hands to the payment
// frame: the entry's key, item, name, amount and money after discount.
class TEntryPayLine : public TArgRecord
{
public:
    using TArgRecord::TArgRecord;

    static TEntryPayLine FromEntry(const TSaleEntry& entry);

    int ItemDetailID() const { return IntOrZero(QStringLiteral("intItemDetailID")); }
    int ItemID() const { return IntOrZero(QStringLiteral("intItemID")); }
    QString ItemName() const { return Value(QStringLiteral("vhrItemName")); }
    Money PayMoney() const { return MoneyOrZero(QStringLiteral("decPayMoney")); }
    Money Amount() const { return MoneyOrZero(QStringLiteral("decAmount")); }
};
