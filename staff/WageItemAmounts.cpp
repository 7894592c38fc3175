/*
 * Works out what a wage item amounts to for a job or an employee, and stores edited amounts. Load
 * must run first, since the lookups read only the lists and hashes it fills. Both setters go
 * through storeAmount, which writes the table and then brings the matching hash into line, so the
 * next lookup sees the edit without another Load. The hashes also hold each row's id, which later
 * updates and deletes need.
 */
#include "staff/WageItemAmounts.h"

#include "core/Messenger.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"
#include "staff/StaffSql.h"

namespace {

// Keeps null apart from zero: null means not set and falls back, while a stored 0 is an own amount
// and ends the search.
std::optional<Money> storedAmountOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return Money::fromVariant(v);
}

QString amountText(Money m)
{
    return QString::asprintf("%.2f", m.toDouble());
}

} // namespace

QString TWageItemAmounts::ReadOnlyMessage()
{
    return QStringLiteral("不能修改设置,可能因为没有操作权限");
}

// Can be called again, as each container is emptied before it is filled; m_employeeAmounts is
// emptied by readEmployeeAmounts.
void TWageItemAmounts::Load()
{
    m_items.clear();
    m_jobs.clear();
    m_employees.clear();
    m_jobAmounts.clear();
    QSqlQuery q = StaffSql::run(QStringLiteral("select intID, vhrName, decMoney from WageItem"
                                               " where (bitIsStop is null or bitIsStop = 0) order by intID"));
    while (q.next())
        m_items.append({q.value(0).toInt(), q.value(1).toString(), Money::fromVariant(q.value(2))});
    q = StaffSql::run(
        QStringLiteral("select intID, vhrCode, vhrName from BaseData"
                       " where intParentID = 2 and bitIsStoped = 0 order by intShowNO, vhrCode"));
    // A job's jobId is its own id.
    while (q.next())
        m_jobs.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(0).toInt()});
    q = StaffSql::run(QStringLiteral("select intID, vhrCode, vhrName, intJobID from Employee"
                                     " where (bitIsDel is null or bitIsDel = 0) order by vhrCode"));
    while (q.next())
        m_employees.append(
            {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt()});
    q = StaffSql::run(
        QStringLiteral("select intID, intItemID, intJobID, decMoney from WageItemJobSetting order by intID"));
    while (q.next()) {
        const TKey key{q.value(1).toInt(), q.value(2).toInt()};
        // With several rows for one item and job, the lowest intID wins through the sort order: of
        // rows 4 and 9, row 4 is kept, even if its amount is null, and later edits go to it.
        if (!m_jobAmounts.contains(key))
            m_jobAmounts.insert(key, {q.value(0).toLongLong(), storedAmountOf(q.value(3))});
    }
    readEmployeeAmounts();
}

// Kept apart from Load because SetJobAmount needs just this part again after a push.
void TWageItemAmounts::readEmployeeAmounts()
{
    m_employeeAmounts.clear();
    QSqlQuery q = StaffSql::run(QStringLiteral(
        "select intID, intItemID, intEmployeeID, decMoney from WageItemEmployeeSetting order by intID"));
    while (q.next()) {
        const TKey key{q.value(1).toInt(), q.value(2).toInt()};
        if (!m_employeeAmounts.contains(key))
            m_employeeAmounts.insert(key, {q.value(0).toLongLong(), storedAmountOf(q.value(3))});
    }
}

QList<TWageItemAmounts::TOwner> TWageItemAmounts::Employees(int jobFilter) const
{
    if (jobFilter == 0)
        return m_employees;
    QList<TOwner> out;
    for (const TOwner& e : m_employees)
        if (e.jobId == jobFilter)
            out.append(e);
    return out;
}

// Only active items are in m_items, so a stopped or unknown one gives a default Money.
Money TWageItemAmounts::itemDefault(int itemId) const
{
    for (const TItem& item : m_items)
        if (item.id == itemId)
            return item.money;
    return Money();
}

// A missing row and a row with a null amount both answer nullopt, so callers need not tell them
// apart.
std::optional<Money> TWageItemAmounts::jobOwn(int jobId, int itemId) const
{
    const auto it = m_jobAmounts.constFind({itemId, jobId});
    return it == m_jobAmounts.cend() ? std::nullopt : it->money;
}

Money TWageItemAmounts::JobAmount(int jobId, int itemId) const
{
    return jobOwn(jobId, itemId).value_or(itemDefault(itemId));
}

// With a null own amount, 50 for the job and 30 for the item, the answer is 50. An employee
// missing from m_employees has no known job and, without an own amount, gets the item's 30.
Money TWageItemAmounts::EmployeeAmount(int employeeId, int itemId) const
{
    const auto own = m_employeeAmounts.constFind({itemId, employeeId});
    if (own != m_employeeAmounts.cend() && own->money)
        return *own->money;
    for (const TOwner& e : m_employees)
        if (e.id == employeeId)
            return JobAmount(e.jobId, itemId);
    return itemDefault(itemId);
}

TWageItemAmounts::TCell TWageItemAmounts::JobCell(int jobId, int itemId) const
{
    if (const std::optional<Money> own = jobOwn(jobId, itemId))
        return {amountText(*own), false};
    return {amountText(itemDefault(itemId)), true};
}

// Looks for the own amount itself, because EmployeeAmount does not tell where its result comes
// from. An own amount equal to the job's is still shown as own.
TWageItemAmounts::TCell TWageItemAmounts::EmployeeCell(int employeeId, int itemId) const
{
    const auto own = m_employeeAmounts.constFind({itemId, employeeId});
    if (own != m_employeeAmounts.cend() && own->money)
        return {amountText(*own->money), false};
    return {amountText(EmployeeAmount(employeeId, itemId)), true};
}

// Both setters call this before touching the database or the hashes.
bool TWageItemAmounts::refuseReadOnly() const
{
    if (!m_readOnly)
        return false;
    Messenger().showMessage(ReadOnlyMessage(), IMessenger::Warning);
    return true;
}

// Note the order: the key is (item, owner), but the parameters are owner, then item. Table and
// column names become part of the SQL text, so they must be fixed names; the values are bound.
void TWageItemAmounts::storeAmount(const QString& table, const QString& ownerColumn,
                                   QHash<TKey, TStored>& rows, int ownerId, int itemId,
                                   std::optional<Money> amount)
{
    const TKey key{itemId, ownerId};
    // Clearing needs a typed null to bind. The hash gets the same two-decimal rounding as the
    // table, so both agree.
    const QVariant money = amount ? amount->rounded2().toVariant() : QVariant(QMetaType(QMetaType::Double));
    const auto found = rows.find(key);
    if (found != rows.end()) {
        if (!amount) {
            StaffSql::run(QStringLiteral("delete from %1 where intID = ?").arg(table), {found->rowId});
            // Must follow the delete, which still reads the row id through this iterator.
            rows.erase(found);
        } else {
            StaffSql::run(QStringLiteral("update %1 set decMoney = ? where intID = ?").arg(table),
                          {money, found->rowId});
            found->money = amount->rounded2();
        }
        return;
    }
    QSqlQuery q = StaffSql::run(
        QStringLiteral("insert into %1 (intItemID, %2, decMoney) values (?, ?, ?)").arg(table, ownerColumn),
        {itemId, ownerId, money});
    // The new row's id is kept so that the next edit updates this row instead of adding a second.
    rows.insert(key,
                {q.lastInsertId().toLongLong(), amount ? std::optional(amount->rounded2()) : std::nullopt});
}

bool TWageItemAmounts::SetJobAmount(int jobId, int itemId, std::optional<Money> amount, bool push)
{
    if (refuseReadOnly())
        return false;
    // The job's amount and the removal of its employees' amounts are committed together.
    TransactionGuard unit(StaffSql::db());
    storeAmount(QStringLiteral("WageItemJobSetting"), QStringLiteral("intJobID"), m_jobAmounts, jobId, itemId,
                amount);
    if (push) {
        if (!dm_DAO)
            RaiseError(QStringLiteral("数据访问模块未创建"));
        dm_DAO->DeleteJobEmployeesWageItem(itemId, jobId);
    }
    unit.commit();
    // The push deletes rows through dm_DAO, past m_employeeAmounts, so the hash is read anew;
    // otherwise the employees would go on showing their removed amounts.
    if (push)
        readEmployeeAmounts();
    return true;
}

// One statement does the write, so there is no transaction here.
bool TWageItemAmounts::SetEmployeeAmount(int employeeId, int itemId, std::optional<Money> amount)
{
    if (refuseReadOnly())
        return false;
    storeAmount(QStringLiteral("WageItemEmployeeSetting"), QStringLiteral("intEmployeeID"), m_employeeAmounts,
                employeeId, itemId, amount);
    return true;
}
