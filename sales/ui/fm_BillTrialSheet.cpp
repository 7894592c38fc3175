/*
 * Shows the bills of one business day in a grid, with the current bill's entries, commission rows,
 * note and payments below it, and lets a user audit and correct them. Data flows downwards from
 * m_sheet: openDay loads a day, applyFilter fills the bill grid, billChanged fills payments and
 * entries, and entryChanged loads the note and the commission rows. m_guard silences the handlers
 * while widgets are being filled; m_shownBill and m_shownEntry stop a row from being loaded twice.
 * Changes to a bill go to m_sheet first and then through applyFilter again. updateControls derives
 * what is enabled from the resulting state.
 */
#include "sales/ui/fm_BillTrialSheet.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_DAO.h"
#include "sales/BillTrialCommissionRows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Row ids are kept under this role on the item in column 0, so they can be found whichever column
// is current.
constexpr int kIdRole = Qt::UserRole + 1;

// The employee column: a pick list of the employees, an empty first entry
// clearing the slot.
class EmployeeDelegate : public QStyledItemDelegate
{
public:
    // The list is referenced, not copied, and has to stay valid for as long as editors are opened.
    EmployeeDelegate(const TPickList& employees, QObject* parent)
        : QStyledItemDelegate(parent), m_employees(employees)
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        // Id 0 goes with the empty text, so choosing it writes 0 to the slot.
        box->addItem(QString(), 0);
        for (int i = 0; i < m_employees.count(); ++i)
            box->addItem(m_employees.textAt(i), m_employees.idAt(i));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // findData returns -1 for an id that is not in the list, which max turns into 0, the empty
        // entry.
        box->setCurrentIndex(std::max(0, box->findData(index.data(Qt::EditRole).toInt())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // Writes only when the chosen id differs from the stored one, so closing the editor on the
        // same employee does not count as an edit.
        if (box->currentData().toInt() != index.data(Qt::EditRole).toInt())
            model->setData(index, box->currentData(), Qt::EditRole);
    }

private:
    const TPickList& m_employees;
};

// Serves the bill, entry, payment and time grids. They are for display and have no edit triggers;
// their models are filled by the handlers below.
QTableView* makeGrid(QStandardItemModel* model, const QStringList& captions, QWidget* parent)
{
    // The captions set the column count, so the rows appended later must bring their cells in the
    // same order.
    model->setHorizontalHeaderLabels(captions);
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    return grid;
}

// The item has no owner until its row is appended to a model.
QStandardItem* cell(const QString& text, bool number = false)
{
    auto* item = new QStandardItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QStandardItem* moneyCell(Money m)
{
    return cell(m.toString(2), true);
}

// An unset amount gives blank text, which keeps it apart from a real 0.00.
QString optMoneyText(const std::optional<Money>& m)
{
    return m ? m->toString(2) : QString();
}

// The g format drops trailing zeros: 1.0 becomes 1 and 0.85 stays 0.85.
QString numberText(double v)
{
    return QString::number(v, 'g', 10);
}

// An id missing from the list shows as blank.
QString pickText(const TPickList& list, int id)
{
    const int i = list.indexOfId(id);
    return i >= 0 ? list.textAt(i) : QString();
}

} // namespace

// The commission model works on the sheet object, and buildUi needs both, hence the order. Nothing
// is loaded here; Load has to be called before the dialog is of use.
Tfm_BillTrialSheet::Tfm_BillTrialSheet(const QSqlDatabase& db, const TBillTrialOptions& options,
                                       QWidget* parent)
    : QDialog(parent), m_sheet(std::make_unique<TBillTrialSheet>(db, options))
{
    setWindowTitle(QStringLiteral("收银帐单审核"));
    m_commission = new TBillTrialCommissionRows(m_sheet.get(), this);
    buildUi();
}

Tfm_BillTrialSheet::~Tfm_BillTrialSheet() = default;

void Tfm_BillTrialSheet::ShowBillAudit(const QSqlDatabase& db, const TBillTrialOptions& options,
                                       QWidget* parent)
{
    Tfm_BillTrialSheet sheet(db, options, parent);
    // Loading comes before exec, so the dialog opens filled and a loading error is reported before
    // it appears.
    sheet.Load();
    sheet.exec();
}

// Lays out the dialog and connects the signals at the end. The fixed combo entries are in place by
// then, so adding them does not start applyFilter on a sheet without a day.
void Tfm_BillTrialSheet::buildUi()
{
    resize(1180, 760);
    auto* top = new QHBoxLayout;
    m_days = new QComboBox(this);
    m_days->setMinimumWidth(110);
    m_cashiers = new QComboBox(this);
    m_cashiers->setMinimumWidth(120);
    m_auditState = new QComboBox(this);
    // filter() passes the index on as it is: 0 for all, 1 for audited, 2 for not audited.
    // Reordering the entries would change what the filter selects.
    m_auditState->addItems({QStringLiteral("全部"), QStringLiteral("已审核"), QStringLiteral("未审核")});
    m_addCodeFind = new QLineEdit(this);
    m_addCodeFind->setMaximumWidth(110);
    m_range = new QComboBox(this);
    // Here too the position, not the text, goes into the filter.
    m_range->addItems({QStringLiteral("全部"), QStringLiteral("非划卡"), QStringLiteral("划卡")});
    m_order = new QComboBox(this);
    m_order->addItems({QStringLiteral("帐单号"), QStringLiteral("附加号")});
    m_unionTogether = new QCheckBox(QStringLiteral("合单帐单始终排在一起主单在最前面"), this);
    m_special = new QToolButton(this);
    m_special->setText(QStringLiteral("特殊操作"));
    m_special->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_special);
    m_recalcDay = menu->addAction(QStringLiteral("重新计算当前营业日的员工项目业绩和项目提成"));
    m_refreshDay = menu->addAction(QStringLiteral("重新刷新本营业日员工项目业绩数据"));
    m_special->setMenu(menu);
    const QList<QPair<QString, QWidget*>> filters = {
        {QStringLiteral("营业日期"), m_days},       {QStringLiteral("收银员"), m_cashiers},
        {QStringLiteral("审核状态"), m_auditState}, {QStringLiteral("寻找附加号"), m_addCodeFind},
        {QStringLiteral("帐单范围"), m_range},      {QStringLiteral("排序方式"), m_order}};
    // Two rows, so that the sheet fits a 1024 pixel screen: the day,
    // cashier, audit state and extra code, then the range, order and the
    // rest.
    auto* second = new QHBoxLayout;
    // The first four filters go to the upper row and the last two to the second.
    for (int i = 0; i < filters.size(); ++i) {
        QHBoxLayout* row = i < 4 ? top : second;
        row->addWidget(new QLabel(filters[i].first, this));
        row->addWidget(filters[i].second);
    }
    top->addStretch();
    second->addWidget(m_unionTogether);
    second->addStretch();
    second->addWidget(m_special);

    // The seventeen columns are filled by position in applyFilter; a new one has to be added in
    // both places.
    m_billModel = new QStandardItemModel(this);
    m_billGrid = makeGrid(m_billModel,
                          {QStringLiteral("单号"), QStringLiteral("附加号"), QStringLiteral("营业日"),
                           QStringLiteral("开单时间"), QStringLiteral("结帐时间"), QStringLiteral("顾客类型"),
                           QStringLiteral("性别"), QStringLiteral("会员卡号"), QStringLiteral("顾客姓名"),
                           QStringLiteral("销售总价"), QStringLiteral("折后合计"), QStringLiteral("结算总计"),
                           QStringLiteral("提成系数"), QStringLiteral("收银"), QStringLiteral("开单"),
                           QStringLiteral("审核"), QStringLiteral("合单")},
                          this);

    // The bill header: the audit mark and the two fields that may change.
    auto* header = new QHBoxLayout;
    m_audited = new QCheckBox(QStringLiteral("本帐单已通过审核"), this);
    m_editHeader = new QPushButton(QStringLiteral("修改帐单"), this);
    m_saveHeader = new QPushButton(QStringLiteral("保存修改"), this);
    m_addCode = new QLineEdit(this);
    m_addCode->setMaximumWidth(120);
    m_sex = new QComboBox(this);
    // The item data holds the codes 1 and 2 that saveHeader stores, one more than the item's
    // position. Code that selects an entry from a bill has to convert.
    m_sex->addItem(QStringLiteral("女客"), 1);
    m_sex->addItem(QStringLiteral("男客"), 2);
    header->addWidget(m_audited);
    header->addSpacing(20);
    header->addWidget(new QLabel(QStringLiteral("附加号"), this));
    header->addWidget(m_addCode);
    header->addWidget(new QLabel(QStringLiteral("顾客性别"), this));
    header->addWidget(m_sex);
    header->addWidget(m_editHeader);
    header->addWidget(m_saveHeader);
    header->addStretch();

    // Page 1: the lines and, below, their commission rows and note.
    m_entryModel = new QStandardItemModel(this);
    m_entryGrid = makeGrid(m_entryModel,
                           {QStringLiteral("合单"), QStringLiteral("消费项目"), QStringLiteral("单价"),
                            QStringLiteral("数量"), QStringLiteral("单位"), QStringLiteral("打折\n折扣"),
                            QStringLiteral("打折\n折后额"), QStringLiteral("项目提成\n%"),
                            QStringLiteral("项目提成\n基数")},
                           this);
    // Not made by makeGrid, because this grid edits its model in place and is selected by cell
    // rather than by row.
    m_commissionGrid = new QTableView(this);
    m_commissionGrid->setModel(m_commission);
    m_commissionGrid->setItemDelegateForColumn(TBillTrialCommissionRows::ColEmployee,
                                               new EmployeeDelegate(m_sheet->EmployeeList(), this));
    m_commissionGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_commissionGrid->verticalHeader()->hide();
    m_commissionGrid->verticalHeader()->setDefaultSectionSize(22);
    m_commissionGrid->setColumnWidth(TBillTrialCommissionRows::ColEmployee, 130);
    m_saveCommission = new QPushButton(QStringLiteral("刷新项目提成额并保存"), this);
    m_revertCommission = new QPushButton(QStringLiteral("恢复改动前状态"), this);
    auto* commissionPage = new QWidget(this);
    auto* cl = new QVBoxLayout(commissionPage);
    cl->addWidget(m_commissionGrid);
    auto* cb = new QHBoxLayout;
    cb->addStretch();
    cb->addWidget(m_saveCommission);
    cb->addWidget(m_revertCommission);
    cl->addLayout(cb);

    auto* notePage = new QWidget(this);
    auto* nl = new QVBoxLayout(notePage);
    nl->addWidget(new QLabel(QStringLiteral("当前项目备注"), notePage));
    m_note = new QPlainTextEdit(notePage);
    nl->addWidget(m_note);
    auto* nb = new QHBoxLayout;
    m_saveNote = new QPushButton(QStringLiteral("保存修改"), notePage);
    m_cancelNote = new QPushButton(QStringLiteral("取消修改"), notePage);
    nb->addStretch();
    nb->addWidget(m_saveNote);
    nb->addWidget(m_cancelNote);
    nl->addLayout(nb);

    m_entryTabs = new QTabWidget(this);
    m_entryTabs->addTab(commissionPage, QStringLiteral("提成业绩"));
    m_entryTabs->addTab(notePage, QStringLiteral("项目备注"));
    auto* entriesPage = new QSplitter(Qt::Vertical, this);
    entriesPage->addWidget(m_entryGrid);
    entriesPage->addWidget(m_entryTabs);

    // Page 2: the payments and the time-card details of the current one.
    m_payModel = new QStandardItemModel(this);
    m_payGrid = makeGrid(m_payModel,
                         {QStringLiteral("结算方式"), QStringLiteral("结算金额"),
                          QStringLiteral("会员卡\n卡号"), QStringLiteral("会员卡\n持卡人"),
                          QStringLiteral("会员卡\n余额"), QStringLiteral("消费积分")},
                         this);
    m_timeModel = new QStandardItemModel(this);
    m_timeGrid = makeGrid(m_timeModel,
                          {QStringLiteral("计次项目"), QStringLiteral("本次扣次"),
                           QStringLiteral("结算金额\n结算额"), QStringLiteral("结算金额\n折账户额"),
                           QStringLiteral("结算金额\n折存款额"), QStringLiteral("本次剩次")},
                          this);
    auto* paysPage = new QWidget(this);
    auto* pl = new QVBoxLayout(paysPage);
    pl->addWidget(m_payGrid);
    auto* timeBox = new QGroupBox(QStringLiteral("当前计次结算明细"), paysPage);
    auto* tl = new QVBoxLayout(timeBox);
    tl->addWidget(m_timeGrid);
    pl->addWidget(timeBox);

    m_pages = new QTabWidget(this);
    m_pages->addTab(entriesPage, QStringLiteral("1.帐单项目明细"));
    m_pages->addTab(paysPage, QStringLiteral("2.帐单结算明细"));

    auto* lower = new QWidget(this);
    auto* ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addLayout(header);
    ll->addWidget(m_pages);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_billGrid);
    split->addWidget(lower);
    split->setStretchFactor(1, 2);
    split->setSizes({200, 540});
    // Columns 3 and 4 hold the opening and settling times, which need more than the default width.
    for (int column : {3, 4})
        m_billGrid->setColumnWidth(column, 140);

    m_status = new QLabel(this);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(second);
    main->addWidget(split, 1);
    main->addWidget(m_status);

    // A new day drops the extra-code search. The guard keeps clear() from filtering the old day's
    // bills before openDay loads the new one.
    connect(m_days, &QComboBox::currentIndexChanged, this, [this] {
        if (m_guard)
            return;
        m_guard = true;
        m_addCodeFind->clear();
        m_guard = false;
        openDay();
    });
    // A changed filter keeps the current bill selected if it is still in the result; applyFilter
    // takes the first row if not.
    for (QComboBox* box : {m_cashiers, m_auditState, m_range, m_order})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { applyFilter(CurrentBillId()); });
    connect(m_addCodeFind, &QLineEdit::textChanged, this, [this] { applyFilter(CurrentBillId()); });
    connect(m_unionTogether, &QCheckBox::toggled, this, [this] { applyFilter(CurrentBillId()); });
    // A view has its selection model only once a model is set, and setting another model would
    // replace it and lose these connections.
    connect(m_billGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { billChanged(); });
    connect(m_entryGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { entryChanged(); });
    connect(m_payGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { paymentChanged(); });
    connect(m_commission, &TBillTrialCommissionRows::ModifiedChanged, this, [this] { updateControls(); });
    connect(m_saveCommission, &QPushButton::clicked, this, [this] { saveCommission(); });
    connect(m_revertCommission, &QPushButton::clicked, this, [this] {
        m_commission->Revert();
        updateControls();
    });
    // clicked, not toggled: setChecked in billChanged also sends toggled, and showing an audited
    // bill would then audit it again.
    connect(m_audited, &QCheckBox::clicked, this, [this](bool on) { toggleAudit(on); });
    connect(m_editHeader, &QPushButton::clicked, this, [this] { editHeader(); });
    connect(m_saveHeader, &QPushButton::clicked, this, [this] { saveHeader(); });
    // textChanged also follows setPlainText, so the places that load a note set m_guard around it.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { noteEdited(); });
    connect(m_saveNote, &QPushButton::clicked, this, [this] { saveNote(); });
    connect(m_cancelNote, &QPushButton::clicked, this, [this] { cancelNote(); });
    connect(m_recalcDay, &QAction::triggered, this, [this] { recalcDay(); });
    connect(m_refreshDay, &QAction::triggered, this, [this] { refreshDay(); });
}

// Fills the day and cashier boxes under the guard, then opens the chosen day once instead of once
// for each box change.
void Tfm_BillTrialSheet::Load()
{
    try {
        m_guard = true;
        const QStringList days = m_sheet->BusinessDays();
        m_days->clear();
        m_days->addItems(days);
        // Takes the time from DMSys if it exists, and the local clock otherwise.
        const QDate today = DMSys ? DMSys->GetNow().date() : QDate::currentDate();
        // A day that is not in the list gives -1, raised to 0 so that the first day is chosen. On
        // an empty list the box simply stays without a selection.
        m_days->setCurrentIndex(std::max(0, int(days.indexOf(TBillTrialSheet::InitialDay(days, today)))));
        m_cashiers->clear();
        // Id 0 stands for all cashiers, and it is what filter() hands on for this entry.
        m_cashiers->addItem(QStringLiteral("0000:全部"), 0);
        if (dm_DAO) {
            TPickList users;
            dm_DAO->FillSysUserList(users);
            for (int i = 0; i < users.count(); ++i)
                m_cashiers->addItem(users.textAt(i), users.idAt(i));
        }
        m_cashiers->setCurrentIndex(0);
        // Released before openDay, which returns at once while the guard is set.
        m_guard = false;
        openDay();
        m_pages->setCurrentIndex(0);
        m_loaded = true;
    } catch (const std::exception& e) {
        // Without this, an error during filling would leave the guard set and the handlers dead
        // for the rest of the dialog's life.
        m_guard = false;
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    updateControls();
}

// Collects the filter widgets into one value. The audit and range fields are plain box positions,
// tied to the entry order in buildUi.
TTrialFilter Tfm_BillTrialSheet::filter() const
{
    TTrialFilter f;
    f.cashierId = m_cashiers->currentData().toInt();
    f.audit = m_auditState->currentIndex();
    f.addCodePrefix = m_addCodeFind->text();
    f.range = m_range->currentIndex();
    f.byAddCode = m_order->currentIndex() == 1;
    f.unionTogether = m_unionTogether->isChecked();
    return f;
}

void Tfm_BillTrialSheet::openDay()
{
    if (m_guard)
        return;
    // Commission edits belong to the day still loaded, so they are saved or dropped before the
    // sheet moves on. If saving fails, that day stays loaded.
    if (!settleEditedRows())
        return;
    try {
        m_sheet->OpenDay(m_days->currentText());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    // Runs after an error too, so the grid matches whatever the sheet now holds. An id of 0 asks
    // for the first row.
    applyFilter(0);
}

// Rebuilds the bill grid and makes keepBillId current again, or the first row if that bill no
// longer passes the filter.
void Tfm_BillTrialSheet::applyFilter(int keepBillId)
{
    if (m_guard)
        return;
    // Keeping joined bills together applies to the order by bill number, which is index 0.
    m_unionTogether->setEnabled(m_order->currentIndex() == 0);
    const QList<TTrialBill> bills = m_sheet->FilteredBills(filter());
    TPickList buyerTypes;
    Tdm_DAO::FillBuyerTypeList(buyerTypes);
    // Removing and appending rows moves the current row; the guard stops billChanged from loading
    // bills in the middle of it.
    m_guard = true;
    m_billModel->removeRows(0, m_billModel->rowCount());
    int keepRow = 0;
    for (const TTrialBill& b : bills) {
        QList<QStandardItem*> row;
        row << cell(b.billCode) << cell(b.addCode) << cell(b.fillDate.left(10)) << cell(b.createTime)
            << cell(b.accountTime) << cell(pickText(buyerTypes, b.buyerType))
            << cell(b.buyerSex == 1   ? QStringLiteral("女")
                    : b.buyerSex == 2 ? QStringLiteral("男")
                                      : QString())
            << cell(b.buyerCardCode) << cell(b.buyerName) << moneyCell(b.saleTotal)
            << moneyCell(b.discountTotal) << moneyCell(b.accountReceivable)
            << cell(numberText(b.gainFactor), true) << cell(b.banker) << cell(b.fillBill)
            << cell(b.trialerName) << cell(b.unionBill ? QStringLiteral("合单") : QString());
        row.first()->setData(b.id, kIdRole);
        // Read before the append, so the row count is the position this bill is about to get: with
        // three rows present it becomes row 3.
        if (b.id == keepBillId)
            keepRow = m_billModel->rowCount();
        m_billModel->appendRow(row);
    }
    m_guard = false;
    m_status->setText(QStringLiteral(" 帐单数：%1").arg(bills.size()));
    // Forgets the shown bill so that billChanged reloads even if the same bill stays current, as
    // its values may have changed.
    m_shownBill = -1;
    if (m_billModel->rowCount() > 0)
        m_billGrid->setCurrentIndex(m_billModel->index(keepRow, 0));
    // The signal from setCurrentIndex may have done this already, in which case m_shownBill ends
    // the call early. An empty grid sends no such signal and needs the call to clear the details.
    billChanged();
}

// Returns 0 when no row is current, and the callers treat 0 as no bill.
int Tfm_BillTrialSheet::CurrentBillId() const
{
    const QModelIndex i = m_billGrid->currentIndex();
    return i.isValid() ? m_billModel->index(i.row(), 0).data(kIdRole).toInt() : 0;
}

int Tfm_BillTrialSheet::CurrentEntryId() const
{
    const QModelIndex i = m_entryGrid->currentIndex();
    return i.isValid() ? m_entryModel->index(i.row(), 0).data(kIdRole).toInt() : 0;
}

// Goes through the grid's current row, so the details follow by the usual signal. An id that is
// not listed leaves the selection as it is.
void Tfm_BillTrialSheet::SelectBill(int billId)
{
    for (int r = 0; r < m_billModel->rowCount(); ++r)
        if (m_billModel->index(r, 0).data(kIdRole).toInt() == billId)
            m_billGrid->setCurrentIndex(m_billModel->index(r, 0));
}

void Tfm_BillTrialSheet::SelectEntry(int entryId)
{
    // The id sits in column 0, while column 1, the item name, becomes the current cell.
    for (int r = 0; r < m_entryModel->rowCount(); ++r)
        if (m_entryModel->index(r, 0).data(kIdRole).toInt() == entryId)
            m_entryGrid->setCurrentIndex(m_entryModel->index(r, 1));
}

// Must run before anything replaces the commission rows. It returns false only if saving failed;
// unchanged, dropped and saved rows all give true, and the caller may go on.
bool Tfm_BillTrialSheet::settleEditedRows()
{
    if (!m_commission->IsModified())
        return true;
    if (Messenger().ask(QStringLiteral("当前项目的提成业绩已修改，是否保存？"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes) {
        // An answer other than yes drops the edits, so the question does not come up again for the
        // same rows.
        m_commission->Revert();
        return true;
    }
    try {
        m_commission->Save();
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return false;
    }
}

// Loads the header, payments and entries of the current bill, then hands over to paymentChanged
// and entryChanged.
void Tfm_BillTrialSheet::billChanged()
{
    if (m_guard)
        return;
    const int billId = CurrentBillId();
    // Id 0 is let through, because an empty grid still has to clear what the last bill left
    // behind.
    if (billId == m_shownBill && billId != 0)
        return;
    // Done before the new bill is loaded, since entryChanged at the end replaces the commission
    // rows.
    settleEditedRows();
    m_shownBill = billId;
    const TTrialBill* bill = m_sheet->Bill(billId);
    // Held until both grids are filled, or the row changes would call paymentChanged and
    // entryChanged on half-filled models.
    m_guard = true;
    // A nonzero trialer marks an audited bill. With no bill the box is unticked and the code is
    // blank.
    m_audited->setChecked(bill && bill->trialer != 0);
    m_addCode->setText(bill ? bill->addCode : QString());
    // Code 2 is entry 1; other codes, and no bill at all, show entry 0.
    m_sex->setCurrentIndex(bill && bill->buyerSex == 2 ? 1 : 0);

    TPickList payModes;
    Tdm_DAO::FillSalePayModeList(payModes, true);
    m_payModel->removeRows(0, m_payModel->rowCount());
    QList<TTrialPayment> payments;
    // If the payments cannot be read the list stays empty, and the entries are still shown.
    try {
        if (bill)
            payments = m_sheet->PaymentsOf(billId);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    for (const TTrialPayment& p : payments) {
        QList<QStandardItem*> row;
        row << cell(pickText(payModes, p.payMode)) << moneyCell(p.payMoney) << cell(p.cardNo)
            << cell(p.memberName) << cell(optMoneyText(p.cardSurplus), true)
            << cell(optMoneyText(p.addCent), true);
        row.first()->setData(p.id, kIdRole);
        m_payModel->appendRow(row);
    }

    m_entryModel->removeRows(0, m_entryModel->rowCount());
    for (const TTrialEntry& e : m_sheet->EntriesOf(billId)) {
        QList<QStandardItem*> row;
        row << cell(e.unionBill ? QStringLiteral("合单") : QString()) << cell(e.itemName)
            << moneyCell(e.price) << cell(numberText(e.amount), true) << cell(e.unitName)
            << cell(numberText(e.discount), true) << moneyCell(e.discountTotal)
            << cell(e.itemGainRate ? numberText(*e.itemGainRate) : QString(), true) << moneyCell(e.gainBase);
        row.first()->setData(e.id, kIdRole);
        m_entryModel->appendRow(row);
    }
    m_guard = false;
    if (m_payModel->rowCount() > 0)
        m_payGrid->setCurrentIndex(m_payModel->index(0, 0));
    // Covers a bill without payments, where no row change is signalled. A second run after the
    // signal does no harm, as the details are cleared first.
    paymentChanged();
    // Forces entryChanged to load, even if the new current entry has the id of the last one shown.
    m_shownEntry = -1;
    if (m_entryModel->rowCount() > 0)
        m_entryGrid->setCurrentIndex(m_entryModel->index(0, 1));
    entryChanged();
}

void Tfm_BillTrialSheet::paymentChanged()
{
    if (m_guard)
        return;
    // Cleared before the check for a current row, so a bill without payments does not keep the
    // details of the bill before.
    m_timeModel->removeRows(0, m_timeModel->rowCount());
    const QModelIndex i = m_payGrid->currentIndex();
    if (!i.isValid())
        return;
    try {
        for (const TTrialTimeDetail& t :
             m_sheet->TimeDetailsOf(m_payModel->index(i.row(), 0).data(kIdRole).toInt()))
            m_timeModel->appendRow({cell(t.itemName), cell(numberText(t.times), true), moneyCell(t.payMoney),
                                    moneyCell(t.accountMoney), moneyCell(t.fundMoney),
                                    cell(numberText(t.timesLeft), true)});
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}

// Loads the note and the commission rows of the current entry, the last step of the chain that
// starts with a day or bill change.
void Tfm_BillTrialSheet::entryChanged()
{
    if (m_guard)
        return;
    const int entryId = CurrentEntryId();
    if (entryId == m_shownEntry && entryId != 0)
        return;
    // The edited rows still belong to the entry shown before, so the question comes ahead of the
    // load that replaces them.
    settleEditedRows();
    m_shownEntry = entryId;
    const TTrialEntry* e = m_sheet->Entry(m_shownBill, entryId);
    // setPlainText fires textChanged, and without the guard noteEdited would take the loaded note
    // for typing.
    m_guard = true;
    m_note->setPlainText(e ? e->note : QString());
    m_noteModified = false;
    m_guard = false;
    try {
        m_commission->Load(m_shownBill, entryId);
    } catch (const std::exception& ex) {
        // Moves the rows off the previous entry, which would otherwise stay visible under the new
        // one. It happens before the message, so the grid already agrees when the text appears.
        m_commission->Load(0, 0);
        Messenger().showMessage(ErrorText(ex), IMessenger::Warning);
    }
    updateControls();
}

void Tfm_BillTrialSheet::saveCommission()
{
    // Noted before saving, so that the same cell can be made current again afterwards.
    const int row = m_commissionGrid->currentIndex().row();
    const int column = m_commissionGrid->currentIndex().column();
    try {
        m_commission->Save();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        // Audited or backed out on another workstation: the bills as they
        // are now.
        if (!m_commission->IsEditable()) {
            applyFilter(m_shownBill);
            return;
        }
    }
    // The line's employee text follows the saved rows.
    const QModelIndex current = m_entryGrid->currentIndex();
    // The entry is fetched again after the save to get its present employee text, which is shown
    // as a tooltip on the item name.
    if (const TTrialEntry* e = m_sheet->Entry(m_shownBill, m_shownEntry); e && current.isValid())
        m_entryModel->item(current.row(), 1)->setToolTip(e->employeeName);
    // The row is -1 if no cell was current, and then there is nothing to restore.
    if (row >= 0)
        m_commissionGrid->setCurrentIndex(m_commission->index(row, column));
    updateControls();
}

void Tfm_BillTrialSheet::toggleAudit(bool on)
{
    const int billId = CurrentBillId();
    if (billId == 0)
        return;
    // Commission edits are settled while the bill still has its old audit state, because an
    // audited bill's rows can no longer change.
    if (!settleEditedRows())
        return;
    try {
        m_sheet->SetAudited(billId, on);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    // Reloads the bill after success and failure. The click has already flipped the tick, so after
    // an error this sets it back to the stored state. With the filter on unaudited bills, a bill
    // just audited drops out and the first row becomes current.
    applyFilter(billId);
}

// The same button starts and cancels editing; m_headerEditing tells which, and updateControls
// changes the caption to match.
void Tfm_BillTrialSheet::editHeader()
{
    if (m_headerEditing) {
        // 取消修改: the stored values again.
        m_headerEditing = false;
        const TTrialBill* bill = m_sheet->Bill(CurrentBillId());
        m_addCode->setText(bill ? bill->addCode : QString());
        m_sex->setCurrentIndex(bill && bill->buyerSex == 2 ? 1 : 0);
    } else {
        // While this is set, updateControls locks the bill grid and the filters, so the bill
        // cannot change under the edited fields.
        m_headerEditing = true;
        m_addCode->setFocus();
    }
    updateControls();
}

void Tfm_BillTrialSheet::saveHeader()
{
    const int billId = CurrentBillId();
    if (billId == 0)
        return;
    if (m_headerEditing) {
        try {
            // Sends the sex code from the item data, not the position in the box.
            m_sheet->SaveHeader(billId, m_addCode->text().trimmed(), m_sex->currentData().toInt());
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e), IMessenger::Warning);
            // Returns with editing still on, so the typed values stay in the fields for another
            // try.
            return;
        }
        // Cleared before applyFilter, whose chain of handlers ends in updateControls and reads
        // this flag.
        m_headerEditing = false;
        applyFilter(billId);
        updateControls();
    }
}

void Tfm_BillTrialSheet::noteEdited()
{
    // The guard is set when a note is loaded or restored, so only text typed by the user marks it
    // as changed.
    if (m_guard)
        return;
    m_noteModified = true;
    updateControls();
}

void Tfm_BillTrialSheet::saveNote()
{
    // Nothing to store if the text is unchanged or no entry is shown.
    if (!m_noteModified || m_shownEntry == 0)
        return;
    try {
        m_sheet->SaveNote(m_shownEntry, m_note->toPlainText());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        // The modified flag stays set, so the text can be saved again or cancelled.
        return;
    }
    m_noteModified = false;
    updateControls();
}

// Puts back the note held by the sheet object, under the guard so that the restored text does not
// count as a new change.
void Tfm_BillTrialSheet::cancelNote()
{
    const TTrialEntry* e = m_sheet->Entry(m_shownBill, m_shownEntry);
    m_guard = true;
    m_note->setPlainText(e ? e->note : QString());
    m_guard = false;
    m_noteModified = false;
    updateControls();
}

void Tfm_BillTrialSheet::recalcDay()
{
    if (Messenger().ask(QStringLiteral("确定要重新计算当前营业日员工的项目业绩和项目提成 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    // Open edits are saved or dropped first, so that the recalculation does not run while the grid
    // holds unsaved rows.
    if (!settleEditedRows())
        return;
    try {
        m_sheet->RecalcDay(filter());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        // Reloads after an error as well, in case some bills were changed before it occurred.
        applyFilter(0);
        return;
    }
    // Comes before the message, so the new figures are already visible behind it.
    applyFilter(0);
    Messenger().showMessage(QStringLiteral("当前营业日的所有员工项目业绩和项目提成已重新计算完成"));
}

void Tfm_BillTrialSheet::refreshDay()
{
    if (Messenger().ask(QStringLiteral("确定刷新当前工作日员工业绩数据吗 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    // Unlike recalcDay, this reloads no grid afterwards, so the bills and rows on screen stay as
    // they are.
    m_sheet->RefreshDayTurnover();
    Messenger().showMessage(QStringLiteral("刷新当前工作日员工业绩数据完成"));
}

// The single place that enables and disables widgets by state: read-only option, header editing,
// changed commission rows and changed note. Handlers that alter one of these call it at the end.
void Tfm_BillTrialSheet::updateControls()
{
    const bool readOnly = m_sheet->Options().readOnly;
    const bool hasBills = m_billModel->rowCount() > 0;
    const TTrialBill* bill = m_sheet->Bill(CurrentBillId());
    const bool editing = m_headerEditing;
    const bool others = !editing;
    // Header editing locks the filters, both grids and the tabs, leaving save and cancel as the
    // ways on.
    for (QWidget* w : std::initializer_list<QWidget*>{m_days, m_cashiers, m_auditState, m_addCodeFind,
                                                      m_range, m_order, m_special, m_billGrid, m_pages})
        w->setEnabled(others);
    // Same condition as in applyFilter, with header editing added; the two have to agree.
    m_unionTogether->setEnabled(others && m_order->currentIndex() == 0);
    m_audited->setEnabled(others && hasBills && !readOnly);
    // Stays enabled during editing, because it is then the cancel button.
    m_editHeader->setEnabled(hasBills && !readOnly && bill);
    m_editHeader->setText(editing ? QStringLiteral("取消修改") : QStringLiteral("修改帐单"));
    m_saveHeader->setEnabled(editing && !readOnly);
    m_addCode->setReadOnly(!editing);
    m_sex->setEnabled(editing);

    const bool rowsEditable = hasBills && m_commission->IsEditable();
    // Rows that cannot be edited stay enabled, so they can still be scrolled and selected; the
    // edit triggers alone decide about changes.
    m_commissionGrid->setEnabled(hasBills);
    m_commissionGrid->setEditTriggers(rowsEditable ? QAbstractItemView::AllEditTriggers
                                                   : QAbstractItemView::NoEditTriggers);
    // An audited bill's rows are tinted: they can no longer change.
    m_commissionGrid->setStyleSheet(
        rowsEditable || !hasBills ? QString() : QStringLiteral("QTableView { background: #f0f0e0; }"));
    const bool modified = m_commission->IsModified();
    m_saveCommission->setEnabled(modified && !readOnly);
    m_revertCommission->setEnabled(modified);
    // An entry id of 0 means there is no entry to attach a note to.
    m_note->setReadOnly(readOnly || m_shownEntry == 0);
    m_saveNote->setEnabled(m_noteModified && !readOnly);
    m_cancelNote->setEnabled(m_noteModified);
    m_recalcDay->setEnabled(!readOnly && hasBills);
}
