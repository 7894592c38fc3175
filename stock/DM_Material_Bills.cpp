// Stock periods and bill codes, and the stock bills the stock module writes
// for other modules: the front-desk sale's sale-out bills, allots from the
// chain warehouse, the results of a stock taking, and the removal of old
// bills for a data clearing.
#include "stock/DM_Material.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DM_BaseData.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/MoneyRounding.h"
#include "core/TransactionGuard.h"

#include <QStandardItemModel>
#include <cmath>
#include <memory>
#include <utility>

namespace {

using Fields = QList<std::pair<QString, QVariant>>;

// Raised by PostSaleOutBill for a line that cannot be posted and by BackOutSaleOutBills for a bill
// that cannot be voided, so the operator sees one text for both steps of a settlement.
const QString kSaleOutFailed = QStringLiteral("结算失败,出库未完成!");
const QString kCodeRule = QStringLiteral("库房单据号");

// Rounds a quantity to four decimals, halves away from zero: 1.23456 becomes 12345.6, then 12346,
// then 1.2346. Anything below 0.00005 becomes 0 and is then refused by the tests for a quantity
// above 0.
double q4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// The program clock, so that bill dates follow it and not the computer's clock; the latter serves
// only while DMSys does not exist.
QDateTime now()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

// Without DMSys the answer is a null value, so the id column is written as null and not as user 0.
QVariant operatorId()
{
    return DMSys ? QVariant(DMSys->CurrentUser().UserID.toInt()) : QVariant();
}

QString operatorName()
{
    return DMSys ? DMSys->CurrentUser().UserName : QString();
}

// Inserts a row of program-named fields with bound values; its id.
int insertRow(const QSqlDatabase& db, const QString& table, const Fields& fields)
{
    // Table and field names go into the statement text and must therefore be constants of the
    // program; the values are bound. Two fields a and b give "insert into T (a, b) values (:p0,
    // :p1)".
    QStringList names;
    QStringList marks;
    for (int i = 0; i < fields.size(); ++i) {
        names << fields[i].first;
        marks << QStringLiteral(":p%1").arg(i);
    }
    // The three texts are put in by one arg call, so a % sequence inside one of them is not taken
    // for a further place mark.
    TDAOQuery q(db, QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    // The marks occur in the order of the fields.
    for (int i = 0; i < fields.size(); ++i)
        q.bindAt(i, fields[i].second);
    q.execute();
    // The new row's id comes from the query that inserted it. PostSaleOutLine takes an id of 0 or
    // less as a failed insert.
    return int(q.lastInsertId());
}

// Sets program-named fields of one row.
void updateRow(const QSqlDatabase& db, const QString& table, int id, const Fields& fields)
{
    // Needs at least one field, since an empty list would leave "set" without an assignment. An id
    // that matches no row changes nothing and raises nothing here, so callers look the id up
    // first.
    QStringList sets;
    for (int i = 0; i < fields.size(); ++i)
        sets << QStringLiteral("%1 = :p%2").arg(fields[i].first).arg(i);
    TDAOQuery q(db, QStringLiteral("update %1 set %2 where intID = :nRowID").arg(table, sets.join(", ")));
    // The marks occur in the order of the fields, the row's id last.
    for (int i = 0; i < fields.size(); ++i)
        q.bindAt(i, fields[i].second);
    // The id's mark comes after the field marks: with three fields, positions 0 to 2 hold the
    // values and position 3 the id.
    q.bindAt(int(fields.size()), id);
    q.execute();
}

// Finds the column by the field name kept in the header's UserRole, not by the visible caption,
// and reads the first row. A model without rows or without that field gives a null value, which
// callers turn into empty text or store as null.
QVariant itemField(const QAbstractItemModel* item, const char* name)
{
    if (item->rowCount() == 0)
        return QVariant();
    for (int c = 0; c < item->columnCount(); ++c) {
        if (item->headerData(c, Qt::Horizontal, Qt::UserRole).toString() == QLatin1String(name))
            return item->data(item->index(0, c));
    }
    return QVariant();
}

} // namespace

// ---------------------------------------------------------------- periods

bool TDM_Material::HasCurrentPeriod() const
{
    // No marked row and two marked rows both answer false, which is why OpenNextPeriod clears the
    // old mark before it sets a new one.
    TDAOQuery q(connection(),
                QStringLiteral("select count(*) from Material_AccountMonth where intIsThis = 1"));
    q.open();
    return q.next() && q.value(0).toInt() == 1;
}

bool TDM_Material::OpenNextPeriod()
{
    // The new months and the move of the current mark are one unit of work, so a failure in
    // between does not leave the table with months added but no current period.
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    // A month starts unmarked and unposted, beginning at midnight of its first day. The current
    // mark is set afterwards by a single update, once the rows to choose from exist.
    auto addMonth = [&db](int year, int month) {
        TDAOQuery q(db,
                    QStringLiteral("insert into Material_AccountMonth (intAccountYear, intAccountPeriod,"
                                   " dtmBeginDate, intIsPost, intIsThis) values (:nYear, :nMonth, :dBegin,"
                                   " 0, 0)"));
        q.bind(QStringLiteral("nYear"), year);
        q.bind(QStringLiteral("nMonth"), month);
        q.bind(QStringLiteral("dBegin"), DbTime::toText(QDateTime(QDate(year, month, 1), QTime(0, 0))));
        q.execute();
    };
    // Stays 0 on an empty table, which selects the branch that writes a whole year.
    int lastId = 0;
    int lastYear = 0;
    int lastMonth = 0;
    {
        // The last period is the row with the highest id, not the latest year and month. That
        // holds as long as months are inserted in calendar order, as the loops below do.
        TDAOQuery q(db,
                    QStringLiteral("select intID, intAccountYear, intAccountPeriod from Material_AccountMonth"
                                   " order by intID desc limit 1"));
        q.open();
        if (q.next()) {
            lastId = q.value(0).toInt();
            lastYear = q.value(1).toInt();
            lastMonth = q.value(2).toInt();
        }
    }
    if (lastId > 0) {
        // After September 2024 this adds October to December 2024. After December 2024 the month
        // wraps to 1 and the year moves on, so January to December 2025 are added.
        const int first = lastMonth >= 12 ? 1 : lastMonth + 1;
        const int year = lastMonth > 11 ? lastYear + 1 : lastYear;
        for (int m = first; m <= 12; ++m)
            addMonth(year, m);
        TDAOQuery(db, QStringLiteral("update Material_AccountMonth set intIsThis = 0")).execute();
        // Ids above the former last one belong to the rows just inserted, and the smallest of them
        // is the month that follows the old last period.
        TDAOQuery q(db,
                    QStringLiteral("update Material_AccountMonth set intIsThis = 1 where intID ="
                                   " (select min(intID) from Material_AccountMonth where intID > :nLast)"));
        q.bind(QStringLiteral("nLast"), lastId);
        q.execute();
    } else {
        // An empty table gets the full year, including months already past. Started in May, it
        // receives twelve rows with month 5 marked as current.
        const QDate today = now().date();
        for (int m = 1; m <= 12; ++m)
            addMonth(today.year(), m);
        TDAOQuery q(db, QStringLiteral("update Material_AccountMonth set intIsThis = 1"
                                       " where intAccountYear = :nYear and intAccountPeriod = :nMonth"));
        q.bind(QStringLiteral("nYear"), today.year());
        q.bind(QStringLiteral("nMonth"), today.month());
        q.execute();
    }
    guard.commit();
    return true;
}

// ---------------------------------------------------------------- bill codes

bool TDM_Material::BillCodeFromBeginCode() const
{
    // Without a begin code the answer is known before the bills are counted.
    QDateTime time;
    QString code;
    GetBillCodeStart(time, code);
    if (code.isEmpty())
        return false;
    // The count has no filter, so voided and unaudited bills count too: as soon as one row exists,
    // numbering goes by the bills and the begin code is no longer used.
    TDAOQuery q(connection(), QStringLiteral("select count(*) from Material_Bill"));
    q.open();
    return q.next() && q.value(0).toInt() == 0;
}

QString TDM_Material::NextBillCode() const
{
    // Both statements return their code under the name sMaxCode for the generator. Length is
    // compared before text because text alone ranks "999999" above "1000000"; with length first,
    // the seven-digit code wins. Among "000009", "000010" and "IN1", the last is filtered out and
    // "000010" is the highest.
    const QString code =
        BillCodeFromBeginCode()
            ? DMSys->GenerateCode("select max(vhrBeginBillCode) as sMaxCode from Material_BillAccount",
                                  kCodeRule)
            // The highest code this numbering made: of the codes of digits
            // only (a typed code such as "IN1" is not one of its codes), the
            // longest, then the highest by text.
            : DMSys->GenerateCode("select vhrBillCode as sMaxCode from Material_Bill"
                                  " where vhrBillCode <> '' and vhrBillCode not glob '*[^0-9]*'"
                                  " order by length(vhrBillCode) desc, vhrBillCode desc limit 1",
                                  kCodeRule);
    return code.isEmpty() ? QStringLiteral("000001") : code;
}

void TDM_Material::GetBillCodeStart(QDateTime& beginTime, QString& beginCode) const
{
    // Both results are cleared first, so a caller that passes used variables gets an invalid time
    // and an empty code when no row exists.
    beginTime = QDateTime();
    beginCode.clear();
    // Reads the row with the lowest id, the same one SetBillCodeStart edits, so the two stay in
    // step even if the table holds further rows.
    TDAOQuery q(connection(), QStringLiteral("select dtmBeginTime, vhrBeginBillCode from Material_BillAccount"
                                             " order by intID limit 1"));
    q.open();
    if (q.next()) {
        beginTime = DbTime::fromText(q.value(0).toString());
        beginCode = q.value(1).toString();
    }
}

void TDM_Material::SetBillCodeStart(const QString& beginCode, const QDateTime& beginTime)
{
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    // An id of 0 means that no row exists yet and turns the write below into an insert. The block
    // around the query ends the reading before the row is written.
    int id = 0;
    {
        TDAOQuery q(db, QStringLiteral("select intID from Material_BillAccount order by intID limit 1"));
        q.open();
        if (q.next())
            id = q.value(0).toInt();
    }
    const Fields fields{{QStringLiteral("vhrBeginBillCode"), beginCode},
                        {QStringLiteral("dtmBeginTime"), DbTime::toText(beginTime)}};
    if (id > 0)
        updateRow(db, QStringLiteral("Material_BillAccount"), id, fields);
    else
        insertRow(db, QStringLiteral("Material_BillAccount"), fields);
    guard.commit();
}

// ---------------------------------------------------------------- sale-out bills

bool TDM_Material::PostSaleOutBill(int saleBillId, const QString& saleGuid)
{
    const QSqlDatabase db = connection();
    // Voiding the earlier bills and posting the new ones share this guard. An error raised on the
    // third line therefore also undoes the first two lines and the voids.
    TransactionGuard guard(db);
    // The names must stand in the same order as the select list below, because column c is stored
    // under the name at position c. A column added in one place needs its partner at the same
    // position in the other, or the values after it land under wrong names.
    static const char* const kColumns[] = {
        "vhrBillCode",   "intBuyerID",      "vhrBuyerCode",   "vhrBuyerName", "uGUID",
        "intItemID",     "vhrItemCode",     "vhrItemName",    "vhrItemType",  "vhrSpec",
        "vhrModel",      "intUnit",         "vhrUnitName",    "decAmount",    "decDiscountTotal",
        "intEmployeeID", "vhrEmployeeCode", "vhrEmployeeName"};
    QList<QVariantMap> lines;
    {
        // The item type test is in the where clause, so a sale without entries gives no row
        // despite the left join. A backed-out sale gives none either. With a GUID, the sale's id
        // is not used at all.
        TDAOQuery q(
            db, QStringLiteral("select a.vhrBillCode, a.intBuyerID, a.vhrBuyerCode, a.vhrBuyerName,"
                               " a.uGUID, b.intItemID, b.vhrItemCode, b.vhrItemName, b.vhrItemType,"
                               " b.vhrSpec, b.vhrModel, b.intUnit, b.vhrUnitName, b.decAmount,"
                               " b.decDiscountTotal, b.intEmployeeID, b.vhrEmployeeCode,"
                               " b.vhrEmployeeName"
                               " from Sale_Bill a left join Sale_BillEntry b on a.intID = b.intBillID"
                               " where (a.intBackOut is null or a.intBackOut = 0) and b.intItemType = 2") +
                    (saleGuid.isEmpty() ? QStringLiteral(" and a.intID = :nSaleID")
                                        : QStringLiteral(" and a.uGUID = :sGUID")) +
                    QStringLiteral(" order by b.intID"));
        // Just the mark that the statement above contains is bound, by the same test that chose
        // the condition.
        if (saleGuid.isEmpty())
            q.bind(QStringLiteral("nSaleID"), saleBillId);
        else
            q.bind(QStringLiteral("sGUID"), saleGuid);
        q.open();
        while (q.next()) {
            QVariantMap line;
            for (int c = 0; c < int(std::size(kColumns)); ++c)
                line.insert(QLatin1String(kColumns[c]), q.value(c));
            lines.append(line);
        }
    }
    // Nothing has been written at this point, so leaving without a commit loses nothing.
    if (lines.isEmpty())
        return true;

    // Tested before any write, and with a message that names the product. PostSaleOutLine would
    // refuse the same line too, but its false answer ends in the general failure text.
    CheckDataSetAmounts(lines, QStringLiteral("decAmount"), QStringLiteral("vhrItemName"),
                        QStringLiteral("vhrItemCode"));
    CheckDataSetStock(lines, QStringLiteral("intItemID"), SaleOut, QStringLiteral("decAmount"),
                      QStringLiteral("vhrItemName"), QStringLiteral("vhrItemCode"));
    // The rows come from one sale and repeat its head fields, so the first row is enough. The GUID
    // is taken from the row and not from the argument, so a sale passed by its id is still matched
    // through its GUID if it has one.
    const QVariantMap& first = lines.first();
    BackOutSaleOutBills(first.value(QStringLiteral("uGUID")).toString(),
                        first.value(QStringLiteral("vhrBillCode")).toString());
    // A false answer is turned into an error here, because the lines posted before it must not
    // stay without the rest of the sale.
    for (const QVariantMap& line : lines) {
        if (!PostSaleOutLine(line))
            RaiseError(kSaleOutFailed);
    }
    guard.commit();
    return true;
}

bool TDM_Material::PostSaleOutLine(const QVariantMap& line)
{
    // A line without a positive quantity has no unit price and moves no
    // stock.
    const double amount = q4(line.value(QStringLiteral("decAmount")).toDouble());
    // Written as "not above 0" so that a value that is not a number is refused as well. A quantity
    // of 0.00004 has already been rounded to 0 and is refused too.
    if (!(amount > 0) || line.value(QStringLiteral("intItemID")).toInt() <= 0)
        return false;
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    // One clock reading serves the bill date, the year and the period, so they cannot disagree
    // when midnight or a month's end passes in between.
    const QDateTime at = now();
    // The bill starts unaudited because AuditBill below refuses one that is audited already. The
    // sale's code in vhrOPKey and its GUID in uSaleBillGUID are the link by which SaleOutBillsOf
    // finds the bill again; without them a later settlement could not void it.
    const int bill =
        insertRow(db, QStringLiteral("Material_Bill"),
                  {{QStringLiteral("intBillType"), int(SaleOut)},
                   {QStringLiteral("intBackOut"), 0},
                   {QStringLiteral("intIsAudit"), 0},
                   {QStringLiteral("vhrBillCode"), NextBillCode()},
                   {QStringLiteral("dtmBillDate"), DbTime::toText(at)},
                   {QStringLiteral("intAccountYear"), at.date().year()},
                   {QStringLiteral("intAccountPeriod"), at.date().month()},
                   {QStringLiteral("vhrOPType"), QStringLiteral("前台销售")},
                   {QStringLiteral("vhrOPKey"), line.value(QStringLiteral("vhrBillCode"))},
                   {QStringLiteral("intCustomOwnerID"), line.value(QStringLiteral("intBuyerID"))},
                   {QStringLiteral("vhrCustomOwnerCode"), line.value(QStringLiteral("vhrBuyerCode"))},
                   {QStringLiteral("vhrCustomOwnerName"), line.value(QStringLiteral("vhrBuyerName"))},
                   {QStringLiteral("intCustomEmployeeID"), line.value(QStringLiteral("intEmployeeID"))},
                   {QStringLiteral("vhrCustomEmployeeCode"), line.value(QStringLiteral("vhrEmployeeCode"))},
                   {QStringLiteral("vhrCustomEmployeeName"), line.value(QStringLiteral("vhrEmployeeName"))},
                   {QStringLiteral("intCreateManID"), operatorId()},
                   {QStringLiteral("vhrCreateMan"), operatorName()},
                   {QStringLiteral("uSaleBillGUID"), line.value(QStringLiteral("uGUID"))}});
    if (bill <= 0)
        return false;
    const Money total = Money::fromVariant(line.value(QStringLiteral("decDiscountTotal")));
    // The price is the discounted total per unit, to cents with a half going to the even cent,
    // while the total is stored as it is: 100.00 for 3 units gives a price of 33.33 and a total of
    // 100.00. An exact 0.125 would give 0.12. The property of -1 is the direction of an out-type,
    // the rate of 1 makes the quantity count as base units, and an out-entry opens no lot, hence a
    // stock of 0.
    insertRow(db, QStringLiteral("Material_BillEntry"),
              {{QStringLiteral("intBillID"), bill},
               {QStringLiteral("intMaterialID"), line.value(QStringLiteral("intItemID"))},
               {QStringLiteral("vhrMaterialCode"), line.value(QStringLiteral("vhrItemCode"))},
               {QStringLiteral("vhrMaterialName"), line.value(QStringLiteral("vhrItemName"))},
               {QStringLiteral("vhrMaterialType"), line.value(QStringLiteral("vhrItemType"))},
               {QStringLiteral("vhrSpec"), line.value(QStringLiteral("vhrSpec"))},
               {QStringLiteral("vhrModel"), line.value(QStringLiteral("vhrModel"))},
               {QStringLiteral("intUnit"), line.value(QStringLiteral("intUnit"))},
               {QStringLiteral("vhrUnitName"), line.value(QStringLiteral("vhrUnitName"))},
               {QStringLiteral("decAmount"), amount},
               {QStringLiteral("intProperty"), -1},
               {QStringLiteral("decPrice"), MoneyRounding::HalfEven(total.toDouble() / amount, 2).toDouble()},
               {QStringLiteral("decTotal"), total.toDouble()},
               {QStringLiteral("decUnitChangeRate"), 1},
               {QStringLiteral("decStock"), 0}});
    // Comes after the entry is written, since the audit books the entries it finds. On false the
    // guard is left uncommitted, so neither the bill nor its entry stays behind.
    if (!AuditBill(bill))
        return false;
    guard.commit();
    return true;
}

QList<int> TDM_Material::SaleOutBillsOf(const QString& saleGuid, const QString& saleBillCode) const
{
    QList<int> bills;
    // A sale without both keys has nothing to be found by. Going on would search with a blank code
    // and could reach bills that merely lack a link, and the caller would void them.
    if (saleGuid.isEmpty() && saleBillCode.isEmpty())
        return bills;
    // The bills of an earlier settlement are voided already.
    TDAOQuery q(connection(),
                QStringLiteral("select intID from Material_Bill where intBillType = 2"
                               " and (intBackOut is null or intBackOut = 0)") +
                    (saleGuid.isEmpty()
                         ? QStringLiteral(" and vhrOPKey = :sKey and coalesce(uSaleBillGUID, '') = ''")
                         : QStringLiteral(" and uSaleBillGUID = :sKey")) +
                    QStringLiteral(" order by intID"));
    // Both forms of the statement use the same mark, so one bind serves either. When a GUID is
    // given the code plays no part, even if no bill carries that GUID.
    q.bind(QStringLiteral("sKey"), saleGuid.isEmpty() ? saleBillCode : saleGuid);
    q.open();
    while (q.next())
        bills << q.value(0).toInt();
    return bills;
}

void TDM_Material::BackOutSaleOutBills(const QString& saleGuid, const QString& saleBillCode)
{
    // The ids are collected in full before the first void, so changing the bills does not disturb
    // the query that finds them.
    for (int bill : SaleOutBillsOf(saleGuid, saleBillCode)) {
        // Raises instead of answering false: within PostSaleOutBill this leaves the unit of work
        // uncommitted, so the bills voided before this one become valid again.
        if (!BackOutBill(bill))
            RaiseError(kSaleOutFailed);
    }
}

// ---------------------------------------------------------------- allots

bool TDM_Material::PostAllotInBill(const QString& allotCode, const QString& annexCode,
                                   const QList<TAllotRow>& rows)
{
    // With a savepoint, a false answer or an error takes back just the rows written here, while a
    // transaction the caller has open can go on.
    TransactionGuard guard(connection(), TransactionGuard::Savepoint);
    // An allot is booked once: a second confirmation of a record whose
    // booking stands would take its goods in again.
    {
        // An unaudited or voided allot-in bill of the same code does not block a new one, since
        // its goods are not in stock. The test and the booking lie inside one guard.
        TDAOQuery q(connection(), QStringLiteral("select count(*) from Material_Bill where intBillType = 8"
                                                 " and vhrOPKey = :sKey and intIsAudit = 1"
                                                 " and (intBackOut is null or intBackOut = 0)"));
        q.bind(QStringLiteral("sKey"), allotCode);
        q.open();
        if (q.next() && q.value(0).toInt() > 0)
            RaiseError(QStringLiteral("调拨记录%1已经在本店上帐，不能重复上帐").arg(allotCode));
    }
    // WriteAllotBill answers 0 for its own failures, which becomes false here. Errors raised by
    // the audit are not caught and reach the caller.
    const int bill = WriteAllotBill(AllotIn, allotCode, rows, annexCode);
    if (bill < 1 || !AuditBill(bill))
        return false;
    guard.commit();
    return true;
}

int TDM_Material::WriteAllotBill(int billType, const QString& allotCode, const QList<TAllotRow>& rows,
                                 const QString& annexCode)
{
    // The tail closes the remark of the bill; "无" stands in for an annex code that was not given.
    const QString tail = QStringLiteral("附加号:") + (annexCode.isEmpty() ? QStringLiteral("无") : annexCode);
    const QSqlDatabase db = connection();
    // Standard exceptions raised in this block end as the answer 0. The message of the quantity
    // test therefore does not reach the caller, who has to look at the id.
    try {
        // The savepoint goes with the catch below: as the error is swallowed, the caller may carry
        // on in its own transaction, which must not keep half a bill.
        TransactionGuard guard(db, TransactionGuard::Savepoint);
        // The entries are put together before the bill's head is inserted, so a row that fails its
        // test stops the work before anything is written.
        QList<Fields> entries;
        // One model serves the rows in turn and is freed by the pointer on the way out, also when
        // a row raises.
        std::unique_ptr<QStandardItemModel> item(TDM_BaseData::CreateItemInfoTable());
        for (const TAllotRow& row : rows) {
            if (!DM_BaseData)
                RaiseError(QStringLiteral("base data module missing"));
            DM_BaseData->LoadItemInfo(row.ItemId, item.get());
            const double amount = q4(row.Amount);
            const QString name = row.ProductName.trimmed().isEmpty()
                                     ? itemField(item.get(), "vhrName").toString()
                                     : row.ProductName;
            // The quantity must be proven above 0 before the price is worked out, since a row
            // without a price divides its money by it. The rounded quantity is tested, as that is
            // the one stored and divided by.
            CheckDataSetAmounts({QVariantMap{{QStringLiteral("decAmount"), amount},
                                             {QStringLiteral("vhrCode"), itemField(item.get(), "vhrCode")},
                                             {QStringLiteral("vhrName"), name}}},
                                QStringLiteral("decAmount"), QStringLiteral("vhrName"),
                                QStringLiteral("vhrCode"));
            // Without a price, money over quantity, unrounded: the lot is
            // worth the money allotted.
            const double price =
                row.Price.isZero() ? row.TotalMoney.toDouble() / amount : row.Price.toDouble();
            // A missing or negative rate counts as 1, which keeps the base quantity from becoming
            // 0. Two boxes at a rate of 12 are stored as an amount of 2 and a stock of 24 base
            // units.
            const double rate = row.UnitChangeRate > 0 ? row.UnitChangeRate : 1;
            const QString cate = row.ProductCateName.trimmed().isEmpty()
                                     ? itemField(item.get(), "vhrProItemType").toString()
                                     : row.ProductCateName;
            // The id of the bill is not known yet; it is put in front once the head is written.
            // The price belongs to the bill's unit, not the base unit, which is why the rate is
            // stored beside it.
            entries.append({{QStringLiteral("intMaterialID"), row.ItemId},
                            {QStringLiteral("vhrMaterialCode"), itemField(item.get(), "vhrCode")},
                            {QStringLiteral("vhrMaterialName"), name},
                            {QStringLiteral("vhrMaterialType"), cate},
                            {QStringLiteral("vhrSpec"), itemField(item.get(), "vhrSpec")},
                            {QStringLiteral("vhrModel"), itemField(item.get(), "vhrModel")},
                            {QStringLiteral("intUnit"), itemField(item.get(), "intUnit")},
                            {QStringLiteral("vhrUnitName"), row.Unit},
                            {QStringLiteral("decAmount"), amount},
                            {QStringLiteral("intProperty"), StockDirection(billType)},
                            {QStringLiteral("decPrice"), price},
                            {QStringLiteral("decTotal"), row.TotalMoney.toDouble()},
                            {QStringLiteral("decUnitChangeRate"), rate},
                            {QStringLiteral("decStock"), q4(amount * rate)}});
        }
        const QString owner = QStringLiteral("连锁仓库");
        const QString remark = billType == AllotIn
                                   ? QStringLiteral("从[%1][调进]的货品到[本仓库],[%2]").arg(owner, tail)
                                   : QStringLiteral("从[本仓库][调出]的货品给[%1],[%2]").arg(owner, tail);
        const QDateTime at = now();
        // The allot code goes into vhrOPKey, where both the double-booking test and
        // ListAllotBillIds look for it. The bill is left unaudited: it moves no stock until
        // AuditBill runs, which PostAllotInBill does for an allot-in.
        const int bill = insertRow(db, QStringLiteral("Material_Bill"),
                                   {{QStringLiteral("intBillType"), billType},
                                    {QStringLiteral("intBackOut"), 0},
                                    {QStringLiteral("intIsAudit"), 0},
                                    {QStringLiteral("vhrBillCode"), NextBillCode()},
                                    {QStringLiteral("dtmBillDate"), DbTime::toText(at)},
                                    {QStringLiteral("intAccountYear"), at.date().year()},
                                    {QStringLiteral("intAccountPeriod"), at.date().month()},
                                    {QStringLiteral("vhrOPType"), QStringLiteral("库房管理")},
                                    {QStringLiteral("vhrOPKey"), allotCode},
                                    {QStringLiteral("intCustomOwnerID"), 0},
                                    {QStringLiteral("vhrCustomOwnerCode"), QString()},
                                    {QStringLiteral("vhrCustomOwnerName"), owner},
                                    {QStringLiteral("intCustomEmployeeID"), operatorId()},
                                    {QStringLiteral("vhrCustomEmployeeCode"), QString()},
                                    {QStringLiteral("vhrCustomEmployeeName"), operatorName()},
                                    {QStringLiteral("intCreateManID"), operatorId()},
                                    {QStringLiteral("vhrCreateMan"), operatorName()},
                                    {QStringLiteral("vhrRemark"), remark}});
        for (Fields& entry : entries) {
            entry.prepend({QStringLiteral("intBillID"), bill});
            insertRow(db, QStringLiteral("Material_BillEntry"), entry);
        }
        guard.commit();
        return bill;
    } catch (const std::exception&) {
        // The guard has gone out of scope uncommitted by the time control gets here, so 0 also
        // means that no row remains.
        return 0;
    }
}

QList<int> TDM_Material::ListAllotBillIds(const QString& allotCode) const
{
    // Newest first, so that BackOutAllotBills undoes the bills in the reverse order of their
    // writing. The test for intBackOut = 0 matches what WriteAllotBill stores in a new bill.
    TDAOQuery q(connection(), QStringLiteral("select intID from Material_Bill where intBackOut = 0"
                                             " and (intBillType = 8 or intBillType = 9) and vhrOPKey = :sKey"
                                             " order by intID desc"));
    q.bind(QStringLiteral("sKey"), allotCode);
    q.open();
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

bool TDM_Material::BackOutAllotBills(const QString& allotCode, const QString& message)
{
    // Stays false when the list is empty, so a caller cannot take "no bill" for a successful void.
    bool result = false;
    // The loop has no guard of its own around the bills: those voided before a failure stay voided
    // unless the caller has a unit of work open and drops it.
    for (int id : ListAllotBillIds(allotCode)) {
        if (id <= 0)
            continue;
        result = BackOutBill(id);
        if (!result)
            break;
    }
    if (!message.trimmed().isEmpty())
        Messenger().showMessage(message);
    return result;
}

// ---------------------------------------------------------------- stock taking

void TDM_Material::WriteTakeStockBills(int takeStockBillId, bool auditNow)
{
    const QSqlDatabase db = connection();
    // The gain and the loss bill share this guard, so an error on the second also takes back the
    // first.
    TransactionGuard guard(db);
    // Lines of one product count once, with their summed difference.
    QList<TTakeStockDiff> products;
    {
        TDAOQuery q(db,
                    QStringLiteral("select b.intMaterialID, b.decAmountDiff, b.vhrMaterialCode,"
                                   " b.vhrMaterialName, b.vhrMaterialType, b.vhrSpec, b.vhrModel, b.intUnit,"
                                   " b.vhrUnitName from Material_TakeStock_Bill a"
                                   " join Material_TakeStock_BillEntry b on a.intID = b.intBillID"
                                   " where a.intID = :nBillID order by b.intID"));
        q.bind(QStringLiteral("nBillID"), takeStockBillId);
        q.open();
        while (q.next()) {
            const int material = q.value(0).toInt();
            // Looks for the product among those already gathered. Code, names and unit stay those
            // of its first line; later lines add their difference. Lines of +3 and -5 end as -2,
            // one loss of 2 units.
            TTakeStockDiff* found = nullptr;
            for (TTakeStockDiff& p : products) {
                if (p.MaterialId == material)
                    found = &p;
            }
            if (found) {
                // Rounding after each addition keeps binary remainders out of the sum. Differences
                // of 0.1, 0.2 and -0.3 end at exactly 0; unrounded, a tiny positive rest would
                // pass as a gain.
                found->Diff = q4(found->Diff + q.value(1).toDouble());
                continue;
            }
            // The values follow the member order of the struct, not the column order: the
            // specification goes into Size, and the unit's name (column 8) comes before its id
            // (column 7).
            products.append(TTakeStockDiff{material, q4(q.value(1).toDouble()), q.value(2).toString(),
                                           q.value(3).toString(), q.value(4).toString(),
                                           q.value(5).toString(), q.value(6).toString(),
                                           q.value(8).toString(), q.value(7)});
        }
    }
    QList<TTakeStockDiff> gains;
    QList<TTakeStockDiff> losses;
    // A product whose differences cancel out, such as +2 and -2, goes into neither list, as its
    // stock is right.
    for (const TTakeStockDiff& p : products) {
        if (p.Diff > 0)
            gains << p;
        else if (p.Diff < 0)
            losses << p;
    }
    WriteTakeStockResultBill(takeStockBillId, gains, auditNow);
    WriteTakeStockResultBill(takeStockBillId, losses, auditNow);
    guard.commit();
}

int TDM_Material::WriteTakeStockResultBill(int takeStockBillId, const QList<TTakeStockDiff>& rows,
                                           bool auditNow)
{
    if (rows.isEmpty())
        return 0;
    // The first row decides the type for the whole bill. The sign is dropped further down, so a
    // row of the other sign would be booked in the wrong direction; the caller has to split the
    // rows beforehand.
    const int type = rows.first().Diff > 0 ? CheckIn : CheckOut;
    const QSqlDatabase db = connection();
    TransactionGuard guard(db);
    Fields bill{{QStringLiteral("intBillType"), type}, {QStringLiteral("vhrBillCode"), NextBillCode()}};
    {
        // The numbers in the value calls below follow this column order, so a new column belongs
        // at the end.
        TDAOQuery q(db,
                    QStringLiteral("select dtmBillDate, intAccountYear, intAccountPeriod, intDepotID,"
                                   " intInventorycheckerID, vhrInventorycheckerCode, vhrInventorycheckerName,"
                                   " intOperatorID, vhrOperatorCode, vhrOperatorName, intCreateManID,"
                                   " vhrCreateMan, intEditManID, vhrEditMan, dtmEditDT, vhrRemark"
                                   " from Material_TakeStock_Bill where intID = :nID"));
        q.bind(QStringLiteral("nID"), takeStockBillId);
        q.open();
        if (!q.next())
            RaiseError(QStringLiteral("take-stock bill %1 not found").arg(takeStockBillId));
        // The date and period are those of the stock taking, not of the moment of writing. The
        // person who counted takes the place of the customer or supplier, and the operator that of
        // the employee. intTakeStockID is the key by which a repeated run finds this bill.
        bill << Fields{{QStringLiteral("dtmBillDate"), q.value(0)},
                       {QStringLiteral("intAccountYear"), q.value(1)},
                       {QStringLiteral("intAccountPeriod"), q.value(2)},
                       {QStringLiteral("vhrOPType"), QStringLiteral("库房管理")},
                       {QStringLiteral("intDepotID"), q.value(3)},
                       {QStringLiteral("intCustomOwnerID"), q.value(4)},
                       {QStringLiteral("vhrCustomOwnerCode"), q.value(5)},
                       {QStringLiteral("vhrCustomOwnerName"), q.value(6)},
                       {QStringLiteral("intCustomEmployeeID"), q.value(7)},
                       {QStringLiteral("vhrCustomEmployeeCode"), q.value(8)},
                       {QStringLiteral("vhrCustomEmployeeName"), q.value(9)},
                       {QStringLiteral("intCreateManID"), q.value(10)},
                       {QStringLiteral("vhrCreateMan"), q.value(11)},
                       {QStringLiteral("vhrEditMan"), q.value(13)},
                       {QStringLiteral("vhrRemark"), q.value(15)},
                       {QStringLiteral("intTakeStockID"), takeStockBillId}};
        // An editor's id of 0 or null is left out of the field list: a new bill then gets the
        // column's default and a rewritten one keeps what it had. The edit time below is treated
        // alike when it is unreadable or not later than the earliest time.
        if (q.value(12).toInt() > 0)
            bill << std::make_pair(QStringLiteral("intEditManID"), q.value(12));
        const QDateTime edited = DbTime::fromText(q.value(14).toString());
        if (edited.isValid() && edited > DbTime::earliest())
            bill << std::make_pair(QStringLiteral("dtmEditDT"), q.value(14));
    }
    int billId = 0;
    {
        // A stock taking has at most one result bill of each type as far as this method writes
        // them: a second run finds the first one here and rewrites it instead of adding another.
        TDAOQuery q(db, QStringLiteral("select intID from Material_Bill where intTakeStockID = :nID"
                                       " and intBillType = :nType order by intID limit 1"));
        q.bind(QStringLiteral("nID"), takeStockBillId);
        q.bind(QStringLiteral("nType"), type);
        q.open();
        if (q.next())
            billId = q.value(0).toInt();
    }
    if (billId > 0) {
        updateRow(db, QStringLiteral("Material_Bill"), billId, bill);
    } else {
        // The void and audit flags are set for a new bill only. A rewritten bill keeps its flags,
        // so one that is already audited is not quietly opened again.
        bill << Fields{{QStringLiteral("intBackOut"), 0}, {QStringLiteral("intIsAudit"), 0}};
        billId = insertRow(db, QStringLiteral("Material_Bill"), bill);
    }

    for (const TTakeStockDiff& row : rows) {
        // Quantities are positive in every stock bill; the direction is carried by intProperty. A
        // difference of -2 at a cost of 3.50 is stored as amount 2, property -1 and total 7.00.
        const double amount = std::fabs(row.Diff);
        const Money price = DM_BaseData ? DM_BaseData->GetItemCostPrice(row.MaterialId).rounded2() : Money();
        Fields entry{
            {QStringLiteral("intBillID"), billId},
            {QStringLiteral("intMaterialID"), row.MaterialId},
            {QStringLiteral("vhrMaterialCode"), row.Code},
            {QStringLiteral("vhrMaterialName"), row.Name},
            {QStringLiteral("vhrMaterialType"), row.Type},
            {QStringLiteral("vhrSpec"), row.Size},
            {QStringLiteral("vhrModel"), row.Model},
            {QStringLiteral("intUnit"), row.Unit},
            {QStringLiteral("vhrUnitName"), row.UnitName},
            {QStringLiteral("decAmount"), amount},
            {QStringLiteral("intProperty"), StockDirection(type)},
            {QStringLiteral("decPrice"), price.toDouble()},
            {QStringLiteral("decTotal"), MoneyRounding::HalfEven(price.toDouble() * amount, 2).toDouble()}};
        // A gain opens a lot with its full quantity, ready for later out-entries to draw on; a
        // loss draws on lots and holds none itself.
        entry << std::make_pair(QStringLiteral("decStock"), type == CheckIn ? amount : 0.0);
        int entryId = 0;
        {
            // An entry is recognised by its product alone. This works because the caller has
            // already merged the lines of one product, so no two rows compete for the same entry.
            TDAOQuery q(db, QStringLiteral("select intID from Material_BillEntry where intBillID = :nBillID"
                                           " and intMaterialID = :nMaterialID order by intID limit 1"));
            q.bind(QStringLiteral("nBillID"), billId);
            q.bind(QStringLiteral("nMaterialID"), row.MaterialId);
            q.open();
            if (q.next())
                entryId = q.value(0).toInt();
        }
        if (entryId > 0)
            updateRow(db, QStringLiteral("Material_BillEntry"), entryId, entry);
        else
            insertRow(db, QStringLiteral("Material_BillEntry"), entry);
    }
    // Without the audit the bill is stored but moves no stock. A refused audit raises, which
    // undoes the rewritten bill and, within WriteTakeStockBills, the other result bill as well.
    if (auditNow && !AuditBill(billId))
        RaiseError(QStringLiteral("盘点结果单据 %1 已审核或已作废，不能再审核").arg(billId));
    guard.commit();
    return billId;
}

// ---------------------------------------------------------------- data clearing

bool TDM_Material::DeleteBillsUpTo(const QDateTime& cutOff)
{
    const QSqlDatabase db = connection();
    // The lot-use records are rewritten in steps that depend on each other, so they are committed
    // together: half of them would leave records pointing at entries that no longer exist.
    TransactionGuard guard(db);
    const QString cut = DbTime::toText(cutOff);
    // Binds the cut-off by name, so each statement run through it has to contain :dBeginCutTime. A
    // bill dated exactly at the cut-off is removed too.
    auto run = [&](const QString& sql) {
        TDAOQuery q(db, sql);
        q.bind(QStringLiteral("dBeginCutTime"), cut);
        q.execute();
    };
    // This looks entries up through their bills, so the statements that use it must run while the
    // bills and entries still exist. That is why the lot-use records are dealt with first and the
    // bills go last.
    const QString entriesInCut = QStringLiteral(
        "select b.intID from Material_Bill a join Material_BillEntry b on a.intID = b.intBillID"
        " where a.dtmBillDate <= :dBeginCutTime");
    // The open mark takes the column that names the entry whose price is wanted: the lot for a
    // later out-entry, the out-entry itself for demand handed over. The updates below set that
    // same column to -1, yet an SQL update reads the row's old values on its right-hand side, so
    // the price is still found. It is kept on the record because the entry itself is about to be
    // deleted.
    const QString pricePerUnit =
        QStringLiteral("(select ") + EntryUnitPriceSql(QStringLiteral("y")) +
        QStringLiteral(" from Material_BillEntry y where y.intID = Material_ProductOutEntry.%1)");
    // Later out-entries that drew on a lot being removed now draw on the
    // opening balance, at the cost per base unit the units left at.
    run(QStringLiteral("update Material_ProductOutEntry set decOutPrice = %2, intOutBillEntryID = -1"
                       " where intOutBillEntryID in (%1) and intBillEntryID not in (%1)"
                       " and intBillEntryID <> -1")
            .arg(entriesInCut, pricePerUnit.arg(QLatin1String("intOutBillEntryID"))));
    // Demand of an earlier opening balance that a removed lot served is
    // inside the new opening balance.
    run(QStringLiteral("delete from Material_ProductOutEntry where intBillEntryID = -1"
                       " and intOutBillEntryID in (%1)")
            .arg(entriesInCut));
    // Removed out-entries hand their records to the opening balance: one
    // bound to a later lot keeps that lot's units used, a pending one is the
    // negative part of the opening amount. A later void or rebuild of such a
    // lot gives the demand back to the opening balance.
    run(QStringLiteral("update Material_ProductOutEntry set decOutPrice = %2, intBillEntryID = -1"
                       " where intBillEntryID in (%1) and intOutBillEntryID <> -1"
                       " and (intOutBillEntryID = 0 or intOutBillEntryID not in (%1))")
            .arg(entriesInCut, pricePerUnit.arg(QLatin1String("intBillEntryID"))));
    // What is left here are removed out-entries that drew on a removed lot or on the opening
    // balance. Take entries 10 (lot) and 11 (out) in the cut, 20 (lot) and 21 (out) after it: 21
    // on 10 has become 21 on -1, 11 on 20 has become -1 on 20, and 11 pending has become -1 on 0.
    // The record of 11 on 10 concerns removed entries alone and is deleted.
    run(QStringLiteral("delete from Material_ProductOutEntry where intBillEntryID in (%1)")
            .arg(entriesInCut));
    // Entries go before their bills, because they are found through the date of the bill they
    // belong to.
    run(QStringLiteral("delete from Material_BillEntry where intBillID in (select intID from Material_Bill"
                       " where dtmBillDate <= :dBeginCutTime)"));
    run(QStringLiteral("delete from Material_Bill where dtmBillDate <= :dBeginCutTime"));
    // The same order as for the stock bills, entries first. Stock-taking lines have no lot-use
    // records to look after; their result bills are stock bills and went above.
    run(QStringLiteral("delete from Material_TakeStock_BillEntry where intBillID in (select intID from"
                       " Material_TakeStock_Bill where dtmBillDate <= :dBeginCutTime)"));
    run(QStringLiteral("delete from Material_TakeStock_Bill where dtmBillDate <= :dBeginCutTime"));
    // This method neither writes the opening balances nor recomputes product totals. The records
    // now marked -1 count on an opening balance, which SetProductOpeningBalance stores.
    guard.commit();
    return true;
}
