/*
 * Keeps the operator waiting in a modal dialog while a worker does its job, and returns how the
 * wait ended. ShowWait runs the event loop; the worker reports through ReportResult and
 * ReportProgress, which store under m_mutex and queue the window work to the dialog's thread. The
 * first result to replace Running is kept, be it success, failure or the operator's stop. A timer
 * shows the elapsed time, reveals a delayed frame and closes a finished wait once its minimum
 * display time has passed.
 */
#include "core/ui/fm_DisposeWaitDlg.h"

#include "core/Messenger.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Tfm_DisposeWaitDlg* fm_DisposeWaitDlg = nullptr;

Tfm_DisposeWaitDlg::Tfm_DisposeWaitDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fm_DisposeWaitDlg"));
    setWindowTitle(QStringLiteral("正在等待处理结果..."));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_base = new QWidget(this);
    m_base->setObjectName(QStringLiteral("pnlBase"));
    auto* grid = new QGridLayout(m_base);
    m_contentLabel = new QLabel(QStringLiteral("正在处理："), m_base);
    grid->addWidget(m_contentLabel, 0, 0, Qt::AlignTop);
    m_content = new QLabel(m_base);
    m_content->setObjectName(QStringLiteral("lblContent"));
    m_content->setWordWrap(true);
    grid->addWidget(m_content, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("等待时间："), m_base), 1, 0);
    auto* elapsedRow = new QHBoxLayout();
    m_elapsed = new QLabel(QStringLiteral("0"), m_base);
    m_elapsed->setObjectName(QStringLiteral("lblElapsed"));
    elapsedRow->addWidget(m_elapsed);
    elapsedRow->addWidget(new QLabel(QStringLiteral("秒"), m_base));
    elapsedRow->addStretch();
    grid->addLayout(elapsedRow, 1, 1, 1, 2);
    m_stop = new QPushButton(QStringLiteral("自行终止等待"), m_base);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    grid->addWidget(m_stop, 1, 3);
    grid->setColumnStretch(1, 1);
    m_progressPanel = new QWidget(m_base);
    m_progressPanel->setObjectName(QStringLiteral("pnlProgress"));
    auto* prog = new QHBoxLayout(m_progressPanel);
    prog->setContentsMargins(0, 0, 0, 0);
    prog->addWidget(new QLabel(QStringLiteral("工作进度"), m_progressPanel));
    m_percent = new QLabel(QStringLiteral("100 %"), m_progressPanel);
    m_percent->setObjectName(QStringLiteral("lblPercent"));
    prog->addWidget(m_percent);
    prog->addStretch();
    grid->addWidget(m_progressPanel, 2, 0, 1, 4);
    outer->addWidget(m_base);
    resize(347, 81);

    m_waitTimer = new QTimer(this);
    // Elapsed time is counted as 500 times m_ticks in ReportResult and onWaitTick, so the interval
    // and those sums have to change together.
    m_waitTimer->setInterval(500);
    connect(m_waitTimer, &QTimer::timeout, this, &Tfm_DisposeWaitDlg::onWaitTick);
    m_waitTimer->start();
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(10);
    connect(m_progressTimer, &QTimer::timeout, this, &Tfm_DisposeWaitDlg::onProgressTick);

    connect(m_stop, &QPushButton::clicked, this, [this] {
        {
            // The lock covers only this look at the result: the question waits for an answer, and
            // the worker must be able to report meanwhile. StopWaiting checks the result again.
            QMutexLocker lock(&m_mutex);
            if (m_result == Done)
                return;
        }
        if (Messenger().ask(m_stopQuestion, IMessenger::Yes | IMessenger::No) ==
            IMessenger::Yes)
            StopWaiting();
    });
}

Tfm_DisposeWaitDlg::~Tfm_DisposeWaitDlg()
{
    if (fm_DisposeWaitDlg == this)
        fm_DisposeWaitDlg = nullptr;
}

// The dialog stays open and modal while its frame is hidden, so it holds off input even before the
// delay is over.
void Tfm_DisposeWaitDlg::hideFrame()
{
    m_frameHidden = true;
    m_base->hide();
    setAttribute(Qt::WA_TranslucentBackground, true);
    setWindowOpacity(0.0);
}

void Tfm_DisposeWaitDlg::showFrame()
{
    m_frameHidden = false;
    setWindowOpacity(1.0);
    setAttribute(Qt::WA_TranslucentBackground, false);
    m_base->show();
}

void Tfm_DisposeWaitDlg::SetWaitTexts(const QString& caption, const QString& contentLabel,
                                      const QString& tickCaption, const QString& stopQuestion)
{
    setWindowTitle(caption);
    m_contentLabel->setText(contentLabel);
    m_tickCaption = tickCaption;
    m_stopQuestion = stopQuestion;
}

// Called before the worker starts, this lets ReportResult accept a result that arrives ahead of
// ShowWait, which then keeps it instead of resetting it.
void Tfm_DisposeWaitDlg::PrepareWait()
{
    QMutexLocker lock(&m_mutex);
    m_result = Running;
    m_error.clear();
    m_percent100 = 0;
    m_prepared = true;
}

int Tfm_DisposeWaitDlg::ShowWait(const QString& content, QString* error, int frameDelaySec,
                                 int minimumDisplaySec)
{
    bool reportedEarly = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_prepared) {
            m_result = Running;
            m_error.clear();
            m_percent100 = 0;
        }
        // Stay prepared until the dialog counts as showing, so a worker that
        // reports in between is kept rather than dropped.
        m_prepared = true;
    }
    m_ticks = 0;
    m_frameDelay = frameDelaySec;
    m_minimumDisplay = minimumDisplaySec;
    m_content->setText(content);
    m_elapsed->setText(QStringLiteral("0"));
    if (frameDelaySec > 0)
        hideFrame();
    else
        showFrame();
    m_progressPanel->hide();
    m_progressTimer->stop();
    if (QWidget* main = parentWidget() ? parentWidget() : QApplication::activeWindow())
        move(main->geometry().center() - rect().center());
    // Raised before m_prepared is cleared, since ReportResult drops a report that finds both of
    // them unset.
    m_showing.storeRelease(1);
    {
        QMutexLocker lock(&m_mutex);
        m_prepared = false;
        reportedEarly = m_result != Running;
    }
    if (reportedEarly) {
        QMutexLocker lock(&m_mutex);
        // The close is queued so that it runs inside exec(), once the dialog is visible. A
        // finished job with a minimum display time is left for onWaitTick to close.
        const bool closeNow = m_result != Done || m_minimumDisplay < 1;
        lock.unlock();
        if (closeNow)
            QMetaObject::invokeMethod(this, "onCloseRequested", Qt::QueuedConnection);
    }
    struct Reset
    {
        QAtomicInt& flag;
        ~Reset() { flag.storeRelease(0); }
    } reset{m_showing};
    exec();
    reset.flag.storeRelease(0);
    QMutexLocker lock(&m_mutex);
    if (m_result == Failed && error)
        *error = m_error;
    // A modal loop that ended by other means (the window system) counts as a
    // stop: the worker may still be running.
    return m_result == Running ? int(Stopped) : m_result;
}

void Tfm_DisposeWaitDlg::keyPressEvent(QKeyEvent* event)
{
    // Esc must not end the wait: only the worker's report, the minimum display
    // time or the operator's confirmed stop do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfm_DisposeWaitDlg::onCloseRequested()
{
    if (isVisible())
        done(0);
}

void Tfm_DisposeWaitDlg::ReportResult(bool done, const QString& error)
{
    bool closeNow = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!IsShowing() && !m_prepared)
            return;
        if (m_result != Running)
            return; // the first close wins
        if (done) {
            m_result = Done;
            // With a minimum of 2 seconds, a success at tick 3 (1500 ms) leaves the dialog open,
            // and onWaitTick closes it at tick 5, the first with more than 2000 ms. A failure
            // closes at once.
            closeNow = m_minimumDisplay < 1 || 500 * m_ticks >= m_minimumDisplay * 1000;
        } else {
            m_result = Failed;
            m_error = error;
            closeNow = true;
        }
    }
    if (closeNow && IsShowing())
        QMetaObject::invokeMethod(this, "onCloseRequested", Qt::QueuedConnection);
}

void Tfm_DisposeWaitDlg::ReportProgress(int first, int last, int current)
{
    {
        // From 1 to 5 with current at 3 gives 2 * 100 / 4 = 50; equal bounds count as 100, which
        // avoids a division by zero.
        QMutexLocker lock(&m_mutex);
        // In 64 bits: large record counts times 100 overflow an int.
        m_percent100 = last == first ? 100 : int((qint64(current) - first) * 100 / (qint64(last) - first));
    }
    // A timer may only be started in its own thread, so the call is queued to it. An active timer
    // is left alone: restarting it with each report could put off its tick for as long as reports
    // keep coming.
    QMetaObject::invokeMethod(
        m_progressTimer,
        [t = m_progressTimer] {
            if (!t->isActive())
                t->start();
        },
        Qt::QueuedConnection);
}

// Ends only the wait: the worker is not halted here, and its later report is dropped because the
// result is no longer Running.
void Tfm_DisposeWaitDlg::StopWaiting()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_result != Running)
            return;
        m_result = Stopped;
    }
    onCloseRequested();
}

void Tfm_DisposeWaitDlg::onWaitTick()
{
    ++m_ticks;
    int result;
    {
        QMutexLocker lock(&m_mutex);
        result = m_result;
    }
    if (result == Done && m_minimumDisplay * 1000 < 500 * m_ticks) {
        onCloseRequested();
        return;
    }
    if (m_frameHidden && m_frameDelay * 1000 < 500 * m_ticks)
        showFrame();
    // The title grows from one to ten marks and starts over: tick 9 shows ten, tick 10 one.
    setWindowTitle(m_tickCaption + QString(m_ticks % 10 + 1, QLatin1Char('>')));
    m_elapsed->setText(QString::number(500 * m_ticks / 1000));
}

void Tfm_DisposeWaitDlg::onProgressTick()
{
    // Stopping here makes the timer fire once per start, so reports that come within its 10 ms
    // share one update of the label.
    m_progressTimer->stop();
    if (m_progressPanel->isHidden())
        m_progressPanel->show();
    m_percent->setText(ProgressText());
}

QString Tfm_DisposeWaitDlg::ProgressText() const
{
    QMutexLocker lock(&m_mutex);
    return QString::number(m_percent100) + QStringLiteral(" %");
}
