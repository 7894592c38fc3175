/*
 * Describes how each kind of stock-room bill is stored and builds from that the two selects, head
 * row and lines, that make up a bill's loaded state. Of only prepares the statements, Take also
 * runs them when a bill is loaded, and Saved runs them again after a save has written.
 */
#include "stock/StockBillState.h"

namespace StockBillState {

const TTables& TakeStockBills()
{
    static const TTables tables{
        QStringLiteral("Material_TakeStock_Bill"),
        QStringLiteral("vhrBillCode, dtmBillDate, intAccountYear, intAccountPeriod, intInventorycheckerID,"
                       " vhrInventorycheckerCode, vhrInventorycheckerName, intOperatorID, vhrOperatorCode,"
                       " vhrOperatorName, vhrRemark"),
        QString(), QStringLiteral("Material_TakeStock_BillEntry"),
        QStringLiteral("intMaterialID, vhrMaterialCode, vhrMaterialName, vhrMaterialType, vhrSpec, vhrModel,"
                       " intUnit, vhrUnitName, decAccountAmt, decTrueAmt, decAmountDiff")};
    return tables;
}

const TTables& ExpenseBills()
{
    // The live condition needs its own parentheses because Of appends it after "intID = ? and ";
    // without them the "or" would let in other bills whose intIsDel is 0.
    static const TTables tables{
        QStringLiteral("Expense_Bill"),
        QStringLiteral("vhrBillCode, dtmBillDate, intBillType, intDoManID, vhrDoMan, vhrRemark"),
        QStringLiteral("(intIsDel is null or intIsDel = 0)"), QStringLiteral("Expense_BillEntry"),
        QStringLiteral("vhrItemName, decPayMoney, intProperty")};
    return tables;
}

const TTables& StockBills()
{
    static const TTables tables{
        QStringLiteral("Material_Bill"),
        QStringLiteral("intBillType, vhrBillCode, dtmBillDate, intAccountYear, intAccountPeriod,"
                       " intCustomOwnerID, vhrCustomOwnerCode, vhrCustomOwnerName, intCustomEmployeeID,"
                       " vhrCustomEmployeeCode, vhrCustomEmployeeName, vhrRemark"),
        QString(), QStringLiteral("Material_BillEntry"),
        QStringLiteral("intMaterialID, vhrMaterialCode, vhrMaterialName, vhrMaterialType, vhrSpec, vhrModel,"
                       " intUnit, vhrUnitName, decAccountAmt, decTrueAmt, decAmount, decPrice, decTotal,"
                       " decUnitChangeRate")};
    return tables;
}

TLoadedState Of(const TTables& tables, int billId)
{
    TLoadedState state(QStringLiteral("单据"));
    // For expense bill 7 the head is read "where intID = ? and (intIsDel is null or intIsDel = 0)"
    // with 7 bound; an empty live condition leaves just "where intID = ?". The lines carry their
    // intID and are sorted by it, so the row order is the same at each read.
    state
        .Record(QStringLiteral("select %1 from %2 where intID = ?%3")
                    .arg(tables.headColumns, tables.head,
                         tables.live.isEmpty() ? QString() : QStringLiteral(" and ") + tables.live),
                {billId})
        .Lines(QStringLiteral("select intID, %1 from %2 where intBillID = ? order by intID")
                   .arg(tables.lineColumns, tables.lines),
               {billId});
    return state;
}

TLoadedState Take(const TTables& tables, int billId, const QSqlDatabase& db)
{
    TLoadedState state = Of(tables, billId);
    state.Take(db);
    return state;
}

void Saved(TLoadedState& state, const TTables& tables, int billId, const QSqlDatabase& db)
{
    // A bill stored for the first time has a state that does not point at its new id, so the
    // statements are rebuilt with billId before they are read.
    if (!state.Existed())
        state = Of(tables, billId);
    state.Retake(db);
}

} // namespace StockBillState
