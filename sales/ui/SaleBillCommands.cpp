/*
 * Carries out the menu and button commands of the sale bill window. RegisterSaleBillCommands puts
 * the handlers into the window's table under their command names; a handler receives the window
 * and works through its bill controller, the shared DM_Sale data and the dialogs. A handler that
 * edits the shown bill typically checks its state, asks the user where needed, makes the change
 * and then reloads or re-totals what is shown. Work that belongs to other modules, such as the
 * password question, the item chooser and the card device, goes through the functions in
 * SaleBillCommandHooks, which are tested before use because they may be empty.
 */
#include "sales/ui/SaleBillCommands.h"

#include "cards/ui/frmCardAccountHistoryDetails.h"
#include "cards/ui/frmInputPSW.h"
#include "cards/ui/frmMemberCardInfo.h"
#include "core/BatchDataSet.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/WindowOpener.h"
#include "core/dm_DAO.h"
#include "core/ui/fQueryList.h"
#include "members/MemberController.h"
#include "members/ui/frmMemberCardSaleLog.h"
#include "sales/ClassicEntries.h"
#include "sales/DMBillPrint.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillCommands.h"
#include "sales/SvrItemEntryModel.h"
#include "sales/ui/ClassicEntryGrid.h"
#include "sales/ui/Fram_SaleBillList.h"
#include "sales/ui/fm_ConsumeItemInput.h"
#include "sales/ui/fm_UnionBillOperate.h"
#include "sales/ui/frmProductItemList.h"
#include "sales/ui/frmSaleBill.h"
#include "sales/ui/frmSaleEntryEmployee.h"
#include "sales/ui/frmSaleGoto.h"
#include "sales/ui/frm_SvrItemInput.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>

namespace {

using Window = TfrmSaleBill;

void box(const QString& text)
{
    Messenger().showMessage(text);
}

bool ask(const QString& text)
{
    // Any answer other than Yes, such as closing the box, counts as a refusal.
    return Messenger().ask(text, IMessenger::Yes | IMessenger::No) == IMessenger::Yes;
}

bool billOpen()
{
    return DM_Sale->Bill()->IsOpen();
}

bool hasRow()
{
    // Exactly one row means that a bill is on the desk. The row count is read only when the set is
    // open.
    return billOpen() && DM_Sale->Bill()->RowCount() == 1;
}

void loadLast(Window& w)
{
    // Runs the window's own command for the last bill; a window without that action keeps what it
    // shows.
    if (QAction* last = w.Command(QStringLiteral("mnuLastClick")))
        last->trigger();
}

// "单据已作废！" / "单据已结算！" for a bill that cannot change; empty else.
QString lockedText(Window& w)
{
    // No bill gives an empty text too, so an empty result does not prove that there is a bill to
    // change. Callers that need one test hasRow as well.
    if (!hasRow())
        return QString();
    // The void state is tested first, so a bill that is both settled and void is reported as void.
    if (w.Bill()->IsBackedOut())
        return QStringLiteral("单据已作废！");
    if (w.Bill()->IsSettled())
        return QStringLiteral("单据已结算！");
    return QString();
}

void startListRefresh(Window& w)
{
    emit w.Bill()->StartListRefresh();
}

// ---------------------------------------------------------------- delete

void deleteBill(Window& w)
{
    if (!billOpen())
        return;
    TSaleBillController* bill = w.Bill();
    // Read before the deletion, because the closing message depends on it. A new bill also skips
    // the refusal check and the question below.
    const bool newBill = bill->GetEditState() == ISaleBillWindow::New;
    if (!newBill) {
        if (!hasRow())
            return;
        // An empty text means that the bill may be deleted; otherwise it is the reason shown to
        // the user.
        const QString refusal = TSaleBillCommands::DeleteRefusal(bill->BillId());
        if (!refusal.isEmpty()) {
            box(refusal);
            return;
        }
        if (!ask(QStringLiteral("是否确定要删除") + bill->Value(QStringLiteral("vhrBillCode")).toString() +
                 QStringLiteral("单据？")))
            return;
    }
    // The desk lets go of the bill (entries, totals, payment, the list)
    // before the cashier is told.
    QString message;
    // A failure with an empty message ends quietly, with the desk left as it is.
    if (!bill->DeleteBill(message)) {
        if (!message.isEmpty())
            box(message);
        return;
    }
    box(newBill ? QStringLiteral("单据删除成功.") : QStringLiteral("单据删除成功！"));
    // The deleted bill has left the desk, so the last one is brought up in its place.
    loadLast(w);
}

// ---------------------------------------------------------------- back out

void backOutBill(Window& w)
{
    TSaleBillController* bill = w.Bill();
    // Only a stored bill can be voided, so a new one, or one without a positive id, is ignored
    // without a message.
    if (!billOpen() || bill->GetEditState() == ISaleBillWindow::New || !hasRow() || bill->BillId() <= 0)
        return;
    const int billId = bill->BillId();
    // The checks run from refusal to question to password, so nobody is asked for a password when
    // the bill cannot be voided on this business date or the user changes their mind.
    const QString refusal = TSaleBillCommands::BackOutRefusal(billId, DMSys->GetBusinessDate());
    if (!refusal.isEmpty()) {
        box(refusal);
        return;
    }
    if (!ask(QStringLiteral("是否确定要作废此单据？")))
        return;
    const auto& askPassword = SaleBillCommandHooks().AskAdminPassword;
    // Without a password function there is no way to confirm, and the void does not go ahead.
    if (!askPassword || !askPassword(QStringLiteral("作废前台收银单据"), &w))
        return;
    QString message;
    if (!TSaleBillCommands::BackOutBill(billId, message)) {
        box(message);
        return;
    }
    // The void was made by bill id, so the bill is read again to show its stored state before the
    // window turns to browsing and the list is told to refresh.
    bill->LoadBill(billId);
    box(QStringLiteral("单据作废成功！"));
    bill->SetEditState(ISaleBillWindow::Browse);
    startListRefresh(w);
}

// ---------------------------------------------------------------- finding

void gotoBill(Window& w)
{
    TfrmSaleGoto dialog(&w);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString code = dialog.BillCode();
    if (code.isEmpty())
        return;
    const int billId = TSaleBillCommands::FindBillByCode(code);
    if (billId <= 0) {
        Messenger().showMessage(QStringLiteral("没有找到相关数据"));
        return;
    }
    // The question about the current bill comes only after the code was found, so a mistyped code
    // leaves the desk untouched. A refusal keeps the current bill.
    if (w.AskSaveCurrent())
        w.LoadBill(billId);
}

void findBill(Window& w)
{
    TfQueryList list(&w);
    TQueryFieldList fields;
    // The columns offered in the list come from DM_Sale, the same source as the query below, so
    // the two must be changed together.
    for (const TDM_Sale::TFindColumn& c : TDM_Sale::SaleBillFindColumns()) {
        TQueryField f;
        f.Name = c.field;
        f.Label = c.caption;
        f.DisplayFormat = c.format;
        fields.append(f);
    }
    QAction* view = list.Action(QStringLiteral("查看"));
    QAction* add = list.Action(QStringLiteral("新增"));
    QObject::connect(view, &QAction::triggered, &list, [&list, &w] {
        const QModelIndex current = list.Grid()->currentIndex();
        if (!current.isValid())
            return;
        // The first column of the query is taken as the bill id.
        const int id = list.Grid()->model()->index(current.row(), 0).data().toInt();
        // The list closes only when the current bill may be left; otherwise it stays open for
        // another choice.
        if (id > 0 && w.AskSaveCurrent()) {
            list.accept();
            w.LoadBill(id);
        }
    });
    QObject::connect(add, &QAction::triggered, &list, [&list, &w] {
        list.accept();
        w.mnuNewClick();
    });
    // The find query is wrapped in brackets and named a, so it can stand where a table name would:
    // \" (select ...) a \".
    list.ShowQuery(w.windowTitle(),
                   QStringLiteral(" (") + TDM_Sale::SaleBillFindSql() + QStringLiteral(") a "), QString(),
                   fields, true, false);
}

// ---------------------------------------------------------------- union

void unionBills(Window& w)
{
    // The refusal below is raised as an error on purpose: it ends in the handler at the bottom,
    // which shows its text like that of any other failure.
    try {
        if (!w.NewMode())
            RaiseError(QStringLiteral("只有新方式收银才能使用此功能"));
        TSaleBillController* bill = w.Bill();
        if (!hasRow())
            return;
        if (bill->IsEditable()) {
            // The union works on the stored bill by its id, so an editable bill is validated and
            // saved first. Either step failing ends the command.
            if (!bill->ValidateBill() || !DM_Sale->SaveBill(true))
                return;
            // The id is read from the data set after saving, since a new bill has none before.
            const int id = DM_Sale->Bill()->Value(0, TBatchDataSet::KeyField()).toInt();
            bill->LoadBill(id);
            bill->SetEditState(ISaleBillWindow::Saved);
        }
        const int billId = bill->BillId();
        if (billId <= 0)
            return;
        // A settled or void bill does not stop the command; the dialog is opened with the
        // read-only flag instead.
        const bool readOnly = bill->IsSettled() || bill->IsBackedOut();
        QString parentCode;
        const int parent = DM_Sale->GetParentBill(billId, parentCode);
        // A bill already merged into another is not merged again from here. The user may jump to
        // the bill that holds it, and the command ends whatever the answer.
        if (parent > 0) {
            if (ask(QStringLiteral("当前单据已经被【%1】单据合单了,是否转到该单据?").arg(parentCode)))
                w.LoadBill(parent);
            return;
        }
        // Handed to the dialog as a function, so the next bill code and extra code are worked out
        // when it calls for them and not now.
        const auto codes = [bill](QString& billCode, QString& addCode) {
            billCode = bill->NextBillCode();
            DM_Sale->GetNextAddCode(addCode, DMSys->GetNow().date());
        };
        const auto result =
            Tfm_UnionBillOperate::ShowUnion(DMSys->Connection(), billId, codes, DMSys->CurrentUser().UserName,
                                            DMSys->CurrentUser().UserID.trimmed().toInt(), readOnly);
        // Any other result leaves the desk as it is, without a reload.
        if (result == Tfm_UnionBillOperate::Changed) {
            bill->ShowMergeStored(billId);
        } else if (result == Tfm_UnionBillOperate::BillChanged) {
            // Another workstation deleted, settled or merged the bill while
            // the dialog was open: the desk shows it as it is now stored.
            bill->LoadBill(billId);
            // After a deletion elsewhere the reload finds no row, and the last bill is shown
            // instead of an empty desk.
            if (!hasRow())
                loadLast(w);
            startListRefresh(w);
        }
    } catch (const std::exception& e) {
        box(ErrorText(e));
    }
}

// ---------------------------------------------------------------- renumbering

void renumberBillCodes(Window& w)
{
    // Only the user with id 1 may renumber; for anyone else the command does nothing and says
    // nothing.
    if (DMSys->CurrentUser().UserID.trimmed() != QLatin1String("1"))
        return;
    DMSys->ShowWaitingText(QStringLiteral("正在准备重新生成收银单据号，请稍等... ..."));
    QString message;
    // The second waiting text is passed in as a callback, so RenumberBillCodes decides when it
    // replaces the first.
    const bool ok = TSaleBillCommands::RenumberBillCodes(
        message, [] { DMSys->ShowWaitingText(QStringLiteral("开始重新生成收银单据号，请稍等... ...")); });
    // The waiting text is taken down before the result is looked at, so it goes away on failure as
    // well as on success.
    DMSys->HideWaiting();
    if (!ok) {
        box(message);
        return;
    }
    // The bill shown took its new code with the renumbering; the list shows
    // the new codes too.
    if (w.BillList())
        w.BillList()->Refresh();
}

// ---------------------------------------------------------------- entries

void newEntry(Window& w)
{
    if (const QString locked = lockedText(w); !locked.isEmpty()) {
        box(locked);
        return;
    }
    // The new way of working keeps its lines in the item frame. What follows serves the classic
    // grids, one for each entry kind.
    if (w.NewMode()) {
        w.ItemFrame()->AppendEntry();
        return;
    }
    if (!hasRow() || !DM_Sale->ServiceEntries()->IsOpen())
        return;
    const int kind = w.CurrentEntryKind();
    const int row = TClassicEntries::AppendEntry(kind);
    QTableView* grid = w.EntryGrid(kind)->Grid();
    // The cursor goes to the item column of the added line, ready for the item to be entered.
    grid->setCurrentIndex(grid->model()->index(
        row, TClassicEntries::Entries(kind)->FieldIndex(TClassicEntryGrid::ItemField())));
    grid->setFocus();
}

void deleteEntry(Window& w)
{
    if (const QString locked = lockedText(w); !locked.isEmpty()) {
        box(locked);
        return;
    }
    if (w.NewMode()) {
        w.ItemFrame()->DeleteCurrentEntry();
        return;
    }
    const int kind = w.CurrentEntryKind();
    TBatchDataSet* entries = TClassicEntries::Entries(kind);
    if (!entries->IsOpen())
        return;
    // The line selected in the grid wins; the data set's current row stands in when the grid has
    // none. Below zero there is no line to delete.
    const int row = w.EntryGrid(kind)->Grid()->currentIndex().isValid()
                        ? w.EntryGrid(kind)->Grid()->currentIndex().row()
                        : entries->CurrentRow();
    if (row < 0)
        return;
    try {
        TClassicEntries::DeleteEntry(kind, row);
    } catch (const std::exception& e) {
        box(ErrorText(e));
    }
    // Runs after a failed deletion too, so the totals match whatever lines are left.
    w.Bill()->TotalsFromEntries();
}

void pickItem(Window& w)
{
    if (const QString locked = lockedText(w); !locked.isEmpty()) {
        box(locked);
        return;
    }
    if (!hasRow())
        return;
    const int kind = w.CurrentEntryKind();
    if (!w.NewMode())
        w.EntryGrid(kind)->Grid()->setFocus();
    int itemId = 0;
    const auto& select = SaleBillCommandHooks().SelectItem;
    // A missing chooser, a cancelled one and an id of zero or less all end here without a message.
    if (!select || !select(kind, itemId, &w) || itemId <= 0)
        return;
    // Tested before the two ways of working part, so the ban on sale holds for both.
    if (DM_BaseData && DM_BaseData->IsItemNotForSale(itemId)) {
        box(QStringLiteral("该项目禁止外卖."));
        return;
    }
    if (w.NewMode()) {
        w.ItemFrame()->AddItem(itemId);
        return;
    }
    TBatchDataSet* entries = TClassicEntries::Entries(kind);
    if (!entries->IsOpen())
        return;
    try {
        // The empty line a bill starts with (or one left blank) takes the
        // item; a new line is added only when there is none.
        int row = -1;
        // The loop stops at the first line without an item: with item ids 12, 0, 0 it picks row 1.
        // With 12, 15 the row stays -1 and a line is appended.
        for (int r = 0; r < entries->RowCount() && row < 0; ++r)
            if (entries->Value(r, QStringLiteral("intItemID")).toInt() <= 0)
                row = r;
        if (row < 0)
            row = TClassicEntries::AppendEntry(kind);
        // A reused line and an added one are both filled through EditCell, so they are treated
        // alike.
        TClassicEntries::EditCell(kind, row, TClassicEntryGrid::ItemField(), itemId);
    } catch (const std::exception& e) {
        box(ErrorText(e));
    }
    // Reached after an error as well, because a line may already have been appended by then.
    w.Bill()->TotalsFromEntries();
    w.EntryGrid(kind)->RefreshPickList();
}

void entryEmployees(Window& w)
{
    if (w.NewMode())
        return;
    if (const QString locked = lockedText(w); !locked.isEmpty()) {
        box(locked);
        return;
    }
    const int kind = w.CurrentEntryKind();
    TBatchDataSet* entries = TClassicEntries::Entries(kind);
    QTableView* grid = w.EntryGrid(kind)->Grid();
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : entries->CurrentRow();
    // A line without an item, whose id is below 1, takes no employees.
    if (!entries->IsOpen() || row < 0 || entries->Value(row, QStringLiteral("intItemID")).toInt() < 1)
        return;
    TSaleBillController* bill = w.Bill();
    const int state = bill->GetEditState();
    if (state == ISaleBillWindow::New || state == ISaleBillWindow::Edited) {
        // The employees are stored with the entry's id: the bill is saved
        // first and the same entry chosen again.
        const int tempRow = row;
        if (!bill->ValidateBill() || !DM_Sale->SaveBill(false))
            return;
        const int id = DM_Sale->Bill()->Value(0, TBatchDataSet::KeyField()).toInt();
        bill->LoadBill(id);
        TBatchDataSet* reloaded = TClassicEntries::Entries(kind);
        // The reloaded bill may hold fewer lines than before. With row 2 chosen and only two lines
        // back, no dialog opens.
        if (tempRow >= reloaded->RowCount())
            return;
        // The dialog is given no row, so the data set's current row must be set before it is
        // created. The reload does not keep the choice, hence the grid is set again too.
        reloaded->SetCurrentRow(tempRow);
        grid->setCurrentIndex(
            grid->model()->index(tempRow, reloaded->FieldIndex(TClassicEntryGrid::ItemField())));
    } else {
        entries->SetCurrentRow(row);
    }
    // One dialog for one line: one still open for another line closes
    // (saving its own line) before this line's opens.
    for (auto* open : w.findChildren<TfrmSaleEntryEmployee*>(QStringLiteral("SaleEntryEmployeeWindow")))
        if (open->isVisible())
            open->reject();
    // Shown without waiting for it to close, so the command returns at once and the dialog frees
    // itself when closed. Its object name is what the search above finds the next time.
    auto* dialog = new TfrmSaleEntryEmployee(&w);
    dialog->setObjectName(QStringLiteral("SaleEntryEmployeeWindow"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Kind 1 is the product kind; other kinds open the dialog without the product setting.
    dialog->SetProductKind(kind == 1);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// ---------------------------------------------------------------- others

void openWindow(int id, const QString& cardNo = QString())
{
    WindowDispatch::Open(id, cardNo);
}

void visualCard(Window& w, const std::function<bool()>& call)
{
    // A missing function and one that returns false give the same failure message, while an
    // exception is shown with its own text.
    try {
        if (!call || !call())
            box(QStringLiteral("操作失败"));
    } catch (const std::exception& e) {
        box(ErrorText(e));
    }
    (void)w;
}

void readVisualCard(Window& w)
{
    try {
        const auto& read = SaleBillCommandHooks().ReadCardNumber;
        if (!read)
            return;
        const QString number = read();
        if (auto* edit = qobject_cast<QLineEdit*>(w.Field(QStringLiteral("edtCardNo")))) {
            edit->setText(number);
            // setText clears the modified mark and does not send editingFinished. Both are
            // supplied by hand, so the number read is handled like one typed in and the field
            // left.
            edit->setModified(true);
            emit edit->editingFinished();
        }
    } catch (const std::exception& e) {
        box(ErrorText(e));
    }
}

} // namespace

TSaleBillCommandHooks& SaleBillCommandHooks()
{
    // Built on the first call and shared from then on. The reference returned lets other modules
    // replace the two functions set here or fill in the card ones, which start empty.
    static TSaleBillCommandHooks hooks = [] {
        TSaleBillCommandHooks h;
        h.AskAdminPassword = [](const QString& action, QWidget* parent) {
            // An administrator without a password proves nothing by an empty
            // entry: the cashier is told, and the operator's own right on
            // the front desk decides.
            if (DMSys->CheckUserPassword(QStringLiteral("11"), QString())) {
                // The right is looked up for the front-desk window in use, 508 in the new mode and
                // 501 otherwise. Only the write right is enough.
                const int window = DM_Sale && DM_Sale->GetNewMode() ? 508 : 501;
                if (DMSys->GetCurrentUserRight(window) != TDMSys::RightWrite) {
                    Messenger().showMessage(
                        QStringLiteral("管理员没有设置密码，当前操作员没有“%1”的权限.").arg(action));
                    return false;
                }
                Messenger().showMessage(
                    QStringLiteral("管理员没有设置密码，“%1”按当前操作员的权限进行.").arg(action));
                return true;
            }
            return TfrmInputPSW::AskPassword(
                1, 0,
                [](int id, const QString& password) {
                    return DMSys->CheckUserPassword(QString::number(id), password);
                },
                11, QStringLiteral("管理员密码"), action, parent);
        };
        h.SelectItem = [](int dataType, int& itemId, QWidget* parent) {
            return TfrmProductItemList::SelectItem(dataType, itemId, parent);
        };
        return h;
    }();
    return hooks;
}

// The item input window over the bill's entry frame, for the frame's item
// type; one opening at a time.
static void consumeItemInput(Window& w)
{
    if (!fm_ConsumeItemInput)
        return;
    // An open input window is left alone and only the message appears.
    if (fm_ConsumeItemInput->isVisible()) {
        Messenger().showMessage(QStringLiteral("请使用新方式收银."));
        return;
    }
    Tfrm_SvrItemInput* frame = w.ItemFrame();
    // Binding is done only when the frame differs from the one bound last, so opening again over
    // the same frame does not repeat it.
    if (fm_ConsumeItemInput->BoundFrame() != frame)
        fm_ConsumeItemInput->BindEntryFrame(frame);
    fm_ConsumeItemInput->ShowForItemType(frame->Model()->ItemType());
    // The focus returns to the entry frame after the input window is shown.
    frame->Grid()->setFocus();
}

const QList<QPair<QString, int>>& SaleBillWindowCommands()
{
    // Pairs a command name with the id of the window it opens. Commands that need nothing but the
    // opening are added here.
    static const QList<QPair<QString, int>> windows = {{QStringLiteral("mnuMemberCardNewClick"), 302},
                                                       {QStringLiteral("mnuMemberCardMoneyClick"), 306},
                                                       {QStringLiteral("mnuMemeberCardPSWReSetClick"), 314},
                                                       {QStringLiteral("mnuReportClick"), 507},
                                                       {QStringLiteral("mniMemberRptClick"), 312},
                                                       {QStringLiteral("mnuSaleStatusClick"), 610},
                                                       {QStringLiteral("mniPosMachineOperateClick"), 716}};
    return windows;
}

void RegisterSaleBillCommands()
{
    auto& h = TfrmSaleBill::CommandHandlers();
    // Tested once, at registration: the input window must exist by then or the command is not
    // offered.
    if (fm_ConsumeItemInput)
        h.insert(QStringLiteral("ConsumeItemInput"), consumeItemInput);
    h.insert(QStringLiteral("mnuDelClick"), deleteBill);
    h.insert(QStringLiteral("mnuBackOutClick"), backOutBill);
    h.insert(QStringLiteral("mnuGotoClick"), gotoBill);
    h.insert(QStringLiteral("mnuFindClick"), findBill);
    h.insert(QStringLiteral("btnUnionBillClick"), unionBills);
    h.insert(QStringLiteral("mnuInitAotoSaleCodeClick"), renumberBillCodes);
    h.insert(QStringLiteral("mnuNewEntryClick"), newEntry);
    h.insert(QStringLiteral("mnuDelEntryClick"), deleteEntry);
    h.insert(QStringLiteral("mnuProductClick"), pickItem);
    h.insert(QStringLiteral("mnuSaleEntryEmployeeClick"), entryEmployees);
    // The top-up command mnuMemberCardMoneyClick gets a plain handler here, which the insert after
    // the loop replaces with one that passes the card number. That insert must therefore stay
    // below.
    for (const auto& [name, id] : SaleBillWindowCommands()) {
        // Copied because C++17 does not let a lambda capture a structured binding.
        const int windowId = id;
        h.insert(name, [windowId](Window&) { openWindow(windowId); });
    }
    // 充值 tops up the card on the bill.
    h.insert(QStringLiteral("mnuMemberCardMoneyClick"), [](Window& w) {
        openWindow(306, w.Bill()->Value(QStringLiteral("vhrBuyerCardCode")).toString().trimmed());
    });
    // The bill's card and buyer; a walk-in guest's name is no customer's.
    h.insert(QStringLiteral("顾客消费历史"), [](Window& w) {
        try {
            QString name = w.Bill()->Value(QStringLiteral("vhrBuyerName")).toString();
            if (name.contains(QStringLiteral("散客")))
                name.clear();
            TfrmMemberCardSaleLog::ShowSaleLog(w.Bill()->Value(QStringLiteral("vhrBuyerCardCode")).toString(),
                                               name);
        } catch (...) {
        }
    });
    // The bill's card, read again from "会员卡号"; its id, 0 when the bill
    // has none.
    const auto billCard = [](Window& w, QString& cardNo) {
        cardNo = w.Bill()->Value(QStringLiteral("vhrBuyerCardCode")).toString().trimmed();
        // The card is read afresh only when the bill has both a card and a number, so the callers
        // work with current data.
        if (w.Buyer()->HasCard() && !cardNo.isEmpty())
            w.Buyer()->FillMemberByCardNo(cardNo, true);
        const int cardId =
            w.Buyer()->HasCard() ? w.Buyer()->Card().value(QStringLiteral("intID")).toInt() : 0;
        // The user is told here, so callers need only stop on 0.
        if (cardId <= 0 || cardNo.isEmpty()) {
            box(QStringLiteral("没有找到会员卡信息,请刷卡或输入卡号."));
            return 0;
        }
        return cardId;
    };
    h.insert(QStringLiteral("卡信息"), [billCard](Window& w) {
        QString cardNo;
        const int cardId = billCard(w, cardNo);
        if (cardId <= 0)
            return;
        const QVariantMap& card = w.Buyer()->Card();
        // A positive result means that the card is read once more, so the member display shows
        // what was edited.
        if (TfrmMemberCardInfo::EditCard(cardId, card.value(QStringLiteral("intMemberID")).toInt(),
                                         w.Buyer()->CardSaleType()) > 0)
            w.Buyer()->FillMemberByCardNo(cardNo, true);
    });
    h.insert(QStringLiteral("卡账户明细"), [billCard](Window& w) {
        QString cardNo;
        const int cardId = billCard(w, cardNo);
        if (cardId > 0)
            TfrmCardAccountHistoryDetails::ShowCardAccounts(cardId, cardNo);
    });
    h.insert(QStringLiteral("会员附属记录"), [](Window& w) {
        // A bill without a member is answered with a message, before the controller is needed.
        const int memberId = w.Bill()->MemberId();
        if (memberId <= 0)
            box(QStringLiteral("当前账单没有绑定会员"));
        else if (MemberController)
            MemberController->ShowMemberExtraRecords(memberId);
    });
    h.insert(QStringLiteral("rbtnOpenCashdrawerClick"), [](Window&) {
        if (DMBillPrint)
            DMBillPrint->OpenCashDrawer();
    });
    h.insert(QStringLiteral("MenuItem1Click"), readVisualCard);
    // The function is fetched when the command runs, not at registration, so a module may install
    // it later. The other device commands below work the same way.
    h.insert(QStringLiteral("mnuVisualCardInputClick"),
             [](Window& w) { visualCard(w, SaleBillCommandHooks().CardIn); });
    h.insert(QStringLiteral("mnuVisualCardOutClick"),
             [](Window& w) { visualCard(w, SaleBillCommandHooks().CardOut); });
    h.insert(QStringLiteral("mnuVisualCardEraseClick"),
             [](Window& w) { visualCard(w, SaleBillCommandHooks().EraseCard); });
    h.insert(QStringLiteral("mnuVisualCardCleanClick"),
             [](Window& w) { visualCard(w, SaleBillCommandHooks().CleanDevice); });
    // The shown bill's print format lines on the card in the printer; a bill
    // not yet saved has nothing stored to print.
    h.insert(QStringLiteral("mnuPrintVisualCardClick"), [](Window& w) {
        const int billId = w.Bill()->BillId();
        if (billId <= 0 || w.Bill()->GetEditState() == ISaleBillWindow::New)
            return;
        // A missing print function yields false, which visualCard reports as a failed operation.
        // The bill id is captured by value.
        visualCard(w, [billId] {
            const auto& print = SaleBillCommandHooks().PrintVisualCard;
            return print && print(billId);
        });
    });
}
