#pragma once

#include "reports/ui/frmReportBase.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QRadioButton;
class QStandardItemModel;
class TStreamedTable;

// The filter panel and search of the front-desk bill summaries: bill dates,
// "结算情况" (settled, unsettled, all) and the operator who settled them.
class TfrmRB_SaleBillFilter : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRB_SaleBillFilter(QWidget* parent = nullptr);

    // Builds the condition and runs the query; an empty date stops it with
    // "请输入单据日期".
    void btnFindClick();

    QDateEdit* C_BillDate_B = nullptr;
    QDateEdit* C_BillDate_E = nullptr;
    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QRadioButton* rb3 = nullptr;
    QComboBox* C_Operator = nullptr;
};

// "前台收银汇总表": one row per live sale bill with its payment by pay mode.
class TfrmRB_SaleBillTotal : public TfrmRB_SaleBillFilter
{
    Q_OBJECT
public:
    explicit TfrmRB_SaleBillTotal(QWidget* parent = nullptr);
    ~TfrmRB_SaleBillTotal() override;
    static void Execute();
    void RunQuery() override;

protected:
    void FormShow() override;

private:
    std::unique_ptr<TStreamedTable> m_whole; // a few days' rows read whole
};

// "前台收银每日汇总表": the bill summary's rows added up per bill date.
class TfrmRB_SaleBillTotalByDay : public TfrmRB_SaleBillFilter
{
    Q_OBJECT
public:
    explicit TfrmRB_SaleBillTotalByDay(QWidget* parent = nullptr);
    ~TfrmRB_SaleBillTotalByDay() override;
    static void Execute();
    void RunQuery() override;
    // The days of the last search, one row each.
    const QStandardItemModel* Days() const { return m_days.get(); }

protected:
    void FormShow() override;

private:
    std::unique_ptr<QStandardItemModel> m_days;
};
