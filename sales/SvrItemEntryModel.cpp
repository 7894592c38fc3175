/*
 * Holds the service and product lines of a sale bill during editing and writes them back in one
 * transaction. Entries, their employee rows and one correspondence row each for the totals are
 * joined by the entry's key. A cell change goes through beginEditOf, which takes a backup, then a
 * setter, then Post, which settles the derived figures, or Cancel, which restores. m_view maps
 * table rows to entry positions and is rebuilt when entries come, go or change type. Prices,
 * discounts, stock checks and commissions come from callbacks the owner sets.
 */
#include "sales/SvrItemEntryModel.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Money.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "sales/BillLines.h"

#include <QPointer>
#include <QSet>
#include <cmath>

namespace {

const QString kAmountMustBePositive = QStringLiteral("数量应该大于0");
const QString kBadDiscount = QStringLiteral("折扣率数值有误");

// Sets a flag for the lifetime of the object.
class FlagScope
{
public:
    // Remembers the previous value, so nested scopes on one flag restore it rather than clear it,
    // also when an exception leaves the scope.
    explicit FlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

QString numberText(double v, int maxDecimals)
{
    return TrimmedNumberText(QString::number(v, 'f', maxDecimals));
}

// Keeps a database null apart from 0: an empty turnover rate later counts as 100, a stored 0 as 0.
std::optional<double> optDoubleSvrItemEntryModel(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

std::optional<Money> optMoneySvrItemEntryModel(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return Money::fromVariant(v);
}

// The way back to the database: an empty optional is bound as null.
QVariant var(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

QVariant var(const std::optional<Money>& v)
{
    return v ? v->toVariant() : QVariant();
}

// Binds 0 as null, for columns where 0 means that nothing is set.
QVariant nonZero(int v)
{
    return v != 0 ? QVariant(v) : QVariant();
}

// Does not return, so a parser that calls it needs no fallback value.
[[noreturn]] void notANumber(const QString& text)
{
    RaiseError(QStringLiteral("“%1”不是有效的数值").arg(text));
}

double parseDouble(const QVariant& value)
{
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        notANumber(value.toString());
    return d;
}

Money parseMoneySvrItemEntryModel(const QVariant& value)
{
    Money m;
    if (!Money::parse(value.toString(), &m))
        notANumber(value.toString());
    return m;
}

} // namespace

TSvrItemEntryModel::TSvrItemEntryModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Gives the filter its line for all items before a bill is loaded; id 0 is the value that
    // switches bill filtering off.
    m_billFilter.append(QStringLiteral("<全部项目>"), 0);
}

TSvrItemEntryModel::~TSvrItemEntryModel() = default;

// ---------------------------------------------------------------- owner's state

void TSvrItemEntryModel::SetConnection(const QSqlDatabase& db)
{
    m_connectionName = db.connectionName();
}

// Falls back to the main connection until a name is set. The false argument keeps Qt from opening
// a closed connection here.
QSqlDatabase TSvrItemEntryModel::Connection() const
{
    if (m_connectionName.isEmpty())
        return DMSys->Connection();
    return QSqlDatabase::database(m_connectionName, false);
}

// Other types are ignored. An entry in edit is posted first; when that raises, the type stays as
// it was.
void TSvrItemEntryModel::SetItemType(int itemType)
{
    if (itemType != 1 && itemType != 2)
        return;
    if (IsEditing())
        Post();
    m_itemType = itemType;
    applyItemType();
}

// Before a bill is loaded the rate is only stored, ready for new entries; afterwards the loaded
// entries are repriced as well.
void TSvrItemEntryModel::SetBillDiscount(double rate)
{
    m_billDiscount = rate;
    if (m_loaded)
        reapplyPricesAndDiscounts();
}

void TSvrItemEntryModel::SetPriceEditable(bool editable)
{
    m_priceEditable = editable;
    if (m_loaded)
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TSvrItemEntryModel::SetEntriesReadOnly(bool readOnly)
{
    m_entriesReadOnly = readOnly;
    if (m_loaded)
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TSvrItemEntryModel::SetOperationsReadOnly(bool readOnly)
{
    m_operationsReadOnly = readOnly;
}

// ---------------------------------------------------------------- loading

void TSvrItemEntryModel::LoadBill(int billId, const QStringList& slotNames)
{
    // Loading discards every unsaved change.
    m_editIndex = -1;
    m_inserting = false;
    m_corrBackup.reset();
    m_modified = false;
    m_billId = billId;
    // While this is false, the helpers do not set m_modified and notifyTotals stays silent. It
    // turns true only once every list is filled.
    m_loaded = false;

    // Slot ids count down from -1 so that they cannot meet a stored step id. Three names passed in
    // get -1, -2 and -3, the same ids as the built-in slots.
    m_defaultSlots.clear();
    if (slotNames.isEmpty()) {
        m_defaultSlots = {{-1, QStringLiteral("* 第①个提成"), 100},
                          {-2, QStringLiteral("* 第②个提成"), 100},
                          {-3, QStringLiteral("* 第③个提成"), 100}};
    } else {
        for (int i = 0; i < slotNames.size(); ++i)
            m_defaultSlots.append({-(i + 1), slotNames.at(i), 100});
    }

    loadEmployees();
    loadItems();
    loadBillFilter();

    m_corr.clear();
    m_deletedEntryIds.clear();
    m_deletedEmployeeIds.clear();
    m_employeeRows.clear();
    loadEntries();
    // New keys start below the lowest temporary key stored with the bill: stored keys -1 and -4
    // make -5 the next one. A repeated key could attach employee rows to the wrong entry, since
    // SaveEntries looks entries up by it.
    m_nextEntryKey = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        const TSaleEntry& e = m_entries.at(i);
        afterPost(i);
        // afterPost has just made the correspondence row. Without the callback its default rate
        // stays empty.
        if (OnGetItemDiscount)
            corrRowFor(e.KeyRef()).decDefaultDiscountRate = askDefaultDiscount(e.intItemID);
        if (e.intTempID <= m_nextEntryKey)
            m_nextEntryKey = e.intTempID - 1;
    }
    // Read only after the loop above, whose afterPost calls then find no employee rows. The stored
    // turnover money is thus shown as it was saved and not worked out again.
    loadEmployeeRows();
    // Must run before NumberDefaultSlotRows: a save turns negative slot ids back to 0 before it
    // compares, so a snapshot holding -1 would make an untouched row look changed.
    rememberStoredMergedRows();
    m_nextEmployeeKey = -1;
    for (const TEntryEmployee& r : std::as_const(m_employeeRows))
        if (r.intTempID <= m_nextEmployeeKey)
            m_nextEmployeeKey = r.intTempID - 1;
    NumberDefaultSlotRows();

    // With no current key and a hint of 0, the rebuild makes the first row shown current.
    m_currentKey = 0;
    m_currentRowHint = 0;
    applyItemType();
    m_loaded = true;
    emit billLoaded();
}

// Deleted employees are left out, so EmployeeName gives an empty text for them, while a save keeps
// the name already in their rows.
void TSvrItemEntryModel::loadEmployees()
{
    m_employees.clear();
    TDAOQuery q(Connection(),
                QStringLiteral("select intID, vhrCode, vhrName from Employee where bitIsDel=0"));
    q.open();
    while (q.next())
        m_employees.insert(q.value(0).toInt(), {q.value(1).toString(), q.value(2).toString()});
}

// Stopped items are not read. Item returns null for an entry that still refers to one, and such an
// entry lives on its own copy of code, name and price.
void TSvrItemEntryModel::loadItems()
{
    m_items.clear();
    TDAOQuery q(Connection(),
                QStringLiteral("select p.intID, p.vhrCode, p.vhrName, p.vhrSpec, p.vhrModel, p.intUnit,"
                               " p.decOutPrice, p.intDataType, p.decGainRate, u.vhrName as vhrUnit,"
                               " t.vhrName as vhrType"
                               " from (ProductItem p left join BaseData u on u.intID = p.intUnit)"
                               " left join BaseData t on t.intID = p.intProItemType"
                               " where (p.bitIsStop is null or p.bitIsStop = 0)"));
    q.open();
    while (q.next()) {
        TItemInfo it;
        it.id = q.value(QStringLiteral("intID")).toInt();
        it.code = q.value(QStringLiteral("vhrCode")).toString();
        it.name = q.value(QStringLiteral("vhrName")).toString();
        it.sizeText = q.value(QStringLiteral("vhrSpec")).toString();
        it.model = q.value(QStringLiteral("vhrModel")).toString();
        it.unit = q.value(QStringLiteral("intUnit")).toInt();
        it.outPrice = Money::fromVariant(q.value(QStringLiteral("decOutPrice")));
        it.dataType = q.value(QStringLiteral("intDataType")).toInt();
        it.gainRate = optDoubleSvrItemEntryModel(q.value(QStringLiteral("decGainRate")));
        it.unitName = q.value(QStringLiteral("vhrUnit")).toString();
        it.category = q.value(QStringLiteral("vhrType")).toString();
        m_items.insert(it.id, it);
    }
}

// Without merged bills the list keeps its single line for all items. Otherwise the first row found
// adds this bill itself, and each row adds one merged bill.
void TSvrItemEntryModel::loadBillFilter()
{
    m_billFilter.clear();
    m_billFilter.append(QStringLiteral("<全部项目>"), 0);
    m_billFilterId = 0;
    if (m_billId <= 0)
        return;
    TDAOQuery q(Connection(),
                QStringLiteral("select intID, vhrBillCode, vhrAddCode, dtmCreateTime from Sale_Bill"
                               " where intParentBillID = :parent order by intID"));
    q.bind(QStringLiteral("parent"), m_billId);
    q.open();
    bool first = true;
    while (q.next()) {
        if (first) {
            m_billFilter.append(QStringLiteral("<本单项目>"), m_billId);
            first = false;
        }
        const QString code = q.value(1).toString();
        const QString addCode = q.value(2).toString().trimmed();
        // Code 15 with additional code 7 is shown as 15\7.
        m_billFilter.append(addCode.isEmpty() ? code : code + QLatin1Char('\\') + addCode,
                            q.value(0).toInt());
    }
}

void TSvrItemEntryModel::loadEntries()
{
    m_entries.clear();
    TDAOQuery q(Connection(),
                QStringLiteral("select * from Sale_BillEntry where intBillID > 0 and (intBillID = :bill"
                               " or intBillID in (select intID from Sale_Bill where intParentBillID <> 0"
                               " and intParentBillID = :parent)) order by intID"));
    q.bind(QStringLiteral("bill"), m_billId);
    // An id below 1 binds -1. Together with the test on 0 in the query, this keeps an unsaved bill
    // from collecting the bills that have no parent.
    q.bind(QStringLiteral("parent"), m_billId < 1 ? -1 : m_billId);
    q.open();
    while (q.next())
        m_entries.append(BillLines::EntryOf(q));
}

// Uses the same bill condition as loadEntries. The two must change together, or employee rows
// would arrive without their entry.
void TSvrItemEntryModel::loadEmployeeRows()
{
    TDAOQuery q(Connection(),
                QStringLiteral("select a.* from Sale_EntryEmployee a inner join Sale_BillEntry b"
                               " on b.intID = a.intSaleEntryID"
                               " where b.intBillID > 0 and (b.intBillID = :bill or b.intBillID in"
                               " (select intID from Sale_Bill where intParentBillID <> 0"
                               " and intParentBillID = :parent))"
                               " order by a.intSaleEntryID, a.intID"));
    q.bind(QStringLiteral("bill"), m_billId);
    q.bind(QStringLiteral("parent"), m_billId < 1 ? -1 : m_billId);
    q.open();
    while (q.next()) {
        TEntryEmployee r;
        r.intID = q.value(QStringLiteral("intID")).toInt();
        r.intSaleBillID = q.value(QStringLiteral("intSaleBillID")).toInt();
        r.intSaleEntryID = q.value(QStringLiteral("intSaleEntryID")).toInt();
        r.intEmployeeID = q.value(QStringLiteral("intEmployeeID")).toInt();
        r.vhrEmployeeCode = q.value(QStringLiteral("vhrEmployeeCode")).toString();
        r.vhrEmployeeName = q.value(QStringLiteral("vhrEmployeeName")).toString();
        r.bitIsAssigner = q.value(QStringLiteral("bitIsAssigner")).toInt() != 0;
        r.intGainType = q.value(QStringLiteral("intGainType")).toInt();
        r.decGainValue = optDoubleSvrItemEntryModel(q.value(QStringLiteral("decGainValue")));
        r.decGainMoney = optMoneySvrItemEntryModel(q.value(QStringLiteral("decGainMoney")));
        r.intItemOperate = q.value(QStringLiteral("intItemOperate")).toInt();
        r.intItemOperate2 = q.value(QStringLiteral("intItemOperate2")).toInt();
        r.vhrItemOperateName = q.value(QStringLiteral("vhrItemOperateName")).toString();
        r.decRate = optDoubleSvrItemEntryModel(q.value(QStringLiteral("decRate")));
        r.bitBeforeCostGain = q.value(QStringLiteral("bitBeforeCostGain")).toInt() != 0;
        r.decCostRate = optDoubleSvrItemEntryModel(q.value(QStringLiteral("decCostRate")));
        r.decCostValue = optMoneySvrItemEntryModel(q.value(QStringLiteral("decCostValue")));
        r.decTurnoverRate = optDoubleSvrItemEntryModel(q.value(QStringLiteral("decTurnoverRate")));
        r.decTurnoverValue = optMoneySvrItemEntryModel(q.value(QStringLiteral("decTurnoverValue")));
        r.decTurnoverMoney = optMoneySvrItemEntryModel(q.value(QStringLiteral("decTurnoverMoney")));
        r.decItemGainRate = optDoubleSvrItemEntryModel(q.value(QStringLiteral("decItemGainRate")));
        r.intTempID = q.value(QStringLiteral("intTempID")).toInt();
        m_employeeRows.append(r);
    }
    // The query groups the rows by entry; here they are put in key order, which also sets the
    // order of slot numbers and of the joined employee names.
    std::stable_sort(m_employeeRows.begin(), m_employeeRows.end(),
                     [](const TEntryEmployee& a, const TEntryEmployee& b) { return a.intID < b.intID; });
}

// ---------------------------------------------------------------- saving

namespace {

// The order must match entryValues, as TRowWriter binds the n-th value to the n-th name. intID is
// not listed because inserts take it from the database and updates bind it separately.
const char* const kSvrItemEntryModelEntryColumns[] = {
    "intBillID",       "intItemType", "intItemID",   "vhrItemCode",     "vhrItemName",
    "vhrItemType",     "vhrSpec",     "vhrModel",    "intUnit",         "vhrUnitName",
    "decAmount",       "decPrice",    "decTotal",    "decDiscount",     "decDiscountTotal",
    "vhrEmployeeName", "intTempID",   "decPayMoney", "decPayFundMoney", "vhrNote"};

// The list also feeds valuesText, so a column added here is compared as well as written.
QVariantList entryValues(const TSaleEntry& e)
{
    return {e.intBillID,
            e.intItemType,
            e.intItemID,
            e.vhrItemCode,
            e.vhrItemName,
            e.vhrItemType,
            e.vhrSpec,
            e.vhrModel,
            nonZero(e.intUnit),
            e.vhrUnitName,
            e.decAmount,
            e.decPrice.toVariant(),
            e.decTotal.toVariant(),
            e.decDiscount,
            e.decDiscountTotal.toVariant(),
            e.vhrEmployeeName,
            e.intTempID,
            var(e.decPayMoney),
            var(e.decPayFundMoney),
            e.vhrNote};
}

// 21 names, paired by position with the 21 values of employeeValues.
const char* const kEmployeeColumns[] = {
    "intSaleBillID",   "intSaleEntryID",     "intEmployeeID",    "vhrEmployeeCode",   "vhrEmployeeName",
    "bitIsAssigner",   "intGainType",        "decGainValue",     "decGainMoney",      "intItemOperate",
    "intItemOperate2", "vhrItemOperateName", "decRate",          "bitBeforeCostGain", "decCostRate",
    "decCostValue",    "decTurnoverRate",    "decTurnoverValue", "decTurnoverMoney",  "decItemGainRate",
    "intTempID"};

QVariantList employeeValues(const TEntryEmployee& r)
{
    return {r.intSaleBillID,
            r.intSaleEntryID,
            r.intEmployeeID,
            r.vhrEmployeeCode,
            r.vhrEmployeeName,
            r.bitIsAssigner ? 1 : 0,
            nonZero(r.intGainType),
            var(r.decGainValue),
            var(r.decGainMoney),
            r.intItemOperate,
            r.intItemOperate2,
            r.vhrItemOperateName,
            var(r.decRate),
            r.bitBeforeCostGain ? 1 : 0,
            var(r.decCostRate),
            var(r.decCostValue),
            var(r.decTurnoverRate),
            var(r.decTurnoverValue),
            var(r.decTurnoverMoney),
            var(r.decItemGainRate),
            r.intTempID};
}

// Takes the array by reference, so its length N comes with it and no count has to be kept by hand.
template <std::size_t N> QStringList columnList(const char* const (&columns)[N])
{
    QStringList list;
    for (const char* c : columns)
        list << QLatin1String(c);
    return list;
}

// Writes rows of one table's columns: its insert and update texts are made
// once for all the rows of a save.
class TRowWriter
{
public:
    TRowWriter(const QString& table, const QStringList& columns) : m_table(table), m_columns(columns) {}

    // Inserts (id 0) or updates one row; returns its key.
    int write(const QSqlDatabase& db, const QVariantList& values, int id)
    {
        TDAOQuery q(db, id == 0 ? insertSql() : updateSql());
        for (int i = 0; i < m_columns.size(); ++i)
            q.bind(m_columns.at(i), values.at(i));
        // Only the update text contains the :intID mark.
        if (id != 0)
            q.bind(QStringLiteral("intID"), id);
        q.execute();
        // A new row's key is read right after its insert, before another statement can run on the
        // connection. SaveEntries needs it to link employee rows to new entries.
        return id != 0 ? id : int(q.lastInsertId());
    }

private:
    const QString& insertSql()
    {
        if (m_insert.isEmpty()) {
            QStringList marks;
            for (const QString& c : m_columns)
                marks << QLatin1Char(':') + c;
            // For columns a and b of table t this gives: insert into t (a, b) values (:a, :b).
            m_insert =
                QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(m_table, m_columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        return m_insert;
    }

    const QString& updateSql()
    {
        if (m_update.isEmpty()) {
            QStringList sets;
            for (const QString& c : m_columns)
                sets << c + QLatin1String(" = :") + c;
            // For the same columns: update t set a = :a, b = :b where intID = :intID.
            m_update = QStringLiteral("update %1 set %2 where intID = :intID")
                           .arg(m_table, sets.join(QLatin1String(", ")));
        }
        return m_update;
    }

    QString m_table;
    QStringList m_columns;
    QString m_insert;
    QString m_update;
};

// A row's values as one text, to tell whether a save changed them.
QString valuesText(const QVariantList& values)
{
    // A null gets a mark of its own so that it differs from an empty text. The separator after
    // each value keeps the pair ab, c apart from a, bc.
    QString text;
    for (const QVariant& v : values)
        text += (v.isNull() ? QStringLiteral("\u0001") : v.toString()) + QChar(0x1f);
    return text;
}

void deleteRow(const QSqlDatabase& db, const QString& table, int id)
{
    TDAOQuery q(db, QStringLiteral("delete from %1 where intID = :intID").arg(table));
    q.bind(QStringLiteral("intID"), id);
    q.execute();
}

} // namespace

// Remembers merged bills' entries and their employees as they are stored, so that a save can leave
// unchanged ones alone. This bill's own rows are not remembered and are therefore written at every
// save.
void TSvrItemEntryModel::rememberStoredMergedRows()
{
    m_storedMergedEntries.clear();
    m_storedMergedEmployees.clear();
    QSet<int> merged;
    for (const TSaleEntry& e : std::as_const(m_entries))
        if (e.intID > 0 && e.intBillID > 0 && e.intBillID != m_billId) {
            m_storedMergedEntries.insert(e.intID, valuesText(entryValues(e)));
            merged.insert(e.intID);
        }
    for (const TEntryEmployee& r : std::as_const(m_employeeRows))
        if (r.intID > 0 && merged.contains(r.intSaleEntryID))
            m_storedMergedEmployees.insert(r.intID, valuesText(employeeValues(r)));
}

// Works in three stages: it adjusts copies in memory, writes them inside a transaction and hands
// them to takeSavedRows after the commit. A refused post or a failed write raises.
void TSvrItemEntryModel::SaveEntries(int billId)
{
    if (IsEditing())
        Post();

    // The writes are made from copies; the frame takes them over only once
    // every row is written, so a failed save leaves it as it was.
    QList<TSaleEntry> entries = m_entries;
    QList<TEntryEmployee> employees = m_employeeRows;
    QList<int> deletedEntries = m_deletedEntryIds;
    QList<int> deletedEmployees = m_deletedEmployeeIds;

    // Runs backwards because entries may be removed on the way.
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        TSaleEntry& e = entries[i];
        const int key = e.KeyRef();
        // An entry without an item is dropped together with its employees. Rows with a stored key
        // are listed for deletion; the others exist only in memory.
        if (e.intItemID == 0) {
            if (e.intID > 0)
                deletedEntries << e.intID;
            for (int j = int(employees.size()) - 1; j >= 0; --j) {
                if (employees.at(j).intSaleEntryID != key)
                    continue;
                if (employees.at(j).intID > 0)
                    deletedEmployees << employees.at(j).intID;
                employees.removeAt(j);
            }
            entries.removeAt(i);
            continue;
        }
        // Entries made before the bill had an id now join the bill being saved; a merged bill's
        // entry keeps its own.
        if (e.intBillID < 1)
            e.intBillID = billId;
        // Commission is worked out on the copies before anything is written, so the employee rows
        // go out with figures that fit the entry.
        commissionOf(e, employees);
        QStringList names;
        for (TEntryEmployee& r : employees) {
            if (r.intSaleEntryID != key)
                continue;
            // The name from the employee list wins; the one in the row serves employees who are no
            // longer in that list.
            const QString name = m_employees.contains(r.intEmployeeID)
                                     ? m_employees.value(r.intEmployeeID).name
                                     : r.vhrEmployeeName;
            // An employee with two steps is named once: the entry reads A;B, not A;A;B.
            if (!names.contains(name))
                names << name;
            r.intSaleBillID = e.intBillID > 0 ? e.intBillID : billId;
        }
        // An entry without employee rows keeps the name text it had.
        if (!names.isEmpty())
            e.vhrEmployeeName = names.join(QLatin1Char(';'));
    }

    const QSqlDatabase db = Connection();
    // An exception on the way skips the commit below, so rows already written do not stay without
    // the rest.
    TransactionGuard unit(db);
    const QString entryTable = QStringLiteral("Sale_BillEntry");
    const QString employeeTable = QStringLiteral("Sale_EntryEmployee");
    // Employee rows go before their entries, so none is left pointing to a deleted entry in
    // between.
    for (int id : std::as_const(deletedEmployees))
        deleteRow(db, employeeTable, id);
    for (int id : std::as_const(deletedEntries))
        deleteRow(db, entryTable, id);
    TRowWriter entryWriter(entryTable, columnList(kSvrItemEntryModelEntryColumns));
    for (TSaleEntry& e : entries) {
        const QVariantList values = entryValues(e);
        // A line of a merged bill is that bill's: written only when this
        // desk changed it.
        const auto stored = m_storedMergedEntries.constFind(e.intID);
        // A row without a snapshot, such as a new one or one of this bill, goes on to be written.
        if (e.intID > 0 && stored != m_storedMergedEntries.cend() && *stored == valuesText(values))
            continue;
        // A new entry gets its stored key here, which the employee loop below depends on.
        e.intID = entryWriter.write(db, values, e.intID);
    }

    // Brings each row into its stored form: current code and name, no slot ids, real entry keys.
    // Runs backwards because rows without an entry are removed.
    for (int j = int(employees.size()) - 1; j >= 0; --j) {
        TEntryEmployee& r = employees[j];
        if (m_employees.contains(r.intEmployeeID)) {
            r.vhrEmployeeCode = m_employees.value(r.intEmployeeID).code;
            r.vhrEmployeeName = m_employees.value(r.intEmployeeID).name;
        }
        // Negative slot ids exist only in memory; takeSavedRows has them handed out again.
        if (r.intItemOperate < 0)
            r.intItemOperate = 0;
        // If entry -3 was stored under key 57, a row's -3 becomes 57 here. Before the entry loop
        // has run there is no 57 to find.
        if (r.intSaleEntryID < 0) {
            const auto it = std::find_if(entries.cbegin(), entries.cend(), [&](const TSaleEntry& e) {
                return e.intTempID == r.intSaleEntryID;
            });
            if (it == entries.cend()) {
                // The row of an entry that is gone: nothing to store.
                employees.removeAt(j);
                continue;
            }
            r.intSaleEntryID = it->intID;
            r.intSaleBillID = it->intBillID;
        }
    }
    TRowWriter employeeWriter(employeeTable, columnList(kEmployeeColumns));
    for (TEntryEmployee& r : employees) {
        const QVariantList values = employeeValues(r);
        const auto stored = m_storedMergedEmployees.constFind(r.intID);
        if (r.intID > 0 && stored != m_storedMergedEmployees.cend() && *stored == valuesText(values))
            continue;
        r.intID = employeeWriter.write(db, values, r.intID);
    }
    unit.commit();

    // The rows are the frame's once they are stored: when the bill's unit,
    // which this one may have joined, commits. A unit that rolls back leaves
    // the frame as it was, so the next save writes the same rows again.
    QPointer<TSvrItemEntryModel> self(this);
    // The guarded pointer is checked when the commit happens: if the model has been destroyed by
    // then, the callback does nothing.
    TransactionGuard::afterCommit(
        db, [self, billId, entries = std::move(entries), employees = std::move(employees)]() mutable {
            if (self)
                self->takeSavedRows(billId, std::move(entries), std::move(employees));
        });
}

// Replaces the model's lists with the rows as stored, keys included. The deletion lists are
// emptied because their deletes have been carried out, and the edit state goes because its
// position refers to the old list.
void TSvrItemEntryModel::takeSavedRows(int billId, QList<TSaleEntry> entries, QList<TEntryEmployee> employees)
{
    // While this is set, notifyTotals stays silent for anything the signals below may trigger.
    FlagScope saving(m_saving);
    beginResetModel();
    // Emptied before the entries change, as its positions belong to the old list.
    m_view.clear();
    m_entries = entries;
    m_employeeRows = employees;
    m_deletedEntryIds.clear();
    m_deletedEmployeeIds.clear();
    m_editIndex = -1;
    m_inserting = false;
    m_billId = billId;
    rememberStoredMergedRows();
    // The correspondence rows are rebuilt with the stored keys.
    m_corr.clear();
    // Unlike on loading, the employee rows are already present, so afterPost also works out their
    // turnover money again.
    for (int i = 0; i < m_entries.size(); ++i)
        afterPost(i);
    NumberDefaultSlotRows();
    if (OnGetItemDiscount)
        for (TEntryCorrRow& c : m_corr)
            c.decDefaultDiscountRate = askDefaultDiscount(c.intItemID);
    endResetModel();
    m_modified = false;
    m_currentKey = 0;
    m_currentRowHint = 0;
    rebuildView();
}

// ---------------------------------------------------------------- editing

int TSvrItemEntryModel::indexOfRow(int row) const
{
    // Turns a table row into a position in m_entries; -1 when the row is out of range.
    return row >= 0 && row < m_view.size() ? m_view.at(row) : -1;
}

// The setters that take a row start here. Another entry in edit is posted first; then the entry
// and its correspondence row are copied for Cancel. A second call for the same entry leaves the
// first backup in place, so Cancel goes back to the state before the first change and not just the
// last one.
int TSvrItemEntryModel::beginEditOf(int row)
{
    const int index = indexOfRow(row);
    if (index < 0)
        RaiseError(QStringLiteral("没有当前消费项目"));
    if (m_editIndex >= 0 && m_editIndex != index)
        Post();
    if (m_editIndex != index) {
        m_editIndex = index;
        m_inserting = false;
        m_editBackup = m_entries.at(index);
        const int c = corrIndexOf(m_editBackup.KeyRef());
        // Empty when there is no correspondence row yet; Cancel then removes one made during the
        // edit.
        m_corrBackup = c >= 0 ? std::optional<TEntryCorrRow>(m_corr.at(c)) : std::nullopt;
    }
    return index;
}

// The discounted total is worked out from the price and not from decTotal, so rounding in the
// first does not reach the second. A price of 9.90 times 3 at 0.8 gives 29.70 and 23.76.
void TSvrItemEntryModel::recalcMoney(TSaleEntry& e) const
{
    e.decTotal = e.decPrice.mul(e.decAmount);
    e.decDiscountTotal = e.decPrice.mul(e.decAmount * e.decDiscount);
}

// Callers must test OnGetItemDiscount first, because calling an empty function object throws. An
// item the price callback marks as not discountable has 1.0 as its default.
std::optional<double> TSvrItemEntryModel::askDefaultDiscount(int itemId) const
{
    bool discountable = true;
    if (OnGetItemPrice)
        OnGetItemPrice(itemId, discountable);
    return discountable ? OnGetItemDiscount(itemId) : 1.0;
}

// Fills the entry at index from the item list and the callbacks. The entry must already be in
// edit, or Cancel would have no backup of it.
void TSvrItemEntryModel::applyItem(int index, int itemId)
{
    TSaleEntry& e = m_entries[index];
    const int key = e.KeyRef();
    // An entry keeps no employees when its item changes.
    if (e.intItemID != 0 && e.intItemID != itemId)
        deleteEmployeeRowsOf(key);

    // -1 stands for no price from the callback. The item's own price is then used, as it is when
    // the callback answers 0.
    Money price = Money::fromInt(-1);
    bool discountable = true;
    if (OnGetItemPrice)
        price = OnGetItemPrice(itemId, discountable);
    // A discountable item without a discount callback keeps the entry's rate, which AppendEntry
    // set to the bill discount.
    if (discountable && OnGetItemDiscount) {
        e.decDiscount = OnGetItemDiscount(itemId);
        corrRowFor(key).decDefaultDiscountRate = e.decDiscount;
    } else if (!discountable) {
        e.decDiscount = 1;
        corrRowFor(key).decDefaultDiscountRate = 1.0;
    }
    TSaleEntry& entry = m_entries[index];
    entry.intItemID = itemId;
    // For an item that is not in the list only the id is set; texts, type and price stay as they
    // were.
    if (const TItemInfo* item = Item(itemId)) {
        entry.vhrItemCode = item->code;
        entry.vhrItemName = item->name;
        entry.vhrItemType = item->category;
        entry.vhrSpec = item->sizeText;
        entry.vhrModel = item->model;
        entry.intUnit = item->unit;
        entry.vhrUnitName = item->unitName;
        entry.decPrice = price > Money() ? price : item->outPrice;
        // dataType 0 becomes item type 1, a service; 1 becomes 2, a product.
        entry.intItemType = item->dataType + 1;
    }
    recalcMoney(entry);
    emitRowChanged(index);

    if (followItemTypeOfChosenItem && (entry.intItemType == 1 || entry.intItemType == 2) &&
        entry.intItemType != m_itemType) {
        // The input window shows the tab of the chosen item and keeps the
        // entry in edit.
        const int entryKey = entry.KeyRef();
        const int type = entry.intItemType;
        // Post and SetItemType rebuild the view and may move the entry, so it is found again by
        // its key and not by its row.
        Post();
        SetItemType(type);
        setCurrentKey(entryKey);
        if (CurrentRow() >= 0)
            beginEditOf(CurrentRow());
    }
}

void TSvrItemEntryModel::SetItem(int row, int itemId)
{
    const int index = beginEditOf(row);
    // Choosing the same item again changes nothing, so a price or discount set by hand survives.
    if (m_entries.at(index).intItemID == itemId)
        return;
    applyItem(index, itemId);
}

void TSvrItemEntryModel::SetAmount(int row, double amount)
{
    const int index = beginEditOf(row);
    // Zero is refused as well as a negative amount, and the old amount stays.
    if (amount <= 0)
        RaiseError(kAmountMustBePositive);
    TSaleEntry& e = m_entries[index];
    e.decAmount = amount;
    recalcMoney(e);
    emitRowChanged(index);
}

void TSvrItemEntryModel::SetPrice(int row, Money price)
{
    const int index = beginEditOf(row);
    TSaleEntry& e = m_entries[index];
    e.decPrice = price;
    recalcMoney(e);
    emitRowChanged(index);
}

// Takes any rate; a negative one is refused later, by Post.
void TSvrItemEntryModel::SetDiscount(int row, double discount)
{
    const int index = beginEditOf(row);
    TSaleEntry& e = m_entries[index];
    e.decDiscount = discount;
    if (m_loaded)
        recalcMoney(e);
    emitRowChanged(index);
}

void TSvrItemEntryModel::SetDiscountTotal(int row, Money money)
{
    const int index = beginEditOf(row);
    TSaleEntry& e = m_entries[index];
    // Without an amount and a total the typed money cannot give a discount:
    // the entry stays as it is.
    if (e.decAmount == 0 || e.decTotal.isZero())
        return;
    e.decDiscountTotal = money;
    // The typed money stays as it is and the rate follows from it: 75 on a total of 100 gives
    // 0.75. recalcMoney is not called, as it could replace the typed money with a product that
    // differs in the last digits.
    e.decDiscount = money.toDouble() / e.decTotal.toDouble();
    emitRowChanged(index);
}

// Goes through the same edit as the figures, so Cancel takes a note back too.
void TSvrItemEntryModel::SetNote(int row, const QString& note)
{
    const int index = beginEditOf(row);
    m_entries[index].vhrNote = note;
    emitRowChanged(index);
}

// Ends the edit. The checks that can raise come first, while m_editIndex is still set, so a
// refused entry stays in edit to be corrected or cancelled. The derived figures, the modified
// mark, the view and the totals follow in that order.
void TSvrItemEntryModel::Post()
{
    if (m_editIndex < 0)
        return;
    const TSaleEntry& e = m_entries.at(m_editIndex);
    if (m_loaded && e.decDiscount < 0)
        RaiseError(kBadDiscount);
    if (e.intItemID == 0) {
        // An entry without item is not kept.
        Cancel();
        return;
    }
    // No result is read, so this callback can refuse the entry only by raising.
    if (OnCheckItemStock)
        OnCheckItemStock(e.intItemID, e.decAmount);

    const int index = m_editIndex;
    m_editIndex = -1;
    m_inserting = false;
    m_corrBackup.reset();
    afterPost(index);
    if (m_loaded)
        m_modified = true;
    const TSaleEntry& posted = m_entries.at(index);
    // An entry that no longer fits the chosen type or bill has to leave the table. During
    // repricing the view is left alone, because reapplyPricesAndDiscounts rebuilds it once at the
    // end.
    const bool shown =
        posted.intItemType == m_itemType && (m_billFilterId == 0 || posted.intBillID == m_billFilterId);
    if (!shown && !m_repricing)
        rebuildView();
    else
        emitRowChanged(index);
    // Has to come after m_editIndex is cleared, since notifyTotals does nothing during an edit.
    notifyTotals();
}

// An entry being inserted is removed altogether, with its correspondence row and employees; an
// existing one gets its backup back.
void TSvrItemEntryModel::Cancel()
{
    if (m_editIndex < 0)
        return;
    const int index = m_editIndex;
    const bool inserting = m_inserting;
    // Cleared before rebuildView, which would otherwise keep showing whatever entry stands at this
    // position.
    m_editIndex = -1;
    m_inserting = false;
    if (inserting) {
        const int key = m_entries.at(index).KeyRef();
        const int c = corrIndexOf(key);
        if (c >= 0)
            m_corr.removeAt(c);
        deleteEmployeeRowsOf(key);
        m_entries.removeAt(index);
        rebuildView();
    } else {
        m_entries[index] = m_editBackup;
        const int c = corrIndexOf(m_editBackup.KeyRef());
        // This also takes back the default discount that applyItem wrote into the row during the
        // edit.
        if (m_corrBackup) {
            if (c >= 0)
                m_corr[c] = *m_corrBackup;
        } else if (c >= 0) {
            m_corr.removeAt(c);
        }
        emitRowChanged(index);
    }
    m_corrBackup.reset();
}

int TSvrItemEntryModel::AppendEntry()
{
    if (IsEditing())
        Post();
    TSaleEntry e;
    // Temporary keys run downwards from -1; the sign tells them from stored keys.
    e.intTempID = m_nextEntryKey--;
    // With a merged bill chosen in the filter, the new entry belongs to that bill.
    e.intBillID = GetTargetBillId();
    e.decAmount = 1;
    e.decDiscount = m_billDiscount;
    // A new entry is of the type shown until its item says otherwise.
    e.intItemType = m_itemType;
    m_entries.append(e);
    m_editIndex = int(m_entries.size()) - 1;
    m_inserting = true;
    m_corrBackup.reset();
    m_editBackup = e;
    rebuildView();
    // Only after rebuildView does the new entry have a row, so it is made current here.
    setCurrentIndex(m_editIndex);
    return CurrentRow();
}

// Gives the item to the entry in edit, replacing what it had, or to a new entry when none is in
// edit. rebuildView keeps the entry in edit in the view, so its row can be looked up.
void TSvrItemEntryModel::AddItem(int itemId)
{
    if (!IsEditing())
        AppendEntry();
    SetItem(m_view.indexOf(m_editIndex), itemId);
}

void TSvrItemEntryModel::DeleteEntry(int row)
{
    const int index = indexOfRow(row);
    if (index < 0)
        return;
    // Cancelling an inserted entry already removes it, so nothing is left to do. For an existing
    // one the edit is undone first and the deletion goes on.
    if (index == m_editIndex) {
        const bool inserting = m_inserting;
        Cancel();
        if (inserting)
            return;
    } else if (IsEditing()) {
        Post();
    }
    const int key = m_entries.at(index).KeyRef();
    if (!m_saving)
        deleteEmployeeRowsOf(key);
    const int c = corrIndexOf(key);
    if (c >= 0)
        m_corr.removeAt(c);
    // Only a stored entry needs a delete in the database, which SaveEntries carries out.
    if (m_entries.at(index).intID > 0)
        m_deletedEntryIds << m_entries.at(index).intID;
    // The positions behind this one shift, so m_view must be rebuilt before a row is used again.
    m_entries.removeAt(index);
    rebuildView();
    if (m_loaded)
        m_modified = true;
    notifyTotals();
}

// Leaving a row posts its entry. When the post is refused it raises, and the current row stays
// where it was.
void TSvrItemEntryModel::SetCurrentRow(int row)
{
    const int index = indexOfRow(row);
    if (IsEditing() && index != m_editIndex)
        Post();
    setCurrentIndex(index);
}

// The current entry is remembered by key, so it stays current when other rows come or go; -1 when
// it is not shown.
int TSvrItemEntryModel::CurrentRow() const
{
    return m_currentKey != 0 ? RowOfKey(m_currentKey) : -1;
}

void TSvrItemEntryModel::setCurrentIndex(int entryIndex)
{
    setCurrentKey(entryIndex >= 0 && entryIndex < m_entries.size() ? m_entries.at(entryIndex).KeyRef() : 0);
}

// The signal follows the row number: a new key on the same row sends nothing.
void TSvrItemEntryModel::setCurrentKey(int entryKey)
{
    const int before = CurrentRow();
    m_currentKey = entryKey;
    const int row = CurrentRow();
    // The hint outlives the entry, so that rebuildView can pick a neighbour after a deletion.
    if (row >= 0)
        m_currentRowHint = row;
    if (row != before)
        emit currentRowChanged(row);
}

// Makes no range check of its own: row must lie below rowCount. The reference holds only until
// m_entries changes.
const TSaleEntry& TSvrItemEntryModel::Entry(int row) const
{
    return m_entries.at(m_view.at(row));
}

const TSaleEntry* TSvrItemEntryModel::CurrentEntry() const
{
    const int index = m_currentKey != 0 ? IndexOfKey(m_currentKey) : -1;
    return index >= 0 ? &m_entries.at(index) : nullptr;
}

// Matches KeyRef, so a temporary key no longer finds its entry once that is saved; ResolveEntryId
// translates such a key.
int TSvrItemEntryModel::IndexOfKey(int entryKey) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).KeyRef() == entryKey)
            return i;
    return -1;
}

int TSvrItemEntryModel::RowOfKey(int entryKey) const
{
    const int index = IndexOfKey(entryKey);
    return index >= 0 ? int(m_view.indexOf(index)) : -1;
}

// ---------------------------------------------------------------- after a post

void TSvrItemEntryModel::afterPost(int index)
{
    // Copies the entry's figures into its correspondence row and renews its employees' turnover.
    // Without this step Sums would go on using the figures from before the change.
    const TSaleEntry& e = m_entries.at(index);
    TEntryCorrRow& c = corrRowFor(e.KeyRef());
    c.intItemID = e.intItemID;
    c.decDiscountRate = e.decDiscount;
    c.decAmount = e.decAmount;
    c.decMoney = e.decTotal;
    // A total of 100 with 80 after discount gives 20 here, from which Sums gets the 80 back.
    c.decDiscountMoney = e.decTotal - e.decDiscountTotal;
    if (e.decDiscountTotal.isZero())
        c.bitItemTimePayOnly = OnIsTimeCardItem ? OnIsTimeCardItem(e.intItemID, e.decAmount) : false;
    recalcEmployeeTurnover(e);
}

int TSvrItemEntryModel::corrIndexOf(int entryKey) const
{
    for (int i = 0; i < m_corr.size(); ++i)
        if (m_corr.at(i).intConsumeItemID == entryKey)
            return i;
    return -1;
}

// Makes the row on first request, which keeps one per key. The reference points into m_corr and
// holds only until another row is added or removed, so it should not be kept.
TEntryCorrRow& TSvrItemEntryModel::corrRowFor(int entryKey)
{
    const int i = corrIndexOf(entryKey);
    if (i >= 0)
        return m_corr[i];
    TEntryCorrRow row;
    row.intConsumeItemID = entryKey;
    m_corr.append(row);
    return m_corr.last();
}

const TEntryCorrRow* TSvrItemEntryModel::CorrRowOf(int entryKey) const
{
    const int i = corrIndexOf(entryKey);
    return i >= 0 ? &m_corr.at(i) : nullptr;
}

// Silent during loading, saving, repricing and editing, when the sums may be half done. Callers
// can therefore call it without checking the state themselves.
void TSvrItemEntryModel::notifyTotals()
{
    if (!m_loaded || m_saving || m_repricing || IsEditing() || !OnTotalsChanged)
        return;
    // Lets RefreshEntryMarks recognise that it was called from inside the handler.
    FlagScope inside(m_inTotalsNotification);
    OnTotalsChanged();
}

// Gives the entries the current price and discount. Those that differ go through backup and Post
// like a manual edit, so the same checks and derived figures apply, and the totals are announced
// once at the end.
void TSvrItemEntryModel::reapplyPricesAndDiscounts()
{
    if (IsEditing())
        Post();
    bool changed = false;
    {
        // This scope has to close before the calls below it, because notifyTotals returns at once
        // while the flag is set.
        FlagScope repricing(m_repricing);
        for (int i = 0; i < m_entries.size(); ++i) {
            const TSaleEntry& e = m_entries.at(i);
            Money price = Money::fromInt(-1);
            bool discountable = true;
            if (OnGetItemPrice)
                price = OnGetItemPrice(e.intItemID, discountable);
            // The bill discount counts only without a discount callback. With one, an item that is
            // not discountable gets 1.0.
            double target = m_billDiscount;
            if (OnGetItemDiscount)
                target = discountable ? OnGetItemDiscount(e.intItemID) : 1.0;
            // A callback price of 0 or less leaves the entry's own price alone; unlike applyItem,
            // the item's list price is not used instead.
            const bool priceDiffers = price > Money() && price != e.decPrice;
            if (e.decDiscount != target || priceDiffers) {
                m_editIndex = i;
                m_inserting = false;
                m_editBackup = e;
                const int c = corrIndexOf(e.KeyRef());
                m_corrBackup = c >= 0 ? std::optional<TEntryCorrRow>(m_corr.at(c)) : std::nullopt;
                TSaleEntry& edited = m_entries[i];
                if (price > Money())
                    edited.decPrice = price;
                edited.decDiscount = target;
                recalcMoney(edited);
                // The refused entry gets its old figures back and the exception goes on to the
                // caller.
                try {
                    Post();
                } catch (...) {
                    Cancel();
                    throw;
                }
                changed = true;
            }
            // Unchanged entries get the new default too, so that later comparisons are made
            // against the rates now in force.
            const int c = corrIndexOf(m_entries.at(i).KeyRef());
            if (c >= 0)
                m_corr[c].decDefaultDiscountRate = target;
        }
    }
    rebuildView();
    if (changed)
        notifyTotals();
}

// ---------------------------------------------------------------- employees

int TSvrItemEntryModel::AppendEmployeeRow(int entryKey, TEntryEmployee row)
{
    // The keys passed in are overwritten: the row starts as unsaved with a fresh temporary key,
    // which is returned for later calls. It carries the loaded bill's id until SaveEntries gives
    // it that of its entry.
    row.intID = 0;
    row.intTempID = m_nextEmployeeKey--;
    row.intSaleBillID = m_billId;
    row.intSaleEntryID = entryKey;
    m_employeeRows.append(row);
    if (m_loaded)
        m_modified = true;
    return row.intTempID;
}

// A stored row's key is noted for deletion at the next save; an unsaved row just disappears. An
// unknown key changes nothing.
void TSvrItemEntryModel::DeleteEmployeeRow(int rowKey)
{
    for (int i = 0; i < m_employeeRows.size(); ++i) {
        if (m_employeeRows.at(i).KeyRef() != rowKey)
            continue;
        if (m_employeeRows.at(i).intID > 0)
            m_deletedEmployeeIds << m_employeeRows.at(i).intID;
        m_employeeRows.removeAt(i);
        if (m_loaded)
            m_modified = true;
        return;
    }
}

// Replaces the whole row found by its key, so the caller should start from a copy of the existing
// one; a field left at its default overwrites the old value.
bool TSvrItemEntryModel::UpdateEmployeeRow(const TEntryEmployee& row)
{
    for (TEntryEmployee& r : m_employeeRows) {
        if (r.KeyRef() != row.KeyRef())
            continue;
        r = row;
        if (m_loaded)
            m_modified = true;
        return true;
    }
    return false;
}

// Null for an unknown key. The pointer goes into the list and must not be kept across an insertion
// or removal.
const TEntryEmployee* TSvrItemEntryModel::EmployeeRow(int rowKey) const
{
    for (const TEntryEmployee& r : m_employeeRows)
        if (r.KeyRef() == rowKey)
            return &r;
    return nullptr;
}

// Sets the text directly, without beginEditOf and Post. An equal text returns early, so the bill
// is not marked modified for nothing.
void TSvrItemEntryModel::SetEntryEmployeeNames(int entryKey, const QString& names)
{
    const int index = IndexOfKey(entryKey);
    if (index < 0 || m_entries.at(index).vhrEmployeeName == names)
        return;
    m_entries[index].vhrEmployeeName = names;
    if (m_loaded)
        m_modified = true;
    emitRowChanged(index);
}

// Runs backwards because DeleteEmployeeRow removes from the same list; going through it also
// records the stored keys for deletion.
void TSvrItemEntryModel::deleteEmployeeRowsOf(int entryKey)
{
    for (int i = int(m_employeeRows.size()) - 1; i >= 0; --i)
        if (m_employeeRows.at(i).intSaleEntryID == entryKey)
            DeleteEmployeeRow(m_employeeRows.at(i).KeyRef());
}

// Gives copies, so a change to one must be handed back through UpdateEmployeeRow.
QList<TEntryEmployee> TSvrItemEntryModel::EmployeeRowsOfEntry(int entryKey) const
{
    QList<TEntryEmployee> rows;
    for (const TEntryEmployee& r : m_employeeRows)
        if (r.intSaleEntryID == entryKey)
            rows << r;
    return rows;
}

// Gives rows without an operation step a slot id, counted per entry in list order: two such rows
// of one entry become -1 and -2. Rows that already have a step or slot id are passed over.
void TSvrItemEntryModel::NumberDefaultSlotRows()
{
    QHash<int, int> next;
    for (TEntryEmployee& r : m_employeeRows) {
        if (r.intItemOperate != 0 || r.intItemOperate2 != 0)
            continue;
        const int n = next.value(r.intSaleEntryID, 0) + 1;
        next.insert(r.intSaleEntryID, n);
        r.intItemOperate = -n;
    }
}

// Renews the turnover money of the entry's employees. A fixed turnover value is taken as it is;
// otherwise the base, less a cost when costReducesTurnover is set, is multiplied by the employee's
// rate.
void TSvrItemEntryModel::recalcEmployeeTurnover(const TSaleEntry& e)
{
    const int key = e.KeyRef();
    // A mode that gives no base counts as 0.
    const Money base = TurnoverBaseMoney(e).value_or(Money());
    const Money costBase = CostBaseMoney(e).value_or(Money());
    for (TEntryEmployee& r : m_employeeRows) {
        if (r.intSaleEntryID != key)
            continue;
        if (r.decTurnoverValue) {
            r.decTurnoverMoney = r.decTurnoverValue;
            continue;
        }
        const double rate = r.decTurnoverRate.value_or(100);
        Money money;
        // A fixed cost takes precedence over a cost rate. Base 200, cost 50 and rate 40 give 150 x
        // 0.4 = 60; a cost above the base gives 0.
        if (costReducesTurnover && r.decCostValue && *r.decCostValue > Money()) {
            money = base >= *r.decCostValue ? (base - *r.decCostValue).mul(rate / 100) : Money();
        } else if (costReducesTurnover && r.decCostRate && *r.decCostRate > 0) {
            // A cost above the base gives no turnover (not a negative one).
            const Money cost = costBase.mul(*r.decCostRate / 100);
            // The cost is a share of the cost base, which can follow another mode than the
            // turnover base. Ten percent of a cost base of 300 takes 30 off a turnover base of
            // 200, which leaves 170 before the rate.
            money = base > cost ? (base - cost).mul(rate / 100) : Money();
        } else {
            money = base.mul(rate / 100);
        }
        r.decTurnoverMoney = money;
    }
}

// Writes the results into the model's own rows, whereas SaveEntries passes copies. An index out of
// range gives an empty text.
QString TSvrItemEntryModel::CalcEntryCommission(int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= m_entries.size())
        return QString();
    const QString text = commissionOf(m_entries.at(entryIndex), m_employeeRows);
    // The commission money of the entry's employees was stored again.
    if (!text.isEmpty() && m_loaded)
        m_modified = true;
    return text;
}

// Hands the figures of the entry's employees to the callback in parallel lists and writes the
// answers back by position. The text returned is the number of employees followed by each one's
// commission base, separated by semicolons; it is empty without employees or callback.
QString TSvrItemEntryModel::commissionOf(const TSaleEntry& e, QList<TEntryEmployee>& rows) const
{
    const int key = e.KeyRef();
    // These are pointers into rows, so the list must not grow or shrink until the results are
    // written.
    QList<TEntryEmployee*> mine;
    for (TEntryEmployee& r : rows)
        if (r.intSaleEntryID == key)
            mine << &r;
    const int n = int(mine.size());
    if (n == 0 || !OnCalcEntryCommission)
        return QString();

    TEntryCommissionCall call;
    call.entryTotal = e.decTotal;
    call.discountGiven = e.decTotal - e.decDiscountTotal;
    call.paidMoney = e.decPayMoney.value_or(Money());
    call.paidFundMoney = e.decPayFundMoney.value_or(Money());
    call.amount = e.decAmount;
    const TItemInfo* item = Item(e.intItemID);
    // The item's gain rate counts only with splitByShares; a missing item or an empty rate gives
    // 100.
    const double totalRate = splitByShares ? (item ? item->gainRate.value_or(100) : 100.0) : 100.0;
    call.totalRate = totalRate;
    call.gainFactor = gainFactor;
    for (const TEntryEmployee* r : mine) {
        // Negative slot ids do not count as steps. Without steps the share is even, so four
        // employees get 25 each; a step without a rate passes -1.
        const bool hasSteps = r->intItemOperate > 0 || r->intItemOperate2 > 0;
        call.share << (hasSteps ? r->decRate.value_or(-1) : 100.0 / n);
        const double gain = r->decGainValue.value_or(0);
        // decGainValue is a percentage for type 19 and an amount for type 20. A row fills at most
        // one of the two lists and leaves 0 in the other.
        call.commissionPercent << (r->intGainType == 19 ? gain : 0.0);
        call.fixedCommission << (r->intGainType == 20 ? Money::fromDouble(gain) : Money());
        call.costPercent << r->decCostRate.value_or(0);
        call.fixedCost << r->decCostValue.value_or(Money());
        call.turnoverMoney << r->decTurnoverMoney.value_or(Money());
        call.beforeCost << r->bitBeforeCostGain;
        // The result lists start with one zero per employee, so they already have the right length
        // when the callback gets them.
        call.commissionMoney << Money();
        call.commissionBase << Money();
    }
    OnCalcEntryCommission(call);

    QString text = QString::number(n);
    for (int i = 0; i < n; ++i) {
        TEntryEmployee& r = *mine.at(i);
        r.decItemGainRate = splitByShares ? std::optional<double>(totalRate) : std::nullopt;
        // value gives a zero amount should the answer be shorter than the list of employees.
        const Money money = call.commissionMoney.value(i);
        // A commission of 0 is kept as empty and stored as null.
        r.decGainMoney = money.isZero() ? std::nullopt : std::optional<Money>(money);
        text += QLatin1Char(';') + TArgRecord::MoneyText(call.commissionBase.value(i));
    }
    return text;
}

// ---------------------------------------------------------------- money bases

namespace {

// Picks the money that rates are applied to. Modes 3 and 4 take the paid amounts and fall back to
// the discounted total only when these are empty; a paid amount of 0 stays 0.
std::optional<Money> baseOf(const TSaleEntry& e, int mode)
{
    switch (mode) {
    case 1:
        return e.decDiscountTotal;
    case 2:
        return e.decTotal;
    case 3:
        return e.decPayMoney.value_or(e.decDiscountTotal);
    case 4:
        return e.decPayFundMoney.value_or(e.decDiscountTotal);
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<Money> TSvrItemEntryModel::TurnoverBaseMoney(const TSaleEntry& e) const
{
    return baseOf(e, turnoverBaseMode);
}

std::optional<Money> TSvrItemEntryModel::CostBaseMoney(const TSaleEntry& e) const
{
    return baseOf(e, costBaseMode);
}

// Mode 5 follows whatever turnoverBaseMode selects; baseOf itself has no such mode.
std::optional<Money> TSvrItemEntryModel::GainBaseMoney(const TSaleEntry& e) const
{
    return gainBaseMode == 5 ? TurnoverBaseMoney(e) : baseOf(e, gainBaseMode);
}

// ---------------------------------------------------------------- totals

TBillLineSums TSvrItemEntryModel::Sums() const
{
    // Covers all loaded entries, merged bills included, whatever type or filter the table shows.
    // An entry in edit counts with its figures as last posted.
    TBillLineSums sums;
    for (const TEntryCorrRow& c : m_corr)
        sums.Add(c.decMoney, c.decMoney - c.decDiscountMoney, c.decAmount, c.bitItemTimePayOnly);
    return sums;
}

// This getter and the three after it add up all rows again at each call, so a caller that needs
// several figures does better to take Sums once.
Money TSvrItemEntryModel::GetSaleTotal() const
{
    return Sums().saleTotal;
}

Money TSvrItemEntryModel::GetAfterDiscountTotal() const
{
    return Sums().discountTotal;
}

double TSvrItemEntryModel::GetTotalAmount() const
{
    return Sums().Amount();
}

int TSvrItemEntryModel::GetTimePayableCount() const
{
    return Sums().timeItemOnly;
}

bool TSvrItemEntryModel::AnyDiscountChanged() const
{
    int n = 0;
    for (const TEntryCorrRow& c : m_corr)
        n += c.DiscountChanged();
    return n > 0;
}

// Compares the entry itself and so reacts to a discount still in edit, whereas AnyDiscountChanged
// reads the posted rates.
bool TSvrItemEntryModel::DiscountDiffersFromDefault(int row) const
{
    const int index = indexOfRow(row);
    if (index < 0)
        return false;
    const TSaleEntry& e = m_entries.at(index);
    const TEntryCorrRow* c = CorrRowOf(e.KeyRef());
    if (!c || !c->decDefaultDiscountRate)
        return false;
    return std::fabs(e.decDiscount - *c->decDefaultDiscountRate) > 0.0001;
}

bool TSvrItemEntryModel::IsUnionEntry(int row) const
{
    const int index = indexOfRow(row);
    return index >= 0 && m_entries.at(index).intBillID != m_billId;
}

bool TSvrItemEntryModel::IsEntryPaid(int row) const
{
    const int index = indexOfRow(row);
    return index >= 0 && OnIsEntryPaid && OnIsEntryPaid(m_entries.at(index).KeyRef());
}

// ---------------------------------------------------------------- the payment frame

std::optional<QStringList> TSvrItemEntryModel::GetEntryPayLines()
{
    if (IsEditing())
        Post();
    // Returns no value when the table is empty. Only rows in view are handed over, so the chosen
    // item type and bill filter decide which entries the payment gets.
    if (m_view.isEmpty())
        return std::nullopt;
    QStringList lines;
    for (int index : std::as_const(m_view))
        lines << TEntryPayLine::FromEntry(m_entries.at(index)).Text();
    return lines;
}

// Has attached views ask again for the paid column alone. During a totals notification it does
// nothing.
void TSvrItemEntryModel::RefreshEntryMarks()
{
    if (m_inTotalsNotification || m_view.isEmpty())
        return;
    emit dataChanged(index(0, ColPaid), index(int(m_view.size()) - 1, ColPaid));
}

// Translates a temporary key from before a save into the stored one. An entry that is still
// unsaved gives 0, and a key no entry has comes back unchanged.
int TSvrItemEntryModel::ResolveEntryId(int entryKey) const
{
    if (entryKey >= 0)
        return entryKey;
    for (const TSaleEntry& e : m_entries)
        if (e.intTempID == entryKey)
            return e.intID;
    return entryKey;
}

// ---------------------------------------------------------------- view and lists

void TSvrItemEntryModel::SetBillFilter(int billId)
{
    // A refused post raises here, before the filter has changed.
    if (IsEditing())
        Post();
    m_billFilterId = billId;
    rebuildView();
}

int TSvrItemEntryModel::GetTargetBillId() const
{
    return m_billFilterId != 0 ? m_billFilterId : m_billId;
}

// The pointer leads into m_items and must not be kept across a reload of the items.
const TSvrItemEntryModel::TItemInfo* TSvrItemEntryModel::Item(int itemId) const
{
    const auto it = m_items.constFind(itemId);
    return it != m_items.cend() ? &it.value() : nullptr;
}

// An unknown id gives an empty text, since value returns a default record.
QString TSvrItemEntryModel::EmployeeName(int employeeId) const
{
    return m_employees.value(employeeId).name;
}

QString TSvrItemEntryModel::EmployeeCode(int employeeId) const
{
    return m_employees.value(employeeId).code;
}

void TSvrItemEntryModel::applyItemType()
{
    m_itemPickList.clear();
    if (dm_DAO)
        dm_DAO->FillItemList(m_itemPickList, m_itemType, 1, 0);
    rebuildView();
    // The captions of the item and amount columns differ between services and products, so views
    // have to read the headers again.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// Builds m_view anew and settles the current row. The table is fully reset, so an attached view
// loses its own selection and has to take the row from currentRowChanged.
void TSvrItemEntryModel::rebuildView()
{
    beginResetModel();
    m_view.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        const TSaleEntry& e = m_entries.at(i);
        const bool shown =
            e.intItemType == m_itemType && (m_billFilterId == 0 || e.intBillID == m_billFilterId);
        // The entry in edit stays in the table even if it fits neither type nor filter, so that it
        // can still be addressed by row.
        if (shown || i == m_editIndex)
            m_view << i;
    }
    endResetModel();
    // The current entry stays current while it is shown; else the entry at
    // its last row (or the last one) becomes current.
    int row = CurrentRow();
    // After row 2 of five is deleted, hint 2 picks what was row 3. After the last row is deleted,
    // the clamp moves up to the new last one.
    if (row < 0 && !m_view.isEmpty())
        row = std::clamp(m_currentRowHint, 0, int(m_view.size()) - 1);
    m_currentKey = row >= 0 ? m_entries.at(m_view.at(row)).KeyRef() : 0;
    if (row >= 0)
        m_currentRowHint = row;
    emit viewRebuilt();
    // Sent even when the number is the same, because another entry may now stand on that row.
    emit currentRowChanged(row);
}

void TSvrItemEntryModel::emitRowChanged(int index)
{
    const int row = int(m_view.indexOf(index));
    // The qualified this->index is needed because the parameter hides the model's method of that
    // name.
    if (row >= 0)
        emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
}

// ---------------------------------------------------------------- table model

int TSvrItemEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_view.size());
}

int TSvrItemEntryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Read-only entries override everything, the separate price switch included. Columns not listed
// are derived or set elsewhere and cannot be typed into.
bool TSvrItemEntryModel::IsColumnEditable(int column) const
{
    if (m_entriesReadOnly)
        return false;
    switch (column) {
    case ColItem:
    case ColAmount:
    case ColDiscount:
    case ColDiscountTotal:
        return true;
    case ColPrice:
        return m_priceEditable;
    default:
        return false;
    }
}

// The edit role gives the item id and more digits than are displayed, so that opening an editor
// does not cut a price or rate to two decimals.
QVariant TSvrItemEntryModel::data(const QModelIndex& index, int role) const
{
    const int entryIndex = index.isValid() ? indexOfRow(index.row()) : -1;
    if (entryIndex < 0)
        return QVariant();
    const TSaleEntry& e = m_entries.at(entryIndex);
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case ColUnionBill:
        case ColPaid:
            return int(Qt::AlignCenter);
        case ColAmount:
        case ColPrice:
        case ColTotal:
        case ColDiscount:
        case ColDiscountTotal:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant();
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const bool edit = role == Qt::EditRole;
    switch (index.column()) {
    case ColItem: {
        if (edit)
            return e.intItemID;
        // An item missing from the pick list is shown from the code and name copied into the
        // entry.
        const int i = m_itemPickList.indexOfId(e.intItemID);
        if (i >= 0)
            return m_itemPickList.textAt(i);
        return e.intItemID != 0 ? e.vhrItemCode + QLatin1Char('.') + e.vhrItemName : QString();
    }
    case ColUnionBill:
        return e.intBillID != m_billId ? QStringLiteral("√") : QString();
    case ColUnit:
        return e.vhrUnitName;
    case ColAmount:
        return numberText(e.decAmount, 4);
    case ColPrice:
        return edit ? e.decPrice.toString(4) : e.decPrice.toString(2);
    case ColTotal:
        return e.decTotal.toString(2);
    case ColDiscount:
        return numberText(e.decDiscount, edit ? 6 : 2);
    case ColDiscountTotal:
        return edit ? e.decDiscountTotal.toString(4) : e.decDiscountTotal.toString(2);
    case ColEmployeeName:
        return e.vhrEmployeeName;
    case ColPaid:
        return OnIsEntryPaid && OnIsEntryPaid(e.KeyRef()) ? QStringLiteral("√") : QString();
    default:
        return QVariant();
    }
}

QVariant TSvrItemEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const bool services = m_itemType != 2;
    switch (section) {
    case ColItem:
        return services ? QStringLiteral("服务项目名称") : QStringLiteral("销售产品名称");
    case ColUnionBill:
        return QStringLiteral("合");
    case ColUnit:
        return QStringLiteral("单位");
    case ColAmount:
        return services ? QStringLiteral("次数") : QStringLiteral("数量");
    case ColPrice:
        return QStringLiteral("单价");
    case ColTotal:
        return QStringLiteral("金额");
    case ColDiscount:
        return QStringLiteral("折扣");
    case ColDiscountTotal:
        return QStringLiteral("折后额");
    case ColEmployeeName:
        return QStringLiteral("提成员工");
    case ColPaid:
        return QStringLiteral("结");
    default:
        return QVariant();
    }
}

Qt::ItemFlags TSvrItemEntryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (IsColumnEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

// Routes a typed value to its setter, which starts the edit. Nothing is posted here, so the change
// normally stays open until Post, Cancel or a move to another row.
bool TSvrItemEntryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !IsColumnEditable(index.column()))
        return false;
    try {
        switch (index.column()) {
        case ColItem:
            SetItem(index.row(), value.toInt());
            break;
        case ColAmount:
            SetAmount(index.row(), parseDouble(value));
            break;
        case ColPrice:
            SetPrice(index.row(), parseMoneySvrItemEntryModel(value));
            break;
        case ColDiscount:
            SetDiscount(index.row(), parseDouble(value));
            break;
        case ColDiscountTotal:
            SetDiscountTotal(index.row(), parseMoneySvrItemEntryModel(value));
            break;
        default:
            return false;
        }
    } catch (const std::exception& e) {
        // An exception must not pass through Qt's own code, which called this method, so it
        // becomes a message and a refusal.
        Messenger().showMessage(ErrorText(e));
        return false;
    }
    return true;
}
