/*
 * Shows front-desk sale bills in two windows, one row per bill and one row per day, behind a
 * shared filter panel. The find button turns the dates, settle state and operator into the base
 * form's condition and its printed line, and RunSearch then calls the window's RunQuery. RunQuery
 * puts the rows in the grid, lays out the columns and sets the footers last, because showing a
 * result clears them. Tables read into memory belong to m_whole or m_days while the grid only
 * points at them, so a new table is shown before the old one is freed.
 */
#include "reports/ui/frmRB_SaleBillTotal.h"

#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "reports/SaleReports.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/ReportFilters.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The payment columns of both bill summaries, in the grid's order.
TReportColumns saleBillPayColumns()
{
    using C = TReportColumn;
    // Each entry starts with the field name in the result, followed by the column title. The two
    // titles that begin with 计次结算| share one band in the header.
    return {{QStringLiteral("现金"), QStringLiteral("现金收入"), C::Money},
            {QStringLiteral("会员储值卡"), QStringLiteral("储值卡消费"), C::Money},
            {QStringLiteral("积分冲减"), QStringLiteral("积分消费"), C::Money},
            {QStringLiteral("次卡"), QStringLiteral("次卡消费"), C::Number},
            {QStringLiteral("优惠券"), QStringLiteral("优惠券消费"), C::Money},
            {QStringLiteral("银行卡"), QStringLiteral("银行卡消费"), C::Money},
            {QStringLiteral("会员挂账"), QStringLiteral("会员挂账"), C::Money},
            {QStringLiteral("免单"), QStringLiteral("免单"), C::Money},
            {QStringLiteral("计次结算账户额"), QStringLiteral("计次结算|账户额"), C::Money},
            {QStringLiteral("计次结算实收额"), QStringLiteral("计次结算|实收额"), C::Money},
            {QStringLiteral("积分"), QStringLiteral("积分"), C::Money}};
}

// Footers: the time card and points columns sum as plain numbers, the
// others as money.
void setSaleBillFooters(TfrmReportBase* report, const TReportColumns& columns)
{
    // The footer is chosen by field name and not by column kind: 积分 is a Money column, yet its
    // total goes through SetFooterNumber. A new payment column gets a money total unless it is
    // named here.
    for (const TReportColumn& c : columns) {
        if (c.field == QStringLiteral("次卡") || c.field == QStringLiteral("积分"))
            report->SetFooterNumber(c.field);
        else
            report->SetFooterSum(c.field);
    }
}

} // namespace

// The helpers create the controls and hand them back in the member pointers, which btnFindClick
// reads later.
TfrmRB_SaleBillFilter::TfrmRB_SaleBillFilter(QWidget* parent) : TfrmReportBase(parent)
{
    // The base form fixes this box at 177 pixels, too low for the dates, three choices and the
    // operator list.
    FilterBox()->setFixedHeight(320);
    auto* layout = new QVBoxLayout(FilterBox());
    ReportFilters::AddBillDateRange(layout, QStringLiteral("单据日期 从"), C_BillDate_B, C_BillDate_E);
    layout->addWidget(ReportFilters::NewChoiceGroup(
        FilterBox(), QStringLiteral("结算情况"), QStringLiteral("rgAccount"),
        {QStringLiteral("已结"), QStringLiteral("未结"), QStringLiteral("全部")}, rb1, rb2, rb3));
    C_Operator = ReportFilters::NewOperatorList(FilterBox(), QStringLiteral("C_Operator"));
    ReportFilters::AddLabelled(layout, QStringLiteral("操作员"), C_Operator);
    // The base form creates the find button but connects nothing to it, so each filter panel has
    // to do so.
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_SaleBillFilter::btnFindClick);
}

void TfrmRB_SaleBillFilter::btnFindClick()
{
    // The Append calls below add to the condition, so without this the clauses of the last search
    // would stay in force.
    ClearCondition();
    QString line;
    if (!ReportFilters::TakeSaleBillDates(Condition(), line, QStringLiteral("单据日期"), C_BillDate_B,
                                          C_BillDate_E))
        return;
    // The same button gives both the clause and the words of the printed line, so the two agree.
    // With neither rb1 nor rb2 checked, the choice is all bills.
    QRadioButton* state = rb1->isChecked() ? rb1 : rb2->isChecked() ? rb2 : rb3;
    TSaleReports::AppendSettleState(Condition(), state == rb1   ? TSaleReports::Settled
                                                 : state == rb2 ? TSaleReports::Unsettled
                                                                : TSaleReports::AnySettleState);
    line += QStringLiteral(" 结算情况:") + state->text();
    // Without a chosen operator the id is not above 0, and neither the condition nor the line
    // mentions one.
    if (const qintptr user = ReportFilters::ChosenOperator(C_Operator); user > 0) {
        TSaleReports::AppendOperator(Condition(), user);
        line += QStringLiteral(" 制单人:") + C_Operator->currentText();
    }
    SetConditionLine(line);
    // This comes last because RunQuery reads the condition at once. A failed read is shown by
    // RunSearch and does not leave this slot.
    RunSearch();
}

// ---------------------------------------------------------------- bill summary

TfrmRB_SaleBillTotal::TfrmRB_SaleBillTotal(QWidget* parent) : TfrmRB_SaleBillFilter(parent)
{
    setObjectName(QStringLiteral("frmRB_SaleBillTotal"));
    SetAllTitleButtons(true);
    // One row per bill: years of them are read as the grid scrolls.
    SetLazyQuery(true);
}

// Defined here because deleting through the unique_ptr needs the full TStreamedTable, which the
// header only forward-declares.
TfrmRB_SaleBillTotal::~TfrmRB_SaleBillTotal() = default;

void TfrmRB_SaleBillTotal::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_SaleBillTotal>();
}

void TfrmRB_SaleBillTotal::FormShow()
{
    SetReportTitle(QStringLiteral("前台收银汇总表"));
    TfrmReportBase::FormShow();
}

// Both ways of reading end in the same columns and footers below. They differ in who holds the
// rows: m_whole, or the base form's query model.
void TfrmRB_SaleBillTotal::RunQuery()
{
    // A few days are read whole with their footers; longer ranges lazily,
    // as the grid scrolls, with the footers in one statement over them (a
    // long range in parts at once).
    bool whole = false;
    if (TSaleReports::ReadsBillTotalWhole(Condition())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor at the end of this block and also when the read throws.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        auto table = std::make_unique<TStreamedTable>(TSaleReports::BillTotalFields());
        TReportSql::TTotals footers;
        // On false the table and its footers are dropped unseen, and the lazy read below takes
        // over.
        whole = TSaleReports::ReadBillTotalWhole(DMSys->Connection(), Condition(), table.get(), &footers);
        if (whole) {
            // The grid must leave the old table before m_whole is overwritten, since that
            // assignment deletes it.
            ShowRowsWithTotals(table.get(), footers);
            // The grid kept the last result until this one was read whole.
            m_whole = std::move(table);
        }
    }
    if (!whole) {
        OpenReportQuery(TSaleReports::BillTotalSql(), TReportSqlMode::LookUp);
        // Must follow OpenReportQuery, which drops stored totals. Without it the first footer
        // would have QueryTotals build them from the opened statement.
        SetQueryTotals(TSaleReports::BillTotalFooters(DMSys->Connection(), Condition()));
        // The old table can go only now that the grid shows the query.
        m_whole.reset();
    }
    using C = TReportColumn;
    // The first five columns are texts and all later ones are amounts. The mid(5) below counts on
    // that, so a text column added here changes that number too.
    TReportColumns columns{{QStringLiteral("vhrBillCode"), QStringLiteral("单据号"), C::Text, true},
                           {QStringLiteral("vhrAddCode"), QStringLiteral("附加号"), C::Text, true},
                           {QStringLiteral("vhrBuyerCode"), QStringLiteral("顾客编码"), C::Text, true},
                           {QStringLiteral("vhrBuyerName"), QStringLiteral("顾客姓名"), C::Text, true},
                           {QStringLiteral("vhrBuyerCardCode"), QStringLiteral("会员卡号"), C::Text, true},
                           {QStringLiteral("decSaleTotal"), QStringLiteral("消费合计"), C::Money},
                           {QStringLiteral("decDiscountTotal"), QStringLiteral("折后合计"), C::Money},
                           {QStringLiteral("decPreferentialMoney"), QStringLiteral("优惠金额"), C::Money},
                           {QStringLiteral("现金实收"), QStringLiteral("现金实收"), C::Money},
                           {QStringLiteral("现金找零"), QStringLiteral("现金找零"), C::Money}};
    columns += saleBillPayColumns();
    ApplyReportColumns(Grid(), columns);

    // Every footer, the bills of women and of men with them, over all the
    // bills.
    SetFooterText(QStringLiteral("vhrBillCode"), QStringLiteral("合计"));
    SetFooterCount(QStringLiteral("vhrAddCode"));
    // 女客 and 男客 are fields of the totals without a grid column of their own. The sum is rounded to
    // a whole count, so 11.9999 would print as 12.
    const auto customers = [this](const QString& field) {
        return qRound64(QueryTotals().Sum(field).toDouble());
    };
    SetFooterText(QStringLiteral("vhrBuyerCode"),
                  QStringLiteral("女客:%1").arg(customers(QStringLiteral("女客"))));
    SetFooterText(QStringLiteral("vhrBuyerName"),
                  QStringLiteral("男客:%1").arg(customers(QStringLiteral("男客"))));
    // Skips the five text columns: 10 columns here and 11 payment columns leave 16 with a sum.
    setSaleBillFooters(this, columns.mid(5));
    FitColumnsToFooter(Grid(), Footer());
}

// ---------------------------------------------------------------- daily summary

TfrmRB_SaleBillTotalByDay::TfrmRB_SaleBillTotalByDay(QWidget* parent) : TfrmRB_SaleBillFilter(parent)
{
    setObjectName(QStringLiteral("frmRB_SaleBillTotalByDay"));
    SetAllTitleButtons(true);
}

TfrmRB_SaleBillTotalByDay::~TfrmRB_SaleBillTotalByDay() = default;

void TfrmRB_SaleBillTotalByDay::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_SaleBillTotalByDay>();
}

void TfrmRB_SaleBillTotalByDay::FormShow()
{
    SetReportTitle(QStringLiteral("前台收银每日汇总表"));
    TfrmReportBase::FormShow();
}

// The days are always read into memory, so the footers add up the model's rows and no totals
// statement is needed.
void TfrmRB_SaleBillTotalByDay::RunQuery()
{
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        // The days of a long range read in parts at once; the grid keeps its
        // last result when the read fails.
        auto days = std::make_unique<QStandardItemModel>();
        TSaleReports::ReadBillTotalByDay(DMSys->Connection(), Condition(), days.get());
        // Shown before m_days takes the table over, as that assignment deletes the days the grid
        // showed until now. A read that throws never gets here.
        ShowRowsRead(days.get());
        m_days = std::move(days);
    }
    using C = TReportColumn;
    TReportColumns columns{{QStringLiteral("dtmFillDate"), QStringLiteral("日期"), C::Date, true}};
    columns += saleBillPayColumns();
    columns += TReportColumns{{QStringLiteral("decSaleTotal"), QStringLiteral("消费合计"), C::Money},
                              {QStringLiteral("decDiscountTotal"), QStringLiteral("折后合计"), C::Money},
                              {QStringLiteral("服务消费合计"), QStringLiteral("服务消费合计"), C::Money},
                              {QStringLiteral("服务折后合计"), QStringLiteral("服务折后合计"), C::Money},
                              {QStringLiteral("产品消费合计"), QStringLiteral("产品消费合计"), C::Money},
                              {QStringLiteral("产品折后合计"), QStringLiteral("产品折后合计"), C::Money},
                              {QStringLiteral("decPreferentialMoney"), QStringLiteral("优惠金额"), C::Money}};
    ApplyReportColumns(Grid(), columns);

    // Counts the rows of the model, one per day: 31 rows give 合计:31.
    SetFooterText(QStringLiteral("dtmFillDate"), QStringLiteral("合计:%1").arg(m_days->rowCount()));
    // Leaves out the date only, so the 11 payment columns and the 7 totals after them each get a
    // footer.
    setSaleBillFooters(this, columns.mid(1));
    FitColumnsToFooter(Grid(), Footer());
}
