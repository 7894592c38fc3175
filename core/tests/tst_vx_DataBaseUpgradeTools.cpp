/*
 * Runs upgrade scripts against a fresh SQLite database and checks which statements take effect,
 * what is reported and which date is recorded afterwards. A script is a series of SQL statements,
 * each under a header in braces with a date and optional database kinds, and ended by a terminator
 * line or the end of the input. A typical test sets the recorded date, runs a script through the
 * shared helper, then counts rows in T and reads the errors and the date back. The last test reads
 * statements directly, without running them. The recorded date has to be set before a run, since
 * it decides what counts as new.
 */
#include "core/Gb2312.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/vx_DataBaseUpgradeTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace tst_vx_DataBaseUpgradeTools_unit {

namespace {

const QString kConn = QStringLiteral("upgrade_test");

} // namespace

class tst_vx_DataBaseUpgradeTools : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHome> m_home;
    QStringList m_errors;

    // The connection is looked up by name on each use and no handle is kept as a member, because
    // Qt wants no open handles left when the connection is removed in cleanup.
    QSqlDatabase db() const { return QSqlDatabase::database(kConn); }

    void exec(const QString& sql) { TestSql::execOn(db(), sql); }

    // Gives the marker text both when the query fails and when the row is absent, so neither can
    // be mistaken for a date.
    QString storedDate()
    {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("select sValue from SysInfo where sName='UpgradeDate'")) || !q.next())
            return QStringLiteral("<none>");
        return q.value(0).toString();
    }

    // Returns -1 when the query fails, so a missing table cannot pass for an empty one. The table
    // name goes into the SQL as it stands, which suits the fixed names used here.
    int count(const QString& table)
    {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("select count(*) from ") + table) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // An update that matches no row still succeeds, so this relies on the record being there
    // already. A failing QVERIFY leaves this helper but not the calling test.
    void setStoredDate(const QString& value)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("update SysInfo set sValue=:v where sName='UpgradeDate'"));
        q.bindValue(QStringLiteral(":v"), value);
        QVERIFY(q.exec());
    }

    // Runs a script for database kind 1 with an error handler recording
    // into m_errors.
    void run(const QByteArray& script, int kind = 1)
    {
        // QBuffer needs a modifiable array and works on it without copying, so this local has to
        // outlive the buffer.
        QByteArray bytes = script;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Each run gets a new tools object, so what a second run knows about the first comes from
        // the database alone.
        Tvx_DataBaseUpgradeTools tools;
        tools.OnError = [this](const QString& m) { m_errors << m; };
        tools.Execute(db(), buffer, kind);
    }

private slots:
    // Runs before each test and each data row. It creates T alone; the SysInfo table with its
    // upgrade record is expected in the new database already, as the first test confirms.
    void init()
    {
        // One test object serves all tests, so errors of the previous one would otherwise be
        // counted again.
        m_errors.clear();
        m_home = std::make_unique<TestHome>();
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConn);
        d.setDatabaseName(m_home->databasePath());
        QVERIFY(d.open());
        exec(QStringLiteral("create table T (a INTEGER)"));
    }

    void cleanup()
    {
        // The handle is a temporary that is gone after this statement, which lets the connection
        // be removed next. The home goes last, once nothing has its database file open.
        QSqlDatabase::database(kConn).close();
        QSqlDatabase::removeDatabase(kConn);
        m_home.reset();
    }

    void newDatabaseHasTheUpgradeRecord()
    {
        // The marker for a missing row does not parse as a date, so this covers both the presence
        // of the record and its format.
        QVERIFY(QDateTime::fromString(storedDate(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }

    void runsOnceAndStoresTheDate()
    {
        setStoredDate(QStringLiteral("2009-12-31"));
        const QByteArray script = "{UpgradeDate=2010-01-01}\r\ninsert into T (a) values (1)\r\ngo\r\n";
        run(script);
        QCOMPARE(count(QStringLiteral("T")), 1);
        QCOMPARE(storedDate(), QStringLiteral("2010-01-01 00:00:00"));
        // The recorded date now equals the header date. Since a statement must be strictly later
        // to run, the second pass leaves it out and T keeps one row.
        run(script);
        QCOMPARE(count(QStringLiteral("T")), 1);
        QCOMPARE(storedDate(), QStringLiteral("2010-01-01 00:00:00"));
        QVERIFY(m_errors.isEmpty());
    }

    // The rows column is the number of inserts that must take effect, with 2009-12-31 recorded
    // before each script.
    void statementSelection_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");

        const QByteArray insert = "insert into T (a) values (1)\n";
        QTest::newRow("types 2 skipped for kind 1")
            << "{UpgradeDate=2010-01-01;DataBaseTypes=2}\n" + insert + "go\n"
            << 1 << 0;
        // The types act as a set of bits: 3 holds both 1 and 2, so kind 1 is covered, while the
        // value 2 alone leaves kind 1 out.
        QTest::newRow("types 3 runs for kind 1")
            << "{UpgradeDate=2010-01-01;DataBaseTypes=3}\n" + insert + "go\n"
            << 1 << 1;
        QTest::newRow("types 2 runs for kind 2")
            << "{UpgradeDate=2010-01-01;DataBaseTypes=2}\n" + insert + "go\n"
            << 2 << 1;
        // Zero has no bit set, yet it stands for no restriction.
        QTest::newRow("types 0 means all") << "{UpgradeDate=2010-01-01;DataBaseTypes=0}\n" + insert + "go\n"
                                           << 1 << 1;
        QTest::newRow("names in any case") << "{upgradedate=2010-01-01; DATABASETYPES=2}\n" + insert + "go\n"
                                           << 1 << 0;
        QTest::newRow("no header never runs") << insert + "go\n" << 1 << 0;
        QTest::newRow("header without date never runs") << "{DataBaseTypes=1}\n" + insert + "go\n" << 1 << 0;
        // A header without a time means midnight, which equals the recorded date and so is not
        // later. The next row shows that one second more is enough.
        QTest::newRow("dated on the recorded date") << "{UpgradeDate=2009-12-31}\n" + insert + "go\n"
                                                    << 1 << 0;
        QTest::newRow("one second later") << "{UpgradeDate=2009-12-31 00:00:01}\n" + insert + "go\n"
                                          << 1 << 1;
        QTest::newRow("last statement without terminator") << "{UpgradeDate=2010-01-01}\n" + insert << 1 << 1;
        QTest::newRow("GO ends a statement")
            << "{UpgradeDate=2010-01-01}\n" + insert + "GO\n{UpgradeDate=2010-01-02}\n" + insert + "Go\n"
            << 1 << 2;
        // The second statement has no terminator at all and is closed by the end of the script.
        QTest::newRow("<-> ends a statement")
            << "{UpgradeDate=2010-01-01}\n" + insert + "<->\n{UpgradeDate=2010-01-02}\n" + insert << 1 << 2;
        QTest::newRow("lines trimmed") << "  \t{UpgradeDate=2010-01-01}  \r\n\t" + insert + "  go \t\r\n"
                                       << 1 << 1;
        // A commented header gives no date and a commented terminator ends nothing, so the insert
        // belongs to the real header and runs once.
        QTest::newRow("comments and blank lines")
            << "// {UpgradeDate=2011-01-01}\n\n{UpgradeDate=2010-01-01}\n// go\n" + insert + "\ngo\n"
            << 1 << 1;
        // The second line adds to the first instead of replacing it: the date would let the insert
        // run, but types 2 keeps it from kind 1.
        QTest::newRow("two header lines joined")
            << "{UpgradeDate=2010-01-01}\n{DataBaseTypes=2}\n" + insert + "go\n"
            << 1 << 0;
        QTest::newRow("two header lines, kind matches")
            << "{DataBaseTypes=2}\n{UpgradeDate=2010-01-01}\n" + insert + "go\n"
            << 2 << 1;
        // The second insert has no header of its own and does not inherit the one before it, so
        // one row is expected.
        QTest::newRow("header belongs to the next statement only")
            << "{UpgradeDate=2010-01-01}\n" + insert + "go\n" + insert + "go\n"
            << 1 << 1;
        // Both run because each is compared with the date recorded before the run. Comparing with
        // the date of the statement just executed would drop the second one.
        QTest::newRow("file order, not date order")
            << "{UpgradeDate=2011-01-01}\n" + insert + "go\n{UpgradeDate=2010-06-01}\n" + insert + "go\n"
            << 1 << 2;
        QTest::newRow("space after the brace") << "{ UpgradeDate=2010-01-01}\n" + insert + "go\n" << 1 << 1;
        // Trimming takes the line feed off the insert, so the script has bare carriage returns as
        // its sole line ends.
        QTest::newRow("CR line ends") << "{UpgradeDate=2010-01-01}\r" + insert.trimmed() +
                                             "\rgo\r{UpgradeDate=2010-01-02}\r" + insert.trimmed() + "\r"
                                      << 1 << 2;
    }

    void statementSelection()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, kind);
        QFETCH(int, rows);
        setStoredDate(QStringLiteral("2009-12-31"));
        run(script, kind);
        QCOMPARE(count(QStringLiteral("T")), rows);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
        // A script from which nothing ran must not move the recorded date, or later statements
        // with earlier dates would be lost.
        if (rows == 0)
            QCOMPARE(storedDate(), QStringLiteral("2009-12-31"));
    }

    void multiLineStatement()
    {
        setStoredDate(QStringLiteral("2009-12-31"));
        // The second statement needs the table made by the first, so they must run in file order.
        // It also carries the earlier date, and the recorded date has to be the latest of the two
        // rather than the last one read.
        run("{UpgradeDate=2010-03-04 05:06:07}\ncreate table U (\n  a INTEGER,\n  b TEXT\n)\ngo\n"
            "{UpgradeDate=2010-01-01}\ninsert into U (a, b)\nvalues (7, 'x')\ngo\n");
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
        QCOMPARE(count(QStringLiteral("U")), 1);
        QCOMPARE(storedDate(), QStringLiteral("2010-03-04 05:06:07"));
    }

    void goWithSemicolonIsSql()
    {
        setStoredDate(QStringLiteral("2009-12-31"));
        run("{UpgradeDate=2010-01-01}\ninsert into T (a) values (1)\ngo;\ngo\n"
            "{UpgradeDate=2010-01-02}\ninsert into T (a) values (2)\ngo\n");
        // "go;" is part of the first statement's text, which then fails; the
        // second statement still runs.
        QCOMPARE(count(QStringLiteral("T")), 1);
        QCOMPARE(m_errors.size(), 1);
        // The number is the line of the terminator: header 1, insert 2, "go;" 3, "go" 4.
        QVERIFY2(m_errors.first().startsWith(QStringLiteral("(line: 4)")), qPrintable(m_errors.first()));
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("select a from T")) && q.next());
        // The row count alone would not tell which insert took effect; the value 2 shows it was
        // the second.
        QCOMPARE(q.value(0).toInt(), 2);
    }

    void failingStatementIsReportedAndTheRunGoesOn()
    {
        setStoredDate(QStringLiteral("2009-12-31"));
        run("{UpgradeDate=2010-01-01}\ninsert into T (a) values (1)\ngo\n"
            "{UpgradeDate=2010-05-01}\nalter table Missing add column b TEXT\ngo\n"
            "{UpgradeDate=2010-02-01}\ninsert into T (a) values (3)\ngo\n");
        QCOMPARE(count(QStringLiteral("T")), 2);
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().startsWith(QStringLiteral("(line: 6)")), qPrintable(m_errors.first()));
        QVERIFY2(m_errors.first().contains(QStringLiteral("Missing")), qPrintable(m_errors.first()));
        // The failing statement counts as run.
        QCOMPARE(storedDate(), QStringLiteral("2010-05-01 00:00:00"));
    }

    void dateWithFractionOfASecondRunsOnce()
    {
        setStoredDate(QStringLiteral("2009-12-31"));
        const QByteArray script = "{UpgradeDate=2010-01-01 08:00:00.5}\ninsert into T (a) values (1)\ngo\n";
        run(script);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
        QCOMPARE(count(QStringLiteral("T")), 1);
        // The record keeps whole seconds. The second run therefore has to compare the header
        // without its fraction too, as 08:00:00.5 would otherwise be later than the stored
        // 08:00:00 and run again.
        QCOMPARE(storedDate(), QStringLiteral("2010-01-01 08:00:00"));
        run(script);
        QCOMPARE(count(QStringLiteral("T")), 1);
    }

    void badHeaderLeavesItsStatementOut()
    {
        setStoredDate(QStringLiteral("2009-12-31"));
        run("{UpgradeDate=2010-13-01}\ninsert into T (a) values (1)\ngo\n"
            "{UpgradeDate=2010-01-01;DataBaseTypes=x}\ninsert into T (a) values (2)\ngo\n"
            "{UpgradeDate=2010-01-02}\ninsert into T (a) values (3)\ngo\n");
        QCOMPARE(count(QStringLiteral("T")), 1);
        QCOMPARE(m_errors.size(), 2);
        QVERIFY(m_errors.at(0).startsWith(QStringLiteral("(line: 3)")));
        QVERIFY(m_errors.at(1).startsWith(QStringLiteral("(line: 6)")));
        QCOMPARE(storedDate(), QStringLiteral("2010-01-02 00:00:00"));
    }

    void recordedDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("errors");
        QTest::newRow("empty value: everything dated runs") << QString() << 2 << 0;
        QTest::newRow("unparsable value: reported, everything runs")
            << QStringLiteral("31/12/2009") << 2 << 1;
        // Noon on 1 January is later than the first header's midnight but earlier than the
        // second's, so one of the two statements runs.
        QTest::newRow("date with time") << QStringLiteral("2010-01-01 12:00:00") << 1 << 0;
    }

    void recordedDate()
    {
        QFETCH(QString, stored);
        QFETCH(int, rows);
        QFETCH(int, errors);
        setStoredDate(stored);
        run("{UpgradeDate=2010-01-01}\ninsert into T (a) values (1)\ngo\n"
            "{UpgradeDate=2010-01-02}\ninsert into T (a) values (2)\ngo\n");
        QCOMPARE(count(QStringLiteral("T")), rows);
        QCOMPARE(m_errors.size(), errors);
        // Holds for each row: even an empty or unparsable value is replaced by the latest date
        // once the run is over.
        QCOMPARE(storedDate(), QStringLiteral("2010-01-02 00:00:00"));
    }

    void missingRecordStoresNothing()
    {
        // Without a record there is no date to compare with, so the statement runs. The count of 0
        // afterwards shows that a run updates the record but does not create one.
        exec(QStringLiteral("delete from SysInfo"));
        run("{UpgradeDate=2010-01-01}\ninsert into T (a) values (1)\ngo\n");
        QCOMPARE(count(QStringLiteral("T")), 1);
        QCOMPARE(count(QStringLiteral("SysInfo")), 0);
    }

    void missingTableIsReported()
    {
        exec(QStringLiteral("drop table SysInfo"));
        run("{UpgradeDate=2010-01-01}\ninsert into T (a) values (1)\ngo\n");
        QCOMPARE(count(QStringLiteral("T")), 1);
        // One error in total is expected for the run, and the missing table must not stop the
        // statement from being executed.
        QCOMPARE(m_errors.size(), 1);
    }

    void gb2312AndUtf8Scripts()
    {
        setStoredDate(QStringLiteral("2009-12-31"));
        exec(QStringLiteral("create table N (s TEXT)"));
        const QString name = QStringLiteral("张三");
        // The same name is written once in GB2312 and once in UTF-8 within one script, so the
        // decoding cannot be picked once for the whole input.
        run("{UpgradeDate=2010-01-01}\ninsert into N (s) values ('" + Gb2312::encode(name) +
            "')\ngo\n"
            "{UpgradeDate=2010-01-02}\ninsert into N (s) values ('" +
            name.toUtf8() + "')\ngo\n");
        QSqlQuery q(db());
        // The query has no ordering, which does not matter because both rows must hold the same
        // text.
        QVERIFY(q.exec(QStringLiteral("select s from N")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), name);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), name);
    }

    void readStatement()
    {
        QByteArray bytes = "// c\n{A=1}\n{}\n{B=2}\nselect 1\nselect 2\ngo\n{C=3}\ngo\nselect 3";
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        Tvx_DataBaseUpgradeTools tools;
        QStringList lines;
        QString header;
        QVERIFY(tools.ReadStatement(buffer, lines, header));
        // The parts of several header lines are joined with "; ", and the empty braces between
        // them add nothing.
        QCOMPARE(header, QStringLiteral("A=1; B=2"));
        QCOMPARE(lines, QStringList({QStringLiteral("select 1"), QStringLiteral("select 2")}));
        QCOMPARE(tools.LineCount(), 7);
        // The same two variables are passed again without clearing; each call must replace what
        // the previous one left in them.
        QVERIFY(tools.ReadStatement(buffer, lines, header));
        QCOMPARE(header, QStringLiteral("C=3"));
        // A header with no SQL under it still counts as a statement, so the call returns true with
        // an empty list.
        QVERIFY(lines.isEmpty());
        QVERIFY(tools.ReadStatement(buffer, lines, header));
        QCOMPARE(lines, QStringList({QStringLiteral("select 3")}));
        QVERIFY(header.isEmpty());
        // False means that the input is used up; the line count stays at 10.
        QVERIFY(!tools.ReadStatement(buffer, lines, header));
        QCOMPARE(tools.LineCount(), 10);
    }
};

KORVANE_TEST_MAIN(tst_vx_DataBaseUpgradeTools)

} // namespace tst_vx_DataBaseUpgradeTools_unit
#include "tst_vx_DataBaseUpgradeTools.moc"
