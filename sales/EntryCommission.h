#pragma once

#include "core/Money.h"
#include "core/dm_DAO.h"
#include "sales/SaleEntryRecords.h"

#include <QList>

// The commission of the employees who served one sale line, worked out from
// values alone: the two methods for a saved line (each employee's row gets a
// type, a value and money) and the two methods for a line held in memory
// (one money and one base per employee). Nothing is rounded: money keeps
// its four decimals. Where money is shared out by proportions the last
// share takes what is left, so the shares add up to the whole.
class TEntryCommission
{
public:
    enum GainType
    {
        GainRate = 19,  // the value is a percentage
        GainFixed = 20, // the value is an amount per unit of quantity
    };

    // A saved line: N (after discount), Q, the item's cost of the line, the
    // item's pool rate and the bill's gain factor (applied when above 0).
    struct TSavedLine
    {
        Money net;
        double amount = 0;
        Money cost;
        double itemRate = 0;
        double gainFactor = 0;
    };
    // One serving employee of a saved line: his looked-up parameters and
    // whether the customer asked for him; the rest is the result.
    struct TSavedRow
    {
        Tdm_DAO::TItemGain gain;
        bool designated = false;
        int gainType = 0;
        double gainValue = 0;
        Money gainMoney;
    };

    // The rate and fixed amount that apply: each pair's gaps are filled from
    // the other pair first.
    static Tdm_DAO::TGainValue PickGain(const Tdm_DAO::TItemGain& gain, bool designated);

    // Each employee by his own parameters: a rate applies to N less the
    // cost (never below 0), a fixed amount to the quantity.
    static void SavedLineOwn(const TSavedLine& line, QList<TSavedRow>& rows);
    // The line's pool, (N - cost) x the item's rate less the fixed amounts
    // (never below 0), shared by the employees with a rate in proportion to
    // their rates; fixed amounts are paid per unit of quantity.
    static void SavedLineShared(const TSavedLine& line, QList<TSavedRow>& rows);

    // Options of the in-memory methods: system setting 907 (the commission
    // taken before cost counts as cost), employee settings 122 (commission
    // base: 1 after discount, 2 before, 3 paid, 4 fund paid, 5 turnover) and
    // 121 (cost base: 2 before discount, else after), system setting 908
    // (the pool shrinks to the shares' sum below 100).
    struct TLineOptions
    {
        bool beforeCostGainInCost = false;
        int gainBaseMode = 1;
        int costBaseMode = 1;
        bool useItemOperateOrgRate = false;
    };
    // Each employee by his own parameters, in two passes: fixed amounts and
    // before-cost commissions first.
    static void LineOwn(TEntryCommissionCall& call, const TLineOptions& options);
    // The line's net (base less cost) shared by the employees' shares and
    // rates; an employee with rate exactly 100 takes what the others leave.
    // When no share is given every employee counts an equal share; when the
    // rates to share by sum to 0 those employees get 0.
    static void LineShared(TEntryCommissionCall& call, const TLineOptions& options);
};
