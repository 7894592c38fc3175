// The payment screen and its dialog for several lines, offscreen.
#include "cards/AccountRecords.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/WhenModal.h"
#include "sales/SaleEntryRecords.h"
#include "sales/tests/PaymentRig.h"
#include "sales/ui/PaymentDialogs.h"
#include "sales/ui/fm_BillMultiPayInput.h"
#include "sales/ui/fm_TimeCardPayOperate.h"
#include "sales/ui/frm_BillMultiPay.h"

#include "core/testsupport/TestRegistry.h"
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace tst_frm_BillMultiPay_unit {

using namespace AccountTest;

namespace {

// These numbers are the mode ids the frame and its model take, and the ones modeIds() returns, so
// they must keep their values. The dialog lists compared in dialogModeList() also contain a 5,
// which has no name here.
enum Mode
{
    Cash = 1,
    StoredValue = 2,
    Points = 3,
    OldTimeCard = 4,
    BankCard = 6,
    Counted = 7,
    Free = 8,
    Credit = 10
};

// A visible button of the widget with that caption.
QPushButton* button(QWidget* w, const QString& caption)
{
    // isVisibleTo() asks whether the button would show if w were shown, so the window itself need
    // not be on screen. The tests read a null result as "not offered".
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == caption && b->isVisibleTo(w))
            return b;
    return nullptr;
}

// The text must match in full; a label that merely contains the caption does not count.
bool showsCaption(QWidget* w, const QString& caption)
{
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == caption && l->isVisibleTo(w))
            return true;
    return false;
}

// Keeps the order of the list, so comparing the result checks the order of the modes as well as
// which ones are offered.
QList<int> modeIds(const TPickList& list)
{
    QList<int> ids;
    for (int i = 0; i < list.count(); ++i)
        ids << list.idAt(i);
    return ids;
}

// Saves a picture of the widget when KORVANE_SCREENSHOTS names a folder.
void screenshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

// The tests put a bill into the payment frame, act through its widgets, its model or the modal
// dialogs, and then compare the model's payment lines with what the screen shows. Amounts set
// straight on the model reach the widgets through RefreshView(). Modal dialogs block the click
// that opens them, so the code that works inside one is handed to whenModal() before that click.
// Dialog hooks in PaymentDialogs() are global and are put back after each test.
class tst_frm_BillMultiPay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void screenFollowsThePayment();
    void dialogAddsLinesUntilPaid();
    void dialogModeList();
    void escapeKeepsOnlyTheFirstLine();
    void addingBeforeTheLineIsComplete();
    void savedBillShowsItsTotal();
    void countedSettlementPaysTheTickedLines();

private:
    // A frame on a bill of `money`, cash picked.
    void newBill(const char* money);

    // The four members are declared in the order they are built. Destruction runs the other way
    // round, so the frame goes before the owner its model is wired to, and the rig goes last.
    std::unique_ptr<PaymentRig> m_rig;
    std::unique_ptr<ScriptedMessenger> m_messenger;
    std::unique_ptr<TSaleBillTestOwner> m_owner;
    std::unique_ptr<Tfrm_BillMultiPay> m_frame;
};

void tst_frm_BillMultiPay::init()
{
    m_rig = std::make_unique<PaymentRig>();
    m_messenger = std::make_unique<ScriptedMessenger>();
    m_owner = std::make_unique<TSaleBillTestOwner>();
    m_frame = std::make_unique<Tfrm_BillMultiPay>();
    // The connection comes from the rig made above, and the model is wired to the owner before any
    // test loads a bill or asks for a card.
    m_frame->SetConnection(db());
    PaymentRig::Wire(m_frame->Model(), *m_owner);
    m_frame->resize(900, 120);
    m_frame->show();
}

void tst_frm_BillMultiPay::cleanup()
{
    m_frame.reset();
    m_owner.reset();
    m_messenger.reset();
    m_rig.reset();
    // Puts the global dialog hooks back to their defaults. The swipe hook of
    // screenFollowsThePayment() captures that test's locals by reference and must not be called
    // once the test has returned.
    PaymentDialogs() = TPaymentDialogs();
}

void tst_frm_BillMultiPay::newBill(const char* money)
{
    // Starts from bill 0 with no card bound and sets the totals before the mode is picked. The
    // cash line is left without an amount, so the payment is still open when this returns.
    m_frame->LoadBill(0);
    m_frame->BindMoneyCard(0);
    m_frame->SetBillTotals(0, M(money), M(money), 1);
    m_frame->SelectPayMode(Cash);
}

void tst_frm_BillMultiPay::screenFollowsThePayment()
{
    newBill("100");
    Tfrm_BillMultiPay* f = m_frame.get();
    screenshot(f, "frame-new-bill");
    QVERIFY(showsCaption(f, "当前未结算金额"));
    QVERIFY(showsCaption(f, "找补金额"));
    QVERIFY(!button(f, "其他方式")); // the line has no amount yet
    auto* amount = f->findChild<QLineEdit*>();
    QVERIFY(amount->isEnabled());

    // Typing the amount tendered through the editor.
    amount->setFocus();
    // 150 is tendered for a bill of 100. Return commits the text, and the line takes 100, not 150,
    // which completes the payment.
    QTest::keyClicks(amount, "150");
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(f->Model().Line(0).PayMoney(), M("100"));
    QVERIFY(f->IsPayComplete());
    screenshot(f, "frame-complete");
    // One complete line: nothing more to add, only a new start.
    QVERIFY(!button(f, "结算明细"));
    QVERIFY(button(f, "初始结算"));
    QVERIFY(!showsCaption(f, "当前未结算金额"));

    // A word in a money field is refused in the system's words.
    f->RestartPayment();
    // Restarting leaves one cash line whose amount is unset, not zero, so the field is ready for
    // the next entry.
    QCOMPARE(f->Model().Line(0).intPayMode, int(Cash));
    QVERIFY(!f->Model().Line(0).decPayMoney);
    amount->setFocus();
    QTest::keyClicks(amount, "abc");
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(m_messenger->messages.last(), QStringLiteral("'abc' 不是有效的数值"));

    // Stored value without a card offers the swipe, which binds the card.
    const int card = PaymentRig::NewCard(1, "0001");
    // The card holds 30 against a bill of 100. Once it is bound the line can pay 30, the rest
    // stays open, and that is why the button for other modes is expected again.
    dm_DAO->DepositToCardMoney(card, "K0", M("30"), M("30"));
    m_owner->SetCard(card);
    f->PickPayMode(StoredValue);
    QPushButton* swipe = button(f, "当前未绑定会员卡 现在刷卡");
    QVERIFY(swipe);
    int kind = 0;
    // Stands in for the swipe dialog: it notes the kind of card asked for and returns the card's
    // id, so the click runs through without a modal window.
    PaymentDialogs().SwipeCard = [&](int k, const TBillMultiPayModel&, QWidget*) {
        kind = k;
        return card;
    };
    swipe->click();
    QCOMPARE(kind, 1);
    QCOMPARE(f->Model().Line(0).PayMoney(), M("30"));
    QVERIFY(showsCaption(f, "结后余额"));
    QVERIFY(button(f, "其他方式"));

    // The old time card's row.
    const int times = PaymentRig::NewCard(2, "0003", 0, 0, 8);
    m_owner->SetCard(times);
    // Loading bill 0 again drops the stored-value line of the previous step before the time card
    // is bound.
    f->LoadBill(0);
    f->BindTimeCard(times);
    f->SetOldTimeCardTimes(3);
    f->SelectPayMode(OldTimeCard);
    QVERIFY(showsCaption(f, "支后剩余次数"));
    QVERIFY(f->IsPayComplete());
    screenshot(f, "frame-old-time-card");
}

void tst_frm_BillMultiPay::dialogAddsLinesUntilPaid()
{
    newBill("100");
    // Pays 40 of 100 in cash directly on the model, leaving 60 open. The widgets do not know of it
    // until RefreshView() runs.
    m_frame->Model().SetCashMoney(0, M("40"));
    m_frame->RefreshView();
    QPushButton* other = button(m_frame.get(), "其他方式");
    QVERIFY(other && other->isEnabled());

    // What happens inside the dialog is noted here and compared after it has closed, so a mismatch
    // does not leave the test in the middle of the modal loop.
    QStringList steps;
    // Set up before the click, because the click does not return until the dialog is closed. The
    // returned object is kept in a variable while the dialog runs.
    auto watch = whenModal<Tfm_BillMultiPayInput>([&](Tfm_BillMultiPayInput* d) {
        // The first line stays as the screen made it; a new line is added.
        steps << button(d, "增加支付记录")->text();
        // Line numbers start at 0, so the added line is 1. The free mode takes the open rest by
        // itself: 100 - 40 = 60.00.
        d->AddLine();
        d->ChooseMode(Free);
        steps << QString::number(d->CurrentLine());
        steps << m_frame->Model().Line(1).PayMoney().toString(2);
        screenshot(d, "dialog-edit");
        QPushButton* done = button(d, "完成支付设置");
        // A missing button is noted as an empty text and not clicked, so the comparison of the
        // steps would show it.
        steps << (done ? done->text() : QString());
        if (done)
            done->click();
    });
    other->click();
    QCOMPARE(steps, QStringList({"增加支付记录", "1", "60.00", "完成支付设置"}));
    QCOMPARE(m_frame->Model().LineCount(), 2);
    QVERIFY(m_frame->IsPayComplete());
    QVERIFY(button(m_frame.get(), "结算明细"));
    QVERIFY(showsCaption(m_frame.get(), "其他方式结算金额"));

    // A complete payment opens the dialog read-only.
    bool readOnly = false;
    auto look = whenModal<Tfm_BillMultiPayInput>([&](Tfm_BillMultiPayInput* d) {
        readOnly = !d->findChild<QComboBox*>()->isEnabled() && !button(d, "完成支付设置")->isEnabled();
        screenshot(d, "dialog-read-only");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    button(m_frame.get(), "结算明细")->click();
    QVERIFY(readOnly);
    // Escape in the read-only dialog leaves both lines alone, unlike Escape during editing, which
    // escapeKeepsOnlyTheFirstLine() covers.
    QCOMPARE(m_frame->Model().LineCount(), 2);
}

void tst_frm_BillMultiPay::dialogModeList()
{
    newBill("100");
    // Cash first: no cash in the dialog; never the old time card or the
    // counted settlement.
    QCOMPARE(modeIds(m_frame->DialogPayModes()), QList<int>({2, 3, 5, 6, 8, 10}));
    const int card = PaymentRig::NewCard(1, "0001");
    dm_AccountMgr->AddCardPoints(card, "K0", false, M("500"));
    m_owner->SetCard(card);
    m_frame->BindMoneyCard(card);
    // The totals are set again after the card is bound, and then the first line is switched to
    // points.
    m_frame->SetBillTotals(0, M("100"), M("100"), 1);
    m_frame->PickPayMode(Points);
    // The first line's own mode is the one left out: with points on it, 3 disappears and cash, 1,
    // comes back.
    QCOMPARE(modeIds(m_frame->DialogPayModes()), QList<int>({1, 2, 5, 6, 8, 10}));

    // A package card names its stored value "卡金账户".
    const int package = PaymentRig::NewCard(3, "0002");
    m_owner->SetCard(package);
    m_frame->BindPackageCard(package);
    // Index 1 is the second entry, which held mode 2, stored value, in the list compared above.
    // The id stays the same and the shown name changes with the kind of card.
    QCOMPARE(m_frame->DialogPayModes().textAt(1), QStringLiteral("卡金账户"));
}

void tst_frm_BillMultiPay::escapeKeepsOnlyTheFirstLine()
{
    newBill("100");
    m_frame->Model().SetCashMoney(0, M("40"));
    m_frame->RefreshView();
    int linesBeforeEscape = 0;
    auto watch = whenModal<Tfm_BillMultiPayInput>([&](Tfm_BillMultiPayInput* d) {
        d->AddLine();
        d->ChooseMode(BankCard);
        // The dialog may hold hidden line edits too. The loop keeps the last one visible in it,
        // which is the amount field of the chosen mode.
        QLineEdit* amount = nullptr;
        for (QLineEdit* e : d->findChildren<QLineEdit*>())
            if (e->isVisibleTo(d))
                amount = e;
        // A failure here returns from the lambda alone and leaves the dialog open, as the Escape
        // below is then not sent.
        QVERIFY(amount);
        QTest::keyClicks(amount, "20");
        // Enter takes the amount and goes back to the previous control.
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(m_frame->Model().Line(1).PayMoney(), M("20"));
        // Allowed because the bank card line now has its amount. Lines of 40 and 20 plus this
        // empty one make the 3 counted next.
        d->AddLine();
        linesBeforeEscape = m_frame->Model().LineCount();
        // Sent to the focused control as a cashier's key press would be, or to the dialog itself
        // when nothing has the focus.
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
    });
    button(m_frame.get(), "其他方式")->click();
    QCOMPARE(linesBeforeEscape, 3);
    QCOMPARE(m_frame->Model().LineCount(), 1);
    // Escape drops both added lines, including the finished one of 20, but must not touch the cash
    // amount entered on the screen.
    QCOMPARE(m_frame->Model().Line(0).PayMoney(), M("40"));
}

void tst_frm_BillMultiPay::addingBeforeTheLineIsComplete()
{
    m_frame->LoadBill(0);
    m_frame->SetBillTotals(0, M("100"), M("100"), 1);
    // Built directly and never run as a modal dialog, so AddLine() can be called in sequence
    // without whenModal(). No mode was picked for the first line, which makes it incomplete.
    Tfm_BillMultiPayInput d(m_frame->Payment(), false, m_frame->DialogPayModes(), db());
    d.AddLine();
    QCOMPARE(m_messenger->messages, QStringList({"当前结算项目尚未完成"}));
    QCOMPARE(m_frame->Model().LineCount(), 1);
    // A mode without its amount is not complete either.
    d.ChooseMode(Credit);
    d.AddLine();
    QCOMPARE(m_messenger->messages.last(), QStringLiteral("当前结算项目尚未完成"));
}

void tst_frm_BillMultiPay::savedBillShowsItsTotal()
{
    const int card = PaymentRig::NewCard(3, "0002");
    // Two stored records with the same mode and the same card, each with 2 times. Loading must
    // merge them into a single line: 30 + 45 = 75 in money and 2 + 2 = 4 times.
    for (const char* money : {"30", "45"})
        exec("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, decPayMoney, intCardID, "
             "decPayTime)"
             " values (1, 100, 7, ?, ?, 2)",
             {QString::fromLatin1(money), card});
    m_frame->LoadBill(100);
    Tfrm_BillMultiPay* f = m_frame.get();
    QCOMPARE(f->Model().LineCount(), 1);
    QCOMPARE(f->Model().Line(0).PayMoney(), M("75"));
    QCOMPARE(*f->Model().Line(0).decPayTime, 4.0);
    QVERIFY(showsCaption(f, "结算总额"));
    QVERIFY(button(f, "结算明细") && button(f, "结算明细")->isEnabled());
    // A saved bill shows its total in place of the entry controls, so the mode list must be
    // hidden; the details button stays enabled.
    QVERIFY(!f->findChild<QComboBox*>()->isVisibleTo(f));
    QVERIFY(!showsCaption(f, "当前未结算金额"));
    screenshot(f, "frame-saved-bill");
}

// 计次设置 with a package card of 5 cuts: the dialog pays the bill's two
// cuts from the card's item, and the line then pays them, in times and in
// their money.
void tst_frm_BillMultiPay::countedSettlementPaysTheTickedLines()
{
    // The price of 50 per cut matches the deposit of 5 cuts for 250 and the 50 of each bill line,
    // so times and money can be checked against each other.
    const int cut = insert("insert into ProductItem (vhrCode, vhrName, intDataType, decOutPrice)"
                           " values ('S01', '剪发', 0, 50)");
    const int card = PaymentRig::NewCard(3, "0003");
    TCardDepositLine cuts;
    cuts.Set(cut, M("5"), M("250"), M("250"));
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {cuts.Text()});
    // Loaded after the deposit, so that the card's items include the five cuts.
    dm_AccountMgr->LoadTimeCardPayItems(card);
    m_owner->SetCard(card);
    TBillMultiPayModel& m = m_frame->Model();
    // Supplies the bill's lines that can be paid in times: two entries of one cut at 50 each. The
    // item id is captured by value, as the model keeps this handler beyond the statement.
    m.OnGetTimeCardPayItems = [cut] {
        QStringList lines;
        for (int entry : {701, 702}) {
            TSaleEntry e;
            e.intID = entry;
            e.intItemID = cut;
            e.vhrItemName = QStringLiteral("剪发");
            e.decAmount = 1;
            e.decDiscountTotal = M("50");
            lines << TEntryPayLine::FromEntry(e).Text();
        }
        return std::optional<QStringList>(lines);
    };
    // Opens the real dialog and hands it the model's own card lookups, so this test covers the
    // path from the frame through the dialog and back into the payment line.
    PaymentDialogs().SettleTimeItems = [](int packageCardId, TPayLine& line,
                                          QList<TTimePayableEntry>& entries, const TBillMultiPayModel& events,
                                          QWidget* parent) {
        TCardPayHandlers handlers;
        handlers.GetCardTimeItems = events.OnGetCardTimeItems;
        handlers.GetCardSummary = events.OnGetCardSummary;
        return Tfm_TimeCardPayOperate::Execute(packageCardId, line, entries, handlers, parent);
    };
    m_frame->LoadBill(0);
    m_frame->BindPackageCard(card);
    m_frame->SetBillTotals(0, M("100"), M("100"), 2);
    // Set on the model after the card and the totals are in place; SetTimeItems() below then works
    // on this line.
    m.SetPayMode(0, Counted);
    bool shown = false;
    auto timer = whenModal<Tfm_TimeCardPayOperate>([&](Tfm_TimeCardPayOperate* d) {
        shown = true;
        d->CompletePayment();
    });
    m_frame->SetTimeItems();
    // Makes sure the dialog really opened, as the lambda above would otherwise never have run.
    QVERIFY(shown);
    QCOMPARE(m.PaidEntries().size(), 2);
    // Two cuts at 50 each make 100, the whole bill, so the payment is complete with this one line.
    QCOMPARE(m.Line(0).PayMoney(), M("100"));
    QVERIFY(m_frame->Payment().IsPayComplete());
}

KORVANE_TEST_MAIN(tst_frm_BillMultiPay)

} // namespace tst_frm_BillMultiPay_unit
#include "tst_frm_BillMultiPay.moc"
