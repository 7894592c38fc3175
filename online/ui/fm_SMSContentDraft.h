#pragma once

#include "online/SmsSendHistory.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// "短信草稿": the saved texts of the SMS send dialog; one can be chosen.
class Tfm_SMSContentDraft : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_SMSContentDraft(bool allowSelect, QWidget* parent = nullptr);

    // Shows the saved texts modally; the chosen text, or an empty text when
    // the dialog was closed without choosing.
    static QString Execute(bool allowSelect);

    QTableWidget* Grid() const { return m_grid; }
    QPlainTextEdit* ContentBox() const { return m_content; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* SelectButton() const { return m_select; }
    QString Chosen() const { return m_chosen; }
    QStringList StatusTexts() const;

    void NewDraft();
    void DeleteDraft();
    void SaveDraft();
    void CancelEdit();
    void Select();

private:
    void reload(int selectId);
    int currentRow() const;
    void showCurrent();
    void updateControls();
    void runCommand(void (Tfm_SMSContentDraft::*command)());

    bool m_allowSelect = false;
    bool m_editing = false;
    bool m_inserting = false;
    QList<TSmsDraftRow> m_rows;
    QString m_chosen;
    QTableWidget* m_grid = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_select = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_length = nullptr;
};
