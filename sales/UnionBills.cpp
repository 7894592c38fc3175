#include "sales/UnionBills.h"

#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"

#include <QVariantMap>

QList<TUnionBills::TBill> TUnionBills::read(const QString& sql, const QVariantMap& values) const
{
    TDAOQuery q(m_db, sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    QList<TBill> bills;
    while (q.next())
        bills.append({q.value(QStringLiteral("intID")).toInt(),
                      q.value(QStringLiteral("vhrBillCode")).toString(),
                      q.value(QStringLiteral("vhrAddCode")).toString(),
                      DbTime::fromText(q.value(QStringLiteral("dtmCreateTime")).toString())});
    return bills;
}

QList<TUnionBills::TBill> TUnionBills::MergedBills(int parentBillId) const
{
    return read(QStringLiteral("select intID, vhrBillCode, vhrAddCode, dtmCreateTime from Sale_Bill"
                               " where intParentBillID = :parent order by intID"),
                {{QStringLiteral("parent"), parentBillId}});
}

QList<TUnionBills::TBill> TUnionBills::Candidates(int parentBillId, const QDateTime& lastTime) const
{
    // A backed-out bill never joins: its money would count in the parent.
    QString sql =
        QStringLiteral("select a.intID, a.vhrBillCode, a.vhrAddCode, a.dtmCreateTime from Sale_Bill a"
                       " where a.dtmAccountTime is null and coalesce(a.intParentBillID, 0) = 0"
                       " and coalesce(a.intBackOut, 0) = 0"
                       " and not exists (select 1 from Sale_Bill b where b.intParentBillID = a.intID)"
                       " and a.intID <> :parent");
    QVariantMap values{{QStringLiteral("parent"), parentBillId}};
    if (lastTime.isValid()) {
        sql += QStringLiteral(" and a.dtmCreateTime > :lastTime");
        values.insert(QStringLiteral("lastTime"), DbTime::toText(lastTime));
    }
    sql += QStringLiteral(" order by a.intID desc");
    return read(sql, values);
}

bool TUnionBills::SaveLinks(int parentBillId, const QList<int>& mergedBefore,
                            const QList<int>& mergedNow) const
{
    TransactionGuard guard(m_db);
    TDAOQuery update(m_db, QStringLiteral("update Sale_Bill set intParentBillID = :parent"
                                          " where intID = :bill and not exists"
                                          " (select 1 from Sale_Bill c where c.intParentBillID = :bill)"));
    bool ran = false;
    for (int id : mergedNow) {
        if (mergedBefore.contains(id))
            continue;
        update.bind(QStringLiteral("parent"), parentBillId);
        update.bind(QStringLiteral("bill"), id);
        update.execute();
        ran = true;
    }
    for (int id : mergedBefore) {
        if (mergedNow.contains(id))
            continue;
        update.bind(QStringLiteral("parent"), QVariant(QMetaType::fromType<int>()));
        update.bind(QStringLiteral("bill"), id);
        update.execute();
        ran = true;
    }
    guard.commit();
    return ran;
}

int TUnionBills::AddEmptyBill(TEmptyBill& bill) const
{
    TransactionGuard guard(m_db);
    const auto taken = [this](const QString& code) {
        TDAOQuery q(m_db, QStringLiteral("select 1 from Sale_Bill where vhrBillCode = :code limit 1"));
        q.bind(QStringLiteral("code"), code);
        q.open();
        return q.next();
    };
    if (!bill.billCode.isEmpty() && taken(bill.billCode)) {
        const QString fresh = bill.nextCode ? bill.nextCode() : QString();
        if (fresh.isEmpty() || fresh == QLatin1String("-1") || taken(fresh))
            RaiseError(QStringLiteral("单据号错误"));
        bill.billCode = fresh;
    }
    TDAOQuery q(
        m_db, QStringLiteral("insert into Sale_Bill (vhrBillCode, vhrAddCode, dtmCreateTime, intBuyerType,"
                             " vhrBuyerName, intBuyerSex, intBuyerID, vhrBuyerCode, intFillManID, vhrFillMan,"
                             " dtmFillDate, uGUID, intIsAccount, intBackOut, intInStati)"
                             " values (:code, :addCode, :created, :buyerType, :buyerName, :buyerType, 0,"
                             " :buyerCode, :fillManId, :fillMan, :fillDate, :guid, 0, 0, 1)"));
    q.bind(QStringLiteral("code"), bill.billCode);
    q.bind(QStringLiteral("addCode"), bill.addCode);
    q.bind(QStringLiteral("created"), DbTime::toText(bill.createTime));
    q.bind(QStringLiteral("buyerType"), bill.buyerType);
    q.bind(QStringLiteral("buyerName"), bill.buyerName);
    q.bind(QStringLiteral("buyerCode"), QString::number(bill.buyerType));
    q.bind(QStringLiteral("fillManId"), bill.operatorId);
    q.bind(QStringLiteral("fillMan"), bill.operatorName);
    q.bind(QStringLiteral("fillDate"), DbTime::toText(QDateTime(bill.createTime.date(), QTime(0, 0))));
    q.bind(QStringLiteral("guid"), NewGuidString());
    q.execute();
    const int id = int(q.lastInsertId());
    guard.commit();
    return id;
}

void TUnionBills::DeleteEmptyBills(const QList<int>& ids) const
{
    TransactionGuard guard(m_db);
    TDAOQuery q(m_db, QStringLiteral("delete from Sale_Bill where intID = :id and not exists"
                                     " (select 1 from Sale_BillEntry e where e.intBillID = :id)"));
    for (int id : ids) {
        q.bind(QStringLiteral("id"), id);
        q.execute();
    }
    guard.commit();
}
