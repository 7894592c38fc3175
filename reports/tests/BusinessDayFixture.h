#pragma once

#include "core/DMSys.h"
#include "core/testsupport/TestSql.h"

#include <QDate>
#include <QMap>
#include <QSqlQuery>
#include <utility>

// The rows of one day of business and the stored daily figures.
namespace BusinessDayFixture {

inline QDate day()
{
    return QDate(2026, 3, 14);
}


// The fixture day: cash sales 100, cash deposits 50, shop income 20, cash
// repayments 10, withdrawals 30, expenses 15 and customer returns 5. Two
// bills so that the average bill shows.
inline void addDay(const QDate& day)
{
    const QString t = day.toString("yyyy-MM-dd") + " 10:00:00";
    TestSql::exec("insert into Sale_Bill (intBuyerSex, intBuyerType, intIsAccount, intBackOut, dtmFillDate,"
                  " decAccountReceivable, decPreferentialMoney) values (1, 3, 1, 0, ?, 60, 0), (2, 1, 1, 0, ?, 40, 0)",
                  {t, t});
    TestSql::exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) values"
                  " (1, (select min(intID) from Sale_Bill where dtmFillDate = ?), 1, 60),"
                  " (1, (select max(intID) from Sale_Bill where dtmFillDate = ?), 1, 40)",
                  {t, t});
    // A package-card deposit paid in cash and a withdrawal.
    TestSql::exec("insert into SaveMoneyBill (vhrCode, vhrMemberCardNO, intSaleType, decFUNDMoney, decAccountMoney,"
                  " dtmCreateTime) values (?, 'K001', 3, 50, 50, ?)",
                  {"S" + day.toString("yyyyMMdd"), t});
    TestSql::exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) values"
                  " (2, (select max(intID) from SaveMoneyBill), 1, 50)");
    TestSql::exec("insert into Card_WithdrawalRecords (intSaleType, decMoney, dtmTime) values (3, 30, ?)", {t});
    // Credit repaid in cash.
    TestSql::exec("insert into Sale_BillPayDetails (intType, intPayMode, decPayMoney, dtmPayTime) values (3, 1, 10, ?)",
                  {t});
    // Audited shop expense and income.
    for (const auto& [type, amount] : {std::pair{1, 15}, std::pair{2, 20}}) {
        TestSql::exec("insert into Expense_Bill (vhrBillCode, dtmBillDate, intBillType, dtmAuditTime) values (?, ?, ?, ?)",
                      {QString("E%1%2").arg(day.toString("yyyyMMdd")).arg(type), t, type, t});
        TestSql::exec("insert into Expense_BillEntry (intBillID, decPayMoney, intProperty) values"
                      " ((select max(intID) from Expense_Bill), ?, 1)",
                      {amount});
    }
    // An audited customer return.
    TestSql::exec("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate, intIsAudit) values (5, ?, ?, 1)",
                  {"R" + day.toString("yyyyMMdd"), t});
    TestSql::exec("insert into Material_BillEntry (intBillID, decAmount, decPrice, decTotal) values"
                  " ((select max(intID) from Material_Bill), 1, 5, 5)");
}

// What the fixture day leaves at zero, added to it: a member's bill of 82
// paid by stored-value card 30, points worth 8, a coupon 7, bank card 25 and
// counted settlement 12 (9 received); a package-card deposit of 46 by bank
// card 40 and free of charge 6; credit of 11 repaid by bank card. With the
// fixture day: bank-card total 76, total 260.
inline void addOtherPayModes(const QDate& day)
{
    const QString t = day.toString("yyyy-MM-dd") + " 16:00:00";
    TestSql::exec("insert into Sale_Bill (intBuyerSex, intBuyerType, intIsAccount, intBackOut, dtmFillDate,"
                  " decAccountReceivable, decPreferentialMoney) values (1, 3, 1, 0, ?, 82, 0)",
                  {t});
    TestSql::exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, decCentDesc,"
                  " decRealMoney) select 1, (select max(intID) from Sale_Bill), column1, column2, column3,"
                  " column4 from (values (2, 30, null, null), (3, 0, 8, null), (5, 7, null, null),"
                  " (6, 25, null, null), (7, 12, null, 9))");
    TestSql::exec("insert into SaveMoneyBill (vhrCode, vhrMemberCardNO, intSaleType, decFUNDMoney,"
                  " decAccountMoney, dtmCreateTime) values (?, 'K002', 3, 46, 46, ?)",
                  {"T" + day.toString("yyyyMMdd"), t});
    TestSql::exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) select 2,"
                  " (select max(intID) from SaveMoneyBill), column1, column2 from (values (6, 40), (8, 6))");
    TestSql::exec("insert into Sale_BillPayDetails (intType, intPayMode, decPayMoney, dtmPayTime)"
                  " values (3, 6, 11, ?)",
                  {t});
}

inline QMap<int, double> storedDay(const QDate& day)
{
    QMap<int, double> values;
    QSqlQuery q(DMSys->Connection());
    q.prepare("select intItemID, decValue from Business_Day where dtmDate = ?");
    q.addBindValue(day.toString("yyyy-MM-dd") + " 00:00:00");
    q.exec();
    while (q.next())
        values.insert(q.value(0).toInt(), q.value(1).toDouble());
    return values;
}

inline int rowCount()
{
    return TestSql::value("select count(*) from Business_Day").toInt();
}

} // namespace BusinessDayFixture
