/*
 * Checks the bytes that the customer display module sends and the counts it returns. The module
 * writes to one end of a pseudo-terminal pair set up as COM5 in a temporary program folder, and
 * the test reads the other end. The line must be up before the display is opened. For device
 * numbers without a display, a library that counts its calls shows that nothing was asked of it.
 */
#include "core/Errors.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "devices/DM_CustomerDisplay.h"
#include "platform/PtyPair.h"

#include <QSerialPort>
#include <QTest>

namespace tst_DM_CustomerDisplay_unit {

namespace {

// A library that only counts what it is asked.
class CountingApiCom : public IApiComLibrary
{
public:
    // The comma operator counts the call and then yields the result, 0 here and 1 for com_rest.
    int com_init(int, int) override { return ++inits, 0; }
    int com_send(const char*, int) override { return ++sends, 0; }
    int com_rest() override { return ++rests, 1; }
    int inits = 0;
    int sends = 0;
    int rests = 0;
};

// The display's serial port: "COM5" of the program folder, one end of a
// pseudo-terminal pair; the test reads the other end.
struct DisplayLine
{
    DisplayLine() : line(home.filePath("COM5"), home.filePath("display-end"))
    {
        up = line.Start();
        end.setPortName(line.MachineEnd());
        // The line counts as up only when the pair has started and the reading end has opened as
        // well.
        up = up && end.open(QIODevice::ReadOnly);
    }
    // What arrived within a moment.
    QByteArray Read()
    {
        // Reading stops after 200 ms without new bytes, so a silent line gives an empty result
        // instead of hanging.
        QByteArray bytes;
        while (end.waitForReadyRead(200))
            bytes += end.readAll();
        return bytes + end.readAll();
    }

    // Declared before the pair because the pair's paths come from this folder; it is also
    // destroyed after it.
    TestHome home{TestHome::WithoutDatabase};
    TPtyPair line;
    QSerialPort end;
    bool up = false;
};

} // namespace

// The customer pole display on a serial port.
class tst_DM_CustomerDisplay : public QObject
{
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void closingClearsTheDisplay();
    void withoutDisplayNothingIsSent_data();
    void withoutDisplayNothingIsSent();
    void portThatDoesNotOpen();
};

void tst_DM_CustomerDisplay::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("bytes");
    // Three lead bytes 1B 51 41, the text "128.5" as ASCII (31 32 38 2E 35) and a closing 0D, nine
    // bytes in all.
    QTest::newRow("amount 128.5") << "show:128.5" << QByteArray::fromHex("1B51413132382E350D");
    QTest::newRow("lamp 3") << "lamp:3" << QByteArray::fromHex("1B7333");
    // The lamp number goes out as decimal digits, so 12 becomes the two bytes 31 32.
    QTest::newRow("lamp 12") << "lamp:12" << QByteArray::fromHex("1B733132");
    QTest::newRow("clear") << "clear" << QByteArray::fromHex("0C");
}

void tst_DM_CustomerDisplay::commands()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, bytes);
    DisplayLine line;
    QVERIFY(line.up);
    TDM_CustomerDisplay display;
    display.Open(1, 5, 2400);
    QVERIFY(display.IsOpened());
    int sent = 0;
    // Both prefixes are five characters long, so the argument starts at position 5 in either case.
    if (command.startsWith("show:"))
        sent = display.ShowText(command.mid(5));
    else if (command.startsWith("lamp:"))
        sent = display.SelectLamp(command.mid(5).toInt());
    else
        sent = display.Clear();
    QCOMPARE(line.Read(), bytes);
    QCOMPARE(sent, int(bytes.size()));
}

void tst_DM_CustomerDisplay::closingClearsTheDisplay()
{
    DisplayLine line;
    QVERIFY(line.up);
    {
        // The inner block destroys the display while the line is still open, so that what its
        // destructor sends can be read. The text is read off before that, which leaves only the
        // clear byte for the last check.
        TDM_CustomerDisplay display;
        display.Open(1, 5, 2400);
        display.ShowText("66");
        QCOMPARE(line.Read(), QByteArray("\x1BQA66\r"));
    }
    QCOMPARE(line.Read(), QByteArray("\x0C"));
}

void tst_DM_CustomerDisplay::withoutDisplayNothingIsSent_data()
{
    QTest::addColumn<int>("device");
    QTest::newRow("Device 0") << 0;
    QTest::newRow("unknown device") << 2;
}

void tst_DM_CustomerDisplay::withoutDisplayNothingIsSent()
{
    QFETCH(int, device);
    // Shared with the display so that the counters can still be read after its destructor has run.
    auto library = std::make_shared<CountingApiCom>();
    {
        TDM_CustomerDisplay display(nullptr, library);
        display.Open(device, 5, 2400);
        QCOMPARE(display.ShowText("128.5"), 0);
        QCOMPARE(display.SelectLamp(3), 0);
        QCOMPARE(display.Clear(), 0);
    }
    QCOMPARE(library->inits, 0);
    QCOMPARE(library->sends, 0);
    QCOMPARE(library->rests, 0);
}

void tst_DM_CustomerDisplay::portThatDoesNotOpen()
{
    TestHome home(TestHome::WithoutDatabase);
    TDM_CustomerDisplay display;
    // Port 9 has no link in the program folder and /dev/ttyS8 does not open.
    QVERIFY_THROWS_EXCEPTION(EKorvaneError, display.Open(1, 9, 2400));
    // The check above sees only the exception's type, so the port is tried again to compare the
    // message.
    try {
        display.Open(1, 9, 2400);
    } catch (const EKorvaneError& e) {
        QCOMPARE(e.message(), QStringLiteral("顾客显示屏 设备初始化失败"));
    }
    QVERIFY(!display.IsOpened());
    // After a failed open the commands return 0 and do not throw.
    QCOMPARE(display.ShowText("1"), 0);
    QCOMPARE(display.SelectLamp(3), 0);
    QCOMPARE(display.Clear(), 0);
}

KORVANE_TEST_MAIN(tst_DM_CustomerDisplay)

} // namespace tst_DM_CustomerDisplay_unit
#include "tst_DM_CustomerDisplay.moc"
