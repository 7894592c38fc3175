#pragma once

#include <QDate>
#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// "会员挂帐账户变更明细": the ledger of one member's credit account with its
// running balance and, when the caller allows it, the repayment of debt.
class Tfm_MemberCreditAccountDetails : public QDialog
{
    Q_OBJECT
public:
    using AfterRepayment = std::function<void(const QDate& billDate)>;

    // Without a valid connection the ledger is read on the main one. The
    // member's credit account is created when missing.
    Tfm_MemberCreditAccountDetails(const QSqlDatabase& db, int memberId, bool repaymentAllowed,
                                   AfterRepayment afterRepayment, QWidget* parent = nullptr);

    // Shows the ledger modally; the callback gets the bill date of each
    // repayment. Without one, a repayment asks for the card-money figures of
    // its day again; closing the window asks for the day's repayment
    // figures.
    static void ShowMemberCredit(const QSqlDatabase& db, int memberId, bool repaymentAllowed,
                                 AfterRepayment afterRepayment = {});

    // Asks, checks and books the repayment typed in the panel.
    void Btn_BackMoneyClick();

    QTableView* DBGridEh_Details = nullptr;
    QGroupBox* Panel_BackMoney = nullptr;
    QLineEdit* Edit_BillCode = nullptr;
    QComboBox* ComboBox_PayMode = nullptr;
    QLineEdit* Edit_Money = nullptr;
    QDateEdit* DateEdit_BillDate = nullptr;
    QPushButton* Btn_BackMoney = nullptr;
    QStandardItemModel* Model() const { return m_model; }

    void done(int result) override;

private:
    void LoadLedger();
    void NewRepayment();

    QSqlDatabase m_db;
    int m_memberId = 0;
    int m_accountId = 0;
    AfterRepayment m_afterRepayment;
    QStandardItemModel* m_model = nullptr;
};
