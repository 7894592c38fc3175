// The swipe check of the payment: typed and swiped cards, the checks of the
// kind of card, and the holder's password typed, entered on the keypad,
// proven by the reader or replaced by a fingerprint.
#include "cards/AccountRecords.h"
#include "cards/dm_AccountMgr.h"
#include "cards/testsupport/CardReaderTestRig.h"
#include "cards/testsupport/SaleBillTestOwner.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/WhenModal.h"
#include "members/DM_Member.h"
#include "sales/ui/fm_RefreshCard.h"

#include "core/testsupport/TestRegistry.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

namespace tst_fm_RefreshCard_unit {

using namespace AccountTest;

namespace {

// Puts cards of three kinds into the database and takes the card dialog through its states: number
// entered, card shown or refused, holder proven, card returned. Each call here adds a card with a
// card type and a member of its own and returns the card's id; the password is written as
// CardSecretStoredForm() gives it. init() keeps three such ids, and handlers() connects the dialog
// to the bill owner and the account manager. The tests then feed the dialog by keys, by TakeCard()
// or by a simulated reader.
int newCard(int saleType, const QString& cardNo, const QString& password)
{
    const int type = insert("insert into Member_CardType (vhrName) values ('金卡')");
    const int member = insert("insert into Member_Info (vhrCode, vhrName) values ('M1', '张三')");
    return insert(
        "insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intCardTypeID, intStatus,"
        " intTime, vhrPassWord) values (?, ?, ?, ?, 0, 6, ?)",
        {saleType, cardNo, member, type, TDM_Member::CardSecretStoredForm(password)});
}

// Searches at any depth by type and object name. The result is null when either does not match, so
// the names used here must be kept in step with the dialog's.
template <class T> T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}

// Goes through the check button as a user would. click() does nothing on a disabled button, so the
// password is tried only while the button is enabled.
void typePassword(Tfm_RefreshCard& d, const QString& password)
{
    child<QLineEdit>(&d, "Edit_Password")->setText(password);
    child<QPushButton>(&d, "Btn_CheckCardPwd")->click();
}

} // namespace

// The managers and cards are made anew by init() for each test. The dialogs live inside the test
// functions, so they are gone before cleanup() deletes what their handlers point to.
class tst_fm_RefreshCard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typing_data();
    void typing();
    void kindsOfCard_data();
    void kindsOfCard();
    void typedPassword();
    void onlyConfirmedCardIsReturned_data();
    void onlyConfirmedCardIsReturned();
    void swipedCardsAndTheKeypad_data();
    void swipedCardsAndTheKeypad();
    void fingerprintReplacesThePassword();

private:
    TCardPayHandlers handlers();

    TestHome* m_home = nullptr;
    ScriptedMessenger* m_msg = nullptr;
    TSaleBillTestOwner* m_owner = nullptr;
    // Ids of the cards with sale type 1, 2 and 3. All three have the password 1234.
    int m_money = 0;
    int m_time = 0;
    int m_package = 0;
};

void tst_fm_RefreshCard::init()
{
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Member = new TDM_Member;
    dm_AccountMgr = new Tdm_AccountMgr;
    m_owner = new TSaleBillTestOwner;
    // The product gets the fixed id 7 because the deposit line below refers to it by number.
    exec("insert into ProductItem (intID, vhrCode, vhrName) values (7, '007', '洗发')");
    m_money = newCard(1, "M001", "1234");
    // This is the balance that the money page is later expected to show as 80.00.
    dm_DAO->DepositToCardMoney(m_money, "K0", M("80"), M("80"));
    // Nothing is deposited on the time card, and mode 2 still has to accept it.
    m_time = newCard(2, "T001", "1234");
    m_package = newCard(3, "P001", "1234");
    TCardDepositLine times;
    // Five times of product 7, which the grid of the dialog later shows as 5.00 in two columns.
    times.Set(7, M("5"), M("100"), M("50"));
    dm_AccountMgr->DepositToCardAccounts(m_package, "K0", {times.Text()});
}

void tst_fm_RefreshCard::cleanup()
{
    // Reverse order of init(): the owner and the managers go before dm_DAO and DMSys.
    delete m_owner;
    delete dm_AccountMgr;
    delete DM_Member;
    delete dm_DAO;
    delete DMSys;
    delete m_msg;
    delete m_home;
    m_home = nullptr;
}

// Builds the callbacks through which the dialog reaches the card data. The owner is captured as a
// pointer, so they may be used only while m_owner lives. WatchFingerprint stays unset here, and
// the fingerprint test adds it to its own copy.
TCardPayHandlers tst_fm_RefreshCard::handlers()
{
    TSaleBillTestOwner* o = m_owner;
    TCardPayHandlers h;
    h.FindCardByNumber = [o](const QString& no) { return o->FindActiveCardIDByNumber(no); };
    h.GetCardSummary = [o](int id) {
        // The card is set on the owner first, so that the summary is asked of an owner that
        // already has this card.
        o->SetCard(id);
        return o->GetPaymentCardSummary(id);
    };
    h.GetCardTimeItems = [](int id) {
        dm_AccountMgr->LoadTimeCardPayItems(id);
        return dm_AccountMgr->CopyTimeCardPayItems(id);
    };
    h.CheckCardPassword = [o](int id, const QString& p) { return o->CheckSwipedCardPassword(id, p); };
    return h;
}

void tst_fm_RefreshCard::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letters upper-cased") << "ab-12"
                                         << "AB-12";
    // The percent sign and both spaces are swallowed and m becomes M, which leaves M001.
    QTest::newRow("percent and space dropped") << "m% 0 01"
                                               << "M001";
    QTest::newRow("semicolon and question mark") << ";12?"
                                                 << ";12?";
}

void tst_fm_RefreshCard::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    Tfm_RefreshCard d(1, true, handlers());
    d.show();
    // The keys go to the dialog itself and not to an edit, so the dialog has to collect the
    // characters.
    QTest::keyClicks(&d, keys);
    QCOMPARE(d.ShownCardNo(), shown);
    QTest::keyClick(&d, Qt::Key_Backspace);
    // Backspace takes off the last shown character: AB-12 becomes AB-1.
    shown.chop(1);
    QCOMPARE(d.ShownCardNo(), shown);
}

void tst_fm_RefreshCard::kindsOfCard_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    // An empty page stands for a refused card, and the message column then holds the expected
    // text. Mode 1 asks for a card with stored value, mode 2 for one with counted items.
    QTest::addColumn<QString>("page");
    QTest::newRow("money card for stored value") << 1 << "m001"
                                                 << ""
                                                 << "MoneyCard";
    QTest::newRow("time card for stored value") << 1 << "T001"
                                                << "该卡不是储值卡"
                                                << "";
    // Mode 1 refuses a package card with a different message than a time card, so the two cases
    // need separate rows.
    QTest::newRow("package card for stored value") << 1 << "P001"
                                                   << "本方式只能用于金额卡"
                                                   << "";
    QTest::newRow("unknown number") << 1 << "X9"
                                    << "该卡在本系统中不存在"
                                    << "";
    QTest::newRow("money card for counted items") << 2 << "M001"
                                                  << "该卡不是次卡"
                                                  << "";
    QTest::newRow("time card for counted items") << 2 << "T001"
                                                 << ""
                                                 << "TimeCard";
    QTest::newRow("package card with time items") << 2 << "P001"
                                                  << ""
                                                  << "TimeCard";
}

void tst_fm_RefreshCard::kindsOfCard()
{
    QFETCH(int, mode);
    QFETCH(QString, number);
    QFETCH(QString, message);
    QFETCH(QString, page);
    Tfm_RefreshCard d(mode, true, handlers());
    d.show();
    QTest::keyClicks(&d, number);
    // Return ends the number and starts the lookup. The number m001 finds the card M001 because
    // typed letters are upper-cased.
    QTest::keyClick(&d, Qt::Key_Return);
    QCOMPARE(m_msg->messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(d.CardShown(), page.size() > 0);
    if (page.isEmpty()) {
        // Refused: the number is cleared and another card may be typed.
        QCOMPARE(d.ShownCardNo(), QString());
        QCOMPARE(d.CardID(), 0);
        return;
    }
    QCOMPARE(d.ShownCardNo(), number.toUpper());
    QCOMPARE(child<QStackedWidget>(&d, "PageControl")->currentWidget()->objectName(), page);
    QVERIFY(!d.PasswordVerified());
    // Showing the card is not enough: the confirm button stays disabled until the holder is
    // proven.
    QVERIFY(!child<QPushButton>(&d, "Btn_Succeed")->isEnabled());
    if (number == "P001") {
        // The time items show their times left.
        auto* grid = child<QTableWidget>(&d, "TimeItems");
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("洗发"));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("5.00"));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("5.00"));
    }
    if (number == "m001") {
        QCOMPARE(child<QLabel>(&d, "sMemberName")->text(), QStringLiteral("张三"));
        QCOMPARE(child<QLabel>(&d, "fSurplusMoney")->text(), QStringLiteral("80.00"));
        QCOMPARE(child<QLabel>(&d, "fCentSurplus")->text(), QStringLiteral("0.00"));
    }
}

void tst_fm_RefreshCard::typedPassword()
{
    Tfm_RefreshCard d(1, true, handlers());
    d.show();
    // TakeCard() hands the number over directly, without keys or a Return.
    d.TakeCard(QStringLiteral("M001"));
    QVERIFY(d.CardShown());
    typePassword(d, QStringLiteral("0000"));
    // 12345 begins with the right password, so a check that compared just the first four
    // characters would fail this test.
    typePassword(d, QStringLiteral("12345"));
    QCOMPARE(m_msg->messages, QStringList(2, QStringLiteral("未通过密码验证，请重新输入密码")));
    // A wrong password leaves the card on show and empties the edit, so the next try needs no new
    // swipe.
    QVERIFY(d.CardShown());
    QVERIFY(!d.PasswordVerified());
    QCOMPARE(child<QLineEdit>(&d, "Edit_Password")->text(), QString());
    typePassword(d, QStringLiteral("1234"));
    QVERIFY(d.PasswordVerified());
    QVERIFY(child<QPushButton>(&d, "Btn_Succeed")->isEnabled());
    QVERIFY(child<QWidget>(&d, "Panel_Password")->isHidden());
    // "重新刷卡" starts over.
    child<QPushButton>(&d, "Btn_RefreshCardAgain")->click();
    QVERIFY(!d.CardShown());
    QVERIFY(!d.PasswordVerified());
    QCOMPARE(d.ShownCardNo(), QString());

    // Without a password check no password is accepted.
    m_msg->clear();
    TCardPayHandlers h = handlers();
    h.CheckCardPassword = nullptr;
    Tfm_RefreshCard d2(1, true, h);
    d2.TakeCard(QStringLiteral("M001"));
    typePassword(d2, QStringLiteral("1234"));
    QVERIFY(!d2.PasswordVerified());
}

void tst_fm_RefreshCard::onlyConfirmedCardIsReturned_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("returned");
    // Data functions run before init() has made the cards, so the id cannot stand here. The flag
    // is turned into m_money or 0 in the test.
    QTest::newRow("确定") << "Btn_Succeed" << true;
    QTest::newRow("取消退出") << "Btn_Cancel" << false;
}

void tst_fm_RefreshCard::onlyConfirmedCardIsReturned()
{
    QFETCH(QString, button);
    QFETCH(bool, returned);
    // Execute() does not return until the dialog is closed, so the steps are handed over
    // beforehand and run once the dialog is open.
    const auto watch = whenModal<Tfm_RefreshCard>([button](Tfm_RefreshCard* d) {
        QTest::keyClicks(d, QStringLiteral("M001"));
        QTest::keyClick(d, Qt::Key_Return);
        typePassword(*d, QStringLiteral("1234"));
        d->findChild<QPushButton*>(button)->click();
    });
    // The password is proven in both rows, so the cancelled one shows that even a verified card is
    // not returned without the confirm button.
    QCOMPARE(Tfm_RefreshCard::Execute(1, true, handlers()), returned ? m_money : 0);
}

void tst_fm_RefreshCard::swipedCardsAndTheKeypad_data()
{
    QTest::addColumn<bool>("protect");
    // The entries are what the keypad gives, one for each prompt, with nullopt for a cancel. The
    // prompts are the codes the keypad was asked with: 1 at first and 3 after a wrong entry, so 1,
    // 2, 1234 gives 1, 3, 3.
    QTest::addColumn<QList<std::optional<QString>>>("entries");
    QTest::addColumn<QList<int>>("prompts");
    QTest::addColumn<bool>("verified");
    QTest::newRow("right at once") << false << QList<std::optional<QString>>{"1234"} << QList<int>{1} << true;
    QTest::newRow("wrong until right")
        << false << QList<std::optional<QString>>{"1", "2", "1234"} << QList<int>{1, 3, 3} << true;
    QTest::newRow("wrong, then cancelled")
        << false << QList<std::optional<QString>>{"1", std::nullopt} << QList<int>{1, 3} << false;
    // Here the reader proves the card, so it counts as verified although the keypad was not asked
    // at all.
    QTest::newRow("protected reader holds the card")
        << true << QList<std::optional<QString>>{} << QList<int>{} << true;
}

void tst_fm_RefreshCard::swipedCardsAndTheKeypad()
{
    QFETCH(bool, protect);
    QFETCH(QList<std::optional<QString>>, entries);
    QFETCH(QList<int>, prompts);
    QFETCH(bool, verified);
    CardReaderTestRig reader(protect);
    // The simulated card carries the number M001, which leads to the money card of init().
    const TSimMifareCard card = reader.MakeCard(0x81, QStringLiteral("M001"));
    int before = 0;
    // Set before the dialog is created, so that there is a handler for the dialog to take over and
    // to give back. It must not be called while the dialog lives.
    reader.device.OnCardChanged = [&](QObject*) { ++before; };
    {
        // The enclosing block destroys the dialog before the reader is used again, and by then the
        // card events must have been handed back.
        Tfm_RefreshCard d(1, false, handlers());
        d.show();
        // Typing is not allowed while a reader is attached.
        QTest::keyClicks(&d, QStringLiteral("M001"));
        QTest::keyClick(&d, Qt::Key_Return);
        QCOMPARE(m_msg->messages, QStringList{"需要在卡机上刷卡"});
        QVERIFY(!d.CardShown());

        // The entries have to be in place before Insert(), because the keypad is asked during that
        // call: the results are checked right after it.
        reader.entries = entries;
        QVERIFY(reader.Insert(card));
        QVERIFY(d.CardShown());
        QCOMPARE(d.CardID(), m_money);
        QCOMPARE(reader.prompts, prompts);
        QCOMPARE(d.PasswordVerified(), verified);
        QCOMPARE(before, 0);
    }
    // The owner before the dialog has the card events again.
    QVERIFY(reader.Remove());
    QVERIFY(before > 0);
}

void tst_fm_RefreshCard::fingerprintReplacesThePassword()
{
    QStringList calls;
    std::function<void(int)> match;
    TCardPayHandlers h = handlers();
    // Stands in for the fingerprint service. It records each call, keeps the callback of a start
    // so that the test can raise matches itself, and returns 42 as the handle of the watch.
    h.WatchFingerprint = [&](int handle, int kind, int card, std::function<void(int)> onMatch, bool start) {
        calls << QStringLiteral("%1:%2:%3:%4").arg(start ? "start" : "stop").arg(handle).arg(kind).arg(card);
        if (start)
            match = std::move(onMatch);
        return start ? 42 : 0;
    };
    // calls and match are declared before the dialog and so outlive it, which matters because the
    // handler writes to them by reference.
    Tfm_RefreshCard d(2, true, h);
    d.TakeCard(QStringLiteral("P001"));
    // Taking the card is enough to start the watch. The handle is still 0, as no watch exists yet.
    QCOMPARE(calls, QStringList{QStringLiteral("start:0:1:%1").arg(m_package)});
    match(0); // no match
    QVERIFY(!d.PasswordVerified());
    match(7);
    QVERIFY(d.PasswordVerified());
    // The stop call carries the 42 that the start returned. Two calls in all show that the failed
    // match neither ended the watch nor started another.
    QCOMPARE(calls.last(), QStringLiteral("stop:42:1:%1").arg(m_package));
    QCOMPARE(calls.size(), 2);
}

KORVANE_TEST_MAIN(tst_fm_RefreshCard)

} // namespace tst_fm_RefreshCard_unit
#include "tst_fm_RefreshCard.moc"
