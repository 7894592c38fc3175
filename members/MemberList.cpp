/*
 * Supplies the customer list: its grid columns, its select text, the quick search condition and
 * the head counts. SetUp prepares the page model once, then Open runs SelectText with a condition
 * such as the one QuickFindCondition builds. Condition text and bound values travel together in a
 * TQueryWhere, so user input reaches the SQL as parameters. RegenerateCodes is the one part that
 * writes, and it renumbers the live members in a single transaction.
 */
#include "members/MemberList.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/SqlPageModel.h"
#include "core/TransactionGuard.h"
#include "core/vx_SQLTools.h"
#include "core/vx_StrTools.h"
#include "members/DM_Member.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

void Run(QSqlQuery& q)
{
    if (!q.exec())
        RaiseError(q.lastError().text());
}

// Live members: the delete flag 0 or empty. Written as the live members'
// code index is, so that the list reads that index in order.
const char* const kLive = "coalesce(intIsDel, 0) = 0";
// The members the list shows, as its select filters them.
const char* const kListed = "coalesce(intIsDel, 0) = 0 and intID > 0";

} // namespace

const QList<std::pair<QString, QString>>& TMemberList::Columns()
{
    // The field names must match columns that SelectText returns. CardCount and decMoneySurplus
    // are computed there by subselects; the other names are read from Member_Info through m.*.
    static const QList<std::pair<QString, QString>> columns{{"vhrCode", "编码"},
                                                            {"vhrName", "姓名"},
                                                            {"vhrSex", "性别"},
                                                            {"vhrBirthday", "生日"},
                                                            {"intIsCNBirth", "农历"},
                                                            {"vhrShortCode", "拼音简码"},
                                                            {"decMoneySurplus", "挂账余额"},
                                                            {"vhrCardID", "身份证号"},
                                                            {"vhrAddress", "地址"},
                                                            {"vhrPostCode", "邮编"},
                                                            {"vhrMobilePhone", "移动电话"},
                                                            {"vhrTel", "联系电话"},
                                                            {"CardCount", "办卡数"},
                                                            {"txtRemark", "备注"},
                                                            {"vhrCreateMan", "创建人"},
                                                            {"dtmCreateTime", "创建时间"},
                                                            {"vhrEditMan", "修改人"},
                                                            {"dtmEditTime", "修改时间"}};
    return columns;
}

void TMemberList::SetUp(TSqlPageModel* model)
{
    QList<TSqlPageModel::TColumn> columns;
    for (const auto& [field, caption] : Columns()) {
        // Turns values into text for display. The lunar flag gets its own function below: 1 shows
        // the caption, while 0 or null shows an empty cell.
        TSqlPageModel::TColumn c{field, caption, [](const QVariant& v) { return QVariant(v.toString()); }};
        if (field == QLatin1String("intIsCNBirth"))
            c.Shown = [](const QVariant& v) {
                return QVariant(v.toInt() == 1 ? QStringLiteral("农历") : QString());
            };
        columns << c;
    }
    model->SetColumns(columns);
    model->SetKeyField(QStringLiteral("intID"));
    model->SetDefaultOrder({{QStringLiteral("vhrCode")}});
}

// The result is a continuation, not a full condition: each part starts with " and ", so it has to
// follow an existing test, as it does at the end of SelectText. With no usable value, both text
// and parameters stay empty and the list is unfiltered.
TQueryWhere TMemberList::QuickFindCondition(const QString& lookupCondition)
{
    TQueryWhere where;
    const QList<std::pair<const char*, const char*>> tests{{"MemberCode", "vhrCode"},
                                                           {"MemberName", "vhrName"},
                                                           {"PYCode", "vhrShortCode"},
                                                           {"MobilePhone", "vhrMobilePhone"}};
    for (const auto& [key, column] : tests) {
        // The value is trimmed only to see whether it is blank; blanks around a real value stay
        // part of the search.
        const QString value = Tvx_StrTools::GetEncodedParamValue(lookupCondition, QLatin1String(key));
        if (value.trimmed().isEmpty())
            continue;
        // Numbered by the parameters collected so far, not by the position in tests, so skipped
        // fields leave no gap. With only MemberCode 12 and MobilePhone 138 given, the code binds
        // to :mf1 and the phone to :mf2.
        const QString name = QStringLiteral(":mf%1").arg(where.Params.size() + 1);
        where.Text +=
            QStringLiteral(" and %1 like %2").arg(QLatin1String(column), name) + Tvx_SQLTools::LikeEscape();
        where.Params.append({name, Tvx_SQLTools::LikeContaining(value)});
    }
    return where;
}

// The inner select computes the card count and balance and the outer one filters, so a condition
// may also test CardCount or decMoneySurplus by name. Cards with an empty status reason count as
// not returned, as in TMemberInfo::OpenCardCount. Both texts go into one arg call, so a percent
// mark followed by a digit in the condition is not taken for a place to fill.
QString TMemberList::SelectText(const TQueryWhere& where)
{
    // The unary plus keeps SQLite from reading the table in id order for
    // "intID>0" when the live members' index serves the list.
    return QStringLiteral("Select * from (select m.*,"
                          " (select count(*) from Member_CardInfo c where c.intMemberID = m.intID"
                          " and (c.vhrStatusReason is null or c.vhrStatusReason <> '退卡')) as CardCount,"
                          " (select a.decMoneySurplus from Member_Account a"
                          " where a.intID = m.intMemberCreditAccountID) as decMoneySurplus"
                          " from Member_Info m where %1) a where +intID>0 %2")
        .arg(QLatin1String(kLive), where.Text);
}

void TMemberList::Open(TSqlPageModel* model, const TQueryWhere& where)
{
    model->Open(DMSys->Connection(), SelectText(where), where.Params);
}

// Counts all the listed members, whatever search the grid currently shows.
QString TMemberList::CountsText()
{
    QSqlQuery q(DMSys->Connection());
    // A sum over no rows is null in SQL, so coalesce turns it into 0 for an empty table.
    q.prepare(QStringLiteral(
                  "select count(*), coalesce(sum(case when vhrSex = '男' then 1 else 0 end), 0),"
                  " coalesce(sum(case when vhrSex = '女' then 1 else 0 end), 0) from Member_Info where ") +
              QLatin1String(kListed));
    Run(q);
    q.next();
    const int total = q.value(0).toInt();
    const int men = q.value(1).toInt();
    const int women = q.value(2).toInt();
    // The last figure is the remainder and includes members with no sex entered: of 10 members
    // with 4 men and 5 women, 1 is other.
    return QStringLiteral("总顾客数：%1人；　男顾客数：%2人；　女顾客数：%3人；　其它：%4人")
        .arg(total)
        .arg(men)
        .arg(women)
        .arg(total - men - women);
}

// Existing codes are discarded, not reformatted, so a member may end up with a different number.
// The whole renumbering is one unit, so a failure halfway does not commit a mix of old, empty and
// new codes.
void TMemberList::RegenerateCodes()
{
    const QSqlDatabase db = DMSys->Connection();
    TransactionGuard unit(db);
    QSqlQuery clear(db);
    // Cleared first, so no live member still holds an old code while the new ones are handed out.
    // Soft-deleted members keep theirs.
    clear.prepare(QStringLiteral("update Member_Info set vhrCode = null where ") + QLatin1String(kLive));
    Run(clear);
    QSqlQuery ids(db);
    ids.prepare(QStringLiteral("select intID from Member_Info where ") + QLatin1String(kLive) +
                QStringLiteral(" order by intID"));
    Run(ids);
    // The ids are read to the end before the updates start, so the table is not changed while this
    // select is still being stepped through.
    QList<int> list;
    while (ids.next())
        list << ids.value(0).toInt();
    // Each code is stored before the next one is requested, so the numbering sees the codes
    // already given if it looks at the table. Collecting the codes first and storing them
    // afterwards would change that.
    for (int id : list) {
        QString code;
        DM_Member->NextMemberCode(code);
        QSqlQuery set(db);
        set.prepare(QStringLiteral("update Member_Info set vhrCode = :code where intID = :id"));
        set.bindValue(QStringLiteral(":code"), code);
        set.bindValue(QStringLiteral(":id"), id);
        Run(set);
    }
    unit.commit();
}

// MemberCode and MemberName are the same keys that QuickFindCondition reads, so a rename must be
// made in both places. The values are written through the encoding setter, to be read back with
// its matching getter.
QString TMemberList::MemberChoice(int id, const QString& code, const QString& name)
{
    QString text;
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("MemberID"), QString::number(id));
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("MemberCode"), code);
    Tvx_StrTools::SetEncodedParamValue(text, QStringLiteral("MemberName"), name);
    return text;
}
