/*
 * Holds two dialogs for wage periods: one picks a year and month, the other lists the periods and
 * changes their begin dates. The second works through TWagePeriods: the start day, a reset from a
 * row and a typed date are each handed over at once, so its OK button merely ends an open edit and
 * closes. Grid row r stands for m_periods[r], which Reload renews together with the rows.
 */
#include "staff/ui/frmAccountMonthSet.h"

#include "core/DMSys.h"
#include "core/Messenger.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The order must match the header labels and the cell list in Reload, since both are filled by
// position.
enum AccountMonthColumn
{
    amcYear,
    amcMonth,
    amcBegin,
    amcState
};

// The begin date is typed with the mask "0000-00-00".
class TBeginDateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class fills and reads the line edit through its text, so only the mask is added.
    // The mask lets digits through but checks no calendar: 2024-02-30 can be typed and is turned
    // down in SetBeginDate.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setInputMask(QStringLiteral("0000-00-00"));
        return e;
    }
};

} // namespace

// ---------------------------------------------------------------- start month

TfrmWageAccountPeriod::TfrmWageAccountPeriod(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWageAccountPeriod"));
    setWindowTitle(QStringLiteral("设置启用月份"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtYear = new QSpinBox(this);
    edtYear->setRange(1999, 9999);
    cbMonth = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        cbMonth->addItem(QString::number(m), m);
    form->addRow(QStringLiteral("年份"), edtYear);
    form->addRow(QStringLiteral("月份"), cbMonth);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Year and month go in as the preset and come out as the choice. If either is zero or less, both
// are replaced by today's before the dialog opens, and they keep those values when it is
// cancelled; otherwise a cancel leaves them alone.
bool TfrmWageAccountPeriod::Execute(int& year, int& month, QWidget* parent)
{
    TfrmWageAccountPeriod dialog(parent);
    if (year <= 0 || month <= 0) {
        const QDate today = DMSys ? DMSys->GetNow().date() : QDate::currentDate();
        year = today.year();
        month = today.month();
    }
    dialog.edtYear->setValue(year);
    // The list index is the month less one, so March is index 2. A month of 13 is clamped to 12
    // and selects December instead of nothing.
    dialog.cbMonth->setCurrentIndex(std::clamp(month, 1, 12) - 1);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    year = dialog.edtYear->value();
    month = dialog.cbMonth->currentData().toInt();
    return true;
}

// ---------------------------------------------------------------- settings

TfrmAccountMonthSet::TfrmAccountMonthSet(int year, int month, QWidget* parent)
    : QDialog(parent), m_year(year), m_month(month)
{
    setObjectName(QStringLiteral("frmAccountMonthSet"));
    setWindowTitle(QStringLiteral("设置"));
    resize(460, 420);
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("员工工资结算日期"), this);
    auto* row = new QHBoxLayout(box);
    edtStartDay = new QSpinBox(box);
    edtStartDay->setObjectName(QStringLiteral("edtStartDay"));
    edtStartDay->setRange(1, 31);
    row->addWidget(new QLabel(QStringLiteral("设置每月中的"), box));
    row->addWidget(edtStartDay);
    row->addWidget(new QLabel(QStringLiteral("号作为工资结算的开始日期"), box));
    row->addStretch();
    layout->addWidget(box);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setItemDelegateForColumn(amcBegin, new TBeginDateDelegate(grid));
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    mnuReset = new QAction(QStringLiteral("重新设置开始日期(从这里开始)"), grid);
    grid->addAction(mnuReset);
    layout->addWidget(grid);
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("年份"), QStringLiteral("月份"), QStringLiteral("开始日期"), QStringLiteral("状态")});
    grid->setModel(m_model);
    grid->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnReturn = new QPushButton(QStringLiteral("返回"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnReturn);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Leaving the row stores a begin date still in its editor.
        grid->setCurrentIndex(QModelIndex());
        accept();
    });
    connect(btnReturn, &QPushButton::clicked, this, &QDialog::reject);
    connect(mnuReset, &QAction::triggered, this, [this] {
        // Without a current row there is nowhere to start the reset from.
        if (grid->currentIndex().isValid())
            ResetFromRow(grid->currentIndex().row());
    });
    // Only the begin column carries input. The m_loading check keeps Reload's own work on the
    // model from being taken for a typed date.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!m_loading && item->column() == amcBegin)
            SetBeginDate(item->row(), item->text());
    });

    // The start day is set before valueChanged is connected. The other way round, merely opening
    // the dialog could apply a start day to the periods.
    run([this] {
        edtStartDay->setValue(std::clamp(DMSys->GetWageStartDay(), 1, 31));
        Reload();
    });
    connect(edtStartDay, &QSpinBox::valueChanged, this, [this](int day) { ApplyStartDay(day); });
}

void TfrmAccountMonthSet::Execute(int year, int month, QWidget* parent)
{
    TfrmAccountMonthSet dialog(year, month, parent);
    dialog.exec();
}

// Turns a std::exception into a warning so that none leaves a Qt slot. It gives back no result, so
// a caller that must know whether the action finished has to note that inside the action, as
// SetBeginDate does.
void TfrmAccountMonthSet::run(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

// Replaces m_periods and the rows together; reloading just one would make row numbers point at the
// wrong period. Row indexes and items taken before the call no longer hold after it.
void TfrmAccountMonthSet::Reload()
{
    m_periods = TWagePeriods::SettingPeriods(m_year, m_month);
    m_loading = true;
    m_model->setRowCount(0);
    const QBrush current(QColor(166, 202, 240));
    for (const TWagePeriods::TPeriod& p : std::as_const(m_periods)) {
        QList<QStandardItem*> cells{
            new QStandardItem(QString::number(p.year)), new QStandardItem(QString::number(p.month)),
            new QStandardItem(p.begin.toString(QStringLiteral("yyyy-MM-dd"))),
            new QStandardItem(p.posted ? QStringLiteral("已结算") : QStringLiteral("未结算"))};
        for (QStandardItem* c : cells) {
            c->setEditable(false);
            if (p.current)
                c->setBackground(current);
        }
        // Undoes the lock set for the whole row just above, leaving the begin date as the one cell
        // that can be edited.
        cells[amcBegin]->setEditable(true);
        m_model->appendRow(cells);
    }
    m_loading = false;
}

// Works on the periods as last loaded, then reads them again so the grid shows the resulting begin
// dates. If applying fails, the reload is skipped and the rows stay as they were.
void TfrmAccountMonthSet::ApplyStartDay(int day)
{
    run([this, day] {
        TWagePeriods::ApplyStartDay(day, m_periods);
        Reload();
    });
}

// A posted period cannot be the start of a reset, and neither can a row outside the list; both are
// ignored without a message.
void TfrmAccountMonthSet::ResetFromRow(int row)
{
    if (row < 0 || row >= m_periods.size() || m_periods[row].posted)
        return;
    run([this, row] {
        TWagePeriods::ResetFrom(m_periods, row);
        Reload();
    });
}

// Takes the typed text of a row and passes a valid date on under the period's id. The result is
// false for an unknown row, an invalid date or a store that threw.
bool TfrmAccountMonthSet::SetBeginDate(int row, const QString& text)
{
    if (row < 0 || row >= m_periods.size())
        return false;
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        Messenger().showMessage(QStringLiteral("开始日期不正确，请按 年-月-日 输入！"), IMessenger::Warning);
        // The call comes from inside the item's own change signal, and Reload deletes every item.
        // Queuing it lets the signal finish first; the reload then puts the former date back in
        // place of the invalid text.
        QMetaObject::invokeMethod(
            this, [this] { run([this] { Reload(); }); }, Qt::QueuedConnection);
        return false;
    }
    bool ok = false;
    run([&] {
        TWagePeriods::SetBeginDate(m_periods[row].id, date);
        // Reached only if SetBeginDate did not throw, as run swallows the exception after showing
        // it.
        ok = true;
    });
    m_periods[row].begin = date;
    return ok;
}
