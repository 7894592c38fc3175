#pragma once

#include <QAtomicInt>
#include <atomic>
#include <QDialog>
#include <QMutex>

class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// The modal wait dialog for work on a worker thread. The caller starts the
// worker, whose last action is ReportResult, then calls ShowWait and acts on
// its answer: 1 done, 2 failed (with the error text), 3 stopped by the
// operator. ReportResult and ReportProgress may come from any thread; every
// visible change happens in the dialog's timers on the UI thread.
class Tfm_DisposeWaitDlg : public QDialog
{
    Q_OBJECT
public:
    enum Result
    {
        Running = 0,
        Done = 1,
        Failed = 2,
        Stopped = 3
    };

    explicit Tfm_DisposeWaitDlg(QWidget* parent = nullptr);
    ~Tfm_DisposeWaitDlg() override;

    // Optional, before the worker starts: from here on a report that comes
    // before ShowWait is kept for it instead of being lost, so a quick worker
    // cannot leave the dialog waiting for ever.
    void PrepareWait();
    int ShowWait(const QString& content, QString* error, int frameDelaySec, int minimumDisplaySec);
    void ReportResult(bool done, const QString& error);
    void ReportProgress(int first, int last, int current);

    // For the windows and tests that look at it.
    int Ticks() const { return m_ticks; }
    bool IsShowing() const { return m_showing.loadAcquire() != 0; }
    bool IsFrameVisible() const { return !m_frameHidden; }
    QString ProgressText() const;
    // Stops waiting as the operator's button does (after the confirmation).
    void StopWaiting();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // For a dialog that waits for something else: the caption, the label in
    // front of the content, the caption's text in front of the ticks and the
    // stop button's question.
    void SetWaitTexts(const QString& caption, const QString& contentLabel, const QString& tickCaption,
                      const QString& stopQuestion);

private slots:
    void onWaitTick();
    void onProgressTick();
    void onCloseRequested();

private:
    void hideFrame();
    void showFrame();

    QWidget* m_base = nullptr;
    QLabel* m_content = nullptr;
    QLabel* m_contentLabel = nullptr;
    QString m_tickCaption = QStringLiteral("正在等待处理结果 ");
    QString m_stopQuestion = QStringLiteral("确认终止本次处理吗 ?");
    QLabel* m_elapsed = nullptr;
    QWidget* m_progressPanel = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_stop = nullptr;
    QTimer* m_waitTimer = nullptr;
    QTimer* m_progressTimer = nullptr;

    mutable QMutex m_mutex; // result, error, percent
    int m_result = Running;
    QString m_error;
    int m_percent100 = 0;
    std::atomic<int> m_ticks{0}; // read by the worker's report too
    int m_frameDelay = 0;
    std::atomic<int> m_minimumDisplay{0};
    bool m_frameHidden = false;
    QAtomicInt m_showing;
    bool m_prepared = false; // guarded by m_mutex
};

extern Tfm_DisposeWaitDlg* fm_DisposeWaitDlg;
