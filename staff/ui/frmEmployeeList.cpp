/*
 * Shows the employees in a grid beside a tree of jobs and runs the commands on the selected one.
 * The tree and the search dialog each set m_condition and m_where, the SQL text and its bound
 * values, and Reload() turns that pair into the query behind the grid. Each command changes the
 * data through TEmployeeRecords or the edit form and then reloads, passing the id when the same
 * employee should stay selected. Errors thrown on the way end in run(), which shows them as a
 * message.
 */
#include "staff/ui/frmEmployeeList.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/fQueryListFind.h"
#include "staff/EmployeeRecords.h"
#include "staff/ui/frmEmployeeEdit.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The columns of the list after intID, with their titles.
enum EmployeeListColumn
{
    // These are positions in the query of ListSql(), so their order must match its columns.
    // elcLast is the column of the last title (19), and elcJobID follows it as 20, loaded but
    // hidden.
    elcID,
    elcCode,
    elcCard,
    elcName,
    elcSex,
    elcBirthday,
    elcCardNO,
    elcBasePay,
    elcStatus,
    elcJob,
    elcDept,
    elcWork,
    elcLast = 19,
    elcJobID
};

// Title c belongs to column c + 1, because column 0 is the hidden id: title 0, "编码", goes to
// elcCode (1), and title 18, "QQ", to elcLast (19).
const char* const kEmployeeListTitles[] = {
    "编码",     "卡号", "姓名",     "性别", "出生日期", "身份证号", "基本工资", "状态",   "职务", "所属部门",
    "入职日期", "学历", "家庭住址", "籍贯", "邮编",     "联系电话", "移动电话", "E_Mail", "QQ"};

// Indexed by the stored status number, so 1 gives "正式". A number outside 0 to 2 gives an empty
// text through value().
const QStringList& employeeStatusNames()
{
    static const QStringList names{QStringLiteral("试用"), QStringLiteral("正式"), QStringLiteral("离职")};
    return names;
}

// Status as its name, dates as "yyyy年MM月dd日", money to the cent.
class TEmployeeListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Set by Reload() for each delegate, because displayText() receives only the value and could
    // not tell which column it formats.
    int column = 0;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (column == elcStatus)
            return employeeStatusNames().value(value.toInt());
        if (column == elcBirthday || column == elcWork) {
            // Only the first ten characters are read, so "2020-05-01T00:00:00" becomes
            // "2020年05月01日". A missing or unreadable date leaves the cell blank.
            const QDate d = QDate::fromString(value.toString().left(10), Qt::ISODate);
            return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日")) : QString();
        }
        if (column == elcBasePay)
            return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2);
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

TfrmEmployeeList::TfrmEmployeeList(bool readOnly, QWidget* parent) : QDialog(parent), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("frmEmployeeList"));
    setWindowTitle(QStringLiteral("员工信息"));
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QMenu* file = menu->addMenu(QStringLiteral("员工(&E)"));
    // Adds a menu command and, when a tool caption is given, a tool button that triggers it. The
    // button has its own action for the shorter caption, so the enabled state has to be passed on
    // by a connection.
    const auto action = [&](const QString& caption, const QString& toolCaption, const char* name) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        file->addAction(a);
        if (!toolCaption.isEmpty()) {
            auto* t = tools->addAction(toolCaption);
            connect(t, &QAction::triggered, a, &QAction::trigger);
            connect(a, &QAction::enabledChanged, t, &QAction::setEnabled);
        }
        return a;
    };
    mnuNew = action(QStringLiteral("新增(&N)..."), QStringLiteral("新增"), "mnuNew");
    mnuEdit = action(QStringLiteral("修改(&E)..."), QStringLiteral("修改"), "mnuEdit");
    mnuDel = action(QStringLiteral("删除(&D)"), QStringLiteral("删除"), "mnuDel");
    mnuFind = action(QStringLiteral("查找(&F)"), QStringLiteral("查找"), "mnuFind");
    file->addSeparator();
    mnuTryUse = action(QStringLiteral("试用(&T)"), QString(), "mnuTryUse");
    mnuTurnNormal = action(QStringLiteral("转正(&N)"), QStringLiteral("转正"), "mnuTurnNormal");
    mnuDimission = action(QStringLiteral("离职(&D)"), QStringLiteral("离职"), "mnuDimission");
    file->addSeparator();
    mnuExit = action(QStringLiteral("退出(&X)"), QStringLiteral("退出"), "mnuExit");
    layout->setMenuBar(menu);
    layout->addWidget(tools);

    auto* split = new QSplitter(this);
    tvJobs = new QTreeWidget(split);
    tvJobs->setObjectName(QStringLiteral("tvJobs"));
    tvJobs->setHeaderHidden(true);
    grid = new QTableView(split);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    split->addWidget(tvJobs);
    split->addWidget(grid);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 820});
    layout->addWidget(split);

    m_model = new QSqlQueryModel(this);
    grid->setModel(m_model);
    grid->horizontalHeader()->setSectionsClickable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortGridByTitleAdo(grid, column); });
    connect(grid, &QTableView::doubleClicked, this, [this] { mnuEdit->trigger(); });
    // Clearing the tree leaves no current item, and the node is then null.
    connect(tvJobs, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node)
            SelectJob(node->data(0, Qt::UserRole).toInt());
    });

    connect(mnuNew, &QAction::triggered, this, &TfrmEmployeeList::NewClick);
    connect(mnuEdit, &QAction::triggered, this, &TfrmEmployeeList::EditClick);
    connect(mnuDel, &QAction::triggered, this, &TfrmEmployeeList::DeleteClick);
    connect(mnuFind, &QAction::triggered, this, &TfrmEmployeeList::FindClick);
    connect(mnuTryUse, &QAction::triggered, this, [this] { SetStatusClick(TEmployeeRecords::OnTrial); });
    connect(mnuTurnNormal, &QAction::triggered, this, [this] { SetStatusClick(TEmployeeRecords::Regular); });
    connect(mnuDimission, &QAction::triggered, this, [this] { SetStatusClick(TEmployeeRecords::Left); });
    connect(mnuExit, &QAction::triggered, this, &QDialog::close);
    // The connections made in the action helper carry this to the tool buttons. Find and exit stay
    // enabled, and the changing handlers also test m_readOnly themselves.
    for (QAction* a : {mnuNew, mnuEdit, mnuDel, mnuTryUse, mnuTurnNormal, mnuDimission})
        a->setEnabled(!m_readOnly);

    run([this] {
        loadJobs();
        Reload();
    });
}

TfrmEmployeeList::~TfrmEmployeeList() = default;

void TfrmEmployeeList::ShowEmployeeList(bool readOnly)
{
    TfrmEmployeeList list(readOnly);
    list.exec();
}

// Exceptions must not leave a slot and pass through Qt's event loop, so the steps that use the
// database run in here.
void TfrmEmployeeList::run(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

// Each node keeps its job id as user data, and the root keeps 0, which SelectJob() reads as no
// filter.
void TfrmEmployeeList::loadJobs()
{
    tvJobs->clear();
    auto* root = new QTreeWidgetItem(tvJobs, {QStringLiteral("职务信息")});
    root->setData(0, Qt::UserRole, 0);
    for (const auto& job : TEmployeeRecords::BaseDataChoices(QStringLiteral("职务信息"))) {
        auto* node = new QTreeWidgetItem(root, {job.name});
        node->setData(0, Qt::UserRole, job.id);
    }
    root->setExpanded(true);
}

// Sets the text and its values together, since Reload() binds whatever m_where holds and values of
// an earlier search would not fit the new text. Job 5 gives " and intJobID = :job" with :job bound
// to 5.
void TfrmEmployeeList::SelectJob(int jobId)
{
    m_condition = jobId > 0 ? QStringLiteral(" and intJobID = :job") : QString();
    m_where = {};
    if (jobId > 0)
        m_where.Params << qMakePair(QStringLiteral(":job"), QVariant(jobId));
    run([this] { Reload(); });
}

void TfrmEmployeeList::Reload(int keepId)
{
    QSqlQuery q(DMSys->Connection());
    if (!q.prepare(TEmployeeRecords::ListSql(m_condition)))
        throw std::runtime_error(q.lastError().text().toStdString());
    for (const auto& p : std::as_const(m_where.Params))
        q.bindValue(p.first, p.second);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    m_model->setQuery(std::move(q));
    // QSqlQueryModel may fetch rows in batches. The search for keepId and the choice of the last
    // row need the full count.
    while (m_model->canFetchMore())
        m_model->fetchMore();
    for (int c = 0; c < int(std::size(kEmployeeListTitles)); ++c)
        m_model->setHeaderData(c + 1, Qt::Horizontal, QString::fromUtf8(kEmployeeListTitles[c]));
    // The two lists pair up by position: key "0" stands for "试用", "1" for "正式" and "2" for "离职".
    m_model->setHeaderData(elcStatus, Qt::Horizontal, employeeStatusNames(), QueryColumnRoles::PickListRole);
    m_model->setHeaderData(elcStatus, Qt::Horizontal, QStringList{"0", "1", "2"},
                           QueryColumnRoles::KeyListRole);
    grid->setColumnHidden(elcID, true);
    grid->setColumnHidden(elcJobID, true);
    for (int c : {int(elcStatus), int(elcBirthday), int(elcWork), int(elcBasePay)}) {
        auto* d = new TEmployeeListDelegate(grid);
        d->column = c;
        // The view does not own column delegates, and as children of the grid the old ones would
        // pile up with every reload. On the first load this deletes a null pointer, which does
        // nothing.
        delete grid->itemDelegateForColumn(c);
        grid->setItemDelegateForColumn(c, d);
    }
    // Code, card, name and sex stay in place when the grid scrolls sideways.
    SetGridFrozenCols(grid, 4);
    // The last row is the fallback for an id that is no longer listed. With 10 rows, a keepId
    // found in row 3 selects row 3, one not found selects row 9, and a keepId of 0 selects row 0.
    int row = m_model->rowCount() - 1;
    for (int r = 0; keepId > 0 && r < m_model->rowCount(); ++r)
        if (grid->model()->index(r, elcID).data().toInt() == keepId)
            row = r;
    if (keepId > 0 || row >= 0)
        grid->selectRow(keepId > 0 ? row : 0);
}

// Answers 0 when no row is current, which the commands take as nothing to do. The id is read
// through the grid's own model, so it belongs to the row as shown.
int TfrmEmployeeList::CurrentId() const
{
    const QModelIndex at = grid->currentIndex();
    return at.isValid() ? grid->model()->index(at.row(), elcID).data().toInt() : 0;
}

int TfrmEmployeeList::CurrentJobId() const
{
    const QTreeWidgetItem* node = tvJobs->currentItem();
    return node ? node->data(0, Qt::UserRole).toInt() : 0;
}

void TfrmEmployeeList::NewClick()
{
    if (m_readOnly)
        return;
    // The job selected on the left is preset for the new employee; at the root, or with nothing
    // selected, it is 0.
    TfrmEmployeeEdit::Execute(TfrmEmployeeEdit::NewMode, CurrentJobId(), this);
    run([this] {
        Reload();
        // Replaces the first row, which Reload() without an id has just selected.
        if (m_model->rowCount() > 0)
            grid->selectRow(m_model->rowCount() - 1);
    });
}

void TfrmEmployeeList::EditClick()
{
    const int id = CurrentId();
    if (m_readOnly || id <= 0)
        return;
    TfrmEmployeeEdit::Execute(TfrmEmployeeEdit::EditMode, id, this);
    // Reloads without looking at the form's answer, since Apply may have stored changes before a
    // cancel.
    run([this, id] { Reload(id); });
}

void TfrmEmployeeList::DeleteClick()
{
    const int id = CurrentId();
    if (m_readOnly || id <= 0)
        return;
    const int row = grid->currentIndex().row();
    const QString name = grid->model()->index(row, elcName).data().toString();
    const QString code = grid->model()->index(row, elcCode).data().toString();
    if (Messenger().ask(QStringLiteral("是否确定要删除员工：") + name + QLatin1Char(' ') + code,
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    run([this, id] {
        TEmployeeRecords::Delete(id);
        Reload();
        // Reached only when neither the deletion nor the reload has thrown; otherwise run() shows
        // the error instead.
        Messenger().showMessage(QStringLiteral("删除成功！"));
    });
}

void TfrmEmployeeList::FindClick()
{
    TQueryWhere where;
    if (!TfQueryListFind::Execute(grid, where, m_rows, this))
        return;
    // The brackets keep an "or" within the search from escaping the conditions before it, as in "
    // and (a or b)". The search replaces a job filter and is not added to it; an empty search
    // lists everyone again.
    m_condition = where.Text.trimmed().isEmpty() ? QString() : QStringLiteral(" and (") + where.Text + ')';
    m_where = where;
    run([this] { Reload(); });
}

void TfrmEmployeeList::SetStatusClick(int status)
{
    const int id = CurrentId();
    if (m_readOnly || id <= 0)
        return;
    run([this, id, status] {
        TEmployeeRecords::SetStatus(id, status);
        Reload(id);
        // Indexed by the same status number as the names in the grid, but with the command's
        // wording: status 1 reports "转正 办理成功！".
        static const QStringList commands{QStringLiteral("试用"), QStringLiteral("转正"),
                                          QStringLiteral("离职")};
        Messenger().showMessage(commands.value(status) + QStringLiteral(" 办理成功！"));
    });
}
