// The operation kinds window: its commands, editing states and view-only
// mode.
#include "commission/ui/fm_ItemOperateKindSetting.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_fm_ItemOperateKindSetting_unit {

// The cases drive the window through its own commands and input boxes, without showing it. A
// ScriptedMessenger records messages and questions and supplies the answers, and TestSql checks
// what reached the database. Every case starts from a new home, so codes begin at 001 and tables
// hold just what the case adds.
class tst_fm_ItemOperateKindSetting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void kindsAndOperations();
    void itemDefaultNoneSurvivesClosing();
    void viewOnly();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_fm_ItemOperateKindSetting::init()
{
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    // The binding needs the connection of DMSys, so DMSys must exist first; cleanup() deletes
    // dm_DAO before DMSys for the same reason.
    dm_DAO->BindConnection(DMSys->Connection());
}

void tst_fm_ItemOperateKindSetting::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

void tst_fm_ItemOperateKindSetting::kindsAndOperations()
{
    Tfm_ItemOperateKindSetting window(DMSys->Connection(), false, 0);
    QCOMPARE(window.windowTitle(), QString("定制项目缺审操作种类"));
    QCOMPARE(window.KindCodeBox()->text(), QString("001"));
    window.AddKind();
    QCOMPARE(m_msg->messages, QStringList({"新操作种类名称未设置"}));
    // The recorded messages pile up and are compared as a whole list, so the old one is cleared
    // before the next check.
    m_msg->clear();
    window.KindNameBox()->setText("烫染");
    window.AddKind();
    QCOMPARE(window.KindBox()->currentText(), QString("001.烫染"));
    QCOMPARE(window.KindCodeBox()->text(), QString("002"));

    // One command does both steps: the first call opens the edit, the next one stores it. The
    // upper limit of the rate is inclusive, so 100.5 is refused and 100 is accepted.
    window.AddOrSaveOperation();
    QVERIFY(window.IsEditingOperation());
    window.OperationNameBox()->setText("洗");
    window.OperationRateBox()->setText("100.5");
    window.AddOrSaveOperation();
    QCOMPARE(m_msg->messages, QStringList({"操作率数值必须在0~100之间"}));
    QVERIFY(window.IsEditingOperation()); // a refused store stays in edit
    window.OperationRateBox()->setText("100");
    window.AddOrSaveOperation();
    QVERIFY(!window.IsEditingOperation());
    QCOMPARE(window.OperationGrid()->rowCount(), 1);
    QCOMPARE(window.OperationGrid()->item(0, 0)->text(), QString("01"));

    // The answer must be queued beforehand, because DeleteKind() asks its question during the
    // call. Deleting the kind must take its operations along.
    m_msg->scriptAnswers({IMessenger::Yes});
    window.DeleteKind();
    QCOMPARE(m_msg->questions, QStringList({"确定删除当前操作类别 ?"}));
    QCOMPARE(window.KindBox()->count(), 0);
    QCOMPARE(TestSql::value("select count(*) from Item_OperateDetails").toInt(), 0);
}

void tst_fm_ItemOperateKindSetting::itemDefaultNoneSurvivesClosing()
{
    TestSql::exec(
        "insert into ProductItem (vhrCode, vhrName, intDataType, bitIsStop) values ('001', '剪发', 0, 0)");
    {
        Tfm_ItemOperateKindSetting window(DMSys->Connection(), false, 0);
        window.Tabs()->setCurrentIndex(1);
        QCOMPARE(window.DefaultsGrid()->rowCount(), 1);
        auto* pick = qobject_cast<QComboBox*>(window.DefaultsGrid()->cellWidget(0, 2));
        QCOMPARE(pick->itemText(1), QString("无缺审操作种类"));
        // Choosing "none" is stored as a row with kind 0, which differs from having no row for the
        // item.
        window.SetDefaultOfRow(0, 0);
        window.reject();
    }
    // Queried after the inner block, when the window has been both rejected and destroyed, so
    // neither step may undo the choice.
    QCOMPARE(TestSql::rows("select intOperateKindID from Item_DefaultOperate"), QStringList({"0"}));
}

void tst_fm_ItemOperateKindSetting::viewOnly()
{
    Tfm_ItemOperateKindSetting window(DMSys->Connection(), true, 0);
    QCOMPARE(window.windowTitle(), QString("定制项目缺审操作种类(仅查看)"));
    // The name is filled in so that the refusal comes from the view-only mode and not from the
    // missing-name check.
    window.KindNameBox()->setText("烫染");
    window.AddKind();
    window.Initialise();
    QCOMPARE(m_msg->messages,
             QStringList({"不能新增操作种类，可能是没有操作权限", "不能进行该操作，可能是没有操作权限"}));
    QCOMPARE(TestSql::value("select count(*) from Item_OperateKind").toInt(), 0);
}

KORVANE_TEST_MAIN(tst_fm_ItemOperateKindSetting)

} // namespace tst_fm_ItemOperateKindSetting_unit
#include "tst_fm_ItemOperateKindSetting.moc"
