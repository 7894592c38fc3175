/*
 * Stores employee settings, keeps in-memory copies of many of them, and runs employee queries on
 * the main connection. Text settings pass through text() and store(), flags add a "1"/"0" form on
 * top, and some numbers use the settings store's integer calls directly. LoadSettings fills the
 * copies, so until it has run they hold only the defaults from the class. A setter with a kept
 * copy writes the storage first and the copy second. The queries keep no state in the object;
 * GetEmployeeRecordText and RecordTextValue form a pair whose escaping must change together.
 */
#include "staff/DM_Employee.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/dm_DAO.h"

TDM_Employee* DM_Employee = nullptr;

namespace {

// Serves both as the category passed with each setting written here and as the section name in the
// config file. Changing it would make LoadSettings look for the saved page in another section.
const QString kEmployee = QStringLiteral("Employee");

// These ids select the stored rows, so renumbering one would detach the values already saved under
// it. 921 is only read here, as the fallback for 122.
constexpr int kCalcItemGainType = 104;
constexpr int kPersCategoryUpdate = 105;
constexpr int kTurnoverPersCategoryUpdate = 106;
constexpr int kDistSpecify = 107;
constexpr int kTurnoverGainEvery = 108;
constexpr int kTurnoverGainItemKind = 109;
constexpr int kDistProductItemGain = 110;
constexpr int kJobChangeEmployeeSync = 111;
constexpr int kDistBillKind = 112;
constexpr int kCreateCardGainBaseOFV = 113;
constexpr int kTurnoverCalcMode = 116;
constexpr int kMonthFirstDay = 117;
constexpr int kTurnoverGainItemKindSection = 118;
constexpr int kTurnoverBaseMoneyMode = 120;
constexpr int kCostBaseMoneyMode = 121;
constexpr int kGainBaseMoneyMode = 122;
constexpr int kSystemGainBaseIsTurnover = 921;

// The columns of an employee's record text, in their order.
const char* const kRecordColumns[] = {
    "intID",      "vhrCode",        "vhrName",    "vhrSex",     "dtmBirthday",   "dtmWork",  "intDeptID",
    "intJobID",   "vhrAddress",     "vhrPostNO",  "vhrLinkTel", "vhrMobile",     "vhrEMail", "vhrQQ",
    "vhrDiploma", "vrhNativePlace", "decBasePay", "bitIsDel",   "vhrEmpCardCode"};

// Inside a record text a value keeps its separators as escapes; "%" first
// so that the escapes are not escaped again.
QString encodeRecordValue(QString value)
{
    // The text "a,b=5%" becomes "a%2Cb%3D5%25". With the percent step last, the "%2C" made from a
    // comma would turn into "%252C" and decode to "%2C" instead of a comma.
    value.replace(QLatin1Char('%'), QLatin1String("%25"));
    value.replace(QLatin1Char(','), QLatin1String("%2C"));
    value.replace(QLatin1Char('='), QLatin1String("%3D"));
    return value;
}

QString decodeRecordValue(QString value)
{
    // Undoes the escapes in the reverse order, with "%25" last. A value typed as "a%2Cb" is stored
    // as "a%252Cb"; it holds no "%2C" at this point, so only the last step touches it and gives
    // back "a%2Cb". Decoding "%25" first would turn it into "a,b". Lower-case escapes such as
    // "%2c" are accepted too.
    value.replace(QLatin1String("%2C"), QLatin1String(","), Qt::CaseInsensitive);
    value.replace(QLatin1String("%3D"), QLatin1String("="), Qt::CaseInsensitive);
    value.replace(QLatin1String("%25"), QLatin1String("%"));
    return value;
}

// A column's value as a grid would show it: dates without the time of a
// whole day, numbers as they are.
QString displayText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    QString t = value.toString();
    // "2024-05-01 00:00:00" has 19 characters; cutting the last 9, the space included, leaves
    // "2024-05-01". A time other than midnight stays whole.
    if (t.size() == 19 && t.endsWith(QLatin1String(" 00:00:00")))
        t.chop(9);
    return t;
}

} // namespace

TDM_Employee::TDM_Employee(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Employee"));
}

TDM_Employee::~TDM_Employee()
{
    // The global is cleared only when it points to this object, so destroying a second instance
    // leaves the registered one reachable. The constructor does not set the global; whoever
    // creates the module assigns it.
    if (DM_Employee == this)
        DM_Employee = nullptr;
}

QSqlDatabase TDM_Employee::connection() const
{
    // The false argument asks Qt for the registered connection without opening it. The database
    // must therefore be open before a query runs through this module.
    return QSqlDatabase::database(TDMSys::MainConnectionName(), false);
}

QString TDM_Employee::text(int id) const
{
    return SettingsStore().GetString(id);
}

bool TDM_Employee::flag(int id) const
{
    // The comparison is exact: "true", "01" or an empty text all count as off.
    return text(id) == QLatin1String("1");
}

void TDM_Employee::store(int id, const QString& key, const QString& value) const
{
    SettingsStore().SetString(id, kEmployee, key, value);
}

void TDM_Employee::storeFlag(int id, const QString& key, bool on) const
{
    store(id, key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void TDM_Employee::LoadSettings()
{
    // These six getters store what they read in their own members, so their results can be
    // dropped. The getters further down only return a value, and the copy has to be assigned here.
    // Leaving out such an assignment would keep the old copy.
    GetDistSpecify();
    GetTurnoverGainEvery();
    GetTurnoverGainItemKind();
    GetDistProductItemGain();
    GetDistBillKind();
    GetCreateCardGainBaseOFV();
    m_turnoverCalcMode = GetTurnoverCalcMode();
    m_monthFirstDay = GetMonthFirstDay();
    m_turnoverGainItemKindSection = GetTurnoverGainItemKindSection();
    m_autoUploadItemTurnover = GetAutoUploadItemTurnover();
    m_turnoverBaseMoneyMode = GetTurnoverBaseMoneyMode();
    m_costBaseMoneyMode = GetCostBaseMoneyMode();
    m_gainBaseMoneyMode = GetGainBaseMoneyMode();
    bool ok = false;
    // An empty default makes a missing entry fail the number conversion. " 2 " is trimmed and
    // gives 2, while "abc", "0" and "-1" all give 0.
    const int page = TDMSys::ReadIniString(TDMSys::GetConfigFileName(), kEmployee,
                                           QStringLiteral("DefaultSettingMode"), QString())
                         .trimmed()
                         .toInt(&ok);
    m_defaultSettingMode = ok && page > 0 ? page : 0;
}

// ---------------------------------------------------------------- texts

QString TDM_Employee::GetCalcItemGainType() const
{
    // A missing row and an empty text are treated alike here, unlike 105 and 106, where the
    // fallback applies only to a missing row.
    const QString value = text(kCalcItemGainType);
    return value.isEmpty() ? QStringLiteral("0") : value;
}

void TDM_Employee::SetCalcItemGainType(const QString& value)
{
    store(kCalcItemGainType, QStringLiteral("CalcItemGainType"),
          value.isEmpty() ? QStringLiteral("0") : value);
}

QString TDM_Employee::GetPersCategoryUpdatePersParam() const
{
    // Exists() separates a row that is missing from one that holds an empty text: the first
    // answers "0", the second is passed on as it is.
    return SettingsStore().Exists(kPersCategoryUpdate) ? text(kPersCategoryUpdate) : QStringLiteral("0");
}

void TDM_Employee::SetPersCategoryUpdatePersParam(const QString& value)
{
    store(kPersCategoryUpdate, QStringLiteral("PersCategoryUpdatePersParam"), value);
}

QString TDM_Employee::GetTurnoverPersCategoryUpdatePersParam() const
{
    return SettingsStore().Exists(kTurnoverPersCategoryUpdate) ? text(kTurnoverPersCategoryUpdate)
                                                               : QStringLiteral("0");
}

void TDM_Employee::SetTurnoverPersCategoryUpdatePersParam(const QString& value)
{
    store(kTurnoverPersCategoryUpdate, QStringLiteral("TurnoverPersCategoryUpdatePersParam"), value);
}

// ---------------------------------------------------------------- flags

#define KORVANE_KEPT_FLAG(Name, id, member)                                                                  \
    bool TDM_Employee::Get##Name()                                                                           \
    {                                                                                                        \
        member = flag(id);                                                                                   \
        return member;                                                                                       \
    }                                                                                                        \
    void TDM_Employee::Set##Name(bool on)                                                                    \
    {                                                                                                        \
        storeFlag(id, QStringLiteral(#Name), on);                                                            \
        member = on;                                                                                         \
    }

// Each line defines a getter that rereads the table and refreshes the copy, and a setter that
// writes the table before the copy. If the write throws, the copy keeps its former value. The
// first argument also becomes the stored key, so renaming a method here changes the key text
// written with the row.
KORVANE_KEPT_FLAG(DistSpecify, kDistSpecify, m_distSpecify)
KORVANE_KEPT_FLAG(DistProductItemGain, kDistProductItemGain, m_distProductItemGain)
KORVANE_KEPT_FLAG(DistBillKind, kDistBillKind, m_distBillKind)
KORVANE_KEPT_FLAG(CreateCardGainBaseOFV, kCreateCardGainBaseOFV, m_createCardGainBaseOFV)
#undef KORVANE_KEPT_FLAG

// The keys of 108 and 109 carry an underscore the method names do not.
bool TDM_Employee::GetTurnoverGainEvery()
{
    // Refreshes the copy as well, so calling the getter is enough to bring TurnoverGainEvery() up
    // to date with the table.
    m_turnoverGainEvery = flag(kTurnoverGainEvery);
    return m_turnoverGainEvery;
}

void TDM_Employee::SetTurnoverGainEvery(bool on)
{
    storeFlag(kTurnoverGainEvery, QStringLiteral("TurnoverGain_Every"), on);
    m_turnoverGainEvery = on;
}

bool TDM_Employee::GetTurnoverGainItemKind()
{
    m_turnoverGainItemKind = flag(kTurnoverGainItemKind);
    return m_turnoverGainItemKind;
}

void TDM_Employee::SetTurnoverGainItemKind(bool on)
{
    storeFlag(kTurnoverGainItemKind, QStringLiteral("TurnoverGain_ItemKind"), on);
    m_turnoverGainItemKind = on;
}

bool TDM_Employee::GetJobChangeEmployeeSync() const
{
    // Reads the table at each call; there is no member to refresh, so a change is seen at once.
    return flag(kJobChangeEmployeeSync);
}

void TDM_Employee::SetJobChangeEmployeeSync(bool on)
{
    storeFlag(kJobChangeEmployeeSync, QStringLiteral("JobChangeEmployeeSync"), on);
}

bool TDM_Employee::GetTurnoverGainItemKindSection() const
{
    // Being const, this leaves the kept copy alone. TurnoverGainItemKindSection() can differ from
    // the table until LoadSettings or the setter runs.
    return flag(kTurnoverGainItemKindSection);
}

void TDM_Employee::SetTurnoverGainItemKindSection(bool on)
{
    storeFlag(kTurnoverGainItemKindSection, QStringLiteral("TurnoverGain_ItemKind_Section"), on);
    m_turnoverGainItemKindSection = on;
}

// ---------------------------------------------------------------- numbers

int TDM_Employee::GetTurnoverCalcMode()
{
    bool ok = false;
    // An empty text fails the conversion just as "abc" does, so both lead to 1. The kept copy is
    // not touched; LoadSettings assigns it.
    const int value = text(kTurnoverCalcMode).toInt(&ok);
    return ok ? value : 1;
}

void TDM_Employee::SetTurnoverCalcMode(int value)
{
    store(kTurnoverCalcMode, QStringLiteral("TurnoverCalcMode"), QString::number(value));
    m_turnoverCalcMode = value;
}

int TDM_Employee::GetMonthFirstDay()
{
    const QString value = text(kMonthFirstDay);
    // The empty case is taken out before the conversion because its answer differs from that of
    // bad text: "" gives 1, "abc" gives 0 and "26" gives 26. No range is checked, so callers can
    // also receive 0 or a number above 31.
    if (value.isEmpty())
        return 1;
    bool ok = false;
    const int day = value.toInt(&ok);
    return ok ? day : 0;
}

void TDM_Employee::SetMonthFirstDay(int value)
{
    store(kMonthFirstDay, QStringLiteral("MonthFirstDay"), QString::number(value));
    m_monthFirstDay = value;
}

int TDM_Employee::GetTurnoverBaseMoneyMode()
{
    // The 1 passed here is the store's fallback value. Like the other number getters, this returns
    // the table's value without refreshing the kept copy.
    return SettingsStore().GetInteger(kTurnoverBaseMoneyMode, 1);
}

void TDM_Employee::SetTurnoverBaseMoneyMode(int value)
{
    SettingsStore().SetInteger(kTurnoverBaseMoneyMode, kEmployee, QStringLiteral("TurnoverBaseMoneyMode"),
                               value);
    m_turnoverBaseMoneyMode = value;
}

int TDM_Employee::GetCostBaseMoneyMode()
{
    return SettingsStore().GetInteger(kCostBaseMoneyMode, 1);
}

void TDM_Employee::SetCostBaseMoneyMode(int value)
{
    SettingsStore().SetInteger(kCostBaseMoneyMode, kEmployee, QStringLiteral("CostBaseMoneyMode"), value);
    m_costBaseMoneyMode = value;
}

int TDM_Employee::GetGainBaseMoneyMode()
{
    const QString value = text(kGainBaseMoneyMode);
    // Setting 921 counts only while 122 is empty: the answer is then 5 with 921 on and 1 with it
    // off. Once 122 holds text, 921 is ignored, so "3" gives 3 and "abc" gives 1 whatever 921
    // says. This is why the text is read first instead of using GetInteger with one fixed default.
    if (value.isEmpty())
        return SettingsStore().GetBool(kSystemGainBaseIsTurnover, false) ? 5 : 1;
    bool ok = false;
    const int mode = value.toInt(&ok);
    return ok ? mode : 1;
}

void TDM_Employee::SetGainBaseMoneyMode(int value)
{
    SettingsStore().SetInteger(kGainBaseMoneyMode, kEmployee, QStringLiteral("GainBaseMoneyMode"), value);
    m_gainBaseMoneyMode = value;
}

void TDM_Employee::SetDefaultSettingMode(int mode)
{
    TDMSys::WriteIniString(TDMSys::GetConfigFileName(), kEmployee, QStringLiteral("DefaultSettingMode"),
                           mode > 0 ? QString::number(mode) : QStringLiteral("1"));
    m_defaultSettingMode = mode;
}

// ---------------------------------------------------------------- queries

QString TDM_Employee::EmployeeSql()
{
    // The names come from subqueries, so an employee whose department or job has no BaseData row
    // stays in the result with a null name. The parentheses around the "or" matter because callers
    // append " and ..."; without them the added condition would bind to the second half only, and
    // rows with a null bitIsDel would escape it.
    return QStringLiteral(
        "select a.*, (select d.vhrName from BaseData d where d.intID = a.intDeptID) as vhrDeptName,"
        " (select j.vhrName from BaseData j where j.intID = a.intJobID) as vhrJobName"
        " from Employee a where (a.bitIsDel is null or a.bitIsDel = 0)");
}

void TDM_Employee::ListActiveEmployees(TStringObjectList& list) const
{
    list.clear();
    // The null test on intStatus is needed because null <> 2 is not true in SQL, which would drop
    // employees without a status. Status 2 is the Left value of TEmployeeRecords.
    TDAOQuery q(connection(), QStringLiteral("select intID, vhrCode, vhrName from Employee"
                                             " where bitIsDel = 0 and (intStatus is null or intStatus <> 2)"
                                             " order by vhrCode"));
    q.open();
    while (q.next())
        list.append({q.value(1).toString() + QLatin1Char('.') + q.value(2).toString(), q.value(0).toInt()});
}

QString TDM_Employee::GetEmployeeRecordText(int employeeId) const
{
    QStringList columns;
    // The column names come from the fixed table and are placed in the statement text, since a
    // placeholder can stand only for a value. The id is bound. The same list later names the
    // pairs, so name and value stay matched by index.
    for (const char* c : kRecordColumns)
        columns << QLatin1String(c);
    TDAOQuery q(connection(), QStringLiteral("select %1 from Employee where intID = :id"
                                             " and (bitIsDel is null or bitIsDel = 0)")
                                  .arg(columns.join(QLatin1String(", "))));
    q.bind(QStringLiteral("id"), employeeId);
    q.open();
    if (!q.next())
        return QString();
    QStringList pairs;
    for (int i = 0; i < columns.size(); ++i)
        pairs << columns.at(i) + QLatin1Char('=') + encodeRecordValue(displayText(q.value(i)));
    // The text describes exactly one employee; a second row for the id gives an empty answer, the
    // same as no row.
    if (q.next())
        return QString();
    return pairs.join(QLatin1Char(','));
}

QString TDM_Employee::RecordTextValue(const QString& record, const QString& name)
{
    // Splitting at plain commas works because commas inside values were written as "%2C". In
    // "intID=7,vhrName=Li%2CA" the name vhrName gives "Li,A". The match is case-sensitive and the
    // first one wins. A name that is absent and one with an empty value both give an empty text.
    for (const QString& pair : record.split(QLatin1Char(','))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq > 0 && pair.left(eq) == name)
            return decodeRecordValue(pair.mid(eq + 1));
    }
    return QString();
}

TDM_Employee::TItemGainSum TDM_Employee::SumEmployeeItemGain(int employeeId, const QDate& begin,
                                                             const QDate& end) const
{
    TItemGainSum sum;
    // Sums without grouping give one row even when no bill matches. The fill time is cut to its
    // first ten characters so that "2024-03-31 18:20:00" compares as "2024-03-31" and a bill
    // filled late on the end day still counts.
    TDAOQuery q(connection(),
                QStringLiteral("select sum(c.decGainMoney),"
                               " sum(case when b.intItemType = 1 then c.decGainMoney else 0 end)"
                               " from Sale_Bill a join Sale_BillEntry b on b.intBillID = a.intID"
                               " join Sale_EntryEmployee c on c.intSaleEntryID = b.intID"
                               " where c.intEmployeeID = :employee and a.intIsAccount = 1"
                               " and (a.intBackOut is null or a.intBackOut <> 1)"
                               " and substr(a.dtmFillDate, 1, 10) >= :begin"
                               " and substr(a.dtmFillDate, 1, 10) <= :end"));
    q.bind(QStringLiteral("employee"), employeeId)
        .bind(QStringLiteral("begin"), begin)
        .bind(QStringLiteral("end"), end);
    q.open();
    if (!q.next())
        return sum;
    sum.total = Money::fromVariant(q.value(0));
    if (sum.total > Money()) {
        sum.total = sum.total.rounded2();
        sum.service = Money::fromVariant(q.value(1)).rounded2();
        // The product part is the remainder, so both parts add up to the total. With 100.456 in
        // total and 60.123 for service, the results are 100.46, 60.12 and 40.34. Rounding the
        // product part of 40.333 by itself would give 40.33 and lose a cent.
        sum.product = sum.total - sum.service;
    }
    return sum;
}

TDM_Employee::TFoundEmployee TDM_Employee::FindEmployeeByCardCode(const QString& cardCode) const
{
    TFoundEmployee found;
    // Without this test an empty code would match an employee whose stored card code is an empty
    // text.
    if (cardCode.isEmpty())
        return found;
    TDAOQuery q(connection(), QStringLiteral("select intID, vhrName, vhrEmpCardCode from Employee"
                                             " where (bitIsDel is null or bitIsDel = 0)"
                                             " and vhrEmpCardCode = :code order by intID"));
    q.bind(QStringLiteral("code"), cardCode);
    q.open();
    // Should several live employees carry the code, the order by intID makes the lowest id the
    // answer each time.
    if (q.next())
        found = {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return found;
}

TDM_Employee::TFoundEmployee TDM_Employee::FindEmployeeByID(int employeeId) const
{
    TFoundEmployee found;
    TDAOQuery q(connection(),
                QStringLiteral("select intID, vhrName, vhrEmpCardCode from Employee where intID = :id"));
    q.bind(QStringLiteral("id"), employeeId);
    q.open();
    // Without a match the result keeps its defaults, so an id of 0 tells the caller that nobody
    // was found.
    if (q.next())
        found = {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return found;
}

Money TDM_Employee::GetWageItemAmountByName(int employeeId, const QString& itemName) const
{
    if (employeeId == 0 || itemName.isEmpty())
        return Money();
    TDAOQuery q(connection(), QStringLiteral("select intID, intIsAdd from WageItem"
                                             " where (bitIsStop is null or bitIsStop = 0) and vhrName = :name"
                                             " order by intID"));
    q.bind(QStringLiteral("name"), itemName);
    q.open();
    if (!q.next())
        return Money();
    // Both values are copied out before the query is closed, as its row can no longer be read
    // afterwards. Among items with the same name, the lowest id is used.
    const int itemId = q.value(0).toInt();
    const int isAdd = q.value(1).toInt();
    q.close();
    if (itemId == 0 || !dm_DAO)
        return Money();
    const Money amount = dm_DAO->GetEmployeeWageItemAmount(itemId, employeeId);
    // Only -1 turns the sign: an amount of 50 becomes -50. For other values, including a null read
    // as 0, the amount is returned as it came.
    return isAdd == -1 ? -amount : amount;
}
