/*
 * Totals the sales of service items and products per item or per category; one class does both, by
 * the flag its two small subclasses pass in. btnFindClick stores the item kind and the way of
 * reading in m_kind and m_itemOrder and builds a condition to match, and RunQuery then picks one
 * of four statements. The condition and m_itemOrder must agree, because a read in item order takes
 * the kind in its statement and not in the condition. A click on a kind button empties the result,
 * so old rows never stand under the new choice.
 */
#include "reports/ui/frmRB_SaleItemTotal.h"

#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/GridFooter.h"
#include "reports/SaleReports.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/ReportFilters.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmRB_SaleItemTotalBase::TfrmRB_SaleItemTotalBase(bool byCategory, QWidget* parent)
    : TfrmReportBase(parent), m_byCategory(byCategory)
{
    SetAllTitleButtons(true);
    FilterBox()->setFixedHeight(260);
    auto* layout = new QVBoxLayout(FilterBox());
    ReportFilters::AddBillDateRange(layout, QStringLiteral("单据日期 从"), C_BillDate_B, C_BillDate_E);
    layout->addWidget(ReportFilters::NewItemKindGroup(FilterBox(), rb1, rb2, rb3));
    // The clicked signal comes from the user and not from setChecked. It also comes for a button
    // already checked, so that click empties the result too.
    for (QRadioButton* rb : {rb1, rb2, rb3})
        connect(rb, &QRadioButton::clicked, this, &TfrmRB_SaleItemTotalBase::rb1Click);
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_SaleItemTotalBase::btnFindClick);

    // The bar chart of the result.
    ChartData = ReportQuery();
    // ChartData points once at the base form's query model, which every search refills, so it
    // needs no update. Being non-null, it also makes FormShow show the chart commands.
    ChartKind = 1;
    ChartSeries = {{QStringLiteral("数量"), QStringLiteral("数量")},
                   {QStringLiteral("金额"), QStringLiteral("金额")},
                   {QStringLiteral("折后金额"), QStringLiteral("折后金额")}};
    ChartLabelField = ServiceField();
}

// The name serves as result field, column title and chart label alike, so the statements must
// return a column called exactly this.
QString TfrmRB_SaleItemTotalBase::ServiceField() const
{
    return m_byCategory ? QStringLiteral("服务项目分类") : QStringLiteral("服务项目");
}

QString TfrmRB_SaleItemTotalBase::ProductField() const
{
    return m_byCategory ? QStringLiteral("销售产品分类") : QStringLiteral("销售产品");
}

void TfrmRB_SaleItemTotalBase::FormShow()
{
    SetReportTitle(m_byCategory ? QStringLiteral("前台项目、产品分类汇总表")
                                : QStringLiteral("前台项目、产品汇总表"));
    TfrmReportBase::FormShow();
    // Brings the chart label in line with the button checked at the start.
    rb1Click();
}

void TfrmRB_SaleItemTotalBase::rb1Click()
{
    // Only the products choice labels the chart by product; services and all items both use the
    // service field.
    ChartLabelField = rb2->isChecked() ? ProductField() : ServiceField();
    CloseResult();
}

void TfrmRB_SaleItemTotalBase::ShowNameColumns()
{
    ReportFilters::ShowItemNameColumns(Grid(), ServiceField(), ProductField(), rb1, rb2);
}

void TfrmRB_SaleItemTotalBase::btnFindClick()
{
    ClearCondition();
    QString line;
    if (!ReportFilters::TakeSaleBillDates(Condition(), line, QStringLiteral("日期"), C_BillDate_B,
                                          C_BillDate_E))
        return;
    // Set only after the dates were accepted, so a refused search leaves the last kind in place.
    m_kind = rb1->isChecked()   ? TSaleReports::ServiceItems
             : rb2->isChecked() ? TSaleReports::Products
                                : TSaleReports::AllItems;
    // Decided by the date range alone and kept, since RunQuery must choose the statement that fits
    // the condition built here.
    m_itemOrder = TSaleReports::ReadsItemsInItemOrder(C_BillDate_B->date(), C_BillDate_E->date());
    // Read in item order, the item kind is a part of the statement.
    TReportCondition kindOnly;
    // The call is needed in both cases because it also adds the kind to the printed line. In item
    // order its clause goes into kindOnly and is dropped, leaving only the dates in the condition.
    ReportFilters::AppendItemKind(m_itemOrder ? kindOnly : Condition(), line, rb1, rb2);
    SetConditionLine(line);
    RunSearch();
}

void TfrmRB_SaleItemTotalBase::RunQuery()
{
    const auto kind = TSaleReports::ItemKind(m_kind);
    // Only the item order statements take the kind as an argument; the other two get it through
    // the condition.
    if (m_byCategory)
        OpenReportQuery(m_itemOrder ? TSaleReports::ItemTypeTotalInItemOrderSql(kind)
                                    : TSaleReports::ItemTypeTotalSql(),
                        TReportSqlMode::LookUp);
    else
        OpenReportQuery(m_itemOrder ? TSaleReports::ItemTotalInItemOrderSql(kind)
                                    : TSaleReports::ItemTotalSql(),
                        TReportSqlMode::LookUp);
    using C = TReportColumn;
    // Both name columns are always laid out, and ShowNameColumns then picks the visible ones.
    TReportColumns columns{{ServiceField(), ServiceField(), C::Text, true},
                           {ProductField(), ProductField(), C::Text, true}};
    // In the category window the rows are categories already.
    if (!m_byCategory)
        columns += TReportColumn{QStringLiteral("分类"), QStringLiteral("分类"), C::Text, true};
    columns += TReportColumns{{QStringLiteral("数量"), QStringLiteral("数量"), C::Number},
                              {QStringLiteral("金额"), QStringLiteral("金额"), C::Money},
                              {QStringLiteral("折后金额"), QStringLiteral("折后金额"), C::Money}};
    ApplyReportColumns(Grid(), columns);
    ShowNameColumns();
    // The label goes under a name column that is visible: with products chosen, that is the
    // product column.
    SetFooterText(rb2->isChecked() ? ProductField() : ServiceField(), QStringLiteral("合计"));
    SetFooterNumber(QStringLiteral("数量"));
    SetFooterSum(QStringLiteral("金额"));
    SetFooterSum(QStringLiteral("折后金额"));
    FitColumnsToFooter(Grid(), Footer());
}

TfrmRB_SaleItemTotal::TfrmRB_SaleItemTotal(QWidget* parent) : TfrmRB_SaleItemTotalBase(false, parent)
{
    setObjectName(QStringLiteral("frmRB_SaleItemTotal"));
}

void TfrmRB_SaleItemTotal::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_SaleItemTotal>();
}

// Differs from the item window by the flag only, which changes the titles, field names and
// statements.
TfrmRB_SaleItemTypeTotal::TfrmRB_SaleItemTypeTotal(QWidget* parent) : TfrmRB_SaleItemTotalBase(true, parent)
{
    setObjectName(QStringLiteral("frmRB_SaleItemTypeTotal"));
}

void TfrmRB_SaleItemTypeTotal::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_SaleItemTypeTotal>();
}
