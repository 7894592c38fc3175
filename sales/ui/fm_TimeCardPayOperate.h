#pragma once

#include "sales/TimeCardPayOperation.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "计次结算": settles entries of the sale bill with the time-item accounts
// of one card for one payment line (pay mode 7). Shows the entries a time
// item could pay and the bound card's accounts with the times each would
// give, lets the cashier choose, and fills the payment line. Books nothing.
class Tfm_TimeCardPayOperate : public QDialog
{
    Q_OBJECT
public:
    // Shows the dialog modally over the payment line and the payable entries
    // (changed in place); answers true when the payment was completed.
    static bool Execute(int boundCardId, TPayLine& line, QList<TTimePayableEntry>& entries,
                        const TCardPayHandlers& handlers, QWidget* parent = nullptr);

    Tfm_TimeCardPayOperate(int boundCardId, TPayLine& line, QList<TTimePayableEntry>& entries,
                           const TCardPayHandlers& handlers, QWidget* parent = nullptr);

    TTimeCardPayOperation& Operation() { return m_op; }
    bool Completed() const { return m_completed; }
    // The grids' checks as the cashier clicks them.
    void TickEntry(int entry, bool on);
    void TickRow(int shownRow, bool on);
    void SwipeCard();
    void CompletePayment();

private:
    void refresh();

    TTimeCardPayOperation m_op;
    bool m_completed = false;
    bool m_refreshing = false;
    QTableWidget* DBGridEh_CanTimeCardPayItems = nullptr;
    QTableWidget* DBGridEh_TimeCardPayItems = nullptr;
    QLabel* m_payMoneySum = nullptr;
    QPushButton* Btn_RefreshCard = nullptr;
    QPushButton* Btn_PayComplete = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};
