#pragma once

#include <QDialog>

class QLineEdit;

// "请输入": asks for a card's protection code.
class TfrmInputMemberCardSafe : public QDialog
{
    Q_OBJECT
public:
    // True with the code as typed when closed with OK.
    static bool AskCode(QString& code, QWidget* parent = nullptr);

    explicit TfrmInputMemberCardSafe(QWidget* parent = nullptr);
    QString Code() const;

private:
    QLineEdit* DBEh_Input = nullptr;
};
