/*
 * Puts a proxy model between the entries data set of one kind and the table view that shows it.
 * Stored values go out through data() and headerData() as the cashier's texts and captions. Typed
 * or picked values come in through setData(), which hands them to the entry rules and then
 * announces the change and redraws the footer. Model columns keep the order of the data set's
 * fields, and only the header's visual order is rearranged. The same object filters the key events
 * of the grid and of the item drop-down, so a letter or Tab is seen here before those widgets
 * handle it.
 */
#include "sales/ui/ClassicEntryGrid.h"

#include "core/BatchDataSet.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "sales/ClassicEntries.h"
#include "sales/ui/frmFastSelItem.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// Background of the price cells while the price is read-only.
const QColor kClassicEntryGridInfoColour(255, 255, 225);

// Two decimals with grouped thousands and no currency sign: 1234.5 gives "1,234.50".
QString moneyTextClassicEntryGrid(double value)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(value, 'f', 2);
}

// The item column edits through a drop-down list of the items.
class TItemDelegate : public QStyledItemDelegate
{
public:
    // The view does not take ownership of a delegate, so the grid is made its parent and destroys
    // it.
    TItemDelegate(TClassicEntryGrid* grid) : QStyledItemDelegate(grid->Grid()), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // The first pair of Columns() is the item field for both kinds. The index column counts
        // data set fields, not visible columns, so it is translated through FieldNames() before
        // the comparison.
        if (m_grid->Columns(m_grid->Kind()).value(0).first !=
            m_grid->Entries()->FieldNames().value(index.column()))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("ItemPickList"));
        for (const auto& [id, text] : m_grid->PickList())
            box->addItem(text, id);
        // While the list has the focus, keys go to it and not to the grid. The filter lets a
        // letter typed here still open the quick picker.
        box->installEventFilter(m_grid);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // An id that is not in the pick list gives -1 from findData, which leaves the box
            // without a choice. setModelData then finds no valid id and writes nothing.
            box->setCurrentIndex(box->findData(index.data(Qt::EditRole).toInt()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // Only a different, valid id is written. Closing the list on the item the entry
            // already has therefore does not send the entry through the rules again.
            const QVariant id = box->currentData();
            if (id.isValid() && id.toInt() != index.data(Qt::EditRole).toInt())
                model->setData(index, id);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TClassicEntryGrid* m_grid;
};

} // namespace

// The order of the pairs is the order on screen, and the item field must stay first because the
// item delegate recognises its column by it. The lists are static, so the returned reference stays
// valid.
const QList<QPair<QString, QString>>& TClassicEntryGrid::Columns(int kind)
{
    static const QList<QPair<QString, QString>> service = {
        {QStringLiteral("intItemID"), QStringLiteral("服务项目")},
        {QStringLiteral("vhrUnitName"), QStringLiteral("单位")},
        {QStringLiteral("decAmount"), QStringLiteral("次数")},
        {QStringLiteral("decPrice"), QStringLiteral("单价")},
        {QStringLiteral("decTotal"), QStringLiteral("金额")},
        {QStringLiteral("decDiscount"), QStringLiteral("折扣")},
        {QStringLiteral("decDiscountTotal"), QStringLiteral("折扣金额")},
        {QStringLiteral("vhrEmployeeName"), QStringLiteral("员工姓名")}};
    static const QList<QPair<QString, QString>> product = {
        {QStringLiteral("intItemID"), QStringLiteral("产品项目")},
        {QStringLiteral("vhrSpec"), QStringLiteral("规格")},
        {QStringLiteral("vhrUnitName"), QStringLiteral("单位")},
        {QStringLiteral("decAmount"), QStringLiteral("数量")},
        {QStringLiteral("decPrice"), QStringLiteral("单价")},
        {QStringLiteral("decTotal"), QStringLiteral("金额")},
        {QStringLiteral("decDiscount"), QStringLiteral("折扣")},
        {QStringLiteral("decDiscountTotal"), QStringLiteral("折扣金额")},
        {QStringLiteral("vhrEmployeeName"), QStringLiteral("员工姓名")}};
    // A kind other than Product gets the service columns.
    return kind == TClassicEntries::Product ? product : service;
}

// The grid is the parent and so owns this model. Nothing here arranges the columns: that happens
// at the next model reset or when ApplyColumns() is called.
TClassicEntryGrid::TClassicEntryGrid(int kind, QTableView* grid, QLabel* footer)
    : QIdentityProxyModel(grid), m_kind(kind), m_grid(grid), m_footer(footer)
{
    setSourceModel(Entries());
    grid->setModel(this);
    grid->setItemDelegate(new TItemDelegate(this));
    // Matches the initial m_editable of false; SetEditable() has to open the grid for typing.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->installEventFilter(this);
    grid->setToolTip(QStringLiteral("按F4 查找项目（服务和产品）"));
    // The default picker is a dialog over the grid's window. PickQuickly is a public function
    // object, so it can be replaced, and OpenQuickPicker() also copes with it being empty.
    PickQuickly = [grid](const QString& key, int k, const QPoint& where) {
        return TfrmFastSelItem::PickItem(key, k, where.x(), where.y(), grid->window());
    };
    // The employee name is not among the editable fields of flags(), so a double-click there opens
    // no cell editor and is free to ask for the dialog.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (fieldOf(index.column()) == QLatin1String("vhrEmployeeName") && OnEmployeeButton)
            OnEmployeeButton();
    });
    // The entries open and close with the bill (a delete reopens them
    // empty): the header takes its sections afresh each time, so the grid
    // shows its columns and captions again at once.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { ApplyColumns(); });
    // The sums cover all rows, so a changed, added or removed row calls for the whole footer text
    // again.
    connect(this, &QAbstractItemModel::dataChanged, this, [this] { UpdateFooter(); });
    connect(this, &QAbstractItemModel::rowsInserted, this, [this] { UpdateFooter(); });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateFooter(); });
    // Focus moving from the grid (or its cell editor) to another control of
    // the window is leaving the grid.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // A cell editor is a descendant of the grid, so moving between the grid and its editor
        // does not count as leaving.
        const auto inGrid = [this](QWidget* w) { return w && (w == m_grid || m_grid->isAncestorOf(w)); };
        // A null new widget means that the application lost the focus, and a widget of another
        // window may be a dialog opened from here. Neither counts as leaving.
        if (inGrid(old) && now && !inGrid(now) && now->window() == m_grid->window())
            LeaveGrid();
    });
    // Must come after setModel(), which gives the view a new selection model. An identity proxy
    // keeps row numbers, so the grid's row can be passed to the data set as it is.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    Entries()->SetCurrentRow(current.row());
            });
}

TBatchDataSet* TClassicEntryGrid::Entries() const
{
    return TClassicEntries::Entries(m_kind);
}

// A column out of range, such as the -1 of an invalid index, gives an empty name that matches no
// field.
QString TClassicEntryGrid::fieldOf(int column) const
{
    return Entries()->FieldNames().value(column);
}

void TClassicEntryGrid::SetEditable(bool editable)
{
    // The flag is what flags(), setData(), LeaveGrid() and the quick picker check. The triggers
    // below only decide which actions make the view try to open an editor.
    m_editable = editable;
    m_grid->setEditTriggers(editable
                                ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                : QAbstractItemView::NoEditTriggers);
}

// Reads the list and an id-to-text table built from it. When reading fails both end up empty, and
// data() falls back to the code and name held in the entry.
void TClassicEntryGrid::RefreshPickList()
{
    try {
        m_pickList = TClassicEntries::PickList(m_kind);
    } catch (const std::exception& e) {
        m_pickList.clear();
        Messenger().showMessage(ErrorText(e));
    }
    // data() looks up a text for each item cell it shows, so the texts are kept in a hash instead
    // of being searched for in the list.
    m_pickText.clear();
    for (const auto& [id, text] : m_pickList)
        m_pickText.insert(id, text);
}

void TClassicEntryGrid::ApplyColumns()
{
    TBatchDataSet* entries = Entries();
    const QStringList fields = entries->FieldNames();
    QHeaderView* header = m_grid->horizontalHeader();
    // Everything is hidden first, so fields without a caption stay out of sight.
    for (int c = 0; c < fields.size(); ++c)
        m_grid->setColumnHidden(c, true);
    // Counts the next free place from the left. A field missing from the data set is skipped
    // without using up a place, so no gap arises.
    int visual = 0;
    for (const auto& [field, caption] : Columns(m_kind)) {
        const int c = entries->FieldIndex(field);
        if (c < 0)
            continue;
        m_grid->setColumnHidden(c, false);
        // The present visual place is asked for on each pass because earlier moves shift the other
        // sections. Moving a field from place 3 to 0 pushes places 0 to 2 one to the right.
        header->moveSection(header->visualIndex(c), visual++);
    }
    const int item = entries->FieldIndex(ItemField());
    if (item >= 0)
        m_grid->setColumnWidth(item, 200);
    UpdateFooter();
}

// Adds up all rows of the data set. Entries of 10.00 and 5.50 in decTotal show as "金额：￥15.50".
// Without open entries only the label is returned.
QString TClassicEntryGrid::FooterText() const
{
    TBatchDataSet* e = Entries();
    if (!e->IsOpen())
        return QStringLiteral("合计");
    double amount = 0;
    // Amounts of money are added as Money and turned into double only for display, while the plain
    // quantity is summed as double.
    Money total;
    Money after;
    for (int row = 0; row < e->RowCount(); ++row) {
        amount += e->Value(row, QStringLiteral("decAmount")).toDouble();
        total += Money::fromVariant(e->Value(row, QStringLiteral("decTotal")));
        after += Money::fromVariant(e->Value(row, QStringLiteral("decDiscountTotal")));
    }
    return QStringLiteral("合计    %1：%2    金额：￥%3    折扣金额：￥%4")
        .arg(m_kind == TClassicEntries::Product ? QStringLiteral("数量") : QStringLiteral("次数"))
        .arg(amount)
        .arg(moneyTextClassicEntryGrid(total.toDouble()), moneyTextClassicEntryGrid(after.toDouble()));
}

void TClassicEntryGrid::UpdateFooter()
{
    // The footer label is optional.
    if (m_footer)
        m_footer->setText(FooterText());
}

QVariant TClassicEntryGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QString field = fieldOf(section);
        for (const auto& [name, caption] : Columns(m_kind))
            if (name == field)
                return caption;
        // A field without a caption keeps its field name as its heading.
        return field;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant TClassicEntryGrid::data(const QModelIndex& index, int role) const
{
    const QString field = fieldOf(index.column());
    // The stored value is read whatever role was asked for, because the display texts below are
    // worked out from it.
    const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
    if (role == Qt::DisplayRole) {
        if (value.isNull())
            return QVariant();
        if (field == ItemField()) {
            // An id that is not in the pick list still shows a readable text: the entry's own code
            // and name joined by "_", as in "A01_Wash".
            const QString text = m_pickText.value(value.toInt());
            if (!text.isEmpty())
                return text;
            const int row = index.row();
            return Entries()->Value(row, QStringLiteral("vhrItemCode")).toString() + QLatin1Char('_') +
                   Entries()->Value(row, QStringLiteral("vhrItemName")).toString();
        }
        if (field == QLatin1String("decPrice") || field == QLatin1String("decTotal"))
            return moneyTextClassicEntryGrid(value.toDouble());
        // A zero discount total is left blank, unlike price and total, which show "0.00".
        if (field == QLatin1String("decDiscountTotal"))
            return value.toDouble() == 0 ? QString() : moneyTextClassicEntryGrid(value.toDouble());
        // Drops trailing zeros: 2.0 shows as "2" and 0.85 as "0.85".
        if (field == QLatin1String("decAmount") || field == QLatin1String("decDiscount"))
            return QString::number(value.toDouble(), 'g', 10);
    }
    // Numeric fields are recognised by their "dec" prefix.
    if (role == Qt::TextAlignmentRole && field.startsWith(QLatin1String("dec")))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole && field == QLatin1String("decPrice") && m_priceReadOnly)
        return kClassicEntryGridInfoColour;
    return QIdentityProxyModel::data(index, role);
}

Qt::ItemFlags TClassicEntryGrid::flags(const QModelIndex& index) const
{
    // The editable flag is first removed and then given back only to the listed fields while the
    // grid is editable. Unit, spec, employee and computed total therefore never open an editor.
    Qt::ItemFlags f = QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
    const QString field = fieldOf(index.column());
    static const QStringList editable = {QStringLiteral("intItemID"), QStringLiteral("decAmount"),
                                         QStringLiteral("decPrice"), QStringLiteral("decDiscount"),
                                         QStringLiteral("decDiscountTotal")};
    if (m_editable && editable.contains(field) && !(field == QLatin1String("decPrice") && m_priceReadOnly))
        f |= Qt::ItemIsEditable;
    return f;
}

// Both the cell editors and the quick picker write through here. The base class is not called;
// EditCell() does the writing. The result is false when the rules raise an error.
bool TClassicEntryGrid::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !m_editable || !index.isValid())
        return false;
    bool ok = true;
    try {
        TClassicEntries::EditCell(m_kind, index.row(), fieldOf(index.column()), value);
    } catch (const std::exception& e) {
        ok = false;
        Messenger().showMessage(ErrorText(e));
    }
    // Runs after a refusal too, so the totals and the footer are worked out from the entries as
    // they stand now.
    if (OnEntriesChanged)
        OnEntriesChanged();
    UpdateFooter();
    return ok;
}

void TClassicEntryGrid::LeaveGrid()
{
    if (!m_editable || rowCount() == 0)
        return;
    // The column is kept when there is a current cell, otherwise the item column is taken. qMax
    // turns the -1 of a missing field into column 0.
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column()
                                                        : Entries()->FieldIndex(ItemField());
    // Comes before the recomputation, so that the currentChanged handler has already moved the
    // data set to the first row.
    m_grid->setCurrentIndex(index(0, qMax(0, column)));
    try {
        TClassicEntries::RecomputeFirstEntry(m_kind);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    if (OnEntriesChanged)
        OnEntriesChanged();
    UpdateFooter();
}

// Both the employee name and the employee id count, although only the name is among the shown
// columns. Without a current cell Tab keeps its normal meaning.
bool TClassicEntryGrid::TabLeavesGrid() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return false;
    const QString field = fieldOf(current.column());
    return (field == QLatin1String("vhrEmployeeName") || field == QLatin1String("intEmployeeID")) &&
           TClassicEntries::IsEntryEmpty(m_kind, current.row());
}

void TClassicEntryGrid::focusNextControl()
{
    // The focus chain is a ring, so coming back to the grid means that no other control can take
    // the focus, and it stays where it is.
    for (QWidget* w = m_grid->nextInFocusChain(); w && w != m_grid; w = w->nextInFocusChain()) {
        // The grid's own children follow it in the chain and would keep the focus inside.
        if (m_grid->isAncestorOf(w) || w->window() != m_grid->window())
            continue;
        // The bit test also accepts StrongFocus and WheelFocus, which contain TabFocus, but not
        // controls that take focus by click alone.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            // The focus change also reaches the focusChanged handler, which runs LeaveGrid().
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool TClassicEntryGrid::OpenQuickPicker(const QString& text)
{
    if (!m_editable || DMSys->ClassifyText(text) != 2)
        return false;
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || fieldOf(current.column()) != ItemField() || !PickQuickly)
        return false;
    const QPoint where =
        m_grid->mapToGlobal(QPoint(m_grid->columnViewportPosition(current.column()), m_grid->y() + 55));
    // The picker gets the screen position worked out above, at the left edge of the item column.
    const int itemId = PickQuickly(text, m_kind, where);
    // The picked id takes the same path as a typed value. An id of 0 changes nothing.
    if (itemId > 0)
        setData(index(current.row(), current.column()), itemId);
    // True even when nothing was picked: the letter is used up and must not start a cell editor as
    // well.
    return true;
}

bool TClassicEntryGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab on the employee of an empty row goes on to the next control.
        if (watched == m_grid && key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier &&
            TabLeavesGrid()) {
            focusNextControl();
            return true;
        }
        const QString text = key->text();
        // Exactly one character without Ctrl or Alt, so shortcuts and keys without text pass on.
        // Shift is let through, and OpenQuickPicker() decides about the character.
        if (text.size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            auto* box = qobject_cast<QComboBox*>(watched);
            if ((watched == m_grid || box) && OpenQuickPicker(text)) {
                // The open list is left; the picked item is already in the
                // entry.
                if (box) {
                    const QModelIndex current = m_grid->currentIndex();
                    // Done before the focus moves, because an editor that loses the focus commits
                    // its value. If the box held 12 and 30 was picked, it now shows 30, equals the
                    // entry and writes nothing; left at 12 it would undo the pick.
                    box->setCurrentIndex(box->findData(current.data(Qt::EditRole).toInt()));
                    m_grid->setFocus();
                }
                return true;
            }
        }
    }
    return QIdentityProxyModel::eventFilter(watched, event);
}
