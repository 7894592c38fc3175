#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QGroupBox;
class QLineEdit;
class QPushButton;
class Tdm_BankPosMachine;

// "POS设备操作" (window 716): the manager signs the terminal in, runs a sale
// or a void by hand, queries the card balance, settles the day and opens the
// history. Opened read-only, it offers only the balance query and the
// history.
class Tfm_PosMachineOperate : public QDialog
{
    Q_OBJECT
public:
    Tfm_PosMachineOperate(Tdm_BankPosMachine* pos, const QSqlDatabase& db, bool readOnly,
                          QWidget* parent = nullptr);

    // Opens the window modally and frees it when it closes.
    static void ShowPosOperations(const QSqlDatabase& db, bool readOnly = false);

    QGroupBox* grpBasic = nullptr;
    QGroupBox* grpConsume = nullptr;
    QGroupBox* grpCancel = nullptr;
    QGroupBox* grpHistory = nullptr;
    QGroupBox* grpBalance = nullptr;
    QPushButton* btnSignIn = nullptr;
    QPushButton* btnSettle = nullptr;
    QLineEdit* edtConsumeMoney = nullptr;
    QPushButton* btnConsume = nullptr;
    QLineEdit* edtCancelMoney = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHistory = nullptr;
    QPushButton* btnBalance = nullptr;
    QLineEdit* edtBalance = nullptr;

    // The button handlers; a failure is shown in a box and the window stays.
    void SignInClick();
    void SettleClick();
    void ConsumeClick();
    void CancelClick();
    void HistoryClick();
    void BalanceClick();

private:
    Tdm_BankPosMachine* m_pos;
    QSqlDatabase m_db;
};
