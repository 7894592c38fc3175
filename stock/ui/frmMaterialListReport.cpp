/*
 * Runs a list report and shows it in a grid under a title band, with footer totals, printing and
 * export. RunReport gets its statement from BuildSql and reads the rows into a new TRecordTable,
 * which showTable puts behind a proxy model that formats the cells. applyColumns then lays out the
 * columns given through SetColumns, which has to be called before the run, and updateFooter fills
 * in the totals. The last statement and its condition are kept so that Refresh can read again. A
 * failed run leaves an empty table and m_open false.
 */
#include "stock/ui/frmMaterialListReport.h"

#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Messenger.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/fQueryListFind.h"
#include "core/ui/frmSetDBGEhCols.h"
#include "online/RecordTable.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The C locale leaves out group separators by default; clearing the number options brings them
// back. 1234.5 with 2 decimals gives 1,234.50.
QString groupedNumberMaterial(double value, int decimals)
{
    QLocale c(QLocale::C);
    c.setNumberOptions({});
    return c.toString(value, 'f', decimals);
}

// The rows as the columns show them: numbers with their decimals, cells
// aligned as the column says.
class TMaterialReportShown : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // ColumnOfSource holds indexes into this list and is rebuilt by applyColumns, so the two have
    // to match.
    QList<TfrmMaterialListReport::TColumn> Columns;
    QHash<int, int> ColumnOfSource; // source column -> index into Columns

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto it = ColumnOfSource.constFind(mapToSource(index).column());
        if (it == ColumnOfSource.constEnd())
            return QSortFilterProxyModel::data(index, role);
        const TfrmMaterialListReport::TColumn& c = Columns.at(*it);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(c.Align);
        // Formats the display text alone; the edit role still gives the raw value, which Value
        // reads. With 2 decimals 1234.5 shows as 1,234.50 when grouped and as 1234.50 when not,
        // and an empty cell stays blank rather than 0.00. Negative Decimals leave the text as the
        // table gives it.
        if (role == Qt::DisplayRole && c.Decimals >= 0) {
            const QVariant v = QSortFilterProxyModel::data(index, Qt::EditRole);
            if (v.isNull() || v.toString().isEmpty())
                return QString();
            return c.Grouped ? groupedNumberMaterial(v.toDouble(), c.Decimals)
                             : QString::number(v.toDouble(), 'f', c.Decimals);
        }
        return QSortFilterProxyModel::data(index, role);
    }
};

} // namespace

TfrmMaterialListReport::TfrmMaterialListReport(const QString& caption, bool withFind, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto add = [this](const QString& text) {
        QAction* a = m_toolBar->addAction(text);
        a->setObjectName(text);
        return a;
    };
    connect(add(QStringLiteral("预览")), &QAction::triggered, this, [this] { print(true); });
    connect(add(QStringLiteral("打印")), &QAction::triggered, this, [this] { print(false); });
    connect(add(QStringLiteral("导出")), &QAction::triggered, this,
            [this] { TGridExport::ExportGridWithDialog(m_grid); });
    m_toolBar->addSeparator();
    connect(add(QStringLiteral("±列")), &QAction::triggered, this, [this] {
        // The list is built at the click, so its length fits the table shown at that time.
        TfrmSetDBGEhCols::ChooseColumns(m_grid, this, QList<bool>(m_table->columnCount(), true));
    });
    if (withFind)
        connect(add(QStringLiteral("查询")), &QAction::triggered, this, [this] { Find(); });
    connect(add(QStringLiteral("刷新")), &QAction::triggered, this, &TfrmMaterialListReport::Refresh);
    m_toolBar->addSeparator();
    m_exit = add(QStringLiteral("退出"));
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);

    m_filter = new QWidget(this);
    m_filterLayout = new QHBoxLayout(m_filter);
    m_filterLayout->setContentsMargins(4, 0, 4, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(m_toolBar);
    top->addStretch(1);
    top->addWidget(m_filter);

    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("pnlTitle"));
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, QColor(78, 132, 192));
    bandPalette.setColor(QPalette::WindowText, Qt::white);
    band->setPalette(bandPalette);
    m_title = new QLabel(caption, band);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_condition = new QLabel(QStringLiteral("条件："), band);
    m_condition->setObjectName(QStringLiteral("lblCondition"));
    m_condition->setWordWrap(true);
    m_count = new QLabel(QStringLiteral("共计："), band);
    m_count->setObjectName(QStringLiteral("lblCount"));
    for (QLabel* l : {m_title, m_condition, m_count}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setPalette(bandPalette);
    }
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(8, 4, 8, 4);
    bandLayout->addWidget(m_title);
    bandLayout->addWidget(m_condition);
    bandLayout->addWidget(m_count);

    m_table = new TRecordTable(0, this);
    m_shown = new TMaterialReportShown(this);
    m_shown->setObjectName(QStringLiteral("ReportShown"));
    m_shown->setSourceModel(m_table);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdReport"));
    // Installed before the header is configured and connected, since the grid drops the header it
    // replaces together with its settings.
    m_grid->setHorizontalHeader(new TBandedHeaderView(m_grid));
    m_grid->setModel(m_shown);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A QHeaderView is not clickable by default, and the sectionClicked handler below depends on
    // it.
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_footer = new TGridFooter(m_grid, this);
    // The clicked logical column can be looked up as a source column because the proxy keeps the
    // columns one to one. A column that is not defined or not Sortable ignores the click.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const auto* shown = static_cast<TMaterialReportShown*>(m_shown);
        const auto it = shown->ColumnOfSource.constFind(column);
        if (it != shown->ColumnOfSource.constEnd() && m_columns.at(*it).Sortable)
            SortGridByTitleInView(m_grid, column);
    });

    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(band);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_status);
    resize(960, 620);
}

TfrmMaterialListReport::~TfrmMaterialListReport() = default;

QAction* TfrmMaterialListReport::Action(const QString& text) const
{
    return m_toolBar->findChild<QAction*>(text);
}

// The tool bar has to be the parent: insertAction does not take ownership, and Action searches the
// tool bar's children by object name, which is the caption.
QAction* TfrmMaterialListReport::AddCommand(const QString& text)
{
    auto* a = new QAction(text, m_toolBar);
    a->setObjectName(text);
    m_toolBar->insertAction(m_exit, a);
    return a;
}

// The proxy formats from its own copy. The layout follows at the next RunReport or Refresh, when
// applyColumns runs.
void TfrmMaterialListReport::SetColumns(const QList<TColumn>& columns)
{
    m_columns = columns;
    static_cast<TMaterialReportShown*>(m_shown)->Columns = columns;
}

void TfrmMaterialListReport::SetActivation(bool openFind, bool runAtActivate)
{
    m_openFind = openFind;
    m_runAtActivate = runAtActivate;
}

void TfrmMaterialListReport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        // Deferred to the event loop so that the show event is finished before the find dialog or
        // the report starts; m_activated limits this to the first show.
        QTimer::singleShot(0, this, &TfrmMaterialListReport::Activate);
    }
}

// The find comes first, and the plain run follows only if no list is open by then. With both flags
// set, a cancelled find still ends in a report without a condition. Each flag is cleared as it is
// used.
void TfrmMaterialListReport::Activate()
{
    if (m_openFind) {
        m_openFind = false;
        m_activating = true;
        Find();
        m_activating = false;
    }
    if (m_runAtActivate) {
        m_runAtActivate = false;
        if (!m_open)
            RunReport();
    }
}

// Returns true with the new list open, or false after a message. Without DMSys nothing is read and
// the run counts as failed.
bool TfrmMaterialListReport::RunReport(const QString& condition, const TMaterialReports::TParams& params,
                                       const QString& conditionText)
{
    if (DMSys) {
        DMSys->SetWaitingCaption(QStringLiteral("正在组织数据，请稍等... ..."));
        DMSys->SetWaitingAnimationFile(TDMSys::GetAppPath() + QStringLiteral("AVI/write.avi"));
        DMSys->ShowWaiting();
    }
    // Lets the waiting window paint before the read blocks the event loop.
    QApplication::processEvents();
    QString error;
    bool ok = DMSys != nullptr;
    QElapsedTimer clock;
    m_open = false;
    try {
        // The time shown is that of the whole read, figures read while the
        // statement is made included.
        clock.start();
        if (ok) {
            const TMaterialReports::TSql sql = BuildSql(condition, params);
            m_lastSql = sql;
            m_lastCondition = condition;
            m_lastParams = params;
            showTable(TMaterialReports::ReadList(DMSys->Connection(), sql));
        }
    } catch (const std::exception& e) {
        ok = false;
        error = QString::fromUtf8(e.what());
    }
    m_lastLoadMs = clock.isValid() ? clock.elapsed() : 0;
    // Hides the waiting window on success and failure alike, before a message box can open, and
    // puts the default caption back.
    if (DMSys) {
        DMSys->HideWaiting();
        DMSys->SetWaitingCaption(TDMSys::DefaultWaitingCaption());
    }
    if (!ok) {
        showTable(nullptr);
        m_footer->Clear();
        // The or binds tighter than the conditional: the general text appears when
        // ReportsOrganiseError() holds or there is no exception text, as without DMSys. Otherwise
        // the exception's own text is shown, as Critical.
        Messenger().showMessage(ReportsOrganiseError() || error.isEmpty() ? QStringLiteral("组织数据时出错！")
                                                                          : error,
                                ReportsOrganiseError() ? IMessenger::Information : IMessenger::Critical);
        return false;
    }
    m_open = true;
    m_condition->setText(QStringLiteral("条件：") + ConditionText(conditionText));
    showCount();
    // Sorting by column -1 puts the proxy back into the order of the table, so a new run drops the
    // sorting of the last one. Refresh leaves this step out.
    m_grid->horizontalHeader()->setSortIndicatorShown(false);
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(m_grid->model()))
        proxy->sort(-1);
    applyColumns();
    updateFooter();
    return true;
}

// Shows the time in seconds, so 1250 ms reads as 1.25. The table and m_lastLoadMs have to be set
// first.
void TfrmMaterialListReport::showCount()
{
    m_count->setText(QStringLiteral("共计：") + QString::number(m_table->rowCount()) +
                     QStringLiteral("条记录(取数时间：") + QString::number(m_lastLoadMs / 1000.0) +
                     QStringLiteral("秒)"));
}

// Matches the definitions to the table by field name and skips a defined field that the result
// lacks. Needed after a new table is shown, because the captions are stored in the table and the
// column indexes depend on its fields.
void TfrmMaterialListReport::applyColumns()
{
    auto* shown = static_cast<TMaterialReportShown*>(m_shown);
    shown->ColumnOfSource.clear();
    QHeaderView* header = m_grid->horizontalHeader();
    GridColumns::ClearKinds(m_grid);
    // Hides all columns first, so that a field without a definition stays out of sight.
    for (int c = 0; c < m_table->columnCount(); ++c)
        m_grid->setColumnHidden(c, true);
    int visual = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        const TColumn& col = m_columns.at(i);
        const int c = ColumnOf(col.Field);
        if (c < 0)
            continue;
        shown->ColumnOfSource.insert(c, i);
        GridColumns::SetKind(m_grid, c, col.Kind);
        m_table->setHeaderData(c, Qt::Horizontal, col.Caption);
        m_table->setHeaderData(c, Qt::Horizontal, QStringLiteral("[%1]").arg(col.Field), Qt::ToolTipRole);
        m_grid->setColumnHidden(c, col.Hidden);
        if (col.Hidden)
            continue;
        m_grid->setColumnWidth(c, col.Width);
        // Visible columns take the positions 0, 1, 2 and so on in the order of the definitions.
        // Hidden ones use up none: with A, a hidden B and C, C goes to position 1.
        header->moveSection(header->visualIndex(c), visual++);
    }
}

void TfrmMaterialListReport::updateFooter()
{
    m_footer->Clear();
    for (const TColumn& col : m_columns) {
        const int c = ColumnOf(col.Field);
        if (c < 0)
            continue;
        switch (col.FooterKind) {
        case TColumn::Sum: {
            double sum = 0;
            // Adds the raw values, not the rounded ones on screen: two cells of 0.004 that show as
            // 0.00 give 0.01. Null counts as 0, and the sum has two decimals whatever the column's
            // own setting.
            for (int row = 0; row < m_table->rowCount(); ++row)
                sum += m_table->data(m_table->index(row, c), Qt::EditRole).toDouble();
            m_footer->SetText(c, groupedNumberMaterial(sum, 2));
            break;
        }
        case TColumn::Count:
            m_footer->SetText(c, QString::number(m_table->rowCount()));
            break;
        case TColumn::TotalCaption:
            m_footer->SetText(c, QStringLiteral("合计"));
            break;
        case TColumn::NoFooter:
            break;
        }
    }
    m_footer->update();
}

// Fills the three outputs only when it returns true. A confirmed but blank condition counts as a
// cancel, so Find then leaves the present list alone.
bool TfrmMaterialListReport::FindConditionEntered(QString& condition, TMaterialReports::TParams& params,
                                                  QString& text)
{
    TQueryWhere where;
    if (!TfQueryListFind::Execute(m_grid, where, m_rows, this) || where.Text.trimmed().isEmpty())
        return false;
    condition = where.Text;
    params = where.Params;
    text = where.Caption;
    return true;
}

void TfrmMaterialListReport::Find()
{
    QString condition, text;
    TMaterialReports::TParams params;
    if (FindConditionEntered(condition, params, text))
        RunReport(condition, params, text);
}

// Does nothing while no list is open. On failure the list is closed, so a further Refresh has no
// effect until a RunReport succeeds.
void TfrmMaterialListReport::Refresh()
{
    if (!m_open)
        return;
    const int row = CurrentRow();
    // The record is remembered by its intID, since its row number may differ after the read.
    // Without a current row or such a field the key is invalid and the selection is not restored.
    const QVariant key = row >= 0 ? Value(row, QStringLiteral("intID")) : QVariant();
    QString error;
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    try {
        m_lastSql = RefreshSql(m_lastSql, m_lastCondition, m_lastParams);
        showTable(TMaterialReports::ReadList(DMSys->Connection(), m_lastSql));
        ok = true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!ok) {
        CloseList();
        Messenger().showMessage(ReportsOrganiseError() ? QStringLiteral("组织数据时出错！") : error);
        return;
    }
    m_lastLoadMs = clock.elapsed();
    showCount();
    applyColumns();
    updateFooter();
    if (!key.isValid())
        return;
    for (int r = 0; r < RowCount(); ++r) {
        if (Value(r, QStringLiteral("intID")) == key) {
            m_grid->selectRow(r);
            break;
        }
    }
}

// Takes ownership by making the table a child of the dialog. Null stands for an empty table, so
// the other methods can use m_table without a check.
void TfrmMaterialListReport::showTable(std::unique_ptr<TRecordTable> table)
{
    if (!table)
        table = std::make_unique<TRecordTable>(0);
    table->setParent(this);
    TRecordTable* const old = m_table;
    m_table = table.release();
    // The proxy moves to the new table before the old one is deleted, so it is not left without
    // its source in between.
    m_shown->setSourceModel(m_table);
    delete old;
}

void TfrmMaterialListReport::CloseList()
{
    showTable(nullptr);
    m_footer->Clear();
    m_open = false;
}

int TfrmMaterialListReport::RowCount() const
{
    return m_grid->model() ? m_grid->model()->rowCount() : 0;
}

int TfrmMaterialListReport::CurrentRow() const
{
    return m_grid->currentIndex().row();
}

// The index in the table, which is also the grid's logical column; negative when the field is
// absent.
int TfrmMaterialListReport::ColumnOf(const QString& field) const
{
    return DataSetFields::fieldIndex(m_table, field);
}

// Takes a row as the grid shows it, sorting included, and returns the unformatted value. An
// unknown field or a row out of range gives an invalid QVariant.
QVariant TfrmMaterialListReport::Value(int row, const QString& field) const
{
    const int c = ColumnOf(field);
    QAbstractItemModel* model = m_grid->model();
    if (c < 0 || !model || row < 0 || row >= model->rowCount())
        return QVariant();
    return model->index(row, c).data(Qt::EditRole);
}

void TfrmMaterialListReport::print(bool preview)
{
    // Created at the first use and kept, so A4 is the starting size and is not set again on later
    // calls.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>();
        m_printer->setPageSize(QPageSize(QPageSize::A4));
    }
    const TGridSheet sheet{m_title->text(), DMSys ? DMSys->ShopName() : QString(), m_condition->text()};
    const QStringList footer = m_footer->Texts();
    if (preview)
        TGridPrinter::Preview(m_printer.get(), m_grid, sheet, footer, this);
    else
        TGridPrinter::PrintWithDialog(m_printer.get(), m_grid, sheet, footer, this);
}
