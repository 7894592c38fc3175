/*
 * Talks to a serial card machine by command frames and replies, across three threads: a serial
 * thread that owns the port, a polling thread that asks for the card, and the main thread that
 * receives events. SendFrame holds m_lock for a whole exchange, hands the frame to the serial
 * thread and, where an answer is awaited, sleeps until OnSerialData or OnSendFailed marks it ready
 * under m_replyMutex. Polling records presence and identity, which reads and writes check before
 * they send. Reading a PIN pauses the polling and takes its reply through a one-shot handler while
 * a dialog is open.
 */
#include "devices/dm_ICCardMachine_HY14s.h"

#include "core/DBHelper.h"
#include "core/Errors.h"
#include "devices/CardPwdInputDialog.h"
#include "platform/HY14sProtocol.h"
#include "platform/SerialPortNames.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSerialPort>
#include <QThread>

Tdm_ICCardMachine_HY14s* dm_ICCardMachine_HY14s = nullptr;

namespace {

const QString kNoCard = QStringLiteral("未插卡或卡插错方向");
const QString kICCardMachineHY14sVerifyFailed = QStringLiteral("校验卡密码失败");
const QString kICCardMachineHY14sWriteFailed = QStringLiteral("将数据写入卡失败");
constexpr int kICCardMachineHY14sKeySize = 3;

// Each value is cut to one byte, so {'P', 1} gives the two bytes 0x50 0x01.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b += char(v);
    return b;
}

// An empty reply, left by a failed send or a garbled answer, matches no status, so callers that
// test for one treat it as a refusal.
bool startsWith(const QByteArray& reply, char status)
{
    return !reply.isEmpty() && reply[0] == status;
}

QByteArray blankKeyICCardMachineHY14s()
{
    return QByteArray(kICCardMachineHY14sKeySize, char(0xFF));
}

} // namespace

// The serial port, living on the serial thread.
class Tdm_ICCardMachine_HY14s::SerialLink : public QObject
{
public:
    explicit SerialLink(Tdm_ICCardMachine_HY14s* machine) : m_machine(machine) {}

    bool Open(const QString& device, int baud, int dataBits, int stopBits, QString* error)
    {
        // Created here and not in the constructor, because Open runs on the serial thread and the
        // port must belong to it; readyRead then arrives there too.
        m_port = new QSerialPort(this);
        if (!OpenSerialPort(*m_port, device, baud, dataBits, stopBits, error)) {
            delete m_port;
            m_port = nullptr;
            return false;
        }
        connect(m_port, &QSerialPort::readyRead, this,
                [this] { m_machine->OnSerialData(m_port->readAll()); });
        return true;
    }

    void Close()
    {
        if (m_port)
            m_port->close();
        delete m_port;
        m_port = nullptr;
    }

    // Sends the send buffer; a frame that cannot go out wakes the sender.
    void Send()
    {
        QByteArray frame;
        {
            QMutexLocker lock(&m_machine->m_replyMutex);
            frame = m_machine->m_sendBuffer;
        }
        // All three must hold: an open port, every byte accepted, and the bytes written within
        // 1000 ms. Otherwise a waiting sender is released at once instead of running into its
        // timeout.
        const bool sent = m_port && m_port->write(frame) == frame.size() && m_port->waitForBytesWritten(1000);
        if (!sent)
            m_machine->OnSendFailed();
        QThread::msleep(10);
    }

private:
    Tdm_ICCardMachine_HY14s* m_machine;
    QSerialPort* m_port = nullptr;
};

Tdm_ICCardMachine_HY14s::Tdm_ICCardMachine_HY14s(QObject* parent) : QObject(parent) {}

Tdm_ICCardMachine_HY14s::~Tdm_ICCardMachine_HY14s()
{
    Close();
}

// ---------------------------------------------------------------- open and close

void Tdm_ICCardMachine_HY14s::Open(const QByteArray& key, int port, int baud, int dataBits, int stopBits,
                                   int cardType)
{
    Close();
    m_key = key;
    m_cardType = cardType;
    m_port = port;
    m_baud = baud;
    m_dataBits = dataBits;
    m_stopBits = stopBits;
    m_device = SerialPortDevice(port, TDBHelper::GetAppPath());
    m_present = false;
    m_valid = false;
    m_pollingEnabled = true;

    // Covers each raise up to dismiss, including a port that does not open and a refused card
    // type, so that a failed Open leaves no serial thread behind.
    auto failed = qScopeGuard([this] { StopSerial(); });
    StartSerial();
    QThread::msleep(300);
    QByteArray reply;
    try {
        reply = SendFrame(QByteArray(1, 'S'), true);
    } catch (const EKorvaneError&) {
        RaiseError(QStringLiteral("IC 卡机复位失败：卡机没有应答"));
    }
    if (!startsWith(reply, HY14sProtocol::Done))
        RaiseError(QStringLiteral("IC 卡机复位失败"));
    SetCardType(cardType);
    failed.dismiss();
    StartPolling();
    m_opened = true;
}

void Tdm_ICCardMachine_HY14s::Close()
{
    // Polling sends frames through the link, so it ends before the link goes.
    StopPolling();
    StopSerial();
    m_opened = false;
}

void Tdm_ICCardMachine_HY14s::StartSerial()
{
    StopSerial();
    m_serialThread = new QThread;
    m_serialThread->setObjectName(QStringLiteral("HY14sSerial"));
    m_link = new SerialLink(this);
    // Moved before it opens the port, so that the blocking call below runs on the serial thread.
    // The locals may be captured by reference because this thread waits for the call to end.
    m_link->moveToThread(m_serialThread);
    m_serialThread->start();
    bool opened = false;
    QString error;
    QMetaObject::invokeMethod(
        m_link, [&] { opened = m_link->Open(m_device, m_baud, m_dataBits, m_stopBits, &error); },
        Qt::BlockingQueuedConnection);
    if (!opened)
        RaiseError(QStringLiteral("IC 卡机复位失败：串口 COM%1（%2）打不开：%3")
                       .arg(m_port)
                       .arg(m_device.isEmpty() ? QStringLiteral("-") : m_device, error));
}

void Tdm_ICCardMachine_HY14s::StopSerial()
{
    if (!m_serialThread)
        return;
    SerialLink* link = m_link;
    // The port is closed and the link deleted on the thread they live on, and the thread is told
    // to quit only after that. Called from the serial thread itself, the blocking call would
    // deadlock.
    QMetaObject::invokeMethod(
        link,
        [link] {
            link->Close();
            delete link;
        },
        Qt::BlockingQueuedConnection);
    m_link = nullptr;
    m_serialThread->quit();
    m_serialThread->wait();
    delete m_serialThread;
    m_serialThread = nullptr;
    QMutexLocker lock(&m_replyMutex);
    m_oneShot = nullptr;
}

// ---------------------------------------------------------------- the serial line

QByteArray Tdm_ICCardMachine_HY14s::BuildFrame(const QByteArray& payload)
{
    return HY14sProtocol::CommandFrame(payload);
}

QByteArray Tdm_ICCardMachine_HY14s::DecodeReply(const QByteArray& reply)
{
    QByteArray data;
    if (!HY14sProtocol::DecodeDataReply(reply, data))
        RaiseError(QStringLiteral("Data Invalid"));
    return data;
}

QByteArray Tdm_ICCardMachine_HY14s::SendFrame(const QByteArray& payload, bool wait,
                                              const ReplyHandler& handler)
{
    const QByteArray frame = BuildFrame(payload);
    const bool awaited = wait && !handler;
    // Kept until the answer is taken, so frames of the polling thread and of other callers cannot
    // mix within one exchange.
    QMutexLocker unit(&m_lock);
    {
        QMutexLocker lock(&m_replyMutex);
        m_sendBuffer = frame;
        // The reply state is cleared before the frame goes out, or a quick answer could be wiped
        // as if it were old.
        if (awaited) {
            m_reply.clear();
            m_replyOverflow = false;
            m_replyComplete = false;
            m_replyReady = false;
            m_answer.clear();
        } else {
            m_oneShot = handler;
        }
    }
    if (m_link)
        QMetaObject::invokeMethod(
            m_link, [link = m_link] { link->Send(); }, Qt::QueuedConnection);
    else
        OnSendFailed();
    QThread::msleep(20);
    if (!awaited)
        return QByteArray();

    QMutexLocker lock(&m_replyMutex);
    // One deadline covers all rounds of the loop, so wake-ups without an answer do not extend the
    // wait. The wait releases m_replyMutex, which OnSerialData needs to store the reply.
    const QDeadlineTimer deadline(ReplyTimeoutMs);
    while (!m_replyReady)
        if (!m_replyEvent.wait(&m_replyMutex, deadline))
            break;
    // Only a timeout raises here. A frame that could not be sent returns an empty answer, which
    // the caller judges.
    if (!m_replyReady)
        RaiseError(QStringLiteral("Receive Result Failed"));
    const QByteArray answer = m_answer;
    m_reply.clear();
    m_answer.clear();
    return answer;
}

void Tdm_ICCardMachine_HY14s::OnSendFailed()
{
    QMutexLocker lock(&m_replyMutex);
    if (!m_replyReady) {
        m_replyReady = true; // with nothing
        m_answer.clear();
    }
    m_replyEvent.wakeAll();
}

void Tdm_ICCardMachine_HY14s::OnSerialData(const QByteArray& batch)
{
    // Handlers are collected here and called after the mutex is released, since OnPinReply takes
    // the same mutex.
    QList<QPair<ReplyHandler, QByteArray>> calls;
    {
        QMutexLocker lock(&m_replyMutex);
        // A reply may be spread over several batches, as m_reply outlives the call: Stx 'a' in one
        // and 'b' Etx in the next give the answer "ab".
        for (char b : batch) {
            if (b == HY14sProtocol::Stx) {
                // A new reply: the sender of an unfinished one gets nothing.
                if (!m_reply.isEmpty() && !m_replyReady) {
                    m_replyReady = true;
                    m_answer.clear();
                    m_replyEvent.wakeAll();
                }
                m_reply.clear();
                m_replyOverflow = false;
            } else if (b == HY14sProtocol::Etx) {
                // A reply longer than the buffer is garbled: nobody gets it.
                m_replyComplete = !m_replyOverflow;
                // The first finished reply wins; a later one does not replace an answer not yet
                // fetched.
                if (!m_replyReady) {
                    m_replyReady = true;
                    m_answer = m_replyComplete ? m_reply : QByteArray();
                }
                m_replyEvent.wakeAll();
                if (m_oneShot)
                    calls.append(
                        {std::exchange(m_oneShot, nullptr), m_replyComplete ? m_reply : QByteArray()});
                m_reply.clear();
            } else if (m_reply.size() < ReplyBufferSize) {
                m_reply.append(b);
            } else {
                m_replyOverflow = true;
            }
        }
    }
    for (const auto& call : calls)
        call.first(call.second);
}

// ---------------------------------------------------------------- polling

void Tdm_ICCardMachine_HY14s::PausePolling()
{
    // The thread goes on running but its passes do nothing; the pause gives a poll already under
    // way some time to end.
    m_pollingEnabled = false;
    QThread::msleep(100);
}

void Tdm_ICCardMachine_HY14s::StartPolling()
{
    m_poller.Start(QStringLiteral("HY14sPolling"), 100, [this] {
        if (m_pollingEnabled)
            PollOnce();
    });
}

void Tdm_ICCardMachine_HY14s::StopPolling()
{
    m_poller.Stop();
}

void Tdm_ICCardMachine_HY14s::PollOnce()
{
    const QByteArray reply = SendFrame(QByteArray(1, 'O'), true);
    if (!startsWith(reply, HY14sProtocol::Data))
        return;
    const QByteArray data = DecodeReply(reply);
    // A first byte of 0 means a card is in; any other byte or no data means none.
    const bool in = !data.isEmpty() && data[0] == 0;
    if (in == m_present)
        return;
    // The identity is settled before m_present changes, so code that sees a new card also finds
    // m_valid up to date.
    if (in)
        CheckCardIdentity();
    else
        m_valid = false;
    m_present = in;
    PostStatusEvent();
}

void Tdm_ICCardMachine_HY14s::PostStatusEvent()
{
    // Several changes before the main thread gets to it make one event.
    if (m_eventPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { Timer_InsertCardStatusChangedTimer(); }, Qt::QueuedConnection);
}

void Tdm_ICCardMachine_HY14s::Timer_InsertCardStatusChangedTimer()
{
    m_eventPending = false;
    if (m_opened)
        CallCardMachineEvent(CardMachineEvent, this);
}

void Tdm_ICCardMachine_HY14s::CheckCardIdentity()
{
    bool valid = false;
    try {
        const QByteArray reply = SendFrame(QByteArray(1, 'u'), true);
        // Valid needs card type 2 and the four bytes A2 13 10 91 at the start of the data. Any
        // error, a timeout included, counts as not valid and does not reach the caller.
        valid = startsWith(reply, HY14sProtocol::Data) && m_cardType == 2 &&
                DecodeReply(reply).left(4) == QByteArray::fromHex("A2131091");
    } catch (...) {
        valid = false;
    }
    m_valid = valid;
}

// ---------------------------------------------------------------- commands

void Tdm_ICCardMachine_HY14s::Command(const QByteArray& payload, const QString& failure)
{
    if (!startsWith(SendFrame(payload, true), HY14sProtocol::Done))
        RaiseError(failure);
}

void Tdm_ICCardMachine_HY14s::PowerDown(const QString& failure)
{
    Command(QByteArray(1, 'd'), failure);
}

void Tdm_ICCardMachine_HY14s::SetCardType(int cardType)
{
    if (cardType < 1 || cardType > 4)
        return;
    // The machine counts types from 0: card type 2 is sent as 1. Types outside 1 to 4 send nothing
    // and raise nothing.
    Command(bytes({'P', cardType - 1}), QStringLiteral("设置卡类型失败"));
}

void Tdm_ICCardMachine_HY14s::ShowPrompt(int n)
{
    if (n >= 0 && n <= 14)
        SendFrame(bytes({'X', '1', n}), false);
}

void Tdm_ICCardMachine_HY14s::SendBarePrompt()
{
    SendFrame(QByteArray(1, 'X'), false);
}

void Tdm_ICCardMachine_HY14s::MachineControl(int n)
{
    if (n >= 0 && n <= 8)
        Command(bytes({'R', n}), QStringLiteral("卡机控制操作失败"));
}

void Tdm_ICCardMachine_HY14s::SendSignal(int selector)
{
    // Selectors map to single bits, so 3 sends 4 and 0 sends none. The answer is awaited but not
    // judged.
    static const int kBits[] = {0, 1, 2, 4, 8};
    if (selector >= 0 && selector <= 4)
        SendFrame(bytes({'Z', kBits[selector]}), true);
}

bool Tdm_ICCardMachine_HY14s::KeypadCommand(int n, QByteArray* data)
{
    if (n < 0 || n > 4)
        return false;
    const QByteArray reply = SendFrame(bytes({'Y', n}), true);
    if (startsWith(reply, HY14sProtocol::Done)) {
        if (data)
            data->clear();
        return true;
    }
    if (startsWith(reply, HY14sProtocol::Data)) {
        const QByteArray decoded = DecodeReply(reply);
        if (data)
            *data = decoded;
        return true;
    }
    RaiseError(QStringLiteral("卡机键盘控制失败"));
}

// ---------------------------------------------------------------- the card

void Tdm_ICCardMachine_HY14s::RequireCard() const
{
    if (!m_present || !m_valid)
        RaiseError(kNoCard);
}

void Tdm_ICCardMachine_HY14s::Verify(const QByteArray& key)
{
    // A key of another length is never presented: it would cost the card an
    // attempt.
    if (key.size() != kICCardMachineHY14sKeySize)
        RaiseError(kICCardMachineHY14sVerifyFailed);
    Command(bytes({'v', 0, 0, kICCardMachineHY14sKeySize}) + key, kICCardMachineHY14sVerifyFailed);
}

QByteArray Tdm_ICCardMachine_HY14s::ReadData(int address, int count)
{
    RequireCard();
    if (address < 0 || address > 255 || count < 1 || count > 256)
        RaiseError(QStringLiteral("从卡中读取数据失败"));
    // The count has one byte, so 256 goes out as 0; the size check below still uses 256.
    const QByteArray reply = SendFrame(bytes({'r', 0, address, count & 0xFF}), true);
    if (!startsWith(reply, HY14sProtocol::Data))
        RaiseError(QStringLiteral("从卡中读取数据失败"));
    const QByteArray data = DecodeReply(reply);
    if (data.size() < count)
        RaiseError(QStringLiteral("从卡中读取数据失败"));
    return data.left(count);
}

void Tdm_ICCardMachine_HY14s::VerifyCardPassword()
{
    Verify(m_key);
}

void Tdm_ICCardMachine_HY14s::WriteData(int address, const QByteArray& data)
{
    RequireCard();
    if (address < 0 || address > 255 || data.isEmpty() || data.size() > 255)
        RaiseError(kICCardMachineHY14sWriteFailed);
    // The configured key is presented for every write, because the card is powered down at the end
    // of each.
    VerifyCardPassword();
    Command(bytes({'w', 0, address, int(data.size())}) + data, kICCardMachineHY14sWriteFailed);
    PowerDown(QStringLiteral("卡下电失败"));
    CheckCardIdentity();
}

void Tdm_ICCardMachine_HY14s::ChangeCardPassword(const QByteArray& oldKey, const QByteArray& newKey)
{
    RequireCard();
    // Checked before the old key is presented, so a bad new key costs no attempt.
    if (newKey.size() != kICCardMachineHY14sKeySize)
        RaiseError(kICCardMachineHY14sWriteFailed);
    Verify(oldKey);
    Command(bytes({'w', 3, 0, kICCardMachineHY14sKeySize}) + newKey, kICCardMachineHY14sWriteFailed);
    PowerDown(QStringLiteral("卡下电失败"));
    CheckCardIdentity();
}

void Tdm_ICCardMachine_HY14s::SetConfiguredKey(const QByteArray& oldKey)
{
    ChangeCardPassword(oldKey, m_key);
}

TCardRestoreResult Tdm_ICCardMachine_HY14s::RestoreBlankWithKey(const QByteArray& key)
{
    if (!m_present || !m_valid)
        return TCardRestoreResult::NothingDone;
    // Polling resumes only if it was on before, and the guard does so on a raise as well.
    const bool polling = m_pollingEnabled;
    if (polling)
        PausePolling();
    auto resume = qScopeGuard([&] {
        if (polling)
            ResumePolling();
    });
    const QByteArray user = ReadData(UserAddress, UserSize);
    if (user == QByteArray(UserSize, char(0xFF)))
        return TCardRestoreResult::AlreadyBlank;
    ChangeCardPassword(key, blankKeyICCardMachineHY14s());
    // ChangeCardPassword ended with a power-down, so the new key has to be presented again before
    // the erase.
    Verify(blankKeyICCardMachineHY14s());
    Command(bytes({'w', 0, UserAddress, UserSize}) + QByteArray(UserSize, char(0xFF)), kICCardMachineHY14sWriteFailed);
    PowerDown(QStringLiteral("卡机下电失败"));
    CheckCardIdentity();
    return TCardRestoreResult::Erased;
}

TCardRestoreResult Tdm_ICCardMachine_HY14s::RestoreBlank()
{
    return RestoreBlankWithKey(m_key);
}

// ---------------------------------------------------------------- PIN

bool Tdm_ICCardMachine_HY14s::ReadKeypadPin(int promptKind, QString& pin)
{
    PausePolling();
    auto resume = qScopeGuard([this] { ResumePolling(); });
    KeypadCommand(3);
    ShowPrompt(2);
    if (promptKind < 1 || promptKind > 3)
        return false;
    SendSignal(promptKind);

    {
        QMutexLocker lock(&m_replyMutex);
        m_collectedPin.clear();
        // Gives this input its own number before the request goes out. If it is 5, the guard below
        // makes it 6, and a queued close that still carries 5 does nothing.
        ++m_pinRead;
    }
    SendFrame(bytes({'Y', 5}), false, [this](const QByteArray& reply) { OnPinReply(reply); });

    std::unique_ptr<ICardPwdInputDialog> dialog = ICardPwdInputDialog::Create();
    bool cancelled = true;
    {
        auto forget = qScopeGuard([&] {
            // Runs before the dialog is destroyed, so no one finds a dangling pointer through
            // Current.
            ICardPwdInputDialog::SetCurrent(nullptr);
            // A reply that comes after the input ended belongs to no input.
            QMutexLocker lock(&m_replyMutex);
            m_oneShot = nullptr;
            ++m_pinRead;
        });
        if (dialog) {
            ICardPwdInputDialog::SetCurrent(dialog.get());
            cancelled = dialog->Execute(promptKind);
        }
    }
    if (cancelled) {
        ShowPrompt(0);
        return false;
    }
    SendBarePrompt();
    ShowPrompt(0);
    QMutexLocker lock(&m_replyMutex);
    pin = QString::fromLatin1(m_collectedPin);
    return true;
}

void Tdm_ICCardMachine_HY14s::OnPinReply(const QByteArray& reply)
{
    // Keys '1' '2' 8 '3' give "13": 8 takes back the last digit, and other keys are ignored. A
    // reply that cannot be decoded gives no digits but still closes the dialog.
    QByteArray digits;
    if (startsWith(reply, HY14sProtocol::Data)) {
        QByteArray keys;
        if (HY14sProtocol::DecodeDataReply(reply, keys)) {
            for (char k : keys) {
                if (k >= '0' && k <= '9')
                    digits.append(k);
                else if (k == 8 && !digits.isEmpty())
                    digits.chop(1);
            }
        }
    }
    quint64 read = 0;
    {
        QMutexLocker lock(&m_replyMutex);
        m_collectedPin = digits;
        read = m_pinRead;
    }
    // This runs on the serial thread, and the dialog belongs to the main thread, so the closing is
    // queued.
    QMetaObject::invokeMethod(
        this,
        [this, read] {
            {
                QMutexLocker lock(&m_replyMutex);
                if (read != m_pinRead)
                    return;
            }
            if (ICardPwdInputDialog* dlg = ICardPwdInputDialog::Current())
                dlg->CloseInput();
        },
        Qt::QueuedConnection);
}
