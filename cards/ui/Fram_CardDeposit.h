#pragma once

#include "cards/CardDepositWithdrawal.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class Tfrm_MultiPersGain;

// What the deposit and withdrawal pages need of the card management window
// that hosts them.
struct TCardPageHost
{
    // The loaded card (row 0 of a card table), null when none is loaded.
    std::function<const QStandardItemModel*()> Card;
    // The card number typed in the window.
    std::function<QString()> TypedCardNo;
    // Loads the typed card with the typed password ("验  证").
    std::function<void()> VerifyCard;
    // The common frame of an operation button: the button disabled, the
    // window's pre-check, the operation, "操作成功" (or the operation's
    // message) and the window's reset on success.
    std::function<void(QPushButton* button, const std::function<bool(QString& message)>& operation)> Run;
};

// The deposit page (存款) of the card management window: the money
// received and credited, the pay mode, the bonus points, the employees who
// earn the top-up commission, and the bill history.
class TFram_CardDeposit : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_CardDeposit(const TCardPageHost& host, QWidget* parent = nullptr);

    // Editability of the amounts for the loaded card.
    void PrepareLoadedCard();
    // Amounts, pay mode and commission rows back to their start.
    void ClearInputs();
    // The deposit, after the window's pre-check; the success message is the
    // one to show.
    bool DoDeposit(QString& message);
    // The commission frame's callbacks.
    void GetEmployeeTopUpGain(int kind, int employeeId, double& rate, Money& fixed);
    void AddTopUpGain(int operateRecordId, int kind, Money fixed, double rate, int employeeId);

    void btnSaveMoneyClick();
    void btnSaveMoneyBillClick();
    void btnAddToSaveMoneyBillClick();

    TCardDepositWithdrawal& Desk() { return m_desk; }

    QLineEdit* C_FUNDMoney = nullptr;
    QLineEdit* C_AccountMoney = nullptr;
    QComboBox* C_PayMode = nullptr;
    QLabel* lblAddDesc = nullptr;
    QLineEdit* C_AddDesc = nullptr;
    Tfrm_MultiPersGain* frm_MultiPersGain1 = nullptr;
    QPushButton* btnSaveMoney = nullptr;
    QPushButton* btnSaveMoneyBill = nullptr;
    QPushButton* btnAddToSaveMoneyBill = nullptr;

private:
    void C_FUNDMoneyChange(const QString& text);

    TCardPageHost m_host;
    TCardDepositWithdrawal m_desk;
};

// The withdrawal page (取款) of the card management window.
class TFram_CardWithdrawal : public QWidget
{
    Q_OBJECT
public:
    explicit TFram_CardWithdrawal(const TCardPageHost& host, QWidget* parent = nullptr);

    void ClearInputs();
    bool DoWithdrawal(QString& message);
    void btnWithdrawalMoneyClick();
    void btnCard_WithdrawalRecordsClick();

    QLineEdit* C_WithdrawalMoneyInput = nullptr;
    QPushButton* btnWithdrawalMoney = nullptr;
    QPushButton* btnCard_WithdrawalRecords = nullptr;

private:
    TCardPageHost m_host;
};
