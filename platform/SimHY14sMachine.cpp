/*
 * Answers the card machine's commands on a serial line. The Worker lives on a thread of its own,
 * cuts frames out of the incoming bytes, passes each decoded payload to Answer and sends back what
 * it returns. Answer and the public calls share the keypad, fault and log state under m_mutex. A
 * PIN read may stay open after Answer returns; TypeOnKeypad then queues the reply to the worker.
 * Start sets up the thread and worker, and Stop takes them down in the reverse order.
 */
#include "platform/SimHY14sMachine.h"

#include "platform/HY14sProtocol.h"
#include "platform/SerialPortNames.h"

#include <QSerialPort>

using namespace HY14sProtocol;

namespace {

QByteArray doneBody()
{
    return QByteArray(1, Done);
}

QByteArray failBody()
{
    return QByteArrayLiteral("E");
}

QByteArray framed(const QByteArray& body)
{
    return Stx + body + Etx;
}

} // namespace

// The serial end of the machine, living on the machine's thread.
class TSimHY14sMachine::Worker : public QObject
{
public:
    explicit Worker(TSimHY14sMachine* machine) : m_machine(machine) {}

    bool Open(const QString& device, int baud, QString* error)
    {
        // Created here and not in the constructor, because Open runs on the machine's thread and
        // the port has to belong to the thread that serves its events.
        m_port = new QSerialPort(this);
        if (!OpenSerialPort(*m_port, device, baud, 8, 1, error)) {
            delete m_port;
            m_port = nullptr;
            return false;
        }
        connect(m_port, &QSerialPort::readyRead, this, [this] { OnData(); });
        return true;
    }

    void Close()
    {
        if (m_port)
            m_port->close();
        delete m_port;
        m_port = nullptr;
    }

    void Send(const QByteArray& bytes)
    {
        if (!m_port || bytes.isEmpty())
            return;
        m_port->write(bytes);
        m_port->flush();
    }

private:
    void OnData()
    {
        // A frame may arrive in pieces, so the unfinished rest waits here for the next readyRead.
        m_pending += m_port->readAll();
        for (;;) {
            const qsizetype stx = m_pending.indexOf(Stx);
            if (stx < 0) {
                m_pending.clear();
                return;
            }
            const qsizetype etx = m_pending.indexOf(Etx, stx);
            if (etx < 0) {
                // Drops the noise ahead of the start byte but keeps the frame begun.
                m_pending.remove(0, stx);
                return;
            }
            const QByteArray body = m_pending.mid(stx + 1, etx - stx - 1);
            // Taken out before decoding, so a garbled frame is passed over once and the loop moves
            // on. With Stx at 2 and Etx at 6, the body is the 3 bytes from 3 and 7 bytes go.
            m_pending.remove(0, etx + 1);
            QByteArray payload;
            if (!CommandPayload(body, payload))
                continue; // garbled: ignored
            Send(m_machine->Answer(payload));
        }
    }

    TSimHY14sMachine* m_machine;
    QSerialPort* m_port = nullptr;
    QByteArray m_pending;
};

TSimHY14sMachine::TSimHY14sMachine(TSimSle4442Reader& slot, QObject* parent) : QObject(parent), m_slot(slot)
{
    m_thread.setObjectName(QStringLiteral("SimHY14s"));
}

TSimHY14sMachine::~TSimHY14sMachine()
{
    Stop();
}

bool TSimHY14sMachine::Start(const QString& device, int baud, QString* error)
{
    Stop();
    m_worker = new Worker(this);
    // Works only because the worker has no parent; Qt does not move an object that has one.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    bool ok = false;
    // Blocks until Open is done, which is why the lambda may use this call's locals by reference.
    // Calling Start from the machine's own thread would deadlock.
    QMetaObject::invokeMethod(
        m_worker, [&] { ok = m_worker->Open(device, baud, error); }, Qt::BlockingQueuedConnection);
    if (!ok)
        Stop();
    return ok;
}

void TSimHY14sMachine::Stop()
{
    if (!m_worker)
        return;
    // The port is closed and the worker deleted on the thread they belong to, while its event loop
    // still runs; only then may the thread quit.
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            m_worker->Close();
            delete m_worker;
        },
        Qt::BlockingQueuedConnection);
    m_worker = nullptr;
    m_thread.quit();
    m_thread.wait();
}

void TSimHY14sMachine::TypeOnKeypad(const QByteArray& keys)
{
    QByteArray answer;
    {
        QMutexLocker lock(&m_mutex);
        m_keys += keys;
        if (!m_pinPending)
            return;
        // Built under the lock but sent after it is released. The bytes are copied into the queued
        // call, since this method returns before they go out.
        answer = PinAnswerLocked();
    }
    if (m_worker)
        QMetaObject::invokeMethod(
            m_worker, [this, answer] { m_worker->Send(answer); }, Qt::QueuedConnection);
}

QByteArray TSimHY14sMachine::PinAnswerLocked()
{
    m_pinPending = false;
    // One read hands out at most 256 keys; what was typed beyond that is dropped with the clear
    // below.
    const QByteArray keys = m_keys.left(256);
    m_keys.clear();
    return framed(keys.isEmpty() ? doneBody() : DataReplyBody(keys));
}

bool TSimHY14sMachine::PinReadPending() const
{
    QMutexLocker lock(&m_mutex);
    return m_pinPending;
}

void TSimHY14sMachine::SetMute(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_mute = on;
}

void TSimHY14sMachine::SetResetFails(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_resetFails = on;
}

void TSimHY14sMachine::SendRawInsteadOfNextAnswer(const QByteArray& bytes)
{
    QMutexLocker lock(&m_mutex);
    m_raw = bytes;
}

QList<QByteArray> TSimHY14sMachine::Commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

void TSimHY14sMachine::ClearCommands()
{
    QMutexLocker lock(&m_mutex);
    m_commands.clear();
}

int TSimHY14sMachine::CardTypeCode() const
{
    QMutexLocker lock(&m_mutex);
    return m_cardTypeCode;
}

QByteArray TSimHY14sMachine::Answer(const QByteArray& payload)
{
    // Held for the whole command, Trace included. The mutex is not recursive, so a Trace handler
    // must not call a method of this object that locks it.
    QMutexLocker lock(&m_mutex);
    // Logged before the fault switches, so Commands() also lists commands that went unanswered or
    // got raw bytes. Those do not reach the card.
    m_commands.append(payload);
    if (m_mute)
        return QByteArray();
    if (!m_raw.isEmpty()) {
        const QByteArray raw = m_raw;
        m_raw.clear();
        return raw;
    }
    // Gives -1 past the end, so a payload that is too short fails the checks below instead of
    // being read out of range.
    auto byteAt = [&](int i) { return i < payload.size() ? int(quint8(payload[i])) : -1; };
    // Failure is the default; a case replaces it only once it has succeeded.
    QByteArray body = failBody();
    switch (payload.isEmpty() ? 0 : payload[0]) {
    case 'S':
        body = m_resetFails ? failBody() : doneBody();
        break;
    case 'P':
        m_cardTypeCode = byteAt(1);
        body = doneBody();
        break;
    case 'O':
        body = DataReplyBody(QByteArray(1, m_slot.CardIn() ? 0 : 1));
        break;
    case 'u': {
        const QByteArray atr = m_slot.PowerOn();
        body = atr.isEmpty() ? failBody() : DataReplyBody(atr);
        break;
    }
    case 'r': {
        QByteArray data;
        // A count byte of 0 stands for 256, which one byte cannot hold. 'r' 0 32 4 reads 4 bytes
        // from address 32.
        const int count = byteAt(3) == 0 ? 256 : byteAt(3);
        if (byteAt(1) == 0 && byteAt(3) >= 0 && m_slot.Read(byteAt(2), count, data))
            body = DataReplyBody(data);
        break;
    }
    case 'v':
        // The letter and three parameter bytes come first, so the password is bytes 4 to 6 of 7.
        if (payload.size() == 7 && m_slot.Present(payload.mid(4, 3)))
            body = doneBody();
        break;
    case 'w':
        // The count has to agree with the data sent: 'w' 0 32 2 needs 4 + 2 = 6 bytes. Here 0
        // means no data, not 256.
        if (byteAt(1) == 0 && byteAt(3) >= 0 && payload.size() == 4 + byteAt(3)) {
            if (m_slot.Write(byteAt(2), payload.mid(4)))
                body = doneBody();
        } else if (byteAt(1) == 3 && payload.size() == 7) {
            if (m_slot.WritePsc(payload.mid(4, 3)))
                body = doneBody();
        }
        break;
    case 'd':
        m_slot.PowerOff();
        body = doneBody();
        break;
    case 'R':
    case 'Z':
        body = doneBody();
        break;
    case 'X':
        m_pinPending = false; // the display leaves the PIN input
        body.clear();
        break;
    case 'Y':
        if (byteAt(1) == 5) {
            m_pinPending = true;
            body.clear();
            // Keys typed earlier answer at once. PinAnswerLocked has already framed its reply, so
            // it must not reach the framing at the end. With no keys waiting, the command stays
            // open until TypeOnKeypad.
            if (!m_keys.isEmpty())
                return PinAnswerLocked();
        } else if (byteAt(1) >= 0 && byteAt(1) <= 4) {
            body = doneBody();
        }
        break;
    default:
        break;
    }
    if (Trace)
        Trace(QStringLiteral("%1 -> %2")
                  .arg(QString::fromLatin1(payload.toHex(' ').toUpper()),
                       body.isEmpty() ? QStringLiteral("(no answer)") : QString::fromLatin1(body)));
    return body.isEmpty() ? QByteArray() : framed(body);
}
