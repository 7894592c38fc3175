#pragma once

#include "online/SmsSendHistory.h"

#include <QDialog>
#include <QList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;
class Tdm_CSSMS;

// "短信发送": writes a message, collects the numbers, sends through the SMS
// client and keeps the history of what was sent. Made the first time it is
// needed and kept for the rest of the run.
class Tfm_SMSOperateDlg3 : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_SMSOperateDlg3(QWidget* parent = nullptr);

    // The extra number sources: given an index from 0, a kind id (below 1
    // ends the list) and its caption.
    std::function<int(int index, QString& caption)> AddKindHandler;
    // The numbers of a kind (possibly none).
    std::function<QStringList(int kind)> PhoneListHandler;

    // Starts browsing with the history open and shows the dialog modally.
    void Execute();
    // Everything Execute does before showing the dialog.
    void Prepare();

    // The SMS client's callbacks.
    void ShowAccountStatus(Tdm_CSSMS* sms);
    void LogMessage(const QString& text);
    // A message that arrived at the given time (before the dialog existed).
    void LogMessageAt(const QDateTime& when, const QString& text);

    // ---- commands ----
    void Draft();
    void CancelDraft();
    void AddNumber();
    void ImportNumbers(const QString& file);
    void AddKindNumbers();
    void RemoveCurrentNumber();
    void RemoveAllNumbers();
    void ChooseDraft();
    void Resend();
    void ClearHistory();
    void ShowDayChanges();
    void Send();
    // Shows the history row at the position (newest first).
    void ShowHistoryRow(int row);

    bool IsComposing() const { return m_compose; }
    QStringList Numbers() const;
    const QList<TSmsHistoryRow>& History() const { return m_history; }

    QPlainTextEdit* ContentBox() const { return m_content; }
    QListWidget* NumberList() const { return m_numbers; }
    QLineEdit* NumberEdit() const { return m_numberEdit; }
    QComboBox* KindBox() const { return m_kind; }
    QPlainTextEdit* LogBox() const { return m_log; }
    QLabel* AccountLabel() const { return m_account; }
    QLabel* SurplusLabel() const { return m_surplus; }
    QLabel* ContentCaption() const { return m_contentCaption; }
    QTableView* HistoryGrid() const { return m_grid; }
    QPushButton* DraftButton() const { return m_draft; }
    QPushButton* SendButton() const { return m_send; }
    QPushButton* CancelDraftButton() const { return m_cancelDraft; }
    QPushButton* ClearHistoryButton() const { return m_clearHistory; }
    QPushButton* ResendButton() const { return m_resend; }
    QPushButton* DraftsButton() const { return m_drafts; }
    QPushButton* DayChangesButton() const { return m_dayChanges; }
    QPushButton* AddKindButton() const { return m_addKind; }
    QPushButton* ImportButton() const { return m_import; }
    QPushButton* AddNumberButton() const { return m_addNumber; }
    QPushButton* ClearAllButton() const { return m_clearAll; }
    QPushButton* ClearCurrentButton() const { return m_clearCurrent; }
    QStringList StatusTexts() const;

private:
    void runCommand(const std::function<void()>& command);
    void loadHistory();
    int currentHistoryRow() const;
    void updateControls();
    void updateStatus();
    void logError(const QString& text);
    void setComposing(bool on);
    void refreshAccount();

    bool m_compose = false;
    QList<TSmsHistoryRow> m_history;
    bool m_historyOpen = false;

    QLabel* m_account = nullptr;
    QLabel* m_surplus = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_historyModel = nullptr;
    QListWidget* m_numbers = nullptr;
    QComboBox* m_kind = nullptr;
    QPushButton* m_addKind = nullptr;
    QPushButton* m_import = nullptr;
    QLineEdit* m_numberEdit = nullptr;
    QPushButton* m_addNumber = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_clearCurrent = nullptr;
    QPushButton* m_draft = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancelDraft = nullptr;
    QPushButton* m_clearHistory = nullptr;
    QPushButton* m_resend = nullptr;
    QPushButton* m_drafts = nullptr;
    QLabel* m_contentCaption = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QPushButton* m_dayChanges = nullptr;
    QList<QLabel*> m_statusPanels;
    QTimer* m_refreshTimer = nullptr;
};

extern Tfm_SMSOperateDlg3* fm_SMSOperateDlg3;
