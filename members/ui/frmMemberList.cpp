/*
 * Shows the members in a paged grid with search, filter and commands for members, cards and
 * related records. Mode 0 manages the list, and any other mode serves as a chooser in which double
 * click or Enter accepts the row. Searches set m_where and LoadList reads the rows by it, so a
 * reload after a command keeps the same condition. As reloading selects the first row, commands
 * note the member's id beforehand and return to it with GoToMember. Card and credit windows are
 * reached through static hooks, which must be set before a window is built for their entries to be
 * enabled.
 */
#include "members/ui/frmMemberList.h"

#include "core/DMSys.h"
#include "core/Messenger.h"
#include "core/SqlPageModel.h"
#include "core/ui/FrozenColumns.h"
#include "core/ui/GridFunctions.h"
#include "core/ui/MoneyDelegate.h"
#include "core/ui/fQueryListFind.h"
#include "core/vx_StrTools.h"
#include "members/DM_Member.h"
#include "members/MemberController.h"
#include "members/MemberInfo.h"
#include "members/MemberList.h"
#include "members/ui/fram_FindByLookUp.h"
#include "members/ui/fram_MemberInfo.h"
#include "members/ui/frmMemberImageLog.h"
#include "members/ui/frmMemberInfo.h"
#include "members/ui/frmMemberRemindList.h"
#include "members/ui/frmMember_Info_WeightLoss.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

// Called with 0, the member id and the kind of card; while empty, the card commands are disabled.
std::function<int(int, int, int)> TfrmMemberList::EditCard;
// Called with the member id and whether repayment is allowed.
std::function<void(int, bool)> TfrmMemberList::ShowMemberCredit;

namespace {

// Shared by the commands so that an exception ends in a warning box and does not leave the event
// handler.
void ShowError(const std::exception& e)
{
    Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
}

} // namespace

TfrmMemberList::TfrmMemberList(int listMode, QWidget* parent) : QDialog(parent), m_listMode(listMode)
{
    setObjectName(QStringLiteral("frmMemberList"));
    setWindowTitle(QStringLiteral("顾客信息管理"));
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    m_menu = new QMenuBar(this);
    layout->setMenuBar(m_menu);
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_toolbar);

    QMenu* operate = m_menu->addMenu(QStringLiteral("操作(&O)"));
    QMenu* manage = m_menu->addMenu(QStringLiteral("管理(&E)"));
    // Creates a menu entry and, if tool is not empty, a toolbar button running the same action.
    // The button follows the entry's enabled and visible state, so the code below sets only the
    // entry. The shortcut belongs to the entry alone; the same key on both would be ambiguous.
    auto command = [&](QMenu* menu, const QString& tool, const QString& entry, const QKeySequence& key,
                       std::function<void()> action) {
        auto* a = menu->addAction(entry);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, action);
        if (!tool.isEmpty()) {
            auto* t = m_toolbar->addAction(tool);
            t->setObjectName(tool);
            connect(t, &QAction::triggered, this, action);
            connect(a, &QAction::enabledChanged, t, &QAction::setEnabled);
            connect(a, &QAction::visibleChanged, t, [t, a] { t->setVisible(a->isVisible()); });
        }
        return a;
    };
    command(operate, QStringLiteral("新增"), QStringLiteral("新增(&N)..."), {}, [this] { NewMember(); });
    command(operate, QStringLiteral("修改"), QStringLiteral("修改(&E)..."), {}, [this] { EditMember(); });
    command(operate, QStringLiteral("删除"), QStringLiteral("删除(&D)"), {},
            [this] { DeleteCurrentMember(); });
    command(operate, QStringLiteral("过滤"), QStringLiteral("查找(&F)"), {}, [this] { Filter(); });
    command(operate, QStringLiteral("退出"), QStringLiteral("退出(&X)"), {}, [this] { reject(); });
    QList<QAction*> cards{command(manage, QStringLiteral("办金额卡"), QStringLiteral("办金额卡(&C)"),
                                  Qt::Key_F2, [this] { IssueCard(1); }),
                          command(manage, QStringLiteral("办次卡"), QStringLiteral("办次卡(&T)"), Qt::Key_F3,
                                  [this] { IssueCard(2); }),
                          command(manage, QStringLiteral("办套餐卡"), QStringLiteral("办套餐卡(&P)"), {},
                                  [this] { IssueCard(3); })};
    QAction* credit = command(manage, QStringLiteral("挂账还款"), QStringLiteral("挂账还款"), {},
                              [this] { CreditRepayment(); });
    command(manage, QStringLiteral("提醒"), QStringLiteral("提醒(&R)"), Qt::Key_F4,
            [this] { TfrmMemberRemindList::ShowReminders(CurrentMemberId(), QDate()); });
    command(manage, QStringLiteral("图片"), QStringLiteral("顾客图片记录(I)"), Qt::Key_F6,
            [this] { ImageLog(); });
    QAction* weight = command(manage, QStringLiteral("减肥美体"), QStringLiteral("减肥美体档案(&W)"),
                              Qt::Key_F7, [this] { WeightLoss(); });
    QAction* extra = command(manage, QStringLiteral("附属记录"), QStringLiteral("会员附属记录"), {},
                             [this] { ExtraRecords(); });
    QAction* regenerate =
        command(manage, QString(), QStringLiteral("重新生成顾客编码"), {}, [this] { RegenerateCodes(); });
    // The hooks are looked at once, here; one set later does not enable its entry in a window
    // already open.
    for (QAction* a : cards)
        a->setEnabled(bool(EditCard));
    credit->setEnabled(bool(ShowMemberCredit));
    extra->setEnabled(bool(TMemberController::ExtraRecordsWindow));
    weight->setVisible(DMSys && DMSys->IsMemberWeightLossVisible());
    // Hiding the entry is one half of the rule; RegenerateCodes tests the user id again.
    regenerate->setVisible(DMSys && DMSys->CurrentUser().UserID == QLatin1String("1"));

    auto* findBar = new QHBoxLayout;
    m_lookup = new TFram_FindByLookUp(this);
    m_lookup->SetFieldList({}, {});
    m_lookup->SetupForKind(TFram_FindByLookUp::KindMember);
    m_lookup->OnEnterKey = [this] { QuickFind(); };
    findBar->addWidget(m_lookup);
    auto* find = new QPushButton(QStringLiteral("查询(&Q)"), this);
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, &TfrmMemberList::QuickFind);
    findBar->addWidget(find);
    findBar->addStretch();
    layout->addLayout(findBar);

    // The rows are read a page at a time as the grid shows them; a title
    // click orders the list by its column in the database.
    m_model = new TSqlPageModel(this);
    TMemberList::SetUp(m_model);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh_Item"));
    m_grid->setModel(m_model);
    ShowMoneyFields(m_grid, {QStringLiteral("decMoneySurplus")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Enabling sorting sorts at once by the header's indicator. Clearing it first means no column
    // is picked for the opening order.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->setSortingEnabled(true);
    // A model reset loses the current row, so the member is noted just before it and can be found
    // again in the new order.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_keptMemberId = CurrentMemberId(); });
    // Connected after setSortingEnabled on purpose: Qt calls slots in the order of connection, so
    // the view has sorted the model before the member is looked up.
    connect(m_grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { GoToMember(m_keptMemberId); });
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    FitColumnsOnBorderDoubleClick(m_grid);
    SetGridFrozenCols(m_grid, 5);
    layout->addWidget(m_grid, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(m_status);
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_listMode == 0)
            EditMember();
        else
            accept();
    });

    // The search field used last is offered again; without one the first field is chosen.
    const QString last = DM_Member ? DM_Member->LastMemberFindItem() : QString();
    if (!last.isEmpty())
        m_lookup->SetFieldText(last);
    else
        m_lookup->SetFieldIndex(0);
    // The list counts its members as it reads them; the chooser shows the
    // counts over an empty list until a search.
    if (m_listMode == 0)
        LoadList();
    else
        ShowStatistics();
}

// The text must match exactly, mnemonic included: 新增(&N)... finds the menu entry and 新增 the
// toolbar button. Where both share a text, as with 挂账还款, the first one found is returned; no match
// gives nullptr.
QAction* TfrmMemberList::Action(const QString& text) const
{
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Enter on the grid does the same as a double click. It is handled before QDialog, which would
// otherwise look for a default button.
void TfrmMemberList::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_grid->hasFocus()) {
        if (m_listMode == 0)
            EditMember();
        else
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Reads the list by m_where and selects the first row. Callers that want another row must select
// it after this call.
void TfrmMemberList::LoadList()
{
    try {
        TMemberList::Open(m_model, m_where);
    } catch (const std::exception& e) {
        // Closing the model keeps rows of an earlier search from standing under a condition that
        // failed.
        m_model->Close();
        Messenger().showMessage(QString::fromUtf8(e.what()), IMessenger::Warning);
        return;
    }
    FitColumns();
    // The counts are read again with the rows: a member added, changed or
    // deleted since is counted as the list shows it.
    ShowStatistics();
    if (m_model->rowCount() > 0)
        SetCurrentRow(0);
}

// Sets each column to the width of its visible cells, capped for long text but never below the
// header's own need. With an M 10 pixels wide the cap is 240: cells of 300 give 240, and a header
// needing 260 raises that to 260.
void TfrmMemberList::FitColumns()
{
    QHeaderView* header = m_grid->horizontalHeader();
    const QFontMetrics cells = m_grid->fontMetrics();
    // Cell padding as the view's own size hint counts it.
    const int padding = 2 * m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 12;
    // Time columns, known by the field prefix dtm, get room for a full date and time even if the
    // rows in view hold shorter values or none.
    const int widestTime = cells.horizontalAdvance(QStringLiteral("2088-12-28 20:58:58")) + padding;
    const int mostForText = cells.horizontalAdvance(QLatin1Char('M')) * 24;
    const QList<std::pair<QString, QString>>& columns = TMemberList::Columns();
    for (int c = 0; c < m_model->columnCount() && c < columns.size(); ++c) {
        // Only the rows in view are measured: the list reads its rows a
        // page at a time.
        int width = qMin(GridCellsWidth(m_grid, c), mostForText);
        if (columns.at(c).first.startsWith(QLatin1String("dtm")))
            width = qMax(width, widestTime);
        header->resizeSection(c, qMax(width, header->sectionSizeHint(c)));
    }
}

void TfrmMemberList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A list read before the window was shown was fitted to the rows of a
    // grid not laid out yet: fitted again to the rows it now shows.
    if (m_model->IsOpen())
        FitColumns();
}

// Errors are handled here, so a failed count leaves the old text and does not stop the caller from
// showing its rows.
void TfrmMemberList::ShowStatistics()
{
    try {
        m_status->setText(TMemberList::CountsText());
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

int TfrmMemberList::RowCount() const
{
    return m_model->rowCount();
}

// A row outside the list is ignored, so callers need no check of their own for an empty list.
void TfrmMemberList::SetCurrentRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        m_grid->selectRow(row);
}

// Returns 0 without a current row. The id is the model's key for that row, so it does not depend
// on which columns are shown.
int TfrmMemberList::CurrentMemberId() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return 0;
    return m_model->Key(current.row()).toInt();
}

// Columns are addressed by position; the callers here use 0 and 1, so those two must keep their
// places in TMemberList::Columns().
QString TfrmMemberList::CurrentText(int column) const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? m_model->index(current.row(), column).data().toString() : QString();
}

// Packs the current member into one string, from which PickMemberId reads the id back; empty if no
// row is current.
QString TfrmMemberList::CurrentChoice() const
{
    const int id = CurrentMemberId();
    return id > 0 ? TMemberList::MemberChoice(id, CurrentText(0), CurrentText(1)) : QString();
}

// Looks the member up by key, because a reload or a new order can move it to another row. Ids of 0
// or less are ignored, which covers the case of no earlier selection.
void TfrmMemberList::GoToMember(int memberId)
{
    if (memberId <= 0)
        return;
    try {
        SetCurrentRow(m_model->RowOfKey(memberId));
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Replaces the current condition, including one set by Filter, instead of adding to it. The chosen
// field is remembered for the next window.
void TfrmMemberList::QuickFind()
{
    if (DM_Member)
        DM_Member->SetLastMemberFindItem(m_lookup->GetFieldText());
    m_where = TMemberList::QuickFindCondition(m_lookup->GetCondition());
    LoadList();
    m_grid->setFocus();
}

void TfrmMemberList::Filter()
{
    TQueryWhere where;
    // The dialog edits a copy of the last condition rows. They are kept only when a usable
    // condition comes back, so cancelling does not lose them for the next call.
    TQueryConditionRows rows = m_filterRows;
    // Cleared before the dialog opens: cancelling it or leaving the condition blank lists the
    // members without a condition.
    m_where = TQueryWhere();
    if (TfQueryListFind::Execute(m_grid, where, rows, this) && !where.Text.trimmed().isEmpty()) {
        m_where = where;
        // The condition is passed on with a leading and: a = 1 becomes " and a = 1".
        m_where.Text = QStringLiteral(" and ") + where.Text;
        m_filterRows = rows;
    }
    LoadList();
}

// Opens the member dialog with id 0, which starts a blank member. The right is checked first and
// inside the try, so an exception from it is shown and the dialog does not open.
void TfrmMemberList::NewMember()
{
    try {
        DMSys->CheckCurrentUserRight(326);
        const int id = TfrmMemberInfo::ShowMemberInfo(0, false);
        LoadList();
        (void)id;
        SetCurrentRow(m_model->rowCount() - 1);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TfrmMemberList::EditMember()
{
    const int id = CurrentMemberId();
    if (id <= 0)
        return;
    try {
        // Any level other than write still opens the dialog, but read-only.
        const bool readOnly = DMSys->GetCurrentUserRight(323) != TDMSys::RightWrite;
        TfrmMemberInfo::ShowMemberInfo(id, readOnly);
        LoadList();
        GoToMember(id);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Refuses members with an open card or an outstanding credit before asking the user, so a
// confirmation is never followed by one of these refusals.
void TfrmMemberList::DeleteCurrentMember()
{
    const int id = CurrentMemberId();
    if (id <= 0)
        return;
    try {
        DMSys->CheckCurrentUserRight(324);
        if (TMemberInfo::OpenCardCount(id) >= 1) {
            Messenger().showMessage(QStringLiteral("不能删除,该顾客已办理会员卡"), IMessenger::Warning);
            return;
        }
        // A balance below the default Money value counts as credit owed; one equal to it does not
        // block the deletion.
        if (TMemberInfo::CreditBalance(id) < Money()) {
            Messenger().showMessage(QStringLiteral("不能删除,该顾客有挂账"), IMessenger::Warning);
            return;
        }
        if (Messenger().askTitled(QStringLiteral("提示"),
                                  QStringLiteral("是否确定要删除顾客：") + CurrentText(1) + QLatin1Char(' ') +
                                      CurrentText(0),
                                  IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
            return;
        // The list is read again before the message appears, so the member is already gone from
        // view.
        if (TFram_MemberInfo::DeleteMember(id)) {
            LoadList();
            Messenger().showMessage(QStringLiteral("删除成功"));
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// saleType is 1 for a money card, 2 for a card of times and 3 for a package card. The right is
// checked before the selection, and in chooser mode the command does nothing further.
void TfrmMemberList::IssueCard(int saleType)
{
    try {
        DMSys->CheckCurrentUserRight(302);
        const int id = CurrentMemberId();
        if (id <= 0 || m_listMode != 0 || !EditCard)
            return;
        EditCard(0, id, saleType);
        LoadList();
        GoToMember(id);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TfrmMemberList::CreditRepayment()
{
    const int id = CurrentMemberId();
    if (id <= 0 || !ShowMemberCredit)
        return;
    // Repayment is withheld only if verification is required and the user is no administrator. The
    // credit window opens in either case and is told by the flag.
    const bool canRepay = !(DM_Member && DM_Member->NeedVerifyMemberCredit()) || DMSys->IsAdminUser();
    ShowMemberCredit(id, canRepay);
    LoadList();
    GoToMember(id);
}

void TfrmMemberList::ImageLog()
{
    const int id = CurrentMemberId();
    if (id > 0)
        TfrmMemberImageLog::ShowImageLog(id, CurrentText(1));
}

// Tells the user when no member is selected, where the picture and weight records just do nothing.
void TfrmMemberList::ExtraRecords()
{
    const int id = CurrentMemberId();
    if (id <= 0) {
        Messenger().showMessage(QStringLiteral("没有选择顾客"), IMessenger::Warning);
        return;
    }
    MemberController->ShowMemberExtraRecords(id);
}

void TfrmMemberList::WeightLoss()
{
    const int id = CurrentMemberId();
    if (id > 0)
        TfrmMember_Info_WeightLoss::ShowWeightLossFile(id, CurrentText(1));
}

// Repeats the user test made for the menu entry, so a direct call is bound by it too. The list is
// reloaded because the codes it shows have changed.
void TfrmMemberList::RegenerateCodes()
{
    if (!DMSys || DMSys->CurrentUser().UserID != QLatin1String("1"))
        return;
    try {
        TMemberList::RegenerateCodes();
        LoadList();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TfrmMemberList::ShowMemberList()
{
    TfrmMemberList window(0);
    window.exec();
}

// Runs the window as a chooser and returns the encoded member, or an empty string if cancelled or
// accepted without a current row. removeMenus takes away the commands but leaves searching and
// choosing.
QString TfrmMemberList::PickMember(bool removeMenus)
{
    TfrmMemberList window(1);
    if (removeMenus) {
        window.m_menu->clear();
        window.m_toolbar->setEnabled(false);
        window.m_toolbar->hide();
    }
    if (window.exec() != QDialog::Accepted)
        return QString();
    return window.CurrentChoice();
}

int TfrmMemberList::PickMemberId()
{
    // Menus stay for any right that is not refused, so reading alone is enough; without DMSys they
    // are removed.
    const bool keepMenus = DMSys && DMSys->GetCurrentUserRight(301) != TDMSys::RightRefused;
    const QString choice = PickMember(!keepMenus);
    return Tvx_StrTools::GetEncodedParamValue(choice, QStringLiteral("MemberID")).toInt();
}
