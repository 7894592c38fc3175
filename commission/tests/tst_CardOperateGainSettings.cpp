// Card issue and top-up commission settings: pairs, inheritance, pushes,
// refusals, and the window over them.
#include "commission/CardOperateGainSettings.h"
#include "commission/ui/fm_CardOperateGainSetting2.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_CardOperateGainSettings_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

// Each test starts with one job, two employees of that job and one card type. Edits go in through
// m_s or a window; the checks read the stored rows or the cell as shown. Cells are numbered 1
// issue fixed, 2 issue rate, 3 top-up fixed, 4 top-up rate.
class tst_CardOperateGainSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pairsAndRows();
    void inheritanceAndLookup();
    void pushDeletesEmployeeRows();
    void refusals_data();
    void refusals();
    void windowAndInitialise();

private:
    // Prefixes an inherited value with "grey ", so one string comparison checks both the number
    // and whose value it is.
    QString shown(int type, int column)
    {
        const auto c = m_s->Value(type, column);
        return c.Inherited ? "grey " + c.Text : c.Text;
    }
    // Selects the value fields in the order of cells 1 to 4. The suffix 2 is no guide to the kind
    // of value: it marks the rate in the issue pair but the fixed amount in the top-up pair.
    QStringList rowsOfTable()
    {
        return TestSql::rows(
            "select intJobID, intEmployeeID, decCreateCardGain, decCreateCardGain2,"
            " decSufficientGain2, decSufficientGain from Member_CardTypeGainSetting order by intID");
    }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    std::unique_ptr<TCardOperateGainSettings> m_s;
    int m_job = 0;
    int m_e1 = 0;
    int m_e2 = 0;
    int m_type = 0;
};

// The order matters: the home comes before DMSys, and dm_DAO and m_s both work on the connection
// that DMSys hands out.
void tst_CardOperateGainSettings::init()
{
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    exec("insert into BaseData (intParentID, vhrCode, vhrName, bitIsStoped) values (2, '01', '发型师', 0)");
    m_job = value("select max(intID) from BaseData").toInt();
    exec("insert into Employee (vhrCode, vhrName, intJobID) values ('001', '张三', ?), ('002', '李四', ?)",
         {m_job, m_job});
    // The ids are assumed rather than read back, which holds only while these are the first two
    // rows of Employee.
    m_e1 = 1;
    m_e2 = 2;
    exec("insert into Member_CardType (vhrCode, vhrName, intSaleType) values ('01', '金卡', 1)");
    m_type = value("select max(intID) from Member_CardType").toInt();
    m_s = std::make_unique<TCardOperateGainSettings>(DMSys->Connection(), false);
    m_s->Load();
}

// Takes things down in reverse, so that m_s and dm_DAO are gone before the DMSys whose connection
// they use.
void tst_CardOperateGainSettings::cleanup()
{
    m_s.reset();
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

void tst_CardOperateGainSettings::pairsAndRows()
{
    QCOMPARE(m_s->CardTypes().at(0).SaleTypeName, QString("金额卡"));
    m_s->SelectJob(m_job);
    m_s->Edit(m_type, 1, "20");
    m_s->Edit(m_type, 4, "3");
    m_s->Edit(m_type, 2, "5"); // the issue rate clears the issue fixed amount, top-up stays
    QCOMPARE(rowsOfTable(), QStringList({QString("%1|-|-|5|-|3").arg(m_job)}));
    // The row outlives this clearing because cell 4 still holds 3; clearing that last value below
    // removes the row itself.
    m_s->Edit(m_type, 2, "");
    QCOMPARE(rowsOfTable(), QStringList({QString("%1|-|-|-|-|3").arg(m_job)}));
    m_s->Edit(m_type, 4, "");
    QCOMPARE(rowsOfTable(), QStringList());
    m_s->Edit(m_type, 3, ""); // nothing to clear: nothing stored
    QCOMPARE(rowsOfTable(), QStringList());
}

// Inheritance works by pair, not by cell: an own value in either cell of a pair hides both of the
// job's cells.
void tst_CardOperateGainSettings::inheritanceAndLookup()
{
    m_s->SelectJob(m_job);
    m_s->Edit(m_type, 2, "5");
    m_s->Edit(m_type, 3, "8");
    m_s->SelectEmployee(m_e1);
    QCOMPARE(shown(m_type, 2), QString("grey 5"));
    QCOMPARE(shown(m_type, 3), QString("grey 8"));
    // Both results start at -1, so the expected 0 for the fixed amount can only come from the
    // call.
    double rate = -1;
    Money fixed = Money::fromInt(-1);
    dm_DAO->GetEmployeeCardTypeGain(m_type, m_e1, 1, &rate, &fixed);
    QCOMPARE(rate, 5.0);
    QCOMPARE(fixed, Money());
    // An own top-up value: the issue pair still comes from the job.
    m_s->Edit(m_type, 4, "2");
    QCOMPARE(shown(m_type, 2), QString("grey 5"));
    // Blank rather than grey 8: the own top-up rate of 2 replaces the job's whole top-up pair.
    QCOMPARE(shown(m_type, 3), QString());
    QCOMPARE(shown(m_type, 4), QString("2"));
    // Neither own nor job row: 0 and 0.
    exec("delete from Member_CardTypeGainSetting");
    dm_DAO->GetEmployeeCardTypeGain(m_type, m_e2, 2, &rate, &fixed);
    QCOMPARE(rate, 0.0);
    QCOMPARE(fixed, Money());
}

// A push removes the employee's whole row for the card type. Only the issue rate is edited on the
// job, yet the employee's top-up rate of 4 goes together with his issue rate of 7.
void tst_CardOperateGainSettings::pushDeletesEmployeeRows()
{
    m_s->SelectEmployee(m_e1);
    m_s->Edit(m_type, 2, "7");
    m_s->Edit(m_type, 4, "4");
    m_s->SelectJob(m_job);
    m_s->Edit(m_type, 2, "5");
    QCOMPARE(value("select count(*) from Member_CardTypeGainSetting where intEmployeeID is not null").toInt(),
             1);
    m_s->SetPushToEmployees(true);
    m_s->Edit(m_type, 2, "6");
    QCOMPARE(value("select count(*) from Member_CardTypeGainSetting where intEmployeeID is not null").toInt(),
             0);
    m_s->SelectEmployee(m_e1);
    QCOMPARE(shown(m_type, 2), QString("grey 6"));
}

void tst_CardOperateGainSettings::refusals_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("message");
    QTest::newRow("rate 100") << 2 << "100" << false << "";
    // Rates have no upper limit.
    QTest::newRow("rate 150") << 2 << "150" << false << "";
    QTest::newRow("top-up rate 150") << 4 << "150" << false << "";
    QTest::newRow("fixed 150") << 1 << "150" << false << "";
    QTest::newRow("fixed -1") << 3 << "-1" << false << "设置的提成参数数值有误";
    // A fixed 0 is a value and is stored, unlike an empty text, which clears the cell.
    QTest::newRow("fixed 0") << 3 << "0" << false << "";
    QTest::newRow("read-only") << 1 << "5" << true << "不能修改提成参数,可能是因为没有权限";
}

void tst_CardOperateGainSettings::refusals()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, readOnly);
    QFETCH(QString, message);
    TCardOperateGainSettings s(DMSys->Connection(), readOnly);
    s.Load();
    s.SelectJob(m_job);
    // Stays empty when nothing is thrown, so one comparison covers accepted and refused input.
    QString raised;
    try {
        s.Edit(m_type, column, text);
    } catch (const EKorvaneError& e) {
        raised = e.message();
    }
    QCOMPARE(raised, message);
    QCOMPARE(value("select count(*) from Member_CardTypeGainSetting").toInt(), message.isEmpty() ? 1 : 0);
    // Just one cell was edited, so coalesce finds the only value that is not null, and %g prints
    // it without trailing zeros to match the typed text.
    if (message.isEmpty())
        QCOMPARE(rows("select printf('%g', coalesce(decCreateCardGain, decCreateCardGain2, decSufficientGain,"
                      " decSufficientGain2)) from Member_CardTypeGainSetting"),
                 QStringList{text});
}

void tst_CardOperateGainSettings::windowAndInitialise()
{
    {
        Tfm_CardOperateGainSetting2 window(DMSys->Connection(), true, false);
        QCOMPARE(window.windowTitle(), QString("会员卡办卡、充值员工提成设置"));
        // The window turns the refusal into a message and returns false, where the settings class
        // throws.
        QVERIFY(!window.EditCell(0, 2, "5"));
        window.Initialise();
        QCOMPARE(m_msg->messages, QStringList({"不能修改提成参数,可能是因为没有权限",
                                               "不能进行该操作，可能是因为没有该操作的权限"}));
    }
    m_msg->clear();
    Tfm_CardOperateGainSetting2 window(DMSys->Connection(), false, true);
    QVERIFY(window.PushBox()->isChecked());
    QCOMPARE(window.Grid()->item(0, 1)->text(), QString("金卡"));
    QVERIFY(window.EditCell(0, 2, "5"));
    window.ShowPage(1);
    QCOMPARE(window.List()->rowCount(), 2);
    // The second employee has no row yet and so shows the 5 just saved on the job page. EditCell
    // counts value cells, while the grid has leading columns: cell 2 is grid column 4.
    window.SelectListRow(1);
    QCOMPARE(window.Grid()->item(0, 4)->text(), QString("5"));
    QCOMPARE(window.Grid()->item(0, 4)->foreground().color(), QColor(170, 170, 170));
    QVERIFY(window.EditCell(0, 2, "6"));
    // The answer has to be scripted before Initialise asks its question. By now there is a job row
    // with 5 and an employee row with 6, and both must go.
    m_msg->scriptAnswers({IMessenger::Yes});
    window.Initialise();
    QCOMPARE(m_msg->questions, QStringList({"确定初始化会员卡办卡、充值员工提成设置 ?"}));
    QCOMPARE(m_msg->messages, QStringList({"提成设置初始化完成 !"}));
    QCOMPARE(value("select count(*) from Member_CardTypeGainSetting").toInt(), 0);
}

KORVANE_TEST_MAIN(tst_CardOperateGainSettings)

} // namespace tst_CardOperateGainSettings_unit
#include "tst_CardOperateGainSettings.moc"
