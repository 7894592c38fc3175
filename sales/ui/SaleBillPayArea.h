#pragma once

#include "core/Money.h"
#include "sales/BillMultiPayModel.h"
#include "sales/DM_Sale.h"

#include <QWidget>

class QLabel;
class QTableWidget;
class QToolButton;

// The payment area of the sale bill window: the payment lines of the bill
// in their pay modes over the payment model, with what is owed, paid and
// still unpaid. An open bill is paid here line by line; a settled or
// backed-out bill shows its stored payments, read only.
class TSaleBillPayArea : public QWidget
{
    Q_OBJECT
public:
    explicit TSaleBillPayArea(QWidget* parent = nullptr);

    TBillMultiPayModel& Model() { return m_model; }
    QTableWidget* Grid() const { return m_grid; }

    // Starts the payment afresh for the bill's figures (one empty line).
    void Reset(Money receivable, double amount, Money beforePreferential);
    // Shows the stored payment lines of a settled or backed-out bill.
    void ShowStoredPayments(const QList<TDM_Sale::TStoredPayment>& payments);
    // The cashier's edits of a line (a refused value shows its message).
    void ChoosePayMode(int line, int mode);
    void TypeAmount(int line, const QString& text);
    void AddLine();
    void DeleteCurrentLine();
    void SetLocked(bool locked);

private:
    void refresh();
    void refreshTotals(Money owed, Money paid, Money unpaid);
    bool run(const std::function<void()>& step);

    TBillMultiPayModel m_model;
    QTableWidget* m_grid = nullptr;
    QLabel* m_owed = nullptr;
    QLabel* m_paid = nullptr;
    QLabel* m_unpaid = nullptr;
    QLabel* m_change = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_delete = nullptr;
    bool m_stored = false;
    bool m_locked = false;
    bool m_filling = false;
};
