// The member model's lists through the controller: due reminders,
// birthdays, low balances, absence, credit debts and the member checks.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/vx_DateTimeTools.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include "core/testsupport/TestRegistry.h"
#include <QStandardItemModel>
#include <QThread>
#include <QtTest>
#include <memory>

namespace tst_MemberModel_unit {

namespace {

// Pinned as the application's local time by init(), so every relative date below is a fixed one:
// kNow.addDays(-400), the default creation time of a member, is 2025-01-29. The hour matters too:
// at 10:30 some rows of the same day lie later than now, which shows whether a query compares
// dates or full times.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 30, 0));

// Returns the new row's id, which callers use as the foreign key of the next row. SQLite keeps
// last_insert_rowid() per connection, so the insert and the select have to run on the same
// connection with no other insert between them.
int insert(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// The defaults describe a live member with no birthday, created long enough ago to count as
// absent. An empty QVariant for isDel or lunar stands for a flag that was never set, which the
// tests treat differently from passing 1. The phone number is derived from the code, so "0001"
// gives "1390001", the value later checks look for.
int newMember(const QString& code, const QVariant& isDel = 0, const QString& birthday = QString(),
              const QVariant& lunar = QVariant(), const QDateTime& created = kNow.addDays(-400))
{
    return insert("insert into Member_Info (vhrCode, vhrName, intIsDel, vhrBirthday, intIsCNBirth,"
                  " dtmCreateTime, vhrMobilePhone) values (?, ?, ?, ?, ?, ?, ?)",
                  {code, QStringLiteral("顾客") + code, isDel, birthday, lunar,
                   created.toString("yyyy-MM-dd HH:mm:ss"), "139" + code});
}

// Gives the lunar month and day of a solar date as "MM-dd", ready to follow a birth year. The
// lunar year and the leap flag are dropped, so a day in a leap month yields the same text as that
// day in the month it repeats. For 2026-03-05, the 17th day of the first lunar month, the text is
// "01-17".
QString md(const QDate& d)
{
    quint16 y = 0, m = 0, day = 0;
    bool leap = false;
    Tvx_DateTimeTools::SolarToLunar(QDateTime(d, QTime(0, 0)), y, m, day, leap);
    return QStringLiteral("%1-%2").arg(m, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

} // namespace

// Each test fills tables with SQL or through the controller, then asks MemberController for a
// count and usually for the matching list, so the two queries are held to the same rule. Qt Test
// pairs a slot with its _data slot by name and runs init() and cleanup() around each data row.
// Rows therefore share nothing, and each can insert member "0001" again.
class tst_MemberModel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dueReminders_data();
    void dueReminders();
    void remindersOfOneMember();
    void birthdays_data();
    void birthdays();
    void lowBalance_data();
    void lowBalance();
    void absence_data();
    void absence();
    void creditDebts_data();
    void creditDebts();
    void memberCodeAndNameChecks();
    void countsOnAnotherThread();

private:
    TestHome* m_home = nullptr;
};

// The clock is fixed and the home set up before the data modules and the controller are
// constructed, so they start with both in place. The globals assigned here are the ones the tests
// call through.
void tst_MemberModel::init()
{
    TRunDateTime::SetLocalClock([] { return kNow; });
    m_home = new TestHome;
    DMSys = new TDMSys;
    DM_Member = new TDM_Member;
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
}

// Tears down in the reverse order of init(), so the home outlives the objects built after it. The
// empty function takes the fixed clock away again, leaving no lambda behind for code that runs
// later.
void tst_MemberModel::cleanup()
{
    delete MemberController;
    delete DM_Model_Member;
    delete DM_Member;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
    TRunDateTime::SetLocalClock({});
}

// A periodic reminder is due when the days since its start divide evenly by the period: 14 % 7 is
// 0, 15 % 7 is 1. A one-off reminder is due on its own date only.
void tst_MemberModel::dueReminders_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("daysAgo"); // start (or day) relative to today
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("due");
    QTest::newRow("periodic 7, started 14 days ago") << 1 << 14 << 7 << true;
    QTest::newRow("periodic 7, started 15 days ago") << 1 << 15 << 7 << false;
    QTest::newRow("periodic, started today") << 1 << 0 << 30 << true;
    // The remainder alone cannot reject this row, as -1 % 1 is 0; a start in the future has to be
    // ruled out separately.
    QTest::newRow("periodic, starts tomorrow") << 1 << -1 << 1 << false;
    // A period of 0 means never due, and it must not be used as a divisor.
    QTest::newRow("periodic without a period") << 1 << 14 << 0 << false;
    QTest::newRow("one-off today") << 0 << 0 << 0 << true;
    QTest::newRow("one-off yesterday") << 0 << 1 << 0 << false;
}

// The start is set to 18:45, later than the fixed 10:30, so a reminder starting today would look
// like a future one if times were compared. No Member_Info row exists here, so both queries have
// to find the reminder without one.
void tst_MemberModel::dueReminders()
{
    QFETCH(int, type);
    QFETCH(int, daysAgo);
    QFETCH(int, period);
    QFETCH(bool, due);
    // The start keeps a time of day: only its date counts.
    const QString start = kNow.addDays(-daysAgo).toString("yyyy-MM-dd") + " 18:45:00";
    insert("insert into Member_Remind (intMemberID, intRemindType, dtmOneOffTime, intRemindDay, "
           "vhrRemindContent)"
           " values (1, ?, ?, ?, 'x')",
           {type, start, period});
    QCOMPARE(MemberController->CountTodayReminders(), due ? 1 : 0);
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::ReminderFields()));
    // Member 0 means no filter by member: the reminder belongs to member 1 and is still expected.
    // remindersOfOneMember() passes a real id to get the filtered list.
    MemberController->LoadReminders(0, table.get(), kNow.date());
    QCOMPARE(table->rowCount(), due ? 1 : 0);
}

// Covers a reminder's whole life: create, list by member, edit, delete. The id returned by the
// first save is carried through to the edit and the delete.
void tst_MemberModel::remindersOfOneMember()
{
    const QString today = kNow.toString("yyyy-MM-dd HH:mm:ss");
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::ReminderFields()));
    // Through the controller's save: a one-off and a periodic reminder due
    // today for member 1, one for member 2, one for member 1 not due.
    auto save = [&](int member, int type, const QString& day, int period, const QString& text) {
        MemoryTable::Empty(table.get());
        MemoryTable::Append(table.get(), {{"intShopID", 7},
                                          {"intMemberID", member},
                                          {"intRemindType", type},
                                          {"dtmOneOffTime", day},
                                          {"intRemindDay", period},
                                          {"vhrRemindContent", text},
                                          {"dtmCreateTime", today}});
        return MemberController->SaveReminder(table.get(), 0);
    };
    // "a" is due today, and "b" is due because it started 3 days ago with a period of 3. "c" is
    // due as well but for member 2, and "d" falls two days ahead. Member 1's list is therefore a
    // and b, while the count over all members is 3.
    const int first = save(1, 0, today, 0, "a");
    save(1, 1, kNow.addDays(-3).toString("yyyy-MM-dd"), 3, "b");
    save(2, 0, today, 0, "c");
    save(1, 0, kNow.addDays(2).toString("yyyy-MM-dd"), 0, "d");

    MemoryTable::Empty(table.get());
    MemberController->LoadReminders(1, table.get(), kNow.date());
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << MemoryTable::Value(table.get(), r, "vhrRemindContent").toString();
    QCOMPARE(texts, QStringList({"a", "b"}));
    QCOMPARE(MemberController->CountTodayReminders(), 3);

    // Saving a row with its id edits it; deleting removes it.
    MemoryTable::Empty(table.get());
    // The edit row leaves out intShopID, so the check for shop 7 below shows that a missing column
    // does not overwrite the stored one. Moving the date 5 days ahead takes this reminder off
    // today's list, and the count drops from 3 to 2.
    MemoryTable::Append(table.get(), {{"intID", first},
                                      {"intMemberID", 1},
                                      {"intRemindType", 0},
                                      {"dtmOneOffTime", kNow.addDays(5).toString("yyyy-MM-dd")},
                                      {"vhrRemindContent", "a2"}});
    QCOMPARE(MemberController->SaveReminder(table.get(), 0), first);
    QCOMPARE(TestSql::value("select vhrRemindContent from Member_Remind where intID = ?", {first}).toString(),
             QString("a2"));
    QCOMPARE(MemberController->CountTodayReminders(), 2);
    // The shop a reminder was written in stays with it through edits.
    QCOMPARE(TestSql::rows("select intShopID from Member_Remind order by intID"),
             QStringList({"7", "7", "7", "7"}));
    MemberController->DeleteReminder(first);
    QCOMPARE(TestSql::value("select count(*) from Member_Remind").toInt(), 3);
}

// Only month and day decide a match, on the solar or the lunar calendar according to the flag; an
// unset flag means solar. The birth years are arbitrary.
void tst_MemberModel::birthdays_data()
{
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QVariant>("lunar");
    QTest::addColumn<int>("count");

    const QDate day(2026, 3, 5);
    const QDate leapDay(2023, 4, 1); // in the leap second month of lunar 2023
    QTest::newRow("solar on its day") << day << day << "1980-03-05" << QVariant() << 1;
    QTest::newRow("solar flag 0") << day << day << "1980-03-05" << QVariant(0) << 1;
    QTest::newRow("solar another day") << day << day << "1980-03-06" << QVariant() << 0;
    QTest::newRow("lunar on its lunar day") << day << day << "1980-" + md(day) << QVariant(1) << 1;
    // The lunar day of 2026-03-05 is 01-17, so the text 03-05 must not match once the flag says
    // lunar.
    QTest::newRow("lunar by the solar text") << day << day << "1980-03-05" << QVariant(1) << 0;
    // A day of a leap month is the same day of the month it repeats.
    QTest::newRow("lunar in a leap month") << leapDay << leapDay << "1980-" + md(leapDay) << QVariant(1) << 1;
    QTest::newRow("lunar in a leap month, another day")
        << leapDay << leapDay << "1980-" + md(leapDay.addDays(1)) << QVariant(1) << 0;
    // From the second month into its leap month: not across the year end.
    const QDate secondMonth(2023, 3, 15), inLeap(2023, 3, 25);
    // The range runs from lunar 02-24 to day 4 of the leap second month, which as text is 02-04.
    // The end sorts before the beginning, just as it does across a year end. The birthday here is
    // 02-26 and lies inside.
    QTest::newRow("into the leap month, in range")
        << secondMonth << inLeap << "1980-" + md(secondMonth.addDays(2)) << QVariant(1) << 1;
    // Guards the same range against being taken for a year wrap: a test of "from 02-24 or up to
    // 02-04" would let 06-01 in.
    QTest::newRow("into the leap month, other month")
        << secondMonth << inLeap << "1980-06-01" << QVariant(1) << 0;
    QTest::newRow("solar in a leap month") << leapDay << leapDay << "1980-04-01" << QVariant() << 1;
    // Here the range really wraps: 12-28 to the end of December, then 01-01 to 01-03. The four
    // rows below put one birthday inside each part and one just outside each end.
    const QDate yearEnd(2026, 12, 28), newYear(2027, 1, 3);
    QTest::newRow("across the year end, December") << yearEnd << newYear << "1990-12-30" << QVariant() << 1;
    QTest::newRow("across the year end, January") << yearEnd << newYear << "1990-01-02" << QVariant() << 1;
    QTest::newRow("across the year end, outside") << yearEnd << newYear << "1990-01-04" << QVariant() << 0;
    QTest::newRow("across the year end, before") << yearEnd << newYear << "1990-12-27" << QVariant() << 0;
}

// The deleted member has the same birthday as the live one, so a query that ignores intIsDel would
// count 2. The mobile list takes a single day, which is why it is compared only when begin and end
// are equal.
void tst_MemberModel::birthdays()
{
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QString, birthday);
    QFETCH(QVariant, lunar);
    QFETCH(int, count);
    newMember("0001", 0, birthday, lunar);
    newMember("0002", 1, birthday, lunar); // deleted: never counted
    QCOMPARE(MemberController->CountBirthdayMembers(begin, end), count);
    if (begin == end) {
        QStringList mobiles;
        MemberController->ListBirthdayMobiles(mobiles, begin);
        QCOMPARE(mobiles, count ? QStringList({"1390001"}) : QStringList());
    }
}

// A bound of -1 is open, the upper bound is inclusive, and with both bounds open nothing is
// counted rather than everything. The sale type asked for is 1 in every row.
void tst_MemberModel::lowBalance_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QVariant>("balance"); // null: no account details at all
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<int>("count");

    QTest::newRow("50 under 50") << 1 << QVariant(0) << QVariant(50.0) << -1.0 << 50.0 << 1;
    QTest::newRow("50.01 under 50") << 1 << QVariant(0) << QVariant(50.01) << -1.0 << 50.0 << 0;
    // A card with no account details passes when only the upper bound is set, but drops out in the
    // next row, where a lower bound of 0 is set as well.
    QTest::newRow("no details, one bound") << 1 << QVariant(0) << QVariant() << -1.0 << 50.0 << 1;
    QTest::newRow("no details, both bounds") << 1 << QVariant(0) << QVariant() << 0.0 << 50.0 << 0;
    QTest::newRow("stopped card") << 1 << QVariant(1) << QVariant(10.0) << -1.0 << 50.0 << 0;
    QTest::newRow("status never set") << 1 << QVariant() << QVariant(10.0) << -1.0 << 50.0 << 1;
    QTest::newRow("time card under a money test") << 2 << QVariant(0) << QVariant(10.0) << -1.0 << 50.0 << 0;
    QTest::newRow("both bounds open") << 1 << QVariant(0) << QVariant(10.0) << -1.0 << -1.0 << 0;
    QTest::newRow("lower bound only") << 1 << QVariant(0) << QVariant(80.0) << 60.0 << -1.0 << 1;
}

void tst_MemberModel::lowBalance()
{
    QFETCH(int, saleType);
    QFETCH(QVariant, status);
    QFETCH(QVariant, balance);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(int, count);
    const int member = newMember("0001");
    const int card =
        insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intStatus, intSaleType, intTime)"
               " values ('C1', ?, ?, ?, 3)",
               {member, status, saleType});
    // A null balance leaves out both the account and its detail row, which is not the same as a
    // stored balance of 0.
    if (!balance.isNull()) {
        const int account =
            insert("insert into Member_Account (intType, intMemberCardID) values (1, ?)", {card});
        insert(
            "insert into Member_AccountDetail (intAccountID, decAccountMoney, intProperty) values (?, ?, 1)",
            {account, balance});
    }
    QCOMPARE(MemberController->CountLowBalanceCards(1, lower, upper), count);
    std::unique_ptr<QStandardItemModel> cards(TDM_Member::NewCardTable(nullptr));
    MemberController->LoadLowBalanceCards(1, cards.get(), lower, upper);
    QCOMPARE(cards->rowCount(), count);
}

// The limit of 30 days is inclusive. Days run from the last sale, or from the member's creation if
// there is none.
void tst_MemberModel::absence_data()
{
    QTest::addColumn<int>("createdDaysAgo");
    QTest::addColumn<int>("lastSaleDaysAgo"); // -1: never bought
    QTest::addColumn<int>("backedOut");
    QTest::addColumn<bool>("counted");
    QTest::newRow("created 30 days ago, never bought") << 30 << -1 << 0 << true;
    QTest::newRow("created 29 days ago, never bought") << 29 << -1 << 0 << false;
    QTest::newRow("bought 31 days ago") << 400 << 31 << 0 << true;
    QTest::newRow("bought 10 days ago") << 400 << 10 << 0 << false;
    // A backed-out sale does not count as a visit, so the member falls back to the creation date
    // 400 days ago.
    QTest::newRow("the recent sale backed out") << 400 << 10 << 1 << true;
}

// With creation at 23:00 thirty days ago, only 29 and a half days have elapsed at 10:30. Counting
// elapsed time would miss the member; counting dates gives 30.
void tst_MemberModel::absence()
{
    QFETCH(int, createdDaysAgo);
    QFETCH(int, lastSaleDaysAgo);
    QFETCH(int, backedOut);
    QFETCH(bool, counted);
    // Created late in the day: days count by date.
    const int member = newMember("0001", 0, QString(), QVariant(),
                                 QDateTime(kNow.date().addDays(-createdDaysAgo), QTime(23, 0)));
    insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intStatus) values ('A1', ?, 0)", {member});
    if (lastSaleDaysAgo >= 0)
        insert("insert into Sale_Bill (vhrBillCode, dtmFillDate, intBackOut, intIsAccount, intBuyerID)"
               " values ('B1', ?, ?, 1, ?)",
               {kNow.addDays(-lastSaleDaysAgo).toString("yyyy-MM-dd HH:mm:ss"), backedOut, member});
    QCOMPARE(MemberController->CountAbsentMembers(30, -1), counted ? 1 : 0);
    // With both bounds open the count is 0, even for a member who is absent by any limit.
    QCOMPARE(MemberController->CountAbsentMembers(-1, -1), 0);
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::AbsentMemberFields()));
    MemberController->LoadAbsentMembers(30, -1, table.get());
    QCOMPARE(table->rowCount(), counted ? 1 : 0);
    if (counted) {
        QCOMPARE(MemoryTable::Value(table.get(), 0, "vhrCardNO").toString(), QString("A1"));
        QVERIFY(MemoryTable::Value(table.get(), 0, "intDays").toInt() >= 30);
    }
}

// Bounds are positive amounts of debt and 0 leaves one open, unlike the -1 used for low balances.
// With both open the list is empty.
void tst_MemberModel::creditDebts_data()
{
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QStringList>("members");
    QTest::newRow("both open") << 0.0 << 0.0 << QStringList();
    QTest::newRow("at least 100") << 100.0 << 0.0 << QStringList({"0001"});
    QTest::newRow("at most 100") << 0.0 << 100.0 << QStringList({"0002"});
    QTest::newRow("40 to 200") << 40.0 << 200.0 << QStringList({"0001", "0002"});
}

// Debt is a negative surplus: -150 is a debt of 150, -50 one of 50. Member 0003 has 20 in credit
// and must stay out even of "at most 100". The expected codes are compared in order as well.
void tst_MemberModel::creditDebts()
{
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QStringList, members);
    const QList<std::pair<QString, double>> balances = {{"0001", -150}, {"0002", -50}, {"0003", 20}};
    for (const auto& [code, surplus] : balances) {
        const int member = newMember(code);
        const int account =
            insert("insert into Member_Account (intType, intMemberID, decMoneySurplus) values (2, ?, ?)",
                   {member, surplus});
        // The link runs both ways: the account names its member and the member names its credit
        // account. The member has to exist first to give the account its id, so the second half is
        // set by an update.
        TestSql::exec("update Member_Info set intMemberCreditAccountID = ? where intID = ?",
                      {account, member});
    }
    QCOMPARE(MemberController->CountCreditMembers(lower, upper), int(members.size()));
    std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::CreditMemberFields()));
    MemberController->LoadCreditMembers(table.get(), lower, upper);
    QStringList codes;
    for (int r = 0; r < table->rowCount(); ++r)
        codes << MemoryTable::Value(table.get(), r, "Code").toString();
    QCOMPARE(codes, members);
    // The bounds are positive, yet the listed surplus keeps its stored sign.
    if (!members.isEmpty())
        QVERIFY(MemoryTable::Value(table.get(), 0, "MoneySurplus").toDouble() < 0);
}

void tst_MemberModel::memberCodeAndNameChecks()
{
    const int live = newMember("0001", QVariant()); // intIsDel never set: a live member
    newMember("0002", 1);                           // deleted: its code is free again
    QVERIFY(!MemberController->IsMemberCodeFree(0, "0001"));
    // The first argument is the member being edited, whose own code does not count as taken; 0
    // stands for a new member.
    QVERIFY(MemberController->IsMemberCodeFree(live, "0001"));
    QVERIFY(MemberController->IsMemberCodeFree(0, "0002"));
    QVERIFY(!MemberController->IsMemberNameFree(0, QStringLiteral("顾客0001")));
    // A quote in a name or code is a character like any other.
    TestSql::exec("update Member_Info set vhrName = ? where intID = ?", {"O'Brien", live});
    QVERIFY(!MemberController->IsMemberNameFree(0, "O'Brien"));
    // If the text were pasted into the SQL, the condition would hold for every row and the name
    // would come back as taken. Bound as a value, it matches no member and is free.
    QVERIFY(MemberController->IsMemberNameFree(0, "O'Brien' or '1'='1"));
    QVERIFY(MemberController->IsMemberCodeFree(0, "x' or '1'='1"));

    QString mobile;
    MemberController->GetMemberMobilePhone(live, mobile);
    QCOMPARE(mobile, QString("1390001"));
    const int card = insert("insert into Member_CardInfo (vhrCardNO, intMemberID) values ('M1', ?)", {live});
    MemberController->GetCardOwnerMobilePhone(card, mobile);
    QCOMPARE(mobile, QString("1390001"));

    // The rows go in out of display order. The stopped type has the lowest intShowNO, so it would
    // head the list if it were not filtered out.
    TestSql::exec("insert into Member_CardType (vhrCode, vhrName, intIsStop, intSaleType, intShowNO) values"
                  " ('02', '银卡', 0, 1, 2), ('01', '金卡', 0, 1, 1), ('03', '停用', 1, 1, 0),"
                  " ('04', '次卡', 0, 2, 3)");
    QStringList ids, names;
    // Asks for types that are not stopped and have sale type 1, which leaves two of the four, in
    // display order. The later call with -1 and 0 opens both filters and gets all four.
    MemberController->FillCardTypeLists(0, 1, ids, names);
    QCOMPARE(names, QStringList({QStringLiteral("金卡"), QStringLiteral("银卡")}));
    QCOMPARE(ids.size(), names.size());
    ids.clear();
    names.clear();
    MemberController->FillCardTypeLists(-1, 0, ids, names);
    QCOMPARE(names.size(), 4);

    // "12" and "21" hold the same digits, so their order decides, not merely which digits occur.
    QVERIFY(TMemberController::IsSharedCardProperty("12"));
    QVERIFY(!TMemberController::IsSharedCardProperty("2"));
    QVERIFY(!TMemberController::IsSharedCardProperty("21"));
}

// A Qt SQL connection may be used only in the thread that created it, so the count has to work
// when called from a thread other than the one that set up the controller.
void tst_MemberModel::countsOnAnotherThread()
{
    newMember("0001", 0, "1980-03-05");
    // Starts at -1 so that a worker that never stored a result cannot pass for a count of 0. The
    // variable is read only after wait() has confirmed that the thread finished.
    int count = -1;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { count = MemberController->CountBirthdayMembers(kNow.date(), kNow.date()); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QCOMPARE(count, 1);
    // A database that cannot be read counts nothing.
    TestSql::exec("drop table Member_Remind");
    QCOMPARE(MemberController->CountTodayReminders(), 0);
}

KORVANE_TEST_MAIN(tst_MemberModel)

} // namespace tst_MemberModel_unit
#include "tst_MemberModel.moc"
