/*
 * Starts the system data module against a throwaway home directory and checks which dated
 * statements of UpgradeDataBase.bas it runs, records and reports. The usual path sets the
 * UpgradeDate row of SysInfo back, writes a script, constructs TDMSys, then reads the database
 * through SQL. The order matters, because the constructor itself runs the script: files and dates
 * must be in place before it. The tests share the global DMSys pointer, so each session is deleted
 * before the next one starts.
 */
#include "core/DMSys.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/TestZone.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

// The upgrade script run by the system data module at the first connect.
namespace tst_DMSysUpgrade_unit {

// Qt Test calls the private slots one by one; a slot ending in _data only fills the table of rows
// for its namesake, which then runs once per row.
class tst_DMSysUpgrade : public QObject
{
    Q_OBJECT

private:
    // The file is closed when f leaves scope, so the bytes are on disk before a TDMSys reads them.
    // A failed QVERIFY returns from this helper only, and the calling test goes on after marking
    // the failure.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static void execOnFile(const QString& dbPath, const QString& sql) { TestSql::execOnFile(dbPath, {sql}); }

    // An invalid result becomes "<error>", which keeps a failed query apart from a count of zero.
    // Tests rely on this: "0" from count(*) on Upgraded means the table exists and is empty.
    static QString scalar(const QString& sql)
    {
        const QVariant v = TestSql::value(sql);
        return v.isValid() ? v.toString() : QStringLiteral("<error>");
    }

    // Starting from 2009-12-31, the first statement creates the table, the second is passed over
    // for its DataBaseTypes of 2, and the third matches this database and inserts one row. The CR
    // LF endings are exercised here; the other scripts use bare LF.
    const QByteArray m_script = "// created by the upgrade\r\n"
                                "{UpgradeDate=2010-01-01}\r\n"
                                "create table Upgraded (a INTEGER)\r\n"
                                "go\r\n"
                                "{UpgradeDate=2010-01-01 00:00:01;DataBaseTypes=2}\r\n"
                                "create table OtherKind (a INTEGER)\r\n"
                                "go\r\n"
                                "{UpgradeDate=2010-01-01 00:00:02;DataBaseTypes=3}\r\n"
                                "insert into Upgraded (a) values (1)\r\n";

private slots:
    void runsOncePerDatabase()
    {
        ScriptedMessenger msg;
        TestHome home;
        writeFile(home.filePath(QStringLiteral("UpgradeDataBase.bas")), m_script);
        execOnFile(home.databasePath(),
                   QStringLiteral("update SysInfo set sValue='2009-12-31' where sName='UpgradeDate'"));

        DMSys = new TDMSys;
        QCOMPARE(DMSys->UpgradeScriptRuns(), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Upgraded")), QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where name='OtherKind'")),
                 QStringLiteral("0"));
        // The recorded date is that of the last statement run, time of day included, so a later
        // script can add statements within the same day.
        QCOMPARE(scalar(QStringLiteral("select sValue from SysInfo where sName='UpgradeDate'")),
                 QStringLiteral("2010-01-01 00:00:02"));
        // Once per run: a later call does nothing more than count.
        DMSys->RunUpgradeScript();
        QCOMPARE(DMSys->UpgradeScriptRuns(), 2);
        // A repeated insert would have made this 2.
        QCOMPARE(scalar(QStringLiteral("select count(*) from Upgraded")), QStringLiteral("1"));
        // A reconnect is not a first connect.
        QVERIFY(DMSys->ReconnectDatabase());
        QCOMPARE(DMSys->UpgradeScriptRuns(), 2);
        delete DMSys;

        // The next start runs nothing.
        DMSys = new TDMSys;
        // The counter belongs to the object, so a new one starts over: 1 is the constructor's own
        // call, even though no statement is due.
        QCOMPARE(DMSys->UpgradeScriptRuns(), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Upgraded")), QStringLiteral("1"));
        delete DMSys;
        // A statement meant for another kind of database is passed over without a message.
        QVERIFY(msg.messages.isEmpty());
    }

    // UpgradeDate is left as the fresh database has it, so the script's 2010 dates are not due.
    // The lookup goes through sqlite_master because counting rows of an absent table would give
    // "<error>".
    void newDatabaseIsUpToDate()
    {
        TestHome home;
        writeFile(home.filePath(QStringLiteral("UpgradeDataBase.bas")), m_script);
        DMSys = new TDMSys;
        QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where name='Upgraded'")),
                 QStringLiteral("0"));
        delete DMSys;
    }

    void missingScriptIsSkipped()
    {
        TestHome home;
        // The first session only reads the date and is closed before the second starts, so the
        // comparison spans a complete restart.
        const QString before = [&] {
            DMSys = new TDMSys;
            const QString v = scalar(QStringLiteral("select sValue from SysInfo where sName='UpgradeDate'"));
            delete DMSys;
            return v;
        }();
        DMSys = new TDMSys;
        // The counter counts calls, not statements, so it reaches 1 without a script file.
        QCOMPARE(DMSys->UpgradeScriptRuns(), 1);
        QCOMPARE(scalar(QStringLiteral("select sValue from SysInfo where sName='UpgradeDate'")), before);
        delete DMSys;
    }

    void failingStatementIsLogged_data()
    {
        QTest::addColumn<QString>("isLog");
        QTest::newRow("logging on") << QStringLiteral("1");
        QTest::newRow("logging off") << QStringLiteral("0");
    }

    void failingStatementIsLogged()
    {
        QFETCH(QString, isLog);
        ScriptedMessenger msg;
        TestHome home(TestHome::WithDatabase, QStringLiteral("[Log]\nIsLog=") + isLog + QLatin1Char('\n'));
        execOnFile(home.databasePath(),
                   QStringLiteral("update SysInfo set sValue='2009-12-31' where sName='UpgradeDate'"));
        writeFile(home.filePath(QStringLiteral("UpgradeDataBase.bas")),
                  "{UpgradeDate=2010-01-01}\nalter table NoSuchTable add column b TEXT\ngo\n"
                  "{UpgradeDate=2010-01-02}\ncreate table Upgraded (a INTEGER)\ngo\n");
        DMSys = new TDMSys;
        // The table exists, so the second statement ran after the first had failed, whichever way
        // logging is set.
        QCOMPARE(scalar(QStringLiteral("select count(*) from Upgraded")), QStringLiteral("0"));
        delete DMSys;

        QFile log(home.filePath(QStringLiteral("Log.txt")));
        if (isLog == QLatin1String("0")) {
            QVERIFY(!log.exists());
            return;
        }
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        QCOMPARE(lines.size(), 2); // one line and the empty rest after its CR LF
        const QString line = QString::fromUtf8(lines.first());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                                                   "UpgradeDataBase=\\(line: 3\\).*NoSuchTable.*\r$"))
                     .match(line)
                     .hasMatch(),
                 qPrintable(line));
    }

    // A statement left out is told to the operator, whether it failed or its
    // date could not be read; the statements after it still run.
    void leftOutStatementsAreTold_data()
    {
        QTest::addColumn<QByteArray>("statement");
        QTest::addColumn<QString>("told");
        // The QByteArray wrapper is needed: Qt Test stores a plain literal as QString, which would
        // not match the column type.
        QTest::newRow("failing statement")
            << QByteArray("{UpgradeDate=2010-01-01}\nalter table NoSuchTable add b TEXT")
            << QStringLiteral("NoSuchTable");
        QTest::newRow("unreadable date")
            << QByteArray("{UpgradeDate=2010-13-45}\ncreate table Lost (a INTEGER)")
            << QStringLiteral("2010-13-45");
        QTest::newRow("unreadable database kinds")
            << QByteArray("{UpgradeDate=2010-01-01;DataBaseTypes=x}\ncreate table Lost (a INTEGER)")
            << QStringLiteral("'x'");
    }

    void leftOutStatementsAreTold()
    {
        QFETCH(QByteArray, statement);
        QFETCH(QString, told);
        ScriptedMessenger msg;
        TestHome home;
        execOnFile(home.databasePath(),
                   QStringLiteral("update SysInfo set sValue='2009-12-31' where sName='UpgradeDate'"));
        writeFile(home.filePath(QStringLiteral("UpgradeDataBase.bas")),
                  statement + "\ngo\n{UpgradeDate=2010-01-02}\ncreate table Upgraded (a INTEGER)\ngo\n");
        DMSys = new TDMSys;
        QCOMPARE(scalar(QStringLiteral("select count(*) from Upgraded")), QStringLiteral("0"));
        delete DMSys;
        // Checked after the session is closed, so a message from shutdown would count too. The
        // size also has to be tested before first(), which must not be called on an empty list.
        QCOMPARE(msg.messages.size(), 1);
        QVERIFY2(msg.messages.first().startsWith(
                     QStringLiteral("数据库升级脚本 UpgradeDataBase.bas 有 1 处未能执行:")) &&
                     msg.messages.first().contains(told),
                 qPrintable(msg.messages.first()));
    }

    // A date in an hour the local clock skipped reads as itself.
    void dateInASkippedHourRuns()
    {
        // The zone is set before the module starts, and being declared first it is restored last.
        // Dates passed through local time could move 02:30 by an hour; the stored text must still
        // read 02:30:00.
        TestZone zone("Asia/Shanghai");
        ScriptedMessenger msg;
        TestHome home;
        execOnFile(
            home.databasePath(),
            QStringLiteral("update SysInfo set sValue='1988-04-17 01:00:00' where sName='UpgradeDate'"));
        writeFile(home.filePath(QStringLiteral("UpgradeDataBase.bas")),
                  "{UpgradeDate=1988-04-17 02:30:00}\ncreate table Upgraded (a INTEGER)\ngo\n");
        DMSys = new TDMSys;
        QCOMPARE(scalar(QStringLiteral("select count(*) from Upgraded")), QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("select sValue from SysInfo where sName='UpgradeDate'")),
                 QStringLiteral("1988-04-17 02:30:00"));
        delete DMSys;
        // Recorded, it is not run again.
        DMSys = new TDMSys;
        delete DMSys;
        // Running the statement again would fail on the existing table and leave a message, so an
        // empty list shows that the second start skipped it.
        QVERIFY2(msg.messages.isEmpty(), qPrintable(msg.messages.join('|')));
    }
};

KORVANE_TEST_MAIN(tst_DMSysUpgrade)

} // namespace tst_DMSysUpgrade_unit
#include "tst_DMSysUpgrade.moc"
