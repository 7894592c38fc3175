// The sale bill: its datasets and the operations that write it.
#include "sales/DM_Sale.h"

#include "core/BatchDataSet.h"
#include "core/CommonFunctions.h"
#include "core/DBTableEx.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "sales/ISaleBillWindow.h"
#include "sales/UnionBills.h"

#include <QPointer>
#include <QRegularExpression>

// Keeps the sale bill shown at the desk in four datasets (the bill row, its service lines, its
// product lines and the serving employees of one line) and writes it back inside a unit of work.
// OpenBill records the stored state before it reads the bill row, and a save compares that record
// with the database, so a bill changed on another workstation is refused instead of overwritten.
// OpenBill does not read the lines; OpenBillEntries has to follow it. Change notices and refresh
// requests wait for the commit. Other modules are reached through hooks such as
// StartBusinessDayRefresh, which may be unset.
TDM_Sale* DM_Sale = nullptr;

namespace {

// The intItemType values that split Sale_BillEntry into the service and the product dataset.
// SaveBill stores them with the lines and OpenBillEntries selects by them, so a changed value
// would hide the lines already stored.
constexpr int kServiceItem = 1;
constexpr int kProductItem = 2;
constexpr int kSalesGroup = 1;
constexpr int kRecalcDelayMs = 1000;

// Empty while DMSys is not there; the bill is then written without a name.
QString operatorName()
{
    return DMSys ? DMSys->CurrentUser().UserName : QString();
}

// An empty or non-numeric user id gives 0. SaveBill takes a filler id of 0 or less as not yet
// filled, so such a bill is stamped again on its next save.
int operatorId()
{
    return DMSys ? DMSys->CurrentUser().UserID.trimmed().toInt() : 0;
}

// Falls back to the workstation's own clock when DMSys is not there.
QDateTime now()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

} // namespace

// One unit of work of the module: a transaction on the main connection
// (joining the caller's when one is open). What other modules are asked to
// do after it waits on the guard's after-commit queue of the connection.
using TSaleUnit = TransactionGuard;

// Both entry datasets stand on the same table and are told apart by intItemType. The datasets are
// made before wireDataSets, which connects to their signals, and are freed with this object as its
// children.
TDM_Sale::TDM_Sale(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Sale"));
    m_bill = new TBatchDataSet(QStringLiteral("Sale_Bill"), this);
    m_serviceEntries = new TBatchDataSet(QStringLiteral("Sale_BillEntry"), this);
    m_productEntries = new TBatchDataSet(QStringLiteral("Sale_BillEntry"), this);
    m_entryEmployees = new TBatchDataSet(QStringLiteral("Sale_EntryEmployee"), this);
    wireDataSets();
    TOwnWrite::Register(this);
}

TDM_Sale::~TDM_Sale()
{
    TOwnWrite::Unregister(this);
    // Tested before DM_Sale is cleared below, because the condition itself reads DM_Sale. An
    // instance that is not the global one leaves the hook alone.
    if (DMSys && DM_Sale == this)
        DMSys->WorkdayBeginTimeSource = nullptr;
    if (DM_Sale == this)
        DM_Sale = nullptr;
}

QSqlDatabase TDM_Sale::connection() const
{
    // The false keeps Qt from opening a closed connection here; the connection is handed back in
    // the state it is in.
    return QSqlDatabase::database(TDMSys::MainConnectionName(), false);
}

// The window decides when there is one, and m_newMode counts only without it. In new mode the
// lines live in the window: OpenBillEntries reads nothing and SaveBill leaves writing them to
// SaveItemEntries.
bool TDM_Sale::newMode() const
{
    return m_window ? m_window->IsNewMode() : m_newMode;
}

int TDM_Sale::editState() const
{
    // Without a window the state reads as Browse, and setEditState then has nothing to change.
    return m_window ? m_window->GetEditState() : ISaleBillWindow::Browse;
}

void TDM_Sale::setEditState(int state)
{
    if (m_window)
        m_window->SetEditState(state);
}

void TDM_Sale::wireDataSets()
{
    // A new bill row is not settled, live and counted in statistics.
    m_bill->OnNewRecord = [this](int row) {
        // Fills a field only while it is null, so a value the row already carries is kept.
        for (const auto& [field, value] :
             {std::pair{"intIsAccount", 0}, std::pair{"intBackOut", 0}, std::pair{"intInStati", 1}})
            if (m_bill->Value(row, QLatin1String(field)).isNull())
                m_bill->SetValue(row, QLatin1String(field), value);
    };
    connect(m_bill, &TBatchDataSet::AfterInsert, this, [this] { setEditState(ISaleBillWindow::New); });
    connect(m_bill, &TBatchDataSet::AfterEdit, this, [this] { setEditState(ISaleBillWindow::Edited); });
    // The window is locked before the rows go, so that nothing is typed into a bill that is
    // closing.
    connect(m_bill, &TBatchDataSet::BeforeClose, this, [this] {
        if (m_window)
            m_window->SetEditable(false);
    });
    // The serving employees belong to a line of the bill that was just closed, so their dataset
    // closes with it.
    connect(m_bill, &TBatchDataSet::AfterClose, this, [this] {
        setEditState(ISaleBillWindow::Browse);
        CloseEntryEmployees();
    });

    // A change of an entry of a browsed or saved bill makes it edited.
    const auto entryChanged = [this] {
        // New has to stay New: NewBill appends a blank service and product line right after the
        // bill row, and those inserts must not turn the new bill into an edited one.
        const int state = editState();
        if (state == ISaleBillWindow::Browse || state == ISaleBillWindow::Saved)
            setEditState(ISaleBillWindow::Edited);
    };
    for (TBatchDataSet* entries : {m_serviceEntries, m_productEntries}) {
        connect(entries, &TBatchDataSet::AfterInsert, this, entryChanged);
        connect(entries, &TBatchDataSet::AfterEdit, this, entryChanged);
        connect(entries, &TBatchDataSet::AfterDelete, this, entryChanged);
    }

    m_entryEmployees->OnNewRecord = [this](int row) {
        m_entryEmployees->SetValue(row, QStringLiteral("bitIsAssigner"), false);
    };
    // The state is 0 for an untouched set, 1 after an insert and 2 after an edit or a delete. The
    // last event wins: a row inserted and then edited leaves 2.
    connect(m_entryEmployees, &TBatchDataSet::AfterInsert, this, [this] { m_entryEmployeesEditState = 1; });
    connect(m_entryEmployees, &TBatchDataSet::AfterEdit, this, [this] { m_entryEmployeesEditState = 2; });
    connect(m_entryEmployees, &TBatchDataSet::AfterDelete, this, [this] { m_entryEmployeesEditState = 2; });
}

// ---------------------------------------------------------------- windows

void TDM_Sale::ShowSaleBill()
{
    if (OpenSaleBillWindow)
        OpenSaleBillWindow();
}

void TDM_Sale::ShowBusinessStatus()
{
    if (OpenBusinessStatusWindow)
        OpenBusinessStatusWindow();
}

// ---------------------------------------------------------------- pending requests

void TDM_Sale::queueRequest(std::function<void()> request)
{
    // An empty function would throw when called, so it is dropped before it reaches the queue.
    if (!request)
        return;
    TransactionGuard::afterCommit(connection(), [request = std::move(request)] {
        try {
            request();
        } catch (const std::exception& e) {
            // The change is committed; a request that fails is only reported.
            qWarning("sale request failed: %s", e.what());
        }
    });
}

// Ids of 0 or less belong to bills that are not stored, so they are not announced. The notice is
// queued under a key made from the id, for example DM_Sale/bill/42 for bill 42, so the notices of
// one bill share one key.
void TDM_Sale::AnnounceBillChanged(int billId)
{
    if (billId <= 0)
        return;
    // The commit may come after this object is gone; the guarded pointer is then null and the
    // signal is skipped.
    QPointer<TDM_Sale> self(this);
    TransactionGuard::afterCommit(
        connection(),
        [self, billId] {
            if (self)
                emit self->BillChanged(billId);
        },
        QStringLiteral("DM_Sale/bill/%1").arg(billId));
}

// The refresh goes by date and group, not by bill, so the id plays no part. With the hook unset
// the request does nothing.
void TDM_Sale::RequestBusinessDayRefresh(int billId, const QDate& date)
{
    Q_UNUSED(billId);
    if (StartBusinessDayRefresh)
        StartBusinessDayRefresh(kSalesGroup, date);
}

// ---------------------------------------------------------------- opening

bool TDM_Sale::hasMergedBills(int billId) const
{
    // One row is enough for the answer, so the search ends at the first merged bill.
    TDAOQuery q(connection(), QStringLiteral("select 1 from Sale_Bill where intParentBillID = :id limit 1"));
    q.bind(QStringLiteral("id"), billId);
    q.open();
    return q.next();
}

// Sets up the queries whose results are compared later; the callers read them with Take or Retake.
// withMerged has to match what the database holds at that moment, because it decides which parts
// the state has.
TLoadedState TDM_Sale::loadedState(int billId, bool withMerged)
{
    // Its row and its own lines: what a save of the bill rewrites. The row
    // is read with whether bills are merged into it, so that a bill merged
    // in by another workstation tells. The bills merged into it, their rows
    // and their lines, are read only when it has them: the desk shows them
    // with the bill, settles them with it and writes back the lines it
    // changed of them.
    TLoadedState state(QStringLiteral("单据"));
    state
        .Record(
            QStringLiteral("select b.*, exists (select 1 from Sale_Bill c where c.intParentBillID = b.intID)"
                           " from Sale_Bill b where b.intID = ?"),
            {billId})
        .Lines(QStringLiteral("select * from Sale_BillEntry where intBillID = ? order by intID"), {billId});
    if (withMerged)
        state
            .Lines(QStringLiteral("select * from Sale_Bill where intParentBillID = ? order by intID"),
                   {billId})
            // Led by the bills merged in, as BillLines::MergedLines reads them.
            .Lines(QStringLiteral("select * from Sale_BillEntry where intBillID in"
                                  " (select intID from Sale_Bill where intParentBillID = ?) order by intID"),
                   {billId});
    return state;
}

// The line queries of loadedState without the bill rows, in the same order and with the same
// conditions. A change to a bill's own fields therefore does not show in this state.
TLoadedState TDM_Sale::linesState(int billId, bool withMerged)
{
    TLoadedState state(QStringLiteral("单据"));
    state.Lines(QStringLiteral("select * from Sale_BillEntry where intBillID = ? order by intID"), {billId});
    if (withMerged)
        state.Lines(QStringLiteral("select * from Sale_BillEntry where intBillID in"
                                   " (select intID from Sale_Bill where intParentBillID = ?) order by intID"),
                    {billId});
    return state;
}

// Reads the state, then asks again whether merged bills exist. If a bill was merged in between,
// the first answer was false and the second is true, so the state is built anew with the merged
// parts and read again. There are at most three such repeats; an id of 0 or less skips the
// question.
TLoadedState TDM_Sale::takeLoadedState(int billId) const
{
    // Outside a unit another workstation may merge a bill in or take the
    // last one out while the state is read: it is read again until the
    // merged bills are there or not as its parts expect.
    bool withMerged = billId > 0 && hasMergedBills(billId);
    TLoadedState state = loadedState(billId, withMerged);
    state.Take(connection());
    for (int again = 0; again < 3; ++again) {
        // This local hides the function now() of this file inside the loop.
        const bool now = billId > 0 && hasMergedBills(billId);
        if (now == withMerged)
            break;
        withMerged = now;
        state = loadedState(billId, withMerged);
        state.Take(connection());
    }
    return state;
}

// The old record is dropped first and the new one is set only after the bill row was opened. When
// opening fails, m_loadedBillId stays 0 and no record is tied to a bill that is not on the desk.
// Errors are shown here and come back as false.
bool TDM_Sale::OpenBill(int billId)
{
    // The serving employees of the bill shown before are not this bill's.
    CloseEntryEmployees();
    m_loaded = TLoadedState();
    m_loadedBillId = 0;
    try {
        // Taken before the bill is read: a change another workstation makes
        // in between refuses a later save instead of being written over.
        TLoadedState loaded = takeLoadedState(billId);
        m_bill->Open(connection(), QStringLiteral("select * from Sale_Bill where intID = :id"),
                     {{"id", billId}});
        m_loaded = loaded;
        m_loadedBillId = billId;
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
}

bool TDM_Sale::NewBill()
{
    CloseEntryEmployees();
    m_loaded = TLoadedState();
    m_loadedBillId = 0;
    try {
        // The condition is false for each row, so the set opens with its columns and no data,
        // ready for the append.
        m_bill->Open(connection(), QStringLiteral("select * from Sale_Bill where 1<>1"));
        // The append runs OnNewRecord, which fills the flags, and puts the window into the New
        // state.
        const int row = m_bill->Append();
        // The identifier is given before the first save; backOut later passes it on to find the
        // stock bills of this sale.
        m_bill->SetValue(row, QStringLiteral("uGUID"), NewGuidString());
        // The line sets must be open before a line can be appended. Bill id 0 opens them empty,
        // since the query asks for intBillID > 0 as well.
        if (!newMode()) {
            if (!OpenBillEntries(0))
                return false;
            m_serviceEntries->Append();
            m_productEntries->Append();
        }
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
}

// Reads the lines into the two datasets by item type and the lines of the merged bills apart from
// them. In new mode it reports success without reading, because the window holds the lines.
bool TDM_Sale::OpenBillEntries(int billId)
{
    if (newMode())
        return true;
    try {
        const QString sql = QStringLiteral("select * from Sale_BillEntry where intItemType = :kind"
                                           " and intBillID > 0 and intBillID = :id order by intID");
        // Cleared before the reading starts, so that a failure does not leave the merged lines of
        // the bill shown before.
        m_mergedLines.clear();
        m_serviceEntries->Open(connection(), sql, {{"kind", kServiceItem}, {"id", billId}});
        m_productEntries->Open(connection(), sql, {{"kind", kProductItem}, {"id", billId}});
        m_mergedLines = BillLines::MergedLines(connection(), billId);
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
}

// Opens the employees of one line and notes which entry and bill they belong to. An entry that is
// not stored yet opens an empty set with both ids 0, and SaveEntryEmployees then refuses to write
// changes.
bool TDM_Sale::OpenEntryEmployees(int entryId)
{
    CloseEntryEmployees();
    try {
        int billId = 0;
        if (entryId > 0) {
            TDAOQuery q(connection(),
                        QStringLiteral("select intBillID from Sale_BillEntry where intID = :id"));
            q.bind(QStringLiteral("id"), entryId);
            q.open();
            if (q.next())
                billId = q.value(0).toInt();
        }
        m_entryEmployees->Open(connection(),
                               QStringLiteral("select * from Sale_EntryEmployee where intSaleEntryID = :id"
                                              " order by intID"),
                               {{"id", entryId}});
        // Set after the dataset has opened, so a failed open leaves the zeros of
        // CloseEntryEmployees. The entry id counts only when the entry was found with a bill.
        m_entryEmployeesEntryId = billId > 0 ? entryId : 0;
        m_entryEmployeesBillId = billId;
        m_entryEmployeesEditState = 0;
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e));
        return false;
    }
}

// May be called with the set already closed; the ids are then only set back to 0.
void TDM_Sale::CloseEntryEmployees()
{
    m_entryEmployeesEntryId = 0;
    m_entryEmployeesBillId = 0;
    m_entryEmployeesEditState = 0;
    if (m_entryEmployees->IsOpen())
        m_entryEmployees->Close();
}

// ---------------------------------------------------------------- saving

void TDM_Sale::RequireBillAsLoaded(int billId, TBillWrite write) const
{
    // Has to run inside the unit that writes, or the bill could change between the check and the
    // write. A delete is refused only for a difference from the loaded record; the voided and
    // settled flags are not asked.
    if (write == TBillWrite::Delete) {
        if (m_loadedBillId == billId)
            m_loaded.Check(connection());
        return;
    }
    const bool settle = write == TBillWrite::Settle;
    // The columns are voided, settled and parent bill, in that order. Null flags read as 0, so an
    // old row without them counts as open; a missing row is reported as deleted.
    const QVariantList state = WriteCheck::Row(
        connection(),
        QStringLiteral(
            "select coalesce(intBackOut, 0), coalesce(intIsAccount, 0), coalesce(intParentBillID, 0)"
            " from Sale_Bill where intID = ?"),
        {billId}, WriteCheck::DeletedText(QStringLiteral("单据")));
    // The checks before the unit found the bill open: voided or settled
    // now, it was the other workstation.
    WriteCheck::Require(state.at(0).toInt() == 0, QStringLiteral("单据已被其他工作站作废"));
    WriteCheck::Require(state.at(1).toInt() == 0, QStringLiteral("单据已被其他工作站结算"));
    // Only settling cares about the parent: a merged bill may still be saved alone, and
    // storeMergeTotals then renews the parent's totals. A link is not enough to refuse;
    // GetParentBill must also find the parent, whose code goes into the message.
    if (settle && state.at(2).toInt() > 0) {
        QString parentCode;
        if (GetParentBill(billId, parentCode) >= 1)
            throw EChangedElsewhere(
                QStringLiteral("不能结算,当前单据已经被【%1】单据合单了").arg(parentCode));
    }
    // The record describes one bill. For another bill there is nothing to compare with, and the
    // flags above are the whole check.
    if (m_loadedBillId == billId)
        m_loaded.Check(connection());
}

// Must follow the last write of the unit, since it reads back what the unit has stored. The
// members change only after the commit, so a save that is undone leaves the earlier record in
// place.
void TDM_Sale::adoptSavedBill(int billId)
{
    // What this save stored is what the desk has loaded, once the unit
    // commits: its next save is not refused for its own writes.
    TLoadedState saved = loadedState(billId, hasMergedBills(billId));
    saved.Retake(connection());
    QPointer<TDM_Sale> self(this);
    TransactionGuard::afterCommit(connection(), [self, saved, billId] {
        if (!self)
            return;
        self->m_loaded = saved;
        self->m_loadedBillId = billId;
    });
}

void TDM_Sale::refuseSave(int billId, const QString& message)
{
    // Remembers which bill was refused; SaveBill sets it back to 0 at its start. The plain message
    // appears only when the window did not take over showing the stored bill.
    m_refusedAsChanged = billId;
    if (m_window && m_window->ShowStoredBill(billId, message))
        return;
    Messenger().showMessage(message, IMessenger::Information);
}

// Writes in a fixed order: the bill row first, because its key is needed for the lines, then the
// lines, their employees, the merge totals and the new loaded record. The datasets accept their
// changes after the commit. Failures are shown to the cashier and return false.
bool TDM_Sale::SaveBill(bool fromCommand, TransactionGuard::Durability durability)
{
    Q_UNUSED(fromCommand);
    m_refusedAsChanged = 0;
    int storedId = 0;
    try {
        // The row is addressed as row 0 below, so an empty set has to be refused first.
        if (!m_bill->IsOpen() || m_bill->IsEmpty())
            RaiseError(QStringLiteral("没有打开的单据"));
        const bool classic = !newMode();
        const int row = 0;
        // The card is taken from the window at each save and overwrites what the row held; without
        // a window both ids become 0.
        m_bill->SetValue(row, QStringLiteral("intCardID"), m_window ? m_window->GetCardID() : 0);
        m_bill->SetValue(row, QStringLiteral("intCardTypeID"), m_window ? m_window->GetCardTypeID() : 0);
        // The filler and the creation time are stamped once. A bill that already has a filler id
        // above 0 keeps them when someone else saves it.
        if (m_bill->Value(row, QStringLiteral("intFillManID")).toInt() <= 0) {
            m_bill->SetValue(row, QStringLiteral("intFillManID"), operatorId());
            m_bill->SetValue(row, QStringLiteral("vhrFillMan"), operatorName());
            m_bill->SetValue(row, QStringLiteral("dtmCreateTime"), now());
        }
        // The factor is a share of at most 1. A value of 0.8 stays, while 0, a null (which reads
        // as 0) and 80 become 1.
        const double rote = m_bill->Value(row, QStringLiteral("decGainMoneyRote")).toDouble();
        if (rote == 0 || rote > 1)
            m_bill->SetValue(row, QStringLiteral("decGainMoneyRote"), 1);
        // In new mode the window holds the items, so the totals of the bill come from it.
        if (!classic && m_window) {
            m_bill->SetValue(row, QStringLiteral("decSaleTotal"), m_window->GetItemSaleTotal());
            m_bill->SetValue(row, QStringLiteral("decDiscountTotal"), m_window->GetItemDiscountTotal());
        }

        TSaleUnit unit(connection(), TSaleUnit::JoinOuter, durability);
        // A stored bill is read again now that no other program can write:
        // it is saved only over what this desk loaded.
        storedId = m_bill->Value(row, TBatchDataSet::KeyField()).toInt();
        if (storedId > 0) {
            RequireBillAsLoaded(storedId, TBillWrite::Save);
        } else {
            // A new bill's code is checked inside the writer unit: another
            // program may have saved a bill with it since it was shown. Then
            // the next free code is taken here, where no other program can
            // write until the unit ends.
            const QString code = m_bill->Value(row, QStringLiteral("vhrBillCode")).toString();
            if (!code.isEmpty() && IsBillCodeUsed(code)) {
                // An empty text or -1 from NewBillCode counts as no code found. The fresh code is
                // looked up once more before it is used, and the save stops rather than store a
                // code twice.
                const QString fresh = NewBillCode();
                if (fresh.isEmpty() || fresh == QLatin1String("-1") || IsBillCodeUsed(fresh))
                    RaiseError(QStringLiteral("单据号错误"));
                m_bill->SetValue(row, QStringLiteral("vhrBillCode"), fresh);
            }
        }
        // Gives back one key for each row, also for a row just inserted; the key at position 0 is
        // this bill's. Without a valid key the lines would have no bill to belong to, so the save
        // ends there.
        const QList<qint64> billKeys = m_bill->WriteChanges();
        const int billId = int(billKeys.value(row));
        if (billId <= 0)
            RaiseError(QStringLiteral("保存失败.单据ID为零！"));
        AnnounceBillChanged(billId);
        QList<qint64> serviceKeys;
        QList<qint64> productKeys;
        if (classic) {
            // The serving employees of the lines deleted on the desk go
            // with them.
            for (TBatchDataSet* entries : {m_serviceEntries, m_productEntries})
                if (entries->IsOpen())
                    for (qint64 entryId : entries->DeletedKeys()) {
                        bool emptied = false;
                        clearEntryEmployees(int(entryId), emptied);
                    }
            // The bill id and the item type are supplied for the lines written here, because the
            // lines of a new bill do not know its id until the row above is stored.
            if (m_serviceEntries->IsOpen())
                serviceKeys =
                    m_serviceEntries->WriteChanges({{"intBillID", billId}, {"intItemType", kServiceItem}});
            if (m_productEntries->IsOpen())
                productKeys =
                    m_productEntries->WriteChanges({{"intBillID", billId}, {"intItemType", kProductItem}});

            // Every line's employees follow its typed codes; the line then
            // shows their names.
            struct Line
            {
                int id;
                int billId;
                QString employees;
            };
            QList<Line> lines;
            {
                // Read back from the table, so lines inserted a moment ago come with their ids.
                // The list is filled completely before the loop below updates the same table.
                TDAOQuery q(connection(),
                            QStringLiteral("select intID, intBillID, vhrEmployeeName from"
                                           " Sale_BillEntry where intBillID = :id order by intID"));
                q.bind(QStringLiteral("id"), billId);
                q.open();
                while (q.next())
                    lines.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
            }
            for (const Line& line : lines) {
                // At this point vhrEmployeeName may hold codes the cashier typed. They become
                // employee rows first; CalcEntryCommission then works on those rows and returns
                // the text for the line, which is written only if it differs.
                SyncEntryEmployees(line.billId, line.id, line.employees);
                const QString names = CalcEntryCommission(line.id);
                if (names != line.employees) {
                    TDAOQuery u(connection(),
                                QStringLiteral(
                                    "update Sale_BillEntry set vhrEmployeeName = :names where intID = :id"));
                    u.bind(QStringLiteral("names"), names).bind(QStringLiteral("id"), line.id);
                    u.execute();
                }
            }
        } else if (m_window) {
            m_window->SaveItemEntries(billId);
        }
        // Runs after the lines are written, so that the totals include what this save changed.
        if (storedId > 0)
            storeMergeTotals(billId);
        // A write to the bill or its lines placed after this call would be missing from the
        // record, and the next save from this desk would be refused as changed elsewhere.
        adoptSavedBill(billId);
        unit.commit();

        // Until the commit the datasets keep their changes as pending, so a failed save loses
        // nothing that was typed. The refresh then fetches what was written by direct statements,
        // such as the employee names of the lines.
        m_bill->AcceptChanges(billKeys);
        m_bill->Refresh();
        if (classic) {
            if (m_serviceEntries->IsOpen()) {
                m_serviceEntries->AcceptChanges(serviceKeys);
                m_serviceEntries->Refresh();
            }
            if (m_productEntries->IsOpen()) {
                m_productEntries->AcceptChanges(productKeys);
                m_productEntries->Refresh();
            }
        }
        return true;
    } catch (const EChangedElsewhere& e) {
        // storedId is declared outside the try block so that the refused bill can be named here.
        // This handler has to stand before the general one, which would catch the exception as
        // well.
        refuseSave(storedId, ErrorText(e));
        return false;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
        return false;
    }
}

// Handles both directions of a merge. If bill 11 is merged into 10, saving 11 renews the totals of
// 10; saving 10 renews those of 11 and its other merged bills, and then its own.
void TDM_Sale::storeMergeTotals(int billId)
{
    // A bill saved alone while merged into another is paid with that bill:
    // its lines are that bill's too. A bill with merged bills may have
    // changed their lines.
    TDAOQuery q(
        connection(),
        QStringLiteral("select p.intID, exists (select 1 from Sale_Bill c where c.intParentBillID = b.intID)"
                       " from Sale_Bill b left join Sale_Bill p on p.intID = b.intParentBillID"
                       " where b.intID = :id"));
    q.bind(QStringLiteral("id"), billId);
    q.open();
    if (!q.next())
        return;
    // The left join gives null for no parent or a parent that is gone, which reads as 0 and is
    // skipped.
    const int parent = q.value(0).toInt();
    const bool hasMerged = q.value(1).toBool();
    q.close();
    if (parent > 0)
        BillLines::StoreTotals(connection(), parent, RoundOff());
    if (!hasMerged)
        return;
    for (const auto& child : unionChildren(billId))
        BillLines::StoreTotals(connection(), child.first, RoundOff());
    BillLines::StoreTotals(connection(), billId, RoundOff());
}

// Brings the employee rows of a line in step with its text. With rows for A and B and the text
// "A;C", A's row stays as it is, C is inserted and B's row is deleted. Opens no unit itself, so
// the caller provides one.
void TDM_Sale::SyncEntryEmployees(int billId, int entryId, const QString& codes)
{
    if (billId <= 0 || entryId <= 0)
        return;
    // An emptied text means that nobody serves the line, so its employee rows go.
    if (codes.isEmpty()) {
        bool emptied = false;
        clearEntryEmployees(entryId, emptied);
        return;
    }
    QList<int> kept;
    // Both the full stop and the semicolon part the codes: "01.02;03" gives 01, 02 and 03.
    static const QRegularExpression separators(QStringLiteral("[.;]"));
    for (const QString& code : codes.split(separators)) {
        // The code typed into the line is bound, never written into the
        // statement.
        TDAOQuery q(
            connection(),
            QStringLiteral("select a.intID, a.vhrName, a.bitIsDel,"
                           " (select b.intID from Sale_EntryEmployee b where a.intID = b.intEmployeeID"
                           " and b.intSaleEntryID = :entry order by b.intID limit 1) as intSaleEmpID"
                           " from Employee a where a.vhrCode = :code order by a.intID"));
        q.bind(QStringLiteral("entry"), entryId).bind(QStringLiteral("code"), code);
        q.open();
        struct Found
        {
            int employeeId;
            QString name;
            bool deleted;
            int rowId;
        };
        QList<Found> found;
        while (q.next())
            found.append(
                {q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt() != 0, q.value(3).toInt()});
        // The matches are in the list by now, so the query is closed before rows are inserted into
        // the table it read.
        q.close();
        for (const Found& f : found) {
            // An employee already on the line keeps the row with its stored gain values, even if
            // marked as deleted since. A deleted employee is not added anew.
            if (f.rowId > 0)
                kept.append(f.rowId);
            else if (!f.deleted)
                kept.append(
                    InsertEntryEmployee(billId, entryId, f.employeeId, code, f.name, 0, 0, Money(), false));
        }
    }
    // After an earlier save the text holds names instead of codes. When none of them matches an
    // employee code, nothing can be kept, and going on would delete the stored employees of the
    // line; they are left as they are.
    if (kept.isEmpty())
        return;
    // The ids are collected first and deleted afterwards, so the table is not changed while it is
    // being read.
    QList<int> stale;
    {
        TDAOQuery q(connection(),
                    QStringLiteral("select intID from Sale_EntryEmployee where intSaleEntryID = :entry"));
        q.bind(QStringLiteral("entry"), entryId);
        q.open();
        while (q.next())
            if (!kept.contains(q.value(0).toInt()))
                stale.append(q.value(0).toInt());
    }
    for (int id : std::as_const(stale))
        DeleteEntryEmployeeRow(id);
}

// Returns the key of the new row. SyncEntryEmployees adds it to its list of rows to keep, or the
// row would be taken for a stale one right away.
int TDM_Sale::InsertEntryEmployee(int billId, int entryId, int employeeId, const QString& code,
                                  const QString& name, int gainType, double gainValue, Money gainMoney,
                                  bool designated)
{
    TDAOQuery q(connection(),
                QStringLiteral("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID, intEmployeeID,"
                               " vhrEmployeeCode, vhrEmployeeName, intGainType, decGainValue, decGainMoney,"
                               " bitIsAssigner) values (:bill, :entry, :employee, :code, :name, :gainType,"
                               " :gainValue, :gainMoney, :designated)"));
    q.bind(QStringLiteral("bill"), billId)
        .bind(QStringLiteral("entry"), entryId)
        .bind(QStringLiteral("employee"), employeeId)
        .bind(QStringLiteral("code"), code)
        .bind(QStringLiteral("name"), name)
        .bind(QStringLiteral("gainType"), gainType)
        .bind(QStringLiteral("gainValue"), gainValue)
        .bind(QStringLiteral("gainMoney"), QVariant::fromValue(gainMoney))
        .bind(QStringLiteral("designated"), designated);
    q.execute();
    return int(q.lastInsertId());
}

int TDM_Sale::DeleteEntryEmployeeRow(int rowId)
{
    TDAOQuery q(connection(), QStringLiteral("delete from Sale_EntryEmployee where intID = :id"));
    q.bind(QStringLiteral("id"), rowId);
    return q.execute();
}

// Removes the employee rows and blanks the names on the line. emptied tells whether the update
// reached a line, not whether there were employees to remove. Needs the caller's unit to keep both
// writes together.
void TDM_Sale::clearEntryEmployees(int entryId, bool& emptied)
{
    TDAOQuery del(connection(), QStringLiteral("delete from Sale_EntryEmployee where intSaleEntryID = :id"));
    del.bind(QStringLiteral("id"), entryId);
    del.execute();
    TDAOQuery upd(connection(),
                  QStringLiteral("update Sale_BillEntry set vhrEmployeeName = '' where intID = :id"));
    upd.bind(QStringLiteral("id"), entryId);
    emptied = upd.execute() > 0;
}

// The same work in a unit of its own. False stands for an invalid id, a line that was not found
// and an error alike; no message is shown.
bool TDM_Sale::ClearEntryEmployees(int entryId)
{
    if (entryId <= 0)
        return false;
    try {
        TSaleUnit unit(connection());
        bool emptied = false;
        clearEntryEmployees(entryId, emptied);
        unit.commit();
        return emptied;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDM_Sale::SaveEntryEmployees(int kind)
{
    try {
        // With no set open there is nothing to store, which counts as success.
        if (!m_entryEmployees->IsOpen())
            return true;
        // A row left without an employee (its pick was refused) serves no
        // one: it is not stored, and a stored one goes.
        for (int r = m_entryEmployees->RowCount() - 1; r >= 0; --r)
            if (m_entryEmployees->Value(r, QStringLiteral("intEmployeeID")).toInt() <= 0)
                m_entryEmployees->Delete(r);
        if (m_entryEmployees->HasChanges()) {
            // An entry id of 0 means the set was opened for a line that is not stored, so its rows
            // would have nothing to belong to.
            if (m_entryEmployeesEntryId <= 0)
                RaiseError(QStringLiteral("没有找到相关数据"));
            TSaleUnit unit(connection());
            // The entry and its bill as they are now: a bill settled or
            // backed out since the dialog opened keeps its employees.
            TDAOQuery q(
                connection(),
                QStringLiteral("select b.intID, coalesce(b.intIsAccount, 0), coalesce(b.intBackOut, 0)"
                               " from Sale_BillEntry e join Sale_Bill b on b.intID = e.intBillID"
                               " where e.intID = :entry"));
            q.bind(QStringLiteral("entry"), m_entryEmployeesEntryId);
            q.open();
            // The entry must still exist and still belong to the bill it had when the set was
            // opened.
            if (!q.next() || q.value(0).toInt() != m_entryEmployeesBillId)
                RaiseError(QStringLiteral("没有找到相关数据"));
            // Voided is asked before settled, so a bill that is both is reported as voided.
            if (q.value(2).toInt() == 1)
                RaiseError(QStringLiteral("单据已作废,不能修改！"));
            if (q.value(1).toInt() == 1)
                RaiseError(QStringLiteral("单据已结算,不能修改！"));
            q.close();
            // Every row written belongs to the entry the set was opened for.
            const QList<qint64> keys = m_entryEmployees->WriteChanges(
                {{"intSaleEntryID", m_entryEmployeesEntryId}, {"intSaleBillID", m_entryEmployeesBillId}});
            unit.commit();
            // Comes after the commit: if the unit fails, the rows stay pending in the dialog and
            // can be saved again.
            m_entryEmployees->AcceptChanges(keys);
        } else {
            // Rows appended without a choice go.
            m_entryEmployees->AcceptChanges({});
        }
        QStringList names;
        for (int r = 0; r < m_entryEmployees->RowCount(); ++r)
            names.append(m_entryEmployees->Value(r, QStringLiteral("vhrEmployeeName")).toString().trimmed());
        // Joined with the semicolon that SyncEntryEmployees also splits on.
        const QString text = names.join(QLatin1Char(';'));
        // The names go into the entry the employees belong to, wherever the
        // cashier is in the grid.
        TBatchDataSet* entries = kind == 0 ? m_serviceEntries : m_productEntries;
        // Changes the line in the dataset, not in the table; the text is stored when the bill is
        // saved. With no names left the line keeps its old text.
        if (!text.isEmpty() && entries->IsOpen() && m_entryEmployeesEntryId > 0)
            for (int r = 0; r < entries->RowCount(); ++r)
                if (entries->Value(r, TBatchDataSet::KeyField()).toInt() == m_entryEmployeesEntryId)
                    entries->SetValue(r, QStringLiteral("vhrEmployeeName"), text);
        return true;
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
        return false;
    }
}

// ---------------------------------------------------------------- delete

void TDM_Sale::ClearUnionChildren(int parentBillId)
{
    // Removes only the link: the merged bills stay and stand on their own again. DeleteBill needs
    // this so that no bill points to one that is gone.
    TDAOQuery q(connection(),
                QStringLiteral("update Sale_Bill set intParentBillID = null where intParentBillID = :id"));
    q.bind(QStringLiteral("id"), parentBillId);
    q.execute();
}

// A bill with id 0 was not stored, so the database work is skipped and the row is just dropped
// from the desk. For a stored bill the back-out, the removal of the rows and the notice share one
// unit.
bool TDM_Sale::DeleteBill(QString* failure)
{
    if (!m_bill->IsOpen() || m_bill->IsEmpty())
        return false;
    const int billId = m_bill->Value(0, TBatchDataSet::KeyField()).toInt();
    try {
        if (billId > 0) {
            TSaleUnit unit(connection());
            // Has to come first, because backOut reads the code, date and identifier from the bill
            // row that is deleted below. The last argument tells it that the lines are about to
            // go.
            if (!backOut(billId, true, true)) {
                if (failure)
                    *failure = QStringLiteral("单据回滚失败！");
                return false;
            }
            ClearUnionChildren(billId);
            // The employees of the bill's lines go with them, also rows
            // that do not carry the bill id.
            TDAOQuery emp(connection(),
                          QStringLiteral("delete from Sale_EntryEmployee where intSaleBillID = :id"
                                         " or intSaleEntryID in (select intID from Sale_BillEntry"
                                         " where intBillID = :id)"));
            emp.bind(QStringLiteral("id"), billId);
            emp.execute();
            // The lines go before the bill they point to.
            for (const char* sql : {"delete from Sale_BillEntry where intBillID = :id",
                                    "delete from Sale_Bill where intID = :id"}) {
                TDAOQuery q(connection(), QLatin1String(sql));
                q.bind(QStringLiteral("id"), billId);
                q.execute();
            }
            AnnounceBillChanged(billId);
            unit.commit();
        }
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Information);
        if (failure)
            *failure = QStringLiteral("单据删除失败！");
        return false;
    }
    // If the caller has an outer transaction open, the bill stays on the desk until that one
    // commits.
    TransactionGuard::afterCommit(connection(), [this] { DropGoneBill(); });
    return true;
}

// The row has already gone from the database. Accepting the deletion right away clears it from the
// pending changes, so a later save does not try to delete it again.
void TDM_Sale::DropGoneBill()
{
    m_loaded = TLoadedState();
    m_loadedBillId = 0;
    if (!m_bill->IsOpen() || m_bill->IsEmpty())
        return;
    m_bill->Delete(0);
    m_bill->AcceptChanges({});
    if (!newMode())
        OpenBillEntries(0);
}

// ---------------------------------------------------------------- settle

bool TDM_Sale::MarkBillSettled(int billId)
{
    // An error is swallowed and reported as false, so the caller must check the result and give up
    // its unit, as SettleUnionChildren does.
    try {
        // The case has no else branch: a link to bill 7 becomes null when bill 7 is gone, while a
        // null, a 0 and a link to an existing parent stay unchanged.
        TDAOQuery q(
            connection(),
            QStringLiteral("update Sale_Bill set intIsAccount = 1, intAccountManID = @intAccountManID,"
                           " vhrAccountMan = @vhrAccountMan, dtmAccountTime = @dtmAccountTime,"
                           // A link to a bill that is gone is no link: a bill
                           // settled on its own is counted on its own.
                           " intParentBillID = case when coalesce(intParentBillID, 0) = 0 or exists"
                           " (select 1 from Sale_Bill p where p.intID = Sale_Bill.intParentBillID)"
                           " then intParentBillID end"
                           " where intID = @intID"));
        q.Params().setValue(QStringLiteral("@intID"), billId);
        q.Params().setValue(QStringLiteral("@intAccountManID"), operatorId());
        q.Params().setValue(QStringLiteral("@vhrAccountMan"), operatorName());
        q.Params().setValue(QStringLiteral("@dtmAccountTime"), now());
        q.execute();
        AnnounceBillChanged(billId);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Pairs each merged bill with its fill date, the day whose figures have to be refreshed when that
// bill is settled.
QList<QPair<int, QDate>> TDM_Sale::unionChildren(int parentBillId) const
{
    QList<QPair<int, QDate>> children;
    TDAOQuery q(connection(), QStringLiteral("select intID, dtmFillDate from Sale_Bill"
                                             " where intParentBillID = :id order by intID"));
    q.bind(QStringLiteral("id"), parentBillId);
    q.open();
    while (q.next())
        children.append({q.value(0).toInt(), DbTime::fromText(q.value(1).toString()).date()});
    return children;
}

// The extra condition matters for a parent id of 0: unmerged bills may hold 0 as their parent and
// would otherwise be returned as children.
QList<QPair<int, QString>> TDM_Sale::UnionChildGuids(int parentBillId) const
{
    QList<QPair<int, QString>> children;
    TDAOQuery q(connection(), QStringLiteral("select intID, uGUID from Sale_Bill where intParentBillID = :id"
                                             " and intParentBillID <> 0 order by intID"));
    q.bind(QStringLiteral("id"), parentBillId);
    q.open();
    while (q.next())
        children.append({q.value(0).toInt(), q.value(1).toString()});
    return children;
}

// Settles the merged bills together: the first one that fails ends the method before the commit.
// No merged bills counts as success.
bool TDM_Sale::SettleUnionChildren(int parentBillId)
{
    try {
        TSaleUnit unit(connection());
        // Read inside the unit: the bills merged now are settled, and none
        // that another workstation settled or voided meanwhile.
        const QList<QPair<int, QDate>> children = unionChildren(parentBillId);
        if (children.isEmpty())
            return true;
        // Raises EChangedElsewhere for a merged bill that is no longer open, before one of them is
        // marked.
        TUnionBills(connection()).RequireMergedBillsOpen(parentBillId);
        for (const auto& [id, fillDate] : children) {
            if (!MarkBillSettled(id))
                return false;
            // Id and date are copied into the request, because it runs after the commit, when the
            // loop is over. Each bill is refreshed for its own day.
            queueRequest([this, id, fillDate] { RequestBusinessDayRefresh(id, fillDate); });
        }
        unit.commit();
        return true;
    } catch (const EChangedElsewhere&) {
        // Passed on instead of turned into false, so the caller can tell a change by another
        // workstation from an ordinary failure.
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- back out

bool TDM_Sale::backOut(int billId, bool upload, bool linesGoing)
{
    // These are read before anything is changed; a bill that is not found ends the back-out with
    // false. The method has no unit of its own and relies on its callers for one.
    QString code;
    QString guid;
    QDate fillDate;
    {
        TDAOQuery q(connection(), QStringLiteral("select vhrBillCode, dtmFillDate, uGUID from Sale_Bill"
                                                 " where intID = :id"));
        q.bind(QStringLiteral("id"), billId);
        q.open();
        if (!q.next())
            return false;
        code = q.value(0).toString();
        fillDate = DbTime::fromText(q.value(1).toString()).date();
        guid = q.value(2).toString();
    }
    // The stock bills of the sale go first. If that is refused, the sale bill has not been touched
    // and the caller leaves without a commit. An unset hook counts as nothing to back out.
    if (BackOutStockBillsOfSale && !BackOutStockBillsOfSale(guid, code)) {
        Messenger().showMessage(QStringLiteral("产品作废失败！"));
        return false;
    }
    if (PrepareBillRecalc)
        PrepareBillRecalc();
    TDAOQuery q(
        connection(),
        QStringLiteral("update Sale_Bill set intBackOut = 1, vhrBackOutMan = :man where intID = :id"));
    q.bind(QStringLiteral("man"), operatorName()).bind(QStringLiteral("id"), billId);
    q.execute();
    AnnounceBillChanged(billId);
    queueRequest([this, billId, fillDate] { RequestBusinessDayRefresh(billId, fillDate); });
    // When the lines are about to be deleted, the recalculation is asked for now, while they can
    // still be read; after the commit they would be gone. Otherwise it waits, so that it sees the
    // committed bill.
    if (linesGoing) {
        if (RecalcBillTurnover)
            RecalcBillTurnover(billId, kRecalcDelayMs);
    } else {
        queueRequest([this, billId] {
            if (RecalcBillTurnover)
                RecalcBillTurnover(billId, kRecalcDelayMs);
        });
    }
    // The hook is looked up when the request runs, not when it is queued, so one unset in the
    // meantime is skipped.
    queueRequest([this, billId, upload] {
        if (UploadBackOutBill)
            UploadBackOutBill(billId, upload);
    });
    return true;
}

// Voids one bill in a unit of its own and leaves its lines in place. A refusal and an error both
// return false without a commit.
bool TDM_Sale::BackOutBill(int billId, bool upload)
{
    try {
        TSaleUnit unit(connection());
        if (!backOut(billId, upload))
            return false;
        unit.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// One unit covers the merged bills together. With three of them, a refusal at the second returns
// before the commit, so the first is not committed as voided alone. The parent bill itself is not
// touched.
bool TDM_Sale::BackOutUnionChildren(int parentBillId)
{
    try {
        TSaleUnit unit(connection());
        const QList<QPair<int, QDate>> children = unionChildren(parentBillId);
        for (const auto& child : children)
            if (!backOut(child.first, true))
                return false;
        unit.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
