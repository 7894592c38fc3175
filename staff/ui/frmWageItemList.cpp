/*
 * Shows the wage items in a modal list and edits one at a time in a second modal dialog; checks
 * and storage are left to TWageItems. Menu, toolbar and double click lead to one set of handlers,
 * which open the edit form or toggle the stop state and then call Reload to query the rows again.
 * The edit form moves values between its fields and m_item, and a save reads the stored row back
 * into m_item. SaveItem, Execute and run turn exceptions into a warning message.
 */
#include "staff/ui/frmWageItemList.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/ui/FieldInput.h"
#include "staff/ui/StaffFieldKeys.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Column positions in the grid. The order must match the select list in Reload, because cells are
// read, hidden and formatted by these numbers and not by field name.
enum WageItemListColumn
{
    wicID,
    wicCode,
    wicName,
    wicIsAdd,
    wicMoney,
    wicShowNO,
    wicStop
};

// Turns the stored numbers of one column into text for display. The model keeps the raw values, so
// StopClick still reads a number from the stop column and not 是 or 否.
class TWageItemListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // displayText gets a value without its index, so the delegate has to be told which column it
    // serves.
    int column = 0;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (column == wicIsAdd)
            return value.toInt() == -1  ? QStringLiteral("惩罚")
                   : value.toInt() == 1 ? QStringLiteral("奖励")
                                        : QString();
        if (column == wicStop)
            return value.toInt() != 0 ? QStringLiteral("是") : QStringLiteral("否");
        if (column == wicMoney)
            return QString::number(value.toDouble(), 'f', 2);
        return QStyledItemDelegate::displayText(value, locale);
    }
};

// Runs one step and shows a std::exception as a warning. The slots go through it because an
// exception must not escape into Qt's event loop.
void runWageItemStep(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

} // namespace

// ---------------------------------------------------------------- edit form

TfrmWageItemEdit::TfrmWageItemEdit(Mode mode, int id, const QString& caption, QWidget* parent)
    : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("frmWageItemEdit"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMaxLength(20);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(20);
    cbIsAdd = new QComboBox(this);
    cbIsAdd->setObjectName(QStringLiteral("cbIsAdd"));
    // The item data are the values stored in isAdd: showItem finds the entry by them and SaveItem
    // reads them back. The empty entry must stay at index 0, where showItem falls back to.
    cbIsAdd->addItem(QString(), 0);
    cbIsAdd->addItem(QStringLiteral("奖励"), 1);
    cbIsAdd->addItem(QStringLiteral("惩罚"), -1);
    edtMoney = new QLineEdit(this);
    edtMoney->setObjectName(QStringLiteral("edtMoney"));
    edtShowNO = new QLineEdit(this);
    edtShowNO->setObjectName(QStringLiteral("edtShowNO"));
    form->addRow(QStringLiteral("编码"), edtCode);
    form->addRow(QStringLiteral("项目名称"), edtName);
    form->addRow(QStringLiteral("性质"), cbIsAdd);
    form->addRow(QStringLiteral("金额"), edtMoney);
    form->addRow(QStringLiteral("序号"), edtShowNO);
    layout->addLayout(form);
    lblNote =
        new QLabel(QStringLiteral("系统本身自带了部分工资项目，如：基本工资、项目提成、营业额提成、考勤奖惩。"
                                  "请不要在名称这栏中再输入以上的这些类似项目了，也不能输入算术符号。"),
                   this);
    lblNote->setWordWrap(true);
    layout->addWidget(lblNote);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnApply = new QPushButton(QStringLiteral("应用(&A)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    for (QPushButton* b : {btnOK, btnApply, btnCancel}) {
        // Otherwise Qt could take one of these as the dialog's default button, and Enter in a
        // field would press it.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmWageItemEdit::OkClick);
    connect(btnApply, &QPushButton::clicked, this, &TfrmWageItemEdit::ApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TStaffFieldKeys::Install(this);
    resize(420, sizeHint().height());

    if (mode == NewMode) {
        NewItem();
    } else {
        const auto item = TWageItems::Load(id);
        // Raising in the constructor keeps the form from being shown; Execute catches it, shows
        // the message and returns false.
        if (!item)
            RaiseError(QStringLiteral("编辑时，未找到相应的数据对象！"));
        m_item = *item;
        showItem(m_item);
    }
}

bool TfrmWageItemEdit::Execute(Mode mode, int id, const QString& caption, QWidget* parent)
{
    try {
        TfrmWageItemEdit form(mode, id, caption, parent);
        form.exec();
        // The answer comes from Saved() and not from exec, so 应用 followed by 取消 still counts as
        // saved.
        return form.Saved();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return false;
    }
}

// Prepares a fresh item, at the start and again after 应用 on a new one. Resetting m_item drops the
// id of the item saved before, so the next save does not carry it.
void TfrmWageItemEdit::NewItem()
{
    m_mode = NewMode;
    m_item = {};
    m_item.code = TWageItems::NextCode();
    m_item.isAdd = 1;
    showItem(m_item);
    edtName->setFocus();
}

void TfrmWageItemEdit::showItem(const TWageItems::TWageItem& item)
{
    edtCode->setText(item.code);
    edtName->setText(item.name);
    // findData gives -1 for a value that is not listed, and max turns that into index 0, the empty
    // entry. An isAdd of -1 is listed and gives index 2.
    cbIsAdd->setCurrentIndex(std::max(0, cbIsAdd->findData(item.isAdd)));
    edtMoney->setText(item.money.toString(2));
    // A new item with sequence number 0 shows a blank field, while a stored item shows its 0.
    edtShowNO->setText(item.id || item.showNO ? QString::number(item.showNO) : QString());
}

bool TfrmWageItemEdit::SaveItem()
{
    try {
        // Works on a copy: the id and other values without a field are carried along, and m_item
        // stays as it was when the save fails.
        TWageItems::TWageItem item = m_item;
        item.code = edtCode->text();
        item.name = edtName->text();
        item.isAdd = cbIsAdd->currentData().toInt();
        const TWageItems::TCheck check = TWageItems::Validate(item);
        if (!check.ok()) {
            // Validate names the database field at fault. A name not matched here puts the focus
            // in the name box, so a check on another field needs its own branch.
            QWidget* field = check.field == QLatin1String("vhrCode")    ? static_cast<QWidget*>(edtCode)
                             : check.field == QLatin1String("intIsAdd") ? static_cast<QWidget*>(cbIsAdd)
                                                                        : static_cast<QWidget*>(edtName);
            field->setFocus();
            Messenger().showMessage(check.message, IMessenger::Warning);
            return false;
        }
        // The number fields are read after Validate, so a problem with code, nature or name is
        // reported first.
        item.money = FieldInput::Money2(edtMoney, QStringLiteral("金额"));
        item.showNO = FieldInput::Integer(edtShowNO, QStringLiteral("序号"), 0, 999999);
        const int id = TWageItems::Save(item);
        // Reads the row back so that another save from the open form starts from the stored values
        // and id.
        m_item = *TWageItems::Load(id);
        m_mode = SavedMode;
        m_saved = true;
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return false;
    }
}

void TfrmWageItemEdit::OkClick()
{
    if (SaveItem())
        accept();
}

void TfrmWageItemEdit::ApplyClick()
{
    // Noted before the save, because SaveItem sets SavedMode. After a new item the form moves on
    // to the next one; after an edit it keeps the item.
    const bool wasNew = m_mode == NewMode;
    if (SaveItem() && wasNew)
        NewItem();
}

// ---------------------------------------------------------------- list

TfrmWageItemList::TfrmWageItemList(bool readOnly, QWidget* parent) : QDialog(parent), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("frmWageItemList"));
    setWindowTitle(QStringLiteral("工资项目设置"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QMenu* file = menu->addMenu(QStringLiteral("项目(&I)"));
    mnuNew = file->addAction(QStringLiteral("新增(&N)..."));
    mnuEdit = file->addAction(QStringLiteral("修改(&E)..."));
    mnuStop = file->addAction(QStringLiteral("停用(&U)"));
    file->addSeparator();
    mnuShowStopped = file->addAction(QStringLiteral("显示禁用项目"));
    mnuShowStopped->setCheckable(true);
    file->addSeparator();
    mnuExit = file->addAction(QStringLiteral("退出(&X)"));
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuStop->setObjectName(QStringLiteral("mnuStop"));
    mnuShowStopped->setObjectName(QStringLiteral("mnuShowStopped"));
    // The toolbar buttons trigger the menu actions instead of calling the handlers, so a disabled
    // menu action also stops its button.
    connect(tools->addAction(QStringLiteral("新增")), &QAction::triggered, mnuNew, &QAction::trigger);
    connect(tools->addAction(QStringLiteral("修改")), &QAction::triggered, mnuEdit, &QAction::trigger);
    tbStop = tools->addAction(QStringLiteral("停用"));
    connect(tbStop, &QAction::triggered, mnuStop, &QAction::trigger);
    connect(tools->addAction(QStringLiteral("退出")), &QAction::triggered, mnuExit, &QAction::trigger);
    layout->setMenuBar(menu);
    layout->addWidget(tools);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid);
    m_model = new QSqlQueryModel(this);
    grid->setModel(m_model);
    // The view does not take ownership of a delegate, so the grid is passed as parent to free
    // them.
    for (int c : {int(wicIsAdd), int(wicMoney), int(wicStop)}) {
        auto* d = new TWageItemListDelegate(grid);
        d->column = c;
        grid->setItemDelegateForColumn(c, d);
    }

    // Goes through the action, so a double click does nothing while mnuEdit is disabled.
    connect(grid, &QTableView::doubleClicked, this, [this] { mnuEdit->trigger(); });
    connect(mnuNew, &QAction::triggered, this, &TfrmWageItemList::NewClick);
    connect(mnuEdit, &QAction::triggered, this, &TfrmWageItemList::EditClick);
    connect(mnuStop, &QAction::triggered, this, &TfrmWageItemList::StopClick);
    connect(mnuShowStopped, &QAction::toggled, this, [this] { run([this] { Reload(); }); });
    connect(mnuExit, &QAction::triggered, this, &QDialog::close);
    for (QAction* a : {mnuNew, mnuEdit, mnuStop}) {
        a->setEnabled(!m_readOnly);
    }
    // The buttons are told apart by caption. 退出 stays enabled in read-only mode, so a new caption
    // for it has to be changed here too.
    for (QAction* a : tools->actions())
        if (a->text() != QStringLiteral("退出"))
            a->setEnabled(!m_readOnly);
    run([this] { Reload(); });
}

void TfrmWageItemList::ShowWageItems(bool readOnly)
{
    TfrmWageItemList list(readOnly);
    list.exec();
}

void TfrmWageItemList::run(const std::function<void()>& action)
{
    runWageItemStep(action);
}

// Queries the rows, then sets titles, selection and stop caption again. With keepId 0, or an id
// that is not found, the first row is selected. Raises when the query fails, so callers wrap it in
// run.
void TfrmWageItemList::Reload(int keepId)
{
    QSqlQuery q(DMSys->Connection());
    // The outer select fixes the column order to WageItemListColumn, whatever order ListSql uses.
    if (!q.prepare(QStringLiteral(
                       "select intID, vhrCode, vhrName, intIsAdd, decMoney, intShowNO, bitIsStop from (") +
                   TWageItems::ListSql(mnuShowStopped->isChecked()) + QStringLiteral(")")) ||
        !q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    m_model->setQuery(std::move(q));
    const QStringList titles{QStringLiteral("编码"), QStringLiteral("项目名称"), QStringLiteral("性质"),
                             QStringLiteral("金额"), QStringLiteral("序号"),     QStringLiteral("停用")};
    // Titles start at column 1, as column 0 is the hidden id: titles[0] goes to wicCode. The model
    // refuses headers for columns it does not have, so this must follow setQuery.
    for (int c = 0; c < titles.size(); ++c)
        m_model->setHeaderData(c + 1, Qt::Horizontal, titles[c]);
    grid->setColumnHidden(wicID, true);
    int row = 0;
    for (int r = 0; keepId > 0 && r < m_model->rowCount(); ++r)
        if (m_model->index(r, wicID).data().toInt() == keepId)
            row = r;
    if (m_model->rowCount() > 0)
        grid->selectRow(row);
    // The selection model outlives a reload, so UniqueConnection keeps the slot from being
    // connected once more each time.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmWageItemList::updateStopCaption, Qt::UniqueConnection);
    // Called directly as well, because on the first load the row was selected before the
    // connection existed.
    updateStopCaption();
}

int TfrmWageItemList::CurrentId() const
{
    const QModelIndex at = grid->currentIndex();
    return at.isValid() ? m_model->index(at.row(), wicID).data().toInt() : 0;
}

// Names the action by its effect on the current row: 启用 for a stopped item, 停用 for an active one
// or when there is no row.
void TfrmWageItemList::updateStopCaption()
{
    const QModelIndex at = grid->currentIndex();
    const bool stopped = at.isValid() && m_model->index(at.row(), wicStop).data().toInt() != 0;
    mnuStop->setText(stopped ? QStringLiteral("启用(&U)") : QStringLiteral("停用(&U)"));
    tbStop->setText(stopped ? QStringLiteral("启用") : QStringLiteral("停用"));
}

void TfrmWageItemList::NewClick()
{
    if (m_readOnly)
        return;
    TfrmWageItemEdit::Execute(TfrmWageItemEdit::NewMode, 0, windowTitle(), this);
    run([this] { Reload(); });
}

void TfrmWageItemList::EditClick()
{
    // Read before the dialog opens and passed to Reload, which would otherwise lose the place, as
    // a new query resets the current row.
    const int id = CurrentId();
    if (m_readOnly || id <= 0)
        return;
    TfrmWageItemEdit::Execute(TfrmWageItemEdit::EditMode, id, windowTitle(), this);
    run([this, id] { Reload(id); });
}

void TfrmWageItemList::StopClick()
{
    const int id = CurrentId();
    if (m_readOnly || id <= 0)
        return;
    const bool stopped = m_model->index(grid->currentIndex().row(), wicStop).data().toInt() != 0;
    if (Messenger().ask(stopped ? QStringLiteral("确定启用该项目吗?") : QStringLiteral("确定停用该项目吗?"),
                        IMessenger::Ok | IMessenger::Cancel) != IMessenger::Ok)
        return;
    // Both calls form one step: when ToggleStop raises, the reload is skipped and the warning
    // appears. No id is kept, so the selection goes to the first row.
    run([this, id] {
        TWageItems::ToggleStop(id);
        Reload();
    });
}
