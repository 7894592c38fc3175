/*
 * Runs a modal window with two grids, the payable entries of a bill above and the accounts of a
 * card below, and turns the cashier's clicks into calls on m_op. That object decides what a tick,
 * a swipe or a completion changes; the window redraws both grids from it after a tick or a swipe.
 * Clicks arrive through itemChanged, which also fires while the grids are being filled, so
 * m_refreshing marks the filling. An EKorvaneError from m_op is shown as a message, and the redraw
 * that follows puts the ticks back to what m_op holds.
 */
#include "sales/ui/fm_TimeCardPayOperate.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "sales/ui/fm_RefreshCard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The order must match the header list given to grid() in the constructor. The last name serves as
// the column count: the columns run from 0 to 7, so EntryColumns is 8.
enum EntryColumn
{
    EItem,
    EAmount,
    EPayItem,
    EPayMoney,
    EShouldPayTime,
    EPayed,
    ECanPay,
    EShouldPay,
    EntryColumns
};

// Paired in the same way with the five headers of the lower grid; a new column needs a header
// there and a setItem() line in refresh().
enum RowColumn
{
    RItem,
    RSurplus,
    RShouldPay,
    RPayed,
    RAfterPay,
    RowColumns
};

// Goes through Money so that times held as a double are formatted by the same toString(2) call as
// the figures of the lower grid.
QString timesText(double t)
{
    return Money::fromDouble(t).toString(2);
}

// The flags leave out Qt::ItemIsEditable, so the cell can be selected but not typed into.
QTableWidgetItem* cellTimeCardPayOperate(const QString& text, bool right = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Qt::ItemIsUserCheckable lets a click toggle the box; the toggle emits itemChanged, which the
// constructor connects to TickEntry() and TickRow().
QTableWidgetItem* checkCell(bool on)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

QString yesNo(bool b)
{
    return b ? QStringLiteral("是") : QStringLiteral("否");
}

QTableWidget* grid(int columns, const QStringList& headers, QWidget* parent)
{
    auto* g = new QTableWidget(0, columns, parent);
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

// The answer comes from m_completed, which CompletePayment() sets after m_op.Complete() succeeds.
// Closing the window by the cancel button or Escape therefore answers false.
bool Tfm_TimeCardPayOperate::Execute(int boundCardId, TPayLine& line, QList<TTimePayableEntry>& entries,
                                     const TCardPayHandlers& handlers, QWidget* parent)
{
    Tfm_TimeCardPayOperate dialog(boundCardId, line, entries, handlers, parent);
    dialog.exec();
    return dialog.m_completed;
}

Tfm_TimeCardPayOperate::Tfm_TimeCardPayOperate(int boundCardId, TPayLine& line,
                                               QList<TTimePayableEntry>& entries,
                                               const TCardPayHandlers& handlers, QWidget* parent)
    : QDialog(parent), m_op(line, entries, handlers)
{
    setObjectName(QStringLiteral("fm_TimeCardPayOperate"));
    setWindowTitle(QStringLiteral("计次结算"));
    resize(900, 560);
    auto* root = new QVBoxLayout(this);

    auto* upper = new QGroupBox(QStringLiteral("当前帐单中可计次结算的项目"), this);
    auto* upperLayout = new QVBoxLayout(upper);
    DBGridEh_CanTimeCardPayItems =
        grid(EntryColumns,
             {QStringLiteral("服务项目/外卖项目"), QStringLiteral("数量"), QStringLiteral("项目名"),
              QStringLiteral("结算金额"), QStringLiteral("需结次数"), QStringLiteral("是否已结"),
              QStringLiteral("本卡可结"), QStringLiteral("确定结算")},
             upper);
    DBGridEh_CanTimeCardPayItems->setObjectName(QStringLiteral("DBGridEh_CanTimeCardPayItems"));
    DBGridEh_CanTimeCardPayItems->setToolTip(QStringLiteral("次卡可支付项目"));
    upperLayout->addWidget(DBGridEh_CanTimeCardPayItems);
    m_payMoneySum = new QLabel(upper);
    m_payMoneySum->setAlignment(Qt::AlignRight);
    upperLayout->addWidget(m_payMoneySum);
    root->addWidget(upper, 3);

    auto* lower = new QGroupBox(QStringLiteral("绑定的卡可支付的项目"), this);
    auto* lowerLayout = new QVBoxLayout(lower);
    DBGridEh_TimeCardPayItems =
        grid(RowColumns,
             {QStringLiteral("次卡结算项目"), QStringLiteral("剩余次数"), QStringLiteral("结算次数"),
              QStringLiteral("是否结算"), QStringLiteral("结后余次")},
             lower);
    DBGridEh_TimeCardPayItems->setObjectName(QStringLiteral("DBGridEh_TimeCardPayItems"));
    lowerLayout->addWidget(DBGridEh_TimeCardPayItems);
    root->addWidget(lower, 2);

    auto* buttons = new QHBoxLayout;
    Btn_RefreshCard = new QPushButton(QStringLiteral("刷    卡"), this);
    Btn_RefreshCard->setObjectName(QStringLiteral("Btn_RefreshCard"));
    Btn_PayComplete = new QPushButton(QStringLiteral("完成支付"), this);
    Btn_PayComplete->setObjectName(QStringLiteral("Btn_PayComplete"));
    Btn_Cancel = new QPushButton(QStringLiteral("取消操作"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addWidget(Btn_RefreshCard);
    buttons->addStretch();
    buttons->addWidget(Btn_PayComplete);
    buttons->addWidget(Btn_Cancel);
    // In a dialog an auto-default button is pressed by Enter; switching this off keeps a stray
    // Enter from completing or cancelling the payment.
    for (QPushButton* b : {Btn_RefreshCard, Btn_PayComplete, Btn_Cancel})
        b->setAutoDefault(false);
    root->addLayout(buttons);

    connect(Btn_RefreshCard, &QPushButton::clicked, this, [this] { SwipeCard(); });
    connect(Btn_PayComplete, &QPushButton::clicked, this, [this] { CompletePayment(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Row and state are copied into the timer's lambda because refresh() replaces the items, so
    // the pointer may be gone by the time the lambda runs.
    connect(DBGridEh_CanTimeCardPayItems, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // The grid is rebuilt afterwards: not from inside the item's own signal.
        if (!m_refreshing && item->column() == EShouldPay)
            QTimer::singleShot(0, this, [this, row = item->row(), on = item->checkState() == Qt::Checked] {
                TickEntry(row, on);
            });
    });
    connect(DBGridEh_TimeCardPayItems, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_refreshing && item->column() == RPayed)
            QTimer::singleShot(0, this, [this, row = item->row(), on = item->checkState() == Qt::Checked] {
                TickRow(row, on);
            });
    });

    // A bound card that can't be opened doesn't end the dialog: the message is shown and the
    // window still appears with whatever m_op holds.
    try {
        m_op.Open(boundCardId);
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
    }
    refresh();
}

// Redraws after success as well as failure: a refused tick has already changed the box on screen,
// and refresh() sets it back from m_op.
void Tfm_TimeCardPayOperate::TickEntry(int entry, bool on)
{
    try {
        m_op.SetEntryShouldPay(entry, on);
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
    }
    refresh();
}

// The lower grid lists a selection of m_op.Rows(), so the grid row is translated through
// ShownRows(): with {1, 3} shown, a click in grid row 1 changes account 3. The range is checked
// because the click arrives delayed and the list may have become shorter since.
void Tfm_TimeCardPayOperate::TickRow(int shownRow, bool on)
{
    const QList<int> shown = m_op.ShownRows();
    if (shownRow < 0 || shownRow >= shown.size())
        return;
    try {
        m_op.SetRowPayed(shown.at(shownRow), on);
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
    }
    refresh();
}

// A result of 0 or less from the swipe window binds no card, and the present one stays.
void Tfm_TimeCardPayOperate::SwipeCard()
{
    if (!m_op.CanSwipe())
        return;
    const int card = Tfm_RefreshCard::Execute(Tfm_RefreshCard::TimeCard, true, m_op.Handlers(), this);
    if (card > 0) {
        try {
            m_op.BindCard(card);
        } catch (const EKorvaneError& e) {
            Messenger().showMessage(e.message());
        }
    }
    refresh();
}

// A refused completion leaves the window open with m_completed still false, so the cashier can
// correct the choice and try again.
void Tfm_TimeCardPayOperate::CompletePayment()
{
    try {
        m_op.Complete();
    } catch (const EKorvaneError& e) {
        Messenger().showMessage(e.message());
        refresh();
        return;
    }
    m_completed = true;
    accept();
}

// Setting a cell emits itemChanged. Without m_refreshing around the whole rebuild, filling the
// check columns would count as clicks, and each would start another rebuild.
void Tfm_TimeCardPayOperate::refresh()
{
    m_refreshing = true;
    const QList<TTimePayableEntry>& entries = m_op.Entries();
    DBGridEh_CanTimeCardPayItems->setRowCount(int(entries.size()));
    // Adds up the pay money of every listed entry, ticked or not.
    Money sum;
    for (int i = 0; i < entries.size(); ++i) {
        const TTimePayableEntry& e = entries.at(i);
        sum += e.decPayMoney;
        QTableWidget* g = DBGridEh_CanTimeCardPayItems;
        g->setItem(i, EItem, cellTimeCardPayOperate(e.vhrItemName));
        g->setItem(i, EAmount, cellTimeCardPayOperate(QString::number(e.decAmount), true));
        g->setItem(i, EPayItem, cellTimeCardPayOperate(e.vhrPayItemName));
        g->setItem(i, EPayMoney, cellTimeCardPayOperate(e.decPayMoney.toString(2), true));
        g->setItem(i, EShouldPayTime, cellTimeCardPayOperate(timesText(e.decShouldPayTime), true));
        g->setItem(i, EPayed, cellTimeCardPayOperate(yesNo(e.bitPayed())));
        g->setItem(i, ECanPay, cellTimeCardPayOperate(yesNo(e.bitCurrCardCanPay)));
        g->setItem(i, EShouldPay, checkCell(e.bitShouldPay));
    }
    m_payMoneySum->setText(QStringLiteral("结算金额合计: %1").arg(sum.toString(2)));

    // Must come from the same ShownRows() that TickRow() uses, or a tick would reach the wrong
    // account.
    const QList<int> shown = m_op.ShownRows();
    DBGridEh_TimeCardPayItems->setRowCount(int(shown.size()));
    for (int i = 0; i < shown.size(); ++i) {
        const TTimeCardItemRow& r = m_op.Rows().at(shown.at(i));
        QTableWidget* g = DBGridEh_TimeCardPayItems;
        g->setItem(i, RItem, cellTimeCardPayOperate(r.vhrPayItem));
        g->setItem(i, RSurplus, cellTimeCardPayOperate(r.decValidSurplusTime.toString(2), true));
        g->setItem(i, RShouldPay, cellTimeCardPayOperate(r.decShouldPayTime.toString(2), true));
        g->setItem(i, RPayed, checkCell(r.bitPayed));
        g->setItem(i, RAfterPay, cellTimeCardPayOperate(r.AfterPaySurplusTime().toString(2), true));
    }
    Btn_RefreshCard->setEnabled(m_op.CanSwipe());
    Btn_PayComplete->setEnabled(m_op.CanComplete());
    m_refreshing = false;
}
