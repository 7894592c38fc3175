// Item commission and item turnover settings: inheritance chains, own
// values, pushes to a job's employees, refusals and the item rows.
#include "commission/PersGainSettings.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <memory>

namespace tst_PersGainSettings_unit {

using TestSql::exec;
using TestSql::value;

namespace {

// A table name cannot be bound as a parameter, so it is put into the text; the callers pass
// literals. The result is the row just inserted as long as ids only grow.
int lastId(const char* table)
{
    return value(QString("select max(intID) from %1").arg(table)).toInt();
}

// Jobs are the BaseData rows under parent 2.
int job(const QString& code)
{
    exec("insert into BaseData (intParentID, vhrCode, vhrName, bitIsStoped) values (2, ?, ?, 0)",
         {code, "job" + code});
    return lastId("BaseData");
}

int employee(const QString& code, int jobId)
{
    exec("insert into Employee (vhrCode, vhrName, intJobID, intStatus) values (?, ?, ?, 1)",
         {code, code, jobId});
    return lastId("Employee");
}

// The short code is "SC" plus the code, which the filter test relies on. dataType is what the
// first argument of Items selects by.
int item(const QString& code, const QString& name, int dataType = 0)
{
    exec("insert into ProductItem (vhrCode, vhrName, vhrShortCode, intDataType, bitIsStop) values (?, ?, ?, "
         "?, 0)",
         {code, name, "SC" + code, dataType});
    return lastId("ProductItem");
}

// The descriptor of mode, bill kind, designated flag and rate flag.
const TPersGainSettings::Descriptor& column(const TPersGainSettings& s, int mode, int billKind,
                                            bool designated, bool rate)
{
    // Columns of a turnover section share the other four properties with the plain ones, so a
    // begin of 0 is required to get the plain column.
    for (const auto& d : s.Descriptors())
        if (d.SettingMode == mode && d.Field.BillKind == billKind && d.Field.Specify == designated &&
            d.Field.GainRate == rate && d.Field.BeginTurnover == 0)
            return d;
    // qFatal ends the program, so no return value is needed after it.
    qFatal("no such column");
}

// Marks inherited text with "grey ", so that an own 5 and an inherited 5 compare as different.
QString shown(const TPersGainSettings::Cell& c)
{
    return c.Inherited ? "grey " + c.Text : c.Text;
}

} // namespace

// Covers two kinds of settings held by one class: mode 1 is commission (GainItemJob and GainItem),
// mode 2 is item turnover (Item_JobTurnover and Item_EmployeeTurnover). A test opens the settings
// with its options, selects a job or an employee as the owner, edits a cell through its
// descriptor, and then checks both the shown cell and the stored rows.
class tst_PersGainSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ownValueOverInheritedOne();
    void pushFromJob();
    void allJobsRowStaysOutOfBaseData();
    void fixedOverRateBlanksTheRateColumn();
    void refusals_data();
    void refusals();
    void clearingKeepsOrDeletesTheRow();
    void cardTypeChainMatchesTheLookup();
    void costColumns();
    void itemRowsPerStep();
    void shortCodeFilterTakesTextLiterally();
    void turnoverValues();
    void turnoverPushOnlyOverExistingRow();
    void initialisingEmptiesOnlyItsTables();
    void descriptorsAndCaptions();
    void sections();

private:
    std::unique_ptr<TPersGainSettings> open(TPersGainSettings::Options o = {});

    std::unique_ptr<TestHome> m_home;
    int m_job = 0;
    int m_e1 = 0;
    int m_e2 = 0;
    int m_item = 0;
};

// Leaves one job with two employees and one item without steps. Tests that need other items add
// them before opening the settings, because open loads at once.
void tst_PersGainSettings::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_job = job("01");
    m_e1 = employee("001", m_job);
    m_e2 = employee("002", m_job);
    m_item = item("001", "剪发");
}

void tst_PersGainSettings::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Each call gives a new object loaded from the current tables, so a test that changes rows with
// plain SQL opens again to see them.
std::unique_ptr<TPersGainSettings> tst_PersGainSettings::open(TPersGainSettings::Options o)
{
    auto s = std::make_unique<TPersGainSettings>(DMSys->Connection(), o);
    s->Load();
    return s;
}

void tst_PersGainSettings::ownValueOverInheritedOne()
{
    auto s = open();
    const auto row = s->AllItems().at(0);
    const auto& rate = column(*s, 1, 1, false, true);
    s->SelectJob(m_job);
    s->EditValue(row, rate, "5");
    s->SelectEmployee(m_e1);
    QCOMPARE(shown(s->ValueCell(row, rate)), QString("grey 5"));
    // The same number as the inherited one is still stored as the employee's own, and the cell
    // turns from grey to own.
    s->EditValue(row, rate, "5");
    QCOMPARE(shown(s->ValueCell(row, rate)), QString("5"));
    // Type 19 marks the value as a rate; a fixed amount is stored as type 20 in the same value
    // field.
    QCOMPARE(TestSql::rows("select intEmployeeID, intGainType, decGainValue, vhrItemName from GainItem"),
             QStringList({QString("%1|19|5|a").arg(m_e1)}));
    // The rate was all the row held, so clearing it deletes the row and the job's 5 shows through
    // again.
    s->EditValue(row, rate, "");
    QCOMPARE(shown(s->ValueCell(row, rate)), QString("grey 5"));
    QCOMPARE(value("select count(*) from GainItem").toInt(), 0);
    // Clearing where there is no own row stores nothing.
    s->EditValue(row, rate, "");
    QCOMPARE(value("select count(*) from GainItem").toInt(), 0);
    // An item default of 0 never shows; a job with nothing shows the item's default.
    exec("update ProductItem set intGainType=19, decGainValue=8");
    exec("delete from GainItemJob");
    auto again = open();
    again->SelectJob(m_job);
    // With neither an employee nor a job row left, the chain ends at the item's own default.
    QCOMPARE(shown(again->ValueCell(again->AllItems().at(0), rate)), QString("grey 8"));
    exec("update ProductItem set decGainValue=0");
    auto zero = open();
    zero->SelectJob(m_job);
    QCOMPARE(shown(zero->ValueCell(zero->AllItems().at(0), rate)), QString());
}

void tst_PersGainSettings::pushFromJob()
{
    TPersGainSettings::Options o;
    o.PushToEmployees = true;
    auto s = open(o);
    const auto row = s->AllItems().at(0);
    const auto& rate = column(*s, 1, 1, false, true);
    const auto& designated = column(*s, 1, 1, true, true);
    s->SelectEmployee(m_e1);
    s->EditValue(row, rate, "7");
    s->SelectEmployee(m_e2);
    s->EditValue(row, rate, "8");
    s->EditValue(row, designated, "9");
    // Clearing a job cell without a row pushes nothing.
    s->SelectJob(m_job);
    s->EditValue(row, rate, "");
    // Counts the 7 of the first employee and the 8 of the second. The designated 9 lives in
    // decGainValue_A and is not part of this count.
    QCOMPARE(value("select count(*) from GainItem where decGainValue is not null").toInt(), 2);

    s->EditValue(row, rate, "5");
    // The push clears only the edited value. The first employee's row held nothing else and is
    // deleted; the second keeps his row because of the designated 9.
    QCOMPARE(TestSql::rows("select intEmployeeID, decGainValue, decGainValue_A from GainItem"),
             QStringList({QString("%1|-|9").arg(m_e2)}));
    for (int e : {m_e1, m_e2}) {
        s->SelectEmployee(e);
        QCOMPARE(shown(s->ValueCell(row, rate)), QString("grey 5"));
    }

    // With the box clear the employees' own rates stay.
    s->SetPushToEmployees(false);
    s->SelectEmployee(m_e1);
    // The same edits with pushing off: the employee's 7 survives the job's change to 6.
    s->EditValue(row, rate, "7");
    s->SelectJob(m_job);
    s->EditValue(row, rate, "6");
    s->SelectEmployee(m_e1);
    QCOMPARE(shown(s->ValueCell(row, rate)), QString("7"));
}

void tst_PersGainSettings::allJobsRowStaysOutOfBaseData()
{
    TPersGainSettings::Options o;
    o.AllJobsRow = true;
    o.PushToEmployees = true;
    // Counted before the settings are opened, so that a row added to BaseData by loading would be
    // noticed as well.
    const int baseRows = value("select count(*) from BaseData").toInt();
    auto s = open(o);
    QCOMPARE(s->Jobs().at(0).Name, QString("[缺省提成设置]"));
    // The default row is listed among the jobs under id -1, and values saved for it carry that id
    // in GainItemJob.
    QCOMPARE(s->Jobs().at(0).Id, -1);
    const auto row = s->AllItems().at(0);
    const auto& rate = column(*s, 1, 1, false, true);
    s->SelectEmployee(m_e1);
    s->EditValue(row, rate, "7");
    s->SelectJob(-1);
    s->EditValue(row, rate, "3");
    QCOMPARE(TestSql::rows("select intJobID, decGainValue, vhrItemName from GainItemJob"),
             QStringList({"-1|3|"}));
    QCOMPARE(value("select count(*) from BaseData").toInt(), baseRows);
    // Pushing is switched on here, yet an edit of the default row leaves the employee's own 7
    // alone.
    QCOMPARE(value("select decGainValue from GainItem").toInt(), 7); // pushed to nobody
    s->SelectJob(m_job);
    // The job has no row of its own, so it takes the 3 of the default row as an inherited value.
    QCOMPARE(shown(s->ValueCell(row, rate)), QString("grey 3"));
    QVERIFY(s->HintText().contains("缺省提成设置"));
}

void tst_PersGainSettings::fixedOverRateBlanksTheRateColumn()
{
    TPersGainSettings::Options o;
    o.AllJobsRow = true;
    auto s = open(o);
    const auto row = s->AllItems().at(0);
    const auto& rate = column(*s, 1, 1, false, true);
    const auto& fixed = column(*s, 1, 1, false, false);
    s->SelectJob(-1);
    // Gives the default row a rate as well, so that the blank checked below proves that an own
    // fixed amount also hides an inherited rate.
    s->EditValue(row, rate, "9");
    s->SelectJob(m_job);
    s->EditValue(row, rate, "5");
    s->EditValue(row, fixed, "3");
    // Rate and fixed amount share one type and one value in the row. Saving 3 as fixed turns 19|5
    // into 20|3, so the rate column has nothing of its own, and the 9 of the default row does not
    // show through.
    QCOMPARE(shown(s->ValueCell(row, rate)), QString());
    QCOMPARE(shown(s->ValueCell(row, fixed)), QString("3"));
    QCOMPARE(TestSql::rows("select intGainType, decGainValue from GainItemJob where intJobID=?", {m_job}),
             QStringList({"20|3"}));
    // A fixed 0 is an own value.
    s->EditValue(row, fixed, "0");
    // Unlike an item default of 0, which never shows, a 0 typed for an owner is kept and shown.
    QCOMPARE(shown(s->ValueCell(row, fixed)), QString("0"));
}

void tst_PersGainSettings::refusals_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kind"); // 0 rate, 1 fixed, 2 cost rate, 3 cost fixed
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString rateMsg = "设置的“提成率”应在0~100%之间";
    QTest::newRow("rate 100") << 1 << 0 << "100" << false << "";
    QTest::newRow("rate 100.01") << 1 << 0 << "100.01" << false << rateMsg;
    QTest::newRow("rate -1") << 1 << 0 << "-1" << false << rateMsg;
    // Text that is no number is refused with the same message as a rate out of range.
    QTest::newRow("rate no number") << 1 << 0 << "abc" << false << rateMsg;
    QTest::newRow("fixed -1") << 1 << 1 << "-1" << false << "设置的“固定提成”数值有误";
    QTest::newRow("cost rate 101") << 1 << 2 << "101" << false << "成本率的数值范围应该在0~100%之间";
    QTest::newRow("cost fixed -1") << 1 << 3 << "-1" << false << "固定成本数值有误";
    QTest::newRow("turnover rate 101") << 2 << 0 << "101" << false << "业绩率数值有误";
    QTest::newRow("turnover fixed -1") << 2 << 1 << "-1" << false << "固定业绩数值有误";
    // The 5 in these three rows would be accepted otherwise, so only the read-only flag can cause
    // the refusal.
    QTest::newRow("read-only") << 1 << 0 << "5" << true << "不能修改提成参数,可能是因为没有操作权限";
    QTest::newRow("read-only cost") << 1 << 2 << "5" << true << "不能修改提成参数,可能是因为没有操作权限";
    QTest::newRow("read-only turnover") << 2 << 0 << "5" << true << "不能修改提成参数,可能是因为没有操作权限";
}

void tst_PersGainSettings::refusals()
{
    QFETCH(int, mode);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, readOnly);
    QFETCH(QString, message);
    TPersGainSettings::Options o;
    o.ReadOnly = readOnly;
    auto s = open(o);
    s->SelectJob(m_job);
    const auto row = s->AllItems().at(0);
    QString raised;
    try {
        // Costs have no descriptor and go through EditCost; kinds 0 and 1 are looked up as a rate
        // or fixed column of the mode.
        if (kind >= 2)
            s->EditCost(row,
                        kind == 2 ? TPersGainSettings::CostRateNoCard : TPersGainSettings::CostFixedNoCard,
                        text);
        else
            s->EditValue(row, column(*s, mode, 1, false, kind == 0), text);
    } catch (const EKorvaneError& e) {
        raised = e.message();
    }
    QCOMPARE(raised, message);
    // Commission and cost are stored in GainItemJob and turnover in Item_JobTurnover, so the sum
    // works for every row of the table: 1 when accepted, 0 when refused.
    const int stored =
        value("select (select count(*) from GainItemJob) + (select count(*) from Item_JobTurnover)").toInt();
    QCOMPARE(stored, message.isEmpty() ? 1 : 0);
    // Emptying the tables is a change too and has to be refused for both modes.
    if (readOnly) {
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, s->InitialiseCommission());
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, s->InitialiseTurnover());
    }
}

void tst_PersGainSettings::clearingKeepsOrDeletesTheRow()
{
    auto s = open();
    const auto row = s->AllItems().at(0);
    const auto& rate = column(*s, 1, 1, false, true);
    // This one is the designated fixed column, so its 20 is stored with type 20: the two equal
    // numbers in the expected row are a type and an amount.
    const auto& designated = column(*s, 1, 1, true, false);
    s->SelectEmployee(m_e1);
    s->EditValue(row, rate, "5");
    s->EditValue(row, designated, "20");
    // Clearing empties only the undesignated type and value; the designated half keeps the row
    // alive.
    s->EditValue(row, rate, "");
    QCOMPARE(TestSql::rows("select intGainType, decGainValue, intGainType_A, decGainValue_A from GainItem"),
             QStringList({"-|-|20|20"}));
    s->EditCost(row, TPersGainSettings::CostRateNoCard, "10");
    // No commission is left, but the cost rate of 10 still needs the row.
    s->EditValue(row, designated, "");
    QCOMPARE(TestSql::rows("select decGainValue_A, bitCostPercent, decCost from GainItem"),
             QStringList({"-|1|10"}));
    // Cost rate and fixed cost share decCost, with bitCostPercent telling them apart. Clearing
    // through the fixed column therefore removes the stored rate of 10 as well, and the row, now
    // empty, is deleted.
    s->EditCost(row, TPersGainSettings::CostFixedNoCard, "");
    QCOMPARE(value("select count(*) from GainItem").toInt(), 0);
}

// Sets up values at several levels of the chain and checks that the window shows the same number
// that dm_DAO finds for an employee. The two must follow the same order of precedence; a change to
// one alone fails here.
void tst_PersGainSettings::cardTypeChainMatchesTheLookup()
{
    exec("insert into Member_CardType (vhrCode, vhrName) values ('01', 'gold')");
    const int card = lastId("Member_CardType");
    TPersGainSettings::Options o;
    o.DistBillKind = true;
    o.DistCardType = true;
    o.AllJobsRow = true;
    // Job values of card type 0 and of the card type, an all-jobs value of
    // the card type, an own value of the employee of card type 0.
    auto add = [](const char* table, const char* owner, int id, int bk, int c, int type, double v, int typeA,
                  QVariant vA) {
        // The item id is written as 1, the id that the item made in init gets as the first row of
        // ProductItem. Both operation ids are 0 because the item has no steps.
        exec(QString(
                 "insert into %1 (%2, intItemID, intItemOperateID, intItemOperateID2, intBillKind,"
                 " intCardTypeID, decBeginTurnover, decEndTurnover, intGainType, decGainValue, intGainType_A,"
                 " decGainValue_A, bitCostPercent) values (?, 1, 0, 0, ?, ?, 0, 0, ?, ?, ?, ?, 0)")
                 .arg(table, owner),
             {id, bk, c, type, v, typeA, vA});
    };
    // Job, card bills, card type 0: an undesignated rate of 4 and a designated fixed amount of 30.
    add("GainItemJob", "intJobID", m_job, 2, 0, 19, 4, 20, 30);
    add("GainItemJob", "intJobID", -1, 2, card, 0, QVariant().toDouble(), 19, 6);
    // The value parameter is a double and cannot carry a null, so the row above went in with 0.
    // The null is set afterwards, leaving only the designated rate of 6 in the row.
    exec("update GainItemJob set decGainValue=null where intJobID=-1");
    add("GainItemJob", "intJobID", m_job, 1, 0, 20, 12, 0, QVariant());
    add("GainItem", "intEmployeeID", m_e1, 2, 0, 19, 2, 0, QVariant());
    auto s = open(o);
    QCOMPARE(s->CardTypes().textAt(0), QString("不区分卡类型"));
    s->SetCardType(card);
    const auto row = s->AllItems().at(0);
    // These options have to match the ones the settings were opened with, or the two sides would
    // walk different chains.
    Tdm_DAO::TItemGainOptions lookup;
    lookup.useAllJobsRow = true;
    lookup.commissionByBillKind = true;
    int compared = 0;
    for (int e : {m_e1, m_e2}) {
        s->SelectEmployee(e);
        for (const auto& d : s->Descriptors()) {
            if (d.SettingMode != 1)
                continue;
            const auto gain =
                dm_DAO->GetEmployeeItemGain(e, row.ItemId, 0, 0, d.Field.BillKind, card, Money(), lookup);
            const auto& v = d.Field.Specify ? gain.designated : gain.undesignated;
            QString expected;
            // The lookup reports "nothing set" as 0, while the cell is blank, so a 0 is expected
            // as empty text.
            if (d.Field.GainRate && v.rate != 0)
                expected = QString::number(v.rate);
            if (!d.Field.GainRate && v.amount != Money())
                expected = v.amount.toString(0);
            QCOMPARE(s->ValueCell(row, d).Text, expected);
            ++compared;
        }
    }
    // Two employees times eight commission columns: two bill kinds, designated or not, rate or
    // fixed. Without this count, a loop that skipped every column would pass unnoticed.
    QCOMPARE(compared, 16);
    // Card bills read the card type's all-jobs row first, non-card ones card type 0.
    s->SelectEmployee(m_e2);
    // The card type comes before the owner: the default row for this card type wins over the job's
    // own row for card type 0, whose designated value is a fixed 30.
    QCOMPARE(shown(s->ValueCell(row, column(*s, 1, 2, true, true))), QString("grey 6"));
    QCOMPARE(shown(s->ValueCell(row, column(*s, 1, 1, false, false))), QString("grey 12"));
    // A non-card edit while a card type is chosen stores card type 0.
    s->EditValue(row, column(*s, 1, 1, false, true), "1");
    QCOMPARE(value("select intCardTypeID from GainItem where intEmployeeID=?", {m_e2}).toInt(), 0);
}

void tst_PersGainSettings::costColumns()
{
    TPersGainSettings::Options o;
    o.PushToEmployees = true;
    auto s = open(o);
    const auto row = s->AllItems().at(0);
    s->SelectEmployee(m_e1);
    s->EditCost(row, TPersGainSettings::CostRateNoCard, "3");
    s->SelectJob(m_job);
    // A cost is pushed like a commission value: the employee's 3 is cleared in favour of the job's
    // 10.
    s->EditCost(row, TPersGainSettings::CostRateNoCard, "10");
    // The push took the employee's cost (and his row, which held nothing else).
    QCOMPARE(value("select count(*) from GainItem").toInt(), 0);
    s->EditCost(row, TPersGainSettings::CostFixedNoCard, "2");
    // Blank because the fixed cost of 2 took the place of the rate of 10 in the row.
    QCOMPARE(shown(s->CostCell(row, TPersGainSettings::CostRateNoCard)), QString());
    s->SelectEmployee(m_e1);
    QCOMPARE(shown(s->CostCell(row, TPersGainSettings::CostFixedNoCard)), QString("grey 2"));
    // Clearing a cost cell without an own row stores nothing.
    s->EditCost(row, TPersGainSettings::CostRateNoCard, "");
    QCOMPARE(value("select count(*) from GainItem").toInt(), 0);
    QVERIFY(!s->CostColumnVisible(TPersGainSettings::CostRateCard, 1));
    QVERIFY(!s->CostColumnVisible(TPersGainSettings::CostRateNoCard, 2));
    // The bar separates the group heading from the column heading.
    QCOMPARE(s->CostCaption(TPersGainSettings::CostRateNoCard), QString("扣除成本比例|成本率 %"));
}

// An item with steps gives one row for each step. The first item has steps of its own; the second
// gets its single step from the operation kind set as its default; the stopped item gives no row.
void tst_PersGainSettings::itemRowsPerStep()
{
    exec("insert into SvrItemOperate (intItemID, vhrCode, vhrName, decRate) values (?, '1', '洗', 20),"
         " (?, '2', '剪', 50), (?, '3', '吹', 30)",
         {m_item, m_item, m_item});
    // An item with an operation kind of its own, and a stopped item.
    exec("insert into Item_OperateKind (vhrCode, vhrName) values ('001', 'k')");
    const int kind = lastId("Item_OperateKind");
    exec("insert into Item_OperateDetails (intOperateKindID, vhrCode, vhrName, decRate) values (?, '01', "
         "'烫', 100)",
         {kind});
    const int permed = item("002", "烫发");
    exec("insert into Item_DefaultOperate (intOperateKindID, intItemID) values (?, ?)", {kind, permed});
    exec("update ProductItem set bitIsStop=1 where intID=?", {item("003", "停")});
    auto s = open();
    QStringList texts;
    for (const auto& r : s->AllItems())
        texts << r.ShownCode + "|" + r.ShownName + "|" + r.OperateRate.toString();
    // Only the first row of an item carries its code and name; the following ones show just the
    // step.
    QCOMPARE(texts,
             QStringList({"001|剪发 -> 洗|20", "|     -> 剪|50", "|     -> 吹|30", "002|烫发 -> 烫|100"}));
    // The two sources of steps have separate ids: OperateId for an item's own steps, and
    // OperateId2 for the steps of an operation kind, here the one row of Item_OperateDetails.
    QVERIFY(s->AllItems().at(1).OperateId != 0);
    QCOMPARE(s->AllItems().at(3).OperateId2, value("select max(intID) from Item_OperateDetails").toInt());
    QCOMPARE(s->NameCaption(), QString("项目名称 -> 实际操作"));
    // Each step row has its own values.
    const auto& rate = column(*s, 1, 1, false, true);
    s->SelectJob(m_job);
    s->EditValue(s->AllItems().at(1), rate, "4");
    // The step is part of the key, so a value on the second step does not appear on the first.
    QCOMPARE(s->ValueCell(s->AllItems().at(0), rate).Text, QString());
    QCOMPARE(s->ValueCell(s->AllItems().at(1), rate).Text, QString("4"));
}

void tst_PersGainSettings::shortCodeFilterTakesTextLiterally()
{
    item("A12", "x");
    item("B%1", "y", 1);
    auto s = open();
    // Finds SCA12: the text may stand anywhere in the short code, and case does not matter.
    QCOMPARE(s->Items(0, 0, "a1").size(), 1);
    // As a wildcard, the percent sign would match both items of type 0. Taken literally it matches
    // none of them, but it does match SCB%1 of type 1 below.
    QCOMPARE(s->Items(0, 0, "%").size(), 0);
    QCOMPARE(s->Items(1, 0, "%").size(), 1);
    // A quote must be searched for like any other character and not break the query.
    QCOMPARE(s->Items(0, 0, "'").size(), 0);
    // An empty text does not filter: both items of type 0 are returned.
    QCOMPARE(s->Items(0, 0, "").size(), 2);
}

void tst_PersGainSettings::turnoverValues()
{
    exec("insert into SvrItemOperate (intItemID, vhrCode, vhrName, decRate) values (?, '1', '洗', 20)",
         {m_item});
    item("002", "无操作");
    TPersGainSettings::Options o;
    // With this option, a step's own rate, here 20, serves as the inherited turnover rate until a
    // job or employee value replaces it.
    o.CopyOperateRate = true;
    auto s = open(o);
    const auto withStep = s->AllItems().at(0);
    const auto plain = s->AllItems().at(1);
    const auto& rate = column(*s, 2, 1, false, true);
    const auto& fixed = column(*s, 2, 1, false, false);
    // The step's rate must show on both pages and only in the rate column; the item without steps
    // has nothing to inherit.
    for (bool employeePage : {false, true}) {
        employeePage ? s->SelectEmployee(m_e1) : s->SelectJob(m_job);
        QCOMPARE(shown(s->ValueCell(withStep, rate)), QString("grey 20"));
        QCOMPARE(shown(s->ValueCell(withStep, fixed)), QString());
        QCOMPARE(shown(s->ValueCell(plain, rate)), QString());
    }
    s->SelectJob(m_job);
    s->EditValue(withStep, rate, "0");
    // An own 0 overrides the step's 20, and the employee then inherits that 0 visibly, where a
    // commission default of 0 on the item stays blank.
    QCOMPARE(shown(s->ValueCell(withStep, rate)), QString("0"));
    s->SelectEmployee(m_e1);
    QCOMPARE(shown(s->ValueCell(withStep, rate)), QString("grey 0"));
    s->EditValue(withStep, rate, "30");
    QCOMPARE(shown(s->ValueCell(withStep, rate)), QString("30"));
    s->EditValue(withStep, rate, "0");
    // Typing 0 where the job already gives 0 leaves no employee row, so the cell goes back to the
    // inherited value. Commission differs: there, an equal value is kept as the employee's own.
    QCOMPARE(value("select count(*) from Item_EmployeeTurnover").toInt(), 0);
    QCOMPARE(shown(s->ValueCell(withStep, rate)), QString("grey 0"));
    // A fixed amount over an own rate blanks the rate column.
    s->EditValue(withStep, rate, "30");
    s->EditValue(withStep, fixed, "15");
    // The fixed 15 sets the rate to null within the same row. intSpecifyMode is 1 for undesignated
    // and 2 for designated.
    QCOMPARE(
        TestSql::rows("select decTurnoverRate, decTurnoverValue, intSpecifyMode from Item_EmployeeTurnover"),
        QStringList({"-|15|1"}));
    // Not grey 0: an own fixed amount hides the job's rate too.
    QCOMPARE(shown(s->ValueCell(withStep, rate)), QString());
}

void tst_PersGainSettings::turnoverPushOnlyOverExistingRow()
{
    TPersGainSettings::Options o;
    o.PushToEmployees = true;
    auto s = open(o);
    const auto row = s->AllItems().at(0);
    const auto& rate = column(*s, 2, 1, false, true);
    s->SelectEmployee(m_e1);
    s->EditValue(row, rate, "40");
    s->EditValue(row, column(*s, 2, 1, true, false), "9");
    s->SelectJob(m_job);
    s->EditValue(row, rate, "10"); // the job's first value: nothing pushed
    // Designated and undesignated turnover are separate rows, unlike commission, so this employee
    // has two for the one item.
    QCOMPARE(value("select count(*) from Item_EmployeeTurnover").toInt(), 2);
    // The job now has a row, so this change is pushed. It deletes the employee's undesignated row
    // with 40 and leaves the designated 9, which is another column.
    s->EditValue(row, rate, "12");
    QCOMPARE(TestSql::rows("select intSpecifyMode, decTurnoverValue from Item_EmployeeTurnover"),
             QStringList({"2|9"}));
    s->SelectEmployee(m_e1);
    QCOMPARE(shown(s->ValueCell(row, rate)), QString("grey 12"));
}

void tst_PersGainSettings::initialisingEmptiesOnlyItsTables()
{
    auto s = open();
    const auto row = s->AllItems().at(0);
    s->SelectJob(m_job);
    s->EditValue(row, column(*s, 1, 1, false, true), "5");
    s->EditValue(row, column(*s, 2, 1, false, true), "50");
    s->SelectEmployee(m_e1);
    s->EditValue(row, column(*s, 1, 1, false, true), "6");
    // There is now one row in each of the four tables, so each initialisation can be seen to empty
    // its own pair and spare the other.
    s->EditValue(row, column(*s, 2, 1, false, true), "60");
    s->InitialiseTurnover();
    QCOMPARE(
        value("select (select count(*) from Item_JobTurnover) + (select count(*) from Item_EmployeeTurnover)")
            .toInt(),
        0);
    QCOMPARE(value("select (select count(*) from GainItemJob) + (select count(*) from GainItem)").toInt(), 2);
    s->InitialiseCommission();
    QCOMPARE(value("select (select count(*) from GainItemJob) + (select count(*) from GainItem)").toInt(), 0);
}

void tst_PersGainSettings::descriptorsAndCaptions()
{
    TPersGainSettings::Options o;
    o.DistBillKind = true;
    auto s = open(o);
    // Two modes, two bill kinds, designated or not, rate or fixed: 2 x 2 x 2 x 2. The commission
    // columns come first, so index 8 is the first turnover column, and its id is one more than its
    // index.
    QCOMPARE(s->Descriptors().size(), 16);
    QCOMPARE(s->Descriptors().at(8).Id, 9);
    QCOMPARE(s->Descriptors().at(8).SettingMode, 2);
    QStringList captions;
    // The rate comes before the fixed amount, undesignated before designated, and non-card before
    // card. Index 3 is thus the last non-card commission column, 4 the first card one and 15 the
    // very last.
    for (int i : {0, 3, 4, 15})
        captions << s->Caption(s->Descriptors().at(i));
    QCOMPARE(captions, QStringList({"非划卡|非指定客|提成率 %", "非划卡|指定客|固定提成",
                                    "划卡|非指定客|提成率 %", "划卡|指定客|固定业绩"}));
    TPersGainSettings::Options plain;
    plain.Designated = false;
    auto t = open(plain);
    // Without bill kinds and designated columns, only rate and fixed remain for each mode. The
    // caption shrinks with them to its last part.
    QCOMPARE(t->Descriptors().size(), 4);
    QCOMPARE(t->Caption(t->Descriptors().at(1)), QString("固定提成"));
}

void tst_PersGainSettings::sections()
{
    TPersGainSettings::Options o;
    o.TurnoverSections = true;
    auto s = open(o);
    const QString bad = "营业额区段数值有误";
    // A bound that is no number, a negative one and an empty range where both ends are equal all
    // get the same refusal.
    for (const auto& [low, up] : {std::pair{"x", "10"}, {"-1", "10"}, {"10", "10"}}) {
        QString raised;
        try {
            s->AddSection(low, up);
        } catch (const EKorvaneError& e) {
            raised = e.message();
        }
        QCOMPARE(raised, bad);
    }
    s->AddSection("1000", "2000");
    s->AddSection("500", "900");
    // As text, "1000" sorts before "500" because only the first characters decide. The order
    // matters below: it makes 1000~2000 the section that starts at index 4.
    QCOMPARE(s->Sections(), QStringList({"1000~2000", "500~900"})); // text order
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, s->AddSection("500", "900"));
    // The eight plain columns, four for each mode, plus four commission columns for each of the
    // two sections.
    QCOMPARE(s->Descriptors().size(), 16);
    QCOMPARE(s->Caption(s->Descriptors().at(0)), QString("项目提成|非指定客|提成率 %"));
    QCOMPARE(s->Caption(s->Descriptors().at(4)), QString("营业额分段提成|1000~2000|非指定客|提成率 %"));
    const auto row = s->AllItems().at(0);
    s->SelectJob(m_job);
    s->EditValue(row, s->Descriptors().at(4), "3");
    QCOMPARE(TestSql::rows("select decBeginTurnover, decEndTurnover, decGainValue from GainItemJob"),
             QStringList({"1000|2000|3"}));
    // The section's bounds are part of the key, so its 3 does not show in the plain column of the
    // same item.
    QCOMPARE(s->ValueCell(row, s->Descriptors().at(0)).Text, QString());
    // Deleting a section also deletes the values stored under its bounds, not just its columns.
    s->DeleteSection("1000~2000");
    QCOMPARE(value("select count(*) from GainItemJob").toInt(), 0);
    QCOMPARE(s->Sections(), QStringList({"500~900"}));
}

KORVANE_TEST_MAIN(tst_PersGainSettings)

} // namespace tst_PersGainSettings_unit
#include "tst_PersGainSettings.moc"
