// Card issue and top-up commission of the data-access object: the settings
// lookup with its fall-back to the job, the recorded commissions and their
// dating, the payment lines of top-up bills and the two small lists.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/RunDateTime.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace tst_dm_DAO_CardGain_unit {

namespace {

using TestSql::exec;

// The tests that expect "now" compare with the text 2024-07-15 10:20:30, so this value and those
// rows must change together.
const QDateTime kNow(QDate(2024, 7, 15), QTime(10, 20, 30));

// The row of a query as "a|b|c" (empty values as "-").
QString row(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A statement that fails ends the whole program, so a misspelt column cannot pass for an empty
    // result.
    if (!q.exec())
        qFatal("row: %s (%s)", qPrintable(q.lastError().text()), qPrintable(sql));
    if (!q.next())
        return QStringLiteral("<none>");
    QStringList fields;
    // A null would turn into the same empty text as an empty string, so it is asked for first.
    for (int i = 0; i < q.record().count(); ++i)
        fields << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
    return fields.join('|');
}

// Returns the message of the exception that the call throws, or an empty text if it returns
// normally. A missing exception therefore fails the comparison with the expected message.
QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return QString();
}

} // namespace

// Qt Test finds the slots through the meta-object, which is why the .moc file is included at the
// end of this source.
class tst_dm_DAO_CardGain : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each test function and again around each data row, so
    // no row sees the records of another.
    void init();
    void cleanup();

    void cardTypeGain_data();
    void cardTypeGain();
    void cardTypeGainOfAnotherKind();
    void deleteJobEmployeesCardTypeGain();
    void addCardOperateGainDetail_data();
    void addCardOperateGainDetail();
    void deleteCardOperateGainDetails();
    void topUpPayDetail_data();
    void topUpPayDetail();
    void buyerTypeAndSysUserLists();

private:
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_CardGain::init()
{
    // The clock is fixed before a test can write a record that is dated "now".
    TRunDateTime::SetLocalClock([] { return kNow; });
    m_home = new TestHome;
    // The connection comes from DMSys, so DMSys must exist before dm_DAO is bound to it, and row()
    // reads through the same connection.
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    // Employees 10 and 11 hold job 2, 12 job 3, 13 none.
    exec("insert into Employee (intID, vhrCode, vhrName, intJobID) values (10, '010', 'Ann', 2), (11, '011', "
         "'Bo', 2),"
         " (12, '012', 'Cy', 3), (13, '013', 'Di', null)");
}

void tst_dm_DAO_CardGain::cleanup()
{
    // Objects go in the reverse order of init: the data-access object is still bound to the
    // connection of DMSys and has to go first.
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
    // An empty clock replaces the fixed one, which would otherwise stay in force for whatever runs
    // later in the same process.
    TRunDateTime::SetLocalClock({});
}

void tst_dm_DAO_CardGain::cardTypeGain_data()
{
    QTest::addColumn<int>("employee");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("fixedAmount");

    QTest::newRow("own card issue setting") << 10 << 1 << 1 << 4.0 << "15.00";
    // Employee 10 has a row for card type 1, but both of its top-up columns are null, so rate 6
    // and amount 25 come from the row of job 2.
    QTest::newRow("own top-up values empty: the job's") << 10 << 1 << 2 << 6.0 << "25.00";
    // The own row holds just the fixed amount 8. That is enough to keep the job out: the rate
    // stays 0 and is not filled with the job's 1.
    QTest::newRow("one own value is enough") << 10 << 2 << 2 << 0.0 << "8.00";
    QTest::newRow("no own row: the job's") << 11 << 1 << 1 << 2.0 << "10.00";
    // Job 3 does have a row for card type 1, but its values are null, and nothing is borrowed from
    // job 2.
    QTest::newRow("another job's employee") << 12 << 1 << 2 << 0.0 << "0.00";
    // The settings contain a row whose job is null. It must not match an employee whose own job is
    // null.
    QTest::newRow("an employee without a job") << 13 << 1 << 1 << 0.0 << "0.00";
    // A settings row with 50 in every value exists for employee 99, yet the result is zero because
    // Employee has no such person.
    QTest::newRow("an employee that does not exist") << 99 << 1 << 1 << 0.0 << "0.00";
    QTest::newRow("a card type without settings") << 11 << 5 << 1 << 0.0 << "0.00";
}

void tst_dm_DAO_CardGain::cardTypeGain()
{
    QFETCH(int, employee);
    QFETCH(int, cardType);
    QFETCH(int, kind);
    QFETCH(double, rate);
    QFETCH(QString, fixedAmount);
    // Card issue: decCreateCardGain fixed, decCreateCardGain2 rate; top-up:
    // decSufficientGain rate, decSufficientGain2 fixed.
    exec("insert into Member_CardTypeGainSetting (intCardTypeID, intJobID, intEmployeeID, decCreateCardGain,"
         " decCreateCardGain2, decSufficientGain, decSufficientGain2) values"
         " (1, 2, null, 10, 2, 6, 25),"
         " (1, 2, 10, 15, 4, null, null),"
         " (1, 3, 0, null, null, null, null),"
         " (2, 2, 0, 1, 1, 1, 1),"
         " (2, 2, 10, null, null, null, 8),"
         " (1, null, 99, 50, 50, 50, 50)");
    // Both results start at -1, so a lookup that leaves them untouched fails instead of looking
    // like the expected zero.
    double gotRate = -1;
    Money gotFixed = Money::fromInt(-1);
    dm_DAO->GetEmployeeCardTypeGain(cardType, employee, kind, &gotRate, &gotFixed);
    QCOMPARE(gotRate, rate);
    QCOMPARE(gotFixed.toString(2), fixedAmount);
}

void tst_dm_DAO_CardGain::cardTypeGainOfAnotherKind()
{
    double rate = 0;
    Money fixedAmount;
    // Kind 1 is card issue and kind 2 is top-up. The neighbours 3 and 0 have to raise the error
    // rather than return zeros.
    QCOMPARE(errorOf([&] { dm_DAO->GetEmployeeCardTypeGain(1, 10, 3, &rate, &fixedAmount); }),
             QString("卡操作提成模式出错"));
    QCOMPARE(errorOf([&] { dm_DAO->GetEmployeeCardTypeGain(1, 10, 0, &rate, &fixedAmount); }),
             QString("卡操作提成模式出错"));
}

void tst_dm_DAO_CardGain::deleteJobEmployeesCardTypeGain()
{
    // Rows 2 and 3 must go. Row 3 names no job, so it is found through employee 11, who holds job
    // 2. Row 1 is the job's own setting, row 4 has another card type and row 5 belongs to an
    // employee of job 3.
    exec("insert into Member_CardTypeGainSetting (intID, intCardTypeID, intJobID, intEmployeeID) values"
         " (1, 1, 2, null), (2, 1, 2, 10), (3, 1, null, 11), (4, 2, 2, 10), (5, 1, 3, 12)");
    dm_DAO->DeleteJobEmployeesCardTypeGain(2, 1);
    QCOMPARE(
        row("select group_concat(intID) from (select intID from Member_CardTypeGainSetting order by intID)"),
        QString("1,4,5"));
}

void tst_dm_DAO_CardGain::addCardOperateGainDetail_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("fixedAmount");
    QTest::addColumn<double>("rate");
    // decGainRate|decGainValue|decGainMoney|dtmTime
    QTest::addColumn<QString>("expected");

    // 5 percent of 1000 is 50. The fixed 20 is neither used nor stored, and the date is the bill
    // date of operation 1, not its time on 3 July.
    QTest::newRow("a rate before a fixed amount") << 1 << "1000"
                                                  << "20" << 5.0 << "5|-|50|2024-07-01 00:00:00";
    QTest::newRow("a fixed amount without rate") << 1 << "1000"
                                                 << "20" << 0.0 << "-|20|20|2024-07-01 00:00:00";
    // Without rate and fixed amount a record is still written, with the three commission columns
    // left null.
    QTest::newRow("neither") << 1 << "1000"
                             << "0" << 0.0 << "-|-|-|2024-07-01 00:00:00";
    // 3.3 percent of 33.33 is 1.09989, kept with four decimals as 1.0999. Rounding to cents would
    // give 1.10.
    QTest::newRow("the commission is not rounded to cents")
        << 1 << "33.33"
        << "0" << 3.3 << "3.3|-|1.0999|2024-07-01 00:00:00";
    QTest::newRow("an operation without bill date: its time") << 2 << "100"
                                                              << "5" << 0.0 << "-|5|5|2024-07-02 13:14:15";
    QTest::newRow("no operation: now") << 0 << "100"
                                       << "5" << 0.0 << "-|5|5|2024-07-15 10:20:30";
    QTest::newRow("an operation that does not exist: now") << 9 << "100"
                                                           << "5" << 0.0 << "-|5|5|2024-07-15 10:20:30";
}

void tst_dm_DAO_CardGain::addCardOperateGainDetail()
{
    QFETCH(int, record);
    QFETCH(QString, amount);
    QFETCH(QString, fixedAmount);
    QFETCH(double, rate);
    QFETCH(QString, expected);
    // Operation 1 has a bill date that differs from its time, which shows which one was taken. The
    // bill date of operation 2 is an empty text, not null.
    exec("insert into Card_OperateRecords (intID, intType, dtmTime, dtmBillDate) values"
         " (1, 1, '2024-07-03 09:00:00', '2024-07-01'), (2, 2, '2024-07-02 13:14:15', '')");
    Money a, f;
    QVERIFY(Money::parse(amount, &a));
    QVERIFY(Money::parse(fixedAmount, &f));
    const int id = dm_DAO->AddCardOperateGainDetail(record, 1, a, f, rate, "Gold", "A0001", 7, 10);
    QVERIFY(id > 0);
    QCOMPARE(row("select decGainRate, decGainValue, decGainMoney, dtmTime from Member_CardOperateGainDetails"
                 " where intID=?",
                 {id}),
             expected);
    // The record keeps the operation number it was given, even 0 or 9, which match no operation,
    // and it is valid from the start.
    QCOMPARE(
        row("select intCORID, intGainType, intEmployeeID, intCardID, vhrCardNo, vhrCardTypeName, decAmount,"
            " bitValid from Member_CardOperateGainDetails where intID=?",
            {id}),
        QString("%1|1|10|7|A0001|Gold|%2|1").arg(record).arg(amount));
}

void tst_dm_DAO_CardGain::deleteCardOperateGainDetails()
{
    // Operation 4 gets two records, with that of operation 5 between them, so the deletion has to
    // remove more than one.
    for (int record : {4, 5, 4})
        dm_DAO->AddCardOperateGainDetail(record, 2, Money::fromInt(10), Money::fromInt(1), 0, "Gold", "A1", 1,
                                         10);
    dm_DAO->DeleteCardOperateGainDetails(4);
    QCOMPARE(row("select group_concat(intCORID) from Member_CardOperateGainDetails"), QString("5"));
}

void tst_dm_DAO_CardGain::topUpPayDetail_data()
{
    QTest::addColumn<int>("payMode");
    QTest::addColumn<int>("cardDetail");
    QTest::addColumn<int>("posOperation");
    // intPosOperateID|intCardDetailID
    QTest::addColumn<QString>("expected");

    // Pay mode 6 is the bank card. For it the terminal operation 9 is stored, while cash with the
    // same argument stores null.
    QTest::newRow("bank card with a terminal operation") << 6 << 12 << 9 << "9|12";
    QTest::newRow("bank card without terminal operation") << 6 << 12 << 0 << "-|12";
    QTest::newRow("cash ignores a terminal operation") << 1 << 12 << 9 << "-|12";
    // A 0 for either reference is stored as null, not as the number 0.
    QTest::newRow("no ledger movement") << 1 << 0 << 0 << "-|-";
}

void tst_dm_DAO_CardGain::topUpPayDetail()
{
    QFETCH(int, payMode);
    QFETCH(int, cardDetail);
    QFETCH(int, posOperation);
    QFETCH(QString, expected);
    // The raw value counts ten-thousandths: 1234500 is 123.45.
    const int id =
        dm_DAO->AddTopUpPayDetail(31, payMode, Money::fromRaw(1234500), 4, cardDetail, posOperation);
    QCOMPARE(row("select intPosOperateID, intCardDetailID from Sale_BillPayDetails where intID=?", {id}),
             expected);
    QCOMPARE(row("select intType, intBillID, intPayMode, decPayMoney, intExtraID, dtmPayTime from "
                 "Sale_BillPayDetails"
                 " where intID=?",
                 {id}),
             QString("2|31|%1|123.45|4|2024-07-15 10:20:30").arg(payMode));
    const QString guid = row("select vhrGUID from Sale_BillPayDetails where intID=?", {id});
    // The identifier must be exactly 16 upper-case hexadecimal digits. The "-" that row() gives
    // for null fails the pattern too.
    QVERIFY2(QRegularExpression("^[0-9A-F]{16}$").match(guid).hasMatch(), qPrintable(guid));
}

void tst_dm_DAO_CardGain::buyerTypeAndSysUserLists()
{
    TPickList buyers;
    Tdm_DAO::FillBuyerTypeList(buyers);
    // The second call shows that the list is added to and not cleared, so a caller who refills a
    // list has to empty it first.
    Tdm_DAO::FillBuyerTypeList(buyers);
    QCOMPARE(buyers.texts(), (QStringList{"散客女", "散客男", "会员卡", "无卡顾客", "散客女", "散客男",
                                          "会员卡", "无卡顾客"}));
    QCOMPARE(buyers.ids(), (QList<int>{1, 2, 3, 4, 1, 2, 3, 4}));

    // Users already in the table would show up in the list, so it is emptied before the three
    // known ones go in.
    exec("delete from BasicData_SysUser");
    // Codes and ids run in opposite directions, so the expected order, 512 before 511, proves
    // sorting by code. The stopped user 513 is left out.
    exec("insert into BasicData_SysUser (intID, vhrCode, vhrName, bitIsStoped) values"
         " (511, '02', 'Admin', 0), (512, '01', 'Cashier', 0), (513, '03', 'Gone', 1)");
    TPickList users;
    // An entry the caller put in beforehand stays in front of the users.
    users.append("(none)", 0);
    dm_DAO->FillSysUserList(users);
    QCOMPARE(users.texts(), (QStringList{"(none)", "01:Cashier", "02:Admin"}));
    QCOMPARE(users.ids(), (QList<int>{0, 512, 511}));
}

KORVANE_TEST_MAIN(tst_dm_DAO_CardGain)

} // namespace tst_dm_DAO_CardGain_unit
#include "tst_dm_DAO_CardGain.moc"
