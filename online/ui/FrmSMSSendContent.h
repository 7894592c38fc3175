#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "发送短信": lets the operator edit a message and its numbers before it is
// sent.
class TFrmSMSSendContent : public QDialog
{
    Q_OBJECT
public:
    enum Result
    {
        Send = 1,
        Cancel = 2
    };

    explicit TFrmSMSSendContent(QWidget* parent = nullptr);

    // Shows the dialog with the help line, the numbers (one a line) and the
    // text. Whatever the answer, the edited numbers and text come back
    // through the arguments. 1 for "发送", 2 for "取消" (also Esc).
    static int Execute(const QString& helpText, QStringList& numbers, QString& content);

    QPlainTextEdit* ContentBox() const { return m_content; }
    QPlainTextEdit* NumbersBox() const { return m_numbers; }
    QLabel* HelpLabel() const { return m_help; }
    QPushButton* SendButton() const { return m_send; }
    QPushButton* CancelButton() const { return m_cancel; }

    // The lines of the numbers box (a last empty line dropped).
    QStringList Numbers() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_content = nullptr;
    QPlainTextEdit* m_numbers = nullptr;
    QLabel* m_help = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
};
