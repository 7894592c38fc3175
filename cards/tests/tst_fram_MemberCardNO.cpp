// The card number frame: typed numbers, cards taken from the reader with the
// holder's keypad password, and the frames stacking on the card device.
#include "cards/SwipeCard.h"
#include "cards/testsupport/CardReaderTestRig.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "core/DMSys.h"
#include "core/dm_DAO.h"
#include "core/tests/AccountTestTools.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "members/DM_Member.h"

#include "core/testsupport/TestRegistry.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace tst_fram_MemberCardNO_unit {

using namespace AccountTest;

namespace {

// Returns the id of the card row. The member is inserted first because the card row carries its
// id. The password goes in as CardSecretStoredForm makes it, so a test can type the plain digits
// at the keypad and have them compared with a stored form.
int newCard(const QString& cardNo, const QString& password, int status = 0)
{
    const int member = insert("insert into Member_Info (vhrCode, vhrName) values ('M1', '张三')");
    return insert("insert into Member_CardInfo (intSaleType, vhrCardNO, intMemberID, intStatus, vhrPassWord)"
                  " values (1, ?, ?, ?, ?)",
                  {cardNo, member, status, TDM_Member::CardSecretStoredForm(password)});
}

// A frame in a window, recording what it tells its owner.
struct FrameHost
{
    // The window owns the frame and the edit, so nothing here is deleted by hand. The callback
    // holds a pointer to this host, which therefore has to stay in place for as long as the frame
    // exists.
    FrameHost()
    {
        auto* layout = new QVBoxLayout(&window);
        frame = new Tfram_MemberCardNO(&window);
        layout->addWidget(frame);
        // A second focusable control gives Enter somewhere to move to; typedNumbers checks that it
        // receives the focus.
        next = new QLineEdit(&window);
        layout->addWidget(next);
        frame->OnAfterInsertCard = [this](bool taken) { inserted << taken; };
    }
    // The first callback answers whether the number is free, the second passes that answer
    // straight back. With free = false a new card is therefore refused at the number check, before
    // the keypad is reached.
    void wireNewCardChecks(bool free = true)
    {
        frame->OnCheckMemberSameCardNO = [free](int, const QString&) { return free; };
        frame->OnShowCheckCardNoInfo = [](bool check, bool) { return check; };
    }
    QWidget window;
    Tfram_MemberCardNO* frame = nullptr;
    QLineEdit* next = nullptr;
    QList<bool> inserted;
};

// Types the text as key presses (the test's own key clicks send Latin-1 only).
void typeText(QWidget* w, const QString& text)
{
    // Each UTF-16 unit goes out as its own press and release, with key code 0 and the character
    // carried in the event text. sendEvent delivers before it returns, so the events can live on
    // the stack.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

using Entries = QList<std::optional<QString>>;
// An empty optional stands for the cancel key. It differs from an entry of "", which is a
// confirmed entry without digits and makes the frame ask the same question again.
const std::optional<QString> kCancel;

} // namespace

// QtTest runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls init and cleanup around every row.
class tst_fram_MemberCardNO : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typedNumbers_data();
    void typedNumbers();
    void editedCardIgnoresCards();
    void newCardPassword_data();
    void newCardPassword();
    void newCardWithoutChecksOrOfAnotherSystem();
    void existingCard_data();
    void existingCard();
    void framesStackOnTheDevice();

private:
    TestHome* m_home = nullptr;
    ScriptedMessenger* m_msg = nullptr;
};

// Runs before each data row, so no card or message is left from the row before. The order matters:
// dm_DAO is bound to the connection that DMSys holds, so DMSys has to exist first.
void tst_fram_MemberCardNO::init()
{
    m_home = new TestHome;
    m_msg = new ScriptedMessenger;
    DMSys = new TDMSys;
    dm_DAO = new Tdm_DAO;
    dm_DAO->BindConnection(DMSys->Connection());
    DM_Member = new TDM_Member;
    SwipeCard = new TSwipeCard;
}

// Takes the objects down in the reverse order of init, so dm_DAO goes before the DMSys whose
// connection it uses. QtTest calls this after a failed check too, because a failing QCOMPARE just
// returns from the test function.
void tst_fram_MemberCardNO::cleanup()
{
    delete SwipeCard;
    delete DM_Member;
    delete dm_DAO;
    delete DMSys;
    delete m_msg;
    delete m_home;
    m_home = nullptr;
}

// The typed text is full-width in every row. Mode 1 turns it into half-width 123A even with the
// setting off, mode 2 does so when the setting is on, and mode 3 leaves it as typed.
void tst_fram_MemberCardNO::typedNumbers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("toDbc");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new card converts") << 1 << false << "123A";
    QTest::newRow("existing card keeps") << 2 << false << "１２３Ａ";
    QTest::newRow("existing card with setting 914") << 2 << true << "123A";
    QTest::newRow("any number keeps") << 3 << false << "１２３Ａ";
}

void tst_fram_MemberCardNO::typedNumbers()
{
    QFETCH(int, mode);
    QFETCH(bool, toDbc);
    QFETCH(QString, stored);
    FrameHost host;
    int updates = 0;
    QStringList checked;
    host.frame->OnUpdateData = [&](QObject*) { ++updates; };
    // Recording id and number together shows what the check is given: "0:123A" means the new
    // card's id 0 and the number after its conversion, not the full-width text.
    host.frame->OnCheckMemberSameCardNO = [&](int id, const QString& no) {
        checked << QStringLiteral("%1:%2").arg(id).arg(no);
        return true;
    };
    host.frame->OnShowCheckCardNoInfo = [](bool check, bool) { return check; };
    host.frame->IsToDBCOfReadCard = toDbc;
    host.frame->Init(mode, 0);
    // The window has to be shown before the focus calls, since a hidden widget cannot take the
    // keyboard focus that the Enter step depends on.
    host.window.show();
    host.frame->SetFocus();
    typeText(host.frame->Edit(), QStringLiteral("１２３Ａ"));
    QTest::keyClick(host.frame->Edit(), Qt::Key_Return);
    QCOMPARE(host.frame->CardNO(), stored);
    QCOMPARE(updates, 1);
    // Enter moved on to the next control.
    QTRY_VERIFY(host.next->hasFocus());
    // Mode 1 asks once whether the number is free. The other modes work with numbers that may
    // exist already and leave the callback alone.
    QCOMPARE(checked, mode == 1 ? QStringList{"0:123A"} : QStringList());
    // Writing the number converts by the same rule.
    host.frame->SetCardNO(QStringLiteral("７"));
    // The row's expected text tells which rule applies. "123A" starts with the ASCII 1, so the
    // full-width 7 must become "7"; the full-width text starts with another character, so the 7
    // stays full-width.
    QCOMPARE(host.frame->CardNO(), stored.startsWith('1') ? QStringLiteral("7") : QStringLiteral("７"));
}

void tst_fram_MemberCardNO::editedCardIgnoresCards()
{
    CardReaderTestRig reader;
    const TSimMifareCard card = reader.MakeCard(0x31, QStringLiteral("VIP31"));
    FrameHost host;
    host.wireNewCardChecks();
    // Mode 1 with a card id other than 0 means a card that is being edited, and that id is what
    // locks the number.
    host.frame->Init(1, 5);
    QVERIFY(host.frame->ReadOnly());
    QVERIFY(host.frame->Edit()->isReadOnly());
    QVERIFY(!host.frame->VisualCardButton()->isEnabled());
    // No visual-card printer: its menu button stays hidden.
    QVERIFY(host.frame->VisualCardButton()->isHidden());
    QVERIFY(reader.Insert(card));
    // Lets events that are still queued run, so the empty lists below mean that the card was
    // ignored and not that its handling was still to come.
    QTest::qWait(50);
    QVERIFY(host.inserted.isEmpty());
    QVERIFY(reader.prompts.isEmpty());
    QCOMPARE(host.frame->CardNO(), QString());
    // A new card (id 0) is editable again.
    host.frame->Init(1, 0);
    QVERIFY(!host.frame->Edit()->isReadOnly());
}

// In the prompts column 1 is the first question for a password and 2 its confirmation. Entries
// 1111 and 2222 differ, so the frame goes back to question 1, which gives 1, 2, 1, 2. An empty
// entry repeats the current question instead, which gives 1, 1, 2, 2.
void tst_fram_MemberCardNO::newCardPassword_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QList<int>>("prompts");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("mismatches");
    QTest::newRow("equal entries") << Entries{"2580", "2580"} << QList<int>{1, 2} << true << "2580" << 0;
    QTest::newRow("different entries start again")
        << Entries{"1111", "2222", "3333", "3333"} << QList<int>{1, 2, 1, 2} << true << "3333" << 1;
    QTest::newRow("empty entry asks the same again")
        << Entries{"", "12", "", "12"} << QList<int>{1, 1, 2, 2} << true << "12" << 0;
    QTest::newRow("cancelled at the confirmation")
        << Entries{"12", kCancel} << QList<int>{1, 2} << false << "" << 0;
}

void tst_fram_MemberCardNO::newCardPassword()
{
    QFETCH(Entries, entries);
    QFETCH(QList<int>, prompts);
    QFETCH(bool, taken);
    QFETCH(QString, password);
    QFETCH(int, mismatches);
    CardReaderTestRig reader;
    const TSimMifareCard card = reader.MakeCard(0x41, QStringLiteral("VIP41"));
    FrameHost host;
    host.wireNewCardChecks();
    host.frame->Init(1, 0);
    // The keypad answers have to be in place before the card goes in, because the whole dialogue
    // has run by the time Insert returns.
    reader.entries = entries;
    QVERIFY(reader.Insert(card));
    QCOMPARE(host.inserted, QList<bool>{taken});
    QCOMPARE(reader.prompts, prompts);
    // The number read from the card stays in the frame even when the holder cancels. What tells
    // the owner that the card was not accepted is the false in OnAfterInsertCard and the empty
    // password.
    QCOMPARE(host.frame->CardNO(), QStringLiteral("VIP41"));
    QCOMPARE(host.frame->Password(), password);
    QCOMPARE(m_msg->messages.count(QStringLiteral("两次输入的密码不一致.")), mismatches);
}

void tst_fram_MemberCardNO::newCardWithoutChecksOrOfAnotherSystem()
{
    CardReaderTestRig reader;
    const TSimMifareCard card = reader.MakeCard(0x51, QStringLiteral("VIP51"));
    FrameHost host;
    host.frame->Init(1, 0);
    // Answers are ready on purpose: if the frame did ask, the question would show up in
    // reader.prompts.
    reader.entries = {"1", "1"};
    // The check events are not wired: the card is not taken, no password asked.
    QVERIFY(reader.Insert(card));
    QCOMPARE(host.inserted, QList<bool>{false});
    QVERIFY(reader.prompts.isEmpty());
    // A number that is taken stops before the password.
    host.wireNewCardChecks(false);
    QVERIFY(reader.Insert(card));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(host.inserted, (QList<bool>{false, false}));
    QVERIFY(reader.prompts.isEmpty());
    // A card of another system: the message and nothing else.
    host.wireNewCardChecks();
    host.frame->Init(1, 0);
    QVERIFY(reader.Insert(CardReaderTestRig::ForeignCard(0x52)));
    QCOMPARE(m_msg->messages, QStringList{"该卡不是本店卡."});
    // The count stays at 2 from the earlier inserts, so a foreign card does not reach
    // OnAfterInsertCard at all, not even with false.
    QCOMPARE(host.inserted.size(), 2);
    QCOMPARE(host.frame->CardNO(), QString());
}

// Prompt 1 asks for the password and prompt 3 asks again after a wrong one, so "9", "0000", "1234"
// gives 1, 3, 3. An unknown number ends before the first prompt, which is why its entry goes
// unused.
void tst_fram_MemberCardNO::existingCard_data()
{
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QString>("number");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QList<int>>("prompts");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("message");
    QTest::newRow("right password") << false << "VIP61" << Entries{"1234"} << QList<int>{1} << true << "";
    QTest::newRow("wrong, then right")
        << false << "VIP61" << Entries{"9", "0000", "1234"} << QList<int>{1, 3, 3} << true << "";
    QTest::newRow("wrong, then cancelled")
        << false << "VIP61" << Entries{"9", kCancel} << QList<int>{1, 3} << false << "";
    QTest::newRow("protected reader holds the card")
        << true << "VIP61" << Entries{} << QList<int>{} << true << "";
    QTest::newRow("unknown number") << false << "VIP99" << Entries{"1234"} << QList<int>{} << false
                                    << "会员卡号不正确";
}

void tst_fram_MemberCardNO::existingCard()
{
    QFETCH(bool, protect);
    QFETCH(QString, number);
    QFETCH(Entries, entries);
    QFETCH(QList<int>, prompts);
    QFETCH(bool, taken);
    QFETCH(QString, message);
    const int cardId = newCard(QStringLiteral("VIP61"), QStringLiteral("1234"));
    CardReaderTestRig reader(protect);
    const TSimMifareCard card = reader.MakeCard(0x61, number);
    FrameHost host;
    QStringList loaded;
    host.frame->OnLoadMemberCard = [&](int id) {
        loaded << QString::number(id);
        return true;
    };
    host.frame->Init(2, 0);
    reader.entries = entries;
    QVERIFY(reader.Insert(card));
    QCOMPARE(host.inserted, QList<bool>{taken});
    QCOMPARE(reader.prompts, prompts);
    QCOMPARE(loaded, taken ? QStringList{QString::number(cardId)} : QStringList());
    // The password is kept when it was typed at the keypad. With the protecting reader no question
    // is asked, so the frame takes the card and its password stays empty.
    QCOMPARE(host.frame->Password(), taken && !protect ? QStringLiteral("1234") : QString());
    QCOMPARE(m_msg->messages, message.isEmpty() ? QStringList() : QStringList{message});
    // An unknown number is cleared from the frame together with its message, whereas a cancelled
    // password leaves the number standing.
    QCOMPARE(host.frame->CardNO(), message.isEmpty() ? number : QString());

    // The load by number comes first when it is wired.
    if (taken) {
        // Both load callbacks are wired now. The last entry in loaded being the number and not the
        // card id shows that this one decides alone: its false refuses the card, and there is no
        // second try by id.
        host.frame->OnLoadMemberCardByCardNO = [&](const QString& no) {
            loaded << no;
            return false;
        };
        reader.entries = entries;
        QVERIFY(reader.Insert(card));
        QCOMPARE(loaded.last(), number);
        QCOMPARE(host.inserted.last(), false);
    }
}

// Each Init puts its frame on top of the device's stack, and destroying the frame takes it off
// again. The card goes to the frame on top, so the older one hears nothing until the newer host
// leaves its scope.
void tst_fram_MemberCardNO::framesStackOnTheDevice()
{
    CardReaderTestRig reader;
    const TSimMifareCard card = reader.MakeCard(0x71, QStringLiteral("VIP71"));
    // Held by pointer so that the last frame can be destroyed in the middle of the test, to look
    // at the device without an owner.
    auto older = std::make_unique<FrameHost>();
    older->frame->Init(3, 0);
    {
        FrameHost newer;
        newer.frame->Init(3, 0);
        QCOMPARE(SwipeCard->Count(), 2);
        QCOMPARE(SwipeCard->CurrentOwner(), newer.frame);
        QVERIFY(reader.Insert(card));
        QCOMPARE(newer.inserted, QList<bool>{true});
        QVERIFY(older->inserted.isEmpty());
    }
    QCOMPARE(SwipeCard->CurrentOwner(), older->frame);
    QVERIFY(reader.Insert(card));
    QCOMPARE(older->inserted, QList<bool>{true});
    QCOMPARE(older->frame->CardNO(), QStringLiteral("VIP71"));
    older.reset();
    QCOMPARE(SwipeCard->Count(), 0);
    // With the last frame gone the device's change handler is cleared as well, so a later card
    // cannot call into a destroyed frame.
    QVERIFY(!reader.device.OnCardChanged);
}

KORVANE_TEST_MAIN(tst_fram_MemberCardNO)

} // namespace tst_fram_MemberCardNO_unit
#include "tst_fram_MemberCardNO.moc"
