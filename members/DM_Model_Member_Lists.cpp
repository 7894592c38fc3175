// The member model's lists: due reminders, birthdays, low balances,
// absence, member credit debts, the member checks and card-type lists.
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/SqlDates.h"
#include "core/vx_DateTimeTools.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemoryTable.h"

#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <exception>

namespace {

// Builds and runs the SQL behind the member lists: due reminders, birthdays, low card balances,
// absent members and credit debts, plus a few lookups on members and card types. The local helpers
// write SQL text with named placeholders and fill a map keyed by the same names without the colon;
// bindAll brings the two together. The counts run on the caller's connection through countOn,
// which turns an error into 0, while the loaders, the reminder changes and the lookups use mainDb
// and let exceptions out. A count and its loader share one condition builder, so a rule changed
// there changes for both. For low balances, absence and debts, two open bounds mean that nothing
// is asked and nothing is found.
QSqlDatabase mainDb()
{
    return DMSys->Connection();
}

// Binds every value whose placeholder the text holds.
void bindAll(TDAOQuery& q, const QVariantMap& values)
{
    // The keys carry no colon, so it is added here. A map may hold more names than the text uses:
    // the bound builders below put in both bounds even when only one is tested.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.Params().setValue(QLatin1Char(':') + it.key(), it.value());
}

// The first column of the first row as a count; 0 on any error.
int countOn(const QSqlDatabase& db, const QString& sql, const QVariantMap& values)
{
    // A caller cannot tell a failed query from a true count of 0. The count methods rely on this
    // and have no error handling of their own.
    try {
        TDAOQuery q(db, sql);
        bindAll(q, values);
        q.open();
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// A reminder due on :day.
QString dueCondition()
{
    // Only the date part is compared, so a time of day stored with the reminder does not keep it
    // from matching :day.
    const QString day = SqlDates::DateOf(QStringLiteral("dtmOneOffTime"));
    // Type 0 is due on its own date only; type 1 is due on its start date and then each
    // intRemindDay days. With a start of 1 March and a period of 7, 15 March is 14 days on, 14 % 7
    // = 0, so it is due; 16 March leaves 1 and is not. The test for a period above 0 keeps rows
    // without a period out of the remainder. The text has a bare "or" at its top level, so it
    // needs brackets when joined to other conditions.
    return QStringLiteral("(intRemindType = 0 and %1 = :day) or"
                          " (intRemindType = 1 and %1 <= :day and intRemindDay > 0"
                          " and %2 % intRemindDay = 0)")
        .arg(day, SqlDates::DaysBetween(QStringLiteral("dtmOneOffTime"), QStringLiteral(":day")));
}

// A date's lunar date; month 0 outside the calendar's years.
struct TLunarBound
{
    // Month 0 is the mark that lunarMonthDay and BirthdayBounds test for "no lunar date".
    quint16 year = 0, month = 0, day = 0;
    bool leap = false;
};

TLunarBound lunarBoundOf(const QDate& date)
{
    TLunarBound b;
    Tvx_DateTimeTools::SolarToLunar(QDateTime(date, QTime(0, 0)), b.year, b.month, b.day, b.leap);
    return b;
}

// "MM-dd" of a lunar date; a day of a leap month counts as the same day of
// the month it repeats (nobody is born in a month that is not always
// there). Empty outside the calendar's years.
QString lunarMonthDay(const TLunarBound& b, int day)
{
    if (b.month == 0)
        return {};
    // Both parts are padded to two digits because the SQL compares them as text: month 4, day 7
    // gives "04-07", which sorts before "10-01", while "4-07" would sort after it. The day is a
    // parameter of its own so that BirthdayBounds can pass another one than b.day.
    return QStringLiteral("%1-%2").arg(b.month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

// Month and day of the column between two bound texts; when the end sorts
// before the begin the range runs across the year end.
QString monthDayBetween(const QString& column, const QString& begin, const QString& end)
{
    const QString md = SqlDates::MonthDayOf(column);
    // begin and end are placeholder names, so the database chooses the branch from the bound
    // values. From 12-28 to 01-03 the begin sorts after the end and the second branch runs: 12-30
    // matches by the first half, 01-02 by the second, 06-15 by neither. From 03-01 to 03-07 the
    // plain between applies, both ends included.
    return QStringLiteral("(case when %2 <= %3 then (%1 between %2 and %3)"
                          " else (%1 >= %2 or %1 <= %3) end)")
        .arg(md, begin, end);
}

// The test on a card's value for the low-balance bounds (-1 open).
QString boundTest(const QString& column, double lower, double upper, QVariantMap& values)
{
    // Both values go into the map even when one is the -1 of an open bound; the text returned
    // below decides which of them is tested.
    values.insert(QStringLiteral("lower"), lower);
    values.insert(QStringLiteral("upper"), upper);
    // With two bounds a card without a value is left out. With a single bound, in the two cases
    // below, such a card passes.
    if (lower != -1 && upper != -1)
        return QStringLiteral(" and (%1 is not null) and %1 between :lower and :upper").arg(column);
    if (lower != -1)
        return QStringLiteral(" and (%1 is null or %1 >= :lower)").arg(column);
    // Reached only with an upper bound set, since lowBalanceSql returns before calling here when
    // both are open.
    return QStringLiteral(" and (%1 is null or %1 <= :upper)").arg(column);
}

// The low-balance query (select list given); empty when both bounds are open.
QString lowBalanceSql(const QString& select, int kind, double lower, double upper, QVariantMap& values)
{
    if (lower == -1 && upper == -1)
        return {};
    // A card whose status was never set is usable and counts.
    QString sql = select + QStringLiteral(" from (") + TDM_Member::GetMemberCardSql() +
                  QStringLiteral(") z where (intStatus is null or intStatus <> 1)");
    // Kind 1 tests Balance on cards of sale type 1, kind 2 tests intTime on cards of sale type 2.
    // Any other kind adds no test and leaves the map empty, so the query takes all cards whose
    // status is not 1.
    if (kind == 1)
        sql += QStringLiteral(" and intSaleType = 1") +
               boundTest(QStringLiteral("Balance"), lower, upper, values);
    else if (kind == 2)
        sql += QStringLiteral(" and intSaleType = 2") +
               boundTest(QStringLiteral("intTime"), lower, upper, values);
    return sql;
}

// Live members with the number of their newest card not stopped, their last
// settled sale not backed out and the days since it (or since their
// enrolment) up to :now.
QString absenceBaseSql()
{
    // A member who never bought is measured from the enrolment instead, so a new member does not
    // count as absent for longer than the membership has lasted.
    const QString days =
        QStringLiteral("case when LastSaleDate is null then %1 else %2 end")
            .arg(SqlDates::DaysBetween(QStringLiteral("dtmCreateTime"), QStringLiteral(":now")),
                 SqlDates::DaysBetween(QStringLiteral("LastSaleDate"), QStringLiteral(":now")));
    // The inner select works out LastSaleDate and the select around it computes Days from it, as
    // an alias cannot be used beside its own definition. For the same reason a condition on Days
    // needs one more select around this text, which both callers add. Each subselect ends in
    // "limit 1" because it may give only one value per member; the highest intID stands for the
    // newest card.
    return QStringLiteral(
               "select intID, vhrCode, vhrName, vhrCardNO, vhrSex, vhrMobilePhone, vhrTel, txtRemark,"
               " dtmCreateTime, LastSaleDate, %1 as Days from ("
               " select a.intID, a.vhrCode, a.vhrName, a.vhrSex, a.vhrMobilePhone, a.vhrTel, a.txtRemark,"
               " a.dtmCreateTime,"
               " (select b.vhrCardNO from Member_CardInfo b where b.intMemberID = a.intID"
               "  and (b.intStatus is null or b.intStatus <> 1) order by b.intID desc limit 1) as vhrCardNO,"
               " (select b.dtmFillDate from Sale_Bill b where coalesce(b.intBackOut, 0) <> 1"
               "  and b.intIsAccount = 1 and b.intBuyerID = a.intID and b.dtmFillDate is not null"
               "  order by b.dtmFillDate desc, b.intID desc limit 1) as LastSaleDate"
               " from Member_Info a where (a.intIsDel is null or a.intIsDel = 0)"
               ") z where intID > 0")
        .arg(days);
}

// The condition on Days for the bounds (-1 open); empty when both are open.
QString absenceCondition(int fewest, int most, QVariantMap& values)
{
    values.insert(QStringLiteral("fewest"), fewest);
    values.insert(QStringLiteral("most"), most);
    // The bounds are whole days and included: 30 and 90 keep a member with 45 days, and also those
    // with exactly 30 or 90. With 30 and -1 there is no upper limit. Days is the alias made by
    // absenceBaseSql.
    if (fewest != -1 && most != -1)
        return QStringLiteral(" and Days between :fewest and :most");
    if (fewest != -1)
        return QStringLiteral(" and Days >= :fewest");
    if (most != -1)
        return QStringLiteral(" and Days <= :most");
    return {};
}

QString creditBaseSql()
{
    // Only the surplus is taken from the account, so intID in the result is the member's alone and
    // can be named without a prefix when a caller wraps this select. Members without a matching
    // account drop out through the inner join.
    return QStringLiteral("select a.*, b.decMoneySurplus from Member_Info a"
                          " inner join Member_Account b on a.intMemberCreditAccountID = b.intID"
                          " where a.intID > 0");
}

// The condition on the debt for the bounds (0 open); empty when both are.
QString creditCondition(double lower, double upper, QVariantMap& values)
{
    values.insert(QStringLiteral("lower"), lower);
    values.insert(QStringLiteral("upper"), upper);
    // A debt is a negative surplus, and the bounds are positive amounts compared with its size: a
    // surplus of -50 passes bounds of 20 and 100, while +50 never does.
    const QString debt = QStringLiteral(" and decMoneySurplus < 0 and abs(decMoneySurplus)");
    // Here 0 is the open value, not -1 as for balances and absence. A lower bound of 0 with an
    // upper of 100 therefore gives all debts up to 100.
    if (lower != 0 && upper != 0)
        return debt + QStringLiteral(" between :lower and :upper");
    if (lower != 0)
        return debt + QStringLiteral(" >= :lower");
    if (upper != 0)
        return debt + QStringLiteral(" <= :upper");
    return {};
}

QVariant nullable(const QVariant& v)
{
    // Qt returns a database null as a null variant that still has a type; this swaps it for an
    // invalid one, so table rows hold one kind of "no value".
    return v.isNull() ? QVariant() : v;
}

// True when no live member but the given one has the value in the column.
bool isFree(const QString& column, int memberId, const QString& value)
{
    // The column name goes straight into the SQL text, so callers must pass a fixed name and never
    // user input; the value itself is bound.
    TDAOQuery q(mainDb(), QStringLiteral("select intID from Member_Info"
                                         " where (intIsDel is null or intIsDel = 0) and %1 = :value")
                              .arg(column));
    q.bind(QStringLiteral("value"), value);
    q.open();
    bool free = true;
    while (q.next()) {
        // The member's own row ends the search with true, so a member can be saved again with an
        // unchanged value. No row at all leaves the result true as well.
        if (q.value(0).toInt() == memberId)
            return true;
        free = false;
    }
    return free;
}

QString firstText(const QString& sql, int id)
{
    TDAOQuery q(mainDb(), sql);
    q.bind(QStringLiteral("id"), id);
    q.open();
    // A missing row and a null column both come back as an empty text.
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

// ---------------------------------------------------------------- reminders

QStringList TDM_Model_Member::ReminderFields()
{
    // LoadReminders reads the query by this same list, so a name added here must also be a column
    // of Member_Remind.
    return {QStringLiteral("intID"),
            QStringLiteral("intShopID"),
            QStringLiteral("intMemberID"),
            QStringLiteral("intRemindType"),
            QStringLiteral("dtmOneOffTime"),
            QStringLiteral("intRemindDay"),
            QStringLiteral("vhrRemindContent"),
            QStringLiteral("dtmCreateTime")};
}

int TDM_Model_Member::CountDueReminders(const QSqlDatabase& db, const QDate& day)
{
    return countOn(
        db, QStringLiteral("select count(*) as RemindCount from Member_Remind where ") + dueCondition(),
        {{QStringLiteral("day"), DbTime::toText(day)}});
}

// A memberId of 0 or less takes the reminders of all members, and an invalid day takes them
// whether due or not. Rows are added to the table without emptying it first, unlike the other
// loaders here.
void TDM_Model_Member::LoadReminders(int memberId, QStandardItemModel* table, const QDate& day)
{
    QString sql = QStringLiteral("select * from Member_Remind where intID > 0");
    if (memberId > 0)
        sql += QStringLiteral(" and intMemberID = :member");
    // The brackets hold the "or" of the due condition together; without them its second half would
    // also bring in reminders of other members.
    if (day.isValid())
        sql += QStringLiteral(" and (") + dueCondition() + QLatin1Char(')');
    sql += QStringLiteral(" order by intID");
    TDAOQuery q(mainDb(), sql);
    // These tests repeat the ones that built the text, so a placeholder is bound exactly when it
    // is there.
    if (memberId > 0)
        q.bind(QStringLiteral("member"), memberId);
    if (day.isValid())
        q.bind(QStringLiteral("day"), DbTime::toText(day));
    q.open();
    const QStringList fields = ReminderFields();
    while (q.next()) {
        QVariantMap row;
        for (const QString& f : fields)
            row.insert(f, nullable(q.value(f)));
        MemoryTable::Append(table, row);
    }
}

int TDM_Model_Member::SaveReminder(const QVariantMap& row)
{
    const int id = row.value(QStringLiteral("intID")).toInt();
    bool exists = false;
    // An id above 0 is looked up first, as it may no longer be in the table. In that case the row
    // is inserted and gets a new id, so the caller has to go on with the returned id rather than
    // the one it passed.
    if (id > 0) {
        TDAOQuery find(mainDb(), QStringLiteral("select intID from Member_Remind where intID = :id"));
        find.bind(QStringLiteral("id"), id);
        find.open();
        exists = find.next();
    }
    TDAOQuery q(mainDb(), exists ? QStringLiteral("update Member_Remind set intMemberID = :member,"
                                                  " intRemindType = :type, dtmOneOffTime = :day,"
                                                  " intRemindDay = :period, vhrRemindContent = :content,"
                                                  " dtmCreateTime = :created where intID = :id")
                                 : QStringLiteral(
                                       "insert into Member_Remind (intShopID, intMemberID, intRemindType,"
                                       " dtmOneOffTime, intRemindDay, vhrRemindContent, dtmCreateTime)"
                                       " values (:shop, :member, :type, :day, :period, :content, :created)"));
    q.bind(QStringLiteral("member"), row.value(QStringLiteral("intMemberID")));
    q.bind(QStringLiteral("type"), row.value(QStringLiteral("intRemindType")));
    q.bind(QStringLiteral("day"), row.value(QStringLiteral("dtmOneOffTime")));
    q.bind(QStringLiteral("period"), row.value(QStringLiteral("intRemindDay")));
    q.bind(QStringLiteral("content"), row.value(QStringLiteral("vhrRemindContent")));
    q.bind(QStringLiteral("created"), row.value(QStringLiteral("dtmCreateTime")));
    if (exists)
        q.bind(QStringLiteral("id"), id);
    else
        // The shop of a reminder is the one it was written in.
        q.bind(QStringLiteral("shop"), row.value(QStringLiteral("intShopID")));
    q.execute();
    // lastInsertId is meaningful only after the insert; an update returns the id it was given.
    return exists ? id : int(q.lastInsertId());
}

// Returns the id it was given, whether or not a row was there to delete.
int TDM_Model_Member::DeleteReminder(int reminderId)
{
    TDAOQuery q(mainDb(), QStringLiteral("delete from Member_Remind where intID = :id"));
    q.bind(QStringLiteral("id"), reminderId);
    q.execute();
    return reminderId;
}

// ---------------------------------------------------------------- birthdays

QString TDM_Model_Member::BuildBirthdayCondition()
{
    // vhrBirthday is read as a solar or a lunar date depending on intIsCNBirth, with null taken as
    // solar, and is tested against the bounds of its own calendar. The checks for empty lunar
    // bounds matter because an empty text sorts before every month and day: with only the begin
    // empty, all lunar birthdays up to the end would match.
    return QStringLiteral(" and ((coalesce(intIsCNBirth, 0) = 0 and %1)"
                          " or (coalesce(intIsCNBirth, 0) = 1 and :birthLunarBegin <> ''"
                          " and :birthLunarEnd <> '' and %2))")
        .arg(monthDayBetween(QStringLiteral("vhrBirthday"), QStringLiteral(":birthSolarBegin"),
                             QStringLiteral(":birthSolarEnd")),
             monthDayBetween(QStringLiteral("vhrBirthday"), QStringLiteral(":birthLunarBegin"),
                             QStringLiteral(":birthLunarEnd")));
}

// Converts one solar range into the four texts that BuildBirthdayCondition compares with. Only
// month and day are kept, so the range should be shorter than a year.
QVariantMap TDM_Model_Member::BirthdayBounds(const QDate& begin, const QDate& end)
{
    const TLunarBound from = lunarBoundOf(begin);
    const TLunarBound to = lunarBoundOf(end);
    // Stays the real lunar day except in the leap month case below. From day 20 of month 4 to day
    // 10 of leap month 4 the texts would be 04-20 and 04-10, which monthDayBetween takes for
    // nearly a whole year; with 30 the range is 04-20 to 04-30.
    int endDay = to.day;
    // A range from a month into its own leap month would read as one across
    // the year end: it ends with that month instead.
    if (from.month != 0 && from.year == to.year && from.month == to.month && !from.leap && to.leap &&
        to.day < from.day)
        endDay = 30;
    // These keys must match the placeholder names in BuildBirthdayCondition, or the query runs
    // without its bounds.
    return {{QStringLiteral("birthSolarBegin"), begin.toString(QStringLiteral("MM-dd"))},
            {QStringLiteral("birthSolarEnd"), end.toString(QStringLiteral("MM-dd"))},
            {QStringLiteral("birthLunarBegin"), lunarMonthDay(from, from.day)},
            {QStringLiteral("birthLunarEnd"), lunarMonthDay(to, endDay)}};
}

// The member query is wrapped as a subselect so that the birthday condition can follow it with
// plain column names, whatever conditions that query has itself.
int TDM_Model_Member::CountBirthdayMembers(const QSqlDatabase& db, const QDate& begin, const QDate& end)
{
    return countOn(db,
                   QStringLiteral("select count(*) from (") + TDM_Member::GetMemberSql() +
                       QStringLiteral(") a where a.intID > 0") + BuildBirthdayCondition(),
                   BirthdayBounds(begin, end));
}

// Uses a range of one day, with begin and end equal. Numbers are added to what the list already
// holds, and a member without a number adds an empty entry. On an error the method ends quietly
// and the list keeps what was added so far.
void TDM_Model_Member::ListBirthdayMobiles(const QSqlDatabase& db, QStringList& list, const QDate& day)
{
    try {
        TDAOQuery q(db, QStringLiteral("select * from (") + TDM_Member::GetMemberSql() +
                            QStringLiteral(") a where a.intID > 0") + BuildBirthdayCondition() +
                            QStringLiteral(" order by vhrCode"));
        bindAll(q, BirthdayBounds(day, day));
        q.open();
        while (q.next())
            list << q.value(QStringLiteral("vhrMobilePhone")).toString();
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------- low balances

int TDM_Model_Member::CountLowBalanceCards(const QSqlDatabase& db, int kind, double lower, double upper)
{
    QVariantMap values;
    const QString sql = lowBalanceSql(QStringLiteral("select count(*)"), kind, lower, upper, values);
    // An empty text means both bounds are open; it gives 0 without asking the database.
    return sql.isEmpty() ? 0 : countOn(db, sql, values);
}

void TDM_Model_Member::LoadLowBalanceCards(int kind, QStandardItemModel* cardTable, double lower,
                                           double upper)
{
    // Emptied before the check on the bounds, so open bounds leave an empty table and not the rows
    // of an earlier search.
    MemoryTable::Empty(cardTable);
    QVariantMap values;
    const QString sql = lowBalanceSql(QStringLiteral("select *"), kind, lower, upper, values);
    if (sql.isEmpty())
        return;
    TDAOQuery q(mainDb(), sql + QStringLiteral(" order by intID"));
    bindAll(q, values);
    QSqlQueryModel rows;
    TDM_Member::OpenQuery(&rows, q);
    TDM_Member::FillCardTable(&rows, cardTable);
}

// ---------------------------------------------------------------- absence

QStringList TDM_Model_Member::AbsentMemberFields()
{
    // The last two names differ from the query's LastSaleDate and Days; LoadAbsentMembers
    // translates them when it fills a row, so a renaming has to be made in both places.
    return {QStringLiteral("intID"),           QStringLiteral("vhrCode"),   QStringLiteral("vhrName"),
            QStringLiteral("vhrCardNO"),       QStringLiteral("vhrSex"),    QStringLiteral("vhrMobilePhone"),
            QStringLiteral("vhrTel"),          QStringLiteral("txtRemark"), QStringLiteral("dtmCreateTime"),
            QStringLiteral("dtmLastSaleDate"), QStringLiteral("intDays")};
}

int TDM_Model_Member::CountAbsentMembers(const QSqlDatabase& db, int fewest, int most, const QDateTime& now)
{
    QVariantMap values{{QStringLiteral("now"), DbTime::toText(now)}};
    const QString condition = absenceCondition(fewest, most, values);
    // Without a bound every live member would count as absent, so the answer is 0 instead.
    if (condition.isEmpty())
        return 0;
    return countOn(db,
                   QStringLiteral("select count(*) from (") + absenceBaseSql() +
                       QStringLiteral(") y where intID > 0") + condition,
                   values);
}

void TDM_Model_Member::LoadAbsentMembers(int fewest, int most, QStandardItemModel* table,
                                         const QDateTime& now)
{
    MemoryTable::Empty(table);
    QVariantMap values{{QStringLiteral("now"), DbTime::toText(now)}};
    const QString condition = absenceCondition(fewest, most, values);
    if (condition.isEmpty())
        return;
    TDAOQuery q(mainDb(), QStringLiteral("select * from (") + absenceBaseSql() +
                              QStringLiteral(") y where intID > 0") + condition +
                              QStringLiteral(" order by vhrCode"));
    bindAll(q, values);
    q.open();
    while (q.next()) {
        QVariantMap row;
        // These columns have the same name in the query and in the table; the two that differ
        // follow one by one.
        for (const char* f : {"intID", "vhrCode", "vhrName", "vhrCardNO", "vhrSex", "vhrMobilePhone",
                              "vhrTel", "txtRemark", "dtmCreateTime"})
            row.insert(QLatin1String(f), nullable(q.value(QLatin1String(f))));
        row.insert(QStringLiteral("dtmLastSaleDate"), nullable(q.value(QStringLiteral("LastSaleDate"))));
        row.insert(QStringLiteral("intDays"), q.value(QStringLiteral("Days")));
        MemoryTable::Append(table, row);
    }
}

// ---------------------------------------------------------------- credit debts

QStringList TDM_Model_Member::CreditMemberFields()
{
    return {QStringLiteral("ID"),
            QStringLiteral("Code"),
            QStringLiteral("Name"),
            QStringLiteral("Sex"),
            QStringLiteral("CardID"),
            QStringLiteral("Address"),
            QStringLiteral("PostCode"),
            QStringLiteral("Birth"),
            QStringLiteral("IsCNBirth"),
            QStringLiteral("Tel"),
            QStringLiteral("MobilePhone"),
            QStringLiteral("Introducer"),
            QStringLiteral("Remark"),
            QStringLiteral("CreateMan"),
            QStringLiteral("CreateTime"),
            QStringLiteral("EditMan"),
            QStringLiteral("EditTime"),
            QStringLiteral("ShortCode"),
            QStringLiteral("MemberCreditAccountID"),
            QStringLiteral("MoneySurplus")};
}

int TDM_Model_Member::CountCreditMembers(const QSqlDatabase& db, double lower, double upper)
{
    QVariantMap values;
    const QString condition = creditCondition(lower, upper, values);
    if (condition.isEmpty())
        return 0;
    return countOn(db,
                   QStringLiteral("select count(*) from (") + creditBaseSql() +
                       QStringLiteral(") z where intID > 0") + condition,
                   values);
}

// Pages start at 1, and a pageSize of 0 or less loads all rows at once. The table is emptied on
// each call, so it holds one page at a time.
void TDM_Model_Member::LoadCreditMembers(QStandardItemModel* table, double lower, double upper, int page,
                                         int pageSize)
{
    MemoryTable::Empty(table);
    QVariantMap values;
    const QString condition = creditCondition(lower, upper, values);
    if (condition.isEmpty())
        return;
    // One order for every page: the code, then the id (members without a
    // code, or with the same one, keep their place between pages).
    QString sql = creditBaseSql() + condition + QStringLiteral(" order by a.vhrCode, a.intID");
    if (pageSize > 0) {
        sql += QStringLiteral(" limit :pageSize offset :skip");
        values.insert(QStringLiteral("pageSize"), pageSize);
        // Page 3 with 20 rows skips (3 - 1) * 20 = 40 rows; a page below 1 is taken as the first.
        // The product is formed in 64 bits so that a high page number does not overflow an int.
        values.insert(QStringLiteral("skip"), qint64(qMax(page, 1) - 1) * pageSize);
    }
    TDAOQuery q(mainDb(), sql);
    bindAll(q, values);
    q.open();
    // Each pair is the table's field, then the query's column. The first names must stay equal to
    // those in CreditMemberFields. MoneySurplus is passed on as stored, so a debt of 50 shows as
    // -50.
    static const char* const kColumns[][2] = {
        {"ID", "intID"},
        {"Code", "vhrCode"},
        {"Name", "vhrName"},
        {"Sex", "vhrSex"},
        {"CardID", "vhrCardID"},
        {"Address", "vhrAddress"},
        {"PostCode", "vhrPostCode"},
        {"Birth", "vhrBirthday"},
        {"IsCNBirth", "intIsCNBirth"},
        {"Tel", "vhrTel"},
        {"MobilePhone", "vhrMobilePhone"},
        {"Introducer", "vhrIntroducer"},
        {"Remark", "txtRemark"},
        {"CreateMan", "vhrCreateMan"},
        {"CreateTime", "dtmCreateTime"},
        {"EditMan", "vhrEditMan"},
        {"EditTime", "dtmEditTime"},
        {"ShortCode", "vhrShortCode"},
        {"MemberCreditAccountID", "intMemberCreditAccountID"},
        {"MoneySurplus", "decMoneySurplus"},
    };
    while (q.next()) {
        QVariantMap row;
        for (const auto& c : kColumns)
            row.insert(QLatin1String(c[0]), nullable(q.value(QLatin1String(c[1]))));
        MemoryTable::Append(table, row);
    }
}

// ---------------------------------------------------------------- member checks

bool TDM_Model_Member::IsMemberCodeFree(int memberId, const QString& code)
{
    // For a new member, pass an id that no row has, such as 0; any live member with the code then
    // makes it taken.
    return isFree(QStringLiteral("vhrCode"), memberId, code);
}

bool TDM_Model_Member::IsMemberNameFree(int memberId, const QString& name)
{
    return isFree(QStringLiteral("vhrName"), memberId, name);
}

QString TDM_Model_Member::GetMemberMobilePhone(int memberId)
{
    return firstText(QStringLiteral("select vhrMobilePhone from Member_Info where intID = :id"), memberId);
}

QString TDM_Model_Member::GetCardOwnerMobilePhone(int cardId)
{
    // Starts from the card and joins its member, so a card without a member gives an empty text,
    // just as an unknown card does.
    return firstText(
        QStringLiteral("select b.vhrMobilePhone from Member_CardInfo a"
                       " left join Member_Info b on a.intMemberID = b.intID where a.intID = :id"),
        cardId);
}

// A stopFilter of 0 gives the card types in use and 1 the stopped ones; any other value gives
// both. A type whose stop mark was never set counts as in use. A saleType of 0 or less does not
// filter.
void TDM_Model_Member::FillCardTypeLists(int stopFilter, int saleType, QStringList& ids, QStringList& names)
{
    QString sql = QStringLiteral("select intID, vhrName from Member_CardType where intID > 0");
    if (stopFilter == 0 || stopFilter == 1)
        sql += QStringLiteral(" and coalesce(intIsStop, 0) = :stop");
    if (saleType > 0)
        sql += QStringLiteral(" and intSaleType = :saleType");
    TDAOQuery q(mainDb(), sql + QStringLiteral(" order by intShowNO, vhrCode"));
    if (stopFilter == 0 || stopFilter == 1)
        q.bind(QStringLiteral("stop"), stopFilter);
    if (saleType > 0)
        q.bind(QStringLiteral("saleType"), saleType);
    q.open();
    // Both lists grow in step, so ids[i] belongs to names[i] as long as they had equal lengths on
    // entry; neither is cleared here.
    while (q.next()) {
        names << q.value(1).toString();
        ids << QString::number(q.value(0).toInt());
    }
}
