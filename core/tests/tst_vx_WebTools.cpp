/*
 * Checks fetching an XML document over HTTP and joining URL parts with Tvx_WebTools. The fetch
 * tests start small servers on the local machine, pass their address to GetXmlDocument and check
 * the parsed document or the raised EKorvaneError. FakeHttpServer runs in the test's own thread,
 * so it can answer only while GetXmlDocument lets events run as it waits.
 */
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/testsupport/HugeAnswerServer.h"
#include "core/vx_WebTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace tst_vx_WebTools_unit {

namespace {

// Answers every request with one fixed HTTP response.
class FakeHttpServer : public QTcpServer
{
public:
    explicit FakeHttpServer(QByteArray response) : m_response(std::move(response))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request can arrive in pieces, so they are collected until the blank line
                    // that ends the headers. The answer goes out only then.
                    m_request += s->readAll();
                    if (m_request.contains("\r\n\r\n")) {
                        s->write(m_response);
                        // Closes only after the pending bytes of the answer have been written.
                        s->disconnectFromHost();
                    }
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // The port is known only once listen() has succeeded, so call this afterwards.
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    QByteArray m_request;

private:
    QByteArray m_response;
};

// Content-Length counts bytes, not characters. The body is therefore passed as encoded bytes, and
// its size is exact for Chinese text too.
QByteArray httpResponse(const QByteArray& status, const QByteArray& body)
{
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

class tst_vx_WebTools : public QObject
{
    Q_OBJECT

private slots:
    void getXmlDocumentTakesTheDocumentsEncoding()
    {
        const QString name = QStringLiteral("张三");
        // The name is sent as GB2312 bytes and only the XML declaration says so, as the HTTP
        // header names no charset. Reading the body as UTF-8 would spoil the name.
        FakeHttpServer server(
            httpResponse("200 OK", "<?xml version=\"1.0\" encoding=\"GB2312\"?><Set><Row Name=\"" +
                                       Gb2312::encode(name) + "\"/></Set>"));
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QNetworkAccessManager http;
        const QDomDocument doc = Tvx_WebTools::GetXmlDocument(http, server.url(QStringLiteral("/list.xml")));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("Set"));
        QCOMPARE(
            doc.documentElement().firstChildElement(QStringLiteral("Row")).attribute(QStringLiteral("Name")),
            name);
        // The server keeps what it received, which lets the test check the method and path that
        // were sent.
        QVERIFY(server.m_request.startsWith("GET /list.xml HTTP/1.1"));
    }

    void getXmlDocumentErrors_data()
    {
        QTest::addColumn<QByteArray>("response");
        // The body is well-formed XML, so the error can only come from the status.
        QTest::newRow("HTTP error") << httpResponse("404 Not Found", "<a/>");
        QTest::newRow("not XML") << httpResponse("200 OK", "no xml here");
    }

    void getXmlDocumentErrors()
    {
        QFETCH(QByteArray, response);
        FakeHttpServer server(response);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QNetworkAccessManager http;
        QVERIFY_THROWS_EXCEPTION(EKorvaneError,
                                 Tvx_WebTools::GetXmlDocument(http, server.url(QStringLiteral("/x"))));
    }

    void getXmlDocumentTransportError()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The port has to be read before close(), because serverPort() returns 0 afterwards. Once
        // closed, nothing listens there and the connection fails.
        const quint16 port = closed.serverPort();
        closed.close();
        QNetworkAccessManager http;
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, Tvx_WebTools::GetXmlDocument(
                                                    http, QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    }

    // An answer over the cap is refused while it arrives, announced or not.
    void getXmlDocumentRefusesAnOversizedAnswer_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("length unknown") << false;
    }

    void getXmlDocumentRefusesAnOversizedAnswer()
    {
        QFETCH(bool, announced);
        // The network side reads on its own thread, so on a fast machine well
        // past the cap may arrive before the refusal reaches it; the answer is
        // large enough that a refusal while it arrives stays far from its end.
        const qint64 size = 16 * Tvx_WebTools::MaxAnswerBytes;
        // With 16 times the cap on offer, the check below allows fewer than 8 caps to have been
        // sent.
        HugeAnswerServer server(size, announced);
        QNetworkAccessManager http;
        try {
            Tvx_WebTools::GetXmlDocument(http, server.Url());
            QFAIL("taken");
        } catch (const EKorvaneError& e) {
            // The exact text matters: a broken connection would raise the same error type with
            // another message.
            QCOMPARE(e.message(), Tvx_WebTools::TooLargeText());
        }
        QVERIFY2(server.Sent < size / 2, qPrintable(QString::number(server.Sent)));
    }

    void joinUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("both slashes") << "http://h/img/"
                                      << "/a.jpg"
                                      << "http://h/img/a.jpg";
        QTest::newRow("no slashes") << "http://h/img"
                                    << "a.jpg"
                                    << "http://h/img/a.jpg";
        // At most one slash is dropped from each side and one is put between: "img/" and "/a.jpg"
        // remain, which gives three in a row.
        QTest::newRow("only one slash dropped") << "http://h/img//"
                                                << "//a.jpg"
                                                << "http://h/img///a.jpg";
        // An empty path still leaves the base ending in a slash.
        QTest::newRow("empty path") << "http://h/img/"
                                    << ""
                                    << "http://h/img/";
        QTest::newRow("empty base") << ""
                                    << "/a.jpg"
                                    << "/a.jpg";
    }

    void joinUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QTEST(Tvx_WebTools::JoinUrl(base, path), "url");
    }
};

KORVANE_TEST_MAIN(tst_vx_WebTools)

} // namespace tst_vx_WebTools_unit
#include "tst_vx_WebTools.moc"
