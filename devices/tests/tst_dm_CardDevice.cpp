/*
 * Tests the card facade Tdm_CardDevice against simulated Mifare readers: making, reading and
 * erasing cards, handing over the event callback, and the device kinds. FacadeRig publishes the
 * simulated machine through a global pointer, attaches the facade to it and counts callbacks.
 * Putting a card on the reader or removing it leads to a callback while the Qt event loop runs, so
 * the tests wait for the count to rise before they look at the facade. What was written is checked
 * on the raw card blocks, and read back by laying the card down again.
 */
#include "ErrorOf.h"
#include "MifareTestRig.h"
#include "core/Errors.h"
#include "core/testsupport/ScriptedMessenger.h"
#include "core/testsupport/TestHome.h"
#include "devices/CardDataArea.h"
#include "devices/CardEventOwnerGuard.h"
#include "devices/dm_CardDevice.h"

#include "core/testsupport/TestRegistry.h"
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

namespace tst_dm_CardDevice_unit {

namespace {

// Copies the block into a QByteArray of its own, so the result stays valid after the block is
// gone, and the tests can join several blocks and cut fields across their borders.
QByteArray bytesOf(const MifareBlock& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// The facade attached to one Mifare machine on its own simulated reader,
// counting the owner callbacks.
struct FacadeRig
{
    // The type is used twice: it picks the machine that the rig builds and the device number given
    // to Attach. The casts are unchecked, so the cases here must name the class that MifareTestRig
    // creates for the same number; a type other than 4 or 5 is taken as YP300U.
    explicit FacadeRig(int type) : rig(type)
    {
        switch (type) {
        case 4:
            dm_ICCardMachine_MifareOne = static_cast<Tdm_ICCardMachine_MifareOne*>(rig.machine.get());
            break;
        case 5:
            dm_ICCardMachine_RCP1009 = static_cast<Tdm_ICCardMachine_RCP1009*>(rig.machine.get());
            break;
        default:
            dm_ICCardMachine_YP300U = static_cast<Tdm_ICCardMachine_YP300U*>(rig.machine.get());
            break;
        }
        device.Attach(type, false, QString());
        // Captures this, so a FacadeRig must stay where it was built. Only callbacks that name
        // this device as the sender are counted.
        device.OnCardChanged = [this](QObject* sender) {
            if (sender == &device)
                ++events;
        };
    }
    // Clears all three globals whatever the type was. The body runs before the members are
    // destroyed, so no global is left pointing at a machine that has died.
    ~FacadeRig()
    {
        dm_ICCardMachine_MifareOne = nullptr;
        dm_ICCardMachine_RCP1009 = nullptr;
        dm_ICCardMachine_YP300U = nullptr;
    }

    // Lays the card on the reader (after taking any card away) and waits for
    // the owner callback.
    bool Insert(const TSimMifareCard& card)
    {
        // Whatever lies there (or was pushed out by the printer) must have
        // been seen gone first.
        rig.reader.RemoveCard();
        // qWaitFor runs the event loop, which lets the removal be noticed. If the old card is
        // still reported after 10 seconds, Insert gives up and returns false without laying down
        // the new one.
        if (!QTest::qWaitFor([&] { return !device.IsCardPresent(); }, 10000))
            return false;
        // Read after the wait above, so a removal callback delivered during that wait is not
        // mistaken for the arrival of the new card.
        const int before = events;
        rig.reader.InsertCard(card);
        return QTest::qWaitFor([&] { return events > before; }, 10000);
    }
    // Needs a card on the reader that the facade has already seen. Without a new callback the wait
    // runs its full 10 seconds and the result is false.
    bool Remove()
    {
        const int before = events;
        rig.reader.RemoveCard();
        return QTest::qWaitFor([&] { return events > before; }, 10000);
    }

    // Declared before the device, so it is destroyed after it: the machine outlives the facade
    // that is attached to it.
    MifareTestRig rig;
    Tdm_CardDevice device;
    int events = 0;
};

// A made card: VIP number and sign written through the facade on a blank.
TSimMifareCard madeCard(FacadeRig& f, quint32 serial, const QString& cardNo, QString* sign = nullptr)
{
    // The blank must be on the reader and noticed before MakeCard. The returned card is a copy of
    // the reader's content, which a test can change and lay down again.
    f.Insert(TSimMifareCard::Blank(serial));
    const QString s = f.device.MakeCard(QString(), cardNo);
    if (sign)
        *sign = s;
    return f.rig.CardNow();
}

// Shared table for the tests that run once per Mifare machine. The number is passed to FacadeRig
// and also decides how many sectors are expected to be keyed.
void addTypes()
{
    QTest::addColumn<int>("type");
    QTest::newRow("MifareOne") << 4;
    QTest::newRow("RCP1009") << 5;
    QTest::newRow("YP300U") << 6;
}

// A window that owns the card events while it is open.
class CardWindow : public QWidget
{
public:
    // The guard is a member, so it is complete before the constructor body runs. When the body
    // raises, the window's own destructor does not run but the guard's does, which is what returns
    // the events to the previous owner. The counter is held by reference and must outlive the
    // window.
    explicit CardWindow(int& events, bool fail = false) : m_guard([&events](QObject*) { ++events; })
    {
        if (fail)
            RaiseError(QStringLiteral("窗口创建失败"));
    }

private:
    TCardEventOwnerGuard m_guard;
};

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in _data fills the
// table for the slot of the same name. Each test builds its own device, so none relies on a card
// left by another.
class tst_dm_CardDevice : public QObject
{
    Q_OBJECT
private slots:
    void makeCardOnBlank_data() { addTypes(); }
    void makeCardOnBlank();
    void readingCards();
    void makeOnCardWithForeignKeys_data() { addTypes(); }
    void makeOnCardWithForeignKeys();
    void cardNumberField_data();
    void cardNumberField();
    void eraseAndMakeAgain_data() { addTypes(); }
    void eraseAndMakeAgain();
    void ownerGuard();
    void ownerFailureIsShown();
    void deviceKinds_data();
    void deviceKinds();
    void cardImageFileOfTheProgramFolder();
};

void tst_dm_CardDevice::makeCardOnBlank()
{
    QFETCH(int, type);
    FacadeRig f(type);
    QVERIFY(f.Insert(TSimMifareCard::Blank(0x1001)));
    QVERIFY(f.device.IsCardPresent());
    QVERIFY(!f.device.IsSystemCard());
    // Kept from before the write, so the blocks that MakeCard must leave alone can be compared at
    // the end.
    const TSimMifareCard blank = f.rig.CardNow();

    const QString sign = f.device.MakeCard(QStringLiteral("AB"), QStringLiteral("VIP0099"));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(sign).hasMatch());
    // Polling has to be running again once the card is made; otherwise the later Insert would see
    // no callback.
    QVERIFY(!f.rig.machine->IsPollingPaused());

    const TSimMifareCard card = f.rig.CardNow();
    // Key A of the machine's sector range is the configured key.
    const int lastKeyed = type == 6 ? 2 : 15;
    QCOMPARE(card.KeyA(0), Mifare::BlankKey);
    for (int s = 1; s < Mifare::SectorCount; ++s)
        QCOMPARE(card.KeyA(s), s <= lastKeyed ? MifareTestRig::KeyBytes() : Mifare::BlankKey);

    // Blocks 4-6: signature, attach text, number, card sign, byte 42 = 1.
    QByteArray area = bytesOf(card.Block(4)) + bytesOf(card.Block(5)) + bytesOf(card.Block(6));
    QCOMPARE(area.left(6), QByteArray("KRVMC1"));
    QCOMPARE(area.mid(6, 4), QByteArray("AB\xFF\xFF"));
    // Short fields are filled with 0xFF: the 7 characters of the number leave 9 filler bytes in
    // its 16, just as "AB" leaves 2 in the 4 bytes before it.
    QCOMPARE(area.mid(10, 16), QByteArray("VIP0099") + QByteArray(9, char(0xFF)));
    // The sign takes bytes 26 to 41 and so crosses a block border: 6 characters end block 5 and 10
    // begin block 6. The marker at byte 42 follows as byte 10 of block 6.
    QCOMPARE(area.mid(26, 16), sign.toLatin1());
    QCOMPARE(int(area[42]), 1);
    // Blocks 8-10 hold the same bytes.
    QCOMPARE(bytesOf(card.Block(8)) + bytesOf(card.Block(9)) + bytesOf(card.Block(10)), area);
    // Nothing else was written.
    for (int b : {0, 1, 2, 12, 13, 14, 60})
        QCOMPARE(card.Block(b), blank.Block(b));

    // Laid on the reader again, it is a system card.
    QVERIFY(f.Insert(card));
    QVERIFY(f.device.IsCardPresent());
    QVERIFY(f.device.IsSystemCard());
    QCOMPARE(f.device.CardNo(), QStringLiteral("VIP0099"));
    QCOMPARE(f.device.CardSign(), sign);
    QCOMPARE(int(f.device.AreaMarker()), 1);
}

void tst_dm_CardDevice::readingCards()
{
    // Collects messages for the whole test. The last check expects none, so unreadable, foreign
    // and blank cards must all be handled silently.
    ScriptedMessenger msg;
    FacadeRig f(4);
    TSimMifareCard made = madeCard(f, 0x2001, QStringLiteral("VIP0099"));

    // Block 4 unreadable: the number comes from block 8, without a message.
    made.SetReadFault(4, true);
    QVERIFY(f.Insert(made));
    QVERIFY(f.device.IsCardPresent());
    QVERIFY(f.device.IsSystemCard());
    QCOMPARE(f.device.CardNo(), QStringLiteral("VIP0099"));

    // After removal nothing is present; the number stays.
    QVERIFY(f.Remove());
    QVERIFY(!f.device.IsCardPresent());
    QVERIFY(!f.device.IsSystemCard());
    QCOMPARE(f.device.CardNo(), QStringLiteral("VIP0099"));

    // A card of ours but with another signature: present, not a system card,
    // and the number stays the previous one.
    TSimMifareCard other = madeCard(f, 0x2002, QStringLiteral("X1"));
    // Both copies get the other signature. With only block 4 changed, block 8 would still carry a
    // valid one, and the case above shows that the second copy is used for reading.
    for (int b : {4, 8}) {
        MifareBlock block = other.Block(b);
        // Replaces just the six signature bytes; the closing zero of the literal is not copied,
        // and the rest of the block keeps its data.
        for (int i = 0; i < 6; ++i)
            block[i] = quint8("OTHER1"[i]);
        other.SetBlock(b, block);
    }
    // Making the X1 card came in between, so the made card is read once more to set a known
    // number. Only then does an unchanged VIP0099 show that the foreign card left it alone.
    QVERIFY(f.Insert(made));
    QCOMPARE(f.device.CardNo(), QStringLiteral("VIP0099"));
    QVERIFY(f.Insert(other));
    QVERIFY(f.device.IsCardPresent());
    QVERIFY(!f.device.IsSystemCard());
    QCOMPARE(f.device.CardNo(), QStringLiteral("VIP0099"));

    // A card whose sectors do not open with the configured key.
    QVERIFY(f.Insert(TSimMifareCard::Blank(0x2003)));
    QVERIFY(f.device.IsCardPresent());
    QVERIFY(!f.device.IsSystemCard());

    QVERIFY(f.Remove());
    QVERIFY(!f.device.IsCardPresent());
    QVERIFY(!f.device.IsSystemCard());
    QVERIFY(msg.messages.isEmpty());
}

void tst_dm_CardDevice::makeOnCardWithForeignKeys()
{
    QFETCH(int, type);
    FacadeRig f(type);
    TSimMifareCard foreign = TSimMifareCard::Blank(0x3001);
    for (int s = 0; s < Mifare::SectorCount; ++s)
        foreign.SetKeyA(s, {0x99, 0x98, 0x97, 0x96, 0x95, 0x94});
    // The callback comes even though no sector opens with the configured key, so presence does not
    // depend on being able to read the card.
    QVERIFY(f.Insert(foreign));

    // The key change refuses the card before anything is written.
    const QString error = errorOf([&] { f.device.MakeCard(QString(), QStringLiteral("VIP0100")); });
    QCOMPARE(error, QStringLiteral("修改卡读写密码失败, 该卡可能不是白卡"));
    QVERIFY(f.rig.CardNow() == foreign);
    // A failed MakeCard must resume polling too, or the reader would stay deaf after one refused
    // card.
    QVERIFY(!f.rig.machine->IsPollingPaused());
}

// Each row gives the number as entered, the 16 bytes expected on the card and the number read
// back. The last two differ for "  V12": its 5 characters and 11 filler bytes are stored with the
// spaces, which only reading drops.
void tst_dm_CardDevice::cardNumberField_data()
{
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("16 characters fill the field")
        << QStringLiteral("ABCDEFGH12345678") << QByteArray("ABCDEFGH12345678")
        << QStringLiteral("ABCDEFGH12345678");
    QTest::newRow("17 characters are cut to 16")
        << QStringLiteral("ABCDEFGH123456789") << QByteArray("ABCDEFGH12345678")
        << QStringLiteral("ABCDEFGH12345678");
    QTest::newRow("leading spaces are read back without them")
        << QStringLiteral("  V12") << QByteArray("  V12") + QByteArray(11, char(0xFF))
        << QStringLiteral("V12");
}

void tst_dm_CardDevice::cardNumberField()
{
    QFETCH(QString, cardNo);
    QFETCH(QByteArray, field);
    QFETCH(QString, readBack);
    FacadeRig f(4);
    const TSimMifareCard card = madeCard(f, 0x4001, cardNo);
    const QByteArray area = bytesOf(card.Block(4)) + bytesOf(card.Block(5)) + bytesOf(card.Block(6));
    QCOMPARE(area.mid(10, 16), field);
    // The sign begins right behind the number field, so an intact sign shows that a 17th character
    // did not run over into byte 26.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$"))
                .match(QString::fromLatin1(area.mid(26, 16)))
                .hasMatch());
    QVERIFY(f.Insert(card));
    QVERIFY(f.device.IsSystemCard());
    QCOMPARE(f.device.CardNo(), readBack);
}

void tst_dm_CardDevice::eraseAndMakeAgain()
{
    QFETCH(int, type);
    FacadeRig f(type);
    const TSimMifareCard made = madeCard(f, 0x5001, QStringLiteral("VIP0099"));
    const int lastSector = type == 6 ? 2 : 15;

    // A wrong key opens nothing: the card stays as it is.
    QVERIFY(f.Insert(made));
    QVERIFY(f.device.IsSystemCard());
    const QString error =
        errorOf([&] { f.device.RestoreBlankCardWithKey(QByteArray::fromHex("010203040506")); });
    // The error reaches the caller, the card keeps its content, and polling goes on afterwards.
    QCOMPARE(error, QStringLiteral("写卡失败 错误号: -2"));
    QVERIFY(f.rig.CardNow() == made);
    QVERIFY(!f.rig.machine->IsPollingPaused());

    // The configured key erases it.
    if (!f.rig.reader.HasCard())
        QVERIFY(f.Insert(made));
    f.device.RestoreBlankCard();
    const TSimMifareCard erased = f.rig.CardNow();
    // Checks the sectors this machine had keyed. Blocks 4 * s to 4 * s + 2 hold data, for sector 2
    // blocks 8, 9 and 10; the fourth block of a sector holds its keys, so it is checked through
    // KeyA instead.
    for (int s = 1; s <= lastSector; ++s) {
        QCOMPARE(erased.KeyA(s), Mifare::BlankKey);
        for (int j = 0; j < 3; ++j)
            QCOMPARE(erased.Block(4 * s + j), MifareBlock{});
    }

    // The same card can be made again.
    QVERIFY(f.Insert(erased));
    QVERIFY(!f.device.IsSystemCard());
    const QString sign = f.device.MakeCard(QString(), QStringLiteral("VIP0100"));
    QVERIFY(f.Insert(f.rig.CardNow()));
    QVERIFY(f.device.IsSystemCard());
    QCOMPARE(f.device.CardNo(), QStringLiteral("VIP0100"));
    QCOMPARE(f.device.CardSign(), sign);
}

void tst_dm_CardDevice::ownerGuard()
{
    int baseEvents = 0;
    int windowEvents = 0;

    // Not attached: the owner callback is left alone.
    {
        Tdm_CardDevice idle;
        idle.OnCardChanged = [&](QObject*) { ++baseEvents; };
        // The guard takes over only a device that is attached. Here it reports itself as not
        // installed, and calling the callback by hand still reaches the first owner.
        TCardEventOwnerGuard guard([&](QObject*) { ++windowEvents; }, &idle);
        QVERIFY(!guard.Installed());
        idle.OnCardChanged(&idle);
        QCOMPARE(baseEvents, 1);
    }
    baseEvents = 0;

    FacadeRig f(4);
    // CardWindow gives its guard no device, so the window's guard depends on this global being set
    // before the window is built.
    dm_CardDevice = &f.device;
    // Replaces the rig's own counter. Insert and Remove would no longer see events, which is why
    // this test works on the reader directly and waits with QTRY_COMPARE.
    f.device.OnCardChanged = [&](QObject*) { ++baseEvents; };

    // While the window is open it gets the events.
    auto window = std::make_unique<CardWindow>(windowEvents);
    f.rig.reader.InsertCard(TSimMifareCard::Blank(0x6001));
    QTRY_COMPARE(windowEvents, 1);
    QCOMPARE(baseEvents, 0);

    // Closed: the previous owner is back.
    window.reset();
    f.rig.reader.RemoveCard();
    QTRY_COMPARE(baseEvents, 1);
    QCOMPARE(windowEvents, 1);

    // A window that ends through an error gives the events back too.
    int failedEvents = 0;
    // The error leaves the constructor after the guard has taken the events. The next card must
    // raise baseEvents to 2 and leave failedEvents at 0.
    QCOMPARE(errorOf([&] { CardWindow failing(failedEvents, true); }), QStringLiteral("窗口创建失败"));
    f.rig.reader.InsertCard(TSimMifareCard::Blank(0x6002));
    QTRY_COMPARE(baseEvents, 2);
    QCOMPARE(failedEvents, 0);
    dm_CardDevice = nullptr;
}

void tst_dm_CardDevice::ownerFailureIsShown()
{
    ScriptedMessenger msg;
    FacadeRig f(4);
    int calls = 0;
    // An owner that raises must not break the reader: the text is shown once, polling goes on, and
    // the removal still brings a second call.
    f.device.OnCardChanged = [&](QObject*) {
        ++calls;
        RaiseError(QStringLiteral("会员窗口出错"));
    };
    f.rig.reader.InsertCard(TSimMifareCard::Blank(0x7001));
    QTRY_COMPARE(calls, 1);
    QCOMPARE(msg.messages, QStringList{QStringLiteral("会员窗口出错")});
    QVERIFY(!f.rig.machine->IsPollingPaused());
    f.rig.reader.RemoveCard();
    QTRY_COMPARE(calls, 2);
}

void tst_dm_CardDevice::deviceKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("chip");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QString>("makeError");
    // No machine exists in this test. The chip kinds 1 and 3 to 6 therefore raise this text from
    // MakeCard, while 0, 2 and 7 return an empty sign without an error.
    const QString noMachine = QStringLiteral("卡机没有初始化");
    QTest::newRow("none") << 0 << false << false << QString();
    QTest::newRow("HY14s") << 1 << true << true << noMachine;
    QTest::newRow("magnetic keyboard") << 2 << false << false << QString();
    QTest::newRow("HCE201") << 3 << true << true << noMachine;
    QTest::newRow("MifareOne not created") << 4 << true << true << noMachine;
    QTest::newRow("RCP1009 not created") << 5 << true << true << noMachine;
    QTest::newRow("YP300U not created") << 6 << true << true << noMachine;
    QTest::newRow("unknown") << 7 << false << false << QString();
}

void tst_dm_CardDevice::deviceKinds()
{
    QFETCH(int, type);
    QFETCH(bool, chip);
    QFETCH(bool, protect);
    QFETCH(QString, makeError);
    Tdm_CardDevice device;
    QVERIFY(!device.Attached());
    QVERIFY(!device.IsCardPresent());
    // Password protection is asked for in each row, yet reported only for the chip kinds; the flag
    // is dropped for the others.
    device.Attach(type, true, QStringLiteral("A"));
    QVERIFY(device.Attached());
    QCOMPARE(int(device.DeviceType()), type);
    QCOMPARE(device.IsChipCardDevice(), chip);
    QCOMPARE(device.CanMakeCards(), chip);
    QCOMPARE(device.PasswordProtect(), protect);
    QCOMPARE(device.AttachText(), QStringLiteral("A"));
    QString sign = QStringLiteral("x");
    QCOMPARE(errorOf([&] { sign = device.MakeCard(QString(), QStringLiteral("1")); }), makeError);
    if (makeError.isEmpty())
        QVERIFY(sign.isEmpty());
    QString pin;
    // Starts as true, so the check below shows that InputCardPassword itself cleared it. The sign
    // above starts as "x" for the same reason.
    bool matched = true;
    QVERIFY(!device.InputCardPassword(pin, matched, false, 1, 0));
    QVERIFY(!matched);
}

void tst_dm_CardDevice::cardImageFileOfTheProgramFolder()
{
    // The machine as the program creates it: the workstation's library
    // watches the card image file in the program folder.
    TestHome home(TestHome::WithoutDatabase);
    const QString path = home.filePath(QStringLiteral("SimMifareCard.txt"));
    Tdm_ICCardMachine_MifareOne machine;
    machine.Open(MifareTestRig::Key(), 1, 15, 1, 9600, 8, 1);
    dm_ICCardMachine_MifareOne = &machine;
    Tdm_CardDevice device;
    device.Attach(4, false, QString());
    int events = 0;
    device.OnCardChanged = [&](QObject*) { ++events; };

    // An empty file is a blank card laid on the reader.
    {
        // Opening for writing is enough to create a file of zero bytes, and leaving the block
        // closes it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QTRY_COMPARE_WITH_TIMEOUT(events, 1, 10000);
    QVERIFY(device.IsCardPresent());
    QVERIFY(!device.IsSystemCard());
    device.MakeCard(QString(), QStringLiteral("VIP0001"));

    // Taken away and laid back: the made card is in the file.
    const QByteArray image = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Deleting the file is how the card is taken away here. Its content was read before, so the
    // same made card can be laid back from the copy.
    QVERIFY(QFile::remove(path));
    QTRY_COMPARE_WITH_TIMEOUT(events, 2, 10000);
    QVERIFY(!device.IsCardPresent());
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    QTRY_COMPARE_WITH_TIMEOUT(events, 3, 10000);
    QVERIFY(device.IsSystemCard());
    QCOMPARE(device.CardNo(), QStringLiteral("VIP0001"));
    QFile::remove(path);
    QTRY_COMPARE_WITH_TIMEOUT(events, 4, 10000);
    // The machine is a local object, so the global has to be cleared before the function returns.
    dm_ICCardMachine_MifareOne = nullptr;
}

KORVANE_TEST_MAIN(tst_dm_CardDevice)

} // namespace tst_dm_CardDevice_unit
#include "tst_dm_CardDevice.moc"
