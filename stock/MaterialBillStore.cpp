/*
 * Reads, checks, saves and deletes stock bills, held as one head row in Material_Bill and its
 * lines in Material_BillEntry. The lookup functions hand out a bill id, LoadBill turns it into a
 * head, and the entry model carries the lines. Before a save, ValidateBill has to run: it drops
 * empty rows and puts the accounting year and period into the head, which SaveBill then stores
 * without checking them again. The loaded state taken by LoadBill travels with the bill, and
 * saving a stored bill or deleting one tests it inside the transaction before anything is written.
 */
#include "stock/MaterialBillStore.h"

#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "stock/DM_Material.h"
#include "stock/MaterialBillEntries.h"
#include "stock/StockBillState.h"

#include <cmath>

namespace {

QSqlDatabase dbBillStore()
{
    return DMSys->Connection();
}

// Gives the first column of the first row, or 0 when nothing matches. Callers read 0 as "no bill",
// so the statement has to select an id first.
int oneIdBillStore(const QString& sql, int billType, int billId = 0)
{
    TDAOQuery q(dbBillStore(), sql);
    q.bind(QStringLiteral("nBillType"), billType);
    // The first and last lookups have no bill id in their text, so the value is bound only where
    // the placeholder occurs.
    if (sql.contains(QLatin1String(":nBillID")))
        q.bind(QStringLiteral("nBillID"), billId);
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

// Columns are read by position, so each statement passed in must select id, code and name in that
// order.
QList<TMaterialBillPick> picksBillStore(const QString& sql)
{
    QList<TMaterialBillPick> list;
    TDAOQuery q(dbBillStore(), sql);
    q.open();
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return list;
}

// Shared by the owner list and the handler list. An employee whose bitIsDel or intStatus is null
// is left out, because a comparison with null is not true in SQL.
QList<TMaterialBillPick> employeesBillStore()
{
    return picksBillStore(QStringLiteral("select intID, vhrCode, vhrName from Employee"
                                         " where bitIsDel = 0 and intStatus <> 2 order by vhrCode"));
}

// Turns empty text into a null value so that the column holds NULL rather than an empty string.
// LoadBill reads such a NULL back as empty text.
QVariant nullIfEmptyBillStore(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Inside the save's unit: a bill audited or voided meanwhile is refused as
// such; then one deleted or changed since it was loaded.
void checkStoredBillStore(const QSqlDatabase& db, const TMaterialBillHead& head)
{
    TDAOQuery q(db,
                QStringLiteral("select coalesce(intIsAudit, 0), coalesce(intBackOut, 0) from Material_Bill"
                               " where intID = :nBillID"));
    q.bind(QStringLiteral("nBillID"), head.Id);
    q.open();
    // A bill that no longer exists gives no row and passes this test; it is left to the loaded
    // state's check below.
    if (q.next() && (q.value(0).toInt() != 0 || q.value(1).toInt() != 0))
        RaiseError(QStringLiteral("单据已审核或已作废,不能保存！"));
    head.Loaded.Check(db);
}

} // namespace

// Answers true only when exactly one row has this type id. When it answers false because of a
// second row, name and display have already been overwritten.
bool TMaterialBillStore::LoadBillType(int billType, QString& name, QString& display)
{
    TDAOQuery q(
        dbBillStore(),
        QStringLiteral("select vhrName, vhrDisplay from Material_ManageType where intID = :nBillType"));
    q.bind(QStringLiteral("nBillType"), billType);
    q.open();
    if (!q.next())
        return false;
    name = q.value(0).toString();
    display = q.value(1).toString();
    return !q.next();
}

// The bill type decides which table the other party comes from: Material_Company for purchases and
// returns to a company, Member_Info for sales and returns from a buyer, nobody for allotments. The
// remaining types, CheckIn among them, fall through to the employees.
QList<TMaterialBillPick> TMaterialBillStore::OwnerList(int billType)
{
    switch (billType) {
    case TDM_Material::BuyIn:
    case TDM_Material::CompanyBackOut:
        return picksBillStore(QStringLiteral("select intID, vhrCode, vhrName from Material_Company"
                                             " where intStatus = 0 order by intShowNO, vhrCode"));
    case TDM_Material::SaleOut:
    case TDM_Material::BuyerBackIn:
        return picksBillStore(QStringLiteral("select intID, vhrCode, vhrName from Member_Info"
                                             " where coalesce(intIsDel, 0) = 0 order by vhrCode"));
    case TDM_Material::AllotIn:
    case TDM_Material::AllotOut:
        return {};
    default:
        return employeesBillStore();
    }
}

// Allotment bills have no handler, just as they have no owner; the other types offer the
// employees.
QList<TMaterialBillPick> TMaterialBillStore::HandlerList(int billType)
{
    if (billType == TDM_Material::AllotIn || billType == TDM_Material::AllotOut)
        return {};
    return employeesBillStore();
}

// Both type and id must match, so an id belonging to another bill type counts as not found. In
// that case the caller's head stays as it was.
bool TMaterialBillStore::LoadBill(int billType, int billId, TMaterialBillHead& head)
{
    // Taken before the head is read. A change made between the two reads then leaves the state
    // older than the head, so that the check at save time can notice it; in the reverse order that
    // change would pass for already seen.
    const TLoadedState loaded = StockBillState::Take(StockBillState::StockBills(), billId, dbBillStore());
    TDAOQuery q(
        dbBillStore(),
        QStringLiteral("select intID, intBillType, vhrBillCode, dtmBillDate, intAccountYear,"
                       " intAccountPeriod, intCustomOwnerID, vhrCustomOwnerCode, vhrCustomOwnerName,"
                       " intCustomEmployeeID, vhrCustomEmployeeCode, vhrCustomEmployeeName, vhrRemark,"
                       " intCreateManID, vhrCreateMan, vhrEditMan, dtmEditDT, vhrAuditMan, intIsAudit,"
                       " intBackOut from Material_Bill where intBillType = :nBillType and intID = :nBillID"));
    q.bind(QStringLiteral("nBillType"), billType);
    q.bind(QStringLiteral("nBillID"), billId);
    q.open();
    if (!q.next())
        return false;
    // Starts from a fresh head so that no value of a previously shown bill survives in a field not
    // read below.
    head = TMaterialBillHead();
    head.Id = q.value(0).toInt();
    head.BillType = q.value(1).toInt();
    head.BillCode = q.value(2).toString();
    head.BillDate = DbTime::fromText(q.value(3).toString());
    head.AccountYear = q.value(4).toInt();
    head.AccountPeriod = q.value(5).toInt();
    // Kept as a variant, unlike the plain ids, so that a missing owner stays null instead of
    // becoming 0 and is written back as null by SaveBill. The handler id is treated the same way.
    head.OwnerId = q.value(6);
    head.OwnerCode = q.value(7).toString();
    head.OwnerName = q.value(8).toString();
    head.HandlerId = q.value(9);
    head.HandlerCode = q.value(10).toString();
    head.HandlerName = q.value(11).toString();
    head.Remark = q.value(12).toString();
    head.CreateManId = q.value(13).toInt();
    head.CreateMan = q.value(14).toString();
    head.EditMan = q.value(15).toString();
    head.EditTime = DbTime::fromText(q.value(16).toString());
    head.AuditMan = q.value(17).toString();
    head.IsAudit = q.value(18).toInt();
    head.BackOut = q.value(19).toInt();
    head.Loaded = loaded;
    return true;
}

// First, last, prior and next all go by id, not by bill code or date. Gives 0 when the type has no
// bills.
int TMaterialBillStore::FirstBillId(int billType)
{
    return oneIdBillStore(QStringLiteral("select intID from Material_Bill where intBillType = :nBillType"
                                         " order by intID limit 1"),
                          billType);
}

int TMaterialBillStore::LastBillId(int billType)
{
    return oneIdBillStore(QStringLiteral("select intID from Material_Bill where intBillType = :nBillType"
                                         " order by intID desc limit 1"),
                          billType);
}

// Wraps round at the start. With ids 3, 7 and 9, the bill before 7 is 3, and the one before 3 is 9
// because the lookup finds nothing smaller. An id of 0, as an unsaved bill has, goes straight to
// the last bill.
int TMaterialBillStore::PriorBillId(int billType, int billId)
{
    const int id = billId > 0
                       ? oneIdBillStore(QStringLiteral("select intID from Material_Bill where intBillType ="
                                                       " :nBillType and intID < :nBillID"
                                                       " order by intID desc limit 1"),
                                        billType, billId)
                       : 0;
    return id > 0 ? id : LastBillId(billType);
}

// Mirror of PriorBillId: with ids 3, 7 and 9, the bill after 9 is 3, and an id of 0 leads to the
// first bill.
int TMaterialBillStore::NextBillId(int billType, int billId)
{
    const int id = billId > 0
                       ? oneIdBillStore(QStringLiteral("select intID from Material_Bill where intBillType ="
                                                       " :nBillType and intID > :nBillID"
                                                       " order by intID limit 1"),
                                        billType, billId)
                       : 0;
    return id > 0 ? id : FirstBillId(billType);
}

// Searches within one bill type only and matches the whole code. An empty code gives 0 without a
// query, the same answer as a code that is not found.
int TMaterialBillStore::FindBillByCode(int billType, const QString& code)
{
    if (code.isEmpty())
        return 0;
    TDAOQuery q(dbBillStore(), QStringLiteral("select intID from Material_Bill where intBillType = :nBillType"
                                              " and vhrBillCode = :sCode"));
    q.bind(QStringLiteral("nBillType"), billType);
    q.bind(QStringLiteral("sCode"), code);
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

// The accounting period is the calendar month of the date: 15 March 2024 looks up year 2024,
// period 3. Answers false when that row is missing, is doubled or is already posted, and then
// leaves year and period untouched.
bool TMaterialBillStore::CheckPeriod(const QDateTime& billDate, int& year, int& period)
{
    TDAOQuery q(dbBillStore(),
                QStringLiteral("select intAccountYear, intAccountPeriod, intIsPost"
                               " from Material_AccountMonth"
                               " where intAccountYear = :nYear and intAccountPeriod = :nMonth"));
    q.bind(QStringLiteral("nYear"), billDate.date().year());
    q.bind(QStringLiteral("nMonth"), billDate.date().month());
    q.open();
    if (!q.next())
        return false;
    const int y = q.value(0).toInt();
    const int p = q.value(1).toInt();
    const bool posted = q.value(2).toInt() != 0;
    // Stepping on to look for a second row leaves the current one, which is why its values were
    // copied out beforehand.
    if (q.next() || posted)
        return false;
    year = y;
    period = p;
    return true;
}

// Stops at the first failure. The row in the result is -1 for the bill as a whole, -2 for the
// date, and otherwise the index of the entry at fault, counted after the empty rows have been
// removed. Head and entries may be changed even when the check fails, so the caller must not treat
// this as a read-only test.
TMaterialBillStore::TCheck TMaterialBillStore::ValidateBill(TMaterialBillHead& head,
                                                            TMaterialBillEntryModel& entries)
{
    auto fail = [](const QString& message, int row) { return TCheck{false, message, row}; };
    // Only a stored bill can be voided or audited. SaveBill tests both again inside its
    // transaction, since another user may act between this check and the write.
    if (head.Id > 0 && DM_Material->IsBillBackedOut(head.Id))
        return fail(QStringLiteral("单据已作废,不能保存！"), -1);
    if (head.Id > 0 && DM_Material->IsBillAudited(head.Id))
        return fail(QStringLiteral("单据已审核,不能保存！"), -1);
    if (!head.BillDate.isValid() || !IsValidDateValue(head.BillDate.date(), false))
        return fail(QStringLiteral("单据日期不正确，请重新输入！"), -2);
    int year = 0;
    int period = 0;
    // A missing month may simply not be opened yet, so the next period is opened once and the
    // lookup repeated. The second lookup is still needed: the newly opened period need not be the
    // month of this bill, and a posted month stays refused.
    if (!CheckPeriod(head.BillDate, year, period)) {
        bool opened = false;
        try {
            opened = DM_Material->OpenNextPeriod();
        } catch (const std::exception&) {
            // A failure to open the period becomes an ordinary check result, so the user gets the
            // message and the cursor can go to the date.
            opened = false;
        }
        if (!opened)
            return fail(QStringLiteral("创建会计期间时出错，请重试..."), -2);
        if (!CheckPeriod(head.BillDate, year, period))
            return fail(QStringLiteral("单据日期所在的会计期间已经结转或不存在！"), -2);
    }
    head.AccountYear = year;
    head.AccountPeriod = period;
    // An empty last row is where the cursor waits for the next product; it
    // is not an entry.
    for (int row = entries.rowCount() - 1; row >= 0; --row) {
        // Rows are visited from the bottom up so that a deletion does not shift those still to
        // come. All three fields must be empty: a row with only an amount typed stays and fails
        // the code check below. A stored row removed here is deleted from the table by the save.
        if (entries.Value(row, QStringLiteral("intMaterialID")).isNull() &&
            entries.Value(row, QStringLiteral("vhrMaterialCode")).toString().isEmpty() &&
            entries.Value(row, QStringLiteral("decAmount")).isNull())
            entries.DeleteEntry(row);
    }
    for (int row = 0; row < entries.rowCount(); ++row) {
        if (entries.Value(row, QStringLiteral("vhrMaterialCode")).toString().isEmpty())
            return fail(QStringLiteral("产品编码不能为空，请输入！"), row);
        if (entries.Value(row, QStringLiteral("vhrMaterialName")).toString().isEmpty())
            return fail(QStringLiteral("产品名称不能为空，请输入！"), row);
        const int product = entries.Value(row, QStringLiteral("intMaterialID")).toInt();
        // A null product id reads as 0, so a code and name typed without a product behind them end
        // here.
        if (product <= 0)
            return fail(QStringLiteral("没有找到产品，请重新输入！"), row);
        const double amount = entries.Value(row, QStringLiteral("decAmount")).toDouble();
        // Written as a negation so that a value that is not a number is refused along with zero,
        // negative and null amounts.
        if (!(amount > 0)) {
            return fail(QStringLiteral("%1%2 数量应该大于0")
                            .arg(entries.Value(row, QStringLiteral("vhrMaterialCode")).toString(),
                                 entries.Value(row, QStringLiteral("vhrMaterialName")).toString()),
                        row);
        }
        // Stock is compared in base units: an amount of 3 at a rate of 12 asks for 36. A rate that
        // is null, zero or negative counts as 1, so the same amount asks for 3.
        const double rate = entries.Value(row, QStringLiteral("decUnitChangeRate")).toDouble();
        if (!DM_Material->HasEnoughStock(head.BillType, product, amount * (rate > 0 ? rate : 1))) {
            // The message has to be built before ClearEntry, which wipes the code and name it
            // quotes. The cleared row then counts as empty, and the next ValidateBill drops it
            // unless it is filled again.
            const TCheck check =
                fail(QStringLiteral("%1%2 库存量不足")
                         .arg(entries.Value(row, QStringLiteral("vhrMaterialCode")).toString(),
                              entries.Value(row, QStringLiteral("vhrMaterialName")).toString()),
                     row);
            entries.ClearEntry(row);
            return check;
        }
    }
    return TCheck();
}

// Writes the head, then the removed lines, then the remaining ones, and returns the bill id.
// Expects ValidateBill to have passed on the same head and entries. Errors are raised rather than
// returned.
int TMaterialBillStore::SaveBill(TMaterialBillHead& head, TMaterialBillEntryModel& entries)
{
    const QSqlDatabase db = dbBillStore();
    const TCurrentUser user = DMSys->CurrentUser();
    const QDateTime now = DMSys->GetNow();
    // The work is done on a copy, so an error before the commit leaves the caller's head without a
    // new id, code or editor, and the entries still as edited.
    TMaterialBillHead saved = head;
    TransactionGuard guard(db);
    if (saved.Id <= 0) {
        // The code and creator are set only at the first save; the update below names neither, so
        // they stay fixed for the life of the bill.
        saved.BillCode = DM_Material->NextBillCode();
        saved.CreateManId = user.UserID.toInt();
        saved.CreateMan = user.UserName;
        TDAOQuery q(
            db, QStringLiteral("insert into Material_Bill (intBillType, vhrBillCode, dtmBillDate,"
                               " intAccountYear, intAccountPeriod, intCustomOwnerID, vhrCustomOwnerCode,"
                               " vhrCustomOwnerName, intCustomEmployeeID, vhrCustomEmployeeCode,"
                               " vhrCustomEmployeeName, vhrRemark, intCreateManID, vhrCreateMan,"
                               " vhrOPType, intIsAudit, intBackOut) values (:nType, :sCode, :dDate, :nYear,"
                               " :nPeriod, :nOwner, :sOwnerCode, :sOwnerName, :nHandler, :sHandlerCode,"
                               " :sHandlerName, :sRemark, :nCreateID, :sCreate, '库房管理', 0, 0)"));
        q.bind(QStringLiteral("nType"), saved.BillType);
        q.bind(QStringLiteral("sCode"), saved.BillCode);
        q.bind(QStringLiteral("dDate"), DbTime::toText(saved.BillDate));
        q.bind(QStringLiteral("nYear"), saved.AccountYear);
        q.bind(QStringLiteral("nPeriod"), saved.AccountPeriod);
        q.bind(QStringLiteral("nOwner"), saved.OwnerId);
        q.bind(QStringLiteral("sOwnerCode"), nullIfEmptyBillStore(saved.OwnerCode));
        q.bind(QStringLiteral("sOwnerName"), nullIfEmptyBillStore(saved.OwnerName));
        q.bind(QStringLiteral("nHandler"), saved.HandlerId);
        q.bind(QStringLiteral("sHandlerCode"), nullIfEmptyBillStore(saved.HandlerCode));
        q.bind(QStringLiteral("sHandlerName"), nullIfEmptyBillStore(saved.HandlerName));
        q.bind(QStringLiteral("sRemark"), nullIfEmptyBillStore(saved.Remark));
        q.bind(QStringLiteral("nCreateID"), saved.CreateManId);
        q.bind(QStringLiteral("sCreate"), saved.CreateMan);
        q.execute();
        // The entries written below need this id as their intBillID.
        saved.Id = int(q.lastInsertId());
    } else {
        checkStoredBillStore(db, saved);
        saved.EditMan = user.UserName;
        saved.EditTime = now;
        // The condition repeats the audited and voided test within the write itself, so a bill
        // that changes after the check above matches no row. Null flags count as 0 and are stored
        // as 0 from here on.
        TDAOQuery q(
            db, QStringLiteral("update Material_Bill set dtmBillDate = :dDate, intAccountYear = :nYear,"
                               " intAccountPeriod = :nPeriod, intCustomOwnerID = :nOwner,"
                               " vhrCustomOwnerCode = :sOwnerCode, vhrCustomOwnerName = :sOwnerName,"
                               " intCustomEmployeeID = :nHandler, vhrCustomEmployeeCode = :sHandlerCode,"
                               " vhrCustomEmployeeName = :sHandlerName, vhrRemark = :sRemark,"
                               " intEditManID = :nEditID, vhrEditMan = :sEdit, dtmEditDT = :dEdit,"
                               " intIsAudit = coalesce(intIsAudit, 0), intBackOut = coalesce(intBackOut, 0)"
                               " where intID = :nBillID and coalesce(intIsAudit, 0) = 0"
                               " and coalesce(intBackOut, 0) = 0"));
        q.bind(QStringLiteral("dDate"), DbTime::toText(saved.BillDate));
        q.bind(QStringLiteral("nYear"), saved.AccountYear);
        q.bind(QStringLiteral("nPeriod"), saved.AccountPeriod);
        q.bind(QStringLiteral("nOwner"), saved.OwnerId);
        q.bind(QStringLiteral("sOwnerCode"), nullIfEmptyBillStore(saved.OwnerCode));
        q.bind(QStringLiteral("sOwnerName"), nullIfEmptyBillStore(saved.OwnerName));
        q.bind(QStringLiteral("nHandler"), saved.HandlerId);
        q.bind(QStringLiteral("sHandlerCode"), nullIfEmptyBillStore(saved.HandlerCode));
        q.bind(QStringLiteral("sHandlerName"), nullIfEmptyBillStore(saved.HandlerName));
        q.bind(QStringLiteral("sRemark"), nullIfEmptyBillStore(saved.Remark));
        q.bind(QStringLiteral("nEditID"), user.UserID.toInt());
        q.bind(QStringLiteral("sEdit"), saved.EditMan);
        q.bind(QStringLiteral("dEdit"), DbTime::toText(now));
        q.bind(QStringLiteral("nBillID"), saved.Id);
        if (q.execute() != 1)
            RaiseError(QStringLiteral("单据已审核或已作废,不能保存！"));
    }

    // The direction known to the code is only the fallback: a non-null intProperty of the bill
    // type in Material_ManageType wins. The result is copied into each entry of the bill.
    int property = TDM_Material::StockDirection(saved.BillType);
    {
        TDAOQuery q(db, QStringLiteral("select intProperty from Material_ManageType where intID = :nType"));
        q.bind(QStringLiteral("nType"), saved.BillType);
        q.open();
        if (q.next() && !q.value(0).isNull())
            property = q.value(0).toInt();
    }
    // The bill id in the condition keeps a listed id from removing a line that belongs to another
    // bill.
    for (const int id : entries.DeletedIds()) {
        TDAOQuery q(
            db, QStringLiteral("delete from Material_BillEntry where intID = :nID and intBillID = :nBillID"));
        q.bind(QStringLiteral("nID"), id);
        q.bind(QStringLiteral("nBillID"), saved.Id);
        q.execute();
    }
    // Purchase lines hold their lot in base units; the other in-types hold
    // the amount itself. Out-lines are booked by the audit.
    const bool purchase = saved.BillType == TDM_Material::BuyIn;
    const bool inLot =
        purchase || saved.BillType == TDM_Material::CheckIn || saved.BillType == TDM_Material::BuyerBackIn;
    // Each name serves three times: as the column, as the placeholder and as the key in the entry
    // model. A field added here therefore reaches insert, update and binding together, but must be
    // spelled alike in the table and the model.
    const QStringList fields = {QStringLiteral("intMaterialID"),   QStringLiteral("vhrMaterialCode"),
                                QStringLiteral("vhrMaterialName"), QStringLiteral("vhrMaterialType"),
                                QStringLiteral("vhrSpec"),         QStringLiteral("vhrModel"),
                                QStringLiteral("intUnit"),         QStringLiteral("vhrUnitName"),
                                QStringLiteral("decAccountAmt"),   QStringLiteral("decTrueAmt"),
                                QStringLiteral("decAmount"),       QStringLiteral("decPrice"),
                                QStringLiteral("decTotal"),        QStringLiteral("decUnitChangeRate")};
    for (int row = 0; row < entries.rowCount(); ++row) {
        QVariant stock = entries.Value(row, QStringLiteral("decStock"));
        if (inLot) {
            const double rate = entries.Value(row, QStringLiteral("decUnitChangeRate")).toDouble();
            const double amount = entries.Value(row, QStringLiteral("decAmount")).toDouble();
            // Only a purchase is converted: 2.5 at a rate of 12 gives a lot of 30, while the same
            // line on a CheckIn bill gives 2.5. Rounding to four decimals turns 0.33333 into
            // 0.3333.
            stock = std::round(amount * (purchase && rate > 0 ? rate : 1) * 10000.0) / 10000.0;
        } else if (stock.isNull()) {
            // For the other types a decStock already in the entry is written back unchanged, and
            // only a missing one becomes 0.
            stock = 0.0;
        }
        // An entry added in the window has no id yet, which reads as 0 and leads to an insert; an
        // entry with an id is updated in place.
        const int id = entries.Value(row, QStringLiteral("intID")).toInt();
        QStringList names = fields;
        // These three columns are not copied from the entry like the fields above; they are worked
        // out by the save and bound separately below.
        names << QStringLiteral("intBillID") << QStringLiteral("intProperty") << QStringLiteral("decStock");
        QString sql;
        if (id > 0) {
            QStringList sets;
            // Yields parts such as "intUnit = :intUnit", so the same binding code serves both the
            // update and the insert.
            for (const QString& n : names)
                sets << n + QStringLiteral(" = :") + n;
            sql = QStringLiteral("update Material_BillEntry set %1 where intID = :nEntryID")
                      .arg(sets.join(", "));
        } else {
            QStringList marks;
            for (const QString& n : names)
                marks << QStringLiteral(":") + n;
            sql = QStringLiteral("insert into Material_BillEntry (%1) values (%2)")
                      .arg(names.join(", "), marks.join(", "));
        }
        TDAOQuery q(db, sql);
        for (const QString& f : fields)
            q.bind(f, entries.Value(row, f));
        q.bind(QStringLiteral("intBillID"), saved.Id);
        q.bind(QStringLiteral("intProperty"), property);
        q.bind(QStringLiteral("decStock"), stock);
        // This placeholder exists only in the update statement.
        if (id > 0)
            q.bind(QStringLiteral("nEntryID"), id);
        q.execute();
    }
    // Comes after the last write and before the commit, and before the copy goes back to the
    // caller, so that the returned head carries the state belonging to the rows just written.
    StockBillState::Saved(saved.Loaded, StockBillState::StockBills(), saved.Id, db);
    guard.commit();
    head = saved;
    // Reading the lines back gives the newly inserted ones their ids. Without this, a second save
    // from the same window would see id 0 and insert them again.
    entries.Load(saved.Id);
    return saved.Id;
}

// Deletes the lines and then the head in one transaction. It takes the loaded state separately,
// since only the id and that state are needed, not the whole head.
void TMaterialBillStore::DeleteBill(int billId, const TLoadedState& loaded)
{
    const QSqlDatabase db = dbBillStore();
    TransactionGuard guard(db);
    // Deleted or changed on another workstation since the window loaded it.
    loaded.Check(db);
    // The lines go first, before it is known whether the head may be deleted, so both statements
    // must stay under the same guard.
    TDAOQuery entries(db, QStringLiteral("delete from Material_BillEntry where intBillID = :nBillID"));
    entries.bind(QStringLiteral("nBillID"), billId);
    entries.execute();
    TDAOQuery bill(db, QStringLiteral("delete from Material_Bill where intID = :nBillID"
                                      " and coalesce(intIsAudit, 0) = 0 and coalesce(intBackOut, 0) = 0"));
    bill.bind(QStringLiteral("nBillID"), billId);
    // No row is deleted when the bill is audited or voided. Raising here skips the commit, so the
    // removal of the lines is not committed on its own.
    if (bill.execute() != 1)
        RaiseError(QStringLiteral("不能删除 单据已审核或已作废"));
    guard.commit();
}
