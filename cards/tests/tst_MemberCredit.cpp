// Member credit: the ledger with its running balance, repayment (with the
// bank POS terminal), the member chooser and the credit operations summary.
#include "cards/MemberCreditBook.h"
#include "cards/dm_AccountMgr.h"
#include "cards/ui/CardsWindows.h"
#include "cards/ui/fm_MemberCreditAccountDetails.h"
#include "cards/ui/fm_MemberCreditOperateTotal.h"
#include "cards/ui/fm_MemberCreditSelectMember.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestSql.h"
#include "core/ui/GridFooter.h"
#include "devices/tests/PosTestRig.h"
#include "members/DM_Member.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace tst_MemberCredit_unit {

namespace {

// Runs the insert and at once reads SQLite's last_insert_rowid(), which reports the latest insert
// on the connection. Another insert between the two statements would make the returned id belong
// to the wrong row.
int insert(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// The defaults give a live member without a credit limit, stored as NULL. Passing QVariant() for
// isDel stores NULL as well, which is a different case from 0. Name and phone derive from the
// code, so "0002" becomes 顾客0002 with phone 1380002, values the chooser test searches for and
// compares.
int newMember(const QString& code, const QString& shortCode = QString(), const QVariant& limit = QVariant(),
              const QVariant& isDel = 0)
{
    return insert("insert into Member_Info (vhrCode, vhrName, vhrShortCode, decCreditLimitMoney, intIsDel,"
                  " vhrMobilePhone) values (?, ?, ?, ?, ?, ?)",
                  {code, QStringLiteral("顾客") + code, shortCode, limit, isDel, "138" + code});
}

// Flattens each row to type|borrowed|repaid|balance|bill code so that a whole ledger compares as
// one list. An amount that does not apply to the row comes out blank, while the balance keeps two
// decimals: a repayment of 50 reads "还款||50|-150.00|000001".
QStringList ledgerTexts(const QList<TCreditLedgerRow>& rows)
{
    QStringList out;
    for (const TCreditLedgerRow& r : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(r.Type, TMemberCreditBook::AmountText(r.Borrowed),
                        TMemberCreditBook::AmountText(r.Repaid), r.Balance.toString(2), r.BillCode);
    return out;
}

// Joins the displayed text of each row's cells. Given a view, it leaves out the rows that view
// hides, so the result is what the user sees; without one, it lists the whole model whatever a
// search has hidden.
QStringList modelRows(const QStandardItemModel* model, const QTableView* view = nullptr)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (view && view->isRowHidden(r))
            continue;
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        out << cells.join('|');
    }
    return out;
}

// Adds up the rows of the three tables a repayment writes to. Counts cannot be negative, so a
// total of 0 proves that each table is empty and no part of a refused repayment was left behind.
int booked()
{
    return TestSql::value("select (select count(*) from Member_CreditAccountBackMoneyRecords)"
                          " + (select count(*) from Member_AccountDetail)"
                          " + (select count(*) from Sale_BillPayDetails)")
        .toInt();
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each row of a data-driven
// one, so no test sees another's members, bill codes or terminal calls. Codes such as 000001 and
// ids such as 1 in the expectations depend on that.
class tst_MemberCredit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ledgerOfOpeningAndRepayment();
    void borrowingAndItsCancellation();
    void refusedRepayments_data();
    void refusedRepayments();
    void bankCardRepayment();
    void bankCardSaleVoidedWhenBookingFails();
    void ledgerWindowRepays();
    void ledgerWindowAsksForBusinessDayFigures();
    void chooser();
    void summary();
    void summaryWindow();

private:
    // Supplies the bank terminal, the POS module that signs in to it and the messenger with
    // scripted answers. It is built anew for each test and released last in cleanup().
    std::unique_ptr<PosTestRig> m_rig;
};

// The rig comes first and the account manager second; cleanup() takes them down in reverse.
void tst_MemberCredit::init()
{
    m_rig = std::make_unique<PosTestRig>();
    dm_AccountMgr = new Tdm_AccountMgr;
}

void tst_MemberCredit::cleanup()
{
    // Just one test creates DM_Member. It is deleted here and not in that test because a failing
    // QCOMPARE returns early from the test function, while cleanup() still runs. For the other
    // tests the pointer is null and the delete does nothing.
    delete DM_Member;
    DM_Member = nullptr;
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    m_rig.reset();
}

// Follows one account from empty, through an opening debt, to a cash repayment. A negative balance
// is money the member owes: -200 at the start plus 50 repaid leaves -150.
void tst_MemberCredit::ledgerOfOpeningAndRepayment()
{
    const int member = newMember("0001");
    const int account = TMemberCreditBook::EnsureAccount(member);
    // A second call must find the existing account and return its id, not open another one.
    QCOMPARE(TMemberCreditBook::EnsureAccount(member), account);
    QVERIFY(TMemberCreditBook::LoadLedger({}, account).isEmpty()); // a new account: nothing yet
    // The opening debt is written straight into the account, with start money and current surplus
    // set to the same -200. If they differed, the running balance and the stored one would not
    // start from the same figure.
    TestSql::exec("update Member_Account set decStartMoney = -200, decMoneySurplus = -200,"
                  " dtmStartTime = '2024-01-01 09:00:00' where intID = ?",
                  {account});

    const QString code = TMemberCreditBook::NextRepayBillCode();
    QCOMPARE(code, QString("000001"));
    TMemberCreditBook::Repay(member, code, QDate(2024, 3, 5), Money::fromInt(50), 1);

    QCOMPARE(ledgerTexts(TMemberCreditBook::LoadLedger({}, account)),
             QStringList({QStringLiteral("期初|||-200.00|"), QStringLiteral("还款||50|-150.00|000001")}));
    // The bill keeps the day handed to Repay, stored as midnight, not the time of booking.
    QCOMPARE(TestSql::rows("select vhrBillCode, dtmBillDate from Member_CreditAccountBackMoneyRecords"),
             QStringList({"000001|2024-03-05 00:00:00"}));
    // The three tables are joined without a condition, so a single result row also proves that
    // each holds exactly one record: an empty table would give no row, a second record would give
    // two. The last two columns check that the payment points to the account movement and to the
    // repayment bill.
    QCOMPARE(TestSql::rows("select p.intType, p.intPayMode, p.decPayMoney, p.intExtraID = d.intID,"
                           " p.intBillID = r.intID from Sale_BillPayDetails p, Member_AccountDetail d,"
                           " Member_CreditAccountBackMoneyRecords r"),
             QStringList({"3|1|50|1|1"}));
    // The next code moves on once 000001 has been used by a booked repayment.
    QCOMPARE(TMemberCreditBook::NextRepayBillCode(), QString("000002"));
    // Pay mode 1 is cash, so the terminal must not have been contacted at all.
    QCOMPARE(m_rig->terminal->Calls(), 0);
}

// Cancelling a borrowing does not erase it. A second row is added with the 30 in the repaid column
// and no bill code, which brings the balance from -30.00 back to 0.00.
void tst_MemberCredit::borrowingAndItsCancellation()
{
    const int member = newMember("0001", QString(), 500);
    const int account = TMemberCreditBook::EnsureAccount(member);
    // The returned id names this one movement and is what the cancellation needs to find it.
    const int detail = dm_AccountMgr->ChargeMemberCredit(member, "S001", false, Money::fromInt(30));
    dm_AccountMgr->CancelMemberCreditCharge(detail);
    QCOMPARE(ledgerTexts(TMemberCreditBook::LoadLedger({}, account)),
             QStringList({QStringLiteral("借款|30||-30.00|S001"), QStringLiteral("取消借款||30|0.00|")}));
}

// Each row gives a repayment that must fail, the exact message, and how many terminal requests it
// may cause.
void tst_MemberCredit::refusedRepayments_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("payMode");
    QTest::addColumn<QString>("terminal"); // "", "signed in", "refuses"
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("terminalCalls"); // after the sign-in
    QTest::newRow("amount 0") << "0" << 1 << "" << QStringLiteral("还款的金额数值有误") << 0;
    // Even with a signed-in terminal the expected count is 0: the amount must be checked before
    // the card is charged.
    QTest::newRow("amount 0 by bank card")
        << "0" << 6 << "signed in" << QStringLiteral("还款的金额数值有误") << 0;
    QTest::newRow("negative amount") << "-5" << 1 << "" << QStringLiteral("还款的金额数值有误") << 0;
    QTest::newRow("no pay mode") << "50" << 0 << "" << QStringLiteral("尚未设置还款的支付方式") << 0;
    // One request is the refused sale itself. Nothing was charged, so no void may follow it.
    QTest::newRow("terminal refuses") << "50" << 6 << "refuses" << QStringLiteral("Pos机消费失败") << 1;
}

// Shared check for the rows above: the message matches, nothing is booked, and the terminal saw
// just the expected requests.
void tst_MemberCredit::refusedRepayments()
{
    QFETCH(QString, amount);
    QFETCH(int, payMode);
    QFETCH(QString, terminal);
    QFETCH(QString, error);
    QFETCH(int, terminalCalls);
    const int member = newMember("0001");
    TMemberCreditBook::EnsureAccount(member);
    if (!terminal.isEmpty()) {
        // The refusal is queued after the sign-in so that the sale receives it; queued earlier, it
        // would be there for the sign-in request to take.
        m_rig->pos->SignIn();
        if (terminal == "refuses")
            m_rig->terminal->QueueAnswer(PosTestRig::Refuse("51", "余额不足"));
    }
    // The sign-in is a terminal request too, so the count is taken here and subtracted below.
    const int callsBefore = m_rig->terminal->Calls();
    Money money;
    // "0" and "-5" must parse as valid amounts, which shows that the refusal comes from Repay and
    // not from reading the text.
    QVERIFY(Money::parse(amount, &money));
    QCOMPARE(ErrorOf([&] { TMemberCreditBook::Repay(member, "000001", QDate(2024, 3, 5), money, payMode); }),
             error);
    QCOMPARE(booked(), 0);
    QCOMPARE(m_rig->terminal->Calls() - callsBefore, terminalCalls);
}

// Pay mode 6 goes through the terminal. The two calls are the sign-in and the sale, and the
// payment row must carry the id of the terminal operation.
void tst_MemberCredit::bankCardRepayment()
{
    const int member = newMember("0001");
    m_rig->pos->SignIn();
    TMemberCreditBook::Repay(member, "000001", QDate(2024, 3, 5), Money::fromInt(80), 6);
    QCOMPARE(m_rig->terminal->Calls(), 2);
    QCOMPARE(TestSql::rows("select intPayMode, decPayMoney, intPosOperateID > 0 from Sale_BillPayDetails"),
             QStringList({"6|80|1"}));
}

void tst_MemberCredit::bankCardSaleVoidedWhenBookingFails()
{
    const int member = newMember("0001");
    m_rig->pos->SignIn();
    // The repayment bill cannot be written: the booking fails after the
    // terminal charged the card.
    TestSql::exec("drop table Member_CreditAccountBackMoneyRecords");
    // The test asks just for some error, since the text comes from the failed SQL statement and is
    // not fixed by the ledger.
    QVERIFY(!ErrorOf([&] {
                 TMemberCreditBook::Repay(member, "000001", QDate(2024, 3, 5), Money::fromInt(80), 6);
             }).isEmpty());
    // Request 0 is the sign-in, 1 the sale and 2 its void. The first two characters of each
    // request hold the code that tells them apart.
    const QList<QByteArray> requests = m_rig->terminal->Requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(QString::fromLatin1(requests.at(1).left(2)),
             Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::Sale));
    QCOMPARE(QString::fromLatin1(requests.at(2).left(2)),
             Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::SaleVoid));
    // booked() cannot be used here because it also counts the table dropped above. These two
    // counts show that the account movement and the payment are absent as well.
    QCOMPARE(TestSql::value("select count(*) from Member_AccountDetail").toInt(), 0);
    QCOMPARE(TestSql::value("select count(*) from Sale_BillPayDetails").toInt(), 0);
}

// Drives the repayment panel through a declined, an invalid and a successful attempt on the same
// open window, so each step also relies on the earlier ones having changed nothing.
void tst_MemberCredit::ledgerWindowRepays()
{
    const int member = newMember("0001", QString(), 500);
    dm_AccountMgr->ChargeMemberCredit(member, "S001", false, Money::fromInt(120));
    QList<QDate> refreshed;
    Tfm_MemberCreditAccountDetails form({}, member, true, [&](const QDate& d) { refreshed << d; });
    // The form is never shown, so isVisible() would be false whatever the panel's state;
    // isVisibleTo() tells whether it would appear along with the form.
    QVERIFY(form.Panel_BackMoney->isVisibleTo(&form));
    QCOMPARE(form.Edit_BillCode->text(), QString("000001"));
    QCOMPARE(form.ComboBox_PayMode->currentText(), QStringLiteral("现金"));
    QCOMPARE(form.DateEdit_BillDate->date(), QDate(2024, 3, 5));
    QCOMPARE(modelRows(form.Model()),
             QStringList({QStringLiteral("1|24-03-05 15:00|S001|借款|120||-120.00")}));

    // Declined: nothing happens.
    form.Edit_Money->setText("50");
    // The answer must be scripted before the click, because the click asks its confirmation
    // question before it returns.
    m_rig->messenger.scriptAnswers({IMessenger::No});
    form.Btn_BackMoneyClick();
    QCOMPARE(TestSql::value("select count(*) from Member_CreditAccountBackMoneyRecords").toInt(), 0);

    // A money field that holds no number is no amount.
    form.Edit_Money->setText("abc");
    m_rig->messenger.scriptAnswers({IMessenger::Yes});
    form.Btn_BackMoneyClick();
    QCOMPARE(m_rig->messenger.messages.last(), QStringLiteral("还款的金额数值有误"));

    form.Edit_Money->setText("50");
    m_rig->messenger.scriptAnswers({IMessenger::Yes});
    form.Btn_BackMoneyClick();
    QCOMPARE(m_rig->messenger.messages.last(), QStringLiteral("还款操作已完成"));
    // Exactly one date after three clicks: neither the declined nor the invalid attempt may call
    // the refresh callback.
    QCOMPARE(refreshed, QList<QDate>({QDate(2024, 3, 5)}));
    QCOMPARE(form.Model()->rowCount(), 2);
    // Column 6 is the running balance: -120 borrowed plus 50 repaid gives -70.00. The window has
    // reloaded its ledger by itself.
    QCOMPARE(form.Model()->index(1, 6).data().toString(), QString("-70.00"));
    QCOMPARE(form.Edit_BillCode->text(), QString("000002"));
    QCOMPARE(form.Edit_Money->text(), QString("0"));

    // Opened without repayment the panel is hidden.
    Tfm_MemberCreditAccountDetails readOnly({}, member, false, {});
    QVERIFY(!readOnly.Panel_BackMoney->isVisibleTo(&readOnly));
}

void tst_MemberCredit::ledgerWindowAsksForBusinessDayFigures()
{
    // As the member list opens it: no callback of its own.
    DM_Member = new TDM_Member;
    QStringList requests;
    // The handler records group and time as text, so the test can check which figures are
    // requested and in what order.
    DM_Member->OnBusinessDayRefresh = [&](int group, const QDateTime& date) {
        requests << QString("%1 %2").arg(group).arg(date.toString("yyyy-MM-dd HH:mm"));
    };
    const int member = newMember("0001", QString(), 500);
    dm_AccountMgr->ChargeMemberCredit(member, "S001", false, Money::fromInt(120));
    {
        Tfm_MemberCreditAccountDetails form({}, member, true, {});
        form.show();
        // The bill is dated a day before the current one, so the two refresh requests carry
        // different dates and cannot be mistaken for each other.
        form.DateEdit_BillDate->setDate(QDate(2024, 3, 4));
        form.Edit_Money->setText("50");
        m_rig->messenger.scriptAnswers({IMessenger::Yes});
        form.Btn_BackMoneyClick();
        QCOMPARE(m_rig->messenger.messages.last(), QStringLiteral("还款操作已完成"));
        // The repayment's day for its card money, the repayments of today
        // when the window closes.
        QCOMPARE(requests, QStringList{"2 2024-03-04 00:00"});
        form.reject();
        QCOMPARE(requests, (QStringList{"2 2024-03-04 00:00", "4 2024-03-05 15:00"}));
    }
}

// Covers which members are listed, how the credit columns are worked out, and how searching
// narrows the rows and drives the buttons.
void tst_MemberCredit::chooser()
{
    const int a = newMember("0001", "wxy", 500);
    dm_AccountMgr->ChargeMemberCredit(a, "S001", false, Money::fromInt(120));
    newMember("0002", "ab");                         // no limit, no account
    newMember("0003", "WZ", QVariant(), 1);          // deleted
    newMember("0004", "Wq", QVariant(), QVariant()); // intIsDel never set: listed
    Tfm_MemberCreditSelectMember form({});
    QCOMPARE(form.windowTitle(), QStringLiteral("会员挂帐选择会员"));
    // For the first member, a balance of -120 against a limit of 500 leaves 380 to borrow. Without
    // account and limit the three columns stay blank instead of showing zeros. Short codes appear
    // in capitals.
    QCOMPARE(modelRows(form.Model()), QStringList({QStringLiteral("0001|顾客0001|WXY|1380001|-120|500|380"),
                                                   QStringLiteral("0002|顾客0002|AB|1380002|||"),
                                                   QStringLiteral("0004|顾客0004|WQ|1380004|||")}));
    // Lower-case "w" must match WXY and WQ alike; adding "x" leaves WXY alone.
    form.Edit_SearchString->setText("w");
    QCOMPARE(modelRows(form.Model(), form.DBGridEh_MemberSet).size(), 2);
    form.Edit_SearchString->setText("wx");
    QCOMPARE(modelRows(form.Model(), form.DBGridEh_MemberSet).size(), 1);
    // The current row has to follow the search, or the buttons would act on a member the user can
    // no longer see.
    QCOMPARE(form.CurrentMemberId(), a);

    // Changing the kind empties the box; a name prefix with a wildcard
    // matches nothing.
    form.ComboBox_SearchKind->setCurrentIndex(2);
    QCOMPARE(form.Edit_SearchString->text(), QString());
    QCOMPARE(modelRows(form.Model(), form.DBGridEh_MemberSet).size(), 3);
    form.Edit_SearchString->setText("%");
    QCOMPARE(modelRows(form.Model(), form.DBGridEh_MemberSet).size(), 0);
    // With every row hidden there is no member to act on, so both buttons must be off.
    QVERIFY(!form.Btn_Select->isEnabled());
    QVERIFY(!form.Btn_AccountDetails->isEnabled());

    // Kind 1 searches by phone, and 1380002 belongs to member 0002. Selecting must then return
    // that member's id.
    form.ComboBox_SearchKind->setCurrentIndex(1);
    form.Edit_SearchString->setText("1380002");
    form.Btn_SelectClick();
    QCOMPARE(form.SelectedMemberId(),
             TestSql::value("select intID from Member_Info where vhrCode = '0002'").toInt());
}

// Checks the movement list by kind and by day, including which movements are left out.
void tst_MemberCredit::summary()
{
    const int live = newMember("0001", QString(), 500);
    const int gone = newMember("0002", QString(), 500);
    // A credit sale backed out, a credit sale kept, a repayment; the deleted
    // member's movements are never listed.
    const int backedOut = dm_AccountMgr->ChargeMemberCredit(live, "S001", false, Money::fromInt(30));
    dm_AccountMgr->CancelMemberCreditCharge(backedOut);
    dm_AccountMgr->ChargeMemberCredit(live, "S002", false, Money::fromInt(40));
    TMemberCreditBook::Repay(live, "000001", QDate(2024, 3, 5), Money::fromInt(25), 1);
    dm_AccountMgr->ChargeMemberCredit(gone, "S003", false, Money::fromInt(10));
    // The member is marked deleted after the charge has been booked, so that there really is a
    // movement for the list to leave out.
    TestSql::exec("update Member_Info set intIsDel = 1 where intID = ?", {gone});

    // Reduces each movement to bill|borrowed|repaid. A null day, passed as {}, means no
    // restriction by date.
    auto bills = [](const QDate& day, int kind) {
        QStringList out;
        for (const TCreditMovementRow& r : TMemberCreditBook::LoadMovements({}, day, kind))
            out << r.BillCode + '|' + TMemberCreditBook::AmountText(r.Borrowed) + '|' +
                       TMemberCreditBook::AmountText(r.Repaid);
        return out;
    };
    // S001 is missing entirely: neither the borrowing that was backed out nor its cancellation is
    // listed. The repayment stands ahead of S002 although it was booked later.
    QCOMPARE(bills({}, TMemberCreditBook::AllMovements), QStringList({"000001||25", "S002|40|"}));
    QCOMPARE(bills(QDate(2024, 3, 5), TMemberCreditBook::Borrowings), QStringList({"S002|40|"}));
    QCOMPARE(bills(QDate(2024, 3, 5), TMemberCreditBook::Repayments), QStringList({"000001||25"}));
    // The days just before and just after must be empty, which checks both ends of the day's
    // range.
    QCOMPARE(bills(QDate(2024, 3, 4), TMemberCreditBook::AllMovements), QStringList());
    QCOMPARE(bills(QDate(2024, 3, 6), TMemberCreditBook::AllMovements), QStringList());
}

void tst_MemberCredit::summaryWindow()
{
    QList<int> ids;
    // The callback collects the window ids and ignores the openers, so registration is checked
    // without opening anything.
    RegisterCardsWindows([&](int id, TWindowOpener) { ids << id; });
    QVERIFY(ids.contains(316));

    const int member = newMember("0001");
    TMemberCreditBook::Repay(member, "000001", QDate(2024, 3, 5), Money::fromInt(25), 1);
    Tfm_MemberCreditOperateTotal form({});
    QCOMPARE(form.windowTitle(), QStringLiteral("会员挂帐操作汇总"));
    QCOMPARE(form.ComboBox_Date->itemText(0), QStringLiteral("全部"));
    // Borrowings only, on a day with only a repayment: an empty list.
    form.RadioButton_Type1->click();
    form.Btn_GetDataClick();
    QCOMPARE(form.Model()->rowCount(), 0);
    // Column 4 totals the borrowings; with no rows it stays blank, not "0". The fetch button is
    // off while the list matches the chosen kind.
    QCOMPARE(form.Footer->Text(4), QString());
    QVERIFY(!form.Btn_GetData->isEnabled());
    // Another kind closes the list; all kinds list the repayment.
    form.RadioButton_Type0->click();
    QVERIFY(form.Btn_GetData->isEnabled());
    QVERIFY(form.Footer->isHidden());
    form.Btn_GetDataClick();
    QCOMPARE(modelRows(form.Model()),
             QStringList({QStringLiteral("0001|顾客0001|24-03-05 15:00|000001||25")}));
    // Column 5 totals the repayments, here the single 25.
    QCOMPARE(form.Footer->Text(5), QString("25"));
}

KORVANE_TEST_MAIN(tst_MemberCredit)

} // namespace tst_MemberCredit_unit
#include "tst_MemberCredit.moc"
