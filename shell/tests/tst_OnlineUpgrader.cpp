// The online update check: it reads the information file and only reports.
#include "core/DMSys.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "shell/OnlineUpgrader.h"

#include "core/testsupport/TestRegistry.h"
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace tst_OnlineUpgrader_unit {

namespace {

// Answers every request on 127.0.0.1 with one body.
class OneFileServer : public QTcpServer
{
public:
    // Starts listening as soon as it is built, so url() can be used straight away. The body is
    // fixed for the server's lifetime, and the request itself is never parsed: path and method
    // make no difference to the answer.
    explicit OneFileServer(QByteArray body) : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            // The socket is also the context object, so the connection ends with it and the lambda
            // cannot run on a destroyed s.
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                s->readAll();
                // The length is taken from the body, so an empty one is announced as
                // Content-Length: 0 and still forms a complete reply.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                         QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                // Closes only after the pending bytes are written, so the reply is not cut short.
                s->disconnectFromHost();
            });
        });
        // No port is given, so the system picks a free one and url() has to ask serverPort() for
        // it.
        listen(QHostAddress::LocalHost);
    }
    QString url() const { return QString("http://127.0.0.1:%1/korvane/Alder/upgrade.inf").arg(serverPort()); }

private:
    QByteArray m_body;
};

} // namespace

class tst_OnlineUpgrader : public QObject
{
    Q_OBJECT
private slots:
    void versions_data();
    void versions();
    void reportsOnly_data();
    void reportsOnly();
};

void tst_OnlineUpgrader::versions_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("version");
    QTest::newRow("plain") << QByteArray("[Update]\nVersion=1.2.3.4\n") << "1.2.3.4";
    // No section header, a lower-case key, blanks around the equals sign and a CRLF ending must
    // all be accepted.
    QTest::newRow("spaces and case") << QByteArray("version = 2.0\r\n") << "2.0";
    QTest::newRow("none") << QByteArray("<html>not found</html>") << "";
    // Trailing text voids the whole value: the expected result is empty, not a shortened "1.2".
    QTest::newRow("junk after") << QByteArray("Version=1.2; rm -rf\n") << "";
}

void tst_OnlineUpgrader::versions()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, version);
    QCOMPARE(TOnlineUpgrader::VersionOf(file), version);
    QCOMPARE(TOnlineUpgrader::CompareVersions("1.0.0.10", "1.0.0.9"), 1);
    QCOMPARE(TOnlineUpgrader::CompareVersions("1.0", "1.0.0.0"), 0);
    QCOMPARE(TOnlineUpgrader::CompareVersions("0.9.9.9", "1.0.0.0"), -1);
}

void tst_OnlineUpgrader::reportsOnly_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("address"); // "server" for the fake server's
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    // When set, the message starts with the text above and names these.
    QTest::addColumn<QStringList>("mentions");
    // Results travel through the table as int, so the enum needs no metatype registration.
    const int unreachable = int(TOnlineUpgrader::Result::HostUnreachable);
    QTest::newRow("newer") << QByteArray("Version=9.0.0.0\n") << "server" << true
                           << int(TOnlineUpgrader::Result::NewVersion)
                           << TOnlineUpgrader::NewVersionMessage("9.0.0.0") << QStringList();
    // Equal to the application version that reportsOnly() sets, so this is the boundary where no
    // update is offered.
    QTest::newRow("same") << QByteArray("Version=1.0.0.0\n") << "server" << true
                          << int(TOnlineUpgrader::Result::NoUpdate) << "管理系统是最新的版本！"
                          << QStringList();
    // The operator learns which server failed and where its address is set.
    QTest::newRow("unreachable") << QByteArray() << "server" << false << unreachable << "服务器连接失败！\n"
                                 << QStringList{"服务器 127.0.0.1 没有应答", "[Online] InfoFileURL"};
    // The server is up here and in the next row, so the failure comes from the configured address
    // alone.
    QTest::newRow("no address") << QByteArray() << "" << true << unreachable << "服务器连接失败！\n"
                                << QStringList{"（未设置）", "没有设置地址", "[Online] InfoFileURL"};
    QTest::newRow("not a web address")
        << QByteArray() << "ftp://files.norv.example/upgrade.inf" << true << unreachable
        << "服务器连接失败！\n"
        << QStringList{"files.norv.example", "不是 http 或 https", "[Online] InfoFileURL"};
}

void tst_OnlineUpgrader::reportsOnly()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, address);
    QFETCH(bool, serverUp);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QStringList, mentions);
    TestHome home;
    QCoreApplication::setApplicationVersion("1.0.0.0");
    OneFileServer server(file);
    // Built before the server may be closed, because serverPort() returns 0 once it stops
    // listening.
    const QString url = address == "server" ? server.url() : address;
    if (!serverUp) {
        server.close(); // nothing listens there any more
    }
    TDMSys sys;
    DMSys = &sys;
    TDMSys::WriteIniString(home.configPath(), "Online", "InfoFileURL", url);
    ScriptedMessenger msg;
    sys.SetUpgraderQuiet(false);
    TOnlineUpgrader up;
    QCOMPARE(int(up.CheckForUpdate(3000)), result);
    // Rows without mentions must match the complete message list, which also rules out a second
    // message.
    if (mentions.isEmpty()) {
        QCOMPARE(msg.messages, QStringList{message});
    } else {
        QCOMPARE(msg.count(), 1);
        const QString shown = msg.messages.value(0);
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        for (const QString& part : std::as_const(mentions))
            QVERIFY2(shown.contains(part), qPrintable(part + " not in: " + shown));
    }
    // Nothing was downloaded into the program folder.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files), (QStringList{"config.ini"}));
    // sys is local to this function, so the global must not carry its address into the next row.
    DMSys = nullptr;
}

KORVANE_TEST_MAIN(tst_OnlineUpgrader)

} // namespace tst_OnlineUpgrader_unit
#include "tst_OnlineUpgrader.moc"
