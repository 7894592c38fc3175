// The employee list and form (with fingerprints and the card), the wage item
// list and form, and the wage period settings, offscreen.
#include "cards/testsupport/CardReaderTestRig.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/fQueryListFind.h"
#include "devices/tests/EnrollCapture.h"
#include "devices/ui/fm_EnrollRegister.h"
#include "staff/DM_Employee.h"
#include "staff/ui/StaffWindows.h"
#include "staff/ui/frmAccountMonthSet.h"
#include "staff/ui/frmEmployeeEdit.h"
#include "staff/ui/frmEmployeeList.h"
#include "staff/ui/frmWageItemList.h"

#include "core/testsupport/TestRegistry.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace tst_StaffWindows_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Writes name.png into the folder that KORVANE_SCREENSHOTS names. With the variable unset or empty
// nothing is grabbed, so an ordinary run leaves no files; the result of save is ignored, so a
// picture that can't be written does not fail a test.
void staffShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The id is read back as the highest intID, which holds as long as nothing else inserts an
// employee between the two statements. The job stays unset; a test that needs one adds it with an
// update.
int staffEmployee(const QString& code, const QString& name)
{
    exec("insert into Employee (vhrCode, vhrName, bitIsDel, intStatus) values (?, ?, 0, 0)", {code, name});
    return value("select max(intID) from Employee").toInt();
}

// The condition is pasted into the SQL as it stands, and the default 1 = 1 keeps the where clause
// valid without one. Casting the stored template to text lets a test compare it with the string it
// captured, in the order of storing.
QStringList templatesOf(const QString& where = "1 = 1")
{
    return rows("select cast(datEnroll as text) from EnrollData where " + where + " order by intID");
}

} // namespace

// QtTest runs init and cleanup around every test function and around each row of a _data function,
// so no employee, message or fingerprint passes from one case to the next.
class tst_StaffWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newEmployeeStatus_data();
    void newEmployeeStatus();
    void duplicateNameKeepsFormOpen();
    void cardFillsCardCode();
    void listStatusAndDelete();
    void listFindBindsValues();
    void sameFingerTwiceThenOk();
    void cancelKeepsStoredFingers();
    void applyThenCapturesBindToSecond();

    void wageItemListAndForm();
    void windowsAreRegistered();
    void fieldKeys_data();
    void fieldKeys();
    void periodSettings();

private:
    // Rebuilt by init for each case. It outlives DM_Employee, and its messenger answers the
    // questions of the windows and records what they say.
    std::unique_ptr<EnrollTestRig> m_rig;
};

void tst_StaffWindows::init()
{
    // The rig goes up before DM_Employee and comes down after it in cleanup; the inserts below
    // need it as well.
    m_rig = std::make_unique<EnrollTestRig>();
    DM_Employee = new TDM_Employee;
    // No intID is given here, so the tests look the jobs up by name. The two jobs sit under parent
    // 2, the department under parent 1.
    exec("insert into BaseData (intParentID, intType, vhrCode, vhrName, intShowNO, bitIsStoped)"
         " values (2, 2, '01', '发型师', 1, 0), (2, 2, '02', '助理', 2, 0), (1, 2, '01', '美发部', 1, 0)");
}

// Takes down in the reverse order of init. It also runs after a failed test, so the global pointer
// is set to null rather than left pointing at a deleted object.
void tst_StaffWindows::cleanup()
{
    delete DM_Employee;
    DM_Employee = nullptr;
    m_rig.reset();
}

// The answer to the opening question decides the stored intStatus: No gives 0, Yes gives 1. The
// answer travels as an int because the column is declared as int, and newEmployeeStatus turns it
// back into a button.
void tst_StaffWindows::newEmployeeStatus_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("No: on trial") << int(IMessenger::No) << 0;
    QTest::newRow("Yes: regular") << int(IMessenger::Yes) << 1;
}

void tst_StaffWindows::newEmployeeStatus()
{
    QFETCH(int, answer);
    QFETCH(int, status);
    const int job = value("select intID from BaseData where vhrName = '助理'").toInt();
    // The script has to be in place before the form is built, because the constructor itself asks
    // the question; the next lines find it already recorded.
    m_rig->messenger.scriptAnswers({IMessenger::Button(answer)});
    TfrmEmployeeEdit form(TfrmEmployeeEdit::NewMode, job);
    QCOMPARE(m_rig->messenger.questions, QStringList{"如果要新增正式员工，请选择'是'；否则为试用期员工！"});
    // The Employee table is still empty, so the first code handed out is 0001. The job passed to
    // the constructor is preselected.
    QCOMPARE(form.edtCode->text(), QString("0001"));
    QCOMPARE(form.cbJob->currentText(), QString("助理"));
    // The sex and education lists ship with the database.
    const auto items = [](const QComboBox* box) {
        // Blank entries are skipped, so the comparison covers the named choices only and holds
        // with or without an empty one in the box.
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            if (!box->itemText(i).isEmpty())
                out << box->itemText(i);
        return out;
    };
    QCOMPARE(items(form.cbSex), (QStringList{"女", "男"}));
    QCOMPARE(items(form.cbDiploma), (QStringList{"初中", "高中", "中专", "大专", "本科", "硕士"}));
    form.edtName->setText("小美");
    form.edtBasePay->setText("3000.5");
    form.show();
    staffShot(&form, "employee-edit");
    // The form is shown and not executed, so the click saves before it returns and result() can be
    // read on the next line.
    form.btnOK->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // One joined row proves that there is one employee and that the fields reached their columns.
    // With job id 7 the No case expects 0001|小美|0|7|3000.5|0.
    QCOMPARE(rows("select vhrCode, vhrName, intStatus, intJobID, decBasePay, bitIsDel from Employee"),
             QStringList{QString("0001|小美|%1|%2|3000.5|0").arg(status).arg(job)});
}

// Three refusals: a name already taken, a base pay that is not a number, and an edit of an
// employee id that does not exist. The count of 1 after the first two shows that nothing was
// inserted.
void tst_StaffWindows::duplicateNameKeepsFormOpen()
{
    staffEmployee("0001", "张三");
    m_rig->messenger.scriptAnswers({IMessenger::Yes});
    TfrmEmployeeEdit form(TfrmEmployeeEdit::NewMode, 0);
    form.show();
    // The leading space must not get the name past the duplicate check: it is still taken as 张三,
    // the employee stored above.
    form.edtName->setText(" 张三");
    form.btnOK->click();
    QVERIFY(form.isVisible());
    QCOMPARE(m_rig->messenger.messages, QStringList{"姓名不能重复，请重新输入！"});
    // The cursor goes back to the field that was refused, so the user can retype at once.
    QCOMPARE(form.focusWidget(), form.edtName);
    QCOMPARE(value("select count(*) from Employee").toInt(), 1);
    // Not a number in the base pay: refused, nothing written.
    form.edtName->setText("李四");
    // The name is free now, which leaves the base pay as the reason for the second message.
    form.edtBasePay->setText("abc");
    form.btnOK->click();
    QCOMPARE(m_rig->messenger.messages.size(), 2);
    QCOMPARE(value("select count(*) from Employee").toInt(), 1);
    form.close();

    // Editing an employee that is not there.
    QCOMPARE(TfrmEmployeeEdit::Execute(TfrmEmployeeEdit::EditMode, 0), 0);
    QCOMPARE(m_rig->messenger.messages.last(), QString("编辑时，未找到相应的数据对象！"));
}

void tst_StaffWindows::cardFillsCardCode()
{
    CardReaderTestRig reader;
    const TSimMifareCard card = reader.MakeCard(0x61, "E0061");
    const int id = staffEmployee("0001", "张三");
    TfrmEmployeeEdit form(TfrmEmployeeEdit::EditMode, id);
    form.show();
    form.activateWindow();
    // A window becomes active asynchronously, so the test waits for that before a card goes in.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(reader.Insert(card));
    // Polls while events are processed, since the card code may reach the box only after Insert
    // has returned.
    QTRY_COMPARE(form.edtEmpCardCode->text(), QString("E0061"));
    QVERIFY(m_rig->messenger.messages.isEmpty());
    // Emptied first, otherwise the code of the first card would still stand there and the check
    // after the foreign card could not tell who wrote it.
    form.edtEmpCardCode->clear();
    QVERIFY(reader.Insert(CardReaderTestRig::ForeignCard(0x62)));
    QTRY_COMPARE(m_rig->messenger.messages, QStringList{"该卡不是本店卡."});
    // Checked after the message has arrived; straight after Insert the box would be empty even if
    // the foreign card were still to be handled.
    QVERIFY(form.edtEmpCardCode->text().isEmpty());
    form.close();
}

void tst_StaffWindows::listStatusAndDelete()
{
    const int a = staffEmployee("0001", "张三");
    staffEmployee("0002", "李四");
    // Only the first employee gets a job, so narrowing the list to that job has to leave one row
    // of two.
    exec("update Employee set intJobID = (select intID from BaseData where vhrName = '发型师') where intID = "
         "?",
         {a});
    TfrmEmployeeList list;
    list.show();
    staffShot(&list, "employee-list");
    QCOMPARE(list.grid->model()->rowCount(), 2);
    QCOMPARE(list.grid->model()->headerData(1, Qt::Horizontal).toString(), QString("编码"));
    // The first four shown columns stay in place: 编码, 卡号, 姓名, 性别.
    QCOMPARE(GridFrozenCols(list.grid), 4);
    // The fixed columns are drawn by a view of their own. Column 0 is hidden there, 1 to 4 are
    // shown and 5 is hidden again, which matches the count of 4 above.
    QTableView* frozen = GridFrozenView(list.grid);
    QVERIFY(frozen);
    QVERIFY(frozen->isColumnHidden(0));
    for (int c = 1; c <= 4; ++c)
        QVERIFY(!frozen->isColumnHidden(c));
    QVERIFY(frozen->isColumnHidden(5));
    // The job tree narrows the list.
    list.SelectJob(value("select intID from BaseData where vhrName = '发型师'").toInt());
    QCOMPARE(list.grid->model()->rowCount(), 1);
    // Job 0 lifts the filter, and the employee without a job is listed again.
    list.SelectJob(0);
    QCOMPARE(list.grid->model()->rowCount(), 2);

    // The menu commands act on the selected row; row 0 is 张三.
    list.grid->selectRow(0);
    list.mnuTurnNormal->trigger();
    QCOMPARE(m_rig->messenger.messages, QStringList{"转正 办理成功！"});
    QCOMPARE(value("select intStatus from Employee where intID = ?", {a}).toInt(), 1);
    // The same employee is still current after the status change, so the next command can be
    // triggered without selecting the row again.
    QCOMPARE(list.CurrentId(), a);
    list.mnuDimission->trigger();
    QCOMPARE(m_rig->messenger.messages.last(), QString("离职 办理成功！"));
    QCOMPARE(value("select intStatus from Employee where intID = ?", {a}).toInt(), 2);
    QCOMPARE(list.grid->model()->rowCount(), 2); // those who left stay listed

    // Drops the messages recorded so far, because the checks below compare the complete lists of
    // questions and messages.
    m_rig->messenger.clear();
    m_rig->messenger.scriptAnswers({IMessenger::Yes});
    list.grid->selectRow(0);
    list.mnuDel->trigger();
    QCOMPARE(m_rig->messenger.questions, QStringList{"是否确定要删除员工：张三 0001"});
    QCOMPARE(m_rig->messenger.messages, QStringList{"删除成功！"});
    QCOMPARE(list.grid->model()->rowCount(), 1);
    // Deleting only marks the employee: the row stays in the table with bitIsDel = 1 and leaves
    // the list.
    QCOMPARE(value("select bitIsDel from Employee where intID = ?", {a}).toInt(), 1);

    // Read only: the commands change nothing.
    TfrmEmployeeList readOnly(true);
    QVERIFY(!readOnly.mnuTurnNormal->isEnabled());
    readOnly.grid->selectRow(0);
    // Called directly, because a disabled menu action would not fire and the method's own refusal
    // would go untested. The count leaves out deleted employees, since 张三 was given status 2
    // before being deleted.
    readOnly.SetStatusClick(2);
    QCOMPARE(value("select count(*) from Employee where intStatus = 2 and bitIsDel = 0").toInt(), 0);
}

// The second search carries quotes. Pasted into the SQL it would read as a condition that is true
// for both employees; bound as a value it is simply a name nobody has, so the list is empty and no
// error is shown.
void tst_StaffWindows::listFindBindsValues()
{
    staffEmployee("0001", "张三");
    staffEmployee("0002", "李四");
    TfrmEmployeeList list;
    list.show();
    // The filling of the dialog is arranged before the trigger, because the trigger blocks until
    // the modal dialog has closed. After that the row count shows the filtered list.
    const auto findName = [&list](const QString& text) {
        auto fill = whenModal<TfQueryListFind>([text](TfQueryListFind* find) {
            find->SetCell(0, 1, "3"); // 姓名
            find->SetCell(0, 2, "=");
            find->SetCell(0, 3, text);
            find->Confirm();
        });
        list.mnuFind->trigger();
        return list.grid->model()->rowCount();
    };
    QCOMPARE(findName("李四"), 1);
    QCOMPARE(list.grid->model()->index(0, 3).data().toString(), QString("李四"));
    // A quote in the value is a value like any other.
    QCOMPARE(findName("x' or '1'='1"), 0);
    QVERIFY(m_rig->messenger.messages.isEmpty());
    QCOMPARE(value("select count(*) from Employee").toInt(), 2);
}

// Capturing finger 2 twice before OK must leave one link and one template, that of the later
// capture.
void tst_StaffWindows::sameFingerTwiceThenOk()
{
    const int id = staffEmployee("0001", "张三");
    {
        // The inner block destroys the form before the tables are read, so nothing the form does
        // on closing is missed.
        TfrmEmployeeEdit form(TfrmEmployeeEdit::EditMode, id);
        QVERIFY(form.pnlEnroll->isVisibleTo(&form));
        QVERIFY(form.fraEnroll->Usable());
        CaptureFinger(*form.fraEnroll, form.fraEnroll->btnReg2, *m_rig, "first");
        CaptureFinger(*form.fraEnroll, form.fraEnroll->btnReg2, *m_rig, "second");
        QVERIFY(form.fraEnroll->chkReg2->isChecked());
        form.btnOK->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }
    QCOMPARE(rows("select intEmployeeID, intEnrollNO from EmployeeEnroll"),
             QStringList{QString("%1|2").arg(id)});
    QCOMPARE(templatesOf(), QStringList{"second"});
    // The link has to point at the template that remained, not at the id of the replaced one.
    QCOMPARE(value("select intEnrollID from EmployeeEnroll"),
             value("select intEnrollID from EnrollData where cast(datEnroll as text) = 'second'"));
}

void tst_StaffWindows::cancelKeepsStoredFingers()
{
    const int id = staffEmployee("0001", "张三");
    // Sets up finger 2 as stored earlier: the template, and a link that carries its id. The form
    // shows the finger as registered from these rows.
    const int stored = m_rig->Store(2, id, "old");
    exec("insert into EmployeeEnroll (intEmployeeID, intEnrollID, intEnrollNO) values (?, ?, 2)",
         {id, stored});
    {
        TfrmEmployeeEdit form(TfrmEmployeeEdit::EditMode, id);
        QVERIFY(form.fraEnroll->chkReg2->isChecked());
        // One capture replaces a stored finger and one adds a new finger; Cancel has to drop both
        // and leave the old template and its link untouched.
        CaptureFinger(*form.fraEnroll, form.fraEnroll->btnReg2, *m_rig, "new2");
        CaptureFinger(*form.fraEnroll, form.fraEnroll->btnReg7, *m_rig, "new7");
        form.btnCancel->click();
    }
    QCOMPARE(rows("select intEmployeeID, intEnrollID, intEnrollNO from EmployeeEnroll"),
             QStringList{QString("%1|%2|2").arg(id).arg(stored)});
    QCOMPARE(templatesOf(), QStringList{"old"});
}

void tst_StaffWindows::applyThenCapturesBindToSecond()
{
    // A default answer instead of a script, so the test does not depend on how often a new
    // employee's question is asked.
    m_rig->messenger.setDefaultAnswer(IMessenger::Yes);
    {
        TfrmEmployeeEdit form(TfrmEmployeeEdit::NewMode, 0);
        form.edtName->setText("第一");
        form.btnApply->click();
        // Apply saves the first employee and makes the form ready for another: still in new mode,
        // with the next code and an empty name.
        QCOMPARE(form.mode(), TfrmEmployeeEdit::NewMode);
        QCOMPARE(form.edtCode->text(), QString("0002"));
        QVERIFY(form.edtName->text().isEmpty());
        form.edtName->setText("第二");
        // Captured after Apply, so it must be stored for the second employee and not for the one
        // just saved.
        CaptureFinger(*form.fraEnroll, form.fraEnroll->btnReg5, *m_rig, "second-5");
        form.btnOK->click();
    }
    // The id is checked to be above 0, because a missing employee would turn into 0 and make the
    // later failures hard to read.
    const int second = value("select intID from Employee where vhrName = '第二'").toInt();
    QVERIFY(second > 0);
    QCOMPARE(rows("select intEmployeeID, intEnrollNO from EmployeeEnroll"),
             QStringList{QString("%1|5").arg(second)});
    QCOMPARE(rows("select intType, intIdentityID, cast(datEnroll as text) from EnrollData"),
             QStringList{QString("2|%1|second-5").arg(second)});
}

void tst_StaffWindows::wageItemListAndForm()
{
    // The stopped item carries -1 and not 1 in bitIsStop, so the list has to treat a value other
    // than 0 as stopped.
    exec("insert into WageItem (vhrCode, vhrName, vhrKey, intIsAdd, decMoney, intShowNO, bitIsStop) values"
         " ('001', '全勤奖', 'Item1', 1, 100, 1, 0), ('002', '迟到罚款', 'Item2', -1, 20, 2, -1)");
    TfrmWageItemList list;
    list.show();
    staffShot(&list, "wage-item-list");
    QCOMPARE(list.grid->model()->rowCount(), 1);
    QCOMPARE(list.grid->model()->index(0, 2).data().toString(), QString("全勤奖"));
    QCOMPARE(list.mnuStop->text(), QString("停用(&U)"));
    // The switch swaps the lists instead of widening one: stopped items replace the active ones,
    // and the stop command turns into its opposite.
    list.mnuShowStopped->setChecked(true);
    QCOMPARE(list.grid->model()->rowCount(), 1);
    QCOMPARE(list.grid->model()->index(0, 2).data().toString(), QString("迟到罚款"));
    QCOMPARE(list.mnuStop->text(), QString("启用(&U)"));
    m_rig->messenger.scriptAnswers({IMessenger::Ok});
    list.mnuStop->trigger();
    QCOMPARE(m_rig->messenger.questions, QStringList{"确定启用该项目吗?"});
    // The item is active again and therefore leaves the list of stopped items, which is still the
    // one shown.
    QCOMPARE(list.grid->model()->rowCount(), 0);

    TfrmWageItemEdit form(TfrmWageItemEdit::NewMode, 0, list.windowTitle());
    form.show();
    staffShot(&form, "wage-item-edit");
    QCOMPARE(form.edtCode->text(), QString("003"));
    // The spaces are cut off before the name is compared with the reserved one, which the wage
    // sheet uses as the caption of its total.
    form.edtName->setText(" 合计 ");
    form.btnOK->click();
    QVERIFY(form.isVisible());
    QCOMPARE(m_rig->messenger.messages.last(), QString("用户不能定义【合计】，请重新输入名称！"));
    form.edtName->setText("交通补贴");
    form.cbIsAdd->setCurrentIndex(form.cbIsAdd->findText("惩罚"));
    form.edtMoney->setText("12.345");
    form.btnApply->click();
    // 惩罚 is stored as -1, the key follows Item1 and Item2, and 12.345 is rounded to 12.35.
    QCOMPARE(rows("select vhrCode, vhrKey, intIsAdd, decMoney from WageItem where vhrName = '交通补贴'"),
             QStringList{"003|Item3|-1|12.35"});
    QCOMPARE(form.edtCode->text(), QString("004"));

    // With the key Item30 in use, the next item is refused although only three exist: the number
    // in the key reaches the limit, not the count of items.
    exec("update WageItem set vhrKey = 'Item30' where vhrCode = '001'");
    form.edtName->setText("又一项");
    form.btnOK->click();
    QCOMPARE(m_rig->messenger.messages.last(), QString("工资项目超过规定数量"));
    QCOMPARE(value("select count(*) from WageItem").toInt(), 3);
}

void tst_StaffWindows::windowsAreRegistered()
{
    QMap<int, TWindowOpener> openers;
    RegisterStaffWindows([&](int id, TWindowOpener opener) { openers.insert(id, std::move(opener)); });
    // QMap returns its keys sorted, so the order of registration does not matter.
    QCOMPARE(openers.keys(), (QList<int>{201, 204, 205, 211}));
    // Each opens its window (closed here at once).
    exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis)"
         " values (2024, 6, '2024-06-01', 0, 1)");
    for (int id : {201, 204, 205, 211}) {
        // Armed anew on each pass, because the opener blocks until its modal dialog is rejected.
        // It must report true even then.
        auto close = whenModal<QDialog>([](QDialog* d) { d->reject(); });
        TWindowRequest request{id, 1, QString()};
        QVERIFY(openers[id](request));
    }
}

// The caret decides whether an arrow key moves inside the text or on to another field. Position 3
// is the end of a three-character code; the combo box ignores the column.
void tst_StaffWindows::fieldKeys_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("Enter: next") << "edtCode" << 1 << int(Qt::Key_Return) << "edtName";
    QTest::newRow("right at the end: next") << "edtCode" << 3 << int(Qt::Key_Right) << "edtName";
    QTest::newRow("right inside: stays") << "edtCode" << 1 << int(Qt::Key_Right) << "edtCode";
    QTest::newRow("left at the start: previous") << "edtName" << 0 << int(Qt::Key_Left) << "edtCode";
    QTest::newRow("left inside: stays") << "edtName" << 2 << int(Qt::Key_Left) << "edtName";
    QTest::newRow("Enter on the nature box: next") << "cbIsAdd" << 0 << int(Qt::Key_Return) << "edtMoney";
}

void tst_StaffWindows::fieldKeys()
{
    QFETCH(QString, from);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QString, to);
    TfrmWageItemEdit form(TfrmWageItemEdit::NewMode, 0, "工资项目");
    form.show();
    // Three characters, so caret 2 lies inside the text; in an empty box it would be moved back to
    // 0, which is also the start.
    form.edtName->setText("全勤奖");
    auto* field = form.findChild<QWidget*>(from);
    QVERIFY(field);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setCursorPosition(caret);
    field->setFocus();
    QTest::keyClick(field, Qt::Key(key));
    // With no focus widget the comparison fails on an empty name instead of reading through a null
    // pointer.
    QCOMPARE(form.focusWidget() ? form.focusWidget()->objectName() : QString(), to);
}

void tst_StaffWindows::periodSettings()
{
    // January to September are posted, October is current. The ids run from 1 in the order of
    // these inserts, and the checks below rely on it: 9 is September, 10 October and 11 November
    // 2027.
    for (int m = 1; m <= 12; ++m)
        exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis)"
             " values (2027, ?, ?, ?, ?)",
             {m, QString("2027-%1-01").arg(m, 2, 10, QChar('0')), m < 10 ? 1 : 0, m == 10 ? 1 : 0});
    for (int m = 1; m <= 3; ++m)
        exec("insert into AccountMonth (intAccountYear, intAccountPeriod, dtmBeginDate, intIsPost, intIsThis)"
             " values (2028, ?, ?, 0, 0)",
             {m, QString("2028-0%1-01").arg(m)});
    TfrmAccountMonthSet form(2027, 10);
    form.show();
    // October 2027 to March 2028: the form lists the periods from the current one on and leaves
    // out the posted ones.
    QCOMPARE(form.grid->model()->rowCount(), 6);
    // A new start day moves the begin of all six open periods at once. February 2028 has no 30th
    // and gets the 29th, its last day; March is back at the 30th. Posted September keeps its date.
    form.edtStartDay->setValue(30);
    QCOMPARE(DMSys->GetWageStartDay(), 30);
    QCOMPARE(
        rows("select dtmBeginDate from AccountMonth where intID > 9 order by intID"),
        (QStringList{"2027-10-30", "2027-11-30", "2027-12-30", "2028-01-30", "2028-02-29", "2028-03-30"}));
    QCOMPARE(value("select dtmBeginDate from AccountMonth where intID = 9").toString(),
             QString("2027-09-01"));
    QCOMPARE(form.grid->model()->index(4, 2).data().toString(), QString("2028-02-29"));
    QCOMPARE(form.grid->model()->index(0, 3).data().toString(), QString("未结算"));
    staffShot(&form, "wage-period-settings");

    // Row 1 is November, id 11. A single period can be given another date; month 13 is refused
    // below and the stored date stays.
    QVERIFY(form.SetBeginDate(1, "2027-11-15"));
    QCOMPARE(value("select dtmBeginDate from AccountMonth where intID = 11").toString(),
             QString("2027-11-15"));
    QVERIFY(!form.SetBeginDate(1, "2027-13-15"));
    QCOMPARE(value("select dtmBeginDate from AccountMonth where intID = 11").toString(),
             QString("2027-11-15"));

    // The start-month dialog can be cancelled.
    int year = 0;
    int month = 0;
    // Queued before Execute, which blocks in its own event loop; the timer fires there and finds
    // the dialog as the active modal widget. Called with year 0, the dialog proposes the current
    // year.
    QTimer::singleShot(50, [] {
        if (auto* d = qobject_cast<TfrmWageAccountPeriod*>(QApplication::activeModalWidget())) {
            QCOMPARE(d->edtYear->value(), DMSys->GetNow().date().year());
            d->btnCancel->click();
        }
    });
    QVERIFY(!TfrmWageAccountPeriod::Execute(year, month));
    // Execute reads these as the values to start from and writes the choice back. Only the month
    // is changed: index 8 counts from 0 and gives month 9, while the year stays 2007.
    year = 2007;
    month = 8;
    QTimer::singleShot(50, [] {
        if (auto* d = qobject_cast<TfrmWageAccountPeriod*>(QApplication::activeModalWidget())) {
            d->cbMonth->setCurrentIndex(8);
            d->btnOK->click();
        }
    });
    QVERIFY(TfrmWageAccountPeriod::Execute(year, month));
    QCOMPARE(year, 2007);
    QCOMPARE(month, 9);
}

KORVANE_TEST_MAIN(tst_StaffWindows)

} // namespace tst_StaffWindows_unit
#include "tst_StaffWindows.moc"
