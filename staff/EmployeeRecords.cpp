/*
 * Reads, checks and writes Employee rows, and builds the list query and the choices taken from
 * BaseData. NewEmployee or Load fills a TEmployee, the caller edits it, and Save runs Validate
 * again before writing. An id of 0 makes Save insert a row, an id above 0 makes it update that
 * row. Save and Delete group their steps in a transaction guard and must reach commit() at the
 * end. No state is kept between calls.
 */
#include "staff/EmployeeRecords.h"

#include "core/DbTime.h"
#include "core/TransactionGuard.h"
#include "devices/EnrollDriver.h"
#include "staff/DM_Employee.h"
#include "staff/StaffSql.h"

#include <QSqlRecord>

namespace {

// A null or empty column gives an invalid QDate, which employeeDateValue turns back into a null on
// saving, so an unset date survives a load and save.
QDate employeeDateOf(const QVariant& v)
{
    const QString text = v.toString();
    return text.isEmpty() ? QDate() : DbTime::fromText(text).date();
}

QVariant employeeDateValue(const QDate& d)
{
    return d.isValid() ? QVariant(DbTime::toText(d)) : QVariant(QMetaType(QMetaType::QString));
}

// A live employee other than the given one whose column holds the text.
bool employeeTaken(const char* column, const QString& text, int id)
{
    // The column name is placed in the statement text because a placeholder cannot stand for one,
    // so callers must pass fixed names and never user input. The text itself is bound. Leaving out
    // the row's own id lets an employee be saved with an unchanged code; for a new employee the id
    // is 0.
    return StaffSql::scalar(QStringLiteral("select count(*) from Employee where coalesce(bitIsDel, 0) = 0"
                                           " and %1 = ? and intID <> ?")
                                .arg(QLatin1String(column)),
                            {text, id})
               .toInt() > 0;
}

} // namespace

TEnrollLinks::Table TEmployeeRecords::EnrollTable()
{
    // The text says that the employee does not exist. Delete uses this same description to find
    // the fingerprints it has to drop.
    return {EnrollIdentityType::Employee, QStringLiteral("EmployeeEnroll"), QStringLiteral("intEmployeeID"),
            QStringLiteral("员工不存在")};
}

QString TEmployeeRecords::NextCode()
{
    StaffSql::db();
    // The glob test leaves out codes holding anything but digits, so "A12" does not count. The
    // cast compares the rest as numbers: 10 ranks above 9, whereas as text "9" would come last.
    const QString code = DMSys->GenerateCode(
        "select max(cast(vhrCode as integer)) as maxcode from Employee"
        " where coalesce(bitIsDel, 0) = 0 and vhrCode <> '' and vhrCode not glob '*[^0-9]*'",
        QStringLiteral("员工编码"));
    // "-1" is taken as the sign that no code could be made; the caller then gets an empty code,
    // which Validate refuses until one is entered.
    return code == QStringLiteral("-1") ? QString() : code;
}

TEmployeeRecords::TEmployee TEmployeeRecords::NewEmployee(bool regular, int jobId)
{
    TEmployee e;
    e.status = regular ? Regular : OnTrial;
    e.jobId = jobId > 0 ? jobId : 0;
    // The code is only proposed, not reserved. If another employee is saved with it first,
    // Validate reports it as used when this one is saved.
    e.code = NextCode();
    return e;
}

std::optional<TEmployeeRecords::TEmployee> TEmployeeRecords::Load(int id)
{
    if (id <= 0)
        return std::nullopt;
    QSqlQuery q = StaffSql::run(QStringLiteral("select * from Employee where intID = ?"), {id});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    TEmployee e;
    e.id = r.value("intID").toInt();
    e.code = r.value("vhrCode").toString();
    e.name = r.value("vhrName").toString();
    e.sex = r.value("vhrSex").toString();
    e.birthday = employeeDateOf(r.value("dtmBirthday"));
    e.cardNO = r.value("vhrCardNO").toString();
    e.work = employeeDateOf(r.value("dtmWork"));
    // A null department or job reads as 0, and Save writes 0 back as null.
    e.deptId = r.value("intDeptID").toInt();
    e.jobId = r.value("intJobID").toInt();
    e.address = r.value("vhrAddress").toString();
    e.postNO = r.value("vhrPostNO").toString();
    e.linkTel = r.value("vhrLinkTel").toString();
    e.mobile = r.value("vhrMobile").toString();
    e.email = r.value("vhrEMail").toString();
    e.qq = r.value("vhrQQ").toString();
    e.diploma = r.value("vhrDiploma").toString();
    e.nativePlace = r.value("vrhNativePlace").toString();
    e.basePay = Money::fromVariant(r.value("decBasePay"));
    e.empCardCode = r.value("vhrEmpCardCode").toString();
    e.status = r.value("intStatus").toInt();
    return e;
}

TEmployeeRecords::TCheck TEmployeeRecords::Validate(const TEmployee& e)
{
    // The checks use the trimmed texts because Save stores them trimmed; " 007 " must collide with
    // an existing "007". A name of spaces alone counts as empty.
    const QString code = e.code.trimmed();
    const QString name = e.name.trimmed();
    if (code.isEmpty())
        return {QStringLiteral("编码不能为空！"), QStringLiteral("vhrCode")};
    if (name.isEmpty())
        return {QStringLiteral("姓名不能为空！"), QStringLiteral("vhrName")};
    if (employeeTaken("vhrCode", code, e.id))
        return {QStringLiteral("编码已被使用，请重新输入未使用的编码！"), QStringLiteral("vhrCode")};
    if (employeeTaken("vhrName", name, e.id))
        return {QStringLiteral("姓名不能重复，请重新输入！"), QStringLiteral("vhrName")};
    // An empty card code skips the uniqueness check, so many employees can be without a card.
    const QString card = e.empCardCode.trimmed();
    if (!card.isEmpty() && employeeTaken("vhrEmpCardCode", card, e.id))
        return {QStringLiteral("卡号不能重复，请重新输入！"), QStringLiteral("vhrEmpCardCode")};
    return {};
}

int TEmployeeRecords::Save(const TEmployee& e, const std::function<void(int id)>& afterRow)
{
    // The unit opens before the check so that the uniqueness queries and the write belong to the
    // same transaction. A failed check leaves before commit().
    TransactionGuard unit(StaffSql::db());
    const TCheck check = Validate(e);
    if (!check.ok())
        RaiseError(check.message);
    // The order is that of the columns in both statements below; the values are matched by
    // position only. A new column needs its value here and its place in the update and the insert
    // alike. The update adds the id as the twentieth value, while the insert sets bitIsDel to 0 in
    // its own text.
    const QVariantList values{e.code.trimmed(),
                              e.name.trimmed(),
                              StaffSql::textOrNull(e.sex),
                              employeeDateValue(e.birthday),
                              StaffSql::textOrNull(e.cardNO),
                              employeeDateValue(e.work),
                              e.deptId > 0 ? QVariant(e.deptId) : QVariant(QMetaType(QMetaType::Int)),
                              e.jobId > 0 ? QVariant(e.jobId) : QVariant(QMetaType(QMetaType::Int)),
                              StaffSql::textOrNull(e.address),
                              StaffSql::textOrNull(e.postNO),
                              StaffSql::textOrNull(e.linkTel),
                              StaffSql::textOrNull(e.mobile),
                              StaffSql::textOrNull(e.email),
                              StaffSql::textOrNull(e.qq),
                              StaffSql::textOrNull(e.diploma),
                              StaffSql::textOrNull(e.nativePlace),
                              e.basePay.rounded2().toVariant(),
                              StaffSql::textOrNull(e.empCardCode.trimmed()),
                              e.status};
    int id = e.id;
    if (id > 0) {
        QVariantList withId = values;
        withId << id;
        StaffSql::run(
            QStringLiteral("update Employee set vhrCode = ?, vhrName = ?, vhrSex = ?, dtmBirthday = ?,"
                           " vhrCardNO = ?, dtmWork = ?, intDeptID = ?, intJobID = ?, vhrAddress = ?,"
                           " vhrPostNO = ?, vhrLinkTel = ?, vhrMobile = ?, vhrEMail = ?, vhrQQ = ?,"
                           " vhrDiploma = ?, vrhNativePlace = ?, decBasePay = ?, vhrEmpCardCode = ?,"
                           " intStatus = ? where intID = ?"),
            withId);
    } else {
        QSqlQuery q = StaffSql::run(
            QStringLiteral(
                "insert into Employee (vhrCode, vhrName, vhrSex, dtmBirthday, vhrCardNO, dtmWork,"
                " intDeptID, intJobID, vhrAddress, vhrPostNO, vhrLinkTel, vhrMobile, vhrEMail, vhrQQ,"
                " vhrDiploma, vrhNativePlace, decBasePay, vhrEmpCardCode, intStatus, bitIsDel)"
                " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            values);
        // The new id is taken from the insert's own query, before afterRow can run other
        // statements.
        id = q.lastInsertId().toInt();
    }
    // The callback runs after the row exists, so it can link to the id, and before the commit, so
    // an exception from it keeps the commit from being reached.
    if (afterRow)
        afterRow(id);
    unit.commit();
    return id;
}

void TEmployeeRecords::SetStatus(int id, int status)
{
    if (id <= 0)
        return;
    StaffSql::run(QStringLiteral("update Employee set intStatus = ? where intID = ?"), {status, id});
}

void TEmployeeRecords::Delete(int id)
{
    if (id <= 0)
        return;
    // The fingerprints and the deletion mark change together. Without the guard, a failure in the
    // second step would leave a live employee whose fingerprints are gone.
    TransactionGuard unit(StaffSql::db());
    TEnrollLinks::DeleteOwnerEnrollments(EnrollTable(), id);
    StaffSql::run(QStringLiteral("update Employee set bitIsDel = 1 where intID = ?"), {id});
    unit.commit();
}

QString TEmployeeRecords::ListSql(const QString& condition)
{
    // Wrapping the base query lets the condition and the order use vhrDeptName and vhrJobName like
    // ordinary columns. "intID > 0" gives the appended " and ..." a where clause to continue, even
    // when the condition is empty.
    return QStringLiteral(
               "select intID, vhrCode, vhrEmpCardCode, vhrName, vhrSex, dtmBirthday, vhrCardNO,"
               " decBasePay, intStatus, vhrJobName, vhrDeptName, dtmWork, vhrDiploma, vhrAddress,"
               " vrhNativePlace, vhrPostNO, vhrLinkTel, vhrMobile, vhrEMail, vhrQQ, intJobID from (") +
           TDM_Employee::EmployeeSql() + QStringLiteral(") a where intID > 0 ") + condition +
           QStringLiteral(" order by vhrCode");
}

QList<TEmployeeRecords::TChoice> TEmployeeRecords::BaseDataChoices(const QString& rootName)
{
    QList<TChoice> list;
    // If several top-level nodes share the name, min() picks the one with the lowest id. If there
    // is none it yields null, which equals no parent id, and the list comes back empty.
    QSqlQuery q = StaffSql::run(
        QStringLiteral("select c.vhrName, c.intID from BaseData c where coalesce(c.bitIsStoped, 0) = 0"
                       " and c.intParentID = (select min(r.intID) from BaseData r"
                       " where r.intParentID = 0 and r.vhrName = ?)"
                       " order by c.intShowNO, c.vhrCode"),
        {rootName});
    while (q.next())
        list << TChoice{q.value(0).toString(), q.value(1).toInt()};
    return list;
}
