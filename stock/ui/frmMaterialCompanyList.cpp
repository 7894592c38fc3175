/*
 * Shows the suppliers in a dialog with a menu, a toolbar, a find panel and a grid, and runs the
 * commands on the current row. A command takes that row's id, opens the editor or calls
 * TMaterialCompanies, then reloads through Refresh, which passes m_showDisabled and m_filter to
 * the query. The quick find and the condition builder both write m_filter, so the later one
 * replaces the earlier. Database work goes through run, which turns an exception into a message.
 * Loading starts with the show event, not with construction.
 */
#include "stock/ui/frmMaterialCompanyList.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/fQueryListFind.h"
#include "sales/ui/frmProductItemEdit.h"
#include "stock/ui/frmMaterialCompanyEdit.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The status shown by its name.
class TSupplierStatusDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Changes the painted text alone; the model keeps the stored value, which updateStatusCaption
    // compares with Disabled.
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return TMaterialCompanies::StatusName(value);
    }
};

} // namespace

void TfrmMaterialCompanyList::ShowSupplierList(bool readOnly)
{
    TfrmMaterialCompanyList list(readOnly);
    list.exec();
}

// Returns a reference to one function object that lives as long as the program, so an assignment
// through it changes the editor for later calls. The default runs the dialog modally, which lets
// the commands reload once it returns.
TfrmMaterialCompanyList::TEditor& TfrmMaterialCompanyList::Editor()
{
    static TEditor editor = [](int mode, int id, const QString& caption, bool readOnly, QWidget* parent) {
        TfrmMaterialCompanyEdit edit(mode, id, caption, readOnly, parent);
        edit.exec();
    };
    return editor;
}

TfrmMaterialCompanyList::TfrmMaterialCompanyList(bool readOnly, QWidget* parent)
    : QDialog(parent), m_readOnly(readOnly)
{
    setWindowTitle(QStringLiteral("供货商管理"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const auto action = [this](const QString& text, void (TfrmMaterialCompanyList::*cmd)()) {
        auto* a = new QAction(text, this);
        connect(a, &QAction::triggered, this, [this, cmd] { (this->*cmd)(); });
        return a;
    };
    actNew = action(QStringLiteral("新增(&N)..."), &TfrmMaterialCompanyList::NewSupplier);
    actEdit = action(QStringLiteral("修改(&E)..."), &TfrmMaterialCompanyList::EditSupplier);
    actDelete = action(QStringLiteral("删除(&D)"), &TfrmMaterialCompanyList::DeleteSupplier);
    actStatus = action(QStringLiteral("停用(&U)"), &TfrmMaterialCompanyList::ToggleSupplierStatus);
    actExit = new QAction(QStringLiteral("退出(&X)"), this);
    connect(actExit, &QAction::triggered, this, &QDialog::close);
    actShowDisabled = new QAction(QStringLiteral("显示禁用项目"), this);
    actShowDisabled->setCheckable(true);
    connect(actShowDisabled, &QAction::triggered, this, [this](bool on) { SetShowDisabled(on); });
    actFind = action(QStringLiteral("快速查找(&Q)"), &TfrmMaterialCompanyList::QuickFind);
    actFind->setShortcut(QKeySequence(Qt::Key_F8));
    actFilter = action(QStringLiteral("过滤(&F)"), &TfrmMaterialCompanyList::Filter);

    auto* menuBar = new QMenuBar(this);
    QMenu* work = menuBar->addMenu(QStringLiteral("操作(&O)"));
    work->addActions({actNew, actEdit, actDelete});
    work->addSeparator();
    work->addAction(actStatus);
    work->addSeparator();
    work->addAction(actExit);
    QMenu* view = menuBar->addMenu(QStringLiteral("查看(&V)"));
    view->addAction(actShowDisabled);
    view->addSeparator();
    view->addActions({actFind, actFilter});
    root->setMenuBar(menuBar);

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The toolbar gets its own action so that its text can differ from the menu's. A click is
    // passed on to the menu action, and enabled changes come back from it; a state set before this
    // connection would not be copied.
    const auto button = [tools](QAction* a, const QString& text, const QString& hint = QString()) {
        QAction* b = tools->addAction(text);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        QObject::connect(b, &QAction::triggered, a, &QAction::trigger);
        QObject::connect(a, &QAction::enabledChanged, b, &QAction::setEnabled);
        return b;
    };
    button(actNew, QStringLiteral("新增"));
    button(actEdit, QStringLiteral("修改"));
    button(actDelete, QStringLiteral("删除"));
    tools->addSeparator();
    button(actFind, QStringLiteral("查找"), QStringLiteral("快速查找"));
    button(actFilter, QStringLiteral("过滤"), QStringLiteral("高级查找"));
    tools->addSeparator();
    m_statusButton = button(actStatus, QStringLiteral("停用"));
    tools->addSeparator();
    button(actExit, QStringLiteral("退出"));
    root->addWidget(tools);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    pnlFind = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* findLayout = new QVBoxLayout(pnlFind);
    cbFindCode = new QComboBox(pnlFind);
    cbFindName = new QComboBox(pnlFind);
    // setEditable comes before lineEdit(), which is null on a box that is not editable. Both boxes
    // exist before the first filter is installed because eventFilter asks both for their line
    // edit.
    for (QComboBox* box : {cbFindCode, cbFindName}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMaxCount(20);
        box->lineEdit()->installEventFilter(this);
    }
    btnFindRun = new QPushButton(QStringLiteral("查询(&Q)"), pnlFind);
    btnFindBack = new QPushButton(QStringLiteral("返回(&C)"), pnlFind);
    for (QPushButton* b : {btnFindRun, btnFindBack})
        b->setAutoDefault(false);
    findLayout->addWidget(new QLabel(QStringLiteral("编码"), pnlFind));
    findLayout->addWidget(cbFindCode);
    findLayout->addWidget(new QLabel(QStringLiteral("名称"), pnlFind));
    findLayout->addWidget(cbFindName);
    findLayout->addWidget(btnFindRun);
    findLayout->addWidget(btnFindBack);
    findLayout->addStretch();
    pnlFind->setFixedWidth(170);
    connect(btnFindRun, &QPushButton::clicked, this, &TfrmMaterialCompanyList::RunQuickFind);
    connect(btnFindBack, &QPushButton::clicked, this, &TfrmMaterialCompanyList::HideQuickFind);
    body->addWidget(pnlFind);
    pnlFind->hide();

    grid = new QTableView(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    model = new QSqlQueryModel(this);
    grid->setModel(model);
    // The view does not take ownership of a column delegate; grid as the parent deletes it.
    grid->setItemDelegateForColumn(TMaterialCompanies::ColStatus, new TSupplierStatusDelegate(grid));
    connect(grid, &QTableView::doubleClicked, this, [this] { EditSupplier(); });
    // The selection model belongs to the model set above, and another setModel would replace it
    // and lose this connection. Refresh refills the same model instead.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { updateStatusCaption(); });
    body->addWidget(grid, 1);
    root->addLayout(body, 1);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    root->addWidget(status);

    // Runs after the toolbar is wired, so that the buttons follow the menu actions into the
    // disabled state.
    for (QAction* a : {actNew, actEdit, actDelete, actStatus})
        a->setEnabled(!m_readOnly);
    // Read only, a double click shows the supplier without saving.
    actEdit->setEnabled(true);
    resize(900, 520);
}

// Shows a std::exception as a message instead of letting it leave the slot. What follows the
// throwing call in the command is skipped: when a delete throws, neither the reload nor the
// success message happens.
bool TfrmMaterialCompanyList::run(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
        return false;
    }
}

void TfrmMaterialCompanyList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    pnlFind->hide();
    run([this] { Refresh(); });
}

void TfrmMaterialCompanyList::Refresh(int keepId, bool toLast)
{
    TMaterialCompanies::LoadList(model, m_showDisabled, m_filter);
    grid->setColumnHidden(TMaterialCompanies::ColId, true);
    // One width per column by index; the loop skips the first. A column added to ColumnCount
    // without a width here would get 0.
    const int widths[TMaterialCompanies::ColumnCount] = {0,   40,  70, 160, 70, 100, 70,
                                                         100, 130, 60, 100, 50, 160, 160};
    for (int c = 1; c < TMaterialCompanies::ColumnCount; ++c)
        grid->setColumnWidth(c, widths[c]);
    // Order, code and name stay in place when the grid scrolls sideways.
    SetGridFrozenCols(grid, 3);
    // With five rows toLast starts at row 4, otherwise at 0; a listed keepId then overrides it. On
    // an empty list this is -1 or 0, and the range check below selects nothing for either.
    int row = toLast ? model->rowCount() - 1 : 0;
    for (int r = 0; keepId > 0 && r < model->rowCount(); ++r) {
        if (model->index(r, TMaterialCompanies::ColId).data().toInt() == keepId)
            row = r;
    }
    if (row >= 0 && row < model->rowCount())
        grid->selectRow(row);
    // Called directly because an empty list gives no row change that would reset the caption.
    updateStatusCaption();
}

// Returns 0 when no row is current, which the commands treat as nothing to act on.
int TfrmMaterialCompanyList::CurrentId() const
{
    const QModelIndex at = grid->currentIndex();
    return at.isValid() ? model->index(at.row(), TMaterialCompanies::ColId).data().toInt() : 0;
}

// The toolbar button has a text of its own, so both are set. Without a current row the caption is
// the one for disabling.
void TfrmMaterialCompanyList::updateStatusCaption()
{
    const QModelIndex at = grid->currentIndex();
    const bool disabled =
        at.isValid() &&
        model->index(at.row(), TMaterialCompanies::ColStatus).data().toInt() == TMaterialCompanies::Disabled;
    actStatus->setText(disabled ? QStringLiteral("启用(&U)") : QStringLiteral("停用(&U)"));
    m_statusButton->setText(disabled ? QStringLiteral("启用") : QStringLiteral("停用"));
}

void TfrmMaterialCompanyList::NewSupplier()
{
    if (m_readOnly)
        return;
    run([this] {
        if (model->rowCount() == 0)
            Refresh();
        Editor()(TfrmMaterialCompanyEdit::NewMode, 0, windowTitle(), false, this);
        // The editor reports nothing back, so the list is reloaded even after a cancel, and the
        // last row becomes current.
        Refresh(0, true);
    });
}

// Stays usable when read only and hands m_readOnly to the editor. If the supplier is no longer
// listed afterwards, Refresh falls back to the first row.
void TfrmMaterialCompanyList::EditSupplier()
{
    const int id = CurrentId();
    if (model->rowCount() == 0 || id <= 0)
        return;
    run([this, id] {
        Editor()(TfrmMaterialCompanyEdit::EditMode, id, windowTitle(), m_readOnly, this);
        Refresh(id);
    });
}

void TfrmMaterialCompanyList::DeleteSupplier()
{
    const int id = CurrentId();
    if (m_readOnly || model->rowCount() == 0 || id <= 0)
        return;
    const QString name =
        model->index(grid->currentIndex().row(), TMaterialCompanies::ColName).data().toString();
    if (Messenger().ask(QStringLiteral("是否确定要删除 ") + name, IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    run([this, id] {
        if (!TMaterialCompanies::Delete(id))
            return;
        Refresh();
        Messenger().showMessage(QStringLiteral("删除成功！"), IMessenger::Information);
    });
}

void TfrmMaterialCompanyList::ToggleSupplierStatus()
{
    const int id = CurrentId();
    if (m_readOnly || model->rowCount() == 0 || id <= 0)
        return;
    run([this, id] {
        TMaterialCompanies::ToggleStatus(id);
        Refresh();
    });
}

// Can be called from code as well as from the menu: setChecked does not emit triggered, so the
// action does not call back into this method.
void TfrmMaterialCompanyList::SetShowDisabled(bool on)
{
    m_showDisabled = on;
    actShowDisabled->setChecked(on);
    run([this] { Refresh(); });
}

void TfrmMaterialCompanyList::QuickFind()
{
    pnlFind->setVisible(!pnlFind->isVisible());
    if (pnlFind->isVisible() && !cbFindName->currentText().isEmpty())
        cbFindName->setFocus();
}

// Moves the text to the top of the box's history of at most 20 entries. findText compares exactly
// and with case, so "ab" and "AB" stay two entries. Blank text is not stored.
void TfrmMaterialCompanyList::remember(QComboBox* box)
{
    // Copied first because removing an item can change the edit field; setCurrentIndex(0) puts the
    // text back for RunQuickFind to read.
    const QString text = box->currentText();
    if (text.trimmed().isEmpty())
        return;
    const int at = box->findText(text);
    if (at >= 0)
        box->removeItem(at);
    box->insertItem(0, text);
    while (box->count() > 20)
        box->removeItem(box->count() - 1);
    box->setCurrentIndex(0);
}

void TfrmMaterialCompanyList::RunQuickFind()
{
    remember(cbFindCode);
    remember(cbFindName);
    m_filter = TMaterialCompanies::QuickFindFilter(cbFindCode->currentText(), cbFindName->currentText());
    run([this] { Refresh(); });
}

// Closes the panel and leaves m_filter in force.
void TfrmMaterialCompanyList::HideQuickFind()
{
    pnlFind->hide();
}

// A blank condition, like a cancel, leaves the earlier m_filter in place; the list is reloaded
// either way.
void TfrmMaterialCompanyList::Filter()
{
    TQueryWhere where;
    const bool confirmed = TfQueryListFind::Execute(grid, where, m_rows, this);
    if (confirmed && !where.Text.trimmed().isEmpty())
        m_filter = TMaterialCompanies::ConditionFilter(where);
    run([this] { Refresh(); });
}

// Sees the keys of the two find boxes before their line edits do. Enter moves the focus on and
// does not run the search; a negative CaretStep moves it back, a positive one on. Returning true
// consumes the key.
bool TfrmMaterialCompanyList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == cbFindCode->lineEdit() || watched == cbFindName->lineEdit())) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        if (const int step = TfrmProductItemEdit::CaretStep(key, watched)) {
            step < 0 ? focusPreviousChild() : focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
