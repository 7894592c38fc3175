/*
 * Plays a magnetic card reader that types like a keyboard. A timer looks every 200 ms for the
 * swipe file, Look uses it up and takes its first line as the track, and Swipe posts the keys to
 * the focused window.
 */
#include "platform/SimMagCardReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

// The key of a character as a US keyboard types it.
int keyOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z')
        return Qt::Key_A + (u - u'a');
    if (u == u'\r')
        return Qt::Key_Return;
    // Qt's key codes for these characters equal their character codes.
    return int(c.toUpper().unicode()); // digits, upper case and punctuation
}

void typeChar(QObject* receiver, QChar c)
{
    const int key = keyOf(c);
    // Enter carries no text, so the receiver has to react to the key code.
    const QString text = c == QLatin1Char('\r') ? QString() : QString(c);
    const Qt::KeyboardModifiers mods = QStringLiteral(":?<>_+{}|\"~!@#$%^&*()").contains(c) || c.isUpper()
                                           ? Qt::ShiftModifier
                                           : Qt::NoModifier;
    // The event queue takes ownership of the events and keeps their order.
    QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyPress, key, mods, text));
    QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
}

} // namespace

TSimMagCardReader::TSimMagCardReader(const QString& programFolder, bool sendsEnter, QObject* parent)
    : QObject(parent), m_file(QDir(programFolder).filePath(SwipeFileName())), m_sendsEnter(sendsEnter)
{
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &TSimMagCardReader::Look);
    m_timer.start();
}

void TSimMagCardReader::Look()
{
    QFile f(m_file);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    const QString track = QString::fromUtf8(f.readLine()).trimmed();
    f.close();
    f.remove();
    Swipe(track, m_sendsEnter);
}

void TSimMagCardReader::Swipe(const QString& track, bool sendsEnter)
{
    QObject* receiver = QGuiApplication::focusObject();
    // The focus object serves only when no window has the focus. With neither, the swipe is lost,
    // as Look has already removed the file.
    if (QWindow* window = QGuiApplication::focusWindow())
        receiver = window;
    if (!receiver)
        return;
    // Track 123 with Enter becomes ;123? and a return: 6 characters, 12 events.
    QString keys = QLatin1Char(';') + track + QLatin1Char('?');
    if (sendsEnter)
        keys += QLatin1Char('\r');
    for (QChar c : keys)
        typeChar(receiver, c);
}
