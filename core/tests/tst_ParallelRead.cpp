/*
 * Checks that a date range read in parts gives the same figures as one read of the whole range.
 * Split and SplitByBills cut the range, and Map and Run hand the parts to a callback, which notes
 * sums, connection names or failures for the test to compare. Tests that need real data use
 * DayFile, a temporary SQLite file whose rows make a lost or doubled day visible in the sum. The
 * number of parts has to be set with SetMaxPartsForTesting before the range is split, and cleanup
 * sets it back to 0 afterwards.
 */
#include "core/ParallelRead.h"

#include "core/testsupport/TestRegistry.h"
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <stdexcept>

namespace tst_ParallelRead_unit {

namespace {

// Both ends are included: 3653 days, three of them leap days. Four parts therefore hold 913 or 914
// days.
const QDate kFirst(2016, 1, 1);
const QDate kLast(2025, 12, 31);

// A WAL database file with one row per day of the ten years, its amount the
// day's number.
class DayFile
{
public:
    // Opens the file under a fixed connection name, so one DayFile at a time can exist. The local
    // handles end with the constructor, and later users fetch the connection by name through db().
    DayFile()
    {
        m_file = m_dir.filePath(QStringLiteral("days.db"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_days"));
        db.setDatabaseName(m_file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // With a write-ahead log a reader keeps its view of the file while another connection
        // commits, which partsSeeOneStateOfTheFile depends on. The mode is stored in the file, so
        // connections opened later use it too.
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
        QVERIFY(q.exec(QStringLiteral("create table Day (d text, n integer)")));
        // One transaction around the inserts; otherwise each of the 3653 rows would be a commit of
        // its own.
        QVERIFY(db.transaction());
        QVERIFY(q.prepare(QStringLiteral("insert into Day values (?, ?)")));
        int n = 0;
        for (QDate d = kFirst; d <= kLast; d = d.addDays(1)) {
            q.addBindValue(d.toString(Qt::ISODate));
            // Numbers run from 1 on the first day to 3653 on the last, so the whole range adds up
            // to 6674031 and later days weigh more than earlier ones.
            q.addBindValue(++n);
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
    }
    ~DayFile()
    {
        // The false stops the lookup from opening the connection again if it is closed. The file
        // is closed here, before m_dir is destroyed and deletes the directory with it.
        QSqlDatabase::database(QStringLiteral("tst_days"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("tst_days"));
    }
    QSqlDatabase db() const { return QSqlDatabase::database(QStringLiteral("tst_days")); }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

// Adds up the days from first to last, both included. Dates are compared as text, which works
// because ISO dates sort in calendar order.
qint64 sumOf(const QSqlDatabase& db, const QDate& first, const QDate& last)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select coalesce(sum(n), 0) from Day where d >= ? and d <= ?"));
    q.addBindValue(first.toString(Qt::ISODate));
    q.addBindValue(last.toString(Qt::ISODate));
    // A failure is thrown so that it cannot pass for a sum of 0. An aggregate without grouping
    // yields one row even when no day matches, so a missing row is a failure as well.
    if (!q.exec() || !q.next())
        throw std::runtime_error(q.lastError().text().toStdString());
    return q.value(0).toLongLong();
}

} // namespace

class tst_ParallelRead : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test and each data row, including failed ones, so the number of
    // parts set by one does not carry over to the next.
    void cleanup() { ParallelRead::SetMaxPartsForTesting(0); }

    void splitCoversTheDaysInOrder_data();
    void splitCoversTheDaysInOrder();
    void partsAddUpToOneRead();
    void partsHoldAboutAsManyBills_data();
    void partsHoldAboutAsManyBills();
    void partsSeeOneStateOfTheFile();
    void failureOfAPartIsThrownAfterAllEnded();
    void oneConnectionReadsInOnePart();
};

// The maximum is a ceiling, not a promise: with four parts allowed, 31 days stay in one and 184
// days give two. A reversed range or an invalid first day yields a single part instead of an empty
// list.
void tst_ParallelRead::splitCoversTheDaysInOrder_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("maxParts");
    QTest::addColumn<int>("parts");
    QTest::newRow("one day") << kLast << kLast << 4 << 1;
    QTest::newRow("a month") << QDate(2025, 12, 1) << kLast << 4 << 1;
    QTest::newRow("half a year: two parts") << QDate(2025, 7, 1) << kLast << 4 << 2;
    QTest::newRow("ten years") << kFirst << kLast << 4 << 4;
    QTest::newRow("ten years, one core") << kFirst << kLast << 1 << 1;
    QTest::newRow("ten years, three cores") << kFirst << kLast << 3 << 3;
    QTest::newRow("last before first") << kLast << kFirst << 4 << 1;
    QTest::newRow("no first day") << QDate() << kLast << 4 << 1;
}

void tst_ParallelRead::splitCoversTheDaysInOrder()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, maxParts);
    QFETCH(int, parts);
    ParallelRead::SetMaxPartsForTesting(maxParts);
    const QList<ParallelRead::Part> split = ParallelRead::Split(first, last);
    QCOMPARE(split.size(), parts);
    // The outer ends come back exactly as given, even for the reversed range and the invalid date.
    // That is why first <= last is checked further down only when there is more than one part.
    QCOMPARE(split.first().first, first);
    QCOMPARE(split.last().last, last);
    for (int i = 0; i < split.size(); ++i) {
        QCOMPARE(split[i].index, i);
        if (i > 0) {
            // Starting on the day after the previous part's last day rules out both a gap and a
            // day read twice.
            QCOMPARE(split[i].first, split[i - 1].last.addDays(1));
            QVERIFY(split[i].first <= split[i].last);
            // Shared out evenly: no part more than a day longer than another.
            QVERIFY(qAbs(split[i].first.daysTo(split[i].last) - split[0].first.daysTo(split[0].last)) <= 1);
        }
    }
}

void tst_ParallelRead::partsHoldAboutAsManyBills_data()
{
    QTest::addColumn<int>("maxParts");
    QTest::newRow("two parts") << 2;
    QTest::newRow("four parts") << 4;
}

// A salon that grows from one bill a day to seventeen: parts of days would
// give the last part most of the bills; parts of bills share them out, and
// still cover every day of the range in order.
void tst_ParallelRead::partsHoldAboutAsManyBills()
{
    QFETCH(int, maxParts);
    ParallelRead::SetMaxPartsForTesting(maxParts);
    // Declared outside the block so that it can be reset after the query and the temporary
    // directory are gone, right before the connection is removed.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_bills"));
    {
        QTemporaryDir dir;
        db.setDatabaseName(dir.filePath(QStringLiteral("bills.db")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(
            q.exec(QStringLiteral("create table Sale_Bill (intID integer primary key, dtmFillDate text)")));
        QVERIFY(q.exec(QStringLiteral("create index IX_Sale_Bill_FillDate on Sale_Bill (dtmFillDate)")));
        QVERIFY(db.transaction());
        QVERIFY(q.prepare(QStringLiteral("insert into Sale_Bill (dtmFillDate) values (?)")));
        const QDate first(2024, 1, 1), last(2025, 12, 31);
        // A bill of the day before and after the range: not counted.
        for (const QDate& d : {first.addDays(-1), last.addDays(1)}) {
            q.addBindValue(d.toString(Qt::ISODate) + QStringLiteral(" 10:00:00"));
            QVERIFY(q.exec());
        }
        // Integer division makes the growth stepwise over the 730 days between the ends: the first
        // day gets 1 bill, day 365 gets 1 + 8 = 9 and the last day 17, together 6215 bills.
        for (QDate d = first; d <= last; d = d.addDays(1))
            for (int i = 0, n = 1 + int(first.daysTo(d) * 16 / first.daysTo(last)); i < n; ++i) {
                q.addBindValue(d.toString(Qt::ISODate) + QStringLiteral(" 09:00:00"));
                QVERIFY(q.exec());
            }
        QVERIFY(db.commit());

        // Counts up to but not including the day after the part's last day. The stored text
        // carries a time, and "2025-12-31 09:00:00" sorts after "2025-12-31", so comparing with <=
        // on the last day would lose that day's bills. A failed query gives -1, which no real
        // count can be.
        auto billsIn = [&](const ParallelRead::Part& p) {
            QSqlQuery c(db);
            c.prepare(
                QStringLiteral("select count(*) from Sale_Bill where dtmFillDate >= ? and dtmFillDate < ?"));
            c.addBindValue(p.first.toString(Qt::ISODate));
            c.addBindValue(p.last.addDays(1).toString(Qt::ISODate));
            return c.exec() && c.next() ? c.value(0).toInt() : -1;
        };
        const QList<ParallelRead::Part> byDays = ParallelRead::Split(first, last);
        const QList<ParallelRead::Part> byBills = ParallelRead::SplitByBills(db, first, last);
        QCOMPARE(byBills.size(), maxParts);
        QCOMPARE(byBills.first().first, first);
        QCOMPARE(byBills.last().last, last);
        int total = 0;
        for (int i = 0; i < byBills.size(); ++i) {
            QCOMPARE(byBills[i].index, i);
            QVERIFY(byBills[i].first <= byBills[i].last);
            if (i > 0)
                QCOMPARE(byBills[i].first, byBills[i - 1].last.addDays(1));
            total += billsIn(byBills[i]);
        }
        // With four parts the share is 6215 / 4 = 1553 and a part may differ by 1553 / 20 = 77
        // bills. Cuts fall between days and a day has at most 17 bills, so an even split fits
        // within that.
        const int share = total / maxParts;
        for (const ParallelRead::Part& p : byBills)
            QVERIFY2(qAbs(billsIn(p) - share) <= share / 20, qPrintable(QString::number(billsIn(p))));
        // Shows that the data is uneven enough to matter: cut by days, the last part has more than
        // twice the bills of the first.
        QVERIFY(billsIn(byDays.last()) > 2 * billsIn(byDays.first()));

        // Without bills in the range, the parts are of days.
        QCOMPARE(ParallelRead::SplitByBills(db, QDate(2030, 1, 1), QDate(2031, 12, 31)).size(), maxParts);
        // An equal end of the first part shows that the cut was made by days, as the number of
        // parts alone would not.
        QCOMPARE(ParallelRead::SplitByBills(db, QDate(2030, 1, 1), QDate(2031, 12, 31)).first().last,
                 ParallelRead::Split(QDate(2030, 1, 1), QDate(2031, 12, 31)).first().last);
        db.close();
    }
    // Drops the last handle; removing a connection that is still referred to makes Qt warn that it
    // is in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tst_bills"));

    // A database without bills: parts of days.
    DayFile file;
    // DayFile has no Sale_Bill table, so SplitByBills cannot count bills here and must return the
    // same cuts as Split instead of failing.
    const QList<ParallelRead::Part> days = ParallelRead::Split(kFirst, kLast);
    const QList<ParallelRead::Part> split = ParallelRead::SplitByBills(file.db(), kFirst, kLast);
    QCOMPARE(split.size(), days.size());
    for (int i = 0; i < split.size(); ++i)
        QCOMPARE(split[i].last, days[i].last);
}

// The parts, each on a connection and thread of its own, add up to the
// figure one read of the whole range gives.
void tst_ParallelRead::partsAddUpToOneRead()
{
    DayFile file;
    ParallelRead::SetMaxPartsForTesting(4);
    const QList<ParallelRead::Part> parts = ParallelRead::Split(kFirst, kLast);
    QCOMPARE(parts.size(), 4);
    // Atomic because the callbacks of several parts may add to it at the same time.
    std::atomic<int> others{0};
    const QList<qint64> sums =
        ParallelRead::Map<qint64>(file.db(), parts, [&](const QSqlDatabase& db, const ParallelRead::Part& p) {
            if (db.connectionName() != file.db().connectionName() && QThread::currentThread() != thread())
                ++others;
            return sumOf(db, p.first, p.last);
        });
    QCOMPARE(others.load(), 4);
    qint64 total = 0;
    for (qint64 s : sums)
        total += s;
    QCOMPARE(total, sumOf(file.db(), kFirst, kLast));
    // Map returns results in the order of the parts, whichever finished first. The first part
    // holds the smallest day numbers, so its sum must be below that of the last.
    QVERIFY(sums.first() < sums.last());
}

// A row committed by another connection while the parts read is seen by
// none of them: the first part commits a row on the last part's days, and
// the last part, reading after that commit, still sees the file as it was
// when the read began.
void tst_ParallelRead::partsSeeOneStateOfTheFile()
{
    DayFile file;
    ParallelRead::SetMaxPartsForTesting(4);
    const QList<ParallelRead::Part> parts = ParallelRead::Split(kFirst, kLast);
    const qint64 lastBefore = sumOf(file.db(), parts.last().first, parts.last().last);
    // Fetched on the test's thread, because a Qt SQL connection may be used only by the thread it
    // belongs to. The writer inside the callback needs just the name.
    const QString fileName = file.db().databaseName();
    // Starts at zero, so the last part waits in acquire until the first part has finished its
    // write.
    QSemaphore committed;
    QString writeError;
    const QList<qint64> sums = ParallelRead::Map<qint64>(
        file.db(), parts, [&](const QSqlDatabase& db, const ParallelRead::Part& p) -> qint64 {
            if (p.index == 0) {
                {
                    // The writer's handle lives in an inner block and its query is cleared before
                    // the close, so nothing refers to the connection when it is removed. The
                    // insert runs outside a transaction and so commits by itself.
                    QSqlDatabase w =
                        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_writer"));
                    w.setDatabaseName(fileName);
                    QSqlQuery q(w);
                    if (!w.open() ||
                        !q.exec(QStringLiteral("insert into Day values ('2025-12-31', 1000000)")))
                        writeError = w.lastError().text() + q.lastError().text();
                    q = QSqlQuery();
                    w.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("tst_writer"));
                // Released even when the insert failed; otherwise the last part would wait for
                // ever. The failure is kept in writeError and checked after Map has returned.
                committed.release();
            }
            if (p.index == parts.size() - 1)
                committed.acquire();
            return sumOf(db, p.first, p.last);
        });
    QVERIFY2(writeError.isEmpty(), qPrintable(writeError));
    // The last part's query ran after the commit, so an unchanged sum means its view of the file
    // was fixed before the first part's callback wrote. The next check reads again and finds the
    // extra 1000000, which proves that the row was really committed.
    QCOMPARE(sums.last(), lastBefore);
    QCOMPARE(sumOf(file.db(), parts.last().first, parts.last().last), lastBefore + 1000000);
}

// A part that fails does not leave the others running: every part ends,
// and the failure comes back to the caller.
void tst_ParallelRead::failureOfAPartIsThrownAfterAllEnded()
{
    DayFile file;
    ParallelRead::SetMaxPartsForTesting(4);
    std::atomic<int> ended{0};
    QString message;
    try {
        ParallelRead::Run(file.db(), ParallelRead::Split(kFirst, kLast),
                          [&](const QSqlDatabase& db, const ParallelRead::Part& p) {
                              (void)sumOf(db, p.first, p.last);
                              // Counted before the throw, so the failing part is included and four
                              // means that each part got this far. The callback refers to
                              // variables of this function, so Run must not return or throw while
                              // a part is still running.
                              ++ended;
                              if (p.index == 2)
                                  throw std::runtime_error("part two failed");
                          });
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    QCOMPARE(message, QStringLiteral("part two failed"));
    QCOMPARE(ended.load(), 4);
}

// A database that is not a file of its own, and a short range, are read on
// the caller's connection.
void tst_ParallelRead::oneConnectionReadsInOnePart()
{
    {
        // Another connection opened on ":memory:" would get an empty database of its own, so the
        // parts can be read only through this one.
        QSqlDatabase memory =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_memory"));
        memory.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(memory.open());
        ParallelRead::SetMaxPartsForTesting(4);
        // A plain list without a lock is enough, because the parts are expected to run one after
        // another on the caller's connection.
        QStringList used;
        ParallelRead::Run(
            memory, ParallelRead::Split(kFirst, kLast),
            [&](const QSqlDatabase& db, const ParallelRead::Part&) { used << db.connectionName(); });
        // The range is still cut into four and the callback runs four times; what changes is that
        // each call gets the caller's connection.
        QCOMPARE(used, QStringList(4, QStringLiteral("tst_memory")));
        memory.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_memory"));

    DayFile file;
    QStringList used;
    // The limit of four still applies here, but December alone makes a single part, and that is
    // read on the caller's connection although the file could be opened again.
    ParallelRead::Run(
        file.db(), ParallelRead::Split(QDate(2025, 12, 1), kLast),
        [&](const QSqlDatabase& db, const ParallelRead::Part&) { used << db.connectionName(); });
    QCOMPARE(used, QStringList{QStringLiteral("tst_days")});
}

KORVANE_TEST_MAIN(tst_ParallelRead)

} // namespace tst_ParallelRead_unit
#include "tst_ParallelRead.moc"
