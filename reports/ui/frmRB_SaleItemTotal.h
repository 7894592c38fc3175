#pragma once

#include "reports/ui/frmReportBase.h"

class QDateEdit;
class QRadioButton;

// The front-desk item summaries of settled live bills: per service item or
// product ("前台项目、产品汇总表") or per category ("前台项目、产品分类汇总表"),
// with a type switch and a bar chart of quantity and money.
class TfrmRB_SaleItemTotalBase : public TfrmReportBase
{
    Q_OBJECT
public:
    // byCategory: one row per category instead of per item.
    TfrmRB_SaleItemTotalBase(bool byCategory, QWidget* parent);

    void btnFindClick();
    // The type switch: shows the name columns of the chosen type, sets the
    // chart's label field and empties the result until the next search.
    void rb1Click();
    void RunQuery() override;

    QDateEdit* C_BillDate_B = nullptr;
    QDateEdit* C_BillDate_E = nullptr;
    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QRadioButton* rb3 = nullptr;

protected:
    void FormShow() override;

private:
    QString ServiceField() const;
    QString ProductField() const;
    void ShowNameColumns();

    bool m_byCategory;
    // The last search: its item kind, and whether its range is read in
    // item order (the condition then holds the bills' dates only).
    int m_kind = 2;
    bool m_itemOrder = false;
};

class TfrmRB_SaleItemTotal : public TfrmRB_SaleItemTotalBase
{
    Q_OBJECT
public:
    explicit TfrmRB_SaleItemTotal(QWidget* parent = nullptr);
    static void Execute();
};

class TfrmRB_SaleItemTypeTotal : public TfrmRB_SaleItemTotalBase
{
    Q_OBJECT
public:
    explicit TfrmRB_SaleItemTypeTotal(QWidget* parent = nullptr);
    static void Execute();
};
