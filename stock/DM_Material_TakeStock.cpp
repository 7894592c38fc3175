/*
 * Keeps stock-taking bills, each a head with its counted lines, from entry through audit to
 * voiding. LoadBill notes the state a bill was read in, and saving, auditing and deleting check
 * that state before they write, so a change made on another workstation is noticed. Each of these
 * operations, and voiding, runs its checks and writes under one TransactionGuard and commits once
 * the writes are done. An audit stamps the bill and has DM_Material write the resulting stock
 * bills; voiding backs those out again through their link to the stock-taking. An audited bill can
 * no longer be edited or deleted, only voided.
 */
#include "stock/DM_Material_TakeStock.h"

#include "core/DAOQuery.h"
#include "core/DBTableEx.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/DataSetFields.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/TransactionGuard.h"
#include "staff/DM_Employee.h"
#include "stock/DM_Material.h"
#include "stock/StockBillState.h"

#include <QSet>
#include <QStandardItemModel>
#include <cmath>

TDM_Material_TakeStock* DM_Material_TakeStock = nullptr;

namespace {

const QString kTakeStockCodeRule = QStringLiteral("库房单据号");

// The program's own clock is preferred to the workstation's, so stamps follow one source while
// DMSys exists.
QDateTime takeStockNow()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

// The id does more than name a person: IsAudited and IsBackedOut take a stored id above 0 as the
// sign that the step was done.
int takeStockOperatorId()
{
    return DMSys ? DMSys->CurrentUser().UserID.toInt() : 0;
}

QString takeStockOperatorName()
{
    return DMSys ? DMSys->CurrentUser().UserName : QString();
}

// An invalid time becomes a typed null, so the column holds null and not an empty text.
// takeStockTime turns that null back into an invalid time.
QVariant takeStockTimeValue(const QDateTime& t)
{
    return t.isValid() ? QVariant(DbTime::toText(t)) : QVariant(QMetaType(QMetaType::QString));
}

QDateTime takeStockTime(const QVariant& v)
{
    return v.isNull() ? QDateTime() : DbTime::fromText(v.toString());
}

// Keeps "not counted" apart from "counted as zero": null or empty text becomes a null number,
// while "0" becomes 0.0.
QVariant takeStockNumber(const QVariant& v)
{
    return v.isNull() || v.toString().isEmpty() ? QVariant(QMetaType(QMetaType::Double))
                                                : QVariant(v.toDouble());
}

// The code and name of an employee as the employee module records them;
// false when there is none.
bool takeStockEmployee(const QVariant& id, QString& code, QString& name)
{
    // Code and name are set only when true is returned, so a caller may keep its former values
    // when the lookup fails or the employee module isn't running.
    if (!DM_Employee || id.isNull() || id.toInt() <= 0)
        return false;
    const QString record = DM_Employee->GetEmployeeRecordText(id.toInt());
    if (record.isEmpty())
        return false;
    code = TDM_Employee::RecordTextValue(record, QStringLiteral("vhrCode"));
    name = TDM_Employee::RecordTextValue(record, QStringLiteral("vhrName"));
    return true;
}

} // namespace

TDM_Material_TakeStock::TDM_Material_TakeStock(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Material_TakeStock"));
}

TDM_Material_TakeStock::~TDM_Material_TakeStock()
{
    // The global pointer is cleared only when it refers to this object, so destroying another
    // instance leaves it alone.
    if (DM_Material_TakeStock == this)
        DM_Material_TakeStock = nullptr;
}

QSqlDatabase TDM_Material_TakeStock::connection() const
{
    return DMSys->Connection();
}

TDBTableEx& TDM_Material_TakeStock::navigator() const
{
    // The navigator is bound to the connection it was built on. It is kept between calls and
    // rebuilt when the connection name changes, so don't hold the returned reference across a
    // reconnect.
    const QSqlDatabase db = connection();
    if (!m_navigator || m_navigatorConnection != db.connectionName()) {
        m_navigator = std::make_unique<TDBTableEx>(db, QStringLiteral("Material_TakeStock_Bill"),
                                                   QStringLiteral("intID"));
        m_navigatorConnection = db.connectionName();
    }
    return *m_navigator;
}

// ---------------------------------------------------------------- setting

void TDM_Material_TakeStock::LoadSettings()
{
    // Until a mode has been stored, lines without a difference are refused at audit. The number
    // 413 must stay the same here and in the setter, or the stored choice would not be found
    // again.
    m_amountDiffMode = SettingsStore().GetInteger(413, RefuseZeroDiff);
}

void TDM_Material_TakeStock::SetAmountDiffNotValueMode(int mode)
{
    // The setting is stored first, so if that throws, the mode in memory stays as it was.
    SettingsStore().SetInteger(413, QStringLiteral("Material"), QStringLiteral("AmountDiffNotValueMode"),
                               mode);
    m_amountDiffMode = mode;
}

// Length is compared before text because text order alone would put "999" above "1000". Codes with
// letters, such as "A12", are left out and cannot disturb the sequence. The fallback 000001 serves
// when no code is generated.
QString TDM_Material_TakeStock::NextBillCode() const
{
    // The highest code this numbering made: of the codes of digits only,
    // the longest, then the highest by text.
    const QString code = DMSys->GenerateCode("select vhrBillCode as sMaxCode from Material_TakeStock_Bill"
                                             " where vhrBillCode <> '' and vhrBillCode not glob '*[^0-9]*'"
                                             " order by length(vhrBillCode) desc, vhrBillCode desc limit 1",
                                             kTakeStockCodeRule);
    return code.isEmpty() ? QStringLiteral("000001") : code;
}

// ---------------------------------------------------------------- state

bool TDM_Material_TakeStock::IsAudited(int billId) const
{
    // There is no separate audit flag; the auditor's id serves as one. A bill that doesn't exist
    // reads as not audited.
    TDAOQuery q(connection(), QStringLiteral("select intAuditManID from Material_TakeStock_Bill"
                                             " where intID = :nID"));
    q.bind(QStringLiteral("nID"), billId);
    q.open();
    return q.next() && q.value(0).toInt() > 0;
}

bool TDM_Material_TakeStock::IsBackedOut(int billId) const
{
    // As with the audit, a missing bill reads as not voided. It therefore passes CheckCanEdit, and
    // callers that need the bill to exist test that themselves.
    TDAOQuery q(connection(), QStringLiteral("select intBackOutManID from Material_TakeStock_Bill"
                                             " where intID = :nID"));
    q.bind(QStringLiteral("nID"), billId);
    q.open();
    return q.next() && q.value(0).toInt() > 0;
}

bool TDM_Material_TakeStock::CheckCanEdit(int billId) const
{
    // A refusal goes through RaiseError and not through the return value. The audit is tested
    // first, so a bill that was audited and then voided is reported as audited.
    if (IsAudited(billId))
        RaiseError(QStringLiteral("单据已审核"));
    if (IsBackedOut(billId))
        RaiseError(QStringLiteral("单据已作废"));
    return true;
}

bool TDM_Material_TakeStock::CheckCanDelete(int billId) const
{
    return CheckCanEdit(billId);
}

QList<int> TDM_Material_TakeStock::ZeroDiffEntryIds(int billId) const
{
    QList<int> ids;
    // A line not yet counted has a null difference, and coalesce makes it 0. Uncounted lines are
    // thus refused, deleted or kept at audit just like lines whose count matches the books.
    TDAOQuery q(connection(), QStringLiteral("select intID from Material_TakeStock_BillEntry"
                                             " where intBillID = :nID and coalesce(decAmountDiff, 0) = 0"
                                             " order by intID"));
    q.bind(QStringLiteral("nID"), billId);
    q.open();
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

bool TDM_Material_TakeStock::CheckEntries(int billId) const
{
    // At least one line is needed whatever the mode for zero differences.
    TDAOQuery q(connection(), QStringLiteral("select count(*) from Material_TakeStock_BillEntry"
                                             " where intBillID = :nID"));
    q.bind(QStringLiteral("nID"), billId);
    q.open();
    if (!q.next() || q.value(0).toInt() == 0)
        RaiseError(QStringLiteral("没有库存盘点明细"));
    // Only the two lenient modes are named, so any other stored number behaves like
    // RefuseZeroDiff.
    if (m_amountDiffMode != DeleteZeroDiff && m_amountDiffMode != KeepZeroDiff &&
        !ZeroDiffEntryIds(billId).isEmpty())
        RaiseError(QStringLiteral("差异数量不能为0"));
    return true;
}

bool TDM_Material_TakeStock::AuditBill(int billId, const TLoadedState& loaded)
{
    const QSqlDatabase db = connection();
    // The guard is opened before the first check, so that the checks and the writes that rely on
    // them belong to one transaction.
    TransactionGuard guard(db);
    // Audited or voided meanwhile: refused as such (an audit may have
    // dropped lines); then deleted or changed on another workstation since
    // the window loaded it.
    CheckCanEdit(billId);
    loaded.Check(db);
    {
        TDAOQuery q(db, QStringLiteral("select count(*) from Material_TakeStock_Bill where intID = :nID"));
        q.bind(QStringLiteral("nID"), billId);
        q.open();
        // This return, like every error raised below, leaves before the commit.
        if (!q.next() || q.value(0).toInt() != 1)
            return false;
    }
    CheckEntries(billId);
    // The lines are deleted before the bill is read again, so the repeat check and the stock bills
    // work on the lines that remain.
    if (m_amountDiffMode == DeleteZeroDiff) {
        for (int entry : ZeroDiffEntryIds(billId)) {
            TDAOQuery q(db, QStringLiteral("delete from Material_TakeStock_BillEntry where intID = :nID"));
            q.bind(QStringLiteral("nID"), entry);
            q.execute();
        }
    }
    TTakeStockBill bill;
    // The bill is read from the database and not taken from the caller, so the repeat check covers
    // the lines as they are stored now.
    LoadBill(billId, bill);
    checkNoRepeat(bill.Entries);
    {
        TDAOQuery q(db, QStringLiteral("update Material_TakeStock_Bill set dtmAuditTime = :dTime,"
                                       " intAuditManID = :nMan, vhrAuditMan = :sMan where intID = :nID"));
        q.bind(QStringLiteral("dTime"), DbTime::toText(takeStockNow()));
        q.bind(QStringLiteral("nMan"), takeStockOperatorId());
        q.bind(QStringLiteral("sMan"), takeStockOperatorName());
        q.bind(QStringLiteral("nID"), billId);
        q.execute();
    }
    if (!DM_Material)
        RaiseError(QStringLiteral("库存模块未启动"));
    // The stock bills are written before the commit. An error raised while writing them leaves the
    // audit stamp uncommitted too, so a bill isn't marked audited without its stock movements.
    DM_Material->WriteTakeStockBills(billId, true);
    guard.commit();
    return true;
}

QDate TDM_Material_TakeStock::GetBillDate(int billId) const
{
    // A missing bill or an unreadable date gives an invalid QDate, which equals no business date.
    TDAOQuery q(connection(),
                QStringLiteral("select dtmBillDate from Material_TakeStock_Bill where intID = :nID"));
    q.bind(QStringLiteral("nID"), billId);
    q.open();
    return q.next() ? DbTime::fromText(q.value(0).toString()).date() : QDate();
}

bool TDM_Material_TakeStock::CheckCanBackOut(int billId) const
{
    // Only an audited bill can be voided, since the audit is what creates the stock bills to take
    // back.
    if (!IsAudited(billId))
        RaiseError(QStringLiteral("单据未审核"));
    if (IsBackedOut(billId))
        RaiseError(QStringLiteral("单据已经作废"));
    // The limit to the current day applies only when the setting is on. It compares the bill's own
    // date with the business date, not the time of the audit: a bill dated yesterday and audited
    // today is refused.
    if (DMSys && DMSys->GetIsOnlyBackOutTodayBill() && GetBillDate(billId) != DMSys->GetBusinessDate())
        RaiseError(QStringLiteral("只能作废当天的单据"));
    return true;
}

bool TDM_Material_TakeStock::BackOutBill(int billId)
{
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    CheckCanBackOut(billId);
    // The ids are gathered first and the bills voided afterwards, so the table being changed isn't
    // read at the same time. Stock bills already voided are left out, and a null mark counts as
    // not voided.
    QList<int> stockBills;
    {
        TDAOQuery q(db, QStringLiteral("select intID from Material_Bill where intTakeStockID = :nID"
                                       " and coalesce(intBackOut, 0) = 0 order by intID"));
        q.bind(QStringLiteral("nID"), billId);
        q.open();
        while (q.next())
            stockBills << q.value(0).toInt();
    }
    for (int stockBill : stockBills) {
        // One stock bill that can't be backed out stops the whole operation before the commit. The
        // stock module is needed only when there are such bills.
        if (!DM_Material || !DM_Material->BackOutBill(stockBill))
            RaiseError(QStringLiteral("作废盘点结果单据失败"));
    }
    TDAOQuery q(db, QStringLiteral("update Material_TakeStock_Bill set dtmBackOutTime = :dTime,"
                                   " intBackOutManID = :nMan, vhrBackOutMan = :sMan where intID = :nID"));
    q.bind(QStringLiteral("dTime"), DbTime::toText(takeStockNow()));
    q.bind(QStringLiteral("nMan"), takeStockOperatorId());
    q.bind(QStringLiteral("sMan"), takeStockOperatorName());
    q.bind(QStringLiteral("nID"), billId);
    // Exactly one head must have been stamped. Otherwise the function returns without committing,
    // and the stock bills backed out above are not committed either.
    if (q.execute() != 1)
        return false;
    guard.commit();
    return true;
}

// ---------------------------------------------------------------- bills

bool TDM_Material_TakeStock::LoadBill(int billId, TTakeStockBill& bill) const
{
    // The caller's bill is emptied first, so a false return never leaves the data of an earlier
    // bill in it.
    bill = TTakeStockBill();
    // The state is taken before the rows are read. A change falling between the two then shows up
    // as a difference at the next check; taken afterwards, it would hide that the rows are already
    // old.
    const TLoadedState loaded = StockBillState::Take(StockBillState::TakeStockBills(), billId, connection());
    {
        TDAOQuery q(connection(),
                    QStringLiteral("select intID, vhrBillCode, dtmBillDate, intAccountYear, intAccountPeriod,"
                                   " intInventorycheckerID, vhrInventorycheckerCode, vhrInventorycheckerName,"
                                   " intOperatorID, vhrOperatorCode, vhrOperatorName, vhrRemark,"
                                   " intCreateManID, vhrCreateMan, dtmCreateDT, intEditManID, vhrEditMan,"
                                   " dtmEditDT, intAuditManID, vhrAuditMan, dtmAuditTime, intBackOutManID,"
                                   " vhrBackOutMan, dtmBackOutTime from Material_TakeStock_Bill"
                                   " where intID = :nID"));
        q.bind(QStringLiteral("nID"), billId);
        q.open();
        if (!q.next())
            return false;
        // The values are read by position, so a column added to the select must go at its end or
        // the numbers below must move with it.
        bill.Id = q.value(0).toInt();
        bill.BillCode = q.value(1).toString();
        bill.BillDate = takeStockTime(q.value(2)).date();
        bill.AccountYear = q.value(3).toInt();
        bill.AccountPeriod = q.value(4).toInt();
        // The checker's and the operator's ids stay variants so that null, meaning nobody chosen,
        // survives. The ids of the stamps become plain numbers, with null read as 0.
        bill.CheckerId = q.value(5);
        bill.CheckerCode = q.value(6).toString();
        bill.CheckerName = q.value(7).toString();
        bill.OperatorId = q.value(8);
        bill.OperatorCode = q.value(9).toString();
        bill.OperatorName = q.value(10).toString();
        bill.Remark = q.value(11).toString();
        bill.CreateManId = q.value(12).toInt();
        bill.CreateMan = q.value(13).toString();
        bill.CreateTime = takeStockTime(q.value(14));
        bill.EditManId = q.value(15).toInt();
        bill.EditMan = q.value(16).toString();
        bill.EditTime = takeStockTime(q.value(17));
        bill.AuditManId = q.value(18).toInt();
        bill.AuditMan = q.value(19).toString();
        bill.AuditTime = takeStockTime(q.value(20));
        bill.BackOutManId = q.value(21).toInt();
        bill.BackOutMan = q.value(22).toString();
        bill.BackOutTime = takeStockTime(q.value(23));
        bill.Loaded = loaded;
    }
    TDAOQuery q(
        connection(),
        QStringLiteral("select intID, intMaterialID, vhrMaterialCode, vhrMaterialName, vhrMaterialType,"
                       " vhrSpec, vhrModel, intUnit, vhrUnitName, decAccountAmt, decTrueAmt,"
                       " decAmountDiff from Material_TakeStock_BillEntry where intBillID = :nID"
                       " order by intID"));
    q.bind(QStringLiteral("nID"), billId);
    q.open();
    // Lines come in id order, which is the order they were inserted in. Amounts keep their nulls,
    // so a line not yet counted is still uncounted after loading.
    while (q.next()) {
        TTakeStockEntry e;
        e.Id = q.value(0).toInt();
        e.MaterialId = q.value(1).toInt();
        e.MaterialCode = q.value(2).toString();
        e.MaterialName = q.value(3).toString();
        e.MaterialType = q.value(4).toString();
        e.Size = q.value(5).toString();
        e.Model = q.value(6).toString();
        e.Unit = q.value(7);
        e.UnitName = q.value(8).toString();
        e.AccountAmt = takeStockNumber(q.value(9));
        e.TrueAmt = takeStockNumber(q.value(10));
        e.AmountDiff = takeStockNumber(q.value(11));
        bill.Entries << e;
    }
    return true;
}

void TDM_Material_TakeStock::checkNoRepeat(const QList<TTakeStockEntry>& entries) const
{
    // The error is raised on the later of two equal lines. For materials 5, 7, 5, row 0 finds row
    // 2, which isn't earlier, and goes on; row 2 finds row 0 and is refused. Lines without a
    // material are skipped, so several blank lines may stand together.
    for (int r = 0; r < entries.size(); ++r) {
        if (entries[r].MaterialId > 0 && RowOfProduct(entries, entries[r].MaterialId, r) >= 0 &&
            RowOfProduct(entries, entries[r].MaterialId, r) < r)
            RaiseError(QStringLiteral("产品 %1 %2 在盘点明细中重复")
                           .arg(entries[r].MaterialCode, entries[r].MaterialName));
    }
}

namespace {

// The bill's lines that name a material, the ones saved.
QList<TTakeStockEntry> TakeStockMaterialEntries(const QList<TTakeStockEntry>& all)
{
    // The lines are copied, so the caller's list keeps its blank rows until the save has gone
    // through.
    QList<TTakeStockEntry> entries;
    for (const TTakeStockEntry& e : all) {
        if (e.MaterialId > 0)
            entries << e;
    }
    return entries;
}

// The checker's and the operator's code and name as the employee module
// records them; the operator takes the checker's when they are one person.
void StampTakeStockPeople(TTakeStockBill& bill)
{
    QString code, name;
    // Three cases are kept apart: a known employee gets the recorded code and name, a null id
    // clears both, and an id without a record keeps what the bill already holds. That way a bill
    // stays readable after its employee is gone.
    if (takeStockEmployee(bill.CheckerId, code, name)) {
        bill.CheckerCode = code;
        bill.CheckerName = name;
    } else if (bill.CheckerId.isNull()) {
        bill.CheckerCode.clear();
        bill.CheckerName.clear();
    }
    // This runs after the checker has been settled, so the operator takes over the final values,
    // including ones kept from the bill, and a second lookup is saved.
    if (!bill.OperatorId.isNull() && bill.OperatorId == bill.CheckerId) {
        bill.OperatorCode = bill.CheckerCode;
        bill.OperatorName = bill.CheckerName;
    } else if (takeStockEmployee(bill.OperatorId, code, name)) {
        bill.OperatorCode = code;
        bill.OperatorName = name;
    } else if (bill.OperatorId.isNull()) {
        bill.OperatorCode.clear();
        bill.OperatorName.clear();
    }
}

void WriteTakeStockHead(const QSqlDatabase& db, TTakeStockBill& bill)
{
    const QString headFields = QStringLiteral(
        "vhrBillCode = :sCode, dtmBillDate = :dDate, intAccountYear = :nYear, intAccountPeriod = :nPeriod,"
        " intInventorycheckerID = :nChecker, vhrInventorycheckerCode = :sCheckerCode,"
        " vhrInventorycheckerName = :sCheckerName, intOperatorID = :nOperator,"
        " vhrOperatorCode = :sOperatorCode, vhrOperatorName = :sOperatorName, vhrRemark = :sRemark");
    // An id above 0 means update, otherwise insert. Both statements use the same parameter names
    // for the common columns, so one set of binds serves them; a new column has to be added to
    // both texts.
    TDAOQuery head(db, bill.Id > 0
                           ? QStringLiteral("update Material_TakeStock_Bill set ") + headFields +
                                 QStringLiteral(", intEditManID = :nEditMan, vhrEditMan = :sEditMan,"
                                                " dtmEditDT = :dEditTime where intID = :nID")
                           : QStringLiteral("insert into Material_TakeStock_Bill (vhrBillCode,"
                                            " dtmBillDate, intAccountYear, intAccountPeriod,"
                                            " intInventorycheckerID, vhrInventorycheckerCode,"
                                            " vhrInventorycheckerName, intOperatorID, vhrOperatorCode,"
                                            " vhrOperatorName, vhrRemark, intCreateManID, vhrCreateMan,"
                                            " dtmCreateDT) values (:sCode, :dDate, :nYear, :nPeriod,"
                                            " :nChecker, :sCheckerCode, :sCheckerName, :nOperator,"
                                            " :sOperatorCode, :sOperatorName, :sRemark, :nCreateMan,"
                                            " :sCreateMan, :dCreateTime)"));
    head.bind(QStringLiteral("sCode"), bill.BillCode.trimmed());
    // The date is stored as midnight of its day, in the same text form as the other times.
    head.bind(QStringLiteral("dDate"), DbTime::toText(bill.BillDate.startOfDay()));
    head.bind(QStringLiteral("nYear"), bill.AccountYear);
    head.bind(QStringLiteral("nPeriod"), bill.AccountPeriod);
    head.bind(QStringLiteral("nChecker"), bill.CheckerId);
    head.bind(QStringLiteral("sCheckerCode"), bill.CheckerCode);
    head.bind(QStringLiteral("sCheckerName"), bill.CheckerName);
    head.bind(QStringLiteral("nOperator"), bill.OperatorId);
    head.bind(QStringLiteral("sOperatorCode"), bill.OperatorCode);
    head.bind(QStringLiteral("sOperatorName"), bill.OperatorName);
    // Only the stored remark is cut to 255 characters; the bill in memory keeps its full text
    // until it is loaded again.
    head.bind(QStringLiteral("sRemark"), bill.Remark.left(255));
    // The edit stamp exists only in the update and the creation stamp only in the insert, so
    // saving again never changes who created the bill.
    if (bill.Id > 0) {
        head.bind(QStringLiteral("nEditMan"), bill.EditManId);
        head.bind(QStringLiteral("sEditMan"), bill.EditMan);
        head.bind(QStringLiteral("dEditTime"), takeStockTimeValue(bill.EditTime));
        head.bind(QStringLiteral("nID"), bill.Id);
        head.execute();
    } else {
        head.bind(QStringLiteral("nCreateMan"), bill.CreateManId);
        head.bind(QStringLiteral("sCreateMan"), bill.CreateMan);
        head.bind(QStringLiteral("dCreateTime"), takeStockTimeValue(bill.CreateTime));
        head.execute();
        // The new id goes back into the bill at once because the lines written next refer to it.
        bill.Id = int(head.lastInsertId());
    }
    if (bill.Id < 1)
        RaiseError(QStringLiteral("保存失败"));
}

// Lines the bill no longer holds go.
void DeleteDroppedTakeStockEntries(const QSqlDatabase& db, int billId, const QList<TTakeStockEntry>& entries)
{
    // New lines have no id yet and need no entry here. With 11, 12 and 13 stored and 11, 13 and
    // one new line held, only 12 is deleted.
    QSet<int> kept;
    for (const TTakeStockEntry& e : entries) {
        if (e.Id > 0)
            kept.insert(e.Id);
    }
    TDAOQuery q(db, QStringLiteral("select intID from Material_TakeStock_BillEntry where intBillID = :nID"));
    q.bind(QStringLiteral("nID"), billId);
    q.open();
    QList<int> gone;
    while (q.next()) {
        if (!kept.contains(q.value(0).toInt()))
            gone << q.value(0).toInt();
    }
    for (int id : gone) {
        TDAOQuery d(db, QStringLiteral("delete from Material_TakeStock_BillEntry where intID = :nID"));
        d.bind(QStringLiteral("nID"), id);
        d.execute();
    }
}

// A line is written as held, its difference worked out again.
void WriteTakeStockEntry(const QSqlDatabase& db, int billId, TTakeStockEntry& e)
{
    // The difference passed in is overwritten, so the stored value always agrees with the two
    // amounts stored beside it.
    e.AmountDiff = TDM_Material_TakeStock::Difference(e.TrueAmt, e.AccountAmt);
    const QString fields = QStringLiteral(
        "intBillID = :nBill, intMaterialID = :nMaterial, vhrMaterialCode = :sCode,"
        " vhrMaterialName = :sName, vhrMaterialType = :sType, vhrSpec = :sSize, vhrModel = :sModel,"
        " intUnit = :nUnit, vhrUnitName = :sUnit, decAccountAmt = :fBook, decTrueAmt = :fTrue,"
        " decAmountDiff = :fDiff");
    // The update asks for the bill id as well as the line id, so a line id that belongs to another
    // bill changes nothing there.
    TDAOQuery q(
        db, e.Id > 0 ? QStringLiteral("update Material_TakeStock_BillEntry set ") + fields +
                           QStringLiteral(" where intID = :nID and intBillID = :nBill")
                     : QStringLiteral("insert into Material_TakeStock_BillEntry (intBillID, intMaterialID,"
                                      " vhrMaterialCode, vhrMaterialName, vhrMaterialType, vhrSpec,"
                                      " vhrModel, intUnit, vhrUnitName, decAccountAmt, decTrueAmt,"
                                      " decAmountDiff) values (:nBill, :nMaterial, :sCode, :sName,"
                                      " :sType, :sSize, :sModel, :nUnit, :sUnit, :fBook, :fTrue, :fDiff)"));
    q.bind(QStringLiteral("nBill"), billId);
    q.bind(QStringLiteral("nMaterial"), e.MaterialId);
    // Each text is cut to 50 characters on its way into the table; the line in memory isn't
    // shortened.
    q.bind(QStringLiteral("sCode"), e.MaterialCode.left(50));
    q.bind(QStringLiteral("sName"), e.MaterialName.left(50));
    q.bind(QStringLiteral("sType"), e.MaterialType.left(50));
    q.bind(QStringLiteral("sSize"), e.Size.left(50));
    q.bind(QStringLiteral("sModel"), e.Model.left(50));
    q.bind(QStringLiteral("nUnit"), e.Unit);
    q.bind(QStringLiteral("sUnit"), e.UnitName.left(50));
    // The amounts pass through takeStockNumber again because an entry may hold empty text, which
    // has to be stored as null and not as 0.
    q.bind(QStringLiteral("fBook"), takeStockNumber(e.AccountAmt));
    q.bind(QStringLiteral("fTrue"), takeStockNumber(e.TrueAmt));
    q.bind(QStringLiteral("fDiff"), takeStockNumber(e.AmountDiff));
    if (e.Id > 0) {
        q.bind(QStringLiteral("nID"), e.Id);
        q.execute();
    } else {
        q.execute();
        // The new id is kept in the line, so that the next save updates this row and doesn't
        // insert it twice.
        e.Id = int(q.lastInsertId());
    }
}

} // namespace

int TDM_Material_TakeStock::SaveBill(TTakeStockBill& bill)
{
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    // Checked: a stored bill still exists, may be edited and is as it was
    // loaded; no material is counted twice.
    if (bill.Id > 0)
        checkBillEditable(db, bill);
    // Lines without a material are left out here. One that was stored before and has since lost
    // its material is therefore deleted as dropped.
    QList<TTakeStockEntry> entries = TakeStockMaterialEntries(bill.Entries);
    checkNoRepeat(entries);

    // Stamping comes before the head is written, since the head takes its code, period, people and
    // stamps from the bill's fields.
    stampBill(bill);

    // Written: the head, then the lines.
    WriteTakeStockHead(db, bill);
    DeleteDroppedTakeStockEntries(db, bill.Id, entries);
    for (TTakeStockEntry& e : entries)
        WriteTakeStockEntry(db, bill.Id, e);
    // This follows the last write, so the loaded state matches what is now stored. Otherwise the
    // next save from the same window would be compared with the state before this one.
    StockBillState::Saved(bill.Loaded, StockBillState::TakeStockBills(), bill.Id, db);
    guard.commit();
    // The caller gets the saved lines with their new ids only after the commit; blank rows
    // disappear from its list.
    bill.Entries = entries;
    return bill.Id;
}

void TDM_Material_TakeStock::checkBillEditable(const QSqlDatabase& db, const TTakeStockBill& bill) const
{
    // Audited or voided meanwhile: refused as such; then deleted or changed
    // on another workstation since it was loaded.
    CheckCanEdit(bill.Id);
    bill.Loaded.Check(db);
    // CheckCanEdit accepts an id that has no row, so the existence of the bill is tested on its
    // own before the update.
    TDAOQuery q(db, QStringLiteral("select count(*) from Material_TakeStock_Bill where intID = :nID"));
    q.bind(QStringLiteral("nID"), bill.Id);
    q.open();
    if (!q.next() || q.value(0).toInt() != 1)
        RaiseError(QStringLiteral("单据已不存在"));
}

// The date, account period and people of the bill, and its edit stamp, or
// for a new bill its code and creation stamp.
void TDM_Material_TakeStock::stampBill(TTakeStockBill& bill) const
{
    // The clock is read once, so a defaulted bill date and the stamp can't fall on two sides of
    // midnight.
    const QDateTime now = takeStockNow();
    if (!bill.BillDate.isValid())
        bill.BillDate = now.date();
    // Year and period are derived anew from the bill date at each save, so values set by the
    // caller don't last. A bill moved from March to April changes from period 3 to 4.
    bill.AccountYear = bill.BillDate.year();
    bill.AccountPeriod = bill.BillDate.month();
    StampTakeStockPeople(bill);
    if (bill.Id > 0) {
        bill.EditManId = takeStockOperatorId();
        bill.EditMan = takeStockOperatorName();
        bill.EditTime = now;
    } else {
        // The code is drawn inside the unit, so a code taken meanwhile is
        // not given twice.
        bill.BillCode = NextBillCode();
        bill.CreateManId = takeStockOperatorId();
        bill.CreateMan = takeStockOperatorName();
        bill.CreateTime = now;
    }
}

void TDM_Material_TakeStock::DeleteBill(int billId, const TLoadedState& loaded)
{
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    // This refuses audited and voided bills, so a bill that has moved stock can't vanish and leave
    // its stock bills behind.
    CheckCanDelete(billId);
    // Deleted or changed on another workstation since the window loaded it.
    loaded.Check(db);
    // The lines go before the head they refer to, and both deletions share the one commit.
    for (const char* sql : {"delete from Material_TakeStock_BillEntry where intBillID = :nID",
                            "delete from Material_TakeStock_Bill where intID = :nID"}) {
        TDAOQuery q(db, QString::fromLatin1(sql));
        q.bind(QStringLiteral("nID"), billId);
        q.execute();
    }
    guard.commit();
}

bool TDM_Material_TakeStock::EntryOfProduct(int productId, TTakeStockEntry& entry)
{
    // On every false return the caller's entry is untouched, so a wrong product choice doesn't
    // wipe the line.
    if (productId <= 0 || !DM_BaseData)
        return false;
    std::unique_ptr<QStandardItemModel> item(TDM_BaseData::CreateItemInfoTable());
    DM_BaseData->LoadItemInfo(productId, item.get());
    // A missing column or an empty table gives a null value, which reads as empty text or 0 below.
    const auto field = [&item](const char* name) {
        const int c = DataSetFields::fieldIndex(item.get(), QLatin1String(name));
        return item->rowCount() > 0 && c >= 0 ? item->index(0, c).data() : QVariant();
    };
    if (item->rowCount() == 0 || field("intDataType").toInt() != 1)
        return false;
    // The line keeps its id when its product is replaced, so the save updates the stored row.
    // Everything else is reset, because a count made for the former product says nothing about the
    // new one.
    const int id = entry.Id;
    entry = TTakeStockEntry();
    entry.Id = id;
    entry.MaterialId = productId;
    entry.MaterialCode = field("vhrCode").toString();
    entry.MaterialName = field("vhrName").toString();
    entry.MaterialType = field("vhrProItemType").toString();
    entry.Size = field("vhrSpec").toString();
    entry.Model = field("vhrModel").toString();
    entry.Unit = field("intUnit");
    entry.UnitName = field("vhrUnit").toString();
    // The book amount is the stock at the moment the product is chosen. It is saved with the line
    // and isn't refreshed when the bill is saved or audited.
    entry.AccountAmt = field("decTotalAmount").toDouble();
    return true;
}

QVariant TDM_Material_TakeStock::Difference(const QVariant& trueAmt, const QVariant& accountAmt)
{
    // A blank count gives no difference, while a counted 0 does: with 10 on the books, blank gives
    // null and 0 gives -10. The rounding below turns 0.3 - 0.1, which is slightly under 0.2 in
    // binary, into 0.2.
    if (trueAmt.isNull() || trueAmt.toString().trimmed().isEmpty())
        return QVariant(QMetaType(QMetaType::Double));
    // Both amounts carry at most four decimals; the difference keeps them
    // without the binary remainder of the subtraction.
    return std::round((trueAmt.toDouble() - accountAmt.toDouble()) * 10000.0) / 10000.0;
}

int TDM_Material_TakeStock::RowOfProduct(const QList<TTakeStockEntry>& entries, int productId, int skipRow)
{
    // Gives the first matching row. skipRow lets a line look for others like itself, and -1 skips
    // none; a product id of 0 or less matches nothing, so blank lines are never found.
    for (int r = 0; r < entries.size(); ++r) {
        if (r != skipRow && productId > 0 && entries[r].MaterialId == productId)
            return r;
    }
    return -1;
}

// ---------------------------------------------------------------- moving

int TDM_Material_TakeStock::FirstBillId() const
{
    // The four moves share the navigator keyed on intID, so they follow the bill ids and not the
    // bill codes.
    return int(navigator().GetFirstKey());
}

int TDM_Material_TakeStock::PriorBillId(int billId) const
{
    return int(navigator().GetPriorKey(billId));
}

int TDM_Material_TakeStock::NextBillId(int billId) const
{
    return int(navigator().GetNextKey(billId));
}

int TDM_Material_TakeStock::LastBillId() const
{
    return int(navigator().GetLastKey());
}

int TDM_Material_TakeStock::FindBillIdByCode(const QString& code) const
{
    // The code must match exactly. Codes are trimmed when saved but the argument isn't trimmed
    // here; if several bills share a code the oldest id wins, and 0 means none.
    TDAOQuery q(connection(),
                QStringLiteral("select intID from Material_TakeStock_Bill where vhrBillCode = :sCode"
                               " order by intID limit 1"));
    q.bind(QStringLiteral("sCode"), code);
    q.open();
    return q.next() ? q.value(0).toInt() : 0;
}

QString TDM_Material_TakeStock::FindSql()
{
    // All columns are selected, so each name listed in FindFields has to be a column of this
    // table.
    return QStringLiteral("select * from Material_TakeStock_Bill");
}

TQueryFieldList TDM_Material_TakeStock::FindFields()
{
    TQueryFieldList fields;
    // The texts are read as UTF-8 because the labels and the date format hold Chinese characters.
    // A field without a format gets an empty one.
    const auto add = [&fields](const char* name, const char* label, bool visible, const char* format = "") {
        TQueryField f;
        f.Name = QString::fromUtf8(name);
        f.Label = QString::fromUtf8(label);
        f.Visible = visible;
        f.DisplayFormat = QString::fromUtf8(format);
        fields << f;
    };
    const char* const time = "yyyy-MM-dd hh:mm:ss";
    // Ids and employee codes are listed as hidden with an empty label, so they belong to the field
    // list without being shown as columns.
    add("intID", "", false);
    add("vhrBillCode", "单据号", true);
    add("dtmBillDate", "单据日期", true, "yyyy年MM月dd日");
    add("intAccountYear", "年份", true);
    add("intAccountPeriod", "月份", true);
    add("intDepotID", "", false);
    add("intInventorycheckerID", "", false);
    add("vhrInventorycheckerCode", "", false);
    add("vhrInventorycheckerName", "盘点人", true);
    add("intOperatorID", "", false);
    add("vhrOperatorCode", "", false);
    add("vhrOperatorName", "经办人", true);
    add("intCreateManID", "", false);
    add("vhrCreateMan", "制单人", true);
    add("dtmCreateDT", "制单时间", true, time);
    add("intEditManID", "", false);
    add("vhrEditMan", "修改人", true);
    add("dtmEditDT", "修改时间", true, time);
    add("dtmAuditTime", "审核时间", true, time);
    add("intAuditManID", "", false);
    add("vhrAuditMan", "审核人", true);
    add("dtmBackOutTime", "作废时间", true, time);
    add("intBackOutManID", "", false);
    add("vhrBackOutMan", "作废人", true);
    add("vhrRemark", "备注", true);
    return fields;
}
