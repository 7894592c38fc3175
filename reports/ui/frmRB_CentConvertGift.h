#pragma once

#include "reports/ui/frmReportBase.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QStandardItemModel;

// The points-for-gift reports: the detail "积分兑换礼品明细表" and the totals
// per gift "积分兑换礼品汇总表", filtered by card number and exchange date.
class TfrmRB_CentConvertGiftBase : public TfrmReportBase
{
    Q_OBJECT
public:
    TfrmRB_CentConvertGiftBase(bool total, QWidget* parent);

    void btnFindClick();
    void chkDateClick();

    QLineEdit* C_CardNO = nullptr;
    QCheckBox* chkDate = nullptr;
    QDateEdit* C_Date_B = nullptr;
    QDateEdit* C_Date_E = nullptr;

protected:
    void FormShow() override;

private:
    bool m_total;
};

class TfrmRB_CentConvertGiftEntry : public TfrmRB_CentConvertGiftBase
{
    Q_OBJECT
public:
    explicit TfrmRB_CentConvertGiftEntry(QWidget* parent = nullptr);
    void RunQuery() override;
    static void Execute();
};

class TfrmRB_CentConvertGiftTotal : public TfrmRB_CentConvertGiftBase
{
    Q_OBJECT
public:
    explicit TfrmRB_CentConvertGiftTotal(QWidget* parent = nullptr);
    void RunQuery() override;
    static void Execute();
};

// "卡类型统计表": per card type not stopped the valid cards with their money
// and times left, with a bar chart of the valid cards.
class TfrmRB_CardTypeSum : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRB_CardTypeSum(QWidget* parent = nullptr);
    void RunQuery() override;
    static void Execute();

    QStandardItemModel* Result() const { return m_result; }

protected:
    void FormShow() override;

private:
    QStandardItemModel* m_result = nullptr;
};
