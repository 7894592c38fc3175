/*
 * Shows a list of messages in a small window that fades in, can be paged through and fades out
 * before it closes. Popup fetches the messages, creates the window and starts the fade-in timer;
 * the close button or FadeOut starts the opposite timer. Both timers change the same m_alpha, and
 * the window frees itself at the end of the fade-out.
 */
#include "shell/ui/frmClientAccess.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

std::function<QStringList()> TfrmClientAccess::MessageSource;
// A QPointer becomes null when the window is deleted, so FadeOut and Current can't reach a freed
// pop-up.
QPointer<TfrmClientAccess> TfrmClientAccess::s_current;

TfrmClientAccess::TfrmClientAccess(const QStringList& messages)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_messages(messages)
{
    setObjectName(QStringLiteral("frmClientAccess"));
    // Popup keeps no ownership: the close() in FadeOutTick is what frees the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("来自服务器的信息"));
    setFixedSize(392, 171);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    m_memo = new QTextEdit(this);
    m_memo->setObjectName(QStringLiteral("memMessage"));
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setStyleSheet(QStringLiteral("QTextEdit { background: #ffffe1; }"));
    root->addWidget(m_memo, 1);
    auto* row = new QHBoxLayout();
    m_info = new QLabel(QStringLiteral("共０条当　前条0条"), this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    row->addWidget(m_info, 1);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setFlat(true);
        row->addWidget(b);
        return b;
    };
    connect(button("btnPrior", QStringLiteral("上一条")), &QPushButton::clicked, this,
            &TfrmClientAccess::ShowPrior);
    connect(button("btnNext", QStringLiteral("下一条")), &QPushButton::clicked, this,
            &TfrmClientAccess::ShowNext);
    // The timer is created further down; the lambda reads the member only on a click, when it is
    // set.
    connect(button("btnClose", QStringLiteral("关闭")), &QPushButton::clicked, this,
            [this] { m_fadeOut->start(); });
    root->addLayout(row);

    m_fadeIn = new QTimer(this);
    m_fadeIn->setInterval(2);
    connect(m_fadeIn, &QTimer::timeout, this, &TfrmClientAccess::FadeInTick);
    m_fadeOut = new QTimer(this);
    m_fadeOut->setInterval(2);
    connect(m_fadeOut, &QTimer::timeout, this, &TfrmClientAccess::FadeOutTick);
    // Matches m_alpha, which starts at 0, so the window is invisible when first shown.
    setWindowOpacity(0.0);
    showRecord();
}

void TfrmClientAccess::Popup(int left, int top)
{
    // Calling an unset std::function would throw, so a missing source counts as no messages.
    const QStringList messages = MessageSource ? MessageSource() : QStringList();
    if (messages.isEmpty())
        return;
    auto* w = new TfrmClientAccess(messages);
    s_current = w;
    w->move(left, top);
    w->show();
    w->m_fadeIn->start();
    w->m_fadeOut->stop();
}

void TfrmClientAccess::FadeOut()
{
    if (s_current)
        s_current->m_fadeOut->start();
}

TfrmClientAccess* TfrmClientAccess::Current()
{
    return s_current.data();
}

bool TfrmClientAccess::IsFadingIn() const
{
    return m_fadeIn->isActive();
}

bool TfrmClientAccess::IsFadingOut() const
{
    return m_fadeOut->isActive();
}

// Adds 3 per tick: 85 ticks lead from 0 to 255, and the next one stops the timer. Each fade stops
// the other on its tick, so they don't pull m_alpha both ways.
void TfrmClientAccess::FadeInTick()
{
    if (m_fadeOut->isActive())
        m_fadeOut->stop();
    if (m_alpha >= 255) {
        m_fadeIn->stop();
        return;
    }
    m_alpha = qMin(255, m_alpha + 3);
    setWindowOpacity(m_alpha / 255.0);
}

// Dims from the current m_alpha, so a half-finished fade-in is reversed without a jump. The tick
// that finds 0 closes the window.
void TfrmClientAccess::FadeOutTick()
{
    if (m_fadeIn->isActive())
        m_fadeIn->stop();
    if (m_alpha > 0) {
        m_alpha = qMax(0, m_alpha - 3);
        setWindowOpacity(m_alpha / 255.0);
        return;
    }
    m_fadeOut->stop();
    close();
}

// Stops at the first message instead of wrapping round; ShowNext does the same at the last.
void TfrmClientAccess::ShowPrior()
{
    if (m_record > 0)
        --m_record;
    showRecord();
}

void TfrmClientAccess::ShowNext()
{
    if (m_record + 1 < m_messages.size())
        ++m_record;
    showRecord();
}

QString TfrmClientAccess::InfoText() const
{
    return m_info->text();
}

void TfrmClientAccess::showRecord()
{
    if (m_messages.isEmpty())
        return;
    m_memo->setPlainText(m_messages.value(m_record));
    // m_record counts from 0 but is shown from 1: record 0 of 3 reads as number 1 of 3.
    m_info->setText(QStringLiteral("共 %1 条信息 当前是第 %2 条").arg(m_messages.size()).arg(m_record + 1));
}
