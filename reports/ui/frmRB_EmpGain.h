#pragma once

#include "reports/EmpGainReports.h"
#include "reports/ui/frmReportBase.h"

class QComboBox;
class QDateEdit;
class QRadioButton;
class QStandardItemModel;

// The filter panel the employee commission reports share: bill dates and
// the employee.
class TfrmRB_EmpGainFilter : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRB_EmpGainFilter(QWidget* parent = nullptr);

    QDateEdit* C_BillDate_B = nullptr;
    QDateEdit* C_BillDate_E = nullptr;
    // "员工": employees not deleted by code, with one blank item at the end.
    QComboBox* C_Emp = nullptr;

protected:
    // Clears the condition, then puts the dates into it and the condition
    // line; an empty date stops with "请输入单据日期" (false).
    bool StartCondition(QString& line);
    // The chosen employee's id, 0 for none.
    qintptr ChosenEmployee() const;
    // The program's connection the reports read.
    static QSqlDatabase connection();
};

// "员工提成明细表": one row per employee share of an entry, with the
// customer and designated counts in the footer.
class TfrmRB_EmpGainEntry : public TfrmRB_EmpGainFilter
{
    Q_OBJECT
public:
    explicit TfrmRB_EmpGainEntry(QWidget* parent = nullptr);
    static void Execute();
    void RunQuery() override;

    void btnFindClick();
    // The type radios: the item name columns of the kind shown; the result
    // is closed until the next search.
    void rb1Click();

    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QRadioButton* rb3 = nullptr;

protected:
    void FormShow() override;

private:
    void showNameColumns();

    // The search's filters without its days, and its days, for the footer.
    TReportCondition m_footerFilters;
    QDate m_firstDay;
    QDate m_lastDay;
};

// "员工提成统计表": one employee's shares followed by the summary rows.
class TfrmRB_EmpGainTotal : public TfrmRB_EmpGainFilter
{
    Q_OBJECT
public:
    explicit TfrmRB_EmpGainTotal(QWidget* parent = nullptr);
    static void Execute();
    void RunQuery() override;

    // Without an employee: "请选择员工", nothing is queried.
    void btnFindClick();

    QStandardItemModel* Result() const { return m_result; }
    const TEmpGainSummary& Summary() const { return m_summary; }

protected:
    void FormShow() override;

private:
    QStandardItemModel* m_result = nullptr;
    TEmpGainSummary m_summary;
};
