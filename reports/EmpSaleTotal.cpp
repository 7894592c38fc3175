#include "reports/EmpSaleTotal.h"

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
            ItemRow& row = r.Items[at];
            row.Amount += 1;
            const Money gain = Money::fromVariant(q.value(1));
            row.GainMoney += gain;
            (id == CardIssueRow ? r.CardNewGain : r.CardSaveMoneyGain) += gain;
        }
        q.close();
    }

    {
        TDAOQuery q(
            db, QStringLiteral("select sum(b.decAmount),"
                               " sum(case when b.intItemType=1 then c.decTurnoverMoney end),"
                               " sum(case when b.intItemType=2 then c.decTurnoverMoney end),"
                               " sum(c.decGainMoney),"
                               " sum(case when coalesce(c.bitIsAssigner,0)<>0 then c.decTurnoverMoney end)") +
                    kEmpSaleTotalLines);
        bindEmpSaleTotal(q, employeeId, begin, end);
        q.open();
        if (q.next()) {
            r.AmountTotal = q.value(0).toDouble();
            r.ServiceTotal = Money::fromVariant(q.value(1));
            r.ProductTotal = Money::fromVariant(q.value(2));
            r.SaleBillGain = Money::fromVariant(q.value(3));
            r.TotalA = Money::fromVariant(q.value(4));
        }
        q.close();
    }

    {
        TDAOQuery q(
            db, QStringLiteral("select count(distinct a.intID),"
                               " count(distinct case when coalesce(c.bitIsAssigner,0)<>0 then a.intID end)") +
                    kEmpSaleTotalLines);
        bindEmpSaleTotal(q, employeeId, begin, end);
        q.open();
        if (q.next()) {
            r.BillCount = q.value(0).toInt();
            r.BillCountA = q.value(1).toInt();
        }
        q.close();
    }

    // Items: each bill counts once, on the row of its first line.
    TDAOQuery q(db, QStringLiteral("select b.intBillID, b.intItemID, b.vhrItemName, b.decAmount,"
                                   " c.decTurnoverMoney, c.decGainMoney") +
                        kEmpSaleTotalLines + QStringLiteral(" order by b.intBillID, b.intID, c.intID"));
    bindEmpSaleTotal(q, employeeId, begin, end);
    QHash<int, qsizetype> rowOfItem;
    int countedBill = 0;
    bool anyCounted = false;
    q.open();
    while (q.next()) {
        const int billId = q.value(0).toInt();
        const int itemId = q.value(1).toInt();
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
        row.Turnover += Money::fromVariant(q.value(4));
        row.GainMoney += Money::fromVariant(q.value(5));
        if (!anyCounted || countedBill != billId) {
            row.LastBillId = billId;
            ++row.BillCount;
            countedBill = billId;
            anyCounted = true;
        }
    }
    q.close();
    return r;
}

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
    for (Employee& e : list)
        if (seen.value(e.Name) > 1)
            e.Name = QStringLiteral("%1(%2)").arg(e.Name).arg(e.Id);
    return list;
}
