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
    explicit OneFileServer(QByteArray body) : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                         QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                s->disconnectFromHost();
            });
        });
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
    QTest::newRow("spaces and case") << QByteArray("version = 2.0\r\n") << "2.0";
    QTest::newRow("none") << QByteArray("<html>not found</html>") << "";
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
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::newRow("newer") << QByteArray("Version=9.0.0.0\n") << true
                           << int(TOnlineUpgrader::Result::NewVersion)
                           << TOnlineUpgrader::NewVersionMessage("9.0.0.0");
    QTest::newRow("same") << QByteArray("Version=1.0.0.0\n") << true << int(TOnlineUpgrader::Result::NoUpdate)
                          << "管理系统是最新的版本！";
    QTest::newRow("unreachable") << QByteArray() << false << int(TOnlineUpgrader::Result::HostUnreachable)
                                 << "服务器连接失败！";
}

void tst_OnlineUpgrader::reportsOnly()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, serverUp);
    QFETCH(int, result);
    QFETCH(QString, message);
    TestHome home;
    QCoreApplication::setApplicationVersion("1.0.0.0");
    OneFileServer server(file);
    QString url = server.url();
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
    QCOMPARE(msg.messages, QStringList{message});
    // Nothing was downloaded into the program folder.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files), (QStringList{"config.ini"}));
    DMSys = nullptr;
}

KORVANE_TEST_MAIN(tst_OnlineUpgrader)

} // namespace tst_OnlineUpgrader_unit
#include "tst_OnlineUpgrader.moc"
