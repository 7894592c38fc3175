// Card types, top-up schemes and card accounts: splits into account lines,
// deposits and withdrawals on cards, the exchange between time items and
// stored value, account operation lines, time-item accounts, the return
// check, payment links, card operation records and item prices.
#include "core/DMSys.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/TestHome.h"
#include "core/vx_StrTools.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_dm_DAO_CardAccounts_unit {

using namespace AccountTest;

namespace {

// errorOf results are compared with these texts in full, so a change of wording in the data module
// fails the tests here. This one is expected for a deposit line with negative money and for an
// operation kind other than 1 or 2.
const QString kBadArguments = QStringLiteral("调用参数有误");
const QString kNoMoneyAccount = QStringLiteral("该卡没有卡金账户");

// Writes the card row alone. Accounts appear later through EnsureCardMoneyAccount, NewCardAccount
// or a deposit, and several tests depend on starting without them. The sale types used are 1 for a
// money card, 2 for a times card and 3 for a package card; they decide which account holds the
// stored value.
int newCard(int saleType, const QString& cardNo = QStringLiteral("C001"), int cardType = 0)
{
    return insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intCardTypeID) values (?, ?, ?)",
                  {saleType, cardNo, cardType});
}

// The name also serves as the code. Without a price argument the invalid QVariant is bound, so
// decOutPrice is stored as NULL and not as 0.
int newItem(const QString& name, const QVariant& price = QVariant())
{
    return insert("insert into ProductItem (vhrCode, vhrName, intDataType, decOutPrice) values (?, ?, 0, ?)",
                  {name, name, price});
}

// A name that the line does not carry reads as an empty string; the tests use this to tell "not
// written" from a written "0".
QString get(const QString& line, const char* name)
{
    return Tvx_StrTools::GetEncodedParamValue(line, QLatin1String(name));
}

// "name=value;..." with the names of a line, as a line is written.
QString line(std::initializer_list<std::pair<const char*, QString>> pairs)
{
    // Built with the same Tvx_StrTools encoding that get() reads, so the tests don't depend on how
    // the separators are written.
    QString out;
    for (const auto& p : pairs)
        Tvx_StrTools::SetEncodedParamValue(out, QLatin1String(p.first), p.second);
    return out;
}

// A line as "itemid,fundtime,money,fundmoney" for comparing splits.
QString splitText(const QString& l)
{
    // An absent field leaves an empty place between the commas: an item line with 3 times and no
    // money reads "6,3,,", while one with amounts of zero reads "1,5,0,0".
    return QStringList{get(l, "ItemID"), get(l, "FundTime"), get(l, "Money"), get(l, "FundMoney")}.join(',');
}

// Returns the money left and, where asked for, the times left and the paid part of the money.
// Pointers that are not given go on to GetAccountSurplus as null, as its last argument does here.
Money moneyBalance(int account, Money* times = nullptr, Money* paid = nullptr)
{
    Money money;
    dm_DAO->GetAccountSurplus(account, &money, times, paid, nullptr);
    return money;
}

// Item -1 stands for the stored value. With no matching row the empty result converts to 0, which
// the tests read as "not on this card".
int accountOfItem(int card, int item)
{
    return scalar("select intAccountID from Card_AccountSet where intCardID=? and intItemID=?", {card, item})
        .toInt();
}

} // namespace

// Qt Test calls init and cleanup around each test function and around each data row, so no row
// sees the bookings of another. A slot ending in _data supplies the rows for the slot of the same
// name and has to keep that name.
class tst_dm_DAO_CardAccounts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingSplit_data();
    void openingSplit();
    void fundModeSplit();
    void cardTypeAndSchemeLists();
    void newCardAccount();
    void moneyAccountBySaleType_data();
    void moneyAccountBySaleType();
    void depositToCardAccounts();
    void failedDepositToCardAccountsKeepsNothing_data();
    void failedDepositToCardAccountsKeepsNothing();
    void depositToCardMoney();
    void withdrawFromCardMoney();
    void exchangeTimesAndMoney();
    void failedExchangeKeepsNothing();
    void applyAndCancelAccountOperations();
    void badOperationKindKeepsNothing();
    void timeItemAccounts();
    void canReturnCard_data();
    void canReturnCard();
    void payTimeDetailsAndTopUpPayMode();
    void cardOperateRecord();
    void itemPrices();

private:
    // Owned by the fixture: created in init, deleted in cleanup. It is set back to null because
    // the same test object is used for the next run.
    TestHome* m_home = nullptr;
};

void tst_dm_DAO_CardAccounts::init()
{
    // The order matters: the test home is there before the other two objects, and the DAO takes
    // its connection from DMSys, which must therefore exist first.
    m_home = new TestHome;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
}

void tst_dm_DAO_CardAccounts::cleanup()
{
    // Reverse order of init: the DAO goes before the object whose connection it uses, and the home
    // goes last.
    delete dm_DAO;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

// ---------------------------------------------------------------- splits

void tst_dm_DAO_CardAccounts::openingSplit_data()
{
    // The two amounts are QVariant so that a row can store NULL as well as 0; both cases have to
    // give an empty split.
    QTest::addColumn<QVariant>("saving");
    QTest::addColumn<QVariant>("gift");
    QTest::addColumn<QStringList>("items"); // "price/times/default"
    QTest::addColumn<QStringList>("lines"); // item index 0 = -1
    // The opening is 800 + 200 = 1000, of which 80% is paid. Five of ten times at 300 are worth
    // 150, with 150 * 800 / 1000 = 120 paid. The stored value gets the rest: 1000 - 150 = 850 and
    // 800 - 120 = 680.
    QTest::newRow("deposit 800, gift 200, item 300 for 10 times, 5 given")
        << QVariant(800) << QVariant(200) << QStringList{"300/10/5"}
        << QStringList{"1,5,150,120", "-1,,850,680"};
    // With a total of zero there is nothing to share out, so even an item with 5 default times
    // gets no line.
    QTest::newRow("deposit 0, gift 0")
        << QVariant(0) << QVariant(0) << QStringList{"300/10/5"} << QStringList{};
    QTest::newRow("no opening amounts")
        << QVariant() << QVariant() << QStringList{"300/10/5"} << QStringList{};
    // The total is 100 and the deposit 0, so the stored value line is still written, with a paid
    // part of 0.
    QTest::newRow("gift only: nothing paid")
        << QVariant(0) << QVariant(100) << QStringList{} << QStringList{"-1,,100,0"};
    // With 0 package times no price per time can be worked out: the 5 times are still given, at a
    // value of 0. The second item has 0 default times and gets no line at all. The whole 500 is
    // left for the stored value.
    QTest::newRow("item without package times, item given nothing")
        << QVariant(500) << QVariant(0) << QStringList{"300/0/5", "100/4/0"}
        << QStringList{"1,5,0,0", "-1,,500,500"};
    // Ten of ten times at 300 use up the total of 300. The remainder is 0, so no line for item -1
    // follows.
    QTest::newRow("items take the whole opening")
        << QVariant(300) << QVariant(0) << QStringList{"300/10/10"} << QStringList{"1,10,300,300"};
    // The paid shares add up to the deposit: the last takes what is left.
    QTest::newRow("three items share a third each")
        << QVariant(100) << QVariant(200) << QStringList{"100/1/1", "100/1/1", "100/1/1"}
        << QStringList{"1,1,100,33.3333", "2,1,100,33.3333", "3,1,100,33.3334"};
    // The total is 300 and the items take 200 of it. Each item gets 100 * 100 / 300 = 33.3333 as
    // its paid part, and the stored value, being last, gets 100 - 66.6666 = 33.3334 so that
    // nothing is lost to rounding.
    QTest::newRow("the stored value takes the last third")
        << QVariant(100) << QVariant(200) << QStringList{"100/1/1", "100/1/1"}
        << QStringList{"1,1,100,33.3333", "2,1,100,33.3333", "-1,,100,33.3334"};
}

void tst_dm_DAO_CardAccounts::openingSplit()
{
    QFETCH(QVariant, saving);
    QFETCH(QVariant, gift);
    QFETCH(QStringList, items);
    QFETCH(QStringList, lines);
    const int type =
        insert("insert into Member_CardType (vhrCode, vhrName, intSaleType, decOpenCardSaveingMoney,"
               " decOpenCardPresentMoney) values ('01', '套餐', 3, ?, ?)",
               {saving, gift});
    // Holds the database ids in the order of the items column, because the expected lines name an
    // item by its position counted from 1.
    QList<int> itemIds;
    for (const QString& it : items) {
        const QStringList p = it.split('/');
        itemIds << newItem(QStringLiteral("I%1").arg(itemIds.size() + 1));
        exec("insert into CardType_ConsumeItemSet (intCardTypeID, intItemID, decMoney, decTime, "
             "decDefaultTime)"
             " values (?, ?, ?, ?, ?)",
             {type, itemIds.last(), p[0].toDouble(), p[1].toDouble(), p[2].toDouble()});
    }
    // The list starts with a foreign entry to show that the split replaces the content and does
    // not append to it; a leftover would appear as an extra line in the comparison.
    QStringList got{QStringLiteral("left over from before")};
    Money deposit, total;
    dm_DAO->GetCardTypeOpeningSplit(type, got, &deposit, &total);
    QStringList texts;
    for (const QString& l : got)
        texts << splitText(l);
    QStringList expected;
    for (const QString& l : lines) {
        QStringList p = l.split(',');
        // Replaces the position by the real item id: "1" becomes itemIds[0]. The stored value
        // keeps its -1, which would otherwise index outside the list.
        if (p[0] != QLatin1String("-1"))
            p[0] = QString::number(itemIds[p[0].toInt() - 1]);
        expected << p.join(',');
    }
    QCOMPARE(texts, expected);
    // The two outputs differ by the gift: 800 and 1000 in the first row. They are checked in each
    // row, also where the list of lines is empty.
    QCOMPARE(deposit, Money::fromVariant(saving));
    QCOMPARE(total, Money::fromVariant(saving) + Money::fromVariant(gift));
}

void tst_dm_DAO_CardAccounts::fundModeSplit()
{
    // 1200 is credited for 1000 paid, so five sixths of each amount count as paid.
    const int scheme = insert("insert into CardType_FundMode (intCardTypeID, vhrCode, vhrName, decTotalMoney,"
                              " decFundMoney) values (1, '001', '充1000送200', 1200, 1000)");
    exec("insert into CardType_FundModeDetails (intFundModeID, intItemID, decMoney, decTime) values (?, 5, "
         "600, 10)",
         {scheme});
    exec("insert into CardType_FundModeDetails (intFundModeID, intItemID, decMoney) values (?, -1, 600)",
         {scheme});
    // decMoney is left NULL here: the scheme gives 3 times without a value.
    exec("insert into CardType_FundModeDetails (intFundModeID, intItemID, decTime) values (?, 6, 3)",
         {scheme});
    QStringList lines{QStringLiteral("stale")};
    Money paid, total;
    dm_DAO->GetFundModeSplit(scheme, lines, &paid, &total);
    QCOMPARE(paid, M("1000"));
    QCOMPARE(total, M("1200"));
    QStringList texts;
    for (const QString& l : lines)
        texts << splitText(l);
    // 600 * 1000 / 1200 = 500 is the paid part of both money lines. The line for item 6 keeps its
    // money fields empty and not "0", since the scheme names no amount for it.
    QCOMPARE(texts, (QStringList{"5,10,600,500", "-1,,600,500", "6,3,,"}));

    // A scheme that credits nothing gives no paid part (and no division by
    // zero).
    const int empty = insert("insert into CardType_FundMode (intCardTypeID, vhrCode, vhrName, decTotalMoney,"
                             " decFundMoney) values (1, '002', '空', 0, 0)");
    exec("insert into CardType_FundModeDetails (intFundModeID, intItemID, decMoney) values (?, -1, 50)",
         {empty});
    // The same list and outputs are used again, so the size of 1 also shows that the three lines
    // of the first scheme are gone.
    dm_DAO->GetFundModeSplit(empty, lines, &paid, &total);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(splitText(lines[0]), QStringLiteral("-1,,50,0"));

    // Deletes by scheme: the three detail rows of the first go, and the single row of the second
    // is the one still counted.
    dm_DAO->DeleteFundModeDetails(scheme);
    QCOMPARE(scalar("select count(*) from CardType_FundModeDetails where intFundModeID=?", {scheme}).toInt(),
             0);
    QCOMPARE(countOf("CardType_FundModeDetails"), 1);
}

void tst_dm_DAO_CardAccounts::cardTypeAndSchemeLists()
{
    // Code 02 is inserted before 01 to show that the list is sorted by code. The blanks around the
    // name are deliberate: the list shows them as stored, while the name check further down
    // ignores them.
    const int gold =
        insert("insert into Member_CardType (vhrCode, vhrName, intSaleType) values ('02', ' Gold ', 1)");
    insert("insert into Member_CardType (vhrCode, vhrName, intSaleType) values ('01', '次卡', 2)");
    // Marked as stopped, so it must be absent from both lists below, although its sale type 1
    // would match the second.
    insert(
        "insert into Member_CardType (vhrCode, vhrName, intSaleType, intIsStop) values ('03', '停用', 1, 1)");
    TPickList all;
    // Sale type 0 means no filter; any other value, as in the next call, keeps the types of that
    // sale type only. Each entry reads "code:name".
    dm_DAO->FillCardTypeList(all, 0);
    QCOMPARE(all.texts(), (QStringList{"01:次卡", "02: Gold "}));
    TPickList money;
    dm_DAO->FillCardTypeList(money, 1);
    QCOMPARE(money.texts(), QStringList{"02: Gold "});
    QCOMPARE(money.idAt(0), gold);

    // The comparison ignores case and outer blanks, so "gOLD  " matches " Gold ". The first
    // argument is the type to leave out: 0 leaves out none, while the type's own id lets it keep
    // its name when it is edited.
    QVERIFY(dm_DAO->CardTypeNameExists(0, QStringLiteral("gOLD  ")));
    QVERIFY(!dm_DAO->CardTypeNameExists(gold, QStringLiteral("gold")));
    QVERIFY(!dm_DAO->CardTypeNameExists(0, QStringLiteral("Silver")));

    const int card = newCard(1, "C001", gold);
    QCOMPARE(dm_DAO->GetCardTypeOfCard(card), gold);
    // An unknown card gives 0 and no error.
    QCOMPARE(dm_DAO->GetCardTypeOfCard(card + 1), 0);

    insert("insert into CardType_FundMode (intCardTypeID, vhrCode, vhrName) values (?, '002', '充500')",
           {gold});
    insert("insert into CardType_FundMode (intCardTypeID, vhrCode, vhrName) values (?, '001', '充100')",
           {gold});
    insert("insert into CardType_FundMode (intCardTypeID, vhrCode, vhrName) values (99, '003', '其他')");
    TPickList schemes;
    dm_DAO->FillFundModeList(schemes, gold);
    QCOMPARE(schemes.texts(), (QStringList{"001:充100", "002:充500"}));
    schemes.clear();
    // Card type 0 again means no filter, so the scheme of type 99 is counted too.
    dm_DAO->FillFundModeList(schemes, 0);
    QCOMPARE(schemes.count(), 3);
}

// ---------------------------------------------------------------- card accounts

void tst_dm_DAO_CardAccounts::newCardAccount()
{
    const int card = newCard(3, "P001");
    // The arguments are card, account category and item. Category 1 with item -1 is the stored
    // value and category 3 a time item. In Member_Account they become types 4 and 6, so category
    // and type must not be mixed up.
    const int stored = dm_DAO->NewCardAccount(card, 1, -1);
    const int item = dm_DAO->NewCardAccount(card, 3, 41);
    // Category 4 is not supported: the answer is 0, and the row check below shows that no account
    // was written for it.
    QCOMPARE(dm_DAO->NewCardAccount(card, 4, 0), 0);
    QSqlQuery q(db());
    q.exec("select intID, intType, intMemberID, vhrMemberCardNO from Member_Account order by intID");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), stored);
    QCOMPARE(q.value(1).toInt(), 4);
    QCOMPARE(q.value(2).toInt(), card);
    QCOMPARE(q.value(3).toString(), QStringLiteral("P001"));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toInt(), 6);
    QVERIFY(!q.next());
    QCOMPARE(accountOfItem(card, -1), stored);
    QCOMPARE(accountOfItem(card, 41), item);
    QCOMPARE(scalar("select intAccountCate from Card_AccountSet where intAccountID=?", {item}).toInt(), 3);
}

void tst_dm_DAO_CardAccounts::moneyAccountBySaleType_data()
{
    // QVariant again, because a card may have no sale type at all.
    QTest::addColumn<QVariant>("saleType");
    QTest::addColumn<bool>("found");
    QTest::newRow("money card") << QVariant(1) << true;
    QTest::newRow("card without sale type") << QVariant() << true;
    QTest::newRow("package card") << QVariant(3) << true;
    QTest::newRow("times card") << QVariant(2) << false;
}

void tst_dm_DAO_CardAccounts::moneyAccountBySaleType()
{
    QFETCH(QVariant, saleType);
    QFETCH(bool, found);
    const int card =
        insert("insert into Member_CardInfo (intSaleType, vhrCardNO) values (?, 'C')", {saleType});
    // The card has both kinds of account; its sale type decides.
    const int moneyAccount = dm_DAO->EnsureCardMoneyAccount(card);
    const int packageAccount = dm_DAO->NewCardAccount(card, 1, -1);
    int got = 0;
    // The lookup throws when it finds nothing. got is captured by reference and keeps its 0 in
    // that case, so the error is looked at first.
    const QString error = errorOf([&] { got = dm_DAO->GetCardMoneyAccountID(card); });
    if (!found) {
        QCOMPARE(error, kNoMoneyAccount);
        return;
    }
    QCOMPARE(error, QString());
    // A NULL sale type converts to 0 and so expects the money account, the same as sale type 1.
    // Only a package card expects the category 1 account.
    QCOMPARE(got, saleType.toInt() == 3 ? packageAccount : moneyAccount);

    // No card, or a card without its account.
    QCOMPARE(errorOf([&] { dm_DAO->GetCardMoneyAccountID(card + 100); }), kNoMoneyAccount);
    // This card exists but has no account. The lookup only reads and creates nothing, unlike
    // DepositToCardMoney, which opens the account it needs.
    const int bare =
        insert("insert into Member_CardInfo (intSaleType, vhrCardNO) values (?, 'D')", {saleType});
    QCOMPARE(errorOf([&] { dm_DAO->GetCardMoneyAccountID(bare); }), kNoMoneyAccount);
}

void tst_dm_DAO_CardAccounts::depositToCardAccounts()
{
    const int card = newCard(3, "P001");
    const int item = newItem("洗发");
    // In a deposit line FundTime is the number of times, Money the value credited and FundMoney
    // the part of that value which was paid.
    const QStringList lines{
        line({{"ItemID", QString::number(item)}, {"FundTime", "5"}, {"Money", "150"}, {"FundMoney", "120"}}),
        line({{"ItemID", "-1"}, {"Money", "850"}, {"FundMoney", "680"}})};
    // The card has no accounts yet, so both are created by this call, one for each item.
    dm_DAO->DepositToCardAccounts(card, "K001", lines);
    const int itemAccount = accountOfItem(card, item);
    const int stored = accountOfItem(card, -1);
    QVERIFY(itemAccount > 0 && stored > 0);
    Money times, paid;
    QCOMPARE(moneyBalance(itemAccount, &times, &paid), M("150"));
    QCOMPARE(times, M("5"));
    QCOMPARE(paid, M("120"));
    QCOMPARE(moneyBalance(stored, nullptr, &paid), M("850"));
    QCOMPARE(paid, M("680"));
    // The account made for item -1 is the one that the stored-value lookup gives for a package
    // card, so later top-ups and withdrawals reach the same money.
    QCOMPARE(dm_DAO->GetCardMoneyAccountID(card), stored);

    // A second deposit finds the accounts; a second money category is
    // always a new account; an empty line books nothing.
    dm_DAO->DepositToCardAccounts(card, "K002",
                                  {line({{"ItemID", "-1"}, {"Money", "100"}, {"FundMoney", "100"}}),
                                   line({{"ItemID", "-2"}, {"Money", "50"}}),
                                   line({{"ItemID", QString::number(item)}})});
    // 850 + 100 = 950 on the account found again. The three account settings are the item, -1 and
    // the new -2. Of the three lines only two made an entry, because the last has neither times
    // nor money.
    QCOMPARE(moneyBalance(stored), M("950"));
    QCOMPARE(countOf("Card_AccountSet"), 3);
    QCOMPARE(scalar("select count(*) from Member_AccountDetail where vhrOPKey='K002'").toInt(), 2);

    // Lines of a new item in one call share the new account.
    const int other = newItem("烫发");
    dm_DAO->DepositToCardAccounts(
        card, "K003",
        {line({{"ItemID", QString::number(other)}, {"FundTime", "2"}, {"Money", "60"}}),
         line({{"ItemID", QString::number(other)}, {"FundTime", "1"}, {"Money", "30"}})});
    QCOMPARE(scalar("select count(*) from Card_AccountSet where intItemID=?", {other}).toInt(), 1);
    moneyBalance(accountOfItem(card, other), &times);
    QCOMPARE(times, M("3"));
}

void tst_dm_DAO_CardAccounts::failedDepositToCardAccountsKeepsNothing_data()
{
    // The method must undo its own work in both settings: when it opens the transaction itself,
    // and when it runs within one that the caller has opened and still needs.
    QTest::addColumn<bool>("insideCallerUnit");
    QTest::newRow("own unit") << false;
    QTest::newRow("inside the caller's unit") << true;
}

// A line that fails takes back the lines before it (and the accounts they
// created); the caller sees the failure.
void tst_dm_DAO_CardAccounts::failedDepositToCardAccountsKeepsNothing()
{
    QFETCH(bool, insideCallerUnit);
    const int card = newCard(3, "P001");
    const int item = newItem("洗发");
    // Taken after the card and the item are written but before any account exists, so an account
    // left behind by the failed call would show up as well as an entry.
    const QString before = snapshot();
    if (insideCallerUnit)
        dm_DAO->BeginTransaction();
    // The first line is valid and would create an account holding 500. The second has negative
    // money and is refused, which has to remove that account again.
    const QString error = errorOf([&] {
        dm_DAO->DepositToCardAccounts(
            card, "K001",
            {line({{"ItemID", "-1"}, {"Money", "500"}, {"FundMoney", "500"}}),
             line({{"ItemID", QString::number(item)}, {"FundTime", "5"}, {"Money", "-150"}})});
    });
    QCOMPARE(error, kBadArguments);
    QCOMPARE(snapshot(), before);
    if (insideCallerUnit) {
        // The failure must not end the caller's transaction: it is still open here, and its commit
        // may bring none of the undone rows back.
        QVERIFY(dm_DAO->OwnsTransaction());
        dm_DAO->CommitTransaction();
    }
    QCOMPARE(snapshot(), before);
    // A transaction left open on the connection would hold up later work, so its end is checked in
    // both rows.
    QVERIFY(!TransactionGuard::isOpen(DMSys->Connection().connectionName()));
}

void tst_dm_DAO_CardAccounts::depositToCardMoney()
{
    // Nothing paid: nothing booked.
    const int card = newCard(1, "C001");
    const int account = dm_DAO->EnsureCardMoneyAccount(card);
    // The third argument is the amount credited and the fourth the amount paid. The paid amount
    // decides: 100 credited with 0 paid returns 0 in place of an entry id.
    QCOMPARE(dm_DAO->DepositToCardMoney(card, "T1", M("100"), Money()), 0);
    QCOMPARE(countOf("Member_AccountDetail"), 0);
    const int id = dm_DAO->DepositToCardMoney(card, "T1", M("120"), M("100"));
    QCOMPARE(scalar("select intAccountID from Member_AccountDetail where intID=?", {id}).toInt(), account);
    QCOMPARE(moneyBalance(account), M("120"));

    // A money card without its account gets the one that the stored-value
    // lookup finds again.
    const int fresh = newCard(1, "C002");
    // EnsureCardMoneyAccount is not called for this card on purpose; the deposit itself has to
    // open the account.
    const int first = dm_DAO->DepositToCardMoney(fresh, "T2", M("50"), M("50"));
    const int freshAccount = dm_DAO->GetCardMoneyAccountID(fresh);
    QCOMPARE(scalar("select intAccountID from Member_AccountDetail where intID=?", {first}).toInt(),
             freshAccount);
    dm_DAO->DepositToCardMoney(fresh, "T3", M("50"), M("50"));
    QCOMPARE(moneyBalance(freshAccount), M("100"));
    // The second deposit has to use the account of the first: 50 + 50 on one account, and not two
    // accounts with 50 each.
    QCOMPARE(scalar("select count(*) from Member_Account where intMemberCardID=?", {fresh}).toInt(), 1);

    // A package card without stored value gets its category-1 account.
    const int package = newCard(3, "P001");
    dm_DAO->DepositToCardMoney(package, "T4", M("30"), M("30"));
    QCOMPARE(moneyBalance(dm_DAO->GetCardMoneyAccountID(package)), M("30"));
}

void tst_dm_DAO_CardAccounts::withdrawFromCardMoney()
{
    const int card = newCard(1, "C001");
    const int account = dm_DAO->EnsureCardMoneyAccount(card);
    // 120 of stored value for 100 paid: each unit paid is worth 1.2 on the card.
    dm_DAO->DepositAccount(account, "D", M("120"), Money(), M("100"));
    // An amount of zero returns 0 as the entry id, as for deposits.
    QCOMPARE(dm_DAO->WithdrawFromCardMoney(card, "W", Money()), 0);
    const int id = dm_DAO->WithdrawFromCardMoney(card, "W", M("50"));
    // The amount to withdraw is given in paid money, not in stored value: 50 paid takes 50 * 120 /
    // 100 = 60 from the account and leaves 120 - 60 = 60.
    QCOMPARE(moneyAt("select decAccountMoney from Member_AccountDetail where intID=?", {id}), M("60"));
    QCOMPARE(moneyBalance(account), M("60"));
    QCOMPARE(errorOf([&] { dm_DAO->WithdrawFromCardMoney(newCard(2, "T"), "W", M("1")); }), kNoMoneyAccount);
}

// ---------------------------------------------------------------- exchange and operation lines

void tst_dm_DAO_CardAccounts::exchangeTimesAndMoney()
{
    const int card = newCard(3, "P001");
    const int cut = newItem("剪发");
    const int perm = newItem("烫发");
    // This sets the rates for the figures below: 80% of the stored value is paid (400 of 500), and
    // one cut is worth 20, of which 15 are paid.
    dm_DAO->DepositToCardAccounts(card, "OPEN",
                                  {line({{"ItemID", "-1"}, {"Money", "500"}, {"FundMoney", "400"}}),
                                   line({{"ItemID", QString::number(cut)},
                                         {"FundTime", "10"},
                                         {"Money", "200"},
                                         {"FundMoney", "150"}})});
    const int stored = accountOfItem(card, -1);
    const int cutAccount = accountOfItem(card, cut);

    // The sign of Time sets the direction. Negative times are given back at the value they have on
    // the account; positive times are bought for AccountMoney out of the stored value. The card
    // has no account for the perm yet, so the exchange must open one.
    QStringList lines{line({{"ItemID", QString::number(cut)}, {"Time", "-4"}}),
                      line({{"ItemID", QString::number(perm)}, {"Time", "2"}, {"AccountMoney", "100"}}),
                      line({{"ItemID", "999"}, {"Time", "-1"}})};
    dm_DAO->ExchangeCardTimesAndMoney(card, "EX1", lines);

    // 4 times of the cut are worth 80 (60 paid) and go to the stored value;
    // 2 perms bought for 100 of stored value (80 of it paid).
    Money times, paid;
    QCOMPARE(moneyBalance(cutAccount, &times, &paid), M("120"));
    QCOMPARE(times, M("6"));
    // 500 + 80 - 100 = 480, and paid 400 + 60 - 80 = 380. The 80 follows the rate of the opening
    // deposit, 400 / 500; an average over the 580 held after the give-back would make it about
    // 79.31.
    QCOMPARE(moneyBalance(stored, nullptr, &paid), M("480"));
    QCOMPARE(paid, M("380"));
    const int permAccount = accountOfItem(card, perm);
    QVERIFY(permAccount > 0);
    QCOMPARE(moneyBalance(permAccount, &times, &paid), M("100"));
    QCOMPARE(times, M("2"));
    QCOMPARE(paid, M("80"));

    // The exchange writes the entry ids into the caller's lines. For times given back it is the
    // entry on the item's account; for times bought it is the one on the stored value, not the one
    // on the new item account.
    const int giveBack = get(lines[0], "DetailID").toInt();
    QCOMPARE(scalar("select intAccountID from Member_AccountDetail where intID=?", {giveBack}).toInt(),
             cutAccount);
    QCOMPARE(scalar("select intDataType from Member_AccountDetail where intID=?", {giveBack}).toInt(), 2);
    const int buy = get(lines[1], "DetailID").toInt();
    QCOMPARE(scalar("select intAccountID from Member_AccountDetail where intID=?", {buy}).toInt(), stored);
    // A line whose item is not on the card is left as it is.
    QCOMPARE(get(lines[2], "DetailID"), QString());
}

void tst_dm_DAO_CardAccounts::failedExchangeKeepsNothing()
{
    const int card = newCard(3, "P001");
    const int cut = newItem("剪发");
    const int perm = newItem("烫发");
    dm_DAO->DepositToCardAccounts(card, "OPEN",
                                  {line({{"ItemID", "-1"}, {"Money", "50"}, {"FundMoney", "50"}}),
                                   line({{"ItemID", QString::number(cut)},
                                         {"FundTime", "10"},
                                         {"Money", "200"},
                                         {"FundMoney", "150"}})});
    // Taken after the opening deposit, so only the effects of the exchange are compared.
    const QString before = snapshot();
    // The times given back (worth 80) are booked first; buying for 200
    // then fails on the stored value (50 + 80): nothing of either stays.
    QStringList lines{line({{"ItemID", QString::number(cut)}, {"Time", "-4"}}),
                      line({{"ItemID", QString::number(perm)}, {"Time", "5"}, {"AccountMoney", "200"}})};
    // The perm costs 200 and the stored value reaches at most 50 + 80 = 130. The undo must also
    // cover the give-back, which was valid by itself.
    QCOMPARE(errorOf([&] { dm_DAO->ExchangeCardTimesAndMoney(card, "EX1", lines); }),
             QStringLiteral("账户余额不足或取款后余额低于账户最低限额"));
    QCOMPARE(snapshot(), before);
}

void tst_dm_DAO_CardAccounts::applyAndCancelAccountOperations()
{
    const int card = newCard(3, "P001");
    const int cut = newItem("剪发");
    dm_DAO->DepositToCardAccounts(card, "OPEN",
                                  {line({{"ItemID", "-1"}, {"Money", "100"}, {"FundMoney", "100"}}),
                                   line({{"ItemID", QString::number(cut)},
                                         {"FundTime", "10"},
                                         {"Money", "200"},
                                         {"FundMoney", "150"}})});
    const int stored = accountOfItem(card, -1);
    const int cutAccount = accountOfItem(card, cut);
    // A function and not a list, because ApplyAccountOperations writes its answers into the lines;
    // the check and the real run each need a fresh set. Kind 1 takes times from an account, with
    // Money holding the number of times; kind 2 puts money in.
    auto operationLines = [&] {
        return QStringList{
            line({{"AccountID", QString::number(cutAccount)}, {"OperateKind", "1"}, {"Money", "2"}}),
            line({{"AccountID", QString::number(stored)}, {"OperateKind", "2"}, {"Money", "30"}})};
    };

    // Check only: the answers without bookings.
    const QString before = snapshot();
    QStringList checked = operationLines();
    // With true as the second argument the call fills in the same value fields as a real run, but
    // DetailID is "0" because no entry exists.
    dm_DAO->ApplyAccountOperations("S001", true, checked);
    QCOMPARE(snapshot(), before);
    QCOMPARE(get(checked[0], "DetailID"), QStringLiteral("0"));
    // One of the ten times is worth 200 / 10 = 20, of which 150 / 10 = 15 are paid. Two times
    // therefore answer 30 in FundMoney and 40 in AccountMoney.
    QCOMPARE(get(checked[0], "FundMoney"), QStringLiteral("30"));
    QCOMPARE(get(checked[0], "AccountMoney"), QStringLiteral("40"));
    QCOMPARE(get(checked[1], "DetailID"), QStringLiteral("0"));

    QStringList lines = operationLines();
    dm_DAO->ApplyAccountOperations("S001", false, lines);
    QVERIFY(get(lines[0], "DetailID").toInt() > 0);
    QCOMPARE(get(lines[0], "FundMoney"), QStringLiteral("30"));
    QCOMPARE(get(lines[0], "AccountMoney"), QStringLiteral("40"));
    QVERIFY(get(lines[1], "DetailID").toInt() > 0);
    // Kind 2 reports no consumed value, so both fields are "0" although 30 has been booked in.
    QCOMPARE(get(lines[1], "FundMoney"), QStringLiteral("0"));
    QCOMPARE(get(lines[1], "AccountMoney"), QStringLiteral("0"));
    Money times;
    moneyBalance(cutAccount, &times);
    QCOMPARE(times, M("8"));
    QCOMPARE(moneyBalance(stored), M("130"));

    // Needs the lines as the real run left them: the cancellation goes by the DetailID written
    // there together with OperateKind. Fresh lines from operationLines() carry no entry id.
    dm_DAO->CancelAccountOperations(lines);
    moneyBalance(cutAccount, &times);
    QCOMPARE(times, M("10"));
    QCOMPARE(moneyBalance(stored), M("100"));

    // A cancellation that fails takes back the others and is reported.
    const QString afterCancel = snapshot();
    // The same lines are passed a second time. Their entries are already cancelled, so balances
    // must not be returned twice.
    QCOMPARE(errorOf([&] { dm_DAO->CancelAccountOperations(lines); }),
             QStringLiteral("消费明细不存在或已取消"));
    QCOMPARE(snapshot(), afterCancel);

    // More times than the account holds: refused, nothing kept.
    QStringList tooMany{
        line({{"AccountID", QString::number(stored)}, {"OperateKind", "2"}, {"Money", "30"}}),
        line({{"AccountID", QString::number(cutAccount)}, {"OperateKind", "1"}, {"Money", "11"}})};
    // The deposit of 30 comes first and is valid; the 11 times asked of an account with 10 then
    // fail the call, and the deposit has to go as well.
    QCOMPARE(errorOf([&] { dm_DAO->ApplyAccountOperations("S002", false, tooMany); }),
             QStringLiteral("账户次数不足或透支额度不足"));
    QCOMPARE(snapshot(), afterCancel);
}

void tst_dm_DAO_CardAccounts::badOperationKindKeepsNothing()
{
    const int card = newCard(3, "P001");
    const int stored = dm_DAO->NewCardAccount(card, 1, -1);
    const QString before = snapshot();
    // The bad kind stands in the second line so that a valid booking comes before it and has to be
    // undone.
    QStringList lines{line({{"AccountID", QString::number(stored)}, {"OperateKind", "2"}, {"Money", "30"}}),
                      line({{"AccountID", QString::number(stored)}, {"OperateKind", "3"}, {"Money", "1"}})};
    QCOMPARE(errorOf([&] { dm_DAO->ApplyAccountOperations("S", false, lines); }), kBadArguments);
    QCOMPARE(snapshot(), before);
    // No account entry is left at this point, yet the error is the one for bad arguments and not
    // the one for a missing entry: the kind is judged before the entry is missed.
    QCOMPARE(errorOf([&] {
                 dm_DAO->CancelAccountOperations({line({{"DetailID", "1"}, {"OperateKind", "0"}})});
             }),
             kBadArguments);
}

void tst_dm_DAO_CardAccounts::timeItemAccounts()
{
    const int card = newCard(3, "P001");
    // A card without time items gives no value at all, which callers must tell apart from a list;
    // has_value has to be checked before the list is used.
    QVERIFY(!dm_DAO->ListCardTimeItemAccounts(card).has_value());
    const int cut = newItem("剪发");
    const int perm = newItem("烫发");
    const int wash = newItem("洗发");
    dm_DAO->DepositToCardAccounts(
        card, "OPEN",
        {line({{"ItemID", QString::number(cut)}, {"FundTime", "3.5"}, {"Money", "70"}}),
         line({{"ItemID", QString::number(perm)}, {"FundTime", "2"}, {"Money", "200"}}),
         line({{"ItemID", "-1"}, {"Money", "10"}})});
    const int cutAccount = accountOfItem(card, cut);
    const int permAccount = accountOfItem(card, perm);

    const std::optional<QStringList> list = dm_DAO->ListCardTimeItemAccounts(card);
    QVERIFY(list.has_value());
    // Three accounts exist, but the stored value (item -1) is not a time item and is left out.
    QCOMPARE(list->size(), 2);
    QCOMPARE(get(list->at(0), "intAccountID").toInt(), cutAccount);
    QCOMPARE(get(list->at(0), "intTimeCardPayItemID").toInt(), cut);
    QCOMPARE(get(list->at(0), "vhrPayItem"), QStringLiteral("剪发"));
    QCOMPARE(get(list->at(0), "decSurplusTime"), QStringLiteral("3.5"));
    QCOMPARE(get(list->at(0), "decValidSurplusTime"), QStringLiteral("3.5"));

    // To an item the card already holds: refused, nothing changed.
    const QString before = snapshot();
    // The arguments are card, present item and new item. Allowing this would leave the card with
    // two accounts for the perm.
    QCOMPARE(errorOf([&] { dm_DAO->ChangeCardTimeItem(card, cut, perm); }),
             QStringLiteral("目标计次项目在本卡内已存在"));
    QCOMPARE(snapshot(), before);
    dm_DAO->ChangeCardTimeItem(card, cut, wash);
    // The account keeps its id and so its entries and balance; only the item it is set to changes
    // from cut to wash.
    QCOMPARE(accountOfItem(card, wash), cutAccount);
    QCOMPARE(accountOfItem(card, cut), 0);

    // Used-up time items leave the card; their accounts stay.
    dm_DAO->ConsumeAccount(permAccount, 3, Money(), Money(), Money(), M("1.99"), "S", false);
    dm_DAO->DeleteUsedUpTimeItemAccounts(card);
    QCOMPARE(accountOfItem(card, wash), cutAccount);
    QVERIFY(accountOfItem(card, perm) > 0);
    // Now 0.005 is left, and this counts as used up. The limit thus lies above 0.005 and not above
    // 0.01.
    dm_DAO->ConsumeAccount(permAccount, 3, Money(), Money(), Money(), M("0.005"), "S", false);
    dm_DAO->DeleteUsedUpTimeItemAccounts(card);
    QCOMPARE(accountOfItem(card, perm), 0);
    // Only the link in Card_AccountSet is removed. The two links that remain are the wash and the
    // stored value, which stays although it has no times.
    QCOMPARE(scalar("select count(*) from Member_Account where intID=?", {permAccount}).toInt(), 1);
    QCOMPARE(scalar("select count(*) from Card_AccountSet where intCardID=?", {card}).toInt(), 2);
}

// ---------------------------------------------------------------- returning a card

void tst_dm_DAO_CardAccounts::canReturnCard_data()
{
    QTest::addColumn<QVariant>("saleType");
    QTest::addColumn<QString>("money");      // stored value left (money cards, category 1)
    QTest::addColumn<QString>("times");      // times left (category 3)
    QTest::addColumn<QString>("startMoney"); // opening balance (money cards)
    QTest::addColumn<bool>("canReturn");
    // A money card may be returned with 0.005 left but not with 0.01. The package card rows
    // differ: there 0.005 of money already blocks the return.
    QTest::newRow("money card, 0.005 left") << QVariant(1) << "0.005"
                                            << "0"
                                            << "0" << true;
    QTest::newRow("money card, 0.01 left") << QVariant(1) << "0.01"
                                           << "0"
                                           << "0" << false;
    QTest::newRow("money card, all spent") << QVariant(1) << "0"
                                           << "0"
                                           << "0" << true;
    // The booked deposit is fully consumed in this row, so only the 50 in decStartMoney can block
    // the return: the opening balance counts as money left.
    QTest::newRow("money card, money in the opening balance") << QVariant(1) << "0"
                                                              << "0"
                                                              << "50" << false;
    // No account is created for this row; a times card may be returned without one.
    QTest::newRow("times card") << QVariant(2) << "0"
                                << "0"
                                << "0" << true;
    // Money counts as the card shows it, at the cent.
    QTest::newRow("package card, empty") << QVariant(3) << "0.004"
                                         << "0.005"
                                         << "0" << true;
    // Rounded to the cent, 0.005 shows as 0.01 and blocks the return, while the 0.004 of the row
    // before shows as 0.00. Times are judged differently: 0.005 times passed in that row, and 0.01
    // times is refused below.
    QTest::newRow("package card, half a cent left") << QVariant(3) << "0.005"
                                                    << "0"
                                                    << "0" << false;
    QTest::newRow("package card, money left") << QVariant(3) << "0.01"
                                              << "0"
                                              << "0" << false;
    QTest::newRow("package card, times left") << QVariant(3) << "0"
                                              << "0.01"
                                              << "0" << false;
    // A sale type that the check does not know is refused, even with nothing on the card.
    QTest::newRow("other sale type") << QVariant(9) << "0"
                                     << "0"
                                     << "0" << false;
}

void tst_dm_DAO_CardAccounts::canReturnCard()
{
    QFETCH(QVariant, saleType);
    QFETCH(QString, money);
    QFETCH(QString, times);
    QFETCH(QString, startMoney);
    QFETCH(bool, canReturn);
    const int card =
        insert("insert into Member_CardInfo (intSaleType, vhrCardNO) values (?, 'C')", {saleType});
    // The balance of a money card is made with real bookings: 10 is deposited and 10 less the
    // wanted rest is consumed, so for 0.005 the consumption is 9.995.
    if (saleType.toInt() == 1) {
        const int account = dm_DAO->EnsureCardMoneyAccount(card);
        exec("update Member_Account set decStartMoney=? where intID=?", {startMoney.toDouble(), account});
        dm_DAO->DepositAccount(account, "D", M("10"), Money(), M("10"));
        dm_DAO->ConsumeAccount(account, 3, Money(), Money(), M("10") - M(qPrintable(money)), Money(), "S",
                               false);
    } else if (saleType.toInt() == 3) {
        // For a package card the surplus fields are set directly, money on the category 1 account
        // and times on the category 3 account, so each can be tested without the other.
        const int stored = dm_DAO->NewCardAccount(card, 1, -1);
        const int item = dm_DAO->NewCardAccount(card, 3, 41);
        exec("update Member_Account set decMoneySurplus=? where intID=?", {money.toDouble(), stored});
        exec("update Member_Account set decTimeSurplus=? where intID=?", {times.toDouble(), item});
    }
    QCOMPARE(dm_DAO->CanReturnCard(card), canReturn);
    // A card that does not exist cannot be returned; the answer is false and not an error.
    QVERIFY(!dm_DAO->CanReturnCard(card + 100));
}

// ---------------------------------------------------------------- links, records, prices

void tst_dm_DAO_CardAccounts::payTimeDetailsAndTopUpPayMode()
{
    exec("insert into Sale_PayItemTimeDetails (intPayDetailID, intAccountDetailID) values (7, 31)");
    exec("insert into Sale_PayItemTimeDetails (intPayDetailID, intAccountDetailID) values (7, 32)");
    exec("insert into Sale_PayItemTimeDetails (intPayDetailID, intAccountDetailID) values (8, 33)");
    // Each entry comes back as a "detailid=" line, in the order in which the links were written,
    // and the link of payment 8 must not appear.
    const QStringList list = dm_DAO->ListPayTimeDetails(7);
    QCOMPARE(list, (QStringList{"detailid=31", "detailid=32"}));
    QVERIFY(dm_DAO->ListPayTimeDetails(9).isEmpty());
    dm_DAO->DeletePayTimeDetails(7);
    QVERIFY(dm_DAO->ListPayTimeDetails(7).isEmpty());
    QCOMPARE(dm_DAO->ListPayTimeDetails(8).size(), 1);

    const int topUp1 =
        insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode) values (2, 5, 1)");
    const int topUp2 =
        insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode) values (2, 5, 1)");
    const int sale =
        insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode) values (1, 5, 1)");
    const int otherBill =
        insert("insert into Sale_BillPayDetails (intType, intBillID, intPayMode) values (2, 6, 1)");
    // The arguments are bill, pay mode and card entry. Only rows of type 2 on bill 5 may change,
    // hence the two counter-examples: a type 1 row on the same bill and a type 2 row on bill 6.
    dm_DAO->SetTopUpPayMode(5, 6, 44);
    for (int id : {topUp1, topUp2}) {
        QCOMPARE(scalar("select intPayMode from Sale_BillPayDetails where intID=?", {id}).toInt(), 6);
        QCOMPARE(scalar("select intCardDetailID from Sale_BillPayDetails where intID=?", {id}).toInt(), 44);
    }
    for (int id : {sale, otherBill}) {
        QCOMPARE(scalar("select intPayMode from Sale_BillPayDetails where intID=?", {id}).toInt(), 1);
        QVERIFY(scalar("select intCardDetailID from Sale_BillPayDetails where intID=?", {id}).isNull());
    }
    // A card entry of 0 is stored as NULL. Changing to another pay mode this way removes the
    // earlier link to entry 44.
    dm_DAO->SetTopUpPayMode(5, 2, 0);
    QVERIFY(scalar("select intCardDetailID from Sale_BillPayDetails where intID=?", {topUp1}).isNull());
    QCOMPARE(scalar("select intPayMode from Sale_BillPayDetails where intID=?", {topUp1}).toInt(), 2);
}

void tst_dm_DAO_CardAccounts::cardOperateRecord()
{
    // The card id comes first and the record type second, while the query below reads the type
    // first: 3 is the type and 12 the card.
    const int id = dm_DAO->AddCardOperateRecord(12, 3, M("88.8"), "C001", "金卡");
    QVERIFY(id > 0);
    QSqlQuery q(db());
    q.exec(QStringLiteral("select intType, intCardID, vhrCardNo, vhrCardType, decMoney, dtmTime"
                          " from Card_OperateRecords where intID=%1")
               .arg(id));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    QCOMPARE(q.value(1).toInt(), 12);
    QCOMPARE(q.value(2).toString(), QStringLiteral("C001"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("金卡"));
    QCOMPARE(Money::fromVariant(q.value(4)), M("88.8"));
    // 19 characters are the length of a date and time to the second, yyyy-MM-dd HH:mm:ss. The
    // value itself depends on the clock and is not compared.
    QCOMPARE(q.value(5).toString().size(), 19);
}

void tst_dm_DAO_CardAccounts::itemPrices()
{
    const int item = newItem("剪发", 38.5);
    Money base, member, cardType;
    dm_DAO->GetItemPrices(1, item, 7, &base, &member, &cardType);
    // Without any price rows the base price comes from the item's own decOutPrice. The other two
    // have no such fallback: -1 means that no price is set, which differs from a price of 0.
    QCOMPARE(base, M("38.5"));
    QCOMPARE(member, M("-1"));
    QCOMPARE(cardType, M("-1"));
    QCOMPARE(dm_DAO->GetItemSalePrice(item), M("38.5"));
    // An unknown item gives a price of zero here, not the -1 used by GetItemPrices.
    QCOMPARE(dm_DAO->GetItemSalePrice(item + 100), Money());

    const QString sql = QStringLiteral("insert into Item_PriceSet (intItemID, intPriceCate, intPriceType,"
                                       " intCardTypeID, decPrice) values (?, ?, ?, ?, ?)");
    // Price type 1 is the base price, 2 the member price and 3 the price for one card type. Only
    // type 3 carries a card type id; the others store NULL.
    exec(sql, {item, 1, 1, QVariant(), 35.0});
    exec(sql, {item, 1, 2, QVariant(), 30.0});
    // The row for card type 8 is written before the one for 7, so taking the first type 3 row
    // would give 20 and not the expected 25.
    exec(sql, {item, 1, 3, 8, 20.0});
    exec(sql, {item, 1, 3, 7, 25.0});
    exec(sql, {item, 2, 2, QVariant(), 10.0});
    dm_DAO->GetItemPrices(1, item, 7, &base, &member, &cardType);
    QCOMPARE(base, M("35"));
    QCOMPARE(member, M("30"));
    QCOMPARE(cardType, M("25"));
    // Another price category has only its member price.
    dm_DAO->GetItemPrices(2, item, 7, &base, &member, &cardType);
    // Categories do not mix: the 35 set for category 1 is not used for category 2, which falls
    // back to the item's own 38.5.
    QCOMPARE(base, M("38.5"));
    QCOMPARE(member, M("10"));
    QCOMPARE(cardType, M("-1"));
    // Card type 9 has no row of its own. It gets -1 and does not borrow the price of type 7 or 8.
    dm_DAO->GetItemPrices(1, item, 9, &base, &member, &cardType);
    QCOMPARE(cardType, M("-1"));
}

// The class with Q_OBJECT is declared in this source and not in a header, so its moc output has to
// be included at the end; without it the meta-object code is missing and the program does not
// link.
KORVANE_TEST_MAIN(tst_dm_DAO_CardAccounts)

} // namespace tst_dm_DAO_CardAccounts_unit
#include "tst_dm_DAO_CardAccounts.moc"
