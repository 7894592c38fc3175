/*
 * Turns a choice of dates, operator and workday setting into two conditions and shows the matching
 * income either row by row or per day. The find button leads to btnFindClick, which puts the sale
 * condition in the base form and the condition for top-ups and withdrawals in m_listCondition,
 * then starts the search that runs the RunQuery of the open report. The detail report streams its
 * rows into a table made once in its constructor, while the daily report refills two in-memory
 * tables, one for the grid and one for the chart. RunQuery reads both conditions as they stand, so
 * they must be complete before the search starts.
 */
#include "reports/ui/frmRB_Revenue.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/GridFooter.h"
#include "members/MemoryTable.h"
#include "reports/RevenueReports.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/ReportFilters.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmRB_RevenueFilter::TfrmRB_RevenueFilter(QWidget* parent) : TfrmReportBase(parent)
{
    FilterBox()->setFixedHeight(250);
    auto* layout = new QVBoxLayout(FilterBox());
    // The two date members are null until this call hands back the edits it creates, so it has to
    // come before anything that reads them.
    ReportFilters::AddBillDateRange(layout, QStringLiteral("日期 从"), C_BillDate_B, C_BillDate_E);
    C_Operator = ReportFilters::NewOperatorList(FilterBox(), QStringLiteral("C_Operator"));
    ReportFilters::AddLabelled(layout, QStringLiteral("操作员"), C_Operator);
    // On two lines: the panel is narrow.
    C_WorkdayBeginTime_Use =
        new QCheckBox(QStringLiteral("查询存取款时,\n启用工作日开始\n时间"), FilterBox());
    C_WorkdayBeginTime_Use->setObjectName(QStringLiteral("C_WorkdayBeginTime_Use"));
    // Checked from the start, so a first search already uses the workday start for top-ups and
    // withdrawals unless the user clears the box.
    C_WorkdayBeginTime_Use->setChecked(true);
    layout->addWidget(C_WorkdayBeginTime_Use);
    // Connected once here for both reports; what differs between them is only the RunQuery
    // override reached through the search.
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_RevenueFilter::btnFindClick);
}

// Collects the filter in a fixed order: clear, check the dates, build both conditions, describe
// them, search. A return at the date check runs no query and leaves m_listCondition empty.
void TfrmRB_RevenueFilter::btnFindClick()
{
    // The sale condition is built by appending, so without this clearing a second search would add
    // its terms to those of the first.
    ClearCondition();
    m_listCondition.clear();
    QDate first, last;
    if (!ReportFilters::TakeDateRange(C_BillDate_B, C_BillDate_E, QStringLiteral("请输入日期"), first, last))
        return;
    QDateTime start, end;
    // The check box affects only these bounds, which go into the list condition. The sale
    // condition below takes the plain first and last dates whether the box is checked or not.
    TRevenueReports::CardMoneyBounds(first, last, C_WorkdayBeginTime_Use->isChecked(), start, end);
    const qintptr user = ReportFilters::ChosenOperator(C_Operator);
    TRevenueReports::AppendSaleCondition(Condition(), first, last, user);
    m_listCondition = TRevenueReports::ListCondition(start, end, user);
    QString line = ReportFilters::DateRangeLine(QStringLiteral("日期"), C_BillDate_B, C_BillDate_E);
    // Only a value above 0 counts as a chosen operator here: 7 adds the name to the line, 0 leaves
    // the line with the dates alone. Both conditions receive the value either way.
    if (user > 0)
        line += QStringLiteral(" 制单人:") + C_Operator->currentText();
    SetConditionLine(line);
    // Comes last because RunQuery reads the conditions set above.
    RunSearch();
}

// ---------------------------------------------------------------- detail

TfrmRB_RevenueEntry::TfrmRB_RevenueEntry(QWidget* parent) : TfrmRB_RevenueFilter(parent)
{
    setObjectName(QStringLiteral("frmRB_RevenueEntry"));
    // Its rows run to millions over years: they are read as the grid
    // scrolls to them.
    m_result = new TStreamedTable(TRevenueReports::EntryFields(), {QStringLiteral("Time")}, this);
    // The detail has its total rows instead of a footer.
    Footer()->hide();
}

void TfrmRB_RevenueEntry::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_RevenueEntry>();
}

// The form owns the table as its QObject parent, so the pointer is valid only while the form
// lives.
QAbstractItemModel* TfrmRB_RevenueEntry::Result() const
{
    return m_result;
}

void TfrmRB_RevenueEntry::FormShow()
{
    SetReportTitle(QStringLiteral("收入明细表"));
    TfrmReportBase::FormShow();
}

void TfrmRB_RevenueEntry::RunQuery()
{
    // Holds back painting while rows and columns change. An early return added further down would
    // have to turn updates on again, or the grid would stay frozen.
    Grid()->setUpdatesEnabled(false);
    // Without a DMSys object the query uses the connection registered under the main connection
    // name, and the make time below falls back to the local clock.
    TRevenueReports::OpenEntryList(m_result, Condition(), ListCondition(),
                                   DMSys ? DMSys->Connection()
                                         : QSqlDatabase::database(TDMSys::MainConnectionName()));
    ShowMemoryResult(m_result);
    SetMakeTime(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
    using C = TReportColumn;
    ApplyReportColumns(
        Grid(), {{QStringLiteral("DataTypeName"), QStringLiteral("类型"), C::Text, true},
                 {QStringLiteral("Time"), QStringLiteral("日期"), C::Date, true},
                 {QStringLiteral("BillCode"), QStringLiteral("单据号")},
                 {QStringLiteral("AddCode"), QStringLiteral("附加号"), C::Text, true},
                 {QStringLiteral("MemberName"), QStringLiteral("顾客"), C::Text, true},
                 {QStringLiteral("MemberCardNO"), QStringLiteral("会员卡号"), C::Text, true},
                 {QStringLiteral("SItem"), QStringLiteral("服务项目"), C::Text, true},
                 {QStringLiteral("PItem"), QStringLiteral("销售商品"), C::Text, true},
                 {QStringLiteral("Amount"), QStringLiteral("数量"), C::Number},
                 {QStringLiteral("Price"), QStringLiteral("单价"), C::Money},
                 {QStringLiteral("SaleMoney"), QStringLiteral("金额"), C::Money},
                 {QStringLiteral("Discount"), QStringLiteral("折扣"), C::Money},
                 {QStringLiteral("DiscountMoney"), QStringLiteral("折后金额"), C::Money},
                 {QStringLiteral("PreferentialMoney"), QStringLiteral("优惠金额"), C::Money},
                 {QStringLiteral("Cash"), QStringLiteral("现金收入"), C::Money},
                 {QStringLiteral("CardMoney"), QStringLiteral("卡内消费"), C::Money},
                 {QStringLiteral("JFMoney"), QStringLiteral("积分消费"), C::Money},
                 {QStringLiteral("TimeCard"), QStringLiteral("次卡消费"), C::Number},
                 {QStringLiteral("TicketMoney"), QStringLiteral("优惠券"), C::Money},
                 {QStringLiteral("BankMoney"), QStringLiteral("银行卡"), C::Money},
                 {QStringLiteral("CreditMoney"), QStringLiteral("会员挂账"), C::Money},
                 {QStringLiteral("FreeMoney"), QStringLiteral("免单"), C::Money},
                 {QStringLiteral("NewTimeCardAccountMoney"), QStringLiteral("计次结算|账户额"), C::Money},
                 {QStringLiteral("NewTimeCardFundMoney"), QStringLiteral("计次结算|实收额"), C::Money},
                 {QStringLiteral("SaveAccountMoney"), QStringLiteral("充值金额"), C::Money},
                 {QStringLiteral("SaveFundMoney"), QStringLiteral("充值实收"), C::Money},
                 {QStringLiteral("Withdrawal"), QStringLiteral("取款金额"), C::Money},
                 {QStringLiteral("OpMan"), QStringLiteral("员工"), C::Text, true}});
    // With no rows, index(0, 1) would be an invalid index, so the current cell is set only when
    // there is a first row.
    if (m_result->rowCount() > 0)
        Grid()->setCurrentIndex(m_result->index(0, 1));
    Grid()->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- daily

TfrmRB_RevenueTotal::TfrmRB_RevenueTotal(QWidget* parent) : TfrmRB_RevenueFilter(parent)
{
    setObjectName(QStringLiteral("frmRB_RevenueTotal"));
    m_result = MemoryTable::Create(TRevenueReports::DayFields(), this);
    // The line chart of the sale payments per day.
    m_chartRows = MemoryTable::Create(TRevenueReports::SaleDayChartFields(), this);
    // The chart keeps pointing at this one table, which RunQuery refills in place, so a new search
    // needs no new assignment.
    ChartData = m_chartRows;
    ChartKind = 0;
    ChartValueField = QStringLiteral("日期");
    // Four payment kinds are drawn. These names belong to the chart table and differ from the
    // grid's field names, such as Money_Cash for the cash column.
    ChartSeries = {{QStringLiteral("现金收入"), QStringLiteral("现金收入")},
                   {QStringLiteral("卡内消费"), QStringLiteral("卡内消费")},
                   {QStringLiteral("银行卡"), QStringLiteral("银行卡")},
                   {QStringLiteral("优惠券"), QStringLiteral("优惠券")}};
}

void TfrmRB_RevenueTotal::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_RevenueTotal>();
}

void TfrmRB_RevenueTotal::FormShow()
{
    SetReportTitle(QStringLiteral("收入统计表"));
    TfrmReportBase::FormShow();
}

void TfrmRB_RevenueTotal::RunQuery()
{
    // The table is reused by every search, so the days of the previous one are removed first.
    MemoryTable::Empty(m_result);
    OpenReportQuery(TRevenueReports::DaySql(), TReportSqlMode::LookUp);
    // Takes only the sale query and no list condition, so top-ups and withdrawals stay out of the
    // chart.
    TRevenueReports::FillSaleDayChart(ReportQuery(), m_chartRows);
    // Reads the same sale query again and adds the list condition, which brings top-ups and
    // withdrawals into the day rows.
    TRevenueReports::FillDays(ReportQuery(), ListCondition(), m_result);
    ShowMemoryResult(m_result);
    using C = TReportColumn;
    const TReportColumns columns{{QStringLiteral("Date"), QStringLiteral("日期"), C::Date, true},
                                 {QStringLiteral("Money_Cash"), QStringLiteral("现金收入"), C::Money},
                                 {QStringLiteral("CardPay"), QStringLiteral("卡内消费"), C::Money},
                                 {QStringLiteral("CentPay"), QStringLiteral("积分消费"), C::Money},
                                 {QStringLiteral("TimeCardPay"), QStringLiteral("次卡消费"), C::Money},
                                 {QStringLiteral("Money_Ticket"), QStringLiteral("优惠券"), C::Money},
                                 {QStringLiteral("Money_BankCard"), QStringLiteral("银行卡"), C::Money},
                                 {QStringLiteral("Money_MemberCredit"), QStringLiteral("会员挂账"), C::Money},
                                 {QStringLiteral("Money_Free"), QStringLiteral("免单"), C::Money},
                                 {QStringLiteral("JCJSZHE"), QStringLiteral("计次结算|账户额"), C::Money},
                                 {QStringLiteral("JCJSSSE"), QStringLiteral("计次结算|实收额"), C::Money},
                                 {QStringLiteral("SaveMoney"), QStringLiteral("充值金额"), C::Money},
                                 {QStringLiteral("SaveMoney_Fund"), QStringLiteral("实收金额"), C::Money},
                                 {QStringLiteral("WithdrawalMoney"), QStringLiteral("取款金额"), C::Money}};
    ApplyReportColumns(Grid(), columns);
    SetFooterText(QStringLiteral("Date"), QStringLiteral("合计"));
    // Skips the date column, whose footer cell holds the caption. Of the 14 columns, 13 get a
    // figure: 12 through SetFooterSum and TimeCardPay through SetFooterNumber. Working from the
    // column list gives a newly added column its footer too.
    for (const TReportColumn& c : columns.mid(1)) {
        if (c.field == QStringLiteral("TimeCardPay"))
            SetFooterNumber(c.field);
        else
            SetFooterSum(c.field);
    }
    // Runs after the footers are set, since the column widths depend on the footer texts.
    FitColumnsToFooter(Grid(), Footer());
}
