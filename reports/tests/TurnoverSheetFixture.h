/*
 * Fills a test database with staff, items, bills, payments and card operations whose figures the
 * turnover sheets can be checked against. seed() runs first: it writes the base data and the sales
 * around the month from 2024-01-26 to 2024-02-25 and returns the new row ids in an Ids.
 * seedShopDays() takes that Ids, because its bill lines name seeded items, and adds the days of
 * 2024-03. A bill is built from the outside in: addBill returns the id that addEntry and addPay
 * need, and addEntry returns the id that addServer needs.
 */
#pragma once

#include "core/testsupport/TestSql.h"

#include <QString>
#include <QVariant>

// Sales of two stylists and a cashier around the business month 2024-01
// that starts on the 26th, for the turnover sheets.
namespace TurnoverSheetFixture {

// Row ids handed from seed() to its callers; a field stays 0 until its row is inserted.
struct Ids
{
    int stylists = 0, cashiers = 0;
    // gone is the employee stored with bitIsDel = 1; the seeded sales credit nothing to it.
    int wang = 0, li = 0, zhang = 0, gone = 0;
    // oldKind is the one kind here stored as stopped, and no seeded item belongs to it.
    int cut = 0, perm = 0, care = 0, oldKind = 0;
    int wash = 0, permItem = 0, shampoo = 0;
};

inline int insertRow(const QString& sql, const QVariantList& values = {})
{
    // The id is read back straight after the insert: SQLite's last_insert_rowid() tells the
    // connection's latest insert, so another insert in between would give the wrong row.
    TestSql::exec(sql, values);
    return TestSql::value(QStringLiteral("select last_insert_rowid()")).toInt();
}

// A settled sale bill; buyer type 3 is a member's card bill.
inline int addBill(const QString& fillTime, int buyerType, const QVariant& buyerSex = QVariant(),
                   const QVariant& buyerId = QVariant(), int backOut = 0)
{
    // The one time string serves as bill code, fill time and account time, so two bills at the
    // same second would share a code.
    return insertRow(
        QStringLiteral("insert into Sale_Bill (vhrBillCode, dtmFillDate, dtmAccountTime, intBuyerType,"
                       " intBuyerSex, intBuyerID, intBackOut, intInStati, intIsAccount)"
                       " values (?, ?, ?, ?, ?, ?, ?, 1, 1)"),
        {fillTime, fillTime, fillTime, buyerType, buyerSex, buyerId, backOut});
}

inline int addEntry(int bill, int item, double total)
{
    return insertRow(
        QStringLiteral(
            "insert into Sale_BillEntry (intBillID, intItemID, decDiscountTotal) values (?, ?, ?)"),
        {bill, item, total});
}

// A null turnover leaves the row without stored money, so that its figure has to come from the
// rate and the line's total. The rate is the last parameter but goes before the gain in the
// insert.
inline void addServer(int entry, int employee, const QVariant& turnover, double gain, bool designated = false,
                      const QVariant& rate = QVariant())
{
    TestSql::exec(
        QStringLiteral("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner,"
                       " decTurnoverMoney, decTurnoverRate, decGainMoney) values (?, ?, ?, ?, ?, ?)"),
        {entry, employee, designated ? 1 : 0, turnover, rate, gain});
}

inline Ids seed()
{
    Ids ids;
    // Stops the rows already under these three parents, so that they don't mix with the fixture's
    // own. It has to run before the inserts below, or it would stop those too.
    TestSql::exec(QStringLiteral("update BaseData set bitIsStoped = 1 where intParentID in (2, 3, 4)"));
    ids.stylists = insertRow(
        QStringLiteral("insert into BaseData (intParentID, vhrCode, vhrName) values (2, '01', '美发师')"));
    ids.cashiers = insertRow(
        QStringLiteral("insert into BaseData (intParentID, vhrCode, vhrName) values (2, '02', '收银员')"));
    ids.cut = insertRow(QStringLiteral(
        "insert into BaseData (intParentID, intType, vhrCode, vhrName) values (3, 3, 'A1', '剪发')"));
    ids.perm = insertRow(QStringLiteral(
        "insert into BaseData (intParentID, intType, vhrCode, vhrName) values (3, 3, 'A2', '烫染')"));
    ids.care = insertRow(QStringLiteral(
        "insert into BaseData (intParentID, intType, vhrCode, vhrName) values (4, 4, 'B1', '护发品')"));
    ids.oldKind =
        insertRow(QStringLiteral("insert into BaseData (intParentID, intType, vhrCode, vhrName, bitIsStoped)"
                                 " values (3, 3, 'A9', '旧类', 1)"));
    const QString employee =
        QStringLiteral("insert into Employee (vhrCode, vhrName, intJobID, bitIsDel) values (?, ?, ?, ?)");
    ids.wang = insertRow(employee, {"E01", QStringLiteral("王芳"), ids.stylists, 0});
    ids.li = insertRow(employee, {"E02", QStringLiteral("李强"), ids.stylists, 0});
    ids.zhang = insertRow(employee, {"E03", QStringLiteral("张敏"), ids.cashiers, 0});
    ids.gone = insertRow(employee, {"E04", QStringLiteral("赵离"), ids.stylists, 1});
    const QString item =
        QStringLiteral("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType)"
                       " values (?, ?, ?, ?)");
    // The data type goes with the kind's parent: 0 for the two services under parent 3, 1 for the
    // product under parent 4.
    ids.wash = insertRow(item, {"S01", QStringLiteral("洗剪吹"), 0, ids.cut});
    ids.permItem = insertRow(item, {"S02", QStringLiteral("烫发"), 0, ids.perm});
    ids.shampoo = insertRow(item, {"P01", QStringLiteral("洗发水"), 1, ids.care});
    const int member = insertRow(
        QStringLiteral("insert into Member_Info (vhrCode, vhrName, vhrSex) values ('M1', '周女士', '女')"));

    // In the month: a card bill of a woman member (wash undesignated, perm
    // designated) and a walk-in man's bill (shampoo with a turnover rate,
    // shared with 李).
    const int b1 = addBill(QStringLiteral("2024-01-27 10:00:00"), 3, QVariant(), member);
    // 王's turnover in the month is 100 for the wash, 150 for the perm and 25 for the shampoo (50 %
    // of 50), 275 in all; the commission is 10 + 30 + 5 = 45.
    addServer(addEntry(b1, ids.wash, 100), ids.wang, 100, 10);
    // The line comes to 200 but credits 150, so a sheet that adds line totals instead of the
    // credited money shows a different figure.
    addServer(addEntry(b1, ids.permItem, 200), ids.wang, 150, 30, true);
    const int b2 = addBill(QStringLiteral("2024-02-01 15:00:00"), 1, 2);
    // The entry id is kept because two employee rows hang on this one line: 王 by rate, 李 by a
    // stored 50.
    const int e3 = addEntry(b2, ids.shampoo, 50);
    addServer(e3, ids.wang, QVariant(), 5, false, 50);
    addServer(e3, ids.li, 50, 2);
    // Outside the month, and a backed-out bill inside it.
    addServer(addEntry(addBill(QStringLiteral("2024-01-20 09:00:00"), 1, 1), ids.wash, 80), ids.wang, 80, 8);
    // The first moment after the month: a range that includes its end bound would wrongly count
    // these 60.
    addServer(addEntry(addBill(QStringLiteral("2024-02-26 00:00:00"), 1, 1), ids.wash, 60), ids.wang, 60, 6);
    // The last argument of addBill marks the bill as backed out; 999 is large enough to stand out
    // in a sum that fails to leave it out.
    addServer(addEntry(addBill(QStringLiteral("2024-01-28 09:00:00"), 1, 1, QVariant(), 1), ids.wash, 999),
              ids.wang, 999, 99);
    // Card operations credited to 王: an issue, a top-up, an invalid one.
    const QString gain =
        QStringLiteral("insert into Member_CardOperateGainDetails (intGainType, intEmployeeID,"
                       " decAmount, decGainMoney, dtmTime, bitValid) values (?, ?, ?, ?, ?, ?)");
    // The two valid operations come to 500 + 300 = 800 with a commission of 20 + 6 = 26; the
    // invalid third would raise them to 1800 and 76.
    TestSql::exec(gain, {1, ids.wang, 500, 20, "2024-01-30 11:00:00", 1});
    TestSql::exec(gain, {2, ids.wang, 300, 6, "2024-02-10 11:00:00", 1});
    TestSql::exec(gain, {2, ids.wang, 1000, 50, "2024-02-11 11:00:00", 0});
    return ids;
}

// ---- the shop's days of 2024-03

inline void addPay(int type, int bill, int mode, double pay, const QString& payTime,
                   const QVariant& account = QVariant(), const QVariant& real = QVariant())
{
    TestSql::exec(
        QStringLiteral("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney,"
                       " dtmPayTime, decAccountMoney, decRealMoney) values (?, ?, ?, ?, ?, ?, ?)"),
        {type, bill, mode, pay, payTime, account, real});
}

// The bill date may be null; then the creation time is the only date the top-up has.
inline int addTopUp(const QString& created, const QVariant& billDate, double account, double fund)
{
    return insertRow(QStringLiteral("insert into SaveMoneyBill (dtmCreateTime, dtmBillDate, decAccountMoney,"
                                    " decFUNDMoney) values (?, ?, ?, ?)"),
                     {created, billDate, account, fund});
}

// Bills, top-ups, a card issue, a withdrawal and a repayment in 2024-03.
inline void seedShopDays(const Ids& ids)
{
    // The fill time is also the bill code: one minute apart.
    int minute = 0;
    // Each call moves the captured counter on, so the seven bills below get 10:00 to 10:06 and
    // seven different codes. The minute is padded to two digits and isn't carried over into the
    // hour, so at most 60 calls give a valid time.
    const auto day5 = [&minute] {
        return QStringLiteral("2024-03-05 10:%1:00").arg(minute++, 2, 10, QLatin1Char('0'));
    };
    const int woman = insertRow(
        QStringLiteral("insert into Member_Info (vhrCode, vhrName, vhrSex) values ('M2', '钱女士', '女')"));
    const int man = insertRow(
        QStringLiteral("insert into Member_Info (vhrCode, vhrName, vhrSex) values ('M3', '孙先生', '男')"));
    // vhrSex is left out, so this member's bill gives no sex either by itself or through the
    // member.
    const int unknown =
        insertRow(QStringLiteral("insert into Member_Info (vhrCode, vhrName) values ('M4', '无名')"));
    // Sex not recorded: walk-in woman, member woman, walk-in man, member
    // man, member without a sex, customer without card; recorded woman on
    // a walk-in man's bill.
    const int walkInWoman = addBill(day5(), 1);
    // The bill's own sex stays null; it can only be found through the member id.
    const int memberWoman = addBill(day5(), 3, QVariant(), woman);
    const int walkInMan = addBill(day5(), 2);
    addBill(day5(), 3, QVariant(), man);
    addBill(day5(), 3, QVariant(), unknown);
    addBill(day5(), 0);
    addBill(day5(), 2, 1);
    addEntry(walkInWoman, ids.wash, 100);
    addEntry(memberWoman, ids.permItem, 200);
    addEntry(memberWoman, ids.shampoo, 50);
    addPay(1, walkInWoman, 1, 100, "2024-03-05 11:00:00");
    // The 250 paid equals the bill's two lines, 200 + 50, and is stored with 250 as account money
    // and 200 as real money, so the two can be told apart.
    addPay(1, memberWoman, 2, 250, "2024-03-05 11:00:00", 250, 200);
    // This bill has a payment but no lines: its 30 shows in payment figures and not in item
    // figures.
    addPay(1, walkInMan, 10, 30, "2024-03-05 11:00:00");

    // A cash top-up made in the evening of the 4th, dated the 5th, and one
    // on member credit on the 6th.
    addPay(2, addTopUp("2024-03-04 20:00:00", "2024-03-05", 250, 200), 1, 200, "2024-03-04 20:00:00");
    // With no bill date, this one can only be placed on the 6th by its creation time, unlike the
    // top-up above, whose two dates differ.
    addPay(2, addTopUp("2024-03-06 09:00:00", QVariant(), 120, 100), 10, 100, "2024-03-06 09:00:00");
    TestSql::exec(QStringLiteral("insert into Card_OperateRecords (intType, dtmTime) values (1, ?)"),
                  {"2024-03-05 09:00:00"});
    TestSql::exec(QStringLiteral("insert into Card_WithdrawalRecords (decMoney, dtmTime) values (60, ?)"),
                  {"2024-03-07 09:00:00"});
    const int back = insertRow(QStringLiteral("insert into Member_CreditAccountBackMoneyRecords "
                                              "(vhrBillCode, dtmBillDate) values ('H1', '2024-03-08')"));
    // A payment of type 3 carries the repayment's id in the bill column, not that of a sale bill.
    addPay(3, back, 6, 40, "2024-03-08 11:00:00");
}

} // namespace TurnoverSheetFixture
