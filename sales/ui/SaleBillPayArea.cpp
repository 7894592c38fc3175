/*
 * Shows the payment lines of a bill in a grid and passes the cashier's edits on to the payment
 * model. An edit goes from a cell, a combo box or a button to its method, which changes m_model
 * inside run(); refresh() then redraws the whole grid and the four figures from the model, so the
 * screen shows what the model accepted. Stored payments skip the model's lines:
 * ShowStoredPayments() writes them straight into the grid and sets m_stored, which turns refresh()
 * and the edit methods off until Reset(). m_filling marks the time when the code itself writes
 * cells.
 */
#include "sales/ui/SaleBillPayArea.h"

#include "core/Errors.h"
#include "core/Messenger.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order is relied on: cash, pay and change stand side by side so that a range test can
// right-align them, and the text lists and widths are indexed by these values.
enum Column
{
    ColIndex,
    ColMode,
    ColCash,
    ColPay,
    ColChange,
    ColCard,
    ColumnCount
};

QString moneyText(Money m)
{
    return m.toString(2);
}

// Builds one bold, right-aligned amount label at 1.25 times the normal font size, so 10 points
// become 12.5. The label belongs to the given parent.
QLabel* figure(QWidget* parent, const QColor& colour)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(90);
    label->setFrameShape(QFrame::StyledPanel);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

} // namespace

TSaleBillPayArea::TSaleBillPayArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_BillMultiPay"));
    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(QStringLiteral("DBGridEh_PayDetails"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("序"), QStringLiteral("支付方式"),
                                       QStringLiteral("收款金额"), QStringLiteral("支付金额"),
                                       QStringLiteral("找零"), QStringLiteral("卡号")});
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {26, 110, 80, 80, 64, 110};
    for (int c = 0; c < ColumnCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Cells written by the code raise the same signal as typing, hence the m_filling test. Row and
    // text are read out before TypeAmount() runs, because its redraw deletes the item.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_filling && item->column() == ColCash)
            TypeAmount(item->row(), item->text());
    });

    m_add = new QToolButton(this);
    m_add->setText(QStringLiteral("增加支付"));
    connect(m_add, &QToolButton::clicked, this, [this] { AddLine(); });
    m_delete = new QToolButton(this);
    m_delete->setText(QStringLiteral("删除支付"));
    connect(m_delete, &QToolButton::clicked, this, [this] { DeleteCurrentLine(); });

    m_owed = figure(this, QColor(0, 0, 160));
    m_paid = figure(this, QColor(0, 110, 0));
    m_unpaid = figure(this, QColor(200, 0, 0));
    m_change = figure(this, QColor(120, 60, 0));

    auto* figures = new QGridLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QString, QLabel*>> rows = {{QStringLiteral("应付金额"), m_owed},
                                                 {QStringLiteral("已付金额"), m_paid},
                                                 {QStringLiteral("未结金额"), m_unpaid},
                                                 {QStringLiteral("找　　零"), m_change}};
    for (int i = 0; i < rows.size(); ++i) {
        figures->addWidget(new QLabel(rows[i].first, this), i, 0);
        figures->addWidget(rows[i].second, i, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    // With four figures the buttons take grid row 4 across both columns, and the stretch on row 5
    // pushes everything up.
    figures->addLayout(buttons, rows.size(), 0, 1, 2);
    figures->setRowStretch(rows.size() + 1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addLayout(figures);

    // Must stay last: the redraw it starts writes to the grid, the labels and the buttons created
    // above.
    Reset(Money(), 0, Money());
}

// Runs one change of the model. An exception derived from std::exception becomes a message and a
// false result instead of leaving the slot. The redraw follows in both cases, so a refused entry
// is replaced by the model's own value.
bool TSaleBillPayArea::run(const std::function<void()>& step)
{
    bool ok = true;
    try {
        step();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        ok = false;
    }
    refresh();
    return ok;
}

void TSaleBillPayArea::Reset(Money receivable, double amount, Money beforePreferential)
{
    // Cleared before the model is touched, since refresh() does nothing while stored payments are
    // on show.
    m_stored = false;
    m_model.Reset(receivable, amount, beforePreferential);
    // A new payment starts with cash.
    if (m_model.LineCount() > 0 && receivable > Money())
        run([&] { m_model.SetPayMode(0, 1); });
    else
        refresh();
}

// Fills the grid with plain text items and no combo boxes. The model is asked for the names of the
// pay modes only; its own lines stay as they were.
void TSaleBillPayArea::ShowStoredPayments(const QList<TDM_Sale::TStoredPayment>& payments)
{
    m_stored = true;
    m_filling = true;
    m_grid->clearContents();
    m_grid->setRowCount(int(payments.size()));
    Money paid;
    Money change;
    for (int i = 0; i < payments.size(); ++i) {
        const TDM_Sale::TStoredPayment& p = payments.at(i);
        // Change is cash received less the amount paid, never below zero: 100 received for 80
        // gives 20. A payment with no cash amount and 80 paid gives 0, and the received column
        // then shows the 80.
        const Money back = p.cashMoney > p.payMoney ? p.cashMoney - p.payMoney : Money();
        const QStringList texts = {QString::number(i + 1),
                                   m_model.PayModeName(p.payMode),
                                   moneyText(p.cashMoney > Money() ? p.cashMoney : p.payMoney),
                                   moneyText(p.payMoney),
                                   moneyText(back),
                                   p.cardNo};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(texts.at(c));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c >= ColCash && c <= ColChange)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(i, c, item);
        }
        paid += p.payMoney;
        change += back;
    }
    m_filling = false;
    // The sum of the stored payments stands for both owed and paid, so nothing is shown as unpaid.
    refreshTotals(paid, paid, Money());
    m_change->setText(moneyText(change));
    SetLocked(m_locked);
}

// Called by the combo box of a row. Lines outside the model, a locked area and stored payments are
// ignored without a message.
void TSaleBillPayArea::ChoosePayMode(int line, int mode)
{
    if (m_stored || m_locked || line < 0 || line >= m_model.LineCount())
        return;
    run([&] { m_model.SetPayMode(line, mode); });
}

// Takes the text of an edited cash cell. Text that is no amount never reaches the model; the
// redraw puts the former amount back. A parsed amount can still be refused by the model, which
// run() reports.
void TSaleBillPayArea::TypeAmount(int line, const QString& text)
{
    if (m_stored || m_locked || line < 0 || line >= m_model.LineCount())
        return;
    Money amount;
    if (!Money::parse(text.trimmed(), &amount)) {
        Messenger().showMessage(QStringLiteral("输入金额不能小于等于零"));
        refresh();
        return;
    }
    run([&] { m_model.SetCashMoney(line, amount); });
}

void TSaleBillPayArea::AddLine()
{
    if (m_stored || m_locked)
        return;
    run([&] {
        const int line = m_model.AppendLine();
        m_grid->setCurrentCell(line, ColMode);
    });
}

// The current grid row serves as the line number, because refresh() draws model line i in row i.
// Without a current row it is -1 and nothing happens.
void TSaleBillPayArea::DeleteCurrentLine()
{
    const int line = m_grid->currentRow();
    if (m_stored || m_locked || line < 0 || line >= m_model.LineCount())
        return;
    run([&] { m_model.DeleteLine(line); });
}

// Editing needs both an unlocked area and an open payment, so unlocking does not open stored
// payments. The state is kept in m_locked because each redraw makes new combo boxes, which have to
// be given it again.
void TSaleBillPayArea::SetLocked(bool locked)
{
    m_locked = locked;
    const bool editable = !locked && !m_stored;
    m_add->setEnabled(editable);
    m_delete->setEnabled(editable);
    m_grid->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers
                                     : QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (QWidget* w = m_grid->cellWidget(row, ColMode))
            w->setEnabled(editable);
}

void TSaleBillPayArea::refreshTotals(Money owed, Money paid, Money unpaid)
{
    m_owed->setText(moneyText(owed));
    m_paid->setText(moneyText(paid));
    m_unpaid->setText(moneyText(unpaid));
}

// Rebuilds all rows from the model, then the totals. Leaving early for stored payments keeps their
// rows from being overwritten by the model's lines.
void TSaleBillPayArea::refresh()
{
    if (m_stored)
        return;
    m_filling = true;
    // Read before the rebuild, which clears the cells, so that the cashier's row can be chosen
    // again below.
    const int current = m_grid->currentRow();
    m_grid->clearContents();
    m_grid->setRowCount(m_model.LineCount());
    const TPickList offered = m_model.OfferedPayModes();
    Money change;
    for (int i = 0; i < m_model.LineCount(); ++i) {
        const TPayLine& l = m_model.Line(i);
        auto* index = new QTableWidgetItem(QString::number(i + 1));
        index->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_grid->setItem(i, ColIndex, index);

        auto* modes = new QComboBox(m_grid);
        modes->setFrame(false);
        for (int m = 0; m < offered.count(); ++m)
            modes->addItem(offered.textAt(m), offered.idAt(m));
        // A line may hold a mode that is not on offer now. It is added to this box alone, as
        // otherwise findData() would give -1 and the box would look empty.
        if (l.intPayMode > 0 && modes->findData(l.intPayMode) < 0)
            modes->addItem(m_model.PayModeName(l.intPayMode), l.intPayMode);
        modes->setCurrentIndex(modes->findData(l.intPayMode));
        // The activated signal comes from the user's choice and not from setCurrentIndex() above,
        // so filling does not call back. The captured row stays right because every redraw
        // replaces the boxes.
        connect(modes, &QComboBox::activated, this,
                [this, i, modes](int at) { ChoosePayMode(i, modes->itemData(at).toInt()); });
        m_grid->setCellWidget(i, ColMode, modes);

        // These texts start at the cash column, so column 2 reads entry 0 and column 5 entry 3. An
        // amount not yet set shows as blank rather than as zero.
        const QStringList texts = {l.decCashMoney ? moneyText(*l.decCashMoney) : QString(),
                                   l.decPayMoney ? moneyText(*l.decPayMoney) : QString(),
                                   moneyText(l.CashBackMoney()), l.vhrCardCode};
        for (int c = ColCash; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(texts.at(c - ColCash));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // The amount can be typed only after the line has a pay mode.
            if (c == ColCash && l.intPayMode > 0)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            if (c != ColCard)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(i, c, item);
        }
        change += l.CashBackMoney();
    }
    // If the last row was deleted, the old row number is out of range and no row is chosen.
    if (current >= 0 && current < m_grid->rowCount())
        m_grid->setCurrentCell(current, ColCash);
    m_filling = false;
    // Paid is derived from the model's unpaid amount: 100 owed with 30 unpaid shows 70 paid.
    const Money unpaid = m_model.NonPayMoney();
    refreshTotals(m_model.Totals().decShouldPayMoney, m_model.Totals().decShouldPayMoney - unpaid, unpaid);
    m_change->setText(moneyText(change));
    SetLocked(m_locked);
}
