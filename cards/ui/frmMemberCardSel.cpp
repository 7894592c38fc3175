/*
 * Lets the operator choose one card of a member from a list filtered by tab. The constructor loads
 * the cards into a private table, copies them into a display model and puts a TabFilter proxy
 * between that model and the grid. SetFilter keeps tab, proxy and selected row in step. OK, a
 * double click or Return in the grid lead to TakeCurrent, which keeps id and number of the row for
 * PickCardOfMember to return.
 */
#include "cards/ui/frmMemberCardSel.h"

#include "cards/CardPoints.h"
#include "cards/MemberCardManage.h"
#include "core/Money.h"
#include "members/DM_Member.h"
#include "members/MemoryTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Columns of the grid model: what is shown, then the hidden keys.
enum ColumnMemberCardSel
{
    // The order must match the header labels and the order in which the constructor appends the
    // items. Visible columns come before ColId, because the width loop stops there.
    ColCardNo,
    ColMemberName,
    ColCardType,
    ColSaleType,
    ColTime,
    ColBalance,
    ColJF,
    ColStatusReason,
    ColId,
    ColStatus,
    ColumnCount
};

// Decides which cards a tab shows by reading the status columns of the source model, so the hidden
// ColStatus must stay filled.
class TabFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    TfrmMemberCardSel::Filter filter = TfrmMemberCardSel::Normal;
    void apply(TfrmMemberCardSel::Filter f)
    {
        filter = f;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const QAbstractItemModel* m = sourceModel();
        const int status = m->index(row, ColStatus, parent).data().toInt();
        switch (filter) {
        case TfrmMemberCardSel::Normal:
            return status == 0;
        case TfrmMemberCardSel::Lost:
            // A card with status 1 counts as lost only if its reason is exactly "挂失"; one disabled
            // for another reason appears under "全部" alone.
            return status == 1 &&
                   m->index(row, ColStatusReason, parent).data().toString() == QStringLiteral("挂失");
        case TfrmMemberCardSel::All:
            break;
        }
        return true;
    }
};

} // namespace

// Returns how many cards the member has and gives the number only when there is exactly one. With
// none or several cardNo is empty, and the caller decides by the count. The single card is loaded
// into the shared MemberCard2 table, replacing what it held.
int TfrmMemberCardSel::FindOnlyCardOfMember(int memberId, QString& cardNo)
{
    cardNo.clear();
    const int count = DM_Member->CountMemberCards(memberId);
    if (count == 1) {
        DM_Member->LoadMemberCards(memberId, DM_Member->MemberCard2());
        cardNo = MemoryTable::Value(DM_Member->MemberCard2(), 0, QStringLiteral("CardNO")).toString();
    }
    return count;
}

// The outputs are reset first, so a cancelled dialog leaves id 0 and an empty number.
bool TfrmMemberCardSel::PickCardOfMember(int memberId, int& cardId, QString& cardNo, QWidget* parent)
{
    cardId = 0;
    cardNo.clear();
    TfrmMemberCardSel window(memberId, parent);
    if (window.exec() != QDialog::Accepted)
        return false;
    cardId = window.ChosenId();
    cardNo = window.ChosenCardNo();
    return cardId > 0;
}

TfrmMemberCardSel::TfrmMemberCardSel(int memberId, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemberCardSel"));
    setWindowTitle(QStringLiteral("选择会员卡"));
    resize(680, 360);
    auto* root = new QVBoxLayout(this);

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setExpanding(false);
    TabControl1->addTab(QStringLiteral("正常"));
    TabControl1->addTab(QStringLiteral("已挂失"));
    TabControl1->addTab(QStringLiteral("全部"));
    root->addWidget(TabControl1);

    // A table of its own, so opening the dialog does not disturb the shared MemberCard2.
    m_cards = TDM_Member::NewCardTable(this);
    DM_Member->LoadMemberCards(memberId, m_cards);
    m_view = new QStandardItemModel(0, ColumnCount, this);
    m_view->setHorizontalHeaderLabels(
        {QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("卡类型"), QStringLiteral("消费方式"),
         QStringLiteral("剩余次数"), QStringLiteral("余额"), QStringLiteral("积分"), QStringLiteral("状态"),
         QStringLiteral("ID"), QStringLiteral("Status")});
    for (int r = 0; r < m_cards->rowCount(); ++r) {
        auto value = [&](const char* field) { return MemoryTable::Value(m_cards, r, QLatin1String(field)); };
        QList<QStandardItem*> items;
        items << new QStandardItem(value("CardNO").toString())
              << new QStandardItem(value("MemberName").toString())
              << new QStandardItem(value("CardTypeName").toString())
              << new QStandardItem(TMemberCardManage::SaleTypeText(value("SaleType").toInt()));
        auto* time = new QStandardItem;
        // Stored as a number rather than text so that sorting puts 9 before 10; as text "10" would
        // come first. The id and status below are stored as numbers too.
        time->setData(value("Time").toInt(), Qt::DisplayRole);
        auto* balance = new QStandardItem(Money::fromVariant(value("Balance")).toString(2));
        balance->setData(value("Balance").toDouble(), Qt::UserRole);
        auto* jf = new QStandardItem(CardPointsText(value("JF")));
        items << time << balance << jf << new QStandardItem(value("StatusReason").toString());
        auto* id = new QStandardItem;
        id->setData(value("ID").toInt(), Qt::DisplayRole);
        auto* status = new QStandardItem;
        status->setData(value("Status").toInt(), Qt::DisplayRole);
        items << id << status;
        for (QStandardItem* item : items)
            item->setEditable(false);
        for (int c : {ColTime, ColBalance, ColJF})
            items[c]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_view->appendRow(items);
    }
    auto* proxy = new TabFilter(this);
    proxy->setSourceModel(m_view);
    m_proxy = proxy;

    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(m_proxy);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current column; -1 returns to the order in
    // which the cards were loaded until a header is clicked.
    DBGridEh1->sortByColumn(-1, Qt::AscendingOrder);
    DBGridEh1->setColumnHidden(ColId, true);
    DBGridEh1->setColumnHidden(ColStatus, true);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->verticalHeader()->setDefaultSectionSize(24);
    DBGridEh1->installEventFilter(this);
    DBGridEh1->resizeColumnsToContents();
    // Widens narrow columns to at least 72 pixels and leaves the hidden key columns alone.
    for (int c = 0; c < ColId; ++c)
        DBGridEh1->setColumnWidth(c, qMax(DBGridEh1->columnWidth(c), 72));
    root->addWidget(DBGridEh1, 1);

    // Tests the full model, so the text means the member has no cards at all, not that the current
    // tab is empty.
    lblInfo = new QLabel(m_view->rowCount() == 0 ? QStringLiteral("没有找到会员卡信息") : QString(), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    QPalette red = lblInfo->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblInfo->setPalette(red);
    root->addWidget(lblInfo);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    // The tab index is cast straight to Filter, so the tabs must be added in the order of the
    // enum's values.
    connect(TabControl1, &QTabBar::currentChanged, this, [this](int index) { SetFilter(Filter(index)); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmMemberCardSel::TakeCurrent);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TfrmMemberCardSel::TakeCurrent);
    // The first tab is already current and sends no change signal, so the first filter and row
    // selection are applied explicitly.
    SetFilter(Normal);
    DBGridEh1->setFocus();
}

void TfrmMemberCardSel::SetFilter(Filter filter)
{
    static_cast<TabFilter*>(m_proxy)->apply(filter);
    // Changing the tab emits currentChanged, which calls SetFilter again; the second time index
    // and filter agree, so it goes no deeper.
    if (TabControl1->currentIndex() != int(filter))
        TabControl1->setCurrentIndex(int(filter));
    // Selects the first remaining row, so OK or Return works without a click.
    if (m_proxy->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_proxy->index(0, ColCardNo));
}

int TfrmMemberCardSel::VisibleRows() const
{
    return m_proxy->rowCount();
}

QString TfrmMemberCardSel::VisibleCardNo(int row) const
{
    return m_proxy->index(row, ColCardNo).data().toString();
}

// Takes the row the grid stands on. With no row the dialog stays open; a row whose id is not
// positive closes it as cancelled.
void TfrmMemberCardSel::TakeCurrent()
{
    const QModelIndex current = DBGridEh1->currentIndex();
    if (m_proxy->rowCount() == 0 || !current.isValid())
        return;
    // The row number belongs to the proxy, so id and number are read through it; the same row in
    // m_view could be another card once the list is sorted or filtered.
    m_cardId = m_proxy->index(current.row(), ColId).data().toInt();
    m_cardNo = m_proxy->index(current.row(), ColCardNo).data().toString();
    if (m_cardId > 0)
        accept();
    else
        reject();
}

bool TfrmMemberCardSel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TakeCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
