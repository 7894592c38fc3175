// The day's reminder messages: what is still due per category, the pending
// lists with their texts, what a send records and where a run stops, and
// the list's showing by itself after start.
#include "core/DBHelper.h"
#include "core/TransactionGuard.h"
#include "members/MemoryTable.h"
#include "online/tests/SmsQueueFixture.h"

#include "core/testsupport/TestRegistry.h"
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace tst_DM_SMSSendQueue_unit {

namespace {

using SmsQueueTest::kShopName;
using SmsQueueTest::OtherDeskQueue;

// Builds a fresh pending list for the category and returns its rows as "number|text". Every call
// works from the current database state, so a test can call it before and after a send and
// compare.
QStringList pendingRowsQueue(int category)
{
    // NewPendingList() hands over a bare pointer that the caller owns, hence the unique_ptr here
    // and throughout the tests.
    std::unique_ptr<QStandardItemModel> list(TDM_SMSSendQueue::NewPendingList());
    DM_SMSSendQueue->BuildPendingList(category, list.get());
    QStringList rows;
    for (int r = 0; r < list->rowCount(); ++r)
        rows << MemoryTable::Value(list.get(), r, "vhrSMSTel").toString() + QLatin1Char('|') +
                    MemoryTable::Value(list.get(), r, "vhrContent").toString();
    return rows;
}

// Reads the numbers of a list that is already built, in row order and with repeats. It asks the
// database nothing, so it shows what a desk still has on screen even after the other desk has
// sent.
QStringList listNumbers(const QStandardItemModel* list)
{
    QStringList numbers;
    for (int r = 0; r < list->rowCount(); ++r)
        numbers << MemoryTable::Value(list, r, "vhrSMSTel").toString();
    return numbers;
}

// One customer with two different reminders due today in one category:
// two notes (顾客提醒) or two time cards running low (会员卡次数提醒).
// Answers the category and the two listed rows ("number|text").
QPair<int, QStringList> twoRemindersOfOneCustomer(const QString& kind)
{
    // Both reminders go to this one number. Only their texts differ, which is what the tests built
    // on this helper depend on.
    const QString mobile = QStringLiteral("13900000001");
    const int member = SmsQueueTest::Fixture::newMember("0001", mobile);
    if (kind == QLatin1String("notes")) {
        for (const char* note : {"明天做护理", "取回烫发卡"})
            TestSql::exec(
                "insert into Member_Remind (intMemberID, intRemindType, dtmOneOffTime, intRemindDay,"
                " vhrRemindContent, dtmCreateTime) values (?, 0, '2026-03-05 00:00:00', 0, ?,"
                " '2026-03-01 00:00:00')",
                {member, QString::fromUtf8(note)});
        // Expected rows are in the order of insertion. A note's text is followed by a space and
        // the shop name, whereas the card text below has the shop name directly after its full
        // stop.
        return {2, {mobile + "|明天做护理 " + kShopName, mobile + "|取回烫发卡 " + kShopName}};
    }
    // With the limit at 2, cards that have 1 use left count as running low.
    DMSys->SetRemindMinTime(2);
    for (const char* card : {"T001", "T002"})
        TestSql::exec("insert into Member_CardInfo (vhrCardNO, intMemberID, intSaleType, intStatus, intTime)"
                      " values (?, ?, 2, 0, 1)",
                      {QString::fromLatin1(card), member});
    // The card number is filled into the text, so two cards of one member give two different
    // messages to the same number.
    const QString text = QStringLiteral("您好,您的会员卡%1剩余次数不足,请充值.") + kShopName;
    return {4, {mobile + "|" + text.arg("T001"), mobile + "|" + text.arg("T002")}};
}

} // namespace

// The tests follow one path: BuildPendingList() lists what is due, SendList() or SendRow() sends
// it through the fixture's fake SMS service, and SMS_SendQueue records what went out. That record
// is then what keeps a message off later lists and lowers the pending count. SMS_SendClaim holds a
// message only while it is being sent, so it must be empty after each run, whether it succeeded or
// failed.
class tst_DM_SMSSendQueue : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void categoriesAndTemplates();
    void birthdaysSentTodayAreLeftOut();
    void sentTodayIsReckonedByCalendarDay();
    void otherCategoryDoesNotCount();
    void repeatedCandidateIsListedOnce();
    void stockAlertsNeedThePhone();
    void reminderAndAbsenceTexts();
    void sendListSkipsRowsWithoutNumber();
    void refusedSendStopsTheRun();
    void editedNumberIsRecordedWithListedText();
    void autoShowOnceAfterArming_data();
    void autoShowOnceAfterArming();
    void twoDesksSendEachNumberOnce_data();
    void twoDesksSendEachNumberOnce();
    void failedSendReleasesItsClaim();
    void twoRemindersOfOneCustomerBothGoOut_data();
    void twoRemindersOfOneCustomerBothGoOut();
    void twoDesksSendEachMessageOnce_data();
    void twoDesksSendEachMessageOnce();

private:
    // Made anew for each test, so members, sent records, counters and message boxes do not carry
    // over.
    std::unique_ptr<SmsQueueTest::Fixture> m_fix;
};

void tst_DM_SMSSendQueue::init()
{
    m_fix = std::make_unique<SmsQueueTest::Fixture>();
}

void tst_DM_SMSSendQueue::cleanup()
{
    m_fix.reset();
}

void tst_DM_SMSSendQueue::categoriesAndTemplates()
{
    QStringList ids, names;
    TDM_SMSSendQueue::ListCategoryIds(ids);
    TDM_SMSSendQueue::ListCategoryNames(names);
    QCOMPARE(ids, QStringList({"1", "2", "3", "4", "5", "6", "7"}));
    QCOMPARE(names, QStringList({"会员生日提醒", "顾客提醒", "会员卡余额提醒", "会员卡次数提醒",
                                 "顾客久未来店提醒", "库存报警", "顾客挂账"}));
    // 0 and 8 lie just outside the valid ids 1 to 7; both give an empty name and no error.
    QCOMPARE(TDM_SMSSendQueue::GetCategoryName(0), QString());
    QCOMPARE(TDM_SMSSendQueue::GetCategoryName(8), QString());
    QCOMPARE(TSMSContentTemplate::NumberText(1234.5), QStringLiteral("1,234.50"));
    // The minus sign stands before the currency sign, not between it and the digits.
    QCOMPARE(TSMSContentTemplate::CurrencyText(-40), QStringLiteral("-¥40.00"));
}

void tst_DM_SMSSendQueue::birthdaysSentTodayAreLeftOut()
{
    for (int i = 1; i <= 5; ++i)
        SmsQueueTest::Fixture::newMember(QStringLiteral("000%1").arg(i),
                                         QStringLiteral("1390000000%1").arg(i), "1990-03-05");
    // Has a birthday one day later and must not appear, which shows that the list goes by the
    // exact day.
    SmsQueueTest::Fixture::newMember("0009", "13900000009", "1990-03-06"); // tomorrow
    const QString text = kShopName + QStringLiteral(" 全体员工,祝您生日快乐!");
    SmsQueueTest::Fixture::recordSent(1, "13900000002", text, "2026-03-05 08:00:00");
    SmsQueueTest::Fixture::recordSent(1, "13900000004", text, "2026-03-05 09:15:00");
    // The number due is supplied through the fixture's counter, apart from the members in the
    // table. The pending count is this number less those sent today: 5 - 2 = 3. The list is worked
    // out from the members themselves, so the two have to be set to agree.
    m_fix->counters[1] = 5;
    QCOMPARE(DM_SMSSendQueue->GetPendingCount(1), 3);
    QCOMPARE(pendingRowsQueue(1),
             QStringList({"13900000001|" + text, "13900000003|" + text, "13900000005|" + text}));
    QCOMPARE(DM_SMSSendQueue->GetPendingTotal(), 3);
    QVERIFY(DM_SMSSendQueue->HasPending());
    // More sent than due never counts below nothing.
    m_fix->counters[1] = 1;
    // 1 due and 2 sent would give -1; the count stops at 0, and HasPending() must then be false.
    QCOMPARE(DM_SMSSendQueue->GetPendingCount(1), 0);
    QVERIFY(!DM_SMSSendQueue->HasPending());
}

// The day runs from 00:00:00 inclusive to the next 00:00:00 exclusive. Of the five records only
// "b" and "c" fall inside, the first and the last second of 5 March.
void tst_DM_SMSSendQueue::sentTodayIsReckonedByCalendarDay()
{
    // Yesterday's late send and tomorrow's first second do not count.
    SmsQueueTest::Fixture::recordSent(1, "13900000001", "a", "2026-03-04 23:59:59");
    SmsQueueTest::Fixture::recordSent(1, "13900000002", "b", "2026-03-05 00:00:00");
    SmsQueueTest::Fixture::recordSent(1, "13900000003", "c", "2026-03-05 23:59:59");
    SmsQueueTest::Fixture::recordSent(1, "13900000004", "d", "2026-03-06 00:00:00");
    // A record without a send time belongs to no day and is not counted.
    SmsQueueTest::Fixture::recordSent(1, "13900000005", "e", QString());
    QCOMPARE(DM_SMSSendQueue->GetSentTodayCount(1), 2);
}

void tst_DM_SMSSendQueue::otherCategoryDoesNotCount()
{
    DMSys->SetRemindMinTime(2);
    const int member = SmsQueueTest::Fixture::newMember("0001", "13900000001");
    TestSql::exec("insert into Member_CardInfo (vhrCardNO, intMemberID, intSaleType, intStatus, intTime)"
                  " values ('T001', ?, 2, 0, 1)",
                  {member});
    // Same number and same day, but category 3. If sent messages were matched by number alone, the
    // category 4 reminder below would be lost.
    SmsQueueTest::Fixture::recordSent(3, "13900000001", "余额", "2026-03-05 08:00:00");
    m_fix->counters[4] = 1;
    QCOMPARE(DM_SMSSendQueue->GetPendingCount(4), 1);
    QCOMPARE(pendingRowsQueue(4),
             QStringList({"13900000001|您好,您的会员卡T001剩余次数不足,请充值." + kShopName}));
}

// Shows both sides of the rule for repeats: rows with the same number and the same text are merged
// into one, while rows with the same number and different texts are kept.
void tst_DM_SMSSendQueue::repeatedCandidateIsListedOnce()
{
    // Two members share a mobile: one birthday text to that number.
    SmsQueueTest::Fixture::newMember("0001", "13900000001", "1990-03-05");
    SmsQueueTest::Fixture::newMember("0002", "13900000001", "1985-03-05");
    SmsQueueTest::Fixture::newMember("0003", "13900000003", "1985-03-05");
    const QString text = kShopName + QStringLiteral(" 全体员工,祝您生日快乐!");
    QCOMPARE(pendingRowsQueue(1), QStringList({"13900000001|" + text, "13900000003|" + text}));

    // Two time cards of one member: two texts to one number stay.
    DMSys->SetRemindMinTime(2);
    const int member = SmsQueueTest::Fixture::newMember("0004", "13900000004");
    for (const char* card : {"T001", "T002"})
        TestSql::exec("insert into Member_CardInfo (vhrCardNO, intMemberID, intSaleType, intStatus, intTime)"
                      " values (?, ?, 2, 0, 0)",
                      {QString::fromLatin1(card), member});
    // The texts name T001 and T002, so they differ and neither row may be dropped.
    QCOMPARE(pendingRowsQueue(4).size(), 2);
}

void tst_DM_SMSSendQueue::stockAlertsNeedThePhone()
{
    // P01 (1 against a limit of 5) and P02 (2.5 against 1200) are below their limits; P03 (9
    // against 5) is not and must stay off the list.
    for (const auto& p : {std::tuple("P01", "洗发水", 1.0, 5.0), std::tuple("P02", "护发素", 2.5, 1200.0),
                          std::tuple("P03", "发蜡", 9.0, 5.0)})
        TestSql::exec("insert into ProductItem (vhrCode, vhrName, intDataType, decTotalAmount, decLowerLimit,"
                      " bitIsStop) values (?, ?, 1, ?, ?, 0)",
                      {std::get<0>(p), std::get<1>(p), std::get<2>(p), std::get<3>(p)});
    m_fix->counters[6] = 2;
    // A phone of blanks counts as none. The count is then 0 although the counter says 2, so
    // nothing is shown as pending that could not be sent anywhere.
    DM_Material->SetAmtAlertSMSTel("  ");
    QCOMPARE(DM_SMSSendQueue->GetPendingCount(6), 0);
    QCOMPARE(pendingRowsQueue(6), QStringList());

    DM_Material->SetAmtAlertSMSTel("13800000000");
    QCOMPARE(DM_SMSSendQueue->GetPendingCount(6), 2);
    const QString first = "[洗发水,库存量=1.00,下限=5.00] " + kShopName;
    // Amounts in the text use the grouped form with two decimals, so 1200 appears as 1,200.00. The
    // record of a sent message is compared by this text, so a change of format would make messages
    // already sent today look unsent.
    const QString second = "[护发素,库存量=2.50,下限=1,200.00] " + kShopName;
    QCOMPARE(pendingRowsQueue(6), QStringList({"13800000000|" + first, "13800000000|" + second}));
    // Both alerts go to the same phone. Recording the first must remove only that one, leaving 2 -
    // 1 = 1 pending.
    SmsQueueTest::Fixture::recordSent(6, "13800000000", first, "2026-03-05 08:00:00");
    QCOMPARE(DM_SMSSendQueue->GetPendingCount(6), 1);
    QCOMPARE(pendingRowsQueue(6), QStringList({"13800000000|" + second}));
}

void tst_DM_SMSSendQueue::reminderAndAbsenceTexts()
{
    const int member = SmsQueueTest::Fixture::newMember("0001", "13900000001");
    TestSql::exec("insert into Member_Remind (intMemberID, intRemindType, dtmOneOffTime, intRemindDay,"
                  " vhrRemindContent, dtmCreateTime) values (?, 0, '2026-03-05 00:00:00', 0, '明天做护理',"
                  " '2026-03-01 00:00:00')",
                  {member});
    QCOMPARE(pendingRowsQueue(2), QStringList({"13900000001|明天做护理 " + kShopName}));

    // Enrolled on the first of January 2025, never bought: 428 days.
    DMSys->SetRemindNoSaleMinDay(30);
    // From 1 January 2025 to 1 January 2026 is 365 days, and from there to 5 March another 31 + 28
    // + 4 = 63, together 428. That is above the limit of 30 days.
    QCOMPARE(pendingRowsQueue(5),
             QStringList({"13900000001|您好,您有428天未到我店消费,我们恭候您的光临." + kShopName}));
    // An id that is no category gives an empty list and no failure.
    QCOMPARE(pendingRowsQueue(9), QStringList());
}

// A row without a usable number is passed over: the rows after it still go out, the run still
// counts as successful and no message box appears.
void tst_DM_SMSSendQueue::sendListSkipsRowsWithoutNumber()
{
    std::unique_ptr<QStandardItemModel> list(TDM_SMSSendQueue::NewPendingList());
    MemoryTable::Append(list.get(), {{"intCategory", 1}, {"vhrSMSTel", "13900000001"}, {"vhrContent", "甲"}});
    MemoryTable::Append(list.get(), {{"intCategory", 1}, {"vhrSMSTel", "  "}, {"vhrContent", "乙"}});
    MemoryTable::Append(list.get(), {{"intCategory", 1}, {"vhrSMSTel", "13900000003"}, {"vhrContent", "丙"}});
    QVERIFY(DM_SMSSendQueue->SendList(list.get()));
    QCOMPARE(m_fix->sms->destSets, QStringList({"13900000001", "13900000003"}));
    // The context passed to the SMS service is not the row's own category: the rows have category
    // 1, and that is what the record below keeps.
    QCOMPARE(m_fix->sms->contexts, QStringList({"MsgCate=2", "MsgCate=2"}));
    QCOMPARE(TestSql::rows(
                 "select intCategory, vhrSMSTel, vhrContent, dtmSendTime from SMS_SendQueue order by intID"),
             QStringList({"1|13900000001|甲|2026-03-05 10:30:00", "1|13900000003|丙|2026-03-05 10:30:00"}));
    QVERIFY(m_fix->boxes->messages.isEmpty());
}

void tst_DM_SMSSendQueue::refusedSendStopsTheRun()
{
    // Returning nullopt lets the fake service answer as usual. Batches count from 1, so the first
    // message succeeds and every one from the second on is refused.
    m_fix->sms->onSend = [](int batch) -> std::optional<FakeSms::Response> {
        if (batch < 2)
            return std::nullopt;
        return FakeSms::Response::result(QStringLiteral("<Result Succeed=\"False\" Cause=\"余额不足\">") +
                                         FakeSms::statusXml(0, 70, 1) + QStringLiteral("</Result>"));
    };
    std::unique_ptr<QStandardItemModel> list(TDM_SMSSendQueue::NewPendingList());
    for (const char* n : {"13900000001", "13900000002", "13900000003"})
        MemoryTable::Append(
            list.get(), {{"intCategory", 5}, {"vhrSMSTel", QString::fromLatin1(n)}, {"vhrContent", "久"}});
    QVERIFY(!DM_SMSSendQueue->SendList(list.get()));
    QCOMPARE(m_fix->boxes->messages, QStringList{"余额不足"});
    // The service saw the second number, since that is the one it refused, but the third was never
    // tried: the run ends at the first refusal.
    QCOMPARE(m_fix->sms->destSets, QStringList({"13900000001", "13900000002"}));
    // Only the message that succeeded is recorded, so the refused one and the untried one remain
    // due.
    QCOMPARE(TestSql::rows("select vhrSMSTel from SMS_SendQueue"), QStringList{"13900000001"});
}

void tst_DM_SMSSendQueue::editedNumberIsRecordedWithListedText()
{
    // Stands in for the edit dialog and changes both number and text. Returning 1 accepts the
    // message; the 2 used further down cancels it.
    DMSys->EditSmsContent = [](const QString&, QStringList& numbers, QString& content) {
        numbers = QStringList{"13700000007"};
        content = QStringLiteral("改过的内容");
        return 1;
    };
    std::unique_ptr<QStandardItemModel> list(TDM_SMSSendQueue::NewPendingList());
    MemoryTable::Append(list.get(),
                        {{"intCategory", 7}, {"vhrSMSTel", "13900000001"}, {"vhrContent", "欠款提醒"}});
    QString message;
    // The third argument asks for the edit dialog before sending; the two-desk test passes false
    // to send the row as it is.
    QVERIFY(DM_SMSSendQueue->SendRow(list.get(), 0, true, message));
    QCOMPARE(m_fix->sms->destSets, QStringList{"13700000007"});
    QCOMPARE(m_fix->sms->contents, QStringList{"改过的内容"});
    // The record takes the number from the dialog but the text from the list. The text actually
    // sent, 改过的内容, is not what is stored.
    QCOMPARE(TestSql::rows("select intCategory, vhrSMSTel, vhrContent from SMS_SendQueue"),
             QStringList{"7|13700000007|欠款提醒"});

    // A cancelled dialog sends and records nothing.
    DMSys->EditSmsContent = [](const QString&, QStringList&, QString&) { return 2; };
    QVERIFY(!DM_SMSSendQueue->SendRow(list.get(), 0, true, message));
    QCOMPARE(TestSql::value("select count(*) from SMS_SendQueue").toInt(), 1);
    DMSys->EditSmsContent = nullptr;
}

// The first row meets all three conditions: option on, something pending, not yet shown. Each
// other row breaks exactly one of them, so a failing row points to the condition concerned.
void tst_DM_SMSSendQueue::autoShowOnceAfterArming_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<int>("pending");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<int>("shows");
    QTest::newRow("on, pending") << true << 2 << false << 1;
    QTest::newRow("off") << false << 2 << false << 0;
    QTest::newRow("nothing pending") << true << 0 << false << 0;
    QTest::newRow("already shown in this run") << true << 2 << true << 0;
}

void tst_DM_SMSSendQueue::autoShowOnceAfterArming()
{
    QFETCH(bool, option);
    QFETCH(int, pending);
    QFETCH(bool, shownBefore);
    QFETCH(int, shows);
    DM_SMSSendQueue->SetAutoShowOption(option);
    // The option is stored as "1" or "0" in profile row 922, and this checks the stored value
    // itself before Initialize() reads it back.
    QCOMPARE(TestSql::value("select vhrValue from BasicData_SystemProfile where intID = 922").toString(),
             option ? QStringLiteral("1") : QStringLiteral("0"));
    // The option is read again at start.
    DM_SMSSendQueue->Initialize();
    QCOMPARE(DM_SMSSendQueue->GetAutoShowOption(), option);
    m_fix->counters[3] = pending;
    // The list is shown and closed again before the timer starts. Closing it must not make it
    // count as not shown.
    if (shownBefore) {
        DM_SMSSendQueue->NoteListShown();
        DM_SMSSendQueue->NoteListClosed();
    }
    int shown = 0;
    // Takes the place of the list window: it counts the calls and reports the list as shown. That
    // report is what the last check relies on, where a second tick must not show it again.
    DM_SMSSendQueue->ShowList = [&shown] {
        ++shown;
        DM_SMSSendQueue->NoteListShown();
    };
    QTimer* timer = DM_SMSSendQueue->AutoShowTimer();
    // Initialize() alone must not start the timer; only StartAutoShowTimer() does.
    QVERIFY(!timer->isActive());
    QCOMPARE(timer->interval(), 3000);
    QVERIFY(timer->isSingleShot());
    DM_SMSSendQueue->StartAutoShowTimer();
    QVERIFY(timer->isActive());
    // The timer's tick, without waiting for it.
    timer->setInterval(0);
    // Restarts the timer with an interval of 0, so it fires on the next pass of the event loop and
    // not after 3000 ms.
    timer->start();
    QTRY_VERIFY(!timer->isActive());
    QCOMPARE(shown, shows);
    // Armed again in the same run: never a second time.
    DM_SMSSendQueue->AutoShowTimerFired();
    // Holds for all rows: where the list was shown once the count stays at 1, and where a
    // condition was missing it stays at 0.
    QCOMPARE(shown, shows);
}

void tst_DM_SMSSendQueue::twoDesksSendEachNumberOnce_data()
{
    // How many rows desk A sends before desk B sends its whole list.
    QTest::addColumn<int>("firstRows");
    // With 3 rows desk A sends everything before desk B starts; with 0 its first list is empty and
    // desk B sends everything. The middle row makes both desks send something.
    QTest::newRow("A first, then B") << 3;
    QTest::newRow("A one row, B, then A's rest") << 1;
    QTest::newRow("B first, then A") << 0;
}

// Both workstations show the day's birthday list (the list shows itself at
// start on each) and both send it: every customer gets one message.
void tst_DM_SMSSendQueue::twoDesksSendEachNumberOnce()
{
    QFETCH(int, firstRows);
    const QStringList numbers{"13900000001", "13900000002", "13900000003"};
    for (int i = 0; i < numbers.size(); ++i)
        SmsQueueTest::Fixture::newMember(QStringLiteral("000%1").arg(i + 1), numbers.at(i), "1990-03-05");
    // The second workstation: a queue of its own with its own database connection, so it learns of
    // desk A's sends only through the database.
    OtherDeskQueue deskB;
    std::unique_ptr<QStandardItemModel> listA(TDM_SMSSendQueue::NewPendingList());
    std::unique_ptr<QStandardItemModel> listB(TDM_SMSSendQueue::NewPendingList());
    // Both lists are built before anything is sent, so each holds all three numbers. From here on
    // they are out of date, and only the check at the moment of sending can prevent a double
    // message.
    DM_SMSSendQueue->BuildPendingList(1, listA.get());
    deskB.queue->BuildPendingList(1, listB.get());
    QCOMPARE(listNumbers(listA.get()), numbers);
    QCOMPARE(listNumbers(listB.get()), numbers);

    // While a message goes out no unit is open on either connection, and
    // its number is already taken: a list built now leaves it out.
    const QSqlDatabase other = QSqlDatabase::database(QString::fromLatin1(OtherDeskQueue::kName), false);
    // Problems seen inside the send callback are collected here and checked after the runs, since
    // a failing check inside the callback would only leave the callback.
    QStringList failures;
    // Runs at the moment each message reaches the service, whichever desk sent it. This is the
    // only point at which the claim can be observed, because it is gone once the send has ended.
    m_fix->sms->onSend = [&](int) -> std::optional<FakeSms::Response> {
        const QString number = m_fix->sms->destSets.last();
        if (TransactionGuard::isOpen(DMSys->Connection()) || TransactionGuard::isOpen(other))
            failures << number + " sent inside a unit";
        // Built through desk B's connection. When desk A is sending, the number is missing from
        // this list only if its claim is already committed and visible to others.
        std::unique_ptr<QStandardItemModel> now(TDM_SMSSendQueue::NewPendingList());
        deskB.queue->BuildPendingList(1, now.get());
        if (listNumbers(now.get()).contains(number))
            failures << number + " not claimed before its send";
        return std::nullopt;
    };

    std::unique_ptr<QStandardItemModel> firstA(TDM_SMSSendQueue::NewPendingList());
    std::unique_ptr<QStandardItemModel> restA(TDM_SMSSendQueue::NewPendingList());
    for (int r = 0; r < listA->rowCount(); ++r) {
        // With firstRows = 1, row 0 goes into the first part and rows 1 and 2 into the rest, which
        // desk A sends after desk B has finished.
        QStandardItemModel* part = r < firstRows ? firstA.get() : restA.get();
        MemoryTable::Append(part, {{"intCategory", 1},
                                   {"vhrSMSTel", MemoryTable::Value(listA.get(), r, "vhrSMSTel")},
                                   {"vhrContent", MemoryTable::Value(listA.get(), r, "vhrContent")}});
    }
    // Also covers the empty list when firstRows is 0: having nothing to send counts as success.
    QVERIFY(DM_SMSSendQueue->SendList(firstA.get()));
    QVERIFY(deskB.queue->SendList(listB.get()));
    // Rows that the other desk has already sent are left out without making the run a failure, so
    // the result is still true.
    QVERIFY(DM_SMSSendQueue->SendList(restA.get()));

    QCOMPARE(failures, QStringList());
    QStringList sent = m_fix->sms->destSets;
    sent.sort();
    QCOMPARE(sent, numbers);
    QCOMPARE(TestSql::rows("select vhrSMSTel from SMS_SendQueue order by vhrSMSTel"), numbers);
    // Claims are removed after a successful send; the record in SMS_SendQueue then keeps the
    // number from going out again.
    QCOMPARE(TestSql::value("select count(*) from SMS_SendClaim").toInt(), 0);
    // Each number was on both lists and went out once: each desk names the
    // rows it left out, every number once in all.
    const QString told = m_fix->boxes->messages.join('\n');
    // With one row sent first, desk B names number 1 and desk A later names 2 and 3. In the other
    // two cases one desk names all three. Either way each number appears exactly once in the
    // joined messages.
    for (const QString& number : numbers)
        QCOMPARE(told.count(number), 1);
    // A row sent by the other desk is refused on its own, and says why.
    QString message;
    QVERIFY(!deskB.queue->SendRow(listB.get(), 0, false, message));
    QCOMPARE(message, TDM_SMSSendQueue::AlreadySentText());
    // Still three sends, so the refused row did not reach the service.
    QCOMPARE(m_fix->sms->destSets.size(), 3);
}

// A send that fails gives its number back: the other desk's later send goes
// out, and the failing desk's own list shows the number again.
void tst_DM_SMSSendQueue::failedSendReleasesItsClaim()
{
    const QStringList numbers{"13900000001", "13900000002"};
    for (int i = 0; i < numbers.size(); ++i)
        SmsQueueTest::Fixture::newMember(QStringLiteral("000%1").arg(i + 1), numbers.at(i), "1990-03-05");
    OtherDeskQueue deskB;
    std::unique_ptr<QStandardItemModel> listA(TDM_SMSSendQueue::NewPendingList());
    std::unique_ptr<QStandardItemModel> listB(TDM_SMSSendQueue::NewPendingList());
    DM_SMSSendQueue->BuildPendingList(1, listA.get());
    deskB.queue->BuildPendingList(1, listB.get());

    // The batch count runs across both desks, as they share the fake service. Only the very first
    // attempt, desk A's, is refused; desk B's sends come after it and succeed.
    m_fix->sms->onSend = [](int batch) -> std::optional<FakeSms::Response> {
        if (batch > 1)
            return std::nullopt;
        return FakeSms::Response::result(QStringLiteral("<Result Succeed=\"False\" Cause=\"余额不足\">") +
                                         FakeSms::statusXml(0, 70, 1) + QStringLiteral("</Result>"));
    };
    QVERIFY(!DM_SMSSendQueue->SendList(listA.get()));
    QCOMPARE(m_fix->boxes->messages, QStringList{"余额不足"});
    // Without this release the number would look taken for good, and neither desk could send it.
    QCOMPARE(TestSql::value("select count(*) from SMS_SendClaim").toInt(), 0);
    QCOMPARE(TestSql::value("select count(*) from SMS_SendQueue").toInt(), 0);
    std::unique_ptr<QStandardItemModel> again(TDM_SMSSendQueue::NewPendingList());
    DM_SMSSendQueue->BuildPendingList(1, again.get());
    // Desk A's new list has both numbers again: the first because its claim was given back, the
    // second because the run stopped before reaching it.
    QCOMPARE(listNumbers(again.get()), numbers);

    QVERIFY(deskB.queue->SendList(listB.get()));
    // The first number appears twice, once for desk A's refused attempt and once for desk B's
    // successful one. The customer still gets a single message, as the records below show.
    QCOMPARE(m_fix->sms->destSets, QStringList({"13900000001", "13900000001", "13900000002"}));
    QCOMPARE(TestSql::rows("select vhrSMSTel from SMS_SendQueue order by intID"), numbers);
    QCOMPARE(TestSql::value("select count(*) from SMS_SendClaim").toInt(), 0);
}

// Only "notes" is compared in the helper; any other text, such as "time cards", selects the card
// case.
void tst_DM_SMSSendQueue::twoRemindersOfOneCustomerBothGoOut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("two notes") << "notes";
    QTest::newRow("two time cards running low") << "time cards";
}

// Two different reminders of one customer are two messages: both go out,
// both are recorded, and nothing is left due.
void tst_DM_SMSSendQueue::twoRemindersOfOneCustomerBothGoOut()
{
    QFETCH(QString, kind);
    const auto [category, rows] = twoRemindersOfOneCustomer(kind);
    // Matches the two reminders the helper created; the count is reckoned from this counter, not
    // from the helper's rows.
    m_fix->counters[category] = 2;
    QCOMPARE(pendingRowsQueue(category), rows);
    QCOMPARE(DM_SMSSendQueue->GetPendingCount(category), 2);

    std::unique_ptr<QStandardItemModel> list(TDM_SMSSendQueue::NewPendingList());
    DM_SMSSendQueue->BuildPendingList(category, list.get());
    QVERIFY(DM_SMSSendQueue->SendList(list.get()));
    // The same number twice is right here. A claim or record matched by number alone would hold
    // back the second message.
    QCOMPARE(m_fix->sms->destSets, QStringList({"13900000001", "13900000001"}));
    QCOMPARE(TestSql::rows("select vhrSMSTel || '|' || vhrContent from SMS_SendQueue order by intID"), rows);
    QCOMPARE(m_fix->boxes->messages, QStringList());
    // 2 due less 2 recorded leaves 0, and the list agrees: each recorded text removes its own row.
    QCOMPARE(DM_SMSSendQueue->GetPendingCount(category), 0);
    QCOMPARE(pendingRowsQueue(category), QStringList());

    // The same message again is left out, and said.
    QVERIFY(DM_SMSSendQueue->SendList(list.get()));
    QCOMPARE(m_fix->sms->destSets.size(), 2);
    // The old list is sent a second time. Nothing goes out, and one box names both rows as number
    // and text separated by two spaces, which is why the "|" of the expected rows is replaced.
    QCOMPARE(m_fix->boxes->messages,
             QStringList{TDM_SMSSendQueue::LeftOutText(
                 {QString(rows.at(0)).replace('|', "  "), QString(rows.at(1)).replace('|', "  ")})});
    QCOMPARE(TestSql::value("select count(*) from SMS_SendClaim").toInt(), 0);
}

void tst_DM_SMSSendQueue::twoDesksSendEachMessageOnce_data()
{
    // How many rows desk A sends before desk B sends its whole list, and
    // which rows each desk is told it left out.
    QTest::addColumn<int>("firstRows");
    QTest::addColumn<QList<int>>("leftOutByB");
    QTest::addColumn<QList<int>>("leftOutByA");
    // Row numbers refer to the full list of two. In the middle case desk B leaves out row 0 and
    // sends row 1, so when desk A comes to its rest, row 1 is the one left out.
    QTest::newRow("A first, then B") << 2 << QList<int>{0, 1} << QList<int>{};
    QTest::newRow("A one row, B, then A's rest") << 1 << QList<int>{0} << QList<int>{1};
    QTest::newRow("B first, then A") << 0 << QList<int>{} << QList<int>{0, 1};
}

// Both workstations list the two notes of one customer and both send their
// lists: each note goes out once, and each desk is told which of its rows
// the other one sent.
void tst_DM_SMSSendQueue::twoDesksSendEachMessageOnce()
{
    QFETCH(int, firstRows);
    QFETCH(QList<int>, leftOutByB);
    QFETCH(QList<int>, leftOutByA);
    const auto [category, rows] = twoRemindersOfOneCustomer("notes");
    OtherDeskQueue deskB;
    std::unique_ptr<QStandardItemModel> listA(TDM_SMSSendQueue::NewPendingList());
    std::unique_ptr<QStandardItemModel> listB(TDM_SMSSendQueue::NewPendingList());
    DM_SMSSendQueue->BuildPendingList(category, listA.get());
    deskB.queue->BuildPendingList(category, listB.get());
    // Both desks start with both notes, so any row missing from a send later was left out while
    // sending and not while listing.
    QCOMPARE(listA->rowCount(), 2);
    QCOMPARE(listB->rowCount(), 2);

    std::unique_ptr<QStandardItemModel> firstA(TDM_SMSSendQueue::NewPendingList());
    std::unique_ptr<QStandardItemModel> restA(TDM_SMSSendQueue::NewPendingList());
    for (int r = 0; r < listA->rowCount(); ++r)
        MemoryTable::Append(r < firstRows ? firstA.get() : restA.get(),
                            {{"intCategory", category},
                             {"vhrSMSTel", MemoryTable::Value(listA.get(), r, "vhrSMSTel")},
                             {"vhrContent", MemoryTable::Value(listA.get(), r, "vhrContent")}});
    // Builds the message boxes a desk should have shown for the given rows: one box naming them
    // all, or none when nothing was left out.
    const auto told = [&rows](const QList<int>& left) {
        QStringList named;
        for (int r : left)
            named << QString(rows.at(r)).replace('|', "  ");
        return named.isEmpty() ? QStringList() : QStringList{TDM_SMSSendQueue::LeftOutText(named)};
    };

    QVERIFY(DM_SMSSendQueue->SendList(firstA.get()));
    // Desk A sends first and finds nothing taken, so no box may appear, also when its first part
    // is empty.
    QCOMPARE(m_fix->boxes->messages, QStringList());
    QVERIFY(deskB.queue->SendList(listB.get()));
    QCOMPARE(m_fix->boxes->messages, told(leftOutByB));
    // Both desks write to the same collection of boxes. Clearing it here lets the next comparison
    // see only what desk A is told.
    m_fix->boxes->messages.clear();
    QVERIFY(DM_SMSSendQueue->SendList(restA.get()));
    QCOMPARE(m_fix->boxes->messages, told(leftOutByA));

    // Counts what reached the service, while the comparison below checks what was recorded; a
    // message sent twice but recorded once would be caught here.
    QCOMPARE(m_fix->sms->contents.size(), 2);
    QStringList sent = TestSql::rows("select vhrSMSTel || '|' || vhrContent from SMS_SendQueue");
    sent.sort();
    QStringList expected = rows;
    // Both sides are sorted because the query sets no order, so the comparison is about which
    // messages were recorded and not when.
    expected.sort();
    QCOMPARE(sent, expected);
    // Neither the sends nor the rows left out may leave a claim behind.
    QCOMPARE(TestSql::value("select count(*) from SMS_SendClaim").toInt(), 0);
}

KORVANE_TEST_MAIN(tst_DM_SMSSendQueue)

} // namespace tst_DM_SMSSendQueue_unit
#include "tst_DM_SMSSendQueue.moc"
