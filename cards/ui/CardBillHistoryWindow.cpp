/*
 * Looks up the cards that hold a number and lists the bills of the selected one, from which a
 * receipt can be printed again. A search fills m_cards, the change of the current card row makes
 * the subclass fill m_bills through loadBills(), and printing takes its bill id from there. The
 * constructor's TKind and the two pure virtual methods carry what differs between the concrete
 * windows. Errors from searching and printing end in a message, so the window stays usable.
 */
#include "cards/ui/CardBillHistoryWindow.h"

#include "cards/CardBillHistory.h"
#include "cards/CardReceipts.h"
#include "cards/ui/CardMoneyGrids.h"
#include "cards/ui/fram_MemberCardNO.h"
#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/Messenger.h"
#include "members/MemoryTable.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

TCardBillHistoryWindow::TCardBillHistoryWindow(const TKind& kind, const QString& cardNo, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_initialCardNo(cardNo)
{
    setObjectName(QLatin1String(kind.objectName));
    setWindowTitle(kind.caption);
    resize(860, 560);
    m_cards = MemoryTable::Create(TCardBillHistory::CardFields(), this);
    // Starts without columns, since the fields of a bill differ by window and arrive with
    // loadBills().
    m_bills = MemoryTable::Create({}, this);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    fram_MemberCardNO1 = new Tfram_MemberCardNO(this);
    fram_MemberCardNO1->setObjectName(QStringLiteral("fram_MemberCardNO1"));
    fram_MemberCardNO1->EnterAsTab = false;
    fram_MemberCardNO1->Init(Tfram_MemberCardNO::AnyNumber, 0);
    // Inserting a card starts the same search as the button, whatever the flag says.
    fram_MemberCardNO1->OnAfterInsertCard = [this](bool) { btnFindClick(); };
    btnFind = new QPushButton(QStringLiteral("查询"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    top->addWidget(fram_MemberCardNO1, 1);
    top->addWidget(btnFind);
    layout->addLayout(top);

    CardGrid = CardMoneyGrids::NewGrid(this, m_cards, "DBGridEh_MemberCard");
    CardMoneyGrids::ShowColumns(CardGrid, {{QStringLiteral("CardNO"), QStringLiteral("卡号")},
                                           {QStringLiteral("MemberName"), QStringLiteral("姓名")},
                                           {QStringLiteral("CardTypeName"), QStringLiteral("卡类型")},
                                           {QStringLiteral("Sex"), QStringLiteral("性别")},
                                           {QStringLiteral("MobilePhone"), QStringLiteral("移动电话")},
                                           {QStringLiteral("Discount"), QStringLiteral("折扣")}});
    // NewGrid() hides the row header, so it is switched on again for this grid.
    CardGrid->verticalHeader()->show(); // 序号
    layout->addWidget(CardGrid, 1);
    BillGrid = CardMoneyGrids::NewGrid(this, m_bills, "DBGridEh_Bills");
    layout->addWidget(BillGrid, 2);

    m_buttonBar = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttonBar);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    btnPrint = new QPushButton(QStringLiteral("打印账单"), m_buttonBar);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    buttons->addWidget(btnPrint);
    auto* close = new QPushButton(QStringLiteral("关闭(&X)"), m_buttonBar);
    buttons->addWidget(close);
    layout->addWidget(m_buttonBar);

    connect(btnFind, &QPushButton::clicked, this, &TCardBillHistoryWindow::btnFindClick);
    connect(btnPrint, &QPushButton::clicked, this, &TCardBillHistoryWindow::btnPrintClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // NewGrid() has already set the model, so the selection model exists here. A later setModel()
    // on the grid would bring a new selection model, and this connection would stay with the old
    // one.
    connect(CardGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { dxMD_MemberCardAfterScroll(); });
}

// The first search waits for the window to be shown because it ends in loadBills(), which is pure
// virtual and has no subclass version to call while the base constructor runs. m_shown keeps a
// later hide and show from repeating the search over the user's own input.
void TCardBillHistoryWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (!m_initialCardNo.isEmpty()) {
        fram_MemberCardNO1->SetCardNO(m_initialCardNo);
        btnFindClick();
    }
}

int TCardBillHistoryWindow::CurrentCardId() const
{
    // With no current row the index gives row -1, so the answer 0 relies on MemoryTable::Value()
    // returning an empty value for it.
    return MemoryTable::Value(m_cards, CardGrid->currentIndex().row(), QStringLiteral("ID")).toInt();
}

int TCardBillHistoryWindow::CurrentBillId() const
{
    return MemoryTable::Value(m_bills, BillGrid->currentIndex().row(), QStringLiteral("intID")).toInt();
}

void TCardBillHistoryWindow::btnFindClick()
{
    btnFind->setEnabled(false);
    try {
        QString number = fram_MemberCardNO1->CardNO();
        // With this setting on, a number in full-width digits such as "１２３" is searched as "123".
        if (DMSys && DMSys->GetIsToDBCOfReadCard())
            number = FullWidthToAscii(number);
        TCardBillHistory::LoadCards(number, m_cards);
        if (m_cards->rowCount() > 0)
            CardGrid->setCurrentIndex(m_cards->index(0, 0));
        // Selecting the first row may already have loaded the bills through the signal. This call
        // covers the cases without a row change, above all an empty result, where the bills of the
        // previous card must go.
        dxMD_MemberCardAfterScroll();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    btnFind->setEnabled(true);
}

void TCardBillHistoryWindow::dxMD_MemberCardAfterScroll()
{
    // Id 0 tells the subclass that there is no card to show bills for.
    loadBills(m_cards->rowCount() > 0 ? CurrentCardId() : 0);
    if (m_bills->rowCount() > 0)
        BillGrid->setCurrentIndex(m_bills->index(0, 0));
    BillGrid->resizeColumnsToContents();
}

void TCardBillHistoryWindow::btnPrintClick()
{
    const int mode = printMode();
    if (mode == 0) {
        Messenger().showMessage(QStringLiteral("请在系统运行参数中设置"));
        return;
    }
    if (m_bills->rowCount() < 1) {
        Messenger().showMessage(m_kind.noBillsMessage);
        return;
    }
    btnPrint->setEnabled(false);
    try {
        CardReceipts::Print(
            m_kind.receiptKind,
            CurrentBillId() > 0 ? CurrentBillId() : MemoryTable::Value(m_bills, 0, "intID").toInt(), mode);
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    btnPrint->setEnabled(true);
}
