/*
 * Runs a contact-card reader through a library handle that the monitor thread and the main thread
 * share under one recursive lock. Open has to succeed first: it gets the handle, starts the
 * monitor and only then marks the machine open. A change seen by MonitorPass becomes one queued
 * event, whose handler powers and tests the card before the receiver hears of it. Methods that
 * hold the lock call others that take it again, so the lock must stay recursive.
 */
#include "devices/dm_ICCardMachine_HCE201.h"

#include "core/DBHelper.h"
#include "core/Errors.h"

#include <QThread>

Tdm_ICCardMachine_HCE201* dm_ICCardMachine_HCE201 = nullptr;

namespace {

const QString kInitFailed = QStringLiteral("IC卡设备初始化失败");
const QString kVerifyFailed = QStringLiteral("检验IC卡密码失败");
const QString kWriteFailed = QStringLiteral("写IC卡失败");
constexpr int kKeySize = 3;

// The pointer is valid only while the array lives unchanged, so it is passed straight into a
// library call.
const quint8* data(const QByteArray& bytes)
{
    return reinterpret_cast<const quint8*>(bytes.constData());
}

} // namespace

Tdm_ICCardMachine_HCE201::Tdm_ICCardMachine_HCE201(QObject* parent, std::shared_ptr<IMwic32Library> library)
    : QObject(parent), m_lib(library ? std::move(library) : CreateMwic32Library(TDBHelper::GetAppPath()))
{}

Tdm_ICCardMachine_HCE201::~Tdm_ICCardMachine_HCE201()
{
    Close();
}

void Tdm_ICCardMachine_HCE201::Open(const QByteArray& key, int port, int baud, int /*dataBits*/,
                                    int /*stopBits*/, int cardType)
{
    Close();
    m_key = key;
    {
        QMutexLocker lock(&m_lock);
        // Ports are counted from 1 here and from 0 in the library: COM1 is passed as 0.
        m_handle = m_lib->auto_init(port - 1, baud);
        if (m_handle <= 0) {
            m_handle = 0;
            RaiseError(kInitFailed);
        }
        qint16 status = 0;
        if (m_lib->get_status(m_handle, &status) < 0 || status < 0) {
            // The handle is released and zeroed before raising, or the next Close would release it
            // a second time.
            m_lib->ic_exit(m_handle);
            m_handle = 0;
            RaiseError(kInitFailed);
        }
    }
    SetCardType(cardType);
    // Starting from absent lets a card that is already in the reader count as a change on the
    // first pass.
    m_present = false;
    m_is4442 = false;
    StartMonitor();
    m_capture.Install();
    m_opened = true;
}

void Tdm_ICCardMachine_HCE201::Close()
{
    // A pass uses the handle and takes the lock, so the monitor is stopped before the lock is
    // taken and the handle released.
    StopMonitor();
    {
        QMutexLocker lock(&m_lock);
        if (m_handle > 0)
            m_lib->ic_exit(m_handle);
        m_handle = 0;
    }
    m_capture.Remove();
    m_opened = false;
}

// ---------------------------------------------------------------- monitor

void Tdm_ICCardMachine_HCE201::StartMonitor()
{
    m_monitor.Start(QStringLiteral("HCE201Monitor"), 300, [this] { MonitorPass(); });
}

void Tdm_ICCardMachine_HCE201::StopMonitor()
{
    m_monitor.Stop();
}

void Tdm_ICCardMachine_HCE201::MonitorPass()
{
    qint16 status = 0;
    int r = -1;
    {
        QMutexLocker lock(&m_lock);
        r = m_lib->get_status(m_handle, &status);
    }
    // A failed call is ignored; the next pass asks again.
    const bool now = status == 1;
    if (r >= 0 && now != m_present) {
        m_present = now;
        PostStatusEvent();
    }
}

void Tdm_ICCardMachine_HCE201::PostStatusEvent()
{
    // While an event is queued, further changes add none; the handler reads m_present as it is
    // then.
    if (m_eventPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { Timer_InsertCardStatusChangedTimer(); }, Qt::QueuedConnection);
}

void Tdm_ICCardMachine_HCE201::Timer_InsertCardStatusChangedTimer()
{
    // Cleared before the work, so that a change during the beeps queues another event.
    m_eventPending = false;
    if (!m_opened)
        return;
    if (m_present) {
        try {
            PowerOn();
            {
                QMutexLocker lock(&m_lock);
                m_is4442 = CardTypeIs4442() && m_lib->chk_4442(m_handle) == 0;
            }
            // A good card beeps once, any other card twice.
            if (!m_is4442) {
                Beep();
                QThread::msleep(100);
            }
            Beep();
        } catch (...) {
            return; // the event is dropped
        }
    } else {
        m_is4442 = false;
    }
    CallCardMachineEvent(CardMachineEvent, this);
}

// ---------------------------------------------------------------- the card

void Tdm_ICCardMachine_HCE201::Beep()
{
    QMutexLocker lock(&m_lock);
    m_lib->dv_beep(m_handle, 15);
}

void Tdm_ICCardMachine_HCE201::PowerOn()
{
    if (!CardTypeIs4442())
        return;
    QMutexLocker lock(&m_lock);
    m_lib->turn_on(m_handle);
}

void Tdm_ICCardMachine_HCE201::PowerOff()
{
    if (!CardTypeIs4442())
        return;
    QMutexLocker lock(&m_lock);
    m_lib->turn_off(m_handle);
}

int Tdm_ICCardMachine_HCE201::ReadData(int address, int count, QByteArray& buffer)
{
    if (count <= 0)
        return 0;
    QByteArray read(count, char(0));
    {
        QMutexLocker lock(&m_lock);
        if (m_lib->srd_4442(m_handle, address, count, reinterpret_cast<quint8*>(read.data())) < 0)
            return 0;
    }
    buffer = read;
    return count;
}

void Tdm_ICCardMachine_HCE201::Present(const QByteArray& key)
{
    // A key of another length is never presented: it would cost the card an
    // attempt.
    if (key.size() != kKeySize)
        RaiseError(kVerifyFailed);
    QMutexLocker lock(&m_lock);
    if (m_lib->csc_4442(m_handle, kKeySize, data(key)) != 0)
        RaiseError(kVerifyFailed);
}

void Tdm_ICCardMachine_HCE201::VerifyCardPassword(int minAttemptsLeft)
{
    // Held from the counter read to the key, so no other call to the card falls between them. With
    // 1 attempt left, a minimum of 2 raises here, while a minimum of 1 goes on to Present.
    QMutexLocker lock(&m_lock);
    qint16 counter = 0;
    if (m_lib->rsct_4442(m_handle, &counter) != 0)
        RaiseError(QStringLiteral("IC卡状态有问题，可能没插好卡"));
    if (counter <= 0)
        RaiseError(QStringLiteral("IC卡已被熔断不能继续使用"));
    if (counter < minAttemptsLeft)
        RaiseError(QStringLiteral("IC卡密码只剩%1次尝试机会，没有校验").arg(counter));
    Present(m_key);
}

void Tdm_ICCardMachine_HCE201::WriteData(int address, const QByteArray& bytes)
{
    if (!CardTypeIs4442())
        return;
    QMutexLocker lock(&m_lock);
    if (m_lib->swr_4442(m_handle, address, int(bytes.size()), data(bytes)) != 0)
        RaiseError(kWriteFailed);
}

void Tdm_ICCardMachine_HCE201::ChangeCardPassword(const QByteArray& oldKey, const QByteArray& newKey)
{
    if (!m_present || !m_is4442 || !CardTypeIs4442())
        return;
    QMutexLocker lock(&m_lock);
    // The card accepts a new code only after the current one was presented.
    Present(oldKey);
    if (newKey.size() != kKeySize || m_lib->wsc_4442(m_handle, kKeySize, data(newKey)) != 0)
        RaiseError(QStringLiteral("修改IC卡密码失败"));
}

void Tdm_ICCardMachine_HCE201::SetConfiguredKey(const QByteArray& oldKey)
{
    ChangeCardPassword(oldKey, m_key);
}

TCardRestoreResult Tdm_ICCardMachine_HCE201::RestoreBlankWithKey(const QByteArray& key)
{
    if (!m_present || !m_is4442 || !CardTypeIs4442())
        return TCardRestoreResult::NothingDone;
    QMutexLocker lock(&m_lock);
    QByteArray user;
    // Bytes 32 to 255 are read without a key, so a blank card is recognised before any attempt is
    // spent.
    if (ReadData(UserAddress, UserSize, user) != UserSize)
        return TCardRestoreResult::NothingDone;
    if (user == QByteArray(UserSize, char(0xFF)))
        return TCardRestoreResult::AlreadyBlank;
    const QByteArray blank(kKeySize, char(0xFF));
    // The key is changed first and the blank key presented next, which authorises the erase. If
    // the erase then fails, the card already has the blank key.
    ChangeCardPassword(key, blank);
    Present(blank);
    const QByteArray erased(UserSize, char(0xFF));
    if (m_lib->swr_4442(m_handle, UserAddress, UserSize, data(erased)) != 0)
        RaiseError(kWriteFailed);
    return TCardRestoreResult::Erased;
}

TCardRestoreResult Tdm_ICCardMachine_HCE201::RestoreBlank()
{
    return RestoreBlankWithKey(m_key);
}
