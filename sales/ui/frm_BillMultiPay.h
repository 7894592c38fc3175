#pragma once

#include <memory>

#include "core/Money.h"
#include "sales/BillMultiPay.h"

#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The payment frame of the sale bill: the pay-mode box on the left and, on
// the right, the editor of the current payment line with the unpaid rest,
// the other lines' money and the buttons for several lines ("其他方式") and
// to start again ("初始结算"); a saved bill shows what it was paid. The
// payment's rules and its commit live in Payment().
class Tfrm_BillMultiPay : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_BillMultiPay(QWidget* parent = nullptr);
    // Shows a payment owned elsewhere (the sale bill's), which outlives the
    // frame's use of it.
    explicit Tfrm_BillMultiPay(TBillMultiPay& payment, QWidget* parent = nullptr);
    ~Tfrm_BillMultiPay() override;

    TBillMultiPay& Payment() { return m_pay; }
    TBillMultiPayModel& Model() { return m_pay.Model(); }

    // ---- operations of the sale bill ----
    void SetConnection(const QSqlDatabase& db);
    void LoadBill(int billId) { m_pay.LoadBill(billId); }
    void SetBillTotals(int timeOnlyItems, Money beforeDiscount, Money receivable, double quantity)
    {
        m_pay.SetBillTotals(timeOnlyItems, beforeDiscount, receivable, quantity);
    }
    void SetOldTimeCardTimes(int times) { m_pay.SetOldTimeCardTimes(times); }
    void BindMoneyCard(int cardId) { m_pay.BindMoneyCard(cardId); }
    void BindTimeCard(int cardId) { m_pay.BindTimeCard(cardId); }
    void BindPackageCard(int cardId) { m_pay.BindPackageCard(cardId); }
    void SetBillMemberID(int memberId) { m_pay.SetBillMemberID(memberId); }
    // A refused mode is shown as a message.
    void SelectPayMode(int mode);
    Money GetShouldPayMoney() const { return m_pay.GetShouldPayMoney(); }
    bool IsPayComplete() const { return m_pay.IsPayComplete(); }
    bool IsBoundCardUsed() const { return m_pay.IsBoundCardUsed(); }
    bool NeedsCreditAuthorisation() const { return m_pay.NeedsCreditAuthorisation(); }
    int GetBoundCardKind() const { return m_pay.GetBoundCardKind(); }
    bool HasTimeCardPayableItems() { return m_pay.HasTimeCardPayableItems(); }
    bool IsEntryPaidByTimeItem(int entryId) const { return m_pay.IsEntryPaidByTimeItem(entryId); }
    void SaveBillPayments(int billId, const QString& billCode, bool undoOnly);
    // Money value of one point, and whether a coupon is worth its face value
    // scaled by the bill's discount.
    void SetPointsRate(double rate) { Model().pointsRate = rate; }
    void SetCouponConversion(bool on) { Model().couponConversion = on; }
    // The focus on the current line's editor (the cashier asked for it).
    void FocusPayInput();
    void FocusCurrentPayEditor();

    // ---- the cashier's actions ----
    void PickPayMode(int mode);
    void OpenOtherModes();
    void RestartPayment();
    void SwipeCard();
    void ChooseMember();
    void SetTimeItems();

    // The dialog's list of modes for this payment.
    TPickList DialogPayModes() const;
    void RefreshView();

private:
    void build();
    void rebuildModeBox();
    void typeAmount(QLineEdit* edit);
    void typeTimes();
    void focusEditorOf(int mode);
    bool somethingToPay() const;

    std::unique_ptr<TBillMultiPay> m_ownPay;
    TBillMultiPay& m_pay;
    QSqlDatabase m_db;
    bool m_detached = false; // the dialog or the commit works on the lines
    bool m_refreshing = false;
    int m_boxModesKey = -1;

    QLabel* m_modeCaption = nullptr;
    QComboBox* m_modeBox = nullptr;
    QWidget* m_editRow = nullptr;
    QWidget* m_amountPanel = nullptr;
    QLabel* m_amountCaption = nullptr;
    QLineEdit* m_amount = nullptr;
    QLabel* m_secondCaption = nullptr;
    QLabel* m_secondValue = nullptr;
    QPushButton* m_swipeButton = nullptr;
    QPushButton* m_timeItemsButton = nullptr;
    QPushButton* m_memberButton = nullptr;
    QWidget* m_otherPanel = nullptr;
    QLabel* m_otherMoney = nullptr;
    QWidget* m_unpaidPanel = nullptr;
    QLabel* m_unpaidCaption = nullptr;
    QLabel* m_unpaid = nullptr;
    QPushButton* m_otherButton = nullptr;
    QPushButton* m_restartButton = nullptr;
    // The old time card's row.
    QWidget* m_timesRow = nullptr;
    QLineEdit* m_times = nullptr;
    QLabel* m_timesLeft = nullptr;
    QLabel* m_timesUnpaid = nullptr;
    QPushButton* m_timesRestart = nullptr;
    // A saved bill.
    QWidget* m_savedRow = nullptr;
    QLabel* m_savedTotal = nullptr;
    QPushButton* m_savedDetails = nullptr;
    QLabel* m_savedCardCaption = nullptr;
    QLabel* m_savedCardValue = nullptr;
    QLabel* m_savedTimesCaption = nullptr;
    QLabel* m_savedTimes = nullptr;
    QLabel* m_savedCardTimesCaption = nullptr;
    QLabel* m_savedCardTimes = nullptr;
};
