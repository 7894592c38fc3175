// The plain turnover-tier window: tiers added and deleted, cells stored as
// they are edited, inherited values in grey, the push box, and window 206.
#include "commission/ui/CommissionWindows.h"
#include "commission/ui/fm_PersGainTurnoverSetting.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "staff/DM_Employee.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_fm_PersGainTurnoverSetting_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Saves a picture when KORVANE_SCREENSHOTS names a directory and otherwise does nothing, so a
// normal run writes no files. grab() can render a widget that has not been shown.
void turnoverShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Adds a tier the way a user does, through the two edits and the button. A disabled button ignores
// click(), so this works only where adding is allowed.
void addTierThroughEdits(Tfm_PersGainTurnoverSetting& w, const QString& lower, const QString& upper)
{
    w.LowerEdit()->setText(lower);
    w.UpperEdit()->setText(upper);
    w.AddTierButton()->click();
}

} // namespace

// Each test starts from the two jobs and three employees that init() stores. Tiers come either
// from the edits of the window or from rows inserted beforehand, and the results are checked both
// in the grid and in the tables GainTurnoverByAreaJob (values of jobs) and GainTurnoverByArea
// (values of employees). The window 206 test also needs DM_Employee, which it creates and deletes
// itself.
class tst_fm_PersGainTurnoverSetting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tiersAndCells();
    void designatedColumnsAndEmployeeFilter();
    void deletingTier();
    void readOnlyWritesNothing();
    void moreThanHundredTiersAreShown();
    void window206OpensByTheSettings_data();
    void window206OpensByTheSettings();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    // Ids given by the database, read back in init() and used as bound parameters and in expected
    // rows. Two employees belong to m_job and one to m_job2.
    int m_job = 0;
    int m_job2 = 0;
};

// Stores two jobs under intParentID 2, then the employees, whose rows need the job ids read in
// between.
void tst_fm_PersGainTurnoverSetting::init()
{
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    exec("insert into BaseData (intParentID, intType, vhrCode, vhrName, bitIsStoped) values"
         " (2, 2, '01', '发型师', 0), (2, 2, '02', '助理', 0)");
    // The ids are looked up by name, so the tests do not depend on how the database numbers its
    // rows.
    m_job = value("select intID from BaseData where vhrName='发型师'").toInt();
    m_job2 = value("select intID from BaseData where vhrName='助理'").toInt();
    // The third employee has intStatus 3 and is still one of the three rows expected on the
    // employee page.
    exec("insert into Employee (vhrCode, vhrName, intJobID, intStatus, bitIsDel) values"
         " ('001', '张三', ?, 1, 0), ('002', '李四', ?, 1, 0), ('003', '王五', ?, 3, 0)",
         {m_job, m_job, m_job2});
}

// dm_DAO goes before DMSys, whose connection it is bound to, and the test home goes last. Nulling
// the globals keeps a stale pointer from reaching the next test.
void tst_fm_PersGainTurnoverSetting::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

// The first window lives in a block of its own, so it is closed before the second one reads the
// stored tiers.
void tst_fm_PersGainTurnoverSetting::tiersAndCells()
{
    {
        Tfm_PersGainTurnoverSetting w(DMSys->Connection(), false);
        QCOMPARE(w.windowTitle(), QString("员工(工种)营业额提成设置"));
        // Without tiers just the two fixed columns exist, so the columns of the first tier start
        // at index 2.
        QCOMPARE(w.ColumnTitles(), (QStringList{"工种信息|编号", "工种信息|名称"}));
        QVERIFY(!w.TierBox()->isEnabled() && !w.DeleteTierButton()->isEnabled());
        // The job filter is for the employee page, and the window opens on the job page.
        QVERIFY(!w.JobFilterBox()->isEnabled());

        // The higher tier is entered first, so the order checked below cannot come from the order
        // of entry.
        addTierThroughEdits(w, "5000", "10000");
        addTierThroughEdits(w, "0", "5000");
        QCOMPARE(w.LowerEdit()->text(), QString("0"));
        // Bounds to try and the message expected for them; a null message means that the tier is
        // accepted. The last entry starts at 10000, where an existing tier ends: tiers may touch,
        // but equal bounds in one tier, as in 300 to 300, are refused.
        const struct
        {
            const char* lower;
            const char* upper;
            const char* message;
        } refusals[] = {{"0", "5000", "已经存在完全相同的提成金额区段"},
                        {"300", "300", "提成金额上限不能小于或等于提成金额下限"},
                        {"abc", "100", "提成金额区段数值有误"},
                        {"-1", "100", "提成金额数值有误"},
                        {"10000", "20000", nullptr}};
        for (const auto& r : refusals) {
            // Cleared in each round, so that a message of an earlier entry cannot satisfy the
            // comparison.
            m_msg->clear();
            addTierThroughEdits(w, r.lower, r.upper);
            QCOMPARE(m_msg->messages, r.message ? QStringList{r.message} : QStringList{});
        }
        QCOMPARE(w.Tiers(), (QStringList{"0,5000", "5000,10000", "10000,20000"}));
        // Skips code and name. A tier then takes two columns, the rate followed by the fixed
        // amount.
        QCOMPARE(w.ColumnTitles().mid(2, 4), (QStringList{"0~5000|提成率 %", "0~5000|固定提成",
                                                          "5000~10000|提成率 %", "5000~10000|固定提成"}));
        // The box writes a full-width tilde between the bounds, the column titles a plain one.
        QCOMPARE(w.TierBox()->itemText(0), QString("0～5000"));
        QCOMPARE(w.Grid()->rowCount(), 2);

        // The cells are edited through the grid's items.
        w.Grid()->item(0, w.TierColumn(0))->setText("5");
        // TierColumn() gives the rate column of a tier and the fixed amount is one further right:
        // for the second tier that is 4 + 1 = 5.
        w.Grid()->item(0, w.TierColumn(1) + 1)->setText("100");
        // A refused edit has to leave the stored value and the shown text alone, hence the check
        // for the old 5.
        QVERIFY(!w.EditCell(0, w.TierColumn(0), "-1"));
        QCOMPARE(m_msg->messages.last(), QString("提成率数值应该大于0"));
        QCOMPARE(w.CellText(0, w.TierColumn(0)), QString("5"));
        // One row per job and tier: type 19 holds a rate and type 20 a fixed amount. The tier from
        // 10000 to 20000 has no value yet and so no row.
        QCOMPARE(
            rows("select intJobID, decBeginTurnover, decEndTurnover, intGainType, decGainValue"
                 " from GainTurnoverByAreaJob order by intID"),
            (QStringList{QString("%1|0|5000|19|5").arg(m_job), QString("%1|5000|10000|20|100").arg(m_job)}));

        // Employees: the job's value in grey, then the employee's own.
        w.PushBox()->setChecked(false);
        w.ShowPage(1);
        QVERIFY(!w.PushBox()->isVisibleTo(&w) && w.NotePanel()->isVisibleTo(&w));
        QCOMPARE(w.ColumnTitles().at(0), QString("员工信息|编号"));
        QCOMPARE(w.Grid()->rowCount(), 3);
        QCOMPARE(w.CellText(0, w.TierColumn(0)), QString("5"));
        QVERIFY(w.CellInherited(0, w.TierColumn(0)));
        // The employee's own 7 now goes before the job's 5, and the cell is no longer grey.
        QVERIFY(w.EditCell(0, w.TierColumn(0), "7"));
        QVERIFY(!w.CellInherited(0, w.TierColumn(0)));
        // Row 2 is the employee of the other job. That job has no value for the tier, so there is
        // nothing to inherit.
        QCOMPARE(w.CellText(2, w.TierColumn(0)), QString());
        turnoverShot(&w, "turnover_plain_employees");

        // The push clears the employees' own values of that tier.
        w.ShowPage(0);
        w.PushBox()->setChecked(true);
        // With the push box ticked, the new job value also removes the employee's own 7. Without
        // that the employee page would go on showing 7 as an own value.
        QVERIFY(w.EditCell(0, w.TierColumn(0), "6"));
        w.ShowPage(1);
        QCOMPARE(w.CellText(0, w.TierColumn(0)), QString("6"));
        QVERIFY(w.CellInherited(0, w.TierColumn(0)));
        turnoverShot(&w, "turnover_plain");
    }
    // A tier never given a value is gone at the next opening.
    Tfm_PersGainTurnoverSetting again(DMSys->Connection(), false);
    // The list is rebuilt from stored rows, and the tier from 10000 to 20000 never got one.
    QCOMPARE(again.Tiers(), (QStringList{"0,5000", "5000,10000"}));
}

// With designated customers told apart, a tier takes four columns: rate and fixed amount for
// undesignated customers, then the same pair for designated ones.
void tst_fm_PersGainTurnoverSetting::designatedColumnsAndEmployeeFilter()
{
    Tfm_PersGainTurnoverSetting w(DMSys->Connection(), true);
    addTierThroughEdits(w, "0", "5000");
    QCOMPARE(w.ColumnTitles().mid(2), (QStringList{"0~5000|非指定客|提成率 %", "0~5000|非指定客|固定提成",
                                                   "0~5000|指定客|提成率 %", "0~5000|指定客|固定提成"}));
    // Two to the right of the tier's first column is the rate for designated customers.
    QVERIFY(w.EditCell(0, w.TierColumn(0) + 2, "8"));
    QVERIFY(w.EditCell(0, w.TierColumn(0), "3"));
    // Clearing the undesignated value keeps the row of the designated one.
    QVERIFY(w.EditCell(0, w.TierColumn(0), ""));
    // Both kinds of customer share one row, the designated values being in the fields ending in
    // _A. The cleared value is null, which coalesce turns into "-".
    QCOMPARE(
        rows("select coalesce(decGainValue,'-'), intGainType_A, decGainValue_A from GainTurnoverByAreaJob"),
        QStringList{"-|19|8"});
    QVERIFY(w.EditCell(0, w.TierColumn(0) + 2, ""));
    // Once the last value of the row is cleared, the row itself is deleted and no empty one stays
    // behind.
    QCOMPARE(value("select count(*) from GainTurnoverByAreaJob").toInt(), 0);

    w.ShowPage(1);
    QVERIFY(w.JobFilterBox()->isEnabled());
    QCOMPARE(w.JobFilterBox()->itemText(0), QString("00000.全部"));
    // SetJobFilter() takes an index of the box, so the entry is first found by the job id it
    // carries as data.
    w.SetJobFilter(w.JobFilterBox()->findData(m_job2));
    QCOMPARE(w.Grid()->rowCount(), 1);
    QCOMPARE(w.Grid()->item(0, 1)->text(), QString("王五"));
    turnoverShot(&w, "turnover_plain_designated");
}

// The third job row has the same bounds as the first but belongs to item kind 3, which shows
// whether deleting goes by the bounds alone.
void tst_fm_PersGainTurnoverSetting::deletingTier()
{
    exec("insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind,"
         " decBeginTurnover, decEndTurnover, intGainType, decGainValue) values"
         " (?, 0, 0, 1, 0, 5000, 19, 5), (?, 0, 0, 1, 5000, 10000, 19, 6), (?, 3, 0, 1, 0, 5000, 19, 7)",
         {m_job, m_job, m_job});
    // An employee's own value in the same tier, which must go together with the job's.
    exec("insert into GainTurnoverByArea (intEmployeeID, intItemKind, intTurnoverCate, intBillKind,"
         " decBeginTurnover, decEndTurnover, intGainType, decGainValue) values"
         " ((select min(intID) from Employee), 0, 0, 1, 0, 5000, 20, 50)");
    Tfm_PersGainTurnoverSetting w(DMSys->Connection(), false);
    QCOMPARE(w.Tiers(), (QStringList{"0,5000", "5000,10000"}));
    QVERIFY(w.DeleteTierButton()->isEnabled());
    // The first call is declined and must change nothing; the second removes the tier chosen in
    // the box, which is the first one.
    m_msg->scriptAnswers({IMessenger::No});
    w.DeleteTier();
    QCOMPARE(w.Tiers().size(), 2);
    m_msg->scriptAnswers({IMessenger::Yes});
    w.DeleteTier();
    QCOMPARE(m_msg->questions.last(), QString("确定删除该营业额提成区段以及已设定的该区段的所有提成参数 ?"));
    QCOMPARE(w.Tiers(), QStringList{"5000,10000"});
    // Two fixed columns and the two of the remaining tier.
    QCOMPARE(w.ColumnTitles().size(), 4);
    // The general rows of the tier go; rows of an item kind stay.
    QCOMPARE(rows("select intItemKind, decBeginTurnover from GainTurnoverByAreaJob order by intID"),
             (QStringList{"0|5000", "3|0"}));
    // Deleting the tier on the job page clears it in the employees' table as well.
    QCOMPARE(value("select count(*) from GainTurnoverByArea").toInt(), 0);
}

void tst_fm_PersGainTurnoverSetting::readOnlyWritesNothing()
{
    // A stored tier gives the window something that could be edited or deleted, so the disabled
    // buttons are not merely due to an empty list.
    exec("insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind,"
         " decBeginTurnover, decEndTurnover, intGainType, decGainValue) values (?, 0, 0, 1, 0, 5000, 19, 5)",
         {m_job});
    // The third argument makes the window read-only.
    Tfm_PersGainTurnoverSetting w(DMSys->Connection(), false, true);
    QVERIFY(!w.AddTierButton()->isEnabled() && !w.DeleteTierButton()->isEnabled());
    QVERIFY(!w.EditCell(0, w.TierColumn(0), "9"));
    // Setting the item's text goes past EditCell(), so this checks that a change of the grid
    // itself is not stored either.
    w.Grid()->item(0, w.TierColumn(0))->setText("9");
    QCOMPARE(value("select decGainValue from GainTurnoverByAreaJob").toInt(), 5);
}

void tst_fm_PersGainTurnoverSetting::moreThanHundredTiersAreShown()
{
    // The recursion counts from 0 to 100 and so yields 101 tiers, each 100 wide: 0 to 100 first,
    // 10000 to 10100 last.
    exec("with recursive n(i) as (select 0 union all select i+1 from n where i<100)"
         " insert into GainTurnoverByAreaJob (intJobID, intItemKind, intTurnoverCate, intBillKind,"
         " decBeginTurnover, decEndTurnover, intGainType, decGainValue)"
         " select ?, 0, 0, 1, i*100, i*100+100, 19, 1 from n",
         {m_job});
    Tfm_PersGainTurnoverSetting w(DMSys->Connection(), false);
    QCOMPARE(w.Tiers().size(), 101);
    // This holds only if the tiers are ordered as numbers; ordered as text, the one starting at
    // 9900 would be last.
    QCOMPARE(w.Tiers().last(), QString("10000,10100"));
    // Two fixed columns and two for each tier, 204 in all.
    QCOMPARE(w.Grid()->columnCount(), 2 + 2 * 101);
    QCOMPARE(w.CellText(0, w.TierColumn(100)), QString("1"));
}

// The sections flag counts only together with the item-kind flag, so sections alone still lead to
// the plain window.
void tst_fm_PersGainTurnoverSetting::window206OpensByTheSettings_data()
{
    QTest::addColumn<bool>("itemKind");
    QTest::addColumn<bool>("sections");
    QTest::addColumn<QString>("window");
    QTest::newRow("plain") << false << false << "Tfm_PersGainTurnoverSetting";
    QTest::newRow("sections alone: plain") << false << true << "Tfm_PersGainTurnoverSetting";
    QTest::newRow("by item kind") << true << false << "Tfm_PersGainTurnoverSetting2";
    QTest::newRow("sections") << true << true << "Tfm_PersGainTurnoverSetting3";
}

// Runs once for each row of the data function, with init() and cleanup() around each run.
void tst_fm_PersGainTurnoverSetting::window206OpensByTheSettings()
{
    QFETCH(bool, itemKind);
    QFETCH(bool, sections);
    QFETCH(QString, window);
    DM_Employee = new TDM_Employee;
    QMap<int, TWindowOpener> openers;
    RegisterCommissionWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(206));
    // The settings are in place before the opener is called, since they decide which window it
    // creates.
    DM_Employee->SetDistSpecify(true);
    DM_Employee->SetTurnoverGainItemKind(itemKind);
    DM_Employee->SetTurnoverGainItemKindSection(sections);
    DM_Employee->SetTurnoverPersCategoryUpdatePersParam("0");
    QString seen;
    // Waits for a plain QDialog because the class that opens is what the test wants to find out;
    // the meta object gives the real class name.
    auto closer = whenModal<QDialog>([&seen](QDialog* w) {
        seen = w->metaObject()->className();
        // Takes the first check box found in the window as the push box, which must start unticked
        // because the setting is "0".
        auto* push = w->findChild<QCheckBox*>();
        QVERIFY(push && !push->isChecked());
        push->setChecked(true);
        w->reject();
    });
    TWindowRequest request{206, 1, QString()};
    QVERIFY(openers[206](request));
    QCOMPARE(seen, window);
    // The ticked box is written back although the window was rejected. The setting is text, "-1"
    // for on and "0" for off.
    QCOMPARE(DM_Employee->GetTurnoverPersCategoryUpdatePersParam(), QString("-1"));
    delete DM_Employee;
    DM_Employee = nullptr;
}

KORVANE_TEST_MAIN(tst_fm_PersGainTurnoverSetting)

} // namespace tst_fm_PersGainTurnoverSetting_unit
#include "tst_fm_PersGainTurnoverSetting.moc"
