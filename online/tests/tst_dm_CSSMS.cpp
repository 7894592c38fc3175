// The SMS service client against a local SMS service: the keyed login,
// batches of a hundred on the caller's thread or a worker, the one re-login
// of a send, breaking off, account figures and daily changes.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "core/vx_StrTools.h"
#include "online/RecordTable.h"
#include "online/SoapClient.h"
#include "online/dm_CSSMS.h"
#include "online/tests/FakeSmsService.h"

#include "core/testsupport/TestRegistry.h"
#include <QStandardItemModel>
#include <QThread>
#include <QtTest>

namespace tst_dm_CSSMS_unit {

namespace {

using Request = FakeSoapServer::Request;
using Response = FakeSoapServer::Response;

using FakeSms::FakeSmsService;
using FakeSms::kShop;
using FakeSms::statusXml;

// Pads the counter to eight digits, so 7 becomes 13900000007. The numbers are distinct and in a
// fixed order, which lets a test compare a batch with a slice of the list.
QStringList numbersOf(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
    return list;
}

} // namespace

// Each test drives a real client over HTTP against the fake service. The callbacks installed in
// init() collect what the client reports, and the tests compare that with what the service
// recorded.
class tst_dm_CSSMS : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loginSendsTheKeyedProof();
    void loginFailures_data();
    void loginFailures();
    void unreachableServiceIsNamed();
    void sendsInBatchesOfAHundred_data();
    void sendsInBatchesOfAHundred();
    void callersListIsTrimmed();
    void refusedSendKeepsTheAccountFigures();
    void oneReloginPerSend();
    void loggedInServiceFailsWithoutRelogin();
    void brokenAnswersFailTheSend_data();
    void brokenAnswersFailTheSend();
    void breakingOffStopsBeforeTheNextBatch();
    void statusRefresh();
    void dayChangesAreLoaded();
    void proxyIsUsedOnlyWhenAllowed();
    void systemSenderGoesThroughTheClient();

private:
    void installWaitDialog();

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<FakeSmsService> m_sms;
    std::unique_ptr<ScriptedMessenger> m_boxes;
    // A plain pointer, because systemSenderGoesThroughTheClient() deletes the module and builds
    // new ones in the middle of the test. Whatever it points to at the end is deleted by
    // cleanup().
    Tdm_CSSMS* m_module = nullptr;
    QStringList m_messages;
    int m_statusChanges = 0;
    QStringList m_waitTexts;
    // Two entries for each wait shown: the delay, then the minimum display time.
    QList<int> m_waitArguments;
    bool m_reportedFromWorker = false;
};

// The order matters: the service has to run before the home is built, because its address and
// namespace go into the configuration file, and the stored password has to be the one the service
// expects.
void tst_dm_CSSMS::init()
{
    // Cookies are held for the whole process, not per module. A session left by an earlier test
    // would otherwise be sent along and blur the tests that start without a login.
    TSoapClient::ClearCookies();
    m_sms = std::make_unique<FakeSmsService>();
    m_home = std::make_unique<TestHome>(TestHome::WithDatabase,
                                        QStringLiteral("[Online]\nOnlineSiteUrl=%1\nSoapNamespace=%2\n")
                                            .arg(m_sms->server.url(QString()), m_sms->server.nameSpace()));
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    DMSys->SetShopIdentity(kShop);
    dm_Common = new Tdm_Common;
    dm_Common->SaveOnlineProtectPassword(m_sms->password);
    fm_DisposeWaitDlg = new Tfm_DisposeWaitDlg;
    m_module = new Tdm_CSSMS;
    dm_CSSMS = m_module;
    m_messages.clear();
    m_statusChanges = 0;
    m_waitTexts.clear();
    m_waitArguments.clear();
    m_reportedFromWorker = false;
    // Sends may run on a worker, but messages and status changes have to arrive on the module's
    // thread. Both callbacks check this on each call, so the tests using them cover it as well.
    m_module->OnMessage = [this](const QString& text) {
        QVERIFY(QThread::currentThread() == thread());
        m_messages << text;
    };
    m_module->OnAccountStatusChanged = [this](Tdm_CSSMS* m) {
        QVERIFY(QThread::currentThread() == thread());
        QCOMPARE(m, m_module);
        ++m_statusChanges;
    };
    installWaitDialog();
}

// Connects the module to the real wait dialog and records what passes through. Tests can then
// check the texts and times asked for, and break a send off through the dialog itself.
void tst_dm_CSSMS::installWaitDialog()
{
    TWaitDialogHooks& w = m_module->WaitDialog;
    w.Prepare = [] { fm_DisposeWaitDlg->PrepareWait(); };
    w.ShowWait = [this](const QString& content, QString& error, int delay, int minimum) {
        m_waitTexts << content;
        // Recorded as the module asked for it; the dialog below gets 0 in place of the minimum, so
        // the checks still see the 3 seconds without spending them.
        m_waitArguments << delay << minimum;
        // The minimum display time is not waited for here.
        return fm_DisposeWaitDlg->ShowWait(content, &error, delay, 0);
    };
    w.ReportResult = [this](bool done, const QString& error) {
        // Noted on the thread that reports. A send on the caller's thread shows no wait and leaves
        // the flag as init() set it.
        m_reportedFromWorker = QThread::currentThread() != thread();
        fm_DisposeWaitDlg->ReportResult(done, error);
    };
    w.ReportProgress = [](int first, int last, int current) {
        fm_DisposeWaitDlg->ReportProgress(first, last, current);
    };
}

// The module goes first, since its hooks use the wait dialog. The service goes last, so it is
// still there while the module is taken down.
void tst_dm_CSSMS::cleanup()
{
    delete m_module;
    m_module = nullptr;
    delete fm_DisposeWaitDlg;
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
    m_sms.reset();
}

// A login takes two calls: one fetches a token, the other sends a proof made from the serial
// number, that token and the password, encoded with the login key. The password itself does not
// travel as a parameter of its own.
void tst_dm_CSSMS::loginSendsTheKeyedProof()
{
    QVERIFY(!m_module->IsLoggedIn());
    m_module->Login();
    QVERIFY(m_module->IsLoggedIn());
    QCOMPARE(m_sms->server.operations(), QStringList({"GetOperateToken", "OperateLogin"}));
    const Request& login = m_sms->server.requests.last();
    QCOMPARE(login.param("sSerialNumber"), QStringLiteral("4;") + kShop);
    QCOMPARE(login.param("sResult"),
             Tvx_StrTools::EncodeTextWithKey(QStringLiteral("4;") + kShop + m_sms->token + m_sms->password,
                                             Tdm_CSSMS::DefaultLoginKey()));
    QCOMPARE(m_messages, QStringList({"登录到服务端...", "登录到服务端成功"}));
    // 38 is the length of a GUID text with its hyphens and braces, the same form as the key set
    // below.
    QCOMPARE(Tdm_CSSMS::DefaultLoginKey().size(), 38);

    // The key is a setting; the service must know the same.
    TDMSys::WriteIniString(m_home->configPath(), QStringLiteral("SMS"), QStringLiteral("SMSLoginKey"),
                           QStringLiteral("{00000000-1111-2222-3333-444455556666}"));
    // The changed setting is picked up at once, without a new module. The service still holds the
    // former key here, so the next login has to fail.
    QCOMPARE(Tdm_CSSMS::LoginKey(), QStringLiteral("{00000000-1111-2222-3333-444455556666}"));
    try {
        m_module->Login();
        QFAIL("accepted with a key the service does not know");
    } catch (const ESmsServiceError& e) {
        QCOMPARE(e.message(), QStringLiteral("因为某种原因登录服务端失败"));
    }
    // With the same key on both sides the login works again. That leaves the messages of three
    // logins, one of them refused, for the check below.
    m_sms->key = Tdm_CSSMS::LoginKey();
    m_module->Login();
    // No password, proof or token is ever put into a message.
    for (const QString& m : m_messages) {
        QVERIFY(!m.contains(m_sms->password));
        QVERIFY(!m.contains(m_sms->token));
    }
}

void tst_dm_CSSMS::loginFailures_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("tokenFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << "wrong" << false << "因为某种原因登录服务端失败";
    QTest::newRow("token call fails")
        << "Prot#1" << true << "访问服务端失败:服务端返回了错误：HTTP 503 Service Unavailable";
}

// The address is changed after the module was built, so this also shows that it is read when the
// login is made, not when the module is created.
void tst_dm_CSSMS::unreachableServiceIsNamed()
{
    // Nothing listens on the port: the login says that the SMS service
    // cannot be reached, names its server and the setting to check.
    TDMSys::WriteIniString(m_home->configPath(), "Online", "OnlineSiteUrl", "http://127.0.0.1:1/");
    try {
        m_module->Login();
        QFAIL("no error");
    } catch (const ESmsServiceError& e) {
        // Compared by its start only, because the text after the bracket comes from the network
        // layer and differs between systems.
        QVERIFY2(e.message().startsWith("无法连接短信服务：服务器 127.0.0.1 没有应答（无法访问服务端："),
                 qPrintable(e.message()));
        QVERIFY(e.message().contains("[Online] OnlineSiteUrl"));
    }
    QVERIFY(!m_module->IsLoggedIn());
}

// Both failures have to end as an ESmsServiceError with the module not logged in. They differ in
// the stage: a wrong password fails at the second call, a failing token call before any proof is
// sent.
void tst_dm_CSSMS::loginFailures()
{
    QFETCH(QString, password);
    QFETCH(bool, tokenFails);
    QFETCH(QString, message);
    dm_Common->SaveOnlineProtectPassword(password);
    m_sms->tokenFails = tokenFails;
    try {
        m_module->Login();
        QFAIL("no error");
    } catch (const ESmsServiceError& e) {
        QCOMPARE(e.message(), message);
    }
    QVERIFY(!m_module->IsLoggedIn());
    // The opening message stands alone: success is not announced before the service has accepted
    // the login.
    QCOMPARE(m_messages, QStringList({"登录到服务端..."}));
}

// The rows sit on the two limits. 9 numbers stay on the caller's thread and 10 go to the worker;
// 100 fit into one call, and 250 are cut into 100, 100 and 50.
void tst_dm_CSSMS::sendsInBatchesOfAHundred_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("batches");
    QTest::addColumn<bool>("onWorker");
    QTest::newRow("9 on the caller's thread") << 9 << QList<int>{9} << false;
    QTest::newRow("10 on the worker") << 10 << QList<int>{10} << true;
    QTest::newRow("100 in one call") << 100 << QList<int>{100} << true;
    QTest::newRow("250 in three calls") << 250 << QList<int>{100, 100, 50} << true;
}

void tst_dm_CSSMS::sendsInBatchesOfAHundred()
{
    QFETCH(int, count);
    QFETCH(QList<int>, batches);
    QFETCH(bool, onWorker);
    m_module->Login();
    QStringList numbers = numbersOf(count);
    // Starting at -1 shows that the send writes both figures and does not just leave them alone.
    int sent = -1;
    int points = -1;
    m_module->SendSMSToList(QStringLiteral("MsgCate=3"), numbers, QStringLiteral("周末八折"), sent, points);
    QCOMPARE(m_sms->batches, batches);
    QCOMPARE(sent, count);
    // The fake service charges two points per number, so 250 numbers in three calls have to add up
    // to 500. A client that kept the last reply alone would report 100.
    QCOMPARE(points, 2 * count);
    // mid() gives the whole list when it is shorter than 100, so the same line serves the small
    // rows.
    QCOMPARE(m_sms->destSets.first(), numbersOf(count).mid(0, 100).join(QLatin1Char(',')));
    QCOMPARE(m_sms->contexts.first(), QStringLiteral("MsgCate=3"));
    QCOMPARE(m_sms->contents.last(), QStringLiteral("周末八折"));
    QCOMPARE(m_waitTexts, onWorker ? QStringList{"向服务端提交短信"} : QStringList());
    if (onWorker) {
        QCOMPARE(m_waitArguments, QList<int>({0, 3})); // at once, at least 3 seconds
        QVERIFY(m_reportedFromWorker);
    }
    QVERIFY(!m_module->IsBatchMode());
    // The account figures of the last reply, announced on the module's
    // thread once the queued calls have arrived.
    QCOMPARE(m_module->GetSurplus(), 1000 - count);
    QCOMPARE(m_module->GetMaxWords(), 70);
    QCOMPARE(m_module->GetAccountState(), 1);
    // One announcement per batch, so three for 250 numbers. They are queued from the worker and
    // need the event loop, hence the waiting form of the comparison.
    QTRY_COMPARE(m_statusChanges, int(batches.size()));
}

// The list is passed by reference and cleaned in place: the blanks around the number go, the empty
// and the blank entry are dropped, and the caller sees the list that was really sent.
void tst_dm_CSSMS::callersListIsTrimmed()
{
    m_module->Login();
    QStringList numbers = {" 13900000000 ", "", " "};
    int sent = 0;
    int points = 0;
    m_module->SendSMSToList(QStringLiteral("MsgCate=2"), numbers, QStringLiteral("x"), sent, points);
    QCOMPARE(numbers, QStringList{"13900000000"});
    QCOMPARE(m_sms->destSets, QStringList{"13900000000"});
    QCOMPARE(sent, 1);
}

void tst_dm_CSSMS::refusedSendKeepsTheAccountFigures()
{
    // Fetches known figures first; without them the checks at the end could not tell kept values
    // from values that were never set.
    m_module->RefreshAccountStatus();
    QCOMPARE(m_module->GetSurplus(), 1000);
    // A response returned from onSend replaces the service's own answer, while std::nullopt lets
    // the service answer as usual. The refusal carries figures of its own (0, 1 and 2), which must
    // not be taken over.
    m_sms->onSend = [](int) -> std::optional<Response> {
        return Response::result(QStringLiteral("<Result Succeed=\"False\" Cause=\"余额不足\">") +
                                statusXml(0, 1, 2) + QStringLiteral("</Result>"));
    };
    QStringList numbers = {"13900000001", "13900000002"};
    int sent = 5;
    int points = 5;
    try {
        m_module->SendSMSToList(QStringLiteral("MsgCate=3"), numbers, QStringLiteral("x"), sent, points);
        QFAIL("no error");
    } catch (const ESmsServiceError& e) {
        QCOMPARE(e.message(), QStringLiteral("余额不足"));
    }
    // Both start at 5 and have to come back as 0, so a caller does not mistake old values for a
    // result.
    QCOMPARE(sent, 0);
    QCOMPARE(points, 0);
    QCOMPARE(m_module->GetSurplus(), 1000);
    QCOMPARE(m_module->GetMaxWords(), 70);
    QCOMPARE(m_module->GetAccountState(), 1);
}

void tst_dm_CSSMS::oneReloginPerSend()
{
    // Not logged in: the first batch fails, IsLogined says so, one login and
    // the batch again. A later failure ends the send without another login.
    m_sms->onSend = [this](int batch) -> std::optional<Response> {
        // The number counts the batches the service took in. The first call, refused for the
        // missing login, is not among them, so batch 3 is the fourth call.
        if (batch == 3)
            return Response::fault(QStringLiteral("服务暂停"));
        return std::nullopt;
    };
    QStringList numbers = numbersOf(250);
    int sent = 0;
    int points = 0;
    try {
        m_module->SendSMSToList(QStringLiteral("MsgCate=3"), numbers, QStringLiteral("x"), sent, points);
        QFAIL("no error");
    } catch (const ESmsServiceError& e) {
        QCOMPARE(e.message(), QStringLiteral("服务暂停"));
    }
    QCOMPARE(m_sms->server.count("OperateLogin"), 1);
    // Asked once, after the first failure. When batch 3 fails the one re-login has been used, and
    // the client does not ask again.
    QCOMPARE(m_sms->server.count("IsLogined"), 1);
    // Batch 1 refused and sent again, batch 2, batch 3 failing.
    QCOMPARE(m_sms->server.count("SendSMS_2"), 4);
    // The batches are those of a list sent without interruption: the repeated call neither doubles
    // nor skips numbers. Batch 3 is listed although its answer was a fault.
    QCOMPARE(m_sms->batches, QList<int>({100, 100, 50}));
    // Request 0 is the refused call. It carried the same numbers as the first batch that was taken
    // in, so the batch was repeated unchanged.
    QCOMPARE(m_sms->server.requests[0].param("sDestSet"), m_sms->destSets[0]);
    // Two batches with 200 numbers had been accepted by then, yet a send that ends in an error
    // reports 0.
    QCOMPARE(sent, 0);
    QVERIFY(m_module->IsLoggedIn());
    // The re-login's messages arrive on the module's thread.
    QTRY_COMPARE(m_messages, QStringList({"登录到服务端...", "登录到服务端成功"}));
}

// The service refuses the send but answers IsLogined with yes. A new login would not help then, so
// the client passes on the first error and makes no further call.
void tst_dm_CSSMS::loggedInServiceFailsWithoutRelogin()
{
    m_sms->claimLoggedIn = true;
    QStringList numbers = {"13900000001"};
    int sent = 0;
    int points = 0;
    try {
        m_module->SendSMSToList(QStringLiteral("MsgCate=2"), numbers, QStringLiteral("x"), sent, points);
        QFAIL("no error");
    } catch (const ESmsServiceError& e) {
        QCOMPARE(e.message(), QStringLiteral("尚未登录"));
    }
    QCOMPARE(m_sms->server.operations(), QStringList({"SendSMS_2", "IsLogined"}));
}

// The expected message is compared as a prefix, and an empty one means that the send must succeed.
// An empty reply and a reply without SendResult thus count as done with 0 sent, whereas a reply
// that is there but unreadable is an error.
void tst_dm_CSSMS::brokenAnswersFailTheSend_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("sent");
    QTest::newRow("empty reply counts as done") << int(Response::Result) << ""
                                                << "" << 0;
    QTest::newRow("reply not xml") << int(Response::Result) << "<Result Succeed="
                                   << "短信服务端的回复无法识别" << 0;
    QTest::newRow("Succeed not a flag") << int(Response::Result) << "<Result Succeed=\"perhaps\"/>"
                                        << "短信服务端的回复无法识别" << 0;
    QTest::newRow("count not a number")
        << int(Response::Result)
        << "<Result Succeed=\"1\"><SendResult SendCount=\"x\" DescPoints=\"1\"/></Result>"
        << "短信服务端的回复无法识别" << 0;
    QTest::newRow("no SendResult") << int(Response::Result) << "<Result Succeed=\"true\"/>"
                                   << "" << 0;
    QTest::newRow("http 500") << int(Response::HttpError) << ""
                              << "服务端返回了错误：HTTP 500 Internal Server Error" << 0;
    QTest::newRow("connection reset") << int(Response::Drop) << ""
                                      << "无法访问服务端：" << 0;
}

void tst_dm_CSSMS::brokenAnswersFailTheSend()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, sent);
    m_module->Login();
    m_sms->onSend = [&](int) -> std::optional<Response> {
        Response r;
        // The kind travels through the data table as an int and is turned back here. Status is set
        // in each row but matters for the HTTP error alone.
        r.What = Response::Kind(kind);
        r.Text = text;
        r.Status = 500;
        return r;
    };
    QStringList numbers = {"13900000001", "13900000002"};
    // Starts at -1, so the comparison with 0 proves that the figures are reset even when the send
    // throws.
    int count = -1;
    int points = -1;
    QString error;
    try {
        m_module->SendSMSToList(QStringLiteral("MsgCate=3"), numbers, QStringLiteral("x"), count, points);
    } catch (const ESmsServiceError& e) {
        error = e.message();
    }
    QVERIFY2(message.isEmpty() ? error.isEmpty() : error.startsWith(message), qPrintable(error));
    QCOMPARE(count, sent);
    QCOMPARE(points, 0);
    QCOMPARE(m_module->GetSurplus(), 0); // no status reply was taken
    // A call failure asks IsLogined once (the session is valid: no login).
    QCOMPARE(m_sms->server.count("OperateLogin"), 1);
}

// Breaking off ends the caller's wait at once, while the worker is still busy with batch 2. The
// worker has to notice this before batch 3, and what it still reports must not reach a later send.
void tst_dm_CSSMS::breakingOffStopsBeforeTheNextBatch()
{
    m_module->Login();
    m_sms->onSend = [](int batch) -> std::optional<Response> {
        // Stops the wait while the service is handling the second call, so the break always falls
        // between two batches of the same send.
        if (batch == 2)
            fm_DisposeWaitDlg->StopWaiting();
        return std::nullopt;
    };
    QStringList numbers = numbersOf(250);
    int sent = -1;
    int points = -1;
    try {
        m_module->SendSMSToList(QStringLiteral("MsgCate=3"), numbers, QStringLiteral("x"), sent, points);
        QFAIL("no error");
    } catch (const ESmsServiceError& e) {
        QCOMPARE(e.message(), QStringLiteral("调用被手工中断"));
    }
    QCOMPARE(sent, 0);
    // The worker takes its last answer and ends without the third batch.
    QTest::qWait(500);
    QCOMPARE(m_sms->batches, QList<int>({100, 100}));
    // The caller's list is complete after the break, so the same send can be tried again with it.
    QCOMPARE(numbers.size(), 250);

    // The next send is not disturbed by the one that was broken off.
    m_sms->onSend = nullptr;
    // Twelve numbers are enough to go through the worker and the wait dialog again, the two places
    // where something of the broken send could linger.
    QStringList next = numbersOf(12);
    m_module->SendSMSToList(QStringLiteral("MsgCate=3"), next, QStringLiteral("y"), sent, points);
    QCOMPARE(sent, 12);
}

void tst_dm_CSSMS::statusRefresh()
{
    // Not logged in: the status call fails, one login, the call again.
    m_module->RefreshAccountStatus();
    QCOMPARE(m_sms->server.operations(),
             QStringList({"GetAccountStatus", "GetOperateToken", "OperateLogin", "GetAccountStatus"}));
    QCOMPARE(m_module->GetSurplus(), 1000);
    QCOMPARE(m_module->GetMaxWords(), 70);
    QCOMPARE(m_module->GetAccountState(), 1);
    QCOMPARE(m_statusChanges, 1);

    // Replies that must leave the figures and the announcement count alone. A refusal, an empty
    // reply and a reply without AccountStatus pass silently; unreadable ones throw.
    const struct
    {
        QString reply;
        QString error;
    } unchanged[] = {
        {"<Result Succeed=\"False\" Cause=\"x\">" + statusXml(1, 2, 2) + "</Result>", ""},
        {"", ""},
        {"<Result Succeed=\"1\"/>", ""},
        {"<Result Succeed=\"1\"><AccountStatus nSurplus=\"9\" nMaxWords=\"\" nAccountStatus=\"1\"/></Result>",
         "短信服务端的回复无法识别"},
        {"not xml", "短信服务端的回复无法识别"},
    };
    for (const auto& c : unchanged) {
        m_sms->statusReply = c.reply;
        QString error;
        try {
            m_module->RefreshAccountStatus();
        } catch (const ESmsServiceError& e) {
            error = e.message();
        }
        QCOMPARE(error, c.error);
        QCOMPARE(m_module->GetSurplus(), 1000);
        QCOMPARE(m_module->GetAccountState(), 1);
        QCOMPARE(m_statusChanges, 1);
    }
}

// A record is a row of fields written as column, length, value: "2,3,500;" puts the three
// characters 500 into column 2, and a date and time takes 19 characters. The reply is read
// completely before the table changes.
void tst_dm_CSSMS::dayChangesAreLoaded()
{
    m_module->Login();
    const QString good = QStringLiteral(
        "<Result Succeed=\"True\"><AccountDayChangeDetails><RecordSet version=\"1.1\" Records=\"2\" "
        "Fields=\"6\">"
        "<Fields><Field Index=\"0\" Name=\"dDate\"/><Field Index=\"1\" Name=\"nBuyPointCount\"/>"
        "<Field Index=\"2\" Name=\"nBuyPointTotal\"/><Field Index=\"3\" Name=\"fBuyPointMoney\"/>"
        "<Field Index=\"4\" Name=\"nSendCount\"/><Field Index=\"5\" Name=\"nSendTotal\"/></Fields><Records>"
        "<Record>0,19,2024-03-01 00:00:00;1,1,1;2,3,500;3,2,40;4,1,3;5,2,12;</Record>"
        "<Record>0,19,2024-03-02 00:00:00;1,1,0;2,1,0;3,1,0;4,1,1;5,3,100;</Record>"
        "</Records></RecordSet></AccountDayChangeDetails></Result>");
    m_sms->dayChanges = good;
    TRecordTable* table = m_module->AccountDayChangeDetails();
    // Five rows put in beforehand show that loading replaces the contents: two rows are left, not
    // seven.
    table->insertRows(0, 5);
    m_module->LoadAccountDayChangeDetails();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->index(0, 0).data().toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    QCOMPARE(table->index(0, 2).data().toInt(), 500);
    QCOMPARE(table->index(0, 3).data().toDouble(), 40.0);
    QCOMPARE(table->index(1, 5).data().toInt(), 100);
    // The headings are the table's own; the field names in the reply do not replace them.
    QCOMPARE(table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("账户充值|次数"));

    // A reply without the element leaves the table empty; one that is not
    // XML changes nothing.
    m_sms->dayChanges = QStringLiteral("<Result Succeed=\"True\"/>");
    m_module->LoadAccountDayChangeDetails();
    QCOMPARE(table->rowCount(), 0);
    // Puts one row back, so that an untouched table can be told from one that was emptied by the
    // failing load.
    table->insertRows(0, 1);
    m_sms->dayChanges = QStringLiteral("<Result");
    QVERIFY_THROWS_EXCEPTION(ESmsServiceError, m_module->LoadAccountDayChangeDetails());
    QCOMPARE(table->rowCount(), 1);

    // Records that cannot be read are refused whole: the rows before them
    // are not handed on either.
    m_module->ApplyDayChangesReply(good);
    QCOMPARE(table->rowCount(), 2);
    // The first two replies damage the second record, so the first one could still be read. One
    // has "x" for a column number; the other announces 9 characters where 3 are left. The third
    // loses its last 30 characters, which cuts into the closing tags after the records, and is
    // refused as XML.
    for (const auto& [bad, message] :
         {std::pair{QString(good).replace("1,1,0;", "x,1,0;"),
                    QStringLiteral("短信服务端的回复无法识别：'x' 不是有效的整数")},
          std::pair{QString(good).replace("5,3,100;", "5,9,100"),
                    QStringLiteral("短信服务端的回复无法识别：RecordSet 记录数据不完整")},
          std::pair{good.left(good.size() - 30), QStringLiteral("短信服务端的回复无法识别")}}) {
        try {
            m_module->ApplyDayChangesReply(bad);
            QFAIL("no error");
        } catch (const ESmsServiceError& e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->index(1, 5).data().toInt(), 100);
    }
}

// The second server stands in for the proxy. Its handler calls m_sms->handle() directly, so token
// and password match, while the requests are counted at the server that received them.
void tst_dm_CSSMS::proxyIsUsedOnlyWhenAllowed()
{
    FakeSmsService viaProxy; // answers like the service, as a proxy would pass on
    viaProxy.server.setHandler([this](const Request& r) { return m_sms->handle(r); });
    // The address is filled in but Use is false. The login has to go straight to the service,
    // which then counts its two requests.
    TSoapProxy proxy{false, viaProxy.server.hostPort(), QStringLiteral("u"), QStringLiteral("p")};
    m_module->SetProxy(proxy);
    m_module->Login();
    QCOMPARE(viaProxy.server.requests.size(), 0);
    QCOMPARE(m_sms->server.requests.size(), 2);

    proxy.Use = true;
    m_module->SetProxy(proxy);
    m_module->Login();
    // Still 2 from the first login: the second one reached the service through the proxy alone.
    QCOMPARE(m_sms->server.requests.size(), 2);
    QCOMPARE(viaProxy.server.operations(), QStringList({"GetOperateToken", "OperateLogin"}));
    QVERIFY(viaProxy.server.requests.first().ViaProxy);
}

// Sends through DMSys, as the rest of the program does. There the outcome is a return value and a
// text for the user, and the module's errors arrive as that text, not as exceptions.
void tst_dm_CSSMS::systemSenderGoesThroughTheClient()
{
    DMSys->SetSmsService(m_module);
    QStringList numbers = {"13900000001", "13900000002"};
    QString result;
    // No login was made before this. The client's own re-login takes care of it, and two numbers
    // stay on the caller's thread.
    QVERIFY(DMSys->SendSms(numbers, QStringLiteral("会员生日快乐"), QString(), false, result));
    QCOMPARE(result, QStringLiteral("短信发送完成 !"));
    QCOMPARE(m_sms->contexts, QStringList{"MsgCate=3"});
    QCOMPARE(m_sms->contents, QStringList{"会员生日快乐"});

    // An account that is not open sends nothing.
    m_sms->statusReply = QStringLiteral("<Result Succeed=\"1\">") + statusXml(0, 70, 0) + "</Result>";
    delete m_module;
    // A new module has no account figures yet, while the old one still holds the open state from
    // the last send.
    m_module = new Tdm_CSSMS;
    // Deleting the module also withdraws it from DMSys. Otherwise DMSys would keep a pointer to a
    // deleted object, and the next SendSms() would use it.
    QVERIFY(DMSys->GetSmsService() == nullptr);
    DMSys->SetSmsService(m_module);
    QVERIFY(!DMSys->SendSms(numbers, QStringLiteral("x"), QString(), false, result));
    QCOMPARE(result, QStringLiteral("短信账户尚未开通 !"));
    // Still the one context from the first send, so the closed account was noticed before anything
    // was submitted.
    QCOMPARE(m_sms->contexts.size(), 1);

    // A service that cannot be reached (the owner's SMS of the business
    // status goes this way): the result names the server to check.
    TDMSys::WriteIniString(m_home->configPath(), "Online", "OnlineSiteUrl", "http://127.0.0.1:1/");
    delete m_module;
    // Again a new module, so that this send starts without the session or figures of the one
    // before and has to reach the server itself.
    m_module = new Tdm_CSSMS;
    DMSys->SetSmsService(m_module);
    QVERIFY(!DMSys->SendSms(numbers, QStringLiteral("x"), QString(), false, result));
    QVERIFY2(result.startsWith("无法连接短信服务：服务器 127.0.0.1 没有应答"), qPrintable(result));
    QCOMPARE(m_sms->contexts.size(), 1);
}

KORVANE_TEST_MAIN(tst_dm_CSSMS)

} // namespace tst_dm_CSSMS_unit
#include "tst_dm_CSSMS.moc"
