#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// "上传数据": uploads the rows waiting in UpLoadData batch by batch. The
// navigation page's upload button reaches it through Execute, which in this
// system opens nothing.
class TfrmManualUpLoad : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmManualUpLoad(QWidget* parent = nullptr);

    // The entry of the upload button: does nothing, the window stays closed.
    static void Execute();

    // Runs the upload ("开始上传"): batches while more than 50 rows wait.
    void StartUpload();
    // Progress of a transfer: its start with the bytes expected, then the
    // bytes sent so far.
    void TransferStarted(qint64 totalBytes);
    void TransferProgress(qint64 sentBytes);

    // The pause between two batches (1000 ms).
    void SetBatchPause(int ms) { m_pauseMs = ms; }

    QPushButton* StartButton() const { return m_start; }
    QPushButton* CheckButton() const { return m_check; }
    QPushButton* RebuildButton() const { return m_rebuild; }
    QLabel* InfoLabel() const { return m_info; }
    QProgressBar* ProgressBar() const { return m_progress; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pause();

    QLabel* m_info = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_rebuild = nullptr;
    int m_pauseMs = 1000;
};
