// Turnover tiers of the data-access object: the tier list of a job, the
// upkeep that the tier setting windows call, the tier cache, the lookup of
// a tier's parameters and the commission on one turnover.
//
// Tier settings are kept per employee (GainTurnoverByArea) and per job
// (GainTurnoverByAreaJob), in general (no item kind, no statistics
// category) or for one item kind or statistics category; an employee's own
// value wins over his job's.
#include "core/dm_DAO.h"

#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"

#include <algorithm>

namespace {

// A tier with both bounds, beginning at 0 or above and ending above its
// beginning.
const QString kValidTier =
    QStringLiteral("decBeginTurnover is not null and decEndTurnover is not null and decBeginTurnover>=0"
                   " and decEndTurnover>decBeginTurnover");

// No statistics category, or one that exists.
const QString kKnownTurnoverCate =
    QStringLiteral("(intTurnoverCate is null or intTurnoverCate=0 or intTurnoverCate in"
                   " (select intID from BaseData where intParentID=100))");

const QString kGeneralRow = QStringLiteral("coalesce(intItemKind,0)=0 and coalesce(intTurnoverCate,0)=0");

// The rows of an upkeep operation: the job's employees' rows of the item
// kind (0 any), statistics category (0 any), bill kind and tier.
const QString kJobEmployeesTierRows =
    QStringLiteral("intEmployeeID in (select intID from Employee where intJobID=@intJobID)"
                   " and (@intItemKind=0 or intItemKind=@intItemKind) and (@intTurnoverCate=0 or "
                   "intTurnoverCate=@intTurnoverCate)"
                   " and intBillKind=@intBillKind and decBeginTurnover=@decMin and decEndTurnover=@decMax");

// A commission pair is set when its kind is a rate or a fixed amount and
// its value is not empty.
QString pairSet(const QString& typeColumn, const QString& valueColumn)
{
    return QStringLiteral("(%1 in (@rate, @fixed) and %2 is not null)").arg(typeColumn, valueColumn);
}

// The whole-number text of a tier, "begin,end".
QString tierTextTiers(Money begin, Money end)
{
    return begin.toString(0) + QLatin1Char(',') + end.toString(0);
}

struct TierPair
{
    Money begin;
    Money end;
    bool operator==(const TierPair&) const = default;
};

void readPairs(TDAOQuery& q, QList<TierPair>& pairs)
{
    q.open();
    while (q.next()) {
        const TierPair pair{Money::fromVariant(q.value(0)), Money::fromVariant(q.value(1))};
        if (!pairs.contains(pair))
            pairs.append(pair);
    }
    q.close();
}

// The commission pair of a tier row: a rate (kind 19) or a fixed amount
// (kind 20) with a value; false when the row has none.
bool readPair(const QVariant& type, const QVariant& value, double* rate, Money* amount)
{
    if (value.isNull())
        return false;
    if (type.toInt() == toInt(GainType::Rate)) {
        *rate = value.toDouble();
        *amount = Money();
        return true;
    }
    if (type.toInt() == toInt(GainType::Fixed)) {
        *rate = 0;
        *amount = Money::fromVariant(value);
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- tier list and upkeep

void Tdm_DAO::ListTurnoverTiers(QStringList& list, int jobId)
{
    const QSqlDatabase db = Connection();
    // The employees' rows: for job 0 their general rows, for a job every
    // row of the job's employees.
    TDAOQuery employees(db,
                        QStringLiteral("select distinct decBeginTurnover, decEndTurnover"
                                       " from GainTurnoverByArea where %1 and %2 and intEmployeeID in"
                                       " (select intID from Employee where @intJobID=0 or intJobID=@intJobID)"
                                       " and (@intJobID<>0 or coalesce(intItemKind,0)=0)"
                                       " order by decBeginTurnover, decEndTurnover")
                            .arg(kValidTier, kKnownTurnoverCate));
    SetAtParameter(employees.Params(), QStringLiteral("intJobID"), jobId);
    QList<TierPair> pairs;
    readPairs(employees, pairs);

    TDAOQuery jobs(db,
                   QStringLiteral("select distinct decBeginTurnover, decEndTurnover"
                                  " from GainTurnoverByAreaJob where %1 and %2"
                                  " and ((@intJobID=0 and coalesce(intItemKind,0)=0) or intJobID=@intJobID)"
                                  " order by decBeginTurnover, decEndTurnover")
                       .arg(kValidTier, kKnownTurnoverCate));
    SetAtParameter(jobs.Params(), QStringLiteral("intJobID"), jobId);
    readPairs(jobs, pairs);

    // Every pair is listed, however many there are.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const TierPair& a, const TierPair& b) { return a.begin < b.begin; });
    for (const TierPair& pair : pairs)
        list.append(tierTextTiers(pair.begin, pair.end));
}

void Tdm_DAO::DeleteJobTurnoverTier(int jobId, Money tierBegin, Money tierEnd)
{
    const QString tier = QStringLiteral("decBeginTurnover=@decMin and decEndTurnover=@decMax");
    const QString kindOrCate =
        QStringLiteral("(coalesce(intItemKind,0)<>0 or coalesce(intTurnoverCate,0)<>0)");
    QString jobRows;
    QString employeeRows;
    if (jobId == 0) {
        jobRows = tier + QStringLiteral(" and ") + kGeneralRow;
        employeeRows = jobRows;
    } else {
        jobRows = QStringLiteral("%1 and intJobID=@intJobID and %2").arg(tier, kindOrCate);
        employeeRows =
            QStringLiteral(
                "%1 and intEmployeeID in (select intID from Employee where intJobID=@intJobID) and %2")
                .arg(tier, kindOrCate);
    }

    const QSqlDatabase db = Connection();
    TransactionGuard unit(db);
    for (const auto& [table, rows] : {std::pair{QStringLiteral("GainTurnoverByAreaJob"), jobRows},
                                      std::pair{QStringLiteral("GainTurnoverByArea"), employeeRows}}) {
        TDAOQuery q(db, QStringLiteral("delete from %1 where %2").arg(table, rows));
        SetAtParameter(q.Params(), QStringLiteral("decMin"), QVariant::fromValue(tierBegin));
        SetAtParameter(q.Params(), QStringLiteral("decMax"), QVariant::fromValue(tierEnd));
        if (jobId != 0)
            SetAtParameter(q.Params(), QStringLiteral("intJobID"), jobId);
        q.execute();
    }
    unit.commit();
}

void Tdm_DAO::ClearJobEmployeesTurnoverGain(int jobId, int itemKind, int turnoverCate, int billKind,
                                            Money tierBegin, Money tierEnd, int which)
{
    ClearJobEmployeesTurnoverModeGain(jobId, itemKind, turnoverCate, billKind, tierBegin, tierEnd, which, 0);
}

void Tdm_DAO::ClearJobEmployeesTurnoverModeGain(int jobId, int itemKind, int turnoverCate, int billKind,
                                                Money tierBegin, Money tierEnd, int which, int turnoverMode)
{
    const QString undesignated = pairSet(QStringLiteral("intGainType"), QStringLiteral("decGainValue"));
    const QString designated = pairSet(QStringLiteral("intGainType_A"), QStringLiteral("decGainValue_A"));
    // Beside a commission, a cost rate of 0 counts as none.
    const QString cost = QStringLiteral("(decCostRate is not null and decCostRate<>0)");
    QString clear;
    QString others;
    switch (which) {
    case 1:
        clear = QStringLiteral("decCostRate=null");
        others = QStringLiteral("(%1 or %2)").arg(undesignated, designated);
        break;
    case 2:
        clear = QStringLiteral("intGainType=null, decGainValue=null");
        others = QStringLiteral("(%1 or %2)").arg(designated, cost);
        break;
    case 3:
        clear = QStringLiteral("intGainType_A=null, decGainValue_A=null");
        others = QStringLiteral("(%1 or %2)").arg(undesignated, cost);
        break;
    default:
        return;
    }
    QString rows = kJobEmployeesTierRows;
    if (turnoverMode != 0)
        rows += QStringLiteral(" and intTurnoverMode=@intTurnoverMode");
    auto bindRows = [&](TDAOQuery& q) {
        TDAOParams& p = q.Params();
        SetAtParameter(p, QStringLiteral("intJobID"), jobId);
        SetAtParameter(p, QStringLiteral("intItemKind"), itemKind);
        SetAtParameter(p, QStringLiteral("intTurnoverCate"), turnoverCate);
        SetAtParameter(p, QStringLiteral("intBillKind"), billKind);
        SetAtParameter(p, QStringLiteral("decMin"), QVariant::fromValue(tierBegin));
        SetAtParameter(p, QStringLiteral("decMax"), QVariant::fromValue(tierEnd));
        SetAtParameter(p, QStringLiteral("rate"), toInt(GainType::Rate));
        SetAtParameter(p, QStringLiteral("fixed"), toInt(GainType::Fixed));
        if (turnoverMode != 0)
            SetAtParameter(p, QStringLiteral("intTurnoverMode"), turnoverMode);
    };

    const QSqlDatabase db = Connection();
    TransactionGuard unit(db);
    TDAOQuery upd(
        db, QStringLiteral("update GainTurnoverByArea set %1 where %2 and %3").arg(clear, rows, others));
    bindRows(upd);
    upd.execute();
    TDAOQuery del(db, QStringLiteral("delete from GainTurnoverByArea where %1 and not %2").arg(rows, others));
    bindRows(del);
    del.execute();
    unit.commit();
}

// ---------------------------------------------------------------- tier cache

void Tdm_DAO::LoadTurnoverTierCache()
{
    const QSqlDatabase db = Connection();
    QHash<int, int> employeeJobs;
    TDAOQuery employees(db, QStringLiteral("select intID, intJobID from Employee"));
    employees.open();
    while (employees.next())
        employeeJobs.insert(employees.value(0).toInt(), employees.value(1).toInt());
    employees.close();

    QList<int> jobs{0};
    TDAOQuery jobRows(
        db, QStringLiteral("select intID from BaseData where intParentID=2 order by vhrCode, intID"));
    jobRows.open();
    while (jobRows.next())
        jobs.append(jobRows.value(0).toInt());
    jobRows.close();

    QList<TTurnoverTier> cache;
    for (int job : jobs) {
        QStringList tiers;
        ListTurnoverTiers(tiers, job);
        // The cached bounds are those of the listed texts, whole numbers.
        for (const QString& text : tiers) {
            const qsizetype comma = text.indexOf(QLatin1Char(','));
            cache.append({job, text.left(comma).toDouble(), text.mid(comma + 1).toDouble()});
        }
    }
    m_tierCache = cache;
    m_tierEmployeeJobs = employeeJobs;
    m_tierCacheLoaded = true;
}

// ---------------------------------------------------------------- lookup and commission

Tdm_DAO::TTierGain Tdm_DAO::LookupTurnoverTierGain(int employeeId, bool strictModes, int itemKind,
                                                   int turnoverCate, int billKind, int turnoverMode,
                                                   double value)
{
    // Without an item kind and a statistics category only the general rows
    // count: the category -1 matches no row.
    if (itemKind == 0 && turnoverCate == 0)
        turnoverCate = -1;
    const QString match =
        QStringLiteral("((@intStrict<>0 and intTurnoverMode=@intTurnoverMode)"
                       " or (@intStrict=0 and coalesce(intTurnoverMode,1)=@intTurnoverMode))"
                       " and decBeginTurnover<=@decValue and @decValue<decEndTurnover");
    const QString kindRow = QStringLiteral("(@intItemKind=0 or intItemKind=@intItemKind)"
                                           " and (@intTurnoverCate=0 or intTurnoverCate=@intTurnoverCate)"
                                           " and coalesce(intBillKind,1)=@intBillKind");
    const QString job = QStringLiteral("(select e.intJobID from Employee e where e.intID=@intEmployeeID)");
    const QString columns =
        QStringLiteral("intGainType, decGainValue, intGainType_A, decGainValue_A, decCostRate");
    auto source = [&](int order, const QString& table, const QString& owner, const QString& rows) {
        return QStringLiteral("select * from (select %1 as intSource, %2 from %3 where %4 and %5 and %6"
                              " order by intID limit 1) s%1")
            .arg(QString::number(order), columns, table, owner, rows, match);
    };
    const QString employee = QStringLiteral("intEmployeeID=@intEmployeeID");
    const QString jobOwner = QStringLiteral("intJobID=") + job;
    TDAOQuery q(Connection(),
                QStringList{source(1, QStringLiteral("GainTurnoverByArea"), employee, kindRow),
                            source(2, QStringLiteral("GainTurnoverByAreaJob"), jobOwner, kindRow),
                            source(3, QStringLiteral("GainTurnoverByArea"), employee, kGeneralRow),
                            source(4, QStringLiteral("GainTurnoverByAreaJob"), jobOwner, kGeneralRow)}
                        .join(QStringLiteral(" union all ")) +
                    QStringLiteral(" order by intSource"));
    TDAOParams& p = q.Params();
    SetAtParameter(p, QStringLiteral("intEmployeeID"), employeeId);
    SetAtParameter(p, QStringLiteral("intStrict"), strictModes ? 1 : 0);
    SetAtParameter(p, QStringLiteral("intTurnoverMode"), turnoverMode);
    SetAtParameter(p, QStringLiteral("decValue"), value);
    SetAtParameter(p, QStringLiteral("intItemKind"), itemKind);
    SetAtParameter(p, QStringLiteral("intTurnoverCate"), turnoverCate);
    SetAtParameter(p, QStringLiteral("intBillKind"), billKind);

    TTierGain gain;
    bool undesignatedFound = false;
    bool designatedFound = false;
    bool costFound = false;
    q.open();
    while (q.next()) {
        if (!undesignatedFound)
            undesignatedFound = readPair(q.value(1), q.value(2), &gain.rate, &gain.amount);
        if (!designatedFound)
            designatedFound = readPair(q.value(3), q.value(4), &gain.rateA, &gain.amountA);
        // The cost rate only comes with the rows of the item kind or
        // statistics category.
        if (!costFound && q.value(0).toInt() <= 2 && !q.value(5).isNull()) {
            gain.costRate = q.value(5).toDouble();
            costFound = true;
        }
    }
    q.close();
    return gain;
}

Money Tdm_DAO::CalcTierGain(int employeeId, bool strictModes, int itemKind, int turnoverCate, int billKind,
                            Money turnover, bool designated, bool tierByTier)
{
    if (!m_tierCacheLoaded)
        LoadTurnoverTierCache();
    // The tiers of the employee's job for an item kind or statistics
    // category (job 0 for an employee without a job), else the general ones.
    const int job = itemKind != 0 || turnoverCate != 0 ? m_tierEmployeeJobs.value(employeeId, 0) : 0;
    QList<TTurnoverTier> tiers;
    for (const TTurnoverTier& tier : std::as_const(m_tierCache))
        if (tier.jobId == job)
            tiers.append(tier);
    if (tiers.isEmpty())
        return Money();

    struct Params
    {
        double rate = 0;
        Money amount;
        double share = 1; // (100 - cost rate) / 100
    };
    auto paramsOf = [&](const TTurnoverTier& tier) {
        const TTierGain g = LookupTurnoverTierGain(employeeId, strictModes, itemKind, turnoverCate, billKind,
                                                   toInt(TurnoverMode::Money), (tier.begin + tier.end) / 2);
        return Params{designated ? g.rateA : g.rate, designated ? g.amountA : g.amount,
                      (100 - g.costRate) / 100};
    };
    const double t = turnover.toDouble();

    if (tierByTier) {
        Money total;
        for (qsizetype i = 0; i < tiers.size(); ++i) {
            const TTurnoverTier& tier = tiers.at(i);
            if (tier.begin >= t)
                break;
            const double width = tier.end - tier.begin;
            Money base = turnover - Money::fromDouble(tier.begin);
            double share = base.toDouble() / width;
            // Below its end, and in the last tier (open upwards), the part of
            // the turnover in the tier; else the whole tier.
            if (t > tier.end && i + 1 < tiers.size()) {
                base = Money::fromDouble(width);
                share = 1;
            }
            const Params p = paramsOf(tier);
            total += p.amount > Money() ? p.amount.mul(share * p.share) : base.mul(p.rate * p.share / 100);
        }
        return total;
    }

    // The tier that holds the turnover (the last of several), or the last
    // tier for a turnover at or above its end.
    qsizetype holding = -1;
    for (qsizetype i = 0; i < tiers.size(); ++i)
        if (tiers.at(i).begin <= t && t < tiers.at(i).end)
            holding = i;
    if (holding < 0 && t >= tiers.last().end)
        holding = tiers.size() - 1;
    if (holding < 0)
        return Money();
    const Params p = paramsOf(tiers.at(holding));
    // A fixed amount is paid whole, whatever the cost rate.
    return p.amount > Money() ? p.amount : turnover.mul(p.rate * p.share / 100);
}
