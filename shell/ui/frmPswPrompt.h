#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The password question: whoever gives the right answer to a user's
// password question may set a new password for that user. The stored
// password is never shown (it is kept only as a hash).
class TfrmPswPrompt : public QDialog
{
    Q_OBJECT
public:
    TfrmPswPrompt(int userId, const QString& question, QWidget* parent = nullptr);

    // "取回密码(&G)": checks the answer; when it is right the new password
    // can be typed.
    void CheckAnswer();
    // "确定(&O)": stores the new password and closes the dialog.
    void SaveNewPassword();
    // True once the answer was right in this dialog.
    bool IsAnswerAccepted() const { return m_answerAccepted; }

    QLineEdit* QuestionField() const { return m_edQuestion; }
    QLineEdit* AnswerField() const { return m_edAnswer; }
    QLineEdit* PasswordField() const { return m_edPassword; }
    QLineEdit* ConfirmField() const { return m_edConfirm; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    int m_userId;
    QString m_question;
    bool m_answerAccepted = false;
    QLineEdit* m_edQuestion = nullptr;
    QLineEdit* m_edAnswer = nullptr;
    QLineEdit* m_edPassword = nullptr;
    QLabel* m_lblConfirm = nullptr;
    QLineEdit* m_edConfirm = nullptr;
    QLabel* m_lblNewPassword = nullptr;
    QPushButton* m_btnGet = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
