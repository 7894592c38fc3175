// The main connection: connect steps, the lost-connection rule and the
// connection-string helper.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/vx_ADOTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQuery>
#include <QtTest>

namespace tst_DMSysConnection_unit {

// Runs TDMSys objects against a database laid out by TestHome, and checks them by their counters,
// by open queries and by the questions they ask. TestHome is declared before TDMSys, because the
// constructor connects at once and locals are destroyed in reverse order. Connection errors are
// not provoked: the tests hand a made-up QSqlError to ADOConnSQLExecuteComplete, which then
// reconnects, asks the user or does nothing. ScriptedMessenger answers the question, and a
// replaced TerminateApplication only sets a flag.
class tst_DMSysConnection : public QObject
{
    Q_OBJECT
private slots:
    void setConnectionParam_data();
    void setConnectionParam();
    void connectStepsRunInOrder();
    void connectDatabaseOpensOnlyClosedConnections_data();
    void connectDatabaseOpensOnlyClosedConnections();
    void missingDatabaseRaises();
    void reconnectAfterIoErrorIsSilent();
    void lostFileAsksAndCancelKeepsRunning();
    void lostFileOkTerminates();
    void otherErrorsAreLeftAlone();
    void commonConnectionTargetsSameFile();
};

// Names are compared as whole text, blanks and case included. A match is replaced in place, and
// anything else is appended behind "; ".
void tst_DMSysConnection::setConnectionParam_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("replace") << "A=1;B=2"
                             << "B"
                             << "3"
                             << "A=1;B=3";
    QTest::newRow("append with space") << "A=1;B=2"
                                       << "C"
                                       << "3"
                                       << "A=1;B=2; C=3";
    // The added "; " and the blank in the name itself both remain, so two spaces stand before the
    // new B and the old B=2 is untouched.
    QTest::newRow("leading space never matches") << "A=1;B=2"
                                                 << " B"
                                                 << "3"
                                                 << "A=1;B=2;  B=3";
    QTest::newRow("case counts") << "A=1;B=2"
                                 << "b"
                                 << "3"
                                 << "A=1;B=2; b=3";
    QTest::newRow("empty string") << ""
                                  << "A"
                                  << "1"
                                  << "A=1";
    // A value runs to the next semicolon, not to the next equals sign, so a=b is replaced as a
    // whole and no =b is left behind.
    QTest::newRow("value with equals") << "Data Source=x;P=a=b"
                                       << "P"
                                       << "c"
                                       << "Data Source=x;P=c";
}

void tst_DMSysConnection::setConnectionParam()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    Tvx_ADOTools::SetConnectionParam(text, name, value);
    QCOMPARE(text, expected);
}

void tst_DMSysConnection::connectStepsRunInOrder()
{
    TestHome home;
    TDMSys sys;
    QCOMPARE(sys.ConnectCount(), 1u);
    QCOMPARE(sys.UpgradeScriptRuns(), 1);
    QCOMPARE(sys.SystemSettingsLoads(), 1);
    QVERIFY(sys.ConnectionString().contains(home.databasePath()));

    // A second connect reloads the settings but runs the script no more.
    sys.DisconnectDatabase();
    QVERIFY(!sys.IsConnected());
    sys.ConnectDatabase();
    QVERIFY(sys.IsConnected());
    QCOMPARE(sys.ConnectCount(), 2u);
    QCOMPARE(sys.UpgradeScriptRuns(), 1);
    QCOMPARE(sys.SystemSettingsLoads(), 2);
    // Reconnecting an open connection loads the settings again, taking the count from 2 to 3.
    QVERIFY(sys.ReconnectDatabase());
    QCOMPARE(sys.UpgradeScriptRuns(), 1);
    QCOMPARE(sys.SystemSettingsLoads(), 3);
}

// The connects column also serves as the expected number of settings loads, since a real connect
// loads them once.
void tst_DMSysConnection::connectDatabaseOpensOnlyClosedConnections_data()
{
    QTest::addColumn<bool>("disconnectFirst");
    QTest::addColumn<quint32>("connects");
    QTest::addColumn<bool>("queriesStayOpen");
    QTest::newRow("after disconnect") << true << 2u << false;
    QTest::newRow("while connected") << false << 1u << true;
}

void tst_DMSysConnection::connectDatabaseOpensOnlyClosedConnections()
{
    QFETCH(bool, disconnectFirst);
    QFETCH(quint32, connects);
    QFETCH(bool, queriesStayOpen);
    TestHome home;
    TDMSys sys;
    Tdm_Common common;
    // This global is how TDMSys reaches the common module, whose connection is closed and opened
    // along with its own.
    dm_Common = &common;
    common.SetDataBasePassword(TDMSys::GetDataBasePassword());
    common.SetDataBaseFile(TDMSys::GetDataBaseDir() + TDMSys::GetDataBaseFileName());
    QSqlQuery mainQuery(sys.Connection());
    QVERIFY(mainQuery.exec("SELECT intID FROM BasicData_SystemProfile"));
    // Only the first row is read, so the query is still in the middle of its result. The later
    // next() can be true only if the table holds a second row.
    QVERIFY(mainQuery.next());
    QSqlQuery commonQuery(common.Connection());
    QVERIFY(commonQuery.exec("SELECT intID FROM BasicData_SystemProfile"));
    QVERIFY(commonQuery.next());
    if (disconnectFirst)
        sys.DisconnectDatabase();
    sys.ConnectDatabase();
    QVERIFY(sys.IsConnected());
    QVERIFY(common.IsConnected());
    QCOMPARE(sys.ConnectCount(), connects);
    QCOMPARE(sys.SystemSettingsLoads(), int(connects));
    // Opening an open connection again would close the queries open on it.
    QCOMPARE(mainQuery.next(), queriesStayOpen);
    QCOMPARE(commonQuery.next(), queriesStayOpen);
    mainQuery = QSqlQuery();
    commonQuery = QSqlQuery();
    // common is a local, so the global is cleared before it goes out of scope.
    dm_Common = nullptr;
}

// SQLite by default creates a missing file when it opens one, which would put an empty database in
// place of a lost one. The constructor has to raise instead.
void tst_DMSysConnection::missingDatabaseRaises()
{
    TestHome home(TestHome::WithoutDatabase);
    QVERIFY_THROWS_EXCEPTION(std::exception, TDMSys());
    // Nothing was created in its place.
    QVERIFY(!QFile::exists(home.databasePath()));
}

// Code 10 is SQLite's I/O error. The file is still in place, so the reconnect succeeds and there
// is no reason to ask: the connect count goes from 1 to 2.
void tst_DMSysConnection::reconnectAfterIoErrorIsSilent()
{
    TestHome home;
    ScriptedMessenger msg;
    TDMSys sys;
    bool terminated = false;
    sys.TerminateApplication = [&] { terminated = true; };
    sys.ADOConnSQLExecuteComplete(
        QSqlError("disk I/O error", "disk I/O error", QSqlError::StatementError, "10"));
    QCOMPARE(msg.count(), 0);
    QVERIFY(!terminated);
    QVERIFY(sys.IsConnected());
    QCOMPARE(sys.ConnectCount(), 2u);
    QSqlQuery q(sys.Connection());
    QVERIFY(q.exec("SELECT COUNT(*) FROM BasicData_SystemProfile"));
}

void tst_DMSysConnection::lostFileAsksAndCancelKeepsRunning()
{
    TestHome home;
    ScriptedMessenger msg;
    msg.scriptAnswers({IMessenger::Cancel});
    TDMSys sys;
    bool terminated = false;
    sys.TerminateApplication = [&] { terminated = true; };
    // With the file moved away the reconnect must fail, which is what leads to the question.
    QVERIFY(QFile::rename(home.databasePath(), home.databasePath() + ".away"));
    sys.ADOConnSQLExecuteComplete(
        QSqlError("unable to open", "unable to open", QSqlError::StatementError, "14"));
    QCOMPARE(msg.questions, QStringList{"数据库连接已经断开,需要退出系统吗?"});
    QVERIFY(!terminated);
    QVERIFY(!sys.IsConnected());
    // The file was not created anew by the attempt.
    QVERIFY(!QFile::exists(home.databasePath()));
}

void tst_DMSysConnection::lostFileOkTerminates()
{
    TestHome home;
    ScriptedMessenger msg;
    msg.scriptAnswers({IMessenger::Ok});
    TDMSys sys;
    bool terminated = false;
    sys.TerminateApplication = [&] { terminated = true; };
    QVERIFY(QFile::rename(home.databasePath(), home.databasePath() + ".away"));
    // No code is given here, so the connection-error type alone marks the connection as lost. With
    // code 1811 the same type is ignored, as otherErrorsAreLeftAlone shows.
    sys.ADOConnSQLExecuteComplete(QSqlError("", "", QSqlError::ConnectionError));
    QCOMPARE(msg.questions.size(), 1);
    QVERIFY(terminated);
}

void tst_DMSysConnection::otherErrorsAreLeftAlone()
{
    TestHome home;
    ScriptedMessenger msg;
    TDMSys sys;
    // A constraint or syntax error is the caller's, not a lost connection.
    sys.ADOConnSQLExecuteComplete(QSqlError("", "constraint", QSqlError::StatementError, "19"));
    sys.ADOConnSQLExecuteComplete(QSqlError("", "syntax", QSqlError::StatementError, "1"));
    // The SQLite driver gives a failed statement the connection-error type.
    sys.ADOConnSQLExecuteComplete(
        QSqlError("Unable to fetch row", "forced", QSqlError::ConnectionError, "1811"));
    QCOMPARE(msg.count(), 0);
    // A count still at 1 shows that no silent reconnect was tried either.
    QCOMPARE(sys.ConnectCount(), 1u);
}

void tst_DMSysConnection::commonConnectionTargetsSameFile()
{
    TestHome home;
    TDMSys sys;
    Tdm_Common common;
    dm_Common = &common;
    common.SetDataBasePassword(TDMSys::GetDataBasePassword());
    // Directory and name are joined without a separator, so one of them must already supply it for
    // the path to equal databasePath().
    common.SetDataBaseFile(TDMSys::GetDataBaseDir() + TDMSys::GetDataBaseFileName());
    const QString cs = common.BuildConnectionString();
    QCOMPARE(Tvx_ADOTools::GetConnectionParam(cs, "Data Source"), home.databasePath());
    QCOMPARE(Tvx_ADOTools::GetConnectionParam(cs, "Database Password"), QString("kolbarimunq5824"));
    // Building the string does not open anything; the first call of Connection() below does.
    QVERIFY(!common.IsConnected());
    QSqlQuery ins(sys.Connection());
    // The row is written through one connection and read through the other, which works only if
    // both have the same file open.
    QVERIFY(ins.exec("INSERT INTO UseCompany (vhrName) VALUES ('店')"));
    QSqlQuery q(common.Connection());
    QVERIFY(q.exec("SELECT vhrName FROM UseCompany"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("店"));
    q = QSqlQuery();
    // common is not told directly: TDMSys closes and opens it through dm_Common.
    sys.DisconnectDatabase();
    QVERIFY(!common.IsConnected());
    sys.ConnectDatabase();
    QVERIFY(common.IsConnected());
}

KORVANE_TEST_MAIN(tst_DMSysConnection)

} // namespace tst_DMSysConnection_unit
#include "tst_DMSysConnection.moc"
