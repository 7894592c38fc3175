// The client-access fetch against a local service: what is asked, the
// messages and their stamp, the server's time taken only from a successful
// reply, and the failures that leave the module unfetched.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/vx_StrTools.h"
#include "online/DM_ClientAccess.h"
#include "online/SoapClient.h"

#include "core/testsupport/TestRegistry.h"
#include <QThread>
#include <QtTest>
#include <memory>

namespace tst_DM_ClientAccess_unit {

namespace {

using Request = FakeSoapServer::Request;
using Response = FakeSoapServer::Response;

// The fixed local time of these tests. The replies carry other server times, one minute later
// (10:31:00) or a full day later, so a value taken from the wrong clock shows up in the
// comparisons.
const QDateTime kNowAccess(QDate(2026, 3, 5), QTime(10, 30, 0));
// Set as the shop identity in init() and expected back as the SerialNumber argument of the
// request.
const QString kShopAccess = QStringLiteral("{5E3A0C11-7B2D-4F00-9C1A-AB12CD34EF56}");

// Builds a successful reply with one mostly readable and one mostly broken message. The first has
// only a bad Size ("abc"). The second has a bad ID and a bad MsgTime and lacks Size and CheckWord,
// so present-but-unreadable and absent attributes can be told apart. The stamp goes in unchecked,
// which lets tests pass text that is not a time.
QString twoMessagesReply(const QString& stamp = QStringLiteral("2026-03-01 12:00:00"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
               "<Result Succeed=\"True\" ServiceNow=\"2026-03-05 10:31:00\">"
               "<ToClientMessages ToClientMsgTimeStamp=\"%1\">"
               "<Msg ID=\"12\" Caption=\"新版本\" DownloadName=\"setup.zip\" Url=\"http://x/setup.zip\""
               " Size=\"abc\" CheckWord=\"77\" MsgTime=\"2026-02-28 09:00:00\">新版本已发布</Msg>"
               "<Msg ID=\"x\" Caption=\"通知\" MsgTime=\"不是时间\">春节放假</Msg>"
               "</ToClientMessages></Result>")
        .arg(stamp);
}

} // namespace

// Each test gets its own service, program folder, database and module. A module instance stands
// for one program run, because it asks no more once it has fetched. A test that needs a second run
// therefore creates another TDM_ClientAccess over the same database, and the stored stamp is what
// passes from one to the other.
class tst_DM_ClientAccess : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nothingWithoutShopIdentity();
    void firstRunSendsTheDefaultStampAndStoresTheNewOne();
    void laterRunSendsTheStoredStamp();
    void stampKeptAsSent_data();
    void stampKeptAsSent();
    void serverTimeOnlyFromSuccess();
    void failuresLeaveItUnfetched_data();
    void failuresLeaveItUnfetched();
    void unreadableStampFailsAfterLoading();
    void fetchRunsOnAWorkerThread();

private:
    std::unique_ptr<FakeSoapServer> m_server;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TDM_ClientAccess> m_module;
    // Read by the handler when a request arrives, not when the handler is installed, so a test may
    // change it at any time before its fetch.
    QString m_reply;
};

// The order matters: the service must exist before the program folder, because the settings text
// contains its address and name space, and the shop identity must be set before a fetch, which
// otherwise asks nothing.
void tst_DM_ClientAccess::init()
{
    TRunDateTime::SetLocalClock([] { return kNowAccess; });
    TSoapClient::ClearCookies();
    m_server = std::make_unique<FakeSoapServer>();
    m_reply = twoMessagesReply();
    // Any operation other than GetClientBasicInfo gets a fault, so a module calling the wrong one
    // fails its test instead of receiving a usable reply.
    m_server->setHandler([this](const Request& r) {
        if (r.Operation != QLatin1String("GetClientBasicInfo"))
            return Response::fault(QStringLiteral("unknown operation"));
        return Response::result(m_reply);
    });
    m_home = std::make_unique<TestHome>(
        TestHome::WithDatabase,
        QStringLiteral("[Online]\nOnlineSiteUrl=%1\nSoapNamespace=%2\nClientExtra=EX-1\n")
            .arg(m_server->url(QString()), m_server->nameSpace()));
    DMSys = new TDMSys;
    DMSys->SetShopIdentity(kShopAccess);
    // The same value as ClientExtra in the settings text above; the request must carry it as
    // ExtraID.
    DMSys->SetClientExtra(QStringLiteral("EX-1"));
    m_module = std::make_unique<TDM_ClientAccess>();
    m_module->SetMainCaption(QStringLiteral("丽人坊 美容美发管理系统"));
    m_module->SetVersionNumber(318);
}

// Takes things down in the reverse of their creation: the module goes before the DMSys it works
// with, and the folder and the service go last.
void tst_DM_ClientAccess::cleanup()
{
    m_module.reset();
    delete DMSys;
    DMSys = nullptr;
    m_home.reset();
    m_server.reset();
    // An empty function replaces the fixed clock, so the time set here does not carry over into
    // later tests.
    TRunDateTime::SetLocalClock({});
}

// A missing shop identity is a quiet skip and not a failure: no request goes out and the module
// stays unfetched, but the error text stays empty too, unlike in failuresLeaveItUnfetched().
void tst_DM_ClientAccess::nothingWithoutShopIdentity()
{
    DMSys->SetShopIdentity(QString());
    m_module->FetchClientBasicInfo();
    QVERIFY(m_server->requests.isEmpty());
    QVERIFY(!m_module->IsFetched());
    QCOMPARE(m_module->GetLastError(), QString());
}

void tst_DM_ClientAccess::firstRunSendsTheDefaultStampAndStoresTheNewOne()
{
    // The empty table is what makes this a first run; with no stored stamp the request falls back
    // to 2007-01-01.
    QCOMPARE(TestSql::value("select count(*) from ClientAccess").toInt(), 0);
    m_module->FetchClientBasicInfo();
    QCOMPARE(m_module->GetLastError(), QString());
    QVERIFY(m_module->IsFetched());

    QCOMPARE(m_server->requests.size(), 1);
    const Request& r = m_server->requests.first();
    QCOMPARE(r.param("nCheckWord"), QStringLiteral("0"));
    const QString args = r.param("sArgs");
    // Picks one named value out of the encoded argument text, so these checks do not depend on the
    // order of the arguments.
    const auto arg = [&args](const char* name) {
        return Tvx_StrTools::GetEncodedParamValue(args, QString::fromLatin1(name));
    };
    QCOMPARE(arg("ToClientMsgTimeStamp"), QStringLiteral("2007-01-01"));
    QCOMPARE(arg("SerialNumber"), kShopAccess);
    QCOMPARE(arg("ExtraID"), QStringLiteral("EX-1"));
    QCOMPARE(arg("UKeyCategory"), QStringLiteral("4"));
    QCOMPARE(arg("IsManage"), QStringLiteral("True"));
    QCOMPARE(arg("VersionNumber"), QStringLiteral("318"));
    // The caption goes as its UTF-8 bytes.
    QVERIFY(args.contains(QStringLiteral(";mainformcaption=%E4%B8%BD%E4%BA%BA%E5%9D%8A%20")));
    // 16 is the length of "mainformcaption=". Everything from there to the end is decoded and must
    // equal the caption exactly, so the check also requires the caption to be the last argument.
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(
                 args.mid(args.indexOf(QStringLiteral("mainformcaption=")) + 16).toLatin1())),
             QStringLiteral("丽人坊 美容美发管理系统"));

    const QList<TClientMessage> messages = m_module->Messages();
    QCOMPARE(m_module->GetMessageCount(), 2);
    QCOMPARE(messages[0].ID, std::optional<int>(12));
    QCOMPARE(messages[0].Caption, QStringLiteral("新版本"));
    QCOMPARE(messages[0].DownloadName, QStringLiteral("setup.zip"));
    QCOMPARE(messages[0].Url, QStringLiteral("http://x/setup.zip"));
    // A Size that is present but not a number becomes 0, while the second message, which has no
    // Size at all, must have no value. Code reading these fields has to keep the two cases apart.
    QCOMPARE(messages[0].Size, std::optional<double>(0.0)); // "abc"
    QCOMPARE(messages[0].CheckWord, std::optional<int>(77));
    QCOMPARE(messages[0].MsgTime, std::optional<QDateTime>(QDateTime(QDate(2026, 2, 28), QTime(9, 0))));
    QCOMPARE(messages[0].Message, QStringLiteral("新版本已发布"));
    QCOMPARE(messages[1].ID, std::optional<int>(0)); // not a number
    QVERIFY(!messages[1].Size.has_value());
    QVERIFY(!messages[1].CheckWord.has_value());
    // The fallback for an unreadable time is the local clock, 10:30:00, and not the reply's
    // ServiceNow of 10:31:00.
    QCOMPARE(messages[1].MsgTime, std::optional<QDateTime>(kNowAccess)); // not a time
    QCOMPARE(messages[1].Message, QStringLiteral("春节放假"));
    // The stored stamp comes from the ToClientMsgTimeStamp attribute of the list, not from the
    // messages' own times, of which the readable one is 2026-02-28 09:00:00.
    QCOMPARE(TestSql::rows("select ToClientMsgTimeStamp from ClientAccess"),
             QStringList{"2026-03-01 12:00:00"});

    // Fetched once a run: nothing more is asked.
    m_module->FetchClientBasicInfo();
    QCOMPARE(m_server->requests.size(), 1);
}

void tst_DM_ClientAccess::laterRunSendsTheStoredStamp()
{
    TestSql::exec("insert into ClientAccess (ToClientMsgTimeStamp) values ('2025-12-01 08:00:00')");
    // A successful reply without messages keeps the stamp and the messages.
    m_reply = QStringLiteral(
        "<Result Succeed=\"1\" ServiceNow=\"2026-03-05 10:31:00\"><ToClientMessages/></Result>");
    m_module->FetchClientBasicInfo();
    // "1" counts as success here, just as "True" and "true" do in the other replies.
    QVERIFY(m_module->IsFetched());
    QCOMPARE(
        Tvx_StrTools::GetEncodedParamValue(m_server->requests.first().param("sArgs"), "ToClientMsgTimeStamp"),
        QStringLiteral("2025-12-01 08:00:00"));
    QCOMPARE(m_module->GetMessageCount(), 0);
    // The empty ToClientMessages element carries no stamp, and the stored one must not be cleared
    // or replaced by a default because of that.
    QCOMPARE(TestSql::rows("select ToClientMsgTimeStamp from ClientAccess"),
             QStringList{"2025-12-01 08:00:00"});

    // With messages the one row is rewritten, with the stamp as sent.
    TDM_ClientAccess next;
    m_reply = twoMessagesReply(QStringLiteral("2026-03-02T07:00:00"));
    // A new module is needed because the first one is already fetched and would send nothing.
    next.FetchClientBasicInfo();
    QVERIFY(next.IsFetched());
    // The comparison with a one-entry list also shows that the old row was replaced and no second
    // row was added.
    QCOMPARE(TestSql::rows("select ToClientMsgTimeStamp from ClientAccess"),
             QStringList{"2026-03-02T07:00:00"});
}

void tst_DM_ClientAccess::stampKeptAsSent_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::newRow("milliseconds") << QStringLiteral("2026-03-01 10:00:00.500");
    QTest::newRow("a tenth of a second") << QStringLiteral("2026-03-01 10:00:00.5");
    // Seven decimals are finer than the milliseconds a QDateTime holds, so a stamp parsed and
    // written out again would lose its last digit. This row passes only if the text itself is
    // kept.
    QTest::newRow("ticks of a .NET server") << QStringLiteral("2026-03-01T10:00:00.5000001");
    QTest::newRow("whole seconds") << QStringLiteral("2026-03-01 10:00:00");
}

// The stamp of the newest message is stored as the server wrote it, and the
// next run asks with exactly that: a stamp cut to the second would bring the
// last messages again.
void tst_DM_ClientAccess::stampKeptAsSent()
{
    QFETCH(QString, stamp);
    m_reply = twoMessagesReply(stamp);
    m_module->FetchClientBasicInfo();
    QCOMPARE(m_module->GetLastError(), QString());
    QCOMPARE(TestSql::rows("select ToClientMsgTimeStamp from ClientAccess"), QStringList{stamp});

    TDM_ClientAccess next;
    next.FetchClientBasicInfo();
    QVERIFY(next.IsFetched());
    // One request from each module, so last() below is really the second run's request.
    QCOMPARE(m_server->requests.size(), 2);
    QCOMPARE(
        Tvx_StrTools::GetEncodedParamValue(m_server->requests.last().param("sArgs"), "ToClientMsgTimeStamp"),
        stamp);
}

// Uses the same server time in a failed and then in a successful reply. It lies exactly one day
// after the local clock, so comparing dates is enough to see whether the run clock was moved, and
// seconds passing during the test do not matter.
void tst_DM_ClientAccess::serverTimeOnlyFromSuccess()
{
    DMSys->SetUseServiceTime(true);
    DMSys->LoadStartupSettings();
    // The module only reports the time it received; it is this callback that moves the run clock.
    // Without it a successful fetch would leave GetNow() unchanged by this route.
    m_module->OnServerTime = [](const QDateTime& t) { DMSys->RebaseRunClock(t); };
    const QDateTime before = DMSys->GetNow();
    QCOMPARE(before.date(), kNowAccess.date());

    m_reply = QStringLiteral("<Result Succeed=\"false\" Cause=\"x\" ServiceNow=\"2026-03-06 10:30:00\"/>");
    m_module->FetchClientBasicInfo();
    QCOMPARE(DMSys->GetNow().date(), kNowAccess.date());
    QVERIFY(!m_module->GetServerTime().has_value());
    // The login is told that no time came.
    bool completed = true;
    QString failure;
    // Both variables start with or receive values that must be overwritten: completed is set to
    // true beforehand so that the false really comes from the call.
    m_module->GetFetchState(completed, failure);
    QVERIFY(!completed);
    QCOMPARE(failure, TDM_ClientAccess::NoServerTimeMessage());

    TDM_ClientAccess next;
    // The callback belongs to the instance, so the second module has to be given it as well.
    next.OnServerTime = m_module->OnServerTime;
    m_reply = QStringLiteral("<Result Succeed=\"true\" ServiceNow=\"2026-03-06 10:30:00\"/>");
    next.FetchClientBasicInfo();
    QCOMPARE(next.GetServerTime(), std::optional<QDateTime>(QDateTime(QDate(2026, 3, 6), QTime(10, 30))));
    QCOMPARE(DMSys->GetNow().date(), QDate(2026, 3, 6));
    next.GetFetchState(completed, failure);
    QVERIFY(completed);
    QCOMPARE(failure, QString());
}

// The reply column matters only for kind 0; for kinds 1 and 2 the handler is replaced and the text
// is not sent.
void tst_DM_ClientAccess::failuresLeaveItUnfetched_data()
{
    QTest::addColumn<int>("kind"); // 0 reply text, 1 HTTP error, 2 no answer
    QTest::addColumn<QString>("reply");
    QTest::newRow("garbage") << 0 << QStringLiteral("<<<nicht xml");
    QTest::newRow("no Result") << 0 << QStringLiteral("<Answer Succeed=\"true\"/>");
    QTest::newRow("empty") << 0 << QString();
    QTest::newRow("HTTP error") << 1 << QString();
    QTest::newRow("no answer") << 2 << QString();
}

void tst_DM_ClientAccess::failuresLeaveItUnfetched()
{
    QFETCH(int, kind);
    QFETCH(QString, reply);
    m_reply = reply;
    // For kind 0 the handler from init() stays and returns the bad text as an otherwise normal
    // result, so the failure arises in reading the reply and not in the transport.
    if (kind != 0)
        m_server->setHandler(
            [kind](const Request&) { return kind == 1 ? Response::httpError(500) : Response::hang(); });
    TSoapEndpoint e = TDM_ClientAccess::DefaultEndpoint();
    // Keeps the "no answer" row short: the service holds the request open, and the fetch has to
    // give up by its own receive timeout.
    e.ReceiveTimeoutMs = 300;
    m_module->SetEndpoint(e);
    m_module->FetchClientBasicInfo();
    QVERIFY(!m_module->IsFetched());
    QVERIFY(!m_module->GetLastError().isEmpty());
    bool completed = true;
    QString failure;
    m_module->GetFetchState(completed, failure);
    QVERIFY(!completed);
    // The fetch state passes on the module's own error text; the fixed message about missing
    // server time is for a reply that did not succeed.
    QCOMPARE(failure, m_module->GetLastError());
    QCOMPARE(m_module->GetMessageCount(), 0);
    QCOMPARE(TestSql::value("select count(*) from ClientAccess").toInt(), 0);

    // A later start tries again, and the error goes once it works.
    m_server->setHandler([](const Request&) { return Response::result(twoMessagesReply()); });
    // The same module may try again because a failed fetch does not mark it as fetched. A success
    // must also clear the old error text.
    m_module->FetchClientBasicInfo();
    QVERIFY(m_module->IsFetched());
    QCOMPARE(m_module->GetLastError(), QString());
}

// Fixes the order inside the fetch: messages are loaded before the stamp is checked. With the
// stamp "gestern" the two messages therefore stay available, but the module counts as unfetched
// and nothing is stored, so a later run still asks with the old stamp.
void tst_DM_ClientAccess::unreadableStampFailsAfterLoading()
{
    m_reply = twoMessagesReply(QStringLiteral("gestern"));
    m_module->FetchClientBasicInfo();
    QVERIFY(!m_module->IsFetched());
    QVERIFY(m_module->GetLastError().contains(QStringLiteral("gestern")));
    QCOMPARE(m_module->GetMessageCount(), 2);
    QCOMPARE(TestSql::value("select count(*) from ClientAccess").toInt(), 0);
}

void tst_DM_ClientAccess::fetchRunsOnAWorkerThread()
{
    // The fetch blocks its thread while waiting for the reply. Run on this thread it would be a
    // different case from the one wanted here, where the waiting and the answering happen on
    // separate threads.
    std::unique_ptr<QThread> worker(QThread::create([this] { m_module->FetchClientBasicInfo(); }));
    worker->start();
    // The local service answers on this thread's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
    // The module is read only after the worker has finished, so the two threads do not use it at
    // the same time.
    QCOMPARE(m_module->GetLastError(), QString());
    QVERIFY(m_module->IsFetched());
    QCOMPARE(m_module->GetMessageCount(), 2);
    // Read on this thread, which shows that the stamp stored by the worker arrived in the same
    // database.
    QCOMPARE(TestSql::rows("select ToClientMsgTimeStamp from ClientAccess"),
             QStringList{"2026-03-01 12:00:00"});
}

KORVANE_TEST_MAIN(tst_DM_ClientAccess)

} // namespace tst_DM_ClientAccess_unit
#include "tst_DM_ClientAccess.moc"
