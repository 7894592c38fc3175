// Who buys on the front-desk bill, without widgets: the buyer types, the
// member card found by number and what it writes into the bill, the refused
// cards, the default discounts of the card, the item price by card type and
// the customer display.
#include "cards/testsupport/MemberModules.h"
#include "core/BatchDataSet.h"
#include "core/dm_DAO.h"
#include "devices/DM_CustomerDisplay.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillController.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/tests/SaleFixture.h"
#include "sales/tests/SaleTestData.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_SaleBillBuyer_unit {

using SaleTest::insert;

namespace {

// The display's serial library, keeping every byte sent.
class RecordingApiCom : public IApiComLibrary
{
public:
    int com_init(int, int) override { return 1; }
    // Reports the full length as sent, so the caller sees a complete write and has no rest to
    // repeat.
    int com_send(const char* data, int length) override
    {
        sent += QByteArray(data, length);
        return length;
    }
    int com_rest() override { return 1; }
    QByteArray sent;
};

// The defaults describe a plain money card without balance, credit or discount. A null QVariant
// leaves its column NULL, or for creditSurplus and gainRote leaves out the matching account or
// update, so a test names only what it is about.
struct CardSetup
{
    QString cardNo = QStringLiteral("0001");
    int saleType = 1;
    double balance = 0;
    double credit = 0;
    QVariant discount;
    QVariant status = 0;
    // When set, the member gets a credit account with this surplus; a negative value is money
    // owed.
    QVariant creditSurplus;
    QString sex = QStringLiteral("男");
    QString mobile;
    QString tel = QStringLiteral("020-1234");
    QVariant endTime;
    // Written to the card type rather than the card, so it holds for every card of that type.
    QVariant gainRote;
};

} // namespace

// Exercises the buyer part of a bill through its controller: open() builds the bill in the new or
// the classic mode, card() stores a member with a card, and the tests then load the card by number
// or through the card device. Results are read from the bill's fields, from the messages caught by
// the fixture and from m_calls, which records the focus and clear signals in the order they
// arrive.
class tst_SaleBillBuyer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buyerTypes_data();
    void buyerTypes();
    void moneyCardFillsTheBuyer();
    void creditSurplusOnlyWhileEditing();
    void refusedAndWarnedCards_data();
    void refusedAndWarnedCards();
    void cardDeviceTakesOnlyOwnCards();
    void itemPriceByCardType_data();
    void itemPriceByCardType();
    void classicCardRepricesEntries();
    void customerDisplay();

private:
    void open(bool newMode);
    int card(const CardSetup& setup);

    std::unique_ptr<SaleFixture> m_fx;
    std::unique_ptr<TMemberModulesForTest> m_members;
    // Filled in the new mode only. The bill is given a raw pointer to it, so cleanup destroys the
    // bill first.
    std::unique_ptr<TSvrItemEntryModel> m_items;
    std::unique_ptr<TSaleBillController> m_bill;
    // Belongs to m_bill and is valid only as long as that bill; cleanup nulls it before the bill
    // goes.
    TSaleBillBuyer* m_buyer = nullptr;
    QStringList m_calls;
    int m_cardType = 0;
    // The member written by the latest call of card(), which itself returns the card's id.
    int m_member = 0;
    int m_cut = 0;
};

void tst_SaleBillBuyer::init()
{
    m_fx = std::make_unique<SaleFixture>();
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    m_members = std::make_unique<TMemberModulesForTest>();
    // The two walk-in discounts differ from each other and from 1, so a mix-up between them or a
    // missing discount shows in the results.
    DM_Sale->SetWomanDiscount(0.9);
    DM_Sale->SetManDiscount(0.8);
    m_cut = SaleTest::item("001", "剪发", 0, 100, "JF");
    m_cardType = insert("insert into Member_CardType (vhrCode, vhrName) values ('01', '金卡')");
    m_calls.clear();
}

void tst_SaleBillBuyer::cleanup()
{
    // Some tests put lambdas here that capture their local variables by reference. The table
    // outlives those tests, so it has to be emptied before another bill can call into them.
    SaleBillBuyerLinks() = TSaleBillBuyerLinks();
    m_buyer = nullptr;
    m_bill.reset();
    m_items.reset();
    m_members.reset();
    delete dm_DAO;
    dm_DAO = nullptr;
    m_fx.reset();
}

// In the new mode the bill works with an item entry model, and the two callbacks let the model
// report its totals and ask for the default discount of an item. In the classic mode there is no
// such model and the entries stay in the data sets of DM_Sale.
void tst_SaleBillBuyer::open(bool newMode)
{
    m_bill = std::make_unique<TSaleBillController>(newMode);
    m_buyer = &m_bill->Buyer();
    if (newMode) {
        m_items = std::make_unique<TSvrItemEntryModel>();
        m_items->SetConnection(DMSys->Connection());
        m_items->OnTotalsChanged = [this] { m_bill->TotalsFromItemFrame(); };
        m_items->OnGetItemDiscount = [this](int itemId) { return m_bill->ItemDefaultDiscount(itemId); };
        m_bill->SetItemModel(m_items.get());
    }
    // The signals are connected before NewBill, so a focus change raised while the bill is being
    // created would be recorded as well.
    connect(m_buyer, &TSaleBillBuyer::FocusCardNo, this, [this] { m_calls << "focus card"; });
    connect(m_buyer, &TSaleBillBuyer::FocusEntryGrid, this, [this] { m_calls << "focus grid"; });
    connect(m_buyer, &TSaleBillBuyer::ClearCardNoField, this, [this] { m_calls << "clear field"; });
    QVERIFY(m_bill->NewBill());
}

// The rows are written in the order they refer to each other: credit account, member, card, then
// the money account with its detail. The balance is not a column of the card; it arises from the
// detail row, and with a balance of 0 the card gets no money account.
int tst_SaleBillBuyer::card(const CardSetup& setup)
{
    QVariant creditAccount;
    if (!setup.creditSurplus.isNull())
        creditAccount = insert("insert into Member_Account (intType, decMoneySurplus) values (7, ?)",
                               {setup.creditSurplus});
    m_member = insert("insert into Member_Info (vhrCode, vhrName, vhrSex, vhrMobilePhone, vhrTel,"
                      " intMemberCreditAccountID) values ('M01', '王五', ?, ?, ?, ?)",
                      {setup.sex, setup.mobile, setup.tel, creditAccount});
    const int id = insert("insert into Member_CardInfo (vhrCardNO, intMemberID, intCardTypeID, intSaleType,"
                          " decDiscount, decCredit, intStatus, intTime, dtmLiftTerminateTime)"
                          " values (?, ?, ?, ?, ?, ?, ?, 0, ?)",
                          {setup.cardNo, m_member, m_cardType, setup.saleType, setup.discount, setup.credit,
                           setup.status, setup.endTime});
    if (setup.balance != 0) {
        const int account =
            insert("insert into Member_Account (intType, intMemberCardID) values (1, ?)", {id});
        insert(
            "insert into Member_AccountDetail (intAccountID, decAccountMoney, intProperty) values (?, ?, 1)",
            {account, setup.balance});
    }
    if (!setup.gainRote.isNull())
        TestSql::exec("update Member_CardType set decGainMoneyRote = ? where intID = ?",
                      {setup.gainRote, m_cardType});
    return id;
}

// ---------------------------------------------------------------- buyer types

void tst_SaleBillBuyer::buyerTypes_data()
{
    QTest::addColumn<int>("type");
    // A minus stands for a field that the row does not check.
    QTest::addColumn<QString>("expected"); // code|name|sex|buyer id|account type
    QTest::addColumn<double>("frameDiscount");
    QTest::newRow("1 walk-in woman") << 1 << "1|散客女|1|0|1" << 0.9;
    QTest::newRow("2 walk-in man") << 2 << "2|散客男|2|0|1" << 0.8;
    QTest::newRow("3 member") << 3 << "||-|-|2" << 1.0;
    QTest::newRow("4 customer without card") << 4 << "|||0|1" << 1.0;
}

void tst_SaleBillBuyer::buyerTypes()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    QFETCH(double, frameDiscount);
    open(true);
    // A card on the bill first: any type change clears it.
    card({});
    // Loading the card makes the buyer a member, type 3, by itself. The member row then sets the
    // type it already has, and even that has to drop the card.
    m_bill->SetBuyerType(2);
    QVERIFY(m_buyer->LoadCardByNumber("0001"));
    // The discount is set to 1 first, so 0.9 or 0.8 afterwards can only come from the change of
    // buyer type.
    m_items->SetBillDiscount(1);

    m_bill->SetBuyerType(type);
    QStringList got;
    for (const char* field : {"vhrBuyerCode", "vhrBuyerName"})
        got << m_bill->Value(field).toString();
    for (const char* field : {"intBuyerSex", "intBuyerID", "intAccountType"}) {
        const QVariant v = m_bill->Value(field);
        // For type 3 the sex and the buyer id are masked, and only the account type is compared.
        got << (type == 3 && QByteArray(field) != "intAccountType" ? "-" : v.toString());
    }
    // Index 2 is the sex, which is left unchecked for a customer without a card.
    if (type == 4)
        got[2].clear();
    QCOMPARE(got.join('|'), expected);
    QCOMPARE(m_bill->GetCardID(), 0);
    QVERIFY(!m_buyer->HasCard());
    QCOMPARE(m_items->BillDiscount(), frameDiscount);
}

// ---------------------------------------------------------------- the card

void tst_SaleBillBuyer::moneyCardFillsTheBuyer()
{
    open(true);
    CardSetup setup;
    setup.balance = 200;
    setup.credit = 50;
    setup.discount = 0.85;
    setup.gainRote = 1.5;
    const int id = card(setup);

    QVERIFY(m_buyer->LoadCardByNumber("0001"));
    QStringList got;
    for (const char* field : {"intBuyerType", "vhrBuyerCode", "vhrBuyerName", "vhrBuyerCardCode",
                              "intBuyerSex", "vhrBuyerTel", "intAccountType"})
        got << m_bill->Value(field).toString();
    // The sex 男 is stored as 2. The telephone is the landline because this member has no mobile
    // number, and the account type changes to 2 with the member.
    QCOMPARE(got.join('|'), QString("3|M01|王五|0001|2|020-1234|2"));
    QCOMPARE(m_bill->Value("intBuyerID").toInt(), m_member);
    // What the card can pay is its balance plus its credit, 200 + 50 = 250.
    QCOMPARE(m_bill->MoneyValue("decReceiveMoney"), Money::fromInt(250));
    QCOMPARE(m_bill->GetCardID(), id);
    QCOMPARE(m_bill->GetCardTypeID(), m_cardType);
    QCOMPARE(m_bill->MemberId(), m_member);
    QCOMPARE(m_items->BillDiscount(), 0.85);
    // No category discount is linked in this test, so the item falls back to the card's own 0.85.
    QCOMPARE(m_bill->ItemDefaultDiscount(m_cut), 0.85);
    QCOMPARE(m_bill->Value("decGainMoneyRote").toDouble(), 1.5);
    // Only the number field is cleared here; the jump to the entry grid belongs to the classic
    // mode.
    QCOMPARE(m_calls, QStringList("clear field"));
    QVERIFY(m_fx->messenger.messages.isEmpty());

    // Buyer type 1 afterwards: the walk-in discount of setting 203.
    m_bill->SetBuyerType(1);
    QCOMPARE(m_items->BillDiscount(), 0.9);
    // The gain rate of 1.5 came from the card type and must return to 1 when the card leaves the
    // bill.
    QCOMPARE(m_bill->Value("decGainMoneyRote").toDouble(), 1.0);
}

void tst_SaleBillBuyer::creditSurplusOnlyWhileEditing()
{
    open(true);
    CardSetup setup;
    setup.creditSurplus = -120.5;
    setup.mobile = "13800000000";
    card(setup);
    QVERIFY(m_buyer->LoadCardByNumber("0001"));
    // The amount is shown with two decimals, so -120.5 reads -120.50.
    QCOMPARE(m_fx->messenger.messages, QStringList("该会员卡的顾客有挂账,挂账余额是-120.50元"));
    // With both numbers present, the mobile number is taken before the landline.
    QCOMPARE(m_bill->Value("vhrBuyerTel").toString(), QString("13800000000"));

    // A settled bill with the card is browsed: identified, nothing said or written.
    const int billId = SaleTest::bill("000009");
    // The stored name differs from the member's current one, so a card that wrote itself into the
    // settled bill would be noticed.
    TestSql::exec("update Sale_Bill set intIsAccount = 1, vhrBuyerCardCode = '0001', vhrBuyerName = '旧名'"
                  " where intID = ?",
                  {billId});
    m_fx->messenger.messages.clear();
    m_bill->LoadBill(billId);
    QVERIFY(m_buyer->HasCard());
    QCOMPARE(m_bill->GetCardTypeID(), m_cardType);
    QVERIFY(m_fx->messenger.messages.isEmpty());
    QCOMPARE(m_bill->Value("vhrBuyerName").toString(), QString("旧名"));
    // Browsing must leave no pending changes, or merely looking at a settled bill could lead to a
    // save.
    QVERIFY(!DM_Sale->Bill()->HasChanges());
}

void tst_SaleBillBuyer::refusedAndWarnedCards_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("saleType");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("fullWidth");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("said");
    const QStringList none;
    // The status log is shown first and the message that nothing was found still follows; for an
    // unknown number the log has no rows and only the message remains.
    QTest::newRow("lost card: log, then not found")
        << true << 1 << 1 << false << false << "AB123" << false
        << QStringList({"log AB123", "没有找到会员卡(AB123)的相关信息."});
    QTest::newRow("unknown number: no log rows") << true << 0 << 1 << false << false << "ZZ9" << false
                                                 << QStringList("没有找到会员卡(ZZ9)的相关信息.");
    QTest::newRow("full-width digits with 914 on")
        << true << 0 << 1 << false << true << "ＡＢ１２３" << true << none;
    QTest::newRow("full-width digits with 914 off")
        << true << 0 << 1 << false << false << "ＡＢ１２３" << false
        << QStringList("没有找到会员卡(ＡＢ１２３)的相关信息.");
    // An expired card gives a warning but stays on the bill, unlike a lost one.
    QTest::newRow("expired card stays identified")
        << true << 0 << 1 << true << false << "AB123" << true << QStringList("当前会员卡已经到期.");
    // The same package card is refused in the classic mode and taken silently in the new one, so
    // the refusal depends on the mode and not on the card.
    QTest::newRow("package card in classic mode") << false << 0 << 3 << false << false << "AB123" << false
                                                  << QStringList("套餐卡请在前台收银新方式中使用.");
    QTest::newRow("package card in new mode") << true << 0 << 3 << false << false << "AB123" << true << none;
}

void tst_SaleBillBuyer::refusedAndWarnedCards()
{
    QFETCH(bool, newMode);
    QFETCH(int, status);
    QFETCH(int, saleType);
    QFETCH(bool, expired);
    QFETCH(bool, fullWidth);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    QFETCH(QStringList, said);
    open(newMode);
    DMSys->SetIsToDBCOfReadCard(fullWidth);
    CardSetup setup;
    setup.cardNo = "AB123";
    setup.status = status;
    setup.saleType = saleType;
    if (expired)
        setup.endTime = "2025-03-05 09:00:00";
    card(setup);
    QStringList log;
    // Stands in for the log window: it reports whether there were rows to show and notes the call
    // among the messages, which makes its place before the not-found text testable.
    SaleBillBuyerLinks().ShowCardStatusLog = [&](const QString& number) {
        const bool rows = status != 0;
        if (rows)
            m_fx->messenger.messages << "log " + number;
        return rows;
    };

    QCOMPARE(m_buyer->LoadCardByNumber(typed), found);
    QCOMPARE(m_fx->messenger.messages, said);
    QCOMPARE(m_buyer->HasCard(), found);
    QCOMPARE(m_bill->GetCardID() > 0, found);
    // The buyer type is member even after a refusal, so the user can go on and enter another
    // number.
    QCOMPARE(m_bill->Value("intBuyerType").toInt(), 3);
    // The cursor returns to the number field only if no card was found; the typed text is cleared
    // last in both cases.
    QCOMPARE(m_calls.contains("focus card"), !found);
    QCOMPARE(m_calls.last(), QString("clear field"));
}

// The first flag tells whether a card is present and the second whether it is one of the shop's
// own. A foreign card is refused with a message although its number exists, and an empty reader
// puts no card on the bill.
void tst_SaleBillBuyer::cardDeviceTakesOnlyOwnCards()
{
    open(true);
    card({});
    m_buyer->CardDeviceChanged(true, false, "0001");
    QCOMPARE(m_fx->messenger.messages, QStringList("该卡不是本店卡."));
    QVERIFY(!m_buyer->HasCard());
    m_buyer->CardDeviceChanged(false, true, QString());
    QVERIFY(!m_buyer->HasCard());
    m_buyer->CardDeviceChanged(true, true, "0001");
    QVERIFY(m_buyer->HasCard());

    // A settled bill takes no card.
    const int billId = SaleTest::bill("000009");
    TestSql::exec("update Sale_Bill set intIsAccount = 1 where intID = ?", {billId});
    m_bill->LoadBill(billId);
    m_fx->messenger.messages.clear();
    // The same call that was accepted above now only gives a message, because the bill on screen
    // is settled.
    m_buyer->CardDeviceChanged(true, true, "0001");
    QCOMPARE(m_fx->messenger.messages, QStringList("单据已结算"));
}

// ---------------------------------------------------------------- prices and discounts

void tst_SaleBillBuyer::itemPriceByCardType_data()
{
    QTest::addColumn<bool>("withCardType");
    QTest::addColumn<bool>("cardTypePrice");
    QTest::addColumn<bool>("memberPrice");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("discountable");
    // The card type's price of 70 goes before the member price of 80, and that before the base
    // price of 90. Only the base price may be discounted further.
    QTest::newRow("card type price") << true << true << true << 70.0 << false;
    QTest::newRow("member price") << true << false << true << 80.0 << false;
    QTest::newRow("card type, neither set: base") << true << false << false << 90.0 << true;
    // Both special prices exist in this row but are passed over, because without a card there is
    // no card type to apply them to.
    QTest::newRow("no card type: base") << false << true << true << 90.0 << true;
}

void tst_SaleBillBuyer::itemPriceByCardType()
{
    QFETCH(bool, withCardType);
    QFETCH(bool, cardTypePrice);
    QFETCH(bool, memberPrice);
    QFETCH(double, price);
    QFETCH(bool, discountable);
    open(true);
    DM_Sale->SetCurPriceCate(2);
    const QString sql =
        "insert into Item_PriceSet (intItemID, intPriceCate, intPriceType, intCardTypeID, decPrice)"
        " values (?, ?, ?, ?, ?)";
    // The third value is the price type: 1 base, 2 member, 3 card type. The item itself costs 100,
    // so a result of 90 shows that the price of the current category is used and not the one on
    // the item.
    TestSql::exec(sql, {m_cut, 2, 1, 0, 90});
    if (memberPrice)
        TestSql::exec(sql, {m_cut, 2, 2, 0, 80});
    if (cardTypePrice)
        TestSql::exec(sql, {m_cut, 2, 3, m_cardType, 70});
    // Another category's prices are not this one's.
    TestSql::exec(sql, {m_cut, 1, 3, m_cardType, 10});
    if (withCardType) {
        card({});
        QVERIFY(m_buyer->LoadCardByNumber("0001"));
    }
    // Starts as the opposite of the expected value, so the comparison passes only if ItemPrice
    // really sets the flag.
    bool flag = !discountable;
    QCOMPARE(m_bill->ItemPrice(m_cut, flag), Money::fromDouble(price));
    QCOMPARE(flag, discountable);
}

// In the classic mode, loading a card also reprices entries already on the bill. The haircut takes
// the category discount, 100 x 0.7 = 70, the shampoo the card's 0.95, 60 x 0.95 = 57, and the
// bill's total becomes 127.
void tst_SaleBillBuyer::classicCardRepricesEntries()
{
    open(false);
    const int shampoo = SaleTest::item("101", "洗发水", 1, 60);
    TBatchDataSet* services = DM_Sale->ServiceEntries();
    TBatchDataSet* products = DM_Sale->ProductEntries();
    services->SetValue(0, "intItemID", m_cut);
    services->SetValue(0, "decTotal", 100.0);
    products->SetValue(0, "intItemID", shampoo);
    products->SetValue(0, "decTotal", 60.0);
    // Answers only for the card type of this test and for the haircut; no value means that there
    // is no category discount and the card's own applies.
    SaleBillBuyerLinks().FindCategoryDiscount = [&](int cardType, int, int itemId) -> std::optional<double> {
        if (cardType != m_cardType)
            return std::nullopt;
        if (itemId == m_cut)
            return 0.7;
        return std::nullopt;
    };
    CardSetup setup;
    setup.discount = 0.95;
    card(setup);
    QVERIFY(m_buyer->LoadCardByNumber("0001"));
    QCOMPARE(services->Value(0, "decDiscount").toDouble(), 0.7);
    QCOMPARE(Money::fromVariant(services->Value(0, "decDiscountTotal")), Money::fromInt(70));
    // No category discount for the product: the card's own discount.
    QCOMPARE(products->Value(0, "decDiscount").toDouble(), 0.95);
    QCOMPARE(Money::fromVariant(products->Value(0, "decDiscountTotal")), Money::fromInt(57));
    // The focus moves to the entry grid before the number field is cleared.
    QCOMPARE(m_calls, QStringList({"focus grid", "clear field"}));
    QCOMPARE(m_bill->MoneyValue("decDiscountTotal"), Money::fromInt(127));
}

void tst_SaleBillBuyer::customerDisplay()
{
    // The display text drops needless decimals, so 98 has no point and 12.5 no trailing zero,
    // while an empty amount still shows as 0.
    QCOMPARE(TSaleBillBuyer::DisplayText(Money::fromInt(98)), QString("98"));
    QCOMPARE(TSaleBillBuyer::DisplayText(Money::fromDouble(12.5)), QString("12.5"));
    QCOMPARE(TSaleBillBuyer::DisplayText(Money::fromDouble(0.05)), QString("0.05"));
    QCOMPARE(TSaleBillBuyer::DisplayText(Money()), QString("0"));

    auto library = std::make_shared<RecordingApiCom>();
    // The library is shared with the display, so the bytes it kept can still be read after the
    // sending.
    TDM_CustomerDisplay display(nullptr, library);
    display.Open(1, 1, 2400);
    DM_CustomerDisplay = &display;
    TSaleBillBuyer::ShowReceivable(Money::fromInt(98));
    // The display is a local object, so the global pointer is taken back before the comparison,
    // which leaves the function at once if it fails.
    DM_CustomerDisplay = nullptr;
    QCOMPARE(library->sent, QByteArray("\x1bs3\x1bQA98\r"));
}

KORVANE_TEST_MAIN(tst_SaleBillBuyer)

} // namespace tst_SaleBillBuyer_unit
#include "tst_SaleBillBuyer.moc"
