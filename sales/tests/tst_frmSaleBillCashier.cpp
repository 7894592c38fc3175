// The front desk as a cashier works it: a member card typed into the bill,
// the payment settled with the F6 key, the receipt after the settle and the
// member panel after the card paid, a top-up made from the bill's toolbar,
// the window on a 1024x768 screen with a card number of 19 digits whole.
#include "cards/ui/CardsWindows.h"
#include "cards/ui/Fram_CardDeposit.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "cards/ui/frmInputPSW.h"
#include "cards/ui/frmMemberCardManage.h"
#include "core/WindowOpener.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestSql.h"
#include "core/testsupport/WhenModal.h"
#include "devices/DM_VisualCard.h"
#include "members/DM_Member.h"
#include "platform/SimRcpVisualCardLibrary.h"
#include "sales/DMBillPrint.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/FrontDeskWindow.h"
#include "sales/tests/OtherDesk.h"
#include "sales/tests/PaymentRig.h"
#include "sales/tests/ReceiptText.h"
#include "sales/tests/SaleTestData.h"
#include "sales/ui/SaleBillCommands.h"
#include "sales/ui/fm_SelectItemTool.h"
#include "sales/ui/frmBillPreview.h"
#include "sales/ui/frmSaleBill.h"
#include "sales/ui/frm_BillMultiPay.h"
#include "sales/ui/frm_SvrItemInput.h"

#include "core/testsupport/TestRegistry.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QtTest>

namespace tst_frmSaleBillCashier_unit {

using AccountTest::scalar;
using TestSql::exec;

namespace {

// Pay mode, times and times left of a bill's stored payment lines.
QStringList payLines(int billId)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare("select intPayMode, coalesce(intPayTime, '-'), coalesce(intTimeCardSurplus, '-')"
              " from Sale_BillPayDetails where intType = 1 and intBillID = ? order by intID");
    q.addBindValue(billId);
    q.exec();
    QStringList out;
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join('|');
    return out;
}

// The value the payment frame shows beside a caption ("结后余额").
QString shownBeside(QWidget* frame, const QString& caption)
{
    for (QLabel* label : frame->findChildren<QLabel*>()) {
        if (label->text() != caption || !label->isVisibleTo(frame) || !label->parentWidget()->layout())
            continue;
        QLayout* row = label->parentWidget()->layout();
        const int at = row->indexOf(label);
        if (auto* value =
                at + 1 < row->count() ? qobject_cast<QLabel*>(row->itemAt(at + 1)->widget()) : nullptr)
            return value->text();
    }
    return QStringLiteral("<none>");
}

// Every card password prompt that comes up is counted and answered with
// the password.
class PasswordPrompts
{
public:
    explicit PasswordPrompts(const QString& password)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, password] {
            auto* prompt = qobject_cast<TfrmInputPSW*>(QApplication::activeModalWidget());
            if (!prompt || prompt == m_last)
                return;
            m_last = prompt;
            ++m_asked;
            prompt->findChild<QLineEdit*>(QStringLiteral("DBEh_Input"))->setText(password);
            prompt->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        });
        m_timer.start();
    }
    int asked() const { return m_asked; }

private:
    QTimer m_timer;
    QPointer<TfrmInputPSW> m_last;
    int m_asked = 0;
};

} // namespace

class tst_frmSaleBillCashier : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void timeCardBillSettlesAndTakesOneTime();
    void receiptReachesThePreview();
    void damagedReceiptLayoutPrintsTheBuiltIn();
    void memberPanelShowsTheBalanceAfterPaying();
    void receiptBalanceAfterATopUpFromTheBill();
    void topUpTakesTheBillsCard_data();
    void topUpTakesTheBillsCard();
    void settleShowsTheCardChargedOnAnotherDesk();
    void payInputShowsTheCardToppedUpOnAnotherDesk();
    void cardLeftShortOnAnotherDeskStopsBeforeThePassword_data();
    void cardLeftShortOnAnotherDeskStopsBeforeThePassword();
    void frontDeskFits1024x768();
    void longCardNumberShownWhole();
    void badFiguresRefused_data();
    void badFiguresRefused();
    void visualCardAfterSettling_data();
    void visualCardAfterSettling();
    void visualCardPrintCommand();

private:
    static std::unique_ptr<TfrmSaleBill> showWindow() { return SaleTest::ShowFrontDesk(true); }
    // Types the card number into the bill and leaves the field.
    void enterCard(TfrmSaleBill& window, const QString& number);
    // The bill's commands, and the card windows opened through the
    // dispatcher with the right to write.
    void installCardWindows();
    void addItem(TfrmSaleBill& window, int itemId);
    QString memberField(TfrmSaleBill& window, const QString& caption) const;
    int moneyCard(double balance, const QString& number = QStringLiteral("A001"));

    std::unique_ptr<PaymentRig> m_rig;
    std::unique_ptr<ScriptedMessenger> m_messenger;
    int m_item = 0;
};

void tst_frmSaleBillCashier::init()
{
    m_rig = std::make_unique<PaymentRig>();
    m_messenger = std::make_unique<ScriptedMessenger>();
    DM_Member->LoadSettings();
    // The card holder's password prompt is tested with the settle itself.
    DM_Member->SetNeedCardPasswordOnPayment(false);
    DM_Sale = new TDM_Sale;
    DM_Sale->LoadSettings();
    fm_SelectItemTool = new Tfm_SelectItemTool;
    fm_SelectItemTool->SetConnection(DMSys->Connection());
    DMBillPrint = new TDMBillPrint;
    m_item = SaleTest::item("001", "洗剪吹", 0, 100, "XJC");
    // No to saving on close and to every question not scripted.
    m_messenger->setDefaultAnswer(IMessenger::No);
}

void tst_frmSaleBillCashier::cleanup()
{
    WindowDispatch::Install(nullptr);
    TfrmMemberCardManage::links() = {};
    SaleBillCommandHooks().PrintVisualCard = nullptr;
    TfrmSaleBill::CommandHandlers().clear();
    delete DMBillPrint;
    DMBillPrint = nullptr;
    delete fm_SelectItemTool;
    fm_SelectItemTool = nullptr;
    delete DM_Sale;
    DM_Sale = nullptr;
    m_messenger.reset();
    m_rig.reset();
}

void tst_frmSaleBillCashier::enterCard(TfrmSaleBill& window, const QString& number)
{
    QLineEdit* field = window.CardNoField();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, number);
    QTest::keyClick(field, Qt::Key_Return);
}

void tst_frmSaleBillCashier::installCardWindows()
{
    RegisterSaleBillCommands();
    auto openers = std::make_shared<QHash<int, TWindowOpener>>();
    RegisterCardsWindows([openers](int id, TWindowOpener opener) { openers->insert(id, opener); });
    WindowDispatch::Install([openers](TWindowRequest& request) {
        request.Right = 1;
        return openers->contains(request.Id) && openers->value(request.Id)(request);
    });
}

void tst_frmSaleBillCashier::addItem(TfrmSaleBill& window, int itemId)
{
    window.ItemFrame()->AddItem(itemId);
    window.ItemFrame()->Model()->Post();
    window.RefreshPaymentFrame();
}

QString tst_frmSaleBillCashier::memberField(TfrmSaleBill& window, const QString& caption) const
{
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("Member_") + caption);
    return edit ? edit->text() : QStringLiteral("<none>");
}

void tst_frmSaleBillCashier::timeCardBillSettlesAndTakesOneTime()
{
    const int card = PaymentRig::NewCard(2, "T001", 0, 0, 10);
    exec("update Member_CardType set vhrName = '十次卡'");
    auto window = showWindow();
    addItem(*window, m_item);
    enterCard(*window, "T001");
    QCOMPARE(window->Bill()->GetCardID(), card);
    QCOMPARE(memberField(*window, "剩余次数"), QString("10"));

    // The payment offers the time card with the one time the bill takes.
    auto* modes = window->PayFrame()->findChild<QComboBox*>();
    QVERIFY(modes);
    QVERIFY(modes->isVisibleTo(window.get()));
    QCOMPARE(modes->currentText(), QString("次卡"));
    const TPayTotals& totals = window->PayFrame()->Model().Totals();
    QCOMPARE(totals.intShouldPayTime_Old, 1);
    QVERIFY(window->PayFrame()->IsPayComplete());

    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(m_messenger->messages, QStringList());
    const int billId = scalar("select intID from Sale_Bill where intIsAccount = 1").toInt();
    QVERIFY(billId > 0);
    QCOMPARE(scalar("select intTime from Member_CardInfo where intID = ?", {card}).toInt(), 9);
    QCOMPARE(payLines(billId), QStringList("4|1|9"));
    // The panel shows the times left.
    QTRY_COMPARE(memberField(*window, "剩余次数"), QString("9"));
}

int tst_frmSaleBillCashier::moneyCard(double balance, const QString& number)
{
    const int card = PaymentRig::NewCard(1, number);
    dm_DAO->DepositToCardMoney(card, "K0", Money::fromDouble(balance), Money::fromDouble(balance));
    return card;
}

void tst_frmSaleBillCashier::receiptReachesThePreview()
{
    moneyCard(500);
    auto window = showWindow();
    addItem(*window, m_item);
    enterCard(*window, "A001");
    // Two copies of a receipt (sale setting 229).
    DM_Sale->SetSalePrintCopies(2);
    // Yes to the receipt; the preview that shows is closed.
    m_messenger->scriptAnswers({IMessenger::Yes});
    QString previewTitle;
    int copies = 0;
    const auto preview = whenModal<TfrmBillPreview>([&](TfrmBillPreview* d) {
        previewTitle = d->windowTitle();
        copies = d->Copies();
        d->reject();
    });
    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(m_messenger->questions, QStringList("结算成功！是否打印小票？"));
    // This machine has no printer: the receipt went to the preview, whose
    // print command prints the receipt's copies.
    QCOMPARE(previewTitle, QString("打印预览"));
    QCOMPARE(copies, 2);
    QCOMPARE(m_messenger->messages, QStringList());
}

void tst_frmSaleBillCashier::damagedReceiptLayoutPrintsTheBuiltIn()
{
    moneyCard(500);
    // A receipt layout that cannot be read: the cashier is told which file,
    // and the receipt prints in the built-in layout.
    QDir(m_rig->home->path()).mkpath("FReports");
    QFile broken(QDir(m_rig->home->path()).filePath("FReports/frxprt_Sale58.xml"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<report><page");
    broken.close();
    auto window = showWindow();
    addItem(*window, m_item);
    enterCard(*window, "A001");
    m_messenger->scriptAnswers({IMessenger::Yes});
    bool previewShown = false;
    const auto preview = whenModal<TfrmBillPreview>([&](TfrmBillPreview* d) {
        previewShown = true;
        d->reject();
    });
    QTest::keyClick(window.get(), Qt::Key_F6);
    QVERIFY(scalar("select count(*) from Sale_Bill where intIsAccount = 1").toInt() == 1);
    QTRY_VERIFY(previewShown);
    QCOMPARE(m_messenger->messages.size(), 1);
    QVERIFY2(m_messenger->messages.first().startsWith("打印格式文件有误: " +
                                                      QDir::toNativeSeparators(broken.fileName())),
             qPrintable(m_messenger->messages.first()));
}

void tst_frmSaleBillCashier::memberPanelShowsTheBalanceAfterPaying()
{
    moneyCard(500);
    SaleTest::item("002", "烫发", 0, 400, "TF");
    auto window = showWindow();
    window->ItemFrame()->AddItem(scalar("select intID from ProductItem where vhrCode = '002'").toInt());
    window->ItemFrame()->Model()->Post();
    enterCard(*window, "A001");
    QCOMPARE(memberField(*window, "卡余额"), QString("500.00"));
    QCOMPARE(memberField(*window, "可用余额"), QString("500.00"));

    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(m_messenger->messages, QStringList());
    QCOMPARE(scalar("select count(*) from Sale_Bill where intIsAccount = 1").toInt(), 1);
    QTRY_COMPARE(memberField(*window, "卡余额"), QString("100.00"));
    QCOMPARE(memberField(*window, "可用余额"), QString("100.00"));
}

// The card is topped up from the bill's toolbar while the bill is open: the
// payment's balance after paying follows it as the member panel does, and
// the settled bill stores and prints what the card holds after paying.
void tst_frmSaleBillCashier::receiptBalanceAfterATopUpFromTheBill()
{
    installCardWindows();
    const int card = moneyCard(400, "8001");
    const int service = SaleTest::item("002", "剪发", 0, 50, "JF");
    auto window = showWindow();
    addItem(*window, service);
    enterCard(*window, "8001");
    QCOMPARE(memberField(*window, "卡余额"), QString("400.00"));
    QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("350.00"));

    // The card window comes up on the bill's card: the cashier confirms it
    // (no password on it) and types the money.
    QString cardShown;
    const auto topUp = whenModal<TfrmMemberCardManage>([&](TfrmMemberCardManage* cardWindow) {
        cardShown = cardWindow->CardNoFrame()->CardNO();
        cardWindow->findChild<QPushButton*>("btnFindCardNO")->click();
        auto* page = cardWindow->findChild<TFram_CardDeposit*>("Fram_CardDeposit");
        QTest::keyClicks(page->C_FUNDMoney, "100");
        page->btnSaveMoney->click();
        cardWindow->reject();
    });
    window->Command("mnuMemberCardMoneyClick")->trigger();
    QCOMPARE(cardShown, QString("8001"));
    QCOMPARE(m_messenger->messages, QStringList("会员【张三】的【8001】号卡,本次成功存款【¥100.00】元"));
    QTRY_COMPARE(memberField(*window, "卡余额"), QString("500.00"));
    QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("450.00"));
    QCOMPARE(window->PayFrame()->Model().Line(0).PayMoney(), Money::fromInt(50));

    // Settled with the receipt, which goes to the preview.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    m_messenger->clear();
    m_messenger->scriptAnswers({IMessenger::Yes});
    const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
    const auto preview = whenModal<TfrmBillPreview>([&shots](TfrmBillPreview* d) {
        if (!shots.isEmpty()) {
            d->resize(1024, 768);
            QTest::qWait(300);
            d->grab().save(QDir(shots).filePath("receipt_balance.png"));
        }
        d->reject();
    });
    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(m_messenger->messages, QStringList());
    const int bill = scalar("select intID from Sale_Bill where intIsAccount = 1").toInt();
    QVERIFY(bill > 0);
    QCOMPARE(
        scalar("select decMoneyCardSurplus from Sale_BillPayDetails where intBillID = ?", {bill}).toString(),
        QString("450"));
    QCOMPARE(SaleTest::ReceiptValue(*DMBillPrint, bill, "余额:"), QString("450.00"));
    QCOMPARE(dm_DAO->GetCardStoredValue(card), Money::fromInt(450));
    QTRY_COMPARE(memberField(*window, "卡余额"), QString("450.00"));
}

// Another workstation charges the card while the bill is open on this one:
// 结算 shows the card as it is now with a note and settles nothing; the
// next 结算 settles, stored with what the card holds after this bill.
void tst_frmSaleBillCashier::topUpTakesTheBillsCard_data()
{
    QTest::addColumn<QString>("cardOnBill");
    QTest::addColumn<bool>("password"); // member setting 610
    QTest::newRow("the card, its password next") << QString("8001") << true;
    QTest::newRow("the card, loaded without a password") << QString("8001") << false;
    QTest::newRow("a walk-in bill") << QString() << false;
}

// 充值 from the bill opens the deposit page on the card of the bill.
void tst_frmSaleBillCashier::topUpTakesTheBillsCard()
{
    QFETCH(QString, cardOnBill);
    QFETCH(bool, password);
    installCardWindows();
    DM_Member->SetNeedCardPasswordOnTopUp(password);
    moneyCard(400, "8001");
    auto window = showWindow();
    if (!cardOnBill.isEmpty())
        enterCard(*window, cardOnBill);
    QCOMPARE(window->Bill()->Value("vhrBuyerCardCode").toString(), cardOnBill);

    QString number;
    bool passwordNext = false;
    QString member;
    const auto look = whenModal<TfrmMemberCardManage>([&](TfrmMemberCardManage* cardWindow) {
        number = cardWindow->CardNoFrame()->CardNO();
        passwordNext = cardWindow->focusWidget() == cardWindow->PasswordEdit();
        member = cardWindow->findChild<QLineEdit*>("DBE_MemberName")->text();
        cardWindow->reject();
    });
    window->Command("mnuMemberCardMoneyClick")->trigger();
    QCOMPARE(number, cardOnBill);
    QCOMPARE(passwordNext, password && !cardOnBill.isEmpty());
    QCOMPARE(member, !password && !cardOnBill.isEmpty() ? QString("张三") : QString());
    QCOMPARE(m_messenger->messages, QStringList());
}

void tst_frmSaleBillCashier::settleShowsTheCardChargedOnAnotherDesk()
{
    const int card = moneyCard(550, "8001");
    const int service = SaleTest::item("002", "剪发", 0, 50, "JF");
    auto window = showWindow();
    addItem(*window, service);
    enterCard(*window, "8001");
    QCOMPARE(memberField(*window, "卡余额"), QString("550.00"));
    QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("500.00"));

    OtherDesk other;
    other.Move(card, Money::fromInt(-50));
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    m_messenger->clear();
    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(m_messenger->messages, QStringList("卡余额已变更，请核对后再结算"));
    QCOMPARE(memberField(*window, "卡余额"), QString("500.00"));
    QCOMPARE(memberField(*window, "可用余额"), QString("500.00"));
    QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("450.00"));
    QCOMPARE(scalar("select count(*) from Sale_Bill where intIsAccount = 1").toInt(), 0);
    QCOMPARE(dm_DAO->GetCardStoredValue(card), Money::fromInt(500));

    m_messenger->clear();
    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(m_messenger->messages, QStringList());
    const int bill = scalar("select intID from Sale_Bill where intIsAccount = 1").toInt();
    QVERIFY(bill > 0);
    QCOMPARE(
        scalar("select decMoneyCardSurplus from Sale_BillPayDetails where intBillID = ?", {bill}).toString(),
        QString("450"));
    QCOMPARE(SaleTest::ReceiptValue(*DMBillPrint, bill, "余额:"), QString("450.00"));
    QCOMPARE(dm_DAO->GetCardStoredValue(card), Money::fromInt(450));
}

// The cashier turns to the payment (输入结算金额) after another workstation
// topped the card up: the bill shows the card as it is now, with the note
// once; 结算 then settles at the first press.
void tst_frmSaleBillCashier::payInputShowsTheCardToppedUpOnAnotherDesk()
{
    const int card = moneyCard(400, "8001");
    const int service = SaleTest::item("002", "剪发", 0, 50, "JF");
    auto window = showWindow();
    addItem(*window, service);
    enterCard(*window, "8001");
    QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("350.00"));

    OtherDesk other;
    other.Move(card, Money::fromInt(100));
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    m_messenger->clear();
    QTest::keyClick(window.get(), Qt::Key_F10);
    QCOMPARE(m_messenger->messages, QStringList("卡余额已变更，请核对后再结算"));
    QCOMPARE(memberField(*window, "卡余额"), QString("500.00"));
    QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("450.00"));
    QTest::keyClick(window.get(), Qt::Key_F10);
    QCOMPARE(m_messenger->messages.size(), 1);

    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    m_messenger->clear();
    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(m_messenger->messages, QStringList());
    const int bill = scalar("select intID from Sale_Bill where intIsAccount = 1").toInt();
    QVERIFY(bill > 0);
    QCOMPARE(
        scalar("select decMoneyCardSurplus from Sale_BillPayDetails where intBillID = ?", {bill}).toString(),
        QString("450"));
}

void tst_frmSaleBillCashier::cardLeftShortOnAnotherDeskStopsBeforeThePassword_data()
{
    QTest::addColumn<int>("firstKey");
    QTest::addColumn<QString>("shot");
    QTest::newRow("结算") << int(Qt::Key_F6) << "card-short-note-1024x768.png";
    QTest::newRow("输入结算金额") << int(Qt::Key_F10) << "";
}

// Another workstation spends the card down to 40 while this one holds a
// bill of 60 on it, with the card password asked on payment. The first
// press shows the card as it is now and names what is missing; every 结算
// and every 输入结算金额 after it says the same, also once the bill already
// shows what the card holds; no password is asked and nothing is written.
// Once the card covers the bill again the password is asked and it settles.
// The keys go to the window as the cashier's keyboard sends them: to the
// widget in focus, through the window's shortcuts.
void tst_frmSaleBillCashier::cardLeftShortOnAnotherDeskStopsBeforeThePassword()
{
    QFETCH(int, firstKey);
    QFETCH(QString, shot);
    DM_Member->SetNeedCardPasswordOnPayment(true);
    const int card = moneyCard(100, "8001");
    exec("update Member_CardInfo set vhrPassWord = ? where intID = ?",
         {TDM_Member::CardSecretStoredForm("123456"), card});
    const int service = SaleTest::item("002", "烫发", 0, 60, "TF");
    auto window = showWindow();
    window->resize(1024, 768);
    QTRY_COMPARE(window->size(), QSize(1024, 768));
    addItem(*window, service);
    enterCard(*window, "8001");
    QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("40.00"));
    PasswordPrompts prompts("123456");

    OtherDesk other;
    other.Move(card, Money::fromInt(-60));
    const QString stored = OtherDesk::StoredForCard;
    const QStringList before = TestSql::rows(stored, {card});
    const auto press = [&](int key) {
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        m_messenger->clear();
        QTest::keyClick(window->windowHandle(), Qt::Key(key));
    };

    press(firstKey);
    const QString note = "卡余额已变更：卡上余额40.00，本单需付60.00，余额不足20.00";
    QCOMPARE(m_messenger->messages, QStringList(note));
    QCOMPARE(memberField(*window, "卡余额"), QString("40.00"));
    QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("-20.00"));
    const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
    if (!shots.isEmpty() && !shot.isEmpty()) {
        QDir().mkpath(shots);
        SaleTest::SaveWithNote(*window, note, QDir(shots).filePath(shot));
    }
    const QString shortNote = "不能结算，卡上余额40.00，本单需付60.00，余额不足20.00";
    const QString bills = "select * from Sale_Bill";
    for (int again = 0; again < 2; ++again) {
        // 输入结算金额 writes nothing; 结算 saves the bill before it reads
        // the card.
        const QStringList billsBefore = TestSql::rows(bills);
        press(Qt::Key_F10);
        QCOMPARE(m_messenger->messages, QStringList(shortNote));
        QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("-20.00"));
        QCOMPARE(TestSql::rows(bills), billsBefore);
        press(Qt::Key_F6);
        QCOMPARE(m_messenger->messages, QStringList(shortNote));
        QCOMPARE(shownBeside(window->PayFrame(), "结后余额"), QString("-20.00"));
    }
    QCOMPARE(prompts.asked(), 0);
    QCOMPARE(TestSql::rows(stored, {card}), before);
    QCOMPARE(dm_DAO->GetCardStoredValue(card), Money::fromInt(40));
    QVERIFY(window->Bill()->IsEditable());
    QVERIFY(!window->Bill()->IsSettled());

    // The other desk tops the card up to the bill: the plain note, then the
    // password and the settle.
    other.Move(card, Money::fromInt(20));
    press(Qt::Key_F6);
    QCOMPARE(m_messenger->messages, QStringList("卡余额已变更，请核对后再结算"));
    QCOMPARE(prompts.asked(), 0);
    press(Qt::Key_F6);
    QCOMPARE(m_messenger->messages, QStringList());
    QCOMPARE(prompts.asked(), 1);
    QCOMPARE(scalar("select count(*) from Sale_Bill where intIsAccount = 1").toInt(), 1);
    QCOMPARE(dm_DAO->GetCardStoredValue(card), Money());
}

void tst_frmSaleBillCashier::frontDeskFits1024x768()
{
    auto window = showWindow();
    // A 1024x768 screen less the window frame.
    window->resize(1024 - 8, 768 - 38);
    QTRY_COMPARE(window->size(), QSize(1024 - 8, 768 - 38));
    QVERIFY2(
        window->minimumSizeHint().width() <= 1016 && window->minimumSizeHint().height() <= 730,
        qPrintable(
            QString("%1x%2").arg(window->minimumSizeHint().width()).arg(window->minimumSizeHint().height())));
    const auto wholeOnScreen = [&](QWidget* w) {
        const QRect at(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        return w->isVisible() && QRect(QPoint(0, 0), window->size()).contains(at) &&
               w->visibleRegion().boundingRect().size() == w->size();
    };
    QVERIFY(wholeOnScreen(window->PayFrame()));
    QVERIFY(wholeOnScreen(window->BillListPane()));
    QVERIFY(wholeOnScreen(window->Field("decAccountReceivable")));
    // The bill list's days show whole in its narrow pane.
    for (const char* name : {"DBDTEh_FillDate_B", "DBDTEh_FillDate_E"}) {
        auto* date = window->BillListPane()->findChild<QDateEdit*>(QString::fromLatin1(name));
        QVERIFY2(date && wholeOnScreen(date), name);
        QVERIFY2(
            date->width() >= date->sizeHint().width(),
            qPrintable(QString("%1: %2 < %3").arg(name).arg(date->width()).arg(date->sizeHint().width())));
    }
    bool closeShown = false;
    for (QObject* o : window->Command("mnuExitClick")->associatedObjects())
        if (auto* button = qobject_cast<QWidget*>(o); button && button->isVisible())
            closeShown = closeShown || wholeOnScreen(button);
    QVERIFY(closeShown);
    const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
    if (!shots.isEmpty())
        window->grab().save(QDir(shots).filePath("frontdesk-1024x768.png"));
}

// A card number of 19 digits shows whole in 会员卡号 of the window on a
// 1024x768 screen, and the rest of the bill's head stays in view.
void tst_frmSaleBillCashier::longCardNumberShownWhole()
{
    const QString number = QStringLiteral("6222020512345678901");
    moneyCard(500, number);
    auto window = showWindow();
    const QRect screen = window->screen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1024, 768));
    // The screen less the window frame.
    const QRect placed = screen.adjusted(4, 30, -4, -8);
    window->setGeometry(placed);
    QTRY_COMPARE(window->geometry(), placed);
    QVERIFY(screen.contains(window->frameGeometry()));
    enterCard(*window, number);
    auto* field = qobject_cast<QLineEdit*>(window->Field("vhrBuyerCardCode"));
    QVERIFY(field);
    QTRY_COMPARE(field->text(), number);

    // The text goes inside the frame, the line edit's margin of 2 pixels on
    // each side and the text margins.
    QStyleOptionFrame frame;
    frame.initFrom(field);
    const QRect inside = field->style()->subElementRect(QStyle::SE_LineEditContents, &frame, field);
    const QMargins margins = field->textMargins();
    const int room =
        std::min(inside.width(), field->contentsRect().width()) - 2 * 2 - margins.left() - margins.right();
    const int needed = field->fontMetrics().horizontalAdvance(number);
    // A text as wide as the room would scroll by a pixel for the cursor after it.
    QVERIFY2(needed < room, qPrintable(QString("%1 >= %2").arg(needed).arg(room)));
    for (QWidget* w : window->findChild<QWidget*>("Panel_BillHead")->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window.get()))
            continue;
        const QRect at(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        QVERIFY2(QRect(QPoint(0, 0), window->size()).contains(at), qPrintable(w->objectName()));
        QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->objectName()));
    }
    const QString shots = qEnvironmentVariable("KORVANE_SHOTS");
    if (!shots.isEmpty())
        window->grab().save(QDir(shots).filePath("frontdesk-card-number-19-digits.png"));
}

void tst_frmSaleBillCashier::badFiguresRefused_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString tooLong(10000, QChar('5'));
    QTest::newRow("优惠金额 letters") << "decPreferentialMoney"
                                      << "abc"
                                      << "“优惠金额”必须是有效的数字.";
    QTest::newRow("优惠金额 1e17") << "decPreferentialMoney"
                                   << "99999999999999999"
                                   << "“优惠金额”不能大于99999999.99.";
    // The field keeps 20 characters of a longer text.
    QTest::newRow("优惠金额 10000 chars")
        << "decPreferentialMoney" << tooLong << "“优惠金额”不能大于99999999.99.";
    QTest::newRow("提成系数 letters") << "decGainMoneyRote"
                                      << "x"
                                      << "“提成系数”必须是有效的数字.";
    QTest::newRow("提成系数 -5") << "decGainMoneyRote"
                                 << "-5"
                                 << "“提成系数”不能小于0.01.";
    QTest::newRow("提成系数 1e17") << "decGainMoneyRote"
                                   << "99999999999999999"
                                   << "“提成系数”不能大于1.";
}

void tst_frmSaleBillCashier::badFiguresRefused()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    auto window = showWindow();
    addItem(*window, m_item);
    const QVariant before = window->Bill()->Value(column);
    auto* field = qobject_cast<QLineEdit*>(window->Field(column));
    QVERIFY(field);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->setText(typed);
    field->setModified(true);
    emit field->editingFinished();
    QCOMPARE(m_messenger->messages, QStringList(message));
    QCOMPARE(window->Bill()->Value(column), before);
    QCOMPARE(window->Bill()->MoneyValue("decAccountReceivable"), Money::fromInt(100));
}

namespace {

// A kind-2 visual-card printer on a simulated printer holding a blank card,
// wired into the sale bill as the start-up wires the device.
struct VisualCardRig
{
    VisualCardRig()
    {
        printer.InsertCard({});
        module.RcpLibrary = std::make_shared<TSimRcpVisualCardLibrary>(printer, nullptr);
        module.FacePrinter = std::make_shared<TSimVisualCardFacePrinter>(printer);
        module.SetDeviceKind(2);
        module.Initialize();
        RegisterSaleBillCommands();
        SaleBillCommandHooks().PrintVisualCard = [this](int billId) { return module.PrintSaleBill(billId); };
    }
    QString surface() { return printer.Card() ? printer.Card()->Surface : QStringLiteral("<no card>"); }

    TSimVisualCardPrinter printer;
    TDM_VisualCard module;
};

} // namespace

void tst_frmSaleBillCashier::visualCardAfterSettling_data()
{
    QTest::addColumn<bool>("device");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("printed");
    QTest::newRow("asked, yes") << true << 0 << int(IMessenger::Yes) << true << true;
    QTest::newRow("asked, no") << true << 0 << int(IMessenger::No) << true << false;
    QTest::newRow("printed without asking") << true << 1 << int(IMessenger::No) << false << true;
    QTest::newRow("never printed") << true << 2 << int(IMessenger::Yes) << false << false;
    QTest::newRow("no device: not offered") << false << 0 << int(IMessenger::Yes) << false << false;
}

void tst_frmSaleBillCashier::visualCardAfterSettling()
{
    QFETCH(bool, device);
    QFETCH(int, mode);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, printed);
    std::unique_ptr<VisualCardRig> visual;
    if (device)
        visual = std::make_unique<VisualCardRig>();
    DM_Sale->SetAfterAccountPrint(2); // no receipt
    DM_Sale->SetAfterAccount_VisualCardPrintMode(mode);
    moneyCard(500);
    auto window = showWindow();
    QAction* command = window->findChild<QAction*>("mnuPrintVisualCardClick");
    QVERIFY(command);
    QCOMPARE(command->isVisible(), device);
    // Two bills while the window stays open: the offer comes after each.
    for (int bill = 1; bill <= 2; ++bill) {
        if (bill == 2) {
            QTest::keyClick(window.get(), Qt::Key_F2);
            QTRY_COMPARE(window->Bill()->GetEditState(), int(ISaleBillWindow::New));
        }
        addItem(*window, m_item);
        enterCard(*window, "A001");
        m_messenger->clear();
        m_messenger->scriptAnswers({IMessenger::Button(answer)});
        QTest::keyClick(window.get(), Qt::Key_F6);
        QCOMPARE(scalar("select count(*) from Sale_Bill where intIsAccount = 1").toInt(), bill);
        QCOMPARE(m_messenger->questions, asked ? QStringList("结算成功！是否打印可视卡？") : QStringList());
        if (asked)
            QCOMPARE(m_messenger->questionTitles.last(), QString("打印可视卡"));
        QCOMPARE(m_messenger->messages, QStringList());
        if (!device)
            continue;
        const QString code = scalar("select vhrBillCode from Sale_Bill where intIsAccount = 1 "
                                    "order by intID desc limit 1")
                                 .toString();
        const QString surface = visual->surface();
        QCOMPARE(visual->printer.FacePrints(), printed ? bill : 0);
        if (printed) {
            QVERIFY2(surface.startsWith("会员卡号:A001 | "), qPrintable(surface));
            QVERIFY2(surface.contains(" | 本次消费:100.00 | "), qPrintable(surface));
            QVERIFY2(surface.contains(QString(" | 存款支付:100.00 | ")), qPrintable(surface));
            QVERIFY2(surface.contains(QString(" | 可用余额:%1 | ").arg(bill == 1 ? "400.00" : "300.00")),
                     qPrintable(surface));
            QVERIFY(!code.isEmpty());
        } else {
            QCOMPARE(surface, QString());
        }
    }
}

void tst_frmSaleBillCashier::visualCardPrintCommand()
{
    VisualCardRig visual;
    DM_Sale->SetAfterAccountPrint(2);
    DM_Sale->SetAfterAccount_VisualCardPrintMode(2);
    moneyCard(500);
    auto window = showWindow();
    QAction* command = window->findChild<QAction*>("mnuPrintVisualCardClick");
    QVERIFY(command && command->isVisible() && command->isEnabled());
    // A new bill has nothing stored to print.
    command->trigger();
    QCOMPARE(visual.printer.FacePrints(), 0);
    addItem(*window, m_item);
    enterCard(*window, "A001");
    QTest::keyClick(window.get(), Qt::Key_F6);
    QCOMPARE(visual.printer.FacePrints(), 0);
    // The cashier prints it later from the toolbar: the printer takes it.
    command->trigger();
    QCOMPARE(visual.printer.FacePrints(), 1);
    QVERIFY2(visual.surface().startsWith("会员卡号:A001 | "), qPrintable(visual.surface()));
    // Without a card in the printer the cashier is told.
    visual.printer.RemoveCard();
    command->trigger();
    QCOMPARE(m_messenger->messages, QStringList("操作失败"));
    const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!shots.isEmpty())
        window->grab().save(QDir(shots).filePath("sale_bill_visual_card_command.png"));
}

KORVANE_TEST_MAIN(tst_frmSaleBillCashier)
KORVANE_TEST_SCREEN(tst_frmSaleBillCashier, 1024, 768)

} // namespace tst_frmSaleBillCashier_unit
#include "tst_frmSaleBillCashier.moc"
