/*
 * Summarises one employee's sales over a range of days as a block of totals and a grid of items.
 * RunSummary checks the input, empties the old result, loads the new one and passes it to
 * showResult, which fills the boxes, the model and the footer. Printing, export and chart then
 * work from what these widgets hold, without another query. The box table and the column enum
 * below are the shared keys: layout, filling and report variables all depend on them.
 */
#include "reports/ui/frmEmpSaleTotal.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridFooter.h"
#include "reports/ReportQuery.h"
#include "reports/ui/EmployeeGainCells.h"
#include "reports/ui/ReportParts.h"
#include "reports/ui/frmDrawChart.h"
#include "sales/ui/BillPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// A date editor shows its lowest date as an empty box: no date typed.
const QDate kEmpSaleTotalNoDate(1899, 12, 30);

// The order is shared with the field, title, type and column kind lists in the constructor and
// with the cells appended in showResult, so a new column has to be added in all of them. The last
// value is the number of columns, 7.
enum EmpSaleTotalColumn
{
    ColBillId,
    ColItemId,
    ColItemName,
    ColBillCount,
    ColAmount,
    ColTurnover,
    ColGain,
    EmpSaleTotalColumns
};

// One entry ties together the object name by which TotalBox finds the edit, the label beside it
// and the name under which a report asks for its text.
struct EmpSaleTotalBox
{
    const char* name;
    const char* caption;
    const char* variable; // the report variable that shows it
};

// The order here is the order on screen, filled two to a row. Every name that showResult sets must
// have an entry.
const EmpSaleTotalBox kEmpSaleTotalBoxes[] = {
    {"C_ServiceItemTotal", "服务项目业绩", "ServiceItemTotal"},
    {"C_ProductItemTotal", "销售产品业绩", "ProductItemTotal"},
    {"C_BillCount_A", "指定客单数", "BillCount_A"},
    {"C_Total_A", "指定客业绩", "Total_A"},
    {"C_BillCount_NA", "非指定客单数", "BillCount_NA"},
    {"C_Total_NA", "非指定客业绩", "Total_NA"},
    {"C_BillCount", "账单总数", "BillCount"},
    {"C_MoneyTotal", "总业绩", "MoneyTotal"},
    {"C_GainMoneyTotal", "总提成额", "GainMoneyTotal"},
    {"C_AmountTotal", "项目产品数量", "AmountTotal"},
    {"C_CardNewGain", "办卡提成额", "CardNewGain"},
    {"C_CardSaveMoneyGain", "存款提成额", "CardSaveMoneyGain"},
    {"C_SaleBillGainMoney", "账单提成额", "SaleBillGainMoney"},
};

QDateEdit* empSaleTotalDateEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(kEmpSaleTotalNoDate);
    // A blank is used because Qt takes an empty special text as none set and would show the lowest
    // date itself.
    edit->setSpecialValueText(QStringLiteral(" "));
    return edit;
}

// Fifteen significant digits hide binary rounding noise, and the 'g' format drops trailing zeros:
// 0.1 + 0.2 is shown as 0.3 and 2.50 as 2.5.
QString empSaleTotalNumber(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

TfrmEmpSaleTotal::TfrmEmpSaleTotal(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("员工业绩汇总表"));
    resize(980, 620);

    m_employee = new QComboBox(this);
    m_employee->setObjectName(QStringLiteral("C_Emp"));
    m_employee->setMinimumWidth(120);
    m_begin = empSaleTotalDateEdit(QStringLiteral("C_BeginDate"), this);
    m_end = empSaleTotalDateEdit(QStringLiteral("C_EndDate"), this);
    m_cardGain = new QCheckBox(QStringLiteral("办卡充值提成"), this);
    m_cardGain->setObjectName(QStringLiteral("C_MemberCardOperateGain"));
    m_cardGain->setChecked(true);
    m_find = new QPushButton(QStringLiteral("开始查询"), this);
    m_find->setObjectName(QStringLiteral("btnFind"));
    m_preview = new QPushButton(QStringLiteral("打印预览"), this);
    m_preview->setObjectName(QStringLiteral("btnPreview"));
    m_export = new QPushButton(QStringLiteral("导出Excel"), this);
    m_export->setObjectName(QStringLiteral("btnExport"));
    m_chart = new QPushButton(QStringLiteral("统计图"), this);
    m_chart->setObjectName(QStringLiteral("btnDrawChart"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("员工"), this));
    filters->addWidget(m_employee);
    filters->addWidget(new QLabel(QStringLiteral("日期"), this));
    filters->addWidget(m_begin);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(m_end);
    filters->addWidget(m_cardGain);
    filters->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {m_find, m_preview, m_export, m_chart})
        buttons->addWidget(b);

    // The totals block.
    auto* totalsBox = new QGroupBox(this);
    auto* totals = new QGridLayout(totalsBox);
    int i = 0;
    for (const EmpSaleTotalBox& b : kEmpSaleTotalBoxes) {
        auto* edit = new QLineEdit(totalsBox);
        // This object name is the key for TotalBox, so renaming a box means changing showResult as
        // well.
        edit->setObjectName(QString::fromLatin1(b.name));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        m_totals << edit;
        // Each entry takes a label cell and an edit cell. Index 5, for example, lands in row 2
        // with its label in column 2 and its edit in column 3; the thirteenth entry stands alone
        // in row 6.
        totals->addWidget(new QLabel(QString::fromUtf8(b.caption), totalsBox), i / 2, (i % 2) * 2);
        totals->addWidget(edit, i / 2, (i % 2) * 2 + 1);
        ++i;
    }

    m_model = new QStandardItemModel(0, EmpSaleTotalColumns, this);
    const char* const fields[] = {"intBillID", "intItemID",        "vhrItemName", "intBillCount",
                                  "decAmount", "decTurnoverMoney", "decGainMoney"};
    const char* const titles[] = {"intBillID", "intItemID", "项目(服务、产品)", "单数", "数量",
                                  "业绩",      "提成额"};
    const int types[] = {DataSetFields::Integer, DataSetFields::Integer, DataSetFields::WideString,
                         DataSetFields::Integer, DataSetFields::Float,   DataSetFields::Float,
                         DataSetFields::Float};
    // The field names set here are the ones DrawChart uses to pick its label and series columns.
    for (int c = 0; c < EmpSaleTotalColumns; ++c)
        EmployeeGainCells::SetField(m_model, c, QString::fromLatin1(fields[c]), QString::fromUtf8(titles[c]),
                                    types[c]);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGE_ItemTotal"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The two id columns are only hidden, so they keep their places in the model and in the kinds
    // list below.
    m_grid->setColumnHidden(ColBillId, true);
    m_grid->setColumnHidden(ColItemId, true);
    GridColumns::SetKinds(m_grid,
                          {TColumnKind::Count, TColumnKind::Count, TColumnKind::Text, TColumnKind::Count,
                           TColumnKind::Count, TColumnKind::Money, TColumnKind::Money});
    m_grid->setColumnWidth(ColItemName, 200);
    m_grid->setColumnWidth(ColBillCount, 50);
    m_grid->setColumnWidth(ColAmount, 60);
    m_grid->setColumnWidth(ColTurnover, 90);
    m_grid->setColumnWidth(ColGain, 90);
    m_footer = new TGridFooter(m_grid, this);

    auto* centre = new QHBoxLayout;
    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(m_grid, 1);
    gridColumn->addWidget(m_footer);
    centre->addLayout(gridColumn, 3);
    centre->addWidget(totalsBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addLayout(centre, 1);

    // Preparing: today in both dates, the first employee chosen.
    const QDate today = DMSys->GetNow().date();
    m_begin->setDate(today);
    m_end->setDate(today);
    // The employee's id travels as the item data; RunSummary reads it back as the key of the
    // query.
    for (const auto& e : TEmpSaleTotal::Employees(DMSys->Connection()))
        m_employee->addItem(e.Name, e.Id);
    if (m_employee->count() > 0)
        m_employee->setCurrentIndex(0);

    // Builds the click handler for a step. The button is disabled while the step runs, so it
    // cannot be clicked again if events are handled meanwhile, for example under a dialog. The
    // guard stands outside the try block, so the button comes back only after an error message has
    // been closed. Exceptions end here because they must not pass through Qt's signal dispatch.
    // The step and button are captured by value, as the handler outlives the constructor.
    auto guarded = [this](void (TfrmEmpSaleTotal::*step)(), QPushButton* button) {
        return [this, step, button] {
            button->setEnabled(false);
            const auto enable = qScopeGuard([button] { button->setEnabled(true); });
            try {
                (this->*step)();
            } catch (const std::exception& e) {
                Messenger().showMessage(ErrorText(e), IMessenger::Warning);
            }
        };
    };
    connect(m_find, &QPushButton::clicked, this, guarded(&TfrmEmpSaleTotal::RunSummary, m_find));
    connect(m_preview, &QPushButton::clicked, this, guarded(&TfrmEmpSaleTotal::Preview, m_preview));
    connect(m_export, &QPushButton::clicked, this, guarded(&TfrmEmpSaleTotal::Export, m_export));
    connect(m_chart, &QPushButton::clicked, this, guarded(&TfrmEmpSaleTotal::DrawChart, m_chart));
}

void TfrmEmpSaleTotal::Execute()
{
    ReportParts::ExecuteModal<TfrmEmpSaleTotal>(QApplication::activeWindow());
}

// Returns null for an unknown name. showResult and ReportValue use the pointer unchecked, so they
// may pass only names from kEmpSaleTotalBoxes.
QLineEdit* TfrmEmpSaleTotal::TotalBox(const QString& name) const
{
    for (QLineEdit* e : m_totals)
        if (e->objectName() == name)
            return e;
    return nullptr;
}

void TfrmEmpSaleTotal::ClearSummary()
{
    for (QLineEdit* e : std::as_const(m_totals))
        if (e->objectName() != QLatin1String("C_SaleBillGainMoney"))
            e->clear();
    // Removes the rows only; clear() on the model would also drop the columns and headings set up
    // in the constructor.
    m_model->setRowCount(0);
    m_footer->Clear();
}

// Input is checked in the order begin date, end date, employee. The first one missing gets the
// focus and a message, and the method ends before ClearSummary, so a refused query leaves the
// earlier result on screen.
void TfrmEmpSaleTotal::RunSummary()
{
    const auto refuse = [](QWidget* control, const QString& text) {
        control->setFocus();
        Messenger().showMessage(text, IMessenger::Warning);
    };
    if (!IsValidDateValue(m_begin->date(), false))
        return refuse(m_begin, QStringLiteral("请输入开始日期"));
    if (!IsValidDateValue(m_end->date(), false))
        return refuse(m_end, QStringLiteral("请输入结束日期"));
    // With nothing selected the key is a null QVariant, which the next test refuses before toInt
    // could turn it into id 0.
    const QVariant key = m_employee->currentIndex() >= 0 ? m_employee->currentData() : QVariant();
    if (m_employee->currentText().trimmed().isEmpty() || key.isNull() || key.toString().isEmpty())
        return refuse(m_employee, QStringLiteral("请选择员工"));

    DMSys->ShowWaiting();
    m_grid->setUpdatesEnabled(false);
    // Runs on every way out, including an exception from Load; otherwise the grid would stay
    // frozen and the wait display would remain.
    const auto restore = qScopeGuard([this] {
        m_grid->setUpdatesEnabled(true);
        DMSys->HideWaiting();
    });
    // Needed before each load because showResult only appends rows. It also means that a failed
    // load leaves an empty grid, not the items of an earlier query.
    ClearSummary();
    showResult(TEmpSaleTotal::Load(DMSys->Connection(), key.toInt(), m_begin->date(), m_end->date(),
                                   m_cardGain->isChecked()));
}

// Expects the boxes and rows to have been emptied by ClearSummary, since it appends to the model
// and does not write every box in every case.
void TfrmEmpSaleTotal::showResult(const TEmpSaleTotal::Result& r)
{
    auto set = [this](const char* name, const QString& text) {
        TotalBox(QString::fromLatin1(name))->setText(text);
    };
    // Without card gains both boxes are left as ClearSummary made them, so they show blank and not
    // a zero amount.
    if (r.WithCardGains) {
        set("C_CardNewGain", TReportSql::MoneyText(r.CardNewGain));
        set("C_CardSaveMoneyGain", TReportSql::MoneyText(r.CardSaveMoneyGain));
    }
    set("C_AmountTotal", empSaleTotalNumber(r.AmountTotal));
    set("C_MoneyTotal", TReportSql::MoneyText(r.MoneyTotal()));
    set("C_ServiceItemTotal", TReportSql::MoneyText(r.ServiceTotal));
    set("C_ProductItemTotal", TReportSql::MoneyText(r.ProductTotal));
    set("C_Total_A", TReportSql::MoneyText(r.TotalA));
    set("C_Total_NA", TReportSql::MoneyText(r.TotalNA()));
    set("C_SaleBillGainMoney", TReportSql::MoneyText(r.SaleBillGain));
    set("C_GainMoneyTotal", TReportSql::MoneyText(r.GainMoneyTotal()));
    set("C_BillCount", QString::number(r.BillCount));
    set("C_BillCount_A", QString::number(r.BillCountA));
    set("C_BillCount_NA", QString::number(r.BillCountNA()));

    // The footer sums are built from the item rows, separately from the totals in the boxes. Two
    // items with 3 and 2 bills give 5 in the footer, whatever r.BillCount holds.
    int bills = 0;
    Money turnover;
    for (const auto& i : r.Items) {
        // The cells must follow the order of EmpSaleTotalColumn. Each gets its display text and
        // its raw value separately, so money shows two decimals while the value is kept as a
        // number.
        m_model->appendRow({EmployeeGainCells::Cell(QString::number(i.LastBillId), i.LastBillId, true),
                            EmployeeGainCells::Cell(QString::number(i.ItemId), i.ItemId, true),
                            EmployeeGainCells::Cell(i.ItemName, i.ItemName, false),
                            EmployeeGainCells::Cell(QString::number(i.BillCount), i.BillCount, true),
                            EmployeeGainCells::Cell(empSaleTotalNumber(i.Amount), i.Amount, true),
                            EmployeeGainCells::Cell(i.Turnover.toString(2), i.Turnover.toDouble(), true),
                            EmployeeGainCells::Cell(i.GainMoney.toString(2), i.GainMoney.toDouble(), true)});
        bills += i.BillCount;
        // Added up as Money, not from the doubles handed to the cells, which may carry rounding
        // errors.
        turnover += i.Turnover;
    }
    m_footer->SetText(ColBillCount, QString::number(bills));
    m_footer->SetText(ColTurnover, turnover.toString(2));
}

// Lists the names that ReportValue can answer: three of its own and one per totals box, sixteen in
// all. A new special name has to be added in both methods.
QStringList TfrmEmpSaleTotal::ReportVariables()
{
    QStringList names{QStringLiteral("Emp"), QStringLiteral("FindDate"), QStringLiteral("CardBand")};
    for (const EmpSaleTotalBox& b : kEmpSaleTotalBoxes)
        names << QString::fromLatin1(b.variable);
    return names;
}

QString TfrmEmpSaleTotal::ReportValue(const QString& name) const
{
    if (name == QLatin1String("Emp"))
        return QStringLiteral("员工:") + m_employee->currentText();
    // Years have two digits and months and days no leading zero, so 5 March 2024 prints as 24-3-5.
    if (name == QLatin1String("FindDate"))
        return QStringLiteral("从") + m_begin->date().toString(QStringLiteral("yy-M-d")) +
               QStringLiteral("到") + m_end->date().toString(QStringLiteral("yy-M-d"));
    // Works as a flag for the report: "1" when the card gains are ticked, an empty text when not.
    if (name == QLatin1String("CardBand"))
        return m_cardGain->isChecked() ? QStringLiteral("1") : QString();
    // Hands out the text as displayed, so printed totals have the same format as the boxes. An
    // unknown name falls through to an empty string.
    for (const EmpSaleTotalBox& b : kEmpSaleTotalBoxes)
        if (name == QLatin1String(b.variable))
            return TotalBox(QString::fromLatin1(b.name))->text();
    return QString();
}

TDMBillPrint::TDocument TfrmEmpSaleTotal::PrepareReport() const
{
    TPrintDataSet items{QStringLiteral("项目"),
                        {},
                        {QStringLiteral("项目"), QStringLiteral("单数"), QStringLiteral("数量"),
                         QStringLiteral("业绩"), QStringLiteral("提成")}};
    // Takes the display texts of the visible columns. The keys must match the column names listed
    // in the dataset above. item() would be null for a cell never set, but showResult fills all
    // seven cells of a row.
    for (int row = 0; row < m_model->rowCount(); ++row)
        items.rows.append({{QStringLiteral("项目"), m_model->item(row, ColItemName)->text()},
                           {QStringLiteral("单数"), m_model->item(row, ColBillCount)->text()},
                           {QStringLiteral("数量"), m_model->item(row, ColAmount)->text()},
                           {QStringLiteral("业绩"), m_model->item(row, ColTurnover)->text()},
                           {QStringLiteral("提成"), m_model->item(row, ColGain)->text()}});
    // The callback supplies a value for a variable by name, and the list from ReportVariables
    // tells which names exist.
    TDMBillPrint::TDocument doc = DMBillPrint->Render(
        QStringLiteral("frxrpt_EmpSaleTotal"), {items},
        [this](const QString& name, QString& value) { value = ReportValue(name); }, ReportVariables());
    // The page grows with the rows: as high as the laid-out text.
    auto text = BillPrinter::Document(doc);
    // Without a screen 96 dots per inch are assumed, so that millimetres can still be converted.
    const double dpi =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96.0;
    const double widthMm = doc.page.widthMm - doc.page.leftMm - doc.page.rightMm;
    // The width has to be set before the height is measured, because it decides where lines wrap.
    // Millimetres become pixels by way of inches: 190 mm at 96 dpi is 190 / 25.4 * 96, about 718
    // pixels.
    text->setTextWidth(widthMm / 25.4 * dpi);
    const double contentMm = text->documentLayout()->documentSize().height() / dpi * 25.4;
    // The text height gets a tenth extra, the margins and 4 mm more. A text of 1000 pixels at 96
    // dpi is about 264.6 mm; with margins of 10 mm each this makes about 315 mm, so a 297 mm page
    // grows to that. A short text leaves the page height unchanged.
    doc.page.heightMm = std::max(doc.page.heightMm, contentMm * 1.1 + doc.page.topMm + doc.page.bottomMm + 4);
    return doc;
}

void TfrmEmpSaleTotal::Preview()
{
    const TDMBillPrint::TDocument doc = PrepareReport();
    BillPrinter::Preview(doc, this);
}

void TfrmEmpSaleTotal::Export()
{
    ReportParts::ExportGrid(m_grid);
}

void TfrmEmpSaleTotal::DrawChart()
{
    // Each pair is a caption and a field name from the constructor's list. The chart dialog is
    // modal, so this local list and the model stay alive until it closes.
    const TChartSeriesList series = {{QStringLiteral("单数"), QStringLiteral("intBillCount")},
                                     {QStringLiteral("数量"), QStringLiteral("decAmount")},
                                     {QStringLiteral("业绩"), QStringLiteral("decTurnoverMoney")},
                                     {QStringLiteral("提成额"), QStringLiteral("decGainMoney")}};
    TfrmDrawChart::Execute(m_model, QStringLiteral("vhrItemName"), QString(), series, 1, windowTitle());
}
