// The online protection password: the client-access calls with their keyed
// proofs and failure prefixes, and the dialog that checks, changes and
// sends the password.
#include "core/DMSys.h"
#include "core/IniFile.h"
#include "core/dm_Common.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/vx_StrTools.h"
#include "online/SoapClient.h"
#include "online/dm_OnlineBuy.h"
#include "online/ui/fm_OnlineProtectPwdCheckChange.h"

#include "core/testsupport/TestRegistry.h"
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QtTest>

namespace tst_OnlineProtect_unit {

namespace {

using Request = FakeSoapServer::Request;
using Response = FakeSoapServer::Response;

// Runs the online-buy module and its password dialog against a SOAP server living in the test
// itself, whose handler imitates the service and keeps password, phone and e-mail as changeable
// state. For each test init() builds that service, then a home whose configuration points at its
// address, then scripted message boxes and the global modules; cleanup() takes them down in
// reverse. The tests act through dm_OnlineBuy or the dialog and then compare the recorded
// requests, the service's fields, the stored password and the messages. Failures travel as
// exceptions, which raised() turns into text so that prefix and cause are compared as one string.
const QString kShop = QStringLiteral("{5E3A0C11-7B2D-4F00-9C1A-AB12CD34EF56}");

// The client-access service with one shop whose password is known.
class FakeClientAccess
{
public:
    FakeClientAccess()
    {
        // The handler keeps a pointer to this object, so the object must not be moved or copied
        // once it is built; the fixture therefore creates it in place on the heap.
        server.setHandler([this](const Request& r) { return handle(r); });
    }

    // Works out the proof the service expects from the token it holds at this moment. With the
    // token "MiXeD-ToKeN-7" the key is "mixed-token-7"; a test that changes the token changes the
    // expected proof with it.
    QString proofOf(const QString& password) const
    {
        return Tvx_StrTools::EncodeTextWithKey(password, token.toLower());
    }

    // The order of the branches matters. The token is answered before the identity check and
    // before the override, so a scripted reply hits the operation under test and not the token
    // request that precedes it.
    Response handle(const Request& r)
    {
        const QString op = r.Operation;
        if (op == QLatin1String("GetOperateToken"))
            return Response::result(token);
        // A wrong shop or key category gets a refusal in place of a result, so the tests that
        // expect success also prove that the client sent both parameters correctly.
        if (r.param("sSerialNumber") != kShop || r.param("nUKeyCategory") != QLatin1String("4"))
            return Response::result(QStringLiteral("<Result Succeed=\"0\" Cause=\"未知的店铺\"/>"));
        // Tests for null and not for empty: null means no override, while an empty string that is
        // not null is served as an empty reply.
        if (!override.isNull())
            return Response::result(override);
        // Compares proof with proof. A client that sent the password itself, or keyed it with the
        // token in its original case, would be refused here.
        if (op == QLatin1String("CheckOnlineProtectPassword"))
            return Response::result(r.param("sProtectPassword") == proofOf(password)
                                        ? QStringLiteral("<Result Succeed=\"1\"/>")
                                        : QStringLiteral("<Result Succeed=\"0\" Cause=\"密码错误\"/>"));
        if (op == QLatin1String("UpdateOnlineProtectPassword")) {
            if (r.param("sOldPassword") != proofOf(password))
                return Response::result(QStringLiteral("<Result Succeed=\"0\" Cause=\"原密码错误\"/>"));
            // The new password is kept just as it arrived, without undoing any encoding. From here
            // on the old password is refused, which the tests use to see a second update fail.
            password = r.param("sNewPassword");
            phone = r.param("sMobilePhone");
            email = r.param("sEmail");
            return Response::result(QStringLiteral("<Result Succeed=\"1\"/>"));
        }
        // Phone and e-mail are attributes of a child element, not of Result, so a reply may
        // succeed and still carry no details; refreshProtectInfo() tries that case.
        if (op == QLatin1String("GetOnlineProtectInfo"))
            return Response::result(
                QStringLiteral("<Result Succeed=\"1\"><OnlineProtectDetails BindMobilePhone=\"%1\" "
                               "BindEmail=\"%2\"/></Result>")
                    .arg(phone, email));
        // Answers -1 and not 1. The dialog is expected to report completion for both calls, so a
        // value other than 1 has to count as success as well.
        if (op == QLatin1String("SendProtectPwdToMobilePhone") ||
            op == QLatin1String("SendProtectPwdToEmail"))
            return Response::result(QStringLiteral("<Result Succeed=\"-1\"/>"));
        return Response::fault(QStringLiteral("unknown"));
    }

    FakeSoapServer server;
    // Mixed case on purpose: with a token already in lower case, a client that forgot to lower it
    // would still pass.
    QString token = QStringLiteral("MiXeD-ToKeN-7");
    QString password = QStringLiteral("Prot#1");
    QString phone = QStringLiteral("13912345678");
    QString email = QStringLiteral("shop@example.com");
    QString override; // a reply for every identity-checked call
};

QString raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EKorvaneError& e) {
        return e.message();
    }
    return QStringLiteral("<none>");
}

// Looks the button up by its object name, through nested children too. An unknown name gives null,
// and the callers click at once, so renaming a button in the dialog means changing it here.
QPushButton* button(QWidget* w, const char* name)
{
    return w->findChild<QPushButton*>(QLatin1String(name));
}

} // namespace

class tst_OnlineProtect : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void checkProofUsesTheLowerCasedToken();
    void failuresCarryTheOperationsPrefix_data();
    void failuresCarryTheOperationsPrefix();
    void updateSendsTheOldProofAndTheRestAsTyped();
    void refreshProtectInfo();
    void dialogChecksAndKeepsThePassword();
    void dialogUpdatesThePassword();
    void dialogSendsThePassword();
    void dialogInputFilters();

private:
    // Held by pointer so that init() can make a fresh set for each test and cleanup() can choose
    // the order in which they go.
    std::unique_ptr<FakeClientAccess> m_service;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedMessenger> m_boxes;
};

void tst_OnlineProtect::init()
{
    // The call is static and needs no client object, so the cookies it clears would otherwise
    // carry over from one test into the next.
    TSoapClient::ClearCookies();
    m_service = std::make_unique<FakeClientAccess>();
    // The service has to exist already, because its URL and namespace are written into the
    // configuration that the modules work with.
    m_home = std::make_unique<TestHome>(
        TestHome::WithDatabase, QStringLiteral("[Online]\nOnlineSiteUrl=%1\nSoapNamespace=%2\n")
                                    .arg(m_service->server.url(QString()), m_service->server.nameSpace()));
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    // Must be the same identifier the fake service compares with, or the identity-checked calls
    // end in a refusal about an unknown shop.
    DMSys->SetShopIdentity(kShop);
    dm_Common = new Tdm_Common;
    dm_OnlineBuy = new Tdm_OnlineBuy;
}

// Goes backwards through init(): modules first, then the message boxes and the home, and the
// service last, so the server is still there while the objects that call it are being destroyed.
void tst_OnlineProtect::cleanup()
{
    delete dm_OnlineBuy;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
    m_service.reset();
}

void tst_OnlineProtect::checkProofUsesTheLowerCasedToken()
{
    QVERIFY(dm_OnlineBuy->CheckPassword(QStringLiteral("Prot#1")));
    // The whole list is compared, so one check means one token request followed by one password
    // request and nothing else.
    QCOMPARE(m_service->server.operations(), QStringList({"GetOperateToken", "CheckOnlineProtectPassword"}));
    // A reference into the server's request list. It is used only up to the next call, since a
    // further request may make the list move its elements.
    const Request& check = m_service->server.requests.last();
    QCOMPARE(check.param("sProtectPassword"),
             Tvx_StrTools::EncodeTextWithKey(QStringLiteral("Prot#1"), QStringLiteral("mixed-token-7")));
    QCOMPARE(check.param("sSerialNumber"), kShop);
    QCOMPARE(check.param("nUKeyCategory"), QStringLiteral("4"));
    // Searches the raw body and not one parameter, so the plain password may not slip out in some
    // other field either.
    QVERIFY(!check.Body.contains("Prot#1"));

    // A fresh token for every check.
    m_service->token = QStringLiteral("OTHER");
    QVERIFY(dm_OnlineBuy->CheckPassword(QStringLiteral("Prot#1")));
    QCOMPARE(m_service->server.count("GetOperateToken"), 2);

    // Differs from the right password only in the case of its first letter, which shows that case
    // counts. The service's Cause follows the operation's prefix in the message.
    QCOMPARE(raised([] { dm_OnlineBuy->CheckPassword(QStringLiteral("prot#1")); }),
             QStringLiteral("检验在线保护密码失败：密码错误"));
}

void tst_OnlineProtect::failuresCarryTheOperationsPrefix_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("cause");
    QTest::newRow("refused") << "<Result Succeed=\"0\" Cause=\"服务暂停\"/>"
                             << "服务暂停";
    // Succeed has to be a whole number: the word "True" is not read as yes, and the message quotes
    // the text that could not be converted.
    QTest::newRow("Succeed not a number") << "<Result Succeed=\"True\"/>"
                                          << "'True' 不是有效的整数";
    // A missing attribute is read as empty text and takes the same path as a bad number, hence the
    // empty quotes in the message.
    QTest::newRow("Succeed missing") << "<Result/>"
                                     << "'' 不是有效的整数";
    // Text that cannot be parsed as XML has no Cause to show, so a general message stands in for
    // it; the empty reply ends the same way.
    QTest::newRow("not xml") << "Succeed=1"
                             << "服务端的回复无法识别";
    QTest::newRow("empty") << ""
                           << "服务端的回复无法识别";
}

void tst_OnlineProtect::failuresCarryTheOperationsPrefix()
{
    QFETCH(QString, reply);
    QFETCH(QString, cause);
    m_service->override = reply;
    // One scripted reply serves four operations; only the prefix may differ. For the "refused" row
    // the check must give "检验在线保护密码失败：" followed by "服务暂停".
    QCOMPARE(raised([] { dm_OnlineBuy->CheckPassword(QStringLiteral("Prot#1")); }),
             QStringLiteral("检验在线保护密码失败：") + cause);
    QCOMPARE(raised([] { dm_OnlineBuy->UpdatePassword("Prot#1", "n", "1", "e"); }),
             QStringLiteral("更新在线保护信息失败：") + cause);
    QCOMPARE(raised([] { dm_OnlineBuy->SendPasswordToMobilePhone(); }),
             QStringLiteral("发送在线保护密码到绑定手机失败：") + cause);
    QCOMPARE(raised([] { dm_OnlineBuy->SendPasswordToEmail(); }),
             QStringLiteral("发送在线保护密码到绑定邮箱失败：") + cause);

    // A transport failure too.
    m_service->server.setHandler([](const Request&) { return Response::drop(); });
    // Compares only the beginning, because what follows the last colon describes the network error
    // and is left open here.
    QVERIFY(raised([] {
                dm_OnlineBuy->SendPasswordToEmail();
            }).startsWith(QStringLiteral("发送在线保护密码到绑定邮箱失败：无法访问服务端：")));
}

void tst_OnlineProtect::updateSendsTheOldProofAndTheRestAsTyped()
{
    dm_OnlineBuy->UpdatePassword(QStringLiteral("Prot#1"), QStringLiteral("New#2"),
                                 QStringLiteral("13800000000"), QStringLiteral("new@example.com"));
    const Request& update = m_service->server.requests.last();
    // Fixes the order of the parameters as well as their names, as paramNames() is compared with
    // an ordered list.
    QCOMPARE(update.paramNames(), QStringList({"sSerialNumber", "nUKeyCategory", "sOldPassword",
                                               "sNewPassword", "sMobilePhone", "sEmail"}));
    // Only the old password is turned into a proof. The next checks find the new password and the
    // phone in the service exactly as they were passed in.
    QCOMPARE(update.param("sOldPassword"), m_service->proofOf(QStringLiteral("Prot#1")));
    QCOMPARE(m_service->password, QStringLiteral("New#2"));
    QCOMPARE(m_service->phone, QStringLiteral("13800000000"));
    // The same old password that worked a moment ago is now wrong, because the first update made
    // "New#2" the service's password.
    QCOMPARE(raised([] { dm_OnlineBuy->UpdatePassword("Prot#1", "x", "", ""); }),
             QStringLiteral("更新在线保护信息失败：原密码错误"));
}

void tst_OnlineProtect::refreshProtectInfo()
{
    int changes = 0;
    // The callback refers to a local counter, so it may only be called while this function is
    // running.
    dm_OnlineBuy->OnProtectInfoChanged = [&] { ++changes; };
    dm_OnlineBuy->RefreshProtectInfo();
    QCOMPARE(dm_OnlineBuy->GetBindMobilePhone(), QStringLiteral("13912345678"));
    QCOMPARE(dm_OnlineBuy->GetBindEmail(), QStringLiteral("shop@example.com"));
    QCOMPARE(changes, 1);

    // Failures change nothing and say nothing.
    for (const QString& reply :
         {QStringLiteral("<Result Succeed=\"0\" Cause=\"x\"/>"), QStringLiteral("<R")}) {
        // One reply is a proper refusal and the other is broken XML. After both, the values from
        // the first refresh must remain and the counter must stay at 1.
        m_service->override = reply;
        dm_OnlineBuy->RefreshProtectInfo();
        QCOMPARE(dm_OnlineBuy->GetBindMobilePhone(), QStringLiteral("13912345678"));
        QCOMPARE(changes, 1);
    }
    // Without the details both are cleared.
    m_service->override = QStringLiteral("<Result Succeed=\"1\"/>");
    dm_OnlineBuy->RefreshProtectInfo();
    QCOMPARE(dm_OnlineBuy->GetBindMobilePhone(), QString());
    QCOMPARE(dm_OnlineBuy->GetBindEmail(), QString());
    // Clearing counts as a change: one call for the first refresh, none for the two failures, one
    // for the reply without details.
    QCOMPARE(changes, 2);
    QCOMPARE(m_boxes->count(), 0);
}

void tst_OnlineProtect::dialogChecksAndKeepsThePassword()
{
    // Stored before the dialog opens, so that the empty password box below proves something, and
    // so that a failed check has an old value it must leave alone.
    dm_Common->SaveOnlineProtectPassword(QStringLiteral("Stored#0"));
    // Created with new so that the test can destroy it halfway and look at what it leaves behind
    // in the module.
    auto* dialog = new Tfm_OnlineProtectPwdCheckChange;
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("在线保护密码的验证和修改"));
    // The stored password is not shown.
    QCOMPARE(dialog->CurrentPasswordBox()->text(), QString());
    QCOMPARE(dialog->CurrentPasswordBox()->echoMode(), QLineEdit::Password);
    // The bound phone and e-mail arrive shortly after opening.
    QTRY_COMPARE(dialog->MobilePhoneBox()->text(), QStringLiteral("13912345678"));
    QCOMPARE(dialog->EmailBox()->text(), QStringLiteral("shop@example.com"));
    // A picture is saved only when the environment variable names a folder; ordinary runs skip
    // this.
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty())
        dialog->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/protect.png"));

    // A wrong password: the message, nothing stored.
    dialog->CurrentPasswordBox()->setText(QStringLiteral("nope"));
    button(dialog, "btnCheck")->click();
    QCOMPARE(m_boxes->messages, QStringList{"检验在线保护密码失败：密码错误"});
    QCOMPARE(dm_Common->GetOnlineProtectPassword(), QStringLiteral("Stored#0"));

    // The right one is kept, scrambled in config.ini.
    m_boxes->clear();
    dialog->CurrentPasswordBox()->setText(QStringLiteral("Prot#1"));
    button(dialog, "btnCheck")->click();
    QCOMPARE(m_boxes->messages, QStringList{"在线保护密码正确"});
    QCOMPARE(dm_Common->GetOnlineProtectPassword(), QStringLiteral("Prot#1"));
    // A missing key becomes an empty string, which the next check reports; without that check the
    // search for "Prot" would pass on nothing at all.
    const QString stored = IniFile(m_home->configPath()).value("SMS", "OnlineProtectPwd").value_or(QString());
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(QStringLiteral("Prot")));
    // Called without the dm_Common object, this has to turn the scrambled entry back into the
    // password as typed.
    QCOMPARE(Tdm_Common::ReadOnlineProtectPassword(), QStringLiteral("Prot#1"));

    // Closing unhooks the dialog from the module.
    QVERIFY(dm_OnlineBuy->OnProtectInfoChanged);
    delete dialog;
    QVERIFY(!dm_OnlineBuy->OnProtectInfoChanged);
    // The service still answers with details, but the callback is now empty, so the refresh has to
    // cope without a listener and must not reach the deleted dialog.
    dm_OnlineBuy->RefreshProtectInfo();
}

void tst_OnlineProtect::dialogUpdatesThePassword()
{
    Tfm_OnlineProtectPwdCheckChange dialog;
    dialog.CurrentPasswordBox()->setText(QStringLiteral("Prot#1"));
    dialog.NewPasswordBox()->setText(QStringLiteral("New#2"));
    dialog.AgainBox()->setText(QStringLiteral("New#3"));
    // The two new passwords differ, so the method must stop at the message, before the question is
    // asked; that is why no answer is scripted.
    dialog.UpdatePassword();
    QCOMPARE(m_boxes->messages, QStringList{"两次输入的密码不一样"});
    QVERIFY(m_boxes->questions.isEmpty());

    // Asked first; No sends nothing.
    m_boxes->clear();
    dialog.AgainBox()->setText(QStringLiteral("New#2"));
    // The answer has to be queued before the call, because UpdatePassword() asks its question and
    // goes on within the same call.
    m_boxes->scriptAnswers({IMessenger::No});
    dialog.UpdatePassword();
    QCOMPARE(m_boxes->questions, QStringList{"确定更新在线保护信息 ?"});
    QCOMPARE(m_service->server.count("UpdateOnlineProtectPassword"), 0);

    m_boxes->clear();
    dialog.MobilePhoneBox()->setText(QStringLiteral("13800000000"));
    m_boxes->scriptAnswers({IMessenger::Yes});
    dialog.UpdatePassword();
    QCOMPARE(m_boxes->messages, QStringList{"更改在线保护信息成功"});
    QCOMPARE(m_service->password, QStringLiteral("New#2"));
    QCOMPARE(m_service->phone, QStringLiteral("13800000000"));
    // A successful update also replaces the locally stored password, so both sides agree on
    // "New#2", and the box for the current password is emptied.
    QCOMPARE(dm_Common->GetOnlineProtectPassword(), QStringLiteral("New#2"));
    QCOMPARE(dialog.CurrentPasswordBox()->text(), QString());

    // A refused update keeps the inputs and the stored password; equal empty
    // new passwords go to the service as they are.
    m_boxes->clear();
    dialog.CurrentPasswordBox()->setText(QStringLiteral("wrong"));
    dialog.NewPasswordBox()->clear();
    dialog.AgainBox()->clear();
    // Two empty passwords are equal, so they pass the comparison and the question does come up.
    // The refusal that follows is due to the wrong old password.
    m_boxes->scriptAnswers({IMessenger::Yes});
    dialog.UpdatePassword();
    QCOMPARE(m_boxes->messages, QStringList{"更新在线保护信息失败：原密码错误"});
    QCOMPARE(m_service->server.requests.last().param("sNewPassword"), QString());
    QCOMPARE(dialog.CurrentPasswordBox()->text(), QStringLiteral("wrong"));
    QCOMPARE(dm_Common->GetOnlineProtectPassword(), QStringLiteral("New#2"));
}

void tst_OnlineProtect::dialogSendsThePassword()
{
    Tfm_OnlineProtectPwdCheckChange dialog;
    button(&dialog, "btnSendToMobile")->click();
    button(&dialog, "btnSendToEmail")->click();
    QCOMPARE(m_boxes->messages,
             QStringList({"发送在线保护密码到绑定手机完成", "发送在线保护密码到绑定邮箱完成"}));
    // The exact list shows that sending needs neither a token nor a password check. No answer was
    // scripted either, as these buttons act without asking.
    QCOMPARE(m_service->server.operations(),
             QStringList({"SendProtectPwdToMobilePhone", "SendProtectPwdToEmail"}));
}

void tst_OnlineProtect::dialogInputFilters()
{
    Tfm_OnlineProtectPwdCheckChange dialog;
    // Typed key by key because setText() does not go through the validator. The letter and the
    // hyphen are dropped one at a time, so "13a9-0" leaves "1390".
    QTest::keyClicks(dialog.MobilePhoneBox(), QStringLiteral("13a9-0"));
    QCOMPARE(dialog.MobilePhoneBox()->text(), QStringLiteral("1390"));
    QTest::keyClicks(dialog.NewPasswordBox(), QStringLiteral("ab c~"));
    QCOMPARE(dialog.NewPasswordBox()->text(), QStringLiteral("ab c~"));
    // Only the characters with codes 20 to 127.
    for (const QString& bad : {QStringLiteral("a密"), QStringLiteral("a\t"), QStringLiteral("é")}) {
        // validate() takes the text and the position by non-const reference, so it needs variables
        // of its own and not the loop's constant.
        QString text = bad;
        int pos = 0;
        QCOMPARE(dialog.NewPasswordBox()->validator()->validate(text, pos), QValidator::Invalid);
    }
    for (QLineEdit* box : {dialog.CurrentPasswordBox(), dialog.NewPasswordBox(), dialog.AgainBox(),
                           dialog.MobilePhoneBox(), dialog.EmailBox()})
        QCOMPARE(box->maxLength(), 30);
    // Esc closes.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

KORVANE_TEST_MAIN(tst_OnlineProtect)

} // namespace tst_OnlineProtect_unit
#include "tst_OnlineProtect.moc"
