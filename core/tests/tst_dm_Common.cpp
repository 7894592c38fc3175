/*
 * Exercises Tdm_Common: its state on creation, the clock and business date, status text, member
 * phone numbers and grid export. Before a test, init builds a TestHome, then the global DMSys,
 * then the global dm_Common pointed at the database file that TDMSys names; cleanup takes them
 * down in reverse order. The member tests insert rows through the DMSys connection and read the
 * numbers back through dm_Common. Dialog, clock, status and export handlers are stood in for by
 * lambdas that record their calls or return fixed values. The local clock is shared static state,
 * so cleanup resets it.
 */
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/dm_Common.h"
#include "core/testsupport/TestHome.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_dm_Common_unit {

namespace {

// The QVERIFY2 at the end returns from this helper and not from the calling test: a failed insert
// marks the test as failed, but the test runs on. Pass kNull as isDel to store an empty flag
// instead of the default 0.
void addMember(int id, const QVariant& mobile, const QVariant& tel, const QVariant& isDel = 0)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("INSERT INTO Member_Info (intID, vhrName, vhrMobilePhone, vhrTel, intIsDel) "
                             "VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(QStringLiteral("会员%1").arg(id));
    q.addBindValue(mobile);
    q.addBindValue(tel);
    q.addBindValue(isDel);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// What the member filter dialog does on confirmation: the chosen members go
// into Sel_Member.
bool selectMembers(const QSqlDatabase& db, const QList<int>& ids)
{
    QSqlQuery q(db);
    // The old selection goes first, so that Sel_Member ends up with exactly the given ids.
    if (!q.exec(QStringLiteral("DELETE FROM Sel_Member")))
        return false;
    for (int id : ids) {
        // The first insert that fails ends the loop with false. No transaction is opened here, so
        // the function itself does not take back the ids already written.
        q.prepare(QStringLiteral("INSERT INTO Sel_Member (intMemberID) VALUES (?)"));
        q.addBindValue(id);
        if (!q.exec())
            return false;
    }
    return true;
}

// A variant built from a type alone holds no value, so binding it stores NULL in the column.
const QVariant kNull = QVariant(QMetaType(QMetaType::QString));

} // namespace

class tst_dm_Common : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        DMSys = new TDMSys;
        dm_Common = new Tdm_Common;
        // Password and file are set before first use because the second connection is opened on
        // demand; memberNumbersUseTheSecondConnectionUntilSet still finds it closed after init.
        dm_Common->SetDataBasePassword(TDMSys::GetDataBasePassword());
        // The full path is given here, while the default checked in creationState is a bare file
        // name.
        dm_Common->SetDataBaseFile(TDMSys::GetDataBaseDir() + TDMSys::GetDataBaseFileName());
    }
    void cleanup()
    {
        delete dm_Common;
        delete DMSys;
        m_home.reset();
        // The clock lambdas in these tests capture a local variable by reference. One left
        // installed would read a dead variable in the next test.
        TRunDateTime::SetLocalClock({});
    }

    void creationState()
    {
        const QDateTime local(QDate(2024, 5, 6), QTime(14, 15));
        // The clock is fixed before the object is built, so that the default workday start can be
        // compared with a known date: 2024-05-06 14:15 gives 2024-05-06 00:00.
        TRunDateTime::SetLocalClock([&] { return local; });
        // A fresh object is needed, as init has already changed the password and file of
        // dm_Common.
        Tdm_Common c;
        QCOMPARE(c.GetDataBaseKind(), 2);
        QCOMPARE(c.GetDataBaseServer(), QStringLiteral("."));
        QCOMPARE(c.GetDataBaseUser(), QStringLiteral("sa"));
        QCOMPARE(c.GetDataBaseFile(), QStringLiteral("KorvaneDB.mdb"));
        QCOMPARE(c.GetDataBaseFolder(), TDMSys::GetAppPath());
        QCOMPARE(c.GetGainTypeRate(), 19);
        QCOMPARE(c.GetGainTypeAmount(), 20);
        QCOMPARE(c.GetWorkdayStart(), QDateTime(local.date(), QTime(0, 0)));
        QVERIFY(c.GetOnlineShopUrl().endsWith(QStringLiteral("/plaitshop")));
        QVERIFY(!c.IsStatisticBillsOnly());
        QVERIFY(!c.ClockHandler);
        QVERIFY(!c.StatusTextHandler);
    }

    void nowFromTheClockHandler()
    {
        const QDateTime local(QDate(2024, 5, 6), QTime(14, 15));
        TRunDateTime::SetLocalClock([&] { return local; });
        // With no ClockHandler installed, GetNow falls back to the local clock. The default
        // workday start is midnight, so the business date is the calendar date.
        QCOMPARE(dm_Common->GetNow(), local);
        QCOMPARE(dm_Common->GetCurrentBusinessDate(), local.date());
        const QDateTime program(QDate(2024, 5, 7), QTime(1, 0));
        // Once installed, the handler wins over the local clock, which still says 6 May.
        dm_Common->ClockHandler = [&] { return program; };
        QCOMPARE(dm_Common->GetNow(), program);
        // The program clock says 7 May 01:00, which is before 06:00, so the business date is 6
        // May. The year 2020 in the start plays no part.
        dm_Common->SetWorkdayStart(QDateTime(QDate(2020, 1, 1), QTime(6, 0)));
        QCOMPARE(dm_Common->GetCurrentBusinessDate(), QDate(2024, 5, 6));
    }

    void businessDate_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDate>("expected");
        // A time before the start belongs to the previous day, and the start itself to the new
        // one: with a 06:00 start, 05:30 on 2 March gives 1 March and 06:00 gives 2 March.
        QTest::newRow("before 06:00")
            << QTime(6, 0) << QDateTime(QDate(2024, 3, 2), QTime(5, 30)) << QDate(2024, 3, 1);
        QTest::newRow("at 06:00") << QTime(6, 0) << QDateTime(QDate(2024, 3, 2), QTime(6, 0))
                                  << QDate(2024, 3, 2);
        // Stepping back one day has to carry over month and year.
        QTest::newRow("new year") << QTime(6, 0) << QDateTime(QDate(2024, 1, 1), QTime(2, 0))
                                  << QDate(2023, 12, 31);
        // No time of day lies before 00:00, so with a midnight start the date is not shifted at
        // either end of the day.
        QTest::newRow("midnight start")
            << QTime(0, 0) << QDateTime(QDate(2024, 3, 2), QTime(0, 0)) << QDate(2024, 3, 2);
        QTest::newRow("midnight start, late")
            << QTime(0, 0) << QDateTime(QDate(2024, 3, 2), QTime(23, 59, 59)) << QDate(2024, 3, 2);
    }
    void businessDate()
    {
        QFETCH(QTime, start);
        QFETCH(QDateTime, moment);
        QFETCH(QDate, expected);
        // Only the start's time of day counts.
        dm_Common->SetWorkdayStart(QDateTime(QDate(1999, 9, 9), start));
        QCOMPARE(dm_Common->GetBusinessDate(moment), expected);
    }

    void statusText()
    {
        dm_Common->ShowStatusText(QStringLiteral("无处可去")); // nothing installed: nothing happens
        QStringList shown;
        dm_Common->StatusTextHandler = [&](const QString& t) { shown << t; };
        dm_Common->ShowStatusText(QStringLiteral("正在统计"));
        // The text shown before the handler was installed is dropped, not kept and replayed later.
        QCOMPARE(shown, QStringList{QStringLiteral("正在统计")});
    }

    void describeMemberNumberSource_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("caption");
        QTest::newRow("0") << 0 << 1 << QStringLiteral("查找会员...");
        QTest::newRow("1") << 1 << 0 << QString();
        QTest::newRow("-1") << -1 << 0 << QString();
    }
    void describeMemberNumberSource()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QString, caption);
        // Both outputs start with values that no row expects, so an index for which the method
        // left them untouched would fail.
        int n = 99;
        QString text = QStringLiteral("old");
        dm_Common->DescribeMemberNumberSource(index, n, text);
        QCOMPARE(n, count);
        QCOMPARE(text, caption);
    }

    void memberPhoneList()
    {
        // The mobile number is preferred to the landline and comes back trimmed.
        addMember(1, QStringLiteral(" 13900000001 "), QStringLiteral("0571-1111"));
        addMember(2, QString(), QStringLiteral(" 0571-2222 "));
        addMember(3, QString(), QString()); // neither: skipped
        addMember(4, kNull, QStringLiteral("0571-4444"));
        // A mobile number made of blanks counts as none, so the landline is used.
        addMember(5, QStringLiteral("   "), QStringLiteral("0571-5555"));
        addMember(6, kNull, kNull); // neither: skipped
        addMember(7, QStringLiteral("13900000007"), QString());
        // The dialog lambda writes Sel_Member on the connection it is handed. Setting the main
        // connection here lets it work in the same database session as the members inserted above.
        dm_Common->SetMemberPhoneConnection(DMSys->Connection());
        QStringList dialogConnections;
        dm_Common->MemberFilterDialog = [&](const QSqlDatabase& db) {
            dialogConnections << db.connectionName();
            // 99 is not a member: nothing to add for it.
            return selectMembers(db, {1, 2, 3, 4, 5, 6, 99, 7});
        };
        const QStringList list = dm_Common->GetMemberPhoneList(1);
        // One entry means that the dialog was asked exactly once, and on the connection set above.
        QCOMPARE(dialogConnections, QStringList{TDMSys::MainConnectionName()});
        QCOMPARE(list, (QStringList{QStringLiteral("13900000001"), QStringLiteral("0571-2222"),
                                    QStringLiteral("0571-4444"), QStringLiteral("0571-5555"),
                                    QStringLiteral("13900000007")}));
    }

    void memberPhoneListWithoutNumbers_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("source 2: no dialog") << 2 << true << 0;
        QTest::newRow("source 0: no dialog") << 0 << true << 0;
        QTest::newRow("source 1, cancelled") << 1 << false << 1;
    }
    void memberPhoneListWithoutNumbers()
    {
        QFETCH(int, source);
        QFETCH(bool, confirm);
        QFETCH(int, dialogs);
        addMember(1, QStringLiteral("13900000001"), QString());
        // A selection is already in place, so an empty result must come from the source or from
        // the cancelled dialog and not from an empty Sel_Member.
        QVERIFY(selectMembers(DMSys->Connection(), {1}));
        int shown = 0;
        dm_Common->MemberFilterDialog = [&](const QSqlDatabase&) {
            ++shown;
            // In the rows for sources 0 and 2 this value is not reached, as the dialog is not
            // opened for them.
            return confirm;
        };
        QVERIFY(dm_Common->GetMemberPhoneList(source).isEmpty());
        QCOMPARE(shown, dialogs);
    }

    void memberPhoneListWithoutDialogIsEmpty()
    {
        addMember(1, QStringLiteral("13900000001"), QString());
        // A selection left over from earlier does not count: without a dialog handler nobody has
        // confirmed it, and the list stays empty.
        QVERIFY(selectMembers(DMSys->Connection(), {1}));
        QVERIFY(dm_Common->GetMemberPhoneList(1).isEmpty());
    }

    void memberNumbersUseTheSecondConnectionUntilSet()
    {
        QVERIFY(!dm_Common->IsConnected());
        // Asking for the connection is what opens it, hence the IsConnected checks before and
        // after.
        QCOMPARE(dm_Common->MemberPhoneConnection().connectionName(), Tdm_Common::ConnectionName());
        QVERIFY(dm_Common->IsConnected());
    }

    void allMemberTel()
    {
        addMember(1, QStringLiteral("13900000001"), QString(), 0);
        addMember(2, QStringLiteral("13900000002"), QString(), 1); // deleted
        // An empty deletion flag counts as not deleted, so this member is listed.
        addMember(3, QStringLiteral("13900000003"), QString(), kNull);
        // There is no fallback to the landline here, unlike in GetMemberPhoneList, so member 4 is
        // left out.
        addMember(4, QString(), QStringLiteral("0571-4444"), 0);
        addMember(5, kNull, QString(), 0);
        QStringList all = dm_Common->GetAllMemberTel();
        // Sorting keeps the check independent of the order in which the rows are returned.
        all.sort();
        QCOMPARE(all, (QStringList{QStringLiteral("13900000001"), QStringLiteral("13900000003")}));
    }

    void exportGridGoesToTheInstalledExport()
    {
        QTableView view;
        dm_Common->ExportGrid(&view); // none installed: nothing
        QList<QAbstractItemView*> grids;
        dm_Common->GridExportHandler = [&](QAbstractItemView* g) { grids << g; };
        // A null view is stopped before the handler, which therefore need not check for it.
        dm_Common->ExportGrid(nullptr);
        QVERIFY(grids.isEmpty());
        dm_Common->ExportGrid(&view);
        QCOMPARE(grids, QList<QAbstractItemView*>{&view});
    }

private:
    std::unique_ptr<TestHome> m_home;
};

KORVANE_TEST_MAIN(tst_dm_Common)

} // namespace tst_dm_Common_unit
#include "tst_dm_Common.moc"
