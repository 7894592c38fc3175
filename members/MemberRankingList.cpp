/*
 * Ranks buyers by the money of their sale bills and counts the people in the member file, each
 * with one SQL statement. Load builds its text in pieces: an inner query groups the bills by buyer
 * under the alias z, and outer subselects look up code, name and sex for each group. The rows go
 * into the caller's model, while the return value is just the date caption. CountMembers is
 * independent of Load and reads another table. Both log numbered steps, so the last marker shows
 * how far a call got.
 */
#include "members/MemberRankingList.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Log.h"
#include "core/SqlDates.h"
#include "members/DM_Member.h"

#include <QSqlQueryModel>

namespace {

// A trace step in the log file when logging is on.
void trace(const QString& marker)
{
    const QString file = TDMSys::GetLogFileName();
    if (!file.isEmpty())
        TLog::AppendStep(file, DMSys->GetNow(), marker);
}

// A buyer's first non-empty value of a column, by bill.
QString firstOf(const QString& column)
{
    // The lookup depends on the alias z of the query around it. It reads the buyer's bills without
    // the filters of the grouped sum and takes the value from the lowest intID that has one. The
    // column name goes into the SQL as text, so it has to be a fixed name.
    return QStringLiteral("(select %1 from Sale_Bill where intBuyerID = z.intBuyerID and %1 is not null"
                          " order by intID limit 1) as %1")
        .arg(column);
}

} // namespace

QString TMemberRankingList::Load(QSqlQueryModel* model, bool all, const QDate& begin, const QDate& end,
                                 const QString& beginText, const QString& endText)
{
    trace(QStringLiteral("LoadData=1"));
    QString condition;
    QString caption;
    const bool dated = !all && begin.isValid() && end.isValid();
    if (all) {
        caption = QStringLiteral("统计日期:所有");
    } else if (dated) {
        condition = QStringLiteral(" and %1 between :begin and :end")
                        .arg(SqlDates::DateOf(QStringLiteral("dtmFillDate")));
        caption = QStringLiteral("统计日期:从%1到%2")
                      .arg(beginText.isEmpty() ? begin.toString(QStringLiteral("yyyy-MM-dd")) : beginText,
                           endText.isEmpty() ? end.toString(QStringLiteral("yyyy-MM-dd")) : endText);
    }
    trace(QStringLiteral("LoadData=2"));
    const QString sql =
        QStringLiteral("select z.intBuyerID, ") + firstOf(QStringLiteral("vhrBuyerCode")) +
        QStringLiteral(", ") + firstOf(QStringLiteral("vhrBuyerName")) + QStringLiteral(", ") +
        firstOf(QStringLiteral("intBuyerSex")) +
        QStringLiteral(
            ", z.TotalMoney, z.SaleCount from ("
            " select intBuyerID, sum(decAccountReceivable) as TotalMoney, count(*) as SaleCount"
            " from Sale_Bill where coalesce(intBackOut, 0) = 0 and intIsAccount = 1 and intBuyerID > 0"
            " and coalesce(vhrBuyerName, '') not like '%散客%'") +
        condition + QStringLiteral(" group by intBuyerID) z order by z.TotalMoney desc");
    trace(QStringLiteral("LoadData=3"));
    TDAOQuery q(DMSys->Connection(), sql);
    // The placeholders :begin and :end are in the text when dated is true, so they are bound under
    // the same test.
    if (dated) {
        q.bind(QStringLiteral("begin"), begin.toString(QStringLiteral("yyyy-MM-dd")));
        q.bind(QStringLiteral("end"), end.toString(QStringLiteral("yyyy-MM-dd")));
    }
    TDM_Member::OpenQuery(model, q);
    trace(QStringLiteral("LoadData=4"));
    return caption;
}

TMemberRankingList::HeadCounts TMemberRankingList::CountMembers()
{
    trace(QStringLiteral("LoadFooter=1"));
    TDAOQuery q(DMSys->Connection(),
                QStringLiteral("select count(*) as TotalCount,"
                               " sum(case when vhrSex = '男' then 1 else 0 end) as ManCount,"
                               " sum(case when vhrSex = '女' then 1 else 0 end) as WomanCount"
                               " from Member_Info where (intIsDel is null or intIsDel = 0)"));
    trace(QStringLiteral("LoadFooter=2"));
    q.open();
    trace(QStringLiteral("LoadFooter=3"));
    HeadCounts counts;
    // Over an empty table sum gives NULL, which toInt turns into 0.
    if (q.next()) {
        counts.Total = q.value(0).toInt();
        counts.Men = q.value(1).toInt();
        counts.Women = q.value(2).toInt();
    }
    trace(QStringLiteral("LoadFooter=4"));
    return counts;
}
