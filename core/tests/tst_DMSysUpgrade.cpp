#include "core/DMSys.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

// The upgrade script run by the system data module at the first connect.
class tst_DMSysUpgrade : public QObject
{
    Q_OBJECT

private:
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static void execOnFile(const QString& dbPath, const QString& sql)
    {
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prep"));
            d.setDatabaseName(dbPath);
            QVERIFY(d.open());
            QSqlQuery q(d);
            QVERIFY(q.exec(sql));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("prep"));
    }

    static QString scalar(const QString& sql)
    {
        QSqlQuery q(DMSys->Connection());
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("<error>");
        return q.value(0).toString();
    }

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
        QCOMPARE(scalar(QStringLiteral("select sValue from SysInfo where sName='UpgradeDate'")),
                 QStringLiteral("2010-01-01 00:00:02"));
        // Once per run: a later call does nothing more than count.
        DMSys->RunUpgradeScript();
        QCOMPARE(DMSys->UpgradeScriptRuns(), 2);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Upgraded")), QStringLiteral("1"));
        // A reconnect is not a first connect.
        QVERIFY(DMSys->ReconnectDatabase());
        QCOMPARE(DMSys->UpgradeScriptRuns(), 2);
        delete DMSys;

        // The next start runs nothing.
        DMSys = new TDMSys;
        QCOMPARE(DMSys->UpgradeScriptRuns(), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Upgraded")), QStringLiteral("1"));
        delete DMSys;
        QVERIFY(msg.messages.isEmpty());
    }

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
        const QString before = [&] {
            DMSys = new TDMSys;
            const QString v = scalar(QStringLiteral("select sValue from SysInfo where sName='UpgradeDate'"));
            delete DMSys;
            return v;
        }();
        DMSys = new TDMSys;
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
};

KORVANE_TEST_MAIN(tst_DMSysUpgrade)
#include "tst_DMSysUpgrade.moc"
