/*
 * Shows one allot request bill and offers the commands to add, clear, commit or void it. The
 * TAllotRequestBill object holds the data and decides what is allowed; the window copies its state
 * into the head fields, the grid and the buttons. Load must run before the window is shown, as
 * ShowBill does. Later line changes come back through the LinesChanged signal, which refills the
 * grid, while a successful commit or void closes the window. The bill is also given callbacks
 * through which it shows and ends a wait dialog during its calls.
 */
#include "frmAllotRequestBill.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/GridFooter.h"
#include "online/ui/fm_RemoteCallWait.h"
#include "stock/ui/AllotGrid.h"
#include "stock/ui/frmAllotRequestAppendItems.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The values are model column numbers, so their order must match the titles passed to
// AllotGrid::Create in the constructor, and their count the 9 cells made for each line in
// fillLines.
enum RequestBillColumn
{
    BillIndexCol,
    BillCateCol,
    BillCodeCol,
    BillNameCol,
    BillCanAllotCol,
    BillUnitCol,
    BillPriceCol,
    BillAmountCol,
    BillMoneyCol
};

} // namespace

// Returns the bill's own Result(), not the dialog code from exec(), so how the window was closed
// does not itself decide the answer. A bill that fails to load gives false and the window is never
// shown.
bool TfrmAllotRequestBill::ShowBill(Tdm_RemoteSvr* link, int billId, QWidget* parent)
{
    TfrmAllotRequestBill window(link, parent);
    try {
        window.Load(billId);
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
    window.exec();
    return window.Bill().Result();
}

TfrmAllotRequestBill::TfrmAllotRequestBill(Tdm_RemoteSvr* link, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfm_ProductAllotRequestBillInput"));
    setWindowTitle(QStringLiteral("创建或修改调拨申请"));
    resize(780, 560);
    // The callbacks from waitDialog capture this window, so the bill must not outlive it or its
    // members; the destructor sees to that.
    m_bill = new TAllotRequestBill(link, QSqlDatabase(), waitDialog(), this);

    auto* layout = new QVBoxLayout(this);
    auto* head = new QGroupBox(QStringLiteral("调拨申请单基本信息"), this);
    auto* grid = new QGridLayout(head);
    auto readOnlyEdit = [head](const char* name) {
        auto* edit = new QLineEdit(head);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        return edit;
    };
    m_code = readOnlyEdit("edtBillCode");
    m_created = readOnlyEdit("edtCreateTime");
    m_completed = readOnlyEdit("edtCompleteTime");
    grid->addWidget(new QLabel(QStringLiteral("单号"), head), 0, 0);
    grid->addWidget(m_code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("开单时间"), head), 0, 2);
    grid->addWidget(m_created, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("完成时间"), head), 0, 4);
    grid->addWidget(m_completed, 0, 5);
    m_status = new QLabel(head);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    grid->addWidget(m_status, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("调拨申请\n退回理由"), head), 1, 2,
                    Qt::AlignRight | Qt::AlignTop);
    m_cause = new QPlainTextEdit(head);
    m_cause->setObjectName(QStringLiteral("memBackCause"));
    m_cause->setReadOnly(true);
    m_cause->setMaximumHeight(48);
    grid->addWidget(m_cause, 1, 3, 1, 3);
    layout->addWidget(head);

    auto* linesBox = new QGroupBox(QStringLiteral("本单申请调拨的产品项目"), this);
    auto* linesLayout = new QHBoxLayout(linesBox);
    auto* gridColumn = new QVBoxLayout;
    m_model = new QStandardItemModel(this);
    m_grid = AllotGrid::Create(
        m_model,
        {QStringLiteral("序号"), QStringLiteral("产品分类"), QStringLiteral("产品编号"),
         QStringLiteral("产品名称"), QStringLiteral("可调拨数量"), QStringLiteral("单位"),
         QStringLiteral("请求调拨|价格"), QStringLiteral("请求调拨|数量"), QStringLiteral("请求调拨|金额")},
        linesBox);
    m_grid->setObjectName(QStringLiteral("grdLines"));
    gridColumn->addWidget(m_grid, 1);
    m_footer = new TGridFooter(m_grid, linesBox);
    gridColumn->addWidget(m_footer);
    linesLayout->addLayout(gridColumn, 1);
    auto* side = new QVBoxLayout;
    m_add = new QPushButton(QStringLiteral("添加产品项目"), linesBox);
    m_add->setObjectName(QStringLiteral("btnAddItems"));
    m_clearCurrent = new QPushButton(QStringLiteral("清除当前项目"), linesBox);
    m_clearCurrent->setObjectName(QStringLiteral("btnClearCurrent"));
    m_clearAll = new QPushButton(QStringLiteral("清除全部项目"), linesBox);
    m_clearAll->setObjectName(QStringLiteral("btnClearAll"));
    side->addWidget(m_add);
    side->addWidget(m_clearCurrent);
    side->addWidget(m_clearAll);
    side->addStretch();
    linesLayout->addLayout(side);
    layout->addWidget(linesBox, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    m_commit = new QPushButton(QStringLiteral("提交调拨申请"), this);
    m_commit->setObjectName(QStringLiteral("btnCommit"));
    m_void = new QPushButton(QStringLiteral("作废调拨申请"), this);
    m_void->setObjectName(QStringLiteral("btnVoid"));
    auto* close = new QPushButton(QStringLiteral("取消退出"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(m_commit);
    bottom->addWidget(m_void);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(m_add, &QPushButton::clicked, this, &TfrmAllotRequestBill::AddItems);
    connect(m_clearCurrent, &QPushButton::clicked, this, &TfrmAllotRequestBill::ClearCurrent);
    connect(m_clearAll, &QPushButton::clicked, this, &TfrmAllotRequestBill::ClearAll);
    connect(m_commit, &QPushButton::clicked, this, &TfrmAllotRequestBill::CommitBill);
    connect(m_void, &QPushButton::clicked, this, &TfrmAllotRequestBill::VoidBill);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Apart from Load, this is the one path that refills the grid. AddItems, ClearCurrent and
    // ClearAll do not call fillLines themselves and rely on the signal. The buttons are updated
    // too, because the bill's CanClear and similar answers may change with its lines.
    connect(m_bill, &TAllotRequestBill::LinesChanged, this, [this] {
        fillLines();
        setButtons();
    });
    // Puts the fields and buttons in line with the still unloaded bill, so that the window is
    // consistent even before Load is called.
    showHead();
    setButtons();
}

// The bill is deleted by hand although this window is its parent. Left to the parent, it would be
// destroyed in the QObject base destructor, after the members of this class are gone, while its
// callbacks still refer to m_ownWait through the captured pointer.
TfrmAllotRequestBill::~TfrmAllotRequestBill()
{
    delete m_bill;
    m_bill = nullptr;
}

// Builds the two callbacks that the bill uses around a remote call. Both prefer the shared
// fm_RemoteCallWaitDlg and fall back on a dialog owned by this window. The choice is made at each
// call, not here, so a shared dialog created later is still picked up.
TAllotRequestBill::TWaitDialog TfrmAllotRequestBill::waitDialog()
{
    TAllotRequestBill::TWaitDialog wait;
    wait.ShowWait = [this](const QString& content, int delay, int minimum, QString& error) {
        Tfm_RemoteCallWaitDlg* dialog = fm_RemoteCallWaitDlg;
        if (!dialog) {
            // The window's own dialog is created on the first wait that needs it and then reused,
            // so a window that finds the shared one never builds it.
            if (!m_ownWait)
                m_ownWait = std::make_unique<Tfm_RemoteCallWaitDlg>();
            dialog = m_ownWait.get();
        }
        return dialog->ShowWait(content, delay, minimum, error);
    };
    wait.Finished = [this](bool success, const QString& error) {
        // Must choose in the same order as ShowWait, so that the result reaches the dialog that is
        // waiting for it. Nothing is created here: if neither dialog exists, there is no wait to
        // end.
        Tfm_RemoteCallWaitDlg* dialog = fm_RemoteCallWaitDlg ? fm_RemoteCallWaitDlg : m_ownWait.get();
        if (dialog)
            dialog->CallFinished(success, error);
    };
    return wait;
}

// An exception from the bill passes to the caller before any field is refreshed. After a
// successful load the head, grid and buttons are all redone, since each of them depends on the
// loaded bill.
void TfrmAllotRequestBill::Load(int billId)
{
    m_bill->Load(billId);
    showHead();
    fillLines();
    setButtons();
}

void TfrmAllotRequestBill::showHead()
{
    m_code->setText(m_bill->BillCode());
    m_created->setText(m_bill->CreateTimeText());
    m_completed->setText(m_bill->CompleteTimeText());
    m_status->setText(AllotRequest::StatusLabel(m_bill->Status()));
    m_cause->setPlainText(m_bill->BackCause());
}

// Rebuilds the grid from the bill's lines in the same order, so a grid row number is also the
// line's index, which ClearCurrent relies on. Names, code and unit are looked up by ItemId, while
// price and amounts come from the line itself.
void TfrmAllotRequestBill::fillLines()
{
    // The position is kept, not the product. It has to be read before the rows are removed, and is
    // 0 when nothing was current.
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    m_model->removeRows(0, m_model->rowCount());
    double sum = 0;
    const QList<TAllotRequestBill::TLine>& lines = m_bill->Lines();
    for (int i = 0; i < lines.size(); ++i) {
        const TAllotRequestBill::TLine& l = lines.at(i);
        const TAllotRequestBill::TProduct product = m_bill->Product(l.ItemId);
        QList<QStandardItem*> cells;
        for (int c = 0; c < 9; ++c)
            cells.append(new QStandardItem);
        cells[BillIndexCol]->setText(QString::number(i + 1));
        cells[BillCateCol]->setText(product.CateName);
        cells[BillCodeCol]->setText(product.Code);
        cells[BillNameCol]->setText(product.Name);
        // The quantity that can be allotted is shown for a bill in status New; for other statuses
        // a dash takes its place.
        cells[BillCanAllotCol]->setText(m_bill->Status() != AllotRequest::New
                                            ? QStringLiteral("-")
                                            : AllotGrid::NumberText(l.CanAllotAmount));
        cells[BillCanAllotCol]->setTextAlignment(Qt::AlignCenter);
        cells[BillUnitCol]->setText(product.Unit);
        cells[BillUnitCol]->setTextAlignment(Qt::AlignCenter);
        cells[BillPriceCol]->setText(AllotGrid::NumberText(l.Price));
        cells[BillAmountCol]->setText(AllotGrid::NumberText(l.Amount));
        cells[BillMoneyCol]->setText(AllotGrid::AmountText(l.Money()));
        for (int c : {BillIndexCol, BillPriceCol, BillAmountCol, BillMoneyCol})
            cells[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_model->appendRow(cells);
        sum += l.Money();
    }
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(qMin(current, m_model->rowCount() - 1), 0));
    AllotGrid::FitColumns(m_grid);
    m_footer->SetText(BillMoneyCol, AllotGrid::AmountText(sum));
}

void TfrmAllotRequestBill::setButtons()
{
    const bool editable = m_bill->CanEdit();
    m_add->setEnabled(editable);
    m_commit->setEnabled(editable);
    m_clearCurrent->setEnabled(m_bill->CanClear());
    m_clearAll->setEnabled(m_bill->CanClear());
    m_void->setEnabled(m_bill->CanVoid());
}

// Tests the same condition that enables the button, so a direct call is held to it as well; the
// other commands do likewise. The picker changes the bill itself, and the buttons are refreshed
// after it closes, whether or not anything was added.
void TfrmAllotRequestBill::AddItems()
{
    if (!m_bill->CanEdit())
        return;
    TfrmAllotRequestAppendItems::ShowAllotRequestAppendItems(*m_bill, this);
    setButtons();
}

void TfrmAllotRequestBill::ClearCurrent()
{
    if (!m_bill->CanClear() || !m_grid->currentIndex().isValid())
        return;
    if (Messenger().ask(QStringLiteral("确定清除当前产品 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    // The grid row is passed as the line index, which is right because fillLines keeps both in the
    // same order.
    m_bill->RemoveLine(m_grid->currentIndex().row());
}

void TfrmAllotRequestBill::ClearAll()
{
    if (!m_bill->CanClear())
        return;
    if (Messenger().ask(QStringLiteral("确定清除当前设置的全部调拨产品 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    m_bill->ClearLines();
}

void TfrmAllotRequestBill::CommitBill()
{
    if (!m_bill->CanEdit())
        return;
    try {
        // Checked before the question, so a bill whose lines are not acceptable shows its reason
        // at once and the user is not asked to confirm something that would be refused.
        m_bill->CheckLinesSet();
        if (Messenger().ask(QStringLiteral("确定提交当前调拨申请吗 ?"), IMessenger::Yes | IMessenger::No) !=
            IMessenger::Yes)
            return;
        m_bill->Commit();
    } catch (const std::exception& e) {
        // Failures of the check and of the commit both end here. The window stays open with its
        // lines, so the user can correct them and commit again.
        Messenger().showMessage(ErrorText(e));
        return;
    }
    Messenger().showMessage(QStringLiteral("调拨申请单提交成功"));
    accept();
}

// Follows the same course as CommitBill but has no lines to check first. On failure the window
// stays open; on success it closes after the message, and ShowBill then reads the outcome from the
// bill.
void TfrmAllotRequestBill::VoidBill()
{
    if (!m_bill->CanVoid())
        return;
    if (Messenger().ask(QStringLiteral("确定将当前调拨申请单作废 ?"), IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    try {
        m_bill->Void();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return;
    }
    Messenger().showMessage(QStringLiteral("调拨申请单作废成功"));
    accept();
}
