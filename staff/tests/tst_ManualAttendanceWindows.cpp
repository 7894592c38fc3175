// The windows of attendance kept by hand, offscreen: the class dialog's
// refusals, the field keys of the three dialogs, the registration dialog,
// and the registration list with its month filter, formats, menus, audit
// column, audits and refusals.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/OtherProgram.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/MoneyDelegate.h"
#include "staff/ui/frmCheckWork.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

namespace tst_ManualAttendanceWindows_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

namespace {

// Does nothing unless KORVANE_SCREENSHOTS names a directory, so ordinary runs write no pictures.
// Otherwise the widget is rendered into name + ".png" there.
void manualShot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Gives one string per shown row, the fields joined by "|" in the order asked for, so a whole list
// can be compared at once. Text() is used rather than DisplayText(), so amounts and times come
// without their display format.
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

// The messenger records what the windows tell the user and answers their questions from a script,
// so no message box waits for a click. Its list grows until clear() is called, and a test that
// checks a later step alone clears it first.
class tst_ManualAttendanceWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void classDialog();
    void fieldKeys_data();
    void fieldKeys();
    void registrationDialog();
    void registrationList();
    void registrationEditedOnTwoDesks_data();
    void registrationEditedOnTwoDesks();
    void listFormatsAndMenus();
    void fixedShapeColumnsShowWhole_data();
    void fixedShapeColumnsShowWhole();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
};

// The messenger is in place before a window is made. The rows have fixed ids, which lets the tests
// pick combo box entries by findData() and write registrations straight into the table.
void tst_ManualAttendanceWindows::init()
{
    m_home = new TestHome;
    m_messenger = new ScriptedMessenger;
    DMSys = new TDMSys;
    DMSys->SetCanNewAttendance(false);
    dm_Common = new Tdm_Common;
    // The clock stands still at 10 June 2024, 09:30. The registration dialog takes its proposed
    // time from it, and the list takes June 2024 as its month.
    dm_Common->ClockHandler = [] {
        return QDateTime::fromString(QStringLiteral("2024-06-10 09:30"), QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    // Employee 6, with intStatus 2, has left and must not be offered by the registration dialog.
    exec("insert into Employee (intID, vhrCode, vhrName, bitIsDel, intStatus) values"
         " (5, '005', '王小丽', 0, 0), (6, '006', '离职者', 0, 2)");
    exec("insert into CheckWorkClass (intID, intShowNO, vhrName, dtmBegin, dtmEnd) values"
         " (1, 1, '早班', '09:00:00', '18:00:00')");
    // The amount of 1250 is there for the formats: it is the one that needs a thousands separator,
    // "1,250.00".
    exec("insert into CheckWorkStatus (intID, intShowNO, vhrName, intInOut, intProperty, decCWMoney) values"
         " (1, 1, '迟到', 1, -1, 20), (2, 2, '全勤', 0, 1, 50), (3, 3, '季度全勤', 0, 1, 1250)");
}

// Reverse order of init(): the data modules go before the messenger and the home they were set up
// on, and each global is cleared after its delete.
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

// Goes from refusal to refusal in one dialog, correcting the fields in between, as a user would. A
// refused Save() must leave the dialog usable, since the last step stores through the same one.
void tst_ManualAttendanceWindows::classDialog()
{
    TfrmCheckWorkClassEdit dialog(0, DMSys->Connection());
    dialog.show();
    dialog.edName->setText("早班");
    dialog.edBegin->setText("08:00:00");
    dialog.edEnd->setText("17:00:00");
    // The name is already taken by the class from init(); the times are valid, so the name alone
    // is refused.
    QVERIFY(!dialog.Save());
    dialog.edName->setText("晚班");
    dialog.edBegin->setText("29:00:00");
    QVERIFY(!dialog.Save());
    QCOMPARE(m_messenger->messages,
             (QStringList{"班次已被使用，请重新输入！", "上班时间不正确，请重新输入！"}));
    // The field at fault should have the focus. QApplication::focusWidget() is meaningful only
    // while the window is active, which an offscreen run does not guarantee, so an inactive window
    // passes too.
    QCOMPARE(QApplication::focusWidget() == dialog.edBegin || !dialog.isActiveWindow(), true);
    dialog.edBegin->setText("18:00:00");
    dialog.edEnd->setText("23:30:00");
    // The OK button takes the same path as Save() and also closes the dialog with Accepted. The
    // name is still the one typed before the second refusal.
    dialog.btnOk->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(rows("select vhrName || ' ' || dtmBegin || ' ' || dtmEnd from CheckWorkClass order by intID"),
             (QStringList{"早班 09:00:00 18:00:00", "晚班 18:00:00 23:30:00"}));
    // Its own name passes on edit.
    TfrmCheckWorkClassEdit edit(1, DMSys->Connection());
    QCOMPARE(edit.edName->text(), QString("早班"));
    // The edited class has the id 1, so its unchanged name is not taken for a duplicate.
    QVERIFY(edit.Save());
}

// Each row names the starting field, the caret position in it, the key, and the field that must
// have the focus afterwards. Left and Right change the field only from the edge of the text; Enter
// moves on from wherever the caret is.
void tst_ManualAttendanceWindows::fieldKeys_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("caret"); // -1: leave it
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("class: Enter on the order number") << "class"
                                                      << "edShowNo" << -1 << int(Qt::Key_Return) << "edName";
    QTest::newRow("class: Enter on the name") << "class"
                                              << "edName" << 1 << int(Qt::Key_Return) << "edBegin";
    // fieldKeys() puts "18:00:00" into edBegin. That is 8 characters, so caret 8 is behind the
    // last one and Right has nowhere to go inside the field.
    QTest::newRow("class: right at the end") << "class"
                                             << "edBegin" << 8 << int(Qt::Key_Right) << "edEnd";
    // At caret 3 there is still text to the right, so the key moves the caret and the focus stays.
    QTest::newRow("class: right inside stays") << "class"
                                               << "edBegin" << 3 << int(Qt::Key_Right) << "edBegin";
    QTest::newRow("class: left at the start") << "class"
                                              << "edEnd" << 0 << int(Qt::Key_Left) << "edBegin";
    // Key_Enter is the key of the number pad and Key_Return the main one; both have to move the
    // focus. From the last field it goes to the OK button without pressing it.
    QTest::newRow("class: Enter on the last field") << "class"
                                                    << "edEnd" << 2 << int(Qt::Key_Enter) << "btnOk";
    QTest::newRow("status: Enter on the kind") << "status"
                                               << "cbInOut" << -1 << int(Qt::Key_Return) << "cbProperty";
    QTest::newRow("status: left at the start of the name")
        << "status"
        << "edName" << 0 << int(Qt::Key_Left) << "edShowNo";
    QTest::newRow("status: Enter on the amount") << "status"
                                                 << "edAmount" << -1 << int(Qt::Key_Return) << "btnOk";
    // The dialog also shows the times of the chosen class, in edTimes. That field is filled by the
    // choice, so the keys pass over it.
    QTest::newRow("registration: past the class times")
        << "log"
        << "cbClass" << -1 << int(Qt::Key_Return) << "cbInOut";
    // Likewise edProperty and edAmount, which follow from the chosen status, are left out on the
    // way forward, and by the next row on the way back.
    QTest::newRow("registration: past the status figures")
        << "log"
        << "cbStatus" << -1 << int(Qt::Key_Return) << "edReason";
    QTest::newRow("registration: back past them") << "log"
                                                  << "edReason" << 0 << int(Qt::Key_Left) << "cbStatus";
    // fieldKeys() checks the box beforehand, so this row covers the way to edTime with the time
    // switched on.
    QTest::newRow("registration: Enter on the time box")
        << "log"
        << "chkTime" << -1 << int(Qt::Key_Return) << "edTime";
}

// Opens the dialog named by the row, puts focus and caret in place, sends one key and looks up
// which field has the focus. The unique_ptr owns the dialog, so it is also deleted when a check
// fails and returns early.
void tst_ManualAttendanceWindows::fieldKeys()
{
    QFETCH(QString, dialog);
    QFETCH(QString, from);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QString, to);
    std::unique_ptr<QDialog> form;
    if (dialog == "class") {
        // Name and times are valid and unused. If Enter did save the class, it would be stored,
        // and the count at the end would be 2 instead of 1.
        auto* d = new TfrmCheckWorkClassEdit(0, DMSys->Connection());
        d->edName->setText("晚班");
        d->edBegin->setText("18:00:00");
        d->edEnd->setText("23:30:00");
        form.reset(d);
    } else if (dialog == "status") {
        auto* d = new TfrmCheckWorkStatusEdit(0, DMSys->Connection());
        d->edName->setText("早退");
        form.reset(d);
    } else {
        auto* d = new TfrmCheckWorkLogEdit(0, DMSys->Connection());
        d->edReason->setText("说明");
        d->chkTime->setChecked(true);
        form.reset(d);
    }
    // Shown before the focus is set, because a hidden field cannot take the focus and the key has
    // to reach a live dialog.
    form->show();
    // The fields are found by their member names.
    const QHash<QString, QWidget*> fields = [&]() -> QHash<QString, QWidget*> {
        // The casts find out which of the three dialogs was built. Only the fields named in the
        // data rows need an entry here, so a new row with another field must add it.
        if (auto* d = qobject_cast<TfrmCheckWorkClassEdit*>(form.get()))
            return {{"edShowNo", d->edShowNo},
                    {"edName", d->edName},
                    {"edBegin", d->edBegin},
                    {"edEnd", d->edEnd},
                    {"btnOk", d->btnOk}};
        if (auto* d = qobject_cast<TfrmCheckWorkStatusEdit*>(form.get()))
            return {{"edShowNo", d->edShowNo},     {"edName", d->edName},     {"cbInOut", d->cbInOut},
                    {"cbProperty", d->cbProperty}, {"edAmount", d->edAmount}, {"btnOk", d->btnOk}};
        auto* d = qobject_cast<TfrmCheckWorkLogEdit*>(form.get());
        return {{"cbClass", d->cbClass},   {"cbInOut", d->cbInOut}, {"cbStatus", d->cbStatus},
                {"edReason", d->edReason}, {"chkTime", d->chkTime}, {"edTime", d->edTime}};
    }();
    QWidget* field = fields.value(from);
    // A name missing from the table gives a null pointer, which has to stop the test before it is
    // used.
    QVERIFY(field);
    // Combo boxes, check boxes and the amount have no caret to place, and their rows pass -1. For
    // a line edit the caret must be set before the key is sent, as it decides whether an arrow key
    // leaves the field.
    if (auto* line = qobject_cast<QLineEdit*>(field); line && caret >= 0)
        line->setCursorPosition(caret);
    field->setFocus();
    QTest::keyClick(field, Qt::Key(key));
    // The dialog's own focusWidget() is asked, not the application's: it names the focused child
    // even when the window is not active. The reverse lookup falls back to the class name or
    // "none", so a failure tells where the focus went.
    QCOMPARE(fields.key(form->focusWidget(),
                        form->focusWidget() ? form->focusWidget()->metaObject()->className() : "none"),
             to);
    // Enter on a field saves nothing on its own.
    QCOMPARE(value("select count(*) from CheckWorkClass").toInt(), 1);
    QCOMPARE(value("select count(*) from CheckWorkLog").toInt(), 0);
}

// Follows one new registration from the empty dialog to the stored row, with the fields that fill
// themselves from the choices on the way.
void tst_ManualAttendanceWindows::registrationDialog()
{
    TfrmCheckWorkLogEdit dialog(0, DMSys->Connection());
    dialog.show();
    // Employees who left are not offered.
    QCOMPARE(dialog.cbEmployee->count(), 2);
    QCOMPARE(dialog.cbEmployee->itemText(1), QString("005(王小丽)"));
    // Nothing is chosen yet, but only the first missing choice, the class, is reported.
    dialog.btnOk->click();
    QCOMPARE(m_messenger->messages, QStringList{"班次不能为空！"});
    dialog.cbClass->setCurrentIndex(1);
    // findData() looks for the stored value, not the position, so the test does not depend on the
    // order of the entries.
    dialog.cbInOut->setCurrentIndex(dialog.cbInOut->findData(1));
    dialog.cbEmployee->setCurrentIndex(1);
    dialog.cbStatus->setCurrentIndex(dialog.cbStatus->findData(1));
    QCOMPARE(dialog.edTimes->text(), QString("09:00:00～18:00:00"));
    // The sign is shown as a word and the amount without it: intProperty -1 with 20 gives "惩罚" and
    // "20.00".
    QCOMPARE(dialog.edProperty->text() + dialog.edAmount->text(), QString("惩罚20.00"));
    // A reward and back again: the figures must follow each change of the status. The last choice,
    // status 1, is what gets stored below.
    dialog.cbStatus->setCurrentIndex(dialog.cbStatus->findData(3));
    QCOMPARE(dialog.edProperty->text() + dialog.edAmount->text(), QString("奖励1,250.00"));
    dialog.cbStatus->setCurrentIndex(dialog.cbStatus->findData(1));
    QCOMPARE(dialog.edTime->displayFormat(), QString("yyyy年MM月dd日 HH:mm:ss"));
    // The time comes from the fixed clock of init(), with zero seconds.
    QCOMPARE(dialog.edTime->text(), QString("2024年06月10日 09:30:00"));
    manualShot(&dialog, "manual_registration");
    // This button saves and audits in one step, which the final 1 of the stored row confirms.
    dialog.btnAudit->click();
    QVERIFY(dialog.isVisible()); // stays open for the next one
    // Back at index 0, the employee has to be chosen anew, so the next registration cannot go to
    // the same person by oversight.
    QCOMPARE(dialog.cbEmployee->currentIndex(), 0);
    QCOMPARE(
        rows("select vhrEmployeeName || ' ' || vhrStatus || ' ' || intProperty || ' ' || decCWMoney || ' ' ||"
             " dtmFactTime || ' ' || intAuditing from CheckWorkLog"),
        QStringList{"王小丽 迟到 -1 20 2024-06-10 09:30:00 1"});
}

// The rows are written straight into the table, so their dates and audit marks do not depend on
// the dialog.
void tst_ManualAttendanceWindows::registrationList()
{
    // Rows 1 and 2 lie on the first and the last day of June and row 3 on the last evening of May.
    // With the clock in June 2024 the list shows the first two.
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
    // Both commands work on the current row, here the audited registration 1. Edit() has to refuse
    // before it opens a dialog, which would otherwise wait for input.
    list.Edit();
    list.Delete();
    QCOMPARE(m_messenger->messages,
             (QStringList{"不能修改，该考勤记录已经审核", "不能删除，该考勤记录已经审核"}));
    QCOMPARE(value("select count(*) from CheckWorkLog").toInt(), 3);

    // Audit all reaches the month before too.
    m_messenger->clear();
    // AuditAll() asks before it acts, so the answer must be scripted first. The question itself
    // does not appear among the messages; only the report of success does.
    m_messenger->scriptAnswers({IMessenger::Yes});
    list.AuditAll();
    QCOMPARE(m_messenger->messages, QStringList{"考勤记录全部审核成功！"});
    QCOMPARE(rows("select intAuditing from CheckWorkLog order by intID"), (QStringList{"1", "1", "1"}));
    // The list was loaded again after the audit: both June rows now read as audited, while the May
    // row changed in the table without being shown.
    QCOMPARE(manualListRows(list, {"vhrAuditing"}), (QStringList{"已审", "已审"}));

    // A found condition replaces the month filter; its value is bound.
    TQueryWhere where;
    where.Text = QStringLiteral("vhrEmployeeName = :qv1");
    where.Params = {{QStringLiteral(":qv1"), QStringLiteral("王小丽' or '1'='1")}};
    // The quotes are part of the value looked for. No employee has such a name, so no row is
    // found; as SQL text the "or" would have matched all of them.
    list.ApplyCondition(where);
    QCOMPARE(list.model->rowCount(), 0);
    where.Params = {{QStringLiteral(":qv1"), QStringLiteral("王小丽")}};
    list.ApplyCondition(where);
    // All three registrations belong to this employee. The May one among them shows that the month
    // no longer limits the list.
    QCOMPARE(list.model->rowCount(), 3);
}

// Desk A edits a registration (迟到 → 全勤, with a reason) while desk B
// deletes it or makes it 旷工: desk A's save is refused by name and stores
// nothing; the dialog shows the registration as stored (or closes when it
// is gone), and an edit made over that is saved. Alone, desk A edits and
// saves twice.
void tst_ManualAttendanceWindows::registrationEditedOnTwoDesks_data()
{
    QTest::addColumn<QString>("deskB");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("stored");  // status|reason|saves after desk A's first save
    QTest::addColumn<bool>("open");           // the dialog still shows the registration
    QTest::addColumn<QStringList>("finally"); // after editing the reason again and saving
    // intCheckType counts the saves: 1 as inserted, 2 after the first save and 3 after the second.
    QTest::newRow("alone") << QString() << QString() << QStringList{"全勤|补登|2"} << false
                           << QStringList{"全勤|再改|3"};
    // Desk B's update raises intCheckType from 1 to 2, as a save does. Desk A's status and reason
    // must not appear in "stored"; its second save then makes the count 3 on top of desk B's
    // status.
    QTest::newRow("changed elsewhere")
        << "update CheckWorkLog set intStatusID = 4, vhrStatus = '旷工', decCWMoney = 100, intCheckType = 2"
           " where intID = 1"
        << "员工【王小丽】的考勤记录已被其他工作站修改，请重新打开" << QStringList{"旷工||2"} << true
        << QStringList{"旷工|再改|3"};
    // With the row gone there is nothing to edit again. The empty last list tells the test to stop
    // after the refusal.
    QTest::newRow("deleted elsewhere")
        << "delete from CheckWorkLog where intID = 1"
        << "员工【王小丽】的考勤记录已被其他工作站删除" << QStringList() << false << QStringList();
}

void tst_ManualAttendanceWindows::registrationEditedOnTwoDesks()
{
    QFETCH(QString, deskB);
    QFETCH(QString, refusal);
    QFETCH(QStringList, stored);
    QFETCH(bool, open);
    QFETCH(QStringList, finally);
    // Status 4 has to exist before the dialog is built, as the dialog must be able to show it once
    // desk B has set it.
    exec("insert into CheckWorkStatus (intID, intShowNO, vhrName, intInOut, intProperty, decCWMoney) values"
         " (4, 4, '旷工', 0, -1, 100)");
    exec("insert into CheckWorkLog (intID, vhrEmployeeCode, vhrEmployeeName, intWorkClassID, intEmployeeID,"
         " intStatusID, vhrStatus, intInOut, intProperty, decCWMoney, dtmFactTime, intAuditing, intCheckType)"
         " values (1, '005', '王小丽', 1, 5, 1, '迟到', 1, -1, 20, '2024-06-10 09:10:00', 0, 1)");
    // In SQL a null in a concatenation makes the whole result null, so a registration without a
    // reason needs coalesce() to show up as "旷工||2".
    const auto storedRows = [] {
        return rows("select vhrStatus || '|' || coalesce(vhrEditReason, '') || '|' || intCheckType"
                    " from CheckWorkLog");
    };
    // The dialog has to load the registration before desk B writes; the conflict lies in that
    // older state. Desk A's changes are typed but not yet saved when the other program acts.
    auto dialog = std::make_unique<TfrmCheckWorkLogEdit>(1, DMSys->Connection());
    dialog->show();
    dialog->cbStatus->setCurrentIndex(dialog->cbStatus->findData(2));
    dialog->edReason->setText("补登");
    if (!deskB.isEmpty()) {
        // The block ends the other program's life before desk A saves, so the write is finished by
        // then.
        OtherProgram other;
        other.exec(deskB);
    }
    // Save() returns false for a refusal, and the empty refusal text of the "alone" row means
    // success. The dialog closes after a success and after a deletion, but stays for a change made
    // elsewhere.
    QCOMPARE(dialog->Save(false), refusal.isEmpty());
    QCOMPARE(m_messenger->messages, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QCOMPARE(storedRows(), stored);
    QCOMPARE(dialog->isVisible(), open);
    if (finally.isEmpty())
        return;
    // The dialog that stayed open now holds desk B's status, and desk A's unsaved reason is gone.
    // When it closed after a good save, a new one is opened to load the current state.
    if (open) {
        QCOMPARE(dialog->cbStatus->currentText(), QString("旷工"));
        QCOMPARE(dialog->edReason->text(), QString());
    } else {
        dialog = std::make_unique<TfrmCheckWorkLogEdit>(1, DMSys->Connection());
        dialog->show();
    }
    // Drops the refusal of the first round, so that the check below proves the second save went
    // through without a message.
    m_messenger->clear();
    dialog->edReason->setText("再改");
    QVERIFY(dialog->Save(false));
    QCOMPARE(m_messenger->messages, QStringList());
    QCOMPARE(storedRows(), finally);
    QVERIFY(!dialog->isVisible());
}

// The first registration is in June and shown; the second is in May, outside the list's month, and
// serves to prove how far the audit reaches.
void tst_ManualAttendanceWindows::listFormatsAndMenus()
{
    exec("insert into CheckWorkLog (intID, vhrEmployeeCode, vhrEmployeeName, intWorkClassID, intEmployeeID,"
         " intStatusID, intInOut, intProperty, decCWMoney, dtmFactTime, intAuditing, intCheckType) values"
         " (1, '005', '王小丽', 1, 5, 3, 0, 1, 1250, '2024-06-01 08:05:09', 0, 1),"
         " (2, '005', '王小丽', 1, 5, 1, 1, -1, 20, '2024-05-03 09:10:00', 0, 1)");
    TfrmCheckWorkList list(TfrmCheckWorkList::Logs, DMSys->Connection());
    list.show();
    QCOMPARE(list.DisplayText(0, "decCWMoney"), QString("1,250.00"));
    // DisplayText() gives what the cell shows, Text() the value underneath. The format must not
    // leak into the value, as the next check shows.
    QCOMPARE(list.DisplayText(0, "dtmFactTime"), QString("2024年06月01日 08:05:09"));
    QCOMPARE(list.Text(0, "dtmFactTime"), QString("2024-06-01 08:05:09")); // stored as it was
    list.grid->scrollTo(list.model->index(0, list.model->record().indexOf("dtmFactTime")));
    manualShot(&list, "manual_registration_list_formats");

    // The menus: the commands and "参数" with the two setting lists.
    QStringList menus;
    // The actions of the menu bar are its top-level menus, in the order they are shown.
    for (QAction* a : list.findChild<QMenuBar*>()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"操作(&O)", "参数"}));
    QCOMPARE(list.mnuAuditAll->text(), QString("全部审核(&u)"));
    QCOMPARE(list.mnuClasses->text() + list.mnuStatuses->text(), QString("班次设置(&C)考勤评定设置(&S)"));
    // The tool bar has an action of its own with a shorter text, found by its object name, next to
    // the menu's mnuAuditAll.
    QVERIFY(list.findChild<QAction*>("mnuAuditAllTool"));
    QCOMPARE(list.findChild<QAction*>("mnuAuditAllTool")->text(), QString("全审"));

    // "全部审核(&u)" audits every registration, the other month's too.
    m_messenger->scriptAnswers({IMessenger::Yes});
    list.mnuAuditAll->trigger();
    QCOMPARE(m_messenger->messages, QStringList{"考勤记录全部审核成功！"});
    QCOMPARE(rows("select intAuditing from CheckWorkLog order by intID"), (QStringList{"1", "1"}));
    QCOMPARE(list.DisplayText(0, "vhrAuditing"), QString("已审"));

    // "参数" opens the class list and then the status list, with their
    // amounts in the same format.
    QStringList opened;
    // Must be set up before trigger(): the list opens as a modal window, and trigger() returns
    // only after it is closed. The callback therefore ends with reject().
    auto classes = whenModal<TfrmCheckWorkList>([&](TfrmCheckWorkList* w) {
        opened << w->windowTitle();
        w->reject();
    });
    list.mnuClasses->trigger();
    auto statuses = whenModal<TfrmCheckWorkList>([&](TfrmCheckWorkList* w) {
        // Rows count from 0, so row 2 is the third status, the one with the amount of 1250.
        opened << w->windowTitle() + ":" + w->DisplayText(2, "decCWMoney");
        manualShot(w, "manual_status_list");
        w->reject();
    });
    list.mnuStatuses->trigger();
    // Both titles in this order prove that each command opened its own list, and that each
    // callback ran once.
    QCOMPARE(opened, (QStringList{"班次设置", "考勤评定:1,250.00"}));
}

void tst_ManualAttendanceWindows::fixedShapeColumnsShowWhole_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::newRow("规定时间") << "vhrTimes"
                              << "09:00:00～18:00:00";
    QTest::newRow("登记时间") << "dtmFactTime"
                              << "2024年06月01日 08:05:09";
}

// The registration list's columns of a fixed shape are as wide as their
// text: nothing is cut ("09:00:00～…").
void tst_ManualAttendanceWindows::fixedShapeColumnsShowWhole()
{
    QFETCH(QString, field);
    QFETCH(QString, shown);
    // The class times are filled in here, unlike in the other list tests, because the column
    // "vhrTimes" is measured with its text.
    exec("insert into CheckWorkLog (intID, vhrEmployeeCode, vhrEmployeeName, intWorkClassID, vhrWorkClass,"
         " dtmBeginTime, dtmEndTime, intEmployeeID, intStatusID, intInOut, intProperty, decCWMoney,"
         " dtmFactTime, intAuditing, intCheckType) values (1, '005', '王小丽', 1, '早班', '09:00:00',"
         " '18:00:00', 5, 1, 1, -1, 20, '2024-06-01 08:05:09', 0, 1)");
    TfrmCheckWorkList list(TfrmCheckWorkList::Logs, DMSys->Connection());
    list.show();
    // Column widths and fonts are settled only when the window is really shown, so measuring waits
    // for that.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const int column = list.model->record().indexOf(field);
    // indexOf() gives -1 for a field the query does not have; the index made from it would be
    // invalid.
    QVERIFY(column >= 0);
    const QModelIndex cell = list.model->index(0, column);
    const QStyleOptionViewItem option = GridCellOption(list.grid, cell);
    // The text is checked before the width: a column wide enough for an empty or wrong text would
    // prove nothing.
    QCOMPARE(option.text, shown);
    // The delegate that paints the cell is asked for the width, so its margins and its format are
    // counted in.
    const int needed = list.grid->itemDelegateForIndex(cell)->sizeHint(option, cell).width();
    // columnWidth() includes the grid line, which takes one pixel from the cell while the grid is
    // shown: a column of 150 leaves 149 for the text.
    const int has = list.grid->columnWidth(column) - (list.grid->showGrid() ? 1 : 0);
    QVERIFY2(needed <= has, qPrintable(QStringLiteral("needs %1 px, has %2").arg(needed).arg(has)));
}

KORVANE_TEST_MAIN(tst_ManualAttendanceWindows)

} // namespace tst_ManualAttendanceWindows_unit
#include "tst_ManualAttendanceWindows.moc"
