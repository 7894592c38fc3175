// The ledger's book: what each balance expression counts (opening money in
// or out, which accounts, rounding) on one small set of cards, and the
// writers that undo and empty movements.
#include "core/DMSys.h"
#include "core/dm_DAO_LedgerBook.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QtTest>

namespace tst_dm_DAO_LedgerBook_unit {

namespace {

using TestSql::exec;

QVariant scalarBook(const QString& sql, const QVariantList& values = {})
{
    return TestSql::value(sql, values);
}

// SQLite's last_insert_rowid() gives the id of the latest insert on the connection, so the select
// has to come straight after the insert, with no other insert between them.
int insertBook(const QString& sql, const QVariantList& values = {})
{
    exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

int cardBook(int saleType)
{
    // Card numbers are unique among live cards.
    static int cards = 0;
    // The static counter keeps rising across test functions, so a number is never reused within
    // one run: the first two cards of sale type 1 become C1-1 and C1-2.
    return insertBook("insert into Member_CardInfo (vhrCardNO, intSaleType) values (?, ?)",
                      {QStringLiteral("C%1-%2").arg(saleType).arg(++cards), saleType});
}

// Both amounts are QVariant so that a test can store NULL instead of 0; an empty QVariant leaves
// the column null.
int accountBook(int type, int cardId, const QVariant& opening, const QVariant& stored = {})
{
    return insertBook("insert into Member_Account (intType, intMemberCardID, decStartMoney, decMoneySurplus)"
                      " values (?, ?, ?, ?)",
                      {type, cardId, opening, stored});
}

// The amount is passed without a sign, and the property gives the direction: 1 adds, -1 subtracts
// and 0 marks an undone movement that counts nothing. So 30.5 with property -1 lowers the balance
// by 30.5.
int movementBook(int account, int property, double money, const QString& key = QStringLiteral("K"),
                 int dataType = 1, const QString& opType = QStringLiteral("账户充值"))
{
    return insertBook("insert into Member_AccountDetail (intAccountID, intDataType, vhrOPType, vhrOPKey,"
                      " intProperty, decAccountMoney) values (?, ?, ?, ?, ?, ?)",
                      {account, dataType, opType, key, property, money});
}

} // namespace

// QtTest runs the private slots as tests, apart from init(), cleanup() and the _data slot. Init()
// rebuilds the whole set of cards before each test function and each data row, so a test may
// change rows freely. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class tst_dm_DAO_LedgerBook : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void balances_data();
    void balances();
    void accountBalanceCountsOpening();
    void undoCardMovements();
    void emptyAccounts();

private:
    TestHome* m_home = nullptr;
    int m_money = 0;   // money card: opening 50, movements 100 - 30.5 + 0.004, one undone 20
    int m_credit = 0;  // money card with a second, non stored-value account linked to it
    int m_package = 0; // package card: stored balances 40 (cate 1), 15 (cate 2), 2.5 (cate 3)
    int m_bare = 0;    // card without accounts
    int m_stored = 0;  // the money card's stored-value account
};

void tst_dm_DAO_LedgerBook::init()
{
    m_home = new TestHome;
    // The data module is created after the test home and deleted before it, so it lives entirely
    // within the home's lifetime.
    DMSys = new TDMSys;

    m_money = cardBook(1);
    m_stored = accountBook(1, m_money, 50);
    movementBook(m_stored, 1, 100);
    movementBook(m_stored, -1, 30.5, "S1", 3, "前台收银");
    movementBook(m_stored, 1, 0.004);
    // Property 0 makes this movement undone from the start, so any balance that includes the 20 is
    // wrong.
    movementBook(m_stored, 0, 20, "S2", 3, "前台收银");

    m_credit = cardBook(1);
    const int typeOne = accountBook(1, m_credit, QVariant());
    movementBook(typeOne, 1, 10);
    const int other = accountBook(2, m_credit, 5);
    movementBook(other, 1, 7);

    m_package = cardBook(3);
    int cate = 0;
    // Package accounts are saved with card id 0 and reach their card only through Card_AccountSet.
    // The cate is raised after the account is made, so types 4, 5 and 6 pair with cates 1, 2 and
    // 3.
    for (const double stored : {40.0, 15.0, 2.5}) {
        const int account = accountBook(4 + cate, 0, QVariant(), stored);
        // Movements of a package account do not make its card balance.
        movementBook(account, 1, 999);
        exec("insert into Card_AccountSet (intCardID, intAccountCate, intAccountID) values (?, ?, ?)",
             {m_package, ++cate, account});
    }

    m_bare = cardBook(1);
}

void tst_dm_DAO_LedgerBook::cleanup()
{
    delete DMSys;
    DMSys = nullptr;
    delete m_home;
    m_home = nullptr;
}

// QtTest calls this before init(), when the card ids do not exist yet, so rows name their card by
// a string that balances() turns into an id. Raw amounts are in ten-thousandths: 69.504 is 695040,
// and the opening 50 adds 500000 to give 1195040.
void tst_dm_DAO_LedgerBook::balances_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QVariant>("cardBalance"); // exact, without opening money
    QTest::addColumn<qint64>("movementsRaw");  // exact, without opening money
    QTest::addColumn<qint64>("moneyLeftRaw");  // exact, with the stored-value accounts' opening money
    // 100 - 30.5 + 0.004; the undone 20 counts nothing.
    QTest::newRow("money card") << "money" << QVariant(69.504) << qint64(695040) << qint64(1195040);
    // Every linked account moves the card balance; only stored-value
    // accounts are money left.
    QTest::newRow("second account") << "credit" << QVariant(17.0) << qint64(170000) << qint64(100000);
    // Of the stored 40, 15 and 2.5, the 15 of cate 2 is left out, which gives 42.5. The raw
    // columns stay 0 because the package accounts do not carry the card's id.
    QTest::newRow("package card") << "package" << QVariant(42.5) << qint64(0) << qint64(0);
    QTest::newRow("no accounts") << "bare" << QVariant() << qint64(0) << qint64(0);
}

void tst_dm_DAO_LedgerBook::balances()
{
    QFETCH(QString, card);
    QFETCH(QVariant, cardBalance);
    QFETCH(qint64, movementsRaw);
    QFETCH(qint64, moneyLeftRaw);
    // Any name other than the first three selects the bare card, so a new card needs its own
    // branch here.
    const int id = card == "money"     ? m_money
                   : card == "credit"  ? m_credit
                   : card == "package" ? m_package
                                       : m_bare;
    // The three expressions fill the cells in the order of the data columns. Passing them to one
    // arg() call replaces all the markers in a single pass.
    const QString sql =
        QStringLiteral("select %1, %2, %3 from Member_CardInfo a where a.intID = ?")
            .arg(TLedgerBook::CardBalance(QStringLiteral("a.intID"), QStringLiteral("a.intSaleType")),
                 TLedgerBook::CardMovementsBalanceRaw(QStringLiteral("a.intID")),
                 TLedgerBook::CardMoneyLeftRaw(QStringLiteral("a.intID")));
    const QStringList row = TestSql::rows(sql, {id});
    QCOMPARE(row.size(), 1);
    const QStringList cells = row.first().split('|');
    // A card without accounts has a null balance, not zero, and rows() shows null as "-". Other
    // balances are compared as Money, so noise from the double conversion does not matter.
    if (cardBalance.isNull())
        QCOMPARE(cells.at(0), QStringLiteral("-"));
    else
        QCOMPARE(Money::fromDouble(cells.at(0).toDouble()), Money::fromDouble(cardBalance.toDouble()));
    QCOMPARE(cells.at(1).toLongLong(), movementsRaw);
    QCOMPARE(cells.at(2).toLongLong(), moneyLeftRaw);
}

void tst_dm_DAO_LedgerBook::accountBalanceCountsOpening()
{
    // The account balance is the opening money and every movement; the sums
    // of the card-type totals leave the opening out.
    QCOMPARE(scalarBook("select " + TLedgerBook::AccountMoneyBalanceRaw("?"), {m_stored}).toLongLong(),
             qint64(1195040));
    // An unknown account gives null, which callers can tell from a balance of zero.
    QVERIFY(scalarBook("select " + TLedgerBook::AccountMoneyBalanceRaw("?"), {9999}).isNull());
    const QString sums = QStringLiteral("select %1, %2 from Member_CardInfo c where c.intID = ?")
                             .arg(TLedgerBook::CardMovementsSum("c.intID", "decAccountMoney"),
                                  TLedgerBook::PackageMovementsSum("c.intID", "decAccountMoney"));
    QCOMPARE(TestSql::rows(sums, {m_money}).value(0).split('|').value(1), QStringLiteral("-"));
    // All three package accounts count here, cate 2 included: 3 times 999 is 2997.
    QCOMPARE(TestSql::rows(sums, {m_package}).value(0).split('|').value(1).toDouble(), 2997.0);
    QVERIFY(qAbs(TestSql::rows(sums, {m_money}).value(0).split('|').value(0).toDouble() - 69.504) < 1e-9);
}

void tst_dm_DAO_LedgerBook::undoCardMovements()
{
    // Four movements now share the key S1: the 30.5 from init() and this one should be undone,
    // while the one on another card and the one of another kind should stay.
    const int again = movementBook(m_stored, -1, 5, "S1", 3, "前台收银");
    const int otherCard = accountBook(1, m_bare, QVariant());
    const int foreign = movementBook(otherCard, -1, 5, "S1", 3, "前台收银");
    const int otherKind = movementBook(m_stored, -1, 5, "S1", 2, "账户取款");

    TLedgerBook book(DMSys->Connection());
    // Two movements are undone but they share one account, so its id is returned once.
    QCOMPARE(book.UndoCardMovements(m_money, "S1", "前台收银", 3), QList<int>({m_stored}));
    QCOMPARE(TestSql::rows("select vhrOPKey, intDataType, intProperty from Member_AccountDetail"
                           " where intAccountID = ? and vhrOPKey = 'S1' order by intID",
                           {m_stored}),
             QStringList({"S1|3|0", "S1|3|0", "S1|2|-1"}));
    QCOMPARE(scalarBook("select intProperty from Member_AccountDetail where intID = ?", {foreign}).toInt(), -1);
    // Undone movements no longer match, so a repeated call changes nothing and returns an empty
    // list.
    QCOMPARE(book.UndoCardMovements(m_money, "S1", "前台收银", 3), QList<int>());

    // UndoDetail() goes by the movement's own id and returns its account, or 0 when the id does
    // not exist.
    QCOMPARE(book.UndoDetail(otherKind), m_stored);
    QCOMPARE(scalarBook("select intProperty from Member_AccountDetail where intID = ?", {otherKind}).toInt(), 0);
    QCOMPARE(book.UndoDetail(999999), 0);
    Q_UNUSED(again);
}

void tst_dm_DAO_LedgerBook::emptyAccounts()
{
    const int keep = accountBook(1, m_bare, QVariant(), 3);
    const int kept = movementBook(keep, 1, 3);
    const int gone = movementBook(m_stored, -1, 1, "S9", 3);
    // The lowest id on the account is the deposit of 100 that init() inserted first.
    const int deposit = scalarBook("select min(intID) from Member_AccountDetail where intAccountID = ?",
                                   {m_stored})
                            .toInt();
    // accountBook() left this balance null, so it needs a value first; otherwise the null check
    // after emptying would prove nothing.
    exec("update Member_Account set decMoneySurplus = 119.5 where intID = ?", {m_stored});
    // A match between the emptied account's rows, and one from another
    // account's movement to its deposit: both go.
    exec("insert into member_accountpaymoneydetails (intADID, intPayADID, decMoney) values (?, ?, 1)",
         {gone, deposit});
    exec("insert into member_accountpaymoneydetails (intADID, intPayADID, decMoney) values (?, ?, 1)",
         {kept, deposit});
    // This match belongs to the other account and names no paying movement, so it must survive.
    exec("insert into member_accountpaymoneydetails (intADID, intPayADID, decMoney) values (?, null, 1)",
         {kept});

    // The first argument is SQL text that selects the accounts, and its placeholder is bound by
    // name from the map, whose key has no colon.
    TLedgerBook(DMSys->Connection()).EmptyAccounts(":account", {{"account", m_stored}});

    QCOMPARE(scalarBook("select count(*) from Member_AccountDetail where intAccountID = ?", {m_stored}).toInt(),
             0);
    QVERIFY(scalarBook("select decMoneySurplus from Member_Account where intID = ?", {m_stored}).isNull());
    // Only the match with the null payer remains, and coalesce shows that null as 0.
    QCOMPARE(TestSql::rows("select intADID, coalesce(intPayADID, 0) from member_accountpaymoneydetails"),
             QStringList({QStringLiteral("%1|0").arg(kept)}));
    QCOMPARE(scalarBook("select decMoneySurplus from Member_Account where intID = ?", {keep}).toDouble(), 3.0);
    QCOMPARE(scalarBook("select count(*) from Member_AccountDetail where intAccountID = ?", {keep}).toInt(), 1);
}

KORVANE_TEST_MAIN(tst_dm_DAO_LedgerBook)

} // namespace tst_dm_DAO_LedgerBook_unit
#include "tst_dm_DAO_LedgerBook.moc"
