// The bank POS terminal: the request and response records, every operation
// against a simulated terminal, the records of approved operations and the
// history.
#include "PosTestRig.h"
#include "core/testsupport/ErrorOf.h"
#include "core/testsupport/TestSql.h"

#include "core/testsupport/TestRegistry.h"
#include <QElapsedTimer>
#include <QTest>

namespace tst_dm_BankPosMachine_unit {

namespace {

// Padding for expected records. The length is given explicitly, because a text literal would end
// at its first zero byte.
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

} // namespace

// The amount, request and response cases call static functions and need no terminal. The others
// use a PosTestRig, where the simulated answer has to be set before the operation that receives
// it. Sale, void, balance and settlement raise an error until SignIn has been called, so most
// cases sign in first and then clear the log of the sign-in's own entries.
class tst_dm_BankPosMachine : public QObject
{
    Q_OBJECT
private slots:
    void amountInFen_data();
    void amountInFen();
    void request_data();
    void request();
    void responseField();

    void approvedSaleIsRecorded();
    void transactionTimeNeedsAValidDate_data();
    void transactionTimeNeedsAValidDate();
    void notApproved_data();
    void notApproved();
    void signInAndEnabled();
    void staleAnswerIsNeverReadAgain();
    void immediateAnswerEndsTheWait();
    void failedRecordStoreKeepsTheSale();
    void voidSettlementBalanceAndHistory();
    void answersStayOnScreen();
    void answerTimeoutSetting_data();
    void answerTimeoutSetting();
    void unansweredTerminalEndsTheWait_data();
    void unansweredTerminalEndsTheWait();
};

void tst_dm_BankPosMachine::amountInFen_data()
{
    QTest::addColumn<QString>("yuan");
    QTest::addColumn<qint64>("fen");
    QTest::newRow("35.5") << "35.5" << qint64(3550);
    // 0.125 yuan is 12.5 fen and goes to the even 12, while 0.135 is 13.5 fen and goes to the even
    // 14. Anything past the half, such as 12.51 fen, rounds up as usual.
    QTest::newRow("half goes to even, down") << "0.125" << qint64(12);
    QTest::newRow("half goes to even, up") << "0.135" << qint64(14);
    QTest::newRow("above half") << "0.1251" << qint64(13);
    QTest::newRow("below half") << "0.1249" << qint64(12);
    QTest::newRow("zero") << "0" << qint64(0);
    // The request has twelve digits for the amount. 9999999999.99 yuan fills them exactly, and one
    // fen more needs thirteen, which is reported as -1, as is a negative amount.
    QTest::newRow("twelve digits") << "9999999999.99" << qint64(999999999999);
    QTest::newRow("thirteen digits") << "10000000000" << qint64(-1);
    QTest::newRow("negative") << "-1" << qint64(-1);
}

void tst_dm_BankPosMachine::amountInFen()
{
    QFETCH(QString, yuan);
    QFETCH(qint64, fen);
    Money m;
    // Parsed from text and not from a double, because 0.135 has no exact binary value and the
    // rounding of halves could then go either way.
    QVERIFY(Money::parse(yuan, &m));
    QCOMPARE(Tdm_BankPosMachine::AmountInFen(m), fen);
}

// Layout of the head: bytes 0-1 hold the operation code, 2-16 the bill code padded with zero
// bytes, 17-28 the amount in fen with leading zeros, and byte 29 is zero. For B001 that is 2 + 4 +
// 11 + 12 + 1 = 30 bytes. Types 1, 2, 4 and 5 give the codes 30, 40, 91 and 92.
void tst_dm_BankPosMachine::request_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("billCode");
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QByteArray>("head"); // bytes 0-29
    QTest::newRow("sale B001 35.5") << 1 << "B001" << qint64(3550)
                                    << QByteArray("30B001") + zeros(11) + "000000003550" + zeros(1);
    // Blanks around the bill code are removed before it is placed, so B002 starts at byte 2.
    QTest::newRow("void trims the code")
        << 2 << "  B002 " << qint64(12) << QByteArray("40B002") + zeros(11) + "000000000012" + zeros(1);
    QTest::newRow("sign-in") << 4 << "" << qint64(0)
                             << QByteArray("91") + zeros(15) + "000000000000" + zeros(1);
    // The 20 letters are cut after O, the fifteenth, and the amount follows with no zero byte
    // between them.
    QTest::newRow("a long code keeps 15 bytes") << 1 << "ABCDEFGHIJKLMNOPQRST" << qint64(100)
                                                << QByteArray("30ABCDEFGHIJKLMNO000000000100") + zeros(1);
    // The 14 letters leave one byte, but 单 needs two. It is dropped whole and the free byte stays
    // zero, since half a character would be unreadable.
    QTest::newRow("a double-byte character is not cut")
        << 5 << "ABCDEFGHIJKLMN单" << qint64(0)
        << QByteArray("92ABCDEFGHIJKLMN") + zeros(1) + "000000000000" + zeros(1);
}

void tst_dm_BankPosMachine::request()
{
    QFETCH(int, type);
    QFETCH(QString, billCode);
    QFETCH(qint64, fen);
    QFETCH(QByteArray, head);
    QByteArray buffer(IPosTerminalLibrary::RequestSize, '\0');
    Tdm_BankPosMachine::WriteRequest(buffer.data(), type, billCode, fen);
    QCOMPARE(buffer.left(30), head);
    // The record is 85 bytes long: the 30 checked above and 55 that have to stay zero.
    QCOMPARE(buffer.mid(30), zeros(55));
}

// The two positions given to ReadResponseField are both inclusive: 61 to 72 is a field of 12 bytes
// and 73 to 78 one of 6.
void tst_dm_BankPosMachine::responseField()
{
    QByteArray r(IPosTerminalLibrary::ResponseSize, '\0');
    // The text is given as double-byte codes, so the test does not depend on the encoding of this
    // source. The blanks, tab and line end around it have to be stripped, and the zero bytes that
    // fill the rest of the field must not show up in the result.
    const QByteArray message =
        QByteArray(" \t") + QByteArray::fromHex("BDBBD2D7B3C9B9A6") + " \r\n"; // 交易成功
    r.replace(6, message.size(), message);
    r.replace(61, 12, "000000003550");
    r.replace(73, 7, "123456X"); // runs into the next field: cut at the field's end
    QCOMPARE(Tdm_BankPosMachine::ReadResponseField(r.constData(), 6, 45), QStringLiteral("交易成功"));
    QCOMPARE(Tdm_BankPosMachine::ReadResponseField(r.constData(), 61, 72), QStringLiteral("000000003550"));
    QCOMPARE(Tdm_BankPosMachine::ReadResponseField(r.constData(), 73, 78), QStringLiteral("123456"));
    // A field of zero bytes only reads as an empty string.
    QCOMPARE(Tdm_BankPosMachine::ReadResponseField(r.constData(), 142, 160), QString());
}

void tst_dm_BankPosMachine::approvedSaleIsRecorded()
{
    PosTestRig rig;
    rig.terminal->SetAnswer(PosTestRig::Approve());
    rig.pos->SignIn();
    rig.log.clear();

    // The raw value counts ten-thousandths of a yuan: 355000 is 35.5 yuan, which the request below
    // carries as 3550 fen.
    const int id = rig.pos->Consume(QStringLiteral("B001"), Money::fromRaw(355000));
    QVERIFY(id > 0);
    QVERIFY(rig.pos->Approved());
    // The wait dialog is opened, shows the result and is closed, in that order. An approval is
    // logged as info1, a failure as info2.
    QCOMPARE(rig.log, QStringList({"show:POS消费 请根据设备提示进行操作...", "info1:交易成功", "close"}));
    QCOMPARE(rig.pos->LastRefusal(), QString());

    const QByteArray request = rig.terminal->LastRequest();
    QCOMPARE(request.size(), IPosTerminalLibrary::RequestSize);
    QCOMPARE(request.left(2), QByteArray("30"));
    // The explicit length of 5 takes in the zero byte after B001. The other ten bytes of the bill
    // code, 7 to 16, are checked below.
    QCOMPARE(request.mid(2, 5), QByteArray("B001\0", 5));
    QCOMPARE(request.mid(17, 12), QByteArray("000000003550"));
    QCOMPARE(request.mid(29), zeros(56));
    QCOMPARE(request.mid(7, 10), zeros(10));

    // The row has two times from different sources: dtmTxnTime is the date and time in the
    // terminal's answer, dtmTime is the rig's own clock. Its first column has to be the id that
    // Consume returned.
    QCOMPARE(
        TestSql::rows(
            "select intID, intTransType, vhrBillCode, decMoney, vhrCardNo, vhrCardType, vhrBatchNo, "
            "vhrIssCode, vhrSysRefNo, dtmTxnTime, dtmTime, vhrCardExpDate from Dev_PosMachineOperateRecord"),
        QStringList({QString::number(id) +
                     "|1|B001|35.5|622202*********0123|01|000001|0102|000000123456|2024-03-05 14:30:15|"
                     "2024-03-05 15:00:00|-"}));
    QCOMPARE(rig.messenger.count(), 0);
}

// Date and time have to form a valid moment together. One bad part, such as month 13, hour 25 or a
// letter O in place of a zero, leaves the whole transaction time out.
void tst_dm_BankPosMachine::transactionTimeNeedsAValidDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("stored");
    QTest::newRow("valid") << "20231231"
                           << "235959"
                           << "2023-12-31 23:59:59";
    QTest::newRow("no date") << ""
                             << "101010"
                             << "-";
    QTest::newRow("month 13") << "20241301"
                              << "101010"
                              << "-";
    QTest::newRow("hour 25") << "20240101"
                             << "251010"
                             << "-";
    QTest::newRow("letters") << "2024O101"
                             << "101010"
                             << "-";
}

void tst_dm_BankPosMachine::transactionTimeNeedsAValidDate()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, stored);
    PosTestRig rig;
    // An ordinary approval in which only the date and time are changed.
    TSimPosAnswer a = PosTestRig::Approve();
    a.txnDate = date;
    a.txnTime = time;
    rig.terminal->SetAnswer(a);
    rig.pos->SignIn();
    // A bad time does not harm the sale: it is still approved and recorded with an id.
    QVERIFY(rig.pos->Consume("B9", Money::fromInt(1)) > 0);
    QCOMPARE(TestSql::rows("select dtmTxnTime from Dev_PosMachineOperateRecord"), QStringList{stored});
}

// A refusal shows the terminal's own text. An answer that does not echo the code of the request,
// or no answer at all, shows the wrong-order text instead. The echo 40 is wrong for a sale (30)
// and a settlement (92), but would match a void, whose own code is 40.
void tst_dm_BankPosMachine::notApproved_data()
{
    QTest::addColumn<int>("operation"); // 1 sale, 2 void, 3 balance, 5 settlement
    QTest::addColumn<int>("answer");    // 0 refuse "51", 1 echo "40", 2 write nothing
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("error");
    const QString refused = QStringLiteral("info2:操作失败：余额不足");
    const QString order = QStringLiteral("info2:交易次序出错，操作失败");
    QTest::newRow("sale refused") << 1 << 0 << refused << "Pos机消费失败";
    QTest::newRow("sale, echo 40") << 1 << 1 << order << "Pos机消费失败";
    QTest::newRow("sale, no answer") << 1 << 2 << order << "Pos机消费失败";
    QTest::newRow("void refused") << 2 << 0 << refused << "Pos机撤销消费失败";
    QTest::newRow("void, no answer") << 2 << 2 << order << "Pos机撤销消费失败";
    QTest::newRow("balance refused") << 3 << 0 << refused << "Pos机提取卡余额失败";
    QTest::newRow("settlement, echo 40") << 5 << 1 << order << "Pos机结算失败";
}

void tst_dm_BankPosMachine::notApproved()
{
    QFETCH(int, operation);
    QFETCH(int, answer);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    PosTestRig rig;
    // The sign-in gets an approval. The answer under test is set only afterwards, so it reaches
    // just the one operation.
    rig.terminal->SetAnswer(PosTestRig::Approve());
    rig.pos->SignIn();
    rig.log.clear();

    TSimPosAnswer a = PosTestRig::Refuse(QStringLiteral("51"), QStringLiteral("余额不足"));
    if (answer == 1) {
        // Everything in this answer says approved except the echoed code, so the echo check alone
        // has to reject it.
        a = PosTestRig::Approve();
        a.echoCode = QStringLiteral("40");
    } else if (answer == 2) {
        a.kind = TSimPosAnswer::WriteNothing;
    }
    rig.terminal->SetAnswer(a);
    // ErrorOf returns the text of the error raised, or an empty string when there was none, so the
    // operation can fail without ending the test.
    const QString raised = ErrorOf([&] {
        switch (operation) {
        case 1:
            rig.pos->Consume("B001", Money::fromInt(10));
            break;
        case 2:
            rig.pos->CancelConsume("B001", Money::fromInt(10));
            break;
        case 3:
            rig.pos->QueryBalance();
            break;
        default:
            rig.pos->Settle();
            break;
        }
    });
    QCOMPARE(raised, error);
    QVERIFY(!rig.pos->Approved());
    // The reason the cashier saw stays for the caller's message.
    QCOMPARE(rig.pos->LastRefusal(),
             answer == 0 ? QStringLiteral("余额不足") : QStringLiteral("交易次序出错，操作失败"));
    QCOMPARE(rig.pos->RecordId(), 0);
    // Show, result and close: the dialog is closed after a failure too, before the error reaches
    // the caller.
    QCOMPARE(rig.log.size(), 3);
    QCOMPARE(rig.log.at(1), shown);
    QCOMPARE(rig.log.at(2), QStringLiteral("close"));
    QCOMPARE(TestSql::rows("select count(*) from Dev_PosMachineOperateRecord"), QStringList{"0"});
}

void tst_dm_BankPosMachine::signInAndEnabled()
{
    PosTestRig rig;
    // Before any sign-in the shop does not use the terminal.
    QVERIFY(!rig.pos->IsEnabled());
    QCOMPARE(ErrorOf([&] { rig.pos->Consume("B001", Money::fromInt(1)); }),
             QStringLiteral("Pos设备尚未签到"));
    QCOMPARE(ErrorOf([&] { rig.pos->CancelConsume("B001", Money::fromInt(1)); }),
             QStringLiteral("Pos设备尚未签到"));
    QCOMPARE(ErrorOf([&] { rig.pos->QueryBalance(); }), QStringLiteral("Pos设备尚未签到"));
    QCOMPARE(ErrorOf([&] { rig.pos->Settle(); }), QStringLiteral("Pos设备尚未签到"));
    // All four operations were turned away before anything was sent to the terminal.
    QCOMPARE(rig.terminal->Calls(), 0);

    // A sign-in the terminal refuses raises nothing and still signs in.
    rig.terminal->SetAnswer(PosTestRig::Refuse("A0", "签到失败"));
    QCOMPARE(ErrorOf([&] { rig.pos->SignIn(); }), QString());
    QCOMPARE(rig.log, QStringList({"show:POS设备正在签到...", "info2:操作失败：签到失败", "close"}));
    QCOMPARE(rig.terminal->LastRequest().left(2), QByteArray("91"));
    QVERIFY(rig.pos->InUse());
    QVERIFY(rig.pos->IsEnabled());
    // A sign-in leaves no record.
    QCOMPARE(TestSql::rows("select count(*) from Dev_PosMachineOperateRecord"), QStringList{"0"});
}

void tst_dm_BankPosMachine::staleAnswerIsNeverReadAgain()
{
    PosTestRig rig;
    rig.terminal->SetAnswer(PosTestRig::Approve());
    rig.pos->SignIn();
    // The code has 11 characters, so anything left from it would show up behind the two characters
    // of B1 in the next request.
    QVERIFY(rig.pos->Consume("B0012345678", Money::fromInt(20)) > 0);

    // The terminal now leaves the response untouched: the earlier approval
    // must not be read as this sale's answer.
    TSimPosAnswer silent;
    silent.kind = TSimPosAnswer::WriteNothing;
    rig.terminal->SetAnswer(silent);
    // The unanswered sale counts as failed, and the count below stays at the one record from
    // before.
    QCOMPARE(ErrorOf([&] { rig.pos->Consume("B1", Money::fromInt(30)); }), QStringLiteral("Pos机消费失败"));
    QCOMPARE(TestSql::rows("select count(*) from Dev_PosMachineOperateRecord"), QStringList{"1"});

    // The shorter code left nothing of the longer one in the request.
    const QByteArray request = rig.terminal->LastRequest();
    // Code 30, B1 and 13 zero bytes fill positions 0 to 16.
    QCOMPARE(request.left(17), QByteArray("30B1") + zeros(13));
    QCOMPARE(request.mid(17, 12), QByteArray("000000003000"));
}

void tst_dm_BankPosMachine::immediateAnswerEndsTheWait()
{
    // The terminal answers at once and nothing pauses: the close can reach
    // the wait before its loop runs. Neither wait may hang.
    PosTestRig rig;
    rig.terminal->SetAnswer(PosTestRig::Approve());
    rig.pos->SignIn();
    // Repeated because the order in which the close and the wait meet can differ from run to run.
    // The amounts start at 1, so no sale is for zero.
    for (int i = 0; i < 30; ++i)
        QVERIFY(rig.pos->Consume(QString::number(i), Money::fromInt(i + 1)) > 0);
    rig.pos->CreateWaitView = nullptr; // the plain wait without a window
    for (int i = 0; i < 30; ++i)
        QVERIFY(rig.pos->Consume(QString::number(i), Money::fromInt(i + 1)) > 0);
    // All 30 sales with the wait window and all 30 without it were recorded.
    QCOMPARE(TestSql::rows("select count(*) from Dev_PosMachineOperateRecord"), QStringList{"60"});
}

// Once the terminal has approved, the payment has happened, so a failure to store the record must
// not look like a failed sale. Consume returns 0 without raising, Approved() stays true and the
// cashier gets a message.
void tst_dm_BankPosMachine::failedRecordStoreKeepsTheSale()
{
    PosTestRig rig;
    rig.terminal->SetAnswer(PosTestRig::Approve());
    rig.pos->SignIn();
    // Dropped after the sign-in, so the next insert fails while the terminal still approves.
    TestSql::exec("drop table Dev_PosMachineOperateRecord");
    // Starts at -1, so the 0 below can only come from Consume having returned normally.
    int id = -1;
    QCOMPARE(ErrorOf([&] { id = rig.pos->Consume("B001", Money::fromInt(5)); }), QString());
    QCOMPARE(id, 0);
    QVERIFY(rig.pos->Approved());
    QCOMPARE(rig.messenger.messages.size(), 1);
    // Only the fixed beginning is compared, since the text after it depends on the error.
    QVERIFY(rig.messenger.messages.first().startsWith(QStringLiteral("POS交易已成功，但交易记录保存失败：")));

    // Without a record store the sale is approved with id 0.
    rig.pos->OnSaveRecord = nullptr;
    // An id of 0 therefore does not mean that the sale failed. A sale that fails raises an error
    // instead.
    QCOMPARE(rig.pos->Consume("B002", Money::fromInt(5)), 0);
}

void tst_dm_BankPosMachine::voidSettlementBalanceAndHistory()
{
    PosTestRig rig;
    TSimPosAnswer a = PosTestRig::Approve();
    // 1234567 fen are 12345.67 yuan, or 123456700 in the raw unit checked below.
    a.balanceFen = 1234567;
    rig.terminal->SetAnswer(a);
    rig.pos->SignIn();

    rig.pos->Consume("B001", Money::fromRaw(355000));
    // The clock is moved on by a minute before each further operation, so each record has its own
    // time and the order of the history can be checked.
    rig.now = rig.now.addSecs(60);
    rig.pos->CancelConsume("B001", Money::fromRaw(125000));
    rig.now = rig.now.addSecs(60);
    QCOMPARE(rig.pos->QueryBalance(), Money::fromRaw(123456700));
    // A balance query sends code 80 with an empty bill code and a zero amount.
    QCOMPARE(rig.terminal->LastRequest().left(30), QByteArray("80") + zeros(15) + "000000000000" + zeros(1));
    rig.now = rig.now.addSecs(60);
    rig.pos->Settle();
    QCOMPARE(rig.terminal->LastRequest().left(2), QByteArray("92"));

    // Balance queries leave no record.
    const QList<TPosHistoryRow> history = Tdm_BankPosMachine::ReadHistory(DMSys->Connection());
    QCOMPARE(history.size(), 3);
    QStringList shown;
    for (const TPosHistoryRow& r : history)
        shown << QStringList{r.kindText, r.billCode, r.cardNo, r.received, r.paidOut, r.time}.join('|');
    // The newest record comes first. The sale's amount is in the received column and the void's in
    // the paid-out column. The gap at 15:02 is the balance query, which was not recorded.
    QCOMPARE(shown, QStringList({"账户结算||622202*********0123|||2024-03-05 15:03:00",
                                 "消费撤销|B001|622202*********0123||12.5|2024-03-05 15:01:00",
                                 "银行卡消费|B001|622202*********0123|35.5||2024-03-05 15:00:00"}));
    // A settlement records no amount of its own.
    QCOMPARE(TestSql::rows("select intTransType, decMoney from Dev_PosMachineOperateRecord order by intID"),
             QStringList({"1|35.5", "2|12.5", "5|0"}));
}

void tst_dm_BankPosMachine::answersStayOnScreen()
{
    // An approval stays one second, a refusal three, before the dialog
    // closes.
    PosTestRig rig;
    // The first time is for approvals and the second for refusals, both in milliseconds.
    rig.pos->SetMessageTimes(1000, 3000);
    rig.terminal->SetAnswer(PosTestRig::Approve());
    QElapsedTimer clock;
    clock.start();
    rig.pos->SignIn();
    // Allows 50 ms for timers that fire slightly early. Only the lower limit is checked, so a slow
    // machine does not fail the test.
    QVERIFY(clock.elapsed() >= 950);
    rig.terminal->SetAnswer(PosTestRig::Refuse("51", "余额不足"));
    clock.restart();
    QCOMPARE(ErrorOf([&] { rig.pos->Consume("B1", Money::fromInt(1)); }), QStringLiteral("Pos机消费失败"));
    QVERIFY(clock.elapsed() >= 2950);
}

// The setting is in whole seconds. A missing, unreadable or zero value falls back to 60.
void tst_dm_BankPosMachine::answerTimeoutSetting_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<int>("seconds");
    QTest::newRow("absent") << "" << 60;
    QTest::newRow("set") << "[BankPos]\nAnswerTimeOut=15\n" << 15;
    QTest::newRow("not a number") << "[BankPos]\nAnswerTimeOut=abc\n" << 60;
    QTest::newRow("zero") << "[BankPos]\nAnswerTimeOut=0\n" << 60;
}

void tst_dm_BankPosMachine::answerTimeoutSetting()
{
    QFETCH(QString, config);
    QFETCH(int, seconds);
    PosTestRig rig;
    rig.home->writeConfig(config);
    QCOMPARE(Tdm_BankPosMachine::ConfiguredAnswerTimeout(), seconds);
    // A second object is built because the rig's own one existed before the configuration was
    // written. AnswerTimeout() is in milliseconds, so a setting of 15 gives 15000.
    Tdm_BankPosMachine pos(nullptr, rig.terminal);
    QCOMPARE(pos.AnswerTimeout(), seconds * 1000);
}

// In both rows the answer does not come within the 200 ms the test allows. A terminal that stays
// silent leaves one request and no record. One that approves late is sent a void (40) after the
// sale (30), both are recorded, and the cashier is told.
void tst_dm_BankPosMachine::unansweredTerminalEndsTheWait_data()
{
    QTest::addColumn<QString>("answers"); // the simulator's answer file
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("records"); // transaction type|bill|amount
    QTest::addColumn<QString>("told");
    QTest::newRow("never answers") << "silent=1\ndelay=1\n" << QStringList{"30"} << QStringList() << "";
    QTest::newRow("approves too late: voided")
        << "delay=1\n"
        << QStringList({"30", "40"}) << QStringList({"1|B7|12.5", "2|B7|12.5"})
        << "POS设备超时后才完成了单据B7的银行卡消费12.50元，该笔消费已自动撤销";
}

void tst_dm_BankPosMachine::unansweredTerminalEndsTheWait()
{
    QFETCH(QString, answers);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, records);
    QFETCH(QString, told);
    PosTestRig rig;
    rig.terminal->SetAnswer(PosTestRig::Approve());
    rig.pos->SignIn();
    rig.log.clear();
    const QString file = rig.home->filePath(TSimPosTerminal::AnswerFileName());
    TestHome::writeFile(file, answers.toUtf8());
    // Comes after the sign-in, which still got its immediate approval.
    rig.terminal->SetAnswerFile(file);
    rig.pos->SetAnswerTimeout(200);

    // The cashier is told and the sale is not paid.
    QCOMPARE(ErrorOf([&] { rig.pos->Consume("B7", Money::fromDouble(12.5)); }),
             QStringLiteral("Pos机消费失败"));
    QVERIFY(!rig.pos->Approved());
    // The argument 1 is the transaction type of a sale, the same number the record stores.
    QCOMPARE(rig.log, QStringList({"show:POS消费 请根据设备提示进行操作...",
                                   "info2:" + Tdm_BankPosMachine::TimeoutText(1), "close"}));
    QCOMPARE(rig.pos->LastRefusal(), Tdm_BankPosMachine::TimeoutText(1));
    QCOMPARE(rig.messenger.count(), 0);

    // What the terminal does afterwards is undone and recorded.
    QTRY_COMPARE_WITH_TIMEOUT(rig.terminal->Calls(), 1 + int(requests.size()), 10000);
    // The message has to be waited for separately, as it may come later than the void request.
    // Where none is expected there is nothing to wait for, so a fixed pause gives an unwanted
    // request or record time to appear.
    if (!told.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(rig.messenger.messages, QStringList{told}, 10000);
    else
        QTest::qWait(1500);
    // The first two bytes of each request are its code. The sign-in is skipped.
    QStringList codes;
    for (const QByteArray& r : rig.terminal->Requests().mid(1))
        codes << QString::fromLatin1(r.left(2));
    QCOMPARE(codes, requests);
    // The late sale is stored as well as its void, so the two amounts of 12.5 cancel out in the
    // records.
    QCOMPARE(TestSql::rows("select intTransType, vhrBillCode, decMoney from Dev_PosMachineOperateRecord"
                           " order by intID"),
             records);
    // The late approval must not turn the sale already reported as failed into an approved one.
    QVERIFY(!rig.pos->Approved());
}

KORVANE_TEST_MAIN(tst_dm_BankPosMachine)

} // namespace tst_dm_BankPosMachine_unit
#include "tst_dm_BankPosMachine.moc"
