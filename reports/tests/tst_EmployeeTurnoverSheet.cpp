// The data side of the turnover sheets: business periods, the item-kind
// column plan, the per-employee figures with the item-kind groups, the
// statistic item classes, and the twelve-month contrast.
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/ParallelRead.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "reports/EmployeeTurnoverSheet.h"
#include "reports/ItemKindClasses.h"
#include "reports/MonthContrastSheets.h"
#include "reports/TurnoverColumnModel.h"
#include "reports/tests/TurnoverSheetFixture.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <memory>

namespace tst_EmployeeTurnoverSheet_unit {

namespace {

using Sheet = TEmployeeTurnoverSheet;

// The shown texts of a row by field name.
QString sheetText(const TTurnoverColumnModel& model, int row, const QString& field)
{
    // A name the model does not know gives a marker text instead of an empty one, so a misspelt
    // field cannot pass for the empty cell that many expectations ask for.
    const int column = model.FieldIndex(field);
    if (column < 0)
        return QStringLiteral("<no %1>").arg(field);
    // The row passed in counts all rows, while the model's index counts the visible ones. The loop
    // finds the visible row that shows the wanted source row; a row filtered out falls through to
    // the marker at the end, which also differs from an empty cell.
    for (int v = 0; v < model.VisibleRowCount(); ++v)
        if (model.SourceRow(v) == row)
            return model.data(model.index(v, column)).toString();
    return QStringLiteral("<hidden>");
}

// Finds the source row whose first field holds the employee's id, or -1 when the employee has no
// row. The result counts all rows, filtered ones included. Tests that hand it straight to the
// model's index have set no row filter at that point, so the visible and the source row are the
// same there.
int sheetRowOf(const TTurnoverColumnModel& model, int employee)
{
    for (int r = 0; r < model.AllRowCount(); ++r)
        if (model.Value(r, 0).toInt() == employee)
            return r;
    return -1;
}

// Flattens the planned titles in column order, so that one comparison covers both the wording and
// the sequence. The bars inside a title separate its header levels.
QStringList planTitles(const TItemKindColumnPlan& plan)
{
    QStringList titles;
    for (const TSheetField& f : plan.fields)
        titles << f.title;
    return titles;
}

// Writes each group as one short text: the id, the first field after the @, then a mark for a
// class subtotal and one for a kind that adds to a subtotal. A kind at field 3 that counts in a
// subtotal reads "id@3 sum". First fields count from the start of the plan, not of the sheet, so a
// column in the model is DynamicPosition plus that number.
QStringList planGroups(const TItemKindColumnPlan& plan)
{
    QStringList groups;
    for (const TItemKindGroup& g : plan.groups)
        groups << QStringLiteral("%1@%2%3%4")
                      .arg(g.itemKind)
                      .arg(g.firstField)
                      .arg(g.categoryTotal ? QStringLiteral(" total") : QString())
                      .arg(g.inSum ? QStringLiteral(" sum") : QString());
    return groups;
}

} // namespace

// Qt Test runs the private slots as test functions and takes the rows of a data-driven one from
// the slot of the same name ending in _data. Since the Q_OBJECT class stands in a .cpp file, the
// generated .moc has to be included after it, at the end. The private helpers build the same plan,
// rows and month for several tests.
class tst_EmployeeTurnoverSheet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void periods_data();
    void periods();
    void rangeEndBeforeStart();
    void planWithoutClasses();
    void planWithClasses();
    void figuresOfTheMonth();
    void secondRowOnALine_data();
    void secondRowOnALine();
    void lineOfAnItemGoneAndRowOfNobody();
    void dayAndRangeLeaveTheTierColumn();
    void jobFilterChangesTheSums();
    void yearsReadInRunsOfDays_data();
    void yearsReadInRunsOfDays();
    void stopBreaksOffEveryRun();
    void classesEditedAtOnce();
    void monthContrastOfEmployees();
    void monthContrastMonthOfADateAlone();
    void monthContrastOfItemKinds();

private:
    TItemKindColumnPlan plan(bool split) const;
    void prepare(TTurnoverColumnModel& model, const TItemKindColumnPlan& p) const;
    // The rows prepared and the business month 2024-01 calculated.
    void calculateMonth(TTurnoverColumnModel& model, const TItemKindColumnPlan& p) const;
    // Made first in init and released last in cleanup, so it outlives the global modules that are
    // created on top of it.
    std::unique_ptr<TestHome> m_home;
    // Ids of the rows seeded for the running test. They are replaced by every init, so no test may
    // keep them for another one.
    TurnoverSheetFixture::Ids m_ids;
};

// Runs before each test function and once more for each row of a data-driven one, so bills,
// classes or tier rules added by one case are not there in the next. The order matters: dm_Common
// and dm_DAO take their database from the connection of DMSys, so DMSys must exist before them,
// and the seed comes when all three are in place.
void tst_EmployeeTurnoverSheet::init()
{
    m_home = std::make_unique<TestHome>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_ids = TurnoverSheetFixture::seed();
}

// Takes everything down in the reverse order of init: dm_DAO is bound to the connection of DMSys
// and has to go before it. The globals are set to null so that no pointer to a deleted module
// stays behind between two tests.
void tst_EmployeeTurnoverSheet::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Builds the column plan from what the database holds at the moment of the call. Classes therefore
// have to be added before calling it, and a plan made earlier does not follow later edits. The
// split flag chooses the columns of a kind: three without it, five with it.
TItemKindColumnPlan tst_EmployeeTurnoverSheet::plan(bool split) const
{
    TItemKindClasses classes(DMSys->Connection());
    TPickList services, products;
    dm_DAO->FillItemCategoryList(services, 3, false);
    dm_DAO->FillItemCategoryList(products, 4, false);
    return TItemKindColumnPlan::Build(classes.ListMembers(), services, products,
                                      Sheet::ItemKindColumns(split));
}

// Puts the columns in before the rows: the fixed fields, then the planned ones in one block at
// DynamicPosition, and at last one row per employee. A test can thus read the item kinds as a run
// of columns from DynamicPosition on, as many as the plan has fields.
void tst_EmployeeTurnoverSheet::prepare(TTurnoverColumnModel& model, const TItemKindColumnPlan& p) const
{
    model.SetFields(Sheet::FixedFields());
    model.InsertFields(Sheet::DynamicPosition, p.fields);
    Sheet(DMSys->Connection()).FillEmployees(model);
}

// Suits plans made without the split, as the split option keeps its default here. The period named
// 2024-01 with start day 26 runs from 26 January up to, but not including, 26 February 2024.
void tst_EmployeeTurnoverSheet::calculateMonth(TTurnoverColumnModel& model,
                                               const TItemKindColumnPlan& p) const
{
    prepare(model, p);
    Sheet::Options o;
    o.mode = Sheet::MonthMode;
    // The bills these tests add in early February fall into this period, though it bears the name
    // of January.
    o.period = Sheet::MonthPeriod("2024-01", 26);
    Sheet(DMSys->Connection()).Calculate(model, p.groups, o);
}

void tst_EmployeeTurnoverSheet::periods_data()
{
    // The meaning of a and b depends on the kind: for a month they are the month and its first
    // day, for a range the first and the last day, and for a day b stays empty.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // The expected end is the midnight after the last day, so the end itself no longer belongs to
    // the period. A month from the 26th of January ends on the 26th of February at 0:00.
    QTest::newRow("month from the 26th") << "month"
                                         << "2024-01"
                                         << "26"
                                         << "2024-01-26"
                                         << "2024-02-26";
    // December has to roll over into the next year.
    QTest::newRow("month from the 1st") << "month"
                                        << "2024-12"
                                        << "1"
                                        << "2024-12-01"
                                        << "2025-01-01";
    // The leap day: its following midnight is the first of March, not a thirtieth of February.
    QTest::newRow("day") << "day"
                         << "2024-02-29"
                         << ""
                         << "2024-02-29"
                         << "2024-03-01";
    // The same date as start and end is a valid range and covers one whole day, from the 5th at
    // 0:00 to the 6th at 0:00.
    QTest::newRow("range of one day") << "range"
                                      << "2024-03-05"
                                      << "2024-03-05"
                                      << "2024-03-05"
                                      << "2024-03-06";
    QTest::newRow("range") << "range"
                           << "2024-03-05"
                           << "2024-03-31"
                           << "2024-03-05"
                           << "2024-04-01";
}

void tst_EmployeeTurnoverSheet::periods()
{
    QFETCH(QString, kind);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const auto d = [](const QString& t) { return QDate::fromString(t, "yyyy-MM-dd"); };
    Sheet::Period p;
    if (kind == "month")
        p = Sheet::MonthPeriod(a, b.toInt());
    else if (kind == "day")
        p = Sheet::DayPeriod(d(a));
    else
        p = Sheet::RangePeriod(d(a), d(b));
    // Both ends are compared as moments, not as dates, so an hour slipping into either of them
    // would show.
    QCOMPARE(p.start, QDateTime(d(start), QTime(0, 0)));
    QCOMPARE(p.end, QDateTime(d(end), QTime(0, 0)));
}

void tst_EmployeeTurnoverSheet::rangeEndBeforeStart()
{
    try {
        // One day too early is the smallest wrong range; equal dates are accepted, as the periods
        // test shows.
        Sheet::RangePeriod(QDate(2024, 3, 5), QDate(2024, 3, 4));
        QFAIL("an end before the start was taken");
    } catch (const std::exception& e) {
        // The message is compared too, so an exception raised for some other reason does not count
        // as the expected refusal.
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("统计日期段的结束日期不能小于开始日期"));
    }
}

void tst_EmployeeTurnoverSheet::planWithoutClasses()
{
    // The seeded database has no classes yet, so the plan falls back to the two fixed headings for
    // services and products with the item categories below them.
    const TItemKindColumnPlan p = plan(false);
    QVERIFY(!p.byClasses);
    QCOMPARE(planTitles(p),
             (QStringList{"服务项目|剪发|客数", "服务项目|剪发|业绩", "服务项目|剪发|提成",
                          "服务项目|烫染|客数", "服务项目|烫染|业绩", "服务项目|烫染|提成",
                          "销售产品|护发品|客数", "销售产品|护发品|业绩", "销售产品|护发品|提成"}));
    // Three columns per kind put the groups at 0, 3 and 6. Without classes there is nothing to
    // subtotal, so neither mark appears.
    QCOMPARE(planGroups(p),
             (QStringList{QStringLiteral("%1@0").arg(m_ids.cut), QStringLiteral("%1@3").arg(m_ids.perm),
                          QStringLiteral("%1@6").arg(m_ids.care)}));
}

void tst_EmployeeTurnoverSheet::planWithClasses()
{
    // 乙 sorts before 甲: the first class holds one kind, the second two.
    TItemKindClasses classes(DMSys->Connection());
    const int single = classes.AddClass(QStringLiteral("乙类"));
    const int pair = classes.AddClass(QStringLiteral("甲类"));
    classes.AddMember(single, m_ids.cut);
    // The members go in with 护发品 first, yet the plan below lists 烫染 first: the order of the kinds
    // does not come from the order of adding.
    classes.AddMember(pair, m_ids.care);
    classes.AddMember(pair, m_ids.perm);

    const TItemKindColumnPlan p = plan(false);
    QVERIFY(p.byClasses);
    QCOMPARE(planTitles(p),
             (QStringList{"乙类|剪发|客数", "乙类|剪发|业绩", "乙类|剪发|提成额", "甲类|烫染|客数",
                          "甲类|烫染|业绩", "甲类|烫染|提成额", "甲类|护发品|客数", "甲类|护发品|业绩",
                          "甲类|护发品|提成额", "甲类|小计|业绩", "甲类|小计|提成额"}));
    // Three kinds of three columns fill the fields 0 to 8, so the subtotal starts at 9 and has two
    // columns, turnover and commission, but no customer count. Its group carries the id of the
    // class in the place of an item kind. The class with one kind gets no subtotal, and its kind
    // no sum mark.
    QCOMPARE(
        planGroups(p),
        (QStringList{QStringLiteral("%1@0").arg(m_ids.cut), QStringLiteral("%1@3 sum").arg(m_ids.perm),
                     QStringLiteral("%1@6 sum").arg(m_ids.care), QStringLiteral("%1@9 total").arg(pair)}));
    // The field name of a subtotal ends in the class id, while that of a kind ends in the item
    // kind id.
    QCOMPARE(p.fields.at(9).name, QStringLiteral("fCategoryMoney_%1").arg(pair));

    const TItemKindColumnPlan s = plan(true);
    // With the split each kind has five columns: customers and turnover twice each, walk-in and
    // designated, and one undivided commission. The second kind therefore covers the fields 5 to
    // 9.
    QCOMPARE(planTitles(s).mid(5, 5),
             (QStringList{"甲类|烫染|客数|生客", "甲类|烫染|客数|点客", "甲类|烫染|业绩|生客",
                          "甲类|烫染|业绩|点客", "甲类|烫染|提成额"}));
    QCOMPARE(s.fields.at(6).name, QStringLiteral("nClientCount_S_%1").arg(m_ids.perm));

    // The figures: the single kind adds to no subtotal. 王's shampoo row
    // stores no turnover: credited at its rate of 50, it counts 25.
    TTurnoverColumnModel model;
    prepare(model, s);
    Sheet::Options o;
    o.mode = Sheet::MonthMode;
    o.period = Sheet::MonthPeriod("2024-01", 26);
    // Has to match the plan passed to Calculate: the groups give only their first field, and the
    // split decides whether three or five columns follow it.
    o.split = true;
    Sheet(DMSys->Connection()).Calculate(model, s.groups, o);
    const int wang = sheetRowOf(model, m_ids.wang);
    QStringList dynamic;
    for (int c = Sheet::DynamicPosition; c < Sheet::DynamicPosition + s.fields.size(); ++c)
        dynamic << model.data(model.index(wang, c)).toString();
    // Seventeen cells: three kinds of five and the subtotal of two. The subtotal is 150 + 25 = 175
    // in turnover and 30 + 5 = 35 in commission; the 100 and 10 of 剪发 belong to the other class
    // and stay out.
    QCOMPARE(dynamic, (QStringList{"1", "", "100", "", "10", "", "1", "", "150", "30", "1", "", "25", "", "5",
                                   "175", "35"}));
}

void tst_EmployeeTurnoverSheet::figuresOfTheMonth()
{
    const TItemKindColumnPlan p = plan(false);
    TTurnoverColumnModel model;
    prepare(model, p);
    // Deleted employees have no row; rows by code.
    QCOMPARE(model.AllRowCount(), 3);
    QCOMPARE(model.Value(0, 0).toInt(), m_ids.wang);
    QCOMPARE(model.Value(2, "vhrJob").toString(), QStringLiteral("收银员"));

    Sheet::Options o;
    o.mode = Sheet::MonthMode;
    o.period = Sheet::MonthPeriod("2024-01", 26);
    Sheet(DMSys->Connection()).Calculate(model, p.groups, o);
    struct Expect
    {
        const char* field;
        const char* wang;
        const char* li;
    };
    // An empty text stands for a figure that is not there. The numbers hang together: 275 is 150
    // designated plus 125 not designated, the guest price is 275 / 2 bills = 137.5, and the
    // commission of 45 is the 10 + 30 + 5 of the item kinds checked below.
    const Expect expected[] = {
        {"intTodayPers", "2", "1"},
        {"decTodayMoney", "275", "50"},
        {"decTodayMoney_Specify", "150", ""},
        {"decTodayMoney_NSpecify", "125", "50"},
        {"decGainMoney", "45", "2"},
        {"decGuestPrice", "137.5", "50"},
        {"intClientCount", "2", "1"},
        {"intSpecifyClientCount", "1", ""},
        {"intClientCount_M", "1", "1"},
        {"intClientCount_W", "1", ""},
        {"intSpecifyClientCount_M", "", ""},
        {"intSpecifyClientCount_W", "1", ""},
        {"intCardCount", "1", ""},
        {"decSufficientMoney2", "500", ""},
        {"decSufficientMoney", "300", ""},
        {"decCardGainMoney", "26", ""},
    };
    const int wang = sheetRowOf(model, m_ids.wang);
    const int li = sheetRowOf(model, m_ids.li);
    for (const Expect& e : expected) {
        // The field name goes into both sides, so that a failing comparison in the loop tells
        // which field it was.
        QCOMPARE(QStringLiteral("%1=%2").arg(e.field, sheetText(model, wang, e.field)),
                 QStringLiteral("%1=%2").arg(e.field, e.wang));
        QCOMPARE(QStringLiteral("%1=%2").arg(e.field, sheetText(model, li, e.field)),
                 QStringLiteral("%1=%2").arg(e.field, e.li));
    }
    // Item kinds: counts, turnover and commission per category.
    QStringList dynamic;
    for (int c = Sheet::DynamicPosition; c < Sheet::DynamicPosition + p.fields.size(); ++c)
        dynamic << model.data(model.index(wang, c)).toString();
    // Three cells per kind. The turnover 100 + 150 + 25 makes up the 275 of the fixed column,
    // since every line of 王 in this month has an item with a category.
    QCOMPARE(dynamic, (QStringList{"1", "100", "10", "1", "150", "30", "1", "25", "5"}));

    // An employee without bills: empty cells everywhere, no guest price.
    const int zhang = sheetRowOf(model, m_ids.zhang);
    for (int c = 2; c < model.FieldCount(); ++c)
        if (!model.Field(c).hidden)
            QVERIFY2(model.data(model.index(zhang, c)).toString().isEmpty(), qPrintable(model.Field(c).name));
    // The texts above would be empty for a zero as well, so the stored values are checked too.
    // With no bills there is nothing to divide by, and the guest price stays null.
    QVERIFY(model.Value(zhang, "decGuestPrice").isNull());
    QVERIFY(model.Value(zhang, Sheet::DynamicPosition + 1).isNull());

    // Card bills only, calculated again over the same rows.
    o.billKind = 2;
    // The model still holds the figures of the first run, so this also shows that Calculate clears
    // them: 李's 50 and 王's 25 for 护发品, neither from a card bill, must be gone, not left standing.
    // 王 keeps one bill of 250.
    Sheet(DMSys->Connection()).Calculate(model, p.groups, o);
    QCOMPARE(sheetText(model, wang, "intTodayPers"), QStringLiteral("1"));
    QCOMPARE(sheetText(model, wang, "decTodayMoney"), QStringLiteral("250"));
    QCOMPARE(sheetText(model, li, "decTodayMoney"), QString());
    QCOMPARE(model.data(model.index(wang, Sheet::DynamicPosition + 7)).toString(), QString());
}

void tst_EmployeeTurnoverSheet::secondRowOnALine_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QStringList>("cut");
    // Credited: the bills and the turnover of his first rows, all his
    // commission; split: every row counted and its turnover by designation.
    QTest::newRow("credited") << false << QStringList{"2", "200", "24"};
    // Here the 30 of the second, designated row does count, in the designated turnover column, and
    // the customers are 2 walk-in and 1 designated. The commission is 10 + 14 = 24 in both
    // layouts.
    QTest::newRow("split") << true << QStringList{"2", "1", "200", "30", "24"};
}

void tst_EmployeeTurnoverSheet::secondRowOnALine()
{
    QFETCH(bool, split);
    QFETCH(QStringList, cut);
    // A woman's walk-in bill whose one line 王 serves twice, 李 between:
    // his first row (free) carries the line's turnover and judges the
    // customer; the later designated row adds its commission and makes the
    // bill one of his designated customers too.
    using TurnoverSheetFixture::addBill;
    using TurnoverSheetFixture::addEntry;
    using TurnoverSheetFixture::addServer;
    // The date lies between 26 January and 26 February, so the bill adds to the seeded figures of
    // the month instead of standing alone.
    const int entry = addEntry(addBill(QStringLiteral("2024-02-05 10:00:00"), 1, 1), m_ids.wash, 120);
    addServer(entry, m_ids.wang, 100, 10);
    addServer(entry, m_ids.li, 20, 1);
    addServer(entry, m_ids.wang, 30, 4, true);

    const TItemKindColumnPlan p = plan(split);
    TTurnoverColumnModel model;
    prepare(model, p);
    Sheet::Options o;
    o.mode = Sheet::MonthMode;
    o.period = Sheet::MonthPeriod("2024-01", 26);
    o.split = split;
    Sheet(DMSys->Connection()).Calculate(model, p.groups, o);
    const int wang = sheetRowOf(model, m_ids.wang);
    QStringList shown;
    for (const char* field :
         {"intTodayPers", "decTodayMoney", "decTodayMoney_Specify", "decTodayMoney_NSpecify", "decGainMoney",
          "intClientCount", "intSpecifyClientCount", "intClientCount_W", "intSpecifyClientCount_W"})
        shown << QStringLiteral("%1=%2").arg(field, sheetText(model, wang, field));
    // The fixed columns are the same with and without the split. Seeded 275 plus 100 gives 375,
    // the not designated part grows from 125 to 225, and the commission is 45 + 14 = 59. The
    // designated turnover stays at 150, while the designated customers rise from 1 to 2.
    QCOMPARE(shown,
             (QStringList{"intTodayPers=3", "decTodayMoney=375", "decTodayMoney_Specify=150",
                          "decTodayMoney_NSpecify=225", "decGainMoney=59", "intClientCount=3",
                          "intSpecifyClientCount=2", "intClientCount_W=2", "intSpecifyClientCount_W=1"}));
    QStringList kind;
    for (int c = 0; c < cut.size(); ++c)
        kind << model.data(model.index(wang, Sheet::DynamicPosition + c)).toString();
    QCOMPARE(kind, cut);
    // The row between the two of 王 counts in full for 李: 50 + 20.
    QCOMPARE(sheetText(model, sheetRowOf(model, m_ids.li), "decTodayMoney"), QStringLiteral("70"));
}

void tst_EmployeeTurnoverSheet::lineOfAnItemGoneAndRowOfNobody()
{
    // A walk-in bill in the month: 王's line of an item deleted since counts
    // in his turnover and commission but in no kind; a row without an
    // employee on his wash line counts nowhere.
    using TurnoverSheetFixture::addBill;
    using TurnoverSheetFixture::addEntry;
    using TurnoverSheetFixture::addServer;
    using TurnoverSheetFixture::insertRow;
    const int bill = addBill(QStringLiteral("2024-02-03 11:00:00"), 1, 1);
    // The item starts out in the category 剪发 and is deleted only after a sale line refers to it,
    // so the line keeps an id that no longer leads to an item or a category.
    const int gone = insertRow(QStringLiteral("insert into ProductItem (vhrCode, vhrName, intDataType,"
                                              " intProItemType) values ('S09', '旧项目', 0, ?)"),
                               {m_ids.cut});
    addServer(addEntry(bill, gone, 40), m_ids.wang, 40, 4);
    TestSql::exec(QStringLiteral("delete from ProductItem where intID = ?"), {gone});
    const int wash = addEntry(bill, m_ids.wash, 50);
    // The column of the employee is left out and so stays null. The row is written before 王's row
    // on the same line, which must still count in full.
    TestSql::exec(
        QStringLiteral("insert into Sale_EntryEmployee (intSaleEntryID, decTurnoverMoney, decGainMoney)"
                       " values (?, 30, 3)"),
        {wash});
    addServer(wash, m_ids.wang, 20, 2);

    const TItemKindColumnPlan p = plan(false);
    TTurnoverColumnModel model;
    calculateMonth(model, p);
    const int wang = sheetRowOf(model, m_ids.wang);
    QStringList shown;
    for (const char* field : {"intTodayPers", "decTodayMoney", "decGainMoney", "intClientCount"})
        shown << QStringLiteral("%1=%2").arg(field, sheetText(model, wang, field));
    // Both lines are on one bill, so the bills and customers rise by one to 3. The turnover is 275
    // + 40 + 20 = 335 and the commission 45 + 4 + 2 = 51; the 30 and 3 of the row without an
    // employee are in neither.
    QCOMPARE(shown,
             (QStringList{"intTodayPers=3", "decTodayMoney=335", "decGainMoney=51", "intClientCount=3"}));
    QStringList dynamic;
    for (int c = Sheet::DynamicPosition; c < Sheet::DynamicPosition + p.fields.size(); ++c)
        dynamic << model.data(model.index(wang, c)).toString();
    // 剪发 takes in the 20 and 2 of the wash line and nothing of the deleted item. The kinds add up
    // to 295, which is 40 less than the turnover of 335.
    QCOMPARE(dynamic, (QStringList{"2", "120", "12", "1", "150", "30", "1", "25", "5"}));
    QCOMPARE(sheetText(model, sheetRowOf(model, m_ids.li), "decTodayMoney"), QStringLiteral("50"));
}

void tst_EmployeeTurnoverSheet::dayAndRangeLeaveTheTierColumn()
{
    // The stylists earn 10 % of their whole turnover (20 % designated).
    TestSql::exec(
        "insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind,"
        " intTurnoverMode, decBeginTurnover, decEndTurnover, intGainType, decGainValue, intGainType_A,"
        " decGainValue_A, decCostRate) values (?, 0, 0, 1, null, 0, 10000, 19, 10, 19, 20, null)",
        {m_ids.stylists});
    // The rule went into the table by plain SQL, so the tier cache has to be loaded after it and
    // before Calculate.
    dm_DAO->LoadTurnoverTierCache();
    const TItemKindColumnPlan p = plan(false);
    struct Case
    {
        int mode;
        int range;
        bool computed;
    };
    // The tier commission belongs to a whole business month. A day does not have it, and neither
    // does a free date range, although that runs in the month mode as well.
    for (const Case& c :
         {Case{Sheet::DayMode, Sheet::BusinessMonth, false}, Case{Sheet::MonthMode, Sheet::DateRange, false},
          Case{Sheet::MonthMode, Sheet::BusinessMonth, true}}) {
        TTurnoverColumnModel model;
        prepare(model, p);
        Sheet::ApplyTitles(model, c.mode, c.range);
        const int tier = model.FieldIndex("decTurnoverGainMoney");
        // Two steps keep the rule: ApplyTitles hides the column, and Calculate leaves its value
        // null. Both are checked, as a hidden column with an old or partial figure could still be
        // read from the model.
        QCOMPARE(model.Field(tier).hidden, !c.computed);
        Sheet::Options o;
        o.mode = c.mode;
        o.rangeKind = c.range;
        // The date range case gets the very dates of the business month case, so the kind of range
        // alone makes the difference between an empty cell and 27.5.
        o.period = c.mode == Sheet::DayMode ? Sheet::DayPeriod(QDate(2024, 1, 27))
                                            : Sheet::MonthPeriod("2024-01", 26);
        Sheet(DMSys->Connection()).Calculate(model, p.groups, o);
        QCOMPARE(model.Value(sheetRowOf(model, m_ids.wang), tier).isNull(), !c.computed);
        // 27.5 is 10 % of the 275 that 王 turned over in the month.
        QCOMPARE(model.data(model.index(sheetRowOf(model, m_ids.wang), tier)).toString(),
                 c.computed ? QStringLiteral("27.5") : QString());
    }
    // The day's figures: only the bill of the 27th.
    TTurnoverColumnModel model;
    prepare(model, p);
    // ApplyTitles also returns the note for the sheet, which for a day says that the commission
    // leaves out the one on turnover. The column titles change with the mode too, here to those of
    // a single day.
    QCOMPARE(Sheet::ApplyTitles(model, Sheet::DayMode, 0),
             QStringLiteral("注：以上“提成额”仅包含项目提成，不包含营业额提成"));
    QCOMPARE(model.Field(model.FieldIndex("decTodayMoney")).title,
             QStringLiteral("当日业绩与提成|业绩|合计"));
    Sheet::Options o;
    o.period = Sheet::DayPeriod(QDate(2024, 1, 27));
    Sheet(DMSys->Connection()).Calculate(model, p.groups, o);
    QCOMPARE(sheetText(model, sheetRowOf(model, m_ids.wang), "decTodayMoney"), QStringLiteral("250"));
    // The card counted in the month's figures comes from an operation on another day, so the cell
    // is empty here.
    QCOMPARE(sheetText(model, sheetRowOf(model, m_ids.wang), "intCardCount"), QString());
}

void tst_EmployeeTurnoverSheet::jobFilterChangesTheSums()
{
    const TItemKindColumnPlan p = plan(false);
    TTurnoverColumnModel model;
    calculateMonth(model, p);
    const int money = model.FieldIndex("decTodayMoney");
    const int pers = model.FieldIndex("intTodayPers");
    // The sums go over the employees: 275 + 50 = 325 and 2 + 1 = 3 bills. 剪发 has the 100 of 王
    // alone. The guest price is an average and gets no sum.
    QCOMPARE(model.SumText(money), QStringLiteral("325"));
    QCOMPARE(model.SumText(pers), QStringLiteral("3"));
    QCOMPARE(model.SumText(Sheet::DynamicPosition + 1), QStringLiteral("100"));
    QCOMPARE(model.SumText(model.FieldIndex("decGuestPrice")), QString());

    const int job = model.FieldIndex("intJobID");
    const auto byJob = [&](int id) {
        // The filter receives source rows. It is kept by the model and runs after this lambda has
        // returned, so the id is captured by value; the reference to the model is sound because
        // the model itself holds the filter.
        model.SetRowFilter([&model, job, id](int r) { return model.Value(r, job).toInt() == id; });
    };
    // Nothing is calculated again between the filters: the sums follow the visible rows. The one
    // cashier has no sales, so the sum is empty, not a zero.
    byJob(m_ids.cashiers);
    QCOMPARE(model.VisibleRowCount(), 1);
    QCOMPARE(model.SumText(money), QString());
    byJob(m_ids.stylists);
    QCOMPARE(model.VisibleRowCount(), 2);
    QCOMPARE(model.SumText(money), QStringLiteral("325"));
    // An empty function takes the filter off and brings all three rows back.
    model.SetRowFilter({});
    QCOMPARE(model.VisibleRowCount(), 3);
}

void tst_EmployeeTurnoverSheet::yearsReadInRunsOfDays_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("billKind");
    QTest::addColumn<int>("wangBills");
    QTest::addColumn<int>("liBills");
    // Eight moments with a card and a walk-in bill each, and the fixture's
    // four bills of 王 (one on a card) and one of 李 in the range.
    QTest::newRow("credited, every bill") << false << 0 << 20 << 9;
    QTest::newRow("split, every bill") << true << 0 << 20 << 9;
    // Without the walk-in bills 王 has 8 + 1 = 9, and 李 has 8, as the seeded bill of 李 is not on a
    // card.
    QTest::newRow("credited, card bills") << false << 2 << 9 << 8;
}

void tst_EmployeeTurnoverSheet::yearsReadInRunsOfDays()
{
    QFETCH(bool, split);
    QFETCH(int, billKind);
    QFETCH(int, wangBills);
    QFETCH(int, liBills);
    // Two years read in four runs of days show what one run shows: bills
    // and card operations at the first moment of a run's first day and
    // the last moment of its last day, shared lines, a second row of the
    // same employee, turnover from a rate and amounts in cents.
    using TurnoverSheetFixture::addBill;
    using TurnoverSheetFixture::addEntry;
    using TurnoverSheetFixture::addServer;
    const QDate from(2023, 3, 1);
    const QDate to(2025, 2, 28);
    // Set before Split, so that the test learns the same four runs that Calculate will use and can
    // place its bills exactly on their edges.
    ParallelRead::SetMaxPartsForTesting(4);
    const QList<ParallelRead::Part> parts = ParallelRead::Split(from, to);
    QCOMPARE(parts.size(), 4);
    const int member = TestSql::value("select min(intID) from Member_Info").toInt();
    const QString gain =
        QStringLiteral("insert into Member_CardOperateGainDetails (intGainType, intEmployeeID,"
                       " decAmount, decGainMoney, dtmTime, bitValid) values (?, ?, ?, ?, ?, 1)");
    int n = 0;
    for (const ParallelRead::Part& part : parts) {
        // The fill time is the bill code: the walk-in bill a second inside.
        for (const auto& [at, walkInAt] : {std::pair(part.first.toString("yyyy-MM-dd 00:00:00"),
                                                     part.first.toString("yyyy-MM-dd 00:00:01")),
                                           std::pair(part.last.toString("yyyy-MM-dd 23:59:59"),
                                                     part.last.toString("yyyy-MM-dd 23:59:58"))}) {
            // Counts the moments from 1 to 8 and goes into the amounts, so each moment has its own
            // figures: a bill lost at one edge cannot be hidden by another one counted twice.
            ++n;
            const int card = addBill(at, 3, QVariant(), member);
            addServer(addEntry(card, m_ids.wash, 33.33), m_ids.wang, 33.33, 3.3 + n);
            // One line served by 李, 王 and 李 again. The first row stores no turnover but a rate: 33
            // % of 80.01 is 26.4033, which does not end on a whole cent and so tests the adding up
            // across runs.
            const int shared = addEntry(card, m_ids.permItem, 80.01);
            addServer(shared, m_ids.li, QVariant(), 1.01, false, 33);
            addServer(shared, m_ids.wang, 40, 4, true);
            addServer(shared, m_ids.li, 10, 1, true);
            const int walkIn = addBill(walkInAt, 2);
            addServer(addEntry(walkIn, m_ids.shampoo, 20 + n), m_ids.wang, 20 + n, 2);
            // The operation type alternates between 2 at the first moment of a run and 1 at its
            // last, so each run holds one of either type. That is why 李 ends with 4 counted cards
            // out of 8 operations.
            TestSql::exec(gain, {1 + n % 2, m_ids.li, 100.5 * n, 1.25, at});
        }
    }
    // Just outside the range.
    addServer(addEntry(addBill("2023-02-28 23:59:59", 3, QVariant(), member), m_ids.wash, 70), m_ids.wang, 70,
              7);
    addServer(addEntry(addBill("2025-03-01 00:00:00", 3, QVariant(), member), m_ids.wash, 90), m_ids.wang, 90,
              9);

    const TItemKindColumnPlan p = plan(split);
    Sheet::Options o;
    o.mode = Sheet::MonthMode;
    o.rangeKind = Sheet::DateRange;
    o.period = Sheet::RangePeriod(from, to);
    o.split = split;
    o.billKind = billKind;
    // Reads the same range with the given number of runs and lists every visible cell and every
    // column sum as text. The model comes from the caller because the figures of the run in four
    // parts are looked at again afterwards.
    const auto shown = [&](int maxParts, TTurnoverColumnModel& model) {
        ParallelRead::SetMaxPartsForTesting(maxParts);
        prepare(model, p);
        Sheet(DMSys->Connection()).Calculate(model, p.groups, o);
        QStringList cells;
        for (int r = 0; r < model.VisibleRowCount(); ++r)
            for (int c = 0; c < model.FieldCount(); ++c)
                cells << model.Field(c).name + QLatin1Char('=') + model.data(model.index(r, c)).toString();
        for (int c = 0; c < model.FieldCount(); ++c)
            cells << model.Field(c).name + QStringLiteral(" sum=") + model.SumText(c);
        return cells;
    };
    TTurnoverColumnModel inRuns, inOne;
    const QStringList runCells = shown(4, inRuns);
    const QStringList oneCells = shown(1, inOne);
    // Put back before the results are compared: a failing QCOMPARE leaves the function at once,
    // and the limit would then stay in force for the tests that follow.
    ParallelRead::SetMaxPartsForTesting(0);
    // Equal lists alone would not reveal a mistake made in both readings, hence the fixed counts
    // of bills and cards below.
    QCOMPARE(runCells, oneCells);
    // Each bill in the range once, none outside it; the card issues of
    // every run.
    const int wang = sheetRowOf(inRuns, m_ids.wang);
    const int li = sheetRowOf(inRuns, m_ids.li);
    QCOMPARE(sheetText(inRuns, wang, "intTodayPers"), QString::number(wangBills));
    QCOMPARE(sheetText(inRuns, li, "intTodayPers"), QString::number(liBills));
    QCOMPARE(sheetText(inRuns, li, "intCardCount"), QStringLiteral("4"));
}

void tst_EmployeeTurnoverSheet::stopBreaksOffEveryRun()
{
    // Three bills of 王 a day for two years, read in four runs.
    TestSql::exec(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 2189)"
        " insert into Sale_Bill (vhrBillCode, dtmFillDate, dtmAccountTime, intBuyerType, intInStati,"
        " intIsAccount) select 'R' || i, datetime('2023-03-01', '+' || (i / 3) || ' days', '+' || (9 + i % 3)"
        " || ' hours'), datetime('2023-03-01', '+' || (i / 3) || ' days'), 1, 1, 1 from n");
    // Every bill gets one line and every line one row of 王. The leading R of the bill code picks
    // out these bills from the seeded ones.
    TestSql::exec("insert into Sale_BillEntry (intBillID, intItemID, decDiscountTotal)"
                  " select intID, ?, 10 from Sale_Bill where vhrBillCode like 'R%'",
                  {m_ids.wash});
    TestSql::exec("insert into Sale_EntryEmployee (intSaleEntryID, intEmployeeID, decTurnoverMoney,"
                  " decGainMoney) select e.intID, ?, 10, 1 from Sale_BillEntry e"
                  " join Sale_Bill c on c.intID = e.intBillID where c.vhrBillCode like 'R%'",
                  {m_ids.wang});
    const TItemKindColumnPlan p = plan(false);
    Sheet::Options o;
    o.mode = Sheet::MonthMode;
    o.rangeKind = Sheet::DateRange;
    o.period = Sheet::RangePeriod(QDate(2023, 3, 1), QDate(2025, 2, 28));
    ParallelRead::SetMaxPartsForTesting(4);
    const Sheet sheet(DMSys->Connection());
    // The flag is up before the reading starts, so the break does not depend on how fast the runs
    // are.
    const std::atomic_bool stop{true};
    QString stopped;
    try {
        sheet.Read(p.groups, o, &stop);
    } catch (const EKorvaneError& e) {
        // If Read came back normally, the text would stay empty and the comparison below would
        // fail.
        stopped = QString::fromUtf8(e.what());
    }
    const std::atomic_bool go{false};
    // The same sheet object reads again after the break, now with the flag down, and must deliver
    // all bills: a stopped reading may leave nothing behind that shortens the next one.
    const Sheet::SheetFigures read = sheet.Read(p.groups, o, &go);
    ParallelRead::SetMaxPartsForTesting(0);
    QCOMPARE(stopped, QStringLiteral("提取数据被人为中断"));
    // The fixture's four bills of 王 lie in the range too.
    QCOMPARE(read.lines.value(QString::number(m_ids.wang)).todayPers, 2190 + 4);
}

void tst_EmployeeTurnoverSheet::classesEditedAtOnce()
{
    TItemKindClasses classes(DMSys->Connection());
    // A kind is free as long as no class holds it. The count falls from 3 to 1 with the two
    // members added below.
    QCOMPARE(classes.ListFreeItemKinds().count(), 3);
    const int c = classes.AddClass(QStringLiteral("染烫"));
    // Read back by SQL instead of through the classes object, which shows that the class is in the
    // table right after the call, without a separate step to save it.
    QCOMPARE(
        TestSql::rows(
            "select vhrCode, vhrName, intParentID, intType, bitIsStoped from BaseData where intID = ?", {c}),
        QStringList{"000|染烫|10|2|0"});
    QVERIFY(classes.AddMember(c, m_ids.perm) > 0);
    QVERIFY(classes.AddMember(c, m_ids.cut) > 0);
    QCOMPARE(classes.ListClasses().count(), 1);
    TPickList members;
    classes.LoadMembers(c, members);
    QCOMPARE(members.count(), 2);
    // 剪发 was added second but comes first, so the list does not follow the order of adding. An
    // entry shows code and name, and its id is that of the item kind.
    QCOMPARE(members.textAt(0), QStringLiteral("A1:剪发"));
    QCOMPARE(members.idAt(0), m_ids.cut);
    const TPickList free = classes.ListFreeItemKinds();
    QCOMPARE(free.count(), 1);
    QCOMPARE(free.textAt(0), QStringLiteral("B1:护发品"));

    classes.RemoveMember(c, m_ids.cut);
    // Removing a kind that is no longer a member does nothing and raises no error; the other
    // member stays.
    classes.RemoveMember(c, m_ids.cut);
    QCOMPARE(classes.ListMembers().size(), 1);
    try {
        // A name made of blanks counts as empty.
        classes.AddClass(QStringLiteral("  "));
        QFAIL("an empty class name was taken");
    } catch (const std::exception& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("未设置新分类名称"));
    }
    // A deleted class takes its members along.
    classes.DeleteClass(c);
    QCOMPARE(classes.ListClasses().count(), 0);
    // With the links gone as well, the kind that was still a member is free again and all three
    // are on offer.
    QCOMPARE(TestSql::value("select count(*) from sys_KeyCorrelateSet where intType = 1").toInt(), 0);
    QCOMPARE(classes.ListFreeItemKinds().count(), 3);
}

void tst_EmployeeTurnoverSheet::monthContrastOfEmployees()
{
    using TurnoverSheetFixture::addBill;
    using TurnoverSheetFixture::addEntry;
    using TurnoverSheetFixture::addServer;
    // Three bills on the edges of calendar months: the last minute of March still counts in March
    // and the first moment of April in April. The business month starting on the 26th plays no
    // part in this sheet.
    addServer(addEntry(addBill("2023-01-05 10:00:00", 1), m_ids.wash, 100), m_ids.li, 100, 0);
    addServer(addEntry(addBill("2023-03-31 23:59:00", 1), m_ids.permItem, 50), m_ids.li, 50, 0);
    addServer(addEntry(addBill("2023-04-01 00:00:00", 1), m_ids.shampoo, 7), m_ids.li, 7, 0);

    TMonthContrastSheet sheet(DMSys->Connection(), TMonthContrastSheet::Employees);
    TTurnoverColumnModel model;
    model.SetFields(sheet.Fields());
    sheet.FillRows(model);
    // Every employee, the deleted one too.
    QCOMPARE(model.AllRowCount(), 4);
    // The last argument narrows the figures to one item category; 0 takes them all.
    sheet.Calculate(model, 2023, 0);
    const int li = sheetRowOf(model, m_ids.li);
    QStringList months;
    for (int m = 1; m <= 4; ++m)
        months << sheetText(model, li, QStringLiteral("decTM_%1").arg(m));
    QCOMPARE(months, (QStringList{"100", "", "50", "7"}));
    // 100 + 50 + 7. 李 is the only one with sales in 2023, so the sum of the column is the same.
    QCOMPARE(sheetText(model, li, "decTMTotal"), QStringLiteral("157"));
    QCOMPARE(model.SumText(model.FieldIndex("decTMTotal")), QStringLiteral("157"));
    QCOMPARE(model.Value(li, "decTM_2").toDouble(), 0.0);

    // One item category only.
    sheet.Calculate(model, 2023, m_ids.perm);
    QCOMPARE(sheetText(model, li, "decTMTotal"), QStringLiteral("50"));

    // A year without sales: zeros, shown empty.
    sheet.Calculate(model, 2022, 0);
    QCOMPARE(model.Value(li, "decTM_1").toDouble(), 0.0);
    QCOMPARE(sheetText(model, li, "decTMTotal"), QString());

    // Only shown rows are computed; the others lose their months.
    sheet.Calculate(model, 2023, 0);
    const int job = model.FieldIndex("intJobID");
    model.SetRowFilter([&model, job, this](int r) { return model.Value(r, job).toInt() == m_ids.cashiers; });
    sheet.Calculate(model, 2023, 0);
    model.SetRowFilter({});
    // Null for the row that was hidden, against the 0.0 of the cashier who was shown but sold
    // nothing. Keeping the old months would mix figures of two calculations once the filter is
    // off.
    QVERIFY(model.Value(li, "decTM_1").isNull());
    QCOMPARE(model.Value(sheetRowOf(model, m_ids.zhang), "decTM_1").toDouble(), 0.0);
}

void tst_EmployeeTurnoverSheet::monthContrastMonthOfADateAlone()
{
    using TurnoverSheetFixture::addBill;
    using TurnoverSheetFixture::addEntry;
    using TurnoverSheetFixture::addServer;
    // A bill dated by its day alone counts for the day before, so the first
    // of May counts in April and the first of January in the year before;
    // 李's second row on a line adds nothing.
    addServer(addEntry(addBill("2023-01-01", 1), m_ids.wash, 3), m_ids.li, 3, 0);
    addServer(addEntry(addBill("2023-05-01", 1), m_ids.wash, 9), m_ids.li, 9, 0);
    addServer(addEntry(addBill("2023-05-01 00:00:00", 1), m_ids.wash, 11), m_ids.li, 11, 0);
    const int entry = addEntry(addBill("2023-12-31 23:59:59", 1), m_ids.wash, 25);
    addServer(entry, m_ids.li, 20, 0);
    addServer(entry, m_ids.li, 5, 0);
    addServer(addEntry(addBill("2024-01-01", 1), m_ids.wash, 40), m_ids.li, 40, 0);

    TMonthContrastSheet sheet(DMSys->Connection(), TMonthContrastSheet::Employees);
    TTurnoverColumnModel model;
    model.SetFields(sheet.Fields());
    sheet.FillRows(model);
    sheet.Calculate(model, 2023, 0);
    const int li = sheetRowOf(model, m_ids.li);
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << sheetText(model, li, QStringLiteral("decTM_%1").arg(m));
    // April holds the 9 of the bill dated by its day and May the 11 of the one with a time.
    // December is 20 from the first row on the shared line plus the 40 dated 1 January 2024. The 3
    // of 1 January 2023 falls into 2022, which leaves 9 + 11 + 60 = 80.
    QCOMPARE(months, (QStringList{"", "", "", "9", "11", "", "", "", "", "", "", "60"}));
    QCOMPARE(sheetText(model, li, "decTMTotal"), QStringLiteral("80"));
}

void tst_EmployeeTurnoverSheet::monthContrastOfItemKinds()
{
    // The same sheet class with item categories as rows: the first field then holds the category
    // id instead of the employee's.
    TMonthContrastSheet sheet(DMSys->Connection(), TMonthContrastSheet::ItemKinds);
    TTurnoverColumnModel model;
    model.SetFields(sheet.Fields());
    sheet.FillRows(model);
    QList<int> ids;
    for (int r = 0; r < model.AllRowCount(); ++r)
        ids << model.Value(r, 0).toInt();
    // The stopped category is not listed.
    QCOMPARE(ids, (QList<int>{m_ids.cut, m_ids.perm, m_ids.care}));
    sheet.Calculate(model, 2024, 0);
    // Row 0 is 剪发 and row 2 护发品, in the order just checked. The total of 240 is 180 + 60, so the
    // other months of the year add nothing.
    QCOMPARE(sheetText(model, 0, "decTM_1"), QStringLiteral("180"));
    QCOMPARE(sheetText(model, 0, "decTM_2"), QStringLiteral("60"));
    QCOMPARE(sheetText(model, 0, "decTMTotal"), QStringLiteral("240"));
    QCOMPARE(sheetText(model, 2, "decTM_2"), QStringLiteral("50"));
    QCOMPARE(model.Field(model.FieldIndex("vhrName")).title, QStringLiteral("项目种类|名称"));
}

KORVANE_TEST_MAIN(tst_EmployeeTurnoverSheet)

} // namespace tst_EmployeeTurnoverSheet_unit
#include "tst_EmployeeTurnoverSheet.moc"
