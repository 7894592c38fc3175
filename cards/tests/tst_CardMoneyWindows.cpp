// The deposit and withdrawal pages in the card management window, the bill
// history windows and the business day's card money list (318) as the
// operator uses them.
#include "cards/AccountRecords.h"
#include "cards/CardDayDeposits.h"
#include "cards/CardReceipts.h"
#include "cards/dm_AccountMgr.h"
#include "cards/ui/CardMoneyPages.h"
#include "cards/ui/CardsWindows.h"
#include "cards/ui/Fram_CardDeposit.h"
#include "cards/ui/fm_CardSufficientWithdrawalDetails.h"
#include "cards/ui/fm_ChangeSufficientPayMode.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmAddToSaveMoneyBill.h"
#include "cards/ui/frmCard_WithdrawalRecords.h"
#include "cards/ui/frmMemberCardManage.h"
#include "cards/ui/frmSaveMoneyBill.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "core/ui/GridFooter.h"
#include "devices/tests/PosTestRig.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_CardMoneyWindows_unit {

namespace {

// Runs the statement and returns the new row's id. SQLite keeps last_insert_rowid per connection,
// so both calls must use the same one and no other insert may come between them.
int insert(const QString& sql, const QVariantList& values = {})
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// Builds the chain the card windows need: a member, a card type, the card itself and one account
// row, each insert feeding its id to the next. The card number is fixed at C001, so a test calls
// this once and then finds the card by that number. Returns the card's id, not the account's.
int newCard(int saleType, double opening)
{
    const int member =
        insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values ('0001', '王五', 0)");
    const int type = insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsWithdrawal)"
                            " values ('01', '金卡', ?, 1)",
                            {saleType});
    const int card =
        insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
               " intStatus, decTimeMoney, decTimeRate, intTime) values ('C001', ?, ?, ?, 0, 100, 10, 0)",
               {member, type, saleType});
    const int account = insert("insert into Member_Account (intMemberCardID) values (?)", {card});
    // An opening amount is written as a single detail row with the same paid and credited sum:
    // newCard(1, 50) gives one row of 50 and 50. With 0 the account starts without any detail row.
    if (opening != 0)
        insert("insert into Member_AccountDetail (intAccountID, intDataType, intProperty, decFundMoney,"
               " decAccountMoney, vhrOPType, dtmOPDateTime) values (?, 1, 1, ?, ?, '账户充值', '2024-03-01 "
               "10:00:00')",
               {account, opening, opening});
    return card;
}

// Looks a widget up by object name, through nested children as well. A wrong name ends the whole
// run through qFatal, so callers may use the result without a null check.
template <class T> T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Saves a picture of the widget only when KORVANE_SHOT_DIR is set. A normal run skips the body, so
// no check may depend on the show() or the event processing done here.
void shot(QWidget* w, const char* name)
{
    if (const QByteArray dir = qgetenv("KORVANE_SHOT_DIR"); !dir.isEmpty()) {
        w->show();
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }
}

} // namespace

// QtTest runs init before and cleanup after every test, and once for each data row. The global
// managers and static hooks are therefore rebuilt each time, and no test relies on what another
// one left.
class tst_CardMoneyWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void depositPage();
    // QtTest pairs this with depositRefusesBadMoney by the _data suffix, so the two must be
    // renamed together.
    void depositRefusesBadMoney_data();
    void depositRefusesBadMoney();
    void withdrawalPage();
    void packageCardTakenAsShownThenReturned();
    void historyWindows();
    void businessDayWindow();
    void lateNightMoneyCountsInItsBusinessDay();

private:
    // Holds the scripted messenger and the clock the tests set. It is made first in init and
    // released last in cleanup, so the managers live entirely within its lifetime.
    std::unique_ptr<PosTestRig> m_rig;
    // Print requests as kind, record id and print mode, in the order they arrived. The hook set in
    // init fills it.
    QList<std::tuple<int, int, int>> m_printed;
};

// Sets up the rig, then the current user, then the managers the windows reach through global
// pointers. Cleanup takes the managers down in the opposite order.
void tst_CardMoneyWindows::init()
{
    m_rig = std::make_unique<PosTestRig>();
    DMSys->SetCurrentUser({"5", QStringLiteral("李四"), "3", QString()});
    DM_Member = new TDM_Member;
    DM_Member->LoadSettings();
    DM_Model_Member = new TDM_Model_Member;
    MemberController = new TMemberController;
    dm_AccountMgr = new Tdm_AccountMgr;
    // The links are static and outlive any window, so they are emptied before the pages are
    // installed.
    TfrmMemberCardManage::links() = {};
    InstallCardMoneyPages();
    m_printed.clear();
    // Stands in for the printer: a request is only noted, which lets a test check both that a
    // receipt was asked for and with which mode. The lambda holds this, so cleanup has to remove
    // it.
    CardReceipts::Hooks().Print = [this](int kind, int id, int mode) {
        m_printed << std::tuple(kind, id, mode);
    };
}

// Also runs when a check has ended the test early, which is why the hooks are reset here and not
// at the end of each test.
void tst_CardMoneyWindows::cleanup()
{
    DMSys->WorkdayBeginTimeSource = nullptr;
    CardReceipts::Hooks() = {};
    // The queue set by businessDayWindow refers to a local list of that test, which no longer
    // exists at this point. Leaving it installed would let a later call write through a dead
    // reference.
    TCardDayDeposits::UploadQueue() = nullptr;
    TfrmMemberCardManage::links() = {};
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    delete MemberController;
    delete DM_Model_Member;
    delete DM_Member;
    // Last, because the managers deleted above were created while the rig existed.
    m_rig.reset();
}

// Walks one deposit from refusal to reset: saving with no card loaded, finding the card, paying
// 100 for a credit of 120, then checking the message, the bill, the receipt request and the
// emptied window.
void tst_CardMoneyWindows::depositPage()
{
    DMSys->SetMemberSaveMoneyPrintMode(3);
    const int card = newCard(1, 0);
    // Passing the card number does not load the card. That takes a click on btnFindCardNO, and the
    // first save below relies on the difference.
    TfrmMemberCardManage window(TfrmMemberCardManage::PageDeposit, "C001");
    QCOMPARE(window.windowTitle(), QStringLiteral("会员卡管理-存款"));
    auto* page = child<TFram_CardDeposit>(&window, "Fram_CardDeposit");
    QCOMPARE(page->C_PayMode->count(), 5);
    QCOMPARE(page->C_PayMode->itemText(2), QStringLiteral("会员挂帐"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Checked only after show(), since isVisible() is false for every child of a window that is
    // not shown and the check would then prove nothing.
    QVERIFY(!page->btnAddToSaveMoneyBill->isVisible());

    // Nothing loaded: the window's pre-check refuses.
    page->btnSaveMoney->click();
    QCOMPARE(m_rig->messenger.messages.size(), 1);
    QCOMPARE(TestSql::value("select count(*) from SaveMoneyBill").toInt(), 0);
    // Later checks compare the whole message list, so the refusal must be dropped first.
    m_rig->messenger.clear();

    child<QPushButton>(&window, "btnFindCardNO")->click();
    QVERIFY2(window.CardLoaded(), qPrintable(m_rig->messenger.messages.join('|')));
    // Typed key by key, as the credited amount is expected to follow the paid one. Overwriting it
    // with 120 afterwards makes the two sums differ, so a mix-up between them would show in the
    // bill.
    QTest::keyClicks(page->C_FUNDMoney, "100");
    QCOMPARE(page->C_AccountMoney->text(), QStringLiteral("100"));
    page->C_AccountMoney->setText("120");
    shot(&window, "deposit_page");
    page->btnSaveMoney->click();
    // The message names the credited 120, not the 100 paid.
    QCOMPARE(m_rig->messenger.messages,
             QStringList{QStringLiteral("会员【王五】的【C001】号卡,本次成功存款【¥120.00】元")});
    QCOMPARE(TestSql::rows("select intMemberCardID, decFUNDMoney, decAccountMoney from SaveMoneyBill"),
             QStringList{QStringLiteral("%1|100|120").arg(card)});
    QCOMPARE(m_printed.size(), 1);
    QCOMPARE(std::get<0>(m_printed.first()), int(CardReceipts::TopUpBill));
    // The mode set at the top of the test has to reach the print hook unchanged.
    QCOMPARE(std::get<2>(m_printed.first()), 3);
    // The window was reset.
    QVERIFY(!window.CardLoaded());
    // A null and an empty QString compare equal, so this only asks that the field has no text.
    QCOMPARE(page->C_FUNDMoney->text(), QString());
}

// Tries one cent more than the card's 50, then a sum it can cover. The refusal must leave the card
// loaded, because the second attempt does not find it again.
void tst_CardMoneyWindows::withdrawalPage()
{
    newCard(1, 50);
    TfrmMemberCardManage window(TfrmMemberCardManage::PageWithdrawal, "C001");
    QCOMPARE(window.windowTitle(), QStringLiteral("会员卡管理-取款"));
    auto* page = child<TFram_CardWithdrawal>(&window, "Fram_CardWithdrawal");
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    child<QPushButton>(&window, "btnFindCardNO")->click();
    QVERIFY2(window.CardLoaded(), qPrintable(m_rig->messenger.messages.join('|')));
    page->C_WithdrawalMoneyInput->setText("50.01");
    shot(&window, "withdrawal_page");
    page->btnWithdrawalMoney->click();
    QCOMPARE(m_rig->messenger.messages, QStringList{QStringLiteral("可取金额不足")});
    QVERIFY(window.CardLoaded());
    m_rig->messenger.clear();
    page->C_WithdrawalMoneyInput->setText("30");
    page->btnWithdrawalMoney->click();
    QCOMPARE(m_rig->messenger.messages, QStringList{QStringLiteral("操作成功")});
    // Reads the table without a filter. The refused attempt comes first, so a record of 50.01
    // would be likely to surface here in place of 30.
    QCOMPARE(TestSql::value("select decMoney from Card_WithdrawalRecords").toDouble(), 30.0);
    // Print mode 0: no receipt.
    QVERIFY(m_printed.isEmpty());
}

// A package card holding 1106.805: the window shows ¥1,106.81 as
// withdrawable; the operator takes that, and the card then returned keeps
// nothing on its accounts.
void tst_CardMoneyWindows::packageCardTakenAsShownThenReturned()
{
    const int card = newCard(3, 0);
    TCardDepositLine stored{QString()};
    // Raw money counts ten-thousandths: 11068050 is 1106.805. The half cent is the point, since
    // two decimals round it up to 1106.81, which is 0.005 more than the card holds.
    stored.Set(TCardDepositLine::StoredValueItem, Money(), Money::fromRaw(11068050),
               Money::fromRaw(11068050));
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {stored.Text()});

    TfrmMemberCardManage withdrawal(TfrmMemberCardManage::PageWithdrawal, "C001");
    auto* page = child<TFram_CardWithdrawal>(&withdrawal, "Fram_CardWithdrawal");
    withdrawal.show();
    QVERIFY(QTest::qWaitForWindowActive(&withdrawal));
    child<QPushButton>(&withdrawal, "btnFindCardNO")->click();
    QVERIFY2(withdrawal.CardLoaded(), qPrintable(m_rig->messenger.messages.join('|')));
    const QString shown = child<QLineEdit>(&withdrawal, "DBE_FundSurplus2")->text();
    // The sign here is the full-width one, a different character from the one in the deposit
    // message, and the comparison is exact.
    QCOMPARE(shown, QStringLiteral("￥1,106.81"));
    QCOMPARE(child<QLineEdit>(&withdrawal, "DBE_Balance")->text(), shown);
    // Drops only the currency sign. The thousands comma stays, so the page has to accept
    // "1,106.81" just as it is displayed.
    QTest::keyClicks(page->C_WithdrawalMoneyInput, shown.mid(1));
    page->btnWithdrawalMoney->click();
    QCOMPARE(m_rig->messenger.messages, QStringList{QStringLiteral("操作成功")});
    m_rig->messenger.clear();
    withdrawal.close();

    // A second window loads the card afresh, so the zero it shows comes from what the withdrawal
    // stored and not from fields left over in the first window.
    TfrmMemberCardManage giveBack(TfrmMemberCardManage::PageReturn, "C001");
    giveBack.show();
    QVERIFY(QTest::qWaitForWindowActive(&giveBack));
    child<QPushButton>(&giveBack, "btnFindCardNO")->click();
    QVERIFY2(giveBack.CardLoaded(), qPrintable(m_rig->messenger.messages.join('|')));
    QCOMPARE(child<QLineEdit>(&giveBack, "DBE_FundSurplus2")->text(), QStringLiteral("￥0.00"));
    child<QPushButton>(&giveBack, "btnWithDrawalCard")->click();
    QCOMPARE(m_rig->messenger.messages, QStringList{QStringLiteral("操作成功")});
    QCOMPARE(TestSql::value("select vhrStatusReason from Member_CardInfo where intID = ?", {card}).toString(),
             QStringLiteral("退卡"));
    // Reads the stored numbers because a leftover of 0.005 either way could be hidden by
    // two-decimal text. The coalesce turns a missing time surplus into 0, and the single expected
    // entry also fixes the number of linked accounts at one.
    QCOMPARE(TestSql::rows("select a.decMoneySurplus, coalesce(a.decTimeSurplus, 0) from Card_AccountSet s"
                           " join Member_Account a on a.intID = s.intAccountID where s.intCardID = ?",
                           {card}),
             QStringList{"0|0"});
}

// The rows are inserted directly, so the windows are tested without the deposit and withdrawal
// pages. The top-up window opens on a known card, the withdrawal window on one that does not
// exist.
void tst_CardMoneyWindows::historyWindows()
{
    const int card = newCard(1, 0);
    insert(
        "insert into SaveMoneyBill (vhrCode, intMemberCardID, vhrMemberCardNO, decFUNDMoney, decAccountMoney,"
        " dtmCreateTime) values ('000001', ?, 'C001', 0, 10, '2024-03-05 10:00:00')",
        {card});
    insert("insert into Card_WithdrawalRecords (vhrBillCode, intCardID, vhrCardNO, decMoney, dtmTime)"
           " values ('000001', ?, 'C001', 20, '2024-03-05 11:00:00')",
           {card});

    TfrmSaveMoneyBill topUps("C001");
    QCOMPARE(topUps.windowTitle(), QStringLiteral("会员卡充值账单"));
    topUps.show();
    QCOMPARE(topUps.Cards()->rowCount(), 1);
    QCOMPARE(topUps.Bills()->rowCount(), 1);
    shot(&topUps, "topup_history");
    topUps.btnPrint->click();
    // No top-up print mode has been set in this test yet, so the click yields a hint to set it and
    // no print request.
    QCOMPARE(m_rig->messenger.messages, QStringList{QStringLiteral("请在系统运行参数中设置")});
    QVERIFY(m_printed.isEmpty());
    DMSys->SetMemberSaveMoneyPrintMode(2);
    // The same open window now prints, so the mode is looked up at the click and not kept from
    // when the window was opened.
    topUps.btnPrint->click();
    QCOMPARE(m_printed.size(), 1);

    m_rig->messenger.clear();
    // Set before the empty window is tried, so that the refusal below can only be due to missing
    // bills and not to the print setting.
    DMSys->SetCardWithdrawalPrintMode(1);
    TfrmCard_WithdrawalRecords withdrawals("NONE");
    withdrawals.show();
    QCOMPARE(withdrawals.Cards()->rowCount(), 0);
    withdrawals.btnPrint->click();
    QCOMPARE(m_rig->messenger.messages, QStringList{QStringLiteral("没有取款账单数据")});
    withdrawals.fram_MemberCardNO1->SetCardNO("C001");
    withdrawals.btnFind->click();
    QCOMPARE(withdrawals.Bills()->rowCount(), 1);
    shot(&withdrawals, "withdrawal_history");
    withdrawals.btnPrint->click();
    // Counts on from the top-up receipt above: one request from each window.
    QCOMPARE(m_printed.size(), 2);
    QCOMPARE(std::get<0>(m_printed.last()), int(CardReceipts::WithdrawalRecord));
}

// Follows one day with a top-up (90 paid, 100 credited) and a withdrawal of 20 through loading,
// filtering, a change of pay mode and a change of day.
void tst_CardMoneyWindows::businessDayWindow()
{
    const int card = newCard(1, 0);
    // The bill gets a create time but no bill date, and must still be offered under 2024-03-05.
    const int bill =
        insert("insert into SaveMoneyBill (vhrCode, intMemberCardID, vhrMemberCardNO, vhrMemberName,"
               " decFUNDMoney, decAccountMoney, dtmCreateTime) values ('000001', ?, 'C001', '王五', 90,"
               " 100, '2024-03-05 10:00:00')",
               {card});
    // The pay line carries the 90 paid. Its id is kept because the upload entry must name exactly
    // this row.
    const int line = insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney)"
                            " values (2, ?, 1, 90)",
                            {bill});
    insert("insert into Card_WithdrawalRecords (vhrBillCode, intCardID, vhrCardNO, decMoney, dtmTime)"
           " values ('000001', ?, 'C001', 20, '2024-03-05 11:00:00')",
           {card});
    QList<QDate> refreshed;
    QStringList queued;
    // Notes each upload as text in place of sending it. The lambda refers to the local list, so it
    // is valid only while this test runs.
    TCardDayDeposits::UploadQueue() = [&](const QSqlDatabase&, const QString& table, const QString& guid,
                                          int key, int action, bool correspondence) {
        queued << QStringLiteral("%1|%2|%3|%4|%5").arg(table, guid).arg(key).arg(action).arg(correspondence);
    };

    {
        // With false as the second argument the pay mode button must stay disabled even after the
        // list is loaded.
        Tfm_CardSufficientWithdrawalDetails locked(QSqlDatabase(), false, {});
        locked.Btn_GetDataClick();
        QVERIFY(!locked.Btn_ChangePayMode->isEnabled());
    }

    Tfm_CardSufficientWithdrawalDetails window(QSqlDatabase(), true,
                                               [&](const QDate& day) { refreshed << day; });
    QCOMPARE(window.windowTitle(), QStringLiteral("营业日会员卡存、取款明细"));
    QCOMPARE(window.ComboBox_TurnoverDays->currentText(), QStringLiteral("2024-03-05"));
    // The day is preselected but its rows are not fetched until the button is clicked, hence 0
    // records.
    QCOMPARE(window.StatusBar->text(), QStringLiteral("记录数: 0"));
    QVERIFY(!window.Btn_ChangePayMode->isEnabled());
    window.Btn_GetData->click();
    QCOMPARE(window.StatusBar->text(), QStringLiteral("记录数: 2"));
    // The button goes off once the chosen day is listed and comes back when another day is picked,
    // as checked at the end.
    QVERIFY(!window.Btn_GetData->isEnabled());
    // The in column adds the credited 100, not the 90 paid.
    QCOMPARE(window.Footer->Text(QStringLiteral("decInMoney")), QStringLiteral("100.00"));
    QCOMPARE(window.Footer->Text(QStringLiteral("decOutMoney")), QStringLiteral("20.00"));
    shot(&window, "business_day");
    window.RadioButton_Out->click();
    QCOMPARE(window.StatusBar->text(), QStringLiteral("记录数: 1"));
    QVERIFY(!window.Btn_ChangePayMode->isEnabled());
    // The footer follows the filter: with only the withdrawal listed, the in total falls from 100
    // to 0.
    QCOMPARE(window.Footer->Text(QStringLiteral("decInMoney")), QStringLiteral("0.00"));
    window.RadioButton_In->click();
    QVERIFY(window.Btn_ChangePayMode->isEnabled());

    // 现金 → 会员挂帐, confirmed.
    m_rig->messenger.scriptAnswers({IMessenger::Yes});
    // Has to be set up before the click below, because a modal dialog keeps that click from
    // returning until it is closed. OK stays disabled until a new mode is chosen.
    auto pick = whenModal<Tfm_ChangeSufficientPayMode>([](Tfm_ChangeSufficientPayMode* dialog) {
        QVERIFY(!dialog->Btn_OK->isEnabled());
        shot(dialog, "change_pay_mode");
        dialog->ComboBox_PayMode_New->setCurrentIndex(2);
        QVERIFY(dialog->Btn_OK->isEnabled());
        dialog->Btn_OK->click();
    });
    window.Btn_ChangePayMode->click();
    QCOMPARE(m_rig->messenger.questions, QStringList{QStringLiteral("确定修改该次充值结算方式 ?")});
    QCOMPARE(m_rig->messenger.messages, QStringList{QStringLiteral("更改充值结算方式完成")});
    // The stored code is not the position in the list: entry 2 is saved as 10.
    QCOMPARE(TestSql::value("select intPayMode from Sale_BillPayDetails").toInt(), 10);
    // intProperty acts as the sign of each detail row. Moving the payment to the member's account
    // charges the 90 that was paid, not the 100 credited, so the sum is -90.
    QCOMPARE(TestSql::value("select sum(d.intProperty * d.decAccountMoney) from Member_AccountDetail d"
                            " join Member_Account a on a.intID = d.intAccountID where a.intType = 2")
                 .toDouble(),
             -90.0);
    QCOMPARE(refreshed, QList<QDate>{QDate(2024, 3, 5)});
    // Exactly one upload: the changed pay line, with an empty guid and the correspondence flag
    // off, written as 0.
    QCOMPARE(queued, QStringList{QStringLiteral("savemoneybill_paydetails||%1|1|0").arg(line)});

    // Another day closes the list.
    window.ComboBox_TurnoverDays->addItem("2024-03-04");
    // The added day is the last entry. Selecting it must clear the old rows at once, without a new
    // fetch.
    window.ComboBox_TurnoverDays->setCurrentIndex(window.ComboBox_TurnoverDays->count() - 1);
    QVERIFY(window.Btn_GetData->isEnabled());
    QCOMPARE(window.StatusBar->text(), QStringLiteral("记录数: 0"));
}

// Makes a deposit, a back-dated bill and a withdrawal after midnight, then checks the stored dates
// and how the business day window groups them.
void tst_CardMoneyWindows::lateNightMoneyCountsInItsBusinessDay()
{
    // The shop's day begins at 06:00; at 02:30 on the 6th the desk still
    // works in the 5th.
    DMSys->WorkdayBeginTimeSource = [] { return QTime(6, 0); };
    // 02:30 is before the 06:00 start, so work done now has the time of the 6th but the bill date
    // of the 5th.
    m_rig->now = QDateTime(QDate(2024, 3, 6), QTime(2, 30));
    const int card = newCard(1, 50);

    TfrmMemberCardManage deposit(TfrmMemberCardManage::PageDeposit, "C001");
    auto* page = child<TFram_CardDeposit>(&deposit, "Fram_CardDeposit");
    deposit.show();
    QVERIFY(QTest::qWaitForWindowActive(&deposit));
    child<QPushButton>(&deposit, "btnFindCardNO")->click();
    QVERIFY2(deposit.CardLoaded(), qPrintable(m_rig->messenger.messages.join('|')));
    QTest::keyClicks(page->C_FUNDMoney, "100");
    page->btnSaveMoney->click();
    QCOMPARE(m_rig->messenger.messages.size(), 1);
    m_rig->messenger.clear();

    // The same window, the card typed again: a bill the cashier appends for
    // the 3rd counts in the 3rd.
    child<Tfram_MemberCardNO>(&deposit, "fram_MemberCardNO1")->SetCardNO("C001");
    child<QPushButton>(&deposit, "btnFindCardNO")->click();
    QVERIFY(deposit.CardLoaded());
    page->C_FUNDMoney->setText("10");
    auto append = whenModal<TfrmAddToSaveMoneyBill>([](TfrmAddToSaveMoneyBill* dialog) {
        // 15:20 is after the day's start, so this bill belongs to the calendar day entered. A time
        // before 06:00 would test a different case.
        dialog->C_BillTime->setDateTime(QDateTime(QDate(2024, 3, 3), QTime(15, 20)));
        shot(dialog, "append_topup_bill");
        dialog->btnOK->click();
    });
    page->btnAddToSaveMoneyBill->click();
    QCOMPARE(m_rig->messenger.messages, QStringList{QStringLiteral("操作成功")});
    m_rig->messenger.clear();
    deposit.close();

    TfrmMemberCardManage withdrawal(TfrmMemberCardManage::PageWithdrawal, "C001");
    withdrawal.show();
    QVERIFY(QTest::qWaitForWindowActive(&withdrawal));
    child<QPushButton>(&withdrawal, "btnFindCardNO")->click();
    child<TFram_CardWithdrawal>(&withdrawal, "Fram_CardWithdrawal")->C_WithdrawalMoneyInput->setText("20");
    child<TFram_CardWithdrawal>(&withdrawal, "Fram_CardWithdrawal")->btnWithdrawalMoney->click();
    QCOMPARE(m_rig->messenger.messages, QStringList{QStringLiteral("操作成功")});
    withdrawal.close();

    // Written now, counting in their business day; the card operation (and
    // so its commission) is dated the same.
    QCOMPARE(
        TestSql::rows("select decFUNDMoney, dtmCreateTime, dtmBillDate from SaveMoneyBill order by intID"),
        QStringList(
            {"100|2024-03-06 02:30:00|2024-03-05 00:00:00", "10|2024-03-03 15:20:00|2024-03-03 00:00:00"}));
    QCOMPARE(TestSql::rows("select decMoney, dtmTime, dtmBillDate from Card_WithdrawalRecords"),
             QStringList{"20|2024-03-06 02:30:00|2024-03-05 00:00:00"});
    // One row is expected for the whole sequence, so the bill appended for the 3rd adds no card
    // operation.
    QCOMPARE(TestSql::rows("select intType, intCardID, dtmTime, dtmBillDate from Card_OperateRecords"),
             QStringList{QStringLiteral("2|%1|2024-03-06 02:30:00|2024-03-05 00:00:00").arg(card)});

    // The day list offers the bill dates, not the 6th; each day lists its own.
    QList<QDate> refreshed;
    Tfm_CardSufficientWithdrawalDetails window(QSqlDatabase(), true,
                                               [&](const QDate& day) { refreshed << day; });
    QStringList days;
    for (int i = 0; i < window.ComboBox_TurnoverDays->count(); ++i)
        days << window.ComboBox_TurnoverDays->itemText(i);
    // Newest day first, and each day once even though the 5th has both a top-up and a withdrawal.
    // The index used further down depends on this order.
    QCOMPARE(days, QStringList({"2024-03-05", "2024-03-03"}));
    QCOMPARE(window.ComboBox_TurnoverDays->currentText(), QStringLiteral("2024-03-05"));
    window.Btn_GetData->click();
    // The deposit of 100 and the withdrawal of 20. The appended 10 is left out, as it belongs to
    // the 3rd.
    QCOMPARE(window.StatusBar->text(), QStringLiteral("记录数: 2"));
    QCOMPARE(window.Footer->Text(QStringLiteral("decInFundMoney")), QStringLiteral("100.00"));
    QCOMPARE(window.Footer->Text(QStringLiteral("decOutMoney")), QStringLiteral("20.00"));
    shot(&window, "business_day_late_night");

    // A changed pay mode refreshes the bill's day.
    window.RadioButton_In->click();
    m_rig->messenger.scriptAnswers({IMessenger::Yes});
    auto pick = whenModal<Tfm_ChangeSufficientPayMode>([](Tfm_ChangeSufficientPayMode* dialog) {
        dialog->ComboBox_PayMode_New->setCurrentIndex(1);
        dialog->Btn_OK->click();
    });
    window.Btn_ChangePayMode->click();
    // The bill was created on the 6th by the clock, so a refresh taken from its create time would
    // give the wrong day here.
    QCOMPARE(refreshed, QList<QDate>{QDate(2024, 3, 5)});
    // Selects by amount because the appended bill of 10 may have a pay line of its own. Entry 1 in
    // the list is stored as 6.
    QCOMPARE(TestSql::value("select intPayMode from Sale_BillPayDetails where decPayMoney = 100").toInt(), 6);

    // Entry 1 is 2024-03-03, as the order checked above shows. Its totals must hold only the
    // appended 10 and no withdrawal.
    window.ComboBox_TurnoverDays->setCurrentIndex(1);
    window.Btn_GetData->click();
    QCOMPARE(window.StatusBar->text(), QStringLiteral("记录数: 1"));
    QCOMPARE(window.Footer->Text(QStringLiteral("decInFundMoney")), QStringLiteral("10.00"));
    QCOMPARE(window.Footer->Text(QStringLiteral("decOutMoney")), QStringLiteral("0.00"));
}

// Each row spoils one field and leaves the other at a valid 100, so the expected message can only
// come from the spoiled one.
void tst_CardMoneyWindows::depositRefusesBadMoney_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("credited");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << "abc"
                             << "100"
                             << "“存款实收”必须是有效的数字.";
    QTest::newRow("-5") << "100"
                        << "-5"
                        << "“充值金额”不能小于0.";
    // Seventeen nines still read as a number and fail on the upper limit, whereas the 10000 digits
    // in the next row are expected to be refused as no number at all.
    QTest::newRow("1e17") << "99999999999999999"
                          << "100"
                          << "“存款实收”不能大于99999999.99.";
    QTest::newRow("10000 chars") << "100" << QString(10000, QChar('8')) << "“充值金额”必须是有效的数字.";
    // An empty field gets a prompt to enter the amount, not the invalid number message.
    QTest::newRow("empty") << ""
                           << "100"
                           << "请输入存款实收金额";
}

// Runs once per data row on a freshly found card and checks that a refused deposit gives exactly
// one message and writes nothing.
void tst_CardMoneyWindows::depositRefusesBadMoney()
{
    QFETCH(QString, paid);
    QFETCH(QString, credited);
    QFETCH(QString, message);
    newCard(1, 0);
    // Counted beforehand so the last check compares against the starting state and does not assume
    // an empty table.
    const int details = TestSql::value("select count(*) from Member_AccountDetail").toInt();
    TfrmMemberCardManage window(TfrmMemberCardManage::PageDeposit, "C001");
    auto* page = child<TFram_CardDeposit>(&window, "Fram_CardDeposit");
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    child<QPushButton>(&window, "btnFindCardNO")->click();
    QVERIFY2(window.CardLoaded(), qPrintable(m_rig->messenger.messages.join('|')));
    page->C_FUNDMoney->setText(paid);
    // Set after the paid amount, since entering that one can fill this field and would overwrite
    // the row's value.
    page->C_AccountMoney->setText(credited);
    page->btnSaveMoney->click();
    QCOMPARE(m_rig->messenger.messages, QStringList(message));
    QCOMPARE(TestSql::value("select count(*) from SaveMoneyBill").toInt(), 0);
    QCOMPARE(TestSql::value("select count(*) from Member_AccountDetail").toInt(), details);
}

KORVANE_TEST_MAIN(tst_CardMoneyWindows)

} // namespace tst_CardMoneyWindows_unit
#include "tst_CardMoneyWindows.moc"
