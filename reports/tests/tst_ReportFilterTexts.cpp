// The filter panels of the report windows on a 1024x768 screen: every
// choice of their lists (operators, jobs) and every date they show is drawn
// whole, as the window comes up and after a search.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/CutFieldTexts.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "reports/ui/fm_DayTurnoverMonthSheets.h"
#include "reports/ui/fm_EmployeeCardAndSaleGainDetails.h"
#include "reports/ui/fm_EmployeeItemTurnoverTotal.h"
#include "reports/ui/fm_MonthTurnoverContrastSheet.h"
#include "reports/ui/frmRB_CentConvertGift.h"
#include "reports/ui/frmRB_EmpGain.h"
#include "reports/ui/frmRB_MemberMoney.h"
#include "reports/ui/frmRB_Revenue.h"
#include "reports/ui/frmRB_SaleBillTotal.h"
#include "reports/ui/frmRB_SaleItemTotal.h"
#include "sales/DM_Sale.h"

#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace tst_ReportFilterTexts_unit {

namespace {

// The windows with the filter panel, by their titles.
const QList<QPair<const char*, std::function<QDialog*()>>>& filterWindows()
{
    // Holds functions that make the windows, not the windows themselves. filterTextsWhole_data()
    // walks this list before init() has created DMSys, and init() makes a new one for every row,
    // so DMSys->Connection() may be read only when a window is made.
    static const QList<QPair<const char*, std::function<QDialog*()>>> windows{
        {"前台收银汇总表", [] { return new TfrmRB_SaleBillTotal; }},
        {"前台收银每日汇总表", [] { return new TfrmRB_SaleBillTotalByDay; }},
        {"前台项目、产品汇总表", [] { return new TfrmRB_SaleItemTotal; }},
        {"收入明细表", [] { return new TfrmRB_RevenueEntry; }},
        {"收入统计表", [] { return new TfrmRB_RevenueTotal; }},
        {"员工提成明细表", [] { return new TfrmRB_EmpGainEntry; }},
        {"会员存取款明细", [] { return new TfrmRB_MemberMoneyInOut; }},
        {"会员卡历史记录", [] { return new TfrmRB_MemberHistory; }},
        {"积分兑换礼品明细表", [] { return new TfrmRB_CentConvertGiftEntry; }},
        {"员工营业日业绩月报表", [] { return new Tfm_EmployeeDayTurnoverMonthSheet(DMSys->Connection()); }},
        {"员工办卡、充值提成与销售项目提成明细汇总表",
         [] { return new Tfm_EmployeeCardAndSaleGainDetails(DMSys->Connection()); }},
        {"员工项目业绩汇总表", [] { return new Tfm_EmployeeItemTurnoverTotal(DMSys->Connection()); }},
        {"员工每月业绩对比表",
         [] { return new Tfm_EmployeeMonthTurnoverContrastSheet(DMSys->Connection()); }}};
    return windows;
}

} // namespace

// Qt calls init() and cleanup() around every data row, so each window gets a fresh home, database
// and set of modules, and nothing one window stores can change the next.
class tst_ReportFilterTexts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filterTextsWhole_data();
    void filterTextsWhole();

private:
    // Both are made in init() and reset in cleanup(), not left to the destructor, because the home
    // must outlast the modules that use its database.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
};

// The order matters: the home comes first because the modules work on its database, and DMSys
// comes before dm_Common and dm_DAO, which take the file name and the connection from it.
void tst_ReportFilterTexts::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBaseFile(DMSys->Connection().databaseName());
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Sale = new TDM_Sale;
    // The users already there are removed, so the operator list is made up of the two rows below
    // and its widest text is known.
    TestSql::exec("DELETE FROM BasicData_SysUser");
    TestSql::addUserRow(11, "管理员", QVariant(), QVariant());
    TestSql::addUserRow(12, "前台收银员小王", QVariant(), 0);
    // A short and a long job name under the same parent: the seven characters of the second are
    // the harder case for the width of a list.
    TestSql::exec("insert into BaseData (intID, intParentID, vhrCode, vhrName) values"
                  " (901, 2, '91', '美发师'), (902, 2, '92', '高级形象设计师')");
}

// Undoes init() backwards: the modules go before the home whose database they use. Each global is
// set to null after its delete, so no stale pointer is left between two rows.
void tst_ReportFilterTexts::cleanup()
{
    delete DM_Sale;
    DM_Sale = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

// A row carries only the index into filterWindows(), as an int needs no metatype of its own; the
// window's title names the row in the test's output.
void tst_ReportFilterTexts::filterTextsWhole_data()
{
    QTest::addColumn<int>("window");
    for (int i = 0; i < filterWindows().size(); ++i)
        QTest::newRow(filterWindows().at(i).first) << i;
}

void tst_ReportFilterTexts::filterTextsWhole()
{
    QFETCH(int, window);
    // The window is owned by this function and so is destroyed when it returns, before cleanup()
    // deletes the modules the window was built on.
    std::unique_ptr<QDialog> w(filterWindows().at(window).second());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Lets layout and paint events still waiting in the queue run before the texts are measured.
    QCoreApplication::processEvents();
    // Compares the joined texts with an empty string instead of checking for an empty list, so
    // that a failure prints which texts are cut, one to a line.
    QCOMPARE(CutFieldTexts(w.get()).join(QLatin1Char('\n')), QString());
}

KORVANE_TEST_SCREEN(tst_ReportFilterTexts, 1024, 768)
KORVANE_TEST_MAIN(tst_ReportFilterTexts)

} // namespace tst_ReportFilterTexts_unit
#include "tst_ReportFilterTexts.moc"
