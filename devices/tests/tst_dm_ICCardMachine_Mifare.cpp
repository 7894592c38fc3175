/*
 * Runs one set of checks on three Mifare card machines, picked by the type numbers 4, 5 and 6,
 * each on the simulated reader of a MifareTestRig. The rows carry the type, and where the machines
 * behave differently a further column holds the expected difference. A test builds a simulated
 * card, puts it in the reader, calls the machine and compares the card taken back from the rig.
 * User data is kept twice, in a sector and in the one after it, so many tests damage one place or
 * both to see which one is used.
 */
#include "ErrorOf.h"
#include "MifareTestRig.h"
#include "core/Errors.h"

#include "platform/SystemBeep.h"

#include "core/testsupport/TestRegistry.h"
#include <QTest>

namespace tst_dm_ICCardMachine_Mifare_unit {

namespace {

MifareBlock filled(quint8 v)
{
    MifareBlock b;
    b.fill(v);
    return b;
}

// A card whose sectors open with the test key, with distinct bytes in every
// data block of the data space (block n holds n + 0x10 in every byte).
TSimMifareCard keyedCard(quint32 serial)
{
    TSimMifareCard card = TSimMifareCard::Blank(serial);
    // Sector 0 stays as on a blank card. In the other sectors j covers the three data blocks and
    // leaves the trailer out: sector 2 has blocks 8 to 10, filled with 0x18 to 0x1A.
    for (int s = 1; s < Mifare::SectorCount; ++s) {
        card.SetKeyA(s, MifareTestRig::KeyBytes());
        for (int j = 0; j < 3; ++j)
            card.SetBlock(4 * s + j, filled(quint8(4 * s + j + 0x10)));
    }
    return card;
}

// Type 5 beeps through the system and the others through the reader. The count may already be
// above zero, so callers take it first and compare the difference.
int beepsOf(MifareTestRig& rig)
{
    return rig.type == 5 ? SystemBeepCount() : rig.reader.BeepCount();
}

// Used as a list of read faults: with every data block from 4 on damaged except those in keep, a
// read that strays outside keep fails.
QList<int> allDataBlocksExcept(const QList<int>& keep)
{
    QList<int> blocks;
    for (int b = 4; b < Mifare::BlockCount; ++b)
        if (!Mifare::IsTrailer(b) && !keep.contains(b))
            blocks.append(b);
    return blocks;
}

// Shared by the tests whose rows differ in the machine alone.
void addTypes()
{
    QTest::addColumn<int>("type");
    QTest::newRow("MifareOne") << 4;
    QTest::newRow("RCP1009") << 5;
    QTest::newRow("YP300U") << 6;
}

} // namespace

class tst_dm_ICCardMachine_Mifare : public QObject
{
    Q_OBJECT
private slots:
    void dataSpaceMapping_data();
    void dataSpaceMapping();
    void openFailures_data();
    void openFailures();
    void openAndClose_data() { addTypes(); }
    void openAndClose();
    void printerHandleIsShared();
    void statusEvents_data() { addTypes(); }
    void statusEvents();
    void swappedCardBetweenPolls_data();
    void swappedCardBetweenPolls();
    void statusEventWhilePaused_data();
    void statusEventWhilePaused();
    void readData_data();
    void readData();
    void writeDataMirrored_data();
    void writeDataMirrored();
    void eraseWithKeyThatOpensNothing_data() { addTypes(); }
    void eraseWithKeyThatOpensNothing();
    void yp300uSectorRangeAndStableCard();
    void refusedKeyChangeStopsAndSetsBack_data();
    void refusedKeyChangeStopsAndSetsBack();
    void sectorsKeyedAlreadyAreNoFailure_data() { addTypes(); }
    void sectorsKeyedAlreadyAreNoFailure();
};

// The data space is laid out in pairs of sectors. Each pair holds 48 bytes in the three data
// blocks of its first sector and repeats them four blocks further on. Offset 335 lies in pair 6,
// third block: 8 * 6 + 4 + 2 gives primary block 54 and copy 58. The linear number counts four per
// pair, so it is 4 * 6 + 2 = 26, and the number that falls to a trailer is left out.
void tst_dm_ICCardMachine_Mifare::dataSpaceMapping_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("copy");
    QTest::addColumn<int>("linear");
    QTest::newRow("first byte") << 0 << 4 << 8 << 0;
    QTest::newRow("byte 42") << 42 << 6 << 10 << 2;
    QTest::newRow("second pair") << 48 << 12 << 16 << 4;
    QTest::newRow("last block") << 335 << 54 << 58 << 26;
}

void tst_dm_ICCardMachine_Mifare::dataSpaceMapping()
{
    QFETCH(int, offset);
    QFETCH(int, primary);
    QFETCH(int, copy);
    QFETCH(int, linear);
    QCOMPARE(Tdm_ICCardMachine_Mifare::PrimaryBlock(offset), primary);
    QCOMPARE(Tdm_ICCardMachine_Mifare::CopyBlock(offset), copy);
    QCOMPARE(Tdm_ICCardMachine_Mifare::LinearBlock(offset), linear);
}

void tst_dm_ICCardMachine_Mifare::openFailures_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("port");
    QTest::newRow("MifareOne port 0") << 4 << 0;
    QTest::newRow("RCP1009 own port 0") << 5 << 0;
    QTest::newRow("YP300U port 0") << 6 << 0;
}

void tst_dm_ICCardMachine_Mifare::openFailures()
{
    QFETCH(int, type);
    QFETCH(int, port);
    MifareTestRig rig(type, false);
    const QString error = errorOf([&] {
        // The RCP1009 takes a printer handle as an extra first argument. With 0 there is none to
        // share, so it has to open the port itself, and that fails for port 0.
        if (auto* rcp = qobject_cast<Tdm_ICCardMachine_RCP1009*>(rig.machine.get()))
            rcp->Open(0, MifareTestRig::Key(), 1, 15, port, 9600, 8, 1);
        else
            rig.machine->Open(MifareTestRig::Key(), 1, 15, port, 9600, 8, 1);
    });
    QCOMPARE(error, QStringLiteral("IC卡设备初始化失败"));
    QVERIFY(!rig.machine->IsOpened());
    QVERIFY(!rig.machine->KeypadCapture().IsInstalled());
}

void tst_dm_ICCardMachine_Mifare::openAndClose()
{
    QFETCH(int, type);
    MifareTestRig rig(type, false);
    // Taken before opening, because a successful open gives one beep of its own.
    const int beeps = beepsOf(rig);
    rig.Open();
    QVERIFY(rig.machine->IsOpened());
    QVERIFY(rig.machine->KeypadCapture().IsInstalled());
    QCOMPARE(beepsOf(rig), beeps + 1);
    if (type == 5)
        QCOMPARE(rig.rcpLibrary->OpenHandles().size(), 1);
    QVERIFY(rig.WaitForPolls());

    rig.machine->Close();
    QVERIFY(!rig.machine->IsOpened());
    QVERIFY(!rig.machine->KeypadCapture().IsInstalled());
    // A handle the machine opened itself must be given back to the library by Close.
    if (type == 5)
        QVERIFY(rig.rcpLibrary->OpenHandles().isEmpty());
    // The polling thread has ended: the reader hears nothing more.
    const int queries = rig.reader.PresenceQueries();
    // A polling thread that had outlived Close would raise the query count during this wait.
    QTest::qWait(700);
    QCOMPARE(rig.reader.PresenceQueries(), queries);
}

void tst_dm_ICCardMachine_Mifare::printerHandleIsShared()
{
    MifareTestRig rig(5, false);
    auto* rcp = qobject_cast<Tdm_ICCardMachine_RCP1009*>(rig.machine.get());
    // Port 0 does no harm here, although it fails in openFailures: with a handle passed in, no
    // port is opened and the library lists no handle of its own.
    rcp->Open(77, MifareTestRig::Key(), 1, 15, 0, 9600, 8, 1);
    QCOMPARE(rcp->Handle(), 77);
    QVERIFY(!rcp->OwnsHandle());
    QVERIFY(rig.rcpLibrary->OpenHandles().isEmpty());
    rig.reader.InsertCard(keyedCard(1));
    // Offset 0 is block 4, which keyedCard fills with 0x14. The read shows that the shared handle
    // really works.
    QCOMPARE(rcp->ReadData(0, 16), QByteArray(16, char(0x14)));
    rcp->EjectCard();
    QVERIFY(!rig.reader.HasCard());
    rcp->Close();
    QCOMPARE(rcp->Handle(), 0);
}

void tst_dm_ICCardMachine_Mifare::statusEvents()
{
    QFETCH(int, type);
    MifareTestRig rig(type);
    int events = 0;
    rig.machine->CardMachineEvent = [&](QObject* sender) {
        QCOMPARE(sender, rig.machine.get());
        ++events;
    };
    // The rig has opened the machine by now, so the beep of opening is already in this count.
    const int beeps = beepsOf(rig);

    rig.reader.InsertCard(keyedCard(11));
    QTRY_COMPARE(events, 1);
    QVERIFY(rig.machine->IsPresent());
    QVERIFY(rig.machine->IsValid());
    QCOMPARE(beepsOf(rig), beeps + 1); // a card of ours beeps

    rig.reader.RemoveCard();
    QTRY_COMPARE(events, 2);
    QVERIFY(!rig.machine->IsPresent());
    QVERIFY(!rig.machine->IsValid());

    rig.reader.InsertCard(TSimMifareCard::Blank(12));
    QTRY_COMPARE(events, 3);
    QVERIFY(rig.machine->IsPresent());
    // The blank card does not open with the configured key, so it is present but not valid, and it
    // raises an event without a beep.
    QVERIFY(!rig.machine->IsValid());
    QCOMPARE(beepsOf(rig), beeps + 1);
}

// The machines of type 4 and 6 compare serial numbers, while type 5 notices only whether a card is
// there. A swap between two polls therefore escapes type 5.
void tst_dm_ICCardMachine_Mifare::swappedCardBetweenPolls_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("seen");
    QTest::newRow("MifareOne: by the serial") << 4 << true;
    QTest::newRow("RCP1009: not seen") << 5 << false;
    QTest::newRow("YP300U: by the serial") << 6 << true;
}

void tst_dm_ICCardMachine_Mifare::swappedCardBetweenPolls()
{
    QFETCH(int, type);
    QFETCH(bool, seen);
    MifareTestRig rig(type);
    int events = 0;
    rig.machine->CardMachineEvent = [&](QObject*) { ++events; };
    rig.reader.InsertCard(keyedCard(21));
    QTRY_COMPARE(events, 1);

    // With polling stopped, no poll can see the reader empty between the two cards, so the change
    // of serial from 21 to 22 is the only trace of the swap.
    rig.machine->PausePolling();
    QVERIFY(rig.WaitForPolls(0));
    rig.reader.RemoveCard();
    rig.reader.InsertCard(TSimMifareCard::Blank(22));
    rig.machine->ResumePolling();
    QVERIFY(rig.WaitForPolls());
    if (seen) {
        QTRY_COMPARE(events, 2);
        QVERIFY(!rig.machine->IsValid());
    }
    // A further round of polling shows that the count has settled and that the same swap is not
    // reported twice.
    QVERIFY(rig.WaitForPolls());
    QCOMPARE(events, seen ? 2 : 1);
}

void tst_dm_ICCardMachine_Mifare::statusEventWhilePaused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("runsWhilePaused");
    QTest::newRow("MifareOne") << 4 << true;
    QTest::newRow("RCP1009") << 5 << true;
    QTest::newRow("YP300U") << 6 << false;
}

void tst_dm_ICCardMachine_Mifare::statusEventWhilePaused()
{
    QFETCH(int, type);
    QFETCH(bool, runsWhilePaused);
    MifareTestRig rig(type);
    int events = 0;
    rig.machine->CardMachineEvent = [&](QObject*) { ++events; };
    rig.machine->PausePolling();
    // Called directly, as if the status had just changed. Types 4 and 5 raise the event within the
    // call, while type 6 keeps it until polling resumes.
    rig.machine->Timer_InsertCardStatusChangedTimer();
    if (runsWhilePaused) {
        QCOMPARE(events, 1);
        return;
    }
    // Held while paused, delivered after the facade resumes.
    QTest::qWait(100);
    QCOMPARE(events, 0);
    rig.machine->ResumePolling();
    QTRY_COMPARE(events, 1);
}

void tst_dm_ICCardMachine_Mifare::readData_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("readFaults");
    QTest::addColumn<bool>("libraryRaises");
    QTest::addColumn<bool>("copySectorOtherKey");
    // The block that the first 16 bytes should come from. It is 0 in the rows that end in an
    // error, where it is not used.
    QTest::addColumn<int>("firstBlockFrom");
    QTest::addColumn<QString>("error");

    const QString both = QStringLiteral("读卡失败 错误号: -4");
    for (int type : {4, 5, 6}) {
        const QByteArray name = type == 4 ? "MifareOne" : type == 5 ? "RCP1009" : "YP300U";
        // The 43 bytes asked for take three blocks (16 + 16 + 11). With every other data block
        // damaged, success means that neither the copies nor later blocks were read.
        QTest::newRow(name + ": only blocks 4-6 are read")
            << type << allDataBlocksExcept({4, 5, 6}) << false << false << 4 << QString();
        // Block 4 fails and its copy in block 8 steps in without an error, so the first bytes are
        // 0x18 and not 0x14.
        QTest::newRow(name + ": damaged primary read from its copy")
            << type << QList<int>{4} << false << false << 8 << QString();
        QTest::newRow(name + ": both places damaged")
            << type << QList<int>{4, 8} << false << false << 0 << both;
    }
    // An exception from the library counts like an error code on the primary block, and the copy
    // is still tried. If the copy raises as well, the message has no error number.
    QTest::newRow("RCP1009: library raises on the primary")
        << 5 << QList<int>{4} << true << false << 8 << QString();
    QTest::newRow("RCP1009: library raises on the copy")
        << 5 << QList<int>{4, 8} << true << false << 0 << QStringLiteral("读卡失败");
    // The copy lies in another sector, which must be opened with the key before it is read. When
    // that is refused, the message speaks of the key and not of the damaged block.
    QTest::newRow("YP300U: copy sector refuses the key")
        << 6 << QList<int>{4} << false << true << 0 << QStringLiteral("读卡失败，读卡密码未通过验证");
}

void tst_dm_ICCardMachine_Mifare::readData()
{
    QFETCH(int, type);
    QFETCH(QList<int>, readFaults);
    QFETCH(bool, libraryRaises);
    QFETCH(bool, copySectorOtherKey);
    QFETCH(int, firstBlockFrom);
    QFETCH(QString, error);

    MifareTestRig rig(type);
    TSimMifareCard card = keyedCard(31);
    for (int b : readFaults)
        card.SetReadFault(b, true);
    // Sector 2 holds blocks 8 to 10, the copies of blocks 4 to 6.
    if (copySectorOtherKey)
        card.SetKeyA(2, {9, 9, 9, 9, 9, 9});
    rig.reader.InsertCard(card);
    rig.reader.SetThrowOnFault(libraryRaises);

    QByteArray data;
    const QString failure = errorOf([&] { data = rig.machine->ReadData(0, 43); });
    QCOMPARE(failure, error);
    if (!error.isEmpty())
        return;
    QCOMPARE(data.size(), 43);
    QCOMPARE(data.left(16), QByteArray(16, char(firstBlockFrom + 0x10)));
    QCOMPARE(data.mid(16, 16), QByteArray(16, char(5 + 0x10)));
    QCOMPARE(data.mid(32), QByteArray(11, char(6 + 0x10)));
    // The row that leaves only blocks 4 to 6 readable must stop here, since offset 330 lies in
    // block 54.
    if (readFaults.isEmpty() || readFaults.size() > 2)
        return;
    // The data space ends at 336 bytes.
    QCOMPARE(rig.machine->ReadData(330, 20).size(), 6);
}

void tst_dm_ICCardMachine_Mifare::writeDataMirrored_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("writeFaults");
    QTest::addColumn<bool>("libraryRaises");
    QTest::addColumn<QString>("error");

    for (int type : {4, 5, 6}) {
        const QByteArray name = type == 4 ? "MifareOne" : type == 5 ? "RCP1009" : "YP300U";
        QTest::newRow(name + ": both places") << type << QList<int>{} << false << QString();
        // A block counts as written when one of its two places took it, so a fault in 9 alone or
        // in 5 alone is not reported.
        QTest::newRow(name + ": copy fails") << type << QList<int>{9} << false << QString();
        QTest::newRow(name + ": primary fails") << type << QList<int>{5} << false << QString();
        QTest::newRow(name + ": both fail")
            << type << QList<int>{5, 9} << false << QStringLiteral("写卡失败 错误号: -5");
    }
    // An exception gives number -1, where a failure code from the card gives -5.
    QTest::newRow("RCP1009: library raises on both")
        << 5 << QList<int>{5, 9} << true << QStringLiteral("写卡失败 错误号: -1");
}

void tst_dm_ICCardMachine_Mifare::writeDataMirrored()
{
    QFETCH(int, type);
    QFETCH(QList<int>, writeFaults);
    QFETCH(bool, libraryRaises);
    QFETCH(QString, error);

    MifareTestRig rig(type);
    TSimMifareCard before = keyedCard(41);
    for (int b : writeFaults)
        before.SetWriteFault(b, true);
    rig.reader.InsertCard(before);
    rig.reader.SetThrowOnFault(libraryRaises);

    QByteArray bytes(43, '\0');
    // Each byte differs from its neighbours, so a block written to the wrong place or shifted
    // shows up in the comparison.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(0x80 + i);
    QCOMPARE(errorOf([&] { rig.machine->WriteDataMirrored(0, bytes, 43, QByteArray()); }), error);

    // Written: the blocks of the area that accept writes; after a failure
    // only the blocks before the failing pair (4 and 8).
    QList<int> written;
    for (int b : {4, 5, 6, 8, 9, 10})
        if (!writeFaults.contains(b) && (error.isEmpty() || b == 4 || b == 8))
            written.append(b);
    const TSimMifareCard after = rig.CardNow();
    for (int b = 0; b < Mifare::BlockCount; ++b) {
        // Blocks that were not to be written must be exactly as before. This covers sector 0, the
        // trailers and the faulty blocks too.
        if (!written.contains(b)) {
            QCOMPARE(after.Block(b), before.Block(b));
            continue;
        }
        // Primary and copy map to the same bytes: blocks 5 and 9 both start at offset 16.
        const int offset = (b <= 6 ? b - 4 : b - 8) * 16;
        // Starts as zeros because the last block is padded: blocks 6 and 10 hold bytes 32 to 42
        // and then five zeros.
        MifareBlock expected{};
        for (int i = 0; i < 16 && offset + i < 43; ++i)
            expected[i] = quint8(0x80 + offset + i);
        QCOMPARE(after.Block(b), expected);
    }
}

void tst_dm_ICCardMachine_Mifare::eraseWithKeyThatOpensNothing()
{
    QFETCH(int, type);
    MifareTestRig rig(type);
    const TSimMifareCard before = keyedCard(51);
    rig.reader.InsertCard(before);
    // This key opens none of the sectors, so the erase must fail before it changes anything on the
    // card.
    const QString error =
        errorOf([&] { rig.machine->RestoreBlankWithKey(QByteArray::fromHex("010203040506")); });
    QCOMPARE(error, QStringLiteral("写卡失败 错误号: -2"));
    QVERIFY(rig.CardNow() == before);
    for (int s = 1; s < Mifare::SectorCount; ++s)
        QCOMPARE(rig.CardNow().KeyA(s), MifareTestRig::KeyBytes());
}

void tst_dm_ICCardMachine_Mifare::yp300uSectorRangeAndStableCard()
{
    MifareTestRig rig(6);
    auto* yp = qobject_cast<Tdm_ICCardMachine_YP300U*>(rig.machine.get());
    QCOMPARE(yp->SectorCount(), 14); // an odd count is rounded down at open
    yp->SetDataSize(100);
    // 100 bytes need three pairs of 48, hence 6 sectors; 43 bytes fit in one pair, hence 2.
    // Sectors always come in twos because of the copy.
    QCOMPARE(yp->SectorCount(), 6);
    yp->SetDataSize(43);
    QCOMPARE(yp->SectorCount(), 2);

    rig.reader.InsertCard(TSimMifareCard::Blank(61));
    // The argument is the key that the card has now. The key written to the sectors is the
    // configured one, as the checks below show. With a data size of 43 just sectors 1 and 2 are
    // changed and sector 3 stays blank.
    yp->SetConfiguredKey(QByteArray(6, char(0xFF)));
    const TSimMifareCard card = rig.CardNow();
    QCOMPARE(card.KeyA(1), MifareTestRig::KeyBytes());
    QCOMPARE(card.KeyA(2), MifareTestRig::KeyBytes());
    QCOMPARE(card.KeyA(3), Mifare::BlankKey);

    rig.reader.RemoveCard();
    QCOMPARE(errorOf([&] { yp->WaitCardStable(300); }), QStringLiteral("卡状态不稳定不能进行后续操作"));
}

void tst_dm_ICCardMachine_Mifare::refusedKeyChangeStopsAndSetsBack_data()
{
    QTest::addColumn<int>("type");
    // The two ways to refuse fail at different steps: with another key the sector does not open,
    // while with a write fault it opens but the new key cannot be stored.
    QTest::addColumn<bool>("writeFault"); // the sector's trailer cannot be written; else it has another key
    for (const auto& [name, type] : {std::pair{"MifareOne", 4}, {"RCP1009", 5}, {"YP300U", 6}}) {
        QTest::addRow("%s, sector with another key", name) << type << false;
        QTest::addRow("%s, trailer not writable", name) << type << true;
    }
}

void tst_dm_ICCardMachine_Mifare::refusedKeyChangeStopsAndSetsBack()
{
    QFETCH(int, type);
    QFETCH(bool, writeFault);
    MifareTestRig rig(type);
    // The last sector of the range refuses, after all the others changed.
    const int first = rig.machine->StartSector();
    // The last sector that the machine changes, capped at the end of the card. With start 1 and a
    // count of 14 it is sector 14.
    const int refusing = qMin(first + rig.machine->SectorCount(), int(Mifare::SectorCount)) - 1;
    const MifareKey foreign{0x99, 0x98, 0x97, 0x96, 0x95, 0x94};
    TSimMifareCard card = TSimMifareCard::Blank(0x6001);
    if (writeFault)
        card.SetWriteFault(Mifare::TrailerBlock(refusing), true);
    else
        card.SetKeyA(refusing, foreign);
    rig.reader.InsertCard(card);

    const QString error = errorOf([&] { rig.machine->SetConfiguredKey(QByteArray(6, char(0xFF))); });
    QCOMPARE(error, QStringLiteral("修改卡读写密码不成功, 第 %1 扇区的密码没有改变").arg(refusing));
    // No sector is left with the new key: the card is not half re-keyed.
    const TSimMifareCard after = rig.CardNow();
    // The sectors changed before the refusal are back at the blank key. The refusing one keeps
    // what it had: the foreign key, or the blank key if its trailer could not be written.
    for (int s = 1; s < Mifare::SectorCount; ++s)
        QCOMPARE(after.KeyA(s), s == refusing && !writeFault ? foreign : Mifare::BlankKey);
    // Polling must go on after a failure too, or the machine would stop noticing cards.
    QVERIFY(!rig.machine->IsPollingPaused());
}

void tst_dm_ICCardMachine_Mifare::sectorsKeyedAlreadyAreNoFailure()
{
    QFETCH(int, type);
    MifareTestRig rig(type);
    // A card whose making stopped half-way, and a card made before: the
    // change completes, and a sector that has the key already stays as it is.
    const int first = rig.machine->StartSector();
    const int end = qMin(first + rig.machine->SectorCount(), int(Mifare::SectorCount));
    TSimMifareCard half = TSimMifareCard::Blank(0x6002);
    // Keys the first half of the range: with sectors 1 to 15 the end is 16, and (1 + 16) / 2 gives
    // sectors 1 to 7.
    for (int s = first; s < (first + end) / 2; ++s)
        half.SetKeyA(s, MifareTestRig::KeyBytes());
    for (const TSimMifareCard& card : {half, keyedCard(0x6003)}) {
        rig.reader.InsertCard(card);
        // The old key passed in no longer opens the sectors keyed above. Having the configured key
        // already must count as done and not as a refusal, unlike the foreign key in the previous
        // test.
        QCOMPARE(errorOf([&] { rig.machine->SetConfiguredKey(QByteArray(6, char(0xFF))); }), QString());
        for (int s = first; s < end; ++s)
            QCOMPARE(rig.CardNow().KeyA(s), MifareTestRig::KeyBytes());
        // Empties the reader so that the second card, with all its sectors keyed, goes in as a new
        // one.
        rig.reader.RemoveCard();
    }
}

KORVANE_TEST_MAIN(tst_dm_ICCardMachine_Mifare)

} // namespace tst_dm_ICCardMachine_Mifare_unit
#include "tst_dm_ICCardMachine_Mifare.moc"
