// The reports and sheets on a salon's database of many years, through the
// program's data modules as each window asks them, for a day, a month, a
// year and ten years, each beside the plain SQLite statements of the same
// figures where the table has them.
//
//   korvane-bench-reports --dir FOLDER [--rounds R] [--only TEXT] [--range NAME]
//                         [--dump FILE] [--give-up SECONDS]
//   korvane-bench-reports --figures FILE [--scale S] [--dump FILE]
//
// FOLDER is a program folder the generator (korvane-bench-gen) filled; the
// last day of its sales ends every range. Figures are medians of R rounds
// (default 3), or of up to 200 for a run of a few milliseconds. --only runs
// the reports whose name holds the text, --range only the range of that
// name ("day", "month", "year", "ten years"). --dump writes every report's
// figures for every range to FILE (for comparing the figures of two
// builds). A report whose run took longer than --give-up seconds (default
// 120) is not run again for its longer ranges.
//
// --figures makes the salon of the reports' figure comparison (at scale S,
// by default the comparison's own) in a temporary folder and writes the
// fingerprint of every report's figures for every range into FILE, as the
// comparison test reads them (reports/tests/data/report_figures.txt).
#include "tools/bench/BenchSupport.h"
#include "tools/bench/ReportRuns.h"

#include "core/DMSys.h"
#include "core/DbTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace Bench;

namespace {

struct Options
{
    QString dir;
    int rounds = 3;
    QString only;
    QString range;
    QString dump;
    double giveUp = 120;
    QString figures;
    double scale = kFigureScale;
};

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--dir"))
            o.dir = next, ++i;
        else if (a == QLatin1String("--rounds"))
            o.rounds = next.toInt(), ++i;
        else if (a == QLatin1String("--only"))
            o.only = next, ++i;
        else if (a == QLatin1String("--range"))
            o.range = next, ++i;
        else if (a == QLatin1String("--dump"))
            o.dump = next, ++i;
        else if (a == QLatin1String("--give-up"))
            o.giveUp = next.toDouble(), ++i;
        else if (a == QLatin1String("--figures"))
            o.figures = next, ++i;
        else if (a == QLatin1String("--scale"))
            o.scale = next.toDouble(), ++i;
        else
            throw std::runtime_error("usage: korvane-bench-reports --dir FOLDER [--rounds R] [--only TEXT]"
                                     " [--range NAME] [--dump FILE] [--give-up SECONDS] | --figures FILE "
                                     "[--scale S] [--dump FILE]");
    }
    if ((o.dir.isEmpty() && o.figures.isEmpty()) || o.rounds < 1)
        throw std::runtime_error("--dir or --figures is needed; --rounds must be at least 1");
    return o;
}

// The plain statements of a report's figures: each run with the range's
// first day and the day after its last as ?1 and ?2, every row read.
using PlainSql = std::vector<std::string>;

const std::string kLiveBill =
    " coalesce(b.intBackOut,0)<>1 and b.intIsAccount=1 and b.dtmFillDate>=?1 and b.dtmFillDate<?2";
const std::string kSheetBill = " coalesce(c.intBackOut,0)=0 and c.dtmAccountTime is not null"
                               " and c.intInStati<>0 and c.dtmFillDate>=?1 and c.dtmFillDate<?2";

PlainSql saleStatusPlain()
{
    return {
        "select count(*), sum(b.intBuyerSex=1), sum(b.intBuyerSex=2), sum(b.intBuyerType=3),"
        " sum(case when coalesce(b.intParentBillID,0)=0 then b.decAccountReceivable end),"
        " sum(case when coalesce(b.intParentBillID,0)=0 then b.decPreferentialMoney end)"
        " from Sale_Bill b where" +
            kLiveBill,
        "select p.intPayMode, sum(p.decPayMoney), sum(p.decCentDesc), sum(p.intPayTime), sum(p.decRealMoney)"
        " from Sale_Bill b join Sale_BillPayDetails p on p.intBillID=b.intID"
        " where (p.intType is null or p.intType=1) and" +
            kLiveBill + " group by p.intPayMode",
        "select e.intItemType, sum(e.decDiscountTotal) from Sale_Bill b join Sale_BillEntry e"
        " on e.intBillID=b.intID where" +
            kLiveBill + " group by e.intItemType"};
}

PlainSql businessStatusPlain()
{
    PlainSql sql = saleStatusPlain();
    sql.push_back("select sum(case when a.intDataType=1 then a.decFundMoney end),"
                  " sum(case when a.intDataType=2 then a.decAccountMoney end) from Member_AccountDetail a"
                  " where a.intDataType in (1,2) and a.dtmOPDateTime>=?1 and a.dtmOPDateTime<?2");
    sql.push_back("select sum(decFUNDMoney) from SaveMoneyBill where intSaleType=3 and dtmCreateTime>=?1"
                  " and dtmCreateTime<?2");
    sql.push_back("select sum(decMoney) from Card_WithdrawalRecords where intSaleType=3 and dtmTime>=?1"
                  " and dtmTime<?2");
    sql.push_back("select intPayMode, sum(decPayMoney) from Sale_BillPayDetails where intType=3"
                  " and dtmPayTime>=?1 and dtmPayTime<?2 group by intPayMode");
    sql.push_back("select sum(b.decPayMoney*b.intProperty) from Expense_Bill a join Expense_BillEntry b"
                  " on b.intBillID=a.intID where a.dtmBillDate>=?1 and a.dtmBillDate<?2"
                  " and a.dtmAuditTime is not null");
    sql.push_back(
        "select sum(e.decTotal) from Material_Bill a join Material_BillEntry e on e.intBillID=a.intID"
        " where a.intBillType=5 and a.intIsAudit=1 and a.dtmBillDate>=?1 and a.dtmBillDate<?2");
    return sql;
}

// Per employee: bills, turnover, commission and customers; per employee and
// item kind: turnover and commission; card operations per employee.
PlainSql employeeSheetPlain()
{
    return {"select a.intEmployeeID, count(distinct c.intID), sum(a.decTurnoverMoney), sum(a.decGainMoney),"
            " count(distinct case when coalesce(a.bitIsAssigner,0)=0 then c.intID end),"
            " count(distinct case when a.bitIsAssigner<>0 then c.intID end)"
            " from Sale_Bill c join Sale_BillEntry b on b.intBillID=c.intID"
            " join Sale_EntryEmployee a on a.intSaleEntryID=b.intID where" +
                kSheetBill + " group by a.intEmployeeID",
            "select a.intEmployeeID, d.intProItemType, count(*), sum(a.decTurnoverMoney), sum(a.decGainMoney)"
            " from Sale_Bill c join Sale_BillEntry b on b.intBillID=c.intID"
            " join Sale_EntryEmployee a on a.intSaleEntryID=b.intID join ProductItem d on d.intID=b.intItemID"
            " where" +
                kSheetBill + " group by a.intEmployeeID, d.intProItemType",
            "select intEmployeeID, intGainType, count(*), sum(decAmount), sum(decGainMoney)"
            " from Member_CardOperateGainDetails where dtmTime>=?1 and dtmTime<?2 and bitValid<>0"
            " group by intEmployeeID, intGainType"};
}

// The days of one employee (the first).
PlainSql employeeDaysPlain()
{
    return {"select substr(c.dtmFillDate,1,10), count(distinct c.intID), sum(a.decTurnoverMoney),"
            " sum(a.decGainMoney) from Sale_Bill c join Sale_BillEntry b on b.intBillID=c.intID"
            " join Sale_EntryEmployee a on a.intSaleEntryID=b.intID where a.intEmployeeID=(select min(intID)"
            " from Employee) and" +
                kSheetBill + " group by 1",
            "select substr(c.dtmFillDate,1,10), d.intProItemType, count(*), sum(a.decTurnoverMoney),"
            " sum(a.decGainMoney) from Sale_Bill c join Sale_BillEntry b on b.intBillID=c.intID"
            " join Sale_EntryEmployee a on a.intSaleEntryID=b.intID join ProductItem d on d.intID=b.intItemID"
            " where a.intEmployeeID=(select min(intID) from Employee) and" +
                kSheetBill + " group by 1, 2"};
}

// The days of the shop.
PlainSql shopDaysPlain()
{
    return {"select substr(c.dtmFillDate,1,10), count(*), sum(c.intBuyerSex=1), sum(c.intBuyerSex=2)"
            " from Sale_Bill c where" +
                kSheetBill + " group by 1",
            "select substr(c.dtmFillDate,1,10), p.intPayMode, sum(p.decPayMoney) from Sale_Bill c"
            " join Sale_BillPayDetails p on p.intBillID=c.intID where p.intType=1 and" +
                kSheetBill + " group by 1, 2",
            "select substr(c.dtmFillDate,1,10), d.intProItemType, count(distinct c.intID),"
            " sum(b.decDiscountTotal) from Sale_Bill c join Sale_BillEntry b on b.intBillID=c.intID"
            " join ProductItem d on d.intID=b.intItemID where" +
                kSheetBill + " group by 1, 2",
            "select substr(dtmCreateTime,1,10), sum(decAccountMoney), sum(decFUNDMoney) from SaveMoneyBill"
            " where dtmCreateTime>=?1 and dtmCreateTime<?2 group by 1",
            "select substr(dtmTime,1,10), count(*) from Card_OperateRecords where intType=1 and dtmTime>=?1"
            " and dtmTime<?2 group by 1"};
}

// The months of every employee.
PlainSql contrastPlain()
{
    return {"select a.intEmployeeID, substr(c.dtmFillDate,1,7), sum(a.decTurnoverMoney)"
            " from Sale_Bill c join Sale_BillEntry b on b.intBillID=c.intID"
            " join Sale_EntryEmployee a on a.intSaleEntryID=b.intID where" +
            kSheetBill + " group by 1, 2"};
}

PlainSql billTotalPlain()
{
    // Every figure of the summary: each bill's own columns, and its sale
    // payment per pay mode with every amount its columns are made of.
    return {
        "select b.intID, b.vhrBillCode, b.vhrAddCode, b.vhrBuyerCode, b.vhrBuyerName, b.vhrBuyerCardCode,"
        " b.intBuyerSex, b.intParentBillID, b.decSaleTotal, b.decDiscountTotal, b.decPreferentialMoney"
        " from Sale_Bill b where coalesce(b.intBackOut,0)=0 and b.intIsAccount=1 and b.dtmFillDate>=?1"
        " and b.dtmFillDate<?2",
        "select b.intID, p.intPayMode, sum(p.decPayMoney), sum(p.decCashMoney), sum(p.decCentDesc),"
        " sum(p.intPayTime), sum(p.decRealMoney), sum(p.decAddCent)"
        " from Sale_Bill b join Sale_BillPayDetails p on p.intBillID=b.intID and p.intType=1"
        " where coalesce(b.intBackOut,0)=0 and b.intIsAccount=1 and b.dtmFillDate>=?1 and b.dtmFillDate<?2"
        " group by b.intID, p.intPayMode"};
}

PlainSql billDaysPlain()
{
    return {
        "select substr(b.dtmFillDate,1,10), p.intPayMode, sum(p.decPayMoney) from Sale_Bill b"
        " join Sale_BillPayDetails p on p.intBillID=b.intID and p.intType=1"
        " where coalesce(b.intBackOut,0)=0 and b.intIsAccount=1 and b.dtmFillDate>=?1 and b.dtmFillDate<?2"
        " group by 1, 2",
        "select substr(b.dtmFillDate,1,10), e.intItemType, sum(e.decTotal), sum(e.decDiscountTotal)"
        " from Sale_Bill b join Sale_BillEntry e on e.intBillID=b.intID where coalesce(b.intBackOut,0)=0"
        " and b.intIsAccount=1 and b.dtmFillDate>=?1 and b.dtmFillDate<?2 group by 1, 2"};
}

// The entries of settled live bills added up per item (a service's and a
// product's name in their own columns) and per category.
const std::string kSettledEntries =
    " from Sale_Bill b join Sale_BillEntry e on e.intBillID=b.intID where coalesce(b.intBackOut,0)=0"
    " and b.intIsAccount=1 and b.dtmFillDate>=?1 and b.dtmFillDate<?2";

PlainSql itemTotalPlain()
{
    return {"select e.intItemID, case when e.intItemType=1 then e.vhrItemName else '' end,"
            " case when e.intItemType=2 then e.vhrItemName else '' end, e.vhrItemType, sum(e.decAmount),"
            " sum(e.decTotal), sum(e.decDiscountTotal)" +
            kSettledEntries + " group by 1, 2, 3, 4"};
}

PlainSql itemTypeTotalPlain()
{
    return {"select case when e.intItemType=1 then e.vhrItemType else '' end,"
            " case when e.intItemType=2 then e.vhrItemType else '' end, sum(e.decAmount), sum(e.decTotal),"
            " sum(e.decDiscountTotal)" +
            kSettledEntries + " group by 1, 2"};
}

PlainSql revenueEntryPlain()
{
    return {
        "select b.dtmFillDate, b.vhrBillCode, e.vhrItemName, e.decAmount, e.decPrice, e.decTotal,"
        " e.decDiscountTotal from Sale_Bill b join Sale_BillEntry e on e.intBillID=b.intID"
        " where coalesce(b.intBackOut,0)=0 and b.intIsAccount=1 and b.dtmFillDate>=?1 and b.dtmFillDate<?2",
        "select b.intID, p.intPayMode, sum(p.decPayMoney) from Sale_Bill b join Sale_BillPayDetails p"
        " on p.intBillID=b.intID and p.intType=1 where coalesce(b.intBackOut,0)=0 and b.intIsAccount=1"
        " and b.dtmFillDate>=?1 and b.dtmFillDate<?2 group by 1, 2",
        "select vhrCode, dtmCreateTime, decAccountMoney, decFUNDMoney from SaveMoneyBill"
        " where dtmCreateTime>=?1 and dtmCreateTime<?2"};
}

PlainSql gainDetailsPlain()
{
    return {
        "select c.vhrBillCode, d.vhrCode, c.dtmFillDate, e.vhrName, a.decGainMoney, a.decTurnoverMoney"
        " from Sale_Bill c join Sale_BillEntry b on b.intBillID=c.intID"
        " join Sale_EntryEmployee a on a.intSaleEntryID=b.intID join Employee d on d.intID=a.intEmployeeID"
        " join ProductItem e on e.intID=b.intItemID where c.intBackOut=0 and c.dtmFillDate>=?1"
        " and c.dtmFillDate<?2 and a.decGainMoney>0",
        "select a.vhrCardNo, a.dtmTime, a.decGainMoney, a.decAmount from Member_CardOperateGainDetails a"
        " where a.bitValid<>0 and a.dtmTime>=?1 and a.dtmTime<?2 and a.decGainMoney>0"};
}

// The shares of entries of settled live bills with their employee, and
// their columns as the commission reports show them.
const std::string kGainShares =
    " from Sale_Bill a join Sale_BillEntry b on b.intBillID=a.intID"
    " join Sale_EntryEmployee c on c.intSaleEntryID=b.intID left join Employee d on d.intID=c.intEmployeeID"
    " where coalesce(a.intBackOut,0)=0 and a.intIsAccount=1 and a.dtmFillDate>=?1 and a.dtmFillDate<?2";
const std::string kGainShareColumns =
    "select a.vhrBillCode, a.vhrAddCode, d.vhrCode, d.vhrName, b.intItemType, b.vhrItemName, c.bitIsAssigner,"
    " b.decAmount, b.decDiscountTotal, c.decGainMoney, c.decTurnoverMoney, a.decGainMoneyRote, a.vhrFillMan,"
    " a.dtmFillDate, a.intBuyerSex, a.intID";

// Every share, and the footer: customers (bills) by sex, designated shares,
// each entry's discounted money once, commission and turnover.
PlainSql empGainEntryPlain()
{
    return {
        kGainShareColumns + kGainShares,
        "select count(distinct case when sex=1 then bill end), count(distinct case when sex=2 then bill end),"
        " sum(designated), sum(discount), sum(gain), sum(turnover) from (select a.intID as bill,"
        " a.intBuyerSex as sex, sum(c.bitIsAssigner<>0) as designated, max(b.decDiscountTotal) as discount,"
        " sum(c.decGainMoney) as gain, sum(c.decTurnoverMoney) as turnover" +
            kGainShares + " group by b.intID)"};
}

// One employee's shares (the first employee's); the summary rows are
// added up from them.
PlainSql empGainTotalPlain()
{
    return {kGainShareColumns + kGainShares +
            " and c.intEmployeeID=(select min(intID) from Employee where coalesce(bitIsDel,0)=0)"};
}

PlainSql stockStatisticsPlain()
{
    return {"select e.intMaterialID, sum(case when a.dtmBillDate<?1 then e.decAmount*t.intProperty end),"
            " sum(case when a.dtmBillDate>=?1 and e.intProperty=1 then e.decAmount end),"
            " sum(case when a.dtmBillDate>=?1 and e.intProperty=-1 then e.decAmount end),"
            " sum(e.decAmount*t.intProperty) from Material_Bill a cross join Material_BillEntry e on "
            "e.intBillID=a.intID"
            " join Material_ManageType t on t.intID=a.intBillType where a.intIsAudit=1"
            " and coalesce(a.intBackOut,0)=0 and a.dtmBillDate<?2 group by e.intMaterialID"};
}

// The card deposits and withdrawals: the money rows of the ledger of money
// accounts with their card, member and card type and the first pay line of
// each pay mode, the deposit bills of package cards with theirs, and the
// withdrawals of package cards; each in the order written.
PlainSql memberMoneyPlain()
{
    // A ledger row's lines are found by their extra id's index (a scan of
    // the lines in id order looks cheaper to the planner than it is).
    const auto pays = [](const std::string& link) {
        const std::string lines = link == "intExtraID"
                                      ? "Sale_BillPayDetails z indexed by IX_Sale_BillPayDetails_Extra"
                                      : "Sale_BillPayDetails z";
        std::string sql;
        for (const char* mode : {"1", "6", "10", "8", "5"})
            sql += ", (select z.decPayMoney from " + lines + " where z." + link +
                   "=a.intID and z.intPayMode=" + mode + " and z.intType=2 order by z.intID limit 1)";
        return sql;
    };
    return {"select a.intDataType, a.dtmOPDateTime, c.vhrCardNO, e.vhrName, d.vhrName, a.vhrOPKey,"
            " a.decAccountMoney, a.decFundMoney" +
                pays("intExtraID") +
                ", a.vhrOPMan from Member_AccountDetail a join Member_Account b on b.intID=a.intAccountID"
                " left join Member_CardInfo c on c.intID=b.intMemberCardID left join Member_Info d"
                " on d.intID=c.intMemberID left join Member_CardType e on e.intID=c.intCardTypeID"
                " where a.intDataType in (1,2) and (b.intType is null or b.intType=1)"
                " and a.dtmOPDateTime>=?1 and a.dtmOPDateTime<?2 order by a.intID",
            "select a.dtmCreateTime, a.vhrMemberCardNO, a.vhrMemberCardType, a.vhrMemberName, a.vhrCode,"
            " a.decAccountMoney, a.decFUNDMoney" +
                pays("intBillID") +
                ", a.vhrCreateMan from SaveMoneyBill a where a.intSaleType=3 and a.dtmCreateTime>=?1"
                " and a.dtmCreateTime<?2 order by a.intID",
            "select a.dtmTime, a.vhrCardNO, a.vhrCardType, a.vhrMemberName, a.vhrBillCode, a.decMoney"
            " from Card_WithdrawalRecords a where a.intSaleType=3 and a.dtmTime>=?1 and a.dtmTime<?2"
            " order by a.intID"};
}

// The card history: the lines of the settled live bills of members with
// their card's type, the money rows of the ledger of money accounts with
// their card, member and card type, the deposit bills and the withdrawals
// of package cards; each in the order of its time.
PlainSql memberHistoryPlain()
{
    return {
        "select a.dtmFillDate, (select vhrCardTypeName from Member_CardInfo where intMemberID=a.intBuyerID"
        " and vhrCardNO=a.vhrBuyerCardCode order by intID desc limit 1), a.vhrBuyerCardCode,"
        " a.vhrBuyerName, a.vhrBillCode, b.vhrItemName, b.decAmount, b.decDiscountTotal, b.vhrEmployeeName"
        " from Sale_Bill a left join Sale_BillEntry b on b.intBillID=a.intID where a.intIsAccount=1"
        " and coalesce(a.intBackOut,0)<>1 and a.intBuyerType=3 and a.dtmFillDate>=?1 and a.dtmFillDate<?2"
        " order by a.dtmFillDate, a.intID, b.intID",
        "select a.intDataType, a.dtmOPDateTime, e.vhrName, c.vhrCardNO, d.vhrName, a.vhrOPKey,"
        " a.decAccountMoney, a.decFundMoney, a.vhrOPMan from Member_AccountDetail a"
        " join Member_Account b on b.intID=a.intAccountID left join Member_CardInfo c"
        " on c.intID=b.intMemberCardID left join Member_Info d on d.intID=c.intMemberID"
        " left join Member_CardType e on e.intID=c.intCardTypeID where a.intDataType in (1,2)"
        " and (b.intType is null or b.intType=1) and a.dtmOPDateTime>=?1 and a.dtmOPDateTime<?2"
        " order by a.dtmOPDateTime, a.intID",
        "select a.dtmCreateTime, a.vhrMemberCardType, a.vhrMemberCardNO, a.vhrMemberName, a.vhrCode,"
        " a.decAccountMoney, a.decFUNDMoney, a.vhrCreateMan from SaveMoneyBill a where a.intSaleType=3"
        " and a.dtmCreateTime>=?1 and a.dtmCreateTime<?2 order by a.dtmCreateTime, a.intID",
        "select a.dtmTime, a.vhrCardType, a.vhrCardNO, a.vhrMemberName, a.vhrBillCode, a.decMoney"
        " from Card_WithdrawalRecords a where a.intSaleType=3 and a.dtmTime>=?1 and a.dtmTime<?2"
        " order by a.dtmTime, a.intID"};
}

// Per product the lines in and out and their money, the cost of the lines
// out at the price of the lot each was taken from (else the product's cost
// price): every bill type, then the sale outs.
PlainSql productTotalsPlain()
{
    // An issued line's first lot joined to it as it is read: a lookup
    // within the sum would run after the lines were sorted by product.
    const std::string lines =
        " from Material_Bill a join Material_BillEntry e on e.intBillID=a.intID"
        " join ProductItem c on c.intID=e.intMaterialID"
        " left join Material_ProductOutEntry z on e.intProperty=-1 and z.intID=(select min(m.intID)"
        " from Material_ProductOutEntry m where m.intBillEntryID=e.intID)"
        " left join Material_BillEntry y on y.intID=z.intOutBillEntryID"
        " where a.intBackOut<>1 and a.intIsAudit=1 and a.dtmBillDate>=?1 and a.dtmBillDate<?2";
    const std::string amount =
        "e.decAmount*(case when e.decUnitChangeRate is null or e.decUnitChangeRate<=0 then 1"
        " else e.decUnitChangeRate end)";
    const std::string lotPrice =
        "(case when z.intOutBillEntryID=-1 then coalesce(z.decOutPrice,0)"
        " when y.decUnitChangeRate is null or y.decUnitChangeRate=0 or y.decUnitChangeRate=1 then y.decPrice"
        " else y.decPrice*1.0/y.decUnitChangeRate end)";
    const auto totals = [&](const std::string& cost, const std::string& type) {
        return "select e.intMaterialID, sum(case when e.intProperty=1 then " + amount +
               " end), sum(case when e.intProperty=1 then e.decTotal end), sum(case when e.intProperty=-1 "
               "then " +
               amount +
               " end), sum(case when e.intProperty=-1 then e.decTotal end), sum(case when "
               "e.intProperty=-1 then " +
               amount + "*coalesce(" + cost + ",0) end), sum(" + amount +
               "*e.intProperty), sum(e.decTotal*e.intProperty)" + lines + type + " group by e.intMaterialID";
    };
    // The lot's price when above 0, else the product's.
    return {totals("coalesce(nullif(max(coalesce(" + lotPrice + ",0),0),0),c.decCostPrice)", ""),
            totals(lotPrice, " and a.intBillType=2")};
}

QHash<QString, PlainSql> plainSql()
{
    return {{QStringLiteral("经营状况 610"), businessStatusPlain()},
            {QStringLiteral("营业日 前台收银组 (每次结算)"), saleStatusPlain()},
            {QStringLiteral("员工业绩 513/514"), employeeSheetPlain()},
            {QStringLiteral("员工每天业绩 511"), employeeDaysPlain()},
            {QStringLiteral("每天营业对比 512"), shopDaysPlain()},
            {QStringLiteral("员工月对比 509"), contrastPlain()},
            {QStringLiteral("前台收银汇总"), billTotalPlain()},
            {QStringLiteral("前台收银每日汇总"), billDaysPlain()},
            {QStringLiteral("前台项目、产品汇总"), itemTotalPlain()},
            {QStringLiteral("前台项目、产品分类汇总"), itemTypeTotalPlain()},
            {QStringLiteral("收入明细"), revenueEntryPlain()},
            {QStringLiteral("提成明细 212"), gainDetailsPlain()},
            {QStringLiteral("员工提成明细"), empGainEntryPlain()},
            {QStringLiteral("员工提成统计"), empGainTotalPlain()},
            {QStringLiteral("库存统计 424"), stockStatisticsPlain()},
            {QStringLiteral("产品汇总 428"), productTotalsPlain()},
            {QStringLiteral("存、取款明细"), memberMoneyPlain()},
            {QStringLiteral("会员卡历史记录"), memberHistoryPlain()}};
}

double runPlain(Db& db, const PlainSql& sql, const TRange& range)
{
    const std::string first = range.first.toString(Qt::ISODate).toStdString();
    // A month's statistics count up to its end; a day, a year and ten years
    // end after their last day.
    const std::string after = range.last.addDays(1).toString(Qt::ISODate).toStdString();
    double sum = 0;
    for (const std::string& text : sql) {
        Stmt s(db.handle(), text);
        const int params = sqlite3_bind_parameter_count(s.handle());
        if (params >= 1)
            s.bind(1, first);
        if (params >= 2)
            s.bind(2, after);
        while (s.step())
            for (int c = 0; c < s.columns(); ++c)
                sum += s.real(c);
    }
    return sum;
}

void writeLines(const QString& file, const QStringList& lines)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw std::runtime_error("cannot write " + file.toStdString());
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// The fingerprints of the figure comparison, and the figures themselves.
int writeFigures(const Options& o)
{
    QTemporaryDir home;
    if (!home.isValid())
        throw std::runtime_error("no temporary folder");
    MakeFigureSalon(QDir(home.path()).absoluteFilePath(QStringLiteral("Data/KorvaneDB.mdb")), o.scale);
    Modules modules(home.path());
    QStringList lines, texts;
    for (const auto& [key, value] :
         FigureFingerprints(DMSys->Connection(), [&](const QString&key, const TReportOutput&out) {
             if (!o.dump.isEmpty())
                 texts << QStringLiteral("== ") + key + QStringLiteral(" (%1 rows)\n").arg(out.rows.size()) +
                              out.Text();
         }))
        lines << key + QLatin1Char('|') + value;
    writeLines(o.figures, lines);
    if (!o.dump.isEmpty())
        writeLines(o.dump, texts);
    std::printf("%lld figures written to %s\n", (long long)lines.size(), qPrintable(o.figures));
    return 0;
}

const char* goalOf(TRangeKind kind)
{
    return kind == TRangeKind::Day || kind == TRangeKind::Month ? "<= 1 s, <= 2x" : "<= 5 s, <= 2x";
}

} // namespace

int main(int argc, char** argv)
{
    DbTime::ReadTimeZoneOnce();
    QCoreApplication app(argc, argv);
    try {
        const Options o = parse(app.arguments());
        if (!o.figures.isEmpty())
            return writeFigures(o);
        const QString file = QDir(o.dir).absoluteFilePath(QStringLiteral("Data/KorvaneDB.mdb"));
        if (!QFileInfo::exists(file))
            throw std::runtime_error("no database in " + o.dir.toStdString() +
                                     ": run korvane-bench-gen first");
        Modules modules(o.dir);
        Db db(file);
        // The last day of the salon's business: the last with at least half
        // the bills of an average day (the settling of the salon benchmark
        // adds a few bills on the day it runs).
        Stmt lastDay(
            db.handle(),
            "with s as (select count(*) * 1.0 / (julianday(max(dtmFillDate)) - julianday(min(dtmFillDate))"
            " + 1) as perDay, max(dtmFillDate) as last from Sale_Bill)"
            " select coalesce((select d from (select substr(b.dtmFillDate, 1, 10) as d, count(*) as n"
            " from Sale_Bill b where b.dtmFillDate >= (select date(last, '-400 days') from s) group by d)"
            " where n >= (select perDay / 2 from s) order by d desc limit 1), (select last from s))");
        const QDate last =
            lastDay.step() ? QDate::fromString(QString::fromStdString(lastDay.text(0)).left(10), Qt::ISODate)
                           : QDate::currentDate();
        lastDay.reset();
        const QList<TRange> ranges = RangesEndingOn(last);
        const QHash<QString, PlainSql> plain = plainSql();

        std::unique_ptr<QFile> dump;
        std::unique_ptr<QTextStream> out;
        if (!o.dump.isEmpty()) {
            dump = std::make_unique<QFile>(o.dump);
            if (!dump->open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("cannot write " + o.dump.toStdString());
            out = std::make_unique<QTextStream>(dump.get());
        }

        std::printf("%s: %lld bills, the last on %s\n", qPrintable(file),
                    (long long)db.scalar("select count(*) from Sale_Bill"),
                    qPrintable(last.toString(Qt::ISODate)));
        header("reports and sheets (each range ends on the last day)");
        const QSqlDatabase connection = DMSys->Connection();
        for (const TReportRun& run : ReportRuns()) {
            if (!o.only.isEmpty() && !run.name.contains(o.only))
                continue;
            bool gaveUp = false;
            for (const TRange& range : ranges) {
                if (!run.ranges.contains(range.kind) || (!o.range.isEmpty() && range.Name() != o.range))
                    continue;
                char what[160];
                std::snprintf(what, sizeof what, "%s: %s", qPrintable(run.name), qPrintable(range.Name()));
                if (gaveUp) {
                    std::printf("%-44s %12s\n", what, "not run");
                    continue;
                }
                TReportOutput figures;
                const auto work = [&] {
                    if (run.shown && !out)
                        run.shown(connection, range);
                    else
                        figures = run.figures(connection, range);
                };
                // A run of a few milliseconds is timed over more rounds
                // (about half a second of them, at most 200), so that its
                // median stands clear of the machine's noise; its plain
                // statements run as many.
                int rounds = o.rounds;
                if (!out) {
                    const auto start = Clock::now();
                    work();
                    const double once = msSince(start);
                    if (once < 25)
                        rounds = std::clamp(int(500 / std::max(once, 2.5)), o.rounds, 200);
                }
                const double own = medianMs(rounds, work);
                if (out)
                    *out << "== " << run.name << " / " << range.Name() << " "
                         << range.first.toString(Qt::ISODate) << " " << range.last.toString(Qt::ISODate)
                         << " (" << figures.rows.size() << " rows)\n"
                         << figures.Text();
                const auto p = plain.constFind(run.name);
                if (p == plain.cend()) {
                    figure(what, own, goalOf(range.kind));
                } else {
                    const double plainMs = medianMs(rounds, [&] { (void)runPlain(db, *p, range); });
                    row(what, own, plainMs, goalOf(range.kind));
                }
                gaveUp = own > o.giveUp * 1000;
            }
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
