#pragma once

#include "devices/KeypadCapture.h"

#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class TSimMagCardReader;

// The magnetic-stripe reader that types the track it reads like a keyboard
// (card device type 2). An application-wide event filter (the keyboard
// hook) recognises a swipe by the track's start sentinel ';' and end
// sentinel '?' (with EnterAfterMag: '?' and then Enter), keeps the track
// text and hides the swipe's keys from the focused window. Keys that only
// looked like the start of a swipe (no end within 300 ms of the ';') are
// given back to the application, in order, as if typed. The same hook reads
// a card holder's PIN (capture mode 2). Everything runs on the main thread.
//
// Capture modes: 0 idle, 1 a swipe is being captured, 2 a PIN is read.
class Tdm_MagCardKeyboard : public QObject
{
    Q_OBJECT
public:
    static constexpr int BufferCapacity = 256;
    static constexpr int SwipeTimeMs = 300;

    explicit Tdm_MagCardKeyboard(QObject* parent = nullptr);
    ~Tdm_MagCardKeyboard() override;

    // Keeps the flag and installs the hook. It cannot fail. The simulated
    // reader of the program folder (SimMagCardReader.h) types into it too.
    void Open(bool enterAfterMag);
    // Removes the hook.
    void Close();
    bool IsOpened() const { return m_opened; }

    // One translated key-down of the hook.
    void OnKeyChar(QChar c);
    // The card holder's PIN typed on the keyboard: false when cancelled.
    bool ReadKeypadPin(int promptKind, QString& pin) { return m_pin.ReadKeypadPin(promptKind, pin); }

    bool EnterAfterMag() const { return m_enterAfterMag; }
    // The track text of the last complete swipe.
    QString SwipedText() const { return m_swipedText; }
    int CaptureMode() const { return m_pin.Mode() == 2 ? 2 : m_mode; }
    QString Buffer() const { return m_buffer; }

    // Card-status event slot, called with the machine as sender after every
    // complete swipe. Set by the card-device facade.
    std::function<void(QObject*)> CardMachineEvent;

    void Timer_MagEndTimer();
    void Timer_AfterRefreshCardTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A swallowed key event, to be given back as it came.
    struct InterceptedKey
    {
        QPointer<QObject> receiver;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 nativeScanCode;
        quint32 nativeVirtualKey;
        quint32 nativeModifiers;
        QString text;
        bool autoRepeat;
        quint16 count;
    };

    void EndSwipe(const QString& text);

    bool m_opened = false;
    bool m_enterAfterMag = true;
    int m_mode = 0;
    QString m_buffer;
    QString m_swipedText;
    QList<InterceptedKey> m_intercepted;
    bool m_swipeEnded = false;
    QTimer Timer_MagEnd;
    QTimer Timer_AfterRefreshCard;
    // The PIN capture: mode 2 and its buffer (not installed: this hook feeds
    // it).
    TKeypadCapture m_pin;
    std::unique_ptr<TSimMagCardReader> m_simulatedReader;
};

extern Tdm_MagCardKeyboard* dm_MagCardKeyboard;
