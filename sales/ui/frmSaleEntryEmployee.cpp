/*
 * Lets the cashier pick which employees served one entry of the sale bill, working directly on the
 * employee rows held by the sale data module. Each opening closes those rows, reloads the pick
 * list, takes the ids of the current bill and line, reopens the rows for that line and adds a
 * blank one. A pick made in the grid or through ChooseEmployee lands in the data set, whose change
 * signal leads to the duplicate check and to the filling of the row's other fields. An edit state
 * kept in the data module decides whether closing saves first, and three flags keep the dialog's
 * own writes and closings from triggering its handlers again.
 */
#include "sales/ui/frmSaleEntryEmployee.h"

#include "core/BatchDataSet.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/ui/GridFooter.h"
#include "sales/DM_Sale.h"
#include "sales/SaleEntryEmployeeChoice.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kAssigner = QStringLiteral("bitIsAssigner");
const QString kEmployee = QStringLiteral("intEmployeeID");

// 员工: a pick list of "code-name" texts keyed by employee id.
class TEmployeeDelegate : public QStyledItemDelegate
{
public:
    TEmployeeDelegate(const TMemoryPickList* list, QObject* parent)
        : QStyledItemDelegate(parent), m_list(list)
    {}

    // Items and keys of the pick list run in parallel, so the position of the id among the keys is
    // also the position of its text. An id that is not in the list, or the 0 of an empty row,
    // shows as blank.
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        const int id = value.toInt();
        const QStringList keys = m_list->Keys();
        const qsizetype i = keys.indexOf(QString::number(id));
        return i >= 0 ? m_list->Items().at(i) : QString();
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The combo carries the employee ids as item data, so the other editor methods work with
        // ids and never parse the shown text.
        auto* combo = new QComboBox(parent);
        const QStringList items = m_list->Items();
        const QStringList keys = m_list->Keys();
        for (int i = 0; i < items.size(); ++i)
            combo->addItem(items.at(i), keys.value(i).toInt());
        // A pick is taken at once, not only when the cell is left, so the
        // head count and the row follow every choice (a refused one comes
        // back to the editor as the row's value).
        connect(combo, &QComboBox::activated, combo,
                [this, combo] { emit const_cast<TEmployeeDelegate*>(this)->commitData(combo); });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // An id missing from the list gives index -1, which leaves the combo without a selection.
        // Setting the index from code does not emit activated, so loading the editor does not
        // commit anything back.
        combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toInt()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // With nothing selected the row keeps its value, so opening and leaving the editor on the
        // blank row writes no employee.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
    }

private:
    // Not owned: the dialog holds the list and refills the same object at each opening, so the
    // delegate sees the new employees without being created again.
    const TMemoryPickList* m_list;
};

// The entry's employees under their captions.
class TCaptionedEmployees : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The cast holds because the dialog gives this proxy no source but the entry employees'
        // data set. An identity proxy keeps column numbers, so a section can be compared with
        // FieldIndex directly.
        auto* set = static_cast<const TBatchDataSet*>(sourceModel());
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && set) {
            if (section == set->FieldIndex(kAssigner))
                return QStringLiteral("指定客");
            if (section == set->FieldIndex(kEmployee))
                return QStringLiteral("员工");
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// 指定客: a check box toggled by a click.
class TCheckDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // The item is drawn without its text but with its background and selection, so the raw
        // value does not show behind the box.
        base.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &base, painter);
        QStyleOptionButton box;
        box.rect = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box);
        box.rect.moveCenter(option.rect.center());
        box.state = QStyle::State_Enabled | (index.data().toBool() ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                     const QModelIndex& index) override
    {
        if (event->type() == QEvent::MouseButtonRelease ||
            (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space))
            return model->setData(index, !index.data().toBool(), Qt::EditRole);
        // The double click is reported as handled and does nothing, because the releases around it
        // already toggle: two quick clicks turn the box on and off again.
        return event->type() == QEvent::MouseButtonDblClick;
    }
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // No editor may open over the box, although the grid's triggers ask for one; the value
        // changes only through editorEvent.
        return nullptr;
    }
};

} // namespace

TfrmSaleEntryEmployee::TfrmSaleEntryEmployee(QWidget* parent)
    : QDialog(parent), m_pickList(std::make_unique<TMemoryPickList>(true))
{
    setObjectName(QStringLiteral("frmSaleEntryEmployee"));
    setWindowTitle(QStringLiteral("服务员工"));
    auto* bar = new QToolBar(this);
    auto makeButton = [this, bar](const QString& caption, const QString& name) {
        auto* b = new QToolButton(this);
        b->setText(caption);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    m_add = makeButton(QStringLiteral("增加"), QStringLiteral("tbAdd"));
    m_save = makeButton(QStringLiteral("保存"), QStringLiteral("tbSave"));
    m_delete = makeButton(QStringLiteral("删除"), QStringLiteral("tbDelete"));
    m_exit = makeButton(QStringLiteral("退出"), QStringLiteral("tbExit"));

    TBatchDataSet* set = DM_Sale->EntryEmployees();
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh_SaleEmp"));
    auto* captioned = new TCaptionedEmployees(this);
    captioned->setSourceModel(set);
    m_grid->setModel(captioned);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // These triggers include the change of the current cell, so in the visible grid a cell can
    // open its editor just by becoming current, as when Append moves to the new row.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_footer = new TGridFooter(m_grid, this);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblItem"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_info);
    resize(360, 300);

    connect(m_add, &QToolButton::clicked, this, &TfrmSaleEntryEmployee::Append);
    connect(m_save, &QToolButton::clicked, this, &TfrmSaleEntryEmployee::Save);
    connect(m_delete, &QToolButton::clicked, this, &TfrmSaleEntryEmployee::DeleteCurrent);
    connect(m_exit, &QToolButton::clicked, this, &QDialog::reject);
    connect(set, &QAbstractItemModel::dataChanged, this, [this, set](const QModelIndex& topLeft) {
        // Only the employee column matters here. While m_choosing is set, the changes are the
        // dialog's own writes of ids, code and name.
        if (m_choosing || topLeft.column() != set->FieldIndex(kEmployee))
            return;
        employeeChanged(topLeft.row());
        updateFooter();
    });
    // Another bill shown under the dialog takes its line away.
    connect(set, &TBatchDataSet::AfterClose, this, [this] {
        // Prepare and done close the set themselves, and each raises its flag first so that this
        // handler ignores it. Only a closing that comes from elsewhere ends the dialog.
        if (!m_preparing && !m_closing && isVisible())
            reject();
    });
    connect(set, &QAbstractItemModel::rowsInserted, this, &TfrmSaleEntryEmployee::updateFooter);
    connect(set, &QAbstractItemModel::rowsRemoved, this, &TfrmSaleEntryEmployee::updateFooter);
    connect(set, &QAbstractItemModel::modelReset, this, &TfrmSaleEntryEmployee::updateFooter);
}

TfrmSaleEntryEmployee::~TfrmSaleEntryEmployee()
{
    // The grid is a child widget and is destroyed after the members, the pick list among them. Its
    // delegate still points to that list, so the model is taken away while the list exists.
    m_grid->setModel(nullptr);
}

void TfrmSaleEntryEmployee::showEvent(QShowEvent* event)
{
    // Skipped if Prepare has already run for this opening; done clears the flag, so the next show
    // reads the then current line.
    if (!m_prepared)
        Prepare();
    QDialog::showEvent(event);
}

void TfrmSaleEntryEmployee::Prepare()
{
    m_prepared = true;
    // Must be set before the rows are closed below, or the AfterClose handler could reject the
    // dialog while it is being prepared.
    m_preparing = true;
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    DM_Sale->CloseEntryEmployees();
    m_pickList->Clear();
    try {
        for (const auto& e : SaleEntryEmployeeChoice::ActiveEmployees()) {
            m_pickList->AddItem(e.text);
            m_pickList->AddKey(QString::number(e.id));
        }
    } catch (const std::exception& e) {
        // A failed load is reported and the dialog still opens, with the employees added so far or
        // none.
        Messenger().showMessage(ErrorText(e));
    }
    // The line current now, of the bill open now.
    TBatchDataSet* lines = m_product ? DM_Sale->ProductEntries() : DM_Sale->ServiceEntries();
    // A closed line set gives -1, which below becomes entry id 0 and an empty item label. The ids
    // are kept in members because the current line may change while the dialog is up.
    const int line = lines->IsOpen() ? lines->CurrentRow() : -1;
    TBatchDataSet* bill = DM_Sale->Bill();
    m_billId = bill->IsOpen() && !bill->IsEmpty() ? bill->Value(0, TBatchDataSet::KeyField()).toInt() : 0;
    m_entryId = line >= 0 ? lines->Value(line, TBatchDataSet::KeyField()).toInt() : 0;
    setWindowTitle(m_product ? QStringLiteral("【销售产品】－服务员工")
                             : QStringLiteral("【服务项目】－服务员工"));
    m_info->setText(
        line >= 0 ? QStringLiteral("项目：") + lines->Value(line, QStringLiteral("vhrItemCode")).toString() +
                        QLatin1Char('-') + lines->Value(line, QStringLiteral("vhrItemName")).toString()
                  : QString());
    DM_Sale->OpenEntryEmployees(m_entryId);
    if (set->IsOpen()) {
        setUpColumns();
        // The dialog starts with a blank row ready for a pick. Append also sets the edit state to
        // 1, which makes done call Save.
        Append();
    }
    m_preparing = false;
    updateFooter();
}

void TfrmSaleEntryEmployee::setUpColumns()
{
    // Done once for the life of the dialog: a second pass would create another pair of delegates.
    // It is called only when the set is open.
    if (m_columnsSet)
        return;
    m_columnsSet = true;
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    // Only the check box and the employee are shown.
    for (int c = 0; c < set->columnCount(); ++c)
        m_grid->setColumnHidden(c, c != set->FieldIndex(kAssigner) && c != set->FieldIndex(kEmployee));
    // moveSection takes visual positions, hence the conversion. Only the display order changes;
    // the column numbers stay those of the set, so the delegates below still use FieldIndex.
    m_grid->horizontalHeader()->moveSection(
        m_grid->horizontalHeader()->visualIndex(set->FieldIndex(kAssigner)), 0);
    m_grid->setItemDelegateForColumn(set->FieldIndex(kAssigner), new TCheckDelegate(m_grid));
    m_grid->setItemDelegateForColumn(set->FieldIndex(kEmployee),
                                     new TEmployeeDelegate(m_pickList.get(), m_grid));
}

QStringList TfrmSaleEntryEmployee::EmployeeTexts() const
{
    return m_pickList->Items();
}

int TfrmSaleEntryEmployee::EmployeeIdOf(const QString& text) const
{
    // A key that is not a number, an empty one included, gives 0, which the rest of the dialog
    // reads as no employee.
    return m_pickList->KeyOf(text).toInt();
}

void TfrmSaleEntryEmployee::ChooseEmployee(int row, int employeeId)
{
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    // Written with setData under the edit role, as the grid's delegate does, so the choice goes
    // through the same checks in employeeChanged.
    set->setData(set->index(row, set->FieldIndex(kEmployee)), employeeId, Qt::EditRole);
}

void TfrmSaleEntryEmployee::employeeChanged(int row)
{
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    const int id = set->Value(row, kEmployee).toInt();
    // A cleared row needs no further work. This also ends the nested call that the clearing of a
    // duplicate below can cause.
    if (id == 0)
        return;
    try {
        const auto e = SaleEntryEmployeeChoice::FindEmployee(id);
        if (e.id == 0)
            return;
        // An employee serves a line once: a second row of the same employee
        // would credit the commission and turnover twice.
        for (int other = 0; other < set->RowCount(); ++other)
            if (other != row && set->Value(other, kEmployee).toInt() == id) {
                // The pick is already in the row when this runs, so refusing means emptying it. If
                // row 0 holds 7 and row 1 picks 7, row 1 becomes null and row 0 stays. This comes
                // before the message, so the row is already clean while the box is open.
                set->SetValue(row, kEmployee, QVariant());
                updateFooter();
                Messenger().showMessage(QStringLiteral("员工【%1】已是这个项目的服务员工！").arg(e.name));
                return;
            }
        // The row is the dialog's line's, wherever the cashier went since.
        m_choosing = true;
        set->SetValue(row, QStringLiteral("intSaleBillID"), m_billId);
        set->SetValue(row, QStringLiteral("intSaleEntryID"), m_entryId);
        set->SetValue(row, QStringLiteral("vhrEmployeeCode"), e.code);
        set->SetValue(row, QStringLiteral("vhrEmployeeName"), e.name);
        m_choosing = false;
    } catch (const std::exception& ex) {
        // Reset here too, because a flag left set after an exception would make the dialog ignore
        // every later pick.
        m_choosing = false;
        Messenger().showMessage(ErrorText(ex));
    }
}

void TfrmSaleEntryEmployee::Append()
{
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    if (!set->IsOpen())
        return;
    const int row = set->Append();
    set->SetCurrentRow(row);
    // The set's row number serves for the grid as well, since the proxy keeps the order of rows.
    m_grid->setCurrentIndex(m_grid->model()->index(row, set->FieldIndex(kEmployee)));
    DM_Sale->SetEntryEmployeesEditState(1);
}

void TfrmSaleEntryEmployee::Save()
{
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    if (!set->IsOpen())
        return;
    // An open editor hands its value over first.
    m_grid->setCurrentIndex(QModelIndex());
    DM_Sale->SaveEntryEmployees(kind());
    // Reached only if the save did not throw. State 3 is neither of the two that done saves for,
    // so closing right after does not save again.
    DM_Sale->SetEntryEmployeesEditState(3);
    updateFooter();
}

void TfrmSaleEntryEmployee::DeleteCurrent()
{
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    if (!set->IsOpen())
        return;
    // The grid's current cell goes first. Save clears it, so a second deletion straight afterwards
    // falls back to the set's own current row, and the range check covers an empty set.
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : set->CurrentRow();
    if (row >= 0 && row < set->RowCount())
        set->Delete(row);
    Save();
}

void TfrmSaleEntryEmployee::done(int result)
{
    // Closing the rows below raises AfterClose, whose handler calls reject and so would come back
    // here.
    if (m_closing)
        return;
    m_closing = true;
    const int state = DM_Sale->GetEntryEmployeesEditState();
    // Pending rows must be saved before the set is closed. Append sets 1 and Save sets 3, so after
    // a successful save with no new row this step is passed over.
    if (DM_Sale->EntryEmployees()->IsOpen() && (state == 1 || state == 2))
        Save();
    // Nothing of this line stays open for the next one.
    DM_Sale->CloseEntryEmployees();
    m_prepared = false;
    m_closing = false;
    QDialog::done(result);
}

void TfrmSaleEntryEmployee::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Clicking outside closes the dialog; a message box or a pick list of
    // its own does not.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() &&
        !QApplication::activePopupWidget() && QApplication::activeModalWidget() == this)
        QTimer::singleShot(0, this, [this] {
            // The test waits for the next turn of the event loop and is repeated, as the window
            // may be active again, hidden or under a message box by then. The timer is bound to
            // the dialog and does not fire once it is destroyed.
            if (isVisible() && !isActiveWindow() && QApplication::activeModalWidget() == this)
                reject();
        });
}

void TfrmSaleEntryEmployee::updateFooter()
{
    TBatchDataSet* set = DM_Sale->EntryEmployees();
    // Cleared before the open check, so a closed set leaves no old count behind.
    m_footer->Clear();
    if (!set->IsOpen())
        return;
    // The employees chosen: the empty row waiting for the next one is no one.
    int chosen = 0;
    for (int r = 0; r < set->RowCount(); ++r)
        if (set->Value(r, kEmployee).toInt() != 0)
            ++chosen;
    m_footer->SetText(set->FieldIndex(kEmployee), QStringLiteral("共：%1 人").arg(chosen));
}
