// The data-access object frame: connection binding, at-sign parameters,
// pick lists, fixed code lists and next codes.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_dm_DAO_unit {

namespace {

using TestSql::exec;

// Returns the first column of the first row as a number, so it also serves to read a single id.
// The answer is -1 when there is no row, which includes a statement that fails.
int count(const QString& sql)
{
    QSqlQuery q(DMSys->Connection());
    q.exec(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

// An empty result means that the call did not throw. Tests rely on this both to require success
// and to compare the exact message of a refusal.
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

class tst_dm_DAO : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void setAtParameter_data();
    void setAtParameter();
    void boundToTheMainConnection();
    void deleteRecordByKey();
    void jobList();
    void itemCategoryList();
    void itemList_data();
    void itemList();
    void employeeAndOperateKindLists();
    void fixedLists_data();
    void fixedLists();
    void nextCodes_data();
    void nextCodes();
    void nextCodeRefusals();

private:
    TestHome* m_home = nullptr;
};

// Runs before each test. The module is bound to the connection on which the tests insert their
// rows, so the lists and codes are read from the same session.
void tst_dm_DAO::init()
{
    m_home = new TestHome;
    DMSys = new TDMSys;
    // The tests build the dictionary they need, without its fixed roots.
    TestSql::exec("delete from BaseData");
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

// The objects go in the reverse order of their creation, the home last, because the connection in
// use belongs to the database inside it.
void tst_dm_DAO::cleanup()
{
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_dm_DAO::setAtParameter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::newRow("as written") << "intEmployeeID" << true;
    // Parameter names are matched without regard to case, so the value set under this spelling is
    // found under the one in the SQL text.
    QTest::newRow("upper case") << "INTEMPLOYEEID" << true;
    QTest::newRow("absent from the text") << "intJobID" << false;
    // The name does occur in the statement, but behind a colon. The lookup puts an at sign before
    // the name, so it does not match.
    QTest::newRow("colon parameter is not an at-sign one") << "vhrCode" << false;
}

void tst_dm_DAO::setAtParameter()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    // The parameter occurs twice in the text, and one call to SetAtParameter gives the value for
    // it.
    TDAOQuery q(DMSys->Connection(), "select count(*) from Employee where vhrCode<>:vhrCode and"
                                     " ((@intEmployeeID=0) or (intID=@intEmployeeID))");
    const QString error = errorOf([&] { Tdm_DAO::SetAtParameter(q.Params(), name, 7); });
    if (known) {
        QCOMPARE(error, QString());
        QCOMPARE(q.Params().value("@intEmployeeID").toInt(), 7);
    } else {
        // The message names the parameter with its at sign, and the refused call leaves the other
        // parameter without a value.
        QVERIFY(error.contains("@" + name));
        QVERIFY(q.Params().value("@intEmployeeID").isNull());
    }
}

void tst_dm_DAO::boundToTheMainConnection()
{
    // Before binding, the module works on the common module's connection.
    Tdm_Common common;
    // The global points to a local object for the first part of this test and is set back to null
    // below, so that nothing reaches the object after the test returns.
    dm_Common = &common;
    // The common module gets the same database file, as the unbound module opens its connection
    // through it.
    common.SetDataBaseFile(m_home->databasePath());
    {
        Tdm_DAO unbound;
        QCOMPARE(unbound.ConnectionName(), Tdm_Common::ConnectionName());
        QCOMPARE(unbound.Connection().connectionName(), Tdm_Common::ConnectionName());
        // Nothing here opens the connection directly, so being connected shows that Connection()
        // did it.
        QVERIFY(common.IsConnected());
    }
    dm_Common = nullptr;

    // Bound, it sees what a unit of work on the main connection has written
    // and not yet committed.
    QCOMPARE(dm_DAO->ConnectionName(), TDMSys::MainConnectionName());
    // The row below is written inside this unit of work. A module on a connection of its own would
    // not see it before the commit and the list would come back empty.
    TransactionGuard unit(DMSys->Connection());
    exec("insert into BaseData (intParentID, vhrCode, vhrName) values (2, '01', 'Stylist')");
    TPickList jobs;
    dm_DAO->FillJobList(jobs);
    QCOMPARE(jobs.texts(), QStringList{"01.Stylist"});
}

void tst_dm_DAO::deleteRecordByKey()
{
    exec("insert into BaseData (intID, intParentID, vhrName) values (5, 2, 'a'), (6, 2, 'b')");
    // Row 6 is the control: it must survive, which shows that the key restricts the delete.
    dm_DAO->DeleteRecordByKey("BaseData", "intID", 5);
    QCOMPARE(count("select count(*) from BaseData"), 1);
    QCOMPARE(count("select intID from BaseData"), 6);
    // Only plain names reach the statement.
    QCOMPARE(errorOf([] { dm_DAO->DeleteRecordByKey("BaseData where 1=1; --", "intID", 6); }),
             QString("表名或字段名无效"));
    QCOMPARE(errorOf([] { dm_DAO->DeleteRecordByKey("BaseData", "intID=intID or 1", 6); }),
             QString("表名或字段名无效"));
    QCOMPARE(count("select count(*) from BaseData"), 1);
}

void tst_dm_DAO::jobList()
{
    // Parent 2 holds the jobs. Row 13 is stopped (-1) and row 15 has another parent, so both stay
    // out; the rows with blanks check trimming.
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, bitIsStoped) values"
         " (11, 2, ' 05 ', ' Stylist ', 0), (12, 2, null, '  Boss ', 0), (13, 2, '03', 'Gone', -1),"
         " (14, 2, '02', 'Washer', 0), (15, 3, '01', 'Hair', 0)");
    TPickList list;
    dm_DAO->FillJobList(list);
    // A job without a code shows its name alone, with no dot. Sorting uses the code as stored,
    // while the shown text is trimmed: ' 05 ' begins with a blank and so comes before '02', though
    // 05 is the larger number.
    QCOMPARE(list.texts(), (QStringList{"Boss", "05.Stylist", "02.Washer"}));
    QCOMPARE(list.ids(), (QList<int>{12, 11, 14}));
    // The list is not cleared first.
    dm_DAO->FillJobList(list);
    // Three entries were there and three more are appended. A caller that wants a fresh list has
    // to clear it first.
    QCOMPARE(list.count(), 6);
    QCOMPARE(list.textAt(3), QString("Boss"));
}

void tst_dm_DAO::itemCategoryList()
{
    // Parent 3 holds service categories and parent 4 product categories. Row 23 is stopped, and
    // row 24 has a parent that is neither of the two.
    exec("insert into BaseData (intID, intParentID, vhrCode, vhrName, bitIsStoped) values"
         " (21, 3, '01', 'Hair', 0), (22, 4, '02', 'Shampoo', 0), (23, 4, '03', 'Old', -1),"
         " (24, 100, '04', 'Stat', 0)");
    TPickList all;
    // Parent 0 stands for both kinds together, yet row 24 under parent 100 stays out. The last
    // argument puts the code before the name, with a colon.
    dm_DAO->FillItemCategoryList(all, 0, true);
    QCOMPARE(all.texts(), (QStringList{"01:Hair", "02:Shampoo"}));
    TPickList products;
    dm_DAO->FillItemCategoryList(products, 4, false);
    QCOMPARE(products.texts(), QStringList{"Shampoo"});
    QCOMPARE(products.idAt(0), 22);
    TPickList services, productCats;
    dm_DAO->FillServiceCategoryList(services);
    dm_DAO->FillProductCategoryList(productCats);
    // The service and product lists join code and name with a dot, unlike the general list with
    // its colon.
    QCOMPARE(services.texts(), QStringList{"01.Hair"});
    QCOMPARE(productCats.texts(), QStringList{"02.Shampoo"});
}

void tst_dm_DAO::itemList_data()
{
    QTest::addColumn<int>("dataKind");
    QTest::addColumn<int>("saleFilter");
    QTest::addColumn<int>("category");
    QTest::addColumn<QStringList>("expected");
    // The kind asked for is one higher than the stored intDataType: 1 selects rows with 0 and 2
    // selects rows with 1.
    QTest::newRow("services, no filter") << 1 << 0 << 0 << QStringList{"S1.Cut", "S2.Perm", "S3.Dye"};
    // Filter 1 keeps items that may be sold and filter 2 those that may not. S1 has an empty
    // intNotSell and is expected under filter 1, so empty counts as for sale.
    QTest::newRow("services for sale") << 1 << 1 << 0 << QStringList{"S1.Cut", "S2.Perm"};
    QTest::newRow("services not for sale") << 1 << 2 << 0 << QStringList{"S3.Dye"};
    QTest::newRow("products") << 2 << 0 << 0 << QStringList{"P1.Gel"};
    // A category other than 0 takes the place of the kind: kind 2 would give products alone, but
    // service S1 is in category 31 and appears too.
    QTest::newRow("a category whatever the kind") << 2 << 0 << 31 << QStringList{"P1.Gel", "S1.Cut"};
}

void tst_dm_DAO::itemList()
{
    QFETCH(int, dataKind);
    QFETCH(int, saleFilter);
    QFETCH(int, category);
    QFETCH(QStringList, expected);
    // The rows are inserted out of code order, so the expected lists also check the sorting. S4 is
    // stopped and must be missing from each result, even from category 31 to which it belongs.
    exec("insert into ProductItem (vhrCode, vhrName, intDataType, intProItemType, bitIsStop, intNotSell) "
         "values"
         " ('S2', 'Perm', 0, 32, 0, 0), ('S1', 'Cut', 0, 31, 0, null), ('S3', 'Dye', 0, 32, 0, 1),"
         " ('S4', 'Stopped', 0, 31, 1, null), ('P1', 'Gel', 1, 31, 0, null)");
    TPickList list;
    dm_DAO->FillItemList(list, dataKind, saleFilter, category);
    QCOMPARE(list.texts(), expected);

    TPickList services;
    dm_DAO->FillServiceItemList(services);
    // The service item list uses a colon between code and name, while FillItemList uses a dot. It
    // applies no sale filter, as S3 is included.
    QCOMPARE(services.texts(), (QStringList{"S1:Cut", "S2:Perm", "S3:Dye"}));
}

void tst_dm_DAO::employeeAndOperateKindLists()
{
    exec("insert into Employee (intID, vhrCode, vhrName, intJobID, bitIsDel) values"
         " (1, 'E2', 'Li', 5, 0), (2, 'E1', 'Wang', 6, 0), (3, 'E3', 'Left', 5, 1)");
    TPickList all, job5;
    // Job 0 means no restriction by job. The employee flagged as deleted is left out with or
    // without a job filter.
    dm_DAO->FillEmployeeList(all, 0);
    dm_DAO->FillEmployeeList(job5, 5);
    QCOMPARE(all.texts(), (QStringList{"E1.Wang", "E2.Li"}));
    QCOMPARE(job5.texts(), QStringList{"E2.Li"});
    // The id is the employee's intID and not the position in the list.
    QCOMPARE(job5.idAt(0), 1);

    exec("insert into Item_OperateKind (vhrCode, vhrName) values ('002', 'Wash'), ('001', 'Cut')");
    TPickList kinds;
    dm_DAO->FillItemOperateKindList(kinds);
    QCOMPARE(kinds.texts(), (QStringList{"001.Cut", "002.Wash"}));
}

void tst_dm_DAO::fixedLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("codes");
    // The codes are the values to be stored, so they are compared along with the texts. They have
    // gaps and do not always follow the display order, and a position in the list must not be
    // taken for a code.
    QTest::newRow("sale pay modes") << "sale" << QStringList{"现金",   "会员储值卡", "积分冲减", "次卡",
                                                             "优惠券", "银行卡",     "免单",     "会员挂帐"}
                                    << QList<int>{1, 2, 3, 4, 5, 6, 8, 10};
    // Counted settlement, code 7, is put in third place and not at the end; the other entries keep
    // their order.
    QTest::newRow("sale pay modes with counted settlement")
        << "sale+counted" << QStringList{"现金",   "会员储值卡", "计次结算", "积分冲减", "次卡",
                                         "优惠券", "银行卡",     "免单",     "会员挂帐"}
        << QList<int>{1, 2, 7, 3, 4, 5, 6, 8, 10};
    // This list has its own order, with member credit (10) ahead of free of charge (8) and coupon
    // (5) last.
    QTest::newRow("deposit pay modes")
        << "deposit" << QStringList{"现金", "银行卡", "会员挂帐", "免单", "优惠券"}
        << QList<int>{1, 6, 10, 8, 5};
    QTest::newRow("credit repayment pay modes")
        << "repay" << QStringList{"现金", "银行卡", "免单"} << QList<int>{1, 6, 8};
    QTest::newRow("card sale types") << "cardSale" << QStringList{"金额卡", "次卡", "套餐卡"}
                                     << QList<int>{1, 2, 3};
    QTest::newRow("card operation commission kinds")
        << "gainKind" << QStringList{"1.办卡提成", "2.充值提成"} << QList<int>{1, 2};
    QTest::newRow("price categories")
        << "price" << QStringList{"常用价格", "备用价格-1", "备用价格-2", "备用价格-3"}
        << QList<int>{1, 2, 3, 4};
    // Code 5 is not used here, so the codes jump from 4 to 6.
    QTest::newRow("extra field kinds")
        << "field" << QStringList{"短文字", "数字", "日期", "长文字", "复选项", "图片"}
        << QList<int>{1, 2, 3, 4, 6, 7};
}

void tst_dm_DAO::fixedLists()
{
    QFETCH(QString, list);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, codes);
    // No row expects an empty list, so a list name that matches none of the branches fails at the
    // comparison.
    TPickList l;
    if (list == "sale")
        Tdm_DAO::FillSalePayModeList(l, false);
    else if (list == "sale+counted")
        Tdm_DAO::FillSalePayModeList(l, true);
    else if (list == "deposit")
        Tdm_DAO::FillDepositPayModeList(l);
    else if (list == "repay")
        Tdm_DAO::FillCreditRepayPayModeList(l);
    else if (list == "cardSale")
        Tdm_DAO::FillCardSaleTypeList(l);
    else if (list == "gainKind")
        Tdm_DAO::FillCardOperateGainKindList(l);
    else if (list == "price")
        Tdm_DAO::FillPriceCategoryList(l);
    else if (list == "field")
        Tdm_DAO::FillExtraFieldKindList(l);
    QCOMPARE(l.texts(), texts);
    QCOMPARE(l.ids(), codes);
}

// Each row gives the codes already in the table and the next one expected, padded with zeros to
// the width of that kind of code.
void tst_dm_DAO::nextCodes_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("rows"); // values of an insert into the table
    QTest::addColumn<QString>("expected");

    QTest::newRow("base data, none, width 4") << "base"
                                              << ""
                                              << "0001";
    QTest::newRow("base data after 0012") << "base"
                                          << "(2, '0012'), (2, '0003')"
                                          << "0013";
    // A base data code that is not a number is passed over and does not block numbering, so the
    // count starts at 1.
    QTest::newRow("base data, highest A1") << "base"
                                           << "(2, 'A1')"
                                           << "0001";
    // The codes are compared as numbers. As text, '9' would be the highest and the result would be
    // 0010, which repeats the number 10 already in use.
    QTest::newRow("base data, 10 counts above 9") << "base"
                                                  << "(2, '9'), (2, '10'), (2, 'A1')"
                                                  << "0011";
    // Numbering is separate for each parent, so 0040 under parent 3 has no effect, and an empty
    // code under parent 2 counts as none.
    QTest::newRow("base data of another parent") << "base"
                                                 << "(3, '0040'), (2, null)"
                                                 << "0001";
    QTest::newRow("fund mode after 009") << "fund"
                                         << "(1, '009'), (1, '002')"
                                         << "010";
    QTest::newRow("card type, none") << "cardType"
                                     << ""
                                     << "01";
    QTest::newRow("card type after 07") << "cardType"
                                        << "('07')"
                                        << "08";
    QTest::newRow("operation kind, none") << "operateKind"
                                          << ""
                                          << "001";
    // Kind 4 is asked for, so 30 under kind 9 is ignored and 05 is followed by 06.
    QTest::newRow("operation of one kind") << "operation"
                                           << "(4, '05'), (9, '30')"
                                           << "06";
    QTest::newRow("extra-record category of one kind") << "extra"
                                                       << "(1, '01'), (1, '02'), (2, '07')"
                                                       << "03";
    QTest::newRow("extra-record category, none") << "extra"
                                                 << "(2, '07')"
                                                 << "01";
}

void tst_dm_DAO::nextCodes()
{
    QFETCH(QString, which);
    QFETCH(QString, rows);
    QFETCH(QString, expected);
    QString code;
    if (which == "base") {
        // An insert with an empty list of values would be invalid SQL, so the insert is skipped
        // for rows that start from an empty table. The branches without this check get values in
        // each of their rows.
        if (!rows.isEmpty())
            exec("insert into BaseData (intParentID, vhrCode) values " + rows);
        // The arguments are the parent and the width, so the rows for parent 2 are numbered with
        // four digits.
        code = dm_DAO->NextBaseDataCode(2, 4);
    } else if (which == "fund") {
        exec("insert into CardType_FundMode (intCardTypeID, vhrCode) values " + rows);
        code = dm_DAO->NextFundModeCode();
    } else if (which == "cardType") {
        if (!rows.isEmpty())
            exec("insert into Member_CardType (vhrCode) values " + rows);
        code = dm_DAO->NextCardTypeCode();
    } else if (which == "operateKind") {
        code = dm_DAO->NextItemOperateKindCode();
    } else if (which == "operation") {
        exec("insert into Item_OperateDetails (intOperateKindID, vhrCode) values " + rows);
        code = dm_DAO->NextItemOperationCode(4);
    } else if (which == "extra") {
        exec("insert into ExtraRecord_Category (intKind, vhrCode) values " + rows);
        code = dm_DAO->NextExtraRecordCategoryCode(1);
    }
    QCOMPARE(code, expected);
}

void tst_dm_DAO::nextCodeRefusals()
{
    // A category code that is not a number cannot be counted on.
    exec("insert into ExtraRecord_Category (intKind, vhrCode) values (1, 'AB')");
    // Unlike base data codes, which pass over 'A1', this numbering reports the code it cannot
    // read.
    QCOMPARE(errorOf([] { dm_DAO->NextExtraRecordCategoryCode(1); }), QString("'AB' 不是有效的整数"));
    // A number that no longer fits the width would repeat a used code.
    exec("insert into Member_CardType (vhrCode) values ('99')");
    // After 99 comes 100, which does not fit two digits. The test asks for some error and leaves
    // its wording open.
    QVERIFY(!errorOf([] { dm_DAO->NextCardTypeCode(); }).isEmpty());
    exec("insert into BaseData (intParentID, vhrCode) values (2, '9999')");
    QVERIFY(!errorOf([] { dm_DAO->NextBaseDataCode(2, 4); }).isEmpty());
    // The same rows give a valid code once the width allows it: 9999 is followed by 10000 in five
    // digits.
    QCOMPARE(dm_DAO->NextBaseDataCode(2, 5), QString("10000"));
}

KORVANE_TEST_MAIN(tst_dm_DAO)

} // namespace tst_dm_DAO_unit
#include "tst_dm_DAO.moc"
