/*
 * Checks a serial card machine in both directions: the frames it sends and what it makes of the
 * replies. Framing and decoding are tested on plain byte arrays. Most other tests use
 * ContactTestRig, whose simulated machine records the commands and whose slot holds the card; one
 * test answers from its own thread to see the raw bytes. Polling uses the same line as the
 * commands under test, so tests that replace a reply or look at exact traffic pause polling or
 * filter its commands out.
 */
#include "ContactTestRig.h"
#include "ErrorOf.h"
#include "core/Errors.h"
#include "core/testsupport/TestRegistry.h"
#include "devices/CardPwdInputDialog.h"
#include "devices/ui/fm_CardPwdInputCancel.h"
#include "platform/HY14sProtocol.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace tst_dm_ICCardMachine_HY14s_unit {

namespace {

// Adds only the start and end bytes. The caller supplies the finished body, including any count
// and check, so that broken bodies can be framed too.
QByteArray frame(const QByteArray& body)
{
    return HY14sProtocol::Stx + body + HY14sProtocol::Etx;
}

} // namespace

// The serial HY14s machine against the simulated machine on a
// pseudo-terminal pair.
class tst_dm_ICCardMachine_HY14s : public QObject
{
    Q_OBJECT
private slots:
    void frames_data();
    void frames();
    void decodeReply_data();
    void decodeReply();
    void commandsGoOutAsFrames();
    void openResetsAndSetsCardType();
    void openFailures_data();
    void openFailures();
    void noReplyWithinFiveSeconds();
    void brokenReplies_data();
    void brokenReplies();
    void cardIdentity_data();
    void cardIdentity();
    void readWriteAndKeys();
    void keypadPin_data();
    void keypadPin();
    void cancelledPin();
};

// A frame carries the payload as hex text followed by a check, the XOR of the payload bytes. For
// the read command 72, 00, 20 and 2A give 78; for prompt 12 the bytes 58, 31 and 0C give 65. A
// single byte is its own check, so "S" goes out as 5353.
void tst_dm_ICCardMachine_HY14s::frames_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("reset") << QByteArray("S") << QByteArray::fromHex("023533353303");
    // The length is given because the payload contains a zero byte, at which the constructor would
    // otherwise stop. The expected text is split after \x02 because a hex escape would swallow the
    // digits that follow it.
    QTest::newRow("read 42 bytes at 32") << QByteArray("r\x00\x20\x2A", 4)
                                         << QByteArray("\x02"
                                                       "7200202A78\x03");
    QTest::newRow("prompt 12") << QByteArray("X1\x0C")
                               << QByteArray("\x02"
                                             "58310C65\x03");
}

void tst_dm_ICCardMachine_HY14s::frames()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, sent);
    QCOMPARE(Tdm_ICCardMachine_HY14s::BuildFrame(payload), sent);
}

// A data reply is "1", a two-digit hex count, the data as hex pairs and a check that covers the
// count too.
void tst_dm_ICCardMachine_HY14s::decodeReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("data"); // empty: "Data Invalid"
    const QByteArray all(256, char(0x5A));
    // Two hex digits reach 255 at most, so a count of 00 stands for 256 bytes and not for an empty
    // reply.
    QTest::newRow("count 00 carries 256 bytes") << HY14sProtocol::DataReplyBody(all) << all;
    // Count 02 with two zero bytes carries check 01, which would fit count 01. It must be refused
    // although the data bytes are well formed.
    QTest::newRow("check of another count") << QByteArray("102000001") << QByteArray();
    // One zero byte is a valid result and differs from the empty array that marks a refusal.
    QTest::newRow("status: card in") << QByteArray("1010001") << QByteArray(1, '\0');
    QTest::newRow("wrong check") << QByteArray("10100FF") << QByteArray();
    QTest::newRow("pair not hex") << QByteArray("101G001") << QByteArray();
    // The count announces three bytes and only one pair follows.
    QTest::newRow("bytes missing") << QByteArray("10300") << QByteArray();
}

void tst_dm_ICCardMachine_HY14s::decodeReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, data);
    // The return is needed: the call below would raise again, this time outside errorOf.
    if (data.isEmpty()) {
        QCOMPARE(errorOf([&] { Tdm_ICCardMachine_HY14s::DecodeReply(reply); }),
                 QStringLiteral("Data Invalid"));
        return;
    }
    QCOMPARE(Tdm_ICCardMachine_HY14s::DecodeReply(reply), data);
}

void tst_dm_ICCardMachine_HY14s::commandsGoOutAsFrames()
{
    // A plain port on the machine's end sees the bytes as they go out and
    // answers every frame with "0".
    TestHome home(TestHome::WithoutDatabase);
    // The link name COM3 belongs to the port number 3 given to Open below.
    TPtyPair line(home.filePath("COM3"), home.filePath("machine-end"));
    QVERIFY(line.Start());
    QList<QByteArray> frames;
    // The answering thread appends to frames and the test thread reads it, so both hold this
    // mutex. The two flags are atomic for the same reason.
    QMutex mutex;
    std::atomic<bool> listening{false};
    std::atomic<bool> stop{false};
    // Open waits for replies in the test thread, so they have to come from another one. The serial
    // port is created inside the thread that uses it.
    std::unique_ptr<QThread> answerer(QThread::create([&] {
        QSerialPort end;
        end.setPortName(line.MachineEnd());
        if (!end.open(QIODevice::ReadWrite))
            return;
        // Set after the port is open, so the machine does not send its first frame to an end that
        // nobody reads.
        listening = true;
        QByteArray seen;
        while (!stop) {
            if (end.waitForReadyRead(50))
                seen += end.readAll();
            // One read can bring part of a frame or several frames. Each is cut off at its end
            // byte and the rest stays in seen for the next round. Hex text cannot contain the byte
            // 03, so the cut cannot fall inside a payload.
            for (qsizetype i = seen.indexOf('\x03'); i >= 0; i = seen.indexOf('\x03')) {
                {
                    QMutexLocker lock(&mutex);
                    frames << seen.left(i + 1);
                }
                seen.remove(0, i + 1);
                end.write(frame("0"));
                end.waitForBytesWritten(1000);
            }
        }
    }));
    answerer->start();
    QTRY_VERIFY(listening);
    {
        // The inner block destroys the machine while the answering thread still runs, so whatever
        // it sends until then gets a reply.
        Tdm_ICCardMachine_HY14s machine;
        machine.Open(ContactTestRig::Key(), 3, 19200, 8, 1, 4);
        machine.PausePolling();
        machine.ShowPrompt(9);
        // ShowPrompt does not wait for a reply, so the frame needs a moment to reach the other end
        // before the thread is stopped.
        QTest::qWait(100);
    }
    stop = true;
    answerer->wait();
    QMutexLocker lock(&mutex);
    QVERIFY(frames.size() >= 3);
    QCOMPARE(frames.at(0), QByteArray::fromHex("023533353303")); // reset
    QCOMPARE(frames.at(1), QByteArray("\x02"
                                      "500353\x03")); // card type 4 is code 3
    // Searched for rather than expected at a fixed place, because polls may have gone out between
    // opening and pausing.
    QVERIFY(frames.contains(QByteArray("\x02"
                                       "58310960\x03"))); // prompt 9, not awaited
}

void tst_dm_ICCardMachine_HY14s::openResetsAndSetsCardType()
{
    ContactTestRig rig(1, false);
    // Without the pseudo-terminal pair there is no machine to talk to, so the test ends here.
    QVERIFY(rig.lineUp);
    rig.Open(2);
    QVERIFY(rig.hy14s->IsOpened());
    const QList<QByteArray> commands = rig.sim->Commands();
    QVERIFY(commands.size() >= 2);
    QCOMPARE(commands.at(0), QByteArray("S"));
    // The simulated machine records payloads without framing or check. The card type goes out as
    // one less than its number.
    QCOMPARE(commands.at(1), QByteArray("P\x01", 2)); // card type 2 is code 1
    QCOMPARE(rig.sim->CardTypeCode(), 1);
    // It polls for the card.
    QVERIFY(rig.WaitForPolls());
    QVERIFY(!rig.hy14s->IsPresent());
}

void tst_dm_ICCardMachine_HY14s::openFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("reset refused") << "reset"
                                   << "IC 卡机复位失败";
    QTest::newRow("no such port") << "port"
                                  << "IC 卡机复位失败：串口 COM9";
}

void tst_dm_ICCardMachine_HY14s::openFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    ContactTestRig rig(1, false);
    QVERIFY(rig.lineUp);
    if (fault == "reset") {
        rig.sim->SetResetFails(true);
        QCOMPARE(errorOf([&] { rig.Open(); }), message);
    } else {
        // Port 9 has no link in the program folder and /dev/ttyS8 does not
        // open here.
        const QString error = errorOf([&] { rig.hy14s->Open(ContactTestRig::Key(), 9, 19200, 8, 1, 2); });
        // Only the start is compared, because the message goes on with details of the device. Port
        // 9 becomes ttyS8 since the system counts from 0.
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QVERIFY(error.contains("/dev/ttyS8"));
    }
    QVERIFY(!rig.hy14s->IsOpened());
    // Nothing polls after a failed open.
    rig.sim->ClearCommands();
    // Had a polling thread been left running, its commands would show up during this wait.
    QTest::qWait(300);
    QVERIFY(rig.sim->Commands().isEmpty());
}

void tst_dm_ICCardMachine_HY14s::noReplyWithinFiveSeconds()
{
    ContactTestRig rig(1);
    QVERIFY(rig.hy14s->IsOpened());
    rig.hy14s->PausePolling();
    rig.sim->SetMute(true);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(errorOf([&] { rig.hy14s->SendFrame("R\x04", true); }), QStringLiteral("Receive Result Failed"));
    // The bound is a little below five seconds to allow for timer inaccuracy.
    QVERIFY(clock.elapsed() >= 4900);
    // A machine that answers again is heard again.
    rig.sim->SetMute(false);
    QCOMPARE(rig.hy14s->SendFrame("R\x04", true), QByteArray("0"));
}

void tst_dm_ICCardMachine_HY14s::brokenReplies_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("command"); // what is asked
    QTest::addColumn<QString>("outcome"); // the reply given, or the failure
    // The second STX does not start a new frame: the trailing "0" is not taken as a reply and the
    // caller gets nothing.
    QTest::newRow("STX before ETX: nothing") << QByteArray("\x02"
                                                           "1010\x02"
                                                           "0\x03")
                                             << "frame"
                                             << "";
    // Count 02 with bytes 0A and 0B needs check 03, but 00 is sent.
    QTest::newRow("garbled data") << frame("1020A0B00") << "read"
                                  << "Data Invalid";
    QTest::newRow("not hex") << frame("102ZZ0B0B") << "read"
                             << "Data Invalid";
    // The frame is sound, but a status comes where data is due, so the read reports its own
    // failure and not "Data Invalid".
    QTest::newRow("status not data") << frame("0") << "read"
                                     << "从卡中读取数据失败";
    QTest::newRow("unknown status") << frame("7") << "keypad"
                                    << "卡机键盘控制失败";
    QTest::newRow("longer than the buffer")
        << QByteArray(1, '\x02') + QByteArray(3000, '1') + '\x03' << "frame"
        << "";
}

void tst_dm_ICCardMachine_HY14s::brokenReplies()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, command);
    QFETCH(QString, outcome);
    ContactTestRig rig(1);
    rig.slot.InsertCard(TSimSle4442Card::Blank());
    QTRY_VERIFY_WITH_TIMEOUT(rig.hy14s->IsValid(), 5000);
    // Paused before the raw bytes are queued, since otherwise a poll could receive them in place
    // of the command under test.
    rig.hy14s->PausePolling();
    rig.sim->SendRawInsteadOfNextAnswer(raw);
    if (command == "frame") {
        QCOMPARE(QString::fromLatin1(rig.hy14s->SendFrame("R\x04", true)), outcome);
    } else if (command == "read") {
        QCOMPARE(errorOf([&] { rig.hy14s->ReadData(32, 2); }), outcome);
    } else {
        QCOMPARE(errorOf([&] { rig.hy14s->KeypadCommand(3); }), outcome);
    }
    // The line is in step again afterwards.
    QCOMPARE(rig.hy14s->SendFrame("R\x04", true), QByteArray("0"));
}

// A card is valid when it gives the expected answer to reset and the configured card type is 2.
// Each of the last two rows breaks one of these conditions.
void tst_dm_ICCardMachine_HY14s::cardIdentity_data()
{
    QTest::addColumn<bool>("sle4442");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<bool>("valid");
    QTest::newRow("A2 13 10 91 with card type 2") << true << 2 << true;
    QTest::newRow("another answer to reset") << false << 2 << false;
    QTest::newRow("card type 3") << true << 3 << false;
}

void tst_dm_ICCardMachine_HY14s::cardIdentity()
{
    QFETCH(bool, sle4442);
    QFETCH(int, cardType);
    QFETCH(bool, valid);
    ContactTestRig rig(1, true, cardType);
    int events = 0;
    rig.hy14s->CardMachineEvent = [&](QObject* sender) {
        if (sender == rig.hy14s.get())
            ++events;
    };
    rig.slot.InsertCard(sle4442 ? TSimSle4442Card::Blank() : TSimSle4442Card::Foreign());
    QTRY_COMPARE_WITH_TIMEOUT(events, 1, 5000);
    QVERIFY(rig.hy14s->IsPresent());
    QCOMPARE(rig.hy14s->IsValid(), valid);
    // An invalid card is still present, yet reading it is refused with the text for a missing or
    // wrongly inserted card.
    if (!valid)
        QCOMPARE(errorOf([&] { rig.hy14s->ReadData(32, 4); }), QStringLiteral("未插卡或卡插错方向"));
    rig.slot.RemoveCard();
    QTRY_COMPARE_WITH_TIMEOUT(events, 2, 5000);
    QVERIFY(!rig.hy14s->IsPresent());
    QVERIFY(!rig.hy14s->IsValid());
}

void tst_dm_ICCardMachine_HY14s::readWriteAndKeys()
{
    ContactTestRig rig(1);
    rig.slot.InsertCard(ContactTestRig::CardWith(QByteArray(), ContactTestRig::Key()));
    QTRY_VERIFY_WITH_TIMEOUT(rig.hy14s->IsValid(), 5000);
    rig.hy14s->PausePolling();

    QCOMPARE(rig.hy14s->ReadData(0, 4), TSimSle4442Card::Sle4442Atr());
    QCOMPARE(rig.hy14s->ReadData(0, 256).size(), 256);
    rig.hy14s->WriteData(40, "ABC");
    QCOMPARE(rig.CardNow().Memory().mid(40, 3), QByteArray("ABC"));
    // The write ends with the card powered down: the key must be shown again.
    QVERIFY(!rig.CardNow().IsVerified());

    // A wrong old key is refused with its text and costs an attempt.
    QCOMPARE(errorOf([&] { rig.hy14s->ChangeCardPassword("\x01\x02\x03", "\x04\x05\x06"); }),
             QStringLiteral("校验卡密码失败"));
    QCOMPARE(rig.CardNow().ErrorCounter(), 2);
    // Presenting the right old key restores the counter from 2 to 3 before the new key is stored.
    rig.hy14s->ChangeCardPassword(ContactTestRig::Key(), QByteArray::fromHex("112233"));
    QCOMPARE(rig.CardNow().Psc(), QByteArray::fromHex("112233"));
    QCOMPARE(rig.CardNow().ErrorCounter(), 3);
    // Writing with the configured key now fails before anything is written.
    QCOMPARE(errorOf([&] { rig.hy14s->WriteData(40, "XYZ"); }), QStringLiteral("校验卡密码失败"));
    QCOMPARE(rig.CardNow().Memory().mid(40, 3), QByteArray("ABC"));
    // A key of another length is never presented.
    const int presented = rig.CardNow().Presentations();
    // Two bytes cannot be a key, so the change fails with the same text but costs no attempt, as
    // the unchanged presentation count shows.
    QCOMPARE(errorOf([&] { rig.hy14s->ChangeCardPassword("\x11\x22", ContactTestRig::Key()); }),
             QStringLiteral("校验卡密码失败"));
    QCOMPARE(rig.CardNow().Presentations(), presented);
}

void tst_dm_ICCardMachine_HY14s::keypadPin_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("pin");
    // Backspace removes the 2, so 1 and 3 remain.
    QTest::newRow("1 2 backspace 3") << QByteArray("12\b3") << "13";
    QTest::newRow("backspace first removes nothing") << QByteArray("\b45") << "45";
    // TypeOnKeypad ends the entry with Enter, so no keys means Enter alone. That is a valid empty
    // PIN, not a cancel.
    QTest::newRow("Enter alone") << QByteArray() << "";
    QTest::newRow("other keys dropped") << QByteArray("7*8#") << "78";
}

void tst_dm_ICCardMachine_HY14s::keypadPin()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, pin);
    Tfm_CardPwdInputCancel::RegisterAsPinDialog();
    ContactTestRig rig(1);
    // Drops the commands sent while opening, so that the list compared below starts with the PIN
    // entry.
    rig.sim->ClearCommands();
    // The holder types once the machine asks.
    QTimer::singleShot(0, [&] {
        // ReadKeypadPin blocks this thread but keeps its events running, which lets the timer fire
        // inside the call. Typing waits until the machine has a PIN read open to receive the keys.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim->PinReadPending(), 5000);
        rig.sim->TypeOnKeypad(keys);
    });
    QString typed = "unchanged";
    QVERIFY(rig.hy14s->ReadKeypadPin(2, typed));
    QCOMPARE(typed, pin);
    QVERIFY(rig.hy14s->IsPollingEnabled());
    // Keypad 3, prompt 2, signal 2 (the kind), the PIN read, then the bare
    // prompt and prompt 0.
    QList<QByteArray> commands = rig.sim->Commands();
    // "O" is the poll command. Polls can fall before or after the PIN entry, so they are taken out
    // before the order is compared.
    commands.removeAll(QByteArray("O"));
    const QList<QByteArray> expected = {QByteArray("Y\x03"), QByteArray("X1\x02"), QByteArray("Z\x02"),
                                        QByteArray("Y\x05"), QByteArray("X"),      QByteArray("X1\x00", 3)};
    QCOMPARE(commands, expected);
}

void tst_dm_ICCardMachine_HY14s::cancelledPin()
{
    Tfm_CardPwdInputCancel::RegisterAsPinDialog();
    ContactTestRig rig(1);
    QTimer::singleShot(0, [&] {
        // The dialog appears only once ReadKeypadPin is running, so the click waits for it. The
        // cast below relies on the dialog class registered at the top.
        QTRY_VERIFY_WITH_TIMEOUT(ICardPwdInputDialog::Current(), 5000);
        QTest::mouseClick(static_cast<Tfm_CardPwdInputCancel*>(ICardPwdInputDialog::Current())->Btn_Cancel,
                          Qt::LeftButton);
    });
    QString typed = "unchanged";
    QVERIFY(!rig.hy14s->ReadKeypadPin(1, typed));
    // A cancel leaves the caller's string alone, unlike Enter without digits, which empties it.
    QCOMPARE(typed, QStringLiteral("unchanged"));
    // Keys typed later complete nothing and are not taken as a reply.
    rig.sim->TypeOnKeypad("99");
    // Gives stray bytes time to arrive, so that the next command would trip over them if they were
    // kept as a reply.
    QTest::qWait(200);
    QCOMPARE(rig.hy14s->SendFrame("R\x04", true), QByteArray("0"));
    // A prompt kind other than 1-3 answers false at once.
    QVERIFY(!rig.hy14s->ReadKeypadPin(4, typed));
}

KORVANE_TEST_MAIN(tst_dm_ICCardMachine_HY14s)

} // namespace tst_dm_ICCardMachine_HY14s_unit
#include "tst_dm_ICCardMachine_HY14s.moc"
