/*
 * Key-downs pass from the application's event filter through the translator into a buffer, and
 * ReadKeypadPin turns that buffer into a PIN once its dialog completes. The mode, shared by all of
 * them, decides whether characters are collected and whether key events are swallowed.
 */
#include "devices/KeypadCapture.h"

#include "devices/CardPwdInputDialog.h"
#include "devices/KeypadKeyTranslator.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScopeGuard>

TKeypadCapture::TKeypadCapture(QObject* parent) : QObject(parent) {}

TKeypadCapture::~TKeypadCapture()
{
    Remove();
}

void TKeypadCapture::Install()
{
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void TKeypadCapture::Remove()
{
    if (!m_installed)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

bool TKeypadCapture::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const QChar c = TKeypadKeyTranslator::Translate(*static_cast<QKeyEvent*>(event));
        // Read before the character is handled, so a mode change during handling does not alter
        // the fate of this key.
        const bool swallow = m_mode != 0;
        if (!c.isNull())
            OnKeypadChar(c);
        return swallow;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        return m_mode != 0;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void TKeypadCapture::OnKeypadChar(QChar c)
{
    if (m_mode != 1 && m_mode != 2)
        return;
    // In PIN input Enter never joins the buffer; in mode 1 it is stored like any other character.
    if (m_mode == 2 && c == QChar(13)) {
        if (ICardPwdInputDialog* dlg = ICardPwdInputDialog::Current())
            dlg->CloseInput();
        return;
    }
    if (m_buffer.size() >= BufferCapacity)
        m_buffer.remove(0, 1);
    m_buffer.append(c);
}

QString TKeypadCapture::BuildPin(const QString& buffer)
{
    QString pin;
    for (QChar c : buffer) {
        // Example: 1, 2, Backspace, 3 gives "13"; a Backspace with nothing before it is ignored.
        if (c == QChar(8)) {
            if (!pin.isEmpty())
                pin.chop(1);
        } else {
            pin.append(c);
        }
    }
    return pin;
}

bool TKeypadCapture::ReadKeypadPin(int promptKind, QString& pin)
{
    m_mode = 2;
    std::unique_ptr<ICardPwdInputDialog> dialog;
    // Set up before the dialog is created, so each return and any exception passes through it. The
    // current pointer is cleared before the dialog it points to is destroyed.
    auto reset = qScopeGuard([&] {
        ICardPwdInputDialog::SetCurrent(nullptr);
        dialog.reset();
        m_mode = 0;
        m_buffer.clear();
    });
    dialog = ICardPwdInputDialog::Create();
    if (!dialog)
        return false;
    ICardPwdInputDialog::SetCurrent(dialog.get());
    const bool cancelled = dialog->Execute(promptKind);
    if (cancelled)
        return false;
    pin = BuildPin(m_buffer);
    return true;
}
