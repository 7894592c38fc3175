/*
 * Shows the card list in one of three modes: managing cards, changing points, or picking a card
 * for a caller. The type tree, the quick find and the filter each replace m_search and end in
 * LoadList, which opens the paged model with it and m_showStopped. Commands run inside guarded,
 * which turns an exception into a message. Those for a single card take it from the grid's current
 * row, pass it to another dialog or the controller, then reload and look the card up again by its
 * key, because row numbers may shift.
 */
#include "cards/ui/frmMemberCardList.h"

#include "cards/MemberCardList.h"
#include "cards/ui/Fram_CardTypeTree.h"
#include "cards/ui/fm_BatchGenerateMemberCard.h"
#include "cards/ui/frmCardAccountHistoryDetails.h"
#include "cards/ui/frmCentEdit.h"
#include "cards/ui/frmCentOperate.h"
#include "cards/ui/frmCentOperateDetailList.h"
#include "cards/ui/frmMemberCardInfo.h"
#include "cards/ui/frmMemberCardManage.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/SqlPageModel.h"
#include "core/ui/BandedHeaderView.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/fQueryListFind.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "members/ui/fram_FindByLookUp.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

// The hook takes cardTypeId before saleType, while the dialog takes them the other way round. All
// are int, so the compiler does not notice a swap.
std::function<bool(int, int, int, int)> TfrmMemberCardList::EditCard = [](int cardId, int memberId,
                                                                          int cardTypeId, int saleType) {
    return TfrmMemberCardInfo::EditCard(cardId, memberId, saleType, cardTypeId) > 0;
};
// The constructor tests this hook once to enable the management actions, so clearing it must
// happen before the window is built; OpenCardOperation tests it again before the call.
std::function<void(int, const QString&, bool)> TfrmMemberCardList::OpenOperation =
    [](int page, const QString& cardNo, bool readOnly) {
        TfrmMemberCardManage::OpenOperation(page, cardNo, nullptr, readOnly);
    };

namespace {

constexpr int kGivePointsKind = 1; // 赠送积分

} // namespace

// Menus, both tool bars and their actions are built in every mode and merely shown or hidden, so
// Action finds the same names whatever the mode is.
TfrmMemberCardList::TfrmMemberCardList(int mode, bool readOnly, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_readOnly(readOnly)
{
    setObjectName(QStringLiteral("frmMemberCardList"));
    setWindowTitle(m_mode == Points ? QStringLiteral("会员卡积分修改") : QStringLiteral("会员卡信息管理"));
    resize(1100, 620);
    auto* layout = new QVBoxLayout(this);
    Menu = new QMenuBar(this);
    MainTools = new QToolBar(this);
    MainTools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PointsTools = new QToolBar(this);
    PointsTools->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // A menu entry and its tool button, one command.
    auto command = [this](QMenu* menu, QToolBar* tools, const char* name, const QString& entry,
                          const QString& tool, std::function<void()> action) {
        // An entry without a menu belongs to the window itself. Either way it is a descendant of
        // the window, which is what Action relies on to find it.
        QAction* a = menu ? menu->addAction(entry) : new QAction(entry, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, action] { guarded(action); });
        if (tools && !tool.isEmpty()) {
            // The button is an action of its own because its text is shorter. It triggers the menu
            // entry and follows its enabled and visible state, so code sets the state on the entry
            // alone: disabling actEdit also disables actEditTool.
            QAction* t = tools->addAction(tool);
            t->setObjectName(QLatin1String(name) + QStringLiteral("Tool"));
            connect(t, &QAction::triggered, a, &QAction::trigger);
            connect(a, &QAction::enabledChanged, t, &QAction::setEnabled);
            connect(a, &QAction::visibleChanged, t, [t, a] { t->setVisible(a->isVisible()); });
        }
        return a;
    };
    QMenu* operate = Menu->addMenu(QStringLiteral("操作"));
    QMenu* manage = Menu->addMenu(QStringLiteral("管理"));
    QMenu* view = Menu->addMenu(QStringLiteral("查看"));
    QList<QAction*> newCards{command(operate, MainTools, "actNewMoney", QStringLiteral("新办金额卡(&N)..."),
                                     QStringLiteral("新办金额卡"), [this] { NewCard(1); }),
                             command(operate, MainTools, "actNewTime", QStringLiteral("新办次卡(&T)..."),
                                     QStringLiteral("新办次卡"), [this] { NewCard(2); }),
                             command(operate, MainTools, "actNewPackage", QStringLiteral("新办套餐卡(&P)"),
                                     QStringLiteral("新办套餐卡"), [this] { NewCard(3); })};
    QAction* edit = command(operate, MainTools, "actEdit", QStringLiteral("修改(&E)..."),
                            QStringLiteral("修改"), [this] { EditCurrentCard(); });
    command(operate, MainTools, "actBatch", QStringLiteral("批量建卡..."), QStringLiteral("批量建卡"),
            [this] { BatchCreate(); });
    operate->addSeparator();
    command(operate, MainTools, "actFind", QStringLiteral("查找(&F)"), QStringLiteral("查找"),
            [this] { Filter(); });
    command(operate, MainTools, "actAccountHistory", QStringLiteral("会员卡账户明细(&A)"),
            QStringLiteral("账户明细"), [this] { ShowAccountHistory(); });
    operate->addSeparator();
    MainTools->addSeparator();
    const QList<std::tuple<const char*, QString, QString, int>> operations{
        {"actPassword", QStringLiteral("密码修改(&P)"), QStringLiteral("密码修改"), PagePassword},
        {"actDeposit", QStringLiteral("存款(&I)"), QStringLiteral("存款"), PageDeposit},
        {"actWithdrawal", QStringLiteral("取款(&O)"), QStringLiteral("取款"), PageWithdrawal},
        {"actLoss", QStringLiteral("挂失(&L)"), QStringLiteral("挂失"), PageLoss},
        {"actActivate", QStringLiteral("激活(&A)"), QStringLiteral("激活"), PageActivate},
        {"actExchange", QStringLiteral("换卡(&C)"), QStringLiteral("换卡"), PageExchange},
        {"actReturn", QStringLiteral("退卡(&B)"), QStringLiteral("退卡"), PageReturn}};
    for (const auto& [name, entry, tool, page] : operations) {
        // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
        const int p = page;
        command(manage, MainTools, name, entry, tool, [this, p] {
            OpenCardOperation(p);
        })->setEnabled(bool(OpenOperation));
    }
    MainTools->addSeparator();
    command(operate, MainTools, "actClose", QStringLiteral("关闭(&X)"), QStringLiteral("关闭"),
            [this] { reject(); });
    for (QAction* a : newCards)
        a->setEnabled(bool(EditCard) && !m_readOnly);
    // Editing stays enabled in a read-only window, because the card dialog checks the user's
    // rights itself and opens read-only without them.
    edit->setEnabled(bool(EditCard));
    Action(QStringLiteral("actBatch"))->setEnabled(!m_readOnly);
    QAction* stopped = view->addAction(QStringLiteral("显示停用卡(&S)"));
    stopped->setObjectName(QStringLiteral("actShowStopped"));
    stopped->setCheckable(true);
    // The toggle also fires when SetShowStopped sets the check mark from code; that method ends
    // the recursion.
    connect(stopped, &QAction::toggled, this,
            [this](bool on) { guarded([this, on] { SetShowStopped(on); }); });

    command(nullptr, PointsTools, "actEditPoints", QStringLiteral("修改积分"), QStringLiteral("修改积分"),
            [this] { EditPoints(); });
    command(nullptr, PointsTools, "actClearPoints", QStringLiteral("积分清零"), QStringLiteral("积分清零"),
            [this] { ClearCardPoints(); });
    command(nullptr, PointsTools, "actClearAllPoints", QStringLiteral("全部清零"), QStringLiteral("全部清零"),
            [this] { ClearAllPoints(); });
    command(nullptr, PointsTools, "actGivePoints", QStringLiteral("送积分"), QStringLiteral("送积分"),
            [this] { GivePoints(); });
    command(nullptr, PointsTools, "actPointsOperations", QStringLiteral("操作明细"),
            QStringLiteral("操作明细"), [this] { ShowPointsOperations(); });
    command(nullptr, PointsTools, "actPointsClose", QStringLiteral("关闭"), QStringLiteral("关闭"),
            [this] { reject(); });
    // A read-only window keeps the operation details and the close button usable, as neither
    // changes points.
    for (const char* name : {"actEditPoints", "actClearPoints", "actClearAllPoints", "actGivePoints"})
        Action(QLatin1String(name))->setEnabled(!m_readOnly);

    // Outside the management mode the menu bar is in no layout and would lie over the window's top
    // left corner, so it is hidden.
    if (m_mode == Manage)
        layout->setMenuBar(Menu);
    else
        Menu->hide();
    layout->addWidget(MainTools);
    layout->addWidget(PointsTools);
    MainTools->setVisible(m_mode == Manage);
    PointsTools->setVisible(m_mode == Points);

    auto* findBar = new QHBoxLayout;
    Lookup = new TFram_FindByLookUp(this);
    Lookup->SetFieldList({}, {});
    Lookup->SetupForKind(TFram_FindByLookUp::KindCard);
    // Enter in the search field and the query button below run the same command.
    Lookup->OnEnterKey = [this] { guarded([this] { QuickFind(); }); };
    findBar->addWidget(Lookup);
    auto* find = new QPushButton(QStringLiteral("查询(&Q)"), this);
    find->setObjectName(QStringLiteral("btnQuery"));
    // Otherwise Enter elsewhere in the dialog could start a query.
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, [this] { guarded([this] { QuickFind(); }); });
    findBar->addWidget(find);
    findBar->addStretch();
    layout->addLayout(findBar);

    // The cards are read a page at a time as the grid shows them; a title
    // click orders the list by its column in the database.
    Model = new TSqlPageModel(this);
    TMemberCardList::SetUp(Model);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("DBGEh_CardList"));
    Grid->setHorizontalHeader(new TBandedHeaderView(Grid));
    Grid->setModel(Model);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Enabling sorting sorts at once by the header's current column. Section -1 means none, so the
    // list keeps the order of its query until a title is clicked; this line has to come first.
    Grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Grid->setSortingEnabled(true);
    // The signal arrives while the old rows still exist, so the current card can still be read;
    // after the reset the view has no current row.
    connect(Model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_keptCardId = CurrentCardID(); });
    // Connected after setSortingEnabled on purpose: slots run in the order of connection, so the
    // view has sorted before the kept card is looked up.
    connect(Grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { guarded([this] { GoToCard(m_keptCardId); }); });
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->verticalHeader()->hide();
    FitColumnsOnBorderDoubleClick(Grid);
    connect(Grid, &QTableView::doubleClicked, this, [this] { rowChosen(); });
    Footer = new TGridFooter(Grid, this);
    auto* gridBox = new QWidget(this);
    auto* gridLay = new QVBoxLayout(gridBox);
    gridLay->setContentsMargins(0, 0, 0, 0);
    gridLay->setSpacing(0);
    gridLay->addWidget(Grid, 1);
    gridLay->addWidget(Footer);

    TypeTree = new TFram_CardTypeTree(this);
    // Set before the types are loaded at the end of the constructor, so a selection made there can
    // already reach TypeFilter.
    TypeTree->OnSelect = [this] { guarded([this] { TypeFilter(); }); };
    auto* split = new QSplitter(this);
    split->addWidget(TypeTree);
    split->addWidget(gridBox);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 900});
    TypeTree->setVisible(m_mode != Pick);
    layout->addWidget(split, 1);

    // Restores the search field QuickFind stored last; without one the first field is chosen.
    const QString last = DM_Member ? DM_Member->LastCardFindItem() : QString();
    if (!last.isEmpty())
        Lookup->SetFieldText(last);
    else
        Lookup->SetFieldIndex(0);
    Footer->SetText(0, QStringLiteral("合计"));
    Footer->SetText(1, QStringLiteral("记录数:0"));
    // Picking starts with an empty list and a count of 0 until the user searches. In the other
    // modes a failure while loading the types shows a message and the window still opens.
    if (m_mode != Pick)
        guarded([this] {
            TypeTree->LoadCardTypes();
            TypeTree->SelectRoot();
        });
}

// Slots call commands through this because an exception must not travel through Qt's event loop.
// Just std::exception and its descendants are caught; the result is false if one was.
bool TfrmMemberCardList::guarded(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return false;
    }
}

// Returns null for an unknown name. The constructor uses the result unchecked, so its names have
// to match those given to command.
QAction* TfrmMemberCardList::Action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

void TfrmMemberCardList::keyPressEvent(QKeyEvent* event)
{
    // With the grid focused, Enter acts like a double click and is not passed on to QDialog, which
    // would look for a default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && Grid->hasFocus()) {
        rowChosen();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmMemberCardList::rowChosen()
{
    switch (m_mode) {
    case Pick:
        // Enter on an empty list also accepts; CurrentChoice is then empty, which PickCard's
        // caller sees just like a cancel.
        accept();
        break;
    case Points:
        guarded([this] { EditPoints(); });
        break;
    default:
        if (EditCard)
            guarded([this] { EditCurrentCard(); });
    }
}

// ---------------------------------------------------------------- conditions

void TfrmMemberCardList::LoadList()
{
    // Opens the model anew, so earlier row numbers are worthless afterwards. The first row gets
    // selected to give the commands a card; callers that want another select it after this.
    TMemberCardList::Open(Model, m_search, m_showStopped);
    Footer->SetText(0, QStringLiteral("合计"));
    Footer->SetText(1, QStringLiteral("记录数:%1").arg(Model->rowCount()));
    if (Model->rowCount() > 0)
        Grid->selectRow(0);
}

// The type condition replaces an earlier find or filter instead of narrowing it.
void TfrmMemberCardList::TypeFilter()
{
    m_search = TMemberCardList::CardTypeCondition(TypeTree->GetSelectedCardTypeID());
    LoadList();
    Grid->setFocus();
}

void TfrmMemberCardList::QuickFind()
{
    if (DM_Member)
        DM_Member->SetLastCardFindItem(Lookup->GetFieldText());
    // The find covers the types regardless of the tree, so no type may stay marked as if it still
    // limited the list.
    TypeTree->ClearSelection();
    m_search = TMemberCardList::QuickFindCondition(Lookup->GetCondition());
    LoadList();
    Grid->setFocus();
}

void TfrmMemberCardList::Filter()
{
    TQueryWhere where;
    // The dialog works on a copy, so cancelling keeps the rows of the last confirmed filter for
    // the next time.
    TQueryConditionRows rows = m_findRows;
    // Cleared before the dialog opens: cancelling, or confirming without a condition, therefore
    // reloads the list with no search condition.
    m_search = TQueryWhere();
    TypeTree->ClearSelection();
    if (TfQueryListFind::Execute(Grid, where, rows, this)) {
        m_findRows = rows;
        if (!where.Text.trimmed().isEmpty()) {
            // The whole value is copied first and just its text changed, so whatever else it
            // carries stays with it. The text continues an existing where clause: "intSaleType =
            // 1" becomes " and intSaleType = 1".
            m_search = where;
            m_search.Text = QStringLiteral(" and ") + where.Text;
        }
    }
    LoadList();
    Grid->setFocus();
}

void TfrmMemberCardList::SetShowStopped(bool on)
{
    m_showStopped = on;
    // From the menu the mark already matches. From code, setChecked fires toggled and enters this
    // method once more; by then isChecked equals on, so it goes no deeper.
    if (QAction* a = Action(QStringLiteral("actShowStopped")); a && a->isChecked() != on)
        a->setChecked(on);
    LoadList();
}

// ---------------------------------------------------------------- current card

int TfrmMemberCardList::CurrentCardID() const
{
    const QModelIndex current = Grid->currentIndex();
    // 0 stands for no current row; the commands test for it before they read other columns.
    return current.isValid() ? Model->Key(current.row()).toInt() : 0;
}

QString TfrmMemberCardList::CurrentCardNO() const
{
    const QModelIndex current = Grid->currentIndex();
    return current.isValid() ? TMemberCardList::Value(Model, current.row(), "vhrCardNO").toString()
                             : QString();
}

QString TfrmMemberCardList::CurrentChoice() const
{
    const QModelIndex current = Grid->currentIndex();
    return current.isValid() ? TMemberCardList::CardChoice(Model, current.row()) : QString();
}

void TfrmMemberCardList::GoToCard(int cardId)
{
    if (cardId <= 0)
        return;
    // A card that is not in the list, for instance because the filter excludes it, gives a
    // negative row and the selection stays where it is.
    if (const int row = Model->RowOfKey(cardId); row >= 0)
        Grid->selectRow(row);
}

// The order matters: the key has to be looked up in the new rows, and LoadList would otherwise
// move the selection back to the first one.
void TfrmMemberCardList::reloadAt(int cardId)
{
    LoadList();
    GoToCard(cardId);
}

// ---------------------------------------------------------------- commands

void TfrmMemberCardList::NewCard(int saleType)
{
    // The check comes first so that a refusal thrown here reaches guarded before a dialog opens.
    DMSys->CheckCurrentUserRight(302);
    if (m_readOnly || !EditCard)
        return;
    if (EditCard(0, 0, TypeTree->GetSelectedCardTypeID(), saleType)) {
        // The hook reports success but not the new card's id, so the last row is selected instead
        // of a lookup by key.
        LoadList();
        if (Model->rowCount() > 0)
            Grid->selectRow(Model->rowCount() - 1);
    }
}

void TfrmMemberCardList::EditCurrentCard()
{
    const int id = CurrentCardID();
    if (id <= 0 || !EditCard)
        return;
    const QModelIndex current = Grid->currentIndex();
    // The sale type comes from the row because the card dialog needs it for its title. Member and
    // card type are passed as 0; the dialog takes the owner from the stored card.
    const int saleType = TMemberCardList::Value(Model, current.row(), "intSaleType").toInt();
    if (EditCard(id, 0, 0, saleType))
        reloadAt(id);
}

void TfrmMemberCardList::BatchCreate()
{
    DMSys->CheckCurrentUserRight(302);
    if (m_readOnly)
        return;
    const QString password = DM_Member ? DM_Member->DefaultCardPassword() : QString();
    // The list is reloaded just when the dialog reports that cards were made; a cancel leaves rows
    // and selection alone.
    if (Tfm_BatchGenerateMemberCard::GenerateCards(DMSys->CurrentUser().UserName, password)) {
        LoadList();
        if (Model->rowCount() > 0)
            Grid->selectRow(Model->rowCount() - 1);
    }
}

void TfrmMemberCardList::ShowAccountHistory()
{
    const int id = CurrentCardID();
    const QString cardNo = CurrentCardNO();
    if (id <= 0 || cardNo.isEmpty()) {
        Messenger().showMessage(QStringLiteral("没有找到会员卡信息,请选择会员卡."), IMessenger::Warning);
        return;
    }
    TfrmCardAccountHistoryDetails::ShowCardAccounts(id, cardNo);
}

void TfrmMemberCardList::OpenCardOperation(int page)
{
    // The right each page needs. A page missing here would be checked with right 0, so a new entry
    // in the constructor's table needs one here too.
    static const QHash<int, int> rights{{PagePassword, 309}, {PageDeposit, 306},  {PageWithdrawal, 307},
                                        {PageLoss, 304},     {PageActivate, 311}, {PageExchange, 303},
                                        {PageReturn, 305}};
    DMSys->CheckCurrentUserRight(rights.value(page));
    if (!OpenOperation)
        return;
    const int id = CurrentCardID();
    // Remembered before the page opens, as a fallback when no card was current; without a current
    // row it is 0.
    const int row = Grid->currentIndex().isValid() ? Grid->currentIndex().row() : 0;
    // A right to look only opens the page without its operations.
    OpenOperation(page, CurrentCardNO(),
                  m_readOnly || DMSys->GetCurrentUserRight(rights.value(page)) == TDMSys::RightReadOnly);
    // Reloaded whatever happened on the page, since the hook returns nothing. If the card has left
    // the list, GoToCard does nothing and the first row stays selected.
    LoadList();
    if (id > 0)
        GoToCard(id);
    else if (row < Model->rowCount())
        Grid->selectRow(row);
}

void TfrmMemberCardList::EditPoints()
{
    const int id = CurrentCardID();
    if (id <= 0 || m_readOnly)
        return;
    // A positive id implies a current row, so the row is valid for the columns read below.
    const int row = Grid->currentIndex().row();
    Money newPoints;
    if (!TfrmCentEdit::EditPoints(id, CurrentCardNO(),
                                  TMemberCardList::Value(Model, row, "vhrMemberName").toString(),
                                  TMemberCardList::Value(Model, row, "vhrCardTypeName").toString(),
                                  Money::fromVariant(TMemberCardList::Value(Model, row, "JF")), newPoints))
        return;
    // newPoints is not used further: the reload reads the stored points, and the message follows
    // once the list shows them.
    reloadAt(id);
    Messenger().showMessage(QStringLiteral("积分修改成功!"));
}

void TfrmMemberCardList::ClearCardPoints()
{
    const int id = CurrentCardID();
    if (id <= 0 || m_readOnly)
        return;
    // Anything but OK, closing the box included, leaves the points alone.
    if (Messenger().ask(QStringLiteral("确定清除当前会员卡的积分吗?(卡号：%1)").arg(CurrentCardNO()),
                        IMessenger::Ok | IMessenger::Cancel) != IMessenger::Ok)
        return;
    MemberController->ClearCardPointsAccount(id);
    reloadAt(id);
    Messenger().showMessage(QStringLiteral("积分清除成功!"));
}

void TfrmMemberCardList::ClearAllPoints()
{
    if (m_readOnly)
        return;
    if (Messenger().ask(QStringLiteral("确定清除全部会员卡的积分吗?"), IMessenger::Ok | IMessenger::Cancel,
                        IMessenger::Warning) != IMessenger::Ok)
        return;
    // The call takes no condition, so the search or type now limiting the list does not limit what
    // is cleared.
    MemberController->ClearAllPointsAccounts();
    LoadList();
    Messenger().showMessage(QStringLiteral("积分清除成功!"));
}

void TfrmMemberCardList::GivePoints()
{
    const int id = CurrentCardID();
    if (id <= 0 || m_readOnly)
        return;
    const int row = Grid->currentIndex().row();
    if (!TfrmCentOperate::Execute(kGivePointsKind, id, CurrentCardNO(),
                                  TMemberCardList::Value(Model, row, "vhrMemberName").toString(),
                                  TMemberCardList::Value(Model, row, "vhrCardTypeName").toString(),
                                  Money::fromVariant(TMemberCardList::Value(Model, row, "JF"))))
        return;
    // Reached just when the dialog reported success; a cancel returns above without a reload.
    reloadAt(id);
    Messenger().showMessage(QStringLiteral("送积分成功!"));
}

void TfrmMemberCardList::ShowPointsOperations()
{
    // Changes nothing, so it is open in a read-only window too. Without a current row the card
    // number passed is empty.
    TfrmCentOperateDetailList::ShowOperations(CurrentCardNO(), 0);
}

// ---------------------------------------------------------------- class operations

void TfrmMemberCardList::ShowCardList(int mode, bool readOnly)
{
    TfrmMemberCardList window(mode, readOnly);
    window.exec();
}

// The choice is read after exec returns, while the window and its model still exist. An empty
// result means cancelled or nothing selected.
QString TfrmMemberCardList::PickCard()
{
    TfrmMemberCardList window(Pick);
    if (window.exec() != QDialog::Accepted)
        return QString();
    return window.CurrentChoice();
}
