/*
 * Shows the notices held by a TDM_Notify one at a time in a modal dialog. The position lives in
 * that object, not here: the buttons move it and showCurrent then reads it back into the memo and
 * the status line. The dialog keeps a reference, so the object must outlive it.
 */
#include "shell/ui/frmNotifyMsg.h"

#include "shell/DM_Notify.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNotifyMsg::TfrmNotifyMsg(TDM_Notify& notify, QWidget* parent) : QDialog(parent), m_notify(notify)
{
    setObjectName(QStringLiteral("frmNotifyMsg"));
    setWindowTitle(QStringLiteral("及时消息"));
    auto* main = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("memMessage"));
    m_memo->setReadOnly(true);
    main->addWidget(m_memo, 1);
    auto* bottom = new QHBoxLayout;
    m_status = new QLabel(QStringLiteral("消息:无"), this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    bottom->addWidget(m_status, 1);
    const auto flat = [this, bottom](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setFlat(true);
        // Otherwise QDialog would let Enter press one of these buttons.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    m_prior = flat(QStringLiteral("上一条"), "btnPrior");
    m_next = flat(QStringLiteral("下一条"), "btnNext");
    m_close = flat(QStringLiteral("关闭"), "btnClose");
    main->addLayout(bottom);

    connect(m_prior, &QPushButton::clicked, this, [this] {
        m_notify.MovePrior();
        showCurrent();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_notify.MoveNext();
        showCurrent();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 280);
}

void TfrmNotifyMsg::ShowNotices(TDM_Notify& notify)
{
    TfrmNotifyMsg window(notify);
    window.exec();
}

void TfrmNotifyMsg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get more than one show event; going back to the first notice happens on the
    // first alone, so the reader's place is kept.
    if (m_shown)
        return;
    m_shown = true;
    m_notify.MoveFirst();
    showCurrent();
}

void TfrmNotifyMsg::showCurrent()
{
    const int index = m_notify.CurrentIndex();
    const auto& notices = m_notify.Notices();
    // With no current notice, as in an empty list, the index may be out of range and the memo is
    // cleared.
    m_memo->setPlainText(index >= 0 && index < notices.size() ? notices.at(index).vhrMessage : QString());
    m_status->setText(notices.isEmpty() ? QStringLiteral("消息:无") : m_notify.GetStatusText());
}

void TfrmNotifyMsg::done(int result)
{
    // accept and reject both end in done, so this runs for the button, Escape and the window's
    // close box alike.
    m_notify.RemoveReadMessage(false);
    QDialog::done(result);
}

void TfrmNotifyMsg::paintEvent(QPaintEvent* event)
{
    // The background fills the whole window, whatever its size.
    QPainter painter(this);
    QLinearGradient g(rect().topLeft(), rect().bottomLeft());
    g.setColorAt(0, QColor(0xE8, 0xF1, 0xFB));
    g.setColorAt(1, QColor(0xB9, 0xD3, 0xEE));
    painter.fillRect(rect(), g);
    QDialog::paintEvent(event);
}
