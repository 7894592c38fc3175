// The rules of the front-desk sale bill window.
#include "sales/SaleBillController.h"

#include "cards/dm_AccountMgr.h"
#include "core/BatchDataSet.h"
#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Log.h"
#include "core/Messenger.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "sales/BillLines.h"
#include "sales/BillMultiPay.h"
#include "sales/DM_Sale.h"
#include "sales/SaleBillBuyer.h"
#include "sales/SaleBillCommands.h"
#include "sales/SaleBillSettle.h"
#include "sales/SvrItemEntryModel.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Passed as the first argument of HasEnoughStock by checkProductStock. The item model's stock
// callback in SetItemModel passes the same 2 as a literal, so both desk modes ask the same
// question only while the two agree.
constexpr int kSaleOutBill = 2;

TBatchDataSet* bill()
{
    // Null when the data module does not exist; hasRow and DeleteBill test for that before they
    // use the dataset.
    return DM_Sale ? DM_Sale->Bill() : nullptr;
}

bool hasRow()
{
    // The condition for reading or writing any bill field here: the dataset is open and holds
    // exactly one row. A closed dataset, no row or several rows all count as "no bill".
    TBatchDataSet* b = bill();
    return b && b->IsOpen() && b->RowCount() == 1;
}

// Hides the waiting window on every way out.
struct TWaitingScope
{
    explicit TWaitingScope(const QString& text)
    {
        if (DMSys)
            DMSys->ShowWaitingText(text);
    }
    ~TWaitingScope() { hide(); }
    void hide()
    {
        // The flag makes hide() harmless when called twice. NewBill hides early, before it opens
        // the item input or shows an error, and the destructor then calls hide() again on the way
        // out.
        if (DMSys && !m_hidden)
            DMSys->HideWaiting();
        m_hidden = true;
    }
    bool m_hidden = false;
};

// The classic desk's lines a time item of the bill's package card may pay:
// the stored ones (a line typed since is paid in money until it is saved)
// and those of the bills merged into the bill.
std::optional<QStringList> classicPayLines()
{
    QStringList lines;
    // Without the data module the list is empty, not nullopt, so the payment model is told that
    // there are no lines.
    if (!DM_Sale)
        return lines;
    for (const TSaleEntry& e : DM_Sale->ClassicLines())
        if (e.intID > 0 && e.intItemID > 0)
            lines << TEntryPayLine::FromEntry(e).Text();
    return lines;
}

// Whether a time item of the bill's card pays the item (as the new desk's
// item frame asks it).
bool isTimeCardItem(int itemId, double)
{
    // The unnamed double in the signature is not used. It is there so that this one function fits
    // both the item model's OnIsTimeCardItem and the predicate of BillLines::Sum.
    return dm_AccountMgr && dm_AccountMgr->IsTimeCardPayItem(itemId);
}

} // namespace

// Builds the payment and buyer parts first, then the settling part, which takes a reference to the
// payment and so has to come after it. The classic desk's payment hooks are set here because it
// has no item model; the new desk gets its hooks later through SetItemModel. At the end the
// controller registers itself as the data module's bill window, which the destructor undoes.
TSaleBillController::TSaleBillController(bool newMode, QObject* parent)
    : QObject(parent), m_newMode(newMode), m_pay(std::make_unique<TBillMultiPay>()),
      m_buyer(std::make_unique<TSaleBillBuyer>(this))
{
    if (DMSys)
        m_pay->SetConnection(DMSys->Connection());
    m_settle = std::make_unique<TSaleBillSettle>(*this, *m_pay);
    if (!newMode) {
        // The classic desk offers stored lines only: their keys are their ids.
        m_pay->Model().OnGetTimeCardPayItems = [] { return classicPayLines(); };
        m_pay->Model().OnGetSaleEntryID = [](int entryKey) { return entryKey; };
    }
    if (DM_Sale)
        DM_Sale->SetSaleBillWindow(this);
}

TSaleBillController::~TSaleBillController()
{
    // The window is going: closing the datasets tells it nothing more.
    blockSignals(true);
    // From here ResetPayment and ShowStoredBill return at once, so whatever the closing datasets
    // call back cannot feed the payment or load a bill into an object that is going away.
    m_closing = true;
    // When another controller has registered itself meanwhile, the shared datasets are in its use.
    // They are then left open and its registration stays.
    if (!DM_Sale || DM_Sale->GetSaleBillWindow() != this)
        return;
    if (dm_AccountMgr)
        dm_AccountMgr->ClearCardCache();
    DM_Sale->Bill()->Close();
    DM_Sale->ServiceEntries()->Close();
    DM_Sale->ProductEntries()->Close();
    DM_Sale->SetSaleBillWindow(nullptr);
}

// Wires the item model, the payment model and this controller together through callbacks. The
// payment hooks capture the raw model pointer, so this must be called with null before the model
// is destroyed: that call replaces them with an empty list and unset functions. The operations
// object is optional and is given the commission and turnover look-ups only when it is there.
void TSaleBillController::SetItemModel(TSvrItemEntryModel* model, TEntryOperations* operations)
{
    m_itemModel = model;
    TBillMultiPayModel& pay = m_pay->Model();
    if (!model) {
        pay.OnGetTimeCardPayItems = [] { return std::optional<QStringList>(QStringList()); };
        pay.OnTimeItemPaymentsChanged = nullptr;
        pay.OnGetSaleEntryID = nullptr;
        return;
    }
    model->OnTotalsChanged = [this] { TotalsFromItemFrame(); };
    model->OnGetItemPrice = [this](int itemId, bool& discountable) {
        return ItemPrice(itemId, discountable);
    };
    model->OnGetItemDiscount = [this](int itemId) { return ItemDefaultDiscount(itemId); };
    model->OnCheckItemStock = [](int itemId, double amount) {
        // With no HasEnoughStock installed the check passes. A shortage is raised as an exception,
        // not returned, so the caller of this callback has to expect one.
        if (DM_Sale->HasEnoughStock && !DM_Sale->HasEnoughStock(2, itemId, amount))
            RaiseError(QStringLiteral("%1%2 库存量不足").arg(QString(), QString()));
    };
    model->OnIsEntryPaid = [this](int entryKey) {
        // An entry counts as paid when the payment model lists its key among the paid entries. The
        // keys compared are the item model's entry keys, which need not be database ids;
        // ResolveEntryId turns one into the other.
        for (const TPaidEntry& paid : m_pay->Model().PaidEntries())
            if (paid.intItemDetailID == entryKey)
                return true;
        return false;
    };
    model->OnIsTimeCardItem = isTimeCardItem;
    model->OnCalcEntryCommission = [](TEntryCommissionCall& call) {
        DM_Sale->CalcEntryCommissionCallback(call);
    };
    if (operations) {
        operations->OnGetItemGain = [this](int itemId, int step, int employeeId, bool designated, int step2) {
            // The callback gives employeeId before designated while ItemGain takes designated
            // first. Both orders compile, because int and bool convert into each other silently,
            // so keep the swap here and in the turnover callback below.
            return ItemGain(itemId, step, designated, employeeId, step2);
        };
        operations->OnGetItemTurnover = [this](int itemId, int step, int employeeId, bool designated,
                                               int step2) {
            return ItemTurnover(itemId, step, designated, employeeId, step2);
        };
    }
    // The way back from the payment to the entries: the payment asks the model which lines a time
    // item may pay, tells it to renew its marks when those payments change, and has entry keys
    // turned into stored ids.
    pay.OnGetTimeCardPayItems = [model] { return model->GetEntryPayLines(); };
    pay.OnTimeItemPaymentsChanged = [model] { model->RefreshEntryMarks(); };
    pay.OnGetSaleEntryID = [model](int entryKey) { return model->ResolveEntryId(entryKey); };
}

// Looks up an employee's cost and commission for one step of an item. Buyer type 3 is passed as
// kind 2 and everyone else as kind 1; whether that kind counts for commission or cost is left to
// the two option flags. The card type is passed only when GetDistCardType is on, otherwise as 0. A
// negative step is raised to 0 while step2 goes through unchanged. Without dm_DAO the result keeps
// its defaults.
TEntryOperations::TGainLookup TSaleBillController::ItemGain(int itemId, int step, bool designated,
                                                            int employeeId, int step2) const
{
    TEntryOperations::TGainLookup out;
    if (!dm_DAO)
        return out;
    const bool member = GetBuyerTypeKey() == QLatin1String("3");
    const int cardType = DMSys && DMSys->GetDistCardType() ? GetCardTypeID() : 0;
    Tdm_DAO::TItemGainOptions options;
    options.useAllJobsRow = DMSys && DMSys->GetHasDefaultSetting();
    options.commissionByBillKind = DMSys && DMSys->GetDistMember();
    options.costByBillKind = DMSys && DMSys->GetDistCostMember();
    const Tdm_DAO::TItemGain gain = dm_DAO->GetEmployeeItemGain(
        employeeId, itemId, std::max(0, step), step2, member ? 2 : 1, cardType, Money::fromInt(-1), options);
    // The cost is the same for both kinds of service; only the commission depends on whether the
    // customer asked for this employee.
    const Tdm_DAO::TGainValue& commission = designated ? gain.designated : gain.undesignated;
    out.fixedCost = gain.cost.amount;
    out.costRate = gain.cost.rate;
    out.fixedGain = commission.amount;
    out.gainRate = commission.rate;
    return out;
}

TEntryOperations::TTurnoverLookup TSaleBillController::ItemTurnover(int itemId, int step, bool designated,
                                                                    int employeeId, int step2) const
{
    TEntryOperations::TTurnoverLookup out;
    if (!dm_DAO)
        return out;
    const bool member = GetBuyerTypeKey() == QLatin1String("3");
    const int cardType = DMSys && DMSys->GetDistCardType() ? GetCardTypeID() : 0;
    // Unlike ItemGain, which passes the kind and a separate flag, the flag is applied here: a
    // member's bill is kind 2 only while GetDistMember is on. With it off, a member's bill is
    // looked up as kind 1.
    const int billKind = member && DMSys && DMSys->GetDistMember() ? 2 : 1;
    const Tdm_DAO::TGainValue t = dm_DAO->GetEmployeeItemTurnoverRate(
        employeeId, itemId, std::max(0, step), step2, billKind, cardType, designated,
        DM_Sale->GetCopyItemOptRateToPersTurnoverRate(), DMSys && DMSys->GetHasDefaultSetting());
    // A value that is not set is none (negative).
    if (t.amount > Money())
        out.perUnit = t.amount;
    // Zero is treated like a negative value here and for the amount above, so out keeps its
    // default unless the table gives a positive figure.
    if (t.rate > 0)
        out.rate = t.rate;
    return out;
}

// Hands the payment the current line sums. The new desk takes them from the item model, the
// classic desk from the data module's lines; with neither at hand the sums stay at their defaults.
// Called after the buyer type or the receivable changes and when an open bill is shown.
void TSaleBillController::ResetPayment()
{
    if (m_closing)
        return;
    // The lines of the bills merged into it are paid with it, in times as
    // in money.
    TBillLineSums lines;
    if (m_newMode && m_itemModel)
        lines = m_itemModel->Sums();
    else if (!m_newMode && DM_Sale)
        lines = BillLines::Sum(DM_Sale->ClassicLines(), isTimeCardItem);
    m_settle->FeedPayment(lines.timeItemOnly, lines.Amount());
}

// Leaving the busy state shows a bill that ShowStoredBill put aside meanwhile. Save sets the flag
// directly and not through here, so it has to call showWaitingStoredBill itself.
void TSaleBillController::SetBusy(bool busy)
{
    m_busy = busy;
    if (!busy)
        showWaitingStoredBill();
}

// Notes which stored bill the desk has to show again and shows it at once or, while busy, as soon
// as the work ends. A later call replaces one still waiting. True means that the message will be
// shown with the bill; on false the caller has to show it, as ValidateBill does.
bool TSaleBillController::ShowStoredBill(int billId, const QString& message)
{
    if (m_closing || billId <= 0)
        return false;
    m_storedToShow = billId;
    m_storedMessage = message;
    if (!m_busy)
        showWaitingStoredBill();
    return true;
}

void TSaleBillController::StoredBillFollowed()
{
    notifyValues();
    emit StartListRefresh();
}

void TSaleBillController::showWaitingStoredBill()
{
    // The waiting id and message are taken out before anything is loaded, so a nested call caused
    // by the loading finds 0 and returns instead of showing the same bill again.
    const int billId = std::exchange(m_storedToShow, 0);
    const QString message = std::exchange(m_storedMessage, QString());
    if (billId <= 0)
        return;
    if (DM_Sale->IsBillStored(billId)) {
        LoadBill(billId);
        emit StartListRefresh();
    } else {
        // Gone: the desk lets go of it as after a delete.
        DM_Sale->DropGoneBill();
        m_editState = Browse;
        ShowLoadedBill();
        clearMember();
        emit BillDeleted(billId);
    }
    // Shown last, so that the desk already has the stored state on screen when the message is
    // read.
    if (!message.isEmpty())
        Messenger().showMessage(message);
}

// The save used on the way to settling: it neither runs ValidateBill nor shows a message, and
// exceptions pass through to the caller. The id is read back because a new bill gets it only by
// being saved.
bool TSaleBillController::SaveForSettle()
{
    if (!DM_Sale->SaveBill(true, TransactionGuard::SyncLater))
        return false;
    m_billId = Value(QStringLiteral("intID")).toInt();
    m_editState = ISaleBillWindow::Saved;
    return true;
}

// With reload the bill is read again from the database. Without it the settlement fields are
// written into the open row and only the payment is loaded, which spares reopening the bill and
// its entries.
void TSaleBillController::ShowSettled(int billId, bool reload)
{
    if (reload) {
        LoadBill(billId);
    } else {
        const TCurrentUser& user = DMSys->CurrentUser();
        setBillValue(QStringLiteral("intIsAccount"), 1);
        setBillValue(QStringLiteral("dtmAccountTime"),
                     DMSys->GetNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        setBillValue(QStringLiteral("intAccountManID"), user.UserID.toInt());
        setBillValue(QStringLiteral("vhrAccountMan"), user.UserName);
        m_pay->LoadBill(billId);
    }
    // Set after the field writes above, so that a bill just settled does not count as unsaved work
    // in HasUnsavedWork.
    m_editState = ISaleBillWindow::Browse;
    SetEditable(false);
    emit BillShown();
}

// ---------------------------------------------------------------- interface of the data module

QString TSaleBillController::GetBuyerTypeKey() const
{
    // A null type gives an empty key, not "0", so a bill without a buyer type can be told from one
    // whose type is 0.
    const QVariant type = Value(QStringLiteral("intBuyerType"));
    return type.isNull() ? QString() : QString::number(type.toInt());
}

Money TSaleBillController::GetItemSaleTotal() const
{
    return m_itemModel ? m_itemModel->GetSaleTotal() : Money();
}

Money TSaleBillController::GetItemDiscountTotal() const
{
    return m_itemModel ? m_itemModel->GetAfterDiscountTotal() : Money();
}

void TSaleBillController::SaveItemEntries(int billId)
{
    // On the classic desk this does nothing, since its entries lie in the data module's own
    // datasets and not in an item model.
    if (m_newMode && m_itemModel)
        m_itemModel->SaveEntries(billId);
}

void TSaleBillController::SetEditState(int state)
{
    m_editState = state;
}

// The flag is set before the model and the signal are told, so that whoever reacts finds the new
// state. It also gates SetValue, both Totals methods and the setters: on a read-only bill they
// return without writing.
void TSaleBillController::SetEditable(bool editable)
{
    m_editable = editable;
    if (m_newMode && m_itemModel) {
        m_itemModel->SetEntriesReadOnly(!editable);
        m_itemModel->SetOperationsReadOnly(!editable);
    }
    emit EditableChanged(editable);
}

// ---------------------------------------------------------------- state and fields

bool TSaleBillController::HasBill() const
{
    return hasRow();
}

bool TSaleBillController::IsSettled() const
{
    return Value(QStringLiteral("intIsAccount")).toInt() != 0;
}

bool TSaleBillController::IsBackedOut() const
{
    return Value(QStringLiteral("intBackOut")).toInt() != 0;
}

// Only the three ids used for price and discount look-ups are stored. The bill's row is not
// written and no signal is sent; both are left to the caller.
void TSaleBillController::SetCard(int cardId, int cardTypeId, int memberId)
{
    m_cardId = cardId;
    m_cardTypeId = cardTypeId;
    m_memberId = memberId;
}

QVariant TSaleBillController::Value(const QString& field) const
{
    // Without a bill the result is an invalid QVariant, which reads as null and as 0. IsSettled
    // and IsBackedOut are therefore false when there is no bill, and callers that need one ask
    // HasBill as well.
    return hasRow() ? bill()->Value(0, field) : QVariant();
}

Money TSaleBillController::MoneyValue(const QString& field) const
{
    return Money::fromVariant(Value(field));
}

// The plain write: it asks only for a row, not for m_editable, and neither recalculates nor
// notifies. That lets ShowSettled write to a bill closed for editing. Input from the window goes
// through SetValue instead.
void TSaleBillController::setBillValue(const QString& field, const QVariant& value)
{
    if (hasRow())
        bill()->SetValue(0, field, value);
}

void TSaleBillController::setBillValue(const QString& field, Money value)
{
    if (hasRow())
        bill()->SetValue(0, field, value);
}

void TSaleBillController::notifyValues()
{
    emit ValuesChanged();
}

void TSaleBillController::SetValue(const QString& field, const QVariant& value)
{
    if (!m_editable || !hasRow())
        return;
    // These three fields have consequences elsewhere on the bill: the preferential money changes
    // the receivable, the gain factor is mirrored in the item model, and the buyer type rewrites
    // the buyer fields. Writing them like any other field would leave those parts stale.
    if (field == QLatin1String("decPreferentialMoney")) {
        SetPreferentialMoney(Money::fromVariant(value));
        return;
    }
    if (field == QLatin1String("decGainMoneyRote")) {
        SetGainFactor(value);
        return;
    }
    if (field == QLatin1String("intBuyerType")) {
        SetBuyerType(value.toInt());
        return;
    }
    setBillValue(field, value);
    notifyValues();
}

// Switches the kind of buyer and resets what depended on the old one: card, ids, code, name,
// payment type and, on the new desk, the bill discount. It needs more than an editable bill: in
// the Browse or Saved state, or during a save, the call is ignored.
void TSaleBillController::SetBuyerType(int type)
{
    if (!m_editable || m_busy || !hasRow() || (m_editState != New && m_editState != Edited))
        return;
    clearMember();
    m_cardId = m_cardTypeId = m_memberId = 0;
    setBillValue(QStringLiteral("intBuyerType"), type);
    if (type == 3) {
        // Code and name stay empty until a card fills them. ValidateBill refuses a bill without a
        // buyer name, so a member bill cannot be saved before that.
        setBillValue(QStringLiteral("vhrBuyerCode"), QString());
        setBillValue(QStringLiteral("vhrBuyerName"), QString());
        setBillValue(QStringLiteral("intAccountType"), 2);
    } else {
        setBillValue(QStringLiteral("intBuyerID"), 0);
        // Types 1 and 2 are walk-in customers, and the type doubles as sex and code: type 1 writes
        // intBuyerSex 1, code "1" and the name 散客女. Other types get an empty code and name to be
        // filled in later.
        if (type == 1 || type == 2) {
            setBillValue(QStringLiteral("intBuyerSex"), type);
            setBillValue(QStringLiteral("vhrBuyerCode"), QString::number(type));
            setBillValue(QStringLiteral("vhrBuyerName"),
                         type == 1 ? QStringLiteral("散客女") : QStringLiteral("散客男"));
        } else {
            setBillValue(QStringLiteral("vhrBuyerCode"), QString());
            setBillValue(QStringLiteral("vhrBuyerName"), QString());
        }
        setBillValue(QStringLiteral("intAccountType"), 1);
    }
    // Only the walk-in types carry a discount for the whole bill. For the others the item model is
    // not touched here, and on the classic desk no line is changed.
    if (m_newMode && m_itemModel && DM_Sale && (type == 1 || type == 2))
        m_itemModel->SetBillDiscount(type == 1 ? DM_Sale->GetWomanDiscount() : DM_Sale->GetManDiscount());
    ResetPayment();
    notifyValues();
}

// ---------------------------------------------------------------- showing

void TSaleBillController::LogStep(const QString& marker)
{
    if (!DMSys)
        return;
    const QString file = TDMSys::GetLogFileName();
    if (!file.isEmpty())
        TLog::AppendStep(file, DMSys->GetNow(), marker);
}

bool TSaleBillController::CanStartBill() const
{
    // The classic desk can start a bill under any setting; the new desk only when calcItemGainType
    // is "0" or "1", so an empty setting refuses too. NewBill does not ask this itself, so the
    // caller must.
    return !m_newMode || calcItemGainType == QLatin1String("0") || calcItemGainType == QLatin1String("1");
}

// Starts a bill: settles what happens to the current one, opens an empty row, then fills date,
// factor, code, buyer and totals in that order. A new bill already on the desk is kept and
// reported as success. False comes either silently, when the user cancels or the data module opens
// no bill, or after a message when a step raised.
bool TSaleBillController::NewBill()
{
    TWaitingScope waiting(QStringLiteral("正在开单,请稍候..."));
    LogStep(QStringLiteral("开单=1"));
    m_editable = true;
    fingerprintIdentified = false;
    if (m_editState == New)
        return true;
    try {
        if (!AskSaveCurrent() || !DM_Sale->NewBill())
            return false;
        if (dm_AccountMgr)
            dm_AccountMgr->ClearCardCache();
        if (m_newMode && m_itemModel)
            m_itemModel->LoadBill(0);
        m_billId = 0;
        LogStep(QStringLiteral("开单=2"));
        // Has to come before AssignNewBillCode and SetBuyerType below: the first returns at once
        // in any state but New, the second in any but New or Edited, so the bill would stay
        // without code and buyer.
        m_editState = New;
        SetEditable(true);
        m_cardId = m_cardTypeId = m_memberId = 0;
        clearMember();
        emit ClearCustomerDisplay();

        const QDate date = DMSys->GetBusinessDate();
        QString message;
        if (!DM_Sale->CheckBillDate(message, QDateTime(date, QTime(0, 0))))
            RaiseError(message);
        setBillValue(QStringLiteral("dtmFillDate"), QDateTime(date, QTime(0, 0)));
        LogStep(QStringLiteral("开单=3"));

        // The factor is held twice, in the row and in the item model, and both start at 1 so that
        // they agree until SetGainFactor changes them together.
        setBillValue(QStringLiteral("decGainMoneyRote"), 1);
        if (m_itemModel)
            m_itemModel->gainFactor = 1;
        AssignNewBillCode();
        LogStep(QStringLiteral("开单=4"));

        setBillValue(QStringLiteral("bitIsAssigner"), 0);
        SetBuyerType(1);
        QString addCode;
        // The additional code is taken for the clock's date, while dtmFillDate above holds the
        // business date. The two need not be the same day.
        DM_Sale->GetNextAddCode(addCode, DMSys->GetNow().date());
        setBillValue(QStringLiteral("vhrAddCode"), addCode);
        if (m_newMode)
            TotalsFromItemFrame();
        else
            TotalsFromEntries();
        emit BillShown();
        emit SetFirstFocus();
        // The snapshot IsUntouchedNewBill compares with. It must be taken after all defaults are
        // written: a default set later would look like the user's input and bring up the save
        // question on an empty bill.
        m_startedFields = billFields();
        if (m_newMode && DM_Sale->GetAutoShowConsumeItemInput()) {
            // The waiting window is taken away before the item input is opened, since the scope
            // would otherwise keep it up until the input returns.
            waiting.hide();
            ConsumeItemInput();
        }
        LogStep(QStringLiteral("开单=5"));
        return true;
    } catch (const std::exception& e) {
        waiting.hide();
        Messenger().showMessage(ErrorText(e));
        return false;
    }
}

void TSaleBillController::LoadBill(int billId)
{
    m_billId = billId;
    m_editState = Browse;
    DM_Sale->OpenBill(billId);
    // Set a second time because the data module can change the state through SetEditState while it
    // opens the bill.
    m_editState = Browse;
    ShowLoadedBill();
}

void TSaleBillController::ShowMergeStored(int billId)
{
    // The links and the totals they change were stored in one unit: the
    // bill is shown as it is stored now.
    LoadBill(billId);
}

// Gives the code of the bill this one was merged into, or an empty text when there is no bill, it
// is not stored yet or it was not merged.
QString TSaleBillController::MergedIntoCode() const
{
    QString parentCode;
    if (!hasRow() || m_billId <= 0 || DM_Sale->GetParentBill(m_billId, parentCode) <= 0)
        return QString();
    return parentCode;
}

// Brings the desk in line with whatever row the data module now holds, including none. The entries
// are loaded while the bill is not editable, then editability follows from the stored state, and
// only after that are totals and payment worked out, since the Totals methods write nothing on a
// read-only bill.
void TSaleBillController::ShowLoadedBill()
{
    // Loading the entries recalculates nothing on the bill.
    m_editable = false;
    if (hasRow()) {
        m_billId = Value(QStringLiteral("intID")).toInt();
        if (m_newMode && m_itemModel) {
            m_itemModel->LoadBill(m_billId);
            // A null or zero factor becomes 1 in the model while the stored value stays as it is:
            // null reads as 0.0 and gives 1, a stored 1.5 stays 1.5.
            const double rote = Value(QStringLiteral("decGainMoneyRote")).toDouble();
            m_itemModel->gainFactor = rote > 0 ? rote : 1;
        }
        m_cardId = Value(QStringLiteral("intCardID")).toInt();
        m_cardTypeId = Value(QStringLiteral("intCardTypeID")).toInt();
        m_memberId = Value(QStringLiteral("intBuyerID")).toInt();
    } else {
        m_billId = 0;
        m_cardId = m_cardTypeId = m_memberId = 0;
        if (m_newMode && m_itemModel)
            m_itemModel->LoadBill(0);
    }
    const bool editable = hasRow() && !IsSettled() && !IsBackedOut();
    SetEditable(editable);
    // The classic lines must be open before showLinesTotals and ResetPayment, which both sum them.
    // The new desk's entries were loaded into the item model above.
    if (!m_newMode)
        DM_Sale->OpenBillEntries(m_billId);
    // An open bill gets its payment prepared from its lines; a settled or voided one shows the
    // payment that was stored, with no recalculation.
    if (editable) {
        showLinesTotals();
        ResetPayment();
    } else
        m_pay->LoadBill(m_billId);
    m_buyer->ShowLoadedBillCard();
    emit BillShown();
}

void TSaleBillController::showLinesTotals()
{
    // A bill open for payment shows the totals of the lines it shows (its
    // own and its merged bills'), whatever an older program stored: they
    // are taken (and the bill is edited) only where they differ.
    const TBillLineSums lines = m_newMode ? (m_itemModel ? m_itemModel->Sums() : TBillLineSums())
                                          : BillLines::Sum(DM_Sale->ClassicLines());
    // Works out, without writing anything, the figures to be held against the stored ones. When
    // all three agree the method returns and merely looking at a bill leaves it unedited.
    const TBillFigures figures =
        TBillFigures::Of(lines, MoneyValue(QStringLiteral("decPreferentialMoney")), DM_Sale->RoundOff());
    if (MoneyValue(QStringLiteral("decSaleTotal")) == figures.saleTotal &&
        MoneyValue(QStringLiteral("decDiscountTotal")) == figures.discountTotal &&
        MoneyValue(QStringLiteral("decAccountReceivable")) == figures.receivable)
        return;
    if (m_newMode)
        TotalsFromItemFrame();
    else
        TotalsFromEntries();
}

// Removes the bill on the desk. One not yet saved is only closed, with nothing to delete in the
// database; a stored one goes through TSaleBillCommands, which checks and deletes in one
// transaction. False with an empty message means there was no bill to delete.
bool TSaleBillController::DeleteBill(QString& message)
{
    message.clear();
    TBatchDataSet* b = bill();
    if (!b || !b->IsOpen())
        return false;
    int deleted = 0;
    if (m_editState == New) {
        b->Close();
    } else {
        if (!hasRow())
            return false;
        // Read before the delete, because the row may be gone afterwards while the id is still
        // needed for the checks and for BillDeleted.
        deleted = Value(QStringLiteral("intID")).toInt();
        bool changedElsewhere = false;
        if (!TSaleBillCommands::DeleteBill(deleted, message, &changedElsewhere)) {
            // Deleted on another workstation already: the desk lets go of
            // it too. Changed there: the desk shows it as it is now.
            if (deleted > 0 && !DM_Sale->IsBillStored(deleted)) {
                message = WriteCheck::DeletedText(QStringLiteral("单据"));
                // No text is passed along here: the reason goes back to the caller in message and
                // would otherwise be shown twice.
                ShowStoredBill(deleted, QString());
            } else if (changedElsewhere) {
                ShowStoredBill(deleted, QString());
            }
            return false;
        }
    }
    m_editState = Browse;
    ShowLoadedBill();
    clearMember();
    // A bill that was never stored leaves deleted at 0 and is not announced, as no list can hold
    // it.
    if (deleted > 0)
        emit BillDeleted(deleted);
    return true;
}

// ---------------------------------------------------------------- bill code

QString TSaleBillController::NextBillCode() const
{
    return DM_Sale->NewBillCode();
}

void TSaleBillController::AssignNewBillCode()
{
    // Stored bills keep their code, so calling this again on every validation is harmless; for a
    // new bill it renews a code that was taken while the bill was being typed.
    if (m_editState != New)
        return;
    // The code shown on a new bill is the next free one now. Another program
    // may take it before this bill is saved: the save checks it again inside
    // its writer unit, where no other program can write, and takes the next
    // free code then. Here a taken code is followed while the numbering moves
    // on; a numbering that gives a taken code again is at fault, unless the
    // bill that took it was deleted meanwhile (the code is free again).
    QString code = NextBillCode();
    // Example: 000007 is used and the numbering now gives 000008, which is free, so the loop ends
    // with 000008. After 20 steps the last code is written without another test, which leaves the
    // decision to the check made on saving.
    for (int tries = 0; tries < 20 && DM_Sale->IsBillCodeUsed(code); ++tries) {
        const QString next = NextBillCode();
        if (next == code && DM_Sale->IsBillCodeUsed(code))
            RaiseError(QStringLiteral("单据号错误"));
        code = next;
    }
    setBillValue(QStringLiteral("vhrBillCode"), code);
}

// ---------------------------------------------------------------- totals

void TSaleBillController::TotalsFromItemFrame()
{
    if (!m_newMode || !m_itemModel || !hasRow() || !m_editable)
        return;
    const Money sale = m_itemModel->GetSaleTotal();
    // The separate null test gets a total of 0 written over an empty field, where comparing the
    // amounts alone could find no difference. The same pair of tests is used for the other total
    // fields below.
    if (MoneyValue(QStringLiteral("decSaleTotal")) != sale || Value(QStringLiteral("decSaleTotal")).isNull())
        setBillValue(QStringLiteral("decSaleTotal"), sale);
    SetDiscountTotal(m_itemModel->GetAfterDiscountTotal());
}

void TSaleBillController::TotalsFromEntries()
{
    if (m_newMode || !hasRow() || !m_editable)
        return;
    // The lines of the bills merged into it (at the other desk mode) are
    // settled with it: its totals count them as stored, as that desk does.
    const TBillLineSums lines = BillLines::Sum(DM_Sale->ClassicLines());
    if (MoneyValue(QStringLiteral("decSaleTotal")) != lines.saleTotal ||
        Value(QStringLiteral("decSaleTotal")).isNull())
        setBillValue(QStringLiteral("decSaleTotal"), lines.saleTotal);
    SetDiscountTotal(lines.discountTotal);
}

// The common end of both Totals methods: discount total, then round-off, then receivable. The
// order matters, because ApplyRoundOff derives the preferential money from the new total and
// CalcReceivable reads both. The last two run even if the total stayed the same.
void TSaleBillController::SetDiscountTotal(Money total)
{
    if (!hasRow())
        return;
    const bool changed = MoneyValue(QStringLiteral("decDiscountTotal")) != total ||
                         Value(QStringLiteral("decDiscountTotal")).isNull();
    if (changed)
        setBillValue(QStringLiteral("decDiscountTotal"), total);
    ApplyRoundOff();
    CalcReceivable();
}

void TSaleBillController::ApplyRoundOff()
{
    const TBillRoundOff roundOff = DM_Sale->RoundOff();
    // A threshold of 0 switches the round-off off, and the preferential money stays as typed.
    // SetPreferentialMoney does not come through here, so a typed amount is not rounded at that
    // moment.
    if (roundOff.threshold == 0 || !hasRow())
        return;
    const Money dropped =
        TBillFigures::Preferential(MoneyValue(QStringLiteral("decDiscountTotal")),
                                   MoneyValue(QStringLiteral("decPreferentialMoney")), roundOff);
    if (MoneyValue(QStringLiteral("decPreferentialMoney")) != dropped ||
        Value(QStringLiteral("decPreferentialMoney")).isNull())
        setBillValue(QStringLiteral("decPreferentialMoney"), dropped);
}

void TSaleBillController::CalcReceivable()
{
    if (!hasRow())
        return;
    const Money receivable = TBillFigures::Receivable(MoneyValue(QStringLiteral("decDiscountTotal")),
                                                      MoneyValue(QStringLiteral("decPreferentialMoney")));
    const bool changed = MoneyValue(QStringLiteral("decAccountReceivable")) != receivable ||
                         Value(QStringLiteral("decAccountReceivable")).isNull();
    if (changed)
        setBillValue(QStringLiteral("decAccountReceivable"), receivable);
    // The hidden change of the single payment follows the receivable.
    const QVariant received = Value(QStringLiteral("decReceiveMoney"));
    if (!received.isNull()) {
        // Example: 100 received against a receivable of 98 gives a change of 2, and it is worked
        // out anew whenever the receivable is. For payment type 4 the received figure is carried
        // over whole, without subtracting. When nothing was received, decGiveMoney is left as it
        // is.
        const Money give = Value(QStringLiteral("intAccountType")).toInt() == 4
                               ? Money::fromDouble(received.toDouble()) // times left for a time card
                               : Money::fromVariant(received) - receivable;
        setBillValue(QStringLiteral("decGiveMoney"), give);
    }
    // The payment is fed again only for a different receivable, so a recalculation with the same
    // result keeps what the cashier has entered. While busy it is left alone too, since validation
    // during a save recalculates the totals.
    if (changed && !m_busy && m_editable)
        ResetPayment();
    notifyValues();
}

void TSaleBillController::SetPreferentialMoney(Money money)
{
    if (!m_editable || !hasRow())
        return;
    // No limit is applied while typing; ValidateBill compares the amount with the discount total
    // when the bill is saved.
    setBillValue(QStringLiteral("decPreferentialMoney"), money);
    CalcReceivable();
}

void TSaleBillController::SetGainFactor(const QVariant& value)
{
    if (!m_editable || !hasRow())
        return;
    // A blank entry is stored as null, yet the item model counts with 1. The row thus remembers
    // that nothing was given while the commission is figured as usual.
    const bool blank = value.isNull() || value.toString().trimmed().isEmpty();
    setBillValue(QStringLiteral("decGainMoneyRote"), blank ? QVariant() : QVariant(value.toDouble()));
    if (m_newMode && m_itemModel)
        m_itemModel->gainFactor = blank ? 1 : value.toDouble();
    notifyValues();
}

// ---------------------------------------------------------------- item frame questions

Money TSaleBillController::ItemPrice(int itemId, bool& discountable) const
{
    // Price by precedence: the card type's price, then the member price, then the base price. The
    // first two are final prices and switch discountable off. Example: base 100, member 80 and no
    // card type price give 80 without discount for a card holder, and a discountable 100 without a
    // card.
    discountable = true;
    if (!dm_DAO || itemId <= 0)
        return Money();
    Money basePrice;
    Money memberPrice;
    Money cardTypePrice;
    dm_DAO->GetItemPrices(DM_Sale->GetCurPriceCate(), itemId, m_cardTypeId, &basePrice, &memberPrice,
                          &cardTypePrice);
    // A price of -1 means that none is set. Zero is therefore a real price and is returned as
    // such.
    const Money unset = Money::fromInt(-1);
    if (m_cardTypeId > 0) {
        if (cardTypePrice != unset) {
            discountable = false;
            return cardTypePrice;
        }
        if (memberPrice != unset) {
            discountable = false;
            return memberPrice;
        }
    }
    return basePrice;
}

double TSaleBillController::ItemDefaultDiscount(int itemId) const
{
    // A card discount of 0 or less counts as none, which is the factor 1.
    const double start = cardDiscount > 0 ? cardDiscount : 1;
    switch (Value(QStringLiteral("intBuyerType")).toInt()) {
    case 1:
        return DM_Sale->GetWomanDiscount();
    case 2:
        return DM_Sale->GetManDiscount();
    case 3:
        // The card type's lowest discount for the item's category.
        if (itemId > 0 && SaleBillBuyerLinks().FindCategoryDiscount) {
            // The category's discount replaces the card's own even when it is the less favourable
            // one: with a card discount of 0.9 and a category discount of 0.95 the item gets 0.95.
            // Only when the category has none does the card's discount apply.
            if (const auto discount =
                    SaleBillBuyerLinks().FindCategoryDiscount(m_cardTypeId, m_cardId, itemId))
                return *discount;
        }
        return start;
    default:
        return start;
    }
}

// ---------------------------------------------------------------- checks

void TSaleBillController::showFailure(Field field, const QString& message, int column)
{
    // The column matters for the two entry grids, where checkEntries passes 0 for a fault in the
    // item code and 1 for one in the name.
    Messenger().showMessage(message);
    emit FocusField(field, column);
}

// Runs the checks before a save and stops at the first failure, having shown it and asked for the
// focus. It is more than a check: it posts the line being typed, rewrites the totals and may give
// a new bill another code, so a call changes the bill even when nothing is saved afterwards.
bool TSaleBillController::ValidateBill()
{
    const QVariant date = Value(QStringLiteral("dtmFillDate"));
    if (date.isNull() || !IsValidDateValue(date, true)) {
        showFailure(DateField, QStringLiteral("单据日期不正确，请重新输入！"));
        return false;
    }
    const QString addCode = Value(QStringLiteral("vhrAddCode")).toString().trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!addCode.isEmpty() && !digits.match(addCode).hasMatch()) {
        showFailure(AddCodeField, QStringLiteral("附加号必须是数字，请重新输入！"));
        return false;
    }
    // An empty code skips the digit test above but is still put to IsAddCodeFree. The bill's own
    // id goes along so that the data module knows which bill is asking.
    if (!DM_Sale->IsAddCodeFree(m_billId, addCode)) {
        showFailure(AddCodeField, QStringLiteral("附加号无效,附加号重复了!"));
        return false;
    }
    if (Value(QStringLiteral("vhrBuyerName")).toString().trimmed().isEmpty()) {
        showFailure(BuyerTypeField, QStringLiteral("顾客姓名不能为空，请选择顾客！"));
        return false;
    }
    const QVariant preferential = Value(QStringLiteral("decPreferentialMoney"));
    if (!preferential.isNull() && preferential.toString().trimmed().size() > 0 &&
        Money::fromVariant(preferential) > MoneyValue(QStringLiteral("decDiscountTotal"))) {
        showFailure(PreferentialField, QStringLiteral("优惠金额不能大于折扣合计金额!"));
        return false;
    }
    // Backed out or settled on another workstation: the bill is shown as
    // it is stored now.
    if (m_billId > 0 && DM_Sale->IsBillBackedOut(m_billId)) {
        // During a save the desk is busy, so this only notes the bill, and it is reloaded with the
        // message once Save has finished. The message is shown directly just when the request was
        // not taken.
        if (!ShowStoredBill(m_billId, QStringLiteral("单据已作废,不能保存！")))
            showFailure(NoField, QStringLiteral("单据已作废,不能保存！"));
        return false;
    }
    if (m_billId > 0 && DM_Sale->GetBillSettleInfo(m_billId) != 0) {
        if (!ShowStoredBill(m_billId, QStringLiteral("单据已结算,不能保存！")))
            showFailure(NoField, QStringLiteral("单据已结算,不能保存！"));
        return false;
    }
    if (m_newMode) {
        // The line still being typed is a part of the bill: it is posted
        // first, so that the totals stored count it.
        if (m_itemModel && m_itemModel->IsEditing()) {
            try {
                // A line the model will not accept ends the validation here with its reason,
                // instead of the bill being saved without it.
                m_itemModel->Post();
            } catch (const std::exception& e) {
                showFailure(NoField, ErrorText(e));
                return false;
            }
        }
        TotalsFromItemFrame();
    } else {
        TotalsFromEntries();
        // Stock is checked before the product lines themselves are. checkProductStock therefore
        // has to skip lines without a usable item, which the second checkEntries then reports.
        if (!checkEntries(true) || !checkProductStock() || !checkEntries(false))
            return false;
    }
    // Comes last, so that the numbering is asked again only for a bill that passed every other
    // check.
    AssignNewBillCode();
    return true;
}

namespace {

// A line nothing was typed into (the empty line of a new bill).
bool isBlankEntry(TBatchDataSet* entries, int row)
{
    // Only code, name and item id are looked at. A line holding nothing but an amount counts as
    // blank too and is passed over by the checks.
    return entries->Value(row, QStringLiteral("vhrItemCode")).toString().isEmpty() &&
           entries->Value(row, QStringLiteral("vhrItemName")).toString().isEmpty() &&
           entries->Value(row, QStringLiteral("intItemID")).isNull();
}

} // namespace

bool TSaleBillController::checkEntries(bool service)
{
    TBatchDataSet* entries = service ? DM_Sale->ServiceEntries() : DM_Sale->ProductEntries();
    if (!entries->IsOpen())
        return true;
    const Field grid = service ? ServiceGrid : ProductGrid;
    for (int row = 0; row < entries->RowCount(); ++row) {
        if (isBlankEntry(entries, row))
            continue;
        // The row is made current before it is tested, so that the grid already stands on the line
        // at fault when showFailure asks for its focus.
        entries->SetCurrentRow(row);
        if (entries->Value(row, QStringLiteral("vhrItemCode")).toString().trimmed().isEmpty()) {
            showFailure(grid,
                        service ? QStringLiteral("服务项目编码不能为空，请输入！")
                                : QStringLiteral("产品编码不能为空，请输入！"),
                        0);
            return false;
        }
        if (entries->Value(row, QStringLiteral("vhrItemName")).toString().trimmed().isEmpty()) {
            showFailure(grid,
                        service ? QStringLiteral("服务项目名称不能为空，请输入！")
                                : QStringLiteral("产品名称不能为空，请输入！"),
                        1);
            return false;
        }
        const QVariant itemId = entries->Value(row, QStringLiteral("intItemID"));
        // Null and negative ids mean that no item was found; 0 passes this test.
        if (itemId.isNull() || itemId.toInt() < 0) {
            showFailure(grid,
                        service ? QStringLiteral("没有找到服务项目，请重新输入！")
                                : QStringLiteral("没有找到产品，请重新输入！"),
                        0);
            return false;
        }
    }
    return true;
}

// Every product line's stock, summed per item, so that two lines of one
// item cannot together ask more than there is.
bool TSaleBillController::checkProductStock()
{
    TBatchDataSet* entries = DM_Sale->ProductEntries();
    if (!entries->IsOpen() || !DM_Sale->HasEnoughStock)
        return true;
    // QHash keeps no order, so the items are also listed as they first appear. The shortage
    // reported is then that of the uppermost item in the grid, the same one on each attempt.
    QList<int> order;
    QHash<int, double> amounts;
    QHash<int, int> firstRow;
    for (int row = 0; row < entries->RowCount(); ++row) {
        if (isBlankEntry(entries, row))
            continue;
        const int itemId = entries->Value(row, QStringLiteral("intItemID")).toInt();
        if (itemId <= 0)
            continue;
        if (!amounts.contains(itemId)) {
            order.append(itemId);
            firstRow.insert(itemId, row);
        }
        // Example: with 5 in stock, lines of 3 and 4 of one item would each pass alone, but the 7
        // asked for here is refused. The failure is shown on the first of the two lines.
        amounts[itemId] += entries->Value(row, QStringLiteral("decAmount")).toDouble();
    }
    for (int itemId : std::as_const(order)) {
        if (DM_Sale->HasEnoughStock(kSaleOutBill, itemId, amounts.value(itemId)))
            continue;
        const int row = firstRow.value(itemId);
        entries->SetCurrentRow(row);
        showFailure(ProductGrid,
                    QStringLiteral("%1%2 库存量不足")
                        .arg(entries->Value(row, QStringLiteral("vhrItemCode")).toString(),
                             entries->Value(row, QStringLiteral("vhrItemName")).toString()),
                    0);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- saving

bool TSaleBillController::HasUnsavedWork() const
{
    // In new mode changed entries count by themselves, because the item model keeps its own
    // modified mark beside the bill's edit state.
    return m_editState == New || m_editState == Edited ||
           (m_newMode && m_itemModel && m_itemModel->IsModified());
}

TSaleBillController::SaveResult TSaleBillController::Save()
{
    // Clears the flag on every way out, the early return included. It writes the flag directly and
    // not through SetBusy, so a waiting bill does not appear from within the destructor but at the
    // call below.
    struct TBusy
    {
        bool& flag;
        explicit TBusy(bool& f) : flag(f) { flag = true; }
        ~TBusy() { flag = false; }
    };
    SaveResult result = SaveFailed;
    {
        TBusy busy(m_busy);
        if (!HasUnsavedWork()) {
            emit StartListRefresh();
            return NothingToSave;
        }
        try {
            if (ValidateBill() && DM_Sale->SaveBill(true)) {
                m_billId = Value(QStringLiteral("intID")).toInt();
                // A save that reports success but leaves no id is treated as failed: result stays
                // SaveFailed and the later steps are not offered.
                if (m_billId <= 0) {
                    Messenger().showMessage(QStringLiteral("保存失败.单据ID为零！"));
                } else {
                    Messenger().showMessage(QStringLiteral("保存成功.单据号:") +
                                            Value(QStringLiteral("vhrBillCode")).toString());
                    m_editState = ISaleBillWindow::Saved;
                    result = BillSaved;
                }
            }
        } catch (const std::exception& e) {
            Messenger().showMessage(ErrorText(e));
        }
        // A failed save neither asks for the money nor offers to settle.
        if (result == BillSaved)
            emit InputAccountMoney();
        emit StartListRefresh();
        emit BillShown();
    }
    // A bill another workstation changed or deleted: shown as it is stored.
    showWaitingStoredBill();
    if (result == BillSaved)
        AskSettleAfterSave();
    return result;
}

void TSaleBillController::AskSettleAfterSave()
{
    QString parentCode;
    // A bill merged into another is paid together with that one, so settling it by itself is not
    // offered.
    if (DM_Sale->GetParentBill(m_billId, parentCode) > 0)
        return;
    if (Messenger().ask(QStringLiteral("是否结算此单据？"), IMessenger::Yes | IMessenger::No) ==
        IMessenger::Yes)
        m_settle->Settle();
}

// Decides whether the desk may leave the current bill. True when nothing was at stake, when the
// save succeeded or when the user answered No; false on Cancel and also on a failed save, so that
// the unsaved bill stays on the desk.
bool TSaleBillController::AskSaveCurrent()
{
    bool result = true;
    if (IsUntouchedNewBill()) {
        // Nothing to keep: the bill goes as No lets it go.
        m_editState = Browse;
    } else if (HasUnsavedWork()) {
        const IMessenger::Button answer =
            Messenger().askTitled(QStringLiteral("提示"),
                                  QStringLiteral("是否保存当前单据[") +
                                      Value(QStringLiteral("vhrBillCode")).toString() + QStringLiteral("]？"),
                                  IMessenger::Yes | IMessenger::No | IMessenger::Cancel);
        if (answer == IMessenger::Yes)
            result = Save() == BillSaved;
        else if (answer == IMessenger::No)
            m_editState = Browse;
        else
            result = false;
    }
    // The fingerprint mark belongs to the bill being left. When the user stays on it, the mark is
    // kept.
    if (result)
        fingerprintIdentified = false;
    return result;
}

QVariantList TSaleBillController::billFields() const
{
    QVariantList fields;
    if (!hasRow())
        return fields;
    // The values come in the order of the dataset's field names. IsUntouchedNewBill pairs two such
    // lists by position, so both must be taken from the same set of fields.
    for (const QString& field : bill()->FieldNames())
        fields << bill()->Value(0, field);
    return fields;
}

namespace {

// Whether a field holds what it held: an empty value and an empty text or a
// nought are the same, a figure is compared as a figure.
bool sameFieldValue(const QVariant& was, const QVariant& now)
{
    const auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    const QString a = text(was);
    const QString b = text(now);
    if (a == b)
        return true;
    // Empty text counts as 0, so null equals "0", and "1" equals "1.00". Text that is no number
    // makes the comparison fail, so "abc" against an empty value is a change.
    const auto figure = [](const QString& t, double& value) {
        bool ok = true;
        value = t.isEmpty() ? 0.0 : t.toDouble(&ok);
        return ok;
    };
    double x = 0;
    double y = 0;
    return figure(a, x) && figure(b, y) && x == y;
}

} // namespace

// Tells a new bill nobody has worked on, which AskSaveCurrent drops without asking. Both its lines
// and its fields must be as NewBill left them; any doubt, such as a different number of fields,
// counts as touched and leads to the question.
bool TSaleBillController::IsUntouchedNewBill() const
{
    if (m_editState != New)
        return false;
    if (m_newMode) {
        // A line still being typed is not counted as an entry yet but is work all the same.
        if (m_itemModel && (m_itemModel->EntryCount() > 0 || m_itemModel->IsEditing()))
            return false;
    } else {
        for (TBatchDataSet* entries : {DM_Sale->ServiceEntries(), DM_Sale->ProductEntries()}) {
            if (!entries->IsOpen())
                continue;
            for (int row = 0; row < entries->RowCount(); ++row)
                if (!isBlankEntry(entries, row))
                    return false;
        }
    }
    const QVariantList now = billFields();
    if (now.size() != m_startedFields.size())
        return false;
    for (qsizetype f = 0; f < now.size(); ++f)
        if (!sameFieldValue(m_startedFields.at(f), now.at(f)))
            return false;
    return true;
}

// ---------------------------------------------------------------- keys and commands

bool TSaleBillController::IsVirtualKey(int virtualKey, int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Windows has separate codes for keypad keys, while Qt reports the same key with a modifier.
    // The modifier is needed to tell the 5 of the keypad (0x65) from the one in the top row
    // (0x35).
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (virtualKey >= 0x60 && virtualKey <= 0x69) // keypad digits
        return keypad && qtKey == Qt::Key_0 + (virtualKey - 0x60);
    switch (virtualKey) {
    case 0x6A:
        return keypad && qtKey == Qt::Key_Asterisk;
    case 0x6B:
        return keypad && qtKey == Qt::Key_Plus;
    case 0x6D:
        return keypad && qtKey == Qt::Key_Minus;
    case 0x6E:
        // The keypad's decimal key gives a comma instead of a point on some keyboard layouts, so
        // both are accepted.
        return keypad && (qtKey == Qt::Key_Period || qtKey == Qt::Key_Comma);
    case 0x6F:
        return keypad && qtKey == Qt::Key_Slash;
    default:
        break;
    }
    // Both numberings run without gaps, so the distance from F1 carries over: 0x74 is 4 above 0x70
    // and matches Qt::Key_F5.
    if (virtualKey >= 0x70 && virtualKey <= 0x7B) // F1 to F12
        return qtKey == Qt::Key_F1 + (virtualKey - 0x70);
    // For digits and capital letters the virtual key code, the ASCII code and the Qt key are the
    // same number, so they are compared directly.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return !keypad && qtKey == virtualKey;
    return false;
}

void TSaleBillController::ConsumeItemInput()
{
    // Voided is asked before settled, so a bill that is both is reported as voided. With no bill
    // at all neither test applies, and on the new desk the input is still opened.
    if (HasBill() && IsBackedOut()) {
        Messenger().showMessage(QStringLiteral("单据已作废！"));
        return;
    }
    if (HasBill() && IsSettled()) {
        Messenger().showMessage(QStringLiteral("单据已结算！"));
        return;
    }
    if (!m_newMode) {
        Messenger().showMessage(QStringLiteral("请使用新方式收银."));
        return;
    }
    emit OpenConsumeItemInput();
}

void TSaleBillController::clearMember()
{
    // The buyer drops its card before the signal goes out, so that a display reading it again
    // finds none. NewBill and SetBuyerType reset the card, card type and member ids themselves
    // beside this call.
    m_buyer->ClearMember();
    emit ClearMember();
}
