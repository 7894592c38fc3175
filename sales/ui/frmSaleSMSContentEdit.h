#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "收银短信内容编辑": edits the text sent to a member after a bill is
// settled. The placeholders show as "[1]" … "[7]"; the sales module keeps
// the template in its stored form.
class TfrmSaleSMSContentEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSaleSMSContentEdit(QWidget* parent = nullptr);

    // Shows the editor modally; true when a template was stored.
    static bool Execute();

    static constexpr int MaxLength = 100;

    QPlainTextEdit* ContentBox() const { return m_content; }
    // The placeholder buttons, "[1]" first.
    QList<QPushButton*> FieldButtons() const { return m_fields; }
    QPushButton* DefaultButton() const { return m_default; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Stores the box's text in its stored form and closes.
    void Confirm();

private:
    void insertField(int index);
    void limitLength();

    QPlainTextEdit* m_content = nullptr;
    QList<QPushButton*> m_fields;
    QPushButton* m_default = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
