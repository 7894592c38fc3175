/*
 * Lists commission rows for the chosen filters, with totals in a footer, printing and export. A
 * fetch has two stages: ReadTotals runs on a worker under TWaitedRead::Run, then a RowReader on
 * the same source and filter feeds the grid in batches as it scrolls. m_hasResult, m_reader,
 * m_totals and m_rows together describe the current result, and ResetResult clears them in one go
 * when a filter changes. The buttons, footer and record count follow these fields through
 * updateState, which therefore has to run after they change. Printing and export drain the reader
 * first.
 */
#include "reports/ui/fm_EmployeeCardAndSaleGainDetails.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "core/PickList.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/frm_DateRangePanel.h"
#include "reports/ui/ReportParts.h"
#include "reports/ui/WaitedRead.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <functional>

namespace {

// "#.##": up to two decimals, nothing for an empty value or 0.
QString gainDetailsMoney(const QVariant& v)
{
    // Rounding comes before the zero test, so 0.004 becomes 0.00 and gives an empty cell, while
    // 12.50 is shown as 12.5.
    const Money m = Money::fromVariant(v).rounded2();
    return v.isNull() || m.isZero() ? QString() : m.toTrimmedString(2);
}

// The caller passes the horizontal alignment alone; vertical centring is added here. The item
// belongs to the caller until appendRow hands it to the model.
QStandardItem* gainDetailsCell(const QString& text, Qt::Alignment align = Qt::AlignLeft)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

// The values are the model's column numbers. The header labels in the constructor and the cells in
// appendRows are listed in the same order, so a new column has to go in at the same place in all
// three. GainDetailsColumnCount must stay last, because it gives the width of the model, 11 now.
enum GainDetailsColumn
{
    BillCodeCol,
    AddCodeCol,
    EmployeeCol,
    TypeCol,
    CardNoCol,
    BillDateCol,
    ItemNameCol,
    BaseMoneyCol,
    GainRateCol,
    GainValueCol,
    GainMoneyCol,
    GainDetailsColumnCount
};

// The rows of the result as the grid scrolls to them: the window says
// whether more are to be read and reads the next batch.
class TGainDetailsTable : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // Both callbacks are set by the window's constructor. As long as they are empty the table
    // behaves as one with nothing left to read.
    std::function<bool()> hasMore;
    std::function<void()> readMore;

    // The table is flat, so a valid parent has no rows to offer. The test of hasMore itself comes
    // before the call because calling an empty std::function throws.
    bool canFetchMore(const QModelIndex& parent) const override
    {
        return !parent.isValid() && hasMore && hasMore();
    }
    // The window adds the rows through appendRow, which tells the views about each insertion, so
    // no beginInsertRows is needed here.
    void fetchMore(const QModelIndex& parent) override
    {
        if (!parent.isValid() && readMore)
            readMore();
    }
};

} // namespace

Tfm_EmployeeCardAndSaleGainDetails::Tfm_EmployeeCardAndSaleGainDetails(const QSqlDatabase& db,
                                                                       QWidget* parent)
    : Tfm_WaitedRangeSheet(db, parent)
{
    setWindowTitle(QStringLiteral("员工办卡、充值提成与销售项目提成明细汇总表"));
    resize(1100, 600);

    m_dates = ReportParts::NewDayRangePanel(this);

    m_job = new QComboBox(this);
    m_job->setObjectName(QStringLiteral("ComboBox_Job"));
    // Item data 0 stands for all jobs; fillEmployees and updateState test for it. Added first, it
    // is also the initial choice.
    m_job->addItem(QStringLiteral("全部"), 0);
    ReportParts::AddJobs(m_job);
    m_employee = new QComboBox(this);
    m_employee->setObjectName(QStringLiteral("ComboBox_Employee"));
    m_gainCate = new QComboBox(this);
    m_gainCate->setObjectName(QStringLiteral("ComboBox_GainCate"));
    // The second value is the code handed to the filter, and it matches neither the number in the
    // text nor the index: "3.仅服务项目" sits at index 3 and carries 1. Read the choice through the
    // item data.
    const QList<QPair<QString, int>> scopes = {{QStringLiteral("全部"), 0},
                                               {QStringLiteral("1.仅销售项目"), -1},
                                               {QStringLiteral("2.仅办卡、续卡"), -2},
                                               {QStringLiteral("3.仅服务项目"), 1},
                                               {QStringLiteral("4.仅产品项目"), 2},
                                               {QStringLiteral("5.仅办卡"), 3},
                                               {QStringLiteral("6.仅续卡"), 4}};
    for (const auto& s : scopes)
        m_gainCate->addItem(s.first, s.second);
    m_hasGainOnly = new QCheckBox(QStringLiteral("仅列出有提成金额的明细"), this);
    m_hasGainOnly->setObjectName(QStringLiteral("CheckBox_HasGainMoneyOnly"));
    m_hasGainOnly->setChecked(true);
    m_get = new QPushButton(QStringLiteral("提取提成明细"), this);
    m_get->setObjectName(QStringLiteral("Btn_GetDetails"));
    m_print = new QPushButton(QStringLiteral("打印结果"), this);
    m_print->setObjectName(QStringLiteral("Btn_PrintDetails"));
    m_export = new QPushButton(QStringLiteral("导出数据"), this);
    m_export->setObjectName(QStringLiteral("Btn_ExportData"));

    auto* bar = new QGridLayout;
    bar->addWidget(m_dates, 0, 0, 2, 1);
    bar->addWidget(new QLabel(QStringLiteral("员工工种"), this), 0, 1);
    bar->addWidget(m_job, 0, 2);
    bar->addWidget(new QLabel(QStringLiteral("指定员工"), this), 1, 1);
    bar->addWidget(m_employee, 1, 2);
    bar->addWidget(new QLabel(QStringLiteral("统计范围"), this), 0, 3);
    bar->addWidget(m_gainCate, 0, 4);
    bar->addWidget(m_hasGainOnly, 1, 3, 1, 2);
    bar->addWidget(m_get, 0, 5);
    bar->addWidget(m_print, 1, 5);
    bar->addWidget(m_export, 1, 6);
    bar->setColumnStretch(7, 1);

    auto* table = new TGainDetailsTable(0, GainDetailsColumnCount, this);
    // m_reader is null before the first fetch, after a reset and after a failed read; in each of
    // these cases the grid is told that there are no more rows.
    table->hasMore = [this] { return m_reader && !m_reader->AtEnd(); };
    table->readMore = [this] { appendRows(1024); };
    m_model = table;
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("单据号"), QStringLiteral("附加号"), QStringLiteral("员工"),
         QStringLiteral("提成类型"), QStringLiteral("会员卡号"), QStringLiteral("单据日期"),
         QStringLiteral("产品/服务项目"), QStringLiteral("项目业绩/充值金额"), QStringLiteral("提成|%"),
         QStringLiteral("提成|固定"), QStringLiteral("提成|金额")});
    m_grid = ReportParts::NewResultGrid(this, QStringLiteral("DBGridEh_Details"), m_model);
    // This relies on the text columns and the date standing together at the front of the enum,
    // columns 0 to 6 with the date at 5.
    for (int c = BillCodeCol; c <= ItemNameCol; ++c)
        GridColumns::SetKind(m_grid, c, c == BillDateCol ? TColumnKind::Date : TColumnKind::Text);
    GridColumns::SetKind(m_grid, BaseMoneyCol, TColumnKind::Money);
    GridColumns::SetKind(m_grid, GainRateCol, TColumnKind::Count);
    GridColumns::SetKind(m_grid, GainValueCol, TColumnKind::Money);
    GridColumns::SetKind(m_grid, GainMoneyCol, TColumnKind::Money);
    m_footer = new TGridFooter(m_grid, this);
    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar_Info"));
    m_status = new QLabel(statusBar);
    statusBar->addWidget(m_status, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    layout->addWidget(statusBar);

    // The lists are filled and the defaults set before the signals are connected, so building the
    // window does not run ResetResult over and over.
    fillEmployees();
    m_dates->SetChangeCallback([this](QObject*) { ResetResult(); });
    // The employee list depends on the job and is rebuilt first. fillEmployees silences the
    // employee box, so a change of job leads to one reset and not to more from the refill.
    connect(m_job, &QComboBox::currentIndexChanged, this, [this] {
        fillEmployees();
        ResetResult();
    });
    connect(m_employee, &QComboBox::currentIndexChanged, this, [this] { ResetResult(); });
    connect(m_gainCate, &QComboBox::currentIndexChanged, this, [this] { ResetResult(); });
    connect(m_hasGainOnly, &QCheckBox::toggled, this, [this] { ResetResult(); });
    connect(m_get, &QPushButton::clicked, this, &Tfm_EmployeeCardAndSaleGainDetails::GetDetails);
    connect(m_print, &QPushButton::clicked, this, &Tfm_EmployeeCardAndSaleGainDetails::PrintDetails);
    connect(m_export, &QPushButton::clicked, this, &Tfm_EmployeeCardAndSaleGainDetails::ExportData);
    updateState();
}

void Tfm_EmployeeCardAndSaleGainDetails::Execute(const QSqlDatabase& db, QWidget* parent)
{
    ReportParts::ExecuteModal<Tfm_EmployeeCardAndSaleGainDetails>(db, parent);
}

void Tfm_EmployeeCardAndSaleGainDetails::fillEmployees()
{
    // Clearing and refilling would otherwise emit currentIndexChanged and reset the result from
    // within the refill.
    const QSignalBlocker block(m_employee);
    m_employee->clear();
    m_employee->addItem(QStringLiteral("全部"), 0);
    const int job = m_job->currentData().toInt();
    // With all jobs chosen, or without dm_DAO, the list keeps its single entry "全部" with id 0.
    if (job != 0 && dm_DAO) {
        TPickList people;
        dm_DAO->FillEmployeeList(people, job);
        for (int i = 0; i < people.count(); ++i)
            m_employee->addItem(people.textAt(i), people.idAt(i));
    }
    m_employee->setCurrentIndex(0);
}

TEmpSaleCardGainDetails::Filter Tfm_EmployeeCardAndSaleGainDetails::CurrentFilter() const
{
    TEmpSaleCardGainDetails::Filter f;
    f.AllDates = m_dates->IsAllSelected();
    f.Start = m_dates->GetStartDate();
    f.End = m_dates->GetEndDate();
    f.GainCate = m_gainCate->currentData().toInt();
    f.JobId = m_job->currentData().toInt();
    f.EmployeeId = m_employee->currentData().toInt();
    f.HasGainMoneyOnly = m_hasGainOnly->isChecked();
    return f;
}

void Tfm_EmployeeCardAndSaleGainDetails::ResetResult()
{
    m_hasResult = false;
    // The reader goes before the rows are removed, so a view that reacts to the emptied model
    // finds nothing to fetch and cannot pull old rows back in.
    m_reader.reset();
    m_totals = {};
    m_rows.clear();
    m_model->setRowCount(0);
    updateState();
}

void Tfm_EmployeeCardAndSaleGainDetails::updateState()
{
    // Fetching is open while there is no result, printing and export while there is one. To fetch
    // again the user changes a filter, which goes through ResetResult.
    m_get->setEnabled(!m_hasResult);
    m_print->setEnabled(m_hasResult);
    m_export->setEnabled(m_hasResult);
    m_employee->setEnabled(m_job->currentData().toInt() != 0);
    m_footer->setVisible(m_hasResult);
    if (!m_hasResult)
        m_footer->Clear();
    // This is the count from ReadTotals, not the number of rows loaded: with 5000 matching rows it
    // says 5000 while the grid may hold the first 256.
    m_status->setText(QStringLiteral("记录数: %1").arg(m_hasResult ? m_totals.Rows : 0));
}

void Tfm_EmployeeCardAndSaleGainDetails::GetDetails()
{
    QSqlDatabase source = m_db;
    if (!source.isValid()) {
        // GetDetails is connected straight to the button, and an exception must not leave a Qt
        // slot, so a failure to get the connection is reported here.
        try {
            source = dm_Common->Connection();
        } catch (const std::exception& e) {
            Messenger().showMessage(QStringLiteral("操作失败: %1").arg(ErrorText(e)), IMessenger::Warning);
            return;
        }
    }
    // One copy of the filter serves both the totals and the reader, so the sums and the rows
    // answer the same conditions.
    const TEmpSaleCardGainDetails::Filter filter = CurrentFilter();
    // The worker counts and sums the rows; the grid then reads the first of
    // them and the others as it scrolls.
    TEmpSaleCardGainDetails::Totals totals;
    QString error;
    m_grid->setEnabled(false);
    // Run returns 1 when the read is done and 2 when it failed, with the text in error; other
    // values are treated as an interruption. The totals go into a local first, so a read that does
    // not finish leaves m_totals untouched.
    int result = TWaitedRead::Run(
        source, QStringLiteral("提取指定条件范围的提成明细"), m_minimumWait,
        [&totals, filter](const QSqlDatabase& db, const std::atomic_bool& cancel) {
            totals = TEmpSaleCardGainDetails::ReadTotals(db, filter, &cancel);
        },
        &error);
    m_grid->setEnabled(true);
    if (result == 1) {
        try {
            // Opening the reader can fail after the totals have succeeded. The result is then
            // turned into 2, so the branch below reports it and m_hasResult is not set without a
            // reader.
            m_reader = std::make_unique<TEmpSaleCardGainDetails::RowReader>(source, filter);
        } catch (const std::exception& e) {
            error = ErrorText(e);
            result = 2;
        }
    }
    if (result == 1) {
        // The totals must be in place before showRows, which writes them to the footer, and
        // m_hasResult before updateState, which shows the footer and enables the buttons.
        m_totals = totals;
        m_rows.clear();
        m_hasResult = true;
        showRows();
        updateState();
    } else if (result == 2) {
        Messenger().showMessage(QStringLiteral("操作失败: %1").arg(error), IMessenger::Warning);
    } else {
        Messenger().showMessage(QStringLiteral("提取数据被人为中断"), IMessenger::Warning);
    }
}

void Tfm_EmployeeCardAndSaleGainDetails::appendRows(int count)
{
    if (!m_reader)
        return;
    QList<TEmpSaleCardGainDetails::Row> rows;
    try {
        rows = m_reader->Next(count);
    } catch (const std::exception& e) {
        // Dropping the reader makes hasMore answer false and ends the loop in fetchAllRows;
        // otherwise both would go on asking a reader that has just failed. Rows already in the
        // grid stay.
        m_reader.reset();
        Messenger().showMessage(QStringLiteral("操作失败: %1").arg(ErrorText(e)), IMessenger::Warning);
        return;
    }
    for (const auto& r : std::as_const(rows)) {
        QList<QStandardItem*> cells;
        // The cells follow the order of GainDetailsColumn: seven texts here, then the four amounts
        // of the loop below in columns 7 to 10.
        cells << gainDetailsCell(r.BillCode) << gainDetailsCell(r.AddCode) << gainDetailsCell(r.EmployeeName)
              << gainDetailsCell(TEmpSaleCardGainDetails::TypeText(r.Type), Qt::AlignHCenter)
              << gainDetailsCell(r.CardNo)
              << gainDetailsCell(r.BillDate.toString(QStringLiteral("yyyy-MM-dd")))
              << gainDetailsCell(r.ItemName);
        for (const QVariant& v : {r.BaseMoney, r.GainRate, r.GainValue, r.GainMoney})
            cells << gainDetailsCell(gainDetailsMoney(v), Qt::AlignRight);
        m_model->appendRow(cells);
    }
    // m_rows grows with the model, so index n in Rows() is row n of the grid.
    m_rows += rows;
}

void Tfm_EmployeeCardAndSaleGainDetails::fetchAllRows()
{
    // Ends when the reader is at its end or when appendRows has dropped it after an error. With
    // 10000 rows and 256 shown, full batches bring in the other 9744 in three calls.
    while (m_reader && !m_reader->AtEnd())
        appendRows(4096);
}

void Tfm_EmployeeCardAndSaleGainDetails::showRows()
{
    m_model->setRowCount(0);
    appendRows(256);
    m_footer->Clear();
    // The sums come from the worker's totals and so cover the whole range, even though one batch
    // is loaded so far. The rate and fixed columns get no sum.
    m_footer->SetText(BaseMoneyCol, gainDetailsMoney(m_totals.Base.toVariant()));
    m_footer->SetText(GainMoneyCol, gainDetailsMoney(m_totals.Gain.toVariant()));
    // Runs after the first batch so that there are contents to measure; appendRows does not fit
    // the columns again for later rows.
    FitGridColumnsToContents(m_grid);
}

void Tfm_EmployeeCardAndSaleGainDetails::PrintDetails()
{
    // Printed and exported whole, not only the rows shown so far.
    fetchAllRows();
    ReportParts::PreviewGrid(m_grid, windowTitle(), m_footer, this);
}

void Tfm_EmployeeCardAndSaleGainDetails::ExportData()
{
    fetchAllRows();
    // Unlike the preview, the export is given the grid without the footer.
    ReportParts::ExportGrid(m_grid);
}
