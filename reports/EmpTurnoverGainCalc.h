#pragma once

#include "core/Money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Tdm_DAO;

// How an employee's turnover-tier commission of a business month comes
// about, per item category (or per turnover statistics category): the
// customers, the turnover and the commission on each, in up to four
// quarters (bill kind × designated customers), computed by the tier engine
// of the data-access object. Also the rows of the last per-entry
// calculation, read back on the connection that computed them.
class TEmpTurnoverGainCalc
{
public:
    TEmpTurnoverGainCalc() = delete;

    // What the manager chose and the commission settings distinguish.
    struct Options
    {
        int CalcMode = 1;              // 1 from the sales totals, 2-4 per entry
        bool DistSpecify = false;      // designated customers apart
        bool DistBillKind = false;     // card bills apart
        bool PerItemKindTiers = false; // the tier rows of each category
        bool TierByTier = false;       // tier by tier, else whole tier
    };

    // A quarter in use: the bill kind (0 all, 1 without card, 2 card bills)
    // and specify mode (0 all, 1 undesignated, 2 designated) it sums, and
    // its place 1 to 4.
    struct Quarter
    {
        int BillKind = 0;
        int SpecifyMode = 0;
        int Index = 1;
    };
    static QList<Quarter> QuartersInUse(bool distSpecify, bool distBillKind);
    // The four column titles of a quarter (customers, turnover, count
    // commission, turnover commission) under the distinctions; empty when
    // the quarter is not shown.
    static QStringList QuarterTitles(int quarter, bool distSpecify, bool distBillKind);

    // 2 when a live turnover statistics category exists, else 1.
    static int CategoryMode(const QSqlDatabase& db);

    struct Employee
    {
        int Id = 0;
        QString Code;
        QString Name;
        int JobId = 0;
    };
    // Every employee not deleted (departed ones too), by code.
    static QList<Employee> Employees(const QSqlDatabase& db);

    struct Category
    {
        int Id = 0;
        int ParentId = 0; // 3 services, 4 products, 100 statistics
        QString Code;
        QString Name;
    };
    // The result rows, by code. Category mode 1: the live service and
    // product categories; with an employee and a valid start only those of
    // items the employee served on bills not backed out filled in
    // [start, end). Mode 2: every live statistics category.
    static QList<Category> ResultRows(const QSqlDatabase& db, int categoryMode, int employeeId = 0,
                                      const QDateTime& start = QDateTime(),
                                      const QDateTime& end = QDateTime());

    struct Figures
    {
        int GuestCount = 0;
        Money Turnover;
        Money GuestGain;    // commission on the customer count
        Money TurnoverGain; // commission on the turnover
    };
    struct ResultRow
    {
        int ItemKind = 0; // the category's id
        Figures Quarters[4];
        Figures Total() const;
    };
    // Computes the figures of every row: modes 2 to 4 build the per-entry
    // rows once and sum them per row and quarter; mode 1 asks the tiers of
    // each row's sales totals (no count commission). step is called after
    // each quarter of each row.
    static QList<ResultRow> Compute(Tdm_DAO& dao, const Options& options, int categoryMode, int employeeId,
                                    const QDateTime& start, const QDateTime& end, const QList<Category>& rows,
                                    const std::function<void()>& step = {});

    // ---- the rows of the last per-entry calculation ----
    struct Detail
    {
        int Id = 0; // calculation order
        QString BillCode;
        QString AddCode;
        QDate FillDate;
        bool CardBill = false;
        int ItemCate = 0;
        int ItemType = -1; // 0 service, 1 product
        QString ItemCateName;
        QString ItemName;
        QVariant AfterDiscountMoney;
        QString ItemOperateName;
        QVariant TurnoverMoney;
        bool Specify = false;
        QVariant CostRate, GainRate, GainValue, GainMoney;
        QVariant CostRate2, GainRate2, GainValue2, GainMoney2;
        Money GainTotal() const;
    };
    // The rows in calculation order; none when nothing was calculated on
    // the connection.
    static QList<Detail> CalcDetails(const QSqlDatabase& db);
    // The distinct fill dates among them, ascending.
    static QList<QDate> CalcFillDates(const QList<Detail>& details);

    struct DetailFilter
    {
        int ItemCate = 0;  // 0 any
        int ItemType = -1; // -1 any, 0 services, 1 products
        int Specify = 0;   // 0 any, 1 undesignated, 2 designated
        QDate FillDate;    // null any
    };
    static bool Matches(const Detail& d, const DetailFilter& filter);
    // 0 calculation order, 1 bill code, 2 add code.
    static void Sort(QList<Detail>& details, int order);
};
