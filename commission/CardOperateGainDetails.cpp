/*
 * Reads and maintains the stored commissions of card issues and top-ups. Both report lists build
 * their SQL from the same filter: a condition is added only when its filter is set, and its
 * parameter is then bound under the same test, so the two must be changed together. Each
 * commission passes through readDetail, which also splits its amounts by kind. ReplaceCommission
 * exchanges the commissions of one operation within a single transaction.
 */
#include "commission/CardOperateGainDetails.h"

#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/SharedCodes.h"
#include "core/TransactionGuard.h"
#include "core/dm_DAO.h"

namespace {

// The period condition on a time column; binds :begin and :end.
QString periodCondition(const TCardOperateGainDetails::Filter& f, const QString& column)
{
    // The dummy condition keeps the "where" valid without a period, so that the callers can go on
    // appending " and ..." parts.
    return f.AllDates ? QStringLiteral("1=1") : QStringLiteral("%1>=:begin and %1<:end").arg(column);
}

void bindPeriod(TDAOQuery& q, const TCardOperateGainDetails::Filter& f)
{
    // Without a period the statement contains neither :begin nor :end, so there is nothing to
    // bind.
    if (f.AllDates)
        return;
    q.bind(QStringLiteral("begin"), DbTime::toText(QDateTime(f.Begin, QTime(0, 0))));
    // The end is exclusive and lies one day later: an end day of the 31st becomes midnight of the
    // 1st, and all of the 31st is included.
    q.bind(QStringLiteral("end"), DbTime::toText(QDateTime(f.End.addDays(1), QTime(0, 0))));
}

// The order of the columns is fixed by readDetail, which reads them by position from 0 to 13. The
// left join keeps commissions whose employee no longer exists and gives them an empty name.
const QString kDetailColumns = QStringLiteral(
    "d.intID, d.intCORID, d.dtmTime, d.intGainType, d.vhrCardTypeName, d.vhrCardNo, d.intCardID, "
    "d.intEmployeeID,"
    " coalesce(e.vhrName,''), d.decAmount, d.decGainRate, d.decGainValue, d.decGainMoney, d.bitValid"
    " from Member_CardOperateGainDetails d left join Employee e on e.intID=d.intEmployeeID");

TCardOperateGainDetails::Detail readDetail(const TDAOQuery& q)
{
    TCardOperateGainDetails::Detail d;
    d.Id = q.value(0).toInt();
    d.OperateRecordId = q.value(1).toInt();
    d.Time = DbTime::fromText(q.value(2).toString());
    d.Kind = q.value(3).toInt();
    d.CardTypeName = q.value(4).toString();
    d.CardNo = q.value(5).toString();
    d.CardId = q.value(6).toInt();
    d.EmployeeId = q.value(7).toInt();
    d.EmployeeName = q.value(8).toString();
    d.Amount = q.value(9);
    d.Rate = q.value(10);
    d.Value = q.value(11);
    d.Money = q.value(12);
    d.Valid = q.value(13).toInt() != 0;
    // The base amount matters only for a rate, so a commission without one gets a null base. With
    // amount 200 and rate 5 the base is 200. Kinds other than issue and top-up leave all six split
    // fields null.
    const bool hasRate = !d.Rate.isNull();
    const QVariant base = hasRate ? d.Amount : QVariant();
    if (d.Kind == toInt(CardOperateGainKind::CardIssue)) {
        d.IssueFixed = d.Value;
        d.IssueBase = base;
        d.IssueRate = d.Rate;
    } else if (d.Kind == toInt(CardOperateGainKind::TopUp)) {
        d.TopUpFixed = d.Value;
        d.TopUpBase = base;
        d.TopUpRate = d.Rate;
    }
    return d;
}

} // namespace

TCardOperateGainDetails::TCardOperateGainDetails(const QSqlDatabase& db) : m_db(db) {}

QList<TCardOperateGainDetails::Detail> TCardOperateGainDetails::Details(const Filter& f) const
{
    QString sql = QStringLiteral("select %1 where %2")
                      .arg(kDetailColumns, periodCondition(f, QStringLiteral("d.dtmTime")));
    if (f.Kind != 0)
        sql += QStringLiteral(" and d.intGainType=:kind");
    if (f.Employee != 0)
        sql += QStringLiteral(" and d.intEmployeeID=:employee");
    if (f.State == 1)
        sql += QStringLiteral(" and d.bitValid<>0");
    else if (f.State == 2)
        sql += QStringLiteral(" and d.bitValid=0");
    // A commission without a stored amount counts as 0 here and is left out.
    if (f.OnlyWithGain)
        sql += QStringLiteral(" and coalesce(d.decGainMoney,0)>0");
    // The id settles the order of commissions with the same time, so the list is stable between
    // calls.
    sql += QStringLiteral(" order by d.dtmTime desc, d.intID desc");
    TDAOQuery q(m_db, sql);
    bindPeriod(q, f);
    if (f.Kind != 0)
        q.bind(QStringLiteral("kind"), f.Kind);
    if (f.Employee != 0)
        q.bind(QStringLiteral("employee"), f.Employee);
    q.open();
    QList<Detail> out;
    while (q.next())
        out.append(readDetail(q));
    q.close();
    return out;
}

QList<TCardOperateGainDetails::Operation> TCardOperateGainDetails::Operations(const Filter& f) const
{
    QString sql =
        QStringLiteral("select r.intID, r.dtmTime, r.intType, r.vhrCardNo, r.vhrCardType, r.intCardID,"
                       " r.decMoney from Card_OperateRecords r where %1")
            .arg(periodCondition(f, QStringLiteral("r.dtmTime")));
    if (f.Kind != 0)
        sql += QStringLiteral(" and r.intType=:kind");
    // The subquery lists an operation once even if the employee has several commissions on it,
    // where a join would repeat it. State and OnlyWithGain play no part in this list.
    if (f.Employee != 0)
        sql += QStringLiteral(" and exists (select 1 from Member_CardOperateGainDetails d"
                              " where d.intCORID=r.intID and d.intEmployeeID=:employee)");
    sql += QStringLiteral(" order by r.dtmTime desc, r.intID desc");
    TDAOQuery q(m_db, sql);
    bindPeriod(q, f);
    if (f.Kind != 0)
        q.bind(QStringLiteral("kind"), f.Kind);
    if (f.Employee != 0)
        q.bind(QStringLiteral("employee"), f.Employee);
    q.open();
    QList<Operation> out;
    while (q.next())
        out.append({q.value(0).toInt(), DbTime::fromText(q.value(1).toString()), q.value(2).toInt(),
                    q.value(3).toString(), q.value(4).toString(), q.value(5).toInt(), q.value(6)});
    q.close();
    return out;
}

void TCardOperateGainDetails::SetValid(int detailId, bool valid)
{
    // Only the flag changes: an invalid commission stays stored and can be made valid again.
    TDAOQuery q(
        m_db, QStringLiteral("update Member_CardOperateGainDetails set bitValid=:valid where intID=:intID"));
    q.bind(QStringLiteral("valid"), valid ? 1 : 0);
    q.bind(QStringLiteral("intID"), detailId);
    q.execute();
}

QList<TCardOperateGainDetails::Detail> TCardOperateGainDetails::DetailsOfOperation(int operateRecordId) const
{
    // Ascending ids give the order in which the rows are stored, unlike the newest-first order of
    // the report.
    TDAOQuery q(m_db, QStringLiteral("select %1 where d.intCORID=:cor order by d.intID").arg(kDetailColumns));
    q.bind(QStringLiteral("cor"), operateRecordId);
    q.open();
    QList<Detail> out;
    while (q.next())
        out.append(readDetail(q));
    q.close();
    return out;
}

void TCardOperateGainDetails::ReplaceCommission(int operateRecordId, const std::function<void()>& write)
{
    TransactionGuard unit(m_db);
    dm_DAO->DeleteCardOperateGainDetails(operateRecordId);
    // The new rows are written after the delete and before the commit. write returns nothing, so
    // it has to throw to report a failure; the commit is then not reached and the old rows stay.
    write();
    unit.commit();
}
