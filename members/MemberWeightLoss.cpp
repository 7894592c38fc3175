/*
 * Stores one row of body measurements and notes per member and describes its fields for a form.
 * NumberFields and TextFields are the source of the column names: AllColumns joins them with
 * WeightLossMode, and both Load and Save work from that list. Values travel as a hash keyed by
 * column name, so what Load returns can be edited and handed back to Save. Failed statements end
 * in RaiseError with the database's message.
 */
#include "members/MemberWeightLoss.h"

#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/TransactionGuard.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

void RunMemberWeightLoss(QSqlQuery& q)
{
    if (!q.exec())
        RaiseError(q.lastError().text());
}

// A field added to one of the two lists is read and written without further change here, but the
// table must have a column of that name. The names enter the SQL unquoted and serve as placeholder
// names too, so they have to be plain identifiers.
QStringList AllColumns()
{
    QStringList columns;
    for (const auto& f : TMemberWeightLoss::NumberFields())
        columns << QLatin1String(f.Column);
    for (const auto& f : TMemberWeightLoss::TextFields())
        columns << QLatin1String(f.Column);
    columns << QStringLiteral("WeightLossMode");
    return columns;
}

} // namespace

const QList<TMemberWeightLoss::Field>& TMemberWeightLoss::NumberFields()
{
    // The captions hold Chinese text and cannot be read through QLatin1String as the column names
    // are.
    static const QList<Field> fields{{"Height", "身高：", "cm"},
                                     {"Weight", "体重：", "kg"},
                                     {"OnBustGirth", "上胸围：", "cm"},
                                     {"UnderBustGirth", "下胸围：", "cm"},
                                     {"StomachGirth", "胃围：", "cm"},
                                     {"NavelGirth", "脐围：", "cm"},
                                     {"AbdomenGirth", "腹围：", "cm"},
                                     {"LeftArm", "胳膊左：", "cm"},
                                     {"RightArm", "胳膊右：", "cm"},
                                     {"LeftThigh", "大腿左：", "cm"},
                                     {"RightThigh", "大腿右：", "cm"},
                                     {"LeftCalf", "小腿左：", "cm"},
                                     {"RightCalf", "小腿右：", "cm"},
                                     {"BB", "BB：", "cm"},
                                     {"LeftBP", "BP左：", "cm"},
                                     {"RightBP", "BP右：", "cm"},
                                     {"StandardBustHeight", "标准胸高：", "cm"},
                                     {"StandardWeight", "标准休重：", "kg"}};
    return fields;
}

const QList<TMemberWeightLoss::Field>& TMemberWeightLoss::TextFields()
{
    static const QList<Field> fields{
        {"FatnessCause", "肥胖原因：", ""}, {"MedicalHistory", "病史：", ""}, {"Constipation", "便秘：", ""}};
    return fields;
}

const QList<std::pair<int, QString>>& TMemberWeightLoss::Methods()
{
    // Ticked methods are stored by these ids, so giving a number another meaning would change the
    // files already saved.
    static const QList<std::pair<int, QString>> methods{
        {1, QStringLiteral("吃药")}, {2, QStringLiteral("运动")},     {3, QStringLiteral("节食")},
        {4, QStringLiteral("针灸")}, {5, QStringLiteral("手术吸脂")}, {6, QStringLiteral("按摩点穴")},
        {7, QStringLiteral("仪器")}, {8, QStringLiteral("其他")}};
    return methods;
}

QHash<QString, QVariant> TMemberWeightLoss::Load(int memberId, bool* exists)
{
    QHash<QString, QVariant> values;
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("select * from Member_Info_WeightLoss where intMemberID = :member"));
    q.bindValue(QStringLiteral(":member"), memberId);
    RunMemberWeightLoss(q);
    // A member without a file is a normal result and not an error: the hash stays empty. With a
    // row, each column gets an entry, even when its value is NULL.
    const bool found = q.next();
    if (exists)
        *exists = found;
    if (found)
        for (const QString& c : AllColumns())
            values.insert(c, q.value(c));
    return values;
}

void TMemberWeightLoss::Save(int memberId, const QHash<QString, QVariant>& values)
{
    // The whole row is written each time. A column missing from values gets an invalid QVariant
    // and is stored as NULL, so a caller changing one field has to pass the others as well.
    const QStringList columns = AllColumns();
    QStringList params;
    for (const QString& c : columns)
        params << QLatin1Char(':') + c;
    const QSqlDatabase db = DMSys->Connection();
    TransactionGuard unit(db);
    QSqlQuery q(db);
    // Both lists come from the same columns in the same order, which keeps names and values
    // paired: "Height, Weight" stands against ":Height, :Weight". Replacing an existing row relies
    // on intMemberID being unique in the table.
    q.prepare(
        QStringLiteral("insert or replace into Member_Info_WeightLoss (intMemberID, %1) values (:member, %2)")
            .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    q.bindValue(QStringLiteral(":member"), memberId);
    for (const QString& c : columns)
        q.bindValue(QLatin1Char(':') + c, values.value(c));
    // An error leaves the method before commit is reached.
    RunMemberWeightLoss(q);
    unit.commit();
}

void TMemberWeightLoss::Delete(int memberId)
{
    QSqlQuery q(DMSys->Connection());
    q.prepare(QStringLiteral("delete from Member_Info_WeightLoss where intMemberID = :member"));
    q.bindValue(QStringLiteral(":member"), memberId);
    // Deleting for a member without a row matches nothing and is no error.
    RunMemberWeightLoss(q);
}
