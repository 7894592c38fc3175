/*
 * Shows the rows of a select statement in a modal grid dialog, with a toolbar for printing,
 * export, finding and refreshing, and a footer of column sums. Prepare only stores the caption,
 * source and fields; showing the window queues Activate, which opens the find dialog, loads the
 * list, or does both. Both ways lead to Load, which describes the columns, opens the model and
 * then has applyFields lay out the grid and updateFooter add up the sums. The last statement that
 * opened and its parameters stay in m_sql and m_params, since the footer runs its sums over that
 * same statement.
 */
#include "core/ui/fQueryList.h"

#include "core/DMSys.h"
#include "core/DataSetFields.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/QueryListSource.h"
#include "core/SqlPageModel.h"
#include "core/ui/GridColumnKind.h"
#include "core/ui/GridExport.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/MoneyDelegate.h"
#include "core/ui/fQueryListFind.h"
#include "core/ui/frmSetDBGEhCols.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString waitingCaption()
{
    return QStringLiteral("正在组织数据，请稍等... ...");
}

} // namespace

// The toolbar is built before the grid and the model; its handlers capture only this and read
// m_grid and m_query when triggered, so that order does no harm.
TfQueryList::TfQueryList(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const QString& text) {
        QAction* a = m_toolBar->addAction(text);
        // The text doubles as the object name, which is what Action() searches by. A changed
        // button text must be changed in every Action() call too.
        a->setObjectName(text);
        return a;
    };
    connect(add(QStringLiteral("预览")), &QAction::triggered, this, [this] { print(true); });
    connect(add(QStringLiteral("打印")), &QAction::triggered, this, [this] { print(false); });
    connect(add(QStringLiteral("导出")), &QAction::triggered, this,
            [this] { TGridExport::ExportGridWithDialog(m_grid); });
    m_toolBar->addSeparator();
    connect(add(QStringLiteral("±列")), &QAction::triggered, this, [this] {
        TfrmSetDBGEhCols::ChooseColumns(m_grid, this, QList<bool>(m_query->columnCount(), true));
    });
    m_toolBar->addSeparator();
    // These three get no handler here; they are reached through Action(), and a double click on a
    // row triggers 查看.
    add(QStringLiteral("新增"));
    add(QStringLiteral("查看"));
    add(QStringLiteral("删除"));
    m_editSeparator = m_toolBar->addSeparator();
    connect(add(QStringLiteral("查找")), &QAction::triggered, this, &TfQueryList::Find);
    connect(add(QStringLiteral("刷新")), &QAction::triggered, this, &TfQueryList::Refresh);
    // Steps of -1 and 1 move relative to the current row; -2 and 2 stand for the first and the
    // last row. The buttons start hidden.
    const struct
    {
        const char* text;
        int step;
    } moves[] = {{"最前", -2}, {"向上", -1}, {"向下", 1}, {"最后", 2}};
    for (const auto& m : moves) {
        QAction* a = add(QString::fromUtf8(m.text));
        a->setVisible(false);
        const int step = m.step;
        connect(a, &QAction::triggered, this, [this, step] {
            const int rows = m_grid->model() ? m_grid->model()->rowCount() : 0;
            if (rows == 0)
                return;
            // Without a current row this is -1, so 向下 gives -1 + 1 = 0 and selects the first row.
            // On the last of 10 rows, 9 + 1 is bounded back to 9.
            const int at = m_grid->currentIndex().row();
            const int to = step == -2 ? 0 : step == 2 ? rows - 1 : qBound(0, at + step, rows - 1);
            m_grid->selectRow(to);
        });
    }
    m_toolBar->addSeparator();
    connect(add(QStringLiteral("退出")), &QAction::triggered, this, &QDialog::reject);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_condition = new QLabel(QStringLiteral("条件："), this);
    m_condition->setObjectName(QStringLiteral("lblCondition"));
    m_condition->setWordWrap(true);
    m_total = new QLabel(QStringLiteral("共计："), this);
    m_total->setObjectName(QStringLiteral("lblTotal"));

    m_query = new TSqlPageModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdList"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setModel(m_query);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_footer = new TGridFooter(m_grid, this);
    m_footer->hide();

    // Sorting clears m_rowSelected, so a double click opens a row only once a click in the grid
    // has set the flag again.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortGridByTitleAdo(m_grid, column);
        m_rowSelected = false;
    });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, m_grid,
            [this](int column) { FitGridColumnToContents(m_grid, column); });
    FitColumnsOnBorderDoubleClick(m_grid);
    connect(m_grid, &QTableView::clicked, this, [this] { m_rowSelected = true; });
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_rowSelected)
            Action(QStringLiteral("查看"))->trigger();
    });

    auto* header = new QVBoxLayout;
    header->addWidget(m_title);
    header->addWidget(m_condition);
    header->addWidget(m_total);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_toolBar);
    layout->addLayout(header);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    resize(900, 600);
}

// Defaulted here, where QPrinter is a complete type, as the unique_ptr holding m_printer needs it
// to delete the printer.
TfQueryList::~TfQueryList() = default;

// Finds a toolbar button by its exact text, and gives null for a text no button has. The callers
// in this class use the result unchecked, so their texts must match those of the constructor.
QAction* TfQueryList::Action(const QString& text) const
{
    return m_toolBar->findChild<QAction*>(text);
}

void TfQueryList::HideEditButtons()
{
    for (const char* text : {"新增", "查看", "删除"})
        Action(QString::fromUtf8(text))->setVisible(false);
    m_editSeparator->setVisible(false);
}

// Runs no query: the values are used once the window is shown, so this has to be called before
// that.
void TfQueryList::Prepare(const QString& caption, const QString& source, const QString& fixedCondition,
                          const TQueryFieldList& fields, bool openFindFirst, bool loadAtOnce)
{
    setWindowTitle(caption);
    m_title->setText(caption);
    m_source = source;
    m_fixedCondition = fixedCondition;
    m_fields = fields;
    m_openFindFirst = openFindFirst;
    m_loadAtOnce = loadAtOnce;
}

void TfQueryList::ShowQuery(const QString& caption, const QString& source, const QString& fixedCondition,
                            const TQueryFieldList& fields, bool openFindFirst, bool loadAtOnce)
{
    Prepare(caption, source, fixedCondition, fields, openFindFirst, loadAtOnce);
    exec();
}

// The zero timer lets the show event finish first; Activate may open the find dialog and run a
// query, which would otherwise happen inside the event handler.
void TfQueryList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_openFindFirst || m_loadAtOnce)
        QTimer::singleShot(0, this, &TfQueryList::Activate);
}

void TfQueryList::Activate()
{
    if (m_openFindFirst) {
        // Each flag is cleared before its work starts, so showing the window again, even while the
        // find dialog is open, does not start it twice.
        m_openFindFirst = false;
        Find();
    }
    if (m_loadAtOnce) {
        m_loadAtOnce = false;
        // A fixed condition "a = 1" becomes " where a = 1"; a blank one gives no clause at all, as
        // a bare "where" would be a syntax error.
        m_whereClause =
            m_fixedCondition.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + m_fixedCondition;
        m_params.clear();
        Load(m_whereClause, m_params, QString());
    }
}

// Ignores case and returns the first match, or null for a column that was not listed. The pointer
// goes into m_fields and is good only until Prepare replaces that list.
const TQueryField* TfQueryList::fieldOf(const QString& name) const
{
    for (const TQueryField& f : m_fields) {
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

// Gives the model's column number, which stays the same when applyFields moves the section on
// screen, or -1 when the statement has no such field.
int TfQueryList::ColumnOf(const QString& field) const
{
    const QList<TSqlPageModel::TColumn>& columns = m_query->Columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).Field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// Builds the model's columns from the fields of the statement, in its order. A listed field adds
// its label and its roles; an unlisted one is captioned with its field name. If the fields cannot
// be read, the model's columns are left alone.
bool TfQueryList::setColumns(const QString& sql, const QList<QPair<QString, QVariant>>& params)
{
    QSqlRecord record;
    if (!TQueryListSource::Fields(DMSys->Connection(), sql, params, &record))
        return false;
    QList<TSqlPageModel::TColumn> columns;
    for (int c = 0; c < record.count(); ++c) {
        TSqlPageModel::TColumn column;
        column.Field = record.fieldName(c);
        column.Caption = column.Field;
        column.TypeCode = DataSetFields::fieldTypeCode(record.field(c));
        if (const TQueryField* f = fieldOf(column.Field)) {
            if (!f->Label.isEmpty())
                column.Caption = f->Label;
            column.Header.insert(QueryColumnRoles::PickListRole, f->PickList);
            column.Header.insert(QueryColumnRoles::KeyListRole, f->KeyList);
            column.Header.insert(QueryColumnRoles::SumFieldRole, f->Tag == 1);
        }
        columns << column;
    }
    m_query->SetColumns(columns);
    return true;
}

// Returns false after showing a message when there is no DMSys, the columns cannot be described or
// the statement cannot be opened. m_sql, m_params and m_loaded are set only on success, so they
// keep describing the last list that opened.
bool TfQueryList::Load(const QString& whereClause, const QList<QPair<QString, QVariant>>& params,
                       const QString& conditionCaption)
{
    if (DMSys) {
        DMSys->SetWaitingCaption(waitingCaption());
        DMSys->SetWaitingAnimationFile(TDMSys::GetAppPath() + QStringLiteral("AVI/write.avi"));
        DMSys->ShowWaiting();
    }
    const QString sql = TQueryListSource::SelectText(m_source, whereClause);
    QElapsedTimer clock;
    clock.start();
    bool ok = DMSys && setColumns(sql, params);
    if (ok) {
        try {
            m_query->Open(DMSys->Connection(), sql, params);
        } catch (const EKorvaneError&) {
            ok = false;
        }
    }
    // Reached after a failed open as well, because the exception is caught above; otherwise the
    // waiting window would stay up.
    if (DMSys) {
        DMSys->HideWaiting();
        DMSys->SetWaitingCaption(TDMSys::DefaultWaitingCaption());
    }
    if (ok) {
        m_lastLoadMs = clock.elapsed();
        // Must be set before applyFields, whose footer query wraps m_sql and binds m_params.
        m_sql = sql;
        m_params = params;
        m_loaded = true;
        m_condition->setText(QStringLiteral("条件：") + conditionCaption);
        m_grid->horizontalHeader()->setSortIndicatorShown(false);
        applyFields();
        m_total->setText(QStringLiteral("共计：") + QString::number(m_query->rowCount()) +
                         QStringLiteral("条记录(取数时间：") + QString::number(m_lastLoadMs / 1000.0) +
                         QStringLiteral("秒)"));
    } else {
        Messenger().showMessage(QStringLiteral("组织数据时出错！"));
    }
    if (m_grid->isVisible() && m_grid->isEnabled())
        m_grid->setFocus();
    return ok;
}

// The first rule that fits wins: an explicit kind, then the two money formats, then a pick list,
// then the column's type. So an integer column with a pick list is Text, not Count, and a format
// such as "0.000" is decided by the type.
TColumnKind TfQueryList::kindOf(const TQueryField& f, int column) const
{
    if (f.Kind != TColumnKind::Unset)
        return f.Kind;
    if (f.DisplayFormat == QLatin1String("0.00"))
        return TColumnKind::Money;
    if (f.DisplayFormat == QLatin1String("#,##0.00"))
        return TColumnKind::GroupedMoney;
    if (!f.PickList.isEmpty())
        return TColumnKind::Text;
    switch (DataSetFields::schemaTypeCode(m_query, column)) {
    case DataSetFields::Integer:
    case DataSetFields::Float:
        return TColumnKind::Count;
    case DataSetFields::DateTime:
        return TColumnKind::Date;
    default:
        return TColumnKind::Text;
    }
}

// Needs the model's columns in place, so it runs after each load and refresh. Fields missing from
// the statement are skipped.
void TfQueryList::applyFields()
{
    QHeaderView* header = m_grid->horizontalHeader();
    bool hasSum = false;
    int visual = 0;
    for (const TQueryField& f : m_fields) {
        const int c = ColumnOf(f.Name);
        if (c < 0)
            continue;
        m_grid->setColumnHidden(c, !f.Visible);
        if (!f.Visible)
            continue;
        hasSum = hasSum || f.Tag == 1;
        // Only visible fields take a place, in the order of m_fields: with A, B and C listed and B
        // hidden, A goes to 0 and C to 1.
        header->moveSection(header->visualIndex(c), visual++);
        if (f.DisplayFormat == QLatin1String("0.00") || f.DisplayFormat == QLatin1String("#,##0.00"))
            ShowMoneyColumn(m_grid, c, f.DisplayFormat.contains(QLatin1Char(',')));
        GridColumns::SetKind(m_grid, c, kindOf(f, c));
    }
    // Columns the caller did not list are not shown.
    for (int c = 0; c < m_query->columnCount(); ++c) {
        // An empty field list hides nothing, so every column of the statement is shown.
        if (!m_fields.isEmpty() && !fieldOf(m_query->Columns().at(c).Field))
            m_grid->setColumnHidden(c, true);
    }
    m_footer->setVisible(hasSum);
    if (hasSum)
        updateFooter();
}

// sums and sumColumns grow together, so value i of the result belongs to column sumColumns[i]. If
// the query fails, those cells are left blank.
void TfQueryList::updateFooter()
{
    m_footer->Clear();
    // The sums of every row of the list, in one query.
    QList<int> sumColumns;
    QStringList sums;
    int first = -1;
    for (const TQueryField& f : m_fields) {
        const int c = ColumnOf(f.Name);
        if (c < 0 || !f.Visible)
            continue;
        if (first < 0)
            first = c;
        if (f.Tag != 1)
            continue;
        sumColumns << c;
        // SQLite's total() gives 0.0 over no rows where sum() gives NULL, so an empty list shows
        // 0.00.
        sums << QStringLiteral("total(") + TQueryCondition::QuoteField(m_query->Columns().at(c).Field) +
                    QLatin1Char(')');
    }
    if (!sumColumns.isEmpty()) {
        QSqlQuery q(DMSys->Connection());
        q.setForwardOnly(true);
        // For columns a and b this reads "select total(a), total(b) from (...) ql_s". The list's
        // statement is nested with its placeholders, so its parameters are bound again here.
        bool ok = q.prepare(QStringLiteral("select ") + sums.join(QStringLiteral(", ")) +
                            QStringLiteral(" from (") + m_sql + QStringLiteral(") ql_s"));
        for (const auto& p : m_params)
            q.bindValue(p.first, p.second);
        ok = ok && q.exec() && q.next();
        for (int i = 0; i < sumColumns.size(); ++i)
            m_footer->SetText(sumColumns.at(i),
                              ok ? QString::number(q.value(i).toDouble(), 'f', 2) : QString());
    }
    // The label goes to the first visible listed field, which applyFields has put leftmost, unless
    // a sum already stands there.
    if (first >= 0 && m_footer->Text(first).isEmpty())
        m_footer->SetText(first, QStringLiteral("合计"));
}

void TfQueryList::Find()
{
    m_whereClause.clear();
    // The find dialog works from the grid, so before the first load a condition that is never true
    // brings in the columns without any rows.
    if (!m_loaded)
        Load(QStringLiteral(" where 1<>1 "), {}, QString());
    TQueryWhere where;
    // Cancelling or giving no condition leaves the rows shown as they are.
    if (!TfQueryListFind::Execute(m_grid, where, m_rows, this) || where.Text.trimmed().isEmpty())
        return;
    m_whereClause = TQueryListSource::WhereClause(m_fixedCondition, where.Text);
    Load(m_whereClause, where.Params, where.Caption);
}

void TfQueryList::Refresh()
{
    if (!m_loaded || !DMSys)
        return;
    const int row = m_grid->currentIndex().row();
    const int keyColumn = ColumnOf(QStringLiteral("intID"));
    // Read before the refresh, since afterwards the same row number may hold another record.
    const QVariant key = row >= 0 && keyColumn >= 0 ? m_query->index(row, keyColumn).data() : QVariant();
    try {
        m_query->Refresh();
    } catch (const EKorvaneError&) {
        Messenger().showMessage(QStringLiteral("组织数据时出错！"));
        return;
    }
    applyFields();
    if (row < 0)
        return;
    // The row of the same id is looked for near where it was: rows that
    // came or went before it moved it by a few places at most.
    constexpr int kNear = 500;
    int target = -1;
    if (key.isValid()) {
        // Row 1200 is looked for from 700 to 1700, cut to the rows there are, so at most 1001 keys
        // are read. A key not found there selects nothing; the plain row number is used only when
        // there was no valid key.
        const int last = qMin(m_query->rowCount() - 1, row + kNear);
        for (int r = qMax(0, row - kNear); r <= last && target < 0; ++r) {
            if (m_query->index(r, keyColumn).data() == key)
                target = r;
        }
    } else if (row < m_query->rowCount()) {
        target = row;
    }
    if (target >= 0 && target != m_grid->currentIndex().row())
        m_grid->selectRow(target);
}

void TfQueryList::print(bool preview)
{
    // Made at the first print or preview and kept, so both share one printer object for as long as
    // the dialog lives.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    const TGridSheet sheet{m_title->text(), DMSys ? DMSys->ShopName() : QString(), m_condition->text()};
    // The footer is hidden when no visible field is summed, and then nothing is printed for it.
    const QStringList footer = m_footer->isVisible() ? m_footer->Texts() : QStringList();
    if (preview)
        TGridPrinter::Preview(m_printer.get(), m_grid, sheet, footer, this);
    else
        TGridPrinter::PrintWithDialog(m_printer.get(), m_grid, sheet, footer, this);
}
