#pragma once

#include "reports/MemberMoneyReports.h"
#include "reports/ui/frmReportBase.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

// The in-store income and expense reports: the detail "店内收、支明细表" and
// the item summary "店内收、支项目汇总表", filtered by bill date, audit state,
// item and bill type.
class TfrmRB_ExpenseBase : public TfrmReportBase
{
    Q_OBJECT
public:
    TfrmRB_ExpenseBase(bool itemTotal, QWidget* parent);

    void btnFindClick();
    // Checking the type box with no type chosen chooses the first type.
    void chk_BillTypeClick();

    QDateEdit* C_BillDate_B = nullptr;
    QDateEdit* C_BillDate_E = nullptr;
    QComboBox* C_Item = nullptr;
    QComboBox* C_Audit = nullptr;
    QCheckBox* chk_BillType = nullptr;
    QComboBox* C_BillType = nullptr;

protected:
    void FormShow() override;

private:
    bool m_itemTotal;
};

class TfrmRB_ExpenseEntry : public TfrmRB_ExpenseBase
{
    Q_OBJECT
public:
    explicit TfrmRB_ExpenseEntry(QWidget* parent = nullptr);
    void RunQuery() override;
    static void Execute();
};

class TfrmRB_ExpenseItemTotal : public TfrmRB_ExpenseBase
{
    Q_OBJECT
public:
    explicit TfrmRB_ExpenseItemTotal(QWidget* parent = nullptr);
    void RunQuery() override;
    static void Execute();
};

// "会员存、取款明细表" and "会员卡历史记录": the member money reports that
// list the rows of several sources, read as the grid scrolls, with the
// footers of all of them.
class TfrmRB_MemberMoneyBase : public TfrmReportBase
{
    Q_OBJECT
public:
    TfrmRB_MemberMoneyBase(bool history, QWidget* parent);

    void btnFindClick();
    void chkDateClick();

    QCheckBox* chkDate = nullptr;
    QDateEdit* C_Date_B = nullptr;
    QDateEdit* C_Date_E = nullptr;
    QLineEdit* C_CardNO = nullptr;
    // The kind (money in/out only).
    QRadioButton* rbSave = nullptr;
    QRadioButton* rbWithdraw = nullptr;
    QRadioButton* rbAll = nullptr;

    QAbstractItemModel* Result() const { return m_result; }

protected:
    void FormShow() override;
    TMemberMoneyReports::Conditions m_conditions;
    TStreamedTable* m_result = nullptr;

private:
    bool m_history;
};

class TfrmRB_MemberMoneyInOut : public TfrmRB_MemberMoneyBase
{
    Q_OBJECT
public:
    explicit TfrmRB_MemberMoneyInOut(QWidget* parent = nullptr);
    void RunQuery() override;
    static void Execute();
};

class TfrmRB_MemberHistory : public TfrmRB_MemberMoneyBase
{
    Q_OBJECT
public:
    explicit TfrmRB_MemberHistory(QWidget* parent = nullptr);
    void RunQuery() override;
    static void Execute();
};

// "会员卡统计表": the live member cards with balance, times and points.
class TfrmRB_MemberStat : public TfrmReportBase
{
    Q_OBJECT
public:
    explicit TfrmRB_MemberStat(QWidget* parent = nullptr);

    void btnFindClick();
    void RunQuery() override;
    static void Execute();

    QComboBox* C_CardType = nullptr;
    QLineEdit* C_CardNO = nullptr;
    QCheckBox* chkCreateTime = nullptr;
    QDateEdit* C_Date_B = nullptr;
    QDateEdit* C_Date_E = nullptr;

protected:
    void FormShow() override;
};
