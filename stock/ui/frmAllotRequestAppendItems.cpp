/*
 * Lets the user pick a category, type amounts against its products and hand the rows to the
 * request bill. m_rows is the real data and the model is its display, with model row i standing
 * for m_rows[i]. An edit is checked on a copy of the row and written to m_rows if it passes,
 * otherwise the cell is put back. The bill is changed in one step when the user confirms, and the
 * window then closes. Two flags, m_updating here and Loading on the bill, keep the code's own cell
 * writes from being taken for edits.
 */
#include "frmAllotRequestAppendItems.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "core/ui/GridFooter.h"
#include "stock/ui/AllotGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The values serve as model column numbers, so their order must match the titles given to
// AllotGrid::Create, and their count the 7 cells that fillRows makes for each row.
enum AppendItemsColumn
{
    AppendIndexCol,
    AppendNameCol,
    AppendValidCol,
    AppendUnitCol,
    AppendAmountCol,
    AppendPriceCol,
    AppendMoneyCol
};

} // namespace

// Returns nothing: the picker works on the caller's bill by reference, so the bill must outlive
// it, and the appended amounts are found there afterwards.
void TfrmAllotRequestAppendItems::ShowAllotRequestAppendItems(TAllotRequestBill& bill, QWidget* parent)
{
    TfrmAllotRequestAppendItems picker(bill, parent);
    picker.exec();
}

TfrmAllotRequestAppendItems::TfrmAllotRequestAppendItems(TAllotRequestBill& bill, QWidget* parent)
    : QDialog(parent), m_bill(bill)
{
    setObjectName(QStringLiteral("Tfm_ProductAllotRequestAppendItems"));
    setWindowTitle(QStringLiteral("添加产品项目到调拨请求单"));
    resize(640, 440);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("选择产品项目分类"), this));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("cbxCategory"));
    m_category->setMinimumWidth(220);
    top->addWidget(m_category);
    top->addStretch();
    layout->addLayout(top);

    m_model = new QStandardItemModel(this);
    m_grid =
        AllotGrid::Create(m_model,
                          {QStringLiteral("序号"), QStringLiteral("产品名称"), QStringLiteral("可用数量"),
                           QStringLiteral("调拨|单位"), QStringLiteral("调拨|请求数量"),
                           QStringLiteral("调拨|价格"), QStringLiteral("调拨|金额")},
                          this);
    m_grid->setObjectName(QStringLiteral("grdItems"));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are selected singly instead of whole rows, so that the amount cell can be current and
    // typing starts its editor. Which cells accept an edit is decided by the flags set in
    // fillRows.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    layout->addWidget(m_grid, 1);
    m_footer = new TGridFooter(m_grid, this);
    layout->addWidget(m_footer);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_append = new QPushButton(QStringLiteral("添加产品项目"), this);
    m_append->setObjectName(QStringLiteral("btnAppend"));
    auto* close = new QPushButton(QStringLiteral("取消退出"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(m_append);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The prompt is an ordinary entry with id 0 at index 0. It stays the sole entry when dm_DAO is
    // null.
    m_category->addItem(QStringLiteral("请选择上帐的产品分类"), 0);
    if (dm_DAO) {
        TPickList categories;
        try {
            dm_DAO->FillProductCategoryList(categories);
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e));
        }
        for (int i = 0; i < categories.count(); ++i)
            m_category->addItem(categories.textAt(i), categories.idAt(i));
    }
    m_category->setCurrentIndex(0);
    // Cleared after the drop-down is filled and before the signals are connected; until then
    // ChooseCategory returns at once, so filling the list cannot trigger a read of products.
    m_settingUp = false;

    connect(m_category, &QComboBox::currentIndexChanged, this, &TfrmAllotRequestAppendItems::ChooseCategory);
    connect(m_model, &QStandardItemModel::itemChanged, this, &TfrmAllotRequestAppendItems::amountEdited);
    connect(m_append, &QPushButton::clicked, this, &TfrmAllotRequestAppendItems::AppendItems);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    fillRows();
}

// Replaces m_rows with the rows of the chosen category, so the list holds one category at a time.
// The prompt is not treated specially: it asks the bill for category 0.
void TfrmAllotRequestAppendItems::ChooseCategory(int index)
{
    if (m_settingUp)
        return;
    const int category = m_category->itemData(index).toInt();
    // While this is set, amountEdited ignores cell changes. Both ways out of the method must clear
    // it, or later edits would be shown in the grid but never reach m_rows.
    m_bill.SetLoading(true);
    try {
        m_rows = m_bill.PickerRows(category);
    } catch (const std::exception& e) {
        m_rows.clear();
        fillRows();
        // Cleared before the message is shown, so the bill is not left in its loading state while
        // the user reads it.
        m_bill.SetLoading(false);
        Messenger().showMessage(ErrorText(e));
        return;
    }
    fillRows();
    m_bill.SetLoading(false);
}

// Rebuilds the grid from m_rows in the same order. That order must hold, because amountEdited uses
// the grid row directly as an index into m_rows, so sorting the model alone would assign amounts
// to the wrong products.
void TfrmAllotRequestAppendItems::fillRows()
{
    m_updating = true;
    m_model->removeRows(0, m_model->rowCount());
    for (int i = 0; i < m_rows.size(); ++i) {
        const TAllotRequestBill::TPickerRow& r = m_rows.at(i);
        QList<QStandardItem*> cells;
        for (int c = 0; c < 7; ++c) {
            auto* cell = new QStandardItem;
            cell->setEditable(c == AppendAmountCol);
            cells.append(cell);
        }
        cells[AppendIndexCol]->setText(QString::number(i + 1));
        cells[AppendNameCol]->setText(r.ItemName);
        cells[AppendValidCol]->setText(AllotGrid::NumberText(r.ValidAmount));
        cells[AppendUnitCol]->setText(r.Unit);
        cells[AppendUnitCol]->setTextAlignment(Qt::AlignCenter);
        // Stored as a number under EditRole, not as formatted text, so the editor starts from the
        // value itself and amountEdited can read it back.
        cells[AppendAmountCol]->setData(r.EnterAmount, Qt::EditRole);
        cells[AppendPriceCol]->setText(AllotGrid::NumberText(r.Price));
        cells[AppendMoneyCol]->setText(AllotGrid::AmountText(r.Money()));
        for (int c : {AppendIndexCol, AppendValidCol, AppendAmountCol, AppendPriceCol, AppendMoneyCol})
            cells[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow(cells);
    }
    AllotGrid::FitColumns(m_grid);
    m_grid->viewport()->update();
    m_append->setEnabled(!m_rows.isEmpty());
    updateFooter();
    m_updating = false;
}

// Handles a change of the amount cell. Blank text counts as 0, while text that is no number is
// refused: "" gives 0 and goes on to CheckPickerRow, but "abc" leaves number false with text
// present and gets the refusal.
void TfrmAllotRequestAppendItems::amountEdited(QStandardItem* item)
{
    if (m_updating || m_bill.Loading() || item->column() != AppendAmountCol)
        return;
    const int row = item->row();
    if (row < 0 || row >= m_rows.size())
        return;
    // A copy is edited, so m_rows keeps the last accepted amount, which the refusal branch needs
    // to restore the cell.
    TAllotRequestBill::TPickerRow edited = m_rows.at(row);
    bool number = false;
    edited.EnterAmount = item->data(Qt::EditRole).toString().trimmed().isEmpty()
                             ? 0
                             : item->data(Qt::EditRole).toDouble(&number);
    QString refusal;
    if (!number && !item->data(Qt::EditRole).toString().trimmed().isEmpty())
        refusal = QStringLiteral("请输入正确的调拨请求数量");
    else {
        try {
            TAllotRequestBill::CheckPickerRow(edited);
        } catch (const std::exception& e) {
            refusal = ErrorText(e);
        }
    }
    // Writing to a cell emits itemChanged again; the flag stops that from re-entering this method.
    // It is cleared before the message is shown.
    m_updating = true;
    if (!refusal.isEmpty()) {
        item->setData(m_rows.at(row).EnterAmount, Qt::EditRole);
        m_updating = false;
        Messenger().showMessage(refusal);
        return;
    }
    m_rows[row] = edited;
    m_model->item(row, AppendMoneyCol)->setText(AllotGrid::AmountText(edited.Money()));
    m_updating = false;
    updateFooter();
}

// Adds up Money() from m_rows instead of the cell texts, so rounding in the displayed amounts does
// not build up in the total.
void TfrmAllotRequestAppendItems::updateFooter()
{
    double sum = 0;
    for (const TAllotRequestBill::TPickerRow& r : m_rows)
        sum += r.Money();
    m_footer->SetText(AppendMoneyCol, AllotGrid::AmountText(sum));
}

void TfrmAllotRequestAppendItems::AppendItems()
{
    if (m_rows.isEmpty())
        return;
    if (Messenger().ask(QStringLiteral("确定添加当前产品项目内设置了调拨数量的项目到调拨请求中吗 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    try {
        // All rows of the current category are passed, including those with an amount of 0;
        // sorting those out is left to ApplyPicker. If it throws, the window stays open with the
        // typed amounts intact.
        m_bill.ApplyPicker(m_rows);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    accept();
}
