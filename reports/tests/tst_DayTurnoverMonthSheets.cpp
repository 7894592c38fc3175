// The data side of the day turnover month sheets: the day rows, one
// employee's day figures with the item-kind groups, and the shop's day
// figures (customers by sex, settlement, card money, member credit).
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "reports/DayTurnoverMonthSheets.h"
#include "reports/ItemKindClasses.h"
#include "reports/TurnoverColumnModel.h"
#include "reports/tests/TurnoverSheetFixture.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>
#include <memory>

namespace tst_DayTurnoverMonthSheets_unit {

namespace {

using namespace TurnoverSheetFixture;

// The shown text of a field on the row of a day of the month.
QString dayText(const TTurnoverColumnModel& model, int day, const QString& field)
{
    // An unknown field gives a marker text instead of an empty one. Many checks expect an empty
    // cell, and a misspelt field name would otherwise pass them.
    const int column = model.FieldIndex(field);
    if (column < 0)
        return QStringLiteral("<no %1>").arg(field);
    // Row 0 is the first of the month, so day 27 is row 26.
    return model.data(model.index(day - 1, column)).toString();
}

// The titles of the item-kind columns in model order. The parts between the bars are the group,
// the kind and the figure; comparing the whole list also fixes the order and number of the
// columns.
QStringList dynamicTitles(const TTurnoverColumnModel& model)
{
    QStringList titles;
    for (int c = 0; c < model.FieldCount(); ++c)
        if (model.Field(c).dynamic)
            titles << model.Field(c).title;
    return titles;
}

// The shown texts of the dynamic columns on a day.
QStringList dynamicTexts(const TTurnoverColumnModel& model, int day)
{
    // Same columns and order as dynamicTitles(), so the two lists can be read side by side.
    QStringList texts;
    for (int c = 0; c < model.FieldCount(); ++c)
        if (model.Field(c).dynamic)
            texts << model.data(model.index(day - 1, c)).toString();
    return texts;
}

} // namespace

// Every case starts from a fresh home with the seeded bills. The sheet cases add what they need,
// call prepare() to lay out columns and day rows, then Calculate() to fill them, and compare the
// shown texts.
class tst_DayTurnoverMonthSheets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dayRows_data();
    void dayRows();
    void employeeDays();
    void employeeClassSubtotals();
    void shopDays();
    void shopBillRange();
    void shopClassSubtotals();

private:
    // Must run after the classes are set up and before Calculate(), which takes the groups of the
    // plan stored here.
    void prepare(TTurnoverColumnModel& model, const QList<TSheetField>& fixed,
                 const TItemKindColumnSet& columns, const QString& month);
    std::unique_ptr<TestHome> m_home;
    Ids m_ids;
    // The fields of the plan go into the model and its groups into Calculate(). Both have to come
    // from the same BuildPlan() call, or figures and columns would not match.
    TItemKindColumnPlan m_plan;
};

void tst_DayTurnoverMonthSheets::init()
{
    m_home = std::make_unique<TestHome>();
    // dm_Common and dm_DAO are both set up from the connection of DMSys, so it has to come first.
    // The seed data is written last, when all three are ready.
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_ids = seed();
}

void tst_DayTurnoverMonthSheets::cleanup()
{
    // The reverse of init(): the objects bound to the connection go before DMSys, which supplies
    // it.
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

void tst_DayTurnoverMonthSheets::prepare(TTurnoverColumnModel& model, const QList<TSheetField>& fixed,
                                         const TItemKindColumnSet& columns, const QString& month)
{
    // The plan reflects the classes stored at this moment, so a later change to them needs another
    // prepare().
    m_plan = TDayTurnoverMonthSheet::BuildPlan(DMSys->Connection(), columns);
    // Replaces the columns of an earlier call as well, which lets a case prepare the same model
    // twice without doubling the dynamic ones.
    model.SetFields(fixed);
    model.InsertFields(TDayTurnoverMonthSheet::DynamicPosition, m_plan.fields);
    TDayTurnoverMonthSheet::FillDayRows(model, month);
}

void tst_DayTurnoverMonthSheets::dayRows_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("firstWeekday");
    QTest::addColumn<QString>("lastWeekday");
    // 31 days are four weeks and three days, so the month ends two weekdays after the one it began
    // on: Friday to Sunday.
    QTest::newRow("31 days") << "2024-03" << 31 << "五"
                             << "日";
    // 29 days are four weeks and one day, so the first and last weekday are the same, Thursday.
    QTest::newRow("leap February") << "2024-02" << 29 << "四"
                                   << "四";
    QTest::newRow("30 days from Monday") << "2024-04" << 30 << "一"
                                         << "二";
    // A text that is no month gives an empty sheet, not an error.
    QTest::newRow("not a month") << "2024-13" << 0 << ""
                                 << "";
}

void tst_DayTurnoverMonthSheets::dayRows()
{
    QFETCH(QString, month);
    QFETCH(int, days);
    QFETCH(QString, firstWeekday);
    QFETCH(QString, lastWeekday);
    TTurnoverColumnModel model;
    model.SetFields(TShopDayTurnoverMonthSheet::FixedFields());
    TDayTurnoverMonthSheet::FillDayRows(model, month);
    QCOMPARE(model.rowCount(), days);
    // Without rows there is no first or last day to look at.
    if (days == 0)
        return;
    // The day is shown with two digits. The last day has two anyway, so a plain number will do in
    // the next check.
    QCOMPARE(dayText(model, 1, "dtmDate"), QStringLiteral("01"));
    QCOMPARE(dayText(model, days, "dtmDate"), QString::number(days));
    QCOMPARE(dayText(model, 1, "vhrWeek"), firstWeekday);
    QCOMPARE(dayText(model, days, "vhrWeek"), lastWeekday);
    // The cell holds the full date although it shows just the day.
    QCOMPARE(model.Value(days - 1, QStringLiteral("dtmDate")).toDate(),
             QDate::fromString(month + "-01", Qt::ISODate).addDays(days - 1));
}

void tst_DayTurnoverMonthSheets::employeeDays()
{
    TTurnoverColumnModel model;
    using Sheet = TEmployeeDayTurnoverMonthSheet;
    // No classes exist yet, so the kinds stand under their own type: three kinds with three
    // figures each make nine columns.
    prepare(model, Sheet::FixedFields(), Sheet::ItemKindColumns(), "2024-01");
    QCOMPARE(dynamicTitles(model),
             (QStringList{"服务项目|剪发|客数", "服务项目|剪发|业绩", "服务项目|剪发|提成",
                          "服务项目|烫染|客数", "服务项目|烫染|业绩", "服务项目|烫染|提成",
                          "销售产品|护发品|客数", "销售产品|护发品|业绩", "销售产品|护发品|提成"}));

    const Sheet sheet(DMSys->Connection());
    try {
        // Employee 0 means none chosen, and Calculate() must refuse it by throwing. Reaching QFAIL
        // means that it did not.
        sheet.Calculate(model, m_plan.groups, 0, 0);
        QFAIL("no employee was accepted");
    } catch (const EKorvaneError& e) {
        QCOMPARE(ErrorText(e), QStringLiteral("未设置统计业绩的员工"));
    }

    // The last argument is the bill range: 0 takes all bills, 1 those without card swipe, 2 those
    // with it.
    sheet.Calculate(model, m_plan.groups, m_ids.wang, 0);
    // The 27th: the member's card bill, a wash and a designated perm.
    QCOMPARE(dayText(model, 27, "intTodayPers"), "1");
    // The day's totals match its kinds: turnover 100 + 150 = 250, commission 10 + 30 = 40. The
    // customer counts once for the day but once under each kind too.
    QCOMPARE(dayText(model, 27, "decTodayMoney"), "250");
    QCOMPARE(dayText(model, 27, "decGainMoney"), "40");
    QCOMPARE(dayText(model, 27, "intClientCount_W"), "1");
    QCOMPARE(dayText(model, 27, "intSpecifyClientCount_W"), "1");
    // A count of nothing is shown as an empty cell, not as 0.
    QCOMPARE(dayText(model, 27, "intClientCount_M"), "");
    QCOMPARE(dynamicTexts(model, 27), (QStringList{"1", "100", "10", "1", "150", "30", "", "", ""}));
    // A walk-in on the 20th; the backed-out bill of the 28th counts nowhere;
    // the card issue of the 30th.
    QCOMPARE(dayText(model, 20, "decTodayMoney"), "80");
    QCOMPARE(dayText(model, 20, "intClientCount"), "1");
    QCOMPARE(dayText(model, 28, "decTodayMoney"), "");
    QCOMPARE(dynamicTexts(model, 28), QStringList(9, QString()));
    QCOMPARE(dayText(model, 30, "intCardCount"), "1");
    QCOMPARE(dayText(model, 30, "decCardGainMoney"), "20");
    // Value() takes the row, not the day: row 28 is the 29th, a day without work.
    QCOMPARE(model.Value(28, QStringLiteral("intTodayPers")).toInt(), 0);

    // Card-swipe bills only: the walk-in's day goes, the card issue stays.
    sheet.Calculate(model, m_plan.groups, m_ids.wang, 2);
    QCOMPARE(dayText(model, 20, "decTodayMoney"), "");
    QCOMPARE(dayText(model, 27, "decTodayMoney"), "250");
    QCOMPARE(dayText(model, 30, "intCardCount"), "1");
    model.SetRowFilter({});
    // The 27th is all that remains in the sum. A leftover 80 from the 20th would make it 330.
    QCOMPARE(model.SumText(model.FieldIndex("decTodayMoney")), "250");
}

void tst_DayTurnoverMonthSheets::employeeClassSubtotals()
{
    // 乙 sorts before 甲: the first class holds one kind (no subtotal, adds
    // to none), the second two. A perm on the 15th without commission fills
    // only the turnover subtotal.
    TItemKindClasses classes(DMSys->Connection());
    const int single = classes.AddClass(QStringLiteral("乙类"));
    const int pair = classes.AddClass(QStringLiteral("甲类"));
    classes.AddMember(single, m_ids.cut);
    classes.AddMember(pair, m_ids.perm);
    classes.AddMember(pair, m_ids.care);
    // The calls nest from the inside out: the bill, an entry on it, then the employee on that
    // entry with a turnover of 70 and a commission of 0.
    addServer(addEntry(addBill(QStringLiteral("2024-01-15 10:00:00"), 1, 1), m_ids.permItem, 70), m_ids.wang,
              70, 0);

    TTurnoverColumnModel model;
    using Sheet = TEmployeeDayTurnoverMonthSheet;
    // Three kinds with three figures give nine columns, and the class of two adds a subtotal for
    // turnover and commission but none for customers: eleven in all.
    prepare(model, Sheet::FixedFields(), Sheet::ItemKindColumns(), "2024-01");
    QCOMPARE(dynamicTitles(model),
             (QStringList{"乙类|剪发|客数", "乙类|剪发|业绩", "乙类|剪发|提成额", "甲类|烫染|客数",
                          "甲类|烫染|业绩", "甲类|烫染|提成额", "甲类|护发品|客数", "甲类|护发品|业绩",
                          "甲类|护发品|提成额", "甲类|小计|业绩", "甲类|小计|提成额"}));
    Sheet(DMSys->Connection()).Calculate(model, m_plan.groups, m_ids.wang, 0);
    // The subtotal is the perm's 150 and 30 alone; the haircut's 100 and 10 belong to the other
    // class and stay out.
    QCOMPARE(dynamicTexts(model, 27),
             (QStringList{"1", "100", "10", "1", "150", "30", "", "", "", "150", "30"}));
    // The commission of 0 is empty both under the kind and in the subtotal.
    QCOMPARE(dynamicTexts(model, 15), (QStringList{"", "", "", "1", "70", "", "", "", "", "70", ""}));
    // A category in a class is not offered again.
    const TPickList free = classes.ListFreeItemKinds();
    for (int i = 0; i < free.count(); ++i)
        QVERIFY(free.idAt(i) != m_ids.cut && free.idAt(i) != m_ids.perm && free.idAt(i) != m_ids.care);
    // Removing the pair's second kind drops the subtotal and offers it again.
    classes.RemoveMember(pair, m_ids.care);
    prepare(model, Sheet::FixedFields(), Sheet::ItemKindColumns(), "2024-01");
    // Two kinds with three figures each. The removed kind has no columns at all now: once classes
    // exist, a kind outside them is left off the sheet.
    QCOMPARE(dynamicTitles(model).size(), 6);
    const TPickList again = classes.ListFreeItemKinds();
    QCOMPARE(again.count(), free.count() + 1);
    // Each class is down to one kind, so neither remaining group feeds a subtotal.
    QVERIFY(!m_plan.groups.at(0).inSum && !m_plan.groups.at(1).inSum);
}

void tst_DayTurnoverMonthSheets::shopDays()
{
    // Adds the March bills, top-ups, withdrawal and repayment that the shop cases read; it needs
    // the ids from seed().
    seedShopDays(m_ids);
    TTurnoverColumnModel model;
    using Sheet = TShopDayTurnoverMonthSheet;
    prepare(model, Sheet::FixedFields(), Sheet::ItemKindColumns(), "2024-03");
    QCOMPARE(model.rowCount(), 31);
    // The shop sheet has no commission, so each kind takes two columns instead of three.
    QCOMPARE(dynamicTitles(model),
             (QStringList{"服务项目|剪发|客数", "服务项目|剪发|业绩", "服务项目|烫染|客数",
                          "服务项目|烫染|业绩", "销售产品|护发品|客数", "销售产品|护发品|业绩"}));
    Sheet(DMSys->Connection()).Calculate(model, m_plan.groups, 0);

    // Women and men need not add up to the total: 3 + 2 leaves two of the seven customers without
    // a recorded sex.
    QCOMPARE(dayText(model, 5, "intTodayPers"), "7");
    QCOMPARE(dayText(model, 5, "intTodayPers_W"), "3");
    QCOMPARE(dayText(model, 5, "intTodayPers_M"), "2");
    // The turnover equals the three kinds: 100 + 200 + 50 = 350.
    QCOMPARE(dayText(model, 5, "decTodayMoney"), "350");
    QCOMPARE(dynamicTexts(model, 5), (QStringList{"1", "100", "1", "200", "1", "50"}));
    QCOMPARE(dayText(model, 5, "decCashMoney"), "100");
    QCOMPARE(dayText(model, 5, "decMoneyCardMoney"), "250");
    QCOMPARE(dayText(model, 5, "decMemberCreditMoney"), "30");
    // The hidden received money of the card payments is computed.
    const int fund = model.FieldIndex("decMoneyCardFundMoney");
    QVERIFY(model.Field(fund).hidden);
    QCOMPARE(model.Value(4, fund).toDouble(), 200.0);

    // The top-up counts on its bill date, its received money on the day it
    // was made.
    QCOMPARE(dayText(model, 5, "decCardMoney_Cash"), "200");
    QCOMPARE(dayText(model, 4, "decCardMoney_Cash"), "");
    QCOMPARE(dayText(model, 5, "decCardMoney"), "250");
    QCOMPARE(dayText(model, 4, "decCardFundMoney"), "200");
    QCOMPARE(dayText(model, 5, "intCardCount"), "1");
    QCOMPARE(dayText(model, 6, "decCardMoney_Credit"), "100");
    // Credit taken: the walk-in's bill on the 5th, the top-up on the 6th.
    QCOMPARE(dayText(model, 5, "decMemberCreditTotal"), "30");
    QCOMPARE(dayText(model, 6, "decMemberCreditTotal"), "100");
    QCOMPARE(dayText(model, 8, "decMemberCreditBack_Bank"), "40");
    // Withdrawals: 0 stored on a day without any (shown empty), while the
    // other money stays empty.
    QCOMPARE(dayText(model, 7, "decCardWithdrawalMoney"), "60");
    const int withdrawal = model.FieldIndex("decCardWithdrawalMoney");
    // The shown text is empty for both a stored 0 and no value, so the raw values are read: row 4
    // is the 5th, row 9 the 10th.
    QVERIFY(!model.Value(4, withdrawal).isNull());
    QCOMPARE(model.Value(4, withdrawal).toDouble(), 0.0);
    QCOMPARE(dayText(model, 5, "decCardWithdrawalMoney"), "");
    QVERIFY(model.Value(9, QStringLiteral("decCardMoney")).isNull());
    QCOMPARE(model.SumText(model.FieldIndex("decCardMoney")), "370");
}

void tst_DayTurnoverMonthSheets::shopBillRange()
{
    seedShopDays(m_ids);
    TTurnoverColumnModel model;
    using Sheet = TShopDayTurnoverMonthSheet;
    prepare(model, Sheet::FixedFields(), Sheet::ItemKindColumns(), "2024-03");
    const Sheet sheet(DMSys->Connection());

    // Card-swipe bills only: the members' three bills.
    sheet.Calculate(model, m_plan.groups, 2);
    QCOMPARE(dayText(model, 5, "intTodayPers"), "3");
    // 200 + 50 from the two kinds on the members' bills; the haircut's 100 was paid without a card
    // and drops out.
    QCOMPARE(dayText(model, 5, "decTodayMoney"), "250");
    QCOMPARE(dynamicTexts(model, 5), (QStringList{"", "", "1", "200", "1", "50"}));
    QCOMPARE(dayText(model, 5, "decCashMoney"), "");
    QCOMPARE(dayText(model, 5, "decMemberCreditTotal"), "");
    // Not by the bill range: card issues, top-ups, withdrawals, repayments
    // and the credit of a top-up.
    QCOMPARE(dayText(model, 5, "intCardCount"), "1");
    QCOMPARE(dayText(model, 5, "decCardMoney_Cash"), "200");
    QCOMPARE(dayText(model, 7, "decCardWithdrawalMoney"), "60");
    QCOMPARE(dayText(model, 8, "decMemberCreditBack_Bank"), "40");
    QCOMPARE(dayText(model, 6, "decMemberCreditTotal"), "100");

    // Other bills: the four without card swipe.
    sheet.Calculate(model, m_plan.groups, 1);
    // The two ranges split the day without overlap: 3 card-swipe bills and 4 others make the 7
    // customers of shopDays().
    QCOMPARE(dayText(model, 5, "intTodayPers"), "4");
    QCOMPARE(dayText(model, 5, "intTodayPers_W"), "2");
    QCOMPARE(dayText(model, 5, "intTodayPers_M"), "1");
    QCOMPARE(dayText(model, 5, "decMemberCreditTotal"), "30");
    // The previous run had card money here, so an empty cell proves that it was cleared.
    QCOMPARE(dayText(model, 5, "decMoneyCardMoney"), "");
}

void tst_DayTurnoverMonthSheets::shopClassSubtotals()
{
    seedShopDays(m_ids);
    TItemKindClasses classes(DMSys->Connection());
    const int single = classes.AddClass(QStringLiteral("乙类"));
    const int pair = classes.AddClass(QStringLiteral("甲类"));
    // The grouping differs from the employee case: here the product stands alone and the two
    // services share a class.
    classes.AddMember(single, m_ids.care);
    classes.AddMember(pair, m_ids.cut);
    classes.AddMember(pair, m_ids.perm);
    TTurnoverColumnModel model;
    using Sheet = TShopDayTurnoverMonthSheet;
    prepare(model, Sheet::FixedFields(), Sheet::ItemKindColumns(), "2024-03");
    // Six kind columns and one subtotal. The shop's subtotal has turnover alone, so its title
    // stops after two parts.
    QCOMPARE(dynamicTitles(model),
             (QStringList{"乙类|护发品|客数", "乙类|护发品|业绩", "甲类|剪发|客数", "甲类|剪发|业绩",
                          "甲类|烫染|客数", "甲类|烫染|业绩", "甲类|小计"}));
    Sheet(DMSys->Connection()).Calculate(model, m_plan.groups, 0);
    // The subtotal is 100 + 200 = 300; the product's 50 is in the class of one and is not added.
    QCOMPARE(dynamicTexts(model, 5), (QStringList{"1", "50", "1", "100", "1", "200", "300"}));
    // The 6th has a top-up but no sale of an item, and its subtotal is left empty rather than 0.
    QCOMPARE(dynamicTexts(model, 6), QStringList(7, QString()));
}

KORVANE_TEST_MAIN(tst_DayTurnoverMonthSheets)

} // namespace tst_DayTurnoverMonthSheets_unit

#include "tst_DayTurnoverMonthSheets.moc"
