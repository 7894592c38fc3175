// The server link against local services: which server a call goes to, the
// login with its proof and shop redirection, and what a failed call reports.
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "online/SoapClient.h"
#include "online/dm_RemoteSvr.h"

#include <QEventLoop>
#include <QtTest>

namespace tst_dm_RemoteSvr_unit {

namespace {

using Response = FakeSoapServer::Response;
using Request = FakeSoapServer::Request;

// The base carries no trailing slash, so it can be compared directly with the base the link
// stores; callGoesToTheRedundantBase adds a slash itself to try the other spelling.
QString baseOfRemote(const FakeSoapServer& server)
{
    return QStringLiteral("http://") + server.hostPort();
}

// Fills in the main side only. Tests that need a redundant server set RedundantBase and
// RedundantReachable on the returned copy before they hand it to SetLink. User, password and build
// number come back in the checks of the login request, so a change here must be followed there.
Tdm_RemoteSvr::TLinkState mainOnlyLink(const FakeSoapServer& server)
{
    Tdm_RemoteSvr::TLinkState link;
    link.MainBase = baseOfRemote(server);
    link.MainReachable = true;
    link.LoginUser = QStringLiteral("shop7");
    link.LoginPassword = QStringLiteral("a");
    link.ClientBuildNumber = 7;
    return link;
}

// The texts go into the attributes unescaped, so a cause must not contain quotes, ampersands or
// angle brackets. The extra text is pasted in as further attributes, for example Tag="r". The
// three texts are filled in by one arg call, so a percent sign with a digit inside a cause is not
// taken for a placeholder.
QString resultXml(bool ok, const QString& cause = QString(), const QString& extra = QString())
{
    return QStringLiteral("<Result Succeed=\"%1\" Cause=\"%2\" %3/>")
        .arg(ok ? QStringLiteral("True") : QStringLiteral("False"), cause, extra);
}

// The stoppable wait of a caller as the wait window gives it: waits in an
// event loop for the worker's word.
struct LoopWaitRemote
{
    QEventLoop Loop;
    // Id of the call being waited for. Outcomes reported for another id are ignored, so a late
    // word from an earlier call cannot end this wait.
    quint64 Awaited = 0;
    bool Success = false;
    QString Error;

    // The returned functions capture this object, so it has to stay alive for as long as a call
    // can use them.
    Tdm_RemoteSvr::TStoppableWait hooks()
    {
        Tdm_RemoteSvr::TStoppableWait w;
        // The id is stored before the loop starts because the two outcome functions compare
        // against it, and their quit only has an effect while the loop runs. Success is not reset
        // here, so each test uses a fresh object for its one call.
        w.WaitForCall = [this](quint64 id, int) {
            Awaited = id;
            Loop.exec();
            // A failed call leaves the wait as an exception. A failure without a text gets a
            // general one, so the message is not empty; waitingCallChecksTheReply checks for that.
            if (!Success)
                throw TRemoteSvrException(Error.isEmpty() ? QStringLiteral("因为某种原因，远程调用失败")
                                                          : Error);
            return true;
        };
        w.CallSucceeded = [this](quint64 id) {
            if (id != Awaited)
                return;
            Success = true;
            Loop.quit();
        };
        w.CallFailed = [this](quint64 id, const QString& error) {
            if (id != Awaited)
                return;
            Success = false;
            Error = error;
            Loop.quit();
        };
        return w;
    }
};

// Holds what the callback of a call was given. Done is separate from Success so that a test can
// wait for the outcome and still tell a failed call from one that has not ended yet.
struct CallOutcomeRemote
{
    bool Done = false;
    bool Success = false;
    QString Error;
    QString Reply;
};

} // namespace

class tst_dm_RemoteSvr : public QObject
{
    Q_OBJECT
private slots:
    // The cookies belong to the client class and not to one client object, so without this a
    // session from one test would still be there in the next.
    void init() { TSoapClient::ClearCookies(); }
    void noUsableServerFailsBeforeAnyTraffic_data();
    void noUsableServerFailsBeforeAnyTraffic();
    void serverChoice_data();
    void serverChoice();
    void callGoesToTheRedundantBase();
    void loginSendsTheProofAndKeepsTheCookie();
    void otherShopServerWithTheSameAnswerEndsTheLogin();
    void serverAnswersThatAreNoHostAreRefused_data();
    void serverAnswersThatAreNoHostAreRefused();
    void failedCallsReportWhatTheRulesSay_data();
    void failedCallsReportWhatTheRulesSay();
    void transportFailureTexts_data();
    void transportFailureTexts();
    void waitingCallChecksTheReply_data();
    void waitingCallChecksTheReply();
    void callInTheCallingThreadLogsInAndRepeatsOnce();
    void proxySettingsAreNormalised();
};

// The first two rows use a link that never got a state, once for each form of RemoteCall. The
// third has reachable servers that the rules exclude.
void tst_dm_RemoteSvr::noUsableServerFailsBeforeAnyTraffic_data()
{
    QTest::addColumn<bool>("withCallback");
    QTest::addColumn<bool>("takeoverCase");
    QTest::newRow("no callback") << false << false;
    QTest::newRow("callback") << true << false;
    QTest::newRow("takeover, redundant not allowed") << false << true;
}

void tst_dm_RemoteSvr::noUsableServerFailsBeforeAnyTraffic()
{
    QFETCH(bool, withCallback);
    QFETCH(bool, takeoverCase);
    FakeSoapServer server;
    Tdm_RemoteSvr link;
    // Both servers are marked reachable here and point at a listening address, yet the call must
    // fail: takeover rules out the main server and SetAllowReduSvr(false) the redundant one. A
    // request that slipped through would be seen in server.requests.
    if (takeoverCase) {
        Tdm_RemoteSvr::TLinkState s = mainOnlyLink(server);
        s.Takeover = true;
        s.RedundantBase = baseOfRemote(server);
        s.RedundantReachable = true;
        link.SetLink(s);
        link.SetAllowReduSvr(false);
    }
    bool called = false;
    QString error;
    try {
        // Both forms must throw to the caller at once. The callback is not the way this failure is
        // reported, so it must stay uncalled.
        if (withCallback)
            link.RemoteCall(QStringLiteral("X"), QString(),
                            [&](bool, const QString&, const QString&) { called = true; });
        else
            link.RemoteCall(QStringLiteral("X"), QString());
    } catch (const TRemoteSvrException& e) {
        error = e.message();
    }
    QCOMPARE(error, QStringLiteral("当前主服务器无法访问，请稍后再试"));
    QCOMPARE(link.StartedWorkers(), 0);
    // The checks that follow are about things that must not happen. Running the event loop for a
    // moment gives a wrongly queued callback or request the time to show up.
    QTest::qWait(50);
    QVERIFY(!called);
    QVERIFY(server.requests.isEmpty());
}

void tst_dm_RemoteSvr::serverChoice_data()
{
    QTest::addColumn<bool>("mainReachable");
    QTest::addColumn<bool>("allowMain");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<int>("timedCalls");
    QTest::addColumn<int>("firstMainMeasure");
    QTest::addColumn<int>("expected"); // 0: no server

    QTest::newRow("main") << true << true << false << 0 << 0 << 1;
    QTest::newRow("main not allowed") << true << false << false << 0 << 0 << 2;
    QTest::newRow("main unreachable") << false << true << false << 0 << 0 << 2;
    // With redundant measures of 10 the limit is 5 x 10 = 50. The main measures 51, 60 and 70 are
    // all above it, so the call changes to the redundant server.
    QTest::newRow("swap 51/60/70 against 10") << true << true << true << 4 << 51 << 2;
    // 50 is not above the limit of 50, so the main server stays. The mean of 50, 60 and 70 is 60
    // and would be above it, which shows that the single measures count and not their average.
    QTest::newRow("swap 50 is not more than 5x10") << true << true << true << 4 << 50 << 1;
    // The measures would allow the swap, but three timed calls are too few; the row with 51 and
    // four calls is the one that swaps.
    QTest::newRow("swap with 3 timed calls") << true << true << true << 3 << 51 << 1;
    QTest::newRow("swap switched off") << true << true << false << 4 << 51 << 1;
}

void tst_dm_RemoteSvr::serverChoice()
{
    QFETCH(bool, mainReachable);
    QFETCH(bool, allowMain);
    QFETCH(bool, swap);
    QFETCH(int, timedCalls);
    QFETCH(int, firstMainMeasure);
    QFETCH(int, expected);
    Tdm_RemoteSvr link;
    Tdm_RemoteSvr::TLinkState s;
    s.MainReachable = mainReachable;
    s.RedundantReachable = true;
    s.SwapEnabled = swap;
    // Both servers get the same number of timed calls, so the rows do not tell which of the two
    // counts would hold back a swap on its own.
    s.MainTimedCalls = timedCalls;
    s.RedundantTimedCalls = timedCalls;
    s.MainMeasures = {firstMainMeasure, 60, 70};
    s.RedundantMeasures = {10, 10, 10};
    link.SetLink(s);
    link.SetAllowMainSvr(allowMain);
    // 1 stands for the main server and 2 for the redundant one.
    QCOMPARE(link.ChooseServer(), expected);
}

void tst_dm_RemoteSvr::callGoesToTheRedundantBase()
{
    FakeSoapServer mainServer;
    FakeSoapServer redundant;
    redundant.setHandler([](const Request&) { return Response::result(resultXml(true, {}, "Tag=\"r\"")); });
    Tdm_RemoteSvr link;
    Tdm_RemoteSvr::TLinkState s = mainOnlyLink(mainServer);
    // The slash at the end must not be doubled when the service name is added: the request target
    // checked below is "/WSBasic.asmx" and not "//WSBasic.asmx".
    s.RedundantBase = baseOfRemote(redundant) + QStringLiteral("/");
    s.RedundantReachable = true;
    link.SetLink(s);
    // The main server is still reachable. Only this switch sends the call to the other one, so the
    // empty request list of mainServer proves that the switch is obeyed.
    link.SetAllowMainSvr(false);
    LoopWaitRemote wait;
    link.SetStoppableWaitWindow(wait.hooks());

    // Without a callback, RemoteCall hands the call to a worker, waits through the hooks and
    // returns the parsed reply. The Tag attribute shows that the reply came from the redundant
    // server.
    const QDomDocument reply = link.RemoteCall(QStringLiteral("Shop_Ping"), QStringLiteral("a=1"));
    QCOMPARE(reply.documentElement().attribute("Tag"), QStringLiteral("r"));
    QVERIFY(mainServer.requests.isEmpty());
    QCOMPARE(redundant.requests.size(), 1);
    const Request& r = redundant.requests.first();
    QCOMPARE(r.Target, QByteArray("/WSBasic.asmx"));
    QCOMPARE(r.Operation, QStringLiteral("CommonRemoteCall"));
    QCOMPARE(r.param("nShopID"), QStringLiteral("0"));
    QCOMPARE(r.param("sCallName"), QStringLiteral("Shop_Ping"));
    QCOMPARE(r.param("sArgs"), QStringLiteral("a=1"));
    QCOMPARE(link.StartedWorkers(), 1);
}

void tst_dm_RemoteSvr::loginSendsTheProofAndKeepsTheCookie()
{
    // The proof is the MD5 digest of password and token joined in that order: "a" and "bc" give
    // "abc", whose digest is this well-known value.
    QCOMPARE(Tdm_RemoteSvr::LoginProof("a", "bc"), QStringLiteral("9098b617171e5464c43a69093fed6963"));
    FakeSoapServer server;
    // The token "bc" together with the password "a" of mainOnlyLink leads to the same digest as
    // the direct check above, so the login request can be compared with a fixed text.
    server.setHandler([](const Request& r) {
        if (r.Operation == "GetTOKEN")
            return Response::result("bc");
        return Response::result(resultXml(true, {}, "ShopLoginCookie=\"ck1\""));
    });
    Tdm_RemoteSvr link;
    link.SetLink(mainOnlyLink(server));
    QSignalSpy cookieSpy(&link, &Tdm_RemoteSvr::LoginCookieChanged);
    TSoapClient client(TSoapEndpoint{server.url("WSBasic.asmx"), server.nameSpace(), {}, 0, 5000});
    link.Login(Tdm_RemoteSvr::MainServer, &client);
    QCOMPARE(server.operations(), QStringList({"GetTOKEN", "Login3"}));
    const Request& login = server.requests.last();
    QCOMPARE(login.param("user"), QStringLiteral("shop7"));
    QCOMPARE(login.param("password"), QStringLiteral("9098b617171e5464c43a69093fed6963"));
    // No login has succeeded yet, so there is no cookie to send and the parameter is empty.
    QCOMPARE(login.param("sLoginCookie"), QString());
    QCOMPARE(login.param("sContext"), QStringLiteral("clientbuildnumber=7"));
    QCOMPARE(link.LoginCookie(), QStringLiteral("ck1"));
    // Waits instead of comparing at once, so the signal may also arrive through the event loop.
    QTRY_COMPARE(cookieSpy.size(), 1);
    QCOMPARE(cookieSpy.first().first().toString(), QStringLiteral("ck1"));

    // The next main-server login gives the cookie back.
    link.Login(Tdm_RemoteSvr::MainServer, &client);
    QCOMPARE(server.requests.last().param("sLoginCookie"), QStringLiteral("ck1"));
}

void tst_dm_RemoteSvr::otherShopServerWithTheSameAnswerEndsTheLogin()
{
    FakeSoapServer server;
    // Refuses each login as belonging to another shop server and then names its own address as
    // that server. The second round therefore gets the same answer as the first, which is what has
    // to stop the redirection from going on for ever.
    server.setHandler([&](const Request& r) {
        if (r.Operation == "GetTOKEN")
            return Response::result("t");
        if (r.Operation == "Svr_GetShopServiceBaseURL")
            return Response::result(server.hostPort());
        return Response::result(resultXml(false, "Err_Other_Service_Shop"));
    });
    Tdm_RemoteSvr link;
    link.SetLink(mainOnlyLink(server));
    QSignalSpy shopSpy(&link, &Tdm_RemoteSvr::ShopAddressChanged);
    TSoapClient client(TSoapEndpoint{server.url("WSBasic.asmx"), server.nameSpace(), {}, 0, 5000});
    // Login returns here without an exception although neither attempt was accepted. The caller
    // can tell from the empty login cookie that there is no session.
    link.Login(Tdm_RemoteSvr::MainServer, &client);
    QCOMPARE(server.operations(), QStringList({"GetTOKEN", "Login3", "Svr_GetShopServiceBaseURL", "GetTOKEN",
                                               "Login3", "Svr_GetShopServiceBaseURL"}));
    QCOMPARE(server.requests.at(2).param("sUserName"), QStringLiteral("shop7"));
    QCOMPARE(link.Link().ShopBase, baseOfRemote(server));
    QCOMPARE(link.LoginCookie(), QString());
    // The address came twice but changed only once, so there is one signal.
    QTRY_COMPARE(shopSpy.size(), 1);
}

void tst_dm_RemoteSvr::serverAnswersThatAreNoHostAreRefused_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("path") << "evil/x";
    QTest::newRow("user part") << "a@b";
    QTest::newRow("query") << "host?x=1";
    // A port can be 65535 at most, so 70000 makes the whole answer invalid even though the host
    // part is well formed.
    QTest::newRow("port out of range") << "host:70000";
    QTest::newRow("empty") << "";
}

void tst_dm_RemoteSvr::serverAnswersThatAreNoHostAreRefused()
{
    QFETCH(QString, answer);
    // The conversion is tried alone first: it reports a refused answer as an empty base. The login
    // below must turn the same answer into an exception.
    QCOMPARE(Tdm_RemoteSvr::BaseFromServerAnswer(answer), QString());
    FakeSoapServer server;
    server.setHandler([&](const Request& r) {
        if (r.Operation == "GetTOKEN")
            return Response::result("t");
        if (r.Operation == "Svr_GetShopServiceBaseURL")
            return Response::result(answer);
        return Response::result(resultXml(false, "Err_Other_Service_Shop"));
    });
    Tdm_RemoteSvr link;
    link.SetLink(mainOnlyLink(server));
    TSoapClient client(TSoapEndpoint{server.url("WSBasic.asmx"), server.nameSpace(), {}, 0, 5000});
    QVERIFY_THROWS_EXCEPTION(TRemoteSvrException, link.Login(Tdm_RemoteSvr::MainServer, &client));
    QCOMPARE(link.Link().ShopBase, QString());
    // One Login3 means that the login was not repeated anywhere after the refused answer, and the
    // empty ShopBase above that the answer was not kept.
    QCOMPARE(server.count("Login3"), 1);
}

void tst_dm_RemoteSvr::failedCallsReportWhatTheRulesSay_data()
{
    QTest::addColumn<QString>("firstFault");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("repeatFault"); // empty: the repeat succeeds
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("operations");

    const QStringList checked{"CommonRemoteCall", "IsLogined"};
    const QStringList repeated{"CommonRemoteCall", "IsLogined", "GetTOKEN", "Login3", "CommonRemoteCall"};
    // A fault makes the link ask IsLogined. If the session still holds, the call itself was at
    // fault and is not repeated, and the error is whatever follows "--->". The blank after the
    // marker is kept, so "X ---> Y" gives " Y".
    QTest::newRow("logged in: text after the marker") << "X ---> Y" << true << "" << false << " Y" << checked;
    // Without the marker there is no text to cut out, so the call fails with an empty error.
    // Success has to be judged by the flag and not by the error text.
    QTest::newRow("logged in: no marker") << "plain" << true << "" << false << "" << checked;
    // A lost session leads to a new login and one repeat. The fault of the first attempt is
    // dropped when the repeat succeeds; when the repeat fails too, its fault is reported whole,
    // with the marker still in it.
    QTest::newRow("expired login, repeat succeeds") << "a ---> b" << false << "" << true << "" << repeated;
    QTest::newRow("expired login, repeat fails")
        << "a ---> b" << false << "c ---> d" << false << "c ---> d" << repeated;
}

void tst_dm_RemoteSvr::failedCallsReportWhatTheRulesSay()
{
    QFETCH(QString, firstFault);
    QFETCH(bool, loggedIn);
    QFETCH(QString, repeatFault);
    QFETCH(bool, success);
    QFETCH(QString, error);
    QFETCH(QStringList, operations);
    FakeSoapServer server;
    int calls = 0;
    server.setHandler([&](const Request& r) {
        if (r.Operation == "IsLogined")
            return Response::result(loggedIn ? "true" : "false");
        if (r.Operation == "GetTOKEN")
            return Response::result("t");
        if (r.Operation == "Login3")
            return Response::result(resultXml(true));
        // Only CommonRemoteCall gets this far, so the counter separates the first attempt, which
        // fails in every row, from the repeat after the login.
        ++calls;
        if (calls == 1)
            return Response::fault(firstFault);
        return repeatFault.isEmpty() ? Response::result(resultXml(true)) : Response::fault(repeatFault);
    });
    Tdm_RemoteSvr link;
    link.SetLink(mainOnlyLink(server));
    CallOutcomeRemote out;
    link.RemoteCall(QStringLiteral("Shop_X"), QString(),
                    [&](bool ok, const QString& e, const QString& reply) {
                        out.Done = true;
                        out.Success = ok;
                        out.Error = e;
                        out.Reply = reply;
                    });
    // The outcome comes through the callback, so the event loop has to run until it is there.
    QTRY_VERIFY_WITH_TIMEOUT(out.Done, 10000);
    QCOMPARE(out.Success, success);
    QCOMPARE(out.Error, error);
    QCOMPARE(out.Reply.isEmpty(), !success);
    QCOMPARE(server.operations(), operations);
}

void tst_dm_RemoteSvr::transportFailureTexts_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<QString>("expected");
    QTest::newRow("time-out") << "访问服务端超时" << true << "远程调用请求超时";
    // The flag is not set, but the words inside the message are enough for the time-out text.
    QTest::newRow("message says it timed out")
        << "x The operation timed out y" << false << "远程调用请求超时";
    QTest::newRow("other") << "A" << false << "服务端调用出错: A";
}

void tst_dm_RemoteSvr::transportFailureTexts()
{
    QFETCH(QString, message);
    QFETCH(bool, timedOut);
    QFETCH(QString, expected);
    QCOMPARE(Tdm_RemoteSvr::TransportFailureText(ESoapTransportError(message, timedOut)), expected);

    // A live transport error takes the same way and is not retried.
    if (timedOut)
        return;
    FakeSoapServer server;
    // An HTTP error is a failure of the transport and not a SOAP fault. The single operation
    // checked below shows that it leads neither to the IsLogined question nor to a repeat.
    server.setHandler([](const Request&) { return Response::httpError(502); });
    Tdm_RemoteSvr link;
    link.SetLink(mainOnlyLink(server));
    CallOutcomeRemote out;
    link.RemoteCall(QStringLiteral("Shop_X"), QString(), [&](bool ok, const QString& e, const QString&) {
        out.Done = true;
        out.Success = ok;
        out.Error = e;
    });
    QTRY_VERIFY_WITH_TIMEOUT(out.Done, 10000);
    QVERIFY(!out.Success);
    QVERIFY2(out.Error.startsWith(QStringLiteral("服务端调用出错: ")), qPrintable(out.Error));
    QCOMPARE(server.operations(), QStringList({"CommonRemoteCall"}));
}

void tst_dm_RemoteSvr::waitingCallChecksTheReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("error"); // "*" any non-empty text; "" none
    QTest::newRow("empty reply") << ""
                                 << "远程调用失败";
    QTest::newRow("not xml") << "<a><b></a>"
                             << "*";
    QTest::newRow("failed result") << resultXml(false, "没有权限") << "没有权限";
    QTest::newRow("no result flag") << "<Result/>"
                                    << "*";
    QTest::newRow("success") << resultXml(true) << "";
}

void tst_dm_RemoteSvr::waitingCallChecksTheReply()
{
    QFETCH(QString, reply);
    QFETCH(QString, error);
    FakeSoapServer server;
    server.setHandler([&](const Request&) { return Response::result(reply); });
    Tdm_RemoteSvr link;
    link.SetLink(mainOnlyLink(server));
    LoopWaitRemote wait;
    link.SetStoppableWaitWindow(wait.hooks());
    // Stays empty when the call does not throw, which is what the success row expects. The check
    // in the handler makes sure that an exception with an empty message cannot be mistaken for
    // success.
    QString got;
    try {
        link.RemoteCall(QStringLiteral("Shop_X"), QString());
    } catch (const TRemoteSvrException& e) {
        got = e.message();
        QVERIFY(!got.isEmpty());
    }
    if (error == QLatin1String("*"))
        QVERIFY(!got.isEmpty());
    else
        QCOMPARE(got, error);
}

void tst_dm_RemoteSvr::callInTheCallingThreadLogsInAndRepeatsOnce()
{
    FakeSoapServer server;
    server.setHandler([&](const Request& r) {
        if (r.Operation == "IsLogined")
            return Response::result("false");
        if (r.Operation == "GetTOKEN")
            return Response::result("t");
        if (r.Operation == "Login3")
            return Response::result(resultXml(true));
        // The count already includes the request being answered, so the first attempt fails with
        // "m1 ---> n" and the repeat with "m2 ---> n".
        return Response::fault(QStringLiteral("m%1 ---> n").arg(server.count("CommonRemoteCall")));
    });
    Tdm_RemoteSvr link;
    link.SetLink(mainOnlyLink(server));
    QSignalSpy status(&link, &Tdm_RemoteSvr::StatusText);
    // The arguments are taken by position: shop id, call name, call arguments. The list given to
    // InvokeService must have them in this order.
    const Tdm_RemoteSvr::TInvoker invoker = [](const TSoapClient& c, const QVariantList& a) {
        return TWSBasicSoap(c.Endpoint())
            .CommonRemoteCall(a.at(0).toInt(), a.at(1).toString(), a.at(2).toString());
    };
    // The marker text tells a call that did not throw from one that threw with an empty message.
    QString error = QStringLiteral("<none>");
    try {
        link.InvokeService({0, "X", ""}, Tdm_RemoteSvr::BasicService, invoker, {}, 0);
    } catch (const TRemoteSvrException& e) {
        error = e.message();
    }
    // InvokeService reports only the part after the marker, even for the repeat, whereas the
    // callback of RemoteCall gets the whole fault of a failed repeat. The full text goes out
    // through StatusText.
    QCOMPARE(error, QStringLiteral(" n"));
    QCOMPARE(link.StartedWorkers(), 0);
    QCOMPARE(server.operations(),
             QStringList({"CommonRemoteCall", "IsLogined", "GetTOKEN", "Login3", "CommonRemoteCall"}));
    QTRY_COMPARE(status.size(), 2);
    QCOMPARE(status.at(0).first().toString(), QStringLiteral("Service Login Complete"));
    QCOMPARE(status.at(1).first().toString(), QStringLiteral("Error: Remote Function Call Error: m2 ---> n"));

    // The unknown service number must be refused before the invoker runs, as the invoker reads
    // three arguments and the list is empty.
    QVERIFY_THROWS_EXCEPTION(TRemoteSvrException,
                             link.InvokeService({}, 5, invoker, {}, 0)); // no such service
}

void tst_dm_RemoteSvr::proxySettingsAreNormalised()
{
    Tdm_RemoteSvr link;
    QSignalSpy changed(&link, &Tdm_RemoteSvr::SettingsChanged);
    // The address is trimmed and put in lower case, the user name trimmed and put in upper case.
    // The password is kept exactly, blanks included, since they can be part of it.
    link.SetProxyAddress(QStringLiteral("  HTTP://X "));
    link.SetProxyUserName(QStringLiteral(" bob "));
    link.SetProxyPassword(QStringLiteral(" Pw "));
    link.SetProxyAddress(QStringLiteral("http://x"));
    QCOMPARE(link.ProxyAddress(), QStringLiteral("http://x"));
    QCOMPARE(link.ProxyUserName(), QStringLiteral("BOB"));
    QCOMPARE(link.ProxyPassword(), QStringLiteral(" Pw "));
    // Four calls but three changes: the last address equals the stored one once normalised, so it
    // gives no signal.
    QCOMPARE(changed.size(), 3);
}

KORVANE_TEST_MAIN(tst_dm_RemoteSvr)

} // namespace tst_dm_RemoteSvr_unit
#include "tst_dm_RemoteSvr.moc"
