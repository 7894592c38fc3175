// Item commission settings of the data-access object: the lookups of an
// item's commission, cost and credited turnover for a serving employee, the
// upkeep that pushes a job's cleared settings to its employees, the tier
// list, and the sum of card-operation commissions for the wage sheet.
//
// Settings are kept per job (GainItemJob, Item_JobTurnover; job -1 stands
// for every job) and per employee (GainItem, Item_EmployeeTurnover); an
// employee's own row wins over his job's.
#include "core/dm_DAO.h"

#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"

#include <QHash>
#include <algorithm>

namespace {

// Bound as an ordinary intJobID value by the two lookups, and only when the caller asks for the
// all-jobs row. The upkeep methods bind the job they are given and don't treat -1 specially.
constexpr int kAllJobs = -1;

// The commission columns of one candidate row (an employee's, a job's or
// the item's own); found is false when there is no such row.
struct GainRow
{
    // The columns stay QVariant because null and 0 mean different things here: null sends the
    // search on to the next candidate, while a stored 0 with a valid type ends it with a
    // commission of 0.
    bool found = false;
    QVariant gainType;
    QVariant gainValue;
    QVariant gainTypeA;
    QVariant gainValueA;
    QVariant cost;
    QVariant costPercent;
};

// Selects the columns yieldGain reads: the plain gain pair, the pair ending in _A, or the cost
// with its percent flag.
enum class GainPart
{
    Undesignated,
    Designated,
    Cost
};

// The value a row gives for the part; false when it gives none (the search
// then goes on with the next candidate).
bool yieldGain(const GainRow& row, GainPart part, Tdm_DAO::TGainValue* out)
{
    if (!row.found)
        return false;
    // Cost has no type column; the percent flag decides its unit. A decCost of 12.5 with the flag
    // set gives rate 12.5, and with the flag 0 or null it gives the amount 12.5.
    if (part == GainPart::Cost) {
        if (row.cost.isNull())
            return false;
        *out = {};
        if (row.costPercent.toInt() != 0)
            out->rate = row.cost.toDouble();
        else
            out->amount = Money::fromVariant(row.cost);
        return true;
    }
    // Both references point into the caller's row, so nothing is copied. The type and the value
    // must come from the same pair, or a rate could be read as a fixed amount.
    const QVariant& type = part == GainPart::Undesignated ? row.gainType : row.gainTypeA;
    const QVariant& value = part == GainPart::Undesignated ? row.gainValue : row.gainValueA;
    if (value.isNull())
        return false;
    *out = {};
    // One of rate and amount is filled and the other keeps its default, because the result was
    // reset just above.
    if (type.toInt() == toInt(GainType::Rate)) {
        out->rate = value.toDouble();
        return true;
    }
    if (type.toInt() == toInt(GainType::Fixed)) {
        out->amount = Money::fromVariant(value);
        return true;
    }
    // A value whose type is neither rate nor fixed counts as not given, so the search continues.
    // The result has been reset by then and holds nothing from an earlier candidate.
    return false;
}

// Runs a query whose parameters are already bound and takes its first row; without a row the
// result keeps found at false. Columns are fetched by name, so the statement must select
// kGainColumns.
GainRow readGainRow(TDAOQuery& q)
{
    GainRow row;
    q.open();
    if (q.next()) {
        row.found = true;
        row.gainType = q.value(QStringLiteral("intGainType"));
        row.gainValue = q.value(QStringLiteral("decGainValue"));
        row.gainTypeA = q.value(QStringLiteral("intGainType_A"));
        row.gainValueA = q.value(QStringLiteral("decGainValue_A"));
        row.cost = q.value(QStringLiteral("decCost"));
        row.costPercent = q.value(QStringLiteral("bitCostPercent"));
    }
    q.close();
    return row;
}

// Shared by the statements on GainItem, GainItemJob and ProductItem, so a column added here must
// exist in all three tables and be read in readGainRow.
const QString kGainColumns =
    QStringLiteral("intGainType, decGainValue, intGainType_A, decGainValue_A, decCost, bitCostPercent");

// Where a commission row is matched: empty operation steps count as 0, an
// empty bill kind as 1 and an empty card type as 0.
const QString kGainMatch = QStringLiteral(
    "intItemID=:intItemID and coalesce(intItemOperateID,0)=:intItemOperateID"
    " and coalesce(intItemOperateID2,0)=:intItemOperateID2 and coalesce(intBillKind,1)=:intBillKind"
    " and coalesce(intCardTypeID,0)=:intCardTypeID");

// The job's employees.
const QString kJobEmployees =
    QStringLiteral("intEmployeeID in (select intID from Employee where intJobID=:intJobID)");

// Binds the five placeholders of kGainMatch. The turnover statements use the same placeholder
// names with plain equality, so they share this helper. A missing step or card type must be passed
// as 0, the value to which kGainMatch turns an empty column.
void bindGainMatch(TDAOQuery& q, int itemId, int operateId, int operateId2, int billKind, int cardTypeId)
{
    q.bind(QStringLiteral("intItemID"), itemId);
    q.bind(QStringLiteral("intItemOperateID"), operateId);
    q.bind(QStringLiteral("intItemOperateID2"), operateId2);
    q.bind(QStringLiteral("intBillKind"), billKind);
    q.bind(QStringLiteral("intCardTypeID"), cardTypeId);
}

// The job of an employee; false when the employee does not exist or has no
// job.
bool employeeJob(const QSqlDatabase& db, int employeeId, int* jobId)
{
    TDAOQuery q(db, QStringLiteral("select intJobID from Employee where intID=:intID"));
    q.bind(QStringLiteral("intID"), employeeId);
    q.open();
    bool found = false;
    // The null test keeps an employee without a job from being taken for one with job 0. The
    // output is written only on success, so callers must check the result before using it.
    if (q.next() && !q.isNull(QStringLiteral("intJobID"))) {
        *jobId = q.value(QStringLiteral("intJobID")).toInt();
        found = true;
    }
    q.close();
    return found;
}

// The candidate rows of one lookup, each read once however many of the
// three values ask for it.
class GainCandidates
{
public:
    // Item and steps are fixed for the life of the object; bill kind and card type vary from call
    // to call. The job is read once here because several candidate rows depend on it.
    GainCandidates(const QSqlDatabase& db, int employeeId, int itemId, int operateId, int operateId2)
        : m_db(db), m_employeeId(employeeId), m_itemId(itemId), m_operateId(operateId),
          m_operateId2(operateId2)
    {
        // This has to stay in the body. m_jobId is declared after m_hasJob, so in the initializer
        // list its own default of 0 would overwrite the job that employeeJob had just stored.
        m_hasJob = employeeJob(db, employeeId, &m_jobId);
    }

    GainRow employeeRow(int billKind, int cardTypeId)
    {
        return ownerRow(QStringLiteral("GainItem"), QStringLiteral("intEmployeeID"), m_employeeId, billKind,
                        cardTypeId);
    }
    // The employee's job's row; none for an employee without a job.
    GainRow jobRow(int billKind, int cardTypeId)
    {
        if (!m_hasJob)
            return {};
        return ownerRow(QStringLiteral("GainItemJob"), QStringLiteral("intJobID"), m_jobId, billKind,
                        cardTypeId);
    }
    // Reads the job table under job -1, so it also serves an employee without a job.
    GainRow allJobsRow(int billKind, int cardTypeId)
    {
        return ownerRow(QStringLiteral("GainItemJob"), QStringLiteral("intJobID"), kAllJobs, billKind,
                        cardTypeId);
    }
    // The item's own row has neither bill kind nor card type, so one flag is enough to remember
    // it. The flag is also set when the item doesn't exist, which avoids asking for it again.
    GainRow itemRow()
    {
        if (!m_itemRead) {
            TDAOQuery q(m_db,
                        QStringLiteral("select %1 from ProductItem where intID=:intID").arg(kGainColumns));
            q.bind(QStringLiteral("intID"), m_itemId);
            m_item = readGainRow(q);
            m_itemRead = true;
        }
        return m_item;
    }

private:
    // Reads one owner's row through the cache. The table name is part of the key because an
    // employee and a job can have the same number; item and steps are left out because they never
    // change within one object. The all-jobs row for bill kind 1 and card type 0 has the key
    // "GainItemJob/-1/1/0".
    GainRow ownerRow(const QString& table, const QString& ownerColumn, int owner, int billKind,
                     int cardTypeId)
    {
        const QString key = QStringLiteral("%1/%2/%3/%4").arg(table).arg(owner).arg(billKind).arg(cardTypeId);
        const auto it = m_rows.constFind(key);
        // A search that found no row is remembered too, so a missing row costs one query, not one
        // for each of the three values.
        if (it != m_rows.constEnd())
            return it.value();
        // Table and column names can't be bound as parameters, so they go into the text; they come
        // from the literals in the methods above. If several rows match, the one with the lowest
        // intID decides.
        TDAOQuery q(m_db, QStringLiteral("select %1 from %2 where %3=:owner and %4 order by intID limit 1")
                              .arg(kGainColumns, table, ownerColumn, kGainMatch));
        q.bind(QStringLiteral("owner"), owner);
        bindGainMatch(q, m_itemId, m_operateId, m_operateId2, billKind, cardTypeId);
        const GainRow row = readGainRow(q);
        m_rows.insert(key, row);
        return row;
    }

    QSqlDatabase m_db;
    int m_employeeId;
    int m_itemId;
    int m_operateId;
    int m_operateId2;
    bool m_hasJob = false;
    int m_jobId = 0;
    // Lives as long as one lookup. Settings changed afterwards are therefore seen by the next call
    // of GetEmployeeItemGain.
    QHash<QString, GainRow> m_rows;
    bool m_itemRead = false;
    GainRow m_item;
};

// Rounds a tier bound to a whole number for its text.
QString tierText(const QVariant& begin, const QVariant& end)
{
    // Bounds of 1000 and 5000 give "1000~5000". ListItemGainTiers compares these texts, so its
    // duplicate test and its insertion depend on this format.
    return Money::fromVariant(begin).toString(0) + QLatin1Char('~') + Money::fromVariant(end).toString(0);
}

} // namespace

// ---------------------------------------------------------------- lookups

Tdm_DAO::TItemGain Tdm_DAO::GetEmployeeItemGain(int employeeId, int itemId, int operateId, int operateId2,
                                                int billKind, int cardTypeId, Money /*turnover*/,
                                                const TItemGainOptions& options)
{
    // A row belongs to one step: the item's own operation step, or else the
    // step of an operation kind.
    const int sentOperate2 = operateId == 0 ? operateId2 : 0;
    // With operateId 7 and operateId2 3 the rows are searched for steps 7 and 0; with operateId 0
    // they are searched for 0 and 3.
    GainCandidates rows(Connection(), employeeId, itemId, operateId, sentOperate2);

    // Finds one value, going from the most specific row to the most general. For card type 4 it
    // tries employee, job and all jobs with type 4, then the same three with type 0, and last the
    // item's own row. A job's row for the exact card type thus wins over the employee's row for
    // type 0.
    auto lookUp = [&](GainPart part, bool byBillKind) {
        // When the value isn't kept by bill kind, the rows of the kind without a card are used for
        // every bill. That kind has no card type, so the type becomes 0 and the second round is
        // skipped.
        const int b = byBillKind ? billKind : toInt(GainBillKind::WithoutCard);
        const int c = b == toInt(GainBillKind::WithoutCard) ? 0 : cardTypeId;
        TGainValue value;
        auto tryRow = [&](const GainRow& row) { return yieldGain(row, part, &value); };
        // The || chain stops at the first row that gives a value, so rows further down aren't even
        // read.
        auto tryOwners = [&](int card) {
            return tryRow(rows.employeeRow(b, card)) || tryRow(rows.jobRow(b, card)) ||
                   (options.useAllJobsRow && tryRow(rows.allJobsRow(b, card)));
        };
        // With card type 0 the second round reads the rows the first one
        // read already, so it is taken only for another card type.
        if (tryOwners(c) || (c != 0 && tryOwners(0)))
            return value;
        // Asked last, because the item's own row would otherwise hide the settings of employees
        // and jobs.
        if (options.useItemDefaults && tryRow(rows.itemRow()))
            return value;
        return TGainValue();
    };

    TItemGain gain;
    // The three values are searched independently and may come from different rows: an employee's
    // row that holds only a cost supplies the cost, while both commissions come from his job.
    gain.undesignated = lookUp(GainPart::Undesignated, options.commissionByBillKind);
    gain.designated = lookUp(GainPart::Designated, options.commissionByBillKind);
    gain.cost = lookUp(GainPart::Cost, options.costByBillKind);
    return gain;
}

// Both operation steps are matched as given here, and designated and undesignated work have rows
// of their own, told apart by intSpecifyMode. A rate and a fixed amount exclude each other in the
// result.
Tdm_DAO::TGainValue Tdm_DAO::GetEmployeeItemTurnoverRate(int employeeId, int itemId, int operateId,
                                                         int operateId2, int billKind, int cardTypeId,
                                                         bool designated, bool useOperateDefault,
                                                         bool useAllJobsRow)
{
    const QSqlDatabase db = Connection();
    // Without a card there is no card type, and a type of 0 also makes the second round below
    // unnecessary.
    const int c = billKind == toInt(GainBillKind::WithoutCard) ? 0 : cardTypeId;
    const int specifyMode = toInt(designated ? SpecifyMode::Designated : SpecifyMode::Undesignated);
    int jobId = 0;
    // jobId means something only while hasJob is true; the job's row is skipped otherwise.
    const bool hasJob = employeeJob(db, employeeId, &jobId);

    TGainValue value;
    // Turnover rows match exactly: an empty column matches nothing.
    auto tryOwner = [&](const QString& table, const QString& ownerColumn, int owner, int card) {
        // No cache is needed, since one call asks for each combination of owner and card type at
        // most once.
        TDAOQuery q(db,
                    QStringLiteral("select decTurnoverRate, decTurnoverValue from %1 where %2=:owner"
                                   " and intItemID=:intItemID and intItemOperateID=:intItemOperateID"
                                   " and intItemOperateID2=:intItemOperateID2 and intBillKind=:intBillKind"
                                   " and intCardTypeID=:intCardTypeID and intSpecifyMode=:intSpecifyMode"
                                   " order by intID limit 1")
                        .arg(table, ownerColumn));
        q.bind(QStringLiteral("owner"), owner);
        bindGainMatch(q, itemId, operateId, operateId2, billKind, card);
        q.bind(QStringLiteral("intSpecifyMode"), specifyMode);
        q.open();
        bool found = false;
        // Only the owner's row with the lowest intID is looked at. A rate wins over an amount; if
        // both are null, the search goes on with the next owner, not with another row of the same
        // owner.
        if (q.next()) {
            const QVariant rate = q.value(QStringLiteral("decTurnoverRate"));
            const QVariant amount = q.value(QStringLiteral("decTurnoverValue"));
            if (!rate.isNull()) {
                // The last two fields say which kind was given, so a stored rate of 0 is still
                // reported as a rate.
                value = {rate.toDouble(), Money(), true, false};
                found = true;
            } else if (!amount.isNull()) {
                value = {0, Money::fromVariant(amount), false, true};
                found = true;
            }
        }
        q.close();
        return found;
    };
    // Same order as in GetEmployeeItemGain: the employee, his job, then all jobs if wanted, first
    // for the exact card type and then for type 0.
    auto tryOwners = [&](int card) {
        return tryOwner(QStringLiteral("Item_EmployeeTurnover"), QStringLiteral("intEmployeeID"), employeeId,
                        card) ||
               (hasJob &&
                tryOwner(QStringLiteral("Item_JobTurnover"), QStringLiteral("intJobID"), jobId, card)) ||
               (useAllJobsRow &&
                tryOwner(QStringLiteral("Item_JobTurnover"), QStringLiteral("intJobID"), kAllJobs, card));
    };
    if (tryOwners(c) || (c != 0 && tryOwners(0)))
        return value;

    // Reached only when no owner gave a value. operateId goes first: with operateId 7 and
    // operateId2 3 only row 7 of SvrItemOperate is read, and if its decRate is null the other
    // table isn't tried and the result stays empty.
    if (useOperateDefault && (operateId > 0 || operateId2 > 0)) {
        TDAOQuery q(db, operateId > 0
                            ? QStringLiteral("select decRate from SvrItemOperate where intID=:intID")
                            : QStringLiteral("select decRate from Item_OperateDetails where intID=:intID"));
        q.bind(QStringLiteral("intID"), operateId > 0 ? operateId : operateId2);
        q.open();
        if (q.next() && !q.isNull(QStringLiteral("decRate")))
            value = {q.value(QStringLiteral("decRate")).toDouble(), Money(), true, false};
        q.close();
    }
    return value;
}

// ---------------------------------------------------------------- upkeep

void Tdm_DAO::ClearJobEmployeesItemGain(int jobId, int itemId, int operateId, int operateId2, int billKind,
                                        int cardTypeId, Money tierBegin, Money tierEnd, int which)
{
    // 1 selects the designated commission, the columns ending in _A; any other number selects the
    // undesignated one.
    const bool designated = which == 1;
    // Shared by the delete and the update, so both see the same rows. The tier bounds are compared
    // with plain equality, so a row with a null bound is not touched.
    const QString rows =
        QStringLiteral("%1 and %2 and decBeginTurnover=:decBeginTurnover and decEndTurnover=:decEndTurnover")
            .arg(kJobEmployees, kGainMatch);
    auto bindRows = [&](TDAOQuery& q) {
        q.bind(QStringLiteral("intJobID"), jobId);
        bindGainMatch(q, itemId, operateId, operateId2, billKind, cardTypeId);
        q.bind(QStringLiteral("decBeginTurnover"), QVariant::fromValue(tierBegin));
        q.bind(QStringLiteral("decEndTurnover"), QVariant::fromValue(tierEnd));
    };

    const QSqlDatabase db = Connection();
    // The delete and the update are committed together, so readers don't see the job's employees
    // half cleared.
    TransactionGuard unit(db);
    // Rows that hold nothing else once the value is cleared go.
    TDAOQuery del(
        db, QStringLiteral("delete from GainItem where %1 and decCost is null and %2 is null")
                .arg(rows, designated ? QStringLiteral("decGainValue") : QStringLiteral("decGainValue_A")));
    bindRows(del);
    del.execute();
    // What the delete left still holds a cost or the other commission and loses only the cleared
    // pair. The null value makes yieldGain pass the employee's row over, so the job's row applies
    // from then on.
    TDAOQuery upd(db, (designated
                           ? QStringLiteral("update GainItem set intGainType_A=0, decGainValue_A=null where ")
                           : QStringLiteral("update GainItem set intGainType=0, decGainValue=null where ")) +
                          rows);
    bindRows(upd);
    upd.execute();
    unit.commit();
}

void Tdm_DAO::ClearJobEmployeesItemCost(int jobId, int itemId, int operateId, int operateId2, int billKind,
                                        int cardTypeId)
{
    // No tier bounds here: the cost is cleared in the matching rows of all tiers.
    const QString rows = QStringLiteral("%1 and %2").arg(kJobEmployees, kGainMatch);
    auto bindRows = [&](TDAOQuery& q) {
        q.bind(QStringLiteral("intJobID"), jobId);
        bindGainMatch(q, itemId, operateId, operateId2, billKind, cardTypeId);
    };

    const QSqlDatabase db = Connection();
    TransactionGuard unit(db);
    // Rows whose two commission kinds hold no commission go; a row with an
    // empty kind stays.
    TDAOQuery del(db,
                  QStringLiteral("delete from GainItem where %1"
                                 " and intGainType is not null and intGainType not in (@rate, @fixed)"
                                 " and intGainType_A is not null and intGainType_A not in (@rate, @fixed)")
                      .arg(rows));
    // The shared conditions use named placeholders and are bound by the lambda; the two type codes
    // are @ parameters and have to be set separately before the statement runs.
    bindRows(del);
    SetAtParameter(del.Params(), QStringLiteral("rate"), toInt(GainType::Rate));
    SetAtParameter(del.Params(), QStringLiteral("fixed"), toInt(GainType::Fixed));
    del.execute();
    // Rows with a rate or fixed commission, or with an empty kind, survive the delete and lose
    // only their cost. With decCost null, the cost lookup moves on to the job's row.
    TDAOQuery upd(db, QStringLiteral("update GainItem set decCost=null where ") + rows);
    bindRows(upd);
    upd.execute();
    unit.commit();
}

// Removes the tier for all items, jobs and employees at once. Both bounds must match exactly, so a
// tier from 1000 to 5000 leaves one from 1000 to 3000 alone.
void Tdm_DAO::DeleteItemGainTier(Money tierBegin, Money tierEnd)
{
    const QSqlDatabase db = Connection();
    TransactionGuard unit(db);
    // Both tables are cleared in one unit because ListItemGainTiers joins their tiers; a tier left
    // in one of them would still be listed.
    for (const QString& table : {QStringLiteral("GainItemJob"), QStringLiteral("GainItem")}) {
        TDAOQuery q(db,
                    QStringLiteral("delete from %1 where (decBeginTurnover=:fMin) and (decEndTurnover=:fMax)")
                        .arg(table));
        q.bind(QStringLiteral("fMin"), QVariant::fromValue(tierBegin));
        q.bind(QStringLiteral("fMax"), QVariant::fromValue(tierEnd));
        q.execute();
    }
    unit.commit();
}

// Appends to the caller's list without clearing it, and texts already there count in the duplicate
// test for employees. A jobId of 0 lists the tiers of all jobs and employees.
void Tdm_DAO::ListItemGainTiers(QStringList& list, int jobId)
{
    const QSqlDatabase db = Connection();
    // Leaves out rows whose bounds are both empty or 0, which belong to no tier. A tier from 0 to
    // 1000 stays, since only one of its bounds is 0.
    const QString noTier =
        QStringLiteral("not (coalesce(decBeginTurnover,0)=0 and coalesce(decEndTurnover,0)=0)");

    // The job's tiers in numeric order.
    TDAOQuery jobs(db, QStringLiteral("select distinct decBeginTurnover, decEndTurnover from GainItemJob"
                                      " where (@intJobID=0 or intJobID=@intJobID) and %1"
                                      " order by decBeginTurnover, decEndTurnover")
                           .arg(noTier));
    SetAtParameter(jobs.Params(), QStringLiteral("intJobID"), jobId);
    jobs.open();
    while (jobs.next())
        list.append(tierText(jobs.value(0), jobs.value(1)));
    jobs.close();

    // The employees' tiers that the jobs lack, placed before the first text
    // they do not sort after.
    TDAOQuery employees(db, QStringLiteral("select distinct decBeginTurnover, decEndTurnover from GainItem"
                                           " where (@intJobID=0 or intEmployeeID in"
                                           " (select intID from Employee where intJobID=@intJobID)) and %1"
                                           " order by decBeginTurnover, decEndTurnover")
                                .arg(noTier));
    SetAtParameter(employees.Params(), QStringLiteral("intJobID"), jobId);
    employees.open();
    while (employees.next()) {
        const QString text = tierText(employees.value(0), employees.value(1));
        // The rounded texts are compared, so an employee's tier that differs from a listed one
        // only in its decimals is not added again.
        if (list.contains(text))
            continue;
        // The comparison is by characters, not by number. With "1000~3000" and "5000~8000" listed,
        // "3000~5000" goes between them; a text that sorts after all others is appended, because
        // the search then returns the end.
        const auto at =
            std::find_if(list.begin(), list.end(), [&](const QString& item) { return text <= item; });
        list.insert(at, text);
    }
    employees.close();
}

// Matches with plain equality, as GetEmployeeItemTurnoverRate does, so the rows removed are those
// that lookup would find. The job's own row in Item_JobTurnover stays and takes effect for these
// employees.
void Tdm_DAO::DeleteJobEmployeesItemTurnover(int jobId, int itemId, int operateId, int operateId2,
                                             int billKind, int cardTypeId, bool designated)
{
    TDAOQuery q(
        Connection(),
        QStringLiteral("delete from Item_EmployeeTurnover where %1 and intItemID=:intItemID"
                       " and intItemOperateID=:intItemOperateID and intItemOperateID2=:intItemOperateID2"
                       " and intBillKind=:intBillKind and intCardTypeID=:intCardTypeID"
                       " and intSpecifyMode=:intSpecifyMode")
            .arg(kJobEmployees));
    q.bind(QStringLiteral("intJobID"), jobId);
    bindGainMatch(q, itemId, operateId, operateId2, billKind, cardTypeId);
    q.bind(QStringLiteral("intSpecifyMode"),
           toInt(designated ? SpecifyMode::Designated : SpecifyMode::Undesignated));
    q.execute();
}

// Removes what three tables hold for the operation kind in one unit, so a failure between them
// doesn't leave part of it behind. GetEmployeeItemTurnoverRate takes default rates from
// Item_OperateDetails, so those of this kind are gone afterwards.
void Tdm_DAO::DeleteItemOperateKindDetails(int operateKindId)
{
    const QSqlDatabase db = Connection();
    TransactionGuard unit(db);
    for (const QString& table :
         {QStringLiteral("Item_OperateDetails"), QStringLiteral("ItemCate_DefaultOperate"),
          QStringLiteral("Item_DefaultOperate")}) {
        TDAOQuery q(db, QStringLiteral("delete from %1 where intOperateKindID=:intOperateKindID").arg(table));
        q.bind(QStringLiteral("intOperateKindID"), operateKindId);
        q.execute();
    }
    unit.commit();
}

// ---------------------------------------------------------------- card-operation commission total

Money Tdm_DAO::GetEmployeeCardOperateGainTotal(int employeeId, int kind, const QDateTime& begin,
                                               const QDateTime& end)
{
    // Summed in ten-thousandths, so that the total is exact.
    TDAOQuery q(Connection(),
                QStringLiteral("select sum(cast(round(coalesce(decGainMoney,0)*10000) as bigint))"
                               " from Member_CardOperateGainDetails"
                               " where intEmployeeID=@intEmployeeID and bitValid<>0"
                               " and (@intGainType=0 or intGainType=@intGainType)"
                               " and (@dtmBegin is null or (dtmTime>=@dtmBegin and dtmTime<@dtmEnd))"));
    SetAtParameter(q.Params(), QStringLiteral("intEmployeeID"), employeeId);
    // 0 adds up all kinds of commission; another value restricts the sum to that kind.
    SetAtParameter(q.Params(), QStringLiteral("intGainType"), kind);
    // The begin alone decides whether there is a period; without it the end is ignored and all
    // valid rows count. The end itself is excluded, so two adjoining periods don't count the same
    // row twice.
    const bool ranged = begin.isValid();
    SetAtParameter(q.Params(), QStringLiteral("dtmBegin"),
                   ranged ? QVariant(begin) : QVariant(QMetaType(QMetaType::QString)));
    SetAtParameter(q.Params(), QStringLiteral("dtmEnd"),
                   ranged ? QVariant(end) : QVariant(QMetaType(QMetaType::QString)));
    q.open();
    // A sum over no rows is a single row holding null, which reads as 0. Otherwise the whole
    // number becomes money directly: 12.5 and 0.3333 are summed as 125000 and 3333, and 128333
    // stands for 12.8333.
    const Money total = q.next() ? Money::fromRaw(q.value(0).toLongLong()) : Money();
    q.close();
    return total;
}
