#pragma once

#include "devices/CardRestoreResult.h"
#include "devices/KeypadCapture.h"
#include "devices/PollingThread.h"
#include "platform/Mwic32Library.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <atomic>
#include <functional>
#include <memory>

// The HCE201 reader (card device type 3) for SLE4442 contact cards, reached
// through the reader library MWIC_32 (Mwic32Library.h). A monitor thread
// watches for a card every 300 ms and passes a change to the main thread by
// a queued call of Timer_InsertCardStatusChangedTimer, which checks the card
// and calls CardMachineEvent. Every library call is made under the
// machine's lock. The card holder's PIN comes through the keyboard capture.
//
// With a card type other than 2 ("4442_4443") no card is ever taken as an
// SLE4442, and the password, write and power steps do nothing.
class Tdm_ICCardMachine_HCE201 : public QObject
{
    Q_OBJECT
public:
    static constexpr int UserAddress = 32;
    static constexpr int UserSize = 224;

    // Without a library the workstation's (platform) library is used.
    explicit Tdm_ICCardMachine_HCE201(QObject* parent = nullptr,
                                      std::shared_ptr<IMwic32Library> library = {});
    ~Tdm_ICCardMachine_HCE201() override;

    // Opens the reader on serial port number `port` with the configured key
    // (3 bytes), starts the monitor and the keyboard capture. Data and stop
    // bits are not used by the library. Raises "IC卡设备初始化失败".
    void Open(const QByteArray& key, int port, int baud, int dataBits, int stopBits, int cardType);
    // Stops the monitor, closes the reader, removes the keyboard capture.
    void Close();
    bool IsOpened() const { return m_opened; }

    void SetCardType(int cardType) { m_cardType = cardType; }
    int CardType() const { return m_cardType; }

    // Reads count bytes from the address into buffer; answers the count
    // read, 0 when the read failed (buffer is then left as it was).
    int ReadData(int address, int count, QByteArray& buffer);
    // Verifies the configured key: "IC卡状态有问题，可能没插好卡" when the
    // attempt counter cannot be read, "IC卡已被熔断不能继续使用" when no
    // attempt is left, "检验IC卡密码失败" when refused. A key is presented
    // only while at least minAttemptsLeft attempts are left (a passive read
    // asks for 2, so that a refusal never leaves the card without one);
    // below that it raises without presenting.
    void VerifyCardPassword(int minAttemptsLeft = 1);
    // Card type 2 only: "写IC卡失败".
    void WriteData(int address, const QByteArray& bytes);
    // A present SLE4442 card and card type 2 only.
    void ChangeCardPassword(const QByteArray& oldKey, const QByteArray& newKey);
    void SetConfiguredKey(const QByteArray& oldKey);
    // Erases the card opened with the key: the user area and the key back to
    // 0xFF. A blank card is left as it is; with no present SLE4442 card (or
    // card type not 2), or when the user area cannot be read, nothing is done.
    TCardRestoreResult RestoreBlankWithKey(const QByteArray& key);
    TCardRestoreResult RestoreBlank();
    QByteArray ConfiguredKey() const { return m_key; }

    // Card power, card type 2 only.
    void PowerOn();
    void PowerOff();
    void Beep();

    // The card holder's PIN from the keypad (keyboard capture).
    bool ReadKeypadPin(int promptKind, QString& pin) { return m_capture.ReadKeypadPin(promptKind, pin); }
    void OnKeypadChar(QChar c) { m_capture.OnKeypadChar(c); }
    TKeypadCapture& KeypadCapture() { return m_capture; }

    // As the last status event left them.
    bool IsPresent() const { return m_present; }
    bool IsSle4442() const { return m_is4442; }

    // Card-status event slot, called on the main thread with the machine as
    // sender. Set by the card-device facade.
    std::function<void(QObject*)> CardMachineEvent;
    // The status event (main thread).
    void Timer_InsertCardStatusChangedTimer();

private:
    bool CardTypeIs4442() const { return m_cardType == 2; }
    // Presents a key (3 bytes); raises "检验IC卡密码失败".
    void Present(const QByteArray& key);
    void StartMonitor();
    void StopMonitor();
    void MonitorPass();
    void PostStatusEvent();

    std::shared_ptr<IMwic32Library> m_lib;
    QRecursiveMutex m_lock;
    TKeypadCapture m_capture;

    bool m_opened = false;
    QByteArray m_key;
    int m_cardType = 2;
    qint16 m_handle = 0;
    std::atomic<bool> m_present{false};
    bool m_is4442 = false;
    std::atomic<bool> m_eventPending{false};

    TPollingThread m_monitor;
};

extern Tdm_ICCardMachine_HCE201* dm_ICCardMachine_HCE201;
