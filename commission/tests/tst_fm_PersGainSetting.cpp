// The item commission window: its modes, columns, refusals and the
// initialising commands.
#include "commission/ui/CommissionWindows.h"
#include "commission/ui/fm_PersGainSetting.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/FrozenColumns.h"
#include "staff/DM_Employee.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_fm_PersGainSetting_unit {

using TestSql::exec;
using TestSql::value;

// Qt Test calls init() before and cleanup() after each test slot, so the tests share no rows,
// globals or recorded messages. A test builds the window on the connection of DMSys, drives it
// through its public methods and then reads the grid, the recorded messages or the tables. Nothing
// is shown on screen except in the tests that open the window modally, where a callback works on
// the dialog and closes it.
class tst_fm_PersGainSetting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void modesAndColumns();
    void editsThroughTheGrid();
    void readOnly();
    void initialiseAsks();
    void showSettingsReturnsModeAndPush();
    void window203OpensOnTheStoredPage();

private:
    // Created first in init() and reset last in cleanup(), so it outlives DMSys, dm_DAO and the
    // messenger.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

// Leaves one job, one employee in that job and two items, one with intDataType 0 and one with 1.
// The row counts in the tests rest on exactly these rows.
void tst_fm_PersGainSetting::init()
{
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    // DMSys has to exist before dm_DAO is bound, because the binding takes its connection.
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    exec("insert into BaseData (intParentID, vhrCode, vhrName, bitIsStoped) values (2, '01', '发型师', 0)");
    // The job id is the highest one in BaseData, so this insert must directly follow the job's; a
    // later BaseData row in between would become the employee's job.
    exec("insert into Employee (vhrCode, vhrName, intJobID, intStatus) values ('001', '张三', ?, 1)",
         {value("select max(intID) from BaseData")});
    exec("insert into ProductItem (vhrCode, vhrName, vhrShortCode, intDataType, bitIsStop) values"
         " ('001', '剪发', 'JF', 0, 0), ('002', '洗发水', 'XFS', 1, 0)");
}

// Takes things down in the reverse order of init(): dm_DAO is bound to the connection of DMSys and
// therefore goes first. The pointers are nulled so that the next test does not start with dangling
// globals.
void tst_fm_PersGainSetting::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

void tst_fm_PersGainSetting::modesAndColumns()
{
    TPersGainSettings::Options o;
    // Puts the default-settings row ahead of the jobs, which is why one job in the table gives two
    // list rows.
    o.AllJobsRow = true;
    Tfm_PersGainSetting window(DMSys->Connection(), o, 2);
    QCOMPARE(window.windowTitle(), QString("员工(工种)销售提成以及业绩计算设置"));
    QCOMPARE(window.SettingMode(), 2);
    QCOMPARE(window.JobsGrid()->rowCount(), 2);
    QCOMPARE(window.JobsGrid()->item(0, 1)->text(), QString("[缺省提成设置]"));
    QCOMPARE(window.Grid()->model()->rowCount(), 1); // services only
    // The window is not shown here, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the panel would appear if the window were shown.
    QVERIFY(!window.SectionPanel()->isVisibleTo(&window));
    // Asks the grid at each call, so the same helper serves before and after the mode changes.
    auto hidden = [&](int column) { return window.Grid()->isColumnHidden(column); };
    // Columns are looked up by descriptor index instead of fixed grid positions. Descriptor 0 is a
    // commission column and descriptor 4 a turnover column, and the mode decides which of them is
    // hidden.
    const int commissionRate = window.DescriptorColumn(0);
    const int turnoverRate = window.DescriptorColumn(4);
    const int cost = Tfm_PersGainSetting::CostColumnIndex(TPersGainSettings::CostRateNoCard);
    QVERIFY(hidden(commissionRate) && !hidden(turnoverRate) && hidden(cost));
    // The full title sits in the header's UserRole with its levels joined by "|"; the banded
    // header splits this one into the two levels checked below.
    QCOMPARE(window.Grid()->model()->headerData(turnoverRate, Qt::Horizontal, Qt::UserRole).toString(),
             QString("非指定客|业绩率 %"));
    // Titles are banded by level; no column is frozen in turnover mode.
    auto* titles = qobject_cast<TBandedHeaderView*>(window.Grid()->horizontalHeader());
    QVERIFY(titles);
    QCOMPARE(titles->LevelsOf(turnoverRate), QStringList({"非指定客", "业绩率 %"}));
    QCOMPARE(GridFrozenCols(window.Grid()), 0);
    // The switch happens in the open window and turns the three hidden flags round: commission and
    // cost columns appear, the turnover column goes.
    window.SetSettingMode(1);
    QVERIFY(!hidden(commissionRate) && hidden(turnoverRate) && !hidden(cost));
    // In commission mode code, name, share and short code stay in place
    // (item operations are on here, so the share column is shown).
    QVERIFY(!hidden(2));
    QCOMPARE(GridFrozenCols(window.Grid()), 4);
    QTableView* frozen = GridFrozenView(window.Grid());
    QVERIFY(frozen);
    // The frozen view hides columns on its own, so the count of 4 is checked against the columns
    // it really shows.
    QList<int> shownFrozen;
    for (int c = 0; c < frozen->model()->columnCount(); ++c)
        if (!frozen->isColumnHidden(c))
            shownFrozen << c;
    QCOMPARE(shownFrozen, QList<int>({0, 1, 2, 3}));
    window.SetItemTab(1);
    QCOMPARE(window.Grid()->model()->rowCount(), 1);
    QCOMPARE(window.CategoryBox()->itemText(0), QString("00000.全部"));
    window.ShowPage(1);
    QVERIFY(!window.PushBox()->isVisibleTo(&window));
    // The employee page swaps the push box for this note on inherited values, since the push goes
    // from a job to its employees.
    QCOMPARE(window.HintLabel()->text(),
             QString("”数值的提成(或成本)数据是“员工”从所属“工种”继承的提成(或成本)数据。"));
}

void tst_fm_PersGainSetting::editsThroughTheGrid()
{
    Tfm_PersGainSetting window(DMSys->Connection(), {}, 1);
    // The value below is stored for the owner chosen here; the employee page later finds it as
    // inherited.
    window.SelectListRow(0);
    const int rate = window.DescriptorColumn(0);
    // Just above the upper limit of 100, so the edit returns false and leaves a message.
    QVERIFY(!window.EditCell(0, rate, "100.01"));
    QCOMPARE(m_msg->messages, QStringList({"设置的“提成率”应在0~100%之间"}));
    QVERIFY(window.EditCell(0, rate, "5"));
    window.ShowPage(1);
    window.SelectListRow(0);
    QCOMPARE(window.CellText(0, rate), QString("5"));
    QVERIFY(window.CellInherited(0, rate));
    // An own value of 6 takes the place of the job's 5, and the cell stops counting as inherited.
    QVERIFY(window.EditCell(0, rate, "6"));
    QVERIFY(!window.CellInherited(0, rate));
    // Neither short code contains "zz", so the grid empties. Then "j" is turned into "J" and finds
    // JF, the one service.
    window.ShortCodeBox()->setText("zz");
    QCOMPARE(window.Grid()->model()->rowCount(), 0);
    window.ShortCodeBox()->setText("j");
    QCOMPARE(window.ShortCodeBox()->text(), QString("J"));
    QCOMPARE(window.Grid()->model()->rowCount(), 1);
}

void tst_fm_PersGainSetting::readOnly()
{
    TPersGainSettings::Options o;
    o.ReadOnly = true;
    Tfm_PersGainSetting window(DMSys->Connection(), o, 1);
    // Both ways of writing are tried: a cell edit and the initialising command. Each leaves its
    // own message, in the order of the calls.
    QVERIFY(!window.EditCell(0, window.DescriptorColumn(0), "5"));
    window.InitialiseCommission();
    QCOMPARE(m_msg->messages,
             QStringList({"不能修改提成参数,可能是因为没有操作权限", "不能进行该操作，可能是没有操作权限"}));
    // The refusal comes before the confirmation, so the user is not asked about something that
    // cannot be done.
    QVERIFY(m_msg->questions.isEmpty());
    QCOMPARE(value("select count(*) from GainItemJob").toInt(), 0);
}

void tst_fm_PersGainSetting::initialiseAsks()
{
    // One row in each table lets the test see which of them a command empties.
    exec("insert into GainItemJob (intJobID, intItemID) values (1, 1)");
    exec("insert into Item_JobTurnover (intJobID, intItemID) values (1, 1)");
    Tfm_PersGainSetting window(DMSys->Connection(), {}, 1);
    // Declining leaves the row and gives no completion message, so the message list further down
    // holds just the one of the turnover command.
    m_msg->scriptAnswers({IMessenger::No});
    window.InitialiseCommission();
    QCOMPARE(value("select count(*) from GainItemJob").toInt(), 1);
    m_msg->scriptAnswers({IMessenger::Yes});
    window.InitialiseTurnover();
    QCOMPARE(m_msg->questions, QStringList({"确定将项目提成设置初始化吗?", "确定将项目业绩设置初始化吗?"}));
    QCOMPARE(m_msg->messages, QStringList({"项目业绩设置初始化完成 !"}));
    QCOMPARE(value("select count(*) from Item_JobTurnover").toInt(), 0);
    // Initialising the turnover settings must not touch the commission settings.
    QCOMPARE(value("select count(*) from GainItemJob").toInt(), 1);
}

void tst_fm_PersGainSetting::showSettingsReturnsModeAndPush()
{
    // Both variables are passed in as starting values and carry the window's last state back out.
    bool push = true;
    int mode = 0; // first opening in a run: commission mode
    // The callback is set up before ShowSettings() because that call is modal: the checks after it
    // run once the callback has closed the window.
    auto closer = whenModal<Tfm_PersGainSetting>([](Tfm_PersGainSetting* w) {
        QCOMPARE(w->SettingMode(), 1);
        QVERIFY(w->PushBox()->isChecked());
        w->SetSettingMode(2);
        w->PushBox()->setChecked(false);
        // Mode and push come back even though the window is rejected; they do not depend on an
        // accept.
        w->reject();
    });
    Tfm_PersGainSetting::ShowSettings(DMSys->Connection(), {}, push, mode);
    QCOMPARE(mode, 2);
    QVERIFY(!push);
}

void tst_fm_PersGainSetting::window203OpensOnTheStoredPage()
{
    QMap<int, TWindowOpener> openers;
    // Collects the openers by window id, so the test can open window 203 the way it is registered.
    RegisterCommissionWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    QVERIFY(openers.contains(203));
    // Must be written before LoadSettings(), which takes the starting page from it.
    m_home->writeConfig("[Employee]\nDefaultSettingMode=2\n");
    // Two starts: the page left at the first is the page of the second.
    QList<int> opened;
    for (int run = 0; run < 2; ++run) {
        // A new TDM_Employee stands for a new program start: the page can reach the second run
        // only through the stored settings.
        DM_Employee = new TDM_Employee;
        DM_Employee->LoadSettings();
        auto closer = whenModal<Tfm_PersGainSetting>([&opened, run](Tfm_PersGainSetting* w) {
            opened << w->SettingMode();
            const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS");
            // The picture is named after the turnover page, which is open in the first run only.
            if (!shots.isEmpty() && run == 0)
                w->grab().save(QDir(shots).filePath("item_commission_turnover_page.png"));
            w->SetSettingMode(1);
            w->reject();
        });
        TWindowRequest request{203, 1, QString()};
        QVERIFY(openers[203](request));
        delete DM_Employee;
        DM_Employee = nullptr;
    }
    // Page 2 comes from the file written above, page 1 from what the first run left. The extra
    // parentheses keep the macro from splitting the braces at the comma.
    QCOMPARE(opened, (QList<int>{2, 1}));
    // "?" is the fallback value, so a missing key would fail the comparison instead of passing
    // unnoticed.
    QCOMPARE(TDMSys::ReadIniString(m_home->configPath(), "Employee", "DefaultSettingMode", "?"),
             QString("1"));
}

KORVANE_TEST_MAIN(tst_fm_PersGainSetting)

} // namespace tst_fm_PersGainSetting_unit
#include "tst_fm_PersGainSetting.moc"
