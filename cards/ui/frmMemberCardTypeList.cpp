/*
 * Lists the card types in a grid and offers adding, editing, deleting and stopping them from a
 * menu, a toolbar and, for editing, a double click. Those commands pass through runCommand, which
 * turns exceptions into messages. The user can sort the grid, so a grid row says nothing about the
 * position in m_rows; each cell carries its type's id instead, and CurrentId reads it from there.
 * After a change Reload reads the whole list again and picks the row to make current.
 */
#include "cards/ui/frmMemberCardTypeList.h"

#include "cards/MemberCardManage.h"
#include "cards/ui/fm_ModifyCardTypeInfo.h"
#include "cards/ui/frmMemberCardTypeEdit.h"
#include "core/Messenger.h"

#include <QHeaderView>
#include <QMenuBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

namespace {

// Up to 10 significant digits without trailing zeros: 0.8 gives "0.8" and 100.0 gives "100".
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

} // namespace

TfrmMemberCardTypeList::TfrmMemberCardTypeList(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("会员卡类型"));
    setObjectName(QStringLiteral("frmMemberCardTypeList"));
    resize(1000, 520);

    auto* menu = new QMenuBar(this);
    auto* opMenu = menu->addMenu(QStringLiteral("操作"));
    auto* viewMenu = menu->addMenu(QStringLiteral("查看"));
    auto* tools = new QToolBar(this);
    // Creates a menu entry and its toolbar twin for one command. The connections hold copies of
    // fn, because add and its arguments are gone once the constructor ends. Only the menu entry
    // gets the object name.
    auto add = [&](const QString& menuText, const QString& toolText, const char* name,
                   const std::function<void()>& fn) {
        QAction* a = opMenu->addAction(menuText);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, fn] { runCommand(fn); });
        QAction* t = tools->addAction(toolText);
        connect(t, &QAction::triggered, this, [this, fn] { runCommand(fn); });
        return std::make_pair(a, t);
    };
    add(QStringLiteral("新增1(金额卡类型)(&N)..."), QStringLiteral("新增金额卡"), "actAddMoney",
        [this] { AddCardType(1); });
    add(QStringLiteral("新增2(次卡类型)(&T)..."), QStringLiteral("新增次卡"), "actAddTime",
        [this] { AddCardType(2); });
    add(QStringLiteral("新增3(套餐卡类型)(&P)..."), QStringLiteral("新增套餐卡"), "actAddPackage",
        [this] { AddCardType(3); });
    add(QStringLiteral("修改(&E)..."), QStringLiteral("修改"), "actEdit", [this] { EditCurrent(); });
    add(QStringLiteral("删除(&D)"), QStringLiteral("删除"), "actDelete", [this] { DeleteCurrent(); });
    auto stop =
        add(QStringLiteral("停用(&U)"), QStringLiteral("停用"), "actStop", [this] { ToggleStopCurrent(); });
    // Both twins are kept because refreshStopCaption changes their texts together.
    actStop = stop.first;
    actStopTool = stop.second;
    opMenu->addSeparator();
    QAction* quit = opMenu->addAction(QStringLiteral("退出(&X)"));
    connect(quit, &QAction::triggered, this, &QDialog::close);
    tools->addAction(QStringLiteral("退出"), this, &QDialog::close);
    actShowStopped = viewMenu->addAction(QStringLiteral("显示禁用卡类型"));
    actShowStopped->setCheckable(true);
    connect(actShowStopped, &QAction::toggled, this, [this] { runCommand([this] { Reload(); }); });

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("DBGridEh1"));
    // The number and order of the columns must match the texts built in Reload.
    Grid->setColumnCount(13);
    Grid->setHorizontalHeaderLabels(
        {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("消费方式"), QStringLiteral("折扣率"),
         QStringLiteral("积分比"), QStringLiteral("次数比|金额(元)"), QStringLiteral("次数比|次数"),
         QStringLiteral("是否停用"), QStringLiteral("序号"), QStringLiteral("有效期"),
         QStringLiteral("提成系数"), QStringLiteral("最小余额"), QStringLiteral("说明")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->setSortingEnabled(true);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { runCommand([this] { EditCurrent(); }); });
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { refreshStopCaption(); });

    auto* lay = new QVBoxLayout(this);
    lay->setMenuBar(menu);
    lay->addWidget(tools);
    lay->addWidget(Grid);
    // Comes last because Reload uses the grid and the stop actions. If the first read fails, the
    // message appears and the dialog opens with an empty grid.
    runCommand([this] { Reload(); });
}

// Exceptions must not leave a slot, as Qt's event loop does not support them. A command that
// throws is cut short there, so a Reload at its end does not run.
void TfrmMemberCardTypeList::runCommand(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
    }
}

void TfrmMemberCardTypeList::Reload(int selectId, bool toLast)
{
    // Read before the grid is touched: if this throws, the old rows stay on screen.
    m_rows = TCardTypes::List(actShowStopped->isChecked());
    // With sorting on, setting a cell in the sort column can move its row at once, and the
    // remaining cells of r would land in another type's row.
    Grid->setSortingEnabled(false);
    Grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const TCardTypeRecord& t = m_rows.at(r);
        const QStringList texts{t.code,
                                t.name,
                                TMemberCardManage::SaleTypeText(t.saleType),
                                num(t.discount),
                                t.hasJFRate ? num(t.jfRate) : QString(),
                                t.hasTimeRatio ? t.timeMoney.toString() : QString(),
                                t.hasTimeRatio ? num(t.timeRate) : QString(),
                                t.isStop ? QStringLiteral("停用") : QStringLiteral("启用"),
                                QString::number(t.showNo),
                                QString::number(t.lifeDays),
                                num(t.gainRote),
                                t.minimumMoney.toString(),
                                t.remark};
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts.at(c));
            item->setData(Qt::UserRole, t.id);
            Grid->setItem(r, c, item);
        }
    }
    // Sorts the rows immediately, so from here on they are found by id and not by r.
    Grid->setSortingEnabled(true);
    // Without selectId the first row becomes current, or with toLast the last one as displayed:
    // row 4 of 5 rows. An id that is no longer listed falls back in the same way. In an empty grid
    // toLast gives -1, which is not used.
    int row = toLast ? Grid->rowCount() - 1 : 0;
    for (int r = 0; selectId != 0 && r < Grid->rowCount(); ++r)
        if (Grid->item(r, 0)->data(Qt::UserRole).toInt() == selectId)
            row = r;
    if (Grid->rowCount() > 0)
        Grid->setCurrentCell(row, 0);
    // Called directly because currentCellChanged stays silent when the current cell does not move
    // or there are no rows.
    refreshStopCaption();
}

// 0 means no type. The item is checked too, since a row can exist before Reload has put cells in
// it.
int TfrmMemberCardTypeList::CurrentId() const
{
    const int r = Grid->currentRow();
    return r >= 0 && Grid->item(r, 0) ? Grid->item(r, 0)->data(Qt::UserRole).toInt() : 0;
}

// Follows the view switch: with stopped types shown and a row current both actions read "启用",
// otherwise "停用".
void TfrmMemberCardTypeList::refreshStopCaption()
{
    const bool stopped = actShowStopped->isChecked() && CurrentId() != 0;
    actStop->setText(stopped ? QStringLiteral("启用(&U)") : QStringLiteral("停用(&U)"));
    actStopTool->setText(stopped ? QStringLiteral("启用") : QStringLiteral("停用"));
}

void TfrmMemberCardTypeList::AddCardType(int saleType)
{
    if (saleType == int(CardSaleType::Package))
        Tfm_ModifyCardTypeInfo::EditPackageCardType(0);
    else
        TfrmMemberCardTypeEdit::EditCardType(0, saleType);
    // The editors return no result, so the list is read again even after a cancel, and the last
    // row becomes current.
    Reload(0, true);
}

void TfrmMemberCardTypeList::EditCurrent()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    // The sale type comes from the stored record, not from the grid's text, and decides which
    // editor opens.
    TCardTypeRecord t;
    TCardTypes::Load(id, t);
    if (t.saleType == int(CardSaleType::Package))
        Tfm_ModifyCardTypeInfo::EditPackageCardType(id);
    else
        TfrmMemberCardTypeEdit::EditCardType(id, t.saleType);
    Reload(id);
}

void TfrmMemberCardTypeList::DeleteCurrent()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    // Checked before the question, so the user is not asked to confirm a deletion that is then
    // refused.
    if (CardTypeInUse(id)) {
        Messenger().showMessage(QStringLiteral("该卡类型已经被使用，不能删除！"), IMessenger::Warning);
        return;
    }
    const QString name = Grid->item(Grid->currentRow(), 1)->text();
    if (Messenger().ask(QStringLiteral("是否确定要删除 ") + name, IMessenger::Yes | IMessenger::No) !=
        IMessenger::Yes)
        return;
    if (TCardTypes::DeleteCardType(id)) {
        // The grid is refreshed first, so the deleted type is already gone while the message is
        // open.
        Reload();
        Messenger().showMessage(QStringLiteral("删除成功！"));
    }
}

void TfrmMemberCardTypeList::ToggleStopCurrent()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    TCardTypes::ToggleStop(id);
    // Reloads without an id, so the first row becomes current and not the type just toggled.
    Reload();
}

void ShowMemberCardTypeList()
{
    TfrmMemberCardTypeList w;
    w.exec();
}
