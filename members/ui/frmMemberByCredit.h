#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QStandardItemModel;
class QTableView;
class QWidget;
class TFram_Pagination;

// "顾客挂账欠款列表": customers whose member-credit account is in debt
// within a range, their repayment and a debt SMS.
class TfrmMemberByCredit : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PageSize = 30;

    explicit TfrmMemberByCredit(QWidget* parent = nullptr);

    // The bounds of the debt (0: open); searches and shows modally.
    static void ShowMemberCreditList(double lower, double upper);

    void SetRange(double lower, double upper);
    void Search();
    void Repay();
    void SendSms();
    void SendSmsToAll();

    QDoubleSpinBox* LowerEdit() const { return m_lower; }
    QDoubleSpinBox* UpperEdit() const { return m_upper; }
    QStandardItemModel* Members() const { return m_members; }
    QTableView* Grid() const { return m_grid; }
    TFram_Pagination* PageBar() const { return m_pageBar; }

private:
    void LoadPage(int page);

    QDoubleSpinBox* m_lower;
    QDoubleSpinBox* m_upper;
    QStandardItemModel* m_members;
    QTableView* m_grid;
    QWidget* m_pagePanel;
    TFram_Pagination* m_pageBar;
};
