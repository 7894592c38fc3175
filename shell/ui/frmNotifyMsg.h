#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDM_Notify;

// "及时消息": the instant notices one at a time, with the read and unread
// counts; the notices read are dropped when it closes.
class TfrmNotifyMsg : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNotifyMsg(TDM_Notify& notify, QWidget* parent = nullptr);

    // Shows the window modally over the notices (the notice module's
    // show-notices routine).
    static void ShowNotices(TDM_Notify& notify);

    bool WasShown() const { return m_shown; }
    QPlainTextEdit* MessageBox() const { return m_memo; }
    QLabel* StatusLine() const { return m_status; }
    QPushButton* PriorButton() const { return m_prior; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showCurrent();

    TDM_Notify& m_notify;
    bool m_shown = false;
    QPlainTextEdit* m_memo = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_prior = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_close = nullptr;
};
