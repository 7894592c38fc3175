/*
 * Runs the card making window 315 against simulated card machines and a fresh database, and checks
 * the card, the made-card table and the messages side by side. The rig fills the program's global
 * module pointers and clears them again, so only one set of modules may exist at a time. The
 * window is modal, so a test's steps run from a timer inside the window's own event loop. The
 * result box opens a second modal loop on top, so whatever has to act on it is scheduled before
 * the click that brings it up. Cards are put in and pulled in the simulator, and the tests then
 * wait until the facade or the window has noticed.
 */
#include "ContactTestRig.h"
#include "MifareTestRig.h"
#include "core/DMSys.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "devices/CardDataArea.h"
#include "devices/CardKeys.h"
#include "devices/ICCardMaking.h"
#include "devices/dm_CardDevice.h"
#include "devices/ui/DevicesWindows.h"
#include "devices/ui/fm_ICCardFormat.h"
#include "devices/ui/fm_ICCardMakeResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace tst_fm_ICCardFormat_unit {

namespace {

// The clock is frozen here, so a record's creation time can be compared as the exact text
// 2024-07-15 10:20:30.
const QDateTime kNow(QDate(2024, 7, 15), QTime(10, 20, 30));
const QByteArray kPreviousMifareKey = QByteArray::fromHex("101112131415");
// Contact cards take three key bytes where Mifare cards take six, hence a constant for each
// family.
const QByteArray kPreviousContactKey = QByteArray::fromHex("101112");

// The program's modules on a fresh program folder, and the facade on one
// card machine of the device type (4 Mifare, 3 HCE201, 1 HY14s; any other
// type: no machine).
struct MakingRig
{
    // The order matters: the home folder exists before DMSys is created, and DMSys before dm_DAO,
    // which is bound to its connection. The clock is replaced before a test can write a record.
    explicit MakingRig(int deviceType, const QString& config = QString(), int cardType = 2)
        : type(deviceType), home(TestHome::WithDatabase, config)
    {
        DMSys = new TDMSys;
        dm_Common = new Tdm_Common;
        dm_Common->ClockHandler = [] { return kNow; };
        dm_DAO = new Tdm_DAO;
        dm_DAO->BindConnection(DMSys->Connection());
        // Types 4 to 6 share the Mifare rig, and 1 and 3 the contact rig. For 0 and 2 both
        // pointers stay null, and the facade is attached to a type without a machine.
        if (type >= 4 && type <= 6) {
            mifare = std::make_unique<MifareTestRig>(type);
            dm_ICCardMachine_MifareOne = static_cast<Tdm_ICCardMachine_MifareOne*>(mifare->machine.get());
        } else if (type == 1 || type == 3) {
            contact = std::make_unique<ContactTestRig>(type, true, cardType, false);
            dm_ICCardMachine_HY14s = contact->hy14s.get();
            dm_ICCardMachine_HCE201 = contact->hce201.get();
        }
        device.Attach(type, false, QString());
        // The global only borrows the member, so the destructor has to clear it before the member
        // goes.
        dm_CardDevice = &device;
        // The facade's owner before any window: counts the events.
        device.OnCardChanged = [this](QObject*) { ++events; };
    }
    // Clears the borrowed globals before the rigs that own the machines are freed, then deletes
    // the modules in reverse order of creation. DMSys goes last because dm_DAO was bound to its
    // connection.
    ~MakingRig()
    {
        dm_CardDevice = nullptr;
        dm_ICCardMachine_MifareOne = nullptr;
        dm_ICCardMachine_HY14s = nullptr;
        dm_ICCardMachine_HCE201 = nullptr;
        contact.reset();
        mifare.reset();
        delete dm_DAO;
        dm_DAO = nullptr;
        delete dm_Common;
        dm_Common = nullptr;
        delete DMSys;
        DMSys = nullptr;
    }

    // False also for a rig without a machine. The card helpers below then go through the contact
    // pointer, so they need a rig of type 1, 3 or 4 to 6.
    bool IsMifare() const { return mifare != nullptr; }

    // Puts a new blank card in the machine.
    void InsertBlank()
    {
        // The serial is raised before use, so the first Mifare card gets 0x7001 and each later one
        // a number of its own.
        if (mifare)
            mifare->reader.InsertCard(TSimMifareCard::Blank(++serial));
        else
            contact->slot.InsertCard(TSimSle4442Card::Blank());
    }
    void Remove()
    {
        if (mifare)
            mifare->reader.RemoveCard();
        else
            contact->slot.RemoveCard();
    }
    // The card now opens with this key (it was made under it).
    void Rekey(const QByteArray& key)
    {
        if (mifare)
            mifare->reader.ModifyCard([&](TSimMifareCard& c) {
                // Sector 0 keeps its key; sectors 1 to 15 get the new one.
                for (int s = 1; s < 16; ++s)
                    c.SetKeyA(s, Tdm_ICCardMachine_Mifare::ToKey(key));
            });
        else
            contact->slot.ModifyCard([&](TSimSle4442Card& c) { c.SetPsc(key); });
    }
    // The card in the machine is blank (its data area and key).
    bool CardIsBlank()
    {
        if (mifare) {
            const TSimMifareCard c = mifare->CardNow();
            // Samples sector 1 only: its key A, and block 4, which is its first block on a Mifare
            // card with four blocks a sector.
            return c.KeyA(1) == Mifare::BlankKey && c.Block(4) == MifareBlock{};
        }
        const TSimSle4442Card c = contact->CardNow();
        // The card holds 256 bytes. The first 32 are left out of the comparison, and the other 224
        // must all be FF, as must the three bytes of the security code.
        return c.Memory().mid(32) == QByteArray(224, char(0xFF)) && c.Psc() == QByteArray(3, char(0xFF));
    }
    QByteArray PreviousKey() const { return IsMifare() ? kPreviousMifareKey : kPreviousContactKey; }

    // Takes the card out and puts it in again; true once the facade has
    // read it.
    bool Reinsert()
    {
        // The card is copied while it is still in the machine, then put back with the same
        // content. Waiting for the absence first is essential: otherwise the final wait could
        // succeed at once on the old reading.
        if (mifare) {
            const TSimMifareCard card = mifare->CardNow();
            Remove();
            if (!WaitPresent(false))
                return false;
            mifare->reader.InsertCard(card);
        } else {
            const TSimSle4442Card card = contact->CardNow();
            Remove();
            if (!WaitPresent(false))
                return false;
            contact->slot.InsertCard(card);
        }
        return WaitPresent(true);
    }

    bool WaitPresent(bool present)
    {
        // Keeps processing events while it waits, so the facade can notice the change. Gives up
        // with false after 10 seconds.
        return QTest::qWaitFor([&] { return device.IsCardPresent() == present; }, 10000);
    }

    int type;
    TestHome home;
    std::unique_ptr<MifareTestRig> mifare;
    std::unique_ptr<ContactTestRig> contact;
    Tdm_CardDevice device;
    // Counts OnCardChanged calls that reach the rig's own handler. It stands still while something
    // else holds that handler.
    int events = 0;
    quint32 serial = 0x7000;
};

// Returns the made-card table in order of insertion, one text a row, such as
// "VIP0001|00000000000000AA|2024-07-15 10:20:30".
QStringList records()
{
    QStringList out;
    QSqlQuery q(DMSys->Connection());
    q.exec("select vhrCardNo, vhrCardSign, dtmCreateTime from Card_MakeCardRecords order by intID");
    while (q.next())
        out << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    return out;
}

// Opens window 315 through its opener; `during` runs once it is up, then
// the window is closed.
bool open315(int right, const std::function<void(Tfm_ICCardFormat*)>& during, QString* message = nullptr)
{
    TWindowOpener opener;
    // Each opener is offered to this callback with its window number, and only the one for 315 is
    // kept.
    RegisterDevicesWindows([&](int id, TWindowOpener o) {
        if (id == 315)
            opener = std::move(o);
    });
    if (!opener)
        return false;
    // Goes with the function, also when the opener raises.
    QTimer up;
    // Started before the opener, which blocks while the window is up, so the timer fires inside
    // the modal loop. If the opener refuses and returns without running an event loop, the timer
    // is destroyed before it fires.
    up.setSingleShot(true);
    QObject::connect(&up, &QTimer::timeout, [&] {
        auto* w = qobject_cast<Tfm_ICCardFormat*>(QApplication::activeModalWidget());
        QVERIFY(w);
        during(w);
        w->close();
    });
    up.start(0);
    // The second value is the right: the tests pass 1 for full use and 2 for read-only.
    TWindowRequest request{315, right, QString()};
    const bool opened = opener(request);
    if (message)
        *message = request.Message;
    return opened;
}

// One machine of each card family, shared by the tests whose outcome must be the same on both.
void addMachines()
{
    QTest::addColumn<int>("type");
    QTest::newRow("Mifare") << 4;
    QTest::newRow("HCE201") << 3;
}

} // namespace

// Window 315 "IC卡制卡" with the rules it runs, on simulated card machines.
class tst_fm_ICCardFormat : public QObject
{
    Q_OBJECT
private slots:
    void refusedWithoutCardMachine_data();
    void refusedWithoutCardMachine();
    void previousKeyOfTheMachine_data();
    void previousKeyOfTheMachine();
    void nextNumberPart_data();
    void nextNumberPart();
    void refusedBeforeTheCardIsTouched_data();
    void refusedBeforeTheCardIsTouched();
    void makeOnBlankCard_data() { addMachines(); }
    void makeOnBlankCard();
    void autoMake();
    void madeCardRecords();
    void failedRecordIsNoSuccess();
    void eraseWithPreviousThenConfiguredKey_data() { addMachines(); }
    void eraseWithPreviousThenConfiguredKey();
    void eraseThatDoesNothing();
    void readOnlyRightTouchesNoCard();
    void screenshots();
};

// Both types leave the rig without a card machine, a magnetic keyboard included.
void tst_fm_ICCardFormat::refusedWithoutCardMachine_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("no card machine") << 0;
    QTest::newRow("magnetic keyboard") << 2;
}

// The opener itself refuses: it returns false and leaves the reason in the request, so the empty
// callback has nothing to do.
void tst_fm_ICCardFormat::refusedWithoutCardMachine()
{
    QFETCH(int, type);
    MakingRig rig(type);
    QString message;
    QVERIFY(!open315(
        1, [](Tfm_ICCardFormat*) {}, &message));
    QCOMPARE(message, QStringLiteral("卡机没有初始化"));
    // A machine that did not open leaves the facade unattached: type 0.
    dm_CardDevice = nullptr;
    QVERIFY(!open315(
        1, [](Tfm_ICCardFormat*) {}, &message));
    QCOMPARE(message, QStringLiteral("卡机没有初始化"));
}

// All rows with a key store the same six pairs. Mifare types use all of them, while the contact
// types use the first three, so 0A0B0C0D0E0F becomes 0A0B0C.
void tst_fm_ICCardFormat::previousKeyOfTheMachine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("oldPwd");
    QTest::addColumn<QByteArray>("key");
    const QString stored = TCardKeys::StoredFromText("0A0B0C0D0E0F");
    QTest::newRow("Mifare: 6 bytes") << 4 << stored << QByteArray::fromHex("0A0B0C0D0E0F");
    QTest::newRow("YP300U: 6 bytes") << 6 << stored << QByteArray::fromHex("0A0B0C0D0E0F");
    QTest::newRow("HY14s: 3 bytes") << 1 << stored << QByteArray::fromHex("0A0B0C");
    QTest::newRow("HCE201: 3 bytes") << 3 << stored << QByteArray::fromHex("0A0B0C");
    QTest::newRow("none configured: no key") << 4 << QString() << QByteArray();
}

void tst_fm_ICCardFormat::previousKeyOfTheMachine()
{
    QFETCH(int, type);
    QFETCH(QString, oldPwd);
    QFETCH(QByteArray, key);
    // The key goes in through the configuration text, as the program would find it at start, and
    // not through the setter.
    TestHome home(TestHome::WithDatabase, QStringLiteral("[CardDevice]\nICCardOldPwd=%1\n").arg(oldPwd));
    DMSys = new TDMSys;
    Tdm_CardDevice device; // no machine bound: the window only looks
    device.Attach(type, false, QString());
    dm_CardDevice = &device;
    // A value no row expects. The last row expects an empty key, which could not be told from a
    // callback that did not run if this started out empty.
    QByteArray seen("unset");
    QVERIFY(open315(1, [&](Tfm_ICCardFormat* w) { seen = w->PreviousKey(); }));
    QCOMPARE(seen, key);
    // A stored key with too few pairs is refused with the conversion text.
    if (!oldPwd.isEmpty()) {
        // Two pairs are too few for a contact key of three bytes as well as for a Mifare key of
        // six, so this holds for each row that has a key.
        DMSys->SetICCardOldPwd(TCardKeys::StoredFromText("0A0B"));
        QVERIFY_THROWS_EXCEPTION(EKorvaneError, open315(1, [](Tfm_ICCardFormat*) {}));
    }
    dm_CardDevice = nullptr;
    delete DMSys;
    DMSys = nullptr;
}

// The number part goes up by one and keeps its width, leading zeros included. Text that is no
// number, or whose successor does not fit 32 bits, is expected back unchanged.
void tst_fm_ICCardFormat::nextNumberPart_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("next");
    QTest::newRow("0099") << "0099"
                          << "0100";
    // 9999 + 1 = 10000 has five digits; the four on the right are kept, giving 0000.
    QTest::newRow("9999 keeps its width") << "9999"
                                          << "0000";
    QTest::newRow("7") << "7"
                       << "8";
    QTest::newRow("12 digits: beyond 32 bits") << "123456789012"
                                               << "123456789012";
    // One more would be 2147483648, which a signed 32-bit integer cannot hold.
    QTest::newRow("largest 32-bit number") << "2147483647"
                                           << "2147483647";
    QTest::newRow("not a number") << "12A"
                                  << "12A";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_fm_ICCardFormat::nextNumberPart()
{
    QFETCH(QString, part);
    QFETCH(QString, next);
    QCOMPARE(TICCardMaking::NextNumberPart(part), next);
}

void tst_fm_ICCardFormat::refusedBeforeTheCardIsTouched_data()
{
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "尚未设置卡号";
    // Three letters and fourteen digits make 17 characters, one over the limit of 16.
    QTest::newRow("17 characters") << "VIP00000000000001"
                                   << "卡号不能长于16的字符";
    QTest::newRow("recorded") << "VIP0001"
                              << "该卡号已被制作过了";
    // Short enough to pass the length check, so it is the Chinese character that gets it refused.
    QTest::newRow("not one byte a character") << "VIP卡01"
                                              << "卡号里只能有字母、数字和符号";
}

void tst_fm_ICCardFormat::refusedBeforeTheCardIsTouched()
{
    QFETCH(QString, cardNo);
    QFETCH(QString, message);
    MakingRig rig(4);
    // Present for all rows, though only the "recorded" row collides with it. It also accounts for
    // the single record expected at the end.
    dm_DAO->AddMadeCardRecord("VIP0001", "00000000000000AA");
    ScriptedMessenger msg;
    rig.InsertBlank();
    QVERIFY(rig.WaitPresent(true));
    // The whole card is compared afterwards, so even a partial write would show.
    const TSimMifareCard before = rig.mifare->CardNow();
    QVERIFY(open315(1, [&](Tfm_ICCardFormat* w) {
        QVERIFY(w->Btn_MakeCard->isEnabled());
        // The first part stays empty, so the text under test is the whole card number.
        w->Edit_CardNo_Part2->setText(cardNo);
        QTest::mouseClick(w->Btn_MakeCard, Qt::LeftButton);
    }));
    QCOMPARE(msg.messages, QStringList{message});
    QVERIFY(rig.mifare->CardNow() == before);
    QCOMPARE(records().size(), 1);
}

// Follows one card from insertion to removal. Values seen while the two modal loops run are kept
// in locals and compared once the window is closed.
void tst_fm_ICCardFormat::makeOnBlankCard()
{
    QFETCH(int, type);
    MakingRig rig(type);
    ScriptedMessenger msg;
    QString boxText;
    QStringList recordedWhileShown;
    bool boxStayed = false;
    bool boxClosedOnPull = false;
    QString numberAfter;
    QString current;
    QVERIFY(open315(1, [&](Tfm_ICCardFormat* w) {
        // Typed in small letters on purpose: the combined number must come out in capitals.
        w->edit_CardNo_Part1->setText("vip");
        w->Edit_CardNo_Part2->setText("0099");
        QCOMPARE(w->Edit_CardNo->text(), QStringLiteral("VIP0099"));
        w->CheckBox_CodeAutoAdd->setChecked(true);
        // Without a card neither making nor erasing is offered, even with a valid number typed.
        QVERIFY(!w->Btn_MakeCard->isEnabled());
        QVERIFY(!w->Btn_ResumeBlankCard->isEnabled());
        rig.InsertBlank();
        QVERIFY(QTest::qWaitFor([&] { return w->Btn_MakeCard->isEnabled(); }, 10000));
        QVERIFY(w->Btn_ResumeBlankCard->isEnabled());
        // Has to be armed before the click below, because that click does not return until the
        // result box is gone.
        QTimer::singleShot(0, [&] {
            // The result box is up: the record is written already.
            boxText = w->ResultBox()->Panel_Info->text();
            recordedWhileShown = records();
            w->ResultBox()->close(); // only pulling the card closes it
            // Lets events run for a moment, so a close that takes effect late would still be
            // caught before the card is pulled.
            QTest::qWait(300);
            boxStayed = w->ResultBox()->isVisible();
            rig.Remove();
        });
        QTest::mouseClick(w->Btn_MakeCard, Qt::LeftButton);
        // The click has returned, so the box has ended its loop; pulling the card was what ended
        // it.
        boxClosedOnPull = !w->ResultBox()->isVisible();
        numberAfter = w->Edit_CardNo_Part2->text();
        // In again: the window shows the number of the made card.
        QTest::qWait(100);
        current = w->Edit_CurrentCardNo->text();
    }));
    QCOMPARE(msg.messages, QStringList());
    QCOMPARE(boxText, QStringLiteral("制卡成功，请拔卡"));
    QVERIFY(boxStayed);
    QVERIFY(boxClosedOnPull);
    // The number moves on from 0099 to 0100 because counting up was ticked and the card was made.
    QCOMPARE(numberAfter, QStringLiteral("0100"));
    QCOMPARE(recordedWhileShown.size(), 1);
    const QStringList fields = recordedWhileShown.first().split('|');
    QCOMPARE(fields.at(0), QStringLiteral("VIP0099"));
    // The card sign is sixteen hexadecimal digits in capitals.
    QVERIFY(QRegularExpression("^[0-9A-F]{16}$").match(fields.at(1)).hasMatch());
    QCOMPARE(fields.at(2), QStringLiteral("2024-07-15 10:20:30"));
    // The facade's owner is back.
    const int before = rig.events;
    // Only the rig's handler raises the counter, so it can rise only if the window gave
    // OnCardChanged back when it closed.
    rig.InsertBlank();
    QVERIFY(QTest::qWaitFor([&] { return rig.events > before; }, 10000));
}

// First two blank cards in a row without a click on the make button, then a card that was made
// before and has to be left alone.
void tst_fm_ICCardFormat::autoMake()
{
    MakingRig rig(4);
    ScriptedMessenger msg;
    QStringList boxTexts;
    QVERIFY(open315(1, [&](Tfm_ICCardFormat* w) {
        w->Edit_CardNo_Part2->setText("0007");
        w->CheckBox_CodeAutoAdd->setChecked(true);
        // A real click, since setChecked would not emit the clicked signal that a user's action
        // does.
        w->CheckBox_AutoMakeCard->click();
        QVERIFY(w->CheckBox_AutoMakeCard->isChecked());
        // Each inserted blank card is made at once; pulling it closes the
        // box. The operator's hand works from a timer: the box is modal.
        int pulled = 0;
        // Makes each box count once. The box may still be visible on the next tick after the card
        // is pulled, and by then this is false.
        bool cardIn = false;
        QTimer hand;
        hand.setInterval(20);
        QObject::connect(&hand, &QTimer::timeout, [&] {
            if (w->ResultBox()->isVisible()) {
                if (cardIn) {
                    // While cards are made automatically the manual button is off, so the two ways
                    // cannot overlap.
                    QVERIFY(!w->Btn_MakeCard->isEnabled());
                    boxTexts << w->ResultBox()->Panel_Info->text();
                    rig.Remove();
                    cardIn = false;
                    ++pulled;
                }
            } else if (!cardIn && pulled < 2 && !rig.device.IsCardPresent()) {
                // The next card goes in only once the box is closed and the facade has seen the
                // last one leave, so each insertion is a change of its own.
                rig.InsertBlank();
                cardIn = true;
            }
        });
        hand.start();
        // Waits for the second box to close too, and not just for the second pull, so no modal
        // loop is left open when the timer stops.
        QVERIFY(QTest::qWaitFor([&] { return pulled == 2 && !w->ResultBox()->isVisible(); }, 20000));
        hand.stop();
        // Two cards were made, 0007 and 0008, so 0009 is next.
        QCOMPARE(w->Edit_CardNo_Part2->text(), QStringLiteral("0009"));
    }));
    QCOMPARE(boxTexts, QStringList({"制卡成功，请拔卡", "制卡成功，请拔卡"}));
    QCOMPARE(records().size(), 2);
    QVERIFY(records().at(0).startsWith("0007|"));
    QVERIFY(records().at(1).startsWith("0008|"));
    QCOMPARE(msg.messages, QStringList());

    // A card made already, with automatic making on.
    TSimMifareCard made = TSimMifareCard::Blank(0x99);
    {
        rig.InsertBlank();
        QVERIFY(rig.WaitPresent(true));
        // Made through the facade directly, which writes no record; the table therefore still
        // holds two rows at the end.
        rig.device.MakeCard(QString(), "0100");
        // Copied before the removal, both to insert it again later and to compare it with the card
        // afterwards.
        made = rig.mifare->CardNow();
        rig.Remove();
        QVERIFY(rig.WaitPresent(false));
    }
    QVERIFY(open315(1, [&](Tfm_ICCardFormat* w) {
        w->Edit_CardNo_Part2->setText("0200");
        w->CheckBox_AutoMakeCard->click();
        // No click follows: the insertion alone must bring up the message.
        rig.mifare->reader.InsertCard(made);
        QVERIFY(QTest::qWaitFor([&] { return !msg.messages.isEmpty(); }, 10000));
        QCOMPARE(w->Edit_CurrentCardNo->text(), QStringLiteral("0100"));
    }));
    QCOMPARE(msg.messages, QStringList{"该卡已被制作过，如要重新制作需首先恢复为白卡"});
    // The card is unchanged byte for byte, so the refusal came before anything was written.
    QVERIFY(rig.mifare->CardNow() == made);
    QCOMPARE(records().size(), 2);
}

// Tests the table's rules alone, so the rig needs no machine. Numbers are compared by case and
// must be unique, and a record is deleted by its card sign.
void tst_fm_ICCardFormat::madeCardRecords()
{
    MakingRig rig(0);
    QVERIFY(!dm_DAO->IsCardNoMade("VIP0001"));
    dm_DAO->AddMadeCardRecord("VIP0001", "00000000000000AA");
    QVERIFY(dm_DAO->IsCardNoMade("VIP0001"));
    QVERIFY(!dm_DAO->IsCardNoMade("vip0001"));
    // The sign differs, so it is the repeated number that is refused. The first record stays as it
    // was.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, dm_DAO->AddMadeCardRecord("VIP0001", "00000000000000BB"));
    QCOMPARE(records(), QStringList{"VIP0001|00000000000000AA|2024-07-15 10:20:30"});
    dm_DAO->DeleteMadeCardRecord("00000000000000AA");
    QVERIFY(!dm_DAO->IsCardNoMade("VIP0001"));
}

void tst_fm_ICCardFormat::failedRecordIsNoSuccess()
{
    // The record cannot be written once the card is.
    MakingRig rig(3);
    // Only inserts fail. The lookup before making still works, so the failure comes after the card
    // has been written.
    TestSql::exec("create trigger no_room before insert on Card_MakeCardRecords"
                  " begin select raise(abort, 'database or disk is full'); end");
    ScriptedMessenger msg;
    rig.InsertBlank();
    QVERIFY(rig.WaitPresent(true));
    QString boxText;
    bool blankAtBox = false;
    QVERIFY(open315(1, [&](Tfm_ICCardFormat* w) {
        w->Edit_CardNo_Part2->setText("0042");
        w->CheckBox_CodeAutoAdd->setChecked(true);
        QTimer::singleShot(0, [&] {
            boxText = w->ResultBox()->Panel_Info->text();
            // Has to be looked at before the card is pulled, as it reads the card in the machine.
            blankAtBox = rig.CardIsBlank();
            rig.Remove();
        });
        QTest::mouseClick(w->Btn_MakeCard, Qt::LeftButton);
        // The number was not used up.
        QCOMPARE(w->Edit_CardNo_Part2->text(), QStringLiteral("0042"));
    }));
    QCOMPARE(msg.messages, QStringList{"database or disk is full"});
    // The cause goes to the messenger, while the box reports the failure and still asks for the
    // card to be taken out.
    QCOMPARE(boxText, QStringLiteral("制卡失败，请拔卡"));
    QCOMPARE(records(), QStringList());
    // The card written before the failure is blank again.
    QVERIFY(blankAtBox);
}

// Erasing must work for a card under the previous key and for one under the configured key. Each
// pass makes a card, may change its key, puts it in again and erases it through the window.
void tst_fm_ICCardFormat::eraseWithPreviousThenConfiguredKey()
{
    QFETCH(int, type);
    MakingRig rig(type);
    const QByteArray previousKey = rig.PreviousKey();
    // Set before the window opens, which takes the previous key from these settings.
    DMSys->SetICCardOldPwd(TCardKeys::StoredFromKey(previousKey));
    ScriptedMessenger msg;
    for (bool madeWithPreviousKey : {true, false}) {
        rig.InsertBlank();
        QVERIFY(rig.WaitPresent(true));
        // The card is made under the configured key. The returned sign ties the card to its
        // record.
        const QString sign = rig.device.MakeCard(QString(), "VIP0001");
        dm_DAO->AddMadeCardRecord("VIP0001", sign);
        if (madeWithPreviousKey)
            rig.Rekey(previousKey);
        // The facade has to read the card afresh, since the key was changed behind its back in the
        // simulator.
        QVERIFY(rig.Reinsert());
        // A Mifare card under another key does not open: it is no system
        // card, and its record is not known here.
        const bool known = rig.device.IsSystemCard();
        // An SLE4442 card can be read without its code, so it is still recognised under another
        // key. Only the Mifare card made with the previous key is unknown.
        QCOMPARE(known, !(madeWithPreviousKey && rig.IsMifare()));
        msg.clear();
        QVERIFY(open315(1, [&](Tfm_ICCardFormat* w) {
            QVERIFY(w->Btn_ResumeBlankCard->isEnabled());
            QTest::mouseClick(w->Btn_ResumeBlankCard, Qt::LeftButton);
        }));
        QCOMPARE(msg.messages, QStringList{"该卡已被恢复为空卡，请拔卡"});
        QVERIFY(rig.CardIsBlank());
        // An SLE4442 card keeps its attempts: a wrong previous key was
        // refused once and the configured key restored them.
        if (!rig.IsMifare())
            QCOMPARE(rig.contact->CardNow().ErrorCounter(), 3);
        // A recognised card gives its sign, so its record is deleted with it. For an unrecognised
        // one the record stays behind.
        QCOMPARE(records().size(), known ? 0 : 1);
        if (known) {
            // The number can be made again.
            QVERIFY(rig.Reinsert());
            // An empty text means no objection. The card went in again first, so that the facade
            // sees it as blank.
            QCOMPARE(TICCardMaking(&rig.device, dm_DAO).CheckBeforeMaking("VIP0001"), QString());
        }
        // Clears what an unrecognised card left behind; otherwise adding VIP0001 again in the
        // second pass would raise.
        TestSql::exec("delete from Card_MakeCardRecords");
        rig.Remove();
        QVERIFY(rig.WaitPresent(false));
    }
}

// When nothing was erased, the operator is told so and the record must survive, because the card
// still carries its number.
void tst_fm_ICCardFormat::eraseThatDoesNothing()
{
    // The HCE201 set up for another card type erases nothing.
    MakingRig rig(3, QString(), 3);
    ScriptedMessenger msg;
    // The card carries the same sign as the record below, so a wrong deletion by sign would show
    // in the count.
    const QByteArray area = TCardDataArea::Build(QString(), "VIP0005", "0123456789ABCDEF", false);
    const TSimSle4442Card card = ContactTestRig::CardWith(area, ContactTestRig::Key());
    rig.contact->slot.InsertCard(card);
    QVERIFY(rig.WaitPresent(true));
    dm_DAO->AddMadeCardRecord("VIP0005", "0123456789ABCDEF");
    QVERIFY(
        open315(1, [&](Tfm_ICCardFormat* w) { QTest::mouseClick(w->Btn_ResumeBlankCard, Qt::LeftButton); }));
    QCOMPARE(msg.messages, QStringList{"该卡没有被恢复为空卡：卡机上没有可以恢复的IC卡"});
    QVERIFY(rig.contact->CardNow() == card);
    QCOMPARE(records().size(), 1);
}

// A card is present throughout, so the buttons are off because of the right and not for want of a
// card.
void tst_fm_ICCardFormat::readOnlyRightTouchesNoCard()
{
    MakingRig rig(4);
    rig.InsertBlank();
    QVERIFY(rig.WaitPresent(true));
    QVERIFY(open315(2, [&](Tfm_ICCardFormat* w) {
        QVERIFY(!w->Btn_MakeCard->isEnabled());
        QVERIFY(!w->Btn_ResumeBlankCard->isEnabled());
        QVERIFY(!w->CheckBox_AutoMakeCard->isEnabled());
    }));
}

void tst_fm_ICCardFormat::screenshots()
{
    // Skipped in normal runs, as it only produces pictures and compares nothing.
    const QString dir = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("set KORVANE_SCREENSHOTS to a folder for the pictures");
    MakingRig rig(4);
    QVERIFY(open315(1, [&](Tfm_ICCardFormat* w) {
        w->edit_CardNo_Part1->setText("VIP");
        w->Edit_CardNo_Part2->setText("0099");
        rig.InsertBlank();
        QVERIFY(QTest::qWaitFor([&] { return w->Btn_MakeCard->isEnabled(); }, 10000));
        w->grab().save(dir + "/fm_ICCardFormat.png");
        // The box is filled and shown by hand, so no card has to be made for its picture.
        w->ResultBox()->Panel_Info->setText("制卡成功，请拔卡");
        w->ResultBox()->show();
        w->ResultBox()->grab().save(dir + "/fm_ICCardMakeResult.png");
        // An ordinary close is refused by this box, so it is ended through its own method.
        w->ResultBox()->CloseResult();
    }));
}

KORVANE_TEST_MAIN(tst_fm_ICCardFormat)

} // namespace tst_fm_ICCardFormat_unit
#include "tst_fm_ICCardFormat.moc"
