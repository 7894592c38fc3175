#pragma once

#include "core/PickList.h"

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TBillMultiPay;
class TGridFooter;

// "多方式结算支付明细": the cashier pays one bill in several pay modes, adding
// the payment's lines one by one until nothing is unpaid, or looks at the
// lines of a complete payment. It edits the payment's own lines, so every
// rule of a line applies here as on the payment screen.
class Tfm_BillMultiPayInput : public QDialog
{
    Q_OBJECT
public:
    // Opens the dialog modally on the payment: read-only, or editing with
    // the given modes in its mode box.
    static void Execute(TBillMultiPay& pay, bool readOnly, const TPickList& modes, const QSqlDatabase& db,
                        QWidget* parent = nullptr);

    Tfm_BillMultiPayInput(TBillMultiPay& pay, bool readOnly, const TPickList& modes, const QSqlDatabase& db,
                          QWidget* parent = nullptr);

    int CurrentLine() const { return m_current; }
    // Refreshes the whole dialog from the payment.
    void RefreshView();

    // ---- the cashier's actions (the buttons and the mode box) ----
    void ChooseMode(int mode);
    void AddLine();
    void CancelCurrentLine();
    void SwipeCard();
    void ChooseMember();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void build();
    void typeAmount(QLineEdit* edit);
    void showFailure(const std::exception& e);

    TBillMultiPay& m_pay;
    bool m_readOnly;
    TPickList m_modes;
    QSqlDatabase m_db;
    int m_current = 0;
    bool m_cancelOnClose = true;
    bool m_refreshing = false;

    QLabel* m_unpaid = nullptr;
    QComboBox* m_modeBox = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_prompt = nullptr;
    // Cash
    QLineEdit* m_cashTendered = nullptr;
    QLabel* m_cashChange = nullptr;
    QLabel* m_cashPay = nullptr;
    // Bank card and free of charge
    QLineEdit* m_bankAmount = nullptr;
    // Stored value
    QLineEdit* m_storedAmount = nullptr;
    QLabel* m_storedBalance = nullptr;
    QLabel* m_storedCredit = nullptr;
    QPushButton* m_storedSwipe = nullptr;
    // Points
    QLineEdit* m_pointsAmount = nullptr;
    QLabel* m_pointsLeft = nullptr;
    QPushButton* m_pointsSwipe = nullptr;
    // Coupon
    QLineEdit* m_couponFace = nullptr;
    QLabel* m_couponWorth = nullptr;
    // Member credit
    QLineEdit* m_creditAmount = nullptr;
    QLabel* m_creditBalance = nullptr;
    QLabel* m_creditLimit = nullptr;
    QPushButton* m_memberButton = nullptr;

    QPushButton* m_addButton = nullptr;
    QPushButton* m_cancelLineButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QTableWidget* m_grid = nullptr;
    TGridFooter* m_footer = nullptr;
};
