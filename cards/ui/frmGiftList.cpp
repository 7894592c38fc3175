/*
 * Shows the gift catalogue as a sortable table and, depending on the mode, lets the operator
 * maintain it or pick from it. Each row keeps its gift id in the user data of the first cell;
 * CurrentID reads it there, and editing, deleting and picking go by it, so they hold under any
 * sort order. After a change LoadGifts rebuilds the table from TGiftCatalogue.
 */
#include "cards/ui/frmGiftList.h"

#include "cards/ui/frmGiftInfo.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "members/MemberController.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The cell holds the number itself and not its text, so sorting is numeric: 9 comes before 10,
// whereas as text it would come after.
QTableWidgetItem* numberItem(Money m)
{
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, m.toDouble());
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Qt does not support exceptions passing out of a slot, so commands started by a signal run
// through here. The rest of a command that throws is skipped, and the window stays open.
template <typename F> void guarded(F&& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
}

} // namespace

TfrmGiftList::TfrmGiftList(int mode, bool readOnly, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_readOnly(readOnly)
{
    setWindowTitle(QStringLiteral("礼品管理"));
    setObjectName(QStringLiteral("frmGiftList"));
    resize(520, 420);

    Toolbar = new QToolBar(this);
    Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](const QString& text, const char* name, void (TfrmGiftList::*slot)()) {
        QAction* a = Toolbar->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, slot] { guarded([&] { (this->*slot)(); }); });
        return a;
    };
    for (QAction* a : {add(QStringLiteral("新增"), "RbtnNew", &TfrmGiftList::NewGift),
                       add(QStringLiteral("修改"), "RbtnEdit", &TfrmGiftList::EditCurrent),
                       add(QStringLiteral("删除"), "RbtnDel", &TfrmGiftList::DeleteCurrent)})
        a->setEnabled(!m_readOnly);
    QAction* quit = Toolbar->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("RbtnExit"));
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    Toolbar->setVisible(m_mode != Pick);

    DBGEh_GiftList = new QTableWidget(0, 3, this);
    DBGEh_GiftList->setObjectName(QStringLiteral("DBGEh_GiftList"));
    DBGEh_GiftList->setHorizontalHeaderLabels(
        {QStringLiteral("礼品名称"), QStringLiteral("兑换积分"), QStringLiteral("库存量")});
    DBGEh_GiftList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGEh_GiftList->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGEh_GiftList->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGEh_GiftList->verticalHeader()->hide();
    DBGEh_GiftList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGEh_GiftList->setSortingEnabled(true);
    connect(DBGEh_GiftList, &QTableWidget::cellDoubleClicked, this, [this] { doubleClicked(); });

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Toolbar);
    lay->addWidget(DBGEh_GiftList);
    // A failed load is shown as a warning and the window still opens, with an empty list.
    guarded([this] { LoadGifts(); });
}

int TfrmGiftList::ShowGifts(int mode, bool readOnly)
{
    TfrmGiftList list(mode, readOnly);
    // accept() is called only on a double click in Pick mode, so a window opened to manage gifts
    // returns 0.
    return list.exec() == QDialog::Accepted ? list.CurrentID() : 0;
}

void TfrmGiftList::LoadGifts(int selectId)
{
    const QList<TGiftRecord> gifts = TGiftCatalogue::ListGifts();
    // Sorting is off while filling: with it on, setItem in the sorted column may move the row at
    // once, and the next cells for row r would land in another gift's row.
    DBGEh_GiftList->setSortingEnabled(false);
    DBGEh_GiftList->setRowCount(int(gifts.size()));
    for (int r = 0; r < gifts.size(); ++r) {
        const TGiftRecord& g = gifts.at(r);
        auto* name = new QTableWidgetItem(g.name);
        name->setData(Qt::UserRole, g.id);
        DBGEh_GiftList->setItem(r, 0, name);
        DBGEh_GiftList->setItem(r, 1, numberItem(g.centPrice));
        DBGEh_GiftList->setItem(r, 2, numberItem(g.totalAmount));
    }
    DBGEh_GiftList->setSortingEnabled(true);
    // The search comes after sorting is switched back on, because that reorders the rows. When no
    // row has selectId, as with the default 0, the first row is selected.
    int row = 0;
    for (int r = 0; r < DBGEh_GiftList->rowCount(); ++r)
        if (DBGEh_GiftList->item(r, 0)->data(Qt::UserRole).toInt() == selectId)
            row = r;
    if (DBGEh_GiftList->rowCount() > 0)
        DBGEh_GiftList->setCurrentCell(row, 0);
}

int TfrmGiftList::CurrentID() const
{
    const int r = DBGEh_GiftList->currentRow();
    const QTableWidgetItem* item = r >= 0 ? DBGEh_GiftList->item(r, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TfrmGiftList::NewGift()
{
    // Disabled actions alone don't enforce read-only: these methods are public, and a double click
    // reaches EditCurrent without an action, so each one checks for itself.
    if (m_readOnly)
        return;
    if (const int id = TfrmGiftInfo::EditGift(0); id > 0)
        LoadGifts(id);
}

void TfrmGiftList::EditCurrent()
{
    const int current = CurrentID();
    if (m_readOnly || current <= 0)
        return;
    if (const int id = TfrmGiftInfo::EditGift(current); id > 0)
        LoadGifts(id);
}

void TfrmGiftList::DeleteCurrent()
{
    const int current = CurrentID();
    if (m_readOnly || current <= 0)
        return;
    // A gift already used in a conversion can still be deleted; only the question differs.
    const QString question = MemberController->IsGiftUsedInConversion(current)
                                 ? QStringLiteral("当前礼品已经在积分兑换中使用过了.确定删除当前礼品信息吗?")
                                 : QStringLiteral("确定删除当前礼品信息吗?");
    if (Messenger().askTitled(QStringLiteral("删除礼品"), question, IMessenger::Ok | IMessenger::Cancel,
                              IMessenger::Question) != IMessenger::Ok)
        return;
    MemberController->DeleteGift(current);
    // No id is passed, as the deleted gift can't be selected again; the selection goes to the
    // first row.
    LoadGifts();
}

void TfrmGiftList::doubleClicked()
{
    if (m_mode == Pick) {
        if (CurrentID() > 0)
            accept();
        else
            reject();
        return;
    }
    guarded([this] { EditCurrent(); });
}
