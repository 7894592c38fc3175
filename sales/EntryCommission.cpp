/*
 * Works out what each employee earns in commission on one sale line. The SavedLine methods take
 * rows with gain figures, let PickGain settle the rate and amount, and write type, value and money
 * into each row; the Line methods fill parallel lists in the call object, one element per
 * employee. The "own" variants apply each employee's rate to the line separately, while the
 * "shared" variants divide one pool and give the rounding remainder to one taker. Calculation runs
 * in double and becomes Money when a result is stored. Nothing is kept between calls.
 */
#include "sales/EntryCommission.h"

#include <algorithm>

namespace {

Money money(double value)
{
    return Money::fromDouble(value);
}

double realOf(Money m)
{
    return m.toDouble();
}

// The output arrays hold one element per employee.
void sizeOutputs(TEntryCommissionCall& call, int n)
{
    // Lists only grow and existing elements keep their values. New elements are zero, which
    // LineShared relies on when its pool is empty.
    while (call.commissionMoney.size() < n)
        call.commissionMoney << Money();
    while (call.commissionBase.size() < n)
        call.commissionBase << Money();
}

struct TLineInputs
{
    double t = 0;  // before discount
    double n = 0;  // after discount
    double p = 0;  // paid
    double pf = 0; // fund paid
    double q = 0;  // quantity
    double r = 0;  // pool rate
    double f = 0;  // gain factor
};

// The after-discount figure is derived: a total of 100 with 20 given off makes 80. The gain factor
// is taken as it is, so 0 makes rate commissions zero, whereas the SavedLine methods count 0 as no
// factor.
TLineInputs inputsOf(const TEntryCommissionCall& call)
{
    TLineInputs in;
    in.t = realOf(call.entryTotal);
    in.n = realOf(call.entryTotal - call.discountGiven);
    in.p = realOf(call.paidMoney);
    in.pf = realOf(call.paidFundMoney);
    in.q = call.amount;
    in.r = call.totalRate;
    in.f = call.gainFactor;
    return in;
}

} // namespace

// Fills a missing rate or amount of one variant from the other, each on its own. With plain rate
// 10 and designated amount 5, either choice returns rate 10 and amount 5, and the callers then use
// the rate because they test it first.
Tdm_DAO::TGainValue TEntryCommission::PickGain(const Tdm_DAO::TItemGain& gain, bool designated)
{
    Tdm_DAO::TGainValue plain = gain.undesignated;
    Tdm_DAO::TGainValue asked = gain.designated;
    if (asked.rate == 0)
        asked.rate = plain.rate;
    if (asked.amount.isZero())
        asked.amount = plain.amount;
    if (plain.rate == 0)
        plain.rate = asked.rate;
    if (plain.amount.isZero())
        plain.amount = asked.amount;
    return designated ? asked : plain;
}

// Each row gets its full rate on the same base, so nothing is divided. Net 200, cost 50 and rate
// 10 give 15; a fixed 5 on a quantity of 2 gives 10, whatever the cost.
void TEntryCommission::SavedLineOwn(const TSavedLine& line, QList<TSavedRow>& rows)
{
    // A cost above the line's money gives no commission rather than a
    // negative one.
    const double base = std::max(0.0, realOf(line.net - line.cost));
    for (TSavedRow& row : rows) {
        const Tdm_DAO::TGainValue g = PickGain(row.gain, row.designated);
        double m = 0;
        if (g.rate > 0) {
            row.gainType = GainRate;
            row.gainValue = g.rate;
            m = base * g.rate * 0.01;
        } else {
            row.gainType = GainFixed;
            row.gainValue = realOf(g.amount);
            m = line.amount * realOf(g.amount);
        }
        // A factor of 0 or less is ignored rather than wiping out the commission.
        if (line.gainFactor > 0)
            m *= line.gainFactor;
        row.gainMoney = money(m);
    }
}

void TEntryCommission::SavedLineShared(const TSavedLine& line, QList<TSavedRow>& rows)
{
    // Net 220, cost 20 and item rate 50 make a pool of 100. A fixed 10 on quantity 1 leaves 90,
    // which rates 1 and 2 split into 30 and 60.
    double pool = realOf(line.net - line.cost) * line.itemRate * 0.01;
    double rateSum = 0;
    for (TSavedRow& row : rows) {
        const Tdm_DAO::TGainValue g = PickGain(row.gain, row.designated);
        if (g.rate > 0) {
            row.gainType = GainRate;
            row.gainValue = g.rate;
            rateSum += g.rate;
        } else {
            row.gainType = GainFixed;
            row.gainValue = realOf(g.amount);
            pool -= realOf(g.amount) * line.amount;
        }
    }
    // Fixed amounts larger than the pool leave nothing to share, not a debt.
    pool = std::max(0.0, pool);
    const double gainFactor = line.gainFactor > 0 ? line.gainFactor : 1;
    // Rates are weights, not percentages of the pool; the test avoids dividing by zero when all
    // rows are fixed.
    const double factor = rateSum > 0 ? 1 / rateSum : 0;

    int lastRateRow = -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).gainType == GainRate)
            lastRateRow = i;
    const Money shared = rateSum > 0 ? money(pool * gainFactor) : Money();
    Money left = shared;
    for (int i = 0; i < rows.size(); ++i) {
        TSavedRow& row = rows[i];
        if (row.gainType == GainRate) {
            // The last rated row takes what is left, so the rated rows add up to the shared sum
            // exactly. In two decimals, 100 over three equal rates gives 33.33, 33.33 and 33.34.
            row.gainMoney = i == lastRateRow ? left : money(row.gainValue * pool * factor * gainFactor);
            left -= row.gainMoney;
        } else {
            // Paid in full even when the fixed amounts exceed the pool.
            row.gainMoney = money(row.gainValue * line.amount * gainFactor);
        }
    }
}

void TEntryCommission::LineOwn(TEntryCommissionCall& call, const TLineOptions& options)
{
    const int count = int(call.share.size());
    sizeOutputs(call, count);
    const TLineInputs in = inputsOf(call);
    const bool baseIsTurnover = options.gainBaseMode == 5;
    // Input lists are read with value(i), so a list shorter than the employee count yields zeros
    // instead of failing.
    auto gainBase = [&](int i) {
        switch (options.gainBaseMode) {
        case 2:
            return in.t;
        case 3:
            return in.p;
        case 4:
            return in.pf;
        case 5:
            return realOf(call.turnoverMoney.value(i));
        default:
            return in.n;
        }
    };
    const double costBase = options.costBaseMode == 2 ? in.t : in.n;
    auto ownCost = [&](int i) {
        // A fixed cost is per unit and wins over the percentage: 3 on a quantity of 2 costs 6.
        const double fixed = realOf(call.fixedCost.value(i)) * in.q;
        if (fixed > 0)
            return fixed;
        const double rate = call.costPercent.value(i);
        return rate > 0 ? costBase * rate / 100 : 0.0;
    };
    auto baseAfter = [&](int i, double cost) {
        const double gb = gainBase(i);
        // Turnover is used whole; the other bases lose the cost and stop at zero.
        if (baseIsTurnover)
            return gb;
        return gb > cost ? gb - cost : 0.0;
    };

    // The first loop must finish before the second, which may deduct the total of its commissions.
    // If one employee has a fixed 10 and the next 10% on a base of 100, the second gets 9 with
    // that option and 10 without it.
    QList<bool> done(count, false);
    double firstPass = 0;
    for (int i = 0; i < count; ++i) {
        const Money fixed = call.fixedCommission.value(i);
        const double rate = call.commissionPercent.value(i);
        if (fixed > Money()) {
            call.commissionMoney[i] = money(realOf(fixed) * in.q);
            call.commissionBase[i] = money(gainBase(i));
        } else if (call.beforeCost.value(i) && rate > 0) {
            // "Before cost" spares this employee the deduction of other commissions; the own cost
            // still comes off.
            const double base = baseAfter(i, ownCost(i));
            call.commissionBase[i] = money(base);
            call.commissionMoney[i] = money(base * in.f * rate / 100);
        } else {
            continue;
        }
        done[i] = true;
        firstPass += realOf(call.commissionMoney.at(i));
    }
    for (int i = 0; i < count; ++i) {
        if (done.at(i))
            continue;
        const double rate = call.commissionPercent.value(i);
        if (rate > 0) {
            const double cost = ownCost(i) + (options.beforeCostGainInCost ? firstPass : 0);
            const double base = baseAfter(i, cost);
            call.commissionBase[i] = money(base);
            call.commissionMoney[i] = money(base * in.f * rate / 100);
        } else {
            call.commissionMoney[i] = Money();
            // Someone without a commission still gets the base reported.
            call.commissionBase[i] = money(gainBase(i));
        }
    }
}

void TEntryCommission::LineShared(TEntryCommissionCall& call, const TLineOptions& options)
{
    const int count = int(call.share.size());
    if (count == 0)
        return;
    sizeOutputs(call, count);
    const TLineInputs in = inputsOf(call);
    const double lineBase = options.gainBaseMode == 2 ? in.t : in.n;

    // A copy, so the caller's shares stay unchanged. Negative shares are left out of the sum.
    QList<double> shares = call.share;
    double shareSum = 0;
    for (double s : shares)
        if (s >= 0)
            shareSum += s;
    // Without shares (an item without operation steps) the employees share
    // equally.
    if (shareSum == 0) {
        for (double& s : shares)
            s = 100.0 / count;
        shareSum = 100;
    }
    // With the option on, shares of 30 and 50 open only 80% of the line: 200 becomes 160. Below,
    // they are scaled to 37.5 and 62.5.
    const double poolBase = options.useItemOperateOrgRate && shareSum < 100 ? in.n * shareSum / 100 : in.n;
    QList<double> normal;
    for (double s : shares)
        normal << (s >= 0 ? s * 100 / shareSum : s);

    QList<bool> done(count, false);
    double firstPass = 0;
    for (int i = 0; i < count; ++i) {
        const Money fixed = call.fixedCommission.value(i);
        const double rate = call.commissionPercent.value(i);
        if (fixed > Money()) {
            call.commissionMoney[i] = money(realOf(fixed) * in.q);
            done[i] = true;
        } else if (call.beforeCost.value(i) && rate > 0) {
            call.commissionMoney[i] = money(lineBase * in.f * rate / 100);
            done[i] = true;
        }
        if (done.at(i))
            firstPass += realOf(call.commissionMoney.at(i));
        call.commissionBase[i] = money(lineBase * in.f);
    }

    double cost = options.beforeCostGainInCost ? firstPass : 0;
    // Scales the undiscounted total like the pool base: 250 before and 200 after discount with a
    // pool base of 160 give 200. The zero test prevents a division by zero.
    const double costBase = in.n == 0 ? 0 : (options.costBaseMode == 2 ? in.t * poolBase / in.n : poolBase);
    for (int i = 0; i < count; ++i) {
        const double fixedCost = realOf(call.fixedCost.value(i));
        const double costRate = call.costPercent.value(i);
        if (fixedCost > 0)
            cost += fixedCost;
        else if (costRate > 0 && normal.at(i) > 0)
            cost += normal.at(i) / 100 * costBase * costRate / 100;
    }

    double net = 0;
    if (options.gainBaseMode == 2) {
        const double before = in.n > 0 ? in.t * poolBase / in.n - cost : 0;
        net = in.n > 0 && before > 0 ? before : 0;
    } else {
        net = poolBase - cost > 0 ? poolBase - cost : 0;
    }
    // Nothing to share: first-pass commissions stand and the other amounts are not touched.
    if (net <= 0)
        return;

    const double share = net * in.f * in.r / 100;
    Money pool = money(share);
    // The first open employee with a rate of exactly 100 takes the remainder instead of a weighted
    // part.
    int restTaker = -1;
    for (int i = 0; i < count && restTaker < 0; ++i)
        if (!done.at(i) && call.commissionPercent.value(i) == 100)
            restTaker = i;
    double rateSum = 0;
    int lastRated = -1;
    for (int i = 0; i < count; ++i) {
        if (done.at(i) || i == restTaker)
            continue;
        rateSum += call.commissionPercent.value(i);
        if (call.commissionPercent.value(i) != 0)
            lastRated = i;
    }
    // With a rest-taker, rates 30 and 20 are true percentages and leave 50% over. Without one,
    // rates 1 and 3 split the pool into 25% and 75%.
    const double w = restTaker >= 0 && rateSum < 100 ? 100 : rateSum;
    const Money base = money(net * in.f);
    for (int i = 0; i < count; ++i) {
        if (done.at(i) || i == restTaker)
            continue;
        call.commissionBase[i] = base;
        if (w == 0) {
            call.commissionMoney[i] = Money();
            continue;
        }
        // Without a rest-taker the rates are the whole: the last rated
        // employee takes what is left.
        const bool takesRest = restTaker < 0 && i == lastRated;
        call.commissionMoney[i] = takesRest ? pool : money(share * call.commissionPercent.value(i) / w);
        pool -= call.commissionMoney.at(i);
    }
    // Done after the loop, because the pool is the true remainder only once the others have been
    // deducted.
    if (restTaker >= 0) {
        call.commissionMoney[restTaker] = pool;
        call.commissionBase[restTaker] = base;
    }
}
