/*
 * Lets the user assign employees, commission, cost and turnover values to the operation steps of
 * the current sale entry, as an editable table over the entries model. Steps are loaded once per
 * bill into one list indexed by item, and the visible rows are positions in that list, overlaid
 * with the employee rows of the current entry. An edit changes the step row first and is then
 * stored into the entries model, which holds the lasting data. Because each write there may signal
 * back, m_rebuilding, m_storing and m_inValueHandler keep a write from triggering another rebuild
 * or store. Load has to run before rows can be shown, since it builds the step list.
 */
#include "sales/EntryOperations.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "sales/SvrItemEntryModel.h"

#include <QColor>
#include <QScopedValueRollback>
#include <cmath>

namespace {

const QString kGainRateRange = QStringLiteral("提成率数值应在0~100之间");
const QString kGainValueNegative = QStringLiteral("固定提成额不能小于0");
const QString kCostRateRange = QStringLiteral("成本率数值应在0~100之间");
const QString kCostValueNegative = QStringLiteral("固定成本额不能小于0");
const QString kTurnoverRateRange = QStringLiteral("业绩率数值应在0~100之间");
const QString kTurnoverValueNegative = QStringLiteral("业绩值不能小于0");
const QString kNoEmployees = QStringLiteral("当前尚未设置员工提成");

// Text colour of a turnover amount that is worked out from the rate instead of being held in
// decTurnoverValue.
const QColor kGrey(170, 170, 170);

// Up to ten significant digits and no padding: 33.5 shows as 33.5 and 100 as 100. An unset rate
// gives empty text, so it stays distinguishable from 0.
QString rateTextEntryOperations(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 10) : QString();
}

QString moneyTextEntryOperations(const std::optional<Money>& v)
{
    return v ? v->toString(2) : QString();
}

// Two unset values are equal, while an unset value differs from 0. Past the first test both sides
// are set or both unset, so testing a alone is enough before reading b. The small tolerance
// absorbs floating-point noise from conversions.
bool same(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || std::fabs(*a - *b) < 1e-9;
}

// Blank or all-space input means "no value", which the setters take as clearing the field; other
// text has to convert to a number.
std::optional<double> typedRate(const QVariant& v)
{
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return Conversion::ToFloatOrRaise(text);
}

std::optional<Money> typedMoney(const QVariant& v)
{
    const std::optional<double> d = typedRate(v);
    return d ? std::optional<Money>(Money::fromDouble(*d)) : std::nullopt;
}

} // namespace

// The entries model is used directly in the connections below, so it must not be null.
TEntryOperations::TEntryOperations(TSvrItemEntryModel* entries, QObject* parent)
    : QAbstractTableModel(parent), m_entries(entries)
{
    auto refresh = [this] {
        // Signals caused by this class's own writes arrive while a flag is set and are dropped
        // here; otherwise the rows would be rebuilt in the middle of a store.
        if (!m_rebuilding && !m_storing && m_entries->IsLoaded())
            ShowEntryOperations();
    };
    connect(m_entries, &TSvrItemEntryModel::currentRowChanged, this, refresh);
    connect(m_entries, &TSvrItemEntryModel::viewRebuilt, this, refresh);
    // Every bill the entries load, whoever loads it, gets its own steps and
    // reference rows: nothing of the bill before stays.
    connect(m_entries, &TSvrItemEntryModel::billLoaded, this, &TEntryOperations::Load);
    // A changed entry shows its rows again only when it is another entry or
    // its item changed; otherwise only the turnover money is drawn again.
    connect(m_entries, &QAbstractItemModel::dataChanged, this, [this, refresh] {
        if (m_rebuilding || m_storing || !m_entries->IsLoaded())
            return;
        const TSaleEntry* e = m_entries->CurrentEntry();
        // 0 stands for "no entry" and "no item" here just as in ShowEntryOperations, so gaining or
        // losing the current entry also counts as a change.
        if ((e ? e->KeyRef() : 0) != m_shownKey || (e ? e->intItemID : 0) != m_shownItem)
            refresh();
        else if (!m_visible.isEmpty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    });
}

// ---------------------------------------------------------------- loading

void TEntryOperations::loadSteps()
{
    // Both containers are refilled together because m_byItem holds positions in m_all. The
    // positions in m_visible are outdated from here until ShowEntryOperations runs, which is why
    // Load calls it last.
    m_all.clear();
    m_byItem.clear();
    // Own steps, else the steps of the item's default operation kind, else
    // those of its category's kind.
    static const QString sql = QStringLiteral(
        "select s.intID, s.intItemID, s.intID as intOp, 0 as intOp2, s.vhrCode, s.vhrName, s.decRate,"
        " s.bitBeforeCostGain"
        " from SvrItemOperate s inner join ProductItem p on p.intID = s.intItemID"
        " where coalesce(p.bitIsStop, 0) = 0"
        " union all"
        " select d.intID, p.intID, 0, d.intID, d.vhrCode, d.vhrName, d.decRate, d.bitBeforeCostGain"
        " from ProductItem p inner join Item_DefaultOperate k on k.intItemID = p.intID"
        " inner join Item_OperateDetails d on d.intOperateKindID = k.intOperateKindID"
        " where coalesce(p.bitIsStop, 0) = 0 and k.intOperateKindID > 0"
        " and not exists (select 1 from SvrItemOperate s where s.intItemID = p.intID)"
        " union all"
        " select d.intID, p.intID, 0, d.intID, d.vhrCode, d.vhrName, d.decRate, d.bitBeforeCostGain"
        " from ProductItem p inner join ItemCate_DefaultOperate c on c.intCateID = p.intProItemType"
        " inner join Item_OperateDetails d on d.intOperateKindID = c.intOperateKindID"
        " where coalesce(p.bitIsStop, 0) = 0"
        " and not exists (select 1 from SvrItemOperate s where s.intItemID = p.intID)"
        " and not exists (select 1 from Item_DefaultOperate k where k.intItemID = p.intID)"
        " order by 2, 5, 1");
    // The three parts of the query exclude one another, so an item takes steps from one source
    // only. An item that has a row in Item_DefaultOperate with kind 0 gets nothing from the second
    // part and is barred from the third, so it ends up with the default slots. Sorting by item,
    // code and id fixes the order of the rows on screen.
    TDAOQuery q(m_entries->Connection(), sql);
    q.open();
    while (q.next()) {
        TOperationRow r;
        r.intID = q.value(0).toInt();
        r.intItemID = q.value(1).toInt();
        r.intItemOperateID = q.value(2).toInt();
        r.intItemOperateID2 = q.value(3).toInt();
        r.vhrCode = q.value(4).toString();
        r.vhrName = q.value(5).toString();
        // A missing share rate stays unset and is not turned into 0.
        if (!q.value(6).isNull())
            r.decRate = q.value(6).toDouble();
        r.bitBeforeCostGain = q.value(7).toInt() != 0;
        m_byItem[r.intItemID].append(int(m_all.size()));
        m_all.append(r);
    }
    // The default slots are filed under item 0, the key ShowEntryOperations falls back to for an
    // item without steps of its own.
    for (const RDefaultOperateRecord& slot : m_entries->DefaultSlots()) {
        TOperationRow r;
        r.intID = slot.id;
        r.intItemOperateID = slot.id;
        r.vhrName = slot.name;
        r.decRate = slot.shareRate;
        m_byItem[0].append(int(m_all.size()));
        m_all.append(r);
    }
}

void TEntryOperations::Load()
{
    // Rebuilds everything that belongs to a bill. The values each employee row was loaded with
    // become its reference, against which later edits are compared; a lookup in storeRow replaces
    // that reference.
    loadSteps();
    m_refs.clear();
    for (const TEntryEmployee& r : m_entries->EmployeeRows()) {
        TGainReference ref;
        if (r.intGainType == 19)
            ref.gainRate = r.decGainValue;
        else if (r.intGainType == 20 && r.decGainValue)
            ref.gainValue = Money::fromDouble(*r.decGainValue);
        ref.costRate = r.decCostRate;
        ref.costValue = r.decCostValue;
        // An unset turnover rate means 100 percent throughout this class.
        ref.turnoverRate = r.decTurnoverRate.value_or(100);
        m_refs.insert(r.KeyRef(), ref);
    }
    ShowEntryOperations();
}

QList<TOperationRow> TEntryOperations::StepsOfItem(int itemId) const
{
    QList<TOperationRow> rows;
    // Item 0 holds the default slots, which are not steps of an item, so they are not handed out
    // here. GainDetails relies on an empty result to tell that an item has no steps.
    if (itemId == 0)
        return rows;
    for (int i : m_byItem.value(itemId))
        rows << m_all.at(i);
    return rows;
}

int TEntryOperations::findEmployeeRow(const TOperationRow& op) const
{
    // Finds the current entry's employee row for a step and returns its key, or 0 when there is
    // none. The first match wins.
    const TSaleEntry* e = m_entries->CurrentEntry();
    if (!e)
        return 0;
    const int key = e->KeyRef();
    for (const TEntryEmployee& r : m_entries->EmployeeRows()) {
        if (r.intSaleEntryID != key)
            continue;
        // Steps that come from an operation kind carry their id in intItemOperateID2 with the
        // other id at 0; own steps and default slots are matched by intItemOperateID.
        if (op.intItemOperateID2 < 1 ? r.intItemOperate == op.intItemOperateID
                                     : r.intItemOperate2 == op.intItemOperateID2)
            return r.KeyRef();
    }
    return 0;
}

void TEntryOperations::ShowEntryOperations()
{
    // Remembers which entry and item are on screen, so that the dataChanged handler can tell a
    // change of entry from a change of figures.
    const TSaleEntry* e = m_entries->CurrentEntry();
    const int item = e ? e->intItemID : 0;
    m_shownKey = e ? e->KeyRef() : 0;
    m_shownItem = item;
    beginResetModel();
    {
        QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
        // An item without steps, or no item at all, falls back to the default slots under key 0.
        m_operationsItem = item != 0 && m_byItem.contains(item) ? item : 0;
        m_visible = m_byItem.value(m_operationsItem);
        for (int i : std::as_const(m_visible)) {
            TOperationRow& op = m_all[i];
            // The step rows in m_all are shared by all entries with the same item. Without this
            // reset, an entry with no employee for a step would show the one of the entry
            // displayed before it.
            op.intPersGainID = 0;
            op.intEmployeeID = 0;
            op.bitIsAssigner = false;
            op.decGainRate.reset();
            op.decGainValue.reset();
            op.decCostRate.reset();
            op.decCostValue.reset();
            op.decTurnoverRate.reset();
            op.decTurnoverValue.reset();
            const int key = findEmployeeRow(op);
            const TEntryEmployee* r = key != 0 ? m_entries->EmployeeRow(key) : nullptr;
            if (!r)
                continue;
            op.intEmployeeID = r->intEmployeeID;
            op.bitIsAssigner = r->bitIsAssigner;
            op.intPersGainID = key;
            // Type 19 stores a percentage and type 20 an amount in the same field, so the type
            // decides which column gets the number.
            if (r->intGainType == 19)
                op.decGainRate = r->decGainValue;
            else if (r->intGainType == 20 && r->decGainValue)
                op.decGainValue = Money::fromDouble(*r->decGainValue);
            // The cost columns exclude each other: when a row holds both, the rate is shown.
            if (r->decCostRate)
                op.decCostRate = r->decCostRate;
            else if (r->decCostValue)
                op.decCostValue = r->decCostValue;
            // Turnover columns stay empty until an employee is chosen; from then on an unset rate
            // reads as 100.
            if (op.intEmployeeID != 0) {
                op.decTurnoverRate = r->decTurnoverRate.value_or(100);
                op.decTurnoverValue = r->decTurnoverValue;
            }
        }
    }
    m_current = m_visible.isEmpty() ? -1 : 0;
    endResetModel();
    // Called after the reset has ended, so the receiver sees the finished rows and the new current
    // row.
    if (OnRowsRebuilt)
        OnRowsRebuilt();
}

// The row must be a valid visible position; nothing is checked here. The reference points into
// m_all and is good only until the steps are loaded again.
const TOperationRow& TEntryOperations::Row(int row) const
{
    return m_all.at(m_visible.at(row));
}

TOperationRow& TEntryOperations::rowAt(int row)
{
    return m_all[m_visible.at(row)];
}

void TEntryOperations::SetCurrentRow(int row)
{
    // -1 means no current row; other positions outside the table are ignored and leave the current
    // row as it was.
    if (row >= -1 && row < m_visible.size())
        m_current = row;
}

// Gives null when the key has no reference. The pointer leads into m_refs, so it must not be kept
// across a change of that container.
const TGainReference* TEntryOperations::Reference(int employeeRowKey) const
{
    auto it = m_refs.constFind(employeeRowKey);
    return it == m_refs.constEnd() ? nullptr : &it.value();
}

bool TEntryOperations::IsEditable() const
{
    const TSaleEntry* e = m_entries->CurrentEntry();
    return e && e->intItemID != 0 && !m_entries->OperationsReadOnly();
}

// ---------------------------------------------------------------- storing

void TEntryOperations::storeRow(int row, StoreMode mode)
{
    // Brings the stored employee row in line with one table row. With a stored row and no employee
    // the stored row is deleted, with neither nothing happens, with an employee but no stored row
    // one is appended, and otherwise the row is updated. LookUp first replaces the values by the
    // employee's defaults, while AsEdited stores them as they stand.
    if (!m_entries->IsLoaded() || m_rebuilding || m_storing)
        return;
    // Posting the pending entry edit does not show the entry's rows again
    // over the value being stored.
    QScopedValueRollback<bool> storing(m_storing, true);
    // The pending edit is posted before the entry is fetched, so the quantity and the money bases
    // used below already include it.
    if (m_entries->IsEditing())
        m_entries->Post();
    const TSaleEntry* e = m_entries->CurrentEntry();
    if (!e || e->intItemID == 0 || row < 0 || row >= m_visible.size())
        return;
    TOperationRow& op = rowAt(row);
    int key = findEmployeeRow(op);
    // The reference goes together with the row, so that its key leaves nothing behind in m_refs.
    if (key != 0 && op.intEmployeeID == 0) {
        m_entries->DeleteEmployeeRow(key);
        m_refs.remove(key);
        op.intPersGainID = 0;
        emitRow(row);
        return;
    }
    if (key == 0 && op.intEmployeeID == 0)
        return;
    // The step's name, share rate and before-cost flag are copied only when the row is created.
    // Later updates start from the stored row and leave these fields alone.
    if (key == 0) {
        TEntryEmployee fresh;
        fresh.intItemOperate = op.intItemOperateID;
        fresh.intItemOperate2 = op.intItemOperateID2;
        if (op.intItemOperateID > 0 || op.intItemOperateID2 > 0)
            fresh.vhrItemOperateName = op.vhrName;
        fresh.decRate = op.decRate;
        fresh.bitBeforeCostGain = op.bitBeforeCostGain;
        key = m_entries->AppendEmployeeRow(e->KeyRef(), fresh);
        op.intPersGainID = key;
    }

    if (mode == StoreMode::LookUp) {
        Money fixedCost, fixedGain;
        double costRate = 0, gainRate = 0;
        double h = 100;
        // A negative amount per unit means "none given", since 0 is a valid amount.
        Money perUnit = Money::fromInt(-1);
        const bool wired = OnGetItemGain || OnGetItemTurnover;
        // Starts from the present reference, so with only one of the two callbacks set, the part
        // the other would fill keeps its values.
        TGainReference ref = m_refs.value(key);
        if (OnGetItemGain) {
            const TGainLookup g = OnGetItemGain(e->intItemID, op.intItemOperateID, op.intEmployeeID,
                                                op.bitIsAssigner, op.intItemOperateID2);
            fixedCost = g.fixedCost;
            costRate = g.costRate;
            fixedGain = g.fixedGain;
            gainRate = g.gainRate;
            // The defaults are those of the employee now chosen: a value he
            // has none of does not keep the one of the employee before.
            ref.gainRate = gainRate > 0 ? std::optional<double>(gainRate) : std::nullopt;
            ref.gainValue = fixedGain > Money() ? std::optional<Money>(fixedGain) : std::nullopt;
            ref.costRate = costRate > 0 ? std::optional<double>(costRate) : std::nullopt;
            ref.costValue = fixedCost > Money() ? std::optional<Money>(fixedCost) : std::nullopt;
        }
        if (OnGetItemTurnover) {
            const TTurnoverLookup t = OnGetItemTurnover(e->intItemID, op.intItemOperateID, op.intEmployeeID,
                                                        op.bitIsAssigner, op.intItemOperateID2);
            // A negative rate means the employee has no turnover rate: the row then uses 100 and
            // the reference is left unset, which DiffersFromReference also reads as 100.
            if (t.rate >= 0) {
                h = t.rate;
                ref.turnoverRate = h;
            } else {
                ref.turnoverRate.reset();
            }
            perUnit = t.perUnit;
            ref.turnoverValue = perUnit >= Money() ? std::optional<Money>(perUnit) : std::nullopt;
        }
        if (wired)
            m_refs.insert(key, ref);
        // The lookup overrides what was typed before. Without callbacks this clears the commission
        // and cost fields and sets the turnover rate to 100.
        op.decGainRate = gainRate > 0 ? std::optional<double>(gainRate) : std::nullopt;
        op.decGainValue = fixedGain > Money() ? std::optional<Money>(fixedGain) : std::nullopt;
        op.decCostRate = costRate > 0 ? std::optional<double>(costRate) : std::nullopt;
        op.decCostValue = fixedCost > Money() ? std::optional<Money>(fixedCost) : std::nullopt;
        op.decTurnoverRate = h;
        // The lookup gives an amount per unit, the row holds the amount for the line: 2.50 per
        // unit at quantity 3 becomes 7.50.
        op.decTurnoverValue =
            perUnit >= Money() ? std::optional<Money>(perUnit.mul(e->decAmount)) : std::nullopt;
    }

    const TEntryEmployee* stored = m_entries->EmployeeRow(key);
    if (!stored)
        return;
    // Works on a copy of the stored row, so fields this table does not edit pass through
    // unchanged.
    TEntryEmployee r = *stored;
    r.intEmployeeID = op.intEmployeeID;
    r.bitIsAssigner = op.bitIsAssigner;
    // The rate is tested first, so a rate left over beside a fixed amount would win; the setters
    // therefore clear one when they set the other. With neither set the type becomes 0.
    if (op.decGainRate) {
        r.intGainType = 19;
        r.decGainValue = op.decGainRate;
    } else if (op.decGainValue) {
        r.intGainType = 20;
        r.decGainValue = op.decGainValue->toDouble();
    } else {
        r.intGainType = 0;
        r.decGainValue.reset();
    }
    // Calculated from the table row, so this has to follow the lookup above.
    r.decTurnoverMoney = TurnoverMoney(row);
    // Cost values of 0 are stored as unset, and so is a turnover rate of 100 below, because
    // readers take an unset rate as 100.
    r.decCostRate = op.decCostRate && *op.decCostRate > 0 ? op.decCostRate : std::nullopt;
    r.decCostValue = op.decCostValue && *op.decCostValue > Money() ? op.decCostValue : std::nullopt;
    const double h = op.decTurnoverRate.value_or(100);
    r.decTurnoverRate = std::fabs(h - 100) < 1e-9 ? std::nullopt : std::optional<double>(h);
    r.decTurnoverValue =
        op.decTurnoverValue && *op.decTurnoverValue >= Money() ? op.decTurnoverValue : std::nullopt;
    m_entries->UpdateEmployeeRow(r);
    emitRow(row);
}

void TEntryOperations::writeNames()
{
    // Writes the entry's employee names, joined by semicolons, into the entry itself. Rows without
    // an employee add nothing.
    const TSaleEntry* e = m_entries->CurrentEntry();
    if (!m_entries->IsLoaded() || m_rebuilding || m_storing || !e || e->intItemID == 0)
        return;
    QString text;
    QStringList names;
    for (const TEntryEmployee& r : m_entries->EmployeeRowsOfEntry(e->KeyRef())) {
        if (r.intEmployeeID <= 0)
            continue;
        const QString name = m_entries->EmployeeName(r.intEmployeeID);
        if (!text.contains(name)) {
            names << name;
            text = names.join(QLatin1Char(';'));
        }
    }
    // Held during the write so that the entry's change signal does not bring the rows back through
    // a rebuild.
    QScopedValueRollback<bool> storing(m_storing, true);
    m_entries->SetEntryEmployeeNames(e->KeyRef(), text);
}

void TEntryOperations::emitRow(int row)
{
    // The whole row is announced because one edit touches several columns: a typed rate clears the
    // fixed amount, and a cost can alter the calculated turnover.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// ---------------------------------------------------------------- handlers

void TEntryOperations::SetEmployee(int row, int employeeId)
{
    if (row < 0 || row >= m_visible.size())
        return;
    // 0 or a negative id removes the employee, which makes storeRow delete the stored row.
    rowAt(row).intEmployeeID = std::max(0, employeeId);
    emitRow(row);
    storeRow(row, StoreMode::LookUp);
    // Runs after storeRow has returned: the names are read from the stored rows, and writeNames
    // does nothing while m_storing is set.
    writeNames();
}

void TEntryOperations::SetAssigner(int row, bool designated)
{
    if (row < 0 || row >= m_visible.size())
        return;
    // The lookups take this flag as input, so changing it fetches the defaults again and replaces
    // typed values. The names stay as they are because the employee is the same.
    rowAt(row).bitIsAssigner = designated;
    emitRow(row);
    storeRow(row, StoreMode::LookUp);
}

void TEntryOperations::valueHandler(int row, const std::function<void(TOperationRow&)>& change)
{
    if (row < 0 || row >= m_visible.size())
        return;
    // A call that arrives during a rebuild, a store or another value edit only changes the row;
    // the outer operation does the announcing and storing. This stops a listener that writes back
    // on dataChanged from looping.
    if (m_rebuilding || m_storing || m_inValueHandler) {
        change(rowAt(row));
        return;
    }
    QScopedValueRollback<bool> inside(m_inValueHandler, true);
    change(rowAt(row));
    emitRow(row);
    // Cleared before storing, where m_storing takes over the guarding. The rollback at the end
    // then restores the same false value.
    m_inValueHandler = false;
    storeRow(row, StoreMode::AsEdited);
}

void TEntryOperations::SetGainRate(int row, std::optional<double> rate)
{
    // The range is checked before the row is touched, so a rejected value leaves the table and the
    // stored row unchanged. Both 0 and 100 are accepted.
    if (rate && (*rate < 0 || *rate > 100))
        RaiseError(kGainRateRange);
    valueHandler(row, [&](TOperationRow& op) {
        op.decGainRate = rate;
        op.decGainValue.reset();
    });
}

void TEntryOperations::SetGainValue(int row, std::optional<Money> value)
{
    if (value && value->isNegative())
        RaiseError(kGainValueNegative);
    // Setting the amount drops the rate even when the new amount is unset, so clearing this field
    // leaves the row without a commission.
    valueHandler(row, [&](TOperationRow& op) {
        op.decGainValue = value;
        op.decGainRate.reset();
    });
}

void TEntryOperations::SetCostRate(int row, std::optional<double> rate)
{
    if (rate && (*rate < 0 || *rate > 100))
        RaiseError(kCostRateRange);
    // Rate and fixed amount exclude each other here as well, since TurnoverMoney deducts only one
    // of them.
    valueHandler(row, [&](TOperationRow& op) {
        op.decCostRate = rate;
        op.decCostValue.reset();
    });
}

void TEntryOperations::SetCostValue(int row, std::optional<Money> value)
{
    if (value && value->isNegative())
        RaiseError(kCostValueNegative);
    valueHandler(row, [&](TOperationRow& op) {
        op.decCostValue = value;
        op.decCostRate.reset();
    });
}

void TEntryOperations::SetTurnoverRate(int row, std::optional<double> rate)
{
    if (rate && (*rate < 0 || *rate > 100))
        RaiseError(kTurnoverRateRange);
    valueHandler(row, [&](TOperationRow& op) {
        // Clearing the rate means 100 percent. Dropping the fixed amount is needed for the rate to
        // take effect, because TurnoverMoney returns a fixed amount first.
        op.decTurnoverRate = rate.value_or(100);
        op.decTurnoverValue.reset();
    });
}

void TEntryOperations::SetTurnoverValue(int row, std::optional<Money> value)
{
    if (value && value->isNegative())
        RaiseError(kTurnoverValueNegative);
    valueHandler(row, [&](TOperationRow& op) {
        op.decTurnoverValue = value;
        // A fixed amount is not scaled by the rate, so the rate goes back to 100; clearing the
        // amount then yields the calculated turnover at 100 percent.
        op.decTurnoverRate = 100;
    });
}

// ---------------------------------------------------------------- figures

Money TEntryOperations::TurnoverMoney(int row) const
{
    // Turnover of one row: nothing without an employee, else the fixed amount if there is one,
    // else the entry's turnover base, less the cost where costReducesTurnover is on, times the
    // rate.
    const TOperationRow& op = Row(row);
    const TSaleEntry* e = m_entries->CurrentEntry();
    if (op.intEmployeeID == 0 || !e)
        return Money();
    if (op.decTurnoverValue)
        return *op.decTurnoverValue;
    const double r = op.decTurnoverRate.value_or(100);
    const Money base = m_entries->TurnoverBaseMoney(*e).value_or(Money());
    const Money costBase = m_entries->CostBaseMoney(*e).value_or(Money());
    // The fixed cost comes off before the rate applies: base 200, cost 30 and rate 50 give 170 x
    // 0.5 = 85. A cost above the base gives 0, never a negative turnover.
    if (m_entries->costReducesTurnover && op.decCostValue && *op.decCostValue > Money())
        return base >= *op.decCostValue ? (base - *op.decCostValue).mul(r / 100) : Money();
    if (m_entries->costReducesTurnover && op.decCostRate && *op.decCostRate > 0) {
        // The cost rate applies to the cost base, not to the turnover base: with cost base 250,
        // cost rate 10, turnover base 200 and rate 50, the cost is 25 and the turnover 175 x 0.5 =
        // 87.50.
        const Money k = costBase.mul(*op.decCostRate / 100);
        return base > k ? (base - k).mul(r / 100) : Money();
    }
    return base.mul(r / 100);
}

bool TEntryOperations::DiffersFromReference(int row, int column) const
{
    const TOperationRow& op = Row(row);
    if (op.intEmployeeID == 0)
        return false;
    // A row without a reference is compared with an empty one, so each commission or cost value it
    // has counts as different, as does a turnover rate other than 100.
    const TGainReference* found = Reference(op.intPersGainID);
    static const TGainReference none;
    const TGainReference& ref = found ? *found : none;
    auto money = [](const std::optional<Money>& m) {
        return m ? std::optional<double>(m->toDouble()) : std::nullopt;
    };
    switch (column) {
    case ColGainRate:
        return !same(op.decGainRate, ref.gainRate);
    case ColGainValue:
        return !same(money(op.decGainValue), money(ref.gainValue));
    case ColCostRate:
        return !same(op.decCostRate, ref.costRate);
    case ColCostValue:
        return !same(money(op.decCostValue), money(ref.costValue));
    case ColTurnoverRate:
        return !same(op.decTurnoverRate.value_or(100), ref.turnoverRate.value_or(100));
    default:
        return false;
    }
}

QList<TGainDetailRow> TEntryOperations::GainDetails()
{
    // Posts the pending edit first so that the details are worked out from the current figures,
    // then builds one row per employee row of each entry that has an item.
    if (m_entries->IsEditing())
        m_entries->Post();
    if (m_entries->EmployeeRows().isEmpty())
        RaiseError(kNoEmployees);
    const bool editable = !m_entries->OperationsReadOnly();
    QList<TGainDetailRow> details;
    int number = 0;
    for (int i = 0; i < m_entries->EntryCount(); ++i) {
        if (m_entries->EntryAt(i).intItemID == 0)
            continue;
        // Only entries with an item are numbered: with an empty entry between two filled ones, the
        // filled ones get 1 and 2.
        ++number;
        QStringList bases;
        // A read-only bill is not calculated again; its rows then show the stored commission money
        // with the entry's general commission base.
        if (editable) {
            const QString text = m_entries->CalcEntryCommission(i);
            // The first piece of the text is not a base and is skipped: "12;100;80" leaves 100 for
            // the first employee row and 80 for the second.
            if (!text.isEmpty())
                bases = text.split(QLatin1Char(';')).mid(1);
        }
        // Entry and employee rows are fetched after the calculation, so changes it makes to them
        // appear in the details.
        const TSaleEntry& e = m_entries->EntryAt(i);
        const auto* item = m_entries->Item(e.intItemID);
        const bool hasSteps = !StepsOfItem(e.intItemID).isEmpty();
        const QList<TEntryEmployee> rows = m_entries->EmployeeRowsOfEntry(e.KeyRef());
        const int n = int(rows.size());
        for (int j = 0; j < n; ++j) {
            const TEntryEmployee& r = rows.at(j);
            TGainDetailRow d;
            d.entryNumber = number;
            d.firstOfEntry = j == 0;
            // Figures that belong to the entry as a whole go on its first row only, so they are
            // not repeated for each employee.
            if (j == 0) {
                d.itemName = e.vhrItemName;
                d.unit = e.vhrUnitName;
                d.price = e.decPrice;
                d.money = e.decTotal;
                d.amount = e.decAmount;
                d.afterDiscount = e.decDiscountTotal;
                if (m_entries->splitByShares)
                    d.totalGainRate = item ? item->gainRate.value_or(100) : 100.0;
                d.gainFactor = m_entries->gainFactor;
            }
            // With both ids at 0 or below, the name comes from the default slot of that id instead
            // of the stored step name.
            if (r.intItemOperate2 > 0 || r.intItemOperate > 0) {
                d.operateName = r.vhrItemOperateName;
            } else {
                for (const RDefaultOperateRecord& slot : m_entries->DefaultSlots())
                    if (slot.id == r.intItemOperate)
                        d.operateName = slot.name;
            }
            // Without steps the employees count equally: four rows show 25 each. n cannot be 0
            // inside this loop.
            d.operateRate = hasSteps ? r.decRate : std::optional<double>(100.0 / n);
            d.employeeName = m_entries->EmployeeName(r.intEmployeeID);
            if (d.employeeName.isEmpty())
                d.employeeName = r.vhrEmployeeName;
            d.designated = r.bitIsAssigner;
            d.beforeCost = r.bitBeforeCostGain;
            d.turnoverRate = r.decTurnoverRate.value_or(100);
            // Without a fixed amount this is the entry's turnover base before the rate, which
            // stands in its own column.
            d.turnoverMoney = r.decTurnoverValue ? r.decTurnoverValue : m_entries->TurnoverBaseMoney(e);
            // Bases are matched to employee rows by position. A piece that does not parse leaves
            // the base unset, while a row beyond the list takes the entry's commission base.
            if (j < bases.size()) {
                Money base;
                if (Money::parse(bases.at(j), &base))
                    d.gainBase = base;
            } else {
                d.gainBase = m_entries->GainBaseMoney(e);
            }
            if (r.intGainType == 19)
                d.gainRate = r.decGainValue;
            else if (r.intGainType == 20 && r.decGainValue)
                d.gainValue = Money::fromDouble(*r.decGainValue);
            d.gainMoney = r.decGainMoney;
            d.costRate = r.decCostRate;
            d.costValue = r.decCostValue;
            details << d;
        }
    }
    return details;
}

// ---------------------------------------------------------------- table model

int TEntryOperations::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gives 0, as Qt expects of flat models.
    return parent.isValid() ? 0 : int(m_visible.size());
}

int TEntryOperations::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TEntryOperations::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const TOperationRow& op = Row(index.row());
    const int c = index.column();
    if (c == ColAssigner && role == Qt::CheckStateRole)
        return op.bitIsAssigner ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ForegroundRole) {
        // Tested before the reference comparison: grey marks a calculated turnover, red a value
        // that differs from its reference.
        if (c == ColTurnoverValue && op.intEmployeeID != 0 && !op.decTurnoverValue)
            return kGrey;
        if (DiffersFromReference(index.row(), c))
            return QColor(Qt::red);
        return {};
    }
    // Editing works on the employee id, the same form setData takes back, while display shows code
    // and name.
    if (role == Qt::EditRole && c == ColEmployee)
        return op.intEmployeeID;
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (c) {
    case ColName:
        return op.vhrName;
    case ColEmployee:
        if (op.intEmployeeID == 0)
            return QString();
        return m_entries->EmployeeCode(op.intEmployeeID) + QLatin1Char('.') +
               m_entries->EmployeeName(op.intEmployeeID);
    case ColGainRate:
        return rateTextEntryOperations(op.decGainRate);
    case ColGainValue:
        return moneyTextEntryOperations(op.decGainValue);
    case ColCostRate:
        return rateTextEntryOperations(op.decCostRate);
    case ColCostValue:
        return moneyTextEntryOperations(op.decCostValue);
    case ColTurnoverRate:
        return rateTextEntryOperations(op.decTurnoverRate);
    case ColTurnoverValue: {
        if (op.intEmployeeID == 0)
            return QString();
        // Rounded before the zero test, so an amount that rounds to 0.00 shows as blank.
        const Money m = (op.decTurnoverValue ? *op.decTurnoverValue : TurnoverMoney(index.row())).rounded2();
        if (m.isZero())
            return QString();
        // A calculated amount opens as an empty editor. Offering the number would let a mere
        // confirmation turn it into a fixed amount.
        if (role == Qt::EditRole)
            return op.decTurnoverValue ? m.toString(2) : QString();
        // A calculated value carries a trailing carriage return.
        return op.decTurnoverValue ? m.toString(2) : m.toString(2) + QLatin1Char('\r');
    }
    default:
        return {};
    }
}

QVariant TEntryOperations::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Two-level titles: each rate's percent and fixed amount under its name.
    static const char* const titles[] = {"项目操作", "指定客",      "提成员工", "提成率|%",   "提成率|固定",
                                         "成本率|%", "成本率|固定", "业绩率|%", "业绩率|金额"};
    // The bar separates the two title levels. The titles are picked by column number, so their
    // order has to follow the column constants.
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

Qt::ItemFlags TEntryOperations::flags(const QModelIndex& index) const
{
    // The step name is never editable, and the designated flag is a check box instead of a text
    // field.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!index.isValid() || !IsEditable() || index.column() == ColName)
        return f;
    if (index.column() == ColAssigner)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

bool TEntryOperations::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The setters announce their own changes, so no dataChanged is sent here.
    if (!index.isValid() || !IsEditable())
        return false;
    const int row = index.row();
    try {
        if (index.column() == ColAssigner && role == Qt::CheckStateRole) {
            SetAssigner(row, value.toInt() == Qt::Checked);
            return true;
        }
        if (role != Qt::EditRole)
            return false;
        switch (index.column()) {
        case ColEmployee:
            SetEmployee(row, value.toInt());
            break;
        case ColGainRate:
            SetGainRate(row, typedRate(value));
            break;
        case ColGainValue:
            SetGainValue(row, typedMoney(value));
            break;
        case ColCostRate:
            SetCostRate(row, typedRate(value));
            break;
        case ColCostValue:
            SetCostValue(row, typedMoney(value));
            break;
        case ColTurnoverRate:
            SetTurnoverRate(row, typedRate(value));
            break;
        case ColTurnoverValue:
            SetTurnoverValue(row, typedMoney(value));
            break;
        default:
            return false;
        }
    } catch (const std::exception& e) {
        // Range and conversion errors end up here as a message; returning false tells the view
        // that the input was not taken.
        Messenger().showMessage(ErrorText(e));
        return false;
    }
    return true;
}
