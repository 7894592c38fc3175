// Settling a bill without widgets: the whole chain over a real database,
// member module, account manager and ledger, with the window's hooks
// recorded and the password prompts scripted.
#include "core/DMSys.h"
#include "core/PasswordHash.h"
#include "core/SharedCodes.h"
#include "core/SmsService.h"
#include "core/SqliteFileShim.h"
#include "core/TransactionGuard.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/StatementTrace.h"
#include "core/testsupport/TestSql.h"
#include "devices/dm_BankPosMachine.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillController.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/HeadlessDesk.h"
#include "sales/tests/PaymentRig.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>
#include <atomic>
#include <sqlite3.h>

namespace tst_SaleBillSettle_unit {

using AccountTest::M;
using AccountTest::scalar;
using TestSql::exec;

namespace {

// The SMS service as a recording fake.
class RecordingSms final : public ISmsService
{
public:
    // What GetAccountState() reports. start() puts it back to Normal by replacing the whole
    // object, so a test that needs another state sets it after init(), as afterSaleSms() does.
    int state = Normal;
    QStringList sent; // "number:text"
    bool IsLoggedIn() const override { return true; }
    void RefreshAccountStatus() override {}
    int GetAccountState() const override { return state; }
    // Pretends full delivery: two numbers leave two "number:text" entries in sent, and both
    // sendCount and points come back as 2. A test can therefore compare the final text, with the
    // shop name and amounts already filled in.
    void SendSMSToList(const QString&, QStringList& numbers, const QString& content, int& sendCount,
                       int& points) override
    {
        for (const QString& n : numbers)
            sent << n + ':' + content;
        sendCount = int(numbers.size());
        points = sendCount;
    }
};

// Gives the step marks the settle wrote to the log, in file order, with whatever precedes the mark
// cut off. A file that can't be opened gives an empty list, the same as a log without settle
// lines, so callers compare against the full list of steps they expect.
QStringList settleLog(const QString& file)
{
    QFile log(file);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // The offset 5 is the length of the searched text, four characters and the equals sign: a line
    // ending in "收银结算=12" yields "12". Searched text and offset have to be changed together.
    for (const QString& l : QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts))
        if (l.contains("收银结算="))
            lines << l.mid(l.indexOf("收银结算=") + 5);
    return lines;
}

// SQLite's default file layer while it lives: every file opened through it
// counts its syncs (the log's and the database's alike).
class SyncCountingLayer
{
public:
    // Fills the method table, then puts itself in as SQLite's default file layer. Connections
    // opened before this point keep the layer they were opened with, so a test has to reopen the
    // program's connection to have its syncs counted.
    SyncCountingLayer()
    {
        // The pass-through table comes first and xSync is replaced afterwards; in the other order
        // the fill would overwrite the counting function.
        SqliteFileShim::FillPassThrough(s_methods);
        // SQLite takes a plain function pointer here, so the lambda can't capture anything and the
        // counter has to be static. It counts the call before passing it on, whether or not the
        // real sync then succeeds.
        s_methods.xSync = [](sqlite3_file* f, int flags) {
            ++s_syncs;
            return SqliteFileShim::RealOf(f)->pMethods->xSync(SqliteFileShim::RealOf(f), flags);
        };
        // True only if the layer could be filled and registered. The && keeps a layer that failed
        // to fill from being registered, and the final 1 makes this one the default for
        // connections that name no other.
        m_ok = SqliteFileShim::FillLayer(
                   m_vfs, "korvane_sync_count", int(sizeof(SqliteFileShim::File)),
                   [](sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out) {
                       return SqliteFileShim::OpenBehind(name, f, int(sizeof(SqliteFileShim::File)), flags,
                                                         out, &s_methods);
                   }) &&
               sqlite3_vfs_register(&m_vfs, 1) == SQLITE_OK;
    }
    ~SyncCountingLayer()
    {
        // Unregisters only what was registered. Files still open keep working through the static
        // tables; the layer merely stops being offered to new connections.
        if (m_ok)
            sqlite3_vfs_unregister(&m_vfs);
    }
    bool ok() const { return m_ok; }
    // A running total for the whole program, not set back between data rows. Callers note the
    // value before the step under test and compare the difference.
    static int syncs() { return s_syncs; }

private:
    // Static: a connection opened through the layer keeps using it after
    // it is no longer the default.
    static inline sqlite3_vfs m_vfs{};
    // Tells the destructor whether there is a registration to undo, and the test, through ok(),
    // whether counting works at all.
    bool m_ok = false;
    static inline sqlite3_io_methods s_methods{};
    static inline std::atomic<int> s_syncs{0};
};

// One value read through a connection of its own on the same file.
QVariant scalarOnFreshConnection(const QString& sql, const QVariantList& args)
{
    // Qt keeps connections by name, and adding a name already in use replaces the earlier
    // connection. The random part keeps repeated calls, and the program's own connection, apart.
    const QString name = QStringLiteral("fresh_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariant value;
    {
        // The inner block makes the query and the connection object go out of scope before
        // removeDatabase(), which Qt requires: a connection removed while objects still use it
        // leaves them broken and prints a warning.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Same file as the program but a separate connection, so it sees committed data only. A
        // bill still sitting in an open transaction of the program would not be found.
        db.setDatabaseName(DMSys->Connection().databaseName());
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant& a : args)
                q.addBindValue(a);
            if (q.exec() && q.next())
                value = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Stays an invalid QVariant if the file can't be opened, the statement fails or no row is
    // found.
    return value;
}

// Opens the card again by its id before reading, so the figure comes from the database and not
// from what the desk shows. The card must exist, since record 0 is read without a check, and
// DM_Member's card-by-id data is left on this card afterwards.
Money balanceOf(int card)
{
    DM_Member->OpenCardById(card);
    return Money::fromVariant(DM_Member->MemberCardByID()->record(0).value("Balance"));
}

} // namespace

// QtTest runs init() and cleanup() around each data row, so rows share no bills or cards. A test
// prepares its card and settings, calls open() for a desk, newBill() for the bill, sets
// m_typedPassword where a prompt is expected, and then settles. What the desk would have done to
// the window ends up in m_calls, and what it asked for in m_prompts, both in order.
class tst_SaleBillSettle : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void moneyCardSettlesOnceEndToEnd();
    void swipeReadsTheCardOnce_data();
    void swipeReadsTheCardOnce();
    void cardTypeCategoryDiscountPricesTheLine();
    void backOutGivesTheCardItsMoneyBack();
    void refusedSettleLeavesTheBillUnsettled_data();
    void refusedSettleLeavesTheBillUnsettled();
    void zeroReceivableNeedsNoPayment();
    void failureInsideTheUnitTakesEverythingBack_data();
    void failureInsideTheUnitTakesEverythingBack();
    void terminalSaleVoidedWhenTheUnitFails_data();
    void terminalSaleVoidedWhenTheUnitFails();
    void bankCardBackOut_data();
    void bankCardBackOut();
    void administratorPasswordForChangedMoney_data();
    void administratorPasswordForChangedMoney();
    void cardPasswordRules_data();
    void cardPasswordRules();
    void afterSettleSettings_data();
    void afterSettleSettings();
    void afterSaleSms_data();
    void afterSaleSms();
    void formatText_data();
    void formatText();
    void saveAndSettleSyncOnce_data();
    void saveAndSettleSyncOnce();

private:
    // What init() sets up, on a new program folder.
    void start();
    // A new-mode bill in the window's place; the payment is fed as the
    // window feeds it.
    void open();
    // A new bill with one line of the item; buyer type 3 with the card when
    // card > 0.
    // A new bill with one item; with a card, its buyer (and the card's own
    // discount when one is given, as a swipe sets it).
    void newBill(int itemId, int card = 0, double cardDiscount = 0);
    // The default password is the one most tests put into m_typedPassword; a card made with
    // another one needs the matching text typed.
    int moneyCard(double balance, const QString& password = "123456");
    bool settle() { return m_settle->Settle(); }
    // Returns "settled|cashier|time" in one string, for instance "0|-|-" before and
    // "1|收银员|2025-03-05 10:00:00" after a settle. The coalesce calls are needed because joining
    // with || gives null as soon as one part is null. Tests that care only for the mark compare
    // the first two characters.
    QString billState(int billId) const
    {
        return scalar("select coalesce(intIsAccount, 0) || '|' || coalesce(vhrAccountMan, '-') || '|' ||"
                      " coalesce(dtmAccountTime, '-') from Sale_Bill where intID = ?",
                      {billId})
            .toString();
    }

    std::unique_ptr<PaymentRig> m_rig;
    std::unique_ptr<ScriptedMessenger> m_messenger;
    std::unique_ptr<SaleTest::HeadlessDesk> m_desk;
    // This pointer and the three after it point into m_desk. They are valid from open() until
    // cleanup(), and a second open() sets them anew.
    TSvrItemEntryModel* m_items = nullptr;
    TSaleBillController* m_bill = nullptr;
    TBillMultiPay* m_pay = nullptr;
    TSaleBillSettle* m_settle = nullptr;
    // DMSys holds a pointer to this member, which is why start() resets it by assignment: the
    // address stays the same while the contents begin afresh.
    RecordingSms m_sms;
    // Window signals and turnover requests in the order they came. Preparing a bill may already
    // add entries, so tests clear the list just before the step they look at.
    QStringList m_calls;
    // One "mode|id|caption|purview" entry for a prompt, written before the password is checked, so
    // cancelled and wrong entries are recorded too.
    QStringList m_prompts;
    QString m_typedPassword; // what the prompt types (empty: Cancel)
    TSaleBillCashierFunction m_cashier{[this](int mode, int, TSaleBillSettle::TChecker checker, int defaultId,
                                              const QString& caption, const QString& purview) {
        // Caption and purview go in with one arg() call, so a percent sign with a digit inside the
        // caption would not be taken for the next placeholder.
        m_prompts << QStringLiteral("%1|%2|%3|%4").arg(mode).arg(defaultId).arg(caption, purview);
        // With no typed text the checker isn't called at all, which is how Cancel looks to the
        // settle. Otherwise the checker passed in decides, so the real password comparison is
        // exercised.
        return !m_typedPassword.isEmpty() && checker(defaultId, m_typedPassword);
    }};
    // Id of the service priced 88 that start() creates again for each test; many expected figures
    // below, such as 200 - 88 = 112, rest on that price.
    int m_item88 = 0;
};

// Kept apart from start() so that saveAndSettleSyncOnce() can tear the set-up down and build it
// again halfway through a test.
void tst_SaleBillSettle::init()
{
    start();
}

void tst_SaleBillSettle::start()
{
    // The rig has to stand before anything else here, since the config file is written into its
    // folder and the modules below load their settings from its database.
    m_rig = std::make_unique<PaymentRig>();
    m_messenger = std::make_unique<ScriptedMessenger>();
    // Switches the log on; without it settleLog() would find no steps to compare.
    m_rig->home->writeConfig("[Log]\nIsLog=1\n");
    DMSys->SetSmsService(&m_sms);
    DM_Member->LoadSettings();
    // A plain global that this fixture owns; cleanup() deletes it and sets it back to null.
    DM_Sale = new TDM_Sale;
    DM_Sale->LoadSettings();
    m_item88 = SaleTest::item("001", "烫发", 0, 88, "TF");
    m_calls.clear();
    m_prompts.clear();
    m_typedPassword.clear();
    m_sms = RecordingSms();
    // Records the request for a new turnover calculation, with its delay, in m_calls: bill 1 with
    // a delay of 1000 becomes "recalc 1 1000". The function holds this fixture's pointer and goes
    // away with DM_Sale.
    DM_Sale->RecalcBillTurnover = [this](int billId, int delay) {
        m_calls << QStringLiteral("recalc %1 %2").arg(billId).arg(delay);
    };
}

void tst_SaleBillSettle::cleanup()
{
    // This hook is shared by the whole program and outlives a test. A check that fails in the
    // middle of a back-out leaves the test function at once, so the hook is cleared here again.
    TSaleBillCommands::ReversePayments() = nullptr;
    m_settle = nullptr;
    m_pay = nullptr;
    m_bill = nullptr;
    m_items = nullptr;
    // The desk goes before DM_Sale and the rig, because the bill, its payment and its settlement
    // were built on top of them. The raw pointers into it are cleared first.
    m_desk.reset();
    delete DM_Sale;
    DM_Sale = nullptr;
    // Takes the fake out while the rig still stands, so nothing run during the rest of the
    // tear-down can reach it.
    DMSys->SetSmsService(nullptr);
    m_messenger.reset();
    m_rig.reset();
}

void tst_SaleBillSettle::open()
{
    m_desk = std::make_unique<SaleTest::HeadlessDesk>();
    m_bill = m_desk->bill.get();
    m_items = m_desk->items.get();
    m_pay = &m_bill->Payment();
    m_settle = &m_bill->Settlement();
    // The four window signals are turned into words in m_calls. As they share the list with the
    // turnover hook, a test can check the order across both kinds.
    connect(m_settle, &TSaleBillSettle::FocusPayment, this, [this] { m_calls << "focus payment"; });
    connect(m_settle, &TSaleBillSettle::FocusNewBill, this, [this] { m_calls << "focus new bill"; });
    connect(m_settle, &TSaleBillSettle::OpenCashDrawer, this, [this] { m_calls << "drawer"; });
    connect(m_settle, &TSaleBillSettle::PrintReceipt, this, [this] { m_calls << "receipt"; });
    m_bill->SetCashier(&m_cashier);
}

int tst_SaleBillSettle::moneyCard(double balance, const QString& password)
{
    const int card = PaymentRig::NewCard(1, "A001", 10);
    // The column holds the stored form of the password, not the typed text, so it has to be
    // converted the way the member module does it; plain text here would not match what the
    // checker compares.
    exec("update Member_CardInfo set vhrPassWord = ? where intID = ?",
         {TDM_Member::CardSecretStoredForm(password), card});
    // There is no condition, so this names every member in the file. A test that needs two
    // different names has to set them after this call.
    exec("update Member_Info set vhrName = '张三'");
    // A balance of 0 books no deposit at all, leaving a card without account entries. Deposits go
    // through dm_DAO and not by SQL, so that balance and ledger agree.
    if (balance > 0)
        dm_DAO->DepositToCardMoney(card, "K0", Money::fromDouble(balance), Money::fromDouble(balance));
    return card;
}

// The order matters: card and discount first, then the line, so that the line can be priced for
// that buyer, and the payment last, so that it covers the posted line. The function returns void
// because QVERIFY leaves it without a value.
void tst_SaleBillSettle::newBill(int itemId, int card, double cardDiscount)
{
    QVERIFY(m_bill->NewBill());
    if (card > 0) {
        m_desk->TakeCard(card);
        // Zero leaves the discount as taking the card has set it; a value such as 0.9 replaces it
        // before the item is added.
        if (cardDiscount > 0)
            m_bill->cardDiscount = cardDiscount;
    }
    m_items->AddItem(itemId);
    m_items->Post();
    // Builds the payment from the bill as it stands now. Tests that add lines or change the price
    // afterwards have to call it again, or the payment would still be for the old amount.
    m_bill->ResetPayment();
}

// ---------------------------------------------------------------- the chain

void tst_SaleBillSettle::moneyCardSettlesOnceEndToEnd()
{
    // Starts with 200 on the card, pays 88 and is expected to end at 112, with one payment line
    // and 8.8 points.
    const int card = moneyCard(200);
    open();
    newBill(m_item88, card);
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable"), M("88"));
    // With a money card as buyer the payment proposes mode 2, the member card, without the cashier
    // picking it; the stored payment line below carries the same mode.
    QCOMPARE(m_pay->SelectedPayMode(), 2);
    m_typedPassword = "123456";

    QVERIFY(settle());
    const int billId = m_bill->BillId();
    QCOMPARE(m_messenger->messages, QStringList());
    // The card holder's password was asked for the card.
    QCOMPARE(m_prompts, QStringList(QStringLiteral("3|%1|会员卡密码|").arg(card)));
    QCOMPARE(SaleFixture::rows(QString("select intPayMode, decPayMoney, intCardID, decAddCent from"
                                       " Sale_BillPayDetails where intBillID = %1")
                                   .arg(billId)),
             QStringList(QString("2|88|%1|8.8").arg(card)));
    QCOMPARE(balanceOf(card), M("112"));
    QCOMPARE(billState(billId), QString("1|收银员|2025-03-05 10:00:00"));
    // The bill on screen shows it settled and locked, with the stored payment.
    QVERIFY(m_bill->IsSettled());
    QVERIFY(!m_bill->IsEditable());
    QCOMPARE(m_bill->GetEditState(), int(ISaleBillWindow::Browse));
    QVERIFY(m_pay->IsReadOnly());
    // Compares the whole list, so an additional signal or a different order fails too: the
    // turnover request comes first, then the focus on the new bill button.
    QCOMPARE(m_calls, QStringList({"recalc " + QString::number(billId) + " 1000", "focus new bill"}));
    // One mark for each step of a complete settle plus the closing one. A step added to or taken
    // out of the settle changes this list, and the shorter one below.
    QCOMPARE(settleLog(m_rig->home->filePath("Log.txt")),
             QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "结束"}));

    // Settling it again changes nothing.
    QFile::remove(m_rig->home->filePath("Log.txt"));
    m_calls.clear();
    // The second press stops after step 2, still writes its closing mark, and must leave money,
    // payment lines and turnover alone. The log was removed before it so that the first run's
    // marks don't mix in.
    QVERIFY(!settle());
    QCOMPARE(m_messenger->messages, QStringList("此单据已经结算！"));
    QCOMPARE(settleLog(m_rig->home->filePath("Log.txt")), QStringList({"1", "2", "结束"}));
    QCOMPARE(balanceOf(card), M("112"));
    // Counts the whole table, not just this bill, so a payment line written for another bill would
    // show as well.
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails").toInt(), 1);
    QVERIFY(!m_calls.contains("recalc " + QString::number(billId) + " 1000"));
}

// The member card query with its balance sub-queries (the swipe's and the
// one by id).
const char* const kCardQuerySaleBillSettle = "end as Balance";

// A swipe reads the card once: the buyer fields, the payment's card line and
// the card providers all take that row. The settle then reads the card once
// more, as it is at that moment.
void tst_SaleBillSettle::swipeReadsTheCardOnce_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<int>("payMode");
    QTest::newRow("money card") << 1 << toInt(PayMode::MemberCard);
    QTest::newRow("old time card") << 2 << toInt(PayMode::TimesCard);
}

void tst_SaleBillSettle::swipeReadsTheCardOnce()
{
    QFETCH(int, saleType);
    QFETCH(int, payMode);
    // The time card gets 5 times and the same ratio of 10 as the money card, which lets both rows
    // share the check on pointsRatio.
    const int card = saleType == 1 ? moneyCard(200) : PaymentRig::NewCard(2, "T001", 10, 0, 5);
    // moneyCard() has set this password already; the time card from NewCard still needs it, since
    // the settle below types 123456 for both.
    exec("update Member_CardInfo set vhrPassWord = ? where intID = ?",
         {TDM_Member::CardSecretStoredForm("123456"), card});
    const QString cardNo = scalar("select vhrCardNO from Member_CardInfo where intID = ?", {card}).toString();
    open();
    // The bill is built by hand and not with newBill(), because the card must come last: the trace
    // has to begin after the item is posted and right before the card number is entered.
    QVERIFY(m_bill->NewBill());
    m_items->AddItem(m_item88);
    m_items->Post();

    // Listens on the program's connection from here on, so reads made while preparing the card and
    // the bill are not counted.
    TStatementTrace trace(DMSys->Connection());
    m_bill->Buyer().CardNumberEntered(cardNo);
    QCOMPARE(trace.Count(kCardQuerySaleBillSettle), 1);

    QCOMPARE(m_bill->GetCardID(), card);
    QCOMPARE(m_bill->Value("vhrBuyerCardCode").toString(), cardNo);
    QCOMPARE(m_bill->Value("vhrBuyerName").toString(), QString("张三"));
    QCOMPARE(m_pay->SelectedPayMode(), payMode);
    QCOMPARE(m_pay->Model().Line(0).vhrCardCode, cardNo);
    QCOMPARE(m_pay->Model().Line(0).vhrMemberName, QString("张三"));
    // The settlement's own copy of the card data must be filled by the same single read, otherwise
    // the settle would work with an empty or an earlier card.
    QCOMPARE(m_bill->Settlement().CardPayments().cardId, card);
    QCOMPARE(m_bill->Settlement().CardPayments().cardSaleType, saleType);
    QCOMPARE(m_bill->Settlement().CardPayments().pointsRatio, 10.0);
    if (saleType == 1)
        QCOMPARE(m_bill->Settlement().CardPayments().shownBalance, M("200"));

    // Starts the count again at zero, so the 1 expected below is the settle's own read and not the
    // swipe's.
    trace.Clear();
    m_typedPassword = "123456";
    QVERIFY2(settle(), qPrintable(m_messenger->messages.join('\n')));
    QCOMPARE(trace.Count(kCardQuerySaleBillSettle), 1);
}

void tst_SaleBillSettle::cardTypeCategoryDiscountPricesTheLine()
{
    // The card's own discount is 0.9; its type gives the care category 0.8.
    const int card = moneyCard(500);
    // The discount belongs to the card's type and not to the single card, so the type created
    // along with the card is looked up.
    const int type = scalar("select intCardTypeID from Member_CardInfo where intID = ?", {card}).toInt();
    const int care = SaleTest::baseData("护理", 3);
    const int wash = SaleTest::baseData("洗吹", 3);
    // Only the care category gets an entry. The wash category has none, so its line has to fall
    // back on the card's own 0.9.
    exec("insert into Member_CardTypeDiscountSet (intCardTypeID, intItemTypeID, decDiscount) values (?, ?, "
         "0.8)",
         {type, care});
    const int careItem = SaleTest::item("201", "面部护理", 0, 100, "HL", 0, 0, 0, care);
    const int washItem = SaleTest::item("202", "洗吹", 0, 50, "XC", 0, 0, 0, wash);
    open();
    // As the sale bill window wires its item frame.
    m_items->OnGetItemDiscount = [this](int itemId) { return m_bill->ItemDefaultDiscount(itemId); };
    // The discount hook is in place before this call, because the line takes its discount when the
    // item is added.
    newBill(careItem, card, 0.9);
    m_items->AddItem(washItem);
    m_items->Post();
    // newBill() built the payment for the first line only; without this the second line's 45 would
    // be missing from it.
    m_bill->ResetPayment();
    // 100 x 0.8 = 80 for the care item and 50 x 0.9 = 45 for the wash, 125 together. The card is
    // later expected at 500 - 125 = 375.
    QCOMPARE(m_bill->MoneyValue("decAccountReceivable"), M("125"));
    m_typedPassword = "123456";

    QVERIFY(settle());
    QCOMPARE(m_messenger->messages, QStringList());
    const int billId = m_bill->BillId();
    QCOMPARE(
        SaleFixture::rows(QString("select i.vhrName, e.decDiscount, e.decDiscountTotal from Sale_BillEntry e"
                                  " join ProductItem i on i.intID = e.intItemID where e.intBillID = %1"
                                  " order by i.vhrCode")
                              .arg(billId)),
        QStringList({"面部护理|0.8|80", "洗吹|0.9|45"}));
    QCOMPARE(SaleFixture::rows(
                 QString("select intPayMode, decPayMoney from Sale_BillPayDetails where intBillID = %1")
                     .arg(billId)),
             QStringList("2|125"));
    QCOMPARE(balanceOf(card), M("375"));
}

void tst_SaleBillSettle::backOutGivesTheCardItsMoneyBack()
{
    const int card = moneyCard(200);
    open();
    newBill(m_item88, card);
    m_typedPassword = "123456";
    QVERIFY(settle());
    const int billId = m_bill->BillId();
    QCOMPARE(balanceOf(card), M("112"));

    // The hook is set for the length of the one call. The result is kept in a variable so that the
    // hook can be cleared before a check may leave the function.
    TSaleBillCommands::ReversePayments() = &TSaleBillSettle::ReverseBillPayments;
    QString message;
    const bool ok = TSaleBillCommands::BackOutBill(billId, message);
    TSaleBillCommands::ReversePayments() = nullptr;
    QVERIFY2(ok, qPrintable(message));
    // The 88 taken by the settle is back on the 112. The payment lines are gone while the bill
    // itself stays in the table, marked as backed out.
    QCOMPARE(balanceOf(card), M("200"));
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails where intBillID = ?", {billId}).toInt(), 0);
    QCOMPARE(scalar("select intBackOut from Sale_Bill where intID = ?", {billId}).toInt(), 1);
}

void tst_SaleBillSettle::refusedSettleLeavesTheBillUnsettled_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Whether the bill is in the database after the refusal. It is in each of these rows: a
    // refused settle does not undo the save that came before it.
    QTest::addColumn<bool>("saved");
    QTest::newRow("part paid") << "part paid"
                               << "账单应收款未结清!" << true;
    QTest::newRow("time card used up") << "time card"
                                       << "会员卡的可用次数已用完,请充值!" << true;
    QTest::newRow("merged child") << "child"
                                  << "不能结算,当前单据已经被【000009】单据合单了" << true;
}

void tst_SaleBillSettle::refusedSettleLeavesTheBillUnsettled()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, saved);
    open();
    if (kind == "part paid") {
        const int item = SaleTest::item("002", "染发", 0, 50);
        newBill(item);
        // Pays 30 of 50, so 20 stay open. This is the one case that is expected to send the
        // cashier back to the payment.
        m_pay->Model().SetCashMoney(0, M("30"));
    } else if (kind == "time card") {
        // Paid with the card's last time, which another desk uses up
        // before this bill is settled.
        const int card = PaymentRig::NewCard(2, "T001", 0, 0, 1);
        newBill(m_item88, card);
        m_bill->SetValue("decReceiveMoney", 1);
        m_bill->ResetPayment();
        // Makes sure the payment was complete on the desk. The refusal can then come only from the
        // count changed in the database right after, which the desk has not seen.
        QVERIFY(m_pay->IsPayComplete());
        exec("update Member_CardInfo set intTime = 0 where intID = ?", {card});
    } else {
        newBill(m_item88);
        QCOMPARE(m_bill->Save(), TSaleBillController::BillSaved); // No to the settle question
        m_messenger->messages.clear();
        // The parent's code 000009 is what the expected message names, so the number here and the
        // one in the data row belong together.
        const int parent = SaleTest::bill("000009");
        exec("update Sale_Bill set intParentBillID = ? where intID = ?", {parent, m_bill->BillId()});
    }
    // Preparing the bill may have recorded signals already; the checks on focus and turnover below
    // are meant for the refused settle alone.
    m_calls.clear();

    QVERIFY(!settle());
    QCOMPARE(m_messenger->messages, QStringList(message));
    const int billId = m_bill->BillId();
    QCOMPARE(billId > 0, saved);
    // An unsettled bill reads "0|", a null mark included, because billState() turns null into 0.
    QCOMPARE(billState(billId).left(2), QString("0|"));
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails").toInt(), 0);
    QCOMPARE(m_calls.contains("focus payment"), kind == "part paid");
    QVERIFY(!m_calls.join(' ').contains("recalc"));
}

void tst_SaleBillSettle::zeroReceivableNeedsNoPayment()
{
    const int free = SaleTest::item("003", "咨询", 0, 0);
    open();
    newBill(free);
    m_pay->Model().SetPayMode(0, 1);
    QVERIFY(settle());
    QCOMPARE(m_messenger->messages, QStringList());
    QCOMPARE(billState(m_bill->BillId()).left(2), QString("1|"));
}

// ---------------------------------------------------------------- one unit

void tst_SaleBillSettle::failureInsideTheUnitTakesEverythingBack_data()
{
    // SQL for a trigger that makes one particular update fail. An empty one means that no trigger
    // is made and the stock-out hook raises the error instead.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("message");
    // The condition on the parent picks out the main bill; the next row uses the opposite one to
    // hit the merged bill. SQLite's raise(abort) undoes just the failing statement and leaves the
    // transaction open, so the earlier steps disappear only if the settle rolls its unit back.
    QTest::newRow("settle mark") << "create trigger no_mark before update of intIsAccount on Sale_Bill"
                                    " when new.intParentBillID is null begin select raise(abort, 'x'); end"
                                 << "结算失败,单据未能标记为已结!";
    QTest::newRow("merged child's mark")
        << "create trigger no_child before update of intIsAccount on Sale_Bill"
           " when new.intParentBillID is not null begin select raise(abort, 'x'); end"
        << "结算失败,合单的单据未能标记为已结!";
    QTest::newRow("stock-out bill") << QString() << "结算失败,出库未完成!";
}

void tst_SaleBillSettle::failureInsideTheUnitTakesEverythingBack()
{
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    // A table of the test's own that the hook writes to. A row left in it after the failed settle
    // would show that the stock-out was not part of the same unit.
    exec("create table StockOutFake (intBillID integer)");
    // Stands in for the stock-out: it writes its row first and may then raise, so even the failing
    // case has something to roll back.
    DM_Sale->PostSaleOutBill = [&trigger](int billId, const QString&) {
        exec("insert into StockOutFake values (?)", {billId});
        if (trigger.isEmpty())
            RaiseError(QStringLiteral("结算失败,出库未完成!"));
        return true;
    };
    if (!trigger.isEmpty())
        exec(trigger);
    const int card = moneyCard(200);
    open();
    newBill(m_item88, card);
    // Saved beforehand because the merged bill needs a parent id to refer to.
    QVERIFY(m_bill->Save() == TSaleBillController::BillSaved);
    const int child = SaleTest::bill("000099", m_bill->BillId());
    // Merged into it: the desk shows the bill again, as after 合单.
    m_bill->LoadBill(m_bill->BillId());
    m_messenger->messages.clear();
    m_typedPassword = "123456";
    m_calls.clear();
    // Each announcement of a bill: "bill|unit open|bill settled" as seen then.
    QStringList announced;
    // Reads the bill's state at the moment of the announcement. "1|0|1" means bill 1 was announced
    // with no transaction open and already settled. The connection ends when cleanup() deletes
    // DM_Sale.
    connect(DM_Sale, &TDM_Sale::BillChanged, this, [&](int id) {
        announced << QStringLiteral("%1|%2|%3")
                         .arg(id)
                         .arg(int(TransactionGuard::isOpen(DMSys->Connection())))
                         .arg(billState(id).left(1));
    });

    QVERIFY(!settle());
    QCOMPARE(m_messenger->messages, QStringList(message));
    // Only the bill's save (committed before the settle's unit) was announced.
    QCOMPARE(announced, QStringList(QStringLiteral("%1|0|0").arg(m_bill->BillId())));
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails").toInt(), 0);
    QCOMPARE(scalar("select count(*) from StockOutFake").toInt(), 0);
    // The card's payment is rolled back along with the rest: still 200, not 112.
    QCOMPARE(balanceOf(card), M("200"));
    QCOMPARE(billState(m_bill->BillId()).left(2), QString("0|"));
    QCOMPARE(billState(child).left(2), QString("0|"));
    QVERIFY(!m_bill->IsSettled());
    QCOMPARE(m_calls, QStringList());
    // Taken out for the retry, since in the stock-out row it would raise again; it also refers to
    // a local variable of this function.
    DM_Sale->PostSaleOutBill = nullptr;

    // With the fault gone the same bill settles, its child with it.
    exec("drop trigger if exists no_mark");
    // "if exists" because a row creates one of the two triggers or none.
    exec("drop trigger if exists no_child");
    m_messenger->messages.clear();
    announced.clear();
    QVERIFY(settle());
    QCOMPARE(billState(child).left(2), QString("1|"));
    // The settle's unit announces the bill and its merged bill once each,
    // after its commit.
    QCOMPARE(
        announced.filter(QRegularExpression("\\|1$")),
        QStringList({QStringLiteral("%1|0|1").arg(m_bill->BillId()), QStringLiteral("%1|0|1").arg(child)}));
    // The second field is the open transaction: nobody may be told of a bill while the unit could
    // still be rolled back.
    QVERIFY(announced.filter(QRegularExpression("^\\d+\\|1\\|")).isEmpty());
    QCOMPARE(balanceOf(card), M("112"));
}

// A bank-card sale is made on the terminal before the settle's unit opens;
// when the unit fails afterwards the terminal's sale is voided, and both
// terminal records stay although the unit rolled back. A refused sale opens
// no unit at all.
void tst_SaleBillSettle::terminalSaleVoidedWhenTheUnitFails_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("terminalRefuses");
    QTest::addColumn<QString>("message");
    QTest::newRow("settle mark") << "create trigger no_mark before update of intIsAccount on Sale_Bill"
                                    " when new.intParentBillID is null begin select raise(abort, 'x'); end"
                                 << false << "结算失败,单据未能标记为已结!";
    QTest::newRow("merged child's mark")
        << "create trigger no_child before update of intIsAccount on Sale_Bill"
           " when new.intParentBillID is not null begin select raise(abort, 'x'); end"
        << false << "结算失败,合单的单据未能标记为已结!";
    // The message stays empty because its wording is not compared here; the test checks only that
    // a single message was shown.
    QTest::newRow("terminal refuses") << QString() << true << QString();
}

void tst_SaleBillSettle::terminalSaleVoidedWhenTheUnitFails()
{
    QFETCH(QString, trigger);
    QFETCH(bool, terminalRefuses);
    QFETCH(QString, message);
    const int item100 = SaleTest::item("100", "染发", 0, 100, "RF");
    const int card = moneyCard(200);
    // The terminal has to be signed in before it takes a sale. That request is made before
    // requestsBefore is noted, so it doesn't count as one of the settle's.
    m_rig->SignInTerminal();
    const QString sale = Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::Sale);
    const QString voidSale = Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::SaleVoid);
    // Whether a transaction was open while the terminal was asked.
    QList<bool> unitOpenAtTerminal;
    // Used as a probe: it is called while the terminal is being asked, and notes whether a
    // transaction is open at that moment. Returning null means that no waiting window is shown.
    m_rig->pos->CreateWaitView = [&unitOpenAtTerminal]() -> std::unique_ptr<IBankPosWaitView> {
        unitOpenAtTerminal << TransactionGuard::isOpen(DMSys->Connection());
        return nullptr;
    };
    // Queued before the settle, so the refusal answers its first terminal request, the sale.
    if (terminalRefuses)
        m_rig->QueueRefusal();
    if (!trigger.isEmpty())
        exec(trigger);
    open();
    newBill(item100, card);
    QVERIFY(m_bill->Save() == TSaleBillController::BillSaved);
    const int bill = m_bill->BillId();
    const int child = SaleTest::bill("000099", bill);
    // Merged into it: the desk shows the bill again, as after 合单.
    m_bill->LoadBill(bill);
    // 60 by bank card, 40 in cash.
    TBillMultiPayModel& m = m_pay->Model();
    m_pay->PickPayMode(6);
    // The first line carries 60 by bank card. Giving the second one 40 completes the 100, so the
    // settle is not stopped for a part payment.
    m.SetCashMoney(0, M("60"));
    // AppendLine() returns the index of the new line, here 1, which the following calls use as
    // well.
    m.SetPayMode(m.AppendLine(), 1);
    m.SetCashMoney(1, M("40"));
    QCOMPARE(m.Line(1).PayMoney(), M("40"));
    const int requestsBefore = m_rig->TerminalRequests().size();
    const int billsBefore = scalar("select count(*) from Sale_Bill").toInt();
    m_messenger->messages.clear();
    m_typedPassword = "123456";
    m_calls.clear();

    QVERIFY(!settle());
    // The default of true makes the check fail if the terminal was not asked at all, so an empty
    // list can't pass for a closed transaction.
    QCOMPARE(unitOpenAtTerminal.value(0, true), false);
    // mid() drops the requests made during preparation. A failed unit leaves the sale followed by
    // its void; a refused sale leaves the sale request alone, as there is nothing to void.
    QCOMPARE(m_rig->TerminalRequests().mid(requestsBefore),
             terminalRefuses ? QStringList{sale} : QStringList({sale, voidSale}));
    // The terminal's own records: the sale and its void, kept although the
    // settle rolled back; nothing for a refused sale.
    QCOMPARE(TestSql::rows("select intTransType, decMoney from Dev_PosMachineOperateRecord order by intID"),
             terminalRefuses ? QStringList() : QStringList({"1|60", "2|60"}));
    if (terminalRefuses)
        QCOMPARE(m_messenger->messages.size(), 1);
    else
        QCOMPARE(m_messenger->messages, QStringList(message));
    QCOMPARE(scalar("select count(*) from Sale_BillPayDetails").toInt(), 0);
    QCOMPARE(scalar("select count(*) from Member_AccountDetail where intProperty = -1").toInt(), 0);
    QCOMPARE(scalar("select count(*) from Sale_Bill").toInt(), billsBefore);
    // The card is the buyer here but pays nothing, as the bill is split between bank card and
    // cash, so its 200 must not move.
    QCOMPARE(balanceOf(card), M("200"));
    QCOMPARE(billState(bill).left(2), QString("0|"));
    QCOMPARE(billState(child).left(2), QString("0|"));
    QVERIFY(!m_bill->IsSettled());
}

// A bill paid 100 by bank card and 50 from stored value is backed out: the
// terminal is asked for the void before the back-out's unit opens, never
// while a transaction is open. A refused void refuses the back-out with the
// terminal's reason and changes nothing; a unit that fails after the void
// tells the cashier, and the terminal's records stay. Backing the bill out
// again afterwards does not void a sale twice.
void tst_SaleBillSettle::bankCardBackOut_data()
{
    // The word "refuse" makes the terminal refuse the void; other text is run as SQL to create a
    // trigger; empty means no fault.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // empty: backed out
    QTest::addColumn<QStringList>("records");
    QTest::newRow("terminal voids") << QString() << QString() << QStringList({"1|100", "2|100"});
    QTest::newRow("terminal refuses")
        << "refuse"
        << "作废失败,Pos机撤销消费失败(银行卡消费100.00元)：余额不足" << QStringList({"1|100"});
    QTest::newRow("unit fails after the void")
        << "create trigger no_back_out before update of intBackOut on Sale_Bill"
           " begin select raise(abort, 'x'); end"
        << "单据作废失败！\n单据未作废,以下银行卡消费已在Pos机上撤销: 100.00元"
        << QStringList({"1|100", "2|100"});
}

void tst_SaleBillSettle::bankCardBackOut()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QStringList, records);
    const int item150 = SaleTest::item("150", "染烫", 0, 150, "RT");
    const int card = moneyCard(200);
    m_rig->SignInTerminal();
    const QString voidSale = Tdm_BankPosMachine::RequestCode(Tdm_BankPosMachine::SaleVoid);
    open();
    newBill(item150, card);
    TBillMultiPayModel& m = m_pay->Model();
    m_pay->PickPayMode(6);
    m.SetCashMoney(0, M("100"));
    // The appended line is given no amount. It takes over the open rest by itself, 150 - 100 = 50,
    // which the next check confirms.
    m.SetPayMode(m.AppendLine(), 2);
    QCOMPARE(m.Line(1).PayMoney(), M("50"));
    m_typedPassword = "123456";
    QVERIFY2(settle(), qPrintable(m_messenger->messages.join('\n')));
    const int billId = m_bill->BillId();
    QCOMPARE(balanceOf(card), M("150"));
    const Money pointsSettled = dm_DAO->GetCardPointsSurplus(card);
    // The check that the points return to zero would prove nothing if the settle had given none.
    QVERIFY(pointsSettled > Money());
    // The stored payment lines as text, with their links to the card entry and the terminal
    // record. A refused back-out has to leave them exactly like this.
    const QString linesSettled =
        TestSql::rows("select intPayMode, decPayMoney, intCardDetailID, intPosOperateID"
                      " from Sale_BillPayDetails order by intID")
            .join(';');

    // Whether a transaction was open while the terminal was asked.
    QList<bool> unitOpenAtTerminal;
    // Set after the settle, so the list holds only the requests of the back-out and not the sale
    // made before.
    m_rig->pos->CreateWaitView = [&unitOpenAtTerminal]() -> std::unique_ptr<IBankPosWaitView> {
        unitOpenAtTerminal << TransactionGuard::isOpen(DMSys->Connection());
        return nullptr;
    };
    if (fault == "refuse")
        m_rig->QueueRefusal();
    else if (!fault.isEmpty())
        exec(fault);
    const int requestsBefore = m_rig->TerminalRequests().size();
    TSaleBillCommands::ReversePayments() = &TSaleBillSettle::ReverseBillPayments;
    QString said;
    const bool backedOut = TSaleBillCommands::BackOutBill(billId, said);

    QCOMPARE(said, message);
    QCOMPARE(backedOut, message.isEmpty());
    // A single void request in each of the three rows: the 50 from the card needs no terminal, and
    // the fault in the unit does not lead to a second request.
    QCOMPARE(m_rig->TerminalRequests().mid(requestsBefore), QStringList{voidSale});
    QCOMPARE(unitOpenAtTerminal, QList<bool>{false});
    // The terminal's own records, kept whatever the unit did.
    QCOMPARE(TestSql::rows("select intTransType, decMoney from Dev_PosMachineOperateRecord order by intID"),
             records);
    // Checks the bill in one of its two states. Backed out: card at 200, no points, no payment
    // lines. Otherwise: card at 150 with points and lines just as the settle left them.
    const auto billIs = [&](bool voided) {
        QCOMPARE(scalar("select intBackOut from Sale_Bill where intID = ?", {billId}).toInt(), int(voided));
        QCOMPARE(balanceOf(card), voided ? M("200") : M("150"));
        QCOMPARE(dm_DAO->GetCardPointsSurplus(card), voided ? Money() : pointsSettled);
        QCOMPARE(TestSql::rows("select intPayMode, decPayMoney, intCardDetailID, intPosOperateID"
                               " from Sale_BillPayDetails order by intID")
                     .join(';'),
                 voided ? QString() : linesSettled);
    };
    billIs(backedOut);
    // A bill that is backed out has nothing left to try again; the second attempt below is for the
    // two failing rows.
    if (backedOut) {
        TSaleBillCommands::ReversePayments() = nullptr;
        return;
    }

    // With the fault gone the bill is backed out; a sale the terminal voided
    // already is not voided again.
    exec("drop trigger if exists no_back_out");
    // Both counts start again, so the checks below see the second attempt alone.
    unitOpenAtTerminal.clear();
    const int requestsAgain = m_rig->TerminalRequests().size();
    QVERIFY(TSaleBillCommands::BackOutBill(billId, said));
    TSaleBillCommands::ReversePayments() = nullptr;
    QCOMPARE(said, QString());
    // After a refusal the void is still to be made, so it is requested now. After a failed unit
    // the terminal has already voided the sale, and the second attempt must manage without asking
    // it.
    QCOMPARE(m_rig->TerminalRequests().mid(requestsAgain),
             fault == "refuse" ? QStringList{voidSale} : QStringList());
    QCOMPARE(unitOpenAtTerminal, fault == "refuse" ? QList<bool>{false} : QList<bool>());
    // Both paths end with the same two records, one sale and one void of 100.
    QCOMPARE(TestSql::rows("select intTransType, decMoney from Dev_PosMachineOperateRecord order by intID"),
             QStringList({"1|100", "2|100"}));
    billIs(true);
}

// ---------------------------------------------------------------- passwords

void tst_SaleBillSettle::administratorPasswordForChangedMoney_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("settled");
    QTest::newRow("cancel") << QString() << false;
    QTest::newRow("wrong") << "nein" << false;
    QTest::newRow("right") << "boss" << true;
}

void tst_SaleBillSettle::administratorPasswordForChangedMoney()
{
    QFETCH(QString, typed);
    QFETCH(bool, settled);
    // User 11 is the one the prompt is expected to offer, as "1|11|" in the recorded entry shows,
    // so the password is set for that id.
    exec("update BasicData_SysUser set vhrPassword = ? where intID = 11", {TPasswordHash::Make("boss")});
    DM_Sale->SetNeedVerifyAfterChangeARMoney(true);
    open();
    newBill(m_item88);
    m_bill->SetPreferentialMoney(M("5"));
    m_bill->ResetPayment();
    // 88 less the 5 given off is 83, paid in full, so the administrator's password is the one
    // thing that can still stop this settle.
    m_pay->Model().SetCashMoney(0, M("83"));
    m_typedPassword = typed;

    QCOMPARE(settle(), settled);
    // Asked once in each row; a wrong password does not bring up a second prompt. The bill is
    // saved either way, and only its mark differs.
    QCOMPARE(m_prompts, QStringList("1|11|管理员密码|验证前台收银时修改折扣或优惠金额"));
    QCOMPARE(billState(m_bill->BillId()).left(2), settled ? QString("1|") : QString("0|"));
}

void tst_SaleBillSettle::cardPasswordRules_data()
{
    QTest::addColumn<bool>("byFingerprint");
    QTest::addColumn<bool>("setting603");
    QTest::addColumn<bool>("asked");
    QTest::newRow("typed card") << false << false << true;
    QTest::newRow("fingerprint, 603 off") << true << false << false;
    QTest::newRow("fingerprint, 603 on") << true << true << true;
}

void tst_SaleBillSettle::cardPasswordRules()
{
    QFETCH(bool, byFingerprint);
    QFETCH(bool, setting603);
    QFETCH(bool, asked);
    // Enrolment is switched on and a driver reported as present for each row, so the rows differ
    // only in how the card was identified and in the setting.
    DMSys->SetEnrollEnabled(true);
    DMSys->HasEnrollDriver = [] { return true; };
    DM_Member->SetNeedCardPasswordOnPayment(true);
    DM_Member->SetNeedCardPasswordOnEnroll(setting603);
    const int card = moneyCard(200);
    open();
    newBill(m_item88, card);
    m_bill->fingerprintIdentified = byFingerprint;
    // The right password is ready in each row, so the settle succeeds with or without a prompt and
    // the number of prompts is what tells the rows apart.
    m_typedPassword = "123456";

    QVERIFY(settle());
    QCOMPARE(m_prompts.size(), asked ? 1 : 0);
    // The fingerprint waiver holds for one settle only.
    QVERIFY(!m_bill->fingerprintIdentified);
    DMSys->HasEnrollDriver = nullptr;
}

// ---------------------------------------------------------------- after the settle

void tst_SaleBillSettle::afterSettleSettings_data()
{
    // As the rows show, 0 asks before printing, 1 prints without asking and 2 does not print.
    QTest::addColumn<int>("print");
    QTest::addColumn<bool>("drawer");
    QTest::addColumn<bool>("reload");
    QTest::addColumn<bool>("newBill");
    QTest::addColumn<QList<IMessenger::Button>>("answers");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("questions");
    const QStringList ask{"结算成功！是否打印小票？"};
    QTest::newRow("asked, yes") << 0 << false << false << false << QList<IMessenger::Button>{IMessenger::Yes}
                                << QStringList("receipt") << ask;
    QTest::newRow("asked, no, drawer")
        << 0 << true << false << false << QList<IMessenger::Button>{IMessenger::No} << QStringList("drawer")
        << ask;
    QTest::newRow("printed at once") << 1 << false << true << false << QList<IMessenger::Button>{}
                                     << QStringList("receipt") << QStringList();
    QTest::newRow("never, new bill") << 2 << false << false << true << QList<IMessenger::Button>{}
                                     << QStringList() << QStringList();
}

void tst_SaleBillSettle::afterSettleSettings()
{
    QFETCH(int, print);
    QFETCH(bool, drawer);
    QFETCH(bool, reload);
    QFETCH(bool, newBill);
    QFETCH(QList<IMessenger::Button>, answers);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, questions);
    DM_Sale->SetAfterAccountPrint(print);
    DM_Sale->SetAutoOpenCashdrawerOnAccount(drawer);
    DM_Sale->SetAfterAccountAutoLoad(reload);
    DM_Sale->SetAfterAccountAutoNew(newBill);
    open();
    // The local variable newBill from the data row hides the method of that name, hence the
    // explicit this.
    this->newBill(m_item88);
    m_pay->Model().SetCashMoney(0, M("100"));
    m_messenger->scriptAnswers(answers);
    m_calls.clear();

    QVERIFY(settle());
    // Taken from the database and not from the desk, because with the automatic new bill the desk
    // has already moved on from the settled one.
    const int billId = scalar("select max(intID) from Sale_Bill").toInt();
    QCOMPARE(m_messenger->questions, questions);
    if (!questions.isEmpty())
        QCOMPARE(m_messenger->questionTitles, QStringList("打印小票"));
    // Compares as many entries as the row lists, from the start: receipt or drawer come before the
    // turnover request. A row with an empty list asks for nothing here.
    QCOMPARE(m_calls.mid(0, calls.size()), calls);
    QVERIFY(m_calls.contains(QStringLiteral("recalc %1 1000").arg(billId)));
    if (newBill) {
        // A new bill follows at once.
        QVERIFY(!m_bill->IsSettled());
        QCOMPARE(m_bill->GetEditState(), int(ISaleBillWindow::New));
        // The settled bill was the first and has the code 000001, so another code shows that the
        // desk really moved on.
        QVERIFY(m_bill->Value("vhrBillCode").toString() != "000001");
    } else {
        QVERIFY(m_bill->IsSettled());
        QCOMPARE(m_bill->Value("vhrAccountMan").toString(), QString("收银员"));
        QCOMPARE(m_bill->Value("dtmAccountTime").toString(), QString("2025-03-05 10:00:00"));
    }
}

void tst_SaleBillSettle::afterSaleSms_data()
{
    // In these rows 1 sends without asking and 2 asks first. Without a telephone number mode 2
    // doesn't even ask.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("member");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("questions");
    QTest::newRow("ask, no telephone") << 2 << true << ""
                                       << "" << 1 << QStringList() << QStringList() << QStringList();
    // With an empty content the member gets the built-in text, with the amount taken and the
    // balance left after it, 200 - 88 = 112. The shop's name is added at the end.
    QTest::newRow("member money card")
        << 1 << true << "13800000001"
        << "" << 1
        << QStringList("13800000001:张三你好,你的会员卡A001本次扣款88.00元,剩余112.00元,25-03-05 美丽坊")
        << QStringList("短信发送完成 !") << QStringList();
    // In a text of the shop's own, %0:s becomes the date and %1:s the amount; here too the shop's
    // name follows after a space.
    QTest::newRow("walk-in, asked") << 2 << false << "13800000002"
                                    << "谢谢惠顾%0:s,消费%1:s" << 1
                                    << QStringList("13800000002:谢谢惠顾25-03-05,消费88.00元 美丽坊")
                                    << QStringList("短信发送完成 !") << QStringList("是否发送短信？");
    QTest::newRow("account not opened")
        << 1 << false << "13800000003"
        << "谢谢" << 0 << QStringList() << QStringList("短信账户尚未开通 !") << QStringList();
}

void tst_SaleBillSettle::afterSaleSms()
{
    QFETCH(int, mode);
    QFETCH(bool, member);
    QFETCH(QString, tel);
    QFETCH(QString, content);
    QFETCH(int, state);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, questions);
    exec("insert into UseCompany (vhrName) values ('美丽坊')");
    // The shop's name was inserted directly by SQL, so it has to be read again before a message
    // can end with it.
    DMSys->RefreshShopInfo();
    DM_Sale->SetAfterAccountSMS_SendMode(mode);
    DM_Sale->SetAfterAccountSMS_SendContent(content);
    DM_Member->SetNeedCardPasswordOnPayment(false);
    // No receipt question: it would use up the scripted Yes and show up among the questions
    // compared below.
    DM_Sale->SetAfterAccountPrint(2);
    m_sms.state = state;
    open();
    const int card = member ? moneyCard(200) : 0;
    newBill(m_item88, card);
    // Written to the bill itself after the card was taken, so the number in the row is the one in
    // force, the empty one included.
    m_bill->SetValue("vhrBuyerTel", tel);
    if (!member)
        m_pay->Model().SetCashMoney(0, M("88"));
    m_messenger->scriptAnswers({IMessenger::Yes});

    QVERIFY(settle());
    QVERIFY2(m_sms.sent == sent,
             qPrintable(m_sms.sent.join("/") + "#" + m_messenger->messages.join("/") + "#" +
                        m_messenger->questions.join("/") + "#" + m_bill->Value("vhrBuyerTel").toString()));
    QCOMPARE(m_messenger->messages, messages);
    QCOMPARE(m_messenger->questions, questions);
    // The bill is settled in each row: a message that can't be sent does not undo or hold up the
    // settle.
    QCOMPARE(billState(m_bill->BillId()).left(2), QString("1|"));
}

void tst_SaleBillSettle::formatText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // The numbers count from zero, so with the values a and b, %1:s is b.
    QTest::newRow("indexed") << "%1:s/%0:s"
                             << "b/a";
    QTest::newRow("in order") << "%s-%s"
                              << "a-b";
    // A doubled percent sign becomes a single one, and an index beyond the values, 5 with two
    // values given, leaves nothing in its place.
    QTest::newRow("percent and missing") << "100%% %5:s!"
                                         << "100% !";
}

void tst_SaleBillSettle::formatText()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(TSaleBillSettle::FormatText(format, {"a", "b"}), expected);
}

// The save before the settle does not sync on its own: a settled bill costs
// one sync (the settle's commit), and a bill whose settle stops after the
// save is synced once on the way out. Either way another connection finds
// the bill saved.
void tst_SaleBillSettle::saveAndSettleSyncOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("settles");
    QTest::newRow("settled") << "settled" << true;
    QTest::newRow("settle mark fails in the unit") << "unit fails" << false;
    QTest::newRow("refused before the unit (part paid)") << "part paid" << false;
}

void tst_SaleBillSettle::saveAndSettleSyncOnce()
{
    QFETCH(QString, kind);
    QFETCH(bool, settles);
    // Registered before the set-up is built again, since only connections opened later go through
    // it. It leaves the scope while that connection is still open, as cleanup() runs after the
    // test; the layer's static tables allow for that.
    SyncCountingLayer layer;
    QVERIFY(layer.ok());
    // The program's connection opened again, through the layer.
    cleanup();
    // Calls start() and not the framework's init(), right after a full cleanup(), so the rig opens
    // its new database file through the counting layer.
    start();
    // The expected count of one holds for a write-ahead log, where a commit needs a single sync of
    // the log; another journal mode would sync more often.
    QVERIFY(scalar("PRAGMA journal_mode").toString().compare("wal", Qt::CaseInsensitive) == 0);

    const int card = moneyCard(200);
    open();
    newBill(m_item88, card);
    m_typedPassword = "123456";
    // No condition on the parent is needed here, as there is no merged bill. The failure comes
    // after the save and inside the unit.
    if (kind == "unit fails")
        exec("create trigger no_mark before update of intIsAccount on Sale_Bill"
             " begin select raise(abort, 'x'); end");
    else if (kind == "part paid")
        m_pay->Model().SetCashMoney(0, M("30"));
    // An empty log, begun again by a commit of its own (a log that starts
    // over syncs its header once): no checkpoint and no new log fall into
    // the settle.
    scalar("PRAGMA wal_checkpoint(TRUNCATE)");
    exec("create table SyncCountStart (intID integer)");
    // Noted after the preparations, so their own syncs are left out.
    const int before = SyncCountingLayer::syncs();

    QCOMPARE(settle(), settles);
    // Read before the checks below open connections of their own: the layer is still the default,
    // so syncs of theirs would be counted too.
    QCOMPARE(SyncCountingLayer::syncs() - before, 1);
    const int billId = m_bill->BillId();
    QVERIFY(billId > 0);
    // A separate connection shows that the save was really committed, also where the settle was
    // refused or rolled back: the bill and its one line are there, and payment lines exist only
    // for the settled one.
    QCOMPARE(
        scalarOnFreshConnection("select coalesce(intIsAccount, 0) from Sale_Bill where intID = ?", {billId})
            .toInt(),
        settles ? 1 : 0);
    QCOMPARE(
        scalarOnFreshConnection("select count(*) from Sale_BillEntry where intBillID = ?", {billId}).toInt(),
        1);
    QCOMPARE(scalarOnFreshConnection("select count(*) from Sale_BillPayDetails where intBillID = ?", {billId})
                 .toInt(),
             settles ? 1 : 0);
}

KORVANE_TEST_MAIN(tst_SaleBillSettle)

} // namespace tst_SaleBillSettle_unit
#include "tst_SaleBillSettle.moc"
