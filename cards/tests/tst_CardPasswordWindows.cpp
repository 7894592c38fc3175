// The password prompt, the change window with its protection code and
// forgotten-password path, and the reset window.
#include "cards/ui/frmInputMemberCardSafe.h"
#include "cards/ui/frmInputPSW.h"
#include "cards/ui/frmMemberCardPSW.h"
#include "cards/ui/frmMemberCardPSWReSet.h"
#include "cards/ui/frmMemberCardPSWSafe.h"
#include "core/DMSys.h"
#include "core/Model_SysUser.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/WhenModal.h"
#include "devices/dm_Enroll.h"
#include "members/DM_Member.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace tst_CardPasswordWindows_unit {

using namespace AccountTest;

namespace {

// Inserts a member and then a card that points at it, and returns the card's id. The password and
// the safe key both go through CardSecretStoredForm, so a test passes plain text and the row holds
// only the stored form. Status 0 makes a card the windows accept, while changeWindow uses 1 for
// one they refuse. Each call adds its own member row, so two cards made in one test do not share a
// holder.
int newCard(const QString& cardNo, const QString& password, int status = 0,
            const QString& safeKey = QString())
{
    const int member = insert("insert into Member_Info (vhrCode, vhrName, vhrMobilePhone, vhrCardID)"
                              " values ('M1', '张三', '13900001111', '110101199001011234')");
    return insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intStatus, vhrPassWord,"
                  " vhrSafeKey) values (1, ?, ?, ?, ?, ?)",
                  {cardNo, member, status, TDM_Member::CardSecretStoredForm(password),
                   TDM_Member::CardSecretStoredForm(safeKey)});
}

// The name has to be the objectName of a widget somewhere below w, and T its class. findChild
// gives null otherwise, and the helpers below dereference the result at once, so renaming a widget
// in a window means renaming it here too.
template <class T> T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}

// Setting the text from code bypasses a line edit's validator, so a test can enter what a user
// could not type. Where the typing itself matters, the tests send key events instead.
void setText(QWidget* w, const char* name, const QString& text)
{
    child<QLineEdit>(w, name)->setText(text);
}

// The button's handler runs before click() returns, including any modal dialog it opens. A
// whenModal watcher therefore has to be set up before the click. A disabled button ignores the
// call.
void click(QWidget* w, const char* name)
{
    child<QPushButton>(w, name)->click();
}

} // namespace

// Every test function runs between its own init() and cleanup(), so each starts with new modules
// and an empty message list. Cards and rights made by one test or data row are not seen by the
// next.
class tst_CardPasswordWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void promptUsers_data();
    void promptUsers();
    void promptWrongPasswordAndFingerprint();
    void changeWindow();
    void protectionCodeAndForgottenPassword();
    void resetWindow();

private:
    TestHome* m_home = nullptr;
    // Collects the messages shown by the windows. Tests compare the whole list, so an extra or
    // missing message fails too, and they clear it between steps to look at one step alone.
    ScriptedMessenger* m_msg = nullptr;
};

void tst_CardPasswordWindows::init()
{
    // The order matters: dm_DAO is bound to the connection owned by DMSys, so DMSys is created
    // first, and the settings are loaded only once that connection is in place.
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Member = new TDM_Member;
    DM_Member->LoadSettings();
    DM_Model_SysUser = new TDM_Model_SysUser;
    dm_Enroll = new Tdm_Enroll;
}

void tst_CardPasswordWindows::cleanup()
{
    // Takes the modules down in the reverse order of init(), so dm_DAO is gone before the DMSys
    // whose connection it was given.
    delete dm_Enroll;
    dm_Enroll = nullptr;
    delete DM_Model_SysUser;
    delete DM_Member;
    delete dm_DAO;
    delete DMSys;
    delete m_msg;
    delete m_home;
    m_home = nullptr;
}

// "choose" is the list index to select, with -1 leaving the prompt's own selection. "checked" is
// the user id that must reach the checker. With no holder of the right, the list falls back to the
// single entry 管理员, which is checked as id 11.
void tst_CardPasswordWindows::promptUsers_data()
{
    QTest::addColumn<bool>("holders");
    QTest::addColumn<int>("choose");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("checked");
    QTest::newRow("nobody holds the right") << false << -1 << QStringList{"管理员"} << "11";
    QTest::newRow("first holder") << true << 0 << QStringList{"王五", "赵六"} << "21";
    QTest::newRow("another holder") << true << 1 << QStringList{"王五", "赵六"} << "22";
}

void tst_CardPasswordWindows::promptUsers()
{
    QFETCH(bool, holders);
    QFETCH(int, choose);
    QFETCH(QStringList, listed);
    QFETCH(QString, checked);
    exec("insert into BasicData_Purview (intID, vhrName) values (900, '作废前台收银单据')");
    exec("insert into BasicData_SysUser (intID, vhrName) values (21, '王五'), (22, '赵六'), (23, '停用')");
    // User 23 is given the right along with 21 and 22 but is stopped, so the expected lists name
    // only the other two.
    exec("update BasicData_SysUser set bitIsStoped = 1 where intID = 23");
    if (holders)
        exec("insert into BasicData_UserPurview (intPurviewID, intUserID) values (900, 21), (900, 22), (900, "
             "23)");
    QStringList asked;
    // The watcher is set up first because AskPassword returns only when its prompt is closed. A
    // failing QCOMPARE in the lambda leaves just the lambda, so the checks after it, and the
    // Return key that confirms the prompt, are then skipped.
    const auto watch = whenModal<TfrmInputPSW>([&](TfrmInputPSW* p) {
        auto* users = child<QComboBox>(p, "C_CheckPSWID");
        QStringList names;
        for (int i = 0; i < users->count(); ++i)
            names << users->itemText(i);
        QCOMPARE(names, listed);
        if (choose >= 0)
            users->setCurrentIndex(choose);
        QCOMPARE(p->windowTitle(), QStringLiteral("请输入 管理员密码"));
        QVERIFY(child<QPushButton>(p, "btn_EditPSW")->isHidden());
        QCOMPARE(child<QLabel>(p, "RzStatusPane1")->text(), QStringLiteral("作废前台收银单据"));
        setText(p, "DBEh_Input", "pw");
        QTest::keyClick(child<QLineEdit>(p, "DBEh_Input"), Qt::Key_Return);
    });
    // Records each call as "id:password". Comparing the list afterwards shows that the checker ran
    // exactly once and for the selected user: choosing index 1 must give "22:pw", not "21:pw".
    const auto checker = [&](int id, const QString& password) {
        asked << QStringLiteral("%1:%2").arg(id).arg(password);
        return true;
    };
    QVERIFY(TfrmInputPSW::AskPassword(1, 0, checker, 0, "管理员密码", "作废前台收银单据"));
    QCOMPARE(asked, QStringList{checked + ":pw"});
}

void tst_CardPasswordWindows::promptWrongPasswordAndFingerprint()
{
    const int card = newCard("C1", "1234");
    // A wrong card password, then the holder's finger.
    QString afterWrong;
    QString afterFailedFinger;
    const auto watch = whenModal<TfrmInputPSW>([&](TfrmInputPSW* p) {
        QVERIFY(child<QWidget>(p, "pnl_Select")->isHidden());
        QVERIFY(!child<QPushButton>(p, "btn_EditPSW")->isHidden());
        setText(p, "DBEh_Input", "9999");
        // A refused password keeps the prompt open and empties the box, which is why the text is
        // read right after the click.
        click(p, "btnOK");
        afterWrong = child<QLineEdit>(p, "DBEh_Input")->text();
        // Calling the callback directly stands in for a result from the fingerprint reader. False
        // only changes the label and leaves the prompt visible; true accepts it, although no
        // correct password was ever entered.
        dm_Enroll->OnVerifyResult(false);
        afterFailedFinger = child<QLabel>(p, "lblMsg")->text();
        QVERIFY(p->isVisible());
        dm_Enroll->OnVerifyResult(true);
    });
    bool before = false;
    // Installed before the prompt opens. The prompt replaces this callback while it is up and must
    // put it back on closing, which the call after AskPassword relies on.
    dm_Enroll->OnVerifyResult = [&](bool) { before = true; };
    const auto checker = [](int id, const QString& p) { return DM_Member->VerifyCardPassword(id, p); };
    QVERIFY(TfrmInputPSW::AskPassword(3, 5, checker, card, "会员卡密码", QString()));
    QCOMPARE(m_msg->messages, QStringList{"密码错误!"});
    QCOMPARE(afterWrong, QString());
    QCOMPARE(afterFailedFinger, QStringLiteral("指纹验证失败,请重试..."));
    // The previous receiver has the results again.
    dm_Enroll->OnVerifyResult(true);
    QVERIFY(before);

    // Without a checker no password is accepted.
    m_msg->clear();
    // "1234" is the card's real password, so the refusal comes from the empty checker and not from
    // a wrong entry. Cancelling then makes AskPassword return false.
    const auto cancel = whenModal<TfrmInputPSW>([](TfrmInputPSW* p) {
        setText(p, "DBEh_Input", "1234");
        click(p, "btnOK");
        click(p, "btnCancel");
    });
    QVERIFY(!TfrmInputPSW::AskPassword(3, 0, {}, card, "会员卡密码", QString()));
    QCOMPARE(m_msg->messages, QStringList{"密码错误!"});
}

void tst_CardPasswordWindows::changeWindow()
{
    const int card = newCard("C1", "1234");
    // S1 has the right password but status 1, so the refusal below is due to the status alone. The
    // lookup and the OK button each word it differently, which tells the two messages apart.
    newCard("S1", "1234", 1);
    TfrmMemberCardPSW w;
    w.show();
    setText(&w, "DBEh_OldCardNO", "S1");
    setText(&w, "DBEh_OldPsw", "1234");
    QVERIFY(!w.FindCard());
    setText(&w, "DBEh_NewPSW", "5678");
    setText(&w, "DBEh_NewRePSW", "5678");
    click(&w, "BtnOK");
    QCOMPARE(m_msg->messages, (QStringList{"会员卡号不正确", "会员卡卡号不正确！"}));

    m_msg->clear();
    setText(&w, "DBEh_OldCardNO", "C1");
    // Only the number and the new passwords are replaced. The old password box still holds "1234"
    // from the S1 attempt, and the lookup by Enter further down depends on it. Three spaces count
    // as an empty password.
    setText(&w, "DBEh_NewPSW", "   ");
    setText(&w, "DBEh_NewRePSW", "   ");
    click(&w, "BtnOK");
    setText(&w, "DBEh_NewPSW", "5678");
    setText(&w, "DBEh_NewRePSW", "5679");
    click(&w, "BtnOK");
    QCOMPARE(m_msg->messages, (QStringList{"新密码不能为空！", "新密码两次输入不一样！"}));

    m_msg->clear();
    // Enter in a password edit looks the card up.
    QTest::keyClick(child<QLineEdit>(&w, "DBEh_OldPsw"), Qt::Key_Return);
    QVERIFY(w.CardOpen());
    QCOMPARE(child<QComboBox>(&w, "DBCBXEh_Status")->currentText(), QStringLiteral("启用"));
    // DBEh_NewPSW still holds "5678" from the refused attempt, so correcting the repeat is enough
    // to make the two match.
    setText(&w, "DBEh_NewRePSW", "5678");
    click(&w, "BtnOK");
    QCOMPARE(m_msg->messages, QStringList{"会员卡密码修改成功！"});
    // A successful change closes the card and empties the number, so the next change has to begin
    // with a new lookup.
    QVERIFY(!w.CardOpen());
    QCOMPARE(child<QLineEdit>(&w, "DBEh_OldCardNO")->text(), QString());
    QVERIFY(DM_Member->VerifyCardPassword(card, "5678"));
    QVERIFY(!DM_Member->VerifyCardPassword(card, "1234"));
}

void tst_CardPasswordWindows::protectionCodeAndForgottenPassword()
{
    const int card = newCard("C1", "1234");

    // The code twice: entries that differ are refused.
    {
        // The dialog is never executed here. Its result starts as Rejected, so the check below
        // shows that the click did not accept it.
        TfrmMemberCardPSWSafe d;
        setText(&d, "DBEh_Key", "abc");
        setText(&d, "DBEh_ReKey", "abd");
        click(&d, "btn_OK");
        QCOMPARE(m_msg->messages, QStringList{"两次输入的识别码不一致，请重新输入!"});
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    m_msg->clear();
    TfrmMemberCardPSW w;
    w.show();
    // No card has been looked up yet, so this must give a message and open no dialog; no watcher
    // is set up for one. That message is the only one expected at the end of this part, so storing
    // the code adds none.
    click(&w, "btn_PSWSafe");
    setText(&w, "DBEh_OldCardNO", "C1");
    setText(&w, "DBEh_OldPsw", "1234");
    QVERIFY(w.FindCard());
    {
        const auto safe = whenModal<TfrmMemberCardPSWSafe>([](TfrmMemberCardPSWSafe* d) {
            setText(d, "DBEh_Key", "my code");
            setText(d, "DBEh_ReKey", "my code");
            click(d, "btn_OK");
        });
        click(&w, "btn_PSWSafe");
    }
    QVERIFY(!child<QPushButton>(&w, "btn_PSWSafe")->isEnabled());
    QCOMPARE(child<QPushButton>(&w, "btn_PSWSafe")->text(), QStringLiteral("已设置会员卡密码保护"));
    QCOMPARE(m_msg->messages, QStringList{"没有找到会员卡信息，请先[查找]出会员卡信息！"});

    // Forgotten: a wrong code, then the right one and a new password.
    m_msg->clear();
    w.ClearInput();
    setText(&w, "DBEh_OldCardNO", "C1");
    // Each click opens a new dialog, so each pass sets up its own watcher. The wrong code leaves
    // the window ready for another try.
    for (const char* code : {"wrong", "my code"}) {
        const auto ask = whenModal<TfrmInputMemberCardSafe>([code](TfrmInputMemberCardSafe* d) {
            setText(d, "DBEh_Input", QString::fromUtf8(code));
            click(d, "btnOK");
        });
        click(&w, "btn_ForgetPSW");
    }
    QCOMPARE(m_msg->messages, (QStringList{"识别码错误，请重试！", "识别码正确，请修改会员卡密码！"}));
    // The old password is never put into the box.
    QCOMPARE(child<QLineEdit>(&w, "DBEh_OldPsw")->text(), QString());
    // Once the code is accepted it takes the place of the old password: the box is locked and
    // empty, and the OK click below must still succeed.
    QVERIFY(!child<QLineEdit>(&w, "DBEh_OldPsw")->isEnabled());
    setText(&w, "DBEh_NewPSW", "8642");
    setText(&w, "DBEh_NewRePSW", "8642");
    click(&w, "BtnOK");
    QCOMPARE(m_msg->messages.last(), QStringLiteral("会员卡密码修改成功！"));
    QVERIFY(DM_Member->VerifyCardPassword(card, "8642"));
    QVERIFY(!DM_Member->VerifyCardPassword(card, "1234"));
    const QString columns =
        scalar("select vhrPassWord || '|' || vhrSafeKey from Member_CardInfo where intID=?", {card})
            .toString();
    QVERIFY(!columns.contains("8642"));
    QVERIFY(!columns.contains("my code"));
}

void tst_CardPasswordWindows::resetWindow()
{
    const int card = newCard("C1", "1234");
    // The braces matter: with QString() this line would declare a function named w instead of a
    // window.
    TfrmMemberCardPSWReSet w(QString{});
    w.show();
    QCOMPARE(w.height(), 210);
    setText(&w, "C_CardNO", "C1");
    // This phone is not the member's, but the ID number below is, and one match is enough to pass.
    setText(&w, "C_MobilePhone", "13900002222");
    setText(&w, "C_SFNO", "110101199001011234");
    click(&w, "btn_Check");
    QCOMPARE(m_msg->messages, QStringList{"验证成功，请设置新密码!"});
    QVERIFY(w.NewPasswordStage());
    QCOMPARE(w.height(), 330);
    QCOMPARE(w.VerifiedCardID(), card);

    // Letters cannot be typed; 5 or 7 digits are refused.
    auto* psw = child<QLineEdit>(&w, "C_PSW");
    // Real key events go through the edit's input filter: "12ab345" loses a and b and leaves the
    // five digits "12345".
    psw->setFocus();
    QTest::keyClicks(psw, "12ab345");
    QCOMPARE(psw->text(), QStringLiteral("12345"));
    m_msg->clear();
    // Both entries are equal in each try, so the refusals come from the length and not from a
    // mismatch: five digits first, then seven.
    setText(&w, "C_PSWRe", "12345");
    click(&w, "btn_OK");
    setText(&w, "C_PSW", "1234567");
    setText(&w, "C_PSWRe", "1234567");
    click(&w, "btn_OK");
    QCOMPARE(m_msg->messages, QStringList(2, QStringLiteral("请输入6位数字的新密码!")));
    setText(&w, "C_PSW", "123456");
    setText(&w, "C_PSWRe", "123456");
    click(&w, "btn_OK");
    QCOMPARE(m_msg->messages.last(), QStringLiteral("恭喜你!新密码设置成功了!"));
    QVERIFY(DM_Member->VerifyCardPassword(card, "123456"));

    // A new check starts over; a failed one stays in the first stage.
    m_msg->clear();
    // The phone still in the window is the wrong one, so emptying the ID number leaves nothing
    // that matches. The failure also takes the window back out of the new-password stage it had
    // reached.
    setText(&w, "C_SFNO", "");
    click(&w, "btn_Check");
    QCOMPARE(m_msg->messages, QStringList{"验证失败"});
    QVERIFY(!w.NewPasswordStage());

    // A number given by the caller cannot be changed.
    TfrmMemberCardPSWReSet preset(QStringLiteral("C1"));
    QVERIFY(!child<QLineEdit>(&preset, "C_CardNO")->isEnabled());
    QCOMPARE(child<QLineEdit>(&preset, "C_CardNO")->text(), QStringLiteral("C1"));
}

KORVANE_TEST_MAIN(tst_CardPasswordWindows)

} // namespace tst_CardPasswordWindows_unit
#include "tst_CardPasswordWindows.moc"
