/*
 * Compares an entry's discount with its default one and turns an entry into the argument record
 * the payment side reads by column name.
 */
#include "sales/SaleEntryRecords.h"

#include <cmath>

int TEntryCorrRow::DiscountChanged() const
{
    // An entry whose default is not known (no discount event) counts as
    // unchanged.
    if (!decDefaultDiscountRate)
        return 0;
    // The tolerance absorbs rounding of the rates: 0.8 against 0.80005 is unchanged, 0.8 against
    // 0.81 is changed.
    return std::fabs(decDiscountRate - *decDefaultDiscountRate) > 0.0001 ? 1 : 0;
}

TEntryPayLine TEntryPayLine::FromEntry(const TSaleEntry& entry)
{
    TEntryPayLine line;
    // While the entry is unsaved this is its negative temporary key.
    line.SetInt(QStringLiteral("intItemDetailID"), entry.KeyRef());
    line.SetInt(QStringLiteral("intItemID"), entry.intItemID);
    line.SetValue(QStringLiteral("vhrItemName"), entry.vhrItemName);
    line.SetInt(QStringLiteral("intPayItemID"), entry.intItemID);
    line.SetValue(QStringLiteral("vhrPayItemName"), QStringLiteral("全项目"));
    line.SetMoney(QStringLiteral("decShouldPayTime"), Money::fromDouble(entry.decAmount));
    line.SetMoney(QStringLiteral("decPayMoney"), entry.decDiscountTotal);
    line.SetValue(QStringLiteral("decRate"), QStringLiteral("100"));
    line.SetMoney(QStringLiteral("decAmount"), Money::fromDouble(entry.decAmount));
    return line;
}
