// The tier window by item kind: category rows, cost and card-bill columns,
// the owner choice with inherited values, tiers of the job, and the switch
// to statistics categories through the key-correlation dialog.
#include "commission/ui/fm_PersGainTurnoverSetting2.h"
#include "commission/ui/fm_SetKeyCorrelate.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_fm_PersGainTurnoverSetting2_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Without the environment variable no picture is written, so the calls can stay in the tests.
void kindShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The button is found by its caption. If the caption changes, no button matches and no tier is
// added, which shows up as a failure in the checks that follow.
void addKindTier(Tfm_PersGainTurnoverSetting2& w, const QString& lower, const QString& upper)
{
    w.LowerEdit()->setText(lower);
    w.UpperEdit()->setText(upper);
    for (auto* b : w.findChildren<QPushButton*>())
        if (b->text() == "增加营业额区段")
            b->click();
}

} // namespace

// Job, employee and item categories come from init(), and the tests check how a cell's value is
// keyed in the tables: by category, by bill kind, or by statistics category once one exists. Tests
// that need a tier at the start either insert a row with its bounds or add it through the edits.
class tst_fm_PersGainTurnoverSetting2 : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemCategoriesAndInheritance();
    void cardBillColumns();
    void firstStatisticsCategorySwitchesTheRows();
    void deletingTierKeepsGeneralRows();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    int m_job = 0;
    int m_e1 = 0;
    // Ids of item categories: hair and dye lie under one parent and fill the first tab, care lies
    // under another and fills the second.
    int m_hair = 0;
    int m_dye = 0;
    int m_care = 0;
};

// Creates the globals, then one job, three categories and one employee of that job. The codes
// repeat under different parents, so the ids are read back by name.
void tst_fm_PersGainTurnoverSetting2::init()
{
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    exec("insert into BaseData (intParentID, intType, vhrCode, vhrName, bitIsStoped) values"
         " (2, 2, '01', '发型师', 0), (3, 2, '01', '美发', 0), (3, 2, '02', '染发', 0), (4, 2, '01', '洗护', "
         "0)");
    m_job = value("select intID from BaseData where vhrName='发型师'").toInt();
    m_hair = value("select intID from BaseData where vhrName='美发'").toInt();
    m_dye = value("select intID from BaseData where vhrName='染发'").toInt();
    m_care = value("select intID from BaseData where vhrName='洗护'").toInt();
    exec("insert into Employee (vhrCode, vhrName, intJobID, intStatus, bitIsDel) values ('001', '张三', ?, "
         "1, 0)",
         {m_job});
    // Needs no condition, as this is the only employee in the table.
    m_e1 = value("select intID from Employee").toInt();
}

// The globals go before the messenger and the home, and dm_DAO before the DMSys it takes its
// connection from.
void tst_fm_PersGainTurnoverSetting2::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

// Follows a value down the order of precedence: the employee's own value for the category, then
// the job's value for it, then the employee's general value.
void tst_fm_PersGainTurnoverSetting2::itemCategoriesAndInheritance()
{
    // The employee's general value of the plain window.
    exec("insert into GainTurnoverByArea (intEmployeeID, intItemKind, intTurnoverCate, intBillKind,"
         " decBeginTurnover, decEndTurnover, intGainType, decGainValue) values (?, 0, 0, 1, 0, 5000, 19, 2)",
         {m_e1});
    Tfm_PersGainTurnoverSetting2 w(DMSys->Connection(), false, false);
    QCOMPARE(w.windowTitle(), QString("员工(工种)区分项目类别营业额提成设置"));
    QCOMPARE(w.CategoryMode(), 1);
    // No row belongs to the job itself yet. The tier comes from the general row of its employee.
    QCOMPARE(w.Tiers(), QStringList{"0,5000"});
    QCOMPARE(w.ColumnTitles(), (QStringList{"项目种类|编号", "项目种类|名称", "0~5000|扣除成本率 %",
                                            "0~5000|提成率 %", "0~5000|固定提成"}));
    QCOMPARE(w.Grid()->rowCount(), 2);
    QCOMPARE(w.OwnerBox()->itemText(0), QString("工种所属员工"));

    // The first column of a tier is the cost rate, so the commission rate is one further right and
    // the fixed amount two.
    const int rate = w.TierColumn(0) + 1;
    w.Grid()->item(0, rate)->setText("5");
    QVERIFY(!w.EditCell(0, rate + 1, "-2"));
    QCOMPARE(m_msg->messages, QStringList{"固定提成数值有误"});
    // The row is keyed by the item category, with statistics category 0 and bill kind 1. The
    // turnover mode is read through coalesce, so null and 0 count alike here.
    QCOMPARE(
        rows("select intItemKind, intTurnoverCate, intBillKind, coalesce(intTurnoverMode,0), decGainValue"
             " from GainTurnoverByAreaJob"),
        QStringList{QString("%1|0|1|0|5").arg(m_hair)});

    // The employee: the job's value of the category, else his own general
    // value, in grey.
    w.SelectOwner(1);
    // The job's 5 for this category goes before the employee's general 2.
    QCOMPARE(w.CellText(0, rate), QString("5"));
    QVERIFY(w.CellInherited(0, rate));
    // The job has no value for the second category, so the general 2 shows instead.
    QCOMPARE(w.CellText(1, rate), QString("2"));
    QVERIFY(w.CellInherited(1, rate));
    QVERIFY(w.EditCell(1, w.TierColumn(0), "30"));
    // The row holds the cost rate alone, with gain type 0 and no gain value. The condition leaves
    // out the general row inserted at the start.
    QCOMPARE(
        rows(
            "select intItemKind, decCostRate, intGainType, coalesce(decGainValue,'-') from GainTurnoverByArea"
            " where intItemKind<>0"),
        QStringList{QString("%1|30|0|-").arg(m_dye)});
    // A row with just a cost rate does not block the rate: the general 2 still shows through.
    QCOMPARE(w.CellText(1, rate), QString("2"));
    kindShot(&w, "turnover_by_kind_employee");

    w.SetCategoryTab(1);
    QCOMPARE(w.Grid()->rowCount(), 1);
    QCOMPARE(w.Grid()->item(0, 1)->text(), QString("洗护"));
}

// A tier has two halves, bills without card and card bills. Each has a cost rate, then rate and
// fixed amount for undesignated and again for designated customers: 2 x 5 = 10 columns.
void tst_fm_PersGainTurnoverSetting2::cardBillColumns()
{
    Tfm_PersGainTurnoverSetting2 w(DMSys->Connection(), true, true);
    addKindTier(w, "0", "5000");
    QCOMPARE(w.ColumnsPerTier(), 10);
    QCOMPARE(w.ColumnTitles().mid(2, 2),
             (QStringList{"0~5000|非划卡|扣除成本率 %", "0~5000|非划卡|非指定客|提成率 %"}));
    // The card half starts five columns after the tier's first, at 2 + 5 = 7, and ends at 2 + 9 =
    // 11.
    QCOMPARE(w.ColumnTitles().at(7), QString("0~5000|划卡|扣除成本率 %"));
    QCOMPARE(w.ColumnTitles().at(11), QString("0~5000|划卡|指定客|固定提成"));
    QVERIFY(w.EditCell(0, w.TierColumn(0) + 3, "8"));  // designated rate, no card
    QVERIFY(w.EditCell(0, w.TierColumn(0) + 9, "12")); // designated fixed, card bills
    // Each half is stored in a row of its own, bill kind 1 without card and 2 with card. The
    // designated values go into the fields ending in _A.
    QCOMPARE(rows("select intBillKind, intGainType_A, decGainValue_A from GainTurnoverByAreaJob order by "
                  "intBillKind"),
             (QStringList{"1|19|8", "2|20|12"}));
    kindShot(&w, "turnover_by_kind_cards");

    // Without the card flag only bill kind 1 is shown; the card rows stay.
    Tfm_PersGainTurnoverSetting2 plain(DMSys->Connection(), true, false);
    QCOMPARE(plain.ColumnsPerTier(), 5);
    // Clearing the one value of the bill kind 1 row deletes that row, while the card row, which
    // this window does not show, must survive.
    QVERIFY(plain.EditCell(0, plain.TierColumn(0) + 3, ""));
    QCOMPARE(rows("select intBillKind from GainTurnoverByAreaJob"), QStringList{"2"});
}

// As soon as one statistics category exists, the window lists those categories instead of the item
// categories. The stored rows of the item categories stay but are no longer shown.
void tst_fm_PersGainTurnoverSetting2::firstStatisticsCategorySwitchesTheRows()
{
    Tfm_PersGainTurnoverSetting2 w(DMSys->Connection(), false, false);
    addKindTier(w, "0", "5000");
    // Gives the new tier a stored row. The tier can be found again after the switch only because
    // of it.
    QVERIFY(w.EditCell(0, w.TierColumn(0) + 1, "5"));
    QCOMPARE(w.CategoryTabs()->count(), 2);

    // Set up before EditCategories(), which opens the dialog modally. The callback creates a
    // category, joins an item category to it and accepts.
    auto run = whenModal<Tfm_SetKeyCorrelate>([](Tfm_SetKeyCorrelate* d) {
        QCOMPARE(d->windowTitle(), QString("设置员工业绩分类"));
        // The three categories from init(), none of them joined to anything yet.
        QCOMPARE(d->FreeList()->count(), 3);
        d->NameEdit()->setText("烫染");
        d->CreateCategory();
        d->Join();
        d->accept();
    });
    w.EditCategories();
    QCOMPARE(w.CategoryMode(), 2);
    QCOMPARE(w.CategoryTabs()->count(), 1);
    QCOMPARE(w.CategoryTabs()->tabText(0), QString("1.业绩统计分类"));
    QCOMPARE(w.ColumnTitles().at(0), QString("业绩统计分类|编号"));
    QCOMPARE(w.Grid()->rowCount(), 1);
    QCOMPARE(w.Grid()->item(0, 1)->text(), QString("烫染"));
    // The link is stored with intType 100 and the item category in intKey2; the category joined
    // was the first one, hair.
    QCOMPARE(
        value("select count(*) from sys_KeyCorrelateSet where intType=100 and intKey2=?", {m_hair}).toInt(),
        1);
    // The tier came from the category row, which stays stored.
    QCOMPARE(w.Tiers(), QStringList{"0,5000"});
    // The 5 belongs to the item category, so the new statistics row starts empty.
    QCOMPARE(w.CellText(0, w.TierColumn(0) + 1), QString());
    QVERIFY(w.EditCell(0, w.TierColumn(0) + 1, "9"));
    // Statistics categories are kept in BaseData as well, under parent 100.
    const int stat = value("select intID from BaseData where intParentID=100").toInt();
    // The two kinds of row keep their keys apart: one has the item kind set and statistics
    // category 0, the other the reverse.
    QCOMPARE(
        rows("select intItemKind, intTurnoverCate, decGainValue from GainTurnoverByAreaJob order by intID"),
        (QStringList{QString("%1|0|5").arg(m_hair), QString("0|%1|9").arg(stat)}));
    kindShot(&w, "turnover_by_statistics_category");
}

void tst_fm_PersGainTurnoverSetting2::deletingTierKeepsGeneralRows()
{
    // A general row and a category row with the same bounds, so the window shows them as one tier.
    exec("insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind,"
         " decBeginTurnover, decEndTurnover, intGainType, decGainValue) values"
         " (?, 0, 0, 1, 0, 5000, 19, 1), (?, ?, 0, 1, 0, 5000, 19, 5)",
         {m_job, m_job, m_hair});
    Tfm_PersGainTurnoverSetting2 w(DMSys->Connection(), false, false);
    QVERIFY(w.DeleteTierButton()->isEnabled());
    m_msg->scriptAnswers({IMessenger::Yes});
    w.DeleteTier();
    // The tier leaves the window at once, although the general row with its bounds is still
    // stored.
    QVERIFY(w.Tiers().isEmpty());
    QCOMPARE(rows("select intItemKind from GainTurnoverByAreaJob"), QStringList{"0"});
    // The general tier shows again when the job is chosen again.
    w.SelectJob(0);
    // Choosing the job reads the tiers anew, and the general row brings this one back.
    QCOMPARE(w.Tiers(), QStringList{"0,5000"});
}

KORVANE_TEST_MAIN(tst_fm_PersGainTurnoverSetting2)

} // namespace tst_fm_PersGainTurnoverSetting2_unit
#include "tst_fm_PersGainTurnoverSetting2.moc"
