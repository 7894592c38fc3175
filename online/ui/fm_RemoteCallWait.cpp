/*
 * Holds the caller in a dialog's event loop until a remote call reports its end. In
 * Tfm_RemoteCallWaitResult, WaitForCall notes the awaited thread id, runs exec() and afterwards
 * turns m_result into a return or an exception. CallSucceeded, CallFailed and StopWaiting move
 * m_result away from Waiting, and the first one to do so decides the outcome.
 * Tfm_RemoteCallWaitDlg leaves the waiting to its base class and adds texts and a guarded report.
 * Both types clear their global pointer when the object it names is destroyed.
 */
#include "online/ui/fm_RemoteCallWait.h"

#include "online/dm_RemoteSvr.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Tfm_RemoteCallWaitResult* fm_RemoteCallWaitResult = nullptr;
Tfm_RemoteCallWaitDlg* fm_RemoteCallWaitDlg = nullptr;

// The window hints give a title bar without a close button. All visible parts sit in m_base, so
// setFrameVisible can hide them with one call.
Tfm_RemoteCallWaitResult::Tfm_RemoteCallWaitResult(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fm_RemoteCallWaitResult"));
    setWindowTitle(QStringLiteral("正在等待对服务器请求的返回..."));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_base = new QWidget(this);
    m_base->setObjectName(QStringLiteral("pnlBase"));
    auto* box = new QVBoxLayout(m_base);
    auto* counterRow = new QHBoxLayout();
    counterRow->addWidget(new QLabel(QStringLiteral("本次对服务器的请求已过去"), m_base));
    m_counter = new QLabel(QStringLiteral("0"), m_base);
    m_counter->setObjectName(QStringLiteral("lblSeconds"));
    m_counter->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    counterRow->addWidget(m_counter);
    counterRow->addWidget(new QLabel(QStringLiteral("秒"), m_base));
    counterRow->addStretch();
    box->addLayout(counterRow);
    for (const char* line :
         {"对服务请求长时间不能返回有可能是因为网络慢、网络状", "态偶然的波动、服务器忙等等多种原因。",
          "您可以继续等待，直到请求返回。", "如果等待的时间确实太长也可终止等待并再次执行操作如",
          "再次刷卡、再次结算，对于某些操作(如帐单结算)在特定",
          "的条件下重新执行可能会带来问题，请慎用终止等待。"})
        box->addWidget(new QLabel(QString::fromUtf8(line), m_base));
    auto* stop = new QPushButton(QStringLiteral("终止对远程请求返回的等待"), m_base);
    stop->setObjectName(QStringLiteral("btnStop"));
    box->addWidget(stop, 0, Qt::AlignRight);
    outer->addWidget(m_base);
    connect(stop, &QPushButton::clicked, this, &Tfm_RemoteCallWaitResult::StopWaiting);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Tfm_RemoteCallWaitResult::onSecond);
}

Tfm_RemoteCallWaitResult::~Tfm_RemoteCallWaitResult()
{
    // Only the instance the global names may reset it; another one going away must leave it alone.
    if (fm_RemoteCallWaitResult == this)
        fm_RemoteCallWaitResult = nullptr;
}

void Tfm_RemoteCallWaitResult::setFrameVisible(bool visible)
{
    // Hidden means fully transparent, not closed: the dialog is still executing modally, so input
    // to the other windows stays blocked during the delay.
    m_frameHidden = !visible;
    setWindowOpacity(visible ? 1.0 : 0.0);
    setAttribute(Qt::WA_TranslucentBackground, !visible);
    m_base->setVisible(visible);
}

// Everything from the previous wait is reset before exec(), because the same dialog can be used
// again. A report that comes before m_waiting is set is ignored.
bool Tfm_RemoteCallWaitResult::WaitForCall(quint64 threadId, int delaySec)
{
    m_awaited = threadId;
    m_delay = delaySec;
    m_result = Waiting;
    m_error.clear();
    m_seconds = 0;
    m_counter->setText(QStringLiteral("0"));
    // A delay of 0 or less shows the frame at once; otherwise onSecond reveals it.
    setFrameVisible(delaySec <= 0);
    m_waiting = true;
    m_timer->start();
    exec();
    m_timer->stop();
    m_waiting = false;
    m_awaited = 0;
    // exec()'s own return value is not used, since each path ends with done(0); m_result alone
    // tells how the wait ended.
    switch (m_result) {
    case Succeeded:
        return true;
    case Failed:
        throw TRemoteSvrException(m_error.isEmpty() ? QStringLiteral("因为某种原因，远程调用失败") : m_error);
    default:
        throw TRemoteSvrException(QStringLiteral("等待服务器返回请求结果已被终止，请重新进行操作 !"));
    }
}

void Tfm_RemoteCallWaitResult::onSecond()
{
    ++m_seconds;
    m_counter->setText(QString::number(m_seconds));
    // With a delay of 3 the ticks 1 and 2 only count, and tick 3 shows the frame with the counter
    // already at 3.
    if (m_frameHidden && m_seconds >= m_delay)
        setFrameVisible(true);
}

void Tfm_RemoteCallWaitResult::finishLater(int result, const QString& error)
{
    m_error = error;
    // The dialog ends from the event loop, not inside the report itself. m_result stays Waiting
    // for these 10 ms, so a stop pressed meanwhile wins and the test below drops the report. With
    // this as context, the timer is dropped if the dialog is destroyed.
    QTimer::singleShot(10, this, [this, result] {
        if (!m_waiting || m_result != Waiting)
            return;
        m_result = result;
        done(0);
    });
}

void Tfm_RemoteCallWaitResult::CallSucceeded(quint64 threadId)
{
    // A report from another thread id, or one after the outcome is settled, changes nothing.
    if (m_waiting && threadId == m_awaited && m_result == Waiting)
        finishLater(Succeeded, QString());
}

void Tfm_RemoteCallWaitResult::CallFailed(quint64 threadId, const QString& error)
{
    if (m_waiting && threadId == m_awaited && m_result == Waiting)
        finishLater(Failed, error);
}

void Tfm_RemoteCallWaitResult::StopWaiting()
{
    if (!m_waiting || m_result != Waiting)
        return;
    // Set before done(0), so WaitForCall sees Stopped and raises the text for an aborted wait.
    m_result = Stopped;
    m_awaited = 0; // a late word of the worker is ignored
    done(0);
}

void Tfm_RemoteCallWaitResult::keyPressEvent(QKeyEvent* event)
{
    // Esc is not a way out: only the call's end or the stop button.
    if (event->key() == Qt::Key_Escape) {
        // Accepted without reaching QDialog, whose own handling of Esc would reject the dialog and
        // end exec() with m_result still Waiting.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfm_RemoteCallWaitResult::closeEvent(QCloseEvent* event)
{
    // A close request is refused only while the outcome is open; once m_result is set the dialog
    // may close normally.
    if (m_waiting && m_result == Waiting) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

Tfm_RemoteCallWaitDlg::Tfm_RemoteCallWaitDlg(QWidget* parent) : Tfm_DisposeWaitDlg(parent)
{
    setObjectName(QStringLiteral("fm_RemoteCallWaitDlg"));
    SetWaitTexts(QStringLiteral("正在等待从服务端返回结果....."), QStringLiteral("请求内容："),
                 QStringLiteral("正在等待从服务端返回请求结果 "),
                 QStringLiteral("确认终止对服务端的本次调用 ?"));
}

Tfm_RemoteCallWaitDlg::~Tfm_RemoteCallWaitDlg()
{
    if (fm_RemoteCallWaitDlg == this)
        fm_RemoteCallWaitDlg = nullptr;
}

int Tfm_RemoteCallWaitDlg::ShowWait(const QString& content, int delaySec, int minimumDisplaySec,
                                    QString& error)
{
    return Tfm_DisposeWaitDlg::ShowWait(content, &error, delaySec, minimumDisplaySec);
}

void Tfm_RemoteCallWaitDlg::CallFinished(bool success, const QString& error)
{
    // The callback may arrive after the operator stopped the wait; without this test it would
    // report a result to a dialog that is no longer showing.
    if (IsShowing())
        ReportResult(success, error);
}
