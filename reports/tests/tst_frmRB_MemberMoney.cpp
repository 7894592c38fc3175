// The in-store income and expense reports, the member money reports and the
// card list: conditions, signs, sources, footers, and the two report menus.
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "members/MemoryTable.h"
#include "reports/MemberMoneyReports.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/ReportsWindows.h"
#include "reports/ui/frmRB_MemberMoney.h"
#include "reports/ui/frmReportListBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_frmRB_MemberMoney_unit {

namespace {

// Runs one insert and returns the id SQLite gave the new row. last_insert_rowid() belongs to the
// connection and reports its latest insert, so nothing may be inserted between the two calls;
// after an insert of several rows it gives the id of the last one.
int memberMoneyRow(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

void memberMoneyShot(QWidget* w, const QString& name)
{
    // Pictures are written only when the environment names a folder; in an ordinary run this does
    // nothing. An equal name overwrites the earlier picture.
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The date as the seeded rows store it. It has a fixed width, so a time can be appended, as in
// today() + " 09:00:00", and the texts still sort in time order.
QString today()
{
    return QDate::currentDate().toString("yyyy-MM-dd");
}

// Adds a bill without entries and returns its id for expenseEntry. An empty QVariant is bound as
// NULL, so by default a bill is neither deleted nor voided, and passing QVariant() as audit leaves
// it unaudited.
int expenseBill(const QString& code, int type, const QVariant& audit, int deleted = 0,
                const QVariant& voided = {})
{
    return memberMoneyRow(
        "insert into Expense_Bill (vhrBillCode, dtmBillDate, intBillType, dtmAuditTime, intIsDel,"
        " dtmBackOutTime, vhrDoMan) values (?, ?, ?, ?, ?, ?, '小王')",
        {code, today(), type, audit, deleted, voided});
}

// The amount is stored positive whatever the bill's type. The sign the reports show comes from
// intBillType: 30 on a bill of type 1 is shown as -30, 100 on a bill of type 2 as 100.
void expenseEntry(int bill, const QString& item, double money)
{
    memberMoneyRow("insert into Expense_BillEntry (intBillID, vhrItemName, decPayMoney) values (?, ?, ?)",
                   {bill, item, money});
}

// Collects one field from the rows the model holds at this moment. A list that is read as it is
// scrolled gives only its rows so far, so scroll to the end first when the whole column matters.
// The edit role gives the value itself, not the formatted cell text.
QVariantList column(const QAbstractItemModel* model, const QString& field)
{
    QVariantList values;
    const int c = DataSetFields::fieldIndex(model, field);
    for (int r = 0; r < model->rowCount(); ++r)
        values << model->index(r, c).data(Qt::EditRole);
    return values;
}

// Scrolls the grid to its end until the list holds all its rows: false when
// a scroll read nothing more or the list holds more.
bool scrollToTheEnd(QTableView* grid, QAbstractItemModel* rows, int all)
{
    while (rows->rowCount() < all) {
        // The count before the scroll is the measure of progress: a pass that adds no row ends the
        // loop with false instead of turning forever.
        const int before = rows->rowCount();
        grid->scrollToBottom();
        // Lets the view handle its pending layout and scroll events, which is where a view asks
        // its model for more rows.
        QCoreApplication::processEvents();
        // A grid already standing at its end gets no scroll change and so asks for nothing; the
        // model is then asked directly.
        if (rows->rowCount() == before && rows->canFetchMore(QModelIndex()))
            rows->fetchMore(QModelIndex());
        if (rows->rowCount() == before)
            return false;
    }
    // Reaching the number is not enough: a batch may overshoot it, or more rows may be waiting
    // behind it.
    return rows->rowCount() == all && !rows->canFetchMore(QModelIndex());
}

} // namespace

// Qt Test runs each private slot as a test, calls init and cleanup around every one of them and
// around every data row, and takes the rows of a test from the slot of the same name ending in
// _data. Every row therefore starts from an empty set of bills and cards and must seed what it
// needs.
class tst_frmRB_MemberMoney : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void expenseDetailSignsAndFilters_data();
    void expenseDetailSignsAndFilters();
    void expenseSummaryAndDateCheck();
    void moneyInOutSources_data();
    void moneyInOutSources();
    void moneyInOutReadsLongListsAsScrolled();
    void historyRowsAndConditions();
    void historyReadsLongListsAsScrolled();
    void footerStatementsMatchTheRows_data();
    void footerStatementsMatchTheRows();
    void cardListOncePerCard();
    void cardListReadAsScrolled();
    void menusOpenTheirReports();
    void menusThroughDispatcher();

private:
    // Kept out of the slots section, or Qt Test would run it as a test of its own.
    void seedMoney();
    std::unique_ptr<TestHome> m_home;
    // Collects the texts of the message boxes. Tests compare the whole list, so an unexpected
    // message fails them as surely as a missing one.
    std::unique_ptr<ScriptedMessenger> m_boxes;
};

// The test home and the messenger are set up before the two global data modules are created, and
// cleanup takes all four down in the reverse order. Keep the two methods mirrored when something
// is added.
void tst_frmRB_MemberMoney::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
}

// Runs after a failed test too. The report windows are local variables of the tests, so they are
// already gone when the data modules they use are deleted. The globals are set to null so that no
// pointer to a deleted module is carried into the next test.
void tst_frmRB_MemberMoney::cleanup()
{
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

// The audit column is an index into C_Audit: 2 shows audited and unaudited bills alike, 1 the
// audited ones only. An empty item sets no item condition. In the first row the sum is -30 + 100 -
// 10 = 60, and E2 adds a row but no money.
void tst_frmRB_MemberMoney::expenseDetailSignsAndFilters_data()
{
    QTest::addColumn<int>("audit");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("typeChecked");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("sum");

    // E1 expense 30 (audited), I1 income 100, X1 type 7 counts as expense, E2
    // has no entries; deleted and voided bills never show.
    QTest::newRow("all") << 2 << QString() << false << QStringList{"E1", "I1", "X1", "E2"} << "¥60.00";
    QTest::newRow("audited") << 1 << QString() << false << QStringList{"E1"} << "-¥30.00";
    // The apostrophe would end a quoted SQL text early, so this row fails if the typed item is
    // pasted into the statement as it stands.
    QTest::newRow("item with quote") << 2 << QString("O'Brien 房租") << false << QStringList{"I1"}
                                     << "¥100.00";
    // X1 lowers the sum like an expense but is not of type 1, so choosing 支出 drops it: E1 and E2
    // remain, with -30 in all.
    QTest::newRow("type box selects expense")
        << 2 << QString() << true << QStringList{"E1", "E2"} << "-¥30.00";
}

void tst_frmRB_MemberMoney::expenseDetailSignsAndFilters()
{
    QFETCH(int, audit);
    QFETCH(QString, item);
    QFETCH(bool, typeChecked);
    QFETCH(QStringList, codes);
    QFETCH(QString, sum);
    // Everything is seeded before the report is created, because the item list is checked before
    // any search is made.
    expenseEntry(expenseBill("E1", 1, today() + " 09:00:00"), "水电", 30);
    expenseEntry(expenseBill("I1", 2, QVariant()), "O'Brien 房租", 100);
    expenseEntry(expenseBill("X1", 7, QVariant()), "杂项", 10);
    expenseBill("E2", 1, QVariant());
    // The deleted and the voided bill carry amounts that would stand out in the sum of 60: letting
    // D1 in would give -440, letting V1 in 760.
    expenseEntry(expenseBill("D1", 1, QVariant(), 1), "水电", 500);
    expenseEntry(expenseBill("V1", 2, QVariant(), 0, today()), "水电", 700);

    TfrmRB_ExpenseEntry report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.C_Audit->currentText(), QStringLiteral("全部"));
    // Five entries were seeded under three different names, 水电 in three of them; each name is
    // offered once.
    QCOMPARE(report.C_Item->count(), 3);
    report.C_Audit->setCurrentIndex(audit);
    // Puts the text into the edit field as a user would type it, without choosing an entry of the
    // list.
    report.C_Item->setEditText(item);
    if (typeChecked) {
        // Ticking the box is enough: 支出 is already the current type, so no choice follows.
        report.chk_BillType->click();
        QCOMPARE(report.C_BillType->currentText(), QStringLiteral("支出"));
    }
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList());
    QStringList shown;
    for (const QVariant& v : column(report.ReportQuery(), "vhrBillCode"))
        shown << v.toString();
    // Both lists are sorted because this test is about which bills appear, not about their order.
    shown.sort();
    codes.sort();
    QCOMPARE(shown, codes);
    QCOMPARE(report.Footer()->Text("decPayMoney"), sum);
    // No seeded bill has more than one entry, so the number of rows equals the number of bills, E2
    // with its empty entry included.
    QCOMPARE(report.Footer()->Text("dtmBillDate"), QStringLiteral("记录数:%1").arg(codes.size()));
    if (!item.isEmpty())
        QVERIFY(report.ConditionLine().endsWith(" 收、支项目:" + item));
    if (typeChecked) {
        QVERIFY(report.ConditionLine().endsWith(" 单据类型:支出"));
        // The column is read again because shown has been sorted and its positions no longer match
        // the rows of the grid.
        const int row = column(report.ReportQuery(), "vhrBillCode").indexOf("E1");
        const int c = DataSetFields::fieldIndex(report.ReportQuery(), "intBillType");
        // The model holds the number 1 here; ReportCellText gives what the grid shows for it.
        QCOMPARE(ReportCellText(report.Grid(), report.ReportQuery()->index(row, c)), QStringLiteral("支出"));
    }
    // All data rows would write the same picture name, so only one of them takes it.
    if (QByteArray(QTest::currentDataTag()) == "all")
        memberMoneyShot(&report, "frmRB_ExpenseEntry");
}

// The summary adds up entries per item over all bills, with income positive and expense negative:
// 水电 is 100 - 30 = 70 and 房租 is 20, which makes the footer 90. The bill without entries forms a
// group of its own.
void tst_frmRB_MemberMoney::expenseSummaryAndDateCheck()
{
    expenseEntry(expenseBill("E1", 1, QVariant()), "水电", 30);
    const int i1 = expenseBill("I1", 2, QVariant());
    expenseEntry(i1, "水电", 100);
    expenseEntry(i1, "房租", 20);
    expenseBill("E2", 1, QVariant());

    TfrmRB_ExpenseItemTotal report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.FindButton()->click();
    QSqlQueryModel* q = report.ReportQuery();
    QCOMPARE(q->rowCount(), 3); // 水电, 房租 and the bill without entries
    QMap<QString, double> sums;
    for (int r = 0; r < q->rowCount(); ++r)
        sums.insert(q->record(r).value("vhrItemName").toString(), q->record(r).value("PayMoney").toDouble());
    QCOMPARE(sums.value("水电"), 70.0);
    QCOMPARE(sums.value("房租"), 20.0);
    // The group of E2 has no item name; a null name turns into an empty string and lands under
    // that key.
    QVERIFY(sums.contains(QString()));
    QCOMPARE(report.Footer()->Text("vhrItemName"), QStringLiteral("合计 记录数:3"));
    QCOMPARE(report.Footer()->Text("PayMoney"), QStringLiteral("¥90.00"));
    memberMoneyShot(&report, "frmRB_ExpenseItemTotal");

    // An empty date: the message, and the last result stays.
    report.C_BillDate_B->setDate(report.C_BillDate_B->minimumDate());
    // The date edit stands at its minimum date, which the report treats as no date entered.
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList{"请输入单据日期"});
    // Still the model fetched before the refused search: its three rows show that the dates are
    // checked before the query is run again.
    QCOMPARE(q->rowCount(), 3);
}

// Seeds two kinds of card that keep their money in different places. C001 is a money card whose
// deposits and withdrawals are ledger rows; P002 is a package card whose money moves through
// SaveMoneyBill and Card_WithdrawalRecords. Several rows are there only to be left out, with
// amounts such as 999 that would spoil a total. Changing an amount here changes the expected
// figures in most of the tests below.
void tst_frmRB_MemberMoney::seedMoney()
{
    const QString now = today() + " 10:00:00";
    TestSql::exec(
        "insert into Member_CardType (intID, vhrCode, vhrName, intShowNO) values (1, '01', '金卡', 1),"
        " (2, '02', '疗程卡', 2), (3, '03', '停用卡', 3)");
    // One card type is stopped, so that the type list of the card report has something to leave
    // out.
    TestSql::exec("update Member_CardType set intIsStop = 1 where intID = 3");
    TestSql::exec(
        "insert into Member_Info (intID, vhrCode, vhrName) values (1, 'M1', '张三'), (2, 'M2', '李四')");
    // The password and the key are filled in so that cardListOncePerCard can check that neither
    // column reaches the report.
    TestSql::exec("insert into Member_CardInfo (intID, intCardTypeID, vhrCardNO, intMemberID, intSaleType,"
                  " dtmCreateTime, vhrPassWord, vhrSafeKey, intTime) values"
                  " (1, 1, 'C001', 1, 1, ?, 'secret', 'key', 0), (2, 2, 'P002', 2, 3, ?, 'secret', 'key', 5)",
                  {now, now});
    // The money card's account with two ledger deposits and a withdrawal,
    // and a second account of the same card.
    TestSql::exec("insert into Member_Account (intID, intType, intMemberCardID) values (1, 1, 1), (2, 3, 1),"
                  " (3, 4, 2), (4, 5, 2)");
    // The package card's balance is the sum of these two surpluses, 300 + 40 = 340. The money card
    // gets no surplus here, so its balance of 420 can only come from its ledger, 500 - 80.
    TestSql::exec("update Member_Account set decFundSurplus = 300 where intID = 3");
    TestSql::exec("update Member_Account set decFundSurplus = 40 where intID = 4");
    // Ties the package card to its accounts 3 and 4, under categories 1 and 3.
    TestSql::exec(
        "insert into Card_AccountSet (intCardID, intAccountCate, intAccountID) values (2, 1, 3), (2, 3, 4)");
    // Ledger amounts are stored positive and intProperty carries the sign. Two values are there to
    // be ignored: the fund amount 999 of the withdrawal W1, which the report must show as -80, and
    // the whole row PT, which belongs to account 2.
    TestSql::exec("insert into Member_AccountDetail (intID, intAccountID, intDataType, vhrOPKey, intProperty,"
                  " decAccountMoney, decFundMoney, dtmOPDateTime, vhrOPMan) values"
                  " (1, 1, 1, 'D1', 1, 500, 450, ?, '前台'), (2, 1, 2, 'W1', -1, 80, 999, ?, '前台'),"
                  " (3, 2, 1, 'PT', 1, 999, 999, ?, '前台')",
                  {today() + " 09:00:00", today() + " 11:00:00", now});
    // The deposit paid with two cash lines and one bank line.
    TestSql::exec("insert into Sale_BillPayDetails (intType, intExtraID, intPayMode, decPayMoney) values"
                  " (2, 1, 1, 300), (2, 1, 1, 100), (2, 1, 6, 50)");
    // S1 belongs to the package card and is listed. S2 is a deposit bill of the money card, whose
    // deposits are read from the ledger, so it must not appear.
    TestSql::exec(
        "insert into SaveMoneyBill (intID, vhrCode, dtmCreateTime, vhrMemberCardNO, vhrMemberCardType,"
        " vhrMemberName, decAccountMoney, decFUNDMoney, intSaleType, vhrCreateMan) values"
        " (1, 'S1', ?, 'P002', '疗程卡', '李四', 340, 300, 3, '前台'),"
        " (2, 'S2', ?, 'C001', '金卡', '张三', 1, 1, 1, '前台')",
        {today() + " 12:00:00", now});
    TestSql::exec(
        "insert into Card_WithdrawalRecords (vhrBillCode, intCardID, decMoney, dtmTime, vhrCardNO,"
        " vhrCardType, vhrMemberName, intSaleType) values ('W2', 2, 25, ?, 'P002', '疗程卡', '李四', 3)",
        {today() + " 13:00:00"});
}

// The totals follow from seedMoney. Deposits are 500 + 340 = 840, with funds 450 + 300 = 750;
// withdrawals are 80 + 25 = 105 in both columns; all together give 735 and 645. For P002 alone
// they are 340 - 25 = 315 and 300 - 25 = 275.
void tst_frmRB_MemberMoney::moneyInOutSources_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("cardNO");
    QTest::addColumn<QStringList>("bills");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("fundTotal");

    QTest::newRow("deposits") << 0 << QString() << QStringList{"D1", "S1"} << "¥840.00"
                              << "¥750.00";
    QTest::newRow("withdrawals") << 1 << QString() << QStringList{"W1", "W2"} << "-¥105.00"
                                 << "-¥105.00";
    QTest::newRow("all") << 2 << QString() << QStringList{"D1", "W1", "S1", "W2"} << "¥735.00"
                         << "¥645.00";
    // No card has this number, so the list is empty without a message, and the footers show zero
    // instead of staying blank.
    QTest::newRow("card with quote") << 2 << QString("P'002") << QStringList{} << "¥0.00"
                                     << "¥0.00";
    QTest::newRow("package card") << 2 << QString("P002") << QStringList{"S1", "W2"} << "¥315.00"
                                  << "¥275.00";
}

void tst_frmRB_MemberMoney::moneyInOutSources()
{
    QFETCH(int, kind);
    QFETCH(QString, cardNO);
    QFETCH(QStringList, bills);
    QFETCH(QString, total);
    QFETCH(QString, fundTotal);
    seedMoney();
    TfrmRB_MemberMoneyInOut report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    (kind == 0 ? report.rbSave : kind == 1 ? report.rbWithdraw : report.rbAll)->setChecked(true);
    // An empty card number sets no condition, so the rows without one list both cards.
    report.C_CardNO->setText(cardNO);
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList());
    QStringList shown;
    for (const QVariant& v : column(report.Result(), "BillCode"))
        shown << v.toString();
    QCOMPARE(shown, bills); // ledger rows, then deposit bills, then withdrawals
    QCOMPARE(report.Footer()->Text("TotalMoney"), total);
    QCOMPARE(report.Footer()->Text("TotalFundMoney"), fundTotal);
    // The position is -1 when the data row leaves D1 out, and its cells are then not checked; W1
    // is handled the same way below.
    const int d1 = shown.indexOf("D1");
    if (d1 >= 0) {
        // D1 was paid with cash lines of 300 and 100, and the cell is expected to hold 300: the
        // lines of one pay mode are not added up here.
        QCOMPARE(MemoryTable::Value(report.Result(), d1, "SaveMoney_Cash").toDouble(), 300.0);
        QCOMPARE(MemoryTable::Value(report.Result(), d1, "SaveMoney_Bank").toDouble(), 50.0);
        // A pay mode without a line leaves its cell null, which is not the same as 0.
        QVERIFY(MemoryTable::Value(report.Result(), d1, "SaveMoney_Free").isNull());
    }
    const int w1 = shown.indexOf("W1");
    // The ledger row has 999 as its fund amount; the report uses the withdrawn 80 for both totals.
    if (w1 >= 0)
        QCOMPARE(MemoryTable::Value(report.Result(), w1, "TotalFundMoney").toDouble(), -80.0);
    // The condition line gains a part when a card number is given, so this exact text holds for
    // one data row only.
    if (kind == 2 && cardNO.isEmpty()) {
        QCOMPARE(report.ConditionLine(), " 类型:全部 日期:从" + today() + " 到 " + today());
        memberMoneyShot(&report, "frmRB_MemberMoneyInOut");
    }
}

void tst_frmRB_MemberMoney::moneyInOutReadsLongListsAsScrolled()
{
    // The list will hold D1 and W1, the 1,000 new ledger rows, then S1 and W2: 1,004 rows.
    seedMoney();
    // 1,000 more deposits of 1.25 on the money card, after the others.
    TestSql::exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000)"
        " insert into Member_AccountDetail (intID, intAccountID, intDataType, vhrOPKey, intProperty,"
        " decAccountMoney, decFundMoney, dtmOPDateTime, vhrOPMan)"
        " select 100 + i, 1, 1, 'L' || i, 1, 1.25, 1, ?, '前台' from n",
        {today() + " 14:00:00"});
    TfrmRB_MemberMoneyInOut report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.rbAll->setChecked(true);
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList());
    QAbstractItemModel* rows = report.Result();
    // The first rows only, and the footers of all 1,004.
    QVERIFY(rows->rowCount() > 0);
    QVERIFY(rows->rowCount() < 1004);
    QCOMPARE(report.Footer()->Text("Time"), QStringLiteral("记录数:1004"));
    // Deposits add up to 500 + 1,000 × 1.25 + 340 = 2,090. Taking off the withdrawals of 80 + 25
    // leaves 1,985 for the total. The new deposits have no payment lines, so cash stays at 300.
    QCOMPARE(report.Footer()->Text("SaveAccountMoney"), QStringLiteral("¥2,090.00"));
    QCOMPARE(report.Footer()->Text("TotalMoney"), QStringLiteral("¥1,985.00"));
    QCOMPARE(report.Footer()->Text("SaveMoney_Cash"), QStringLiteral("¥300.00"));
    QCOMPARE(report.Footer()->Text("Withdrawal"), QStringLiteral("¥105.00"));
    // Scrolling to the end reads the rest, in the order of the sources.
    QVERIFY(scrollToTheEnd(report.Grid(), rows, 1004));
    // Row Li stands at position i + 1, behind D1 and W1, which puts L1000 at 1001. The new
    // deposits are of 14:00 and still come before S1 of 12:00: this list is ordered by source
    // first, not by time.
    const QVariantList codes = column(rows, "BillCode");
    QCOMPARE(codes.value(0).toString(), QStringLiteral("D1"));
    QCOMPARE(codes.value(1).toString(), QStringLiteral("W1"));
    QCOMPARE(codes.value(2).toString(), QStringLiteral("L1"));
    QCOMPARE(codes.value(1001).toString(), QStringLiteral("L1000"));
    QCOMPARE(codes.value(1002).toString(), QStringLiteral("S1"));
    QCOMPARE(codes.value(1003).toString(), QStringLiteral("W2"));
    memberMoneyShot(&report, "frmRB_MemberMoneyInOut_scrolled");

    // A new search starts again from the first rows.
    report.rbWithdraw->setChecked(true);
    // The previous list was read to its end; the two rows and the new footer show that neither its
    // rows nor its totals are carried over.
    report.FindButton()->click();
    QCOMPARE(column(report.Result(), "BillCode"), (QVariantList{"W1", "W2"}));
    QCOMPARE(report.Footer()->Text("Time"), QStringLiteral("记录数:2"));
}

// The history joins bills, ledger, deposit bills and withdrawals into one list by time. Besides
// B1, three bills are seeded that each break one rule: B2 is voided, B3 is not settled and B4 has
// a buyer type other than 3.
void tst_frmRB_MemberMoney::historyRowsAndConditions()
{
    seedMoney();
    const int sale = memberMoneyRow(
        "insert into Sale_Bill (vhrBillCode, dtmFillDate, intIsAccount, intBackOut, intBuyerType, intBuyerID,"
        " vhrBuyerCardCode, vhrBuyerName) values ('B1', ?, 1, 0, 3, 1, 'C001', '张三')",
        {today() + " 08:00:00"});
    memberMoneyRow("insert into Sale_BillEntry (intBillID, vhrItemName, decAmount, decDiscountTotal,"
                   " vhrEmployeeName) values (?, '洗剪吹', 1, 60, '小李')",
                   {sale});
    const int voided =
        memberMoneyRow("insert into Sale_Bill (vhrBillCode, dtmFillDate, intIsAccount, intBackOut,"
                       " intBuyerType, vhrBuyerCardCode) values ('B2', ?, 1, 1, 3, 'C001')",
                       {today()});
    memberMoneyRow("insert into Sale_BillEntry (intBillID, vhrItemName) values (?, 'x')", {voided});
    memberMoneyRow("insert into Sale_Bill (vhrBillCode, dtmFillDate, intIsAccount, intBackOut, intBuyerType)"
                   " values ('B3', ?, 0, 0, 3)",
                   {today()});
    memberMoneyRow("insert into Sale_Bill (vhrBillCode, dtmFillDate, intIsAccount, intBackOut, intBuyerType)"
                   " values ('B4', ?, 1, 0, 1)",
                   {today()});

    TfrmRB_MemberHistory report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    // The box starts ticked, so this click unticks it. The date edits are then disabled and no
    // date condition is left.
    report.chkDate->click();
    QVERIFY(!report.C_Date_B->isEnabled());
    report.FindButton()->click();
    QCOMPARE(report.ConditionLine(), QStringLiteral("全部"));
    QStringList shown;
    for (const QVariant& v : column(report.Result(), "BillCode"))
        shown << v.toString();
    // In time order; voided, unsettled and non-member bills, the points
    // account's ledger and the money card's deposit bill are left out.
    QCOMPARE(shown, (QStringList{"B1", "D1", "W1", "S1", "W2"}));
    QCOMPARE(MemoryTable::Value(report.Result(), 0, "CardType").toString(),
             QString()); // no type name on the card
    // Row 0 is the sale B1, which moves no deposit or withdrawal money. Its cells must hold a real
    // 0; the null check is needed because a null value also converts to 0.0.
    for (const char* field : {"SaveAccountMoney", "SaveFUNDMoney", "WithdrawalMoney"}) {
        const QVariant v = MemoryTable::Value(report.Result(), 0, field);
        QVERIFY2(!v.isNull() && v.toDouble() == 0.0, field);
    }
    QStringList times;
    for (const QVariant& v : column(report.Result(), "Time"))
        times << v.toString();
    // A list equal to its own sorted copy was already in ascending order.
    QStringList sorted = times;
    sorted.sort();
    QCOMPARE(times, sorted);
    QCOMPARE(report.Footer()->Text("CardNO"), QStringLiteral("记录数:%1").arg(shown.size()));
    memberMoneyShot(&report, "frmRB_MemberHistory");

    // A card number narrows every source; an empty date with the box ticked
    // is refused.
    report.C_CardNO->setText("P002");
    report.FindButton()->click();
    shown.clear();
    for (const QVariant& v : column(report.Result(), "BillCode"))
        shown << v.toString();
    QCOMPARE(shown, (QStringList{"S1", "W2"}));
    QCOMPARE(report.ConditionLine(), QStringLiteral(" 卡号:P002"));
    // The second click ticks the box again, so the dates count once more and the missing end date
    // is noticed.
    report.chkDate->click();
    report.C_Date_E->setDate(report.C_Date_E->minimumDate());
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList{"请输入日期"});
    // The two rows of the search for P002 are still there: a refused search leaves the last result
    // in place.
    QCOMPARE(report.Result()->rowCount(), 2);
}

// The list has 1,000 bill lines, the ledger rows D1, W9, D9 and W1, then S1 and W2, which makes
// 1,006 rows.
void tst_frmRB_MemberMoney::historyReadsLongListsAsScrolled()
{
    seedMoney();
    // A member's bill of 1,000 lines at the time of the deposit D1, and a
    // withdrawal and a deposit of the ledger at that time too, written after
    // it: rows of one time come in the order of the sources, the ledger's in
    // the order written whatever their type, a bill's lines in theirs.
    const QString nine = today() + " 09:00:00";
    const int sale = memberMoneyRow(
        "insert into Sale_Bill (vhrBillCode, dtmFillDate, intIsAccount, intBackOut, intBuyerType, intBuyerID,"
        " vhrBuyerCardCode, vhrBuyerName) values ('B1', ?, 1, 0, 3, 1, 'C001', '张三')",
        {nine});
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000)"
                  " insert into Sale_BillEntry (intBillID, vhrItemName, decAmount, decDiscountTotal)"
                  " select ?, 'L' || i, 1, 2.5 from n",
                  {sale});
    // The ids 50 and 60 put the withdrawal before the deposit, so a list that grouped the ledger
    // by type would swap them. W1 has the lower id 2 but the later time 11:00, and so comes after
    // both.
    TestSql::exec("insert into Member_AccountDetail (intID, intAccountID, intDataType, vhrOPKey, intProperty,"
                  " decAccountMoney, decFundMoney, dtmOPDateTime, vhrOPMan) values"
                  " (50, 1, 2, 'W9', -1, 12, 0, ?, '前台'), (60, 1, 1, 'D9', 1, 7.5, 7, ?, '前台')",
                  {nine, nine});

    TfrmRB_MemberHistory report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.FindButton()->click();
    QCOMPARE(m_boxes->messages, QStringList());
    QAbstractItemModel* rows = report.Result();
    // The first rows only, and the footers of all 1,006.
    QVERIFY(rows->rowCount() > 0);
    QVERIFY(rows->rowCount() < 1006);
    QCOMPARE(report.Footer()->Text("CardNO"), QStringLiteral("记录数:1006"));
    QCOMPARE(report.Footer()->Text("Amount"), QStringLiteral("1,000"));
    QCOMPARE(report.Footer()->Text("DiscountTotal"), QStringLiteral("¥2,500.00"));
    // Deposits are 500 + 7.5 + 340 = 847.50, with funds 450 + 7 + 300 = 757. Withdrawals are 12 +
    // 80 + 25 = 117, counted as positive amounts in this list.
    QCOMPARE(report.Footer()->Text("SaveAccountMoney"), QStringLiteral("¥847.50"));
    QCOMPARE(report.Footer()->Text("SaveFUNDMoney"), QStringLiteral("¥757.00"));
    QCOMPARE(report.Footer()->Text("WithdrawalMoney"), QStringLiteral("¥117.00"));
    // Scrolling to the end reads the rest.
    QVERIFY(scrollToTheEnd(report.Grid(), rows, 1006));
    const QVariantList codes = column(rows, "BillCode");
    const QVariantList items = column(rows, "ItemName");
    QCOMPARE(codes.count(QStringLiteral("B1")), 1000);
    QCOMPARE(items.value(0).toString(), QStringLiteral("L1"));
    QCOMPARE(items.value(999).toString(), QStringLiteral("L1000"));
    // Position 999 is the last line of B1, so this slice checks the step from the bill to the
    // ledger rows of the same time as well as the later rows.
    QCOMPARE(codes.mid(999), (QVariantList{"B1", "D1", "W9", "D9", "W1", "S1", "W2"}));
    // Rows 0 to 999 are B1 and row 1000 is D1, so row 1001 is W9 with its 12.
    QCOMPARE(MemoryTable::Value(rows, 1001, "WithdrawalMoney").toDouble(), 12.0);
    memberMoneyShot(&report, "frmRB_MemberHistory_scrolled");

    // A card number starts again from the first rows of that card.
    report.C_CardNO->setText("P002");
    report.FindButton()->click();
    QCOMPARE(column(report.Result(), "BillCode"), (QVariantList{"S1", "W2"}));
    QCOMPARE(report.Footer()->Text("CardNO"), QStringLiteral("记录数:2"));
    QCOMPARE(report.Footer()->Text("WithdrawalMoney"), QStringLiteral("¥25.00"));
    // P002 has no sale lines, and an empty sum is shown as 0, not left blank.
    QCOMPARE(report.Footer()->Text("Amount"), QStringLiteral("0"));
}

// The kind is used by the money list only; the history rows carry a 2 that is never applied.
// Undated rows also take in yesterday's S0 and D0, which today's dates leave out.
void tst_frmRB_MemberMoney::footerStatementsMatchTheRows_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("cardNO");
    QTest::addColumn<bool>("dated");

    QTest::newRow("money: deposits") << false << 0 << QString() << true;
    QTest::newRow("money: withdrawals") << false << 1 << QString() << true;
    QTest::newRow("money: all, undated") << false << 2 << QString() << false;
    QTest::newRow("money: ledger card") << false << 2 << QString("C001") << true;
    QTest::newRow("money: package card") << false << 2 << QString("P002") << true;
    QTest::newRow("history: all") << true << 2 << QString() << true;
    QTest::newRow("history: undated") << true << 2 << QString() << false;
    QTest::newRow("history: ledger card") << true << 2 << QString("C001") << true;
    QTest::newRow("history: package card") << true << 2 << QString("P002") << false;
}

// The footers of a long list come from one statement over its sources: it
// must give what the list's own rows add up to.
void tst_frmRB_MemberMoney::footerStatementsMatchTheRows()
{
    QFETCH(bool, history);
    QFETCH(int, kind);
    QFETCH(QString, cardNO);
    QFETCH(bool, dated);
    seedMoney();
    const int sale = memberMoneyRow(
        "insert into Sale_Bill (vhrBillCode, dtmFillDate, intIsAccount, intBackOut, intBuyerType, intBuyerID,"
        " vhrBuyerCardCode, vhrBuyerName) values ('B1', ?, 1, 0, 3, 1, 'C001', '张三')",
        {today() + " 08:00:00"});
    // The odd fractions are deliberate: 60.125 + 30 = 90.125 and 66.6666 need more than two
    // decimals, so a total rounded to cents on one side only would differ.
    TestSql::exec("insert into Sale_BillEntry (intBillID, vhrItemName, decAmount, decDiscountTotal) values"
                  " (?, 'a', 1.5, 60.125), (?, 'b', 2, 30)",
                  {sale, sale});
    // A bill without lines, and a deposit bill and a ledger deposit of
    // yesterday.
    memberMoneyRow("insert into Sale_Bill (vhrBillCode, dtmFillDate, intIsAccount, intBackOut, intBuyerType,"
                   " vhrBuyerCardCode) values ('B2', ?, 1, 0, 3, 'P002')",
                   {today() + " 08:30:00"});
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd") + " 10:00:00";
    TestSql::exec("insert into SaveMoneyBill (vhrCode, dtmCreateTime, vhrMemberCardNO, decAccountMoney,"
                  " decFUNDMoney, intSaleType) values ('S0', ?, 'P002', 70, 66.6666, 3)",
                  {yesterday});
    // last_insert_rowid() must still be the id of S0, so this has to follow its insert directly.
    // The payment of a deposit bill is linked through intBillID, while the ledger deposit in
    // seedMoney is linked through intExtraID.
    TestSql::exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney) values"
                  " (2, last_insert_rowid(), 10, 66.6666)");
    TestSql::exec("insert into Member_AccountDetail (intAccountID, intDataType, vhrOPKey, intProperty,"
                  " decAccountMoney, decFundMoney, dtmOPDateTime) values (1, 1, 'D0', 1, 9.99, 9, ?)",
                  {yesterday});

    // The same conditions object drives both the list and the statement, so any difference between
    // the totals comes from how they are computed.
    TMemberMoneyReports::Conditions c;
    if (!history)
        c.AppendKind(TMemberMoneyReports::Kind(kind));
    if (dated)
        c.AppendDates(QDate::currentDate(), QDate::currentDate());
    if (!cardNO.isEmpty())
        c.AppendCardNO(cardNO);
    const QSqlDatabase db = DMSys->Connection();
    // The field set must belong to the opener called below, history with history and money with
    // money.
    TStreamedTable list(history ? TMemberMoneyReports::HistoryFields() : TMemberMoneyReports::InOutFields());
    if (history)
        TMemberMoneyReports::OpenHistoryList(&list, c, db);
    else
        TMemberMoneyReports::OpenInOutList(&list, c, db);
    // The rows are read completely first; totals taken from a part of the list could not match the
    // statement.
    list.FetchAll();
    // Two empty results would agree on everything, so each data row has to produce at least one
    // row.
    QVERIFY(list.rowCount() > 0);
    const TMemberMoneyReports::Totals rows = history ? TMemberMoneyReports::HistoryTotalsOf(list, c, db)
                                                     : TMemberMoneyReports::InOutTotalsOf(list, c, db);
    const TMemberMoneyReports::Totals statement =
        history ? TMemberMoneyReports::HistoryTotalsOf(c, db) : TMemberMoneyReports::InOutTotalsOf(c, db);
    QCOMPARE(statement.rows, qint64(list.rowCount()));
    QCOMPARE(rows.rows, statement.rows);
    const QStringList fields =
        history ? TMemberMoneyReports::HistorySumFields() : TMemberMoneyReports::InOutSumFields();
    // Asking a map for a missing key gives a default value, so a field absent on both sides would
    // pass as equal in the loop. The number of keys rules that out for the totals taken from the
    // rows.
    QCOMPARE(rows.sums.keys().size(), fields.size());
    for (const QString& f : fields)
        QVERIFY2(rows.sums.value(f) == statement.sums.value(f),
                 qPrintable(f + ": " + rows.sums.value(f).toString(4) + " / " +
                            statement.sums.value(f).toString(4)));
}

// P002 has two accounts and C001 has two as well, yet each card must come out as one row with one
// balance.
void tst_frmRB_MemberMoney::cardListOncePerCard()
{
    seedMoney();
    TfrmRB_MemberStat report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QCOMPARE(report.C_CardType->count(), 2); // the stopped type is left out
    report.FindButton()->click();
    QSqlQueryModel* q = report.ReportQuery();
    QCOMPARE(q->rowCount(), 2);
    QCOMPARE(q->record(0).value("vhrCardNO").toString(), QStringLiteral("C001"));
    QCOMPARE(q->record(0).value("Balance").toDouble(), 500.0 - 80.0); // its money account's ledger balance
    QCOMPARE(q->record(1).value("Balance").toDouble(), 340.0);        // category 1 and 3 surpluses
    // indexOf gives -1 for a column the result does not have, so the check is that the secrets are
    // not even selected.
    QCOMPARE(q->record().indexOf("vhrPassWord"), -1);
    QCOMPARE(q->record().indexOf("vhrSafeKey"), -1);
    QCOMPARE(report.Footer()->Text("vhrCardTypeName"), QStringLiteral("记录数:2"));
    memberMoneyShot(&report, "frmRB_MemberStat");

    // Index 1 is 疗程卡, the second of the two types on offer. Until one is chosen the search covers
    // all types.
    report.C_CardType->setCurrentIndex(1);
    report.FindButton()->click();
    QCOMPARE(q->rowCount(), 1);
    QCOMPARE(report.ConditionLine(), " 卡类型:疗程卡 日期:从" + today() + " 到 " + today());
}

// Years of cards are not read at once: the grid holds the first rows, the
// footer counts and sums every card, and scrolling reads the rest.
void tst_frmRB_MemberMoney::cardListReadAsScrolled()
{
    seedMoney();
    // The ids and the zero-padded numbers both rise with i, so X0600 is last by either. The new
    // cards are of type 1 and have no accounts, so they raise the count and intTime but not the
    // balance.
    TestSql::exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 600)"
                  " insert into Member_CardInfo (intID, intCardTypeID, vhrCardNO, intSaleType, dtmCreateTime,"
                  " intTime) select 100 + i, 1, printf('X%04d', i), 2, ?, 2 from n",
                  {today() + " 08:00:00"});
    TfrmRB_MemberStat report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.FindButton()->click();
    QSqlQueryModel* q = report.ReportQuery();
    // There are 602 cards in all, the two of seedMoney and the 600 added here.
    QVERIFY(q->rowCount() < 602);
    QVERIFY(q->canFetchMore());
    QCOMPARE(report.Footer()->Text("vhrCardTypeName"), QStringLiteral("记录数:602"));
    QCOMPARE(report.Footer()->Text("intTime"),
             QStringLiteral("¥1,205.00")); // 600 × 2 and the package card's 5
    // The ledger balance 420 of C001 plus the surpluses of 340 of P002.
    QCOMPARE(report.Footer()->Text("Balance"), QStringLiteral("¥760.00"));
    report.Grid()->scrollToBottom();
    // One scroll may bring only one more batch, so the model is asked until nothing is left.
    while (q->canFetchMore())
        q->fetchMore();
    QCOMPARE(q->rowCount(), 602);
    QCOMPARE(q->record(601).value("vhrCardNO").toString(), QStringLiteral("X0600"));
}

void tst_frmRB_MemberMoney::menusOpenTheirReports()
{
    struct Menu
    {
        TfrmReportListBase* form;
        QStringList labels;
    };
    TfrmRL_Expense expense;
    TfrmRL_Member member;
    for (const Menu& menu : {Menu{&expense, {"店内收、支明细表", "店内收、支项目汇总表"}},
                             Menu{&member, {"存、取款明细表", "会员卡历史记录", "会员卡统计表"}}}) {
        // Checked before the loop because the labels are then read by the same index.
        QCOMPARE(menu.form->EntryCount(), menu.labels.size());
        QStringList opened;
        for (int i = 0; i < menu.form->EntryCount(); ++i) {
            QCOMPARE(menu.form->EntryLabel(i)->text(), menu.labels.at(i));
            // EntryOpener gives access to the stored opener, so the assignment replaces it: the
            // click is recorded and no report window opens. The recorder refers to opened, which
            // lives for one pass of the outer loop, so no entry may be clicked after that.
            menu.form->EntryOpener(i) = [&opened, i] { opened << QString::number(i); };
            QTest::mouseClick(menu.form->EntryPicture(i), Qt::LeftButton);
        }
        QCOMPARE(opened.size(), menu.labels.size());
        menu.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(menu.form));
        memberMoneyShot(menu.form, menu.form->objectName());
        QTest::keyClick(menu.form, Qt::Key_Escape);
        QVERIFY(!menu.form->isVisible());
    }
}

// Opens the menus as the main program would, through the openers registered under a window id, and
// follows each one down to a search in a report.
void tst_frmRB_MemberMoney::menusThroughDispatcher()
{
    seedMoney();
    expenseEntry(expenseBill("E1", 1, QVariant()), "水电", 30);
    QMap<int, TWindowOpener> openers;
    // The callback only stores each opener under its id; nothing is opened until one is called.
    RegisterReportsWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });

    // 607: the last entry's picture opens the item summary.
    int found = -1;
    // The handlers are set up before the opener is called, the report's as well as the menu's. The
    // menu handler clicks an entry, the report handler searches, notes the row count and closes,
    // and then the menu handler sends Escape so that the opener can return.
    auto summary = whenModal<TfrmRB_ExpenseItemTotal>([&found](TfrmRB_ExpenseItemTotal* w) {
        w->FindButton()->click();
        found = w->ReportQuery()->rowCount();
        w->close();
    });
    auto expenseMenu = whenModal<TfrmRL_Expense>([](TfrmRL_Expense* w) {
        QTest::mouseClick(w->EntryPicture(1), Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TWindowRequest expenseRequest{607, 1, QString()};
    QVERIFY(openers.value(607)(expenseRequest));
    // One bill with one entry gives one item group. The starting value -1 tells a report that was
    // never opened from one that found nothing.
    QCOMPARE(found, 1);

    // 312: the card list.
    found = -1;
    auto cards = whenModal<TfrmRB_MemberStat>([&found](TfrmRB_MemberStat* w) {
        w->FindButton()->click();
        found = w->ReportQuery()->rowCount();
        w->close();
    });
    auto memberMenu = whenModal<TfrmRL_Member>([](TfrmRL_Member* w) {
        // This time the label is clicked, not the picture, because either of them has to open the
        // entry.
        QTest::mouseClick(w->EntryLabel(2), Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TWindowRequest memberRequest{312, 1, QString()};
    QVERIFY(openers.value(312)(memberRequest));
    // Both seeded cards were created today, so the dates the report starts with include them.
    QCOMPARE(found, 2);
}

KORVANE_TEST_MAIN(tst_frmRB_MemberMoney)

} // namespace tst_frmRB_MemberMoney_unit

#include "tst_frmRB_MemberMoney.moc"
