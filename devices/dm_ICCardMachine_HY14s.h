#pragma once

#include "devices/CardRestoreResult.h"
#include "devices/PollingThread.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <functional>

class QThread;

// The HY14s card machine (card device type 1): a counter-top machine for
// SLE4442 contact cards with its own display, keypad and signal outputs, on
// a serial port, spoken to in framed hexadecimal commands (HY14sProtocol.h).
//
// Threads: the serial line has a thread of its own (port I/O and the reply
// collection); the machine polls for a card every 100 ms on another thread
// and passes a change to the main thread by a queued call of
// Timer_InsertCardStatusChangedTimer, which calls CardMachineEvent. The lock
// makes a command and its reply one unit: the polling thread and the main
// thread never interleave commands. The facade pauses polling around its
// card accesses.
class Tdm_ICCardMachine_HY14s : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReplyTimeoutMs = 5000;
    static constexpr int ReplyBufferSize = 2048;
    static constexpr int UserAddress = 32;
    static constexpr int UserSize = 224;

    explicit Tdm_ICCardMachine_HY14s(QObject* parent = nullptr);
    ~Tdm_ICCardMachine_HY14s() override;

    // Opens the machine on serial port number `port` (SerialPortNames.h)
    // with the configured key (3 bytes): resets it and sets the card type,
    // then starts polling. Raises "IC 卡机复位失败" (with the reason when
    // the port did not open or the machine did not answer) or
    // "设置卡类型失败".
    void Open(const QByteArray& key, int port, int baud, int dataBits, int stopBits, int cardType);
    // Stops polling and closes the port.
    void Close();
    bool IsOpened() const { return m_opened; }
    // The device the port number stood for at the last open.
    QString PortDevice() const { return m_device; }

    // ---- the serial line ----
    using ReplyHandler = std::function<void(const QByteArray& reply)>;
    // Sends one command. With wait and no handler: answers the reply (the
    // bytes between STX and ETX), empty when the reply was cut short by a
    // new one or the frame could not be sent; raises "Receive Result Failed"
    // when none came within 5 s. Otherwise the handler (if any) gets the
    // next complete reply once, on the serial thread, and nothing is
    // answered.
    QByteArray SendFrame(const QByteArray& payload, bool wait, const ReplyHandler& handler = {});
    static QByteArray BuildFrame(const QByteArray& payload);
    // The data bytes of a '1' reply. Raises "Data Invalid".
    static QByteArray DecodeReply(const QByteArray& reply);

    // ---- the card ----
    // Raise "未插卡或卡插错方向" without a valid card.
    QByteArray ReadData(int address, int count);
    void WriteData(int address, const QByteArray& bytes);
    // Verifies the configured key ("校验卡密码失败").
    void VerifyCardPassword();
    void ChangeCardPassword(const QByteArray& oldKey, const QByteArray& newKey);
    // Changes the card's key from oldKey to the configured key.
    void SetConfiguredKey(const QByteArray& oldKey);
    // Erases the card opened with the key: the user area and the key back
    // to 0xFF. A blank card is left as it is.
    TCardRestoreResult RestoreBlankWithKey(const QByteArray& key);
    TCardRestoreResult RestoreBlank();
    QByteArray ConfiguredKey() const { return m_key; }

    // Polling of the card status (the facade pauses it around card access).
    void PausePolling();
    void ResumePolling() { m_pollingEnabled = true; }
    bool IsPollingEnabled() const { return m_pollingEnabled; }

    // ---- one command each; values outside a command's range send nothing ----
    void SetCardType(int cardType);
    void ShowPrompt(int n);
    void SendBarePrompt();
    void MachineControl(int n);
    void SendSignal(int selector);
    // Answers true for '0' (no data) or '1' (data); raises "卡机键盘控制失败".
    bool KeypadCommand(int n, QByteArray* data = nullptr);
    // Asks the card's answer to reset: valid when it is an SLE4442's and the
    // card type is 2.
    void CheckCardIdentity();

    // The card holder types the card password on the machine's keypad
    // (prompt kind 1, 2 or 3); false when cancelled or for another kind.
    bool ReadKeypadPin(int promptKind, QString& pin);
    // The reply to the PIN command (serial thread): keeps the digits, a
    // backspace removes the last kept one, then completes the PIN dialog on
    // the main thread.
    void OnPinReply(const QByteArray& reply);

    // As the last status poll left them: a card is in, and it answered to
    // reset as an SLE4442.
    bool IsPresent() const { return m_present; }
    bool IsValid() const { return m_valid; }
    int CardType() const { return m_cardType; }

    // Card-status event slot, called on the main thread with the machine as
    // sender. Set by the card-device facade.
    std::function<void(QObject*)> CardMachineEvent;
    void Timer_InsertCardStatusChangedTimer();

private:
    class SerialLink;
    friend class SerialLink;

    void RequireCard() const;
    // Presents a 3-byte key; raises "校验卡密码失败".
    void Verify(const QByteArray& key);
    // A command answered '0', else raises the failure text.
    void Command(const QByteArray& payload, const QString& failure);
    void PowerDown(const QString& failure);

    void StartSerial();
    void StopSerial();
    void StartPolling();
    void StopPolling();
    void PollOnce();
    void PostStatusEvent();

    // Serial thread: bytes that arrived, and the result of a send.
    void OnSerialData(const QByteArray& bytes);
    void OnSendFailed();

    bool m_opened = false;
    QByteArray m_key;
    int m_cardType = 2;
    int m_port = 1;
    int m_baud = 19200;
    int m_dataBits = 8;
    int m_stopBits = 1;
    QString m_device;

    std::atomic<bool> m_present{false};
    std::atomic<bool> m_valid{false};
    std::atomic<bool> m_pollingEnabled{true};
    std::atomic<bool> m_eventPending{false};

    // One command and its reply.
    QMutex m_lock;

    // Reply collection, shared with the serial thread.
    QMutex m_replyMutex;
    QWaitCondition m_replyEvent;
    QByteArray m_sendBuffer;
    QByteArray m_reply;
    bool m_replyOverflow = false;
    bool m_replyComplete = false;
    bool m_replyReady = false; // the waiting sender's answer is settled
    QByteArray m_answer;       // ... and this is it
    ReplyHandler m_oneShot;
    QByteArray m_collectedPin;
    quint64 m_pinRead = 0;

    QThread* m_serialThread = nullptr;
    SerialLink* m_link = nullptr;

    TPollingThread m_poller;
};

extern Tdm_ICCardMachine_HY14s* dm_ICCardMachine_HY14s;
