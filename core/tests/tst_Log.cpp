/*
 * Checks how TLog formats and writes log lines: the time prefix, the line ends on disk, the no-op
 * when logging is off, the result for a path that cannot be opened, and two threads appending to
 * one file. Cases that depend on the log setting build a TestHome from an ini text first and then
 * ask TDMSys::GetLogFileName for the path, which is empty when logging is off. Files are read back
 * as raw bytes, so line ends are compared exactly as written.
 */
#include "core/DMSys.h"
#include "core/Log.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QThread>
#include <QtTest>

namespace tst_Log_unit {

class tst_Log : public QObject
{
    Q_OBJECT

private:
    // Splits at LF only, so the CR stays on each line for the caller to check: "a\r\nb\r\n" gives
    // "a\r" and "b\r". The empty piece after the final LF is dropped. A file that cannot be opened
    // gives an empty list, which then fails the caller's size check.
    static QList<QByteArray> linesOf(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void stepLineFormat()
    {
        const QDateTime t(QDate(2024, 3, 1), QTime(7, 15, 20));
        QCOMPARE(TLog::StepLine(t, QStringLiteral("Thread=1")), QStringLiteral("24-03-01 07:15:20 Thread=1"));
        // Covers zero padding: year 2009, minute 5 and second 9 must come out as 09, 05 and 09.
        QCOMPARE(TLog::StepLine(QDateTime(QDate(2009, 12, 31), QTime(23, 5, 9)), QStringLiteral("开单=5")),
                 QStringLiteral("09-12-31 23:05:09 开单=5"));
    }

    void appendsWholeLinesWithCrLf()
    {
        TestHome home(TestHome::WithoutDatabase, QStringLiteral("[Log]\nIsLog=1\n"));
        const QString file = TDMSys::GetLogFileName();
        QCOMPARE(file, home.filePath(QStringLiteral("Log.txt")));
        QVERIFY(TLog::AppendLine(file, QStringLiteral("first")));
        QVERIFY(TLog::AppendStep(file, QDateTime(QDate(2024, 3, 1), QTime(7, 15, 20)),
                                 QStringLiteral("收银结算=结束")));
        // CR and LF inside a text each become one space, hence the two spaces expected below; one
        // call therefore stays one line in the file.
        QVERIFY(TLog::AppendLine(file, QStringLiteral("two\r\nlines")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("first\r\n24-03-01 07:15:20 收银结算=结束\r\ntwo  lines\r\n"));
    }

    void nothingWhenLoggingIsOff_data()
    {
        QTest::addColumn<QString>("config");
        QTest::newRow("IsLog=0") << QStringLiteral("[Log]\nIsLog=0\n");
        // Without the IsLog key, logging must be off just as with IsLog=0.
        QTest::newRow("no key") << QString();
    }

    void nothingWhenLoggingIsOff()
    {
        QFETCH(QString, config);
        TestHome home(TestHome::WithoutDatabase, config);
        const QString file = TDMSys::GetLogFileName();
        QVERIFY(file.isEmpty());
        // An empty or blank path counts as success: the call returns true and writes nothing.
        QVERIFY(TLog::AppendStep(file, QDateTime::currentDateTime(), QStringLiteral("Thread=1")));
        QVERIFY(TLog::AppendLine(QStringLiteral("   "), QStringLiteral("x")));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Log.txt"))));
    }

    void failureIsReportedNotThrown()
    {
        TestHome home(TestHome::WithoutDatabase);
        QVERIFY(
            !TLog::AppendLine(home.filePath(QStringLiteral("no/such/folder/Log.txt")), QStringLiteral("x")));
    }

    void twoThreadsWriteWholeLines()
    {
        TestHome home(TestHome::WithoutDatabase, QStringLiteral("[Log]\nIsLog=1\n"));
        const QString file = TDMSys::GetLogFileName();
        auto writer = [file](const QString& marker) {
            // The marker is captured by value because the thread runs after this lambda has
            // returned, when a reference to its parameter would dangle.
            return QThread::create([file, marker] {
                for (int i = 0; i < 1000; ++i)
                    TLog::AppendStep(
                        file, QDateTime::currentDateTime(),
                        QStringLiteral("%1=%2 %3").arg(marker).arg(i).arg(QString(40, QLatin1Char('x'))));
            });
        };
        std::unique_ptr<QThread> a(writer(QStringLiteral("Thread")));
        std::unique_ptr<QThread> b(writer(QStringLiteral("开单")));
        a->start();
        b->start();
        // Both threads must have ended before the file is read, or the line count could fall
        // short.
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));

        const QList<QByteArray> lines = linesOf(file);
        QCOMPARE(lines.size(), 2000);
        const QRegularExpression re(
            QStringLiteral("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (Thread|开单)=(\\d+) x{40}\r$"));
        // A marker not yet seen starts at 0, so its numbers must run 0, 1, 2 and so on without a
        // gap or repeat, however the two writers interleave.
        QHash<QString, int> next;
        for (const QByteArray& raw : lines) {
            const QString line = QString::fromUtf8(raw);
            const QRegularExpressionMatch m = re.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            // Each writer's lines arrive whole and in its order.
            QCOMPARE(m.captured(2).toInt(), next[m.captured(1)]++);
        }
        QCOMPARE(next.value(QStringLiteral("Thread")), 1000);
        QCOMPARE(next.value(QStringLiteral("开单")), 1000);
    }
};

KORVANE_TEST_MAIN(tst_Log)

} // namespace tst_Log_unit
#include "tst_Log.moc"
