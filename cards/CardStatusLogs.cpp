/*
 * Reads the history of card operations from Member_CardManage, either for one card number or as a
 * filtered list joined with member and card type. Both queries are put together from the
 * conditions that apply and are bound afterwards. Each bind therefore repeats the test that added
 * its placeholder, and the two must be changed together.
 */
#include "cards/CardStatusLogs.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/SqlDates.h"

// Newest entry first, which StatusLogTitle depends on. A maxRows of 0 or less reads the whole log.
QList<TCardStatusLogs::StatusRow> TCardStatusLogs::StatusLog(const QString& cardNo, int maxRows)
{
    QString sql =
        QStringLiteral("select dtmOPDateTime, vhrReason, vhrNewCardNO, vhrOPMan from Member_CardManage"
                       " where vhrMemberCardNO = :no order by intID desc");
    if (maxRows > 0)
        sql += QStringLiteral(" limit :n");
    TDAOQuery q(DMSys->Connection(), sql);
    q.bind(QStringLiteral("no"), cardNo);
    if (maxRows > 0)
        q.bind(QStringLiteral("n"), maxRows);
    q.open();
    QList<StatusRow> rows;
    while (q.next())
        rows.append({DbTime::fromText(q.value(0).toString()), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toString()});
    return rows;
}

// Takes the first row as the latest change. For card 1001 with the latest reason 挂失 the title is
// "会员卡号[1001],已[挂失]"; without rows or with a blank reason only the number is shown.
QString TCardStatusLogs::StatusLogTitle(const QString& cardNo, const QList<StatusRow>& rows)
{
    QString title = QStringLiteral("会员卡号[") + cardNo + QLatin1Char(']');
    if (!rows.isEmpty() && !rows.first().Reason.trimmed().isEmpty())
        title += QStringLiteral(",已[") + rows.first().Reason + QLatin1Char(']');
    return title;
}

QString TCardStatusLogs::KindText(OpKind kind)
{
    switch (kind) {
    case KindReturn:
        return QStringLiteral("退卡");
    case KindExchange:
        return QStringLiteral("换卡");
    case KindLoss:
        return QStringLiteral("挂失");
    case KindActivate:
        return QStringLiteral("激活");
    // Leaves the switch for the final return, which also answers a value outside the enumeration.
    case KindIssue:
        break;
    }
    return QStringLiteral("办卡");
}

// One row per log entry, so a card with three entries appears three times. The left joins keep a
// card without entries as a single row, unless a condition on the log excludes it.
QList<TCardStatusLogs::OpRow> TCardStatusLogs::OperationLog(const OpFilter& filter)
{
    QString sql = QStringLiteral(
        "select a.intID, a.vhrCardNO, c.vhrName as vhrMemberName, c.vhrSex, c.vhrMobilePhone, c.vhrTel,"
        " d.vhrName as vhrCardTypeName, a.decDiscount, a.decCredit, a.vhrCreateMan, a.dtmCreateTime, "
        "a.intStatus,"
        " b.vhrMemberCardNO as vhrOldCardNO, b.vhrNewCardNO, b.vhrOPMan, b.dtmOPDateTime, b.vhrReason"
        " from Member_CardInfo a"
        " left join Member_CardManage b on a.intID = b.intMemberCardID"
        " left join Member_Info c on a.intMemberID = c.intID"
        " left join Member_CardType d on a.intCardTypeID = d.intID"
        " where a.intID > 0");
    // Indexed by the OpKind value, so the order must follow the enumeration and a new kind needs
    // an entry here. An entry of 0 adds no condition on the log type.
    static const int kTypes[] = {0, 3, 1, 2, 4};
    const int logType = kTypes[filter.Kind];
    if (logType > 0)
        sql += QStringLiteral(" and b.intDateType = :type");
    if (filter.CardTypeId != 0)
        sql += QStringLiteral(" and a.intCardTypeID = :cardtype");
    if (!filter.CardNO.isEmpty())
        sql += QStringLiteral(" and a.vhrCardNO = :no");
    if (filter.UseDates) {
        // Issued cards are filtered by their creation time, the other kinds by the time of the
        // logged operation. In the second case a card without a log entry drops out, because its
        // operation time is null.
        const QString column =
            filter.Kind == KindIssue ? QStringLiteral("a.dtmCreateTime") : QStringLiteral("b.dtmOPDateTime");
        sql += QStringLiteral(" and ") + SqlDates::DateOf(column) + QStringLiteral(" between :from and :to");
    }
    sql += QStringLiteral(" order by a.intID, b.intID");
    TDAOQuery q(DMSys->Connection(), sql);
    if (logType > 0)
        q.bind(QStringLiteral("type"), logType);
    if (filter.CardTypeId != 0)
        q.bind(QStringLiteral("cardtype"), filter.CardTypeId);
    if (!filter.CardNO.isEmpty())
        q.bind(QStringLiteral("no"), filter.CardNO);
    if (filter.UseDates) {
        q.bind(QStringLiteral("from"), DbTime::toText(filter.From));
        q.bind(QStringLiteral("to"), DbTime::toText(filter.To));
    }
    q.open();
    QList<OpRow> rows;
    while (q.next()) {
        OpRow r;
        r.CardId = q.value(QStringLiteral("intID")).toInt();
        r.CardNO = q.value(QStringLiteral("vhrCardNO")).toString();
        r.MemberName = q.value(QStringLiteral("vhrMemberName")).toString();
        r.CardTypeName = q.value(QStringLiteral("vhrCardTypeName")).toString();
        r.Sex = q.value(QStringLiteral("vhrSex")).toString();
        r.MobilePhone = q.value(QStringLiteral("vhrMobilePhone")).toString();
        r.Tel = q.value(QStringLiteral("vhrTel")).toString();
        r.Discount = q.value(QStringLiteral("decDiscount")).toDouble();
        r.Credit = q.value(QStringLiteral("decCredit")).toDouble();
        r.Status = q.value(QStringLiteral("intStatus")).toInt();
        r.StatusReason = q.value(QStringLiteral("vhrReason")).toString();
        r.OldCardNO = q.value(QStringLiteral("vhrOldCardNO")).toString();
        r.NewCardNO = q.value(QStringLiteral("vhrNewCardNO")).toString();
        r.OpMan = q.value(QStringLiteral("vhrOPMan")).toString();
        // A row without a logged operator names the person who created the card.
        if (r.OpMan.isEmpty())
            r.OpMan = q.value(QStringLiteral("vhrCreateMan")).toString();
        // A missing time, or one dated 1 January of the year 100 or earlier, counts as not set.
        // The card's creation time is shown in its place.
        const QDateTime changed = DbTime::fromText(q.value(QStringLiteral("dtmOPDateTime")).toString());
        r.OpTime = changed.isValid() && changed.date() > QDate(100, 1, 1)
                       ? changed
                       : DbTime::fromText(q.value(QStringLiteral("dtmCreateTime")).toString());
        rows.append(r);
    }
    return rows;
}
