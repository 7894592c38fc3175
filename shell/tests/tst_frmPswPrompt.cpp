// The password question: the checks of the answer, and the new password
// that the right answer allows, which then logs in.
#include "core/DMSys.h"
#include "core/PasswordHash.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/WhenModal.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/frmPswPrompt.h"
#include "shell/ui/loginfrm.h"

#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

namespace tst_frmPswPrompt_unit {

namespace {

using TestSql::exec;

// Reads one column of a user's row straight from the database, so a test sees what was really
// written. The column name is pasted into the SQL because a placeholder can bind only values; pass
// fixed names here. A failed query and a missing row both give an empty string.
QString storedText(const QString& column, int id)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QString("SELECT %1 FROM BasicData_SysUser WHERE intID = ?").arg(column));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString();
}

QPushButton* pushButton(QWidget* w, const char* name)
{
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

// Tests the password question both alone and as opened from the login window. Each test gets a
// fresh home, a fresh DMSys and three users from init(); the messages land in m_msg, where they
// are compared as a whole list, so an extra or missing message also fails. What was stored is
// checked through storedText() rather than through the window.
class tst_frmPswPrompt : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answer_data();
    void answer();
    void newPasswordThenLogsIn();
    void mismatchedNewPassword();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_msg;
    // Counts the calls of the TerminateApplication hook; the login test expects none, even after
    // one wrong password.
    int m_terminations = 0;
};

// The order matters: the home comes first because the settings path points into it, and the users
// are added last, once DMSys exists.
void tst_frmPswPrompt::init()
{
    m_home = std::make_unique<TestHome>();
    // Sends user-scope INI settings into the test home, so they don't mix with those of the
    // account running the tests.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home->path());
    DMSys = new TDMSys;
    m_terminations = 0;
    DMSys->TerminateApplication = [this] { ++m_terminations; };
    m_msg = std::make_unique<ScriptedMessenger>();
    // User 12 has an answer made of digits, 13 has no question at all, and 14 has an answer with
    // letters, needed for the letter-case rows.
    TestSql::addUser(12, "收银员", "Abc1", 0, "我的生日？", "0315");
    TestSql::addUser(13, "学徒", "Abc1", 0, "", "");
    TestSql::addUser(14, "店长", "Abc1", 0, "宠物的名字？", "Lucky");
}

// Takes things down in the reverse order of init(). DMSys goes before the home it was created in,
// and the global is nulled so that it doesn't dangle between tests.
void tst_frmPswPrompt::cleanup()
{
    m_msg.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
}

// Each row gives the user, the typed answer, the exact messages expected and whether the answer
// opens the new password fields. An accepted answer expects an empty message list.
void tst_frmPswPrompt::answer_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("accepted");

    const QString wrong = "您的回答不正确，请重新输入后再试！";
    QTest::newRow("no question set") << 13 << "x" << QStringList{"你没有设置密码提问"} << false;
    QTest::newRow("empty answer") << 12 << "" << QStringList{"请输入答案"} << false;
    // Blanks alone count as no answer and get the same message as an empty field.
    QTest::newRow("blank answer") << 12 << "   " << QStringList{"请输入答案"} << false;
    QTest::newRow("wrong answer") << 12 << "0316" << QStringList{wrong} << false;
    // Blanks are not trimmed off before comparing: "0315 " is refused although "0315" is right.
    QTest::newRow("answer with a trailing blank") << 12 << "0315 " << QStringList{wrong} << false;
    QTest::newRow("letter case differs") << 14 << "lucky" << QStringList{wrong} << false;
    QTest::newRow("right answer") << 12 << "0315" << QStringList{} << true;
    QTest::newRow("right answer with letters") << 14 << "Lucky" << QStringList{} << true;
}

void tst_frmPswPrompt::answer()
{
    QFETCH(int, user);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(bool, accepted);

    TfrmPswPrompt prompt(user, DMSys->GetUserQuestion(user));
    // Put in before showing, so that the empty field checked below proves a clearing and not just
    // a field nobody had filled.
    prompt.AnswerField()->setText("left over");
    prompt.show();
    QCOMPARE(prompt.windowTitle(), QString("密码提示"));
    QVERIFY(prompt.AnswerField()->text().isEmpty()); // cleared when shown
    QCOMPARE(prompt.QuestionField()->text(), DMSys->GetUserQuestion(user));
    QVERIFY(prompt.QuestionField()->isReadOnly());
    QVERIFY(!prompt.PasswordField()->isEnabled());
    QVERIFY(!prompt.ConfirmField()->isVisible());
    QCOMPARE(pushButton(&prompt, "btnGet")->text(), QString("取回密码(&G)"));
    QCOMPARE(pushButton(&prompt, "btnCancel")->text(), QString("取消(&C)"));

    prompt.AnswerField()->setText(typed);
    QTest::mouseClick(pushButton(&prompt, "btnGet"), Qt::LeftButton);
    QCOMPARE(m_msg->messages, messages);
    QCOMPARE(prompt.IsAnswerAccepted(), accepted);
    // The stored password is never shown; the right answer opens the fields
    // for a new one.
    QVERIFY(prompt.PasswordField()->text().isEmpty());
    QCOMPARE(prompt.PasswordField()->isEnabled(), accepted);
    QCOMPARE(prompt.ConfirmField()->isVisible(), accepted);
    QCOMPARE(pushButton(&prompt, "btnOK")->isVisible(), accepted);
    QVERIFY(prompt.isVisible());

    // Cancel closes with Rejected even in the rows where the answer was accepted, since accepting
    // an answer alone sets no new password.
    QTest::mouseClick(pushButton(&prompt, "btnCancel"), Qt::LeftButton);
    QVERIFY(!prompt.isVisible());
    QCOMPARE(prompt.result(), int(QDialog::Rejected));
}

// Runs two modal windows, one inside the other. The login callback arms the prompt callback, then
// clicks the label that opens the prompt; that click returns once the prompt has closed, and the
// login goes on with the old and then the new password.
void tst_frmPswPrompt::newPasswordThenLogsIn()
{
    const QString oldHash = storedText("vhrPassword", 12);
    bool prompted = false;
    std::unique_ptr<QTimer> promptTimer;
    auto loginTimer = whenModal<Tloginfrm>([&](Tloginfrm* frm) {
        // Armed before the label is clicked, because the prompt blocks the rest of this callback
        // while it is open. The timer is kept in the outer variable so that it stays alive until
        // then.
        promptTimer = whenModal<TfrmPswPrompt>([&](TfrmPswPrompt* prompt) {
            prompted = true;
            prompt->AnswerField()->setText("0315");
            QTest::mouseClick(pushButton(prompt, "btnGet"), Qt::LeftButton);
            prompt->PasswordField()->setText("Neu9Pw");
            prompt->ConfirmField()->setText("Neu9Pw");
            QTest::mouseClick(pushButton(prompt, "btnOK"), Qt::LeftButton);
        });
        frm->UserList()->setEditText("收银员");
        QTest::mouseClick(frm->findChild<TClickLabel*>("lblPrompt"), Qt::LeftButton);
        // The old password no longer logs in; the new one does.
        frm->PasswordField()->setText("Abc1");
        QTest::keyClick(frm->PasswordField(), Qt::Key_Return);
        frm->PasswordField()->setText("Neu9Pw");
        QTest::keyClick(frm->PasswordField(), Qt::Key_Return);
    });
    QVERIFY(ShowLoginDialog());
    QVERIFY(prompted);
    // The order shows the sequence: the new password is stored first, then the old one is refused.
    // The successful login adds no message.
    QCOMPARE(m_msg->messages, (QStringList{"新密码已设置，请用新密码登陆！", "密码错误,请重新输入..."}));
    QCOMPARE(DMSys->CurrentUser().UserID, QString("12"));
    QCOMPARE(m_terminations, 0);

    // The row holds the new password's hash, never the password itself.
    const QString stored = storedText("vhrPassword", 12);
    QVERIFY(stored != oldHash);
    QVERIFY(stored.startsWith("$argon2id$"));
    QVERIFY(!stored.contains("Neu9Pw"));
    // The encoded hash carries its own salt, so the password is checked with Verify and not by
    // comparing it with a newly made hash.
    QVERIFY(TPasswordHash::Verify(stored, "Neu9Pw"));
    const QString answer = storedText("vhrPrompt", 12);
    QVERIFY(answer.startsWith("$argon2id$"));
    QVERIFY(!answer.contains("0315"));
}

// Covers the three ways a new password is refused: no accepted answer yet, a differing
// confirmation, and an answer that no longer matches at the moment of storing. After each, the
// stored hash must equal the one read at the start.
void tst_frmPswPrompt::mismatchedNewPassword()
{
    const QString oldHash = storedText("vhrPassword", 12);
    TfrmPswPrompt prompt(12, DMSys->GetUserQuestion(12));
    prompt.show();
    // Nothing is saved before the right answer.
    prompt.SaveNewPassword();
    QCOMPARE(storedText("vhrPassword", 12), oldHash);

    prompt.AnswerField()->setText("0315");
    prompt.CheckAnswer();
    QVERIFY(prompt.IsAnswerAccepted());
    QVERIFY(prompt.AnswerField()->isReadOnly());
    prompt.PasswordField()->setText("Neu9Pw");
    // Differs from the password only in letter case, so the comparison has to be case-sensitive.
    prompt.ConfirmField()->setText("neu9pw");
    QTest::mouseClick(pushButton(&prompt, "btnOK"), Qt::LeftButton);
    QCOMPARE(m_msg->messages, QStringList{"密码未被确认，请确保密码和确认密码完全相符！"});
    QVERIFY(prompt.isVisible());
    QCOMPARE(storedText("vhrPassword", 12), oldHash);

    // The answer is checked again when the password is stored.
    exec("UPDATE BasicData_SysUser SET vhrPrompt = ? WHERE intID = 12", {TPasswordHash::Make("0101")});
    // Only the confirmation is typed again, so the password field must still hold its text after
    // the mismatch. Both fields now agree, which leaves the changed answer as the reason for the
    // refusal: the window accepted "0315", but the row now holds the hash of "0101".
    prompt.ConfirmField()->setText("Neu9Pw");
    // Drops the mismatch message, so the next comparison sees only what the second click reports.
    m_msg->clear();
    QTest::mouseClick(pushButton(&prompt, "btnOK"), Qt::LeftButton);
    QCOMPARE(m_msg->messages, QStringList{"您的回答不正确，请重新输入后再试！"});
    QCOMPARE(storedText("vhrPassword", 12), oldHash);
}

KORVANE_TEST_MAIN(tst_frmPswPrompt)

} // namespace tst_frmPswPrompt_unit
#include "tst_frmPswPrompt.moc"
