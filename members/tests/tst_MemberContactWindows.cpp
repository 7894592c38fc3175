// The customer contact windows: reminders and their editor, consumption
// history, birthdays (310), low balances, absence, credit debts with the page
// bar, and the ranking.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridFooter.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"
#include "members/tests/RecordingSms.h"
#include "members/ui/Fram_Pagination.h"
#include "members/ui/MembersWindows.h"
#include "members/ui/frmMemberByBirthday.h"
#include "members/ui/frmMemberByCredit.h"
#include "members/ui/frmMemberCardBalanceRemind.h"
#include "members/ui/frmMemberCardSaleLog.h"
#include "members/ui/frmMemberNoSaleRemind.h"
#include "members/ui/frmMemberRankinglist.h"
#include "members/ui/frmMemberRemindInfo.h"
#include "members/ui/frmMemberRemindList.h"

#include "core/testsupport/TestRegistry.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace tst_MemberContactWindows_unit {

namespace {

// Due dates, the preset date fields and the birthday range are all worked out from this day, so
// the tests state their dates relative to it.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 30, 0));

int insert(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// sex is a QVariant so that NULL can be stored, which changes how the member is shown in the
// reminder list's chooser.
int newMember(const QString& code, const QString& mobile, const QVariant& sex = "女")
{
    return insert(
        "insert into Member_Info (vhrCode, vhrName, vhrSex, intIsDel, vhrMobilePhone, dtmCreateTime)"
        " values (?, ?, ?, 0, ?, '2025-01-01 00:00:00')",
        {code, QStringLiteral("顾客") + code, sex, mobile});
}

// The same day column serves both types. For type 0 it is the day the reminder is due, and period
// is ignored. For type 1 it is the day from which the periods are counted, so the reminder is due
// whenever the days since then are a multiple of period.
int newReminder(int member, int type, const QDate& day, int period, const QString& content)
{
    return insert("insert into Member_Remind (intMemberID, intRemindType, dtmOneOffTime, intRemindDay,"
                  " vhrRemindContent, dtmCreateTime) values (?, ?, ?, ?, ?, '2026-01-01 09:00:00')",
                  {member, type, day.toString("yyyy-MM-dd") + " 00:00:00", period, content});
}

// Keeps the table's row order, so the comparisons below also check the sorting.
QStringList contents(const QStandardItemModel* table)
{
    QStringList values;
    for (int r = 0; r < table->rowCount(); ++r)
        values << MemoryTable::Value(table, r, "vhrRemindContent").toString();
    return values;
}

} // namespace

// Drives the real windows through their accessors and public methods, with the messenger and the
// SMS recorder taking the place of the user and the sender. Any modal dialog needs a whenModal
// callback armed before the call that opens it, because that call does not return until the dialog
// is closed.
class tst_MemberContactWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void remindersDueTodayAndOfOneMember();
    void reminderChecks_data();
    void reminderChecks();
    void newReminderJoinsTheList();
    void reminderSmsWithoutMobile();
    void saleLogWindow();
    void birthdayWindow();
    void lowBalanceWindow();
    void absenceWindow();
    void pageBar();
    void creditWindow();
    void creditWindowLoadsOnePageAtATime();
    void rankingWindow();
    void birthdayWindowOpensById();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_messenger = nullptr;
};

void tst_MemberContactWindows::init()
{
    TRunDateTime::SetLocalClock([] { return kNow; });
    m_home = new TestHome;
    DMSys = new TDMSys;
    DM_Member = new TDM_Member;
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
    m_messenger = new ScriptedMessenger;
    TestSql::exec("insert into UseCompany (vhrName) values ('丽人坊')");
}

// The windows are local to the test functions and are gone by the time this runs, so none of them
// outlives the data modules and the controller deleted here.
void tst_MemberContactWindows::cleanup()
{
    delete m_messenger;
    delete MemberController;
    delete DM_Model_Member;
    delete DM_Member;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
    TRunDateTime::SetLocalClock({});
}

void tst_MemberContactWindows::remindersDueTodayAndOfOneMember()
{
    const int a = newMember("0001", "13900000001");
    const int b = newMember("0002", "13900000002", QVariant());
    newReminder(a, 0, kNow.date(), 0, "今天回访");
    newReminder(a, 0, kNow.date().addDays(3), 0, "三天后");
    // 14 days back with a period of 7 is exactly two periods, so it is due today. The next one
    // began 15 days back, which leaves a remainder of 1, so it is not.
    newReminder(b, 1, kNow.date().addDays(-14), 7, "每周护理");
    newReminder(b, 1, kNow.date().addDays(-15), 7, "不到期");

    TfrmMemberRemindList list(0, kNow.date());
    QCOMPARE(contents(list.Table()), (QStringList{"今天回访", "每周护理"}));
    // The footer under the type column shows the number of rows listed, not a sum of the types.
    QCOMPARE(list.Footer()->Text("intRemindType"), QStringLiteral("2"));
    // A member stored without sex shows code and name only.
    QComboBox* chooser = list.MemberChooser();
    // Entry 0 is the empty one that stands for everyone, so the second member is at index 2.
    QCOMPARE(chooser->itemText(2), QStringLiteral("0002,顾客0002"));

    // Choosing a member drops the limit to today: the reminder due in three days appears as well.
    list.ChooseMember(chooser->findData(a));
    QCOMPARE(contents(list.Table()), (QStringList{"今天回访", "三天后"}));
    list.ChooseMember(0); // the empty entry: everyone
    // All four reminders, including the periodic one that is not due.
    QCOMPARE(list.Table()->rowCount(), 4);
    chooser->setCurrentIndex(chooser->findData(b));
    // Back to today's reminders, but the chosen member still applies: 今天回访 is also due today and
    // stays out because it belongs to the other member.
    list.LoadToday();
    QCOMPARE(contents(list.Table()), QStringList{"每周护理"});

    // The history opens for the name of the row's member.
    QString title, name;
    // Armed before ShowSaleHistory(). The callback copies what the test needs while the window is
    // open and then rejects it; without the reject the call below would never return.
    auto watch = whenModal<TfrmMemberCardSaleLog>([&](TfrmMemberCardSaleLog* log) {
        title = log->windowTitle();
        name = log->NameEdit()->text();
        log->reject();
    });
    list.ShowSaleHistory();
    QCOMPARE(title, QStringLiteral("顾客消费历史记录"));
    QCOMPARE(name, QStringLiteral("顾客0002"));
}

// Each refused row breaks one rule, so its message shows which check answered. Days are text as
// typed, and for a periodic reminder "0" is refused just like a blank.
void tst_MemberContactWindows::reminderChecks_data()
{
    QTest::addColumn<bool>("member");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("no member") << false << 0 << ""
                               << "回访"
                               << "顾客不能为空!";
    QTest::newRow("periodic without days") << true << 1 << "0"
                                           << "回访"
                                           << "选择周期性提醒时,天数必须输入!";
    QTest::newRow("periodic with blank days") << true << 1 << ""
                                              << "回访"
                                              << "选择周期性提醒时,天数必须输入!";
    // Two blanks are not content, so the text has to be trimmed before it is checked.
    QTest::newRow("blank content") << true << 0 << ""
                                   << "  "
                                   << "提醒内容不能为空!";
    // The same "0" that is refused for a periodic reminder is accepted here, because a one-off
    // reminder has no use for the days.
    QTest::newRow("one-off ignores days") << true << 0 << "0"
                                          << "回访"
                                          << "";
    QTest::newRow("periodic") << true << 1 << "30"
                              << "回访"
                              << "";
}

void tst_MemberContactWindows::reminderChecks()
{
    QFETCH(bool, member);
    QFETCH(int, type);
    QFETCH(QString, days);
    QFETCH(QString, content);
    QFETCH(QString, message);
    const int id = newMember("0001", "13900000001");
    TfrmMemberRemindInfo dialog(nullptr, -1, TfrmMemberRemindInfo::New);
    // Without this choice the box stays as the new dialog set it, and Confirm() has to treat that
    // as no customer.
    if (member)
        dialog.MemberBox()->setCurrentIndex(dialog.MemberBox()->findData(id));
    // The button ids in the group are the stored type values, 0 for one-off and 1 for periodic.
    // The last check reads the same number back from the table.
    dialog.TypeGroup()->button(type)->setChecked(true);
    dialog.DaysEdit()->setText(days);
    dialog.ContentEdit()->setPlainText(content);

    // Confirm() returns true only when the reminder was saved. A refusal gives exactly one message
    // and leaves Member_Remind empty.
    QCOMPARE(dialog.Confirm(), message.isEmpty());
    QCOMPARE(m_messenger->messages, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(TestSql::value("select count(*) from Member_Remind").toInt(), message.isEmpty() ? 1 : 0);
    if (message.isEmpty())
        QCOMPARE(TestSql::value("select intRemindType from Member_Remind").toInt(), type);
}

void tst_MemberContactWindows::newReminderJoinsTheList()
{
    const int id = newMember("0001", "13900000001");
    TfrmMemberRemindList list(0, QDate());
    QCOMPARE(list.Table()->rowCount(), 0);
    // Editing an empty list does nothing.
    list.EditReminder();
    // Armed only after EditReminder(), which must open no dialog on an empty list. The callback
    // fills in the form and calls Confirm(), which has to save and also end the dialog, since
    // nothing else here closes it.
    auto fill = whenModal<TfrmMemberRemindInfo>([id](TfrmMemberRemindInfo* d) {
        d->MemberBox()->setCurrentIndex(d->MemberBox()->findData(id));
        d->ContentEdit()->setPlainText("做护理");
        d->Confirm();
    });
    list.NewReminder();
    QCOMPARE(contents(list.Table()), QStringList{"做护理"});
    // The row in the list must carry the id given by the database, because deleting further down
    // has to reach the stored reminder and not just the row on screen.
    QVERIFY(MemoryTable::Value(list.Table(), 0, "intID").toInt() > 0);
    // A new reminder records this shop (a single shop is 0), not nothing.
    QCOMPARE(TestSql::rows("select intShopID from Member_Remind"), QStringList{"0"});
    // The list row must show the same shop as the stored one. toString() tells "0" from NULL,
    // which toInt() would not.
    QCOMPARE(MemoryTable::Value(list.Table(), 0, "intShopID").toString(), QStringLiteral("0"));

    // The answer has to be scripted before DeleteReminder() asks. After Ok the reminder is gone
    // from both the list and the database.
    m_messenger->scriptAnswers({IMessenger::Ok});
    list.DeleteReminder();
    QCOMPARE(m_messenger->questions, QStringList{"确定删除吗?"});
    QCOMPARE(list.Table()->rowCount(), 0);
    QCOMPARE(TestSql::value("select count(*) from Member_Remind").toInt(), 0);
}

void tst_MemberContactWindows::reminderSmsWithoutMobile()
{
    RecordingSms sms;
    const int without = newMember("0001", "");
    const int with = newMember("0002", "13900000002");
    newReminder(without, 0, kNow.date(), 0, "甲");
    newReminder(with, 0, kNow.date(), 0, "乙");
    TfrmMemberRemindList list(0, QDate());
    // Row 0 is the reminder of the member without a mobile. The single send still opens the dialog
    // with a blank number and complains only afterwards.
    list.Grid()->selectRow(0);
    list.SendSms();
    QCOMPARE(sms.dialogNumbers, QList<QStringList>{{""}});
    QCOMPARE(sms.dialogTexts, QStringList{"甲 丽人坊"});
    QCOMPARE(m_messenger->messages, QStringList{"没有发现电话号码 !"});
    QVERIFY(sms.sent.isEmpty());

    // Cleared so that the messages of the group send can be compared alone. That run skips the
    // member without a mobile and still ends with the normal closing message.
    m_messenger->clear();
    list.SendSmsToAll();
    QCOMPARE(sms.sent, QList<QStringList>{{"13900000002"}});
    QCOMPARE(m_messenger->messages, QStringList{"短信群发完成!"});
}

void tst_MemberContactWindows::saleLogWindow()
{
    // Four bills of one buyer, of which S1 and S2 count. S3 is not settled and S4 is reversed, so
    // the name search has to leave out both.
    for (const auto& [code, name, isAccount, backOut] : QList<std::tuple<QString, QString, int, int>>{
             {"S1", "张三", 1, 0}, {"S2", "张三", 1, 0}, {"S3", "张三", 0, 0}, {"S4", "张三", 1, 1}}) {
        const int bill = insert("insert into Sale_Bill (vhrBillCode, vhrBuyerName, intIsAccount, intBackOut,"
                                " dtmFillDate) values (?, ?, ?, ?, '2026-03-01 10:00:00')",
                                {code, name, isAccount, backOut});
        insert("insert into Sale_BillEntry (intBillID, vhrItemName, decAmount, decDiscountTotal)"
               " values (?, '烫发', 2, 80)",
               {bill});
    }
    {
        // Nothing typed: ticks the card filter and stays empty.
        TfrmMemberCardSaleLog window;
        // The first search runs when the window is shown, so the state can be checked only after
        // this call.
        window.show();
        QVERIFY(window.CardCheck()->isChecked());
        QCOMPARE(window.Grid()->model()->rowCount(), 0);
        QCOMPARE(window.StartDate()->date(), kNow.date());
        // The date fields are preset to today but stay disabled, because the date filter is not
        // ticked.
        QVERIFY(!window.StartDate()->isEnabled());
    }
    TfrmMemberCardSaleLog window;
    // Prepare() must come before show(), so that the first search already uses the name. It ticks
    // only the filter that was given a value: the card number is empty, so the card filter stays
    // off.
    window.Prepare(QString(), "张三");
    window.show();
    QVERIFY(window.NameCheck()->isChecked());
    QVERIFY(!window.CardCheck()->isChecked());
    QCOMPARE(window.Grid()->model()->rowCount(), 2);
    QCOMPARE(window.Footer()->Text("会员卡号"), QStringLiteral("合计"));
    QCOMPARE(window.Footer()->Text("顾客姓名"), QStringLiteral("共:2条"));
    // Sums over the two listed entries: 2 + 2 pieces here, and 80 + 80 shown as 160.00 with two
    // decimals below.
    QCOMPARE(window.Footer()->Text("数量"), QStringLiteral("4"));
    QCOMPARE(window.Footer()->Text("折扣金额"), QStringLiteral("160.00"));
    QCOMPARE(window.StatusText()->text(), QStringLiteral("查询条件：顾客等于张三;"));
}

void tst_MemberContactWindows::birthdayWindow()
{
    RecordingSms sms;
    // One mobile is an empty string and the other NULL, and both must count as no number. The
    // birthdays lie in 1990 and are found by a range in 2023, so only month and day are compared.
    TestSql::exec("insert into Member_Info (vhrCode, vhrName, intIsDel, vhrBirthday, vhrMobilePhone)"
                  " values ('0001', '甲', 0, '1990-05-01', ''), ('0002', '乙', 0, '1990-05-01', null)");
    TfrmMemberByBirthday window;
    window.LoadRange(QDate(2023, 5, 1), QDate(2023, 5, 1));
    QCOMPARE(window.LeapMonthLabel()->text(), QStringLiteral("2023年的闰月是2月"));
    QCOMPARE(window.Grid()->model()->rowCount(), 2);
    // The first five columns stay in place when the grid scrolls sideways.
    QCoreApplication::processEvents();
    // The frozen columns are a second view laid over the grid. It shares the column numbering and
    // hides the rest, so the loop below gathers only the titles still visible. It is checked for
    // null before use.
    const QTableView* frozen = GridFrozenView(window.Grid());
    QVERIFY(frozen);
    QStringList frozenTitles;
    for (int c = 0; c < frozen->model()->columnCount(); ++c)
        if (!frozen->isColumnHidden(c))
            frozenTitles << frozen->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(frozenTitles, QStringList({"编码", "姓名", "性别", "生日", "农历"}));
    // No mobile on the list: the dialog, then the message.
    window.SendSmsToAll();
    QCOMPARE(sms.dialogNumbers.size(), 1);
    QCOMPARE(sms.dialogTexts, QStringList{"祝你生日快乐!丽人坊"});
    QCOMPARE(m_messenger->messages, QStringList{"没有发现电话号码 !"});

    // A day without birthdays in a year without a leap month: the label must be emptied, not left
    // with the note for 2023.
    window.LoadRange(QDate(2024, 6, 1), QDate(2024, 6, 1));
    QCOMPARE(window.LeapMonthLabel()->text(), QString());
    QCOMPARE(window.Grid()->model()->rowCount(), 0);
    m_messenger->clear();
    window.SendSmsToAll();
    // Still the one dialog from before. With no rows listed, the group send does nothing at all,
    // without even a message.
    QCOMPARE(sms.dialogNumbers.size(), 1);
    QCOMPARE(m_messenger->count(), 0);
}

void tst_MemberContactWindows::lowBalanceWindow()
{
    // Kind 1 is about money and kind 2 about remaining visits, which changes the title and the
    // unit (元 or 次). Both windows load with the preset bound of -1 as they are built, so the
    // caption is there before any search.
    TfrmMemberCardBalanceRemind money(1);
    QCOMPARE(money.windowTitle(), QStringLiteral("会员卡余额提醒"));
    QCOMPARE(money.UpperEdit()->text(), QStringLiteral("-1"));
    QCOMPARE(money.ConditionText()->text(), QStringLiteral("余额小于等于【-1元】的会员卡"));
    QCOMPARE(money.SendAllButton()->text(), QStringLiteral("群发余额短信"));
    TfrmMemberCardBalanceRemind times(2);
    QCOMPARE(times.windowTitle(), QStringLiteral("会员卡剩余次数提醒"));
    QCOMPARE(times.ConditionText()->text(), QStringLiteral("剩余次数小于等于【-1次】的会员卡"));

    // The account is not open: the lists' wording.
    RecordingSms sms;
    sms.state = ISmsService::NotOpened;
    const int member = newMember("0001", "13900000001");
    // The card has no account, so its balance counts as 0. It is outside the preset bound of -1
    // and appears only after the bound is raised to 0 below.
    insert(
        "insert into Member_CardInfo (vhrCardNO, intMemberID, intStatus, intSaleType) values ('C9', ?, 0, 1)",
        {member});
    money.UpperEdit()->setText("0");
    money.Search();
    QCOMPARE(money.Cards()->rowCount(), 1);
    money.SendSms();
    QCOMPARE(sms.dialogTexts, QStringList{"你的会员卡C9余额不足,请充值.丽人坊"});
    // The dialog has already been shown with its text when the closed account is reported, in the
    // lists' wording with the space before the exclamation mark.
    QCOMPARE(m_messenger->messages, QStringList{"短信账户尚未开通 !"});
}

void tst_MemberContactWindows::absenceWindow()
{
    RecordingSms sms;
    const int carded = newMember("0001", "13900000001");
    newMember("0002", "13900000002");
    insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intStatus) values ('C1', ?, 0)", {carded});

    // Setting 913 not set: -1 and an empty bound are both open.
    TfrmMemberNoSaleRemind window;
    // With no usable bound the window opens with an empty list and stays silent. The complaint
    // about the range is kept for a search the user starts.
    QCOMPARE(window.LowerEdit()->text(), QStringLiteral("-1"));
    QCOMPARE(window.Members()->rowCount(), 0);
    QCOMPARE(m_messenger->count(), 0);

    window.LowerEdit()->clear();
    window.Search();
    // An empty lower field together with the open upper one leaves no range, so the search is
    // refused with a message.
    QCOMPARE(m_messenger->messages, QStringList{"请输入未来店天数的有效范围."});

    m_messenger->clear();
    window.LowerEdit()->setText("30");
    window.Search();
    // Neither member has any bill, and both are listed: someone who never bought counts as absent
    // too.
    QCOMPARE(window.Members()->rowCount(), 2);
    // Button 2 leaves only members without a card, here the second one. The group send then
    // follows what the grid shows, so the member with card C1 gets no message.
    window.KindGroup()->button(2)->click();
    QCOMPARE(window.Grid()->model()->rowCount(), 1);
    window.SendSmsToAll();
    QCOMPARE(sms.dialogNumbers, QList<QStringList>{{"13900000002"}});
    QCOMPARE(sms.dialogTexts, QStringList{"你好，你有很长时间未到我店消费，我们恭候你的光临.丽人坊"});
    QCOMPARE(sms.contexts, QStringList{"MsgCate=2"});
}

void tst_MemberContactWindows::pageBar()
{
    TFram_Pagination bar;
    bar.Init();
    QStringList pages;
    bar.OnPageChange = [&](int page) { pages << QString::number(page); };
    bar.SetPageSize(30);
    // 61 records at 30 a page make 30 + 30 + 1, so the last record needs a third page.
    bar.SetRecordCount(61);
    QCOMPARE(bar.PageCount(), 3);
    QCOMPARE(bar.PageList()->count(), 3);
    QCOMPARE(bar.InfoLabel()->text(), QStringLiteral("合计:3页, 61条记录. 每页最大记录数为30条"));
    // Going to a page reports it through OnPageChange, which is the first "1" in the list below.
    // On the first page there is nothing to go back to, so both backward buttons are off.
    bar.GoToPage(1);
    QVERIFY(!bar.ButtonOf(TFram_Pagination::First)->isEnabled());
    QVERIFY(!bar.ButtonOf(TFram_Pagination::Previous)->isEnabled());
    QVERIFY(bar.ButtonOf(TFram_Pagination::Next)->isEnabled());
    bar.ButtonOf(TFram_Pagination::Last)->click();
    QCOMPARE(bar.CurrentPage(), 3);
    QVERIFY(!bar.ButtonOf(TFram_Pagination::Next)->isEnabled());
    QVERIFY(!bar.ButtonOf(TFram_Pagination::Last)->isEnabled());
    QVERIFY(bar.ButtonOf(TFram_Pagination::Previous)->isEnabled());
    // Called directly because a disabled button ignores click(). The page stays at 3 but is
    // reported again, hence the two 3s in the expected list.
    bar.ClickButton(TFram_Pagination::Next); // stays on the last page
    bar.ClickButton(TFram_Pagination::Previous);
    QCOMPARE(pages, (QStringList{"1", "3", "3", "2"}));

    // Exactly 30 records fill one page and must not open an empty second one. With a single page
    // all four buttons are off.
    bar.SetRecordCount(30);
    bar.GoToPage(1);
    for (int tag = 1; tag <= 4; ++tag)
        QVERIFY(!bar.ButtonOf(tag)->isEnabled());
}

void tst_MemberContactWindows::creditWindow()
{
    const int member = newMember("0001", "13900000001");
    const int account = insert(
        "insert into Member_Account (intType, intMemberID, decMoneySurplus) values (2, ?, -40)", {member});
    // The link is needed in both directions: the account names its member, and the member names
    // the account as the credit account.
    TestSql::exec("update Member_Info set intMemberCreditAccountID = ? where intID = ?", {account, member});

    TfrmMemberByCredit window;
    // A range from 0 to 0 is taken literally and does not mean no limit, so a debt of 40 is not
    // found.
    window.SetRange(0, 0);
    window.Search();
    QCOMPARE(window.Members()->rowCount(), 0);
    QCOMPARE(window.PageBar()->RecordCount(), 0);

    // The range is given as positive debts although balances are stored as negatives: -40 falls
    // within 10 to 100.
    window.SetRange(10, 100);
    window.Search();
    QCOMPARE(window.Members()->rowCount(), 1);
    QCOMPARE(window.PageBar()->PageCount(), 1);
    RecordingSms sms;
    window.SendSms();
    QCOMPARE(sms.dialogTexts, QStringList{"顾客0001你好,你在本店累计欠款:40元 丽人坊"});
    QCOMPARE(sms.sent, QList<QStringList>{{"13900000001"}});
}

void tst_MemberContactWindows::creditWindowLoadsOnePageAtATime()
{
    // 61 members in debt (two of them with one code), one outside the range.
    QStringList codes;
    // Member 62 reuses code 0061 and member 7 owes only 5, below the range. The codes in range
    // then sort so that the first 0061 ends page 2 and the second one is alone on page 3, where
    // paging that mishandled equal codes would repeat or lose a member.
    for (int i = 1; i <= 62; ++i) {
        const QString code =
            i == 62 ? QStringLiteral("0061") : QStringLiteral("%1").arg(i, 4, 10, QChar('0'));
        const int member = newMember(code, QStringLiteral("139%1").arg(i, 8, 10, QChar('0')));
        const int account = insert("insert into Member_Account (intType, intMemberID, decMoneySurplus)"
                                   " values (2, ?, ?)",
                                   {member, i == 7 ? -5 : -(10 + i)});
        // Member i owes 10 + i, so debts run from 11 to 72 apart from the 5 of member 7. The
        // narrow range at the end relies on this.
        TestSql::exec("update Member_Info set intMemberCreditAccountID = ? where intID = ?",
                      {account, member});
        if (i != 7)
            codes << code;
    }
    // Codes have four digits with leading zeros, so sorting them as text is the same as sorting by
    // number. This is the order the window has to page in.
    std::sort(codes.begin(), codes.end());

    TfrmMemberByCredit window;
    window.SetRange(10, 1000);
    window.show();
    // isVisible(), the key press on the page list and the picture all need a window that is really
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Search();
    TFram_Pagination* bar = window.PageBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->InfoLabel()->text(), QStringLiteral("合计:3页, 61条记录. 每页最大记录数为30条"));
    // Reads the table afresh at each call, since every change of page puts other rows into it.
    const auto shownCodes = [&window] {
        QStringList out;
        for (int r = 0; r < window.Members()->rowCount(); ++r)
            out << MemoryTable::Value(window.Members(), r, "Code").toString();
        return out;
    };
    QCOMPARE(shownCodes(), codes.mid(0, 30));
    // A picture is saved only when the environment variable names a folder; the checks are the
    // same either way.
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty())
        window.grab().save(QString::fromLocal8Bit(dir) + "/credit_debt_pages.png");

    bar->ButtonOf(TFram_Pagination::Next)->click();
    QCOMPARE(bar->CurrentPage(), 2);
    QCOMPARE(shownCodes(), codes.mid(30, 30));
    bar->ButtonOf(TFram_Pagination::Last)->click();
    // The last page holds the single remaining row.
    QCOMPARE(shownCodes(), codes.mid(60));
    QVERIFY(!bar->ButtonOf(TFram_Pagination::Next)->isEnabled());
    // The first page picked in the page list, as from the keyboard.
    QTest::keyClick(bar->PageList(), Qt::Key_Home);
    // Choosing from the page list has to load the page just as the buttons do, not merely move the
    // number.
    QCOMPARE(bar->CurrentPage(), 1);
    QCOMPARE(shownCodes(), codes.mid(0, 30));

    // The bulk SMS goes to every member in debt in the range, not only the
    // page shown.
    RecordingSms sms;
    window.SendSmsToAll();
    // Page 1 shows 30 rows, but 61 messages go out, so the send loads the whole range itself. The
    // two members sharing a code are counted separately.
    QCOMPARE(sms.sent.size(), 61);
    QCOMPARE(m_messenger->messages, QStringList{"短信群发完成!"});

    // A narrower range: one page, the bar's buttons all off.
    window.SetRange(10, 20);
    window.Search();
    QCOMPARE(bar->PageCount(), 1);
    QCOMPARE(window.Members()->rowCount(), 9);
    for (int tag = 1; tag <= 4; ++tag)
        QVERIFY(!bar->ButtonOf(tag)->isEnabled());
}

void tst_MemberContactWindows::rankingWindow()
{
    newMember("0001", "", "男");
    newMember("0002", "", "女");
    // Buyer id 1 is the first member, since each test starts with a new database. The bill has no
    // card code and is still ranked.
    TestSql::exec("insert into Sale_Bill (vhrBillCode, intBuyerID, vhrBuyerName, vhrBuyerCode, intBuyerSex,"
                  " decAccountReceivable, intIsAccount, intBackOut, dtmFillDate)"
                  " values ('S1', 1, '顾客0001', '0001', 2, 88, 1, 0, '2026-03-01 10:00:00')");
    TfrmMemberRankinglist window;
    window.show();
    QCOMPARE(window.DateCaption(), QStringLiteral("统计日期:所有"));
    QCOMPARE(window.Grid()->model()->rowCount(), 1);
    // The footers show head counts spread over the columns and not sums of them: all customers
    // stand under the buyer code, and those of neither sex under the money.
    QCOMPARE(window.Footer()->Text("vhrBuyerCode"), QStringLiteral("总顾客数：2"));
    QCOMPARE(window.Footer()->Text("TotalMoney"), QStringLiteral("其它：0"));
    // Reloading with dates leaves the footers alone.
    window.AllCheck()->setChecked(false);
    // The day after the only bill, so the list becomes empty while the head counts in the footer
    // stay as they were.
    window.BeginEdit()->setDate(QDate(2026, 3, 2));
    window.LoadData();
    QCOMPARE(window.Grid()->model()->rowCount(), 0);
    QCOMPARE(window.Footer()->Text("vhrBuyerName"), QStringLiteral("男顾客数：1"));
}

void tst_MemberContactWindows::birthdayWindowOpensById()
{
    QMap<int, TWindowOpener> openers;
    // Registration hands each window id and its opener to the callback. The map stands in for the
    // program's own table, so the window is opened by its number as a menu would do it.
    RegisterMembersWindows([&](int id, TWindowOpener opener) { openers.insert(id, opener); });
    // Checked first because value() on an unknown id returns an empty opener, which cannot be
    // called.
    QVERIFY(openers.contains(310));
    QString title, begin;
    auto watch = whenModal<TfrmMemberByBirthday>([&](TfrmMemberByBirthday* w) {
        title = w->windowTitle();
        begin = w->BeginEdit()->date().toString("yyyy-MM-dd");
        w->reject();
    });
    TWindowRequest request{310, 1, {}};
    QVERIFY(openers.value(310)(request));
    QCOMPARE(title, QStringLiteral("顾客生日提醒"));
    // The range starts the set number of days after today: a setting of 3 would give 2026-03-08.
    // The setting is read from the controller, so the test does not depend on its default.
    QCOMPARE(begin, kNow.date().addDays(MemberController->GetBirthdayRemindDays()).toString("yyyy-MM-dd"));
}

KORVANE_TEST_MAIN(tst_MemberContactWindows)

} // namespace tst_MemberContactWindows_unit
#include "tst_MemberContactWindows.moc"
