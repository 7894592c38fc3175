#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "申请会员卡密码保护": takes a new protection code twice.
class TfrmMemberCardPSWSafe : public QDialog
{
    Q_OBJECT
public:
    // True with the code as typed when the dialog closed with OK; else false
    // with an empty code.
    static bool AskProtectionCode(QString& code, QWidget* parent = nullptr);

    explicit TfrmMemberCardPSWSafe(QWidget* parent = nullptr);
    QString Code() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm();

    QLineEdit* DBEh_Key = nullptr;
    QLineEdit* DBEh_ReKey = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_Cancel = nullptr;
};
