// The card-operation commission report and the dialog that replaces an
// operation's commissions.
#include "cards/ui/frm_MultiPersGain.h"
#include "commission/ui/fm_EmployeeCardOperateGainDetails.h"
#include "commission/ui/fm_ModifyCardOperateGainSetting.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/ui/GridFooter.h"
#include "core/ui/frm_DateRangePanel.h"

#include "core/testsupport/TestRegistry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace tst_CardOperateGainDetails_unit {

using TestSql::exec;
using TestSql::value;

// Qt Test calls init and cleanup around every test function, so each test starts with its own
// TestHome and freshly made globals. The windows are driven through their widgets, and
// ScriptedMessenger records messages and answers questions in place of the user.
class tst_CardOperateGainDetails : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filters();
    void rateRowShowsItsBase();
    void validityAndRights();
    void modifyDialog();
    void modifyKeepsOldRowsOnFailure();

private:
    // Adds a card operation of card 7 and returns its id, which gain needs as its first argument.
    int operation(int type, const QString& time, double money);
    // Adds a commission row. The rate, fixed value and money are variants so that a test can leave
    // any of them null.
    void gain(int cor, int kind, int employee, QVariant rate, QVariant fixed, QVariant gainMoney,
              const QString& time, int valid = 1);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
};

void tst_CardOperateGainDetails::init()
{
    // Made first and released last in cleanup, so the globals live entirely within it.
    m_home = std::make_unique<TestHome>();
    m_msg = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    // dm_DAO works on the connection of DMSys, which is why cleanup deletes it before DMSys.
    dm_DAO->BindConnection(DMSys->Connection());
    // In the fresh table these two get the ids 1 and 2, which the tests use as plain numbers.
    exec("insert into Employee (vhrCode, vhrName) values ('001', '张三'), ('002', '李四')");
}

void tst_CardOperateGainDetails::cleanup()
{
    delete dm_DAO;
    dm_DAO = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_msg.reset();
    m_home.reset();
}

int tst_CardOperateGainDetails::operation(int type, const QString& time, double money)
{
    exec("insert into Card_OperateRecords (intType, intCardID, vhrCardNo, vhrCardType, decMoney, dtmTime)"
         " values (?, 7, 'C007', '金卡', ?, ?)",
         {type, money, time});
    // The row just inserted has the highest id, as nothing else adds operations meanwhile.
    return value("select max(intID) from Card_OperateRecords").toInt();
}

void tst_CardOperateGainDetails::gain(int cor, int kind, int employee, QVariant rate, QVariant fixed,
                                      QVariant gainMoney, const QString& time, int valid)
{
    // The amount is always 1000, so a rate of 5 goes with a commission of 50.
    exec("insert into Member_CardOperateGainDetails (intCORID, intGainType, intEmployeeID, intCardID, "
         "vhrCardNo,"
         " vhrCardTypeName, decAmount, decGainRate, decGainValue, decGainMoney, dtmTime, bitValid)"
         " values (?, ?, ?, 7, 'C007', '金卡', 1000, ?, ?, ?, ?, ?)",
         {cor, kind, employee, rate, fixed, gainMoney, time, valid});
}

void tst_CardOperateGainDetails::filters()
{
    // Three operations, of which the April one has no commission. The three commission rows are a
    // valid one of 50, one without any money, and an invalid one of 20.
    const int issue = operation(1, "2026-03-01 10:00:00", 1000);
    const int topUp = operation(2, "2026-03-05 10:00:00", 500);
    operation(2, "2026-04-01 10:00:00", 300);
    gain(issue, 1, 1, 5, QVariant(), 50, "2026-03-01 10:00:00");
    gain(issue, 1, 2, QVariant(), QVariant(), QVariant(), "2026-03-01 10:00:00");
    gain(topUp, 2, 2, QVariant(), 20, 20, "2026-03-05 10:00:00", 0);

    Tfm_EmployeeCardOperateGainDetails window(DMSys->Connection(), true);
    QCOMPARE(window.Tabs()->currentIndex(), 1);
    QCOMPARE(window.DetailsCount()->text(), QString("提成记录数："));
    window.LoadData();
    // Loading disables the button, and changing a filter enables it again and empties the lists,
    // so lists on screen always match the filters.
    QVERIFY(!window.LoadButton()->isEnabled());
    QCOMPARE(window.DetailsGrid()->rowCount(), 2); // the row without money is hidden
    QCOMPARE(window.OperationsGrid()->rowCount(), 3);
    QCOMPARE(window.DetailsCount()->text(), QString("提成记录数：2"));
    // 50 + 20: the invalid row counts in the total as long as the state filter does not exclude
    // it.
    QCOMPARE(window.Footer()->Text(11), QString("70"));
    window.OnlyWithGainBox()->setChecked(false);
    QVERIFY(window.LoadButton()->isEnabled());
    QCOMPARE(window.DetailsGrid()->rowCount(), 0);
    window.LoadData();
    QCOMPARE(window.DetailsGrid()->rowCount(), 3);

    // An employee and no period: every operation he has commission in.
    window.EmployeeBox()->setCurrentIndex(window.EmployeeBox()->findData(1));
    window.LoadData();
    // Employee 1 has commission in the issue only, so one of the three operations remains.
    QCOMPARE(window.OperationsGrid()->rowCount(), 1);
    QCOMPARE(window.OperationsGrid()->item(0, 1)->text(), QString("办卡"));
    // A period and no employee: the operations of the period.
    window.EmployeeBox()->setCurrentIndex(0);
    Tfrm_DateRangePanel* period = window.PeriodFrame();
    QVERIFY(period->IsAllSelected());
    // Setting the dates alone is followed by a load, which disables the button, so the check after
    // Select proves that choosing a period is what clears the lists.
    period->SetStartDate(QDate(2026, 3, 1));
    period->SetEndDate(QDate(2026, 3, 5));
    window.LoadData();
    QVERIFY(!window.LoadButton()->isEnabled());
    // Choosing a period closes the lists.
    period->Select(TDateRangeChoice::Custom);
    QVERIFY(window.LoadButton()->isEnabled());
    QCOMPARE(window.OperationsGrid()->rowCount(), 0);
    window.StateBox()->setCurrentIndex(2);
    window.LoadData();
    // The top-up of 2026-03-05 10:00 is included, so the end day counts in full. This differs from
    // the exclusive end of the turnover recalculation.
    QCOMPARE(window.OperationsGrid()->rowCount(), 2);
    // State index 2 keeps only the row with bitValid 0, the one of employee 2.
    QCOMPARE(window.DetailsGrid()->rowCount(), 1);
    QCOMPARE(window.DetailsGrid()->item(0, 4)->text(), QString("李四"));
}

// Gain type 2 fills the top-up fields and type 1 the issue fields. A base appears only beside a
// rate: 1000 at 5 for the first row, none for the fixed 30.
void tst_CardOperateGainDetails::rateRowShowsItsBase()
{
    const int cor = operation(2, "2026-03-05 10:00:00", 1000);
    gain(cor, 2, 1, 5, QVariant(), 50, "2026-03-05 10:00:00");
    gain(cor, 1, 2, QVariant(), 30, 30, "2026-03-04 10:00:00");
    TCardOperateGainDetails data(DMSys->Connection());
    const auto rows = data.Details({});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).TopUpBase.toDouble(), 1000.0);
    QCOMPARE(rows.at(0).TopUpRate.toDouble(), 5.0);
    QVERIFY(rows.at(0).IssueBase.isNull());
    QVERIFY(rows.at(1).IssueBase.isNull()); // a fixed commission has no base
    QCOMPARE(rows.at(1).IssueFixed.toDouble(), 30.0);
}

void tst_CardOperateGainDetails::validityAndRights()
{
    const int cor = operation(1, "2026-03-01 10:00:00", 1000);
    gain(cor, 1, 1, 5, QVariant(), 50, "2026-03-01 10:00:00");
    {
        Tfm_EmployeeCardOperateGainDetails window(DMSys->Connection(), true);
        window.LoadData();
        // Unchecking the box in column 12 writes to the database at once, without a save step.
        window.DetailsGrid()->item(0, 12)->setCheckState(Qt::Unchecked);
        QCOMPARE(value("select bitValid from Member_CardOperateGainDetails").toInt(), 0);
    }
    Tfm_EmployeeCardOperateGainDetails window(DMSys->Connection(), false);
    window.LoadData();
    QVERIFY(!(window.DetailsGrid()->item(0, 12)->flags() & Qt::ItemIsUserCheckable));
    // Calls the method directly, past the missing check box, to show that it refuses by itself
    // when the window was opened without the right.
    window.SetRowValid(0, true);
    QCOMPARE(value("select bitValid from Member_CardOperateGainDetails").toInt(), 0);
    window.ModifyCommission();
    // The list holds this one text only, so the refused SetRowValid before it gave no message.
    QCOMPARE(m_msg->messages, QStringList({"当前操作者没有修改员工提成的权限"}));
    m_msg->clear();
    // An operation id of 0 is refused with a message and a false result.
    QVERIFY(
        !Tfm_ModifyCardOperateGainSetting::ModifyCommission(0, "C007", QDateTime(), "金卡", 1, 7, Money()));
    QCOMPARE(m_msg->messages, QStringList({"员工提成设置是以前产生的，当时产生的数据不能用于本操作"}));
}

void tst_CardOperateGainDetails::modifyDialog()
{
    const int cor = operation(1, "2026-03-01 10:00:00", 1000);
    // One stored row more than the loop below clears, all of them invalid, so the final check also
    // shows that saving replaces every old row of the operation.
    for (int i = 0; i < 4; ++i)
        gain(cor, 1, 2, QVariant(), 10, 10, "2026-03-01 10:00:00", 0);
    Tfm_ModifyCardOperateGainSetting dialog(cor, "C007", QDateTime(QDate(2026, 3, 1), QTime(10, 0)), "金卡",
                                            1, 7, Money::fromInt(1000));
    QCOMPARE(dialog.BaseBox()->text(), QString("1000"));
    Tfrm_MultiPersGain* frame = dialog.Frame();
    QCOMPARE(frame->Rows().Rows().at(2).EmployeeId, 2); // the stored rows by position
    QVERIFY(!frame->CellMarked(0, TMultiPersGainRows::GainValue));
    // Choosing 0 takes the employee out of a row. Only row 0 is then filled again, so a single
    // commission is left to save.
    for (int row = 0; row < 3; ++row)
        frame->ChooseEmployee(row, 0);
    frame->ChooseEmployee(0, 1);
    QVERIFY(frame->EditCell(0, TMultiPersGainRows::GainRate, "5"));
    // The answer is queued beforehand because Save asks its question while it runs.
    m_msg->scriptAnswers({IMessenger::Yes});
    QVERIFY(dialog.Save());
    QCOMPARE(m_msg->questions, QStringList({"确定保存本次修改吗 ?"}));
    // A rate of 5 on the base of 1000 is stored as 50, and the new row is valid although the
    // replaced ones were not.
    QCOMPARE(TestSql::rows("select intEmployeeID, decAmount, decGainRate, decGainMoney, bitValid, vhrCardNo"
                           " from Member_CardOperateGainDetails"),
             QStringList({"1|1000|5|50|1|C007"}));
}

void tst_CardOperateGainDetails::modifyKeepsOldRowsOnFailure()
{
    const int cor = operation(1, "2026-03-01 10:00:00", 1000);
    gain(cor, 1, 2, QVariant(), 10, 10, "2026-03-01 10:00:00");
    Tfm_ModifyCardOperateGainSetting dialog(cor, "C007", QDateTime(), "金卡", 1, 7, Money::fromInt(1000));
    dialog.Frame()->ChooseEmployee(0, 1);
    // Created after the dialog has loaded, so that only the insert made by Save fails.
    exec("create trigger no_new_gain before insert on Member_CardOperateGainDetails"
         " begin select raise(abort, 'disk full'); end");
    m_msg->scriptAnswers({IMessenger::Yes});
    QVERIFY(!dialog.Save());
    QCOMPARE(m_msg->messages.size(), 1);
    // The old row is still there, so a save that cannot write the new rows must not have removed
    // the old ones for good.
    QCOMPARE(TestSql::rows("select intEmployeeID, decGainValue from Member_CardOperateGainDetails"),
             QStringList({"2|10"}));
}

KORVANE_TEST_MAIN(tst_CardOperateGainDetails)

} // namespace tst_CardOperateGainDetails_unit
#include "tst_CardOperateGainDetails.moc"
