// The System group of the settings table, owned by the system data module.
#include "core/DMSys.h"

#include "core/Conversion.h"
#include "core/Errors.h"
#include "core/Model_BasicData_SystemProfile.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Category text handed over with the rows written here; SetWageStartDay is the exception and files
// row 103 under "Employee".
const QString kSys = QStringLiteral("System");

// The store on the main connection. The store holds no state, so a local one
// serves while the start-up sequence has not created the global yet.
TDM_Model_BasicData_SystemProfile& store()
{
    // Built on the first call and then kept. The global is tested again on each call, so it takes
    // over from the local store as soon as it exists.
    static TDM_Model_BasicData_SystemProfile local;
    return DM_Model_BasicData_SystemProfile ? *DM_Model_BasicData_SystemProfile : local;
}

// Separates a missing row from a row whose value is NULL or empty. The first gives found = false
// and lets the caller choose a default; the second gives found = true with an empty string, which
// then has to pass the caller's text conversion.
struct DirectRow
{
    bool found = false;
    QString value;
};

// Reads one value with its own query instead of going through the store, so the caller gets the
// raw text and can tell absence from content. A failing statement raises and so cannot pass for a
// missing row.
DirectRow readDirect(const QSqlDatabase& db, int id)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT vhrValue FROM BasicData_SystemProfile WHERE intID = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    if (!q.exec())
        RaiseError(q.lastError().text());
    DirectRow r;
    if (q.next()) {
        r.found = true;
        r.value = q.value(0).toString();
    }
    return r;
}

// Inserts the row or, when intID is already there, replaces vhrValue alone: category, key and the
// two zero flags count only for a new row. The conflict clause needs intID to be unique in the
// table. The announcement stands after the error check, so a write that raises is not announced as
// a change.
void writeDirect(const QSqlDatabase& db, int id, const QString& category, const QString& key,
                 const QString& value)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue, bitReadOnly, "
        "bitIsSystem) VALUES (:id, :cat, :key, :value, 0, 0) "
        "ON CONFLICT(intID) DO UPDATE SET vhrValue = excluded.vhrValue"));
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":cat"), category);
    q.bindValue(QStringLiteral(":key"), key);
    q.bindValue(QStringLiteral(":value"), value);
    TSettingsReadScope::Forget();
    if (!q.exec())
        RaiseError(q.lastError().text());
    TDMSys::AnnounceSettingChanged(db, id);
}

// The platform's boolean text conversion: "-1"/"0", "True"/"False" and any
// integer (non-zero is on). Raises on anything else.
bool boolTextOrRaise(const QString& text)
{
    // Spaces around the text are ignored, but the error gets the text as it was stored. For
    // example " 2 " becomes 2 and is on, while an empty value or "1.5" is no integer and raises.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        Conversion::RaiseNotABoolean(text);
    return v != 0;
}

} // namespace

// Fills the members one by one, so an exception leaves a partly renewed set: with unreadable text
// in row 917, the members up to 916 are new, while that of 917 and those after it keep their
// former values. Settings 920, 921 and 926 are not read here; they have Load methods of their own.
void TDMSys::LoadSystemSettings()
{
    // Counted before the first read, so a load that raises is counted too.
    ++m_systemSettingsLoads;
    const QSqlDatabase db = Connection();
    TDM_Model_BasicData_SystemProfile s;
    m_useServiceTime = s.GetBool(925, false);
    m_isToDBCOfReadCard = s.GetBool(914, false);
    m_memberSaveMoneyPrintMode = s.GetInteger(915, 0);
    m_cardWithdrawalPrintMode = s.GetInteger(923, 0);
    {
        const DirectRow r = readDirect(db, 916);
        // A missing row and a stored 0 both end as 1: no row gives v = 0 and so 1, "0" gives 1 as
        // well, and "3" stays 3.
        const int v = r.found ? Conversion::ToIntOrRaise(r.value) : 0;
        m_defCardEmpGainType = v != 0 ? v : 1;
    }
    {
        const DirectRow r = readDirect(db, 917);
        // A missing row means on here, whereas the switches read with GetBool pass false as their
        // fallback.
        m_canNewAttendance = r.found ? boolTextOrRaise(r.value) : true;
    }
    {
        const DirectRow r = readDirect(db, 918);
        m_beforeMinuteCount = r.found ? Conversion::ToIntOrRaise(r.value) : 15;
    }
    {
        const DirectRow r = readDirect(db, 919);
        m_afterMinuteCount = r.found ? Conversion::ToIntOrRaise(r.value) : 30;
    }
    m_extraRecordDefaultCate = s.GetInteger(927, 0);
    m_distCardType = s.GetBool(924, false);
    // The same row that GetAutoCheckUpdate asks the store for. This copy keeps the value of the
    // last load until SetAutoCheckUpdate replaces it.
    m_autoCheckUpdateInUpgrader = s.GetBool(909, false);
}

// Settings 905 to 908 and 910 to 913 have no member in these methods: the getter asks the store on
// each call and the setter writes only there, so no copy has to be kept in step.
bool TDMSys::GetHasDefaultSetting() const
{
    return store().GetBool(905, false);
}

void TDMSys::SetHasDefaultSetting(bool on)
{
    store().SetBool(905, kSys, QStringLiteral("HasDefaultSetting"), on);
}

bool TDMSys::GetDistMember() const
{
    return store().GetBool(906, false);
}

void TDMSys::SetDistMember(bool on)
{
    store().SetBool(906, kSys, QStringLiteral("DistMember"), on);
}

bool TDMSys::GetBeforeCostGainInCost() const
{
    return store().GetBool(907, false);
}

void TDMSys::SetBeforeCostGainInCost(bool on)
{
    store().SetBool(907, kSys, QStringLiteral("BeforeCostGainInCost"), on);
}

bool TDMSys::GetUseItemOperateOrgRate() const
{
    return store().GetBool(908, false);
}

void TDMSys::SetUseItemOperateOrgRate(bool on)
{
    store().SetBool(908, kSys, QStringLiteral("UseItemOperateOrgRate"), on);
}

bool TDMSys::GetAutoCheckUpdate() const
{
    return store().GetBool(909, false);
}

void TDMSys::SetAutoCheckUpdate(bool on)
{
    store().SetBool(909, kSys, QStringLiteral("AutoCheckUpdate"), on);
    m_autoCheckUpdateInUpgrader = on;
}

QString TDMSys::GetBossMobilePhone() const
{
    return store().GetString(910);
}

void TDMSys::SetBossMobilePhone(const QString& value)
{
    store().SetString(910, kSys, QStringLiteral("BossMobilePhone"), value);
}

// The fallback is -1 rather than 0, which keeps "not set" apart from a limit of 0. The two
// reminder getters after this one do the same.
double TDMSys::GetRemindMinBalance() const
{
    return store().GetFloat(911, -1);
}

void TDMSys::SetRemindMinBalance(double value)
{
    store().SetFloat(911, kSys, QStringLiteral("RemindMinBalance"), value);
}

int TDMSys::GetRemindMinTime() const
{
    return store().GetInteger(912, -1);
}

void TDMSys::SetRemindMinTime(int value)
{
    store().SetInteger(912, kSys, QStringLiteral("RemindMinTime"), value);
}

int TDMSys::GetRemindNoSaleMinDay() const
{
    return store().GetInteger(913, -1);
}

void TDMSys::SetRemindNoSaleMinDay(int value)
{
    store().SetInteger(913, kSys, QStringLiteral("RemindNoSaleMinDay"), value);
}

// Asks the store again and keeps the answer in the member as well as returning it, so code that
// reads the member afterwards sees the same value.
bool TDMSys::LoadIsToDBCOfReadCard()
{
    m_isToDBCOfReadCard = store().GetBool(914, false);
    return m_isToDBCOfReadCard;
}

// The row is written first and the member set after it, so an exception from the write leaves the
// member at its old value. The other setters that keep a member follow this order.
void TDMSys::SetIsToDBCOfReadCard(bool on)
{
    store().SetBool(914, kSys, QStringLiteral("IsToDBCOfReadCard"), on);
    m_isToDBCOfReadCard = on;
}

int TDMSys::LoadMemberSaveMoneyPrintMode()
{
    m_memberSaveMoneyPrintMode = store().GetInteger(915, 0);
    return m_memberSaveMoneyPrintMode;
}

void TDMSys::SetMemberSaveMoneyPrintMode(int value)
{
    store().SetInteger(915, kSys, QStringLiteral("MemberSaveMoneyPrintMode"), value);
    m_memberSaveMoneyPrintMode = value;
}

// The row receives the value as given, but the member takes 1 for 0, just as LoadSystemSettings
// does. After a call with 0 the table holds "0" and the member 1, and a reload gives 1 again.
void TDMSys::SetDefCardEmpGainType(int value)
{
    writeDirect(Connection(), 916, kSys, QStringLiteral("DefCardEmpGainType"), QString::number(value));
    m_defCardEmpGainType = value != 0 ? value : 1;
}

void TDMSys::SetCanNewAttendance(bool on)
{
    // Written as text that boolTextOrRaise can read back at the next load: "-1" is non-zero and so
    // on, "0" is off.
    writeDirect(Connection(), 917, kSys, QStringLiteral("CanNewAttendance"),
                on ? QStringLiteral("-1") : QStringLiteral("0"));
    m_canNewAttendance = on;
}

void TDMSys::SetBeforeMinuteCount(int value)
{
    writeDirect(Connection(), 918, kSys, QStringLiteral("BeforeMinuteCount"), QString::number(value));
    m_beforeMinuteCount = value;
}

void TDMSys::SetAfterMinuteCount(int value)
{
    writeDirect(Connection(), 919, kSys, QStringLiteral("AfterMinuteCount"), QString::number(value));
    m_afterMinuteCount = value;
}

bool TDMSys::LoadDistCostMember()
{
    m_distCostMember = store().GetBool(920, false);
    return m_distCostMember;
}

void TDMSys::SetDistCostMember(bool on)
{
    store().SetBool(920, kSys, QStringLiteral("DistCostMember"), on);
    m_distCostMember = on;
}

bool TDMSys::LoadSetting921()
{
    m_setting921 = store().GetBool(921, false);
    return m_setting921;
}

int TDMSys::LoadCardWithdrawalPrintMode()
{
    m_cardWithdrawalPrintMode = store().GetInteger(923, 0);
    return m_cardWithdrawalPrintMode;
}

void TDMSys::SetCardWithdrawalPrintMode(int value)
{
    store().SetInteger(923, kSys, QStringLiteral("Card_WithdrawalPrintMode"), value);
    m_cardWithdrawalPrintMode = value;
}

void TDMSys::SetDistCardType(bool on)
{
    store().SetBool(924, kSys, QStringLiteral("DistCardType"), on);
    m_distCardType = on;
}

void TDMSys::SetUseServiceTime(bool on)
{
    store().SetBool(925, kSys, QStringLiteral("UseServiceTime"), on);
    m_useServiceTime = on;
}

bool TDMSys::LoadIsOnlyBackOutTodayBill()
{
    m_isOnlyBackOutTodayBill = store().GetBool(926, false);
    return m_isOnlyBackOutTodayBill;
}

void TDMSys::SetIsOnlyBackOutTodayBill(bool on)
{
    store().SetBool(926, kSys, QStringLiteral("IsOnlyBackOutTodayBill"), on);
    m_isOnlyBackOutTodayBill = on;
}

void TDMSys::SetExtraRecordDefaultCate(int value)
{
    store().SetInteger(927, kSys, QStringLiteral("ExtraRecordDefaultCate"), value);
    m_extraRecordDefaultCate = value;
}

// Falls back to day 1 in each failing case: no row, text that is no integer, or an exception from
// the query. So " 5 " gives 5 and "abc" gives 1, and the caller needs no error handling.
int TDMSys::GetWageStartDay() const
{
    try {
        const DirectRow r = readDirect(Connection(), 103);
        if (!r.found)
            return 1;
        bool ok = false;
        const int v = r.value.trimmed().toInt(&ok);
        return ok ? v : 1;
    } catch (...) {
        return 1;
    }
}

// A day of 0 is stored as "1", the same day GetWageStartDay falls back to. Exceptions are turned
// into false, so the caller has to check the result to learn that the write failed.
bool TDMSys::SetWageStartDay(int day)
{
    try {
        writeDirect(Connection(), 103, QStringLiteral("Employee"),
                    QStringLiteral("每月中的?号作为工资结算的开始日期"), QString::number(day == 0 ? 1 : day));
        return true;
    } catch (...) {
        return false;
    }
}
