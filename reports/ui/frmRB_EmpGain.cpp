/*
 * Runs the two employee commission reports, a detail list and a statistics table for one employee,
 * over a shared filter panel of bill dates and employee. Both search clicks begin with
 * StartCondition, add their own filters, set the condition line and call RunSearch, which ends in
 * the form's RunQuery. The detail list is read as the grid scrolls, while a worker counts its
 * footer from filters and days that the click saved separately. The statistics are read whole into
 * a memory table, and summary rows are appended to it.
 */
#include "reports/ui/frmRB_EmpGain.h"

#include "core/ConstSql.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/ComboBoxPickList.h"
#include "core/ui/GridFooter.h"
#include "members/MemoryTable.h"
#include "reports/SaleReports.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/ReportFilters.h"
#include "reports/ui/WaitedRead.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TfrmRB_EmpGainFilter::TfrmRB_EmpGainFilter(QWidget* parent) : TfrmReportBase(parent)
{
    SetAllTitleButtons(true);
    FilterBox()->setFixedHeight(300);
    auto* layout = new QVBoxLayout(FilterBox());
    // Creates the two date boxes and hands them back through the members, so it must run before
    // C_BillDate_B or C_BillDate_E is used. Derived forms add their own widgets to this layout.
    ReportFilters::AddBillDateRange(layout, QStringLiteral("单据日期 从"), C_BillDate_B, C_BillDate_E);
    C_Emp = new QComboBox(FilterBox());
    C_Emp->setObjectName(QStringLiteral("C_Emp"));
    // Wraps the combo so that FillComboFromSql can keep intID as the key of a name; ChosenEmployee
    // reads it back with KeyAt.
    TComboBoxPickList employees(C_Emp, true);
    if (DMSys)
        DMSys->FillComboFromSql(employees,
                                "select vhrName, intID from Employee where (bitIsDel is null or bitIsDel = 0)"
                                " order by vhrCode, vhrName",
                                QStringLiteral("vhrName"), QStringLiteral("intID"));
    // Two employees give three items: indexes 0 and 1 are people, 2 is blank. ChosenEmployee takes
    // the empty text as no employee, which lets the user undo a choice.
    C_Emp->addItem(QString());
    // A QComboBox selects the first item added to it while empty; this takes that selection back.
    C_Emp->setCurrentIndex(-1);
    ReportFilters::AddLabelled(layout, QStringLiteral("员工"), C_Emp);
}

qintptr TfrmRB_EmpGainFilter::ChosenEmployee() const
{
    // No selection, the blank item and a key that is not a number all end as 0, since toLongLong
    // gives 0 for what it cannot convert. The callers therefore test for a value above 0.
    if (C_Emp->currentIndex() < 0 || C_Emp->currentText().isEmpty())
        return 0;
    return qintptr(TComboBoxPickList::KeyAt(C_Emp, C_Emp->currentIndex()).toLongLong());
}

QSqlDatabase TfrmRB_EmpGainFilter::connection()
{
    // Without DMSys the main connection is looked up by its name, so the reports do not depend on
    // that object being there.
    return DMSys ? DMSys->Connection() : QSqlDatabase::database(TDMSys::MainConnectionName());
}

bool TfrmRB_EmpGainFilter::StartCondition(QString& line)
{
    // Must be the first step of a search, as filters appended earlier would be lost with this
    // clear. After a false return the caller only has to leave.
    ClearCondition();
    return ReportFilters::TakeSaleBillDates(Condition(), line, QStringLiteral("日期"), C_BillDate_B,
                                            C_BillDate_E);
}

// ---------------------------------------------------------------- detail

TfrmRB_EmpGainEntry::TfrmRB_EmpGainEntry(QWidget* parent) : TfrmRB_EmpGainFilter(parent)
{
    setObjectName(QStringLiteral("frmRB_EmpGainEntry"));
    // Its rows run to millions over years: read as the grid scrolls.
    SetLazyQuery(true);
    // Creates the three radios through the reference arguments, so the loop that connects them has
    // to follow.
    QGroupBox* kind = ReportFilters::NewItemKindGroup(FilterBox(), rb1, rb2, rb3);
    for (QRadioButton* rb : {rb1, rb2, rb3})
        connect(rb, &QRadioButton::clicked, this, &TfrmRB_EmpGainEntry::rb1Click);
    // Relies on the base constructor having put a QVBoxLayout on the filter box; with another
    // layout type there the cast would give null.
    auto* layout = qobject_cast<QVBoxLayout*>(FilterBox()->layout());
    layout->addWidget(kind);
    layout->addStretch(1);
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_EmpGainEntry::btnFindClick);
}

void TfrmRB_EmpGainEntry::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_EmpGainEntry>();
}

void TfrmRB_EmpGainEntry::FormShow()
{
    SetReportTitle(QStringLiteral("员工提成明细表"));
    TfrmReportBase::FormShow();
    // Called directly, since clicked is not emitted without a click: the name columns follow the
    // initial radio and the form opens with no result.
    rb1Click();
}

void TfrmRB_EmpGainEntry::showNameColumns()
{
    // Needed after a change of radio and again after RunQuery, because ApplyReportColumns
    // describes both name columns whatever kind is chosen.
    ReportFilters::ShowItemNameColumns(Grid(), QStringLiteral("服务项目"), QStringLiteral("销售产品"), rb1,
                                       rb2);
}

void TfrmRB_EmpGainEntry::rb1Click()
{
    showNameColumns();
    // The rows were read with the old kind in their condition; left open, they would no longer
    // match the radio.
    CloseResult();
}

void TfrmRB_EmpGainEntry::btnFindClick()
{
    QString line;
    if (!StartCondition(line))
        return;
    QDate first, last;
    // Both dates have already passed StartCondition, so the results of DateOf are not checked
    // again.
    ReportFilters::DateOf(C_BillDate_B, first);
    ReportFilters::DateOf(C_BillDate_E, last);
    try {
        // Takes the connection to find the numbers, hence the try: a failure shows its text and
        // ends the search before the condition line or the footer's filters change.
        TEmpGainReports::AppendBillNumbers(Condition(), connection(), first, last);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    // The list's condition: the days, their bills' numbers and the filters;
    // the footer's: the filters alone, the days counted in parts.
    const qintptr employee = ChosenEmployee();
    // Used for the list and for the footer, so both get the same kind and employee. A filter added
    // to only one of them would make the totals disagree with the rows.
    const auto appendFilters = [&](TReportCondition& condition, QString& text) {
        ReportFilters::AppendItemKind(condition, text, rb1, rb2);
        if (employee > 0) {
            TEmpGainReports::AppendEmployee(condition, employee);
            text += QStringLiteral(" 员工:") + C_Emp->currentText();
        }
    };
    appendFilters(Condition(), line);
    // StartCondition clears only Condition(), so this one is cleared here. For one employee from 1
    // to 31 March it holds the kind and the employee, while the days travel in m_firstDay and
    // m_lastDay. The text gathered in footerLine is dropped, as line already names the filters.
    m_footerFilters.Clear();
    QString footerLine;
    appendFilters(m_footerFilters, footerLine);
    m_firstDay = first;
    m_lastDay = last;
    SetConditionLine(line);
    RunSearch();
}

void TfrmRB_EmpGainEntry::RunQuery()
{
    // Opened before the count starts, so a stopped count leaves the footer empty but keeps the
    // list.
    OpenReportQuery(TEmpGainReports::EntrySql(), TReportSqlMode::LookUp);
    using C = TReportColumn;
    ApplyReportColumns(Grid(),
                       {{QStringLiteral("vhrBillCode"), QStringLiteral("单据号"), C::Text, true},
                        {QStringLiteral("vhrAddCode"), QStringLiteral("附加号"), C::Text, true},
                        {QStringLiteral("vhrEmployeeCode"), QStringLiteral("员工编码"), C::Text, true},
                        {QStringLiteral("vhrEmployeeName"), QStringLiteral("员工姓名"), C::Text, true},
                        {QStringLiteral("服务项目"), QStringLiteral("服务项目"), C::Text, true},
                        {QStringLiteral("销售产品"), QStringLiteral("销售产品"), C::Text, true},
                        {QStringLiteral("指定客"), QStringLiteral("指定客"), C::Text, true},
                        {QStringLiteral("decDiscountTotal"), QStringLiteral("折后金额"), C::Money},
                        {QStringLiteral("提成金额"), QStringLiteral("提成金额"), C::Money},
                        {QStringLiteral("业绩"), QStringLiteral("业绩"), C::Money},
                        {QStringLiteral("decGainMoneyRote"), QStringLiteral("提成系数"), C::Number},
                        {QStringLiteral("vhrFillMan"), QStringLiteral("制单人"), C::Text, true},
                        {QStringLiteral("dtmFillDate"), QStringLiteral("制单日期"), C::Date, true}});
    showNameColumns();

    // The counts and sums of every row, on a worker while the wait shows (a
    // stop leaves the footer empty); the grid reads its rows as it scrolls.
    TEmpGainReports::EntryCounts counts;
    QString error;
    // Copies taken on this thread, so the worker does not read the form's members while it runs.
    const TReportCondition filters = m_footerFilters;
    const QDate first = m_firstDay;
    const QDate last = m_lastDay;
    const int counted = TWaitedRead::Run(
        connection(), QStringLiteral("统计员工提成明细合计"), 0,
        [&counts, filters, first, last](const QSqlDatabase& db, const std::atomic_bool& cancel) {
            // Passes the cancel flag on, so that a stop can reach the count. counts may be half
            // done after that and is used only when Run returns 1.
            counts = TEmpGainReports::CountEntries(db, filters, first, last, &cancel);
        },
        &error);
    // An error is kept apart from a stop: 2 comes with a text and is raised, other values than 1
    // leave quietly.
    if (counted == 2)
        RaiseError(error);
    if (counted != 1)
        return;
    SetFooterText(QStringLiteral("vhrBillCode"), QStringLiteral("合计"));
    // The customer figures borrow the cells of columns they do not belong to. With 12 women and 8
    // men these read 女客数:12, 男客数:8 and 总客数:20.
    SetFooterText(QStringLiteral("vhrAddCode"), QStringLiteral("女客数:%1").arg(counts.women));
    SetFooterText(QStringLiteral("vhrEmployeeCode"), QStringLiteral("男客数:%1").arg(counts.men));
    SetFooterText(QStringLiteral("vhrEmployeeName"),
                  QStringLiteral("总客数:%1").arg(counts.women + counts.men));
    SetFooterText(QStringLiteral("指定客"), QString::number(counts.designated));
    // Set as finished text from the worker's sums, because adding up the grid's rows would cover
    // only those scrolled to so far.
    SetFooterText(QStringLiteral("decDiscountTotal"), TReportSql::MoneyText(counts.discountTotal));
    SetFooterText(QStringLiteral("提成金额"), TReportSql::MoneyText(counts.gainTotal));
    SetFooterText(QStringLiteral("业绩"), TReportSql::MoneyText(counts.turnoverTotal));
    FitColumnsToFooter(Grid(), Footer());
}

// ---------------------------------------------------------------- statistics

TfrmRB_EmpGainTotal::TfrmRB_EmpGainTotal(QWidget* parent) : TfrmRB_EmpGainFilter(parent)
{
    setObjectName(QStringLiteral("frmRB_EmpGainTotal"));
    // Laid out by TotalFields, so the rows read, the summary rows and the grid columns below all
    // depend on those field names.
    m_result = MemoryTable::Create(TEmpGainReports::TotalFields(), this);
    // The summary rows take the footer's place.
    Footer()->hide();
    qobject_cast<QVBoxLayout*>(FilterBox()->layout())->addStretch(1);
    // More than one item means at least one employee besides the blank, so the first is
    // preselected. With the blank alone the box stays at -1 and the search asks for an employee.
    if (C_Emp->count() > 1)
        C_Emp->setCurrentIndex(0);
    connect(FindButton(), &QPushButton::clicked, this, &TfrmRB_EmpGainTotal::btnFindClick);
}

void TfrmRB_EmpGainTotal::Execute()
{
    ReportParts::ExecuteModal<TfrmRB_EmpGainTotal>();
}

void TfrmRB_EmpGainTotal::FormShow()
{
    SetReportTitle(QStringLiteral("员工提成统计表"));
    TfrmReportBase::FormShow();
}

void TfrmRB_EmpGainTotal::btnFindClick()
{
    QString line;
    if (!StartCondition(line))
        return;
    // Checked after the dates, so with both missing the user hears about the dates first.
    const qintptr employee = ChosenEmployee();
    if (employee <= 0) {
        Messenger().showMessage(QStringLiteral("请选择员工"));
        return;
    }
    TEmpGainReports::AppendEmployee(Condition(), employee);
    line += QStringLiteral(" 员工:") + C_Emp->currentText();
    SetConditionLine(line);
    RunSearch();
}

void TfrmRB_EmpGainTotal::RunQuery()
{
    Grid()->setUpdatesEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on the throwing path as well.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // The rows go straight into the result table; the grid shows it alone.
    CloseResult();
    MemoryTable::Empty(m_result);
    QDate first, last;
    // The days are already in Condition(); they are read again only for ReadsByEmployee, whose
    // answer tells ReadTotalRows how to read.
    ReportFilters::DateOf(C_BillDate_B, first);
    ReportFilters::DateOf(C_BillDate_E, last);
    try {
        TEmpGainReports::ReadTotalRows(
            m_result, connection(), Condition(),
            TEmpGainReports::ReadsByEmployee(connection(), ChosenEmployee(), first, last));
    } catch (...) {
        // No part of a result.
        MemoryTable::Empty(m_result);
        // Passed on, as only the half-filled table is dealt with here.
        throw;
    }
    SetMakeTime(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
    // Build has to read the table before AppendRows adds to it; the other way round the summary
    // would count its own rows.
    m_summary.Build(m_result);
    m_summary.AppendRows(m_result);

    // The empty row and the summary rows in the tip colours.
    const int id = DataSetFields::fieldIndex(m_result, QStringLiteral("intID"), Qt::CaseSensitive);
    const QColor tip = QApplication::palette().color(QPalette::ToolTipBase);
    for (int row = 0; row < m_result->rowCount(); ++row) {
        // The employee's shares have a positive intID. A missing value converts to 0, so the
        // appended rows pass this test and are coloured.
        if (m_result->index(row, id).data().toLongLong() > 0)
            continue;
        for (int c = 0; c < m_result->columnCount(); ++c) {
            m_result->setData(m_result->index(row, c), tip, Qt::BackgroundRole);
            m_result->setData(m_result->index(row, c), QColor(Qt::black), Qt::ForegroundRole);
        }
    }
    // The grid gets the table only now, when rows, summary and colours are in place.
    ShowMemoryResult(m_result);
    using C = TReportColumn;
    ApplyReportColumns(Grid(),
                       {{QStringLiteral("vhrEmployeeCode"), QStringLiteral("员工编码"), C::Text, true},
                        {QStringLiteral("vhrEmployeeName"), QStringLiteral("员工姓名"), C::Text, true},
                        {QStringLiteral("vhrServiceItem"), QStringLiteral("服务项目"), C::Text, true},
                        {QStringLiteral("vhrProductItem"), QStringLiteral("销售产品"), C::Text, true},
                        {QStringLiteral("vhrIsAssigner"), QStringLiteral("指定客"), C::Text, true},
                        {QStringLiteral("decAmount"), QStringLiteral("数量"), C::Number},
                        {QStringLiteral("decDiscountTotal"), QStringLiteral("折后金额"), C::Money},
                        {QStringLiteral("decGainMoney"), QStringLiteral("提成金额"), C::Money},
                        {QStringLiteral("decTurnoverMoney"), QStringLiteral("业绩"), C::Money},
                        {QStringLiteral("decGainMoneyRote"), QStringLiteral("提成系数"), C::Number},
                        {QStringLiteral("vhrBillCode"), QStringLiteral("单据号"), C::Text, true},
                        {QStringLiteral("vhrAddCode"), QStringLiteral("附加号"), C::Text, true},
                        {QStringLiteral("vhrFillMan"), QStringLiteral("制单人"), C::Text, true},
                        {QStringLiteral("dtmFillDate"), QStringLiteral("制单时间"), C::Date, true}});
    if (m_result->rowCount() > 0)
        Grid()->setCurrentIndex(m_result->index(0, 0));
    Grid()->setUpdatesEnabled(true);
}
