/*
 * Gives report windows their common shell: filter box, find button, a white sheet with grid and
 * footer, and the print, export, chart and format commands. A subclass fills the condition and
 * calls RunSearch; its RunQuery shows a result through OpenReportQuery, ShowRowsWithTotals or
 * ShowRowsRead and then sets the footers, which each of these clears. The form remembers which way
 * the result came, and the footers and title sorting choose their source by that. In-memory tables
 * stay the property of the caller and must live as long as the grid shows them.
 */
#include "reports/ui/frmReportBase.h"

#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/dm_Common.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/GridPrinter.h"
#include "reports/ui/ReportColumns.h"
#include "reports/ui/fReprotGridSet.h"
#include "reports/ui/frmDrawChart.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

// Empty until other code sets it. BuildMenus enables the column command by it once, so it must be
// set before a window is created.
std::function<void(QTableView*, QWidget*, const QList<bool>&)> TfrmReportBase::ColumnChooser;

namespace {

// The wait cursor for a scope, restored however it ends.
class TWaitCursor
{
public:
    // Qt stacks override cursors, so nested scopes work as long as each one restores exactly once.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a second time and take away the cursor of an outer scope.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The grey page under the sheet, with the sheet's black shadow.
class TReportPage : public QWidget
{
public:
    using QWidget::QWidget;
    // Not owned here; null until the constructor has made the sheet, and then no shadow is drawn.
    QWidget* Sheet = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        if (!Sheet)
            return;
        QPainter p(this);
        // The sheet is a child and paints over this, leaving a strip of 6 pixels at its right and
        // bottom. A sheet at 16,16 has its shadow at 22,22.
        p.fillRect(Sheet->geometry().translated(6, 6), Qt::black);
    }
};

// A command's failure is shown; the window stays as it is.
void guarded(const std::function<void()>& command)
{
    // Commands run from Qt signals, and an exception must not travel through Qt's event loop. Only
    // types derived from std::exception are caught.
    try {
        command();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}

} // namespace

// The window keeps one printer for its whole life, so what PrinterSetup changes holds for later
// previews and prints.
TfrmReportBase::TfrmReportBase(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmReportBase"));
    setWindowTitle(QStringLiteral("报表浏览"));
    resize(1024, 738);
    setWindowState(Qt::WindowMaximized);

    // Without DMSys the shop name and maker stay empty and the local clock gives the time.
    if (DMSys) {
        // A failed read of the shop name does not stop the window from opening; the name DMSys
        // already holds is used.
        try {
            m_shopName = DMSys->GetShopName();
        } catch (const std::exception&) {
            m_shopName = DMSys->ShopName();
        }
        m_maker = DMSys->CurrentUser().UserName;
        m_makeTime = DMSys->GetNow();
    } else {
        m_makeTime = QDateTime::currentDateTime();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("ToolBar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolbar);

    auto* body = new QHBoxLayout();
    body->setSpacing(0);
    layout->addLayout(body, 1);

    // The filter panel.
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("pnlLeft"));
    left->setFixedWidth(150);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    m_filterBox = new QGroupBox(QStringLiteral("条件"), left);
    m_filterBox->setObjectName(QStringLiteral("grp1"));
    // A default height; a subclass with more controls sets its own.
    m_filterBox->setFixedHeight(177);
    leftLayout->addWidget(m_filterBox);
    m_find = new QPushButton(QStringLiteral("查 找(&F)"), left);
    m_find->setObjectName(QStringLiteral("btnFind"));
    leftLayout->addWidget(m_find);
    leftLayout->addStretch();
    body->addWidget(left);

    // The page: a white sheet with a shadow on grey.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox"));
    // Lets the page grow with the window, and the grid with it.
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    auto* page = new TReportPage(scroll);
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Dark);
    auto* pageLayout = new QVBoxLayout(page);
    // The wider right and bottom margins leave room for the 6-pixel shadow.
    pageLayout->setContentsMargins(16, 16, 24, 24);
    auto* sheet = new QFrame(page);
    sheet->setObjectName(QStringLiteral("pnlSheet"));
    sheet->setFrameShape(QFrame::Box);
    sheet->setAutoFillBackground(true);
    // The page's dark role would pass down to the sheet otherwise.
    sheet->setBackgroundRole(QPalette::Window);
    sheet->setForegroundRole(QPalette::WindowText);
    // White and black are set outright, so the sheet looks like paper under a dark desktop theme
    // too.
    QPalette white = sheet->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    sheet->setPalette(white);
    page->Sheet = sheet;
    pageLayout->addWidget(sheet);
    scroll->setWidget(page);
    body->addWidget(scroll, 1);

    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(20, 16, 20, 16);
    m_title = new QLabel(QStringLiteral("报表标题"), sheet);
    m_title->setObjectName(QStringLiteral("LblTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont(QStringLiteral("楷体_GB2312"));
    // The families are tried in this order, so a system without the first font still gets one of
    // the later ones if it is installed.
    titleFont.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"),
                           QStringLiteral("AR PL UKai CN"), QStringLiteral("WenQuanYi Micro Hei")});
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    sheetLayout->addWidget(m_title);
    m_companyName = new QLabel(sheet);
    m_companyName->setObjectName(QStringLiteral("LblCompanyName"));
    sheetLayout->addWidget(m_companyName);
    m_reportParam = new QLabel(QStringLiteral("条件"), sheet);
    m_reportParam->setObjectName(QStringLiteral("LblReportParam"));
    m_reportParam->setWordWrap(true);
    sheetLayout->addWidget(m_reportParam);

    m_query = new QSqlQueryModel(this);
    m_query->setObjectName(QStringLiteral("ADOQReport"));
    m_grid = new QTableView(sheet);
    m_grid->setObjectName(QStringLiteral("DBGridEhReport"));
    // Multi-level titles: a title with "|" shows its levels as bands.
    m_grid->setHorizontalHeader(new TBandedHeaderView(m_grid));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A header view put in by hand is not clickable by default in Qt, and without this
    // sectionClicked would not reach OnTitleClicked.
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->setWordWrap(false);
    // The grid has a model from the start, even before the first search.
    m_grid->setModel(m_query);
    sheetLayout->addWidget(m_grid, 1);
    m_footer = new TGridFooter(m_grid, sheet);
    sheetLayout->addWidget(m_footer);

    auto* bottom = new QHBoxLayout();
    bottom->addWidget(new QLabel(QStringLiteral("制表："), sheet));
    m_makerLabel = new QLabel(sheet);
    m_makerLabel->setObjectName(QStringLiteral("LblMaker"));
    bottom->addWidget(m_makerLabel);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("制表日期："), sheet));
    m_makeDate = new QLabel(sheet);
    m_makeDate->setObjectName(QStringLiteral("LblMakeDate"));
    bottom->addWidget(m_makeDate);
    sheetLayout->addLayout(bottom);

    // Needs m_toolbar and the window's layout, so it runs after both exist.
    BuildMenus();
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmReportBase::OnTitleClicked);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &TfrmReportBase::FindInGrid);
}

// The printer is held by a unique_ptr, whose deletion needs the full QPrinter type known here.
TfrmReportBase::~TfrmReportBase() = default;

void TfrmReportBase::BuildMenus()
{
    // Makes a new action on each call, so a command in both the menu and the toolbar has two
    // actions with their own names. The slot is captured by value because the action outlives this
    // method.
    const auto action = [this](const QString& name, const QString& text, void (TfrmReportBase::*slot)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
        return a;
    };
    auto* menuBar = new QMenuBar(this);
    // A QDialog has no menu bar of its own; its layout places this one above the contents.
    layout()->setMenuBar(menuBar);
    QMenu* operate = menuBar->addMenu(QStringLiteral("操作(&O)"));
    operate->addAction(action(QStringLiteral("mnuPrinterSetup"), QStringLiteral("打印设置(&U)"),
                              &TfrmReportBase::PrinterSetup));
    operate->addAction(
        action(QStringLiteral("mnuPreview"), QStringLiteral("打印预览(&V)"), &TfrmReportBase::Preview));
    QAction* print =
        action(QStringLiteral("mnuPrint"), QStringLiteral("打印(&P)..."), &TfrmReportBase::PrintReport);
    // Only the menu's action carries the shortcut. Giving it to the toolbar's action as well would
    // make the key ambiguous in Qt.
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    operate->addAction(print);
    operate->addSeparator();
    operate->addAction(
        action(QStringLiteral("mnuExport"), QStringLiteral("导出(&E)..."), &TfrmReportBase::ExportReport));
    operate->addAction(action(QStringLiteral("mnuDrawChart"), QStringLiteral("生成统计图(&D)..."),
                              &TfrmReportBase::DrawChart));
    operate->addSeparator();
    QAction* exit = operate->addAction(QStringLiteral("退出(&X)"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QDialog::close);

    QMenu* format = menuBar->addMenu(QStringLiteral("格式(&F)"));
    format->addAction(action(QStringLiteral("mnuTitleFont"), QStringLiteral("表头字体(&T)"),
                             &TfrmReportBase::ChangeTitleFont));
    format->addAction(action(QStringLiteral("mnuTitleColor"), QStringLiteral("表头颜色(&C)"),
                             &TfrmReportBase::ChangeTitleColor));
    format->addSeparator();
    format->addAction(action(QStringLiteral("mnuGridFont"), QStringLiteral("表格字体(&G)"),
                             &TfrmReportBase::ChangeGridFont));
    format->addAction(action(QStringLiteral("mnuGridColor"), QStringLiteral("表格颜色(O)"),
                             &TfrmReportBase::ChangeGridColor));
    format->addSeparator();
    format->addAction(action(QStringLiteral("mnuGridRowHeight"), QStringLiteral("表格行高"),
                             &TfrmReportBase::ChangeRowHeight));
    format->addSeparator();
    QAction* columns = action(QStringLiteral("mnuADCol"), QStringLiteral("添加/删除列(&A)..."),
                              &TfrmReportBase::ChooseColumns);
    columns->setEnabled(bool(ColumnChooser));
    format->addAction(columns);

    m_toolbar->addAction(
        action(QStringLiteral("TBtnPreview"), QStringLiteral("打印预览"), &TfrmReportBase::Preview));
    m_toolbar->addAction(
        action(QStringLiteral("TBtnPrint"), QStringLiteral("打印"), &TfrmReportBase::PrintReport));
    m_toolbar->addAction(
        action(QStringLiteral("TBtnExport"), QStringLiteral("导出"), &TfrmReportBase::ExportReport));
    m_toolbar->addSeparator();
    m_toolbar->addAction(
        action(QStringLiteral("TBtnDrawChart"), QStringLiteral("统计图"), &TfrmReportBase::DrawChart));
    m_toolbar->addAction(
        action(QStringLiteral("TBtnRowHeight"), QStringLiteral("行高"), &TfrmReportBase::ChangeRowHeight));
    m_toolbar->addSeparator();
    QAction* close = m_toolbar->addAction(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("TBtnExit"));
    connect(close, &QAction::triggered, this, &QDialog::close);
}

// Returns null for an unknown name. FormShow uses the results directly, so the names given in
// BuildMenus must stay in step with it.
QAction* TfrmReportBase::Action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

// Show events also come when the window is shown again, so m_shown lets FormShow run once. Calling
// it from here rather than from the constructor lets the subclass's override run.
void TfrmReportBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmReportBase::FormShow()
{
    TWaitCursor wait;
    // By now the subclass's constructor has had its chance to set ChartData. Menu and toolbar have
    // separate actions, so both are switched.
    const bool chart = ChartData != nullptr;
    Action(QStringLiteral("mnuDrawChart"))->setVisible(chart);
    Action(QStringLiteral("TBtnDrawChart"))->setVisible(chart);
    m_title->setText(m_reportTitle);
    m_reportParam->setText(m_conditionLine);
    m_companyName->setText(m_shopName);
    m_makerLabel->setText(m_maker);
    m_makeDate->setText(MakeTimeText());
}

void TfrmReportBase::ClearCondition()
{
    m_condition.Clear();
    SetConditionLine(QString());
}

void TfrmReportBase::RunSearch()
{
    try {
        RunQuery();
    } catch (const std::exception& e) {
        // A RunQuery that turned off painting and then threw would otherwise leave the grid
        // frozen.
        m_grid->setUpdatesEnabled(true);
        Messenger().showMessage(ErrorText(e));
    }
}

// Empties the query model only; a table shown by ShowMemoryResult is not touched.
void TfrmReportBase::CloseResult()
{
    m_query->clear();
    m_footer->Clear();
}

void TfrmReportBase::SetCaption(const QString& title)
{
    setWindowTitle(title);
    SetReportTitle(title);
}

QString TfrmReportBase::MakeTimeText() const
{
    return m_makeTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void TfrmReportBase::SetConditionLine(const QString& text)
{
    // Kept beside the label because FormShow, preview and print take the text from the member.
    m_conditionLine = text;
    m_reportParam->setText(text);
}

void TfrmReportBase::SetMakeTime(const QDateTime& time)
{
    m_makeTime = time;
    m_makeDate->setText(MakeTimeText());
}

// ---------------------------------------------------------------- result

void TfrmReportBase::OpenReportQuery(const QString& templateSql, TReportSqlMode mode)
{
    TWaitCursor wait;
    // An empty template runs m_fullQueryText as it stands, without building the condition's text
    // into it. The condition's values are bound in both cases.
    const QString sql =
        templateSql.isEmpty() ? m_fullQueryText : TReportSql::Build(templateSql, mode, m_condition.Text());
    // QueryTotals returns stored totals without a check, so those of the last result must go
    // first.
    m_totals.reset();
    // The statement and its values are kept apart from m_condition, which the next search clears
    // while sorting and totals may still need them.
    m_openSql = sql;
    m_openValues = m_condition.Values();
    const QSqlDatabase db =
        DMSys ? DMSys->Connection() : QSqlDatabase::database(TDMSys::MainConnectionName());
    if (m_lazy)
        TReportSql::OpenLazily(m_query, sql, m_openValues, db);
    else
        TReportSql::Open(m_query, sql, m_openValues, db);
    m_rowsWithTotals = false;
    // Setting a model resets the selection, so it is done only when the grid shows another data
    // set, such as the table of an earlier search.
    if (DataSetFields::dataSet(m_grid->model()) != m_query)
        m_grid->setModel(m_query);
    FitGridColumnsToContents(m_grid);
    m_footer->Clear();
    // The date on the sheet is the time this result was read, not the time the window opened.
    SetMakeTime(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
}

// Takes no ownership. It resets both marks of the earlier result, so callers set their own mark
// after this call.
void TfrmReportBase::ShowMemoryResult(QAbstractItemModel* table)
{
    m_rowsRead = nullptr;
    m_rowsWithTotals = false;
    m_grid->setModel(table);
    m_footer->Clear();
}

void TfrmReportBase::ShowRowsWithTotals(QAbstractItemModel* table, const TReportSql::TTotals& totals)
{
    // Moves the grid off the query model before that model is cleared.
    ShowMemoryResult(table);
    // The query of an earlier search ends its read of the file.
    m_query->clear();
    // These rows have no open statement behind them; the totals stored next answer QueryTotals
    // instead.
    m_openSql.clear();
    m_totals = totals;
    // From here the footers use the given totals, and a title click sorts in the view.
    m_rowsWithTotals = true;
    FitGridColumnsToContents(m_grid);
    SetMakeTime(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
}

void TfrmReportBase::ShowRowsRead(QStandardItemModel* table)
{
    ShowMemoryResult(table);
    // Marks the table for title sorting. The footers of such a result are added up from its own
    // rows.
    m_rowsRead = table;
    FitGridColumnsToContents(m_grid);
    SetMakeTime(DMSys ? DMSys->GetNow() : QDateTime::currentDateTime());
}

void TfrmReportBase::SetFooterText(const QString& field, const QString& text)
{
    m_footer->SetText(field, text);
}

// Builds the totals at the first footer that asks and keeps them, so all footers of a result share
// one set. The reference holds until the next result replaces or drops them.
const TReportSql::TTotals& TfrmReportBase::QueryTotals()
{
    if (!m_totals)
        m_totals.emplace(DMSys ? DMSys->Connection() : QSqlDatabase::database(TDMSys::MainConnectionName()),
                         m_openSql, m_openValues);
    return *m_totals;
}

// Call it after OpenReportQuery, which would discard totals set earlier.
void TfrmReportBase::SetQueryTotals(const TReportSql::TTotals& totals)
{
    m_totals = totals;
}

// Works on the last opened statement and its values, and keeps nothing between calls.
QVariantList TfrmReportBase::QueryAggregates(const QStringList& expressions)
{
    return TReportSql::Aggregates(DMSys ? DMSys->Connection()
                                        : QSqlDatabase::database(TDMSys::MainConnectionName()),
                                  m_openSql, m_openValues, expressions);
}

namespace {

// Whether the grid shows the lazily read query (its footers then come from
// the whole result, not from the rows read so far).
bool showsLazyQuery(const QTableView* grid, const QSqlQueryModel* query, bool lazy)
{
    // The flag alone is not enough: a window set to read lazily may be showing a table read whole.
    return lazy && DataSetFields::dataSet(grid->model()) == query;
}

} // namespace

bool TfrmReportBase::footersFromTotals() const
{
    return m_rowsWithTotals || showsLazyQuery(m_grid, m_query, m_lazy);
}

void TfrmReportBase::SetFooterCount(const QString& field)
{
    const QAbstractItemModel* data = DataSetFields::dataSet(m_grid->model());
    // With 200 of 5000 rows read so far, rowCount would say 200 while the totals say 5000. Without
    // a data set the count is 0.
    const qint64 rows = footersFromTotals() ? QueryTotals().Rows() : data ? data->rowCount() : 0;
    m_footer->SetText(field, QStringLiteral("记录数:%1").arg(rows));
}

void TfrmReportBase::SetFooterSum(const QString& field, const QString& sumField)
{
    // The total under one column may come from another field; without sumField the column sums
    // itself.
    const QString summed = sumField.isEmpty() ? field : sumField;
    m_footer->SetText(
        field, TReportSql::MoneyText(footersFromTotals()
                                         ? QueryTotals().Sum(summed)
                                         : TReportSql::Sum(DataSetFields::dataSet(m_grid->model()), summed)));
}

void TfrmReportBase::SetFooterNumber(const QString& field, const QString& sumField)
{
    const QString summed = sumField.isEmpty() ? field : sumField;
    const Money sum = footersFromTotals() ? QueryTotals().Sum(summed)
                                          : TReportSql::Sum(DataSetFields::dataSet(m_grid->model()), summed);
    // Unlike SetFooterSum, the text is made for this column of the grid and not as money.
    m_footer->SetText(field, FooterNumberText(m_grid, field, sum));
}

// Names are stored in lower case and looked up the same way, so decSaleTotal also matches
// DECSALETOTAL.
void TfrmReportBase::SetTitleButton(const QString& field, bool on)
{
    if (on)
        m_titleButtons.insert(field.toLower());
    else
        m_titleButtons.remove(field.toLower());
}

void TfrmReportBase::SetAllTitleButtons(bool on)
{
    m_allTitleButtons = on;
}

void TfrmReportBase::OnTitleClicked(int column)
{
    const QString field = DataSetFields::fieldName(m_grid->model(), column).toLower();
    // A title without a button does nothing.
    if (!m_allTitleButtons && !m_titleButtons.contains(field))
        return;
    if (showsLazyQuery(m_grid, m_query, m_lazy)) {
        // A lazily read result is ordered by its query, not by reading all
        // of it into the grid.
        QHeaderView* header = m_grid->horizontalHeader();
        // True if this column is already sorted upwards, so this click turns it round. Repeated
        // clicks on one title give ascending, descending, ascending; another title starts
        // ascending again.
        const bool up = header->isSortIndicatorShown() && header->sortIndicatorSection() == column &&
                        header->sortIndicatorOrder() == Qt::AscendingOrder;
        // Taken again in its own case, since it goes into the statement as a quoted name.
        const QString name = DataSetFields::fieldName(m_grid->model(), column);
        TWaitCursor wait;
        // Wraps the statement first opened and leaves m_openSql as it was, so repeated sorting
        // does not nest. The rows are the same in another order, so stored totals stay valid.
        TReportSql::OpenLazily(
            m_query,
            QStringLiteral("select * from (") + m_openSql + QStringLiteral(") t order by t.\"") + name +
                (up ? QStringLiteral("\" desc") : QStringLiteral("\"")),
            m_openValues, DMSys ? DMSys->Connection() : QSqlDatabase::database(TDMSys::MainConnectionName()));
        // Set only after the query opened, so a failed sort does not move the arrow.
        header->setSortIndicatorShown(true);
        header->setSortIndicator(column, up ? Qt::DescendingOrder : Qt::AscendingOrder);
        return;
    }
    // The comparison matters because m_rowsRead is not reset when a later search opens a query.
    if (m_rowsRead && DataSetFields::dataSet(m_grid->model()) == m_rowsRead) {
        SortGridByTitleMemData(m_grid, column);
        return;
    }
    if (m_rowsWithTotals) {
        SortGridByTitleInView(m_grid, column);
        return;
    }
    // Only a query result is sorted by its title.
    SortGridByTitleAdo(m_grid, column);
}

// ---------------------------------------------------------------- commands

void TfrmReportBase::Preview()
{
    // The footer goes along as finished texts, so the paper carries the same totals as the screen.
    TGridPrinter::Preview(m_printer.get(), m_grid, {m_reportTitle, m_shopName, m_conditionLine},
                          m_footer->Texts(), this);
}

void TfrmReportBase::PrintReport()
{
    TGridPrinter::PrintWithDialog(m_printer.get(), m_grid, {m_reportTitle, m_shopName, m_conditionLine},
                                  m_footer->Texts(), this);
}

void TfrmReportBase::ExportReport()
{
    // Without dm_Common the export goes straight to the dialog.
    if (dm_Common)
        dm_Common->ExportGrid(m_grid);
    else
        TGridExport::ExportGridWithDialog(m_grid);
}

void TfrmReportBase::DrawChart()
{
    // The chart commands are hidden in this case, but the method can still be called directly.
    if (!ChartData)
        return;
    TfrmDrawChart::Execute(ChartData, ChartLabelField, ChartValueField, ChartSeries, ChartKind,
                           m_reportTitle);
}

void TfrmReportBase::ChangeRowHeight()
{
    // A height of 0 means none was chosen yet, and the dialog then starts at 15. A cancelled
    // dialog changes nothing.
    int height = m_rowHeight == 0 ? 15 : m_rowHeight;
    if (!TfReprotGridSet::Execute(height))
        return;
    m_rowHeight = height;
    QHeaderView* rows = m_grid->verticalHeader();
    // The minimum is lowered when needed and never raised: from 20, a height of 15 makes it 15 and
    // a height of 30 leaves it at 20.
    rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), height));
    rows->setDefaultSectionSize(height);
}

void TfrmReportBase::ChooseColumns()
{
    if (!ColumnChooser || !m_grid->model())
        return;
    // Passes one flag per column of the current model, all of them true.
    ColumnChooser(m_grid, this, QList<bool>(m_grid->model()->columnCount(), true));
}

void TfrmReportBase::ChangeTitleFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_grid->horizontalHeader()->font(), this);
    // A cancelled dialog leaves ok false and the font as it is.
    if (ok)
        m_grid->horizontalHeader()->setFont(font);
}

void TfrmReportBase::ChangeGridFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_grid->font(), this);
    if (ok)
        m_grid->setFont(font);
}

void TfrmReportBase::ChangeTitleColor()
{
    QHeaderView* header = m_grid->horizontalHeader();
    const QColor color = QColorDialog::getColor(header->palette().color(QPalette::Button), this);
    // A cancelled colour dialog returns an invalid colour.
    if (!color.isValid())
        return;
    QPalette p = header->palette();
    // Both roles get the colour, so the titles and the ground behind them match whichever one is
    // painted from.
    p.setColor(QPalette::Button, color);
    p.setColor(QPalette::Window, color);
    header->setPalette(p);
}

void TfrmReportBase::ChangeGridColor()
{
    const QColor color = QColorDialog::getColor(m_grid->palette().color(QPalette::Base), this);
    if (!color.isValid())
        return;
    QPalette p = m_grid->palette();
    p.setColor(QPalette::Base, color);
    m_grid->setPalette(p);
}

void TfrmReportBase::PrinterSetup()
{
    TGridPrinter::PageSetup(m_printer.get(), this);
}

void TfrmReportBase::FindInGrid()
{
    QAbstractItemModel* model = m_grid->model();
    if (!model || model->rowCount() == 0)
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("查找"), QStringLiteral("查找内容："),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok || text.isEmpty())
        return;
    // In a lazily read result this counts the rows read so far, so the search covers those.
    const int rows = model->rowCount();
    // Starts below the current row so that repeating a search moves on to the next match.
    const int start = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() + 1 : 0;
    for (int i = 0; i < rows; ++i) {
        // Wraps round at the end: with 10 rows and row 7 current, the order is 8, 9, 0 and so on
        // up to 7, so the current row is tried last.
        const int row = (start + i) % rows;
        for (int c = 0; c < model->columnCount(); ++c) {
            // A match in a hidden column would select a row without showing why.
            if (m_grid->isColumnHidden(c))
                continue;
            if (model->index(row, c).data().toString().contains(text, Qt::CaseInsensitive)) {
                // The current cell also marks where the next search begins.
                m_grid->setCurrentIndex(model->index(row, c));
                m_grid->selectRow(row);
                return;
            }
        }
    }
    Messenger().showMessage(QStringLiteral("没有找到：") + text);
}
