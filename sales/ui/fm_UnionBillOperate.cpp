/*
 * Shows two lists, the bills merged into a parent bill and the bills that could join it, and lets
 * the user move rows between them. The lists are item models that also carry the bill data, so
 * moving a row is the whole edit and billsOf() reads the result back for saving. ShowUnion()
 * builds the dialog, loads it, runs it and turns the flags m_changed and m_billChanged into its
 * answer. Saving hands over both the links as loaded, m_mergedBefore, and the links as wished;
 * when the stored state has moved on, the lists are read again or the dialog closes.
 */
#include "sales/ui/fm_UnionBillOperate.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/WriteChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The column order is shared by the headers in billModel(), the items returned by billRow() and
// the reads in billsOf(); change them together. ColId is hidden in the grids.
enum ColumnUnionBillOperate
{
    ColCode,
    ColAddCode,
    ColCreateTime,
    ColId
};

QStandardItemModel* billModel(QObject* parent)
{
    auto* model = new QStandardItemModel(0, 4, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("帐单号"), QStringLiteral("附加号"),
                                      QStringLiteral("开单时间"), QStringLiteral("ID")});
    return model;
}

// The shown time keeps only day and minute, for example 05\14:30, so the full createTime and the
// numeric id are stored beside the text under Qt::UserRole. billsOf() depends on both.
QList<QStandardItem*> billRow(const TUnionBills::TBill& bill)
{
    auto* time = new QStandardItem(
        bill.createTime.isValid() ? bill.createTime.toString(QStringLiteral("dd\\HH:mm")) : QString());
    time->setData(bill.createTime, Qt::UserRole);
    auto* id = new QStandardItem(QString::number(bill.id));
    id->setData(bill.id, Qt::UserRole);
    return {new QStandardItem(bill.code), new QStandardItem(bill.addCode), time, id};
}

// The id column is hidden after setModel() because the header has no sections to hide before a
// model is set.
QTableView* billGrid(QStandardItemModel* model, QWidget* parent, const QString& name)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->setColumnHidden(ColId, true);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QStringList codesOf(const QStandardItemModel* model)
{
    QStringList codes;
    for (int r = 0; r < model->rowCount(); ++r)
        codes << model->item(r, ColCode)->text();
    return codes;
}

// The reverse of billRow(): rebuilds the bills from the rows, taking id and time from Qt::UserRole
// and not from the displayed text.
QList<TUnionBills::TBill> billsOf(const QStandardItemModel* model)
{
    QList<TUnionBills::TBill> bills;
    for (int r = 0; r < model->rowCount(); ++r)
        bills.append({model->item(r, ColId)->data(Qt::UserRole).toInt(), model->item(r, ColCode)->text(),
                      model->item(r, ColAddCode)->text(),
                      model->item(r, ColCreateTime)->data(Qt::UserRole).toDateTime()});
    return bills;
}

// Moves the current row of one list to the end of the other.
void moveCurrent(QTableView* from, QStandardItemModel* fromModel, QStandardItemModel* toModel)
{
    // With no current row the first one is taken, so repeated clicks on a button work down the
    // list without a selection. An empty list leaves row at -1 and the next check returns.
    int row = from->currentIndex().row();
    if (row < 0 && fromModel->rowCount() > 0)
        row = 0;
    if (row < 0 || row >= fromModel->rowCount())
        return;
    // takeRow() removes the items without deleting them and appendRow() takes them over, so the
    // data under Qt::UserRole travels with the row.
    toModel->appendRow(fromModel->takeRow(row));
}

} // namespace

// A failure while loading is reported and answered with Unchanged before the window is shown.
// After closing, BillChanged is tested before the result of saving, since the caller then has to
// show the parent bill anew.
Tfm_UnionBillOperate::TResult Tfm_UnionBillOperate::ShowUnion(const QSqlDatabase& db, int parentBillId,
                                                              TCodeCallback codes,
                                                              const QString& operatorName, int operatorId,
                                                              bool readOnly)
{
    Tfm_UnionBillOperate dialog(db.isValid() ? db : DMSys->Connection(), parentBillId, std::move(codes),
                                operatorName, operatorId, readOnly);
    try {
        dialog.LoadLists();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return Unchanged;
    }
    dialog.exec();
    dialog.offerEmptyBillRemoval();
    if (dialog.m_billChanged)
        return BillChanged;
    return dialog.m_changed ? Changed : Unchanged;
}

// Builds and connects the widgets but reads no bills; LoadLists() must follow before the lists
// show anything.
Tfm_UnionBillOperate::Tfm_UnionBillOperate(const QSqlDatabase& db, int parentBillId, TCodeCallback codes,
                                           const QString& operatorName, int operatorId, bool readOnly,
                                           QWidget* parent)
    : QDialog(parent), m_data(db), m_parentBillId(parentBillId), m_codes(std::move(codes)),
      m_operatorName(operatorName), m_operatorId(operatorId), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("fm_UnionBillOperate"));
    setWindowTitle(QStringLiteral("合入本单的帐单"));
    m_merged = billModel(this);
    m_candidates = billModel(this);
    m_mergedGrid = billGrid(m_merged, this, QStringLiteral("DBGrid_UnionBill"));
    m_candidateGrid = billGrid(m_candidates, this, QStringLiteral("DBGrid_CanAddBill"));
    m_add = new QPushButton(QStringLiteral("<- 加入帐单"), this);
    m_add->setObjectName(QStringLiteral("Btn_AddBill"));
    m_exclude = new QPushButton(QStringLiteral("排除帐单 ->"), this);
    m_exclude->setObjectName(QStringLiteral("Btn_DescBill"));
    m_save = new QPushButton(QStringLiteral("确定保存"), this);
    m_save->setObjectName(QStringLiteral("Btn_SaveSetting"));
    m_cancel = new QPushButton(QStringLiteral("取消退出"), this);
    m_cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    m_addEmpty = new QPushButton(QStringLiteral("加入空单"), this);
    m_addEmpty->setObjectName(QStringLiteral("Btn_AddEmptyBill"));
    m_lastDay = new QCheckBox(QStringLiteral("仅列出最近一天的未结单"), this);
    m_lastDay->setChecked(true);
    m_emptyCode = new QLineEdit(this);
    m_emptyCode->setObjectName(QStringLiteral("edt_BillCode"));
    m_emptyCode->setReadOnly(true);
    m_emptyAddCode = new QLineEdit(this);
    m_emptyAddCode->setObjectName(QStringLiteral("edt_AddCode"));
    m_buyerKind = new QComboBox(this);
    m_buyerKind->setObjectName(QStringLiteral("cb_BuyerKind"));
    m_mergedCount = new QLabel(this);
    m_candidateCount = new QLabel(this);

    auto* left = new QGroupBox(QStringLiteral("已合入本单的帐单"), this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(m_mergedGrid);
    leftLayout->addWidget(m_mergedCount);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_add);
    middle->addWidget(m_exclude);
    middle->addSpacing(16);
    auto* emptyBox = new QGroupBox(this);
    auto* emptyLayout = new QVBoxLayout(emptyBox);
    auto* emptyTitle = new QLabel(QStringLiteral("加入未结\n空帐单"), emptyBox);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyTitle);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("帐 单 号"), m_emptyCode);
    form->addRow(QStringLiteral("附 加 号"), m_emptyAddCode);
    form->addRow(QStringLiteral("客户种类"), m_buyerKind);
    emptyLayout->addLayout(form);
    emptyLayout->addWidget(m_addEmpty);
    middle->addWidget(emptyBox);
    middle->addStretch();

    auto* right = new QGroupBox(QStringLiteral("可合入本单的未结帐单"), this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(m_lastDay);
    rightLayout->addWidget(m_candidateGrid);
    rightLayout->addWidget(m_candidateCount);

    auto* lists = new QHBoxLayout;
    lists->addWidget(left, 1);
    lists->addLayout(middle);
    lists->addWidget(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(820, 460);

    connect(m_add, &QPushButton::clicked, this, &Tfm_UnionBillOperate::addBill);
    connect(m_exclude, &QPushButton::clicked, this, &Tfm_UnionBillOperate::excludeBill);
    connect(m_save, &QPushButton::clicked, this, &Tfm_UnionBillOperate::saveSetting);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_addEmpty, &QPushButton::clicked, this, &Tfm_UnionBillOperate::addEmptyBill);
    // A double click obeys the state of the button, so it moves nothing in a read-only dialog or
    // after the candidates failed to load.
    connect(m_candidateGrid, &QTableView::doubleClicked, this, [this] {
        if (m_add->isEnabled())
            addBill();
    });
    connect(m_mergedGrid, &QTableView::doubleClicked, this, [this] {
        if (m_exclude->isEnabled())
            excludeBill();
    });
    // Connected after the box was ticked above, so that first tick runs no query. A failed reload
    // still ends in updateButtons(), which then switches the move buttons off.
    connect(m_lastDay, &QCheckBox::toggled, this, [this] {
        if (m_readOnly)
            return;
        try {
            LoadCandidates();
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e));
        }
        updateButtons();
    });
}

// The data values 1 and 2 are what addEmptyBill() later stores as buyerType. The box is cleared
// first, so a second call doesn't double its entries.
void Tfm_UnionBillOperate::LoadLists()
{
    m_buyerKind->clear();
    m_buyerKind->addItem(QStringLiteral("散客女"), 1);
    m_buyerKind->addItem(QStringLiteral("散客男"), 2);
    m_buyerKind->setCurrentIndex(0);
    nextCodes();
    LoadLinks();
}

// Replaces the merged list and takes a new m_mergedBefore, the state that saveSetting() compares
// against. The merged rows must be in place before LoadCandidates(), which leaves out bills found
// there. Moves not yet saved are dropped.
void Tfm_UnionBillOperate::LoadLinks()
{
    m_merged->removeRows(0, m_merged->rowCount());
    m_mergedBefore = m_data.MergedBills(m_parentBillId);
    for (const TUnionBills::TBill& bill : m_mergedBefore)
        m_merged->appendRow(billRow(bill));
    // A read-only dialog loads no candidates, so m_candidatesOpen stays false and updateButtons()
    // disables moves in both directions.
    if (!m_readOnly)
        LoadCandidates();
    updateButtons();
}

void Tfm_UnionBillOperate::LoadCandidates()
{
    m_candidates->removeRows(0, m_candidates->rowCount());
    // Lowered before the query and raised after the last row: if the query throws, the flag stays
    // down and the move buttons are disabled.
    m_candidatesOpen = false;
    // With the box ticked the limit is one day before now: at 14:30 on the 5th it is 14:30 on the
    // 4th. Unticked, an invalid QDateTime is passed instead.
    const QDateTime lastTime = m_lastDay->isChecked() ? DMSys->GetNow().addDays(-1) : QDateTime();
    QList<int> merged;
    for (const TUnionBills::TBill& bill : billsOf(m_merged))
        merged << bill.id;
    for (const TUnionBills::TBill& bill : m_data.Candidates(m_parentBillId, lastTime)) {
        // A bill already moved to the merged list stays there.
        if (!merged.contains(bill.id))
            m_candidates->appendRow(billRow(bill));
    }
    m_candidatesOpen = true;
}

// Without a callback both code fields keep their present text.
void Tfm_UnionBillOperate::nextCodes()
{
    if (!m_codes)
        return;
    QString billCode;
    QString addCode;
    m_codes(billCode, addCode);
    m_emptyCode->setText(billCode);
    m_emptyAddCode->setText(addCode);
}

// Has to run after each change to the lists or to m_candidatesOpen, because buttons and counts are
// set here and don't follow the models by themselves.
void Tfm_UnionBillOperate::updateButtons()
{
    m_add->setEnabled(m_candidatesOpen && m_candidates->rowCount() > 0);
    m_exclude->setEnabled(m_candidatesOpen && m_merged->rowCount() > 0);
    m_save->setEnabled(!m_readOnly);
    m_addEmpty->setEnabled(!m_readOnly);
    m_mergedCount->setText(QStringLiteral("加入的帐单数: %1").arg(m_merged->rowCount()));
    m_candidateCount->setText(
        QStringLiteral("可加入帐单数: %1").arg(m_candidatesOpen ? m_candidates->rowCount() : 0));
}

void Tfm_UnionBillOperate::addBill()
{
    moveCurrent(m_candidateGrid, m_candidates, m_merged);
    updateButtons();
}

void Tfm_UnionBillOperate::excludeBill()
{
    moveCurrent(m_mergedGrid, m_merged, m_candidates);
    updateButtons();
}

// On success the dialog closes even when SaveLinks() reports no change, and m_changed then stays
// false. On failure it stays open.
void Tfm_UnionBillOperate::saveSetting()
{
    if (Messenger().ask(QStringLiteral("确定保存改动后的设定吗 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    try {
        m_changed = m_data.SaveLinks(m_parentBillId, m_mergedBefore, billsOf(m_merged));
    } catch (const EChangedElsewhere& e) {
        Messenger().showMessage(ErrorText(e));
        showStored();
        return;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    accept();
}

// A parent that is no longer open sets m_billChanged, which becomes BillChanged in ShowUnion().
// Otherwise LoadLinks() also renews m_mergedBefore, so the next save compares with the present
// state. m_emptyBills is kept, so the question at closing still covers bills made earlier.
void Tfm_UnionBillOperate::showStored()
{
    try {
        if (!m_data.IsOpenParent(m_parentBillId)) {
            m_billChanged = true;
            reject();
            return;
        }
        LoadLinks();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}

// The new bill is stored at once, but its link to the parent is merely a row in the merged list
// until saveSetting(). Its id goes into m_emptyBills so that it can be removed again at closing.
void Tfm_UnionBillOperate::addEmptyBill()
{
    if (Messenger().ask(QStringLiteral("确定新增该空帐单并合单到当前帐单吗 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    TUnionBills::TEmptyBill bill;
    bill.billCode = m_emptyCode->text();
    bill.addCode = m_emptyAddCode->text();
    bill.buyerType = m_buyerKind->currentData().toInt();
    bill.buyerName = m_buyerKind->currentText();
    bill.createTime = DMSys->GetNow();
    bill.operatorId = m_operatorId;
    bill.operatorName = m_operatorName;
    // Gives a further bill code on request and drops the extra code that comes with it; without a
    // callback the code is empty.
    bill.nextCode = [this] {
        QString billCode;
        QString addCode;
        if (m_codes)
            m_codes(billCode, addCode);
        return billCode;
    };
    try {
        const int id = m_data.AddEmptyBill(bill);
        m_emptyBills << id;
        m_merged->appendRow(billRow({id, bill.billCode, bill.addCode, bill.createTime}));
        // Fetches fresh codes so that a second empty bill doesn't start with those just used.
        nextCodes();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
    updateButtons();
}

QStringList Tfm_UnionBillOperate::MergedCodes() const
{
    return codesOf(m_merged);
}

QStringList Tfm_UnionBillOperate::CandidateCodes() const
{
    return codesOf(m_candidates);
}

// Asks nothing after a save that changed links, or when no empty bill was made. A dialog closed
// because the parent changed does ask, since m_changed is false then. If the deletion fails, the
// message is shown and the bills stay.
void Tfm_UnionBillOperate::offerEmptyBillRemoval()
{
    if (m_changed || m_emptyBills.isEmpty())
        return;
    if (Messenger().ask(QStringLiteral("是否删除本次新增的空帐单 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    try {
        m_data.DeleteEmptyBills(m_emptyBills);
        m_emptyBills.clear();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
    }
}
