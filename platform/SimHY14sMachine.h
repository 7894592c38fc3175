#pragma once

#include "platform/SimSle4442Reader.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

class QSerialPort;

// A simulated HY14s serial card machine: it sits on a serial line (in tests
// and in the tool korvane-sim-hy14s one end of a pseudo-terminal pair) and
// answers every command of the machine's protocol (HY14sProtocol.h) for the
// SLE4442 card in its slot:
//
//   'S' reset, 'P' card type, 'd' power down, 'R' control, 'Z' signal and
//   'Y' 0-4 keypad          '0'
//   'O' status              '1' + one byte: 0 a card is in, 1 none
//   'u' answer to reset     '1' + the card's four bytes (powers the card)
//   'r' 0 a n  read         '1' + n bytes from address a (n 0 = 256)
//   'v' 0 0 3 p  verify     '0' when the card took the password
//   'w' 0 a n d  write      '0' when the card took the bytes
//   'w' 3 0 3 p  password   '0' when the card took the new password
//   'X' display prompts     no answer; they also end a PIN read
//   'Y' 5 read PIN          answered when the holder has typed: '1' + the
//                           keys (digits, 8 for the backspace key)
// A failure is answered 'E'; a frame that does not decode is ignored.
//
// Keys typed on the keypad while no PIN read runs wait for the next one.
// Tests can make it mute, make its reset fail or have it send raw bytes.
// Everything it does runs on a thread of its own; the calls are
// thread-safe.
class TSimHY14sMachine : public QObject
{
    Q_OBJECT
public:
    explicit TSimHY14sMachine(TSimSle4442Reader& slot, QObject* parent = nullptr);
    ~TSimHY14sMachine() override;

    // Opens the machine's end of the line; false with the reason.
    bool Start(const QString& device, int baud, QString* error = nullptr);
    void Stop();

    // The card holder types on the keypad (digits; 8 is the backspace key).
    void TypeOnKeypad(const QByteArray& keys);
    bool PinReadPending() const;

    // ---- faults ----
    // Answers nothing at all.
    void SetMute(bool on);
    void SetResetFails(bool on);
    // These bytes go out once, instead of the answer to the next command.
    void SendRawInsteadOfNextAnswer(const QByteArray& bytes);

    // ---- what it saw ----
    // Payloads of the commands received, in order.
    QList<QByteArray> Commands() const;
    void ClearCommands();
    // Code of the last card type command (-1: none yet).
    int CardTypeCode() const;

    // Printed by the tool: one line per command received and answered.
    std::function<void(const QString&)> Trace;

private:
    class Worker;
    friend class Worker;

    // Answer to a command (empty: no answer); runs on the machine's thread.
    QByteArray Answer(const QByteArray& payload);
    QByteArray PinAnswerLocked();

    TSimSle4442Reader& m_slot;
    QThread m_thread;
    Worker* m_worker = nullptr;

    mutable QMutex m_mutex;
    QList<QByteArray> m_commands;
    QByteArray m_keys;
    bool m_pinPending = false;
    bool m_mute = false;
    bool m_resetFails = false;
    QByteArray m_raw;
    int m_cardTypeCode = -1;
};
