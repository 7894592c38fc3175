// The SOAP 1.1 client against a local service: what goes over the wire,
// faults and broken answers, cookies, the proxy, and where the services are.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/testsupport/FakeSoapServer.h"
#include "core/testsupport/TestHome.h"
#include "online/SoapClient.h"
#include "online/WebServices.h"
#include "online/dm_RemoteSvr.h"

#include "core/testsupport/TestRegistry.h"
#include <QDomDocument>
#include <QThread>
#include <QtTest>

namespace tst_SoapClient_unit {

namespace {

using Response = FakeSoapServer::Response;

// The address and the namespace both come from the server, so a request is accepted unless a test
// changes one of them. The timeout of five seconds keeps a lost answer from holding up the run.
TSoapEndpoint endpointOf(const FakeSoapServer& server, const QString& file = QStringLiteral("Svc.asmx"))
{
    TSoapEndpoint e;
    e.Url = server.url(file);
    e.Namespace = server.nameSpace();
    e.ReceiveTimeoutMs = 5000;
    return e;
}

// Returns the message of the failed call. A call that succeeds gives a text of its own, so a test
// that expects an error fails with a readable difference. Exceptions of other types are not caught
// here.
QString callError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ESoapCallError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

const QString kEnvelopeNsSoap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Looks only at direct children; an empty ns accepts every namespace. When nothing fits, a null
// element comes back, on which further calls are harmless in Qt, so callers can chain them.
QDomElement childNamedSoap(const QDomNode& parent, const QString& ns, const QString& localName)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.localName() == localName && (ns.isEmpty() || e.namespaceURI() == ns))
            return e;
    return QDomElement();
}

// What a document of the reply answers: "result:" and the result text, or
// "error:" and the call's message.
QString replyByDocumentSoap(const QByteArray& body, const QString& operation)
{
    const QString notSoap = QStringLiteral("error:服务端的回复不是有效的SOAP报文");
    QDomDocument doc;
    // The second argument switches namespace processing on; without it localName() and
    // namespaceURI() would be empty and no envelope would be recognised.
    if (!doc.setContent(body, true))
        return notSoap;
    const QDomElement envelope = doc.documentElement();
    if (envelope.localName() != QLatin1String("Envelope") || envelope.namespaceURI() != kEnvelopeNsSoap)
        return notSoap;
    // A missing Body and an empty one both end in a null element here and are treated alike.
    const QDomElement content =
        childNamedSoap(envelope, kEnvelopeNsSoap, QStringLiteral("Body")).firstChildElement();
    if (content.isNull())
        return notSoap;
    // Must come before the check of the response name, which a fault would fail, losing its text.
    if (content.localName() == QLatin1String("Fault") && content.namespaceURI() == kEnvelopeNsSoap) {
        // SOAP 1.1 gives faultstring no namespace, hence the search by name alone.
        const QString text =
            childNamedSoap(content, QString(), QStringLiteral("faultstring")).text().trimmed();
        return QStringLiteral("error:") + (text.isEmpty() ? QStringLiteral("服务端处理请求时出错") : text);
    }
    if (content.localName() != operation + QLatin1String("Response"))
        return notSoap;
    const QDomElement result = childNamedSoap(content, QString(), operation + QLatin1String("Result"));
    // A missing result and a nil one both read as an empty text, not as an error; whatever stands
    // inside a nil element is ignored.
    if (result.isNull() || result.attributeNS(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                                              QStringLiteral("nil")) == QLatin1String("true"))
        return QStringLiteral("result:");
    return QStringLiteral("result:") + result.text();
}

// Puts the client's own parser into the same form as replyByDocumentSoap(), so the two can be held
// against one expected text. ParseReply works on bytes alone and needs no server.
QString replyByClientSoap(const QByteArray& body, const QString& operation)
{
    try {
        return QStringLiteral("result:") + TSoapClient::ParseReply(body, operation);
    } catch (const ESoapCallError& e) {
        return QStringLiteral("error:") + e.message();
    }
}

} // namespace

// The tests with a connection start their own FakeSoapServer, let a real client call it and then
// look at the requests the server recorded. The parsing of replies is tested apart from that, on
// bytes, by comparing the client with a reading through QDomDocument.
class tst_SoapClient : public QObject
{
    Q_OBJECT
private slots:
    // Cookies are shared by all clients of the process, so a login in one test would otherwise
    // show up in the requests of the next.
    void init() { TSoapClient::ClearCookies(); }

    void sendSmsRequestIsTheDeclaredEnvelope();
    void otherOperationsNameTheirParameters();
    void memberServicesAreCallable();
    void brokenAnswersFailTheCall_data();
    void brokenAnswersFailTheCall();
    void replyIsReadAsADocumentReadsIt_data();
    void replyIsReadAsADocumentReadsIt();
    void unreachableAndSilentServersFail();
    void booleanResults();
    void loginCookieCarriesOverToOtherThreads();
    void proxyIsUsedOnlyWhenSwitchedOn();
    void servicesAddressesAndNamespaceAreSettings();
};

void tst_SoapClient::sendSmsRequestIsTheDeclaredEnvelope()
{
    FakeSoapServer server(QStringLiteral("http://korvane.test/sms/"));
    // The result is itself XML. It must travel as escaped text and come back to the caller exactly
    // as written here.
    server.setHandler([](const FakeSoapServer::Request&) {
        return Response::result(
            QStringLiteral("<Result Succeed=\"True\"><SendResult SendCount=\"2\"/></Result>"));
    });
    TWebService_SMSOperateSoap sms(endpointOf(server, QStringLiteral("WebService_SMSOperate.asmx")));
    const QString reply = sms.SendSMS_2(QStringLiteral("13900000000,13900000001"),
                                        QStringLiteral("您好<&>明天见"), QStringLiteral("MsgCate=3"));
    QCOMPARE(reply, QStringLiteral("<Result Succeed=\"True\"><SendResult SendCount=\"2\"/></Result>"));

    QCOMPARE(server.requests.size(), 1);
    const FakeSoapServer::Request& r = server.requests.first();
    QCOMPARE(r.Method, QByteArray("POST"));
    QCOMPARE(r.Target, QByteArray("/WebService_SMSOperate.asmx"));
    QVERIFY(!r.ViaProxy);
    // The action is the namespace followed directly by the operation, so the slash at the end of
    // the namespace is needed.
    QCOMPARE(r.SoapAction, QByteArray("http://korvane.test/sms/SendSMS_2"));
    QVERIFY(r.ActionMatches);
    QCOMPARE(r.Headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
    QCOMPARE(r.Namespace, QStringLiteral("http://korvane.test/sms/"));
    QCOMPARE(r.Operation, QStringLiteral("SendSMS_2"));
    // The names are compared as a list, so the order of the parameters is checked as well.
    QCOMPARE(r.paramNames(), QStringList({"sDestSet", "sContent", "sContext"}));
    QCOMPARE(r.param("sDestSet"), QStringLiteral("13900000000,13900000001"));
    QCOMPARE(r.param("sContent"), QStringLiteral("您好<&>明天见"));
    QCOMPARE(r.param("sContext"), QStringLiteral("MsgCate=3"));
    QVERIFY(r.Body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // param() gives the decoded value; only the raw body shows that the special characters were
    // escaped on the way.
    QVERIFY(r.Body.contains("您好&lt;&amp;&gt;明天见"));

    // A fault comes back as the error, with its text.
    server.setHandler(
        [](const FakeSoapServer::Request&) { return Response::fault(QStringLiteral("余额不足")); });
    QCOMPARE(callError([&] { sms.SendSMS_2("1", "x", "MsgCate=2"); }), QStringLiteral("余额不足"));

    // A SOAPAction that does not name the operation is refused by the service.
    TSoapEndpoint wrong = endpointOf(server);
    // Only the namespace is changed. The address still leads to the same server, so the request
    // arrives and is turned down for its action.
    wrong.Namespace = QStringLiteral("http://other.test/");
    TWebService_SMSOperateSoap other(wrong);
    QCOMPARE(callError([&] { other.GetAccountStatus(); }),
             QStringLiteral("SOAPAction does not match the operation"));
    QCOMPARE(server.requests.last().SoapAction, QByteArray("http://other.test/GetAccountStatus"));
}

// Only what is sent matters here, so the results are ignored. The requests are recorded in the
// order of the calls, and the indexes below follow that order: r[0] is
// UpdateOnlineProtectPassword, r[6] is Login3.
void tst_SoapClient::otherOperationsNameTheirParameters()
{
    FakeSoapServer server;
    TWebService_ClientAccessSoap access(endpointOf(server));
    access.UpdateOnlineProtectPassword("S1", 4, "old", "new", "139", "a@b.c");
    access.CheckOnlineProtectPassword("S1", 4, "proof");
    access.GetOnlineProtectInfo("S1", 4);
    access.SendProtectPwdToMobilePhone("S1", 4);
    access.SendProtectPwdToEmail("S1", 4);
    access.GetClientBasicInfo("a=1", 77);
    TWSBasicSoap basic(endpointOf(server));
    basic.Login3("u", "p", "c", "ctx");
    basic.CommonRemoteCall(0, "Shop_DownloadShopItems", "");
    basic.Svr_GetShopServiceBaseURL("u");

    QCOMPARE(server.operations(),
             QStringList({"UpdateOnlineProtectPassword", "CheckOnlineProtectPassword", "GetOnlineProtectInfo",
                          "SendProtectPwdToMobilePhone", "SendProtectPwdToEmail", "GetClientBasicInfo",
                          "Login3", "CommonRemoteCall", "Svr_GetShopServiceBaseURL"}));
    const auto& r = server.requests;
    QCOMPARE(r[0].paramNames(), QStringList({"sSerialNumber", "nUKeyCategory", "sOldPassword", "sNewPassword",
                                             "sMobilePhone", "sEmail"}));
    // A number is sent as its decimal text.
    QCOMPARE(r[0].param("nUKeyCategory"), QStringLiteral("4"));
    QCOMPARE(r[1].paramNames(), QStringList({"sSerialNumber", "nUKeyCategory", "sProtectPassword"}));
    QCOMPARE(r[2].paramNames(), QStringList({"sSerialNumber", "nUKeyCategory"}));
    QCOMPARE(r[5].paramNames(), QStringList({"sArgs", "nCheckWord"}));
    QCOMPARE(r[6].paramNames(), QStringList({"user", "password", "sLoginCookie", "sContext"}));
    QCOMPARE(r[7].paramNames(), QStringList({"nShopID", "sCallName", "sArgs"}));
    QCOMPARE(r[7].param("nShopID"), QStringLiteral("0"));
    // The action is checked for each request, also for those whose parameters are not looked at
    // above.
    for (const auto& request : r)
        QVERIFY2(request.ActionMatches, qPrintable(request.Operation));
}

void tst_SoapClient::memberServicesAreCallable()
{
    FakeSoapServer server(QStringLiteral("http://korvane.test/ws/"));
    // Echoes the operation and its sArgs, so each answer proves which call it belongs to.
    // IsLogined needs a readable boolean instead.
    server.setHandler([](const FakeSoapServer::Request& r) {
        if (r.Operation == "IsLogined")
            return Response::result("true");
        return Response::result(r.Operation + ":" + r.param("sArgs"));
    });
    // Each on the path the server link gives it below a server's address.
    QCOMPARE(Tdm_RemoteSvr::ServicePath(Tdm_RemoteSvr::MemberService), QString("/WSMember.asmx"));
    QCOMPARE(Tdm_RemoteSvr::ServicePath(Tdm_RemoteSvr::MemberCardService), QString("/WSMemberCard.asmx"));
    QCOMPARE(Tdm_RemoteSvr::ServicePath(Tdm_RemoteSvr::MemberCardTypeService),
             QString("/WSMemberCardType.asmx"));

    TWSMemberSoap member(endpointOf(server, TWSMemberSoap::ServiceFile()));
    // Call() takes the name of the operation and its parameters as they come, so an operation
    // needs no method of its own in the class.
    QCOMPARE(member.Call("AnyMemberCall",
                         {TSoapParam::Text("sArgs", "会员=1"), TSoapParam::Integer("nShopID", 0)}),
             QStringLiteral("AnyMemberCall:会员=1"));
    TWSMemberCardSoap card(endpointOf(server, TWSMemberCardSoap::ServiceFile()));
    // GetTOKEN sends no sArgs, so nothing follows the colon in the echo.
    QCOMPARE(card.GetTOKEN(), QStringLiteral("GetTOKEN:"));
    QVERIFY(card.IsLogined());
    TWSMemberCardTypeSoap cardType(endpointOf(server, TWSMemberCardTypeSoap::ServiceFile()));
    QCOMPARE(cardType.Call("AnyCardTypeCall", {TSoapParam::Text("sArgs", "x")}),
             QStringLiteral("AnyCardTypeCall:x"));

    QCOMPARE(server.operations(), QStringList({"AnyMemberCall", "GetTOKEN", "IsLogined", "AnyCardTypeCall"}));
    // WSMemberCard.asmx stands here twice because card made two calls, GetTOKEN and IsLogined.
    const QList<QByteArray> targets = {"/WSMember.asmx", "/WSMemberCard.asmx", "/WSMemberCard.asmx",
                                       "/WSMemberCardType.asmx"};
    for (int i = 0; i < targets.size(); ++i) {
        QCOMPARE(server.requests[i].Target, targets[i]);
        QVERIFY(server.requests[i].ActionMatches);
        QVERIFY(server.requests[i].HeaderName.isEmpty());
        // Without a header set, the element is left out altogether and not sent empty.
        QVERIFY(!server.requests[i].Body.contains("Header"));
    }
    QCOMPARE(server.requests[0].paramNames(), QStringList({"sArgs", "nShopID"}));

    // The card-type service's header, once set, goes with every call in
    // the services' namespace; cleared, no longer.
    cardType.SetSoapHeader({7, QStringLiteral("店长"), QStringLiteral("p<&>w")});
    cardType.Call("AnyCardTypeCall", {TSoapParam::Text("sArgs", "y")});
    cardType.Call("AnyCardTypeCall", {});
    // Requests 0 to 3 were made before the header was set; 4 and 5 carry it, with and without
    // parameters. The password with its special characters must arrive unchanged.
    for (const auto& r : {server.requests[4], server.requests[5]}) {
        QCOMPARE(r.Operation, QString("AnyCardTypeCall"));
        QVERIFY(r.ActionMatches);
        QCOMPARE(r.HeaderName, QString("WSSoapHeader"));
        QCOMPARE(r.HeaderNamespace, QString("http://korvane.test/ws/"));
        QCOMPARE(r.HeaderFields, (QList<QPair<QString, QString>>{
                                     {"ShopID", "7"}, {"UserName", "店长"}, {"Password", "p<&>w"}}));
    }
    QCOMPARE(server.requests[4].param("sArgs"), QString("y"));
    // Clearing works on the same object, so the next call, request 6, goes out without the header
    // again.
    cardType.ClearSoapHeader();
    cardType.Call("AnyCardTypeCall", {});
    QVERIFY(server.requests[6].HeaderName.isEmpty());

    // A fault of a member service is the call's error, as with the others.
    server.setHandler(
        [](const FakeSoapServer::Request&) { return Response::fault(QStringLiteral("会员不存在")); });
    QCOMPARE(callError([&] { member.Call("AnyMemberCall", {}); }), QStringLiteral("会员不存在"));
}

// Each row says how the server answers and how the error must begin. The kind is passed as an int
// and turned back into the enum in the test.
void tst_SoapClient::brokenAnswersFailTheCall_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray ok = FakeSoapServer::resultEnvelope("http://tempuri.org/", "GetAccountStatus", "x");
    QTest::newRow("not xml") << int(Response::Raw) << FakeSoapServer::httpReply(200, "<html>gateway")
                             << "服务端的回复不是有效的SOAP报文";
    // Only the first 80 bytes are sent, under a complete HTTP reply, so the break shows in the XML
    // and not in the transfer.
    QTest::newRow("truncated envelope") << int(Response::Raw) << FakeSoapServer::httpReply(200, ok.left(80))
                                        << "服务端的回复不是有效的SOAP报文";
    // The envelope is valid but answers Login, while the test calls GetAccountStatus; taking it
    // would hand the caller a result of something else.
    QTest::newRow("other operation's reply")
        << int(Response::Raw)
        << FakeSoapServer::httpReply(200, FakeSoapServer::resultEnvelope("http://tempuri.org/", "Login", "x"))
        << "服务端的回复不是有效的SOAP报文";
    QTest::newRow("xml but no envelope")
        << int(Response::Raw) << FakeSoapServer::httpReply(200, "<Result Succeed=\"True\"/>")
        << "服务端的回复不是有效的SOAP报文";
    // The body is no SOAP fault, so the HTTP status is all there is to report.
    QTest::newRow("http 500 without fault") << int(Response::HttpError) << QByteArray("oops")
                                            << "服务端返回了错误：HTTP 500 Internal Server Error";
    // The redirect is reported as an error of its own; had it been followed, the message would be
    // about the second address.
    QTest::newRow("redirect not followed")
        << int(Response::Raw)
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/x\r\nContent-Length: 0\r\n"
                      "Connection: close\r\n\r\n")
        << "服务端返回了错误：HTTP 302 Found";
    // No status arrives here, so the message is the one for a server that cannot be reached.
    QTest::newRow("connection dropped") << int(Response::Drop) << QByteArray() << "无法访问服务端：";
}

void tst_SoapClient::brokenAnswersFailTheCall()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    FakeSoapServer server;
    server.setHandler([&](const FakeSoapServer::Request&) {
        // All fields are filled for every row, and the kind decides which of them count: the 500
        // serves the HttpError row, while raw replies bring their own status line in the bytes.
        Response r;
        r.What = Response::Kind(kind);
        r.Status = 500;
        r.Bytes = bytes;
        return r;
    });
    TWebService_SMSOperateSoap sms(endpointOf(server));
    const QString error = callError([&] { sms.GetAccountStatus(); });
    // Compares only the beginning, since some messages go on with details that depend on the
    // system.
    QVERIFY2(error.startsWith(message), qPrintable(error));
}

// Each row holds a reply and what reading it must give, in the "result:" or "error:" form. The
// expectation applies to both readers, so a new row must be true of QDomDocument as well as of the
// client.
void tst_SoapClient::replyIsReadAsADocumentReadsIt_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    const QByteArray open = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                            "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>";
    const QByteArray close = "</soap:Body></soap:Envelope>";
    // Wraps the inside of a response in a complete envelope, so that a row shows only the part it
    // is about.
    auto reply = [&](const QByteArray& inside) {
        return open + "<GetAccountStatusResponse xmlns=\"http://tempuri.org/\">" + inside +
               "</GetAccountStatusResponse>" + close;
    };
    const QString notSoap = QStringLiteral("error:服务端的回复不是有效的SOAP报文");
    // The carriage return written as a reference stays in the text, unlike a raw one, which the
    // row on line ends turns into a line feed.
    QTest::newRow("escaped answer")
        << reply("<GetAccountStatusResult>&lt;Result Succeed=\"True\"&gt;张三&amp;&#13;&lt;/Result&gt;"
                 "</GetAccountStatusResult>")
        << "result:<Result Succeed=\"True\">张三&\r</Result>";
    // The texts of the nested elements are joined. The single space between the CDATA section and
    // <b> is a text of white space only and is dropped, so "<a> ", "x" and " y" give "<a> x y".
    QTest::newRow("cdata and nested text")
        << reply("<GetAccountStatusResult><![CDATA[<a> ]]> <b>x</b> y</GetAccountStatusResult>")
        << "result:<a> x y";
    // A result of nothing but white space reads as empty, also when a part of it is written as a
    // reference.
    QTest::newRow("white space only")
        << reply("<GetAccountStatusResult> \n&#32;</GetAccountStatusResult>") << "result:";
    QTest::newRow("nil") << reply("<GetAccountStatusResult xsi:nil=\"true\">x</GetAccountStatusResult>")
                         << "result:";
    QTest::newRow("no result element") << reply("<Other>x</Other>") << "result:";
    // Other elements before the result are passed over, and a second result does not replace the
    // first.
    QTest::newRow("first result only") << reply("<Other/><GetAccountStatusResult>1</GetAccountStatusResult>"
                                                "<GetAccountStatusResult>2</GetAccountStatusResult>")
                                       << "result:1";
    // open is copied because replace() changes the bytes in place. The response here has no
    // namespace of its own and is still accepted, since only its name is compared.
    QTest::newRow("header before body")
        << QByteArray(open).replace("<soap:Body>", "<soap:Header><a/></soap:Header><soap:Body>") +
               "<GetAccountStatusResponse><GetAccountStatusResult>ok</GetAccountStatusResult>"
               "</GetAccountStatusResponse>" +
               close
        << "result:ok";
    // The white space around the text of the fault is trimmed off.
    QTest::newRow("fault") << open +
                                  "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>  账户已停用 "
                                  "</faultstring></soap:Fault>" +
                                  close
                           << "error:账户已停用";
    QTest::newRow("fault without text")
        << open + "<soap:Fault><faultcode>x</faultcode></soap:Fault>" + close << "error:服务端处理请求时出错";
    // Without the prefix the element lies in no namespace, so it is neither a SOAP fault nor the
    // expected response.
    QTest::newRow("fault of another namespace")
        << open + "<Fault><faultstring>x</faultstring></Fault>" + close << notSoap;
    QTest::newRow("other operation") << open + "<LoginResponse><LoginResult>1</LoginResult></LoginResponse>" +
                                            close
                                     << notSoap;
    QTest::newRow("empty body") << open + close << notSoap;
    QTest::newRow("envelope of another namespace")
        << QByteArray("<Envelope><Body><GetAccountStatusResponse/></Body></Envelope>") << notSoap;
    // Cuts 10 bytes from the closing tag of the envelope. The result before it is complete, yet
    // the reply is refused, so a reader may not stop once it has the result.
    QTest::newRow("truncated") << reply("<GetAccountStatusResult>abc</GetAccountStatusResult>").chopped(10)
                               << notSoap;
    // One character after the envelope makes the document malformed, which also shows only when
    // reading on to the very end.
    QTest::newRow("junk after") << reply("<GetAccountStatusResult>abc</GetAccountStatusResult>") + "x"
                                << notSoap;
    QTest::newRow("undeclared prefix")
        << reply("<x:GetAccountStatusResult>abc</x:GetAccountStatusResult>") << notSoap;
    // The bytes FF and FE never occur in UTF-8, which is the encoding the reply declares.
    QTest::newRow("not utf-8") << reply("<GetAccountStatusResult>\xff\xfe</GetAccountStatusResult>")
                               << notSoap;
    QTest::newRow("empty") << QByteArray() << notSoap;

    // A result of escaped text, the form of large answers.
    auto result = [&](const QByteArray& text) {
        return reply("<GetAccountStatusResult>" + text + "</GetAccountStatusResult>");
    };
    // Covers hexadecimal and decimal references and the named ones. The character 1F600 lies above
    // FFFF and takes two QChars in a QString.
    QTest::newRow("references") << result("&#x4E2D;&#25991;&#x1F600;&quot;&apos;")
                                << "result:中文\U0001F600\"'";
    // The comment is dropped and the texts around it are joined: "a&b", " d " and "e".
    QTest::newRow("run then more text") << result("a&amp;b<!--c--> d <x>e</x>") << "result:a&b d e";
    // XML turns both CR LF and a single CR into one line feed.
    QTest::newRow("line ends") << result("a\r\nb\rc") << "result:a\nb\nc";
    // C++ reads \x01b as the single byte 1B, a control character that XML 1.0 does not allow.
    QTest::newRow("control character") << result("a\x01b") << notSoap;
    // XML 1.0 forbids the character also when it is written as a reference.
    QTest::newRow("control character reference") << result("a&#1;b") << notSoap;
    // D800 is one half of a surrogate pair and no character by itself.
    QTest::newRow("surrogate reference") << result("a&#xD800;b") << notSoap;
    // 10FFFF is the highest code point, so this is the first number beyond it.
    QTest::newRow("reference too large") << result("a&#x110000;b") << notSoap;
    // Leading zeros do not change the value: 65 is "A". A limit on the number of digits would
    // wrongly refuse it.
    QTest::newRow("long reference") << result("a&#0000000065;b") << "result:aAb";
    // XML knows only five named entities without a declaration, and this one from HTML is not
    // among them.
    QTest::newRow("unknown entity") << result("a&nbsp;b") << notSoap;
    // XML does not allow this sequence in plain text, outside the end of a CDATA section.
    QTest::newRow("cdata end in text") << result("a]]>b") << notSoap;
    // The single byte E9 is an e with an acute accent in ISO-8859-1 but broken in UTF-8, so the
    // declared encoding has to be followed.
    QTest::newRow("other encoding")
        << QByteArray(open).replace("utf-8", "ISO-8859-1") +
               "<GetAccountStatusResponse><GetAccountStatusResult>caf\xe9</GetAccountStatusResult>"
               "</GetAccountStatusResponse>" +
               close
        << "result:café";
    // mid(38) drops the XML declaration, which is exactly 38 bytes long and could only stand at
    // the very beginning, before the document type. Without it the encoding is UTF-8.
    QTest::newRow("entity of the document type")
        << "<!DOCTYPE soap:Envelope [<!ENTITY shop \"美发\">]>" + QByteArray(open).mid(38) +
               "<GetAccountStatusResponse><GetAccountStatusResult>x&shop;</GetAccountStatusResult>"
               "</GetAccountStatusResponse>" +
               close
        << "result:x美发";
    // The Chinese characters take three bytes each, so positions in bytes and in characters differ
    // by the time the result begins.
    QTest::newRow("not ascii before the result")
        << reply("<附注>甲</附注><GetAccountStatusResult>&lt;乙&gt;</GetAccountStatusResult>")
        << "result:<乙>";
    // Builds about 930,000 bytes of escaped text next to its decoded form. Each record contains
    // "&amp;;", which must become "&;" with the second semicolon kept.
    QByteArray big;
    QString bigText;
    for (int i = 0; i < 20000; ++i) {
        big += "&lt;Record&gt;" + QByteArray::number(i) + ",张三&amp;;&lt;/Record&gt;";
        bigText += QStringLiteral("<Record>%1,张三&;</Record>").arg(i);
    }
    QTest::newRow("large") << result(big) << "result:" + bigText;
    // The cut takes the 28 bytes that close body and envelope and 12 more from the end of the
    // response element. The long result is complete, and the reply must still fail.
    QTest::newRow("large cut short") << result(big).chopped(40) << notSoap;
}

void tst_SoapClient::replyIsReadAsADocumentReadsIt()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    // Checks the expected text itself against QDomDocument first; only then does the comparison
    // with the client mean that the two readers agree.
    QCOMPARE(replyByDocumentSoap(body, QStringLiteral("GetAccountStatus")), expected);
    QCOMPARE(replyByClientSoap(body, QStringLiteral("GetAccountStatus")), expected);
}

void tst_SoapClient::unreachableAndSilentServersFail()
{
    // Takes the port of a server that is gone at the end of the block, so that most likely nobody
    // listens there.
    quint16 closedPort = 0;
    {
        FakeSoapServer gone;
        closedPort = gone.serverPort();
    }
    TSoapEndpoint e;
    e.Namespace = QStringLiteral("http://tempuri.org/");
    e.Url = QStringLiteral("http://127.0.0.1:%1/x.asmx").arg(closedPort);
    QVERIFY(callError([&] {
                TSoapClient(e).Call("GetTOKEN", {});
            }).startsWith(QStringLiteral("无法访问服务端：")));

    // An empty address, a scheme other than HTTP and a text that is no address get a message of
    // their own, different from that of a server that does not answer.
    for (const QString& bad : {QString(), QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("not a url")}) {
        e.Url = bad;
        QVERIFY(callError([&] {
                    TSoapClient(e).Call("GetTOKEN", {});
                }).startsWith(QStringLiteral("服务端地址无效")));
    }

    FakeSoapServer silent;
    silent.setHandler([](const FakeSoapServer::Request&) { return Response::hang(); });
    TSoapEndpoint quick = endpointOf(silent);
    // The server takes the request and never answers, so the call ends only by this timeout. It is
    // short to keep the test quick.
    quick.ReceiveTimeoutMs = 300;
    QCOMPARE(callError([&] { TSoapClient(quick).Call("GetTOKEN", {}); }), QStringLiteral("访问服务端超时"));
}

void tst_SoapClient::booleanResults()
{
    FakeSoapServer server;
    QString answer;
    // The handler holds answer by reference, so changing the variable changes the next reply
    // without a new handler.
    server.setHandler([&](const FakeSoapServer::Request&) { return Response::result(answer); });
    TWebService_SMSOperateSoap sms(endpointOf(server));
    answer = QStringLiteral("true");
    QVERIFY(sms.IsLogined());
    answer = QStringLiteral("false");
    QVERIFY(!sms.OperateLogin("4;x", "y"));
    answer = QStringLiteral("maybe");
    // A text that is neither true nor false is an error and is not quietly read as false.
    QCOMPARE(callError([&] { sms.IsLogined(); }), QStringLiteral("服务端的回复不是有效的SOAP报文"));

    // A nil result reads as an empty text.
    server.setHandler([](const FakeSoapServer::Request&) { return Response::nilResult(); });
    QCOMPARE(sms.GetAccountStatus(), QString());
}

void tst_SoapClient::loginCookieCarriesOverToOtherThreads()
{
    FakeSoapServer server;
    server.setHandler([](const FakeSoapServer::Request& r) {
        Response reply = Response::result(QStringLiteral("token"));
        // Only the first operation sets the cookie, so the second request can have it only from
        // the client's store.
        if (r.Operation == QLatin1String("GetOperateToken"))
            reply.withHeader("Set-Cookie", "ASP.NET_SessionId=abc123; path=/");
        return reply;
    });
    const TSoapEndpoint e = endpointOf(server);
    QCOMPARE(TSoapClient(e).Call("GetOperateToken", {}), QStringLiteral("token"));

    QString workerError;
    // Uses a new client on another thread, which shares nothing with the first but the process. An
    // exception must not leave the thread function, so its text is carried out in workerError and
    // read once the thread has finished.
    QThread* worker = QThread::create([&] {
        try {
            TSoapClient(e).Call("GetAccountStatus", {});
        } catch (const std::exception& ex) {
            workerError = QString::fromUtf8(ex.what());
        }
    });
    worker->start();
    // Unlike QThread::wait(), this goes on handling the events of the test's thread while it
    // waits.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
    delete worker;
    QCOMPARE(workerError, QString());
    QCOMPARE(server.requests.size(), 2);
    QVERIFY(!server.requests[0].Headers.contains("cookie"));
    // Only name and value are sent back; the path belongs to the Set-Cookie header alone.
    QCOMPARE(server.requests[1].Headers.value("cookie"), QByteArray("ASP.NET_SessionId=abc123"));
}

void tst_SoapClient::proxyIsUsedOnlyWhenSwitchedOn()
{
    FakeSoapServer service;
    FakeSoapServer proxy;
    proxy.requireProxyCredentials(QStringLiteral("shop"), QStringLiteral("p@ss"));
    TSoapEndpoint e = endpointOf(service);
    // The spaces around the address are there to show that they are trimmed before use.
    e.Proxy.Address = QStringLiteral(" ") + proxy.hostPort() + QStringLiteral(" ");
    e.Proxy.UserName = QStringLiteral("shop");
    e.Proxy.Password = QStringLiteral("p@ss");

    // The proxy is fully described but not switched on, so the call goes straight to the service.
    TSoapClient(e).Call("GetTOKEN", {});
    QCOMPARE(service.requests.size(), 1);
    QCOMPARE(proxy.requests.size(), 0);

    e.Proxy.Use = true;
    TSoapClient(e).Call("GetTOKEN", {});
    // The count of the service stays at 1, because the fake proxy answers the request itself and
    // passes nothing on.
    QCOMPARE(service.requests.size(), 1);
    // The number of requests is left open and the last one is examined, since a proxy may first
    // turn a request down to ask for the credentials.
    QVERIFY(!proxy.requests.isEmpty());
    const FakeSoapServer::Request& last = proxy.requests.last();
    QVERIFY(last.ViaProxy);
    // A proxy is given the full address of the service as the target, where a direct request has
    // only the path.
    QCOMPARE(last.Target, service.url(QStringLiteral("Svc.asmx")).toUtf8());
    QCOMPARE(last.Headers.value("proxy-authorization"),
             QByteArray("Basic ") + QByteArray("shop:p@ss").toBase64());
    QCOMPARE(last.Operation, QStringLiteral("GetTOKEN"));

    // A blank address means no proxy, also with the switch on.
    e.Proxy.Address = QStringLiteral("   ");
    TSoapClient(e).Call("GetTOKEN", {});
    QCOMPARE(service.requests.size(), 2);
}

void tst_SoapClient::servicesAddressesAndNamespaceAreSettings()
{
    TestHome home(TestHome::WithoutDatabase);
    Tdm_Common common;
    // The global pointer is set to a local object, so it has to be cleared before the method
    // returns.
    dm_Common = &common;
    const QString base = common.GetOnlineShopUrl();
    QCOMPARE(TOnlineServices::Namespace(), QStringLiteral("http://tempuri.org/"));
    QCOMPARE(TOnlineServices::OnlineServiceBaseUrl(), base);
    QCOMPARE(TOnlineServices::OnlineServiceUrl("WebService_SMSOperate.asmx"),
             base + QStringLiteral("/WebService_SMSOperate.asmx"));
    QVERIFY(base.endsWith(QStringLiteral("/plaitshop")));
    // The address of the site ends with a slash and the base address does not, so the two are put
    // together differently.
    QCOMPARE(TOnlineServices::OnlineSiteUrl() + QStringLiteral("plaitshop"), base);
    QVERIFY(TOnlineServices::OnlineSiteUrl().startsWith(QStringLiteral("https://")));

    // Written while common is already in use: the settings are read again at the next call and not
    // kept from the first one.
    home.writeConfig("[Online]\nSoapNamespace=http://ns.test/\nOnlineSiteUrl=http://127.0.0.1:8080/\n");
    QCOMPARE(TOnlineServices::Namespace(), QStringLiteral("http://ns.test/"));
    QCOMPARE(TOnlineServices::OnlineSiteUrl(), QStringLiteral("http://127.0.0.1:8080/"));
    // With a configured site the folder is spelled "Plaitshop", with a capital letter, unlike in
    // the default address above.
    QCOMPARE(TOnlineServices::OnlineServiceUrl("WebService_ClientAccess.asmx"),
             QStringLiteral("http://127.0.0.1:8080/Plaitshop/WebService_ClientAccess.asmx"));
    QCOMPARE(TOnlineServices::Endpoint("http://x/y.asmx").Namespace, QStringLiteral("http://ns.test/"));
    dm_Common = nullptr;
}

KORVANE_TEST_MAIN(tst_SoapClient)

} // namespace tst_SoapClient_unit
#include "tst_SoapClient.moc"
