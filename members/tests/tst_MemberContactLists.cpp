// The rules of the customer contact lists: the list SMS step, the debt and
// reminder group sends, low balances, birthdays' leap-month note, the
// consumption history and the ranking.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/ListSms.h"
#include "members/MemberCardSaleLog.h"
#include "members/MemberController.h"
#include "members/MemberRankingList.h"
#include "members/MemberRemindLists.h"
#include "members/MemoryTable.h"
#include "members/tests/RecordingSms.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_MemberContactLists_unit {

namespace {

// Every test runs at this moment: init() hands it to TRunDateTime as the local clock, so results
// do not depend on the day the tests are run.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 30, 0));

// Runs one insert and returns the id of the new row. SQLite keeps last_insert_rowid() per
// connection, so the id is right only while both calls use the same connection and no other insert
// comes between them.
int insert(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// isDel is a QVariant rather than an int so that a test can store NULL by passing QVariant(),
// which the head count has to treat differently from 1. The name is built from the code: "0001"
// becomes 顾客0001.
int newMember(const QString& code, const QString& mobile, const QVariant& isDel = 0,
              const QString& sex = "女")
{
    return insert(
        "insert into Member_Info (vhrCode, vhrName, vhrSex, intIsDel, vhrMobilePhone, dtmCreateTime)"
        " values (?, ?, ?, ?, ?, '2025-01-01 00:00:00')",
        {code, QStringLiteral("顾客") + code, sex, isDel, mobile});
}

// A settled sale bill of a buyer with one entry.
int newBill(const QString& code, int buyer, const QString& name, const QString& card, double money,
            const QString& date, int isAccount = 1, int backOut = 0)
{
    // The buyer code follows from the id (buyer 2 gets B2). Bills are filled in at 15:20, so a
    // search that ends on the bill's own day finds it only if the end date covers the whole day
    // and not just its midnight.
    const int bill = insert("insert into Sale_Bill (vhrBillCode, intBuyerID, vhrBuyerName, vhrBuyerCode,"
                            " vhrBuyerCardCode, intBuyerSex, decAccountReceivable, intIsAccount, intBackOut,"
                            " dtmFillDate) values (?, ?, ?, ?, ?, 1, ?, ?, ?, ?)",
                            {code, buyer, name, "B" + QString::number(buyer), card, money, isAccount, backOut,
                             date + " 15:20:00"});
    // The entry carries the same money as the bill, so a total taken from entries agrees with one
    // taken from bills.
    insert("insert into Sale_BillEntry (intBillID, intItemID, vhrItemName, decAmount, decDiscountTotal)"
           " values (?, 7, '洗剪吹', 1, ?)",
           {bill, money});
    return bill;
}

// Collects one column as text in row order, so comparing the result checks the sorting as well as
// the values. A field name the query does not have gives empty strings, not an error.
QStringList columnOf(QSqlQueryModel& model, const QString& field)
{
    QStringList values;
    // For SQLite, QSqlQueryModel fetches rows in blocks of 255 and rowCount() covers only those
    // fetched so far. That is enough for the few rows used here, but a larger result would need
    // fetchMore() first.
    for (int r = 0; r < model.rowCount(); ++r)
        values << model.record(r).value(field).toString();
    return values;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each case
// starts with a new home and new data modules and leaves no rows for the next one. A slot ending
// in _data supplies the rows for the slot of the same name.
class tst_MemberContactLists : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listSms_data();
    void listSms();
    void listSmsLogsInWhenNotLoggedIn();
    void debtSmsStatesTheDebt();
    void debtGroupSendSkipsMembersWithoutMobile();
    void reminderGroupSendSkipsMembersWithoutMobile();
    void lowBalance_data();
    void lowBalance();
    void leapMonthNote();
    void saleLog();
    void ranking();
    void rankingHeadCountsLiveMembers();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
};

// The clock is set first so that nothing built after it reads the real time. The home then comes
// before the data modules and the controller, and cleanup() takes everything down in the reverse
// order.
void tst_MemberContactLists::init()
{
    TRunDateTime::SetLocalClock([] { return kNow; });
    m_home = new TestHome;
    DMSys = new TDMSys;
    DM_Member = new TDM_Member;
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
    m_messenger = new ScriptedMessenger;
    // The company name ends the texts the lists write, which is why the expected messages below
    // close with 丽人坊.
    TestSql::exec("insert into UseCompany (vhrName) values ('丽人坊')");
}

void tst_MemberContactLists::cleanup()
{
    delete m_messenger;
    delete MemberController;
    delete DM_Model_Member;
    delete DM_Member;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
    // An empty function takes the fixed clock away again, so that it does not reach tests of other
    // classes running in the same process.
    TRunDateTime::SetLocalClock({});
}

// The order of the columns is the order of the << values in each row, and each type must match its
// QFETCH in listSms() exactly. A dialogAnswer of 1 goes on to send and 2 cancels. In state, 1 is a
// usable account, 0 one not opened and 2 one unavailable.
void tst_MemberContactLists::listSms_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<int>("dialogAnswer");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("context"); // empty: nothing sent
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("questions");

    const QStringList one{"13900000001"};
    // Blanks around a number and an empty entry in the middle. Two numbers are left, so the
    // context changes from MsgCate=2, used for a single number, to MsgCate=3.
    const QStringList several{" 13900000001", "", "13900000002 "};
    QTest::newRow("one number") << one << "hi" << true << 1 << 1 << "MsgCate=2"
                                << QStringList{"短信发送完成!"} << 0;
    QTest::newRow("several numbers, blanks dropped")
        << several << "hi" << true << 1 << 1 << "MsgCate=3" << QStringList{"短信发送完成!"} << 0;
    QTest::newRow("silent send") << one << "hi" << false << 1 << 1 << "MsgCate=2" << QStringList{} << 0;
    QTest::newRow("dialog cancelled") << one << "hi" << true << 2 << 1 << "" << QStringList{} << 0;
    // The list is not empty but its only entry is blank, which counts as no number at all. The
    // dialog still appears, and the message follows it.
    QTest::newRow("no number") << QStringList{""} << "hi" << true << 1 << 1 << ""
                               << QStringList{"没有发现电话号码 !"} << 0;
    // Without interaction a refusal is reported by the return value alone: no dialog, no message
    // and no question.
    QTest::newRow("no number, silent")
        << QStringList{""} << "hi" << false << 1 << 1 << "" << QStringList{} << 0;
    QTest::newRow("account not opened")
        << one << "hi" << true << 1 << 0 << "" << QStringList{"短信账户尚未开通!"} << 0;
    QTest::newRow("account unavailable")
        << one << "hi" << true << 1 << 2 << "" << QStringList{"短信账户不可用"} << 0;
    // An empty text leads to a question instead of a message. The default answer set in listSms()
    // is No, so nothing goes out.
    QTest::newRow("no text, declined") << one << "" << true << 1 << 1 << "" << QStringList{} << 1;
    QTest::newRow("no text, silent") << one << "" << false << 1 << 1 << "" << QStringList{} << 0;
}

void tst_MemberContactLists::listSms()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, text);
    QFETCH(bool, interactive);
    QFETCH(int, dialogAnswer);
    QFETCH(int, state);
    QFETCH(QString, context);
    QFETCH(QStringList, messages);
    QFETCH(int, questions);
    // SendListSms() is not given this recorder as an argument, so it has to exist before the call
    // and stay alive until the checks are done.
    RecordingSms sms;
    sms.state = state;
    sms.dialogAnswer = dialogAnswer;
    m_messenger->setDefaultAnswer(IMessenger::No);

    const bool sent = ListSms::SendListSms(numbers, text, interactive);

    // The context column doubles as the expected outcome: a row with an empty context must return
    // false.
    QCOMPARE(sent, !context.isEmpty());
    // An interactive call shows the dialog exactly once, even in the rows where nothing is sent
    // afterwards.
    QCOMPARE(sms.dialogNumbers.size(), interactive ? 1 : 0);
    QCOMPARE(m_messenger->messages, messages);
    QCOMPARE(int(m_messenger->questions.size()), questions);
    if (sent) {
        // One context for the whole list means that several numbers leave in a single send and not
        // in one send per number.
        QCOMPARE(sms.contexts, QStringList{context});
        QCOMPARE(sms.sent.first(), ListSms::NonBlank(numbers));
        QCOMPARE(sms.texts, QStringList{text});
    } else {
        QVERIFY(sms.sent.isEmpty());
    }
}

void tst_MemberContactLists::listSmsLogsInWhenNotLoggedIn()
{
    RecordingSms sms;
    sms.loggedIn = false;
    QVERIFY(ListSms::SendListSms({"13900000001"}, "hi", false));
    // A sender that is not logged in is refreshed exactly once, and the same call then goes on to
    // send, so the caller need not try again.
    QCOMPARE(sms.refreshCalls, 1);
    // The lists' own wording of a closed account.
    sms.state = ISmsService::NotOpened;
    // The last argument replaces the message for an account not opened. The two wordings differ
    // only by the space before the exclamation mark, so the comparison has to be exact.
    ListSms::SendListSms({"13900000001"}, "hi", true, ListSms::ListsNotOpenedText());
    QCOMPARE(m_messenger->messages, QStringList{"短信账户尚未开通 !"});
}

// A debt is stored as a negative balance and stated without its sign. Whole amounts show no
// decimals (-40 becomes 40元), while a fraction is kept (-40.5 becomes 40.5元).
void tst_MemberContactLists::debtSmsStatesTheDebt()
{
    QCOMPARE(TMemberRemindLists::DebtSmsText("张三", -40),
             QStringLiteral("张三你好,你在本店累计欠款:40元 丽人坊"));
    QCOMPARE(TMemberRemindLists::DebtSmsText("张三", -40.5),
             QStringLiteral("张三你好,你在本店累计欠款:40.5元 丽人坊"));
}

void tst_MemberContactLists::debtGroupSendSkipsMembersWithoutMobile()
{
    RecordingSms sms;
    std::unique_ptr<QStandardItemModel> members(MemoryTable::Create(TDM_Model_Member::CreditMemberFields()));
    // The member without a mobile stands in the middle, so the test also shows that the run goes
    // on after skipping one.
    for (const auto& [name, mobile] :
         QList<QPair<QString, QString>>{{"甲", "13900000001"}, {"乙", ""}, {"丙", "13900000003"}})
        MemoryTable::Append(members.get(), {{"Name", name}, {"MobilePhone", mobile}, {"MoneySurplus", -40}});

    // The return value counts the messages sent, not the rows: 2 for three members. Each member
    // gets a separate send because the text contains the name.
    QCOMPARE(TMemberRemindLists::SendDebtSmsToAll(members.get()), 2);
    QCOMPARE(sms.sent, (QList<QStringList>{{"13900000001"}, {"13900000003"}}));
    QCOMPARE(sms.texts.last(), QStringLiteral("丙你好,你在本店累计欠款:40元 丽人坊"));
    QCOMPARE(m_messenger->messages, QStringList{"短信群发完成!"});
    QVERIFY(sms.dialogNumbers.isEmpty());

    // A refused send stops the run with the sender's message.
    m_messenger->clear();
    // Both recorders are emptied so that the second run is judged alone. The texts of the first
    // run stay in sms.texts, which is not looked at again.
    sms.sent.clear();
    sms.state = ISmsService::Unavailable;
    // Two members have a mobile, yet the count is 0 because the first refused send ends the run.
    // The closing message wraps the sender's own text in 短信群发失败.
    QCOMPARE(TMemberRemindLists::SendDebtSmsToAll(members.get()), 0);
    QVERIFY(sms.sent.isEmpty());
    QCOMPARE(m_messenger->messages, QStringList{"短信群发失败: 短信账户不可用 !"});
}

void tst_MemberContactLists::reminderGroupSendSkipsMembersWithoutMobile()
{
    RecordingSms sms;
    const int withMobile = newMember("0001", "13900000001");
    const int without = newMember("0002", "");
    std::unique_ptr<QStandardItemModel> reminders(MemoryTable::Create(TDM_Model_Member::ReminderFields()));
    // A reminder row holds only the member's id, so the mobile has to be looked up in Member_Info.
    // That is why this test stores real members, unlike the debt test. The one without a mobile
    // comes first and must not end the run.
    MemoryTable::Append(reminders.get(), {{"intMemberID", without}, {"vhrRemindContent", "护理到期"}});
    MemoryTable::Append(reminders.get(), {{"intMemberID", withMobile}, {"vhrRemindContent", "回访"}});

    QCOMPARE(TMemberRemindLists::SendReminderSmsToAll(reminders.get()), 1);
    QCOMPARE(sms.sent, QList<QStringList>{{"13900000001"}});
    QCOMPARE(sms.texts, QStringList{"回访 丽人坊"});
    QCOMPARE(m_messenger->messages, QStringList{"短信群发完成!"});
    // The group send must have taken down its waiting window by the time it returns.
    QVERIFY(!DMSys->IsWaitingShown());
}

// The bounds are text as typed, and both ends belong to the range. An empty lower bound leaves the
// range open downwards, while an empty upper bound means no reminder is set and lists nothing. C4
// has the lowest balance, -20, but appears in no row because it is stopped.
void tst_MemberContactLists::lowBalance_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("text");
    // Cards: C1 -5, C2 -1, C3 0 (status never set), C4 -20 (stopped), C5
    // without any account (counts as 0).
    QTest::newRow("default bound -1") << ""
                                      << "-1" << QStringList{"C1", "C2"} << "余额小于等于【-1元】的会员卡";
    QTest::newRow("upper 0 takes the card without status and without account")
        << ""
        << "0" << QStringList{"C1", "C2", "C3", "C5"} << "余额小于等于【0元】的会员卡";
    // C1 with -5 lies below -2 and drops out. C2 with -1 stays, and so do C3 and C5, which count
    // as 0 and sit on the upper bound.
    QTest::newRow("both bounds") << "-2"
                                 << "0" << QStringList{"C2", "C3", "C5"} << "余额在【-2元 到 0元】的会员卡";
    QTest::newRow("no upper bound") << "-2"
                                    << "" << QStringList{} << "没有设置提醒";
}

void tst_MemberContactLists::lowBalance()
{
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(QStringList, cards);
    QFETCH(QString, text);
    const int member = newMember("0001", "13900000001");
    // Card number, status and balance. An empty QVariant is stored as NULL for the status of C3,
    // and for the balance of C5 it means that no account is created at all.
    const QList<std::tuple<QString, QVariant, QVariant>> rows{
        {"C1", 0, -5.0}, {"C2", 0, -1.0}, {"C3", QVariant(), 0.0}, {"C4", 1, -20.0}, {"C5", 0, QVariant()}};
    for (const auto& [no, status, balance] : rows) {
        const int card = insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intStatus, intSaleType)"
                                " values (?, ?, ?, 1)",
                                {no, member, status});
        if (balance.isNull())
            continue;
        const int account =
            insert("insert into Member_Account (intType, intMemberCardID) values (1, ?)", {card});
        // The balance is not written to the account itself but as a detail row, so the search has
        // to work it out from the details.
        insert(
            "insert into Member_AccountDetail (intAccountID, decAccountMoney, intProperty) values (?, ?, 1)",
            {account, balance});
    }
    std::unique_ptr<QStandardItemModel> table(TDM_Member::NewCardTable(nullptr));
    QCOMPARE(TMemberRemindLists::LoadLowBalanceCards(1, lower, upper, table.get()), text);
    QStringList listed;
    for (int r = 0; r < table->rowCount(); ++r)
        listed << MemoryTable::Value(table.get(), r, "CardNO").toString();
    QCOMPARE(listed, cards);
}

// Leap months follow the Chinese lunar calendar, in which only some years have one. A year without
// one, such as 2024, gives an empty text that a window can show as it is.
void tst_MemberContactLists::leapMonthNote()
{
    QCOMPARE(TMemberRemindLists::LeapMonthNote(2023), QStringLiteral("2023年的闰月是2月"));
    QCOMPARE(TMemberRemindLists::LeapMonthNote(2025), QStringLiteral("2025年的闰月是6月"));
    QCOMPARE(TMemberRemindLists::LeapMonthNote(2024), QString());
}

void tst_MemberContactLists::saleLog()
{
    newBill("S1", 1, "张三", "K1", 100, "2026-03-01");
    newBill("S2", 1, "张三", "K1", 50, "2026-03-04");
    newBill("S3", 1, "张三", "K1", 70, "2026-03-04", 0);    // not settled
    newBill("S4", 1, "张三", "K1", 90, "2026-03-04", 1, 1); // reversed
    // The id is kept because the 单据指定客 column depends on the assigner row added next: S5 has one
    // and shows 是, while bills without one show 否.
    const int other = newBill("S5", 2, "李四", "K2", 30, "2026-03-02");
    insert("insert into Sale_EntryEmployee (intSaleBillID, bitIsAssigner) values (?, 1)", {other});

    QSqlQueryModel model;
    QString condition;
    TMemberCardSaleLog::Filter f;
    f.ByCard = true;
    // A ticked card filter with no card number is refused: Load() returns false and leaves the
    // model empty instead of listing every bill.
    QVERIFY(!TMemberCardSaleLog::Load(&model, f, condition));
    QCOMPARE(model.rowCount(), 0);

    f.CardNo = "K1";
    QVERIFY(TMemberCardSaleLog::Load(&model, f, condition));
    // Newest bill first: S2 of 4 March comes before S1 of 1 March. S3 and S4 have the same card
    // but are left out.
    QCOMPARE(columnOf(model, "单据号"), (QStringList{"S2", "S1"}));
    QCOMPARE(columnOf(model, "单据指定客"), (QStringList{"否", "否"}));
    QCOMPARE(condition, QStringLiteral("卡号等于K1;"));

    // A typed but unticked card number counts as typed; only ticked filters
    // narrow, and a card number with quotes is a value like any other.
    f.ByCard = false;
    f.Name = "李四";
    f.ByName = true;
    f.ByDate = true;
    // Start and end are the same day, and the bill of 15:20 is still found, so the end date takes
    // in the whole day.
    f.Start = f.End = QDate(2026, 3, 2);
    f.StartText = f.EndText = "2026-03-02";
    QVERIFY(TMemberCardSaleLog::Load(&model, f, condition));
    QCOMPARE(columnOf(model, "单据号"), QStringList{"S5"});
    QCOMPARE(columnOf(model, "单据指定客"), QStringList{"是"});
    QCOMPARE(condition, QStringLiteral("顾客等于李四;消费日期从2026-03-02到2026-03-02;"));

    f.ByName = false;
    f.ByDate = false;
    f.ByCard = true;
    f.CardNo = "K1' or '1'='1";
    // A value that matches nothing is still a valid search: Load() returns true with no rows,
    // unlike the empty card number above.
    QVERIFY(TMemberCardSaleLog::Load(&model, f, condition));
    QCOMPARE(model.rowCount(), 0);
}

void tst_MemberContactLists::ranking()
{
    newBill("S1", 1, "张三", "K1", 100, "2026-01-10");
    newBill("S2", 1, "张三", "K1", 50, "2026-03-04");
    newBill("S3", 2, "李四", "K2", 120, "2026-03-01");
    // This amount would lead the ranking, but a walk-in named 散客3号 without a card is not ranked.
    // The same goes for the reversed 900 and the 800 without a buyer.
    newBill("S4", 3, "散客3号", "", 500, "2026-03-01");
    newBill("S5", 2, "李四", "K2", 900, "2026-03-01", 1, 1); // reversed
    newBill("S6", 0, "过客", "", 800, "2026-03-01");         // no buyer

    QSqlQueryModel model;
    // With "所有" the dates are ignored.
    QCOMPARE(TMemberRankingList::Load(&model, true, QDate(2026, 3, 1), QDate(2026, 3, 1)),
             QStringLiteral("统计日期:所有"));
    // 张三 leads with 100 + 50 = 150 from two bills, and 李四 follows with 120 from one. The January
    // bill counts although the range passed in is a single day in March.
    QCOMPARE(columnOf(model, "vhrBuyerName"), (QStringList{"张三", "李四"}));
    QCOMPARE(columnOf(model, "TotalMoney"), (QStringList{"150", "120"}));
    QCOMPARE(columnOf(model, "SaleCount"), (QStringList{"2", "1"}));

    QCOMPARE(TMemberRankingList::Load(&model, false, QDate(2026, 3, 1), QDate(2026, 3, 31), "2026-03-01",
                                      "2026-03-31"),
             QStringLiteral("统计日期:从2026-03-01到2026-03-31"));
    // Within March the 100 of January falls away, so 张三 has only 50 and drops behind 李四 with 120.
    QCOMPARE(columnOf(model, "vhrBuyerName"), (QStringList{"李四", "张三"}));

    // Without valid dates: all time, no caption.
    QCOMPARE(TMemberRankingList::Load(&model, false, QDate(), QDate(2026, 3, 31)), QString());
    QCOMPARE(model.rowCount(), 2);
}

void tst_MemberContactLists::rankingHeadCountsLiveMembers()
{
    newMember("0001", "", 0, "男");
    newMember("0002", "", QVariant(), "女"); // live, never marked
    newMember("0003", "", 1, "女");          // deleted
    newMember("0004", "", 0, "");
    const TMemberRankingList::HeadCounts counts = TMemberRankingList::CountMembers();
    // Three of the four rows are live: a delete mark of 0 or NULL counts and only 1 is left out.
    // The member with a blank sex is in the total but neither man nor woman, so Others() is 3 - 1
    // - 1 = 1.
    QCOMPARE(counts.Total, 3);
    QCOMPARE(counts.Men, 1);
    QCOMPARE(counts.Women, 1);
    QCOMPARE(counts.Others(), 1);
}

KORVANE_TEST_MAIN(tst_MemberContactLists)

} // namespace tst_MemberContactLists_unit
#include "tst_MemberContactLists.moc"
