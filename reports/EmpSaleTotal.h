#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// One employee's performance over a range of days: the items served or
// sold with bills, quantity, turnover (as credited, core/CreditedTurnover.h)
// and item commission, the card-issue
// and top-up commissions, and the totals by services and products,
// designated and undesignated customers. Sale lines count on settled bills
// that are not backed out, filled on the days of the range (both included).
class TEmpSaleTotal
{
public:
    TEmpSaleTotal() = delete;

    // The row ids of the card operations.
    static constexpr int CardIssueRow = -1;
    static constexpr int TopUpRow = -2;
    // "办卡" for the card-issue row, "充值" for the top-up row.
    static QString CardGainRowName(int itemId);

    struct ItemRow
    {
        int LastBillId = 0; // the last bill counted on this row
        int ItemId = 0;
        QString ItemName;
        int BillCount = 0;
        double Amount = 0;
        Money Turnover;
        Money GainMoney;
    };

    struct Result
    {
        QList<ItemRow> Items; // the card rows first, then the items
        double AmountTotal = 0;
        Money ServiceTotal;
        Money ProductTotal;
        Money TotalA; // turnover of designated lines
        Money SaleBillGain;
        bool WithCardGains = false;
        Money CardNewGain;
        Money CardSaveMoneyGain;
        int BillCount = 0;
        int BillCountA = 0; // bills with a designated line

        Money MoneyTotal() const { return ServiceTotal + ProductTotal; }
        Money TotalNA() const { return MoneyTotal() - TotalA; }
        int BillCountNA() const { return BillCount - BillCountA; }
        Money GainMoneyTotal() const { return SaleBillGain + CardNewGain + CardSaveMoneyGain; }
    };

    // The summary of the employee; with withCardGains the valid card-issue
    // and top-up commissions of the days are added as two rows. An end
    // before the start gives an empty result.
    static Result Load(const QSqlDatabase& db, int employeeId, const QDate& begin, const QDate& end,
                       bool withCardGains);

    struct Employee
    {
        int Id = 0;
        QString Name; // a name shown twice carries its id: "name(id)"
    };
    // Employees neither deleted nor departed, by code and name.
    static QList<Employee> Employees(const QSqlDatabase& db);
};
