// Operators and their rights: the user list, the user editor with its
// rights grid, one's own password, the password dialog and the lock.
#include "core/DMSys.h"
#include "core/PasswordHash.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/WhenModal.h"
#include "shell/SysUserAdmin.h"
#include "shell/ui/PasswordDlg.h"
#include "shell/ui/frmSysUser.h"
#include "shell/ui/frmSysUserEdit.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

namespace tst_SysUserAdmin_unit {

using TestSql::exec;
using TestSql::rows;
using TestSql::value;

// Qt Test runs init before each data row and cleanup after it, so a row starts with a new data
// folder, a new DMSys and an empty message record. Slots may therefore change users and rights
// freely without affecting one another.
class tst_SysUserAdmin : public QObject
{
    Q_OBJECT
private slots:
    // Each Qt Test row gets its own call, so the five-user count in newUserEditor does not depend
    // on what ran earlier.
    void init();
    void cleanup();

    void userList();
    void disableChecks_data();
    void disableChecks();
    void validation_data();
    void validation();
    void rightsGridReadAndWrite();
    void passwordsStoredHashed();
    void ownPasswordKeepsRights();
    void newUserEditor();
    void editorKeys();
    void readOnlyRight();
    void confirmPassword();
    void lockScreen();

private:
    // Created first in init and released last in cleanup, so the folder exists for as long as
    // DMSys does.
    std::unique_ptr<TestHome> m_home;
    // Records messages and questions and hands out the scripted answers in order, so a test can
    // trigger a question without a person at the screen.
    std::unique_ptr<ScriptedMessenger> m_msg;
};

// The order matters: the settings path must point into the test folder before TDMSys is
// constructed, and the users can only be added once DMSys exists.
void tst_SysUserAdmin::init()
{
    m_home = std::make_unique<TestHome>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home->path());
    DMSys = new TDMSys;
    // An empty hook keeps a call to TerminateApplication from ending the test process.
    DMSys->TerminateApplication = [] {};
    m_msg = std::make_unique<ScriptedMessenger>();
    TestSql::addUser(12, "收银员", "Abc1");
    // User 13 has an empty password and starts disabled through the last argument; userList and
    // confirmPassword both rely on this.
    TestSql::addUser(13, "学徒", "", 1);
}

// Tears down in the reverse order of init. The global is cleared after the delete so that no
// dangling pointer is left between tests.
void tst_SysUserAdmin::cleanup()
{
    m_msg.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Walks through the list with and without disabled users, then tries to disable a built-in user
// and an ordinary one. The row numbers depend on the filter, so each selection is confirmed
// through SelectedUserId before a button is used.
void tst_SysUserAdmin::userList()
{
    TfrmSysUser list;
    QCOMPARE(list.windowTitle(), QString("系统用户"));
    // User 1 and 13 are disabled.
    QCOMPARE(list.grdUsers->rowCount(), 2);
    QCOMPARE(list.lblStatus->text(), QString("当前用户共有2个！"));
    QCOMPARE(list.grdUsers->item(0, 2)->text(), QString("系统管理员"));
    // Setting the box is enough to reload the list; the test calls no refresh. The count goes from
    // 2 to 4 because users 1 and 13 join 11 and 12.
    list.chkShowStopped->setChecked(true);
    QCOMPARE(list.grdUsers->rowCount(), 4);
    QCOMPARE(list.lblStatus->text(), QString("当前用户共有4个！"));

    // The built-in users are neither opened nor disabled.
    list.grdUsers->selectRow(1); // 002 管理员
    QCOMPARE(list.SelectedUserId(), 11);
    list.ViewClick();
    list.StopClick();
    // The exact list also proves that each click gave one message and that neither went on to do
    // its work.
    QCOMPARE(m_msg->messages, (QStringList{"系统默认用户不能查看！", "该用户是系统默认用户，不能禁用！"}));

    // No keeps the user; Yes disables it and the list reloads.
    list.chkShowStopped->setChecked(false);
    // With user 1 hidden the rows move up by one: row 1 was user 11 in the full list and is user
    // 12 now.
    list.grdUsers->selectRow(1);
    QCOMPARE(list.SelectedUserId(), 12);
    // The two answers are used up one per StopClick, so the first click is refused with No and the
    // second confirmed with Yes.
    m_msg->scriptAnswers({IMessenger::No, IMessenger::Yes});
    list.StopClick();
    QCOMPARE(value("select bitIsStoped from BasicData_SysUser where intID = 12").toInt(), 0);
    list.StopClick();
    QCOMPARE(m_msg->questions.last(), QString("您将把用户“收银员”禁用,是否继续？"));
    QCOMPARE(value("select bitIsStoped from BasicData_SysUser where intID = 12").toInt(), 1);
    // User 12 drops out of the filtered list at once, which leaves user 11 alone.
    QCOMPARE(list.grdUsers->rowCount(), 1);
}

// The built-in rows use a count of 5 so that the last-user rule cannot be the cause of the
// refusal. For user 12 the limit lies between 1 listed, refused, and 2 listed, allowed.
void tst_SysUserAdmin::disableChecks_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("expected");
    QTest::newRow("system user") << 1 << 5 << int(TSysUserAdmin::DisableBuiltIn);
    QTest::newRow("administrator") << 11 << 5 << int(TSysUserAdmin::DisableBuiltIn);
    QTest::newRow("only one listed") << 12 << 1 << int(TSysUserAdmin::DisableLastUser);
    QTest::newRow("two listed") << 12 << 2 << int(TSysUserAdmin::DisableAllowed);
}

void tst_SysUserAdmin::disableChecks()
{
    QFETCH(int, user);
    QFETCH(int, listed);
    QFETCH(int, expected);
    // The enum values go through int because the data table declares its columns as int.
    QCOMPARE(int(TSysUserAdmin::CheckDisable(user, listed)), expected);
}

// The rows are tried against users 12 and 13 from init, whose codes are "12" and "13". An empty
// expected text means that the input is accepted.
void tst_SysUserAdmin::validation_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");

    const int view = TSysUserAdmin::ViewUser;
    const int add = TSysUserAdmin::NewUser;
    const QString inUse = "编码已被使用，请重新输入未使用的编码！";
    QTest::newRow("empty code") << ""
                                << "甲"
                                << ""
                                << "" << view << "用户编码不能为空！";
    // Code, name and confirmation are all wrong here, yet only the code is reported: the checks
    // stop at the first failure, in that order.
    QTest::newRow("blank code first wins") << "  "
                                           << ""
                                           << "a"
                                           << "b" << view << "用户编码不能为空！";
    QTest::newRow("empty name") << "12"
                                << " "
                                << ""
                                << "" << view << "用户名不能为空！";
    // "a" against "A" shows that the comparison is case sensitive.
    QTest::newRow("passwords differ") << "12"
                                      << "甲"
                                      << "a"
                                      << "A" << view << "密码未被确认，请确保密码和确认密码完全相符！";
    // Code "12" belongs to user 12, the very user being edited, so it does not count as taken.
    QTest::newRow("own code in view mode") << "12"
                                           << "甲"
                                           << "x"
                                           << "x" << view << "";
    QTest::newRow("another user's code") << "13"
                                         << "甲"
                                         << ""
                                         << "" << view << inUse;
    // " 13 " is trimmed before the lookup and so still collides with user 13. Without the trim,
    // two codes could differ by blanks alone.
    QTest::newRow("trimmed code") << " 13 "
                                  << "甲"
                                  << ""
                                  << "" << view << inUse;
    // The same code that passes in view mode fails here, because a new user has ID 0 and user 12
    // is then somebody else.
    QTest::newRow("own code in new mode") << "12"
                                          << "甲"
                                          << ""
                                          << "" << add << inUse;
    QTest::newRow("free code") << "077"
                               << "甲"
                               << ""
                               << "" << add << "";
}

void tst_SysUserAdmin::validation()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    TSysUserAdmin::User user;
    // The ID tells Validate whose code may be ignored in the duplicate check: 0 matches no stored
    // user, 12 is the user being viewed.
    user.ID = mode == TSysUserAdmin::NewUser ? 0 : 12;
    user.Code = code;
    user.Name = name;
    // The third password field, the answer to the question, stays empty; validation accepts that,
    // as the rows with an empty expected text show.
    QCOMPARE(TSysUserAdmin::Validate(user, TSysUserAdmin::Mode(mode), {password, confirm, {}}), expected);
}

// Follows one set of rights from the table to LoadRights, through the editor and back to the
// table, and finally through GetUserRight. User 12 covers the starting states: read only, refused,
// no row at all, and a right the grid does not offer.
void tst_SysUserAdmin::rightsGridReadAndWrite()
{
    // 101 read only with a desk mark, 102 refused, 103 without a row; 702 is
    // never offered and keeps whatever it holds.
    exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse, "
         "bitWorkDesk) "
         "values (101, 12, 1, 0, 0, 1), (102, 12, 0, 0, 1, 0), (702, 12, 1, 0, 1, 1)");
    const QList<TSysUserAdmin::RightRow> grid = TSysUserAdmin::LoadRights(12);
    // Looking up by ID keeps these checks independent of the order in which the grid lists the
    // rights.
    QMap<int, TSysUserAdmin::RightRow> byId;
    for (const auto& row : grid)
        byId.insert(row.PurviewID, row);
    QVERIFY(!byId.contains(702) && !byId.contains(100));
    // Reading alone already counts as allowed, since the grid knows just two states. Saving an
    // untouched row therefore raises 101 from read only to write.
    QVERIFY(byId.value(101).Allowed);
    QVERIFY(!byId.value(102).Allowed);
    QVERIFY(!byId.value(103).Allowed);
    // The category shows on the first row of its run only.
    QCOMPARE(grid.at(0).PurviewID, 101);
    QCOMPARE(grid.at(0).Category, QString("基础数据"));
    QCOMPARE(grid.at(1).Category, QString());
    QStringList categories;
    for (const auto& row : grid)
        if (!row.Category.isEmpty())
            categories << row.Category;
    // No category name appears twice, so the rows of a category must be adjacent; a split run
    // would print its name again.
    QCOMPARE(categories.size(), QSet<QString>(categories.begin(), categories.end()).size());

    // The editor shows the grid and writes it back: read only becomes
    // allowed, the desk mark stays, the missing row is added refused.
    TfrmSysUserEdit editor(TSysUserAdmin::ViewUser, 12);
    QCOMPARE(editor.windowTitle(), QString("查看-收银员"));
    QCOMPARE(editor.grdRights->rowCount(), grid.size());
    QCOMPARE(editor.grdRights->item(0, 2)->text(), QString("√"));
    QCOMPARE(editor.grdRights->item(1, 2)->text(), QString("×"));
    // Emitting the signal directly stands in for a mouse click and needs no visible window.
    editor.grdRights->cellClicked(1, 2); // 102 becomes allowed
    QCOMPARE(editor.grdRights->item(1, 2)->text(), QString("√"));
    editor.ApplyClick();
    // Apply disables itself after a successful save, as nothing is left to write.
    QVERIFY(!editor.btnApply->isEnabled());
    const QString sql = "select bitRead, bitWrite, bitRefuse, bitWorkDesk from BasicData_UserPurview "
                        "where intUserID = 12 and intPurviewID = ?";
    // Columns are read, write, refuse, desk. Right 101 goes from 1|0|0|1 to 1|1|0|1: only write
    // changes.
    QCOMPARE(rows(sql, {101}), QStringList{"1|1|0|1"});
    QCOMPARE(rows(sql, {102}), QStringList{"1|1|0|0"});
    QCOMPARE(rows(sql, {103}), QStringList{"0|0|1|0"});
    QCOMPARE(rows(sql, {702}), QStringList{"1|0|1|1"});
    // One row per offered right plus the untouched 702. A higher count would mean that saving had
    // added a second row for a right that already had one.
    QCOMPARE(value("select count(*) from BasicData_UserPurview where intUserID = 12").toInt(),
             grid.size() + 1);
    // The rights check reads what the grid wrote.
    QCOMPARE(DMSys->GetUserRight("101", "12"), int(TDMSys::RightWrite));
    QCOMPARE(DMSys->GetUserRight("103", "12"), int(TDMSys::RightRefused));
}

// Saves a user three times: as new, with empty password fields, and with a name that fails
// validation. The stored hash is compared after each later save to show that it did not move.
void tst_SysUserAdmin::passwordsStoredHashed()
{
    TSysUserAdmin::User user;
    user.Code = "050";
    user.Name = "店长";
    user.Question = "宠物的名字？";
    TSysUserAdmin::Save(user, TSysUserAdmin::NewUser, {"Pw9x", "Pw9x", "Lucky"}, {});
    // Save writes the new key back into the user object, and the later calls depend on it to
    // update this row.
    QVERIFY(user.ID > 11);
    QCOMPARE(rows("select intUserRoleID, bitIsStoped, vhrUserState from BasicData_SysUser where intID = ?",
                  {user.ID}),
             QStringList{"3|0|未登陆"});
    // A column name cannot be bound as a parameter, so it is put into the text; the callers pass
    // literals only. The lambda holds user by reference and so reads its current ID.
    const auto stored = [&](const char* column) {
        return value(QString("select %1 from BasicData_SysUser where intID = ?").arg(column), {user.ID})
            .toString();
    };
    const QString hash = stored("vhrPassword");
    QVERIFY(!hash.contains("Pw9x") && TPasswordHash::Verify(hash, "Pw9x"));
    QVERIFY(!stored("vhrPrompt").contains("Lucky"));
    QVERIFY(DMSys->CheckPasswordAnswer(user.ID, "宠物的名字？", "Lucky"));

    // Empty fields keep the password and the answer.
    user.FullName = "王";
    TSysUserAdmin::Save(user, TSysUserAdmin::ViewUser, {}, {});
    QCOMPARE(stored("vhrPassword"), hash);
    QVERIFY(DMSys->CheckPasswordAnswer(user.ID, "宠物的名字？", "Lucky"));
    QCOMPARE(stored("vhrFullName"), QString("王"));

    // A failed check writes nothing.
    user.Name.clear();
    // A valid new password is passed along with the empty name. The unchanged hash afterwards
    // shows that validation runs before the password is written.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             TSysUserAdmin::Save(user, TSysUserAdmin::ViewUser, {"n", "n", {}}, {}));
    QCOMPARE(stored("vhrPassword"), hash);

    // The editor never shows what is stored.
    TfrmSysUserEdit editor(TSysUserAdmin::ViewUser, user.ID);
    QVERIFY(editor.edtPassword->text().isEmpty() && editor.edtConfirm->text().isEmpty());
    QVERIFY(editor.edtAnswer->text().isEmpty());
    QCOMPARE(editor.edtQuestion->text(), QString("宠物的名字？"));
}

// Changing one's own password passes two modal windows in turn: the password dialog, then a
// reduced editor. Saving there must leave the rights rows alone even though the same editor
// normally writes them.
void tst_SysUserAdmin::ownPasswordKeepsRights()
{
    exec("insert into BasicData_UserPurview (intPurviewID, intUserID, bitRead, bitWrite, bitRefuse, "
         "bitWorkDesk) "
         "values (101, 12, 1, 0, 0, 0), (102, 12, 0, 0, 1, 0)");
    // All columns are compared, intID included, so a rewrite that produced equal rights under new
    // keys would also show.
    const QStringList before =
        rows("select * from BasicData_UserPurview where intUserID = 12 order by intID");
    QVERIFY(DMSys->LogInUser(12));

    // Both handlers are set up before EditOwnPassword, because that call blocks until the windows
    // are closed.
    auto confirm = whenModal<TPasswordDlg>([](TPasswordDlg* dialog) {
        dialog->edtPassword->setText("Abc1");
        dialog->btnOK->click();
    });
    // A check that fails inside the handler only leaves the handler, and a handler that does not
    // run checks nothing. The flag makes a missing editor fail the test.
    bool editorSeen = false;
    auto edit = whenModal<TfrmSysUserEdit>([&](TfrmSysUserEdit* editor) {
        editorSeen = true;
        QCOMPARE(editor->windowTitle(), QString("修改用户属性"));
        // isVisibleTo reports whether the control itself was hidden, independent of whether the
        // window is on screen yet.
        QVERIFY(!editor->grdRights->isVisibleTo(editor) && !editor->chkStopped->isVisibleTo(editor));
        QVERIFY(!editor->edtCode->isEnabled() && !editor->edtName->isEnabled());
        // The disabled code and name fields are out of play, so the tab order from password to
        // confirmation is checked on its own.
        QCOMPARE(editor->edtPassword->nextInFocusChain(), editor->edtConfirm);
        editor->edtPassword->setText("Neu1");
        editor->edtConfirm->setText("Neu1");
        editor->btnOK->click();
    });
    TfrmSysUserEdit::EditOwnPassword();
    QVERIFY(editorSeen);
    QVERIFY(DMSys->CheckUserPassword("12", "Neu1"));
    QCOMPARE(rows("select * from BasicData_UserPurview where intUserID = 12 order by intID"), before);
}

// Creates one user, answers Yes to go on, and then checks that the same editor is ready for
// another and refuses bad input without adding a row.
void tst_SysUserAdmin::newUserEditor()
{
    TfrmSysUserEdit editor(TSysUserAdmin::NewUser, 0);
    QCOMPARE(editor.windowTitle(), QString("新用户"));
    QVERIFY(!editor.btnApply->isEnabled());
    // Codes "001", "002", "12" and "13" are in use: the next of rule "用户编码".
    QCOMPARE(editor.edtCode->text(), QString("014"));
    QVERIFY(!editor.chkStopped->isChecked());

    editor.edtName->setText("新人");
    // A new user's rights start refused, so this single click gives exactly one right with
    // bitWrite = 1 after saving.
    editor.grdRights->cellClicked(0, 2);
    m_msg->scriptAnswers({IMessenger::Yes});
    editor.OkClick();
    QCOMPARE(m_msg->questions, QStringList{"增加新用户成功!是否继续增加新用户?"});
    const int first = value("select intID from BasicData_SysUser where vhrName = '新人'").toInt();
    QCOMPARE(rows("select vhrCode, intUserRoleID from BasicData_SysUser where intID = ?", {first}),
             QStringList{"014|3"});
    const int offered = editor.grdRights->rowCount();
    // Refused rights are stored as rows too: the number of rows equals the number of offered
    // rights, each without a desk mark.
    QCOMPARE(
        value("select count(*) from BasicData_UserPurview where intUserID = ? and bitWorkDesk = 0", {first})
            .toInt(),
        offered);
    QCOMPARE(value("select count(*) from BasicData_UserPurview where intUserID = ? and bitWrite = 1", {first})
                 .toInt(),
             1);

    // Another new user: a new code, the marks kept, the fields empty.
    QCOMPARE(editor.edtCode->text(), QString("015"));
    QVERIFY(editor.edtName->text().isEmpty());
    QCOMPARE(editor.grdRights->item(0, 2)->text(), QString("√"));
    editor.OkClick();
    QCOMPARE(m_msg->messages, QStringList{"用户名不能为空！"});
    editor.edtName->setText("新人");
    // The code just given to the first new user is entered again. The repeated name is not what
    // gets reported; the code is.
    editor.edtCode->setText("014");
    editor.OkClick();
    QCOMPARE(m_msg->messages.last(), QString("编码已被使用，请重新输入未使用的编码！"));
    // Users 1, 11, 12, 13 and the one saved above; neither refused attempt left a row.
    QCOMPARE(value("select count(*) from BasicData_SysUser").toInt(), 5);
}

void tst_SysUserAdmin::editorKeys()
{
    TfrmSysUserEdit editor(TSysUserAdmin::ViewUser, 12);
    editor.show();
    // QApplication::focusWidget returns a widget only while one of the application's windows is
    // active, so the focus checks must wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.edtCode->setFocus();
    // Code "12" has two characters. From position 1 the first Right reaches position 2, the end,
    // and the second leaves the field.
    editor.edtCode->setCursorPosition(1);
    QTest::keyClick(editor.edtCode, Qt::Key_Right); // inside the text: the caret moves
    QCOMPARE(QApplication::focusWidget(), editor.edtCode);
    QTest::keyClick(editor.edtCode, Qt::Key_Right); // at the end: next field
    QCOMPARE(QApplication::focusWidget(), editor.edtName);
    QTest::keyClick(editor.edtName, Qt::Key_Left); // always back
    QCOMPARE(QApplication::focusWidget(), editor.edtCode);
    editor.edtName->setFocus();
    editor.edtName->setText("  ");
    // Return normally moves on, but a name of blanks holds the focus without closing the window or
    // showing a message.
    QTest::keyClick(editor.edtName, Qt::Key_Return); // blank name: stays
    QCOMPARE(QApplication::focusWidget(), editor.edtName);
    QVERIFY(editor.isVisible());
    editor.edtName->setText("收银员");
    QTest::keyClick(editor.edtName, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), editor.edtFullName);
    QTest::keyClick(editor.edtFullName, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), editor.edtDescribe);
    QVERIFY(m_msg->messages.isEmpty());
}

// The flag must hold in both windows and below the buttons: the grid ignores clicks, and SaveUser
// refuses even when it is called directly.
void tst_SysUserAdmin::readOnlyRight()
{
    TfrmSysUser list(true);
    QVERIFY(!list.btnAdd->isEnabled() && !list.btnStop->isEnabled());
    QVERIFY(list.btnView->isEnabled());
    TfrmSysUserEdit editor(TSysUserAdmin::ViewUser, 12, true);
    QVERIFY(!editor.btnOK->isEnabled() && !editor.btnApply->isEnabled());
    editor.grdRights->cellClicked(0, 2);
    QCOMPARE(editor.grdRights->item(0, 2)->text(), QString("×"));
    QVERIFY(!editor.SaveUser());
    // User 12 started without rights rows, so 0 shows that not even the refused defaults were
    // written.
    QCOMPARE(value("select count(*) from BasicData_UserPurview where intUserID = 12").toInt(), 0);
}

// Takes the confirmation through its outcomes: no user, wrong then right password, cancelled, and
// a user without a password.
void tst_SysUserAdmin::confirmPassword()
{
    QVERIFY(!ConfirmCurrentUserPassword()); // nobody logged in
    QVERIFY(DMSys->LogInUser(12));
    QString label;
    auto wrongThenRight = whenModal<TPasswordDlg>([&](TPasswordDlg* dialog) {
        label = dialog->lblPrompt->text();
        QVERIFY(!dialog->btnQuit->isVisible());
        // Differs from the stored "Abc1" in case alone; the dialog reports it and stays open for
        // another try.
        dialog->edtPassword->setText("abc1");
        dialog->btnOK->click();
        QVERIFY(dialog->isVisible());
        dialog->edtPassword->setText("Abc1");
        dialog->btnOK->click();
    });
    QVERIFY(ConfirmCurrentUserPassword());
    QCOMPARE(label, QString("修改前，请输入登陆密码以确认身份："));
    QCOMPARE(m_msg->messages, QStringList{"密码不正确，请检查Caps Lock是否被按下，再重新输入！"});

    auto escape =
        whenModal<TPasswordDlg>([](TPasswordDlg* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    QVERIFY(!ConfirmCurrentUserPassword());

    // Without a password there is nothing to confirm.
    exec("update BasicData_SysUser set bitIsStoped = 0 where intID = 13");
    QVERIFY(DMSys->LogInUser(13));
    // No handler waits for a dialog here, so this call has to return true without opening one.
    QVERIFY(ConfirmCurrentUserPassword());
}

// Unlike the plain confirmation, the lock offers no way out but the right password or quitting,
// and the stored login state must follow the outcome.
void tst_SysUserAdmin::lockScreen()
{
    QVERIFY(DMSys->LogInUser(12));
    int refusals = 0;
    auto unlock = whenModal<TPasswordDlg>([&](TPasswordDlg* dialog) {
        QCOMPARE(dialog->lblPrompt->text(), QString("用户“收银员”已将本机锁定，请输入密码后解锁！"));
        QVERIFY(!dialog->btnCancel->isVisible() && dialog->btnQuit->isVisible());
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        dialog->reject();
        // The three attempts are judged together: 3 is set only if the dialog is still open after
        // Escape, close and reject.
        if (dialog->isVisible())
            refusals = 3;
        dialog->edtPassword->setText("Abc1");
        dialog->btnOK->click();
    });
    QVERIFY(LockScreen());
    QCOMPARE(refusals, 3);
    // Unlocking keeps the user logged in; quitting below returns false and sets the state back to
    // logged out.
    QCOMPARE(value("select vhrUserState from BasicData_SysUser where intID = 12").toString(),
             QString("登陆"));

    auto quit = whenModal<TPasswordDlg>([](TPasswordDlg* dialog) { dialog->btnQuit->click(); });
    QVERIFY(!LockScreen());
    QCOMPARE(value("select vhrUserState from BasicData_SysUser where intID = 12").toString(),
             QString("未登陆"));
}

KORVANE_TEST_MAIN(tst_SysUserAdmin)

} // namespace tst_SysUserAdmin_unit
#include "tst_SysUserAdmin.moc"
