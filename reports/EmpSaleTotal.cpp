/*
 * Adds up one employee's sale lines, and on request the card commissions, over a run of days, and
 * lists the employees to choose from. Load runs up to two statements with the same employee and
 * day bounds, the card operations first, so that their rows stand ahead of the items in the list.
 * The sale lines are then read once, ordered by bill, and that order is what lets bills be counted
 * by comparing a line with the one before it. Employees is independent of Load.
 */
#include "reports/EmpSaleTotal.h"

#include "core/CreditedTurnover.h"
#include "core/DAOQuery.h"
#include "staff/DM_Employee.h"

#include <QHash>

namespace {

// The employee's lines on settled bills not backed out, filled in the days.
const QString kEmpSaleTotalLines =
    QStringLiteral(" from Sale_Bill a join Sale_BillEntry b on b.intBillID=a.intID"
                   " join Sale_EntryEmployee c on c.intSaleEntryID=b.intID"
                   " where c.intEmployeeID=:employee and a.intIsAccount=1 and coalesce(a.intBackOut,0)<>1"
                   " and a.dtmFillDate>=:begin and a.dtmFillDate<:end");

// The last day is bound as the midnight after it, since the statements compare with "less than":
// for 1 to 31 March the bound is 1 April 00:00, so a bill of 31 March 23:59 still counts. An end
// before the start leaves no time that meets both bounds, hence no rows.
void bindEmpSaleTotal(TDAOQuery& q, int employeeId, const QDate& begin, const QDate& end)
{
    q.bind(QStringLiteral("employee"), employeeId);
    q.bind(QStringLiteral("begin"), QDateTime(begin, QTime(0, 0)));
    q.bind(QStringLiteral("end"), QDateTime(end.addDays(1), QTime(0, 0)));
}

} // namespace

QString TEmpSaleTotal::CardGainRowName(int itemId)
{
    return itemId == CardIssueRow ? QStringLiteral("办卡") : QStringLiteral("充值");
}

TEmpSaleTotal::Result TEmpSaleTotal::Load(const QSqlDatabase& db, int employeeId, const QDate& begin,
                                          const QDate& end, bool withCardGains)
{
    Result r;
    r.WithCardGains = withCardGains;

    if (withCardGains) {
        TDAOQuery q(db, QStringLiteral("select intGainType, decGainMoney from Member_CardOperateGainDetails"
                                       " where intEmployeeID=:employee and coalesce(bitValid,0)<>0"
                                       " and dtmTime>=:begin and dtmTime<:end order by intGainType, intID"));
        bindEmpSaleTotal(q, employeeId, begin, end);
        q.open();
        while (q.next()) {
            // Gain type 1 is a card issue; other values, null included, go to the top-up row.
            const int id = q.value(0).toInt() == 1 ? CardIssueRow : TopUpRow;
            qsizetype at = -1;
            for (qsizetype i = 0; i < r.Items.size(); ++i)
                if (r.Items.at(i).ItemId == id)
                    at = i;
            if (at < 0) {
                ItemRow row;
                row.ItemId = id;
                row.ItemName = CardGainRowName(id);
                r.Items.append(row);
                at = r.Items.size() - 1;
            }
            // The reference is taken after the append, which may move the list's storage. Amount
            // counts operations here; Turnover and BillCount stay zero on a card row.
            ItemRow& row = r.Items[at];
            row.Amount += 1;
            const Money gain = Money::fromVariant(q.value(1));
            row.GainMoney += gain;
            (id == CardIssueRow ? r.CardNewGain : r.CardSaveMoneyGain) += gain;
        }
        q.close();
    }

    // One pass over the employee's lines in the order of the bills: the
    // totals, the bills and the items. Each bill counts once on an item, on
    // the row of its first line.
    TDAOQuery q(db, QStringLiteral("select b.intBillID, b.intItemID, b.vhrItemName, b.decAmount, %1,"
                                   " c.decGainMoney, b.intItemType, coalesce(c.bitIsAssigner,0)<>0")
                            .arg(CreditedTurnover::Sql(QStringLiteral("c"), QStringLiteral("b"))) +
                        kEmpSaleTotalLines + QStringLiteral(" order by b.intBillID, b.intID, c.intID"));
    bindEmpSaleTotal(q, employeeId, begin, end);
    // Maps an item id to its index in r.Items, which already holds the card rows. Indexes stay
    // right because rows are only appended.
    QHash<int, qsizetype> rowOfItem;
    int countedBill = 0;
    // Tells "no bill yet" apart from a first bill whose id equals the starting 0 of countedBill.
    bool anyCounted = false;
    bool designatedCounted = false;
    // The totals summed as the database sums them, then taken as money.
    double amount = 0, service = 0, product = 0, gain = 0, designated = 0;
    q.open();
    while (q.next()) {
        const int billId = q.value(0).toInt();
        const int itemId = q.value(1).toInt();
        const QVariant turnover = q.value(4);
        const QVariant lineGain = q.value(5);
        const bool isDesignated = q.value(7).toInt() != 0;
        amount += q.value(3).toDouble();
        // A line without turnover adds nothing to these totals but still counts in amount,
        // commission and bills.
        if (!turnover.isNull()) {
            const int itemType = q.value(6).toInt();
            if (itemType == 1)
                service += turnover.toDouble();
            else if (itemType == 2)
                product += turnover.toDouble();
            if (isDesignated)
                designated += turnover.toDouble();
        }
        gain += lineGain.toDouble();
        // The first line of an item makes its row and gives the name; later lines with another
        // name for the same id join that row.
        auto it = rowOfItem.constFind(itemId);
        if (it == rowOfItem.constEnd()) {
            ItemRow row;
            row.ItemId = itemId;
            row.ItemName = q.value(2).toString();
            r.Items.append(row);
            it = rowOfItem.insert(itemId, r.Items.size() - 1);
        }
        ItemRow& row = r.Items[it.value()];
        row.Amount += q.value(3).toDouble();
        row.Turnover += Money::fromVariant(turnover);
        row.GainMoney += Money::fromVariant(lineGain);
        // Needs the lines of a bill to be adjacent. If bill 7 has items 3 and 5 and bill 8 has
        // item 5, items 3 and 5 each get one bill and the total is 2. An item that never opens a
        // bill keeps a BillCount of 0.
        if (!anyCounted || countedBill != billId) {
            row.LastBillId = billId;
            ++row.BillCount;
            ++r.BillCount;
            countedBill = billId;
            anyCounted = true;
            designatedCounted = false;
        }
        // Must follow the reset above, so that a new bill can count even when its first line is
        // the designated one.
        if (isDesignated && !designatedCounted) {
            ++r.BillCountA;
            designatedCounted = true;
        }
    }
    r.AmountTotal = amount;
    r.ServiceTotal = Money::fromVariant(QVariant(service));
    r.ProductTotal = Money::fromVariant(QVariant(product));
    r.SaleBillGain = Money::fromVariant(QVariant(gain));
    r.TotalA = Money::fromVariant(QVariant(designated));
    q.close();
    return r;
}

// The SQL from EmployeeSql has to end inside a where clause, as a further condition is appended to
// it.
QList<TEmpSaleTotal::Employee> TEmpSaleTotal::Employees(const QSqlDatabase& db)
{
    TDAOQuery q(
        db, TDM_Employee::EmployeeSql() +
                QStringLiteral(" and (a.intStatus is null or a.intStatus<>2) order by a.vhrCode, a.vhrName"));
    QList<Employee> list;
    QHash<QString, int> seen;
    q.open();
    while (q.next()) {
        const QString name = q.value(QStringLiteral("vhrName")).toString();
        if (name.trimmed().isEmpty())
            continue;
        list.append({q.value(QStringLiteral("intID")).toInt(), name});
        ++seen[name];
    }
    q.close();
    // Ids are added in a second pass, when the names have all been counted: two employees "Li"
    // with ids 4 and 9 become "Li(4)" and "Li(9)".
    for (Employee& e : list)
        if (seen.value(e.Name) > 1)
            e.Name = QStringLiteral("%1(%2)").arg(e.Name).arg(e.Id);
    return list;
}
