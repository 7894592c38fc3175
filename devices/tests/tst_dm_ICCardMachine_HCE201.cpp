/*
 * Exercises the contact reader end to end on a simulated library and card slot, both owned by a
 * ContactTestRig that every test builds for itself. A test puts a card in the slot, waits with a
 * QTRY macro until the reader reports it, calls the reader and then looks at the card through the
 * rig. The wait matters because the reader learns of a card some time after it is inserted.
 * Failures are compared by their message text, which errorOf hands back as a string.
 */
#include "ContactTestRig.h"
#include "ErrorOf.h"
#include "core/Errors.h"
#include "core/testsupport/TestRegistry.h"

#include <QTest>

// The HCE201 contact reader on the simulated MWIC_32 library.
namespace tst_dm_ICCardMachine_HCE201_unit {

class tst_dm_ICCardMachine_HCE201 : public QObject
{
    Q_OBJECT
private slots:
    void openFailures_data();
    void openFailures();
    void cardsAndBeeps_data();
    void cardsAndBeeps();
    void failedReadLeavesTheBuffer();
    void verifyCardPassword_data();
    void verifyCardPassword();
    void otherCardTypeTouchesNothing();
};

void tst_dm_ICCardMachine_HCE201::openFailures_data()
{
    QTest::addColumn<int>("initAnswer"); // 1: a working reader
    QTest::addColumn<bool>("statusFails");
    QTest::newRow("auto_init answers 0") << 0 << false;
    QTest::newRow("auto_init answers -1") << -1 << false;
    QTest::newRow("get_status fails") << 1 << true;
}

void tst_dm_ICCardMachine_HCE201::openFailures()
{
    QFETCH(int, initAnswer);
    QFETCH(bool, statusFails);
    // The second argument leaves the reader closed, so the faults can be set before rig.Open()
    // runs.
    ContactTestRig rig(3, false);
    // In the get_status row the init answer stays at its default, so opening gets past that step
    // and fails at the status query.
    if (initAnswer != 1)
        rig.library->SetInitAnswer(qint16(initAnswer));
    rig.library->SetStatusFailure(statusFails);
    QCOMPARE(errorOf([&] { rig.Open(); }), QStringLiteral("IC卡设备初始化失败"));
    // A failed open must leave neither the open state nor an installed keypad capture behind.
    QVERIFY(!rig.hce201->IsOpened());
    QVERIFY(!rig.hce201->KeypadCapture().IsInstalled());
    // The library got the port numbered from 0 and is closed again.
    if (statusFails)
        QCOMPARE(rig.library->Handle(), qint16(0));
}

void tst_dm_ICCardMachine_HCE201::cardsAndBeeps_data()
{
    QTest::addColumn<bool>("sle4442");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<bool>("is4442");
    QTest::addColumn<int>("beeps");
    QTest::newRow("SLE4442: one beep") << true << 2 << true << 1;
    QTest::newRow("foreign card: two beeps") << false << 2 << false << 2;
    // The card itself is an SLE4442, but with card type 3 it counts as foreign: it is present,
    // gives two beeps and IsSle4442 stays false.
    QTest::newRow("card type 3: never an SLE4442") << true << 3 << false << 2;
}

void tst_dm_ICCardMachine_HCE201::cardsAndBeeps()
{
    QFETCH(bool, sle4442);
    QFETCH(int, cardType);
    QFETCH(bool, is4442);
    QFETCH(int, beeps);
    ContactTestRig rig(3, true, cardType);
    QCOMPARE(rig.library->Handle(), qint16(ContactTestRig::Port)); // port 3 is library port 2
    int events = 0;
    rig.hce201->CardMachineEvent = [&](QObject* sender) {
        if (sender == rig.hce201.get())
            ++events;
    };
    rig.slot.InsertCard(sle4442 ? TSimSle4442Card::Blank() : TSimSle4442Card::Foreign());
    QTRY_COMPARE_WITH_TIMEOUT(events, 1, 5000);
    QVERIFY(rig.hce201->IsPresent());
    QCOMPARE(rig.hce201->IsSle4442(), is4442);
    QCOMPARE(rig.slot.BeepCount(), beeps);
    rig.slot.RemoveCard();
    QTRY_COMPARE_WITH_TIMEOUT(events, 2, 5000);
    QVERIFY(!rig.hce201->IsPresent());
    QVERIFY(!rig.hce201->IsSle4442());
    // Removal raises an event but adds no beep, so the count is still that of the insertion.
    QCOMPARE(rig.slot.BeepCount(), beeps);
}

void tst_dm_ICCardMachine_HCE201::failedReadLeavesTheBuffer()
{
    ContactTestRig rig(3);
    rig.slot.InsertCard(TSimSle4442Card::Blank());
    QTRY_VERIFY_WITH_TIMEOUT(rig.hce201->IsSle4442(), 5000);
    QByteArray buffer("untouched");
    // The good read replaces the whole buffer: nine characters become the four bytes read.
    QCOMPARE(rig.hce201->ReadData(0, 4, buffer), 4);
    QCOMPARE(buffer, TSimSle4442Card::Sle4442Atr());
    buffer = "untouched";
    rig.slot.SetReadFault(true);
    QCOMPARE(rig.hce201->ReadData(0, 4, buffer), 0);
    QCOMPARE(buffer, QByteArray("untouched"));
    // An erase that cannot read the card does nothing.
    rig.slot.SetReadFault(false);
    // Data at 40 gives the erase something to remove, so NothingDone cannot be put down to an
    // already empty card.
    rig.slot.ModifyCard([](TSimSle4442Card& c) { c.SetMemory(40, "made"); });
    rig.slot.SetReadFault(true);
    QCOMPARE(rig.hce201->RestoreBlank(), TCardRestoreResult::NothingDone);
    QCOMPARE(rig.CardNow().Presentations(), 0);
}

void tst_dm_ICCardMachine_HCE201::verifyCardPassword_data()
{
    // psc is the key stored in the card, not the one presented. The reader presents its configured
    // key, so "wrong key" means a card that holds another one.
    QTest::addColumn<QByteArray>("psc");
    QTest::addColumn<int>("counter");
    QTest::addColumn<int>("minAttempts");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("counterAfter");
    const QByteArray key = ContactTestRig::Key();
    const QByteArray other = QByteArray::fromHex("010203");
    // Success puts the error counter back to 3, whatever was left before.
    QTest::newRow("right key") << key << 2 << 1 << "" << 3;
    QTest::newRow("wrong key") << other << 3 << 1 << "检验IC卡密码失败" << 2;
    QTest::newRow("no attempt left") << key << 0 << 1 << "IC卡已被熔断不能继续使用" << 0;
    // The counter must be at least minAttempts before a key is presented: 1 is below 2, so the key
    // is not tried and the counter stays at 1. In the next row 2 is enough, the key is tried and
    // the counter drops to 1.
    QTest::newRow("passive read keeps the last attempt")
        << other << 1 << 2 << "IC卡密码只剩1次尝试机会，没有校验" << 1;
    QTest::newRow("passive read with two left") << other << 2 << 2 << "检验IC卡密码失败" << 1;
}

void tst_dm_ICCardMachine_HCE201::verifyCardPassword()
{
    QFETCH(QByteArray, psc);
    QFETCH(int, counter);
    QFETCH(int, minAttempts);
    QFETCH(QString, error);
    QFETCH(int, counterAfter);
    ContactTestRig rig(3);
    TSimSle4442Card card = ContactTestRig::CardWith(QByteArray(), psc);
    card.SetErrorCounter(counter);
    rig.slot.InsertCard(card);
    QTRY_VERIFY_WITH_TIMEOUT(rig.hce201->IsSle4442(), 5000);
    QCOMPARE(errorOf([&] { rig.hce201->VerifyCardPassword(minAttempts); }), error);
    QCOMPARE(rig.CardNow().ErrorCounter(), counterAfter);

    // Without a card the counter cannot be read.
    rig.slot.RemoveCard();
    QCOMPARE(errorOf([&] { rig.hce201->VerifyCardPassword(); }),
             QStringLiteral("IC卡状态有问题，可能没插好卡"));
}

void tst_dm_ICCardMachine_HCE201::otherCardTypeTouchesNothing()
{
    ContactTestRig rig(3, true, 3);
    // The card holds the configured key, so it is the card type and not a wrong key that keeps the
    // calls below from changing anything.
    const TSimSle4442Card card = ContactTestRig::CardWith("made", ContactTestRig::Key());
    rig.slot.InsertCard(card);
    QTRY_VERIFY_WITH_TIMEOUT(rig.hce201->IsPresent(), 5000);
    rig.hce201->WriteData(40, "XYZ");
    rig.hce201->ChangeCardPassword(ContactTestRig::Key(), QByteArray(3, char(0xFF)));
    QCOMPARE(rig.hce201->RestoreBlank(), TCardRestoreResult::NothingDone);
    // The whole card is compared, which covers the data at 40 and the key as well as the rest of
    // the memory.
    QVERIFY(rig.CardNow() == card);
    QCOMPARE(rig.CardNow().Presentations(), 0);
    QVERIFY(!rig.slot.IsPowered());
}

KORVANE_TEST_MAIN(tst_dm_ICCardMachine_HCE201)

} // namespace tst_dm_ICCardMachine_HCE201_unit
#include "tst_dm_ICCardMachine_HCE201.moc"
