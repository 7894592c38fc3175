/*
 * Tests two visual-card printer drivers, TSMJVisualCard over a control object and TRCPV11_VCDL
 * over a shared library object, with both simulated. A test prepares the simulated printer or
 * forces a result code, runs a device method, and then compares the error text, the calls recorded
 * by the simulation or the tracks on the card. With no printer attached, the first driver still
 * accepts Open and fails at the first command, while the second already fails in Open. Both give
 * the same error text for a command before a successful Open.
 */
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestRegistry.h"
#include "devices/RCPV11_VCDL.h"
#include "devices/SMJVisualCard.h"
#include "platform/SimRcpVisualCardLibrary.h"
#include "platform/SimSMJVisualCardControl.h"

#include <QTest>
#include <QTimer>

namespace tst_VisualCardDevices_unit {

namespace {

// A kind-1 device opened on COM2 over its own simulated printer with a card.
struct SerialRig
{
    // The device owns the control, and the rig keeps only a raw pointer, taken when the device
    // calls the factory. Member order matters: control is declared before device so that its
    // nullptr initialiser cannot overwrite that pointer, and printer comes first so that it
    // outlives the device using it.
    SerialRig()
        : device([this] {
              auto c = std::make_unique<TSimSMJVisualCardControl>(printer);
              control = c.get();
              return c;
          })
    {
        printer.InsertCard({});
        device.Open(2, 19200, 1, 8);
    }
    TSimVisualCardPrinter printer;
    TSimSMJVisualCardControl* control = nullptr;
    TSMJVisualCard device;
};

// Unlike SerialRig this one does not call Open, so a test can change the printer or choose the
// port first. The library is shared with the device, which lets a test force results and read
// counters on the very object in use.
struct LibraryRig
{
    LibraryRig() : library(std::make_shared<TSimRcpVisualCardLibrary>(printer, nullptr)), device(library)
    {
        printer.InsertCard({});
    }
    TSimVisualCardPrinter printer;
    std::shared_ptr<TSimRcpVisualCardLibrary> library;
    TRCPV11_VCDL device;
};

} // namespace

// The two kinds of visual-card printer over their simulated platforms.
class tst_VisualCardDevices : public QObject
{
    Q_OBJECT
private slots:
    void serialCodes_data();
    void serialCodes();
    void serialOpenDoesNotTalkToThePrinter();
    void serialFailures_data();
    void serialFailures();
    void serialExchangeAlwaysEnds();
    void serialWriteTrackSet();
    void serialReadReturnsTrack();
    void serialBusyRefusesSecondCommand();
    void libraryReadsFirstNonEmptyTrack();
    void libraryWriteCutsTo69Bytes();
    void libraryStatusTexts_data();
    void libraryStatusTexts();
    void libraryNotOpened();
};

// The codes do not follow the speed: 19200 is 1, 2400 is 4 and 38400 is 5. A speed outside the
// list, such as 57600, gives 0 instead of an error.
void tst_VisualCardDevices::serialCodes_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("code");
    QTest::newRow("2400") << 2400 << 4;
    QTest::newRow("4800") << 4800 << 3;
    QTest::newRow("9600") << 9600 << 2;
    QTest::newRow("19200") << 19200 << 1;
    QTest::newRow("38400") << 38400 << 5;
    QTest::newRow("57600 other") << 57600 << 0;
}

void tst_VisualCardDevices::serialCodes()
{
    QFETCH(int, baud);
    QFETCH(int, code);
    QCOMPARE(TSMJVisualCard::BaudCode(baud), code);
    // The code goes out with the port opening of every command.
    TSimVisualCardPrinter printer;
    TSimSMJVisualCardControl* control = nullptr;
    TSMJVisualCard device([&] {
        auto c = std::make_unique<TSimSMJVisualCardControl>(printer);
        control = c.get();
        return c;
    });
    device.Open(1, baud, 1, 7);
    device.CardIn();
    // DispId 12 is the port opening, the first call of a command, and its argument is the baud
    // code: for the 19200 row the control receives 1.
    QCOMPARE(control->Calls.first().DispId, 12);
    QCOMPARE(control->Calls.first().Arg, code);
    QCOMPARE(TSMJVisualCard::DataBitsCode(7), 2);
    QCOMPARE(TSMJVisualCard::DataBitsCode(8), 1);
    QCOMPARE(TSMJVisualCard::DataBitsCode(5), 0);
}

void tst_VisualCardDevices::serialOpenDoesNotTalkToThePrinter()
{
    TSimVisualCardPrinter printer;
    printer.SetAttached(false);
    TSimSMJVisualCardControl* control = nullptr;
    TSMJVisualCard device([&] {
        auto c = std::make_unique<TSimSMJVisualCardControl>(printer);
        control = c.get();
        return c;
    });
    QCOMPARE(ErrorOf([&] { device.CardIn(); }), QStringLiteral("未初始化"));
    QVERIFY(device.Open(1, 9600, 1, 8));
    QVERIFY(control->Calls.isEmpty());
    // Without a printer the first command fails with the control's text.
    QCOMPARE(ErrorOf([&] { device.CardIn(); }), QStringLiteral("与设备通讯超时.返回值=6"));
}

// One value per row is non-zero, so the row shows which stage failed. The number in the text is
// the code of that stage, except for an abnormal status: 16 is reported as -1.
void tst_VisualCardDevices::serialFailures_data()
{
    QTest::addColumn<int>("openResult");
    QTest::addColumn<int>("communicationResult");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("time-out") << 0 << 6 << 0 << "与设备通讯超时.返回值=6";
    QTest::newRow("107 is a time-out too") << 0 << 107 << 0 << "与设备通讯超时.返回值=107";
    QTest::newRow("abnormal status") << 0 << 0 << 16 << "未知错误.返回值=-1";
    QTest::newRow("port refused") << 105 << 0 << 0 << "设备不能连接到系统.返回值=105";
    QTest::newRow("unknown code") << 0 << 999 << 0 << "未知错误.返回值=999";
}

void tst_VisualCardDevices::serialFailures()
{
    QFETCH(int, openResult);
    QFETCH(int, communicationResult);
    QFETCH(int, status);
    QFETCH(QString, error);
    SerialRig rig;
    rig.control->OpenResult = openResult;
    rig.control->ForcedCommunicationResult = communicationResult;
    rig.control->ForcedStatus = status;
    QCOMPARE(ErrorOf([&] { rig.device.Erase(); }), error);
}

void tst_VisualCardDevices::serialExchangeAlwaysEnds()
{
    // Each command opens, claims, executes, ends, releases and closes; a
    // refused claim still ends and closes, without a release.
    SerialRig rig;
    rig.device.CardOut();
    QCOMPARE(rig.control->DispIds(), QList<int>({12, 14, 16, 17, 15, 13}));
    QCOMPARE(rig.control->Commands(), (QList<QPair<int, QString>>{{80, "1"}}));
    rig.control->Calls.clear();
    rig.control->ClaimResult = 108;
    QCOMPARE(ErrorOf([&] { rig.device.Clean(); }), QStringLiteral("设备通讯正忙.返回值=108"));
    // Compared with the full run, 16 for execute and 15 for release are gone, while 17 and 13
    // still end the exchange and close the port.
    QCOMPARE(rig.control->DispIds(), QList<int>({12, 14, 17, 13}));
}

void tst_VisualCardDevices::serialWriteTrackSet()
{
    SerialRig rig;
    // The 3 selects tracks 1 and 2 together, not track 3. Commands 56 and 57 carry the text for
    // one track apiece, and 49 then sends the selection, so the third track stays empty.
    QVERIFY(rig.device.WriteTracks(3, QStringLiteral("VIP0100")));
    QCOMPARE(rig.control->Commands(),
             (QList<QPair<int, QString>>{{56, "VIP0100"}, {57, "VIP0100"}, {49, "3"}}));
    const auto card = *rig.printer.Card();
    QCOMPARE(card.Tracks[0], QStringLiteral("VIP0100"));
    QCOMPARE(card.Tracks[1], QStringLiteral("VIP0100"));
    QVERIFY(card.Tracks[2].isEmpty());
}

void tst_VisualCardDevices::serialReadReturnsTrack()
{
    SerialRig rig;
    rig.printer.ModifyCard([](TSimVisualCard& c) { c.Tracks[2] = QStringLiteral("T3"); });
    QCOMPARE(rig.device.ReadTrack(3), QStringLiteral("T3"));
    QCOMPARE(rig.device.ReadTrack(7), QStringLiteral("T3")); // any other number is track 3
    QCOMPARE(rig.control->Commands().first().first, 35);
    // Without a card the command ends abnormally.
    rig.printer.RemoveCard();
    QCOMPARE(ErrorOf([&] { rig.device.ReadTrack(1); }), QStringLiteral("未知错误.返回值=-1"));
}

void tst_VisualCardDevices::serialBusyRefusesSecondCommand()
{
    // While the printer is busy the event loop runs; a command started from
    // there is refused and the first one completes.
    SerialRig rig;
    rig.printer.SetBusyMs(300);
    QString secondError;
    // 50 ms falls inside the 300 ms of busy time, so Clean starts while CardIn is still waiting.
    // ErrorOf catches the refusal within the timer callback and keeps it out of the event loop.
    QTimer::singleShot(50, [&] { secondError = ErrorOf([&] { rig.device.Clean(); }); });
    QVERIFY(rig.device.CardIn());
    QCOMPARE(secondError, QStringLiteral("可视卡打印机正在执行上一个操作,请稍候再试."));
    QCOMPARE(rig.printer.CardIns(), 1);
    QCOMPARE(rig.printer.Cleanings(), 0);
    rig.printer.SetBusyMs(0);
    QVERIFY(rig.device.Clean());
}

void tst_VisualCardDevices::libraryReadsFirstNonEmptyTrack()
{
    LibraryRig rig;
    QVERIFY(rig.device.Open(3, 57600));
    rig.printer.ModifyCard([](TSimVisualCard& c) {
        c.Tracks[1] = QStringLiteral("12345");
        c.Tracks[2] = QStringLiteral("99");
    });
    QString number;
    // Tracks[0] is empty on the inserted card, so the search goes on to "12345" and stops before
    // "99". The first argument picks the read: true raises JisReads, false raises IsoReads.
    rig.device.ReadCardNumber(true, number);
    QCOMPARE(number, QStringLiteral("12345"));
    QCOMPARE(rig.library->JisReads, 1);
    // A failed read leaves the text as it was.
    rig.library->ForcedResult = 5;
    number = QStringLiteral("old");
    rig.device.ReadCardNumber(false, number);
    QCOMPARE(number, QStringLiteral("old"));
    QCOMPARE(rig.library->IsoReads, 1);
}

void tst_VisualCardDevices::libraryWriteCutsTo69Bytes()
{
    LibraryRig rig;
    QVERIFY(rig.device.Open(1, 57600));
    const QString line = QString(80, QLatin1Char('7'));
    QVERIFY(rig.device.WriteTracks(1, line));
    QCOMPARE(rig.printer.Card()->Tracks[0], line.left(69));
    QVERIFY(rig.printer.Card()->Tracks[1].isEmpty());
    const QByteArray buffer = rig.library->LastWriteBuffer;
    QCOMPARE(buffer.size(), 216);
    // 69 characters of the 80 are kept, and the remaining 216 - 69 = 147 bytes of the buffer must
    // be zero, not leftovers of the cut text.
    QCOMPARE(buffer.mid(69), QByteArray(216 - 69, '\0'));
    // Without a card the write reports false.
    rig.printer.RemoveCard();
    QVERIFY(!rig.device.WriteTracks(1, QStringLiteral("1")));
}

void tst_VisualCardDevices::libraryStatusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "机器正空闲待机.";
    QTest::newRow("2") << 2 << "机器卡片已到位,准备打印.";
    QTest::newRow("17") << 17 << "打印机上盖打开.";
    QTest::newRow("36") << 36 << "清除机器内卡片时卡住了.";
    QTest::newRow("68") << 68 << "机器出卡时卡片卡住了.";
    QTest::newRow("255") << 255 << "机器正忙.";
    QTest::newRow("3 other") << 3 << "未知错误.";
}

void tst_VisualCardDevices::libraryStatusTexts()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    LibraryRig rig;
    rig.device.Open(1, 57600);
    rig.library->ForcedStatus = status;
    QString got;
    // GetStatus returns the raw number even when it has no text of its own: 3 comes back as 3 with
    // the general text.
    QCOMPARE(rig.device.GetStatus(got), status);
    QCOMPARE(got, text);
}

void tst_VisualCardDevices::libraryNotOpened()
{
    LibraryRig rig;
    rig.printer.SetAttached(false);
    QVERIFY(!rig.device.Open(1, 57600));
    QCOMPARE(ErrorOf([&] { rig.device.CardOut(); }), QStringLiteral("未初始化"));
    rig.device.Close(); // nothing held: nothing to close
    rig.printer.SetAttached(true);
    QVERIFY(rig.device.Open(1, 57600));
    // One handle, not two: the failed Open above left none behind.
    QCOMPARE(rig.library->OpenHandles().size(), 1);
    rig.device.Close();
    QVERIFY(rig.library->OpenHandles().isEmpty());
    QVERIFY(!rig.device.Opened());
}

KORVANE_TEST_MAIN(tst_VisualCardDevices)

} // namespace tst_VisualCardDevices_unit
#include "tst_VisualCardDevices.moc"
