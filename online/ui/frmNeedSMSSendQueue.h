#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;
class TFram_SMSSendQueue;

// "今日提醒短信发送列表": the day's reminder messages by category, sent one
// by one, by category or all at once. At most one is open.
class TfrmNeedSMSSendQueue : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNeedSMSSendQueue(QWidget* parent = nullptr);
    ~TfrmNeedSMSSendQueue() override;

    // Shows the list modally unless one is open already.
    static void Execute();

    TFram_SMSSendQueue* Frame() const { return m_frame; }
    QPushButton* SendButton() const { return m_send; }
    QPushButton* SendCategoryButton() const { return m_sendCategory; }
    QPushButton* SendAllButton() const { return m_sendAll; }
    QPushButton* RefreshButton() const { return m_refresh; }
    QPushButton* CloseButton() const { return m_close; }
    QCheckBox* AutoShowBox() const { return m_autoShow; }

    void SendCurrentWithDialog();
    void SendSelectedCategory();
    void SendAll();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // Asks the question (OK or Cancel), sends, and refreshes the list.
    void sendAfterQuestion(const QString& question, const std::function<void()>& send);

    TFram_SMSSendQueue* m_frame = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_sendCategory = nullptr;
    QPushButton* m_sendAll = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_close = nullptr;
    QCheckBox* m_autoShow = nullptr;
    bool m_noted = false;
};
