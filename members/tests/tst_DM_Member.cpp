// The member module's card side: the member-card query and its balance,
// finding cards by number with and without password, the password checks,
// the card in the reader, card tables, codes and the automatic card number.
#include "core/DMSys.h"
#include "core/RunDateTime.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestSql.h"
#include "devices/dm_CardDevice.h"
#include "devices/tests/MifareTestRig.h"
#include "members/DM_Member.h"

#include "core/testsupport/TestRegistry.h"
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QtTest>

namespace tst_DM_Member_unit {

namespace {

// The id is read back on the same connection right after the insert, since last_insert_rowid()
// tells only of the latest insert there.
int insert(const QString& sql, const QVariantList& values)
{
    TestSql::exec(sql, values);
    return TestSql::value("select last_insert_rowid()").toInt();
}

// The deleted flag is a QVariant so that a test can store 0, 1 or null. The name is made from the
// code, so member 000001 is "顾客000001", which cardTables() checks.
int newMember(const QString& code, const QVariant& isDel = 0)
{
    return insert("insert into Member_Info (vhrCode, vhrName, intIsDel) values (?, ?, ?)",
                  {code, QStringLiteral("顾客") + code, isDel});
}

// The stored form of a password, made once per password: hashing is slow
// on purpose.
QString storedForm(const QString& password)
{
    // The static table outlives the single test, so each password is hashed once for the whole
    // run. Cards with equal passwords therefore hold the same stored text. The empty password goes
    // through the same step.
    static QHash<QString, QString> made;
    if (!made.contains(password))
        made.insert(password, TDM_Member::CardSecretStoredForm(password));
    return made.value(password);
}

// A card; the password is stored as the module stores card secrets.
int newCard(const QString& cardNo, int member, const QString& password = QString(),
            const QVariant& status = 0, const QVariant& reason = QVariant(), int saleType = 1)
{
    // Status and reason are QVariants so that null can be stored too. The 4 at the end goes into
    // intTime and is the value cardTables() expects as "Time".
    return insert(
        "insert into Member_CardInfo (vhrCardNO, intMemberID, vhrPassWord, intStatus, vhrStatusReason,"
        " intSaleType, intTime) values (?, ?, ?, ?, ?, ?, 4)",
        {cardNo, member, storedForm(password), status, reason, saleType});
}

// An account is tied to its owner in one of two ways: cardLink fills intMemberCardID, ownerLink
// fills intMemberID. For points and package accounts balance() passes a card id as ownerLink, for
// the credit account a member id.
int newAccount(int type, const QVariant& cardLink, const QVariant& ownerLink,
               const QVariant& surplus = QVariant())
{
    return insert("insert into Member_Account (intType, intMemberCardID, intMemberID, decMoneySurplus)"
                  " values (?, ?, ?, ?)",
                  {type, cardLink, ownerLink, surplus});
}

// The property is the sign of the amount in the balance: 1 adds, -1 takes away and 0 leaves the
// amount out, as for a reversed debit.
void addDetail(int account, double money, int property)
{
    TestSql::exec(
        "insert into Member_AccountDetail (intAccountID, decAccountMoney, intProperty) values (?, ?, ?)",
        {account, money, property});
}

// Unless the query holds exactly one row, the answer is a text with the row count. Converted to a
// number it gives 0, so a comparison with a real id or amount fails.
QVariant cardValue(const TRecordRows* model, const char* column)
{
    if (model->rowCount() != 1)
        return QStringLiteral("rows: %1").arg(model->rowCount());
    return model->record(0).value(QLatin1String(column));
}

// Finds the column by its header text. A field that does not exist gives the text "no field" and
// not a null value, so a misspelt name cannot pass an isNull() check.
QVariant tableValue(QStandardItemModel* table, int row, const char* field)
{
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->headerData(c, Qt::Horizontal).toString() == QLatin1String(field))
            return table->data(table->index(row, c));
    return QStringLiteral("no field");
}

} // namespace

// Each test function and each data row gets a new home, system module and member module from
// init(), so card numbers such as 0001 can be used again in every case.
class tst_DM_Member : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cardNoAndPassword_data();
    void cardNoAndPassword();
    void removedCardIsNotOpenedNorCounted();
    void verifyCardPassword_data();
    void verifyCardPassword();
    void noSecretInClear();
    void balance_data();
    void balance();
    void cardTables();
    void cardInReader_data();
    void cardInReader();
    void cardNoFree_data();
    void cardNoFree();
    void autoCardNo();
    void memberCodeAndCardTypes();

private:
    TestHome* m_home = nullptr;
};

void tst_DM_Member::init()
{
    // The home is made first and deleted last, and DMSys exists before the member module and
    // outlives it; cleanup() goes in the reverse order.
    m_home = new TestHome;
    DMSys = new TDMSys;
    DM_Member = new TDM_Member;
}

void tst_DM_Member::cleanup()
{
    // autoCardNo() sets a fixed clock. It is taken away here because cleanup() runs even after a
    // failed check, so the fixed time cannot leak into the next test.
    TRunDateTime::SetLocalClock({});
    delete DM_Member;
    delete DMSys;
    delete m_home;
    m_home = nullptr;
}

void tst_DM_Member::cardNoAndPassword_data()
{
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("found"); // the card found, by number; empty: none

    const QString wrongNo = QStringLiteral("会员卡号不正确");
    const QString wrongPassword = QStringLiteral("会员卡密码输入不正确,请重试.");
    QTest::newRow("right password") << "0001"
                                    << "123" << true << true << ""
                                    << "0001";
    // A wrong password still reports which card was found: the result is false and the message is
    // set, but the card id is that of 0001.
    QTest::newRow("wrong password") << "0001"
                                    << "124" << true << false << wrongPassword << "0001";
    // Card A001 is stored with the password "ABC", so "abc" must fail.
    QTest::newRow("case counts") << "A001"
                                 << "abc" << true << false << wrongPassword << "A001";
    QTest::newRow("check off: any password") << "0001"
                                             << "x" << false << true << ""
                                             << "0001";
    // A returned card counts as an unknown number, even with the password check off.
    QTest::newRow("returned card") << "0002"
                                   << "" << false << false << wrongNo << "";
    // This card has status 1 just like the returned one; only the reason differs. The reason text
    // therefore decides whether the card is found, not the status.
    QTest::newRow("stopped card is found") << "0003"
                                           << "" << true << true << ""
                                           << "0003";
    QTest::newRow("empty password only matches empty") << "0003"
                                                       << "0" << true << false << wrongPassword << "0003";
    // Found here, although OpenCardByCardNo() leaves the same card out in
    // removedCardIsNotOpenedNorCounted().
    QTest::newRow("removed with its member is found") << "0004"
                                                      << "" << true << true << ""
                                                      << "0004";
    // The quote would end a text literal if the number were pasted into the SQL. It must simply
    // give the answer for an unknown number.
    QTest::newRow("quote in the number") << "12'3"
                                         << "" << false << false << wrongNo << "";
    QTest::newRow("unknown number") << "9999"
                                    << "" << false << false << wrongNo << "";
}

void tst_DM_Member::cardNoAndPassword()
{
    QFETCH(QString, cardNo);
    QFETCH(QString, password);
    QFETCH(bool, check);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(QString, found);

    const int member = newMember("000001");
    QHash<QString, int> cards;
    cards["0001"] = newCard("0001", member, "123");
    cards["A001"] = newCard("A001", member, "ABC");
    // The returned card's id is not kept, because no row expects this card to be found.
    newCard("0002", member, QString(), 1, QStringLiteral("退卡"));
    cards["0003"] = newCard("0003", member, QString(), 1, QStringLiteral("挂失"));
    cards["0004"] = newCard("0004", member, QString(), 0, QStringLiteral("顾客信息删除"));

    // Both outputs start with values that no case expects, so the call must write them each time:
    // the message becomes empty on success, and the id becomes 0 when no card is found.
    int cardId = -1;
    QString text = "old";
    QCOMPARE(DM_Member->CheckCardNoAndPassword(cardNo, password, check, cardId, text), ok);
    QCOMPARE(text, message);
    QCOMPARE(cardId, found.isEmpty() ? 0 : cards.value(found));
}

void tst_DM_Member::removedCardIsNotOpenedNorCounted()
{
    const int member = newMember("000001");
    const int live = newCard("0001", member);
    newCard("0004", member, QString(), 0, QStringLiteral("顾客信息删除"));
    newCard("0005", member, QString(), 1, QStringLiteral("退卡"));
    newCard("0006", member, QString(), 1, QStringLiteral("挂失"));

    // Each open call fills the same model again, so the row count is read before the next card is
    // opened.
    DM_Member->OpenCardByCardNo("0004");
    QCOMPARE(DM_Member->MemberCardByCardNO()->rowCount(), 0);
    DM_Member->OpenCardByCardNo("0005");
    QCOMPARE(DM_Member->MemberCardByCardNO()->rowCount(), 0);
    DM_Member->OpenCardByCardNo("0001");
    QCOMPARE(cardValue(DM_Member->MemberCardByCardNO(), "intID").toInt(), live);
    // Counted are the live card 0001 and the lost card 0006. The card removed with its member and
    // the returned card are left out.
    QCOMPARE(DM_Member->CountMemberCards(member), 2);
    // Member 0 stands for no member and owns no cards.
    QCOMPARE(DM_Member->CountMemberCards(0), 0);
}

void tst_DM_Member::verifyCardPassword_data()
{
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::newRow("usable, right") << QVariant(0) << "123" << true;
    // A null status counts like 0, as a usable card.
    QTest::newRow("status empty, right") << QVariant() << "123" << true;
    QTest::newRow("usable, wrong") << QVariant(0) << "12" << false;
    // The right password is not enough for a stopped card here, whereas CheckCardNoAndPassword()
    // accepts the stopped card 0003.
    QTest::newRow("stopped, right") << QVariant(1) << "123" << false;
}

void tst_DM_Member::verifyCardPassword()
{
    QFETCH(QVariant, status);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    const int card = newCard("0001", newMember("000001"), "123", status);
    QCOMPARE(DM_Member->VerifyCardPassword(card, typed), ok);
    // No card has the next id, and a missing card must give false with the right password too.
    QVERIFY(!DM_Member->VerifyCardPassword(card + 1, typed));
}

void tst_DM_Member::noSecretInClear()
{
    const int card = newCard("0001", newMember("000001"), "654321");
    DM_Member->SetCardSafeKey(card, "my code 7");
    // Both columns are read straight from the table, past the module, to see what is really
    // stored.
    const QString password =
        TestSql::value("select vhrPassWord from Member_CardInfo where intID=?", {card}).toString();
    const QString safeKey =
        TestSql::value("select vhrSafeKey from Member_CardInfo where intID=?", {card}).toString();
    // The text must not be empty as well: an empty column does not contain the secret either and
    // would pass the second half alone.
    QVERIFY(!password.isEmpty() && !password.contains("654321"));
    QVERIFY(!safeKey.isEmpty() && !safeKey.contains("my code"));
    QVERIFY(TDM_Member::CardSecretMatches(safeKey, "my code 7"));
    QVERIFY(!TDM_Member::CardSecretMatches(safeKey, "my code 8"));
    // A stored text that is the secret itself proves nothing.
    QVERIFY(!TDM_Member::CardSecretMatches("654321", "654321"));
}

void tst_DM_Member::balance_data()
{
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QVariant>("balance");
    // 100 deposited less 30 debited gives 70; the reversed debit of 10 has property 0 and changes
    // nothing.
    QTest::newRow("money card: deposit, debit, reversed debit") << 1 << "money" << QVariant(70.0);
    // A linked account without details gives a null balance, not 0.
    QTest::newRow("money card without details") << 1 << "none" << QVariant();
    // The stored value of 50 and the time item of 20 make 70. The third account holds 1000, so
    // counting it by mistake would be plain to see.
    QTest::newRow("package card: stored value and time item") << 3 << "package" << QVariant(70.0);
}

void tst_DM_Member::balance()
{
    QFETCH(int, saleType);
    QFETCH(QString, setup);
    QFETCH(QVariant, balance);

    const int member = newMember("000001");
    const int card = newCard("0001", member, QString(), 0, QVariant(), saleType);
    // Every card has a points account, linked through the card row only;
    // the member has a credit account.
    const int points = newAccount(3, QVariant(), card, 12);
    // The points account is reached through the card row's intCentAccountID; its intMemberCardID
    // stays null, so it must not be taken for the card's money account.
    TestSql::exec("update Member_CardInfo set intCentAccountID=? where intID=?", {points, card});
    addDetail(points, 12, 1);
    // The credit account belongs to the member and carries a debt of 40, which must show in its
    // own column and leave the card's balance alone.
    const int credit = newAccount(2, QVariant(), member, -40);
    TestSql::exec("update Member_Info set intMemberCreditAccountID=? where intID=?", {credit, member});
    // Stays 0 for the package card, which has no account linked by intMemberCardID; its
    // intAccountID is then expected to read as 0.
    int linked = 0;
    if (setup == "money") {
        linked = newAccount(1, card, QVariant());
        addDetail(linked, 100, 1);
        addDetail(linked, 30, -1);
        addDetail(linked, 10, 0);
    } else if (setup == "none") {
        linked = newAccount(1, card, QVariant());
    } else {
        const int stored = newAccount(4, QVariant(), card, 50);
        const int times = newAccount(6, QVariant(), card, 20);
        const int second = newAccount(5, QVariant(), card, 1000);
        // Package accounts hang on the card through this table. Categories 1 and 3 go into the
        // balance, category 2 does not.
        TestSql::exec("insert into Card_AccountSet (intCardID, intAccountCate, intAccountID, intItemID)"
                      " values (?, 1, ?, -1), (?, 3, ?, 7), (?, 2, ?, -2)",
                      {card, stored, card, times, card, second});
    }

    DM_Member->OpenCardById(card);
    const TRecordRows* q = DM_Member->MemberCardByID();
    QCOMPARE(q->rowCount(), 1);
    const QVariant got = cardValue(q, "Balance");
    // Null is compared first because a null value converts to 0.0, and a number check alone could
    // not tell "no balance" from a balance of 0.
    QCOMPARE(got.isNull(), balance.isNull());
    if (!balance.isNull())
        QCOMPARE(got.toDouble(), balance.toDouble());
    // Points and credit have columns of their own. Their 12 and -40 are the same in all three
    // cases, whatever the balance is.
    QCOMPARE(cardValue(q, "JF").toDouble(), 12.0);
    QCOMPARE(cardValue(q, "decMoneySurplus").toDouble(), -40.0);
    QCOMPARE(cardValue(q, "intAccountID").toInt(), linked);
}

void tst_DM_Member::cardTables()
{
    const int member = newMember("000001");
    const int card = newCard("0001", member, "123");
    newCard("0002", member);
    newCard("0003", member, QString(), 1, QStringLiteral("退卡"));
    newCard("0009", newMember("000002"));
    const int account = newAccount(1, card, QVariant());
    addDetail(account, 80, 1);

    QStandardItemModel* table = DM_Member->MemberCard();
    DM_Member->LoadMemberCards(member, table);
    // Of the four cards two remain: 0003 was returned and 0009 belongs to another member.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(tableValue(table, 0, "CardNO").toString(), QStringLiteral("0001"));
    QCOMPARE(tableValue(table, 0, "MemberName").toString(), QStringLiteral("顾客000001"));
    QCOMPARE(tableValue(table, 0, "Balance").toDouble(), 80.0);
    QCOMPARE(tableValue(table, 0, "Time").toInt(), 4);
    // Only the list's fields are filled.
    QVERIFY(tableValue(table, 0, "MemberCode").isNull());
    QVERIFY(tableValue(table, 0, "Time2").isNull());
    // The table held two rows, so member 0 must also empty it.
    DM_Member->LoadMemberCards(0, table);
    QCOMPARE(table->rowCount(), 0);

    DM_Member->OpenCardById(card);
    QStandardItemModel* record = DM_Member->MemberCard2();
    // Works on the row that OpenCardById() has just loaded, so the card must be opened first.
    TDM_Member::FillCardTable(DM_Member->MemberCardByID(), record);
    QCOMPARE(record->rowCount(), 1);
    // The only detail is a deposit of 80, so the balance and the surplus, each with its second
    // field, all show the same amount.
    for (const char* field : {"Balance", "Balance2", "FundSurplus", "FundSurplus2"})
        QCOMPARE(tableValue(record, 0, field).toDouble(), 80.0);
    QCOMPARE(tableValue(record, 0, "Time2").toInt(), 4);
    QCOMPARE(tableValue(record, 0, "MemberCode").toString(), QStringLiteral("000001"));
    QCOMPARE(tableValue(record, 0, "AccountID").toInt(), account);
    // The table carries the password in its stored form. It can only be matched against a typed
    // text, not compared with it directly.
    QVERIFY(TDM_Member::CardSecretMatches(tableValue(record, 0, "Password").toString(), "123"));
    QVERIFY(tableValue(record, 0, "ShopName").isNull());
}

void tst_DM_Member::cardInReader_data()
{
    QTest::addColumn<bool>("attached");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<bool>("cardIn");
    QTest::addColumn<QString>("asked");
    // True means that the asked card is not the one in the reader. This is also the answer when
    // that cannot be told, as without a device or without protection.
    QTest::addColumn<bool>("notInReader");
    QTest::newRow("protected, same card") << true << true << true << "0012" << false;
    QTest::newRow("protected, another number") << true << true << true << "0013" << true;
    QTest::newRow("protected, no card") << true << true << false << "0012" << true;
    // The card in the reader does have the asked number; only the protect setting differs from the
    // first row, and that alone turns the answer to true.
    QTest::newRow("not protected") << true << false << true << "0012" << true;
    QTest::newRow("no device") << false << true << false << "0012" << true;
}

void tst_DM_Member::cardInReader()
{
    QFETCH(bool, attached);
    QFETCH(bool, protect);
    QFETCH(bool, cardIn);
    QFETCH(QString, asked);
    QFETCH(bool, notInReader);

    MifareTestRig rig(4);
    // IsCardNoNotInReader() is given only a number, so the simulated machine and device are put in
    // the globals for it to find.
    dm_ICCardMachine_MifareOne = static_cast<Tdm_ICCardMachine_MifareOne*>(rig.machine.get());
    Tdm_CardDevice device;
    dm_CardDevice = &device;
    int events = 0;
    device.OnCardChanged = [&](QObject*) { ++events; };
    if (attached) {
        device.Attach(4, protect, QString());
        // A card of this system with the number 0012.
        rig.reader.InsertCard(TSimMifareCard::Blank(0x0012));
        // The device notices an inserted card some time later, while events are processed, so each
        // step waits for its state for up to ten seconds instead of checking at once.
        QVERIFY(QTest::qWaitFor([&] { return device.IsCardPresent(); }, 10000));
        device.MakeCard(QString(), "0012");
        // Keeps a copy of the card with the number written on it, so that the same card can be put
        // in again after it has been taken out.
        const TSimMifareCard made = rig.CardNow();
        rig.reader.RemoveCard();
        // The removal has to be seen first. Otherwise IsCardPresent() would still hold from the
        // first insertion, and the wait after the second would prove nothing.
        QVERIFY(QTest::qWaitFor([&] { return !device.IsCardPresent(); }, 10000));
        if (cardIn) {
            rig.reader.InsertCard(made);
            // Waits for the card to be recognised as one of this system, not just present, before
            // its number is read.
            QVERIFY(QTest::qWaitFor([&] { return device.IsCardPresent() && device.IsSystemCard(); }, 10000));
            QCOMPARE(device.CardNo(), QStringLiteral("0012"));
        }
    }
    QCOMPARE(DM_Member->IsCardNoNotInReader(asked), notInReader);
    dm_CardDevice = nullptr;
    dm_ICCardMachine_MifareOne = nullptr;
}

void tst_DM_Member::cardNoFree_data()
{
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QString>("own"); // the card being edited, by number
    QTest::addColumn<bool>("free");
    // A number of spaces only is never free, though no card has it.
    QTest::newRow("blank") << "  "
                           << "" << false;
    QTest::newRow("new number") << "0100"
                                << "" << true;
    QTest::newRow("taken") << "0001"
                           << "" << false;
    // A card being edited may keep its own number; the same number is refused for a new card in
    // the row above.
    QTest::newRow("the edited card's own") << "0001"
                                           << "0001" << true;
    QTest::newRow("a lost card keeps its number") << "0006"
                                                  << "" << false;
    // Returning a card releases its number for a new one, unlike a loss, after which the number
    // stays taken.
    QTest::newRow("a returned card's number") << "0005"
                                              << "" << true;
    // The quote must neither break the query nor make the number count as taken.
    QTest::newRow("quote") << "0'1"
                           << "" << true;
}

void tst_DM_Member::cardNoFree()
{
    QFETCH(QString, cardNo);
    QFETCH(QString, own);
    QFETCH(bool, free);
    const int member = newMember("000001");
    const int first = newCard("0001", member);
    newCard("0005", member, QString(), 1, QStringLiteral("退卡"));
    newCard("0006", member, QString(), 1, QStringLiteral("挂失"));
    // Id 0 stands for a new card. Otherwise the id of 0001 is passed, the only card a row names as
    // being edited.
    QCOMPARE(DM_Member->IsCardNoFree(own.isEmpty() ? 0 : first, cardNo), free);
}

void tst_DM_Member::autoCardNo()
{
    // The clock stands at the last second of a day, so that the first step past a taken number has
    // to cross midnight.
    TRunDateTime::SetLocalClock([] { return QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)); });
    QString cardNo;
    DM_Member->MakeAutoCardNo(cardNo);
    // The number is the local time as two digits each of year, month, day, hour, minute and
    // second.
    QCOMPARE(cardNo, QStringLiteral("240305235959"));

    const int member = newMember("000001");
    newCard("240305235959", member);
    DM_Member->MakeAutoCardNo(cardNo);
    // The number of the current second is taken, so the time moves on by one second, into the next
    // day. Counting up the digits would give 240305235960, which is no time.
    QCOMPARE(cardNo, QStringLiteral("240306000000"));
    newCard("240306000000", member);
    newCard("240306000001", member);
    // The clock still says 23:59:59. That number and the next two are taken, so the search goes on
    // second by second to 00:00:02.
    DM_Member->MakeAutoCardNo(cardNo);
    QCOMPARE(cardNo, QStringLiteral("240306000002"));
}

void tst_DM_Member::memberCodeAndCardTypes()
{
    QString code;
    DM_Member->NextMemberCode(code);
    QCOMPARE(code, QStringLiteral("000001"));
    newMember("000041");
    // A null deleted flag must not hide the member: the highest code is 50, so the next one is
    // 000051.
    newMember("000050", QVariant());
    DM_Member->NextMemberCode(code);
    QCOMPARE(code, QStringLiteral("000051"));
    newMember("000099", 1); // a deleted member keeps its code: the next one is past it
    DM_Member->NextMemberCode(code);
    QCOMPARE(code, QStringLiteral("000100"));

    // Types 1 and 2 share show number 2 and have their codes in reverse order of id, type 3 is
    // stopped, and type 4 has a null withdrawal flag. Each is needed by one of the checks below.
    TestSql::exec(
        "insert into Member_CardType (intID, vhrCode, vhrName, intShowNO, intIsStop, intIsWithdrawal)"
        " values (1, '02', '金卡', 2, 0, 1), (2, '01', '银卡', 2, 0, 0), (3, '03', '旧卡', 1, 1, 1),"
        " (4, '04', '次卡', 1, 0, null)");
    QString name;
    DM_Member->GetCardTypeName(1, name);
    QCOMPARE(name, QStringLiteral("金卡"));
    // The name still holds "金卡" from the call before, so an unknown type must empty it.
    DM_Member->GetCardTypeName(9, name);
    QCOMPARE(name, QString());
    QVERIFY(DM_Member->CardTypeAllowsWithdrawal(1));
    QVERIFY(!DM_Member->CardTypeAllowsWithdrawal(2));
    // A null flag means that no withdrawal is allowed, the same as 0.
    QVERIFY(!DM_Member->CardTypeAllowsWithdrawal(4));
    DM_Member->ReloadCardTypeList();
    QStringList names;
    for (int r = 0; r < DM_Member->MemberCardTypeList()->rowCount(); ++r)
        names << DM_Member->MemberCardTypeList()->record(r).value("vhrName").toString();
    // Sorted by show number, then by code: "次卡" has show number 1, and "银卡" (01) comes before "金卡"
    // (02). The stopped "旧卡" is left out; with show number 1 and code 03 it would have stood
    // first.
    QCOMPARE(names, (QStringList{"次卡", "银卡", "金卡"}));
}

KORVANE_TEST_MAIN(tst_DM_Member)

} // namespace tst_DM_Member_unit
#include "tst_DM_Member.moc"
