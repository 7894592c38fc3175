/*
 * Tells card swipes from typing by running key presses through a small state machine. The event
 * filter translates each press and hands it to OnKeyChar, then uses the resulting capture mode to
 * pass the event on or swallow it. During a swipe m_buffer collects the text and m_intercepted the
 * raw events. Either EndSwipe keeps the text and drops the events, or Timer_MagEnd runs out and
 * posts them back. Both only set m_swipeEnded; the mode returns to 0 at the next key event.
 */
#include "devices/dm_MagCardKeyboard.h"

#include "core/DBHelper.h"
#include "devices/KeypadKeyTranslator.h"
#include "devices/PollingThread.h"
#include "platform/SimMagCardReader.h"

#include <QCoreApplication>

Tdm_MagCardKeyboard* dm_MagCardKeyboard = nullptr;

namespace {

// A key event given back after a supposed swipe ended without its end
// sentinel: the hook lets it through untouched.
class TReplayedKeyEvent : public QKeyEvent
{
public:
    using QKeyEvent::QKeyEvent;
};

} // namespace

Tdm_MagCardKeyboard::Tdm_MagCardKeyboard(QObject* parent) : QObject(parent)
{
    Timer_MagEnd.setObjectName(QStringLiteral("Timer_MagEnd"));
    Timer_MagEnd.setSingleShot(true);
    Timer_MagEnd.setInterval(SwipeTimeMs);
    connect(&Timer_MagEnd, &QTimer::timeout, this, &Tdm_MagCardKeyboard::Timer_MagEndTimer);
    Timer_AfterRefreshCard.setObjectName(QStringLiteral("Timer_AfterRefreshCard"));
    Timer_AfterRefreshCard.setSingleShot(true);
    Timer_AfterRefreshCard.setInterval(10);
    connect(&Timer_AfterRefreshCard, &QTimer::timeout, this,
            &Tdm_MagCardKeyboard::Timer_AfterRefreshCardTimer);
}

Tdm_MagCardKeyboard::~Tdm_MagCardKeyboard()
{
    Close();
}

void Tdm_MagCardKeyboard::Open(bool enterAfterMag)
{
    m_enterAfterMag = enterAfterMag;
    // Opening twice does not install the filter again.
    if (!m_opened && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    // Built anew on each Open because it is given the current flag.
    m_simulatedReader = std::make_unique<TSimMagCardReader>(TDBHelper::GetAppPath(), enterAfterMag);
    m_opened = true;
}

void Tdm_MagCardKeyboard::Close()
{
    if (m_opened && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_simulatedReader.reset();
    m_opened = false;
    // Stopping both timers prevents a late replay or card event after closing; the last swiped
    // text is kept.
    Timer_MagEnd.stop();
    Timer_AfterRefreshCard.stop();
    m_mode = 0;
    m_buffer.clear();
    m_intercepted.clear();
    m_swipeEnded = false;
}

bool Tdm_MagCardKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // During a capture the characters of a track or PIN must not act as shortcuts.
    if (type == QEvent::ShortcutOverride || type == QEvent::Shortcut)
        return CaptureMode() != 0;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Given-back keys pass untouched. (A key the hook passes on may be seen
    // again as it travels to the focused widget and its parents; only a key
    // it swallows changes the capture, so a second look changes nothing.)
    if (dynamic_cast<TReplayedKeyEvent*>(key))
        return false;

    // The mode outlives the swipe until here so that the key press which completed it is still
    // swallowed; that press was stored after EndSwipe had emptied the list, hence the clearing.
    if (m_swipeEnded) {
        m_swipeEnded = false;
        if (m_mode == 1)
            m_mode = 0;
        m_intercepted.clear();
    }
    if (type == QEvent::KeyPress) {
        const QChar c = TKeypadKeyTranslator::Translate(*key);
        if (!c.isNull())
            OnKeyChar(c);
    }
    // Decided after OnKeyChar, so the ';' that starts a capture is itself swallowed and stored for
    // a possible replay.
    switch (CaptureMode()) {
    case 0:
        return false;
    case 1:
        m_intercepted.append({watched, type, key->key(), key->modifiers(), key->nativeScanCode(),
                              key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                              key->isAutoRepeat(), quint16(key->count())});
        return true;
    default:
        // PIN keys are swallowed without being stored, so they are never given back.
        return true;
    }
}

void Tdm_MagCardKeyboard::OnKeyChar(QChar c)
{
    // PIN input comes first: a ';' typed now belongs to the PIN and starts no swipe.
    if (m_pin.Mode() == 2) {
        m_pin.OnKeypadChar(c); // Enter completes the PIN input
        return;
    }
    if (m_mode == 0) {
        if (c == QLatin1Char(';')) {
            m_mode = 1;
            m_buffer.clear();
            Timer_MagEnd.start();
        }
        return;
    }
    if (m_mode != 1)
        return;
    if (!m_enterAfterMag && c == QLatin1Char('?')) {
        EndSwipe(m_buffer);
        return;
    }
    // Here the '?' is already in the buffer, so "123?" followed by Enter yields "123"; a '?'
    // followed by another key remains ordinary text.
    if (m_enterAfterMag && c == QChar(13) && m_buffer.endsWith(QLatin1Char('?'))) {
        EndSwipe(m_buffer.left(m_buffer.size() - 1));
        return;
    }
    // The oldest character gives way: the 257th pushes out the first.
    if (m_buffer.size() >= BufferCapacity)
        m_buffer.remove(0, 1);
    m_buffer.append(c);
}

void Tdm_MagCardKeyboard::EndSwipe(const QString& text)
{
    Timer_MagEnd.stop();
    m_swipedText = text;
    m_buffer.clear();
    m_intercepted.clear();
    m_swipeEnded = true;
    // The event is sent from a timer, so its handler runs after the filter has finished with the
    // closing key.
    Timer_AfterRefreshCard.start();
}

void Tdm_MagCardKeyboard::Timer_MagEndTimer()
{
    Timer_MagEnd.stop();
    if (m_mode != 1)
        return;
    // No end sentinel: the keys were typed by a person. Give them back.
    for (const InterceptedKey& k : std::as_const(m_intercepted)) {
        // The receiver was destroyed in the meantime.
        if (!k.receiver)
            continue;
        // The event queue takes ownership and keeps the order; the special event type stops the
        // filter from capturing the keys again.
        QCoreApplication::postEvent(k.receiver,
                                    new TReplayedKeyEvent(k.type, k.key, k.modifiers, k.nativeScanCode,
                                                          k.nativeVirtualKey, k.nativeModifiers, k.text,
                                                          k.autoRepeat, k.count));
    }
    m_swipeEnded = true;
    m_intercepted.clear();
    m_buffer.clear();
}

void Tdm_MagCardKeyboard::Timer_AfterRefreshCardTimer()
{
    Timer_AfterRefreshCard.stop();
    CallCardMachineEvent(CardMachineEvent, this);
}
