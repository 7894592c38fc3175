/*
 * Turns the chosen recipient conditions into one SELECT over Member_Info and stores the members
 * the user kept. Find checks the conditions, has BuildSql produce the statement together with a
 * map of placeholder values, binds that map by name and reads the rows by column position.
 * FindOnOwnConnection wraps Find in a database connection that lives only for the call.
 * StoreSelection works separately from the search: it rewrites Sel_Member from the rows still
 * marked Selected.
 */
#include "SmsMemberFilter.h"

#include "core/DBHelper.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/SqlDates.h"
#include "core/TransactionGuard.h"
#include "core/vx_DateTimeTools.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// A settled bill that was not backed out.
const char* const kSettledBillSmsFilter =
    "b.dtmAccountTime IS NOT NULL AND b.dtmAccountTime <> '' AND COALESCE(b.intBackOut, 0) = 0";

// Bills are compared with day limits as text, so a limit is written by DbTime as midnight at the
// start of the day. A "<" limit therefore leaves out the whole of its day, and a ">=" limit takes
// the whole day in.
QString midnightTextSmsFilter(const QDate& day)
{
    return DbTime::toText(QDateTime(day, QTime(0, 0)));
}

} // namespace

// Only the periodic group is checked here, and the item is tested before the numbers. A
// PeriodicRange of 0 passes and narrows the window to a single instant.
void TSmsMemberFilter::Validate(const TSmsMemberConditions& c)
{
    if (c.PeriodicOn) {
        if (c.PeriodicItemId <= 0)
            RaiseError(QStringLiteral("尚未指定会员接受的服务项目"));
        if (c.PeriodicDays <= 0 || c.PeriodicRange < 0)
            RaiseError(QStringLiteral("天数数值有误"));
    }
}

// Each active group adds one condition to the list and puts exactly the placeholders it wrote into
// binds. Keep the two together when changing a group, because Find binds whatever the map holds. A
// selector outside its known values adds nothing.
QString TSmsMemberFilter::BuildSql(const TSmsMemberConditions& c, const QDate& today, QVariantMap& binds)
{
    binds.clear();
    // These two conditions are added regardless of the choices, so the WHERE clause is never empty
    // when the list is joined at the end.
    QStringList where;
    where << QStringLiteral("COALESCE(m.intIsDel, 0) = 0")
          << QStringLiteral("(TRIM(COALESCE(m.vhrMobilePhone, '')) <> '' OR TRIM(COALESCE(m.vhrTel, '')) <> '')");

    if (c.Sex == 1 || c.Sex == 2) {
        where << QStringLiteral("m.vhrSex = :sex");
        binds[QStringLiteral(":sex")] = c.Sex == 1 ? QStringLiteral("女") : QStringLiteral("男");
    }

    if (c.CardState == 1 || c.CardState == 2)
        where << QStringLiteral("%1 EXISTS (SELECT 1 FROM Member_CardInfo c WHERE c.intMemberID = m.intID "
                                "AND c.intStatus = 0)")
                     .arg(c.CardState == 2 ? QStringLiteral("NOT") : QString());

    if (c.Birthday == 1 || c.Birthday == 2) {
        // The target day may fall in another month or year: from 31 December with BirthdayDays 1
        // it is 1 January, bound as "01-01".
        const QDate day = today.addDays(c.Birthday == 2 ? c.BirthdayDays : 0);
        binds[QStringLiteral(":solarDay")] = day.toString(QStringLiteral("MM-dd"));
        const QString tail = SqlDates::MonthDayOf(QStringLiteral("m.vhrBirthday"));
        // intIsCNBirth picks the calendar: 0 or NULL compares the stored month and day with the
        // solar day, anything else with the lunar day added below.
        QString solar = QStringLiteral("(COALESCE(m.intIsCNBirth, 0) = 0 AND %1 = :solarDay)").arg(tail);
        // The outputs start at 0, so a month still 0 after the conversion leaves only the solar
        // condition.
        quint16 year = 0, month = 0, dayOfMonth = 0;
        bool leap = false;
        Tvx_DateTimeTools::SolarToLunar(QDateTime(day, QTime(0, 0)), year, month, dayOfMonth, leap);
        // In a leap lunar month no lunar birthday matches.
        if (!leap && month > 0) {
            // Zero padding gives the same shape as the solar text: lunar month 8, day 5 becomes
            // "08-05".
            binds[QStringLiteral(":lunarDay")] = QStringLiteral("%1-%2")
                                                     .arg(month, 2, 10, QLatin1Char('0'))
                                                     .arg(dayOfMonth, 2, 10, QLatin1Char('0'));
            // Both texts go in through one arg call, which doesn't search inserted text for
            // further place markers.
            solar = QStringLiteral("(%1 OR (COALESCE(m.intIsCNBirth, 0) <> 0 AND %2 = :lunarDay))").arg(solar, tail);
        }
        where << solar;
    }

    // No debt also covers members without a credit account, and those whose account row is absent
    // or has a NULL balance.
    if (c.Credit == 1) {
        where << QStringLiteral("(m.intMemberCreditAccountID IS NULL OR m.intMemberCreditAccountID = '' OR "
                                "NOT EXISTS (SELECT 1 FROM Member_Account a WHERE a.intID = "
                                "m.intMemberCreditAccountID AND COALESCE(a.decMoneySurplus, 0) < 0))");
    } else if (c.Credit == 2) {
        // Debt is a negative balance, so the sign is turned: a balance of -50 is a debt of 50. It
        // passes a CreditMin of 0 but not one of 50, while a CreditMax of 50 still lets it in.
        QString debt = QStringLiteral("EXISTS (SELECT 1 FROM Member_Account a WHERE a.intID = "
                                      "m.intMemberCreditAccountID AND -a.decMoneySurplus > :creditMin");
        binds[QStringLiteral(":creditMin")] = c.CreditMin;
        if (c.CreditMax) {
            debt += QStringLiteral(" AND -a.decMoneySurplus <= :creditMax");
            binds[QStringLiteral(":creditMax")] = *c.CreditMax;
        }
        where << debt + QLatin1Char(')');
    }

    if (c.CreatedOn) {
        where << QStringLiteral("m.dtmCreateTime <= :createdBefore AND m.dtmCreateTime > :createdAfter");
        binds[QStringLiteral(":createdBefore")] = DbTime::toText(c.CreatedBefore);
        binds[QStringLiteral(":createdAfter")] = DbTime::toText(c.CreatedAfter);
    }

    if (c.CardTypesOn) {
        // Commas on both sides make the search match whole ids. Ids 3 and 12 give ",3,12,", where
        // a card of type 2 looks for ",2," and finds nothing. An empty list leaves ",", which no
        // card type matches.
        QString ids = QStringLiteral(",");
        for (int id : c.CardTypeIds)
            ids += QString::number(id) + QLatin1Char(',');
        where << QStringLiteral("EXISTS (SELECT 1 FROM Member_CardInfo c WHERE c.intMemberID = m.intID AND "
                                "INSTR(:cardTypes, ',' || c.intCardTypeID || ',') > 0)");
        binds[QStringLiteral(":cardTypes")] = ids;
    }

    if (c.CardKind == 1 || c.CardKind == 2) {
        where << QStringLiteral("EXISTS (SELECT 1 FROM Member_CardInfo c WHERE c.intMemberID = m.intID AND "
                                "c.intSaleType = :cardKind)");
        binds[QStringLiteral(":cardKind")] = c.CardKind;
    }

    if (c.IssuerOn) {
        where << QStringLiteral("EXISTS (SELECT 1 FROM Member_CardInfo c JOIN Member_CardOperateGainDetails g "
                                "ON g.intCardID = c.intID WHERE c.intMemberID = m.intID AND g.intGainType = 1 "
                                "AND g.intEmployeeID = :issuer)");
        binds[QStringLiteral(":issuer")] = c.IssuerId;
    }

    // A card without account details sums to 0 through COALESCE, so it falls below any positive
    // limit, just as a NULL intTime does.
    if (c.LowBalanceOn) {
        where << QStringLiteral(
            "EXISTS (SELECT 1 FROM Member_CardInfo c WHERE c.intMemberID = m.intID AND ("
            "(c.intSaleType = 1 AND COALESCE((SELECT SUM(d.intProperty * d.decAccountMoney) FROM Member_Account a "
            "JOIN Member_AccountDetail d ON d.intAccountID = a.intID WHERE a.intMemberCardID = c.intID), 0) "
            "< :moneyLimit) OR (c.intSaleType = 2 AND COALESCE(c.intTime, 0) < :timesLimit)))");
        binds[QStringLiteral(":moneyLimit")] = c.MoneyLimit;
        binds[QStringLiteral(":timesLimit")] = c.TimesLimit;
    }

    if (c.PointsOn) {
        // Both limits go inside the one EXISTS, so the same account has to meet them; two cards
        // can't each satisfy half. Without limits a member still needs a points account.
        QString points = QStringLiteral("EXISTS (SELECT 1 FROM Member_CardInfo c JOIN Member_Account a ON "
                                        "a.intType = 3 AND a.intMemberID = c.intID WHERE c.intMemberID = m.intID");
        if (c.PointsMin) {
            points += QStringLiteral(" AND a.decMoneySurplus >= :pointsMin");
            binds[QStringLiteral(":pointsMin")] = *c.PointsMin;
        }
        if (c.PointsMax) {
            points += QStringLiteral(" AND a.decMoneySurplus < :pointsMax");
            binds[QStringLiteral(":pointsMax")] = *c.PointsMax;
        }
        where << points + QLatin1Char(')');
    }

    // The subquery picks the settled bill with the highest id that contains the item, and only its
    // date is tested. An older bill inside the window doesn't count once a newer one exists.
    if (c.PeriodicOn) {
        where << QStringLiteral("(SELECT b.dtmFillDate FROM Sale_Bill b WHERE b.intBuyerID = m.intID AND %1 AND "
                                "EXISTS (SELECT 1 FROM Sale_BillEntry e WHERE e.intBillID = b.intID AND "
                                "e.intItemID = :periodicItem) ORDER BY b.intID DESC LIMIT 1) "
                                "BETWEEN :periodicFrom AND :periodicTo")
                     .arg(QLatin1String(kSettledBillSmsFilter));
        binds[QStringLiteral(":periodicItem")] = c.PeriodicItemId;
        // With 7 days and a range of 1 on 10 June, the window runs from 2 June 00:00 to 3 June
        // 00:00, both ends included.
        binds[QStringLiteral(":periodicFrom")] = midnightTextSmsFilter(today.addDays(-(c.PeriodicDays + c.PeriodicRange)));
        binds[QStringLiteral(":periodicTo")] = midnightTextSmsFilter(today.addDays(-c.PeriodicDays));
    }

    if (c.AbsentOn) {
        // Has spent before the period and not since.
        where << QStringLiteral("EXISTS (SELECT 1 FROM Sale_Bill b WHERE b.intBuyerID = m.intID AND %1 AND "
                                "b.dtmFillDate < :absentFrom) AND NOT EXISTS (SELECT 1 FROM Sale_Bill b WHERE "
                                "b.intBuyerID = m.intID AND %1 AND b.dtmFillDate >= :absentFrom)")
                     .arg(QLatin1String(kSettledBillSmsFilter));
        // On 10 June with 7 days this is 3 June 00:00. The name occurs twice in the condition but
        // has one value in the map.
        binds[QStringLiteral(":absentFrom")] = midnightTextSmsFilter(today.addDays(-c.AbsentDays));
    }

    if (c.SpendingOn) {
        // The sum is repeated as text for each comparison, and all copies share the same two date
        // values. SpendTo is exclusive: 1 June to 1 July covers all of June.
        const QString sum = QStringLiteral("(SELECT SUM(b.decAccountReceivable) FROM Sale_Bill b WHERE "
                                           "b.intBuyerID = m.intID AND b.intBuyerType = 3 AND %1 AND "
                                           "b.dtmAccountTime >= :spendFrom AND b.dtmAccountTime < :spendTo)")
                                .arg(QLatin1String(kSettledBillSmsFilter));
        binds[QStringLiteral(":spendFrom")] = midnightTextSmsFilter(c.SpendFrom);
        binds[QStringLiteral(":spendTo")] = midnightTextSmsFilter(c.SpendTo);
        QStringList parts;
        // SUM over no rows is NULL, so this drops members without a matching bill even when
        // neither amount limit is set.
        parts << sum + QStringLiteral(" IS NOT NULL");
        if (c.SpendMin) {
            parts << sum + QStringLiteral(" >= :spendMin");
            binds[QStringLiteral(":spendMin")] = *c.SpendMin;
        }
        if (c.SpendMax) {
            parts << sum + QStringLiteral(" < :spendMax");
            binds[QStringLiteral(":spendMax")] = *c.SpendMax;
        }
        where << parts.join(QStringLiteral(" AND "));
    }

    // Each condition gets its own parentheses, which keeps an OR inside one from reaching into the
    // next. Find reads these four columns by position, so their order must stay the same.
    return QStringLiteral("SELECT m.intID AS intMemberID, m.vhrCode, m.vhrName, CASE WHEN "
                          "TRIM(COALESCE(m.vhrMobilePhone, '')) <> '' THEN m.vhrMobilePhone ELSE m.vhrTel END "
                          "AS vhrMobileCode FROM Member_Info m WHERE (") +
           where.join(QStringLiteral(") AND (")) + QStringLiteral(") ORDER BY m.vhrCode");
}

QList<TSmsMemberRow> TSmsMemberFilter::Find(const QSqlDatabase& db, const TSmsMemberConditions& c,
                                            const QDate& today)
{
    Validate(c);
    QVariantMap binds;
    const QString sql = BuildSql(c, today, binds);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        RaiseError(q.lastError().text());
    // Values are bound by placeholder name, so the map's sorted order doesn't matter.
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        RaiseError(q.lastError().text());
    QList<TSmsMemberRow> rows;
    while (q.next()) {
        TSmsMemberRow r;
        r.MemberId = q.value(0).toInt();
        r.Code = q.value(1).toString();
        r.Name = q.value(2).toString();
        r.MobileCode = q.value(3).toString();
        rows << r;
    }
    return rows;
}

QList<TSmsMemberRow> TSmsMemberFilter::FindOnOwnConnection(const QString& connectionString,
                                                           const TSmsMemberConditions& c, const QDate& today)
{
    // The atomic counter gives every call its own connection name, even when several threads
    // search at once.
    static QAtomicInt serial;
    const QString name = QStringLiteral("SmsMemberFilter%1").arg(serial.fetchAndAddRelaxed(1));
    QList<TSmsMemberRow> rows;
    {
        // Declared before the connection handle, so it is destroyed after it. Qt wants no handle
        // left in use when a connection is removed, and the destructor also runs when opening or
        // searching throws.
        struct Remover
        {
            QString name;
            ~Remover()
            {
                {
                    // The second argument false fetches the connection without opening it; the
                    // inner block drops this handle before the removal.
                    QSqlDatabase db = QSqlDatabase::database(name, false);
                    if (db.isValid())
                        db.close();
                }
                QSqlDatabase::removeDatabase(name);
            }
        } remover{name};
        QSqlDatabase db = TDBHelper::OpenConnection(connectionString, name, 5000, true);
        rows = Find(db, c, today);
    }
    return rows;
}

// The insert is prepared once and run for each ticked row. With no ticked row, Sel_Member ends up
// empty.
void TSmsMemberFilter::StoreSelection(const QSqlDatabase& db, const QList<TSmsMemberRow>& rows)
{
    TransactionGuard guard(db);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("DELETE FROM Sel_Member")))
        RaiseError(q.lastError().text());
    if (!q.prepare(QStringLiteral("INSERT INTO Sel_Member (intMemberID) VALUES (?)")))
        RaiseError(q.lastError().text());
    for (const TSmsMemberRow& r : rows) {
        if (!r.Selected)
            continue;
        q.bindValue(0, r.MemberId);
        if (!q.exec())
            RaiseError(q.lastError().text());
    }
    // Commit comes last: an error raised above leaves the function before reaching it.
    guard.commit();
}
