/*
 * Exercises the visual-card module against simulated printers and a real test database. A rig
 * writes the [VisualCard] settings, then Initialize reads them and opens device kind 1 (a serial
 * control made by a factory) or kind 2 (a printer library). Both kinds work on the same simulated
 * printer, so a test calls the module and then looks at the control's call list, at the card in
 * the printer, or at the ini file and tables. Hooks such as the control factory, the library and
 * the face printer are put in place before Initialize.
 */
#include "core/DMSys.h"
#include "core/IniFile.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestHome.h"
#include "core/testsupport/TestRegistry.h"
#include "core/testsupport/TestSql.h"
#include "devices/DM_VisualCard.h"
#include "devices/dm_CardDevice.h"
#include "devices/tests/MifareTestRig.h"
#include "platform/SimRcpVisualCardLibrary.h"
#include "platform/SimSMJVisualCardControl.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace tst_DM_VisualCard_unit {

namespace {

// A program folder with a database and the given [VisualCard] lines, the
// system module, and the visual-card module on simulated printers.
struct Rig
{
    // The text is appended below the section heading, so each settings line has to end with its
    // own line break.
    explicit Rig(const QString& settings)
        : home(TestHome::WithDatabase, QStringLiteral("[VisualCard]\n") + settings)
    {
        DMSys = new TDMSys;
        // A rig starts with a card in the printer; tests of an empty printer take it out again.
        printer.InsertCard({});
        // The library also gets the chip card reader, so printer and reader act together in the
        // chip write test.
        library = std::make_shared<TSimRcpVisualCardLibrary>(printer, &mifare.reader);
        module.ControlFactory = [this] {
            auto c = std::make_unique<TSimSMJVisualCardControl>(printer);
            // The module owns the control; the rig keeps a plain pointer to look at its calls. It
            // is null until the module has asked the factory for a control.
            control = c.get();
            return c;
        };
        module.RcpLibrary = library;
        DM_VisualCard = &module;
    }
    ~Rig()
    {
        // The global goes first, since the module itself is a member and is destroyed only after
        // this body.
        DM_VisualCard = nullptr;
        delete DMSys;
        DMSys = nullptr;
    }
    QString ini(const QString& key) const
    {
        return IniFile(home.configPath())
            .value(QStringLiteral("VisualCard"), key)
            .value_or(QStringLiteral("<none>"));
    }
    // Each row comes back as its columns joined by "|", for example "13|||---------------------"
    // for a line with neither field nor caption.
    QStringList formatRows() const
    {
        return TestSql::rows(QStringLiteral("select intIndex, vhrFieldName, vhrDisplayLabel, vhrValue "
                                            "from VisualCard_PrintFmt order by intIndex, intID"));
    }

    // Members are destroyed in reverse order, so the module goes first, while the printer, the
    // reader and the folder it works with still exist.
    TestHome home;
    TSimVisualCardPrinter printer;
    MifareTestRig mifare{5, false};
    std::shared_ptr<TSimRcpVisualCardLibrary> library;
    TSimSMJVisualCardControl* control = nullptr;
    TDM_VisualCard module;
};

} // namespace

// The visual-card module: settings, device set-up, card operations and the
// print format lines.
class tst_DM_VisualCard : public QObject
{
    Q_OBJECT
private slots:
    void initialiseByKind_data();
    void initialiseByKind();
    void unusableRefusesEveryOperation();
    void settingsReadAndWrite();
    void settersReachTheOpenDevice();
    void serialReadAndWrite_data();
    void serialReadAndWrite();
    void serialTrackOperationEndsAfterFailure();
    void libraryReadWithoutNumberRaisesStatus();
    void libraryWriteMagneticAndPutOut();
    void libraryChipWriteMakesSystemCard();
    void moveFormatRow_data();
    void moveFormatRow();
    void newRowAtNextPosition();
    void fieldNames();
    void nextCardNumber_data();
    void nextCardNumber();
    void saleBillPrintLines_data();
    void saleBillPrintLines();
    void printSaleBillOnTheCard_data();
    void printSaleBillOnTheCard();
    void printSaleBillRefusals();
};

void tst_DM_VisualCard::initialiseByKind_data()
{
    QTest::addColumn<QString>("settings");
    // Whether the simulated printer is connected when the module initialises. Only kind 2 depends
    // on it; kind 1 comes up without one.
    QTest::addColumn<bool>("attached");
    QTest::addColumn<bool>("usable");
    // Print format lines expected in the database afterwards: the 14 default lines where the
    // device is usable, otherwise none.
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << "Device=0\n" << true << false << 0;
    QTest::newRow("missing key") << "" << true << false << 0;
    QTest::newRow("kind 1 (opens without a printer)") << "Device=1\n" << false << true << 14;
    QTest::newRow("kind 2") << "Device=2\n" << true << true << 14;
    QTest::newRow("kind 2 without a printer") << "Device=2\n" << false << false << 0;
}

void tst_DM_VisualCard::initialiseByKind()
{
    QFETCH(QString, settings);
    QFETCH(bool, attached);
    QFETCH(bool, usable);
    QFETCH(int, rows);
    Rig rig(settings);
    // Has to come before Initialize, where kind 2 finds out whether a printer is there.
    rig.printer.SetAttached(attached);
    rig.module.Initialize();
    QCOMPARE(rig.module.Usable(), usable);
    const QStringList lines = rig.formatRows();
    QCOMPARE(lines.size(), rows);
    if (rows) {
        QCOMPARE(lines.first(), QStringLiteral("1|会员卡号|会员卡号|"));
        QCOMPARE(lines.at(11), QStringLiteral("12|消费日期|消费日期|"));
        QCOMPARE(lines.at(12), QStringLiteral("13|||---------------------"));
        QCOMPARE(lines.at(13), QStringLiteral("14|||谢谢惠顾,欢迎再次光临!"));
        // The next start finds them and writes nothing again.
        TestSql::exec(QStringLiteral("delete from VisualCard_PrintFmt where intIndex > 1"));
        rig.module.Initialize();
        // One line left in the table is enough to keep the defaults from being written: the count
        // stays at 1 and does not return to 14.
        QCOMPARE(rig.formatRows().size(), 1);
    }
}

// The device is opened as kind 1 first and the kind is then set to 0, so the refusal comes from
// the current setting and not from a device that failed to open.
void tst_DM_VisualCard::unusableRefusesEveryOperation()
{
    Rig rig(QStringLiteral("Device=1\n"));
    rig.module.Initialize();
    QVERIFY(rig.module.Usable());
    rig.module.SetDeviceKind(0);
    QCOMPARE(rig.ini(QStringLiteral("Device")), QStringLiteral("0"));
    const QList<std::function<void()>> operations = {
        [&] { rig.module.CardIn(); },
        [&] { rig.module.CardOut(); },
        [&] { rig.module.EraseCard(); },
        [&] { rig.module.CleanDevice(); },
        [&] {
            QString n;
            rig.module.ReadCardNumberRaw(0, n);
        },
        [&] {
            QString n;
            rig.module.ReadCardNumber(0, n);
        },
        [&] { rig.module.WriteCardNumber(0, QStringLiteral("1")); },
        [&] { rig.module.ShowVisualCardMaking(); },
    };
    for (const auto& operation : operations)
        QCOMPARE(ErrorOf(operation), QStringLiteral("设备不能使用"));
    // The control exists because kind 1 was initialised; its empty call list shows that the
    // refused operations never got as far as the device.
    QVERIFY(rig.control->Calls.isEmpty());
}

void tst_DM_VisualCard::settingsReadAndWrite()
{
    // Empty texts and one that is not a number must give the defaults, such as 9600 for "fast" and
    // 8000 for the empty time-out, while the valid 0 and 3 are taken as they are.
    Rig rig(QStringLiteral("Printer=\nFontName=\nBaudRate=fast\nTimeOut=\nDsrCheck=0\nTrackNO=3\n"));
    rig.module.LoadSettings();
    QCOMPARE(rig.module.GetPrinter(), QStringLiteral("RDPrinter1.1"));
    QCOMPARE(rig.module.GetFontName(), QStringLiteral("黑体"));
    QCOMPARE(rig.module.GetBaudRate(), 9600);
    QCOMPARE(rig.module.GetTimeOut(), 8000);
    QCOMPARE(rig.module.GetDsrCheck(), false);
    QCOMPARE(rig.module.GetTrackNO(), 3);
    QCOMPARE(rig.module.GetUseRfidCard(), false);
    // A missing key is written back with an empty value.
    QCOMPARE(rig.ini(QStringLiteral("UseRfidCard")), QString());
    QCOMPARE(rig.ini(QStringLiteral("PrintOriginY")), QString());
    // The setters write to the ini file at once; no separate save is called.
    rig.module.SetUseRfidCard(true);
    rig.module.SetDsrCheck(true);
    rig.module.SetFontSize(12);
    QCOMPARE(rig.ini(QStringLiteral("UseRfidCard")), QStringLiteral("1"));
    QCOMPARE(rig.ini(QStringLiteral("DsrCheck")), QStringLiteral("1"));
    QCOMPARE(rig.ini(QStringLiteral("FontSize")), QStringLiteral("12"));
    // Setting 513 in the settings table, off while absent.
    QVERIFY(!rig.module.GetPrintRowIfFieldNotValue());
    rig.module.SetPrintRowIfFieldNotValue(true);
    // This setting is kept in the database, not in the ini file like those above.
    QCOMPARE(TestSql::value(QStringLiteral("select vhrKey from BasicData_SystemProfile where intID = 513")),
             QVariant(QStringLiteral("PrintRowIfFieldNotValue")));
    QVERIFY(rig.module.GetPrintRowIfFieldNotValue());
}

void tst_DM_VisualCard::settersReachTheOpenDevice()
{
    Rig rig(QStringLiteral("Device=1\nComIndex=4\nBaudRate=19200\nParityIndex=2\nByteSize=7\n"));
    rig.module.Initialize();
    TSMJVisualCard* device = rig.module.SMJDevice();
    QVERIFY(device);
    QCOMPARE(device->Port(), 4);
    QCOMPARE(device->Parity(), 2);
    // Changed after the device was opened, so the setters have to pass the values on to the device
    // object as well as store them.
    rig.module.SetTimeOut(3000);
    rig.module.SetPrintOriginX(40);
    QCOMPARE(device->TimeOut, 3000);
    QCOMPARE(device->PrintOriginX, 40);
    rig.module.CardIn();
    // Port 4, baud code 1 for 19200, and the new time-out on the claim.
    QCOMPARE(rig.control->Calls.at(0).Text, QStringLiteral("4"));
    QCOMPARE(rig.control->Calls.at(0).Arg, 1);
    // The time-out set a moment ago, not the one that was loaded at the start.
    QCOMPARE(rig.control->Calls.at(1).Arg, 3000);
    // Another kind takes effect at the next start only.
    rig.module.SetDeviceKind(2);
    // Kind 2 is now stored, yet the card leaves through the kind 1 device opened earlier, and no
    // library device has been made.
    QVERIFY(rig.module.CardOut());
    QCOMPARE(rig.printer.CardOuts(), 1);
    QVERIFY(!rig.module.RCPDevice());
}

void tst_DM_VisualCard::serialReadAndWrite_data()
{
    QTest::addColumn<int>("track");
    QTest::addColumn<QString>("setText");
    // The expected texts are 1, 2 and 4, so only track 3 tells this doubling series from the plain
    // track number.
    QTest::newRow("track 1") << 1 << "1";
    QTest::newRow("track 2") << 2 << "2";
    QTest::newRow("track 3") << 3 << "4";
}

void tst_DM_VisualCard::serialReadAndWrite()
{
    QFETCH(int, track);
    QFETCH(QString, setText);
    Rig rig(QStringLiteral("Device=1\nTrackNO=%1\n").arg(track));
    rig.module.Initialize();
    QVERIFY(rig.module.WriteCardNumber(0, QStringLiteral("VIP0007")));
    // The first command number moves with the track. For track 2 the write sends 57, then 49 with
    // the text "2", then 95; the read further down sends 34 and then 95.
    QCOMPARE(rig.control->Commands().at(0).first, 55 + track);
    QCOMPARE(rig.control->Commands().at(1), qMakePair(49, setText));
    QCOMPARE(rig.control->Commands().at(2).first, 95);
    // Emptied so that the positions below count from the first command of the read.
    rig.control->Calls.clear();
    QString number;
    rig.module.ReadCardNumberRaw(0, number);
    QCOMPARE(number, QStringLiteral("VIP0007"));
    QCOMPARE(rig.control->Commands().at(0).first, 32 + track);
    QCOMPARE(rig.control->Commands().at(1).first, 95);
    // Chip cards: no number, no error, nothing sent; writing one is refused.
    rig.control->Calls.clear();
    // Filled beforehand to show that the method empties the number when it finds none.
    number = QStringLiteral("x");
    rig.module.ReadCardNumberRaw(1, number);
    QVERIFY(number.isEmpty());
    QVERIFY(!rig.module.WriteCardNumber(1, QStringLiteral("VIP0007")));
    QVERIFY(rig.control->Calls.isEmpty());
}

// Command 95 closes a track operation after success, as the test above shows. Here it must also be
// the last command when the read or the write before it fails and the error is raised.
void tst_DM_VisualCard::serialTrackOperationEndsAfterFailure()
{
    Rig rig(QStringLiteral("Device=1\n"));
    rig.module.Initialize();
    // With no card the read itself fails, which gives result -1; the second case forces result 6
    // on the communication instead.
    rig.printer.RemoveCard();
    QString number;
    QCOMPARE(ErrorOf([&] { rig.module.ReadCardNumberRaw(0, number); }), QStringLiteral("未知错误.返回值=-1"));
    QCOMPARE(rig.control->Commands().last().first, 95);
    rig.control->ForcedCommunicationResult = 6;
    QCOMPARE(ErrorOf([&] { rig.module.WriteCardNumber(0, QStringLiteral("1")); }),
             QStringLiteral("与设备通讯超时.返回值=6"));
    QCOMPARE(rig.control->Commands().last().first, 95);
}

void tst_DM_VisualCard::libraryReadWithoutNumberRaisesStatus()
{
    Rig rig(QStringLiteral("Device=2\n"));
    rig.module.Initialize();
    // The card in the printer has no number yet, so the read comes back empty and the module
    // reports the printer's status as the error.
    rig.library->ForcedStatus = 17;
    QString number;
    QCOMPARE(ErrorOf([&] { rig.module.ReadCardNumberRaw(0, number); }), QStringLiteral("打印机上盖打开."));
    // A chip read on this printer has no number either.
    rig.printer.ModifyCard([](TSimVisualCard& c) { c.Tracks[0] = QStringLiteral("VIP1"); });
    QCOMPARE(ErrorOf([&] { rig.module.ReadCardNumberRaw(1, number); }), QStringLiteral("打印机上盖打开."));
    // The forced status is still 17, but now track 1 has a number. The status becomes an error
    // only when nothing was read.
    rig.module.ReadCardNumberRaw(0, number);
    QCOMPARE(number, QStringLiteral("VIP1"));
}

void tst_DM_VisualCard::libraryWriteMagneticAndPutOut()
{
    Rig rig(QStringLiteral("Device=2\n"));
    rig.module.Initialize();
    QVERIFY(rig.module.WriteCardNumber(0, QStringLiteral("VIP0100")));
    // Tracks are counted from 0 in the simulated card, so this is track 1.
    QCOMPARE(rig.printer.Card()->Tracks[0], QStringLiteral("VIP0100"));
    // A successful magnetic write puts the card out by itself, without a CardOut call.
    QCOMPARE(rig.printer.CardOuts(), 1);
    // A failed write keeps the card in; another card kind gives false.
    rig.library->ForcedResult = 3;
    QVERIFY(!rig.module.WriteCardNumber(0, QStringLiteral("VIP0101")));
    QVERIFY(!rig.module.WriteCardNumber(2, QStringLiteral("VIP0101")));
    // Still the one from the first write.
    QCOMPARE(rig.printer.CardOuts(), 1);
}

void tst_DM_VisualCard::libraryChipWriteMakesSystemCard()
{
    // The printer's contactless reader is the card machine (type 5) on the
    // printer's own handle.
    Rig rig(QStringLiteral("Device=2\nUseRfidCard=1\n"));
    rig.module.Initialize();
    QCOMPARE(rig.module.CardMachineType(), 5);
    // The cast is unchecked and holds only because the rig's reader part was built for machine
    // type 5.
    auto* machine = static_cast<Tdm_ICCardMachine_RCP1009*>(rig.mifare.machine.get());
    // Needs the initialised module, since the handle passed on here is the printer's.
    machine->Open(int(rig.module.DeviceHandle()), MifareTestRig::Key(), 1, 15, 1, 57600, 8, 1);
    QCOMPARE(machine->Handle(), int(rig.module.DeviceHandle()));
    // The handle remains the printer module's; the machine only uses it.
    QVERIFY(!machine->OwnsHandle());
    dm_ICCardMachine_RCP1009 = machine;
    Tdm_CardDevice facade;
    // Both globals point at objects that live no longer than this test and its rig.
    dm_CardDevice = &facade;
    facade.Attach(5, false, QString());
    rig.mifare.reader.InsertCard(TSimMifareCard::Blank(0x1234));
    // The card is noticed only while events are processed, so the test waits up to 10 seconds
    // instead of checking once.
    QVERIFY(QTest::qWaitFor([&] { return facade.IsCardPresent(); }, 10000));

    QVERIFY(rig.module.WriteCardNumber(1, QStringLiteral("VIP0100")));
    QCOMPARE(rig.printer.CardOuts(), 1);
    // The chip write also puts the card out, and the reader keeps it as the ejected card.
    QVERIFY(rig.mifare.reader.EjectedCard().has_value());
    // Laid on the reader again, the card reads as a system card.
    QVERIFY(QTest::qWaitFor([&] { return !facade.IsCardPresent(); }, 10000));
    // Laid back only after the facade has seen it leave, so the number below comes from a new read
    // and not from the first stay.
    rig.mifare.reader.InsertCard(*rig.mifare.reader.EjectedCard());
    QVERIFY(QTest::qWaitFor([&] { return facade.CardNo() == QStringLiteral("VIP0100"); }, 10000));
    QVERIFY(facade.IsSystemCard());
    // The machine is closed and the globals are cleared while the facade and the rig still exist.
    machine->Close();
    dm_CardDevice = nullptr;
    dm_ICCardMachine_RCP1009 = nullptr;
}

void tst_DM_VisualCard::moveFormatRow_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("step");
    // The row's new position, or 0 when nothing was moved.
    QTest::addColumn<int>("result");
    // Each row's value with its position after the move, in the order in which the module returns
    // them.
    QTest::addColumn<QString>("order");
    // Rows A..D at positions 1, 2, 3 and 5 (4 was deleted).
    QTest::newRow("second up") << 2 << -1 << 1 << "B1 A2 C3 D5";
    QTest::newRow("first down") << 1 << 1 << 2 << "B1 A2 C3 D5";
    QTest::newRow("first up") << 1 << -1 << 0 << "A1 B2 C3 D5";
    QTest::newRow("last down") << 5 << 1 << 0 << "A1 B2 C3 D5";
    // A row changes places only with one at exactly the next position: 5 - 1 = 4 has no row, so
    // nothing moves. The next case meets the same gap from below.
    QTest::newRow("up across the gap") << 5 << -1 << 0 << "A1 B2 C3 D5";
    QTest::newRow("down into the gap") << 3 << 1 << 0 << "A1 B2 C3 D5";
    QTest::newRow("no step") << 2 << 0 << 0 << "A1 B2 C3 D5";
}

void tst_DM_VisualCard::moveFormatRow()
{
    QFETCH(int, position);
    QFETCH(int, step);
    QFETCH(int, result);
    QFETCH(QString, order);
    // Braces are needed: with round brackets this would declare a function. The module is not
    // initialised either, because the format rows need only the database.
    Rig rig{QString()};
    for (const auto& [name, index] : QList<QPair<QString, int>>{{"A", 1}, {"B", 2}, {"C", 3}, {"D", 5}}) {
        TVisualCardFormatRow row;
        row.Value = name;
        row.Index = index;
        // A position given in the row is kept, which is how the gap at 4 comes about.
        rig.module.SaveFormatRow(row, 1);
    }
    QCOMPARE(rig.module.MoveFormatRow(position, step), result);
    QStringList got;
    for (const TVisualCardFormatRow& row : rig.module.FormatRows(1))
        got << row.Value + QString::number(row.Index);
    QCOMPARE(got.join(QLatin1Char(' ')), order);
}

void tst_DM_VisualCard::newRowAtNextPosition()
{
    Rig rig{QString()};
    QCOMPARE(rig.module.NextFormatIndex(1), 1);
    // Category 2 has no print format, so it gives 0, while the empty category 1 starts at 1.
    QCOMPARE(rig.module.NextFormatIndex(2), 0);
    rig.module.WriteDefaultFormat();
    TestSql::exec(QStringLiteral("delete from VisualCard_PrintFmt where intIndex = 14"));
    TVisualCardFormatRow row;
    row.Value = QStringLiteral("会员专享");
    rig.module.SaveFormatRow(row, 1);
    QVERIFY(row.Id > 0);
    QCOMPARE(row.Index, 14);
    QCOMPARE(rig.formatRows().last(), QStringLiteral("14|||会员专享"));
    // Writing the defaults again replaces every line of the category.
    rig.module.WriteDefaultFormat();
    QCOMPARE(rig.formatRows().size(), 14);
    // An id that no longer exists gives a row with id 0.
    QCOMPARE(rig.module.FormatRow(row.Id).Id, 0);
}

void tst_DM_VisualCard::fieldNames()
{
    Rig rig{QString()};
    rig.module.WriteDefaultFormat();
    QStringList used;
    rig.module.UsedFieldNames(1, used);
    // Of the 14 default lines, the separator and the closing text name no field, which leaves 12.
    QCOMPARE(used.size(), 12);
    QStringList free;
    // With true, names already used by a line of the category are left out; with false the full
    // list comes back, used or not.
    rig.module.AvailableFieldNames(1, true, free);
    QCOMPARE(free, QStringList({"挂账支付", "单据号", "单位名称", "地址", "联系人", "联系电话"}));
    QStringList all;
    rig.module.AvailableFieldNames(1, false, all);
    QCOMPARE(all, TDM_VisualCard::ReceiptFieldNames());
    QStringList none;
    rig.module.AvailableFieldNames(2, false, none);
    QVERIFY(none.isEmpty());
}

void tst_DM_VisualCard::nextCardNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("next");
    // The result is padded to the width of the old number: 99 + 1 = 100 becomes "0100". "9"
    // outgrows its width and becomes "10".
    QTest::newRow("keeps its zeros") << "0099"
                                     << "0100";
    QTest::newRow("grows longer") << "9"
                                  << "10";
    // Text that is not a number counts as 0, so the result is 1, padded to the two characters of
    // "AB".
    QTest::newRow("not a number") << "AB"
                                  << "01";
    QTest::newRow("empty") << ""
                           << "1";
}

void tst_DM_VisualCard::nextCardNumber()
{
    QFETCH(QString, number);
    QFETCH(QString, next);
    QCOMPARE(TDM_VisualCard::NextCardNumber(number), next);
}

namespace {

// A settled sale bill of member 王芳's card C100: 120.00 receivable, paid 20
// in cash, 80 from the deposit (50.50 left) and 20 by points (200 points),
// earning 12 points; no bank card, ticket, free or credit payment.
int addPaidSaleBill()
{
    // Leaves the company inserted next as the only one, so the company name on the receipt is
    // certain.
    TestSql::exec(QStringLiteral("delete from UseCompany"));
    TestSql::exec(QStringLiteral("insert into UseCompany (vhrName, vhrAddress, vhrLinkMan, vhrLinkTel) "
                                 "values ('丽人坊', '文化路8号', '陈经理', '0571-8888')"));
    TestSql::exec(
        QStringLiteral("insert into Sale_Bill (vhrBillCode, intBuyerType, vhrBuyerName, vhrBuyerCardCode, "
                       "decAccountReceivable, decJF, dtmFillDate, intIsAccount) "
                       "values ('S0001', 3, '王芳', 'C100', 120, 0, '2026-12-15T10:30:00', 1)"));
    // The bill just inserted has the highest id.
    const int bill = TestSql::value(QStringLiteral("select max(intID) from Sale_Bill")).toInt();
    const QString pay = QStringLiteral("insert into Sale_BillPayDetails (intType, intBillID, intPayMode, "
                                       "decPayMoney, decCentDesc, decAddCent, decMoneyCardSurplus) "
                                       "values (?, ?, ?, ?, ?, ?, ?)");
    // Cash has no card balance, hence the null in the last column.
    TestSql::exec(pay, {1, bill, 1, 20, 0, 0, QVariant()});
    TestSql::exec(pay, {1, bill, 2, 80, 0, 12, 50.5});
    // Its last column holds 80, yet the receipt must show 50.50 as the balance, the figure from
    // the deposit line. The receipt also prints the 200 points here, not the amount of 20.
    TestSql::exec(pay, {1, bill, 3, 20, 200, 0, 80});
    // A top-up's payment line of the same number is not the bill's.
    TestSql::exec(pay, {2, bill, 6, 500, 0, 0, 10});
    return bill;
}

} // namespace

void tst_DM_VisualCard::saleBillPrintLines_data()
{
    QTest::addColumn<bool>("printEmpty");
    QTest::addColumn<QStringList>("lines");
    // Amounts print with two decimals, so 50.5 in the table becomes "50.50".
    const QStringList head = {"会员卡号:C100",   "顾客姓名:王芳",  "可用余额:50.50",
                              "本次消费:120.00", "现金支付:20.00", "存款支付:80.00"};
    const QStringList tail = {"本次积分:12",           "消费日期:2026-12-15 10:30",
                              "---------------------", "谢谢惠顾,欢迎再次光临!",
                              "单位名称:丽人坊",       "合计"};
    // Payments the bill does not have and the row with an unknown field are missing here. The
    // caption "合计" stays, because its row names no field that could lack a value.
    QTest::newRow("lines without a value left out")
        << false << head + QStringList{"积分支付:200"} + tail.mid(0, 6);
    // Rows without a value print as the bare caption, with no colon. Only five entries of the tail
    // are taken, so that the credit row can stand before "合计".
    QTest::newRow("every line with setting 513")
        << true
        << head + QStringList{"银行卡支付", "积分支付:200", "优惠券支付", "免单支付"} + tail.mid(0, 5) +
               QStringList{"挂账支付", "合计", "店"};
}

void tst_DM_VisualCard::saleBillPrintLines()
{
    QFETCH(bool, printEmpty);
    QFETCH(QStringList, lines);
    Rig rig(QStringLiteral("Device=2\n"));
    rig.module.Initialize();
    const int bill = addPaidSaleBill();
    rig.module.SetPrintRowIfFieldNotValue(printEmpty);
    // Three rows of the manager's own: a field, a caption with a fixed text
    // and a field that names no receipt field.
    TVisualCardFormatRow company{0, 0, "单位名称", "单位名称", "", 0};
    TVisualCardFormatRow fixed{0, 0, "", "合计", "", 0};
    TVisualCardFormatRow unknown{0, 0, "店", "店", "", 0};
    TVisualCardFormatRow credit{0, 0, "挂账支付", "挂账支付", "", 0};
    // Saved without a position, the rows go behind the 14 default lines in the order of these
    // calls, which is the order expected at the end of the list.
    rig.module.SaveFormatRow(company, 1);
    // Saved between the company and the fixed caption, and only in the case whose expected lines
    // contain it.
    if (printEmpty)
        rig.module.SaveFormatRow(credit, 1);
    rig.module.SaveFormatRow(fixed, 1);
    rig.module.SaveFormatRow(unknown, 1);
    QCOMPARE(rig.module.SaleBillPrintLines(bill), lines);
    // An unknown bill gives an empty list and no error.
    QCOMPARE(rig.module.SaleBillPrintLines(bill + 1), QStringList());
}

void tst_DM_VisualCard::printSaleBillOnTheCard_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("overPrint");
    // The same print mode number means different things for the two kinds: 0 is upright for kind 1
    // but lying for kind 2.
    QTest::newRow("kind 1 upright") << "Device=1\nPrintMode=0\n" << QSize(638, 1011) << false;
    QTest::newRow("kind 1 lying, printed over") << "Device=1\nPrintMode=3\n" << QSize(1011, 638) << true;
    QTest::newRow("kind 2 upright") << "Device=2\nPrintMode=1\n" << QSize(638, 1011) << false;
    QTest::newRow("kind 2 lying") << "Device=2\nPrintMode=0\n" << QSize(1011, 638) << false;
}

void tst_DM_VisualCard::printSaleBillOnTheCard()
{
    QFETCH(QString, settings);
    QFETCH(QSize, size);
    QFETCH(bool, overPrint);
    Rig rig(settings + QStringLiteral("PrintOriginX=40\nPrintOriginY=60\n"));
    // The card a person would use: the card file of the program folder.
    const QString cardFile = rig.home.filePath(TSimVisualCardPrinter::CardFileName());
    // Creates an empty file; the temporary object closes it at the end of the statement.
    QFile(cardFile).open(QIODevice::WriteOnly);
    rig.printer.SetCardImageFile(cardFile);
    // Old text on the card shows whether printing replaces the surface or adds to it.
    rig.printer.ModifyCard([](TSimVisualCard& card) { card.Surface = QStringLiteral("旧的"); });
    rig.module.FacePrinter = std::make_shared<TSimVisualCardFacePrinter>(rig.printer);
    rig.module.Initialize();
    const int bill = addPaidSaleBill();
    // Taken as a starting count, so that only the print's own card-out is measured.
    const int outs = rig.printer.CardOuts();

    QVERIFY(rig.module.PrintSaleBill(bill));
    QCOMPARE(rig.printer.CardOuts(), outs + 1);
    const TSimVisualCard card = *rig.printer.Card();
    // The lines themselves are checked in saleBillPrintLines; here they serve as the expected
    // text, and the test is about how they reach the card.
    const QStringList lines = rig.module.SaleBillPrintLines(bill);
    // Printing over keeps the old text in front of the new lines; otherwise only the new lines
    // remain.
    QCOMPARE(card.Surface, ((overPrint ? QStringList{"旧的"} : QStringList()) + lines).join(" | "));
    QCOMPARE(card.Face.size(), size);
    // Ink starts at the print origin: nothing above or left of it, the first
    // line just right of and below it.
    const auto inkIn = [&card](const QRect& area) {
        // The bottom and right edges of a QRect belong to it, hence the "<=" in both loops.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(card.Face.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    // Covers rows 0 to 57, a little short of the origin at 60; the next check does the same for
    // columns 0 to 37 with the origin at 40.
    QVERIFY(!inkIn(QRect(0, 0, size.width(), 58)));
    QVERIFY(!inkIn(QRect(0, 0, 38, size.height())));
    QVERIFY(inkIn(QRect(40, 60, 300, 40)));
    // The face a person looks at, beside the card file; the card file keeps
    // the text.
    const QImage picture(rig.printer.FacePictureFile());
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.pixelColor(5, 5), QColor(Qt::white));
    QFile text(cardFile);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(TSimVisualCard::FromImageText(QString::fromUtf8(text.readAll())).Surface, card.Surface);
    // Pictures are kept only when this variable names a folder. The row's name is part of the file
    // name, so the cases do not overwrite each other.
    const QString shots = qEnvironmentVariable("KORVANE_SCREENSHOTS");
    if (!shots.isEmpty())
        picture.save(QDir(shots).filePath(QStringLiteral("visual_card_%1.png").arg(QTest::currentDataTag())));
    // Erasing the card takes the face off.
    QVERIFY(rig.module.EraseCard());
    QVERIFY(rig.printer.Card()->Face.isNull());
    // The picture file goes together with the face.
    QVERIFY(!QFile::exists(rig.printer.FacePictureFile()));
}

void tst_DM_VisualCard::printSaleBillRefusals()
{
    Rig rig(QStringLiteral("Device=2\n"));
    rig.module.FacePrinter = std::make_shared<TSimVisualCardFacePrinter>(rig.printer);
    rig.module.Initialize();
    const int bill = addPaidSaleBill();
    // No such bill; no card in the printer: nothing printed, the card stays.
    QVERIFY(!rig.module.PrintSaleBill(bill + 1));
    rig.printer.RemoveCard();
    // A missing card gives false, not an error.
    QVERIFY(!rig.module.PrintSaleBill(bill));
    QCOMPARE(rig.printer.FacePrints(), 0);
    QCOMPARE(rig.printer.CardOuts(), 0);
    rig.module.SetDeviceKind(0);
    // With kind 0 the call raises the error, although the printer is still empty and the same call
    // returned false before: the device check comes first.
    QCOMPARE(ErrorOf([&] { rig.module.PrintSaleBill(bill); }), QStringLiteral("设备不能使用"));
}

KORVANE_TEST_MAIN(tst_DM_VisualCard)

} // namespace tst_DM_VisualCard_unit
#include "tst_DM_VisualCard.moc"
