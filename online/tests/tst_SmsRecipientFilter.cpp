// The SMS recipient filter: the member query under its conditions, the
// checks of the periodic condition, and the window that reads on a worker
// and writes the ticked members to Sel_Member.
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "core/vx_DateTimeTools.h"
#include "online/SmsMemberFilter.h"
#include "online/ui/fm_FilteMemberMobileCode.h"

#include "core/testsupport/TestRegistry.h"
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QtTest>
#include <functional>

namespace tst_SmsRecipientFilter_unit {

namespace {

// Runs one statement on the shared connection. QVERIFY2 leaves only this helper: a failing
// statement marks the test as failed with the database's text and the SQL, but the calling method
// goes on with its next line.
void exec(const QString& sql)
{
    QSqlQuery q(DMSys->Connection());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + " / " + sql));
}

// Gives the first column of the result as texts. When the query fails, the error text is returned
// as the only entry, so the caller's comparison fails and shows the reason.
QStringList column(const QString& sql)
{
    QSqlQuery q(DMSys->Connection());
    if (!q.exec(sql))
        return {q.lastError().text()};
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Keeps the order of the rows, so a comparison with a list of codes checks the sorting as well as
// the choice of members.
QStringList codesOf(const QList<TSmsMemberRow>& rows)
{
    QStringList out;
    for (const TSmsMemberRow& r : rows)
        out << r.Code;
    return out;
}

// The time starts with its own space, since it is appended directly to the date: eight days before
// kToday gives "2025-06-17 10:00:00".
QString day(const QDate& d, const char* time = " 10:00:00")
{
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(time);
}

// 2025-06-25 is the first day of the sixth lunar month, 2025-07-25 the
// first day of the leap sixth month.
const QDate kToday(2025, 6, 25);
const QDate kLeapDay(2025, 7, 25);

} // namespace

// Each test runs between init() and cleanup(), which build and take down the global objects, the
// database and its members, so no test sees what another wrote. The query is tested first by
// itself through find(), with the day given as an argument, then through the window, which takes
// its day from the pinned clock.
class tst_SmsRecipientFilter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void conditions();
    void birthdays();
    void periodicChecks_data();
    void periodicChecks();
    void windowWritesTheTickedMembers();
    void windowReportsFailures();

private:
    void addMembers();
    // Returns the codes found for default conditions changed by set, so that a case names only
    // what it is about.
    QStringList find(const std::function<void(TSmsMemberConditions&)>& set, const QDate& today = kToday);

    std::unique_ptr<TestHome> m_home;
    // Collects the texts of the message boxes; the window tests read them from messages instead of
    // having to close a dialog.
    std::unique_ptr<ScriptedMessenger> m_boxes;
};

// The order matters: dm_Common gets the password and the file before the database is connected,
// and dm_DAO can only be bound to a connection that exists.
void tst_SmsRecipientFilter::init()
{
    m_home = std::make_unique<TestHome>();
    m_boxes = std::make_unique<ScriptedMessenger>();
    DMSys = new TDMSys;
    dm_Common = new Tdm_Common;
    dm_Common->SetDataBasePassword(TDMSys::GetDataBasePassword());
    dm_Common->SetDataBaseFile(TDMSys::GetDataBaseDir() + TDMSys::GetDataBaseFileName());
    DMSys->ConnectDatabase();
    // The window is given no day, so the clock is pinned to kToday. The member data is laid out
    // around that day.
    dm_Common->ClockHandler = [] { return QDateTime(kToday, QTime(9, 30)); };
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    fm_DisposeWaitDlg = new Tfm_DisposeWaitDlg;
    // The wait dialog would otherwise stay up for a minimum time at each click on the filter
    // button.
    Tfm_FilteMemberMobileCode::MinimumWaitSeconds() = 0;
    addMembers();
}

// Takes things down in the reverse order of init(): dm_DAO goes before its connection is closed,
// and the home goes last. The global pointers are cleared so that nothing keeps pointing at
// deleted objects.
void tst_SmsRecipientFilter::cleanup()
{
    delete fm_DisposeWaitDlg;
    fm_DisposeWaitDlg = nullptr;
    delete dm_DAO;
    dm_DAO = nullptr;
    DMSys->DisconnectDatabase();
    delete dm_Common;
    dm_Common = nullptr;
    delete DMSys;
    DMSys = nullptr;
    m_boxes.reset();
    m_home.reset();
}

void tst_SmsRecipientFilter::addMembers()
{
    const QString today = kToday.toString(QStringLiteral("MM-dd"));
    // id, code, sex, mobile, tel, deleted, birthday, lunar, credit account
    exec("INSERT INTO Member_Account (intID, intType, decMoneySurplus) VALUES (501, 2, -50), (502, 2, 20)");
    // Each row has its own role. A001 has its solar birthday on kToday, and A007 its lunar one, as
    // 06-01 with intIsCNBirth set. A002 has only a landline and NULL as its deletion mark, which
    // counts as not deleted. A003 has no number and A004 is deleted, so neither may turn up.
    exec(QStringLiteral(
             "INSERT INTO Member_Info (intID, vhrCode, vhrName, vhrSex, vhrMobilePhone, vhrTel, intIsDel, vhrBirthday, "
             "intIsCNBirth, intMemberCreditAccountID, dtmCreateTime) VALUES "
             "(1, 'A001', '甲', '女', '13900000001', '', 0, '1990-%1', 0, NULL, '2020-01-01 08:00:00'),"
             "(2, 'A002', '乙', '男', '', '0571-2222', NULL, '1991-01-01', 0, NULL, '2024-01-01 08:00:00'),"
             "(3, 'A003', '丙', '女', '', '', 0, NULL, 0, NULL, NULL),"
             "(4, 'A004', '丁', '女', '13900000004', '', 1, NULL, 0, NULL, NULL),"
             "(5, 'A005', '戊', '男', '13900000005', '0571-5555', 0, NULL, 0, 501, '2025-06-25 00:00:00'),"
             "(6, 'A006', '己', '女', '13900000006', NULL, 0, NULL, 0, 502, NULL),"
             "(7, 'A007', '庚', '女', '13900000007', NULL, 0, '1980-06-01', 1, NULL, NULL)")
             .arg(today));
    // Cards: A001 a money card in use of type 1; A005 a stopped time card of
    // type 2 with 1 time left.
    exec("INSERT INTO Member_CardType (intID, vhrCode, vhrName, intSaleType) VALUES (1, '01', '金卡', 1), "
         "(2, '02', '次卡', 2)");
    exec("INSERT INTO Member_CardInfo (intID, intCardTypeID, intMemberID, intSaleType, intStatus, intTime) VALUES "
         "(11, 1, 1, 1, 0, NULL), (15, 2, 5, 2, 1, 1)");
    // Account 601 belongs to A001's card 11. Account 602 carries 11 in intMemberID, which is the
    // ID of that card and of no member.
    exec("INSERT INTO Member_Account (intID, intType, intMemberCardID, intMemberID) VALUES (601, 1, 11, 1), "
         "(602, 3, NULL, 11)");
    exec("UPDATE Member_Account SET decMoneySurplus = 40 WHERE intID = 602");
    // The balance of 601 is the sum of amount times intProperty: 100 - 30 = 70. The cases with the
    // limits 71 and 70 lie on both sides of it.
    exec("INSERT INTO Member_AccountDetail (intAccountID, intProperty, decAccountMoney) VALUES (601, 1, 100), "
         "(601, -1, 30)");
    exec("INSERT INTO Member_CardOperateGainDetails (intGainType, intEmployeeID, intCardID) VALUES (1, 8, 11), "
         "(2, 9, 15)");
    // A001 spent 100 on item 9 eight days ago; A002 bought yesterday; a
    // backed-out bill of A006 counts for nothing.
    exec(QStringLiteral("INSERT INTO Sale_Bill (intID, intBuyerID, intBuyerType, dtmFillDate, dtmAccountTime, "
                        "intBackOut, decAccountReceivable) VALUES "
                        "(21, 1, 3, '%1', '%1', 0, 100), (22, 2, 3, '%2', '%2', 0, 10), "
                        "(23, 6, 3, '%1', '%1', 1, 500)")
             .arg(day(kToday.addDays(-8)), day(kToday.addDays(-1))));
    exec("INSERT INTO ProductItem (intID, vhrCode, vhrName, intDataType, bitIsStop) VALUES (9, 'S09', '护理', 0, 0)");
    // All three bills hold item 9, and A006's has the same date as A001's, so only the back-out
    // mark keeps A006 out of the results on purchases and spending.
    exec("INSERT INTO Sale_BillEntry (intBillID, intItemID) VALUES (21, 9), (22, 9), (23, 9)");
}

QStringList tst_SmsRecipientFilter::find(const std::function<void(TSmsMemberConditions&)>& set, const QDate& today)
{
    TSmsMemberConditions c;
    set(c);
    return codesOf(TSmsMemberFilter::Find(DMSys->Connection(), c, today));
}

// Runs each condition against the members of addMembers(). Many cases sit exactly on a limit, to
// pin down whether the limit itself belongs to the range.
void tst_SmsRecipientFilter::conditions()
{
    const QStringList live{"A001", "A002", "A005", "A006", "A007"};
    const QList<TSmsMemberRow> all = TSmsMemberFilter::Find(DMSys->Connection(), {}, kToday);
    QCOMPARE(codesOf(all), live);
    for (const TSmsMemberRow& r : all)
        QVERIFY(r.Selected);
    // Row 1 is A002, who has no mobile number and gets the landline. Row 2 is A005, who has both,
    // and there the mobile number wins.
    QCOMPARE(all.at(1).MobileCode, QStringLiteral("0571-2222"));
    QCOMPARE(all.at(2).MobileCode, QStringLiteral("13900000005"));

    using Set = std::function<void(TSmsMemberConditions&)>;
    // The expected codes are compared as a list, so their order counts too. Members without any
    // purchase are not reported as absent: the case of 7 days without spending expects A001 alone,
    // not A005, A006 or A007.
    const struct
    {
        const char* name;
        Set set;
        QStringList expected;
    } cases[] = {
        {"women", [](auto& c) { c.Sex = 1; }, {"A001", "A006", "A007"}},
        {"men", [](auto& c) { c.Sex = 2; }, {"A002", "A005"}},
        {"holds a card in use", [](auto& c) { c.CardState = 1; }, {"A001"}},
        {"holds none in use", [](auto& c) { c.CardState = 2; }, {"A002", "A005", "A006", "A007"}},
        {"in debt above 0",
         [](auto& c) {
             // A debt is a negative surplus: A005's account stands at -50, a debt of 50. A006 has
             // a surplus of 20, and the others have no credit account, which counts as no debt.
             c.Credit = 2;
             c.CreditMin = 0;
         },
         {"A005"}},
        {"in debt up to 40",
         [](auto& c) {
             // A005's debt of 50 is above the limit of 40, so nobody is left.
             c.Credit = 2;
             c.CreditMax = 40;
         },
         {}},
        {"no debt", [](auto& c) { c.Credit = 1; }, {"A001", "A002", "A006", "A007"}},
        {"created before today",
         [](auto& c) {
             // A005 was created exactly at midnight of kToday and is still found, so the upper
             // limit is included. A001 from 2020 is too early, and members without a creation time
             // drop out.
             c.CreatedOn = true;
             c.CreatedBefore = QDateTime(kToday, QTime(0, 0));
             c.CreatedAfter = QDateTime(QDate(2021, 1, 1), QTime(0, 0));
         },
         {"A002", "A005"}},
        {"card types, none ticked", [](auto& c) { c.CardTypesOn = true; }, {}},
        {"card type 2, any status",
         [](auto& c) {
             // A005's card is stopped, yet its type counts: this condition does not ask for the
             // status, unlike CardState.
             c.CardTypesOn = true;
             c.CardTypeIds = {2};
         },
         {"A005"}},
        {"card types 1 and 2",
         [](auto& c) {
             c.CardTypesOn = true;
             c.CardTypeIds = {1, 2};
         },
         {"A001", "A005"}},
        {"money card", [](auto& c) { c.CardKind = 1; }, {"A001"}},
        {"time card", [](auto& c) { c.CardKind = 2; }, {"A005"}},
        {"issued by 8",
         [](auto& c) {
             c.IssuerOn = true;
             c.IssuerId = 8;
         },
         {"A001"}},
        {"top-up by 9 is no issue",
         [](auto& c) {
             // Employee 9 appears only in a row with intGainType 2, which does not count as
             // issuing a card.
             c.IssuerOn = true;
             c.IssuerId = 9;
         },
         {}},
        {"balance below 71",
         [](auto& c) {
             // A001's balance of 70 is below 71.
             c.LowBalanceOn = true;
             c.MoneyLimit = 71;
         },
         {"A001"}},
        {"balance below 70, times below 2",
         [](auto& c) {
             // The balance of 70 is not below 70, so A001 drops out. A005 comes in by the 1 time
             // left, which is below 2, so meeting one of the two limits is enough.
             c.LowBalanceOn = true;
             c.MoneyLimit = 70;
             c.TimesLimit = 2;
         },
         {"A005"}},
        {"points from 40",
         [](auto& c) {
             // A001 has exactly 40 points: the lower limit is included, while the upper limit of
             // the next case is not.
             c.PointsOn = true;
             c.PointsMin = 40;
         },
         {"A001"}},
        {"points below 40",
         [](auto& c) {
             c.PointsOn = true;
             c.PointsMax = 40;
         },
         {}},
        {"item 9 seven to eight days ago",
         [](auto& c) {
             // Days and range keep their defaults here. A001's purchase lies eight days back and
             // is found.
             c.PeriodicOn = true;
             c.PeriodicItemId = 9;
         },
         {"A001"}},
        {"item 9 one to two days ago",
         [](auto& c) {
             // With a range of 0 nobody is found, although A002 bought item 9 yesterday.
             c.PeriodicOn = true;
             c.PeriodicItemId = 9;
             c.PeriodicDays = 1;
             c.PeriodicRange = 0;
         },
         {}},
        {"no spending for 7 days", [](auto& c) { c.AbsentOn = true; }, {"A001"}},
        {"spent in the period",
         [](auto& c) {
             c.SpendingOn = true;
             c.SpendFrom = kToday.addDays(-10);
             c.SpendTo = kToday;
         },
         {"A001", "A002"}},
        {"spent 10 up to below 100",
         [](auto& c) {
             // A002's 10 meets the lower limit and is included; A001's 100 meets the upper limit
             // and is not.
             c.SpendingOn = true;
             c.SpendFrom = kToday.addDays(-10);
             c.SpendTo = kToday;
             c.SpendMin = 10;
             c.SpendMax = 100;
         },
         {"A002"}},
        {"period end excluded",
         [](auto& c) {
             // The period ends on 2025-06-17, the day of A001's bill. The end day is not part of
             // the period, so the bill is left out.
             c.SpendingOn = true;
             c.SpendFrom = kToday.addDays(-10);
             c.SpendTo = kToday.addDays(-8);
         },
         {}},
        {"two conditions",
         [](auto& c) {
             // Conditions are joined with "and": of the women A001, A006 and A007, only A001 has a
             // money card.
             c.Sex = 1;
             c.CardKind = 1;
         },
         {"A001"}},
    };
    for (const auto& row : cases)
        QVERIFY2(find(row.set) == row.expected,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.name), find(row.set).join(','))));

    // A typed value is bound, never pasted into the statement.
    TSmsMemberConditions c;
    c.CardTypesOn = true;
    c.CardTypeIds = {1};
    c.Sex = 1;
    QVariantMap binds;
    // BuildSql fills binds as it writes the statement. The ticked card types travel as one text
    // with a comma at both ends, so that 1 cannot be mistaken for a part of ",11,".
    const QString sql = TSmsMemberFilter::BuildSql(c, kToday, binds);
    QVERIFY(!sql.contains(QStringLiteral("女")) && !sql.contains(QStringLiteral(",1,")));
    QCOMPARE(binds.value(":cardTypes").toString(), QStringLiteral(",1,"));
}

void tst_SmsRecipientFilter::birthdays()
{
    // First makes sure of the calendar itself: if the conversion did not give these lunar days,
    // the results below would say nothing about the query.
    quint16 y = 0, m = 0, d = 0;
    bool leap = false;
    Tvx_DateTimeTools::SolarToLunar(QDateTime(kToday, QTime(0, 0)), y, m, d, leap);
    QVERIFY(!leap && m == 6 && d == 1);
    Tvx_DateTimeTools::SolarToLunar(QDateTime(kLeapDay, QTime(0, 0)), y, m, d, leap);
    QVERIFY(leap && m == 6 && d == 1);

    // A001 matches by the solar date 06-25 and A007 by the lunar date 06-01, on the same day.
    const QStringList today = find([](auto& c) { c.Birthday = 1; });
    QCOMPARE(today, QStringList({"A001", "A007"}));
    QCOMPARE(find([](auto& c) {
                 c.Birthday = 2;
                 c.BirthdayDays = 0;
             }),
             today);
    // The day in the leap month matches no lunar birthday.
    QCOMPARE(find([](auto& c) { c.Birthday = 1; }, kLeapDay), QStringList());
    // Thirty days after 2025-06-25 is 2025-07-25, the day in the leap month, so looking ahead
    // follows the same rule as looking at the day itself.
    QCOMPARE(find(
                 [](auto& c) {
                     c.Birthday = 2;
                     c.BirthdayDays = 30;
                 },
                 kToday),
             QStringList());
    // Birthdays a number of days ahead.
    QCOMPARE(find(
                 [](auto& c) {
                     c.Birthday = 2;
                     c.BirthdayDays = 1;
                 },
                 kToday.addDays(-1)),
             today);
}

// An empty message stands for a check that passes. The row with neither item nor days shows that
// the item is checked first; the last row shows that a range of 0 is allowed while 0 days are not.
void tst_SmsRecipientFilter::periodicChecks_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("message");
    QTest::newRow("no item") << 0 << 7 << 1 << "尚未指定会员接受的服务项目";
    QTest::newRow("no item, days 0") << 0 << 0 << 1 << "尚未指定会员接受的服务项目";
    QTest::newRow("days 0") << 9 << 0 << 1 << "天数数值有误";
    QTest::newRow("range below 0") << 9 << 7 << -1 << "天数数值有误";
    QTest::newRow("range 0") << 9 << 7 << 0 << "";
}

void tst_SmsRecipientFilter::periodicChecks()
{
    QFETCH(int, item);
    QFETCH(int, days);
    QFETCH(int, range);
    QFETCH(QString, message);
    TSmsMemberConditions c;
    c.PeriodicOn = true;
    c.PeriodicItemId = item;
    c.PeriodicDays = days;
    c.PeriodicRange = range;
    QString got;
    // got stays empty when nothing is thrown, which is what the row with an empty message expects.
    try {
        TSmsMemberFilter::Find(DMSys->Connection(), c, kToday);
    } catch (const std::exception& e) {
        got = QString::fromUtf8(e.what());
    }
    QCOMPARE(got, message);

    // The window says the same and shows no result.
    Tfm_FilteMemberMobileCode w(DMSys->Connection());
    w.Option(Tfm_FilteMemberMobileCode::Periodic, 1)->setChecked(true);
    // findData gives -1 for an ID that is not in the list, and index -1 leaves the box without a
    // choice.
    w.ServiceItemBox()->setCurrentIndex(w.ServiceItemBox()->findData(item));
    w.PeriodicDaysEdit()->setText(QString::number(days));
    w.PeriodicRangeEdit()->setText(QString::number(range));
    m_boxes->clear();
    w.FilterButton()->click();
    QCOMPARE(m_boxes->messages, message.isEmpty() ? QStringList() : QStringList{message});
    // A failed check shows no result: filtering stays possible.
    QCOMPARE(w.FilterButton()->isEnabled(), !message.isEmpty());
}

void tst_SmsRecipientFilter::windowWritesTheTickedMembers()
{
    // A leftover of an earlier choice. It must be gone after the selection below, which replaces
    // the table's content rather than adding to it.
    exec("INSERT INTO Sel_Member (intMemberID) VALUES (99)");
    Tfm_FilteMemberMobileCode w(DMSys->Connection());
    QVERIFY(w.FilterButton()->isEnabled());
    QVERIFY(!w.SelectButton()->isEnabled());
    QVERIFY(!w.CardTypeList()->isEnabled());
    QCOMPARE(w.CardTypeList()->count(), 2);
    QVERIFY(w.TotalLabel()->text().isEmpty());

    // The query runs on a worker, but click() returns only when the result is in, so the table can
    // be read on the next line.
    w.FilterButton()->click();
    QVERIFY2(m_boxes->messages.isEmpty(), qPrintable(m_boxes->messages.join('|')));
    QCOMPARE(w.Result()->rowCount(), 5);
    QVERIFY(!w.FilterButton()->isEnabled());
    QVERIFY(w.SelectButton()->isEnabled());
    QCOMPARE(w.TotalLabel()->text(), QStringLiteral("5"));
    QCOMPARE(w.SelectedLabel()->text(), QStringLiteral("5"));
    // Rows are in the order of the codes: row 1 is A002 and row 3 is A006, which leaves the IDs 1,
    // 5 and 7 for Sel_Member.
    w.Result()->item(1, 0)->setCheckState(Qt::Unchecked);
    w.Result()->item(3, 0)->setCheckState(Qt::Unchecked);
    QCOMPARE(w.SelectedLabel()->text(), QStringLiteral("3"));
    // Saves a picture of the window only when the environment names a folder; an ordinary run
    // skips this.
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        w.show();
        QCoreApplication::processEvents();
        w.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/sms_member_filter.png"));
    }

    w.SelectButton()->click();
    QVERIFY(w.Confirmed());
    QCOMPARE(column("SELECT intMemberID FROM Sel_Member ORDER BY rowid"), QStringList({"1", "5", "7"}));

    // A changed condition throws the result away.
    Tfm_FilteMemberMobileCode again(DMSys->Connection());
    again.FilterButton()->click();
    QCOMPARE(again.Result()->rowCount(), 5);
    again.Option(Tfm_FilteMemberMobileCode::Sex, 1)->setChecked(true);
    QCOMPARE(again.Result()->rowCount(), 0);
    QVERIFY(again.FilterButton()->isEnabled());
    QVERIFY(!again.SelectButton()->isEnabled());
    QVERIFY(again.TotalLabel()->text().isEmpty());
    // No type in the list is ticked, so the filter finds nobody, and with an empty result there is
    // nothing to select.
    again.Option(Tfm_FilteMemberMobileCode::CardTypes, 1)->setChecked(true);
    QVERIFY(again.CardTypeList()->isEnabled());
    again.FilterButton()->click();
    QCOMPARE(again.Result()->rowCount(), 0);
    QVERIFY(!again.SelectButton()->isEnabled());
    // The three rows are those of the first window: filtering and then leaving writes nothing.
    again.reject();
    QVERIFY(!again.Confirmed());
    QCOMPARE(column("SELECT COUNT(*) FROM Sel_Member"), QStringList{"3"});
}

void tst_SmsRecipientFilter::windowReportsFailures()
{
    Tfm_FilteMemberMobileCode w(DMSys->Connection());
    w.Option(Tfm_FilteMemberMobileCode::Birthday, 2)->setChecked(true);
    // The text is no number, so the window reports it and shows no rows.
    w.BirthdayDaysEdit()->setText(QStringLiteral("x"));
    w.FilterButton()->click();
    QCOMPARE(m_boxes->messages.size(), 1);
    QCOMPARE(w.Result()->rowCount(), 0);

    // A query that fails on the worker comes back through the wait dialog.
    exec("ALTER TABLE Member_Info RENAME TO Member_Info_Gone");
    m_boxes->clear();
    // Switches the birthday condition off, as its unreadable number of days would stop the click
    // before the query is started.
    w.Option(Tfm_FilteMemberMobileCode::Birthday, 0)->setChecked(true);
    w.FilterButton()->click();
    QCOMPARE(m_boxes->messages.size(), 1);
    // Only the beginning is fixed; the rest is the text of the failure. The size is checked first
    // because first() needs a list that is not empty.
    QVERIFY2(m_boxes->messages.first().startsWith(QStringLiteral("处理出错: ")), qPrintable(m_boxes->messages.first()));
    QVERIFY(!w.SelectButton()->isEnabled());
    exec("ALTER TABLE Member_Info_Gone RENAME TO Member_Info");
}

KORVANE_TEST_MAIN(tst_SmsRecipientFilter)

} // namespace tst_SmsRecipientFilter_unit
#include "tst_SmsRecipientFilter.moc"
