// One employee's performance over a range of days: the item rows with their
// bill counts, the card-operation rows and the totals block.
#include "core/DMSys.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "reports/EmpSaleTotal.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <memory>

namespace tst_EmpSaleTotal_unit {

using TestSql::exec;

namespace {

// The defaults give a settled bill that is not backed out, so a test names these flags just for a
// bill the summary has to leave out.
void addSaleTotalBill(int id, const QString& fillDate, int isAccount = 1, int backOut = 0)
{
    exec("insert into Sale_Bill (intID, vhrBillCode, dtmFillDate, intIsAccount, intBackOut) values (?, ?, ?, "
         "?, ?)",
         {id, QStringLiteral("B%1").arg(id), fillDate, isAccount, backOut});
}

// A line: item type 1 service, 2 product.
void addSaleTotalLine(int id, int billId, int itemId, const QString& name, int type, double amount,
                      const QVariant& turnover, double gain, bool designated = false, int employee = 10)
{
    // One sale line needs two rows. The item, its type and amount go here, while the employee's
    // share goes into Sale_EntryEmployee, tied to this row by the same id, so line ids must be
    // unique across all bills.
    exec("insert into Sale_BillEntry (intID, intBillID, intItemID, vhrItemName, intItemType, decAmount)"
         " values (?, ?, ?, ?, ?, ?)",
         {id, billId, itemId, name, type, amount});
    // The turnover is a QVariant so that a null can be stored, which a double could not express.
    exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, bitIsAssigner, decTurnoverMoney,"
         " decGainMoney) values (?, ?, ?, ?, ?)",
         {id, employee, designated ? 1 : 0, turnover, gain});
}

// Type 1 ends up in the card total and type 2 in the top-up total. The amount of 100 is fixed and
// shows in no expected figure; the commission is what the tests add up.
void addCardGain(int type, const QString& time, double gain, int valid = 1, int employee = 10)
{
    exec("insert into Member_CardOperateGainDetails (intCORID, intEmployeeID, bitValid, vhrCardNo, dtmTime,"
         " intGainType, decAmount, decGainMoney) values (1, ?, ?, 'C1', ?, ?, 100, ?)",
         {employee, valid, time, type, gain});
}

// "name|bills|amount|turnover|commission" per row.
QStringList itemTexts(const TEmpSaleTotal::Result& r)
{
    QStringList texts;
    // The rows keep the order of Items, so comparing these texts checks the sorting along with the
    // figures.
    for (const auto& i : r.Items)
        texts << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(i.ItemName)
                     .arg(i.BillCount)
                     .arg(i.Amount)
                     .arg(i.Turnover.toString(2), i.GainMoney.toString(2));
    return texts;
}

// The totals block in its order.
QString totalsText(const TEmpSaleTotal::Result& r)
{
    // QString::arg fills the lowest remaining place number first and reads up to two digits, so
    // %10 is place ten. The arguments below must therefore stay in the order of the numbers.
    return QStringLiteral("service %1, product %2, designated %3/%4, undesignated %5/%6, bills %7, total %8,"
                          " commission %9, amount %10, card %11, top-up %12, bills' commission %13")
        .arg(r.ServiceTotal.toString(2), r.ProductTotal.toString(2))
        .arg(r.BillCountA)
        .arg(r.TotalA.toString(2))
        .arg(r.BillCountNA())
        .arg(r.TotalNA().toString(2))
        .arg(r.BillCount)
        .arg(r.MoneyTotal().toString(2), r.GainMoneyTotal().toString(2))
        .arg(r.AmountTotal)
        .arg(r.CardNewGain.toString(2), r.CardSaveMoneyGain.toString(2), r.SaleBillGain.toString(2));
}

} // namespace

// Qt Test runs init before and cleanup after each test slot, so every test starts from the same
// rows and can add its own without affecting the others.
class tst_EmpSaleTotal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void summaryWithAndWithoutCardRows();
    void endBeforeStartIsEmpty();
    void employeesNeitherDeletedNorGone();

private:
    std::unique_ptr<TestHome> m_home;
};

void tst_EmpSaleTotal::init()
{
    // The home is created before DMSys and released after it, so the data module lives wholly
    // within it.
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    // Bill 1: three items of the employee, one designated. Bill 2: the same
    // product twice, the second line without turnover money. Bill 3 is not
    // settled, bill 4 backed out, bill 5 after the range, bill 6 another
    // employee's.
    addSaleTotalBill(1, "2025-03-01 10:00:00");
    // The three lines give services 50 + 120 = 170, products 80 and commission 5 + 8 + 12 = 25.
    addSaleTotalLine(1, 1, 100, "剪发", 1, 1, 50, 5);
    addSaleTotalLine(2, 1, 101, "护发素", 2, 2, 80, 8);
    addSaleTotalLine(3, 1, 102, "染发", 1, 1, 120, 12, true);
    addSaleTotalBill(2, "2025-03-02 09:00:00");
    addSaleTotalLine(4, 2, 101, "护发素", 2, 1, 40, 4);
    // The null turnover adds no money, but the amount and the commission still count: the product
    // row comes to 2 + 1 + 1 = 4 pieces, 80 + 40 = 120 turnover and 8 + 4 + 2 = 14 commission.
    addSaleTotalLine(5, 2, 101, "护发素", 2, 1, QVariant(), 2);
    // The bills to be left out carry 999 and 99, so a single one slipping into the sums would
    // change them plainly.
    addSaleTotalBill(3, "2025-03-03 09:00:00", 0);
    addSaleTotalLine(6, 3, 100, "剪发", 1, 1, 999, 99);
    addSaleTotalBill(4, "2025-03-03 10:00:00", 1, 1);
    addSaleTotalLine(7, 4, 100, "剪发", 1, 1, 999, 99);
    // Midnight of the day after the last day is already outside the range, whereas the top-up at
    // 23:59:59 on the last day below still counts.
    addSaleTotalBill(5, "2025-03-04 00:00:00");
    addSaleTotalLine(8, 5, 100, "剪发", 1, 1, 999, 99);
    addSaleTotalBill(6, "2025-03-02 11:00:00");
    addSaleTotalLine(9, 6, 100, "剪发", 1, 1, 999, 99, true, 13);
    // Card commissions: an issue, two top-ups, an invalid issue and a
    // top-up after the range.
    addCardGain(1, "2025-03-01 11:00:00", 20);
    addCardGain(2, "2025-03-02 11:00:00", 15);
    // Together with the 15 above this makes the expected top-up commission of 22.
    addCardGain(2, "2025-03-03 23:59:59", 7);
    addCardGain(1, "2025-03-02 12:00:00", 100, 0);
    addCardGain(2, "2025-03-04 00:00:00", 50);
}

void tst_EmpSaleTotal::cleanup()
{
    // Takes down in the reverse order of init; the pointer is cleared so that no dangling global
    // is left between tests.
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_EmpSaleTotal::summaryWithAndWithoutCardRows()
{
    const QSqlDatabase db = DMSys->Connection();
    const TEmpSaleTotal::Result with =
        TEmpSaleTotal::Load(db, 10, QDate(2025, 3, 1), QDate(2025, 3, 3), true);
    // A bill counts once, on its first item; the bill counts add up to the
    // number of bills.
    QCOMPARE(itemTexts(with),
             (QStringList{"办卡|0|1|0.00|20.00", "充值|0|2|0.00|22.00", "剪发|1|1|50.00|5.00",
                          "护发素|1|4|120.00|14.00", "染发|0|1|120.00|12.00"}));
    // Bill 1 counts as designated because one of its lines is, yet the money is split by line: 120
    // designated against 50 + 80 + 40 = 170. Commission is 31 from the bills plus 20 and 22 from
    // the cards, 73 in all. The amount 6 is 1 + 4 + 1 over the items and leaves out the card rows'
    // 1 and 2.
    QCOMPARE(totalsText(with),
             QStringLiteral("service 170.00, product 120.00, designated 1/120.00, undesignated 1/170.00,"
                            " bills 2, total 290.00, commission 73.00, amount 6, card 20.00, top-up 22.00,"
                            " bills' commission 31.00"));

    const TEmpSaleTotal::Result without =
        TEmpSaleTotal::Load(db, 10, QDate(2025, 3, 1), QDate(2025, 3, 3), false);
    // The two card rows come first, so dropping them must leave exactly the rows loaded without
    // cards.
    QCOMPARE(itemTexts(without), itemTexts(with).mid(2));
    QCOMPARE(without.GainMoneyTotal(), without.SaleBillGain);
    QCOMPARE(without.CardNewGain, Money());
    QCOMPARE(without.CardSaveMoneyGain, Money());

    // One day: bill 2 alone.
    const TEmpSaleTotal::Result day =
        TEmpSaleTotal::Load(db, 10, QDate(2025, 3, 2), QDate(2025, 3, 2), false);
    // The day's two lines give 1 + 1 pieces, 40 turnover from the first alone and 4 + 2
    // commission.
    QCOMPARE(itemTexts(day), (QStringList{"护发素|1|2|40.00|6.00"}));
    QCOMPARE(day.BillCountNA(), 1);
}

void tst_EmpSaleTotal::endBeforeStartIsEmpty()
{
    const TEmpSaleTotal::Result r =
        TEmpSaleTotal::Load(DMSys->Connection(), 10, QDate(2025, 3, 3), QDate(2025, 3, 1), true);
    // Card rows are requested too, so this also shows that they are not listed with zeros when
    // nothing falls in the range.
    QVERIFY(r.Items.isEmpty());
    QCOMPARE(totalsText(r),
             QStringLiteral("service 0.00, product 0.00, designated 0/0.00, undesignated 0/0.00, bills 0,"
                            " total 0.00, commission 0.00, amount 0, card 0.00, top-up 0.00,"
                            " bills' commission 0.00"));
}

void tst_EmpSaleTotal::employeesNeitherDeletedNorGone()
{
    // Left out are 11 by its status 2, 12 as deleted and 14 for its empty name. A null status, as
    // on 13, does not exclude.
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel, intStatus) values"
         " (10, '010', '王芳', 0, 1), (11, '011', '李强', 0, 2), (12, '012', '钱七', 1, 1),"
         " (13, '009', '王芳', 0, null), (14, '014', '', 0, 1)");
    QStringList names;
    for (const auto& e : TEmpSaleTotal::Employees(DMSys->Connection()))
        names << QStringLiteral("%1:%2").arg(e.Id).arg(e.Name);
    // Number 13 comes first because its code 009 sorts before 010; by id the order would be
    // reversed. The ids in the names tell the two namesakes apart.
    QCOMPARE(names, (QStringList{"13:王芳(13)", "10:王芳(10)"}));
}

KORVANE_TEST_MAIN(tst_EmpSaleTotal)

} // namespace tst_EmpSaleTotal_unit
#include "tst_EmpSaleTotal.moc"
