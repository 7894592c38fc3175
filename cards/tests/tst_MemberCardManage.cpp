// The status operations of one card (loss, activation, exchange, return),
// its password change and protection code, and the status logs they write.
#include "cards/AccountRecords.h"
#include "cards/CardStatusLogs.h"
#include "cards/MemberCardManage.h"
#include "cards/dm_AccountMgr.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "members/DM_Member.h"

#include "core/testsupport/TestRegistry.h"
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace tst_MemberCardManage_unit {

using namespace AccountTest;

namespace {

// Every table an operation may touch.
QString state()
{
    // Refusal tests take this text just before the operation and again after it. Equal texts mean
    // that none of these four tables changed, so take the first one after the cards, bills and
    // accounts are set up.
    return snapshot({"Member_CardInfo", "Member_CardManage", "Member_Account", "Sale_Bill"});
}

// Each call adds another row under the same code 'M1', so tests tell members apart by the id that
// insert returns.
int newMember(const QString& name = QStringLiteral("张三"))
{
    return insert("insert into Member_Info (vhrCode, vhrName, vhrSex, vhrMobilePhone) values ('M1', ?, '女', "
                  "'13900001111')",
                  {name});
}

// The stored form of the cards' password "111111", made once (hashing is
// slow on purpose).
QString storedPassword()
{
    // A function static is filled on the first call and reused afterwards. Cards made by newCard
    // therefore share one stored text and open with "111111".
    static const QString stored = TDM_Member::CardSecretStoredForm(QStringLiteral("111111"));
    return stored;
}

// A card with its own account (money and time cards) and, for a balance,
// one movement of that amount.
int newCard(int saleType, const QString& cardNo, int status = 0, const QString& reason = QString(),
            const char* balance = nullptr, int times = 0, int member = 0)
{
    // With member 0 a new member is made for the card, and an empty reason is stored as null. The
    // creation time and creator are fixed because operationLog compares them literally and filters
    // on 2026-01-05.
    const int card = insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intStatus,"
                            " vhrStatusReason, intTime, vhrPassWord, dtmCreateTime, vhrCreateMan)"
                            " values (?, ?, ?, ?, ?, ?, ?, '2026-01-05 09:00:00', '开卡员')",
                            {saleType, cardNo, member ? member : newMember(), status,
                             reason.isEmpty() ? QVariant() : QVariant(reason), times, storedPassword()});
    // Sale type 3, the package card, gets no account here. Tests that need its accounts make them
    // with DepositToCardAccounts, and a balance passed for such a card is ignored.
    if (saleType != 3) {
        const int account = insert(
            "insert into Member_Account (intMemberCardID, vhrMemberCardNO) values (?, ?)", {card, cardNo});
        if (balance) {
            // The amount is stored unsigned with its sign in intProperty: "-0.01" becomes -1 and
            // 0.01, "20" becomes 1 and 20. "0" still writes a movement of zero, whereas a null
            // balance writes none, and returnCard covers both cases.
            const Money m = M(balance);
            insert("insert into Member_AccountDetail (intAccountID, intProperty, decAccountMoney) values (?, "
                   "?, ?)",
                   {account, m < Money() ? -1 : 1, (m < Money() ? Money() - m : m).toDouble()});
        }
    }
    return card;
}

QString deposit(int item, const QString& money, const QString& fund)
{
    // Builds the text record that DepositToCardAccounts takes. With "100" as Money and "80" as
    // FundMoney, packageCardShowsPaidPart finds 80 as the card's balance.
    TArgRecord r;
    r.SetValue(QStringLiteral("ItemID"), QString::number(item));
    r.SetValue(QStringLiteral("Money"), money);
    r.SetValue(QStringLiteral("FundMoney"), fund);
    return r.Text();
}

} // namespace

// QtTest calls init before and cleanup after each test function, and for a data-driven one around
// each row. So every row starts with its own home and globals, and row counts such as "one log
// entry" need no filter for earlier tests.
class tst_MemberCardManage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lossAndActivation_data();
    void lossAndActivation();
    void exchange();
    void exchangeRefused_data();
    void exchangeRefused();
    void exchangeOfPackageCard();
    void failedExchangeChangesNothing();
    void returnCard_data();
    void returnCard();
    void changePasswordAndSafeKey();
    void packageCardShowsPaidPart();
    void statusLog();
    void operationLog();

private:
    // The loaded card of the id (what the window holds).
    QStandardItemModel* load(int cardId)
    {
        // The reset frees the table of the previous load, so a pointer returned earlier is dead
        // after the next call. The table has no parent, which leaves m_table as its owner. A
        // missing card stops the run through qFatal, since QVERIFY cannot return from a function
        // with a result.
        m_table.reset(TDM_Member::NewCardTable(nullptr));
        if (!TMemberCardManage::LoadCard(cardId, m_table.get()))
            qFatal("card %d not loaded", cardId);
        return m_table.get();
    }

    TestHome* m_home = nullptr;
    ScriptedMessenger* m_msg = nullptr;
    std::unique_ptr<QStandardItemModel> m_table;
};

void tst_MemberCardManage::init()
{
    // The order matters: the home exists before DMSys is created, and dm_DAO needs the connection
    // of DMSys. The user's second field, 收银员甲, is the name the tests later expect as operator in
    // the status log.
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    DMSys->SetCurrentUser({QStringLiteral("7"), QStringLiteral("收银员甲"), QString(), QString()});
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    dm_AccountMgr = new Tdm_AccountMgr;
    DM_Member = new TDM_Member;
    DM_Member->LoadSettings();
}

void tst_MemberCardManage::cleanup()
{
    // Teardown runs against the order of init. The loaded table goes first, and DMSys, whose
    // connection dm_DAO was bound to, is deleted after dm_DAO.
    m_table.reset();
    delete DM_Member;
    DM_Member = nullptr;
    delete dm_AccountMgr;
    dm_AccountMgr = nullptr;
    delete dm_DAO;
    delete DMSys;
    delete m_msg;
    delete m_home;
    m_home = nullptr;
}

void tst_MemberCardManage::lossAndActivation_data()
{
    // An empty refusal marks a row that must succeed. The reason and logType columns are read for
    // those rows alone, because a refused row ends at the comparison of the tables. In the log, 2
    // stands for a loss and 4 for an activation.
    QTest::addColumn<bool>("loss");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("logType");
    QTest::newRow("loss of a usable card") << true << 0 << ""
                                           << "挂失" << 2;
    QTest::newRow("loss of a stopped card") << true << 1 << "会员卡已经禁用"
                                            << "" << 0;
    QTest::newRow("activation of a lost card") << false << 1 << ""
                                               << "激活" << 4;
    QTest::newRow("activation of a usable card") << false << 0 << "会员卡状态正常"
                                                 << "" << 0;
}

void tst_MemberCardManage::lossAndActivation()
{
    QFETCH(bool, loss);
    QFETCH(int, status);
    QFETCH(QString, refusal);
    QFETCH(QString, reason);
    QFETCH(int, logType);
    // A card that starts stopped also gets the reason 挂失, so the activation row begins from the
    // same state that a loss leaves behind.
    const int card = newCard(1, "0012", status, status ? QStringLiteral("挂失") : QString());
    QStandardItemModel* loaded = load(card);
    const QString before = state();
    QString message;
    const bool done = loss ? TMemberCardManage::DoLoss(loaded, "0012", message)
                           : TMemberCardManage::DoActivate(loaded, "0012", message);
    // The message is compared before the result, so a wrong refusal shows its text in the test
    // report instead of a bare true or false.
    QCOMPARE(message, refusal);
    QCOMPARE(done, refusal.isEmpty());
    if (!done) {
        QCOMPARE(state(), before);
        return;
    }
    // Status 1 is a stopped card and 0 a usable one. The loss row therefore goes from 0 to 1 and
    // the activation row from 1 to 0.
    QCOMPARE(scalar("select intStatus from Member_CardInfo where intID = ?", {card}).toInt(), loss ? 1 : 0);
    QCOMPARE(scalar("select vhrStatusReason from Member_CardInfo where intID = ?", {card}).toString(),
             reason);
    QCOMPARE(scalar("select count(*) from Member_CardManage").toInt(), 1);
    // One string checks the whole log row. The coalesce is needed because || with a null gives
    // null in SQL, and these operations have no new number: a loss reads as the id followed by
    // "|0012|2|挂失|收银员甲|".
    QCOMPARE(
        scalar("select intMemberCardID || '|' || vhrMemberCardNO || '|' || intDateType || '|' || vhrReason"
               " || '|' || vhrOPMan || '|' || coalesce(vhrNewCardNO, '') from Member_CardManage")
            .toString(),
        QStringLiteral("%1|0012|%2|%3|收银员甲|").arg(card).arg(logType).arg(reason));
    // The time comes from the running clock, so the test asks for a readable date and time and not
    // for a fixed value.
    QVERIFY(DbTime::fromText(scalar("select dtmOPDateTime from Member_CardManage").toString()).isValid());
}

void tst_MemberCardManage::exchange()
{
    // A lost card is exchanged: it keeps its row, account and balance,
    // takes the new number and password, and is usable again.
    const int card = newCard(1, "0012", 1, QStringLiteral("挂失"), "50");
    // This card and its bill are the control group. An update that forgot to limit itself to the
    // old number or to the exchanged card would also change 0099.
    const int other = newCard(1, "0099", 0, QString(), nullptr);
    const int bill = insert("insert into Sale_Bill (vhrBuyerCardCode) values ('0012')");
    const int otherBill = insert("insert into Sale_Bill (vhrBuyerCardCode) values ('0099')");
    QString message;
    // The apostrophe in the new number is deliberate. Pasted unescaped into a statement it would
    // end the SQL string early, so the later comparisons with "A'13" also show that the number
    // reached each table as a plain value.
    QVERIFY(TMemberCardManage::DoExchange(load(card), "0012", "A'13", "222222", "222222", message));
    QVERIFY(message.isEmpty());
    QCOMPARE(scalar("select vhrCardNO || '|' || intStatus || '|' || vhrStatusReason from Member_CardInfo"
                    " where intID = ?",
                    {card})
                 .toString(),
             QStringLiteral("A'13|0|换卡"));
    // The new password must be kept in its stored form: the column differs from the typed
    // "222222", yet CardSecretMatches accepts the pair.
    const QString stored =
        scalar("select vhrPassWord from Member_CardInfo where intID = ?", {card}).toString();
    QVERIFY(stored != QStringLiteral("222222"));
    QVERIFY(TDM_Member::CardSecretMatches(stored, "222222"));
    // Bills refer to their buyer by card number and not by card id, so those of the old number
    // have to follow the card. Otherwise the card would lose its purchases.
    QCOMPARE(scalar("select vhrBuyerCardCode from Sale_Bill where intID = ?", {bill}).toString(), "A'13");
    QCOMPARE(scalar("select vhrBuyerCardCode from Sale_Bill where intID = ?", {otherBill}).toString(),
             "0099");
    QCOMPARE(
        scalar("select vhrMemberCardNO from Member_Account where intMemberCardID = ?", {card}).toString(),
        "A'13");
    QCOMPARE(
        scalar("select vhrMemberCardNO from Member_Account where intMemberCardID = ?", {other}).toString(),
        "0099");
    QCOMPARE(scalar("select vhrMemberCardNO || '>' || vhrNewCardNO || '|' || intDateType || '|' || vhrReason"
                    " from Member_CardManage")
                 .toString(),
             QStringLiteral("0012>A'13|1|换卡"));
    // The card is read again by its unchanged id. The balance of 50 comes from the movement on its
    // account, so finding it shows that the account stayed attached.
    QCOMPARE(load(card)->rowCount(), 1);
    QCOMPARE(TMemberCardManage::Value(m_table.get(), "Balance").toDouble(), 50.0);

    // The old number is held by no card any more.
    int found = 0;
    QVERIFY(!DM_Member->CheckCardNoAndPassword("0012", QString(), false, found, message));
    QCOMPARE(found, 0);
    // State 1 is the answer for a number that may be given out. 0012 gets it again as soon as its
    // card has moved on to the new number.
    QCOMPARE(TMemberCardManage::NewCardNoState("0012"), 1);
}

void tst_MemberCardManage::exchangeRefused_data()
{
    // The input column tells which field the refusal points at: 0 for none, 1 for the new number,
    // 2 for the password and 3 for the confirmation. The window can use it to place the cursor.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("newNo");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("input");
    const QString used = QStringLiteral("卡号【%1】已经被使用，请重新输入未使用的卡号！");
    QTest::newRow("returned card") << "退卡"
                                   << "0100"
                                   << "1"
                                   << "1"
                                   << "会员卡已经退卡" << 0;
    QTest::newRow("no new number") << ""
                                   << ""
                                   << "1"
                                   << "1"
                                   << "请输入卡号" << 1;
    QTest::newRow("number of a usable card") << ""
                                             << "0099"
                                             << "1"
                                             << "1" << used.arg("0099") << 1;
    QTest::newRow("number of a lost card") << ""
                                           << "0098"
                                           << "1"
                                           << "1" << used.arg("0098") << 1;
    // The card being exchanged counts as a holder too, so its own number is refused like that of
    // another card.
    QTest::newRow("its own number") << ""
                                    << "0012"
                                    << "1"
                                    << "1" << used.arg("0012") << 1;
    // Both fields hold the same two spaces, so the comparison of password and confirmation cannot
    // be what refuses. Blanks alone count as no password.
    QTest::newRow("blank password") << ""
                                    << "0100"
                                    << "  "
                                    << "  "
                                    << "请输入密码" << 2;
    // This row and the one before it use 0100, which a returned card still bears. Getting as far
    // as the password checks shows that the number itself was accepted.
    QTest::newRow("confirmation differs") << ""
                                          << "0100"
                                          << "1"
                                          << "2"
                                          << "两次密码输入不一致" << 3;
}

void tst_MemberCardManage::exchangeRefused()
{
    QFETCH(QString, reason);
    QFETCH(QString, newNo);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, refusal);
    QFETCH(int, input);
    // A reason in the row also makes the card stopped. Only the 退卡 row does so, and the other rows
    // exchange a usable card.
    const int card = newCard(1, "0012", reason.isEmpty() ? 0 : 1, reason);
    newCard(1, "0099");
    newCard(1, "0098", 1, QStringLiteral("挂失"));
    newCard(1, "0100", 1, QStringLiteral("退卡")); // a returned card holds no number
    QStandardItemModel* loaded = load(card);
    const QString before = state();
    QString message;
    // The variable starts as NoInput because a refusal caused by the card itself, as in the first
    // row, has no field to blame.
    TMemberCardManage::ExchangeInput focus = TMemberCardManage::NoInput;
    QVERIFY(!TMemberCardManage::DoExchange(loaded, "0012", newNo, password, confirmation, message, &focus));
    QCOMPARE(message, refusal);
    QCOMPARE(int(focus), input);
    QCOMPARE(state(), before);
}

void tst_MemberCardManage::exchangeOfPackageCard()
{
    // A package card's accounts hang on its account set, not on its id:
    // they all take the new number and the exchange is logged.
    const int card = newCard(3, "P001");
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {deposit(-1, "100", "80")});
    // The accounts are given the old number before the exchange. The update needs no condition,
    // since the accounts of this card are the only ones in the fresh database.
    exec("update Member_Account set vhrMemberCardNO = 'P001'");
    const int accounts = scalar("select count(*) from Card_AccountSet where intCardID = ?", {card}).toInt();
    // With no accounts the comparison of counts below would read 0 against 0 and prove nothing, so
    // at least one is required first.
    QVERIFY(accounts >= 1);
    QString message;
    QVERIFY2(TMemberCardManage::DoExchange(load(card), "P001", "P002", "9", "9", message),
             qPrintable(message));
    QCOMPARE(scalar("select count(*) from Member_Account where vhrMemberCardNO = 'P002'").toInt(), accounts);
    QCOMPARE(scalar("select vhrCardNO from Member_CardInfo where intID = ?", {card}).toString(), "P002");
    QCOMPARE(scalar("select count(*) from Member_CardManage where intDateType = 1").toInt(), 1);
}

void tst_MemberCardManage::failedExchangeChangesNothing()
{
    // A money card without its account cannot take the new number on it:
    // the card, its bills and its log stay as they were.
    const int card =
        insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intStatus) values (1, '0012', 0)");
    // The bill bears the old number, which a successful exchange would replace. If the bills were
    // updated before the account step fails and the change were not undone, the comparison of the
    // tables would show it.
    insert("insert into Sale_Bill (vhrBuyerCardCode) values ('0012')");
    QStandardItemModel* loaded = load(card);
    const QString before = state();
    QString message;
    // Number and passwords are valid here, so the refusal has to come from the missing account and
    // not from the checks of the input. The wording of the message is left open, it just must not
    // be empty.
    QVERIFY(!TMemberCardManage::DoExchange(loaded, "0012", "0013", "9", "9", message));
    QVERIFY(!message.isEmpty());
    QCOMPARE(state(), before);
}

void tst_MemberCardManage::returnCard_data()
{
    // Answer 0 means that no reply is prepared, for rows where no question may come. An empty
    // refusal together with the answer No is a third outcome: the card is not returned, yet no
    // message is given.
    QTest::addColumn<int>("saleType");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("asked");
    // One cent below zero is the smallest debt in cents, so this row marks the border to the
    // emptied card, which may be returned.
    QTest::newRow("money card in debt") << 1 << "-0.01" << 0 << "" << 0 << "会员卡有欠款,不能退卡" << false;
    QTest::newRow("money card with money") << 1 << "20" << 0 << "" << 0 << "会员卡有余额,不能退卡" << false;
    QTest::newRow("money card emptied") << 1 << "0" << 0 << "" << 0 << "" << false;
    // No movements at all must count as a zero balance, just like the row before, where one
    // movement of zero exists.
    QTest::newRow("money card, no movements") << 1 << "" << 0 << "" << 0 << "" << false;
    // A stopped card as such may be returned. It is the reason 退卡, as in the next row, that makes
    // the operation refuse.
    QTest::newRow("lost card") << 1 << "0" << 0 << "挂失" << 0 << "" << false;
    QTest::newRow("returned already") << 1 << "0" << 0 << "退卡" << 0 << "会员卡已经退卡" << false;
    QTest::newRow("time card, times kept") << 2 << "" << 3 << "" << int(IMessenger::No) << "" << true;
    QTest::newRow("time card, times cleared") << 2 << "" << 3 << "" << int(IMessenger::Yes) << "" << true;
    QTest::newRow("time card without times") << 2 << "" << 0 << "" << 0 << "" << false;
}

void tst_MemberCardManage::returnCard()
{
    QFETCH(int, saleType);
    QFETCH(QString, balance);
    QFETCH(int, times);
    QFETCH(QString, reason);
    QFETCH(int, answer);
    QFETCH(QString, refusal);
    QFETCH(bool, asked);
    // The byte array has to outlive the call of newCard, which receives a bare pointer into it. An
    // empty balance is passed as null, so that no movement is written.
    const QByteArray money = balance.toLatin1();
    const int card = newCard(saleType, "0012", reason.isEmpty() ? 0 : 1, reason,
                             balance.isEmpty() ? nullptr : money.constData(), times);
    if (answer)
        m_msg->scriptAnswers({IMessenger::Button(answer)});
    QStandardItemModel* loaded = load(card);
    const QString before = state();
    QString message;
    const bool done = TMemberCardManage::DoReturn(loaded, "0012", message);
    QCOMPARE(message, refusal);
    // The question may come only where remaining times would be lost. The count also catches a
    // question asked on a card with nothing to lose.
    QCOMPARE(m_msg->questions.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(m_msg->questions.first(), QStringLiteral("会员卡的剩余次数将会清零,是否继续退卡?"));
    // For the row "times kept" the refusal is empty but the answer is No. So done is false, the
    // message is empty and the three times stay on the card.
    const bool expectDone = refusal.isEmpty() && answer != int(IMessenger::No);
    QCOMPARE(done, expectDone);
    if (!done) {
        QCOMPARE(state(), before);
        return;
    }
    QCOMPARE(scalar("select intTime || '|' || intStatus || '|' || vhrStatusReason from Member_CardInfo"
                    " where intID = ?",
                    {card})
                 .toString(),
             QStringLiteral("0|1|退卡"));
    QCOMPARE(scalar("select intDateType || '|' || vhrReason from Member_CardManage").toString(), "3|退卡");
    int found = 0;
    // After the return the number leads to no card, although the row in Member_CardInfo still
    // exists with its status changed.
    QVERIFY(!DM_Member->CheckCardNoAndPassword("0012", QString(), false, found, message));
    QCOMPARE(message, QStringLiteral("会员卡号不正确"));
}

void tst_MemberCardManage::changePasswordAndSafeKey()
{
    const int card = newCard(1, "0012");
    const int stopped = newCard(1, "0013", 1, QStringLiteral("挂失"));
    QString message;
    // The two passwords are valid and equal here, so the status of the card alone can cause this
    // refusal. The next calls use the usable card and reach the blank check and then the
    // comparison.
    QVERIFY(!TMemberCardManage::DoChangePassword(load(stopped), "5", "5", message));
    QCOMPARE(message, QStringLiteral("会员卡已经禁用"));
    QVERIFY(!TMemberCardManage::DoChangePassword(load(card), " ", " ", message));
    QCOMPARE(message, QStringLiteral("请输入密码"));
    QVERIFY(!TMemberCardManage::DoChangePassword(load(card), "5", "6", message));
    QCOMPARE(message, QStringLiteral("两次密码输入不一致"));
    QVERIFY(TMemberCardManage::DoChangePassword(load(card), "654321", "654321", message));
    QVERIFY(DM_Member->VerifyCardPassword(card, "654321"));
    // Changing the password leaves no row in the status log, unlike loss, activation, exchange and
    // return.
    QCOMPARE(scalar("select count(*) from Member_CardManage").toInt(), 0);

    // The protection code finds the usable card; the password is never read.
    DM_Member->SetCardSafeKey(card, "abc");
    // The result is the card id, or 0 on failure. A wrong code and an unusable card give different
    // messages: 0013 exists but is stopped, and is reported as a wrong number.
    QCOMPARE(TMemberCardManage::FindCardBySafeKey("0012", "abc", message), card);
    QCOMPARE(TMemberCardManage::FindCardBySafeKey("0012", "abd", message), 0);
    QCOMPARE(message, QStringLiteral("识别码错误,请重试"));
    QCOMPARE(TMemberCardManage::FindCardBySafeKey("0013", "abc", message), 0);
    QCOMPARE(message, QStringLiteral("会员卡号输入不正确,请重试"));
    QCOMPARE(TMemberCardManage::FindCardBySafeKey("0014", "", message), 0);
    // The quoted text must be looked up as a card number. Spliced into the statement it would turn
    // the condition true and find a card.
    QCOMPARE(TMemberCardManage::FindCardBySafeKey("0012' or '1'='1", "abc", message), 0);
}

void tst_MemberCardManage::packageCardShowsPaidPart()
{
    const int card = newCard(3, "P001");
    dm_AccountMgr->DepositToCardAccounts(card, "K0", {deposit(-1, "100", "80")});
    QStandardItemModel* loaded = load(card);
    // 100 was credited for 80 paid, and both fields show the 80. A money card has no such split,
    // so its FundSurplus2 is the whole balance of 35.5.
    QCOMPARE(TMemberCardManage::Value(loaded, "Balance").toDouble(), 80.0);
    QCOMPARE(TMemberCardManage::Value(loaded, "FundSurplus2").toDouble(), 80.0);
    const int money = newCard(1, "0012", 0, QString(), "35.5");
    QCOMPARE(TMemberCardManage::Value(load(money), "FundSurplus2").toDouble(), 35.5);
    // A failed load must not leave the previous card in the table: the money card loaded just
    // before is gone and no row remains.
    QVERIFY(!TMemberCardManage::LoadCard(9999, m_table.get()));
    QCOMPARE(m_table->rowCount(), 0);
}

void tst_MemberCardManage::statusLog()
{
    const int card = newCard(1, "0012");
    QString message;
    QVERIFY(TMemberCardManage::DoLoss(load(card), "0012", message));
    // The card is loaded again so that the exchange works on the stopped state which the loss has
    // just written.
    QVERIFY(TMemberCardManage::DoExchange(load(card), "0012", "0013", "1", "1", message));
    // The log goes by the number the card had at the time of the change. Both rows bear 0012,
    // while 0013 occurs merely as a new number and therefore finds nothing further down.
    const QList<TCardStatusLogs::StatusRow> rows = TCardStatusLogs::StatusLog("0012");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first().Reason, QStringLiteral("换卡")); // newest first
    QCOMPARE(rows.first().NewCardNO, QStringLiteral("0013"));
    QCOMPARE(rows.first().OpMan, QStringLiteral("收银员甲"));
    QCOMPARE(rows.last().Reason, QStringLiteral("挂失"));
    // The state in the title comes from the newest row, here the exchange and not the loss.
    // Without rows the title ends after the number.
    QCOMPARE(TCardStatusLogs::StatusLogTitle("0012", rows), QStringLiteral("会员卡号[0012],已[换卡]"));
    QCOMPARE(TCardStatusLogs::StatusLog("0012", 1).size(), 1);
    QVERIFY(TCardStatusLogs::StatusLog("0013").isEmpty());
    QVERIFY(TCardStatusLogs::StatusLog("0012' or '1'='1").isEmpty());
    QCOMPARE(TCardStatusLogs::StatusLogTitle("0013", {}), QStringLiteral("会员卡号[0013]"));
}

void tst_MemberCardManage::operationLog()
{
    const int typeA = insert("insert into Member_CardType (vhrCode, vhrName) values ('01', '金卡')");
    const int twice = newCard(1, "0012");
    exec("update Member_CardInfo set intCardTypeID = ? where intID = ?", {typeA, twice});
    const int quiet = newCard(1, "0200");
    QString message;
    QVERIFY(TMemberCardManage::DoExchange(load(twice), "0012", "0013", "1", "1", message));
    QVERIFY(TMemberCardManage::DoExchange(load(twice), "0013", "0014", "1", "1", message));
    QVERIFY(TMemberCardManage::DoLoss(load(quiet), "0200", message));
    // The loss gets a fixed date, so that the date filter below can be tried on its day and on the
    // day after without depending on the clock.
    exec("update Member_CardManage set dtmOPDateTime = '2026-02-10 08:30:00' where intMemberCardID = ?",
         {quiet});

    // A card exchanged twice: both rows under its current number.
    TCardStatusLogs::OpFilter byNumber;
    byNumber.Kind = TCardStatusLogs::KindExchange;
    byNumber.CardNO = "0014";
    // The rows come oldest first, the opposite of StatusLog. The first one, 0012>0013, does not
    // contain 0014 itself, so it has to be found through the card.
    QList<TCardStatusLogs::OpRow> rows = TCardStatusLogs::OperationLog(byNumber);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].OldCardNO + ">" + rows[0].NewCardNO, QStringLiteral("0012>0013"));
    QCOMPARE(rows[1].OldCardNO + ">" + rows[1].NewCardNO, QStringLiteral("0013>0014"));
    QCOMPARE(rows[0].CardTypeName, QStringLiteral("金卡"));
    QCOMPARE(rows[0].OpMan, QStringLiteral("收银员甲"));

    // 办卡: every card once per change, once when it had none; by type.
    TCardStatusLogs::OpFilter issues;
    // Three rows: two for the card exchanged twice and one for the card with its loss. The filter
    // by type then leaves the two rows of the card with typeA.
    QCOMPARE(TCardStatusLogs::OperationLog(issues).size(), 3);
    issues.CardTypeId = typeA;
    QCOMPARE(TCardStatusLogs::OperationLog(issues).size(), 2);

    // A card without changes shows its creation and creator.
    const int fresh = newCard(1, "0300");
    TCardStatusLogs::OpFilter freshOnly;
    freshOnly.CardNO = "0300";
    rows = TCardStatusLogs::OperationLog(freshOnly);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].CardId, fresh);
    QCOMPARE(rows[0].OpMan, QStringLiteral("开卡员"));
    QCOMPARE(rows[0].OpTime, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));

    // Dates: the change's date for a status kind, the creation for 办卡.
    TCardStatusLogs::OpFilter losses;
    losses.Kind = TCardStatusLogs::KindLoss;
    losses.UseDates = true;
    losses.From = losses.To = QDate(2026, 2, 10);
    // From and To are the same day and the loss lies at 08:30, so the range must cover the whole
    // last day and not end at its midnight.
    QCOMPARE(TCardStatusLogs::OperationLog(losses).size(), 1);
    losses.From = losses.To = QDate(2026, 2, 11);
    QCOMPARE(TCardStatusLogs::OperationLog(losses).size(), 0);
    TCardStatusLogs::OpFilter created;
    created.UseDates = true;
    created.From = QDate(2026, 1, 5);
    created.To = QDate(2026, 1, 5);
    // The four rows are two for the exchanged card and one each for 0200 and 0300. All three cards
    // were created on 2026-01-05, and it does not matter that the exchanges happened later.
    QCOMPARE(TCardStatusLogs::OperationLog(created).size(), 4);
    created.From = created.To = QDate(2026, 1, 6);
    QCOMPARE(TCardStatusLogs::OperationLog(created).size(), 0);
}

KORVANE_TEST_MAIN(tst_MemberCardManage)

} // namespace tst_MemberCardManage_unit
#include "tst_MemberCardManage.moc"
