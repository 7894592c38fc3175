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
    C_BillDate_B = ReportFilters::NewDateEdit(FilterBox(), QStringLiteral("C_BillDate_B"));
    C_BillDate_E = ReportFilters::NewDateEdit(FilterBox(), QStringLiteral("C_BillDate_E"));
    ReportFilters::AddLabelled(layout, QStringLiteral("单据日期 从"), C_BillDate_B);
    ReportFilters::AddLabelled(layout, QStringLiteral(" 到 "), C_BillDate_E);
    auto* kind = new QGroupBox(QStringLiteral("类型"), FilterBox());
    kind->setObjectName(QStringLiteral("rgType"));
    auto* kindLayout = new QVBoxLayout(kind);
    rb1 = new QRadioButton(QStringLiteral("服务项目"), kind);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(QStringLiteral("销售产品"), kind);
    rb2->setObjectName(QStringLiteral("rb2"));
    rb3 = new QRadioButton(QStringLiteral("全部"), kind);
    rb3->setObjectName(QStringLiteral("rb3"));
    rb1->setChecked(true);
    for (QRadioButton* rb : {rb1, rb2, rb3}) {
        kindLayout->addWidget(rb);
        connect(rb, &QRadioButton::clicked, this, &TfrmRB_SaleItemTotalBase::rb1Click);
    }
    layout->addWidget(kind);
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_SaleItemTotalBase::btnFindClick);

    // The bar chart of the result.
    ChartData = ReportQuery();
    ChartKind = 1;
    ChartSeries = {{QStringLiteral("数量"), QStringLiteral("数量")},
                   {QStringLiteral("金额"), QStringLiteral("金额")},
                   {QStringLiteral("折后金额"), QStringLiteral("折后金额")}};
    ChartLabelField = ServiceField();
}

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
    rb1Click();
}

void TfrmRB_SaleItemTotalBase::rb1Click()
{
    ChartLabelField = rb2->isChecked() ? ProductField() : ServiceField();
    // The result is closed until the next search.
    ReportQuery()->clear();
    Footer()->Clear();
}

void TfrmRB_SaleItemTotalBase::ShowNameColumns()
{
    QAbstractItemModel* model = Grid()->model();
    const int service = DataSetFields::fieldIndex(model, ServiceField());
    const int product = DataSetFields::fieldIndex(model, ProductField());
    if (service >= 0)
        Grid()->setColumnHidden(service, rb2->isChecked());
    if (product >= 0)
        Grid()->setColumnHidden(product, rb1->isChecked());
}

void TfrmRB_SaleItemTotalBase::btnFindClick()
{
    Condition().Clear();
    SetConditionLine(QString());
    QDate first, last;
    if (!ReportFilters::DateOf(C_BillDate_B, first) || !ReportFilters::DateOf(C_BillDate_E, last)) {
        Messenger().showMessage(QStringLiteral("请输入单据日期"));
        return;
    }
    TSaleReports::AppendBillDates(Condition(), first, last);
    QString line = QStringLiteral(" 日期:从") + ReportFilters::DateText(C_BillDate_B) +
                   QStringLiteral(" 到 ") + ReportFilters::DateText(C_BillDate_E);
    if (rb1->isChecked()) {
        TSaleReports::AppendItemKind(Condition(), TSaleReports::ServiceItems);
        line += QStringLiteral(" 类型:服务项目");
    } else if (rb2->isChecked()) {
        TSaleReports::AppendItemKind(Condition(), TSaleReports::Products);
        line += QStringLiteral(" 类型:销售产品");
    }
    SetConditionLine(line);
    try {
        RunQuery();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}

void TfrmRB_SaleItemTotalBase::RunQuery()
{
    OpenReportQuery(m_byCategory ? TSaleReports::ItemTypeTotalSql() : TSaleReports::ItemTotalSql(),
                    TReportSqlMode::LookUp);
    using C = TReportColumn;
    TReportColumns columns{{ServiceField(), ServiceField(), C::Text, true},
                           {ProductField(), ProductField(), C::Text, true}};
    if (!m_byCategory)
        columns += TReportColumn{QStringLiteral("分类"), QStringLiteral("分类"), C::Text, true};
    columns += TReportColumns{{QStringLiteral("数量"), QStringLiteral("数量"), C::Number},
                              {QStringLiteral("金额"), QStringLiteral("金额"), C::Money},
                              {QStringLiteral("折后金额"), QStringLiteral("折后金额"), C::Money}};
    ApplyReportColumns(Grid(), columns);
    ShowNameColumns();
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
    TfrmRB_SaleItemTotal form;
    form.exec();
}

TfrmRB_SaleItemTypeTotal::TfrmRB_SaleItemTypeTotal(QWidget* parent) : TfrmRB_SaleItemTotalBase(true, parent)
{
    setObjectName(QStringLiteral("frmRB_SaleItemTypeTotal"));
}

void TfrmRB_SaleItemTypeTotal::Execute()
{
    TfrmRB_SaleItemTypeTotal form;
    form.exec();
}
