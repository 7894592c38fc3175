/*
 * Keeps the links between bills that are settled together, each stored on the joining bill as the
 * id of its parent. The list queries take plain snapshots for display, so SaveLinks reads the
 * state again inside its own transaction, compares it with what was shown, writes the changed
 * links and then recomputes totals before it commits. One state query serves both SaveLinks and
 * IsOpenParent, so both judge a parent alike. RequireMergedBillsOpen instead runs inside a
 * transaction its caller has opened. Empty bills are inserted and removed in transactions of their
 * own.
 */
#include "sales/UnionBills.h"

#include "core/CommonFunctions.h"
#include "core/DAOQuery.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "sales/BillLines.h"
#include "sales/DM_Sale.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>
#include <algorithm>

namespace {

// What a link change depends on of one bill, read inside the unit.
struct TLinkState
{
    QString code;
    bool settled = false;
    bool voided = false;
    bool audited = false;
    int parentId = 0; // 0 also when the parent named is gone
    QString parentCode;
    bool hasChildren = false;
};

// The left join yields null parent columns when the named parent is gone; toInt then turns the id
// into 0, so such a bill counts as unmerged. Either the account flag or an account time makes a
// bill settled.
const char* const kLinkStateSql =
    "select b.vhrBillCode, coalesce(b.intIsAccount, 0) = 1 or b.dtmAccountTime is not null,"
    " coalesce(b.intBackOut, 0) = 1, coalesce(b.intTrialer, 0) > 0, p.intID, p.vhrBillCode,"
    " exists (select 1 from Sale_Bill c where c.intParentBillID = b.intID)"
    " from Sale_Bill b left join Sale_Bill p on p.intID = b.intParentBillID where b.intID = ?";

TLinkState linkState(const QVariantList& row)
{
    // Filled by position: the select list of kLinkStateSql, these indexes and the field order of
    // TLinkState must change together.
    return {row[0].toString(), row[1].toBool(),   row[2].toBool(), row[3].toBool(),
            row[4].toInt(),    row[5].toString(), row[6].toBool()};
}

TLinkState readLinkState(const QSqlDatabase& db, int billId, const QString& goneText)
{
    return linkState(WriteCheck::Row(db, QLatin1String(kLinkStateSql), {billId}, goneText));
}

// "单据【000012】已被其他工作站结算"
QString unionChangedText(const QString& code, const QString& change)
{
    // Both texts go in with one arg call, so a percent sign followed by a digit inside a bill code
    // is not taken for a placeholder.
    return QStringLiteral("单据【%1】已被其他工作站%2").arg(code, change);
}

QString unionBillName(const QString& code)
{
    return QStringLiteral("单据【%1】").arg(code);
}

// Settled, voided or audited: no link to or from the bill may change.
void requireLinkable(const TLinkState& s)
{
    WriteCheck::Require(!s.settled, unionChangedText(s.code, QStringLiteral("结算")));
    WriteCheck::Require(!s.voided, unionChangedText(s.code, QStringLiteral("作废")));
    WriteCheck::Require(!s.audited, unionChangedText(s.code, QStringLiteral("审核")));
}

// Applied to the parent and to each joining bill; together with the hasChildren test in SaveLinks
// this keeps links one level deep.
void requireUnmerged(const TLinkState& s)
{
    WriteCheck::Require(s.parentId == 0,
                        unionChangedText(s.code, QStringLiteral("合单到【%1】").arg(s.parentCode)));
}

QList<int> unionBillIds(const QList<TUnionBills::TBill>& bills)
{
    QList<int> ids;
    for (const TUnionBills::TBill& b : bills)
        ids << b.id;
    return ids;
}

// The sale settings' round-off, for the totals the links change.
TBillRoundOff unionRoundOff()
{
    return DM_Sale ? DM_Sale->RoundOff() : TBillRoundOff();
}

// The rows come in no fixed order, so SaveLinks sorts them before comparing.
QList<int> storedChildren(const QSqlDatabase& db, int parentBillId)
{
    TDAOQuery q(db, QStringLiteral("select intID from Sale_Bill where intParentBillID = :parent"));
    q.bind(QStringLiteral("parent"), parentBillId);
    q.open();
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    return ids;
}

} // namespace

// The SQL must select the four columns read below under these names; the keys of values are
// placeholder names without the colon.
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
                       " where a.dtmAccountTime is null"
                       " and not exists (select 1 from Sale_Bill p where p.intID = a.intParentBillID)"
                       " and coalesce(a.intBackOut, 0) = 0"
                       " and not exists (select 1 from Sale_Bill b where b.intParentBillID = a.intID)"
                       " and a.intID <> :parent");
    QVariantMap values{{QStringLiteral("parent"), parentBillId}};
    // Condition and value are added together, so no value is bound without its placeholder. A bill
    // created exactly at lastTime is left out.
    if (lastTime.isValid()) {
        sql += QStringLiteral(" and a.dtmCreateTime > :lastTime");
        values.insert(QStringLiteral("lastTime"), DbTime::toText(lastTime));
    }
    sql += QStringLiteral(" order by a.intID desc");
    return read(sql, values);
}

// Queries directly because a missing bill is an ordinary "no" here, while a database error still
// raises. The answer can be outdated by the time links are saved, which is why SaveLinks checks
// the parent again.
bool TUnionBills::IsOpenParent(int parentBillId) const
{
    QSqlQuery q(m_db);
    if (!q.prepare(QLatin1String(kLinkStateSql)))
        RaiseError(q.lastError().text());
    q.addBindValue(parentBillId);
    if (!q.exec())
        RaiseError(q.lastError().text());
    if (!q.next())
        return false;
    const TLinkState s =
        linkState({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)});
    return !s.settled && !s.voided && !s.audited && s.parentId == 0;
}

bool TUnionBills::SaveLinks(int parentBillId, const QList<TBill>& mergedBefore,
                            const QList<TBill>& mergedNow) const
{
    // Only the differences are written: with 4 and 5 before and 5 and 7 now, 7 joins, 4 leaves and
    // 5 is not touched.
    const QList<int> before = unionBillIds(mergedBefore);
    const QList<int> now = unionBillIds(mergedNow);
    // Opened before the first read, so that the checks and the writes they justify belong to one
    // transaction.
    TransactionGuard guard(m_db);

    const TLinkState parent =
        readLinkState(m_db, parentBillId, WriteCheck::DeletedText(QStringLiteral("单据")));
    requireLinkable(parent);
    requireUnmerged(parent);
    QList<int> stored = storedChildren(m_db, parentBillId);
    QList<int> shown = before;
    std::sort(stored.begin(), stored.end());
    std::sort(shown.begin(), shown.end());
    // Also protects the leaving loop: its update selects by bill id alone, so without this match
    // it could clear a link that by now points to another parent.
    WriteCheck::Require(stored == shown,
                        WriteCheck::ModifiedText(unionBillName(parent.code) + QStringLiteral("的合单")));

    TDAOQuery update(m_db,
                     QStringLiteral("update Sale_Bill set intParentBillID = :parent where intID = :bill"));
    bool ran = false;
    for (const TBill& bill : mergedNow) {
        if (before.contains(bill.id))
            continue;
        // Read just before the bill's own update, so a new bill listed twice in mergedNow is
        // refused the second time, when its fresh link is found.
        const TLinkState s = readLinkState(m_db, bill.id, WriteCheck::DeletedText(unionBillName(bill.code)));
        requireLinkable(s);
        requireUnmerged(s);
        WriteCheck::Require(!s.hasChildren, QStringLiteral("其他工作站已将其他单据合单到【%1】").arg(s.code));
        update.bind(QStringLiteral("parent"), parentBillId);
        update.bind(QStringLiteral("bill"), bill.id);
        update.execute();
        ran = true;
    }
    for (const TBill& bill : mergedBefore) {
        if (now.contains(bill.id))
            continue;
        // No test for a parent here: a leaving bill is expected to have one, and the comparison
        // above has shown it is this one.
        requireLinkable(readLinkState(m_db, bill.id, WriteCheck::DeletedText(unionBillName(bill.code))));
        // A typed null clears the link in the database, rather than storing 0 as a parent id.
        update.bind(QStringLiteral("parent"), QVariant(QMetaType::fromType<int>()));
        update.bind(QStringLiteral("bill"), bill.id);
        update.execute();
        // Paid on its own again: its totals are its own lines'.
        BillLines::StoreTotals(m_db, bill.id, unionRoundOff());
        ran = true;
    }
    // The parent's totals count the lines of the bills merged into it now,
    // in the unit of the links.
    if (ran)
        BillLines::StoreTotals(m_db, parentBillId, unionRoundOff());
    // Reached without changes too; the transaction then held only reads and the result is false.
    guard.commit();
    return ran;
}

void TUnionBills::RequireMergedBillsOpen(int parentBillId) const
{
    // The caller's transaction must already be open, so that the check and the settlement that
    // relies on it stay together.
    WriteCheck::RequireUnit(m_db);
    TDAOQuery q(m_db, QStringLiteral("select vhrBillCode, coalesce(intBackOut, 0) = 1 from Sale_Bill"
                                     " where intParentBillID = :parent and (coalesce(intIsAccount, 0) = 1"
                                     " or dtmAccountTime is not null or coalesce(intBackOut, 0) = 1)"
                                     " order by intID limit 1"));
    q.bind(QStringLiteral("parent"), parentBillId);
    q.open();
    // The voided flag decides the wording, so a bill both settled and voided is reported as
    // voided. With several such bills, the lowest id is named.
    if (q.next())
        throw EChangedElsewhere(unionChangedText(
            q.value(0).toString(), q.value(1).toBool() ? QStringLiteral("作废") : QStringLiteral("结算")));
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
    // An empty code skips this check. If 000012 is taken and nextCode gives a free 000013, the
    // bill is saved as 000013 and the caller sees that in bill.billCode. There is no second
    // attempt: a missing nextCode, an empty or "-1" answer, or another taken code raises an error.
    if (!bill.billCode.isEmpty() && taken(bill.billCode)) {
        const QString fresh = bill.nextCode ? bill.nextCode() : QString();
        if (fresh.isEmpty() || fresh == QLatin1String("-1") || taken(fresh))
            RaiseError(QStringLiteral("单据号错误"));
        bill.billCode = fresh;
    }
    // The buyerType value fills both intBuyerType and intBuyerSex. The parent link is not set, so
    // the new bill starts unmerged.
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
    // The fill date is midnight of the creation day: 10:01 on a day is stored as 00:00 of that
    // day.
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
    // The conditions are part of the delete itself, so a bill that has meanwhile gained lines or
    // merged bills matches no row and stays, without an error.
    TDAOQuery q(m_db,
                QStringLiteral("delete from Sale_Bill where intID = :id and not exists"
                               " (select 1 from Sale_BillEntry e where e.intBillID = :id)"
                               " and not exists (select 1 from Sale_Bill c where c.intParentBillID = :id)"));
    for (int id : ids) {
        q.bind(QStringLiteral("id"), id);
        q.execute();
    }
    guard.commit();
}
