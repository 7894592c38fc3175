// The windows of attendance kept by hand, offscreen: the class dialog's
// refusals, the registration dialog, and the registration list with its
// month filter, audit column, audits and refusals.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "staff/ui/frmCheckWork.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QTableView>
#include <QtTest>

namespace tst_ManualAttendanceWindows_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

void manualShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

QStringList manualListRows(const TfrmCheckWorkList& list, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; r < list.model->rowCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields)
            cells << list.Text(r, f);
        out << cells.join('|');
    }
    return out;
}

} // namespace

class tst_ManualAttendanceWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void classDialog();
    void registrationDialog();
    void registrationList();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
};

void tst_ManualAttendanceWindows::init()
{
    m_home = new TestHome;
    m_messenger = new ScriptedMessenger;
    DMSys = new TDMSys;
    DMSys->SetCanNewAttendance(false);
    dm_Common = new Tdm_Common;
    dm_Common->ClockHandler = [] {
        return QDateTime::fromString(QStringLiteral("2024-06-10 09:30"), QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel, intStatus) values"
         " (5, '005', '王小丽', 0, 0), (6, '006', '离职者', 0, 2)");
    exec("insert into CheckWorkClass (intID, intShowNO, vhrName, dtmBegin, dtmEnd) values"
         " (1, 1, '早班', '09:00:00', '18:00:00')");
    exec("insert into CheckWorkStatus (intID, intShowNO, vhrName, intInOut, intProperty, decCWMoney) values"
         " (1, 1, '迟到', 1, -1, 20), (2, 2, '全勤', 0, 1, 50)");
}

void tst_ManualAttendanceWindows::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    delete m_messenger;
    m_messenger = nullptr;
    delete m_home;
    m_home = nullptr;
}

void tst_ManualAttendanceWindows::classDialog()
{
    TfrmCheckWorkClassEdit dialog(0, DMSys->Connection());
    dialog.show();
    dialog.edName->setText("早班");
    dialog.edBegin->setText("08:00:00");
    dialog.edEnd->setText("17:00:00");
    QVERIFY(!dialog.Save());
    dialog.edName->setText("晚班");
    dialog.edBegin->setText("29:00:00");
    QVERIFY(!dialog.Save());
    QCOMPARE(m_messenger->messages,
             (QStringList{"班次已被使用，请重新输入！", "上班时间不正确，请重新输入！"}));
    QCOMPARE(QApplication::focusWidget() == dialog.edBegin || !dialog.isActiveWindow(), true);
    dialog.edBegin->setText("18:00:00");
    dialog.edEnd->setText("23:30:00");
    dialog.btnOk->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(rows("select vhrName || ' ' || dtmBegin || ' ' || dtmEnd from CheckWorkClass order by intID"),
             (QStringList{"早班 09:00:00 18:00:00", "晚班 18:00:00 23:30:00"}));
    // Its own name passes on edit.
    TfrmCheckWorkClassEdit edit(1, DMSys->Connection());
    QCOMPARE(edit.edName->text(), QString("早班"));
    QVERIFY(edit.Save());
}

void tst_ManualAttendanceWindows::registrationDialog()
{
    TfrmCheckWorkLogEdit dialog(0, DMSys->Connection());
    dialog.show();
    // Employees who left are not offered.
    QCOMPARE(dialog.cbEmployee->count(), 2);
    QCOMPARE(dialog.cbEmployee->itemText(1), QString("005(王小丽)"));
    dialog.btnOk->click();
    QCOMPARE(m_messenger->messages, QStringList{"班次不能为空！"});
    dialog.cbClass->setCurrentIndex(1);
    dialog.cbInOut->setCurrentIndex(dialog.cbInOut->findData(1));
    dialog.cbEmployee->setCurrentIndex(1);
    dialog.cbStatus->setCurrentIndex(dialog.cbStatus->findData(1));
    QCOMPARE(dialog.edTimes->text(), QString("09:00:00～18:00:00"));
    QCOMPARE(dialog.edProperty->text() + dialog.edAmount->text(), QString("惩罚20.00"));
    manualShot(&dialog, "manual_registration");
    dialog.btnAudit->click();
    QVERIFY(dialog.isVisible()); // stays open for the next one
    QCOMPARE(dialog.cbEmployee->currentIndex(), 0);
    QCOMPARE(rows("select vhrEmployeeName || ' ' || vhrStatus || ' ' || intProperty || ' ' || decCWMoney || ' ' ||"
                  " dtmFactTime || ' ' || intAuditing from CheckWorkLog"),
             QStringList{"王小丽 迟到 -1 20 2024-06-10 09:30:00 1"});
}

void tst_ManualAttendanceWindows::registrationList()
{
    exec("insert into CheckWorkLog (intID, vhrEmployeeCode, vhrEmployeeName, intWorkClassID, intEmployeeID,"
         " intStatusID, intInOut, intProperty, decCWMoney, dtmFactTime, intAuditing, intCheckType) values"
         " (1, '005', '王小丽', 1, 5, 1, 1, -1, 20, '2024-06-01 08:00:00', 1, 1),"
         " (2, '005', '王小丽', 1, 5, 2, 0, 1, 50, '2024-06-30 20:00:00', 0, 1),"
         " (3, '005', '王小丽', 1, 5, 2, 0, 1, 50, '2024-05-31 20:00:00', 0, 1)");
    TfrmCheckWorkList list(TfrmCheckWorkList::Logs, DMSys->Connection());
    list.show();
    QCOMPARE(manualListRows(list, {"intID", "vhrAuditing", "vhrProperty"}),
             (QStringList{"1|已审|惩罚", "2|未审|奖励"}));
    manualShot(&list, "manual_registration_list");

    // An empty condition keeps the month.
    list.ApplyCondition(TQueryWhere());
    QCOMPARE(list.model->rowCount(), 2);

    // The audited row refuses edit and delete.
    list.grid->setCurrentIndex(list.model->index(0, 1));
    list.Edit();
    list.Delete();
    QCOMPARE(m_messenger->messages,
             (QStringList{"不能修改，该考勤记录已经审核", "不能删除，该考勤记录已经审核"}));
    QCOMPARE(value("select count(*) from CheckWorkLog").toInt(), 3);

    // Audit all reaches the month before too.
    m_messenger->clear();
    m_messenger->scriptAnswers({IMessenger::Yes});
    list.AuditAll();
    QCOMPARE(m_messenger->messages, QStringList{"考勤记录全部审核成功！"});
    QCOMPARE(rows("select intAuditing from CheckWorkLog order by intID"), (QStringList{"1", "1", "1"}));
    QCOMPARE(manualListRows(list, {"vhrAuditing"}), (QStringList{"已审", "已审"}));

    // A found condition replaces the month filter; its value is bound.
    TQueryWhere where;
    where.Text = QStringLiteral("vhrEmployeeName = :qv1");
    where.Params = {{QStringLiteral(":qv1"), QStringLiteral("王小丽' or '1'='1")}};
    list.ApplyCondition(where);
    QCOMPARE(list.model->rowCount(), 0);
    where.Params = {{QStringLiteral(":qv1"), QStringLiteral("王小丽")}};
    list.ApplyCondition(where);
    QCOMPARE(list.model->rowCount(), 3);
}

KORVANE_TEST_MAIN(tst_ManualAttendanceWindows)

} // namespace tst_ManualAttendanceWindows_unit
#include "tst_ManualAttendanceWindows.moc"
