/*
 * Loads the settled bills of one day with their lines into memory, answers lookups on them, and
 * writes audit marks, header and note edits and the commission rows of a line back to the
 * database. OpenDay fills m_bills and m_entries, and Reload replaces both, so pointers from Bill
 * or Entry end with it. Commission rows run from LoadCommissionRows through SetEmployee or
 * LookupDefaults to SaveCommissionRows, which works out the money, writes in one transaction and
 * then patches the loaded lines. A write tests the bill as stored, not just as loaded; a refusal
 * found there reloads the day before the error is raised.
 */
#include "sales/BillTrialSheet.h"

#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "sales/DM_Sale.h"
#include "sales/EntryCommission.h"
#include "sales/SaleEntryRecords.h"

#include <algorithm>

namespace {

// Handed to the turnover recalculation together with the bill id after a commission save.
constexpr int kBillTrialSheetRecalcDelayMs = 1000;
// Type 3 is what the Card range keeps and the NonCard range drops; types 3 and 4 together give a
// bill the kind 2.
constexpr int kCardBuyer = 3;
constexpr int kNoCardBuyer = 4;

// A database null becomes an empty optional, so that no value and a stored 0 stay apart for the
// rules further down.
std::optional<Money> optMoneyBillTrialSheet(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return Money::fromVariant(v);
}

// The same split for rates: an empty turnover rate counts as 100 percent, while a stored 0 really
// means 0.
std::optional<double> optDouble(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// The way back: an empty optional binds as null, so a field cleared in the row is cleared in the
// table.
QVariant var(const std::optional<Money>& m)
{
    return m ? m->toVariant() : QVariant();
}

QVariant var(const std::optional<double>& d)
{
    return d ? QVariant(*d) : QVariant();
}

// The percentage sums run in floating point and go back through Money::fromDouble.
double d(Money m)
{
    return m.toDouble();
}

// "A" ... the day's bills: settled, live, filled on the day.
const QString kDayBills =
    QStringLiteral("a.dtmFillDate >= :day and a.dtmFillDate < :nextDay"
                   " and coalesce(a.intBackOut, 0) = 0 and a.dtmAccountTime is not null");

// A bill the sheet may still write to: settled and not backed out.
const QString kLiveSettledBill =
    QStringLiteral("coalesce(Sale_Bill.intBackOut, 0) = 0 and Sale_Bill.dtmAccountTime is not null");

// The order is part of the contract: OpenDay reads these fifteen columns by position 0 to 14, its
// two appended columns at 15 and 16, and sorts by the ordinals 16, 17 and 1. A column added here
// shifts all of those.
const QString kEntryColumns =
    QStringLiteral("e.intID, e.intBillID, e.intItemID, coalesce(p.vhrName, e.vhrItemName) as vhrItemName,"
                   " e.vhrUnitName, e.decAmount, e.decPrice, e.decTotal, e.decDiscount, e.decDiscountTotal,"
                   " e.decPayMoney, e.decPayFundMoney, p.decGainRate, e.vhrEmployeeName, e.vhrNote");

// Opens no transaction itself; the caller's unit covers it.
void DeleteCommissionRow(const QSqlDatabase& db, int id)
{
    TDAOQuery del(db, QStringLiteral("delete from Sale_EntryEmployee where intID = :id"));
    del.bind(QStringLiteral("id"), id);
    del.execute();
}

// The line's employee names, ';'-joined, empty when it has none.
void WriteEntryEmployeeNames(const QSqlDatabase& db, int entryId, const QStringList& names)
{
    TDAOQuery text(db,
                   QStringLiteral("update Sale_BillEntry set vhrEmployeeName = :names where intID = :id"));
    // A line without employees gets null, not an empty text.
    text.bind(QStringLiteral("names"), names.isEmpty() ? QVariant() : QVariant(names.join(QLatin1Char(';'))));
    text.bind(QStringLiteral("id"), entryId);
    text.execute();
}

} // namespace

// The name lists are read once here and Reload does not refresh them. They must be there before a
// day is opened, because OpenDay resolves the names of cashier, filler and auditor from m_users.
TBillTrialSheet::TBillTrialSheet(const QSqlDatabase& db, TBillTrialOptions options)
    : m_db(db), m_options(std::move(options))
{
    loadUsers();
    loadEmployees();
}

// One hook shared by all sheets: the function-local static is returned by reference, so assigning
// to the result installs it. Until then it is empty, which RefreshDayTurnover tests before
// calling.
std::function<void(const QDate& start, const QDate& end)>& TBillTrialSheet::RecalcDaysTurnover()
{
    static std::function<void(const QDate&, const QDate&)> hook;
    return hook;
}

// The number of titles is also the number of rows a line without steps gets in LoadCommissionRows,
// so a shorter list shows fewer stored rows.
QStringList TBillTrialSheet::SlotTitles() const
{
    if (!m_options.slotTitles.isEmpty())
        return m_options.slotTitles;
    return {QStringLiteral("第①个提成"), QStringLiteral("第②个提成"), QStringLiteral("第③个提成")};
}

// Stopped users are left out, so a bill settled, filled or audited by one of them shows an empty
// name although its id is kept.
void TBillTrialSheet::loadUsers()
{
    m_users.clear();
    TDAOQuery q(m_db, QStringLiteral("select intID, vhrName from BasicData_SysUser where bitIsStoped = 0"));
    q.open();
    while (q.next())
        m_users.insert(q.value(0).toInt(), q.value(1).toString());
}

// Fills two views of the same employees: a list of "code:name" entries in code order and a lookup
// by id. Deleted employees are in neither; rows that still name one fall back on the code and name
// stored with the row.
void TBillTrialSheet::loadEmployees()
{
    m_employeeList.clear();
    m_employees.clear();
    TDAOQuery q(
        m_db,
        QStringLiteral("select intID, vhrCode, vhrName from Employee where bitIsDel = 0 order by vhrCode"));
    q.open();
    while (q.next()) {
        const int id = q.value(0).toInt();
        const QString code = q.value(1).toString();
        const QString name = q.value(2).toString();
        m_employees.insert(id, {code, name});
        m_employeeList.append(code + QLatin1Char(':') + name, id);
    }
}

// ---------------------------------------------------------------- the day

QStringList TBillTrialSheet::BusinessDays() const
{
    // Without the data module the list stays empty; InitialDay then answers an empty text, for
    // which OpenDay shows an empty sheet.
    QStringList days;
    if (dm_DAO)
        dm_DAO->ListBusinessDays(days);
    return days;
}

// Today when it is a listed day, otherwise the first entry of the list, or an empty text when the
// list has none.
QString TBillTrialSheet::InitialDay(const QStringList& days, const QDate& today)
{
    const QString text = today.toString(QStringLiteral("yyyy-MM-dd"));
    return days.contains(text) ? text : days.value(0);
}

// Discards the loaded bills and lines, so do not hold a Bill or Entry pointer across it.
void TBillTrialSheet::Reload()
{
    OpenDay(m_day);
}

// The lists are emptied before the date is parsed: a day text that cannot be read leaves an empty
// sheet, not the lines of the day before.
void TBillTrialSheet::OpenDay(const QString& day)
{
    m_day = day;
    m_bills.clear();
    m_entries.clear();
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return;
    const QString from = date.toString(QStringLiteral("yyyy-MM-dd"));
    // The upper bound is the next day and is itself excluded, so a fill date late in the evening
    // still belongs to the day.
    const QString to = date.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));

    // The self join finds the bill this one is merged into. A merged bill takes the parent's
    // commission factor and a code made of both: parent B100 and bill B103 give B100B103, which
    // sorts after B100 and before B101, next to its parent.
    TDAOQuery q(
        m_db,
        QStringLiteral(
            "select a.intID, a.vhrBillCode, a.vhrAddCode, a.dtmFillDate, a.dtmCreateTime,"
            " a.dtmAccountTime, a.intBuyerType, a.intBuyerSex, a.intBuyerID, a.vhrBuyerCardCode,"
            " a.vhrBuyerName, a.intCardTypeID, a.decSaleTotal, a.decDiscountTotal,"
            " a.decAccountReceivable, a.intAccountManID, a.intFillManID, a.intTrialer,"
            " a.intParentBillID, a.uGUID, b.intID as intParent,"
            " case when b.intID is not null then b.decGainMoneyRote else a.decGainMoneyRote end"
            "  as decGainMoneyRote2,"
            " case when b.intID is not null then b.vhrBillCode || a.vhrBillCode else a.vhrBillCode end"
            "  as vhrBillCode2"
            " from Sale_Bill a left join Sale_Bill b on b.intID = a.intParentBillID and a.intParentBillID > 0"
            " where %1 order by a.vhrBillCode, a.intID")
            .arg(kDayBills));
    q.bind(QStringLiteral("day"), from);
    q.bind(QStringLiteral("nextDay"), to);
    q.open();
    while (q.next()) {
        TTrialBill b;
        b.id = q.value(QStringLiteral("intID")).toInt();
        b.billCode = q.value(QStringLiteral("vhrBillCode")).toString();
        b.billCode2 = q.value(QStringLiteral("vhrBillCode2")).toString();
        b.addCode = q.value(QStringLiteral("vhrAddCode")).toString();
        b.fillDate = q.value(QStringLiteral("dtmFillDate")).toString();
        b.createTime = q.value(QStringLiteral("dtmCreateTime")).toString();
        b.accountTime = q.value(QStringLiteral("dtmAccountTime")).toString();
        b.buyerType = q.value(QStringLiteral("intBuyerType")).toInt();
        b.buyerSex = q.value(QStringLiteral("intBuyerSex")).toInt();
        b.buyerId = q.value(QStringLiteral("intBuyerID")).toInt();
        b.buyerCardCode = q.value(QStringLiteral("vhrBuyerCardCode")).toString();
        // Without a buyer id the name stays empty, even if the bill stores one.
        if (b.buyerId > 0)
            b.buyerName = q.value(QStringLiteral("vhrBuyerName")).toString();
        b.cardTypeId = q.value(QStringLiteral("intCardTypeID")).toInt();
        b.saleTotal = Money::fromVariant(q.value(QStringLiteral("decSaleTotal")));
        b.discountTotal = Money::fromVariant(q.value(QStringLiteral("decDiscountTotal")));
        b.accountReceivable = Money::fromVariant(q.value(QStringLiteral("decAccountReceivable")));
        const QVariant factor = q.value(QStringLiteral("decGainMoneyRote2"));
        // A missing factor counts as 1. For a merged bill the parent's factor is the one tested,
        // so a null there gives 1 whatever the bill itself stores.
        b.gainFactor = factor.isNull() ? 1 : factor.toDouble();
        b.accountManId = q.value(QStringLiteral("intAccountManID")).toInt();
        b.fillManId = q.value(QStringLiteral("intFillManID")).toInt();
        b.trialer = q.value(QStringLiteral("intTrialer")).toInt();
        b.banker = m_users.value(b.accountManId);
        b.fillBill = m_users.value(b.fillManId);
        b.trialerName = m_users.value(b.trialer);
        // This is the id of the joined parent row, not the stored reference: when the parent row
        // does not exist it reads as 0 and the bill is not treated as merged.
        b.parentId = q.value(QStringLiteral("intParent")).toInt();
        b.unionBill = b.parentId > 0;
        // Types 3 and 4 give kind 2, the others kind 1. The turnover lookup uses this value; the
        // commission lookup in LookupDefaults derives its own.
        b.billKind = b.buyerType == kCardBuyer || b.buyerType == kNoCardBuyer ? 2 : 1;
        b.guid = q.value(QStringLiteral("uGUID")).toString();
        m_bills.append(b);
    }
    q.close();

    // The lines of the day's bills, then those of the bills merged into one
    // of them, shown again under the parent.
    TDAOQuery e(m_db, QStringLiteral("select %1, e.intBillID as intBillID2, 0 as intUnionBill"
                                     " from Sale_BillEntry e join Sale_Bill a on a.intID = e.intBillID"
                                     " left join ProductItem p on p.intID = e.intItemID where %2"
                                     " union all"
                                     " select %1, a.intID, 1 from Sale_BillEntry e"
                                     " join Sale_Bill c on c.intID = e.intBillID"
                                     " join Sale_Bill a on a.intID = c.intParentBillID"
                                     " left join ProductItem p on p.intID = e.intItemID where %2"
                                     " order by 16, 17, 1")
                          .arg(kEntryColumns, kDayBills));
    // Both halves of the union test the day on alias a, which is the line's own bill in the first
    // and the parent in the second. A line of a merged bill can therefore come back twice, with
    // the same id but a different intBillID2.
    e.bind(QStringLiteral("day"), from);
    e.bind(QStringLiteral("nextDay"), to);
    e.open();
    while (e.next()) {
        TTrialEntry x;
        x.id = e.value(0).toInt();
        x.billId = e.value(1).toInt();
        x.itemId = e.value(2).toInt();
        x.itemName = e.value(3).toString();
        x.unitName = e.value(4).toString();
        x.amount = e.value(5).toDouble();
        x.price = Money::fromVariant(e.value(6));
        x.total = Money::fromVariant(e.value(7));
        // A missing discount reads as the factor 1.
        x.discount = e.value(8).isNull() ? 1 : e.value(8).toDouble();
        x.discountTotal = Money::fromVariant(e.value(9));
        x.payMoney = optMoneyBillTrialSheet(e.value(10));
        x.payFundMoney = optMoneyBillTrialSheet(e.value(11));
        // Taken from the item master, not from the line, and empty when the item row is gone or
        // has no rate; commissionMoney then uses 100.
        x.itemGainRate = optDouble(e.value(12));
        x.employeeName = e.value(13).toString();
        x.note = e.value(14).toString();
        x.billId2 = e.value(15).toInt();
        x.unionBill = e.value(16).toInt() != 0;
        // The turnover base has to be set first, because gain base mode 5 copies it.
        x.turnoverBase = baseOf(m_options.turnoverBaseMode, x);
        x.gainBase = m_options.gainBaseMode == 5 ? x.turnoverBase : baseOf(m_options.gainBaseMode, x);
        x.costBase = m_options.costBaseMode == 2 ? x.total : x.discountTotal;
        m_entries.append(x);
    }
}

// Picks the amount a percentage applies to. A line without a payment figure counts as zero in
// modes 3 and 4, and an unlisted mode falls back to the discounted total.
Money TBillTrialSheet::baseOf(int mode, const TTrialEntry& e) const
{
    switch (mode) {
    case 2:
        return e.total;
    case 3:
        return e.payMoney.value_or(Money());
    case 4:
        return e.payFundMoney.value_or(Money());
    default:
        return e.discountTotal;
    }
}

// A bill has to pass all set conditions. The result holds copies, so it stays usable after a
// Reload, though its values are then those of the earlier load.
QList<TTrialBill> TBillTrialSheet::FilteredBills(const TTrialFilter& filter) const
{
    QList<TTrialBill> out;
    for (const TTrialBill& b : m_bills) {
        if (filter.cashierId != 0 && b.accountManId != filter.cashierId)
            continue;
        if (filter.audit == TTrialFilter::Audited && b.trialer <= 0)
            continue;
        // A null auditor was read as 0 in OpenDay, so 0 covers both forms of not audited.
        if (filter.audit == TTrialFilter::NotAudited && b.trialer != 0)
            continue;
        // A plain prefix match on the typed text: nothing in it is a pattern.
        if (!filter.addCodePrefix.isEmpty() &&
            !b.addCode.startsWith(filter.addCodePrefix, Qt::CaseInsensitive))
            continue;
        // Only type 3 counts as a card bill here; type 4 stays in the NonCard range although its
        // bill kind is 2.
        if (filter.range == TTrialFilter::NonCard && b.buyerType == kCardBuyer)
            continue;
        if (filter.range == TTrialFilter::Card && b.buyerType != kCardBuyer)
            continue;
        out.append(b);
    }
    // Sorting by the added code wins over keeping merged bills together; the joined code is used
    // only when the first option is off.
    auto key = [&filter](const TTrialBill& b) {
        if (filter.byAddCode)
            return b.addCode;
        return filter.unionTogether ? b.billCode2 : b.billCode;
    };
    // The sort has to be stable: bills with equal keys, such as several without an added code,
    // keep the order by bill code and id that the query gave them.
    std::stable_sort(out.begin(), out.end(),
                     [&](const TTrialBill& x, const TTrialBill& y) { return key(x) < key(y); });
    return out;
}

// The pointer leads into m_bills and ends with the next OpenDay. Null means the bill is not among
// those loaded, which also happens for a parent filled on another day, so callers test it.
const TTrialBill* TBillTrialSheet::Bill(int billId) const
{
    for (const TTrialBill& b : m_bills)
        if (b.id == billId)
            return &b;
    return nullptr;
}

// Matches the bill the line is listed under, so a parent also gets the lines of the bills merged
// into it, placed after its own by the query's order.
QList<TTrialEntry> TBillTrialSheet::EntriesOf(int billId) const
{
    QList<TTrialEntry> out;
    for (const TTrialEntry& e : m_entries)
        if (e.billId2 == billId)
            out.append(e);
    return out;
}

// Both ids are needed, since a line of a merged bill can be loaded once under its own bill and
// once under the parent. The pointer ends with the next OpenDay.
const TTrialEntry* TBillTrialSheet::Entry(int billId2, int entryId) const
{
    for (const TTrialEntry& e : m_entries)
        if (e.billId2 == billId2 && e.id == entryId)
            return &e;
    return nullptr;
}

QList<TTrialPayment> TBillTrialSheet::PaymentsOf(int billId) const
{
    // Read from the database on each call, not kept with the day. Card balance and points stay
    // empty when they are null, apart from a real 0.
    QList<TTrialPayment> out;
    TDAOQuery q(m_db, QStringLiteral("select intID, intPayMode, decPayMoney, vhrCardNo, vhrMemberName,"
                                     " decMoneyCardSurplus, decAddCent from Sale_BillPayDetails"
                                     " where intType = 1 and intBillID = :bill order by intID"));
    q.bind(QStringLiteral("bill"), billId);
    q.open();
    while (q.next()) {
        TTrialPayment p;
        p.id = q.value(0).toInt();
        p.payMode = q.value(1).toInt();
        p.payMoney = Money::fromVariant(q.value(2));
        p.cardNo = q.value(3).toString();
        p.memberName = q.value(4).toString();
        p.cardSurplus = optMoneyBillTrialSheet(q.value(5));
        p.addCent = optMoneyBillTrialSheet(q.value(6));
        out.append(p);
    }
    return out;
}

QList<TTrialTimeDetail> TBillTrialSheet::TimeDetailsOf(int paymentId) const
{
    // The left join keeps a detail whose sale line no longer exists; its item name is then empty.
    QList<TTrialTimeDetail> out;
    TDAOQuery q(m_db, QStringLiteral("select e.vhrItemName, t.decTime, t.decPayMoney, t.decAccountMoney,"
                                     " t.decFundMoney, t.decTimeSurplus from Sale_PayItemTimeDetails t"
                                     " left join Sale_BillEntry e on e.intID = t.intSaleEntryID"
                                     " where t.intPayDetailID = :pay order by t.intID"));
    q.bind(QStringLiteral("pay"), paymentId);
    q.open();
    while (q.next()) {
        TTrialTimeDetail t;
        t.itemName = q.value(0).toString();
        t.times = q.value(1).toDouble();
        t.payMoney = Money::fromVariant(q.value(2));
        t.accountMoney = Money::fromVariant(q.value(3));
        t.fundMoney = Money::fromVariant(q.value(4));
        t.timesLeft = q.value(5).toDouble();
        out.append(t);
    }
    return out;
}

// ---------------------------------------------------------------- commission rows

QList<TTrialOperation> TBillTrialSheet::OperationsOf(int itemId) const
{
    // Finds the work steps of an item in three stages: its own steps, then the steps of the kind
    // set as default for the item, then those of the kind set for its category. A missing or
    // stopped item has none, and LoadCommissionRows then falls back on the numbered slots.
    QList<TTrialOperation> out;
    TDAOQuery item(m_db, QStringLiteral("select intProItemType from ProductItem"
                                        " where intID = :item and coalesce(bitIsStop, 0) = 0"));
    item.bind(QStringLiteral("item"), itemId);
    item.open();
    if (!item.next())
        return out;
    const int category = item.value(0).toInt();
    item.close();

    TDAOQuery own(m_db, QStringLiteral("select intID, vhrName, decRate from SvrItemOperate"
                                       " where intItemID = :item order by vhrCode, intID"));
    own.bind(QStringLiteral("item"), itemId);
    own.open();
    while (own.next())
        out.append({own.value(0).toInt(), 0, own.value(1).toString(), optDouble(own.value(2))});
    // Own steps replace the defaults as a whole. The answer therefore carries either operateId or
    // operateId2 for all its steps, with 0 in the other, and LoadCommissionRows matches stored
    // rows on that.
    if (!out.isEmpty())
        return out;

    int kind = 0;
    TDAOQuery k(m_db,
                QStringLiteral("select intOperateKindID from Item_DefaultOperate"
                               " where intItemID = :item and intOperateKindID > 0 order by intID limit 1"));
    k.bind(QStringLiteral("item"), itemId);
    k.open();
    if (k.next())
        kind = k.value(0).toInt();
    k.close();
    // The category is asked only when the item names no kind; the queries skip ids of 0 or less,
    // so 0 can stand for not found.
    if (kind == 0) {
        TDAOQuery c(m_db, QStringLiteral("select intOperateKindID from ItemCate_DefaultOperate"
                                         " where intCateID = :cate and intOperateKindID > 0"
                                         " order by intID limit 1"));
        c.bind(QStringLiteral("cate"), category);
        c.open();
        if (c.next())
            kind = c.value(0).toInt();
    }
    if (kind == 0)
        return out;
    TDAOQuery steps(m_db, QStringLiteral("select intID, vhrName, decRate from Item_OperateDetails"
                                         " where intOperateKindID = :kind order by vhrCode, intID"));
    steps.bind(QStringLiteral("kind"), kind);
    steps.open();
    while (steps.next())
        out.append({0, steps.value(0).toInt(), steps.value(1).toString(), optDouble(steps.value(2))});
    return out;
}

QList<TTrialCommissionRow> TBillTrialSheet::LoadCommissionRows(const TTrialEntry& entry) const
{
    // First lays out empty rows, one per step or slot title, then fills them from the stored ones.
    // A stored row that finds no place is not returned, and since a save deletes only rows it is
    // given, it stays in the table.
    QList<TTrialCommissionRow> rows;
    const QList<TTrialOperation> steps = OperationsOf(entry.itemId);
    const bool bySteps = !steps.isEmpty();
    if (bySteps) {
        for (const TTrialOperation& s : steps) {
            TTrialCommissionRow r;
            r.operateId = s.operateId;
            r.operateId2 = s.operateId2;
            r.operateName = s.name;
            r.operateRate = s.rate;
            rows.append(r);
        }
    } else {
        for (const QString& title : SlotTitles()) {
            TTrialCommissionRow r;
            r.operateName = title;
            rows.append(r);
        }
    }

    TDAOQuery q(m_db,
                QStringLiteral("select intID, intEmployeeID, vhrEmployeeCode, vhrEmployeeName,"
                               " intGainType, decGainValue, decGainMoney, decCostRate, decCostValue,"
                               " bitIsAssigner, decTurnoverRate, decTurnoverValue, bitBeforeCostGain,"
                               " intItemOperate, intItemOperate2"
                               " from Sale_EntryEmployee where intSaleEntryID = :entry order by intID"));
    q.bind(QStringLiteral("entry"), entry.id);
    q.open();
    int slot = 0;
    while (q.next()) {
        TTrialCommissionRow* target = nullptr;
        // Without steps the place is decided by position in id order. With three titles the first
        // three stored rows fill slots 0 to 2, and a fourth gets no target.
        if (!bySteps) {
            if (slot < rows.size())
                target = &rows[slot];
            ++slot;
        } else {
            const int op = q.value(QStringLiteral("intItemOperate")).toInt();
            const int op2 = q.value(QStringLiteral("intItemOperate2")).toInt();
            for (TTrialCommissionRow& r : rows) {
                // The item's own step key decides when it is positive; the second key is looked at
                // only when the first is not set, so a row storing both matches on operateId
                // alone.
                if ((op > 0 && r.operateId == op) || (op <= 0 && op2 > 0 && r.operateId2 == op2)) {
                    target = &r;
                    break;
                }
            }
            // A second stored row of one step keeps its place out of view.
            if (target && target->id != 0)
                target = nullptr;
        }
        if (!target)
            continue;
        TTrialCommissionRow& r = *target;
        r.id = q.value(QStringLiteral("intID")).toInt();
        r.employeeId = q.value(QStringLiteral("intEmployeeID")).toInt();
        // The current code and name win over the copies stored with the row; those serve when the
        // employee is no longer in the list.
        const auto known = m_employees.find(r.employeeId);
        r.employeeCode =
            known != m_employees.end() ? known->first : q.value(QStringLiteral("vhrEmployeeCode")).toString();
        r.employeeName = known != m_employees.end() ? known->second
                                                    : q.value(QStringLiteral("vhrEmployeeName")).toString();
        const QVariant value = q.value(QStringLiteral("decGainValue"));
        // One stored number serves as rate or as fixed amount, depending on the type, so a loaded
        // row has at most one of the two. Null and 0 both leave the pair empty.
        if (!value.isNull() && value.toDouble() != 0) {
            if (q.value(QStringLiteral("intGainType")).toInt() == TEntryCommission::GainRate)
                r.gainRate = value.toDouble();
            else
                r.gainValue = Money::fromVariant(value);
        }
        r.gainMoney = optMoneyBillTrialSheet(q.value(QStringLiteral("decGainMoney")));
        r.costRate = optDouble(q.value(QStringLiteral("decCostRate")));
        r.costValue = optMoneyBillTrialSheet(q.value(QStringLiteral("decCostValue")));
        r.specify = q.value(QStringLiteral("bitIsAssigner")).toInt() != 0;
        r.turnoverRate = optDouble(q.value(QStringLiteral("decTurnoverRate")));
        r.turnoverValue = optMoneyBillTrialSheet(q.value(QStringLiteral("decTurnoverValue")));
        // Kept as stored, or the next save would clear it.
        r.beforeCost = q.value(QStringLiteral("bitBeforeCostGain")).toInt() != 0;
    }
    return rows;
}

// An id of 0 or less clears the row. Choosing an employee replaces the turnover, cost and
// commission settings with the defaults, also when the id is the same as before; RecalcDay relies
// on that.
void TBillTrialSheet::SetEmployee(TTrialCommissionRow& row, int employeeId, const TTrialEntry& entry,
                                  const TTrialBill& bill) const
{
    const int id = employeeId > 0 ? employeeId : 0;
    const auto known = m_employees.find(id);
    if (known != m_employees.end()) {
        row.employeeCode = known->first;
        // For an id not in the list the old code and name go only when the id changes. A deleted
        // employee keeps the stored name when RecalcDay passes the same id again.
        row.employeeName = known->second;
    } else if (id != row.employeeId) {
        row.employeeCode.clear();
        row.employeeName.clear();
    }
    // Set after the comparison with the old id above and before the lookup, which reads it from
    // the row.
    row.employeeId = id;
    LookupDefaults(row, entry, bill);
}

void TBillTrialSheet::LookupDefaults(TTrialCommissionRow& row, const TTrialEntry& entry,
                                     const TTrialBill& bill) const
{
    // A row without an employee loses its rates, amounts and money. Without the data module, by
    // contrast, the row keeps what it has, since there is nothing to look up with.
    if (row.employeeId <= 0) {
        row.turnoverRate.reset();
        row.turnoverValue.reset();
        row.gainMoney.reset();
        row.gainRate.reset();
        row.gainValue.reset();
        row.costRate.reset();
        row.costValue.reset();
        return;
    }
    if (!dm_DAO)
        return;
    // Card type 0 is passed when the option to tell card types apart is off.
    const int cardType = m_options.byCardType ? bill.cardTypeId : 0;
    const Tdm_DAO::TGainValue turnover =
        dm_DAO->GetEmployeeItemTurnoverRate(row.employeeId, entry.itemId, row.operateId, row.operateId2,
                                            m_options.commissionByBillKind ? bill.billKind : 1, cardType,
                                            row.specify, m_options.copyOperateRate, m_options.useAllJobsRow);
    // A set rate or amount of 0 counts; a negative one clears the field.
    row.turnoverRate =
        turnover.rateSet && turnover.rate >= 0 ? std::optional<double>(turnover.rate) : std::nullopt;
    row.turnoverValue = turnover.amountSet && turnover.amount >= Money()
                            ? std::optional<Money>(turnover.amount)
                            : std::nullopt;

    Tdm_DAO::TItemGainOptions options;
    options.useItemDefaults = m_options.useItemDefaults;
    options.useAllJobsRow = m_options.useAllJobsRow;
    options.commissionByBillKind = m_options.commissionByBillKind;
    options.costByBillKind = m_options.costByBillKind;
    // Kind 2 is used here for buyer type 3 alone; a bill of type 4 asks with kind 1, unlike the
    // turnover lookup above.
    const int gainBillKind = m_options.commissionByBillKind && bill.buyerType == kCardBuyer ? 2 : 1;
    // The turnover fields must be set before this call, because the turnover money worked out from
    // them is one of its arguments.
    const Tdm_DAO::TItemGain gain =
        dm_DAO->GetEmployeeItemGain(row.employeeId, entry.itemId, row.operateId, row.operateId2, gainBillKind,
                                    cardType, TurnoverMoney(row, entry).value_or(Money()), options);
    // Unlike turnover, a cost or commission of 0 is not kept: the field becomes empty, and a fixed
    // cost of 0 is never written as an override.
    row.costRate = gain.cost.rate > 0 ? std::optional<double>(gain.cost.rate) : std::nullopt;
    row.costValue = gain.cost.amount > Money() ? std::optional<Money>(gain.cost.amount) : std::nullopt;
    // The check column chooses between the two sets of commission values, which is why switching
    // it needs a new lookup.
    const Tdm_DAO::TGainValue& pick = row.specify ? gain.designated : gain.undesignated;
    row.gainRate = pick.rate > 0 ? std::optional<double>(pick.rate) : std::nullopt;
    row.gainValue = pick.amount > Money() ? std::optional<Money>(pick.amount) : std::nullopt;
}

// A fixed turnover amount is the answer as it stands, with no cost taken off. Otherwise the rate
// applies to the base, less the cost when that option is on: base 200, rate 50 and fixed cost 40
// give 50 * 160 / 100 = 80, and 100 with the option off.
std::optional<Money> TBillTrialSheet::TurnoverMoney(const TTrialCommissionRow& row,
                                                    const TTrialEntry& entry) const
{
    if (row.employeeId <= 0)
        return std::nullopt;
    if (row.turnoverValue)
        return *row.turnoverValue;
    const double r = row.turnoverRate.value_or(100);
    const double b = d(entry.turnoverBase);
    const double fixedCost = row.costValue ? d(*row.costValue) : 0;
    const double costRate = row.costRate.value_or(0);
    // A fixed cost goes before a cost rate; the two are not added. A cost above the base gives 0
    // instead of a negative turnover.
    if (m_options.costBeforeTurnover && fixedCost > 0)
        return Money::fromDouble(b >= fixedCost ? r * (b - fixedCost) / 100 : 0);
    // The percentage cost is taken from the cost base, which may differ from the turnover base: 10
    // percent of a cost base of 250 is 25, so base 200 at rate 50 gives 87.5.
    if (m_options.costBeforeTurnover && costRate > 0) {
        const double cost = costRate * d(entry.costBase) / 100;
        return Money::fromDouble(b > cost ? r * (b - cost) / 100 : 0);
    }
    return Money::fromDouble(b * r / 100);
}

// The amount for display, rounded to two decimals. With only a cost rate to deduct, the rate is
// taken off the turnover base itself: base 200, cost rate 10 and rate 50 give 50 * 180 / 100 = 90.
// TurnoverMoney works from the cost base and agrees when both bases are equal.
std::optional<Money> TBillTrialSheet::DerivedTurnoverAmount(const TTrialCommissionRow& row,
                                                            const TTrialEntry& entry) const
{
    if (row.employeeId <= 0)
        return std::nullopt;
    const double r = row.turnoverRate.value_or(100);
    const double b = d(entry.turnoverBase);
    const double fixedCost = row.costValue ? d(*row.costValue) : 0;
    const double costRate = row.costRate.value_or(0);
    if (m_options.costBeforeTurnover && fixedCost <= 0 && costRate > 0)
        return Money::fromDouble(r * ((100 - costRate) * b / 100) / 100).rounded2();
    // Dereferencing is allowed: TurnoverMoney is empty only for a row without an employee, which
    // has returned above.
    return TurnoverMoney(row, entry)->rounded2();
}

// The rate to show where the row has none of its own: 100 when neither rate nor amount is set,
// nothing when a rate is set, otherwise the rate the fixed amount comes to. Amount 45 on base 200
// less fixed cost 20 gives 45 * 100 / 180 = 25.
std::optional<double> TBillTrialSheet::DerivedTurnoverRate(const TTrialCommissionRow& row,
                                                           const TTrialEntry& entry) const
{
    if (row.employeeId <= 0)
        return std::nullopt;
    if (!row.turnoverValue)
        return row.turnoverRate ? std::nullopt : std::optional<double>(100);
    double base = d(entry.turnoverBase);
    const double fixedCost = row.costValue ? d(*row.costValue) : 0;
    if (m_options.costBeforeTurnover && fixedCost > 0)
        base -= fixedCost;
    // Guards the division below: a cost that eats up the base leaves no meaningful rate.
    if (base <= 0)
        return std::nullopt;
    return Money::fromDouble(d(*row.turnoverValue) * 100 / base).rounded2().toDouble();
}

// ---------------------------------------------------------------- writes

void TBillTrialSheet::refuseWrite(int billId) const
{
    // The quick check on loaded data, made before a transaction is opened. It raises instead of
    // answering, while storedRefusal returns its text.
    if (m_options.readOnly)
        RaiseError(QStringLiteral("只读方式打开，不能修改"));
    const TTrialBill* bill = Bill(billId);
    // A bill that is not loaded passes here and is left to storedRefusal, which reads the stored
    // state.
    if (bill && bill->trialer != 0)
        RaiseError(AuditedMessage());
}

// An empty answer means the write may go on. The listed bill and the line's own bill must both
// exist, be settled and not be backed out, but the audit mark counts for the listed one only.
// Backed out wins over audited, whichever row is read first.
QString TBillTrialSheet::storedRefusal(int listedBillId, int ownBillId, bool auditedRefused) const
{
    // Read inside the writer unit: another workstation may have audited or
    // backed the bill out since the day was loaded.
    TDAOQuery q(m_db, QStringLiteral("select intID, coalesce(intTrialer, 0), coalesce(intBackOut, 0),"
                                     " dtmAccountTime from Sale_Bill where intID in (:listed, :own)"));
    q.bind(QStringLiteral("listed"), listedBillId);
    q.bind(QStringLiteral("own"), ownBillId);
    q.open();
    int found = 0;
    bool audited = false;
    while (q.next()) {
        ++found;
        if (q.value(2).toInt() != 0 || q.value(3).isNull())
            return BackedOutMessage();
        if (q.value(0).toInt() == listedBillId && q.value(1).toInt() != 0)
            audited = true;
    }
    // For a line listed under its own bill both ids are the same and one row is expected,
    // otherwise two. A bill that has vanished is reported like one backed out.
    if (found < (listedBillId == ownBillId ? 1 : 2))
        return BackedOutMessage();
    return audited && auditedRefused ? AuditedMessage() : QString();
}

// Call it once the writer transaction has ended. References into the loaded bills and lines are no
// longer valid after the reload.
void TBillTrialSheet::refuseStored(const QString& refusal)
{
    // What the sheet holds of the day is stale: it is read again before the
    // refusal is told.
    Reload();
    RaiseError(refusal);
}

// Does nothing when no upload hook is set. The callers pass action 1 for a written row and 2 for a
// deleted one, and call it inside their transaction.
void TBillTrialSheet::upload(const QString& table, const QString& guid, int id, int action) const
{
    if (m_options.upload)
        m_options.upload(m_db, table, guid, QStringLiteral("intID"), action, id);
}

// Runs the update and its upload queueing as one unit. The callers put the state test into the
// where clause, so a row count other than 1 is the sign of a refusal: false is returned without a
// commit and nothing is queued.
bool TBillTrialSheet::changeWithUpload(TDAOQuery& change, const std::function<void()>& queue)
{
    TransactionGuard unit(m_db);
    if (change.execute() != 1)
        return false;
    queue();
    unit.commit();
    return true;
}

// Raises on a refusal, whereas the inner function reports it, so that RecalcDay can go on with the
// next bill. The rows take their new ids and money only after the commit; on a refusal they keep
// the user's edits.
void TBillTrialSheet::SaveCommissionRows(int listedBillId, const TTrialEntry& entry,
                                         QList<TTrialCommissionRow>& rows)
{
    QString refusal;
    if (!saveCommissionRows(listedBillId, entry, rows, refusal))
        refuseStored(refusal);
}

bool TBillTrialSheet::saveCommissionRows(int listedBillId, const TTrialEntry& entry,
                                         QList<TTrialCommissionRow>& rows, QString& refusal)
{
    refuseWrite(listedBillId);
    const TTrialBill* listed = Bill(listedBillId);
    // Worked out before the transaction opens. The factor is that of the bill the line is listed
    // under, or 1 when that bill is not loaded.
    const QList<std::optional<Money>> gainMoney =
        commissionMoney(entry, rows, listed ? listed->gainFactor : 1);

    // Runs ahead of the transaction, not inside it.
    if (DM_Sale && DM_Sale->PrepareBillRecalc)
        DM_Sale->PrepareBillRecalc();

    // One unit: the rows left without an employee go, the others are
    // written, the line takes their names.
    QList<int> newIds(rows.size(), 0);
    QList<int> deleted;
    QList<int> posted;
    QStringList names;
    {
        TransactionGuard guard(m_db);
        refusal = storedRefusal(listedBillId, entry.billId, true);
        if (!refusal.isEmpty())
            return false;
        for (int i = 0; i < rows.size(); ++i) {
            const TTrialCommissionRow& r = rows.at(i);
            if (r.employeeId <= 0) {
                // A row that was stored and has lost its employee is deleted; one with id 0 was
                // never written and needs nothing.
                if (r.id > 0) {
                    DeleteCommissionRow(m_db, r.id);
                    deleted.append(r.id);
                }
                continue;
            }
            // The new id is kept aside instead of going into the row at once: if a later row
            // fails, the caller's rows must not carry ids that were never committed.
            newIds[i] = writeCommissionRow(entry, r, gainMoney.at(i));
            posted.append(r.id > 0 ? r.id : newIds.at(i));
            names << r.employeeName;
        }
        WriteEntryEmployeeNames(m_db, entry.id, names);
        // The rows head office is to receive are queued with them.
        uploadCommissionRows(entry, posted, deleted);
        guard.commit();
    }

    // After the commit: the sheet takes what was written and the turnover
    // of the bill the line belongs to is rebuilt.
    keepSavedCommissionRows(entry.id, rows, gainMoney, newIds, names);
    // The sheet's own hook goes before the one of the sale module; with neither set, no
    // recalculation is asked for. The id is that of the line's own bill, also when it is listed
    // under a parent.
    if (RecalcBillTurnover)
        RecalcBillTurnover(entry.billId, kBillTrialSheetRecalcDelayMs);
    else if (DM_Sale && DM_Sale->RecalcBillTurnover)
        DM_Sale->RecalcBillTurnover(entry.billId, kBillTrialSheetRecalcDelayMs);
    return true;
}

// The commission money through the engine, one element per row with an
// employee, in row order; the rows' own money where no engine is set.
QList<std::optional<Money>> TBillTrialSheet::commissionMoney(const TTrialEntry& entry,
                                                             const QList<TTrialCommissionRow>& rows,
                                                             double gainFactor) const
{
    // The answer has an element for each row, with or without an employee, so that it can be read
    // by row index. The engine gets staffed rows only, and this list leads back: with rows 0 and 2
    // staffed, engine result 1 belongs to row 2.
    QList<int> staffed;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).employeeId > 0)
            staffed.append(i);
    QList<std::optional<Money>> gainMoney;
    for (const TTrialCommissionRow& r : rows)
        gainMoney.append(r.gainMoney);
    if (!staffed.isEmpty() && m_options.calcCommission) {
        // Looks at all rows, including those without an employee: a single step key makes the
        // whole line count as one with steps.
        const bool noSteps = std::all_of(rows.cbegin(), rows.cend(), [](const TTrialCommissionRow& r) {
            return r.operateId <= 0 && r.operateId2 <= 0;
        });
        TEntryCommissionCall call;
        call.kind = 1;
        call.entryTotal = entry.total;
        // The discount as an amount: total 200 and discounted total 180 give 20.
        call.discountGiven = entry.total - entry.discountTotal;
        call.paidMoney = entry.payMoney.value_or(Money());
        call.paidFundMoney = entry.payFundMoney.value_or(Money());
        call.amount = entry.amount;
        call.totalRate = entry.itemGainRate.value_or(100);
        call.gainFactor = gainFactor;
        for (int i : staffed) {
            const TTrialCommissionRow& r = rows.at(i);
            // Slot rows send a share of 0. A step without a rate sends -1, which keeps it apart
            // from a step whose rate is 0.
            call.share << (noSteps ? 0 : r.operateRate.value_or(-1));
            call.commissionPercent << r.gainRate.value_or(0);
            call.fixedCommission << r.gainValue.value_or(Money());
            call.costPercent << r.costRate.value_or(0);
            call.fixedCost << r.costValue.value_or(Money());
            // Uses the unrounded derivation, not the one made for display.
            call.turnoverMoney << TurnoverMoney(r, entry).value_or(Money());
            call.beforeCost << r.beforeCost;
        }
        m_options.calcCommission(call);
        for (int k = 0; k < staffed.size(); ++k) {
            // A result of zero, or one the engine did not supply, becomes empty and is stored as
            // null.
            const Money m = call.commissionMoney.value(k);
            gainMoney[staffed.at(k)] = m.isZero() ? std::nullopt : std::optional<Money>(m);
        }
    }
    return gainMoney;
}

// Writes one row with an employee; a new row is inserted first. Answers the
// id of the row inserted, 0 when an existing row was updated.
int TBillTrialSheet::writeCommissionRow(const TTrialEntry& entry, const TTrialCommissionRow& r,
                                        const std::optional<Money>& gainMoney)
{
    int newId = 0;
    const bool stepKeys = r.operateId > 0 || r.operateId2 > 0;
    QVariant gainType;
    QVariant gainValue;
    const bool setsGain = r.gainRate || r.gainValue;
    // When a row holds both, the rate is written and the amount is not.
    if (r.gainRate) {
        gainType = int(TEntryCommission::GainRate);
        gainValue = *r.gainRate;
    } else if (r.gainValue) {
        gainType = int(TEntryCommission::GainFixed);
        gainValue = r.gainValue->toVariant();
    }
    QString columns =
        QStringLiteral("intEmployeeID = :emp, vhrEmployeeCode = :code, vhrEmployeeName = :name,"
                       " decItemGainRate = :itemRate, bitIsAssigner = :assigner, decGainMoney = :gainMoney,"
                       " decTurnoverRate = :turnoverRate, decTurnoverValue = :turnoverValue,"
                       " decTurnoverMoney = :turnoverMoney, intItemOperate = :op, intItemOperate2 = :op2,"
                       " vhrItemOperateName = :opName, decRate = :rate, decCostRate = :costRate,"
                       " decCostValue = :costValue, bitBeforeCostGain = :beforeCost");
    // The two gain columns join the update only when there is a rate or an amount; otherwise an
    // existing row keeps what it has stored in them.
    if (setsGain)
        columns += QStringLiteral(", intGainType = :gainType, decGainValue = :gainValue");
    TDAOQuery w(m_db);
    if (r.id > 0) {
        w.setSql(QStringLiteral("update Sale_EntryEmployee set %1 where intID = :id").arg(columns));
        w.bind(QStringLiteral("id"), r.id);
    } else {
        // A new row belongs to the line's own bill, also when the line
        // is shown under the bill it is merged into.
        w.setSql(QStringLiteral("insert into Sale_EntryEmployee (intSaleBillID, intSaleEntryID)"
                                " values (:bill, :entry)"));
        w.bind(QStringLiteral("bill"), entry.billId);
        w.bind(QStringLiteral("entry"), entry.id);
        w.execute();
        // Read before the query object takes its next statement. The insert holds just the two
        // owner keys; the update that follows fills the rest, so new and existing rows share one
        // column list.
        newId = int(w.lastInsertId());
        w.setSql(QStringLiteral("update Sale_EntryEmployee set %1 where intID = :id").arg(columns));
        w.bind(QStringLiteral("id"), newId);
    }
    // Both paths hold the same update by now, so the values are bound once, after the last setSql.
    w.bind(QStringLiteral("emp"), r.employeeId);
    w.bind(QStringLiteral("code"), r.employeeCode);
    w.bind(QStringLiteral("name"), r.employeeName);
    w.bind(QStringLiteral("itemRate"), var(entry.itemGainRate));
    w.bind(QStringLiteral("assigner"), r.specify ? 1 : 0);
    w.bind(QStringLiteral("gainMoney"), var(gainMoney));
    // 100 percent is what an empty rate means.
    w.bind(QStringLiteral("turnoverRate"),
           r.turnoverRate && *r.turnoverRate != 100 ? QVariant(*r.turnoverRate) : QVariant());
    w.bind(QStringLiteral("turnoverValue"), var(r.turnoverValue));
    // Stores the computed turnover next to its inputs; decTurnoverValue stays null unless the row
    // has a fixed amount.
    w.bind(QStringLiteral("turnoverMoney"), var(TurnoverMoney(r, entry)));
    w.bind(QStringLiteral("op"), r.operateId);
    w.bind(QStringLiteral("op2"), r.operateId2);
    // The title of a numbered slot is not stored, as it is only a label; a name is written just
    // for real steps.
    w.bind(QStringLiteral("opName"), stepKeys ? QVariant(r.operateName) : QVariant());
    w.bind(QStringLiteral("rate"), var(r.operateRate));
    w.bind(QStringLiteral("costRate"), var(r.costRate));
    w.bind(QStringLiteral("costValue"), var(r.costValue));
    w.bind(QStringLiteral("beforeCost"), r.beforeCost ? 1 : 0);
    if (setsGain) {
        w.bind(QStringLiteral("gainType"), gainType);
        w.bind(QStringLiteral("gainValue"), gainValue);
    }
    w.execute();
    return newId;
}

// Call it only after the commit. An inserted row takes its id, so the next save updates it instead
// of inserting it again, and a row without an employee drops the id of the record that was
// deleted.
void TBillTrialSheet::keepSavedCommissionRows(int entryId, QList<TTrialCommissionRow>& rows,
                                              const QList<std::optional<Money>>& gainMoney,
                                              const QList<int>& newIds, const QStringList& names)
{
    for (int i = 0; i < rows.size(); ++i) {
        TTrialCommissionRow& r = rows[i];
        if (r.employeeId <= 0)
            r.id = 0;
        else if (newIds.at(i) > 0)
            r.id = newIds.at(i);
        r.gainMoney = r.employeeId > 0 ? gainMoney.at(i) : std::nullopt;
    }
    // Goes through the whole list without stopping at a match, because the line may also be loaded
    // under the parent bill.
    for (TTrialEntry& e : m_entries)
        if (e.id == entryId)
            e.employeeName = names.join(QLatin1Char(';'));
}

void TBillTrialSheet::uploadCommissionRows(const TTrialEntry& entry, const QList<int>& posted,
                                           const QList<int>& deleted) const
{
    // Checked first to spare the query for the guid when nothing is to be sent.
    if (!m_options.upload)
        return;
    // Read from the database inside the transaction, so it does not depend on the line's own bill
    // being among those loaded. The rows are sent under the guid of that bill, not of the parent.
    QString guid;
    TDAOQuery g(m_db, QStringLiteral("select uGUID from Sale_Bill where intID = :id"));
    g.bind(QStringLiteral("id"), entry.billId);
    g.open();
    if (g.next())
        guid = g.value(0).toString();
    g.close();
    upload(QStringLiteral("sale_billentry"), guid, entry.id, 1);
    for (int id : posted)
        upload(QStringLiteral("Sale_EntryEmployee"), guid, id, 1);
    // These records no longer exist by now; the id and the delete action are all that is passed on
    // about them.
    for (int id : deleted)
        upload(QStringLiteral("Sale_EntryEmployee"), guid, id, 2);
}

// Sets or clears the mark; clearing writes null. A mark already there is overwritten, since only
// read-only mode and the stored bill state can refuse.
void TBillTrialSheet::SetAudited(int billId, bool audited)
{
    if (m_options.readOnly)
        RaiseError(QStringLiteral("只读方式打开，不能修改"));
    TDAOQuery q(m_db, QStringLiteral("update Sale_Bill set intTrialer = :who where intID = :id and ") +
                          kLiveSettledBill);
    q.bind(QStringLiteral("who"), audited ? QVariant(m_options.auditorId) : QVariant());
    q.bind(QStringLiteral("id"), billId);
    // An update that hits no row means the bill has gone, was backed out or is no longer settled.
    // The upload is queued only for a bill of the loaded day, whose guid is known.
    if (!changeWithUpload(q, [&] {
            if (const TTrialBill* b = Bill(billId))
                upload(QStringLiteral("Sale_Bill"), b->guid, billId, 1);
        }))
        refuseStored(BackedOutMessage());
    Reload();
}

// An audited bill is not refused here, unlike in the commission save. An empty code and a sex of 0
// or less are stored as null.
void TBillTrialSheet::SaveHeader(int billId, const QString& addCode, int buyerSex)
{
    if (m_options.readOnly)
        RaiseError(QStringLiteral("只读方式打开，不能修改"));
    TDAOQuery q(m_db,
                QStringLiteral("update Sale_Bill set vhrAddCode = :code, intBuyerSex = :sex where intID = :id"
                               " and ") +
                    kLiveSettledBill);
    q.bind(QStringLiteral("code"), addCode.isEmpty() ? QVariant() : QVariant(addCode));
    q.bind(QStringLiteral("sex"), buyerSex > 0 ? QVariant(buyerSex) : QVariant());
    q.bind(QStringLiteral("id"), billId);
    if (!changeWithUpload(q, [&] {
            if (const TTrialBill* b = Bill(billId))
                upload(QStringLiteral("Sale_Bill"), b->guid, billId, 1);
        }))
        refuseStored(BackedOutMessage());
    // The reload also brings the bill into its new place when the list is sorted by the added
    // code.
    Reload();
}

// The state test in the subquery concerns the line's own bill, not the parent it may be listed
// under. An empty note is stored as null.
void TBillTrialSheet::SaveNote(int entryId, const QString& note)
{
    if (m_options.readOnly)
        RaiseError(QStringLiteral("只读方式打开，不能修改"));
    TDAOQuery q(m_db,
                QStringLiteral("update Sale_BillEntry set vhrNote = :note where intID = :id and exists"
                               " (select 1 from Sale_Bill where Sale_Bill.intID = Sale_BillEntry.intBillID"
                               " and ") +
                    kLiveSettledBill + QStringLiteral(")"));
    q.bind(QStringLiteral("note"), note.isEmpty() ? QVariant() : QVariant(note));
    q.bind(QStringLiteral("id"), entryId);
    QString guid;
    for (const TTrialEntry& e : m_entries) {
        if (e.id != entryId)
            continue;
        if (const TTrialBill* b = Bill(e.billId))
            guid = b->guid;
    }
    if (!changeWithUpload(q, [&] { upload(QStringLiteral("sale_billentry"), guid, entryId, 1); }))
        refuseStored(BackedOutMessage());
    // Patches the loaded copies instead of reloading the day, so Bill and Entry pointers survive a
    // saved note. The line can be present twice, hence no early exit.
    for (TTrialEntry& e : m_entries) {
        if (e.id == entryId)
            e.note = note;
    }
}

// Looks the defaults up again for the staffed rows of the unaudited bills that pass the filter and
// saves them; rates entered by hand are replaced. Answers the number of saves, one per line, not
// per bill. Each line is its own transaction, so lines already saved stay when a later one is
// refused.
int TBillTrialSheet::RecalcDay(const TTrialFilter& filter)
{
    if (m_options.readOnly)
        RaiseError(QStringLiteral("只读方式打开，不能修改"));
    int saved = 0;
    bool refused = false;
    for (const TTrialBill& bill : FilteredBills(filter)) {
        // An audited bill keeps what the auditor passed, also one audited
        // on another workstation meanwhile; a bill backed out there is
        // passed over too.
        if (bill.trialer != 0)
            continue;
        // The loop runs over copies, as the save changes the loaded lines meanwhile.
        for (const TTrialEntry& entry : EntriesOf(bill.id)) {
            QList<TTrialCommissionRow> rows = LoadCommissionRows(entry);
            bool any = false;
            for (TTrialCommissionRow& r : rows) {
                if (r.employeeId > 0) {
                    SetEmployee(r, r.employeeId, entry, bill);
                    any = true;
                }
            }
            // A line without employees is not written and not counted.
            if (!any)
                continue;
            QString refusal;
            // A refusal ends the work on this bill only, as its other lines would meet the same
            // state; the remaining bills are still processed.
            if (!saveCommissionRows(bill.id, entry, rows, refusal)) {
                refused = true;
                break;
            }
            ++saved;
        }
    }
    // Put off until the loop has ended, so the day is read again once, however many bills were
    // refused, and no error is raised.
    if (refused)
        Reload();
    return saved;
}

void TBillTrialSheet::RefreshDayTurnover()
{
    const QDate day = QDate::fromString(m_day, QStringLiteral("yyyy-MM-dd"));
    // The first pair of brackets fetches the hook, the second calls it with the day and the one
    // after. Without a hook or a readable day nothing happens.
    if (day.isValid() && RecalcDaysTurnover())
        RecalcDaysTurnover()(day, day.addDays(1));
}
