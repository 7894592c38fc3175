#include "ContactTestRig.h"
#include "ErrorOf.h"
#include "core/Errors.h"
#include "core/testsupport/TestRegistry.h"
#include "devices/CardDataArea.h"
#include "devices/dm_CardDevice.h"

#include <QRegularExpression>
#include <QTest>

namespace tst_ContactCardDevice_unit {

namespace {

const QByteArray kBlankKey(3, char(0xFF));

// The facade attached to an SLE4442 machine (type 1 or 3), counting the
// owner callbacks.
struct ContactFacade
{
    ContactFacade(int type, bool protect) : rig(type)
    {
        if (type == 1)
            dm_ICCardMachine_HY14s = rig.hy14s.get();
        else
            dm_ICCardMachine_HCE201 = rig.hce201.get();
        device.Attach(type, protect, QString());
        device.OnCardChanged = [this](QObject* sender) {
            if (sender == &device)
                ++events;
        };
    }
    ~ContactFacade()
    {
        dm_ICCardMachine_HY14s = nullptr;
        dm_ICCardMachine_HCE201 = nullptr;
    }

    // Puts the card in (after taking any card out) and waits for the owner
    // callback.
    bool Insert(const TSimSle4442Card& card)
    {
        if (rig.slot.HasCard() && !Remove())
            return false;
        const int before = events;
        rig.slot.InsertCard(card);
        return QTest::qWaitFor([&] { return events > before; }, 10000);
    }
    bool Remove()
    {
        const int before = events;
        rig.slot.RemoveCard();
        return QTest::qWaitFor([&] { return events > before; }, 10000);
    }

    // The card made on a blank through the facade, taken out.
    TSimSle4442Card Made(const QString& cardNo, QString* sign = nullptr)
    {
        Insert(TSimSle4442Card::Blank());
        const QString s = device.MakeCard(QStringLiteral("AB"), cardNo);
        if (sign)
            *sign = s;
        const TSimSle4442Card card = rig.CardNow();
        Remove();
        return card;
    }

    ContactTestRig rig;
    Tdm_CardDevice device;
    int events = 0;
};

void addTypes()
{
    QTest::addColumn<int>("type");
    QTest::newRow("HY14s") << 1;
    QTest::newRow("HCE201") << 3;
}

} // namespace

// The card-device facade over the serial and contact SLE4442 machines.
class tst_ContactCardDevice : public QObject
{
    Q_OBJECT
private slots:
    void makeAndReadBack_data() { addTypes(); }
    void makeAndReadBack();
    void makeRefusesUsedCard_data() { addTypes(); }
    void makeRefusesUsedCard();
    void eraseAndBlank_data() { addTypes(); }
    void eraseAndBlank();
    void foreignCards_data() { addTypes(); }
    void foreignCards();
    void protectedReadsNeverBurnACard_data() { addTypes(); }
    void protectedReadsNeverBurnACard();
    void protectionTakesOnlyTheConfiguredKey_data() { addTypes(); }
    void protectionTakesOnlyTheConfiguredKey();
    void serialMachineDisplay();
};

void tst_ContactCardDevice::makeAndReadBack()
{
    QFETCH(int, type);
    ContactFacade f(type, false);
    QVERIFY(f.rig.lineUp);
    QVERIFY(f.Insert(TSimSle4442Card::Blank()));
    QVERIFY(f.device.IsCardPresent());
    QVERIFY(!f.device.IsSystemCard());

    const QString sign = f.device.MakeCard(QStringLiteral("AB"), QStringLiteral(" VIP0099"));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(sign).hasMatch());
    const TSimSle4442Card card = f.rig.CardNow();
    QCOMPARE(card.Psc(), ContactTestRig::Key());
    QCOMPARE(card.ErrorCounter(), 3);
    const QByteArray area = card.Memory().mid(32, 42);
    QCOMPARE(area, TCardDataArea::Build(QStringLiteral("AB"), QStringLiteral(" VIP0099"), sign, false));
    // Nothing else was written.
    QCOMPARE(card.Memory().mid(74), QByteArray(256 - 74, char(0xFF)));
    QCOMPARE(card.Memory().left(4), TSimSle4442Card::Sle4442Atr());
    if (type == 1)
        QVERIFY(f.rig.hy14s->IsPollingEnabled());

    // Put in again, it is a system card: the number without its blank.
    QVERIFY(f.Remove());
    QVERIFY(!f.device.IsCardPresent());
    QVERIFY(f.Insert(card));
    QVERIFY(f.device.IsCardPresent());
    QVERIFY(f.device.IsSystemCard());
    QCOMPARE(f.device.CardNo(), QStringLiteral("VIP0099"));
    QCOMPARE(f.device.CardSign(), sign);
    QVERIFY(f.Remove());
    QVERIFY(!f.device.IsCardPresent());
    QVERIFY(!f.device.IsSystemCard());
}

void tst_ContactCardDevice::makeRefusesUsedCard()
{
    QFETCH(int, type);
    ContactFacade f(type, false);
    QByteArray user(224, char(0xFF));
    user[223] = 0x00; // the last byte of the user area
    const TSimSle4442Card used = ContactTestRig::CardWith(user, kBlankKey);
    QVERIFY(f.Insert(used));
    QCOMPARE(errorOf([&] { f.device.MakeCard(QString(), QStringLiteral("VIP0001")); }),
             QStringLiteral("该卡不是白卡，可能已被制作过了"));
    QVERIFY(f.rig.CardNow() == used);
    QCOMPARE(f.rig.CardNow().Presentations(), 0);
}

void tst_ContactCardDevice::eraseAndBlank()
{
    QFETCH(int, type);
    ContactFacade f(type, false);
    const TSimSle4442Card made = f.Made(QStringLiteral("VIP0001"));
    QVERIFY(f.Insert(made));
    QVERIFY(f.device.IsSystemCard());
    QCOMPARE(f.device.RestoreBlankCard(), TCardRestoreResult::Erased);
    TSimSle4442Card card = f.rig.CardNow();
    QCOMPARE(card.Memory().mid(32), QByteArray(224, char(0xFF)));
    QCOMPARE(card.Psc(), kBlankKey);
    QVERIFY(!card.IsVerified());

    // A blank card under another password stays as it is.
    const TSimSle4442Card blankUnderKey = ContactTestRig::CardWith(QByteArray(), ContactTestRig::Key());
    QVERIFY(f.Insert(blankUnderKey));
    QCOMPARE(f.device.RestoreBlankCard(), TCardRestoreResult::AlreadyBlank);
    QVERIFY(f.rig.CardNow() == blankUnderKey);
    QCOMPARE(f.rig.CardNow().Presentations(), 0);

    // A card made under another key: that key erases it, the configured one
    // does not.
    const QByteArray oldKey = QByteArray::fromHex("0A0B0C");
    const TSimSle4442Card oldCard = ContactTestRig::CardWith(made.Memory().mid(32), oldKey);
    QVERIFY(f.Insert(oldCard));
    QCOMPARE(errorOf([&] { f.device.RestoreBlankCard(); }),
             type == 1 ? QStringLiteral("校验卡密码失败") : QStringLiteral("检验IC卡密码失败"));
    QCOMPARE(f.device.RestoreBlankCardWithKey(oldKey), TCardRestoreResult::Erased);
    QCOMPARE(f.rig.CardNow().Psc(), kBlankKey);

    // Nothing to erase once the card is out.
    QVERIFY(f.Remove());
    QCOMPARE(f.device.RestoreBlankCard(), TCardRestoreResult::NothingDone);
}

void tst_ContactCardDevice::foreignCards()
{
    QFETCH(int, type);
    ContactFacade f(type, false);
    QVERIFY(f.Insert(TSimSle4442Card::Foreign()));
    // The serial machine treats it as absent; the HCE201 as present, and
    // not a system card.
    QCOMPARE(f.device.IsCardPresent(), type == 3);
    QVERIFY(!f.device.IsSystemCard());
    if (type == 3)
        QCOMPARE(f.rig.slot.BeepCount(), 2);
    QVERIFY(!errorOf([&] { f.device.MakeCard(QString(), QStringLiteral("VIP0001")); }).isEmpty());
    QCOMPARE(f.device.RestoreBlankCard(), TCardRestoreResult::NothingDone);
    QVERIFY(f.rig.CardNow() == TSimSle4442Card::Foreign());
}

void tst_ContactCardDevice::protectedReadsNeverBurnACard()
{
    QFETCH(int, type);
    ContactFacade f(type, true);
    // A card made elsewhere, under another key.
    const QByteArray ownKey = QByteArray::fromHex("0A0B0C");
    const QByteArray area =
        TCardDataArea::Build(QString(), QStringLiteral("VIP0007"), QStringLiteral("0123456789ABCDEF"), false);
    const TSimSle4442Card card = ContactTestRig::CardWith(area, ownKey);
    TSimSle4442Card current = card;
    for (int i = 0; i < 10; ++i) {
        QVERIFY(f.Insert(current));
        QVERIFY(f.device.IsCardPresent());
        QVERIFY(!f.device.IsSystemCard());
        current = f.rig.CardNow();
    }
    // The serial machine asked once; the HCE201 stopped with one attempt
    // left.
    QCOMPARE(current.ErrorCounter(), type == 1 ? 2 : 1);
    QVERIFY(current.Present(ownKey));
}

void tst_ContactCardDevice::protectionTakesOnlyTheConfiguredKey()
{
    QFETCH(int, type);
    ContactFacade f(type, true);
    const TSimSle4442Card made = f.Made(QStringLiteral("VIP0002"));
    QVERIFY(f.Insert(made));
    QVERIFY(f.device.IsSystemCard());
    QCOMPARE(f.device.CardNo(), QStringLiteral("VIP0002"));
    QCOMPARE(f.rig.CardNow().ErrorCounter(), 3);

    // The same card with its attempts used up is not a system card.
    TSimSle4442Card burnt = made;
    burnt.SetErrorCounter(0);
    QVERIFY(f.Insert(burnt));
    QVERIFY(!f.device.IsSystemCard());
    QCOMPARE(f.device.IsCardPresent(), true);
}

void tst_ContactCardDevice::serialMachineDisplay()
{
    ContactFacade f(1, false);
    const TSimSle4442Card made = f.Made(QStringLiteral("VIP0003"));
    auto shown = [&] {
        QList<QByteArray> commands = f.rig.sim->Commands();
        commands.removeAll(QByteArray("O"));
        f.rig.sim->ClearCommands();
        return commands;
    };
    shown();
    // A system card: control 4, the bare prompt and prompt 0.
    QVERIFY(f.Insert(made));
    QList<QByteArray> commands = shown();
    QVERIFY(commands.contains(QByteArray("R\x04")));
    QVERIFY(commands.contains(QByteArray("X")));
    QVERIFY(commands.contains(QByteArray("X1\x00", 3)));
    // Out again: signal 4, prompt 9.
    QVERIFY(f.Remove());
    commands = shown();
    QVERIFY(commands.contains(QByteArray("Z\x08")));
    QVERIFY(commands.contains(QByteArray("X1\x09")));
    // A card that is not a system card: control 5, prompt 12.
    QVERIFY(f.Insert(TSimSle4442Card::Blank()));
    commands = shown();
    QVERIFY(commands.contains(QByteArray("R\x05")));
    QVERIFY(commands.contains(QByteArray("X1\x0C")));
    QVERIFY(!commands.contains(QByteArray("R\x04")));
}

KORVANE_TEST_MAIN(tst_ContactCardDevice)

} // namespace tst_ContactCardDevice_unit
#include "tst_ContactCardDevice.moc"
