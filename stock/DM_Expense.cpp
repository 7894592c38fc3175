/*
 * Stores, audits, voids, deletes and looks up the shop's expense and income bills, held as a head
 * row in Expense_Bill with its lines in Expense_BillEntry. A bill goes from LoadBill to an editing
 * window and back through SaveBill; the state taken at loading travels with it, so a change made
 * elsewhere is noticed before anything is written. Audit and back-out share one path, stamp, which
 * sets a time and a name under a condition on the row's present state, queues the upload and asks
 * for a business-day refresh once the change is committed. Deleting just sets a flag, so the
 * queries that list, load or total bills filter on it. The totals count audited bills that were
 * not backed out.
 */
#include "stock/DM_Expense.h"

#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "stock/StockBillState.h"

#include <QSet>
#include <QUuid>

TDM_Expense* DM_Expense = nullptr;

namespace {

const QString kExpenseCodeRule = QStringLiteral("店内开支单据号");
// A null flag counts as not deleted. The parentheses are needed because the text is joined to
// other conditions with "and"; without them the "or" would let through rows that fail those
// conditions.
const QString kLiveExpenseBill = QStringLiteral("(intIsDel is null or intIsDel = 0)");

// A null column becomes an invalid QDateTime, which expenseTimeValue turns back into null, so an
// unset time survives loading and saving.
QDateTime expenseTime(const QVariant& v)
{
    return v.isNull() ? QDateTime() : DbTime::fromText(v.toString());
}

// An invalid time is bound as a null of string type, not as an empty text, so that the "is null"
// tests on the time columns keep working.
QVariant expenseTimeValue(const QDateTime& t)
{
    return t.isValid() ? QVariant(DbTime::toText(t)) : QVariant(QMetaType(QMetaType::QString));
}

} // namespace

TDM_Expense::TDM_Expense(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Expense"));
}

TDM_Expense::~TDM_Expense()
{
    // The global is cleared only if it still points to this object; destroying another instance
    // must not disconnect the one in use.
    if (DM_Expense == this)
        DM_Expense = nullptr;
}

QSqlDatabase TDM_Expense::connection() const
{
    return DMSys->Connection();
}

// Appends to the list without clearing it. The order must match ListBillTypeCodes, since a name
// and its code are paired by position.
void TDM_Expense::ListBillTypeNames(QStringList& list)
{
    list << QStringLiteral("支出") << QStringLiteral("收入");
}

void TDM_Expense::ListBillTypeCodes(QStringList& list)
{
    list << QStringLiteral("1") << QStringLiteral("2");
}

// Anything that is not income, a null type included, reads as an expense. FindSql and GetTotals
// treat a null type the same way.
QString TDM_Expense::BillTypeName(const QVariant& type)
{
    return !type.isNull() && type.toInt() == Income ? QStringLiteral("收入") : QStringLiteral("支出");
}

// Sorting by length first is what makes the text order numeric: of "999" and "1000" plain text
// order would put "999" on top, and the next number would be built on the wrong one. Codes with
// any other character are passed over by the glob test.
QString TDM_Expense::NextBillCode() const
{
    // The highest number this numbering gave, deleted bills included: of the
    // numbers of digits only, the longest, then the highest by text.
    return DMSys->GenerateCode("select vhrBillCode as maxcode from Expense_Bill"
                               " where vhrBillCode <> '' and vhrBillCode not glob '*[^0-9]*'"
                               " order by length(vhrBillCode) desc, vhrBillCode desc limit 1",
                               kExpenseCodeRule);
}

// ---------------------------------------------------------------- save and load

int TDM_Expense::SaveBill(TExpenseBill& bill, const QString& userId, const QString& userName,
                          const QDateTime& now)
{
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    // All changes go into a copy. If anything below raises, the caller's bill keeps its old id,
    // code, line ids and loaded state and can be saved again.
    TExpenseBill saved = bill;
    if (saved.Id > 0) {
        TDAOQuery q(db, QStringLiteral("select dtmAuditTime, dtmBackOutTime, intFillManID, uGUID"
                                       " from Expense_Bill where intID = :nId and ") +
                            kLiveExpenseBill);
        q.bind(QStringLiteral("nId"), saved.Id);
        q.open();
        const bool stored = q.next();
        // Tested before the check of the loaded state, so a bill audited or backed out in the
        // meantime is refused with this message.
        if (stored && (!q.value(0).isNull() || !q.value(1).isNull()))
            RaiseError(QStringLiteral("不能保存!"));
        // Deleted or changed on another workstation since it was loaded.
        saved.Loaded.Check(db);
        // The values read below need a row, so a missing bill must end here at the latest.
        if (!stored)
            RaiseError(QStringLiteral("此单据已不存在,不能保存!"));
        // The maker comes from the database, not from the caller's copy; a null column gives 0,
        // which makes this save count as the first one below.
        saved.FillManId = q.value(2).toInt();
        if (saved.Guid.isEmpty())
            saved.Guid = q.value(3).toString();
    }
    // A GUID is made up only when neither the caller nor the stored row has one, so a bill keeps
    // its identity over later saves.
    if (saved.Guid.isEmpty())
        saved.Guid = NewGuidString();
    if (saved.Id <= 0) {
        // The number is taken inside the unit that stores the bill.
        saved.BillCode = NextBillCode();
        // An empty code and "-1" are both taken as a failed numbering; raising here keeps a bill
        // without a usable number out of the table.
        if (saved.BillCode.isEmpty() || saved.BillCode == QStringLiteral("-1"))
            RaiseError(QStringLiteral("无法生成单据号,请检查编码规则\"店内开支单据号\"!"));
    }
    // The test is on the maker, not on the id: a stored bill whose intFillManID is null or 0 also
    // takes the saving user as its maker, and its editor fields stay untouched.
    const bool firstSave = saved.FillManId == 0;
    if (firstSave) {
        saved.FillManId = userId.toInt();
        saved.FillMan = userName;
    } else {
        saved.EditManId = userId.toInt();
        saved.EditMan = userName;
        saved.EditTime = now;
    }

    // Shared by the two updates; the insert spells out the same columns itself. A new column has
    // to be added in both places and bound once in the common block after the branches.
    const QString columns =
        QStringLiteral("dtmBillDate = :dtmBillDate, intBillType = :intBillType, intDoManID = :intDoManID,"
                       " vhrDoMan = :vhrDoMan, vhrRemark = :vhrRemark, uGUID = :uGUID");
    TDAOQuery head(db);
    if (saved.Id <= 0) {
        head.setSql(QStringLiteral("insert into Expense_Bill (vhrBillCode, dtmBillDate, intBillType,"
                                   " intDoManID, vhrDoMan, vhrRemark, uGUID, intIsDel, intFillManID,"
                                   " vhrFillMan) values (:vhrBillCode, :dtmBillDate, :intBillType,"
                                   " :intDoManID, :vhrDoMan, :vhrRemark, :uGUID, 0, :intFillManID,"
                                   " :vhrFillMan)"));
        head.bind(QStringLiteral("vhrBillCode"), saved.BillCode);
        head.bind(QStringLiteral("intFillManID"), saved.FillManId);
        head.bind(QStringLiteral("vhrFillMan"), saved.FillMan);
    } else if (firstSave) {
        // The coalesce turns a null delete flag into 0 and leaves a set one alone, so saving never
        // revives a deleted bill.
        head.setSql(QStringLiteral("update Expense_Bill set ") + columns +
                    QStringLiteral(", intIsDel = coalesce(intIsDel, 0), intFillManID = :intFillManID,"
                                   " vhrFillMan = :vhrFillMan where intID = :nId"));
        head.bind(QStringLiteral("intFillManID"), saved.FillManId);
        head.bind(QStringLiteral("vhrFillMan"), saved.FillMan);
        head.bind(QStringLiteral("nId"), saved.Id);
    } else {
        head.setSql(QStringLiteral("update Expense_Bill set ") + columns +
                    QStringLiteral(", intIsDel = coalesce(intIsDel, 0), intEditManID = :intEditManID,"
                                   " vhrEditMan = :vhrEditMan, dtmEditDT = :dtmEditDT where intID = :nId"));
        head.bind(QStringLiteral("intEditManID"), saved.EditManId);
        head.bind(QStringLiteral("vhrEditMan"), saved.EditMan);
        head.bind(QStringLiteral("dtmEditDT"), expenseTimeValue(saved.EditTime));
        head.bind(QStringLiteral("nId"), saved.Id);
    }
    // These names occur in all three statements; the values that differ were bound in the branches
    // above.
    head.bind(QStringLiteral("dtmBillDate"), expenseTimeValue(saved.BillDate));
    head.bind(QStringLiteral("intBillType"), saved.BillType);
    head.bind(QStringLiteral("intDoManID"), saved.DoManId);
    head.bind(QStringLiteral("vhrDoMan"), saved.DoMan);
    head.bind(QStringLiteral("vhrRemark"), saved.Remark);
    head.bind(QStringLiteral("uGUID"), saved.Guid);
    head.execute();
    // The new id is needed at once: the lines are stored with it, and the queries below use it as
    // the bill key.
    if (saved.Id <= 0)
        saved.Id = int(head.lastInsertId());

    // The lines: those the bill no longer holds go, the others are written.
    QSet<int> kept;
    for (const TExpenseLine& line : saved.Lines)
        if (line.Id > 0)
            kept.insert(line.Id);
    {
        // The ids are collected before the first delete, so the table does not change while the
        // query is still stepping through it.
        QList<int> stored;
        TDAOQuery q(db, QStringLiteral("select intID from Expense_BillEntry where intBillID = :nBillID"));
        q.bind(QStringLiteral("nBillID"), saved.Id);
        q.open();
        while (q.next())
            stored << q.value(0).toInt();
        for (int id : stored) {
            if (kept.contains(id))
                continue;
            TDAOQuery del(db, QStringLiteral("delete from Expense_BillEntry where intID = :nId"));
            del.bind(QStringLiteral("nId"), id);
            del.execute();
        }
    }
    // Taken by reference, because the default property and the new ids have to end up in saved.
    for (TExpenseLine& line : saved.Lines) {
        // The property is the factor GetTotals multiplies the amount by. A null would make the
        // product null and the sum would skip the line; 1 counts it in full.
        if (line.Property.isNull())
            line.Property = 1;
        TDAOQuery q(db);
        if (line.Id > 0)
            q.setSql(QStringLiteral(
                "update Expense_BillEntry set intBillID = :intBillID, vhrItemName = :vhrItemName,"
                " decPayMoney = :decPayMoney, intProperty = :intProperty where intID = :nId"));
        else
            q.setSql(QStringLiteral("insert into Expense_BillEntry (intBillID, vhrItemName, decPayMoney,"
                                    " intProperty) values (:intBillID, :vhrItemName, :decPayMoney,"
                                    " :intProperty)"));
        q.bind(QStringLiteral("intBillID"), saved.Id);
        q.bind(QStringLiteral("vhrItemName"), line.ItemName);
        q.bind(QStringLiteral("decPayMoney"), line.PayMoney);
        q.bind(QStringLiteral("intProperty"), line.Property);
        if (line.Id > 0) {
            q.bind(QStringLiteral("nId"), line.Id);
            // An update that hits no row means the line was removed since the bill was loaded.
            // Raising gives up the whole save, including the head and the deletes already done.
            if (q.execute() != 1)
                RaiseError(QStringLiteral("此单据的明细已被修改,请重新打开!"));
        } else {
            q.execute();
            // Without the stored id a second save of the same bill would insert this line again.
            line.Id = int(q.lastInsertId());
        }
    }
    // Comes after the last write to head and lines and before the copy to the caller, so the state
    // handed back belongs to the bill as it is now stored.
    StockBillState::Saved(saved.Loaded, StockBillState::ExpenseBills(), saved.Id, db);
    guard.commit();
    // Handed over only after the commit, so the caller never sees ids of rows that were not kept.
    bill = saved;
    return bill.Id;
}

bool TDM_Expense::LoadBill(int billId, TExpenseBill& bill) const
{
    // Emptied first: when the bill is missing or deleted, the caller gets false and a blank bill,
    // not the remains of an earlier one.
    bill = TExpenseBill();
    const QSqlDatabase db = connection();
    // Taken before the rows are read. If another workstation writes in between, the state is older
    // than the data and a later check reports a change; in the reverse order the change could go
    // unnoticed.
    const TLoadedState loaded = StockBillState::Take(StockBillState::ExpenseBills(), billId, db);
    {
        TDAOQuery q(
            db, QStringLiteral("select intID, vhrBillCode, dtmBillDate, intBillType, intDoManID, vhrDoMan,"
                               " vhrRemark, intFillManID, vhrFillMan, intEditManID, vhrEditMan, dtmEditDT,"
                               " dtmAuditTime, vhrAuditMan, dtmBackOutTime, vhrBackOutMan, uGUID"
                               " from Expense_Bill where intID = :nId and ") +
                    kLiveExpenseBill);
        q.bind(QStringLiteral("nId"), billId);
        q.open();
        if (!q.next())
            return false;
        bill.Id = q.value(0).toInt();
        bill.BillCode = q.value(1).toString();
        bill.BillDate = expenseTime(q.value(2));
        // Type and handler stay variants, so a null in the row is kept apart from 0 and is written
        // back as null.
        bill.BillType = q.value(3);
        bill.DoManId = q.value(4);
        bill.DoMan = q.value(5).toString();
        bill.Remark = q.value(6).toString();
        bill.FillManId = q.value(7).toInt();
        bill.FillMan = q.value(8).toString();
        bill.EditManId = q.value(9).toInt();
        bill.EditMan = q.value(10).toString();
        bill.EditTime = expenseTime(q.value(11));
        bill.AuditTime = expenseTime(q.value(12));
        bill.AuditMan = q.value(13).toString();
        bill.BackOutTime = expenseTime(q.value(14));
        bill.BackOutMan = q.value(15).toString();
        bill.Guid = q.value(16).toString();
        bill.Loaded = loaded;
    }
    TDAOQuery q(db,
                QStringLiteral("select intID, vhrItemName, decPayMoney, intProperty from Expense_BillEntry"
                               " where intBillID = :nBillID order by intID"));
    q.bind(QStringLiteral("nBillID"), billId);
    q.open();
    // The braces fill TExpenseLine by position, so the columns selected above must stay in the
    // order of its members.
    while (q.next())
        bill.Lines.append({q.value(0).toInt(), q.value(1).toString(), q.value(2), q.value(3)});
    return true;
}

// Runs a query for a single id and answers 0 when there is none. The id is bound only if the text
// has the placeholder, so callers without one pass a 0 that is not used.
int TDM_Expense::oneId(const QString& sql, int billId) const
{
    TDAOQuery q(connection(), sql);
    if (sql.contains(QStringLiteral(":nId")))
        q.bind(QStringLiteral("nId"), billId);
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

int TDM_Expense::FirstBillId() const
{
    return oneId(QStringLiteral("select intID from Expense_Bill where intID > 0 and ") + kLiveExpenseBill +
                     QStringLiteral(" order by intID limit 1"),
                 0);
}

int TDM_Expense::LastBillId() const
{
    return oneId(QStringLiteral("select intID from Expense_Bill where intID > 0 and ") + kLiveExpenseBill +
                     QStringLiteral(" order by intID desc limit 1"),
                 0);
}

// The given bill need not exist or be live. With live bills 3, 5 and 8, 5 gives 3, 6 gives 5, and
// 3 gives 0 because nothing comes before it.
int TDM_Expense::PriorBillId(int billId) const
{
    return oneId(QStringLiteral("select intID from Expense_Bill where intID > 0 and intID < :nId and ") +
                     kLiveExpenseBill + QStringLiteral(" order by intID desc limit 1"),
                 billId);
}

// Given 0, this finds the same bill as FirstBillId; past the last live bill it answers 0.
int TDM_Expense::NextBillId(int billId) const
{
    return oneId(QStringLiteral("select intID from Expense_Bill where intID > :nId and ") + kLiveExpenseBill +
                     QStringLiteral(" order by intID limit 1"),
                 billId);
}

int TDM_Expense::FindBillByCode(const QString& code) const
{
    // Should several live bills carry the code, the one with the lowest id is taken.
    TDAOQuery q(connection(), QStringLiteral("select intID from Expense_Bill where ") + kLiveExpenseBill +
                                  QStringLiteral(" and vhrBillCode = :sCode order by intID limit 1"));
    q.bind(QStringLiteral("sCode"), code);
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

// ---------------------------------------------------------------- audit, void, delete

bool TDM_Expense::stamp(const QString& sql, int billId, const QString& man, const QDateTime& time,
                        bool withLines, const TLoadedState& loaded)
{
    // The statement passed in must use :dtmTime, :sMan and :nId, and its where clause decides
    // whether the bill is in the right state. Testing and writing in one statement leaves no gap
    // in which another workstation could change the row.
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    // Deleted or changed on another workstation since the window loaded it.
    loaded.Check(db);
    // The date is read before anything changes.
    const QDateTime billDate = GetBillDate(billId);
    TDAOQuery q(db, sql);
    q.bind(QStringLiteral("dtmTime"), DbTime::toText(time));
    q.bind(QStringLiteral("sMan"), man);
    q.bind(QStringLiteral("nId"), billId);
    // No row hit means the bill is missing, deleted or in the wrong state. The method leaves
    // without a commit, and nothing is queued or refreshed.
    if (q.execute() != 1)
        return false;
    // Head office learns of the change through the upload queue: its rows
    // are part of the change, and a queue that cannot be written takes the
    // change back.
    if (IsUploadMode && IsUploadMode()) {
        EnqueueBillUpload(billId);
        if (withLines)
            EnqueueEntriesUpload(billId);
    }
    // Registered before the commit but run after it: GetTotals may read over a connection of its
    // own, which would not see the change earlier. The date is captured by value, and a bill
    // without a date starts no refresh.
    TransactionGuard::afterCommit(db, [this, billDate] {
        if (StartBusinessDayRefresh && billDate.isValid())
            StartBusinessDayRefresh(kBusinessDayGroup, billDate.date());
    });
    guard.commit();
    return true;
}

// Queues the lines along with the head, unlike a back-out. False means the bill was not open for
// audit; a failed check of the loaded state raises instead.
bool TDM_Expense::AuditBill(int billId, const QString& auditMan, const QDateTime& auditTime,
                            const TLoadedState& loaded)
{
    // Only a bill that counts nowhere yet is audited; one audited on another
    // workstation since it was shown keeps its auditor and time.
    return stamp(QStringLiteral("update Expense_Bill set dtmAuditTime = :dtmTime, vhrAuditMan = :sMan"
                                " where intID = :nId and dtmAuditTime is null and dtmBackOutTime is null"
                                " and ") +
                     kLiveExpenseBill,
                 billId, auditMan, auditTime, true, loaded);
}

// Requires an audited bill. A second back-out hits no row and returns false, so the first name and
// time stay. The caller passes no loaded state, so the conditions in the statement do the
// deciding, and just the head is queued because the lines do not change.
bool TDM_Expense::BackOutBill(int billId, const QString& backOutMan, const QDateTime& backOutTime)
{
    return stamp(QStringLiteral("update Expense_Bill set dtmBackOutTime = :dtmTime, vhrBackOutMan = :sMan"
                                " where intID = :nId and dtmAuditTime is not null and dtmBackOutTime is null"
                                " and ") +
                     kLiveExpenseBill,
                 billId, backOutMan, backOutTime, false, TLoadedState());
}

bool TDM_Expense::DeleteBill(int billId, const TLoadedState& loaded)
{
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    // Deleted or changed on another workstation since the window loaded it.
    loaded.Check(db);
    // The row and its lines stay in the tables, so NextBillCode still counts the number and does
    // not hand it out again. Audited or backed-out bills are not matched and give false.
    TDAOQuery q(db, QStringLiteral("update Expense_Bill set intIsDel = 1 where intID = :nId"
                                   " and dtmAuditTime is null and dtmBackOutTime is null"));
    q.bind(QStringLiteral("nId"), billId);
    if (q.execute() != 1)
        return false;
    guard.commit();
    return true;
}

// Stays true after a back-out, because that leaves the audit time in place; ask IsBackedOut as
// well to know whether the bill still counts. A missing bill gives false.
bool TDM_Expense::IsAudited(int billId) const
{
    TDAOQuery q(connection(), QStringLiteral("select dtmAuditTime from Expense_Bill where intID = :nId"));
    q.bind(QStringLiteral("nId"), billId);
    q.open();
    return q.next() && !q.value(0).isNull();
}

bool TDM_Expense::IsBackedOut(int billId) const
{
    TDAOQuery q(connection(), QStringLiteral("select dtmBackOutTime from Expense_Bill where intID = :nId"));
    q.bind(QStringLiteral("nId"), billId);
    q.open();
    return q.next() && !q.value(0).isNull();
}

QString TDM_Expense::GetBillGuid(int billId) const
{
    TDAOQuery q(connection(), QStringLiteral("select uGUID from Expense_Bill where intID = :nId"));
    q.bind(QStringLiteral("nId"), billId);
    q.open();
    return q.next() ? q.value(0).toString() : QString();
}

// Writes directly, with no transaction of its own and no test of the bill's state; an unknown id
// changes nothing.
void TDM_Expense::SetBillGuid(int billId, const QString& guid)
{
    TDAOQuery q(connection(), QStringLiteral("update Expense_Bill set uGUID = :sGuid where intID = :nId"));
    q.bind(QStringLiteral("sGuid"), guid);
    q.bind(QStringLiteral("nId"), billId);
    q.execute();
}

// A missing or deleted bill and a bill without a date all give an invalid time, so callers must
// test it, as stamp does before the refresh.
QDateTime TDM_Expense::GetBillDate(int billId) const
{
    TDAOQuery q(connection(), QStringLiteral("select dtmBillDate from Expense_Bill where intID = :nId and ") +
                                  kLiveExpenseBill);
    q.bind(QStringLiteral("nId"), billId);
    q.open();
    return q.next() ? expenseTime(q.value(0)) : QDateTime();
}

// Does nothing unless upload mode is on and both hooks are set. It uses the same connection as
// stamp, so within an audit or back-out the queue row belongs to that transaction.
void TDM_Expense::EnqueueBillUpload(int billId)
{
    if (!IsUploadMode || !IsUploadMode() || !EnqueueUpload)
        return;
    EnqueueUpload(connection(), QStringLiteral("expense_bill"), GetBillGuid(billId), billId);
}

void TDM_Expense::EnqueueEntriesUpload(int billId)
{
    if (!IsUploadMode || !IsUploadMode() || !EnqueueUpload)
        return;
    // The ids are read and the query is closed by the inner block before EnqueueUpload is called
    // with the same connection.
    QList<int> ids;
    {
        TDAOQuery q(connection(), QStringLiteral("select intID from Expense_BillEntry where intBillID = :nId"
                                                 " order by intID"));
        q.bind(QStringLiteral("nId"), billId);
        q.open();
        while (q.next())
            ids << q.value(0).toInt();
    }
    // Lines are queued by id with an empty GUID, since SaveBill stores a GUID for the head only.
    for (int id : ids)
        EnqueueUpload(connection(), QStringLiteral("expense_billentry"), QString(), id);
}

// ---------------------------------------------------------------- totals and lists

void TDM_Expense::GetTotals(Money& expense, Money& income, const QDate& fromDate, const QDate& toDate) const
{
    // Reset before anything can fail, so a raise does not leave the caller with the totals of an
    // earlier call.
    expense = Money();
    income = Money();
    // A connection of its own: the business-day worker calls this on its
    // thread while the main connection serves the windows.
    const QString name =
        QStringLiteral("korvane_expense_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        // The handle lives inside the try block so that it is gone before removeDatabase runs on
        // either path; Qt warns about a connection still in use. The random part of the name keeps
        // simultaneous calls from sharing one connection.
        QSqlDatabase db = TDBHelper::OpenConnection(DMSys->ConnectionString(), name, 5000, true);
        GetTotals(db, expense, income, fromDate, toDate);
        db.close();
    } catch (...) {
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);
}

void TDM_Expense::GetTotals(const QSqlDatabase& db, Money& expense, Money& income, const QDate& fromDate,
                            const QDate& toDate)
{
    expense = Money();
    income = Money();
    // Lines of 50 on an expense bill, 30 on a bill without a type and 20 on an income bill, all
    // with property 1, give an expense of 80 and an income of 20. Bills without a date are left
    // out.
    TDAOQuery q(
        db, QStringLiteral("select sum(case when a.intBillType = 1 or a.intBillType is null"
                           " then b.decPayMoney * b.intProperty else 0 end),"
                           " sum(case when a.intBillType = 2 then b.decPayMoney * b.intProperty else 0 end)"
                           " from Expense_Bill a left join Expense_BillEntry b on a.intID = b.intBillID"
                           " where (a.intIsDel is null or a.intIsDel = 0)"
                           " and a.dtmAuditTime is not null and a.dtmBackOutTime is null"
                           " and a.dtmBillDate is not null"
                           " and a.dtmBillDate >= :dtmBegin and a.dtmBillDate < :dtmAfter"));
    q.bind(QStringLiteral("dtmBegin"), DbTime::toText(fromDate));
    // The upper bound is the day after, exclusive: with toDate on the 5th, a bill of the 5th at
    // 23:59 is below the start of the 6th and still counts.
    q.bind(QStringLiteral("dtmAfter"), DbTime::toText(toDate.addDays(1)));
    q.open();
    // The sums come without a "group by", so one row arrives even when no bill matches; both of
    // its values are null then.
    if (q.next()) {
        expense = Money::fromVariant(q.value(0));
        income = Money::fromVariant(q.value(1));
    }
}

// Names from bills not yet audited are included, those of deleted or backed-out bills are not.
// Because of the left join, a line whose bill row is missing passes the tests as well.
QStringList TDM_Expense::ListItemNames() const
{
    TDAOQuery q(connection(), QStringLiteral("select distinct a.vhrItemName from Expense_BillEntry a"
                                             " left join Expense_Bill b on a.intBillID = b.intID"
                                             " where (b.intIsDel is null or b.intIsDel <> 1)"
                                             " and b.dtmBackOutTime is null and a.vhrItemName <> ''"
                                             " order by a.vhrItemName"));
    q.open();
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QList<TExpensePendingBill> TDM_Expense::ListPendingBills() const
{
    TDAOQuery q(connection(), QStringLiteral("select intID, vhrBillCode, intBillType, dtmBillDate, vhrRemark,"
                                             " vhrDoMan, vhrFillMan, vhrEditMan, uGUID from Expense_Bill"
                                             " where ") +
                                  kLiveExpenseBill +
                                  QStringLiteral(" and dtmAuditTime is null and dtmBackOutTime is null"
                                                 " order by intID"));
    q.open();
    QList<TExpensePendingBill> list;
    // Filled by position, so the select order must follow the members of TExpensePendingBill. A
    // null type arrives here as 0, which BillTypeName still shows as an expense.
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), expenseTime(q.value(3)),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                     q.value(7).toString(), q.value(8).toString()});
    return list;
}

// The two names in the case expression must equal those of ListBillTypeNames, as FindFields offers
// these as the choices to compare with. The where clause stands last, so further conditions can
// follow with "and".
QString TDM_Expense::FindSql()
{
    // The type is listed by its name (a bill without a type is an expense),
    // so that the list shows and the condition builder compares the names.
    return QStringLiteral(
        "select intID, vhrBillCode, dtmBillDate, vhrDoMan, vhrRemark, vhrFillMan, vhrEditMan,"
        " dtmEditDT, case when intBillType = 2 then '收入' else '支出' end as vhrBillType"
        " from Expense_Bill where (intIsDel is null or intIsDel = 0)");
}

// The names must match the columns of FindSql, including the alias vhrBillType. The id is listed
// but hidden, since it has no label to show.
TQueryFieldList TDM_Expense::FindFields()
{
    TQueryFieldList fields;
    const auto add = [&fields](const char* name, const char* label, bool visible, const char* format = "") {
        TQueryField f;
        f.Name = QString::fromUtf8(name);
        f.Label = QString::fromUtf8(label);
        f.Visible = visible;
        f.DisplayFormat = QString::fromUtf8(format);
        fields << f;
    };
    add("intID", "", false);
    add("vhrBillCode", "单据号", true);
    add("dtmBillDate", "单据日期", true, "yyyy年MM月dd日");
    add("vhrDoMan", "经办人", true);
    add("vhrRemark", "说明", true);
    add("vhrFillMan", "制单人", true);
    add("vhrEditMan", "修改人", true);
    add("dtmEditDT", "修改时间", true, "yyyy-MM-dd hh:mm:ss");
    add("vhrBillType", "单据类型", true);
    // Fills the pick list of the field added last, so vhrBillType has to stay the final add; a
    // field put after it would receive the names instead.
    ListBillTypeNames(fields.last().PickList);
    return fields;
}
