/*
 * Loads, checks, saves and soft-deletes customer records in Member_Info. A form is expected to run
 * CheckRecord for a readable message, then Write, which repeats the code test inside its
 * transaction because the data can change between the two. One column list, kWrittenColumns,
 * drives the insert, the update and the loaded state used to detect changes made elsewhere.
 * Refusals and SQL failures leave through RaiseError before the unit is committed.
 */
#include "members/MemberInfo.h"

#include "core/CommonFunctions.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"
#include "core/WriteChecks.h"
#include "core/dm_DAO.h"
#include "devices/EnrollLinks.h"
#include "devices/dm_Enroll.h"
#include "members/MemberController.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

void RunMemberInfo(QSqlQuery& q)
{
    if (!q.exec())
        RaiseError(q.lastError().text());
}

// An invalid time becomes a null value and not the earliest date-time that the photo log stores.
QVariant TimeValue(const QDateTime& dt)
{
    return dt.isValid() ? QVariant(DbTime::toText(dt)) : QVariant();
}

// The columns the member form writes, in the order Write binds them.
const QString kWrittenColumns = QStringLiteral("vhrCode, vhrName, vhrShortCode, vhrSex, vhrBirthday, "
                                               "intIsCNBirth, vhrCardID, vhrMobilePhone, vhrTel,"
                                               " vhrPostCode, vhrAddress, vhrIntroducer, txtRemark, "
                                               "vhrCreateMan, dtmCreateTime, vhrEditMan, dtmEditTime,"
                                               " vhrSketchImage, vhrMainImage");

// The refusal of a code another live member holds, naming it.
QString codeTakenText(const QString& code)
{
    return QStringLiteral("顾客编码【%1】已被使用,请重新输入新编码").arg(code);
}

// Inside the unit: a code the member is given (a new member's, or a changed
// one) is held by no other live member. Taken on another workstation since
// the form checked it, the save is refused and nothing is written. Twins
// stored before keep their codes through a save that does not change them.
void RequireCodeFree(const QSqlDatabase& db, int memberId, const QString& code)
{
    QSqlQuery q(db);
    // The inner select lifts the test when the member already holds this code. If members 7 and 9
    // both have 000021, saving 7 unchanged finds no row and passes; changing 7 to 000030 while
    // member 12 holds it returns a row and is refused. Soft-deleted members do not count, so their
    // codes can be given again.
    q.prepare(QStringLiteral("select 1 from Member_Info where coalesce(intIsDel, 0) = 0 and vhrCode = :code"
                             " and intID <> :id and not exists (select 1 from Member_Info"
                             " where intID = :self and vhrCode = :same) limit 1"));
    q.bindValue(QStringLiteral(":code"), code);
    q.bindValue(QStringLiteral(":id"), memberId);
    q.bindValue(QStringLiteral(":self"), memberId);
    q.bindValue(QStringLiteral(":same"), code);
    RunMemberInfo(q);
    if (q.next())
        RaiseError(codeTakenText(code));
}

} // namespace

QString TMemberInfo::BirthdayText(const QString& typed)
{
    // One digit anywhere is enough to keep the whole text: "1990-  -  " comes back as typed, while
    // the bare mask gives an empty string. Whether the date is valid is left to CheckRecord.
    for (const QChar c : typed)
        if (c.isDigit())
            return typed;
    return QString();
}

// The delete flag is not tested here, so a soft-deleted member still loads. Callers tell a missing
// row by ID 0.
TMemberRecord TMemberInfo::Load(int memberId)
{
    TMemberRecord r;
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("select * from Member_Info where intID = :id"));
    q.bindValue(QStringLiteral(":id"), memberId);
    RunMemberInfo(q);
    if (!q.next())
        return r;
    // Reads by column name, because the order of a "select *" follows the table. A null column
    // becomes an empty string.
    auto text = [&](const char* column) { return q.value(QLatin1String(column)).toString(); };
    r.ID = q.value(QStringLiteral("intID")).toInt();
    r.Code = text("vhrCode");
    r.Name = text("vhrName");
    r.ShortCode = text("vhrShortCode");
    r.Sex = text("vhrSex");
    r.Birthday = BirthdayText(text("vhrBirthday"));
    r.IsCNBirth = q.value(QStringLiteral("intIsCNBirth")).toInt() == 1;
    r.CardID = text("vhrCardID");
    r.MobilePhone = text("vhrMobilePhone");
    r.Tel = text("vhrTel");
    r.PostCode = text("vhrPostCode");
    r.Address = text("vhrAddress");
    r.Introducer = text("vhrIntroducer");
    r.Remark = text("txtRemark");
    r.CreateMan = text("vhrCreateMan");
    r.CreateTime = DbTime::fromText(text("dtmCreateTime"));
    r.EditMan = text("vhrEditMan");
    r.EditTime = DbTime::fromText(text("dtmEditTime"));
    r.SketchImage = text("vhrSketchImage");
    r.MainImage = text("vhrMainImage");
    return r;
}

// Stops at the first broken rule, so the order of the tests decides which message the user sees.
// The field argument is set only on a failure and keeps its old content when the record passes.
QString TMemberInfo::CheckRecord(const TMemberRecord& r, QString* field)
{
    auto fail = [&](const char* name, const QString& message) {
        if (field)
            *field = QLatin1String(name);
        return message;
    };
    if (r.Code.trimmed().isEmpty())
        return fail("Code", QStringLiteral("编码不能为空"));
    if (TDMSys::ClassifyText(r.Code) != 0)
        return fail("Code", QStringLiteral("编码只能为数字"));
    if (r.Name.trimmed().isEmpty())
        return fail("Name", QStringLiteral("姓名不能为空"));
    // Text without a digit means no birthday and skips the format test, so the untouched mask is
    // accepted.
    if (!BirthdayText(r.Birthday).isEmpty() && !IsValidMonthDay(r.Birthday))
        return fail("Birthday", QStringLiteral("生日格式不正确"));
    // Without a MemberController this early test is skipped; Write still makes its own through
    // RequireCodeFree.
    if (MemberController && !MemberController->IsMemberCodeFree(r.ID, r.Code))
        return fail("Code", codeTakenText(r.Code));
    return QString();
}

TLoadedState TMemberInfo::LoadedState(int memberId)
{
    TLoadedState state(QStringLiteral("会员"));
    // Uses the same column list as Write, so a change elsewhere to a column that a save would
    // overwrite is noticed. A column added to the list is covered here too.
    state.Record(QStringLiteral("select %1 from Member_Info where intID = ? and coalesce(intIsDel, 0) = 0")
                     .arg(kWrittenColumns),
                 {memberId});
    return state;
}

// The order matters: the unit opens first, then come the check against the loaded state and the
// code test, then the write, and commit is last. Moving a check outside the unit would let another
// workstation change the row between the check and the write.
int TMemberInfo::Write(const TMemberRecord& r, TLoadedState* loaded)
{
    const bool isNew = r.ID == 0;
    const QSqlDatabase db = DMSys->Connection();
    TransactionGuard unit(db);
    // A new member has no earlier row to compare with.
    if (loaded && !isNew)
        loaded->Check(db);
    // Tests the code cut to 20 characters, the same form that is stored below; testing the longer
    // text could miss a clash.
    RequireCodeFree(db, r.ID, r.Code.left(20));
    QSqlQuery q(db);
    const QString& columns = kWrittenColumns;
    // Each name yields its own placeholder: vhrCode becomes ":vhrCode" in the insert and "vhrCode
    // = :vhrCode" in the update. The separator in kWrittenColumns must therefore stay a comma and
    // a space.
    const QStringList names = columns.split(QStringLiteral(", "));
    if (isNew) {
        QStringList params;
        for (const QString& n : names)
            params << QLatin1Char(':') + n.trimmed();
        q.prepare(QStringLiteral("insert into Member_Info (%1, intIsDel) values (%2, 0)")
                      .arg(columns, params.join(QStringLiteral(", "))));
    } else {
        QStringList sets;
        for (const QString& n : names)
            sets << n.trimmed() + QStringLiteral(" = :") + n.trimmed();
        q.prepare(QStringLiteral("update Member_Info set %1 where intID = :id")
                      .arg(sets.join(QStringLiteral(", "))));
        q.bindValue(QStringLiteral(":id"), r.ID);
    }
    // No birthday is stored as no value, as the other empty dates are:
    // never the mask.
    const QVariant birthday = BirthdayText(r.Birthday).isEmpty() ? QVariant() : QVariant(r.Birthday);
    // Paired with the names by position, so it must keep the order and length of kWrittenColumns.
    // A column added to one and not the other puts values under wrong names or reads past the end
    // of a list.
    const QList<QVariant> values{r.Code.left(20),
                                 r.Name.left(20),
                                 r.ShortCode.left(10),
                                 r.Sex,
                                 birthday,
                                 r.IsCNBirth ? 1 : 0,
                                 r.CardID,
                                 r.MobilePhone,
                                 r.Tel,
                                 r.PostCode,
                                 r.Address,
                                 r.Introducer,
                                 r.Remark,
                                 r.CreateMan,
                                 TimeValue(r.CreateTime),
                                 r.EditMan,
                                 TimeValue(r.EditTime),
                                 r.SketchImage,
                                 r.MainImage};
    for (int i = 0; i < names.size(); ++i)
        q.bindValue(QLatin1Char(':') + names.at(i).trimmed(), values.at(i));
    RunMemberInfo(q);
    const int id = isNew ? q.lastInsertId().toInt() : r.ID;
    // Refreshes the form's state within the unit, after the write, so that the next save from the
    // same form is compared with what this one stored and not with the values before it. A new
    // member first gets a state built for the id just assigned.
    if (loaded) {
        if (isNew)
            *loaded = LoadedState(id);
        loaded->Retake(db);
    }
    unit.commit();
    return id;
}

int TMemberInfo::OpenCardCount(int memberId)
{
    QSqlQuery q(DMSys->Connection());
    // The null test is needed because null <> '退卡' is not true in SQL; without it, cards with no
    // status reason would not count and their member could be deleted.
    q.prepare(QStringLiteral("select count(*) from Member_CardInfo where intMemberID = :id"
                             " and (vhrStatusReason is null or vhrStatusReason <> '退卡')"));
    q.bindValue(QStringLiteral(":id"), memberId);
    RunMemberInfo(q);
    return q.next() ? q.value(0).toInt() : 0;
}

Money TMemberInfo::CreditBalance(int memberId)
{
    QSqlQuery q(DMSys->Connection());
    // The join yields no row when the member has no credit account, and the balance then keeps its
    // initial value.
    q.prepare(QStringLiteral("select a.decMoneySurplus from Member_Account a, Member_Info m"
                             " where m.intID = :id and a.intID = m.intMemberCreditAccountID"));
    q.bindValue(QStringLiteral(":id"), memberId);
    RunMemberInfo(q);
    Money balance;
    if (q.next())
        Money::parse(q.value(0).toString(), &balance);
    return balance;
}

// Returns true whenever it returns at all; a refusal or failure is raised instead. OpenCardCount
// queries the same DMSys connection, so its count belongs to this unit.
bool TMemberInfo::DeleteMember(int memberId)
{
    const QSqlDatabase db = DMSys->Connection();
    TransactionGuard unit(db);
    // Counted inside the unit: a card issued to the member on another
    // workstation meanwhile keeps the member.
    if (OpenCardCount(memberId) > 0)
        RaiseError(QStringLiteral("已办理会员卡,不能删除"));
    // Any standard exception from the fingerprint removal is replaced by one message for the user.
    // Raising it again also keeps the member from being marked deleted below. The removal is
    // skipped when dm_DAO or dm_Enroll does not exist.
    try {
        if (dm_DAO && dm_Enroll)
            TEnrollLinks::DeleteOwnerEnrollments(TEnrollLinks::MemberTable(), memberId);
    } catch (const std::exception&) {
        RaiseError(QStringLiteral("删除指纹失败"));
    }
    QSqlQuery q(db);
    // Only the flag changes and the row keeps its code and name. Queries that want live members
    // must test intIsDel themselves.
    q.prepare(QStringLiteral("update Member_Info set intIsDel = 1 where intID = :id"));
    q.bindValue(QStringLiteral(":id"), memberId);
    RunMemberInfo(q);
    unit.commit();
    return true;
}
