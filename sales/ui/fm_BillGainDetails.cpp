/*
 * Shows the commission rows of a bill in a read-only grid with a one-row table below it for the
 * sums. ShowDetails() builds the dialog, has SetRows() fill it and runs it modally. SetRows()
 * writes the rows into the model, adds up the three money sums on the way, and then fits the
 * window to the visible columns. Grid and footer are separate widgets, so their widths, horizontal
 * scrolling and hidden column are kept equal by hand.
 */
#include "sales/ui/fm_BillGainDetails.h"

#include "core/ui/BandedHeaderView.h"
#include "sales/EntryOperations.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QColor kOddEntry(192, 220, 192);
const QColor kEvenEntry(166, 202, 240);

// Titles of the columns, their groups first ("|" between levels).
const char* const kTitles[] = {
    "序号",
    "提成项目|服务项目/销售产品",
    "提成项目|单位",
    "提成项目|单价",
    "提成项目|数量",
    "提成项目|销售总价",
    "提成项目|折后金额",
    "提成项目|提成基数",
    "提成项目|总提成率 %",
    "提成项目|提成系数",
    "提成项目|项目操作|操作名称",
    "提成项目|项目操作|操作份额 %",
    "提成计算成本|成本比率|成本率 %",
    "提成计算成本|成本比率|固定成本",
    "员工提成|员工姓名",
    "员工提成|指定客",
    "员工提成|成本前",
    "员工提成|提成比率|提成率 %",
    "员工提成|提成比率|固定提成",
    "员工提成|提成金额",
};
// One width and one title for each of the twenty columns, in the order of the Column enum. A new
// column needs an entry at the same place in all three, or the constructor reads past the end or
// shifts the headings.
const int kWidths[] = {36, 120, 40, 60, 44, 70, 70, 70, 70, 56, 80, 70, 60, 60, 70, 44, 44, 60, 60, 70};

// Writes up to ten significant digits without trailing zeros, so 12.50 becomes 12.5. A missing
// value gives an empty cell, which keeps it apart from a real 0.
QString number(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 10) : QString();
}

// Two decimals for an amount that is set, an empty cell for one that is not.
QString money(const std::optional<Money>& v)
{
    return v ? v->toString(2) : QString();
}

} // namespace

Tfm_BillGainDetails::Tfm_BillGainDetails(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("fm_BillGainDetails"));
    setWindowTitle(QStringLiteral("服务项目(销售产品)员工提成明细"));
    m_model = new QStandardItemModel(0, ColumnCount, this);
    for (int c = 0; c < ColumnCount; ++c)
        m_model->setHorizontalHeaderItem(c, new QStandardItem(QString::fromUtf8(kTitles[c])));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh_Details"));
    m_grid->setHorizontalHeader(new TBandedHeaderView(m_grid));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_footer = new QTableWidget(1, ColumnCount, this);
    m_footer->setObjectName(QStringLiteral("Footer_Details"));
    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->hide();
    m_footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The footer shows no scroll bars of its own; it is moved through the grid's bar, connected
    // below.
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setFixedHeight(24);
    m_footer->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < ColumnCount; ++c) {
        m_grid->setColumnWidth(c, kWidths[c]);
        m_footer->setColumnWidth(c, kWidths[c]);
    }
    // A column resized in the grid gets the same width in the footer, so each sum stays under its
    // column.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int c, int, int width) { m_footer->setColumnWidth(c, width); });
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer->horizontalScrollBar(),
            &QScrollBar::setValue);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_footer);
    resize(900, 400);
}

// Replaces all rows and sums, so it can be called again on the same dialog. Rows of one entry are
// expected to carry the same entry number, with firstOfEntry set on one of them.
void Tfm_BillGainDetails::SetRows(const QList<TGainDetailRow>& rows, bool showTotalRate)
{
    // Removes the rows only; the header items set in the constructor stay.
    m_model->removeRows(0, m_model->rowCount());
    Money money_, afterDiscount, gainMoney;
    for (const TGainDetailRow& d : rows) {
        QList<QStandardItem*> line;
        for (int c = 0; c < ColumnCount; ++c)
            line << new QStandardItem;
        auto set = [&](int c, const QString& text) { line[c]->setText(text); };
        // The entry's own values are shown and summed once, however many employees share it. An
        // entry of 200 with two employees at 30 each adds 200 to the sales sum and 60 to the
        // commission sum.
        if (d.firstOfEntry) {
            set(ColIndex, QString::number(d.entryNumber));
            set(ColItemName, d.itemName);
            set(ColUnit, d.unit);
            set(ColPrice, d.price.toString(2));
            set(ColAmount, QString::number(d.amount, 'g', 10));
            set(ColMoney, d.money.toString(2));
            set(ColAfterDiscount, d.afterDiscount.toString(2));
            set(ColTotalRate, number(d.totalGainRate));
            set(ColFactor, QString::number(d.gainFactor, 'g', 10));
            money_ += d.money;
            afterDiscount += d.afterDiscount;
        }
        set(ColGainBase, money(d.gainBase));
        set(ColOperateName, d.operateName);
        set(ColOperateRate, number(d.operateRate));
        set(ColCostRate, number(d.costRate));
        set(ColCostValue, money(d.costValue));
        set(ColEmployee, d.employeeName);
        // Setting a state, even the unchecked one, is what makes the box appear. The flags given
        // further down leave out user checking, so it cannot be clicked over.
        line[ColAssigner]->setCheckState(d.designated ? Qt::Checked : Qt::Unchecked);
        line[ColBeforeCost]->setCheckState(d.beforeCost ? Qt::Checked : Qt::Unchecked);
        set(ColGainRate, number(d.gainRate));
        set(ColGainValue, money(d.gainValue));
        set(ColGainMoney, money(d.gainMoney));
        if (d.gainMoney)
            gainMoney += *d.gainMoney;
        // The colour follows the entry number and not the row, so all lines of an entry look
        // alike: entry 3 is green, entry 4 blue.
        const QColor back = d.entryNumber % 2 == 1 ? kOddEntry : kEvenEntry;
        for (QStandardItem* item : line) {
            item->setBackground(back);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        m_model->appendRow(line);
    }
    // The footer needs an item in each cell before item() can be used below. On a later call
    // setItem() replaces the old ones, which clears the former sums.
    for (int c = 0; c < ColumnCount; ++c)
        m_footer->setItem(0, c, new QTableWidgetItem);
    m_footer->item(0, ColMoney)->setText(money_.toString(2));
    m_footer->item(0, ColAfterDiscount)->setText(afterDiscount.toString(2));
    m_footer->item(0, ColGainMoney)->setText(gainMoney.toString(2));
    for (int c : {int(ColMoney), int(ColAfterDiscount), int(ColGainMoney)})
        m_footer->item(0, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Hidden in both tables and before fitWidth(), which counts visible columns only.
    m_grid->setColumnHidden(ColTotalRate, !showTotalRate);
    m_footer->setColumnHidden(ColTotalRate, !showTotalRate);
    fitWidth();
}

// Sets the width to 4 pixels plus each visible column and 2 more for it; the height stays. At the
// widths in kWidths, all twenty columns give 4 + 1254 + 40 = 1298, and 1226 without the total
// rate.
void Tfm_BillGainDetails::fitWidth()
{
    int width = 4;
    for (int c = 0; c < ColumnCount; ++c)
        if (!m_grid->isColumnHidden(c))
            width += m_grid->columnWidth(c) + 2;
    resize(width, height());
}

void Tfm_BillGainDetails::ShowDetails(const QList<TGainDetailRow>& rows, bool showTotalRate, QWidget* parent)
{
    // The dialog lives on the stack: exec() blocks until it is closed, and it is destroyed on
    // return.
    Tfm_BillGainDetails dialog(parent);
    dialog.SetRows(rows, showTotalRate);
    if (parent) {
        // Centred on the parent's top-level window. This comes after SetRows(), because the width
        // is final only then.
        const QRect frame = parent->window()->geometry();
        dialog.move(frame.center() - dialog.rect().center());
    }
    dialog.exec();
}
