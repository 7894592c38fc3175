#pragma once

#include "core/ui/fm_DisposeWaitDlg.h"

#include <QDialog>

class QLabel;
class QTimer;
class QWidget;

// The server link's own wait for a call without a callback: invisible for
// the delay, then a counter of seconds and a button that stops waiting (the
// call itself goes on and its late result is ignored). Only the awaited
// worker's word counts.
class Tfm_RemoteCallWaitResult : public QDialog
{
    Q_OBJECT
public:
    enum Result
    {
        Waiting = 0,
        Succeeded = 1,
        Failed = 2,
        Stopped = 3
    };

    explicit Tfm_RemoteCallWaitResult(QWidget* parent = nullptr);
    ~Tfm_RemoteCallWaitResult() override;

    // True when the call succeeded; raises the failure, or that the wait
    // was stopped.
    bool WaitForCall(quint64 threadId, int delaySec);
    void CallSucceeded(quint64 threadId);
    void CallFailed(quint64 threadId, const QString& error);
    // The stop button's action.
    void StopWaiting();

    // For the tests.
    int Seconds() const { return m_seconds; }
    bool IsFrameVisible() const { return !m_frameHidden; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onSecond();
    void finishLater(int result, const QString& error);
    void setFrameVisible(bool visible);

    QWidget* m_base = nullptr;
    QLabel* m_counter = nullptr;
    QTimer* m_timer = nullptr;
    quint64 m_awaited = 0;
    bool m_waiting = false;
    int m_delay = 0;
    int m_seconds = 0;
    int m_result = Waiting;
    QString m_error;
    bool m_frameHidden = false;
};

// The wait dialog of a caller that takes the reply in a callback: the
// callback ends with CallFinished; ShowWait answers 1 succeeded, 2 failed
// (with the error text), 3 stopped by the operator.
class Tfm_RemoteCallWaitDlg : public Tfm_DisposeWaitDlg
{
    Q_OBJECT
public:
    explicit Tfm_RemoteCallWaitDlg(QWidget* parent = nullptr);
    ~Tfm_RemoteCallWaitDlg() override;

    int ShowWait(const QString& content, int delaySec, int minimumDisplaySec, QString& error);
    // Counts only while the dialog is showing.
    void CallFinished(bool success, const QString& error);
};

extern Tfm_RemoteCallWaitResult* fm_RemoteCallWaitResult;
extern Tfm_RemoteCallWaitDlg* fm_RemoteCallWaitDlg;
