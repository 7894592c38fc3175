#pragma once

#include "reports/ui/frmReportBase.h"

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QStandardItemModel;
class TStreamedTable;

// The filter panel and search of the revenue reports: dates, the operator
// and whether top-ups and withdrawals follow the sales' workday.
class TfrmRB_RevenueFilter : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRB_RevenueFilter(QWidget* parent = nullptr);

    // Builds the sale condition and the member lists' condition, then runs
    // the query; an empty date stops it with "请输入日期".
    void btnFindClick();
    QString ListCondition() const { return m_listCondition; }

    QDateEdit* C_BillDate_B = nullptr;
    QDateEdit* C_BillDate_E = nullptr;
    QComboBox* C_Operator = nullptr;
    QCheckBox* C_WorkdayBeginTime_Use = nullptr;

private:
    QString m_listCondition;
};

// "收入明细表": sale entries with a subtotal row per bill, each top-up and
// withdrawal, and the total rows.
class TfrmRB_RevenueEntry : public TfrmRB_RevenueFilter
{
    Q_OBJECT
public:
    explicit TfrmRB_RevenueEntry(QWidget* parent = nullptr);
    static void Execute();
    void RunQuery() override;
    QAbstractItemModel* Result() const;

protected:
    void FormShow() override;

private:
    TStreamedTable* m_result = nullptr;
};

// "收入统计表": one row per day with sale payments, top-ups and withdrawals;
// the line chart shows the sale payments.
class TfrmRB_RevenueTotal : public TfrmRB_RevenueFilter
{
    Q_OBJECT
public:
    explicit TfrmRB_RevenueTotal(QWidget* parent = nullptr);
    static void Execute();
    void RunQuery() override;
    QStandardItemModel* Result() const { return m_result; }
    QStandardItemModel* ChartRows() const { return m_chartRows; }

protected:
    void FormShow() override;

private:
    QStandardItemModel* m_result = nullptr;
    QStandardItemModel* m_chartRows = nullptr;
};
