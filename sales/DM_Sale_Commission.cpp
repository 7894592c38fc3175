// Commission of the employees who served the lines of a sale bill.
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "sales/DM_Sale.h"
#include "sales/EntryCommission.h"
#include "sales/ISaleBillWindow.h"
#include "staff/DM_Employee.h"

#include <algorithm>

namespace {

// Buyer type whose bills count as bill kind 2 when calcSavedLine looks up an employee's gain;
// every other buyer type counts as kind 1.
constexpr int kMemberBuyer = 3;

// The employee settings: the module's, or read from the table while the
// start-up has not made the module.
template <class F> auto withEmployeeModule(F&& read)
{
    // The flag tells read which object it was given: true for the module, false for the temporary
    // one. CalcEntryCommissionCallback chooses its getters by it.
    if (DM_Employee)
        return read(*DM_Employee, true);
    // This object lives only until read returns, so read must hand back a value and not a pointer
    // into it.
    TDM_Employee local;
    return read(local, false);
}

QString calcItemGainType()
{
    return withEmployeeModule([](TDM_Employee& e, bool) { return e.GetCalcItemGainType(); });
}

// One serving employee's row as stored.
struct TStoredRow
{
    // Key of the row in Sale_EntryEmployee, kept so that the update at the end of calcSavedLine
    // reaches exactly this row.
    int id = 0;
    int employeeId = 0;
    int operate = 0;
    int operate2 = 0;
    // The type, value and money as stored; calcSavedLine compares them with the new result to see
    // whether the commission changed.
    int gainType = 0;
    double gainValue = 0;
    Money gainMoney;
    QString name;
};

bool sameMoney(double a, double b)
{
    // Both sides are compared as Money, so a difference that the conversion drops does not count
    // as a change.
    return Money::fromDouble(a) == Money::fromDouble(b);
}

} // namespace

QString TDM_Sale::CalcEntryCommission(int entryId)
{
    // Only "1" selects the shared method; any other setting falls to the own one.
    // CalcEntryCommissionCallback is stricter and does nothing unless the setting is "0" or "1".
    return calcItemGainType() == QLatin1String("1") ? CalcEntryCommissionShared(entryId)
                                                    : CalcEntryCommissionOwn(entryId);
}

QString TDM_Sale::CalcEntryCommissionOwn(int entryId)
{
    return calcSavedLine(entryId, false);
}

QString TDM_Sale::CalcEntryCommissionShared(int entryId)
{
    return calcSavedLine(entryId, true);
}

QString TDM_Sale::calcSavedLine(int entryId, bool shared)
{
    // Ids of zero or below end here, before any connection is asked for.
    if (entryId <= 0)
        return QString();
    const QSqlDatabase db = connection();

    TEntryCommission::TSavedLine line;
    // Stays 0 when the line is not found or its item column is NULL, and no gain is then looked up
    // further down.
    int itemId = 0;
    int cardTypeId = 0;
    int buyerType = 0;
    {
        TDAOQuery q(db,
                    QStringLiteral("select a.intItemID, a.decAmount, a.decDiscountTotal, b.decCost,"
                                   " b.bitCostPercent, b.decGainRate, c.intCardTypeID, c.decGainMoneyRote,"
                                   " c.intBuyerType from (Sale_BillEntry a left join ProductItem b"
                                   " on a.intItemID = b.intID) left join Sale_Bill c on c.intID = a.intBillID"
                                   " where a.intID = :id"));
        q.bind(QStringLiteral("id"), entryId);
        q.open();
        if (q.next()) {
            itemId = q.value(0).toInt();
            line.amount = q.value(1).toDouble();
            line.net = Money::fromVariant(q.value(2));
            const double cost = q.value(3).toDouble();
            // With bitCostPercent set, the cost is a percentage of the net sum: 30 on a net of 200
            // gives 60. Otherwise it is a cost per unit: 12.5 for an amount of 4 gives 50.
            line.cost = Money::fromDouble(q.value(4).toInt() != 0 ? cost * line.net.toDouble() * 0.01
                                                                  : cost * line.amount);
            line.itemRate = q.value(5).toDouble();
            // The bill is left-joined, so without one the card type, gain factor and buyer type
            // read as 0.
            cardTypeId = q.value(6).toInt();
            line.gainFactor = q.value(7).toDouble();
            buyerType = q.value(8).toInt();
        }
    }

    QList<TStoredRow> stored;
    QList<TEntryCommission::TSavedRow> rows;
    {
        TDAOQuery q(db, QStringLiteral("select intID, intEmployeeID, intItemOperate, intItemOperate2,"
                                       " bitIsAssigner, intGainType, decGainValue, decGainMoney,"
                                       " vhrEmployeeName from Sale_EntryEmployee where intSaleEntryID = :id"
                                       " order by intID"));
        q.bind(QStringLiteral("id"), entryId);
        q.open();
        while (q.next()) {
            TStoredRow s;
            s.id = q.value(0).toInt();
            s.employeeId = q.value(1).toInt();
            // A negative code is raised to 0 before the gain lookup, and NULL reads as 0 too;
            // operate2 is passed on just as stored.
            s.operate = std::max(0, q.value(2).toInt());
            s.operate2 = q.value(3).toInt();
            s.gainType = q.value(5).toInt();
            s.gainValue = q.value(6).toDouble();
            s.gainMoney = Money::fromVariant(q.value(7));
            s.name = q.value(8).toString().trimmed();
            stored << s;
            // stored and rows grow together, one entry each per record, so the same index means
            // the same employee row in both. The loops below rely on this.
            TEntryCommission::TSavedRow r;
            r.designated = q.value(4).toInt() != 0;
            rows << r;
        }
    }

    // Names follow the row ids, and an employee who appears on two rows is named twice.
    QStringList names;
    for (const TStoredRow& s : std::as_const(stored))
        if (!s.name.isEmpty())
            names << s.name;
    if (stored.isEmpty())
        return QString();

    // A line without an item pays nobody: every row is reset, and the
    // line keeps its employees' names.
    if (itemId != 0) {
        int billKind = buyerType == kMemberBuyer ? 2 : 1;
        // While a window is attached, its buyer type decides the bill kind, even where the stored
        // bill has another.
        if (m_window)
            billKind = m_window->GetBuyerTypeKey() == QString::number(kMemberBuyer) ? 2 : 1;
        Tdm_DAO::TItemGainOptions options;
        options.useItemDefaults = true;
        options.useAllJobsRow = DMSys && DMSys->GetHasDefaultSetting();
        options.commissionByBillKind = DMSys && DMSys->GetDistMember();
        options.costByBillKind = DMSys && DMSys->GetDistCostMember();
        // Declared outside the if because dao may point to it during the whole loop below. Binding
        // it to db makes it read on the same connection as the queries above.
        Tdm_DAO local;
        Tdm_DAO* dao = dm_DAO;
        if (!dao) {
            local.BindConnection(db);
            dao = &local;
        }
        // Every row needs its gain before the split, since SavedLineShared and SavedLineOwn
        // receive the whole list at once.
        for (int i = 0; i < rows.size(); ++i) {
            const TStoredRow& s = stored.at(i);
            rows[i].gain = dao->GetEmployeeItemGain(s.employeeId, itemId, s.operate, s.operate2, billKind,
                                                    cardTypeId, Money::fromInt(-1), options);
        }
        if (shared)
            TEntryCommission::SavedLineShared(line, rows);
        else
            TEntryCommission::SavedLineOwn(line, rows);
    }

    // Without an item, rows still holds the defaults of TSavedRow here, and writing these is what
    // resets the stored commission.
    for (int i = 0; i < rows.size(); ++i) {
        const TStoredRow& s = stored.at(i);
        const TEntryCommission::TSavedRow& r = rows.at(i);
        // The own method writes a row only when its commission changed
        // (type, value or money); the shared one writes every row.
        const bool same =
            s.gainType == r.gainType && sameMoney(s.gainValue, r.gainValue) && s.gainMoney == r.gainMoney;
        // The shared method writes unchanged rows only if the line has an item. A row stored with
        // type 1, value 10 and money 20 that comes out the same is then written by the shared
        // method and skipped by the own one.
        if (same && !(shared && itemId != 0))
            continue;
        TDAOQuery u(db,
                    QStringLiteral("update Sale_EntryEmployee set intGainType = :type, decGainValue = :value,"
                                   " decGainMoney = :money where intID = :id"));
        u.bind(QStringLiteral("type"), r.gainType)
            .bind(QStringLiteral("value"), r.gainValue)
            .bind(QStringLiteral("money"), QVariant::fromValue(r.gainMoney))
            .bind(QStringLiteral("id"), s.id);
        u.execute();
    }
    return names.join(QLatin1Char(';'));
}

void TDM_Sale::CalcEntryCommissionCallback(TEntryCommissionCall& call) const
{
    const QString method = calcItemGainType();
    if (method != QLatin1String("0") && method != QLatin1String("1"))
        return;
    TEntryCommission::TLineOptions options;
    // Both options stay false while DMSys does not exist.
    options.beforeCostGainInCost = DMSys && DMSys->GetBeforeCostGainInCost();
    options.useItemOperateOrgRate = DMSys && DMSys->GetUseItemOperateOrgRate();
    withEmployeeModule([&](TDM_Employee& e, bool kept) {
        // The module answers from its mode getters without Get; the temporary object has to use
        // the Get variants.
        options.gainBaseMode = kept ? e.GainBaseMoneyMode() : e.GetGainBaseMoneyMode();
        options.costBaseMode = kept ? e.CostBaseMoneyMode() : e.GetCostBaseMoneyMode();
        return 0;
    });
    // The check at the top leaves only "0" and "1", so the else branch stands for "0" alone.
    if (method == QLatin1String("1"))
        TEntryCommission::LineShared(call, options);
    else
        TEntryCommission::LineOwn(call, options);
}
