/*
 * Reads, checks, numbers, saves and stops wage items in the WageItem table. Save is the central
 * path: it runs Validate, then updates the row or inserts one with a key from NextKey. NextCode
 * only proposes a code, and whether it is free is decided by Validate. Nothing is kept in memory
 * between calls, so each method works on what the table holds at that moment.
 */
#include "staff/WageItems.h"

#include "core/TransactionGuard.h"
#include "staff/StaffSql.h"

#include <QSqlRecord>

namespace {

// The row's own id is left out, so an unchanged code or name does not clash with itself. The
// column becomes part of the SQL text and must be a fixed name.
bool wageItemTaken(const char* column, const QString& text, int id)
{
    return StaffSql::scalar(QStringLiteral("select count(*) from WageItem where %1 = ? and intID <> ?")
                                .arg(QLatin1String(column)),
                            {text, id})
               .toInt() > 0;
}

} // namespace

// A null bitIsStop counts as active and any value but 0 as stopped, which covers the -1 that
// ToggleStop writes.
QString TWageItems::ListSql(bool stopped)
{
    return stopped ? QStringLiteral("select * from WageItem where coalesce(bitIsStop, 0) <> 0"
                                    " order by intShowNO, vhrCode")
                   : QStringLiteral("select * from WageItem where coalesce(bitIsStop, 0) = 0"
                                    " order by intShowNO, vhrCode");
}

QString TWageItems::NextCode()
{
    // Called only for its check: it raises when DMSys is missing, before the pointer is used
    // below.
    StaffSql::db();
    // The glob leaves out codes with any character that is not a digit, so "A12" is ignored. The
    // cast compares numbers, so 10 ranks above 9.
    const QString code = DMSys->GenerateCode("select max(cast(vhrCode as integer)) as maxcode from WageItem"
                                             " where vhrCode <> '' and vhrCode not glob '*[^0-9]*'",
                                             QStringLiteral("工资项目编码"));
    return code == QStringLiteral("-1") ? QString() : code;
}

// Ids of 0 or less and unknown ids both give nullopt rather than raising.
std::optional<TWageItems::TWageItem> TWageItems::Load(int id)
{
    if (id <= 0)
        return std::nullopt;
    QSqlQuery q = StaffSql::run(QStringLiteral("select * from WageItem where intID = ?"), {id});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    TWageItem w;
    w.id = r.value("intID").toInt();
    w.code = r.value("vhrCode").toString();
    w.name = r.value("vhrName").toString();
    w.key = r.value("vhrKey").toString();
    w.isAdd = r.value("intIsAdd").toInt();
    w.money = Money::fromVariant(r.value("decMoney"));
    w.showNO = r.value("intShowNO").toInt();
    w.stopped = r.value("bitIsStop").toInt() != 0;
    return w;
}

// Answers the first failure with its message and the column concerned. The tests on the values
// alone come before the two that query the table.
TWageItems::TCheck TWageItems::Validate(const TWageItem& w)
{
    const QString code = w.code.trimmed();
    const QString name = w.name.trimmed();
    if (code.isEmpty())
        return {QStringLiteral("工资项目编码不能为空！"), QStringLiteral("vhrCode")};
    if (name.isEmpty())
        return {QStringLiteral("工资项目名称不能为空！"), QStringLiteral("vhrName")};
    // Compared after trimming, so spaces around a reserved word do not get it through.
    for (const char* reserved : {"基本工资", "项目提成", "营业额提成", "合计"}) {
        const QString word = QString::fromUtf8(reserved);
        if (name == word)
            return {QStringLiteral("用户不能定义【%1】，请重新输入名称！").arg(word),
                    QStringLiteral("vhrName")};
    }
    // A null intIsAdd is loaded as 0 and is refused here until 1 or -1 is chosen.
    if (w.isAdd != 1 && w.isAdd != -1)
        return {QStringLiteral("性质不能为空！"), QStringLiteral("intIsAdd")};
    if (wageItemTaken("vhrCode", code, w.id))
        return {QStringLiteral("编码已被使用，请重新输入未使用的编码！"), QStringLiteral("vhrCode")};
    if (wageItemTaken("vhrName", name, w.id))
        return {QStringLiteral("名称不能重复，请重新输入名称！"), QStringLiteral("vhrName")};
    return {};
}

// Takes the highest number in use plus one: with Item3, item7 and ItemX the result is Item8, and
// gaps are not filled. The numbers are parsed because text order would put Item9 after Item10.
// Stopped items count too.
QString TWageItems::NextKey()
{
    int largest = 0;
    QSqlQuery q = StaffSql::run(QStringLiteral("select vhrKey from WageItem"));
    while (q.next()) {
        const QString key = q.value(0).toString().trimmed();
        if (!key.startsWith(QLatin1String("Item"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = key.mid(4).toInt(&ok);
        if (ok && n > largest)
            largest = n;
    }
    // The last key that can be given out therefore has the number MaxKeys.
    if (largest >= MaxKeys)
        RaiseError(QStringLiteral("工资项目超过规定数量"));
    return QStringLiteral("Item%1").arg(largest + 1);
}

int TWageItems::Save(const TWageItem& w)
{
    // Opened before Validate, so that the lookups for a used code or name, the key search and the
    // write belong to one transaction.
    TransactionGuard unit(StaffSql::db());
    const TCheck check = Validate(w);
    if (!check.ok())
        RaiseError(check.message);
    int id = w.id;
    // Trimmed just as Validate trims them, so what was checked is what is stored. The order must
    // match the placeholders of both statements, with the id or key added last.
    const QVariantList values{w.code.trimmed(), w.name.trimmed(), w.isAdd, w.money.rounded2().toVariant(),
                              w.showNO};
    if (id > 0) {
        QVariantList withId = values;
        withId << id;
        // An update leaves vhrKey and bitIsStop alone: the key stays with the item, and stopping
        // goes through ToggleStop.
        StaffSql::run(
            QStringLiteral("update WageItem set vhrCode = ?, vhrName = ?, intIsAdd = ?, decMoney = ?,"
                           " intShowNO = ? where intID = ?"),
            withId);
    } else {
        QVariantList withKey = values;
        withKey << NextKey();
        QSqlQuery q =
            StaffSql::run(QStringLiteral("insert into WageItem (vhrCode, vhrName, intIsAdd, decMoney,"
                                         " intShowNO, vhrKey, bitIsStop) values (?, ?, ?, ?, ?, ?, 0)"),
                          withKey);
        id = q.lastInsertId().toInt();
    }
    unit.commit();
    return id;
}

// Null counts as active, so the first call on such a row stores -1 and the second 0.
void TWageItems::ToggleStop(int id)
{
    if (id <= 0)
        return;
    StaffSql::run(QStringLiteral("update WageItem set bitIsStop = case when coalesce(bitIsStop, 0) <> 0"
                                 " then 0 else -1 end where intID = ?"),
                  {id});
}
