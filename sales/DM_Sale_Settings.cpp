// Sale settings 201-254, bill and extra codes, the business day and the
// business status query.
#include "sales/DM_Sale.h"

#include "core/DBTableEx.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/SqlDates.h"
#include "core/dm_Common.h"

namespace {

// Category text stored beside each setting id when this code writes a setting.
const QString kSale = QStringLiteral("Sale");
// Serves as the rule name given to GenerateCode and as the vhrKey that NewBillCode looks up under
// USERSET, so both must keep the same text.
const QString kBillCodeRule = QStringLiteral("前台收银单据号");
constexpr int kAutoAddCode = 202;
constexpr int kWomanDiscount = 203;
constexpr int kManDiscount = 204;
constexpr int kFirstFocus = 205;
constexpr int kSmsContent = 207;
constexpr int kSetting209 = 209;
constexpr int kWorkdayBeginTime = 237;
constexpr int kCentExchangeIntegral = 247;
constexpr int kCentExchangeMoney = 248;

// A discount rate outside (0, 1] counts as 1.
double unitRate(double value)
{
    // For example 0.85 stays 0.85, while 0, -1 and 85 all become 1, which leaves a price
    // undiscounted.
    return value <= 0 || value > 1 ? 1 : value;
}

// A points rate side not above 0 counts as 1.
double positiveOrOne(double value)
{
    // Unlike unitRate there is no upper limit: 250 stays 250, while 0 and -3 become 1.
    return value <= 0 ? 1 : value;
}

// Takes the time from DMSys while that object exists and from the local clock otherwise, so the
// methods below also work before it is created.
QDateTime nowSaleSettings()
{
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

// Runs a query and returns the first column of its first row as text. No row and an SQL null both
// come back as an empty string, so a max() over an empty table reads as "nothing found" and
// callers test with isEmpty().
QString firstText(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {})
{
    TDAOQuery q(db, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

// ---------------------------------------------------------------- loading

void TDM_Sale::LoadSettings()
{
    // A second load destroys the previous navigator, so a raw pointer to it must not be kept
    // across a reload.
    m_navigator =
        std::make_unique<TDBTableEx>(connection(), QStringLiteral("Sale_Bill"), QStringLiteral("intID"));
    TDM_Model_BasicData_SystemProfile& s = SettingsStore();
// The three setting lists are expanded with these macros: a list row (id, key, def) turns into an
// assignment to m_key, with def used as the default. The setters further down come from the same
// lists, so a row added to a list gets its load and its setter together and needs a matching
// member.
#define KORVANE_LOAD_FLAG(id, key, def) m_##key = s.GetBool(id, def);
#define KORVANE_LOAD_INT(id, key, def) m_##key = s.GetInteger(id, def);
#define KORVANE_LOAD_REAL(id, key, def) m_##key = s.GetFloat(id, def);
    KORVANE_SALE_FLAG_SETTINGS(KORVANE_LOAD_FLAG)
    KORVANE_SALE_INT_SETTINGS(KORVANE_LOAD_INT)
    KORVANE_SALE_REAL_SETTINGS(KORVANE_LOAD_REAL)
#undef KORVANE_LOAD_FLAG
#undef KORVANE_LOAD_INT
#undef KORVANE_LOAD_REAL
    m_womanDiscount = unitRate(s.GetFloat(kWomanDiscount, 1));
    // Clamped on reading as well as in the setter, because the stored value may have been written
    // by something other than SetManDiscount.
    m_manDiscount = unitRate(s.GetFloat(kManDiscount, 1));
    m_afterAccountSmsContent = s.GetString(kSmsContent);
    // Read from the table by its own query instead of through the settings store, although it has
    // the same id as the content above; only this path replaces the old standard wording.
    m_afterAccountSmsTemplate = GetAfterAccountSMSTemplate();
    m_centExchangeIntegral = s.GetFloat(kCentExchangeIntegral, 1);
    // The default 0 serves as a mark for "not set": the next test then takes setting 209, which
    // itself defaults to 1.
    m_centExchangeMoney = s.GetFloat(kCentExchangeMoney, 0);
    if (m_centExchangeMoney == 0)
        m_centExchangeMoney = GetSetting209();
    // Must come before installWorkdayBeginTime, which reads this member through
    // GetWorkdayBeginTime.
    m_workdayBeginMs = TDMSys::ParseWorkdayBeginTime(s.GetString(kWorkdayBeginTime)).msecsSinceStartOfDay();
    installWorkdayBeginTime();
    // Runs last so that the callback finds all settings loaded; it may be unset.
    if (PrepareUpload)
        PrepareUpload();
}

// Passes the start of the business day to its two users. DMSys gets a callback and so sees later
// changes by itself, while dm_Common gets a fixed value and needs this call again after each
// change.
void TDM_Sale::installWorkdayBeginTime()
{
    // The callback captures this object, so it must not be called once the object is gone.
    if (DMSys)
        DMSys->WorkdayBeginTimeSource = [this] { return GetWorkdayBeginTime(); };
    // Joins today's date to the begin time, so 06:00 becomes today at 06:00. The date is the one
    // at the moment of the call and does not move on by itself.
    if (dm_Common)
        dm_Common->SetWorkdayStart(QDateTime(nowSaleSettings().date(), GetWorkdayBeginTime()));
}

// ---------------------------------------------------------------- setters

#define KORVANE_SALE_FLAG_SETTER(id, key, def)                                                               \
    void TDM_Sale::Set##key(bool on)                                                                         \
    {                                                                                                        \
        SettingsStore().SetBool(id, kSale, QStringLiteral(#key), on);                                        \
        m_##key = on;                                                                                        \
    }
// As in the flag setter, the store is written first and the member after it, so a write that
// throws leaves the member at its old value.
#define KORVANE_SALE_INT_SETTER(id, key, def)                                                                \
    void TDM_Sale::Set##key(int value)                                                                       \
    {                                                                                                        \
        SettingsStore().SetInteger(id, kSale, QStringLiteral(#key), value);                                  \
        m_##key = value;                                                                                     \
    }
#define KORVANE_SALE_REAL_SETTER(id, key, def)                                                               \
    void TDM_Sale::Set##key(double value)                                                                    \
    {                                                                                                        \
        SettingsStore().SetFloat(id, kSale, QStringLiteral(#key), value);                                    \
        m_##key = value;                                                                                     \
    }
// One setter is generated per list row. The macros are undefined right after, which keeps their
// names out of the rest of the code.
KORVANE_SALE_FLAG_SETTINGS(KORVANE_SALE_FLAG_SETTER)
KORVANE_SALE_INT_SETTINGS(KORVANE_SALE_INT_SETTER)
KORVANE_SALE_REAL_SETTINGS(KORVANE_SALE_REAL_SETTER)
#undef KORVANE_SALE_FLAG_SETTER
#undef KORVANE_SALE_INT_SETTER
#undef KORVANE_SALE_REAL_SETTER

QString TDM_Sale::GetIsAutoCalcAddCode() const
{
    // Reads the store on each call and keeps no member. The value is text, and GetNextAddCode
    // treats only "1" as switched on.
    return SettingsStore().GetString(kAutoAddCode);
}

void TDM_Sale::SetIsAutoCalcAddCode(const QString& value)
{
    SettingsStore().SetString(kAutoAddCode, kSale, QStringLiteral("IsAutoCalcAddCode"), value);
}

void TDM_Sale::SetWomanDiscount(double value)
{
    // The corrected rate goes both into the member and into the store, so the two agree: passing
    // 85 stores 1, not 85.
    m_womanDiscount = unitRate(value);
    SettingsStore().SetFloat(kWomanDiscount, kSale, QStringLiteral("WomanDiscount"), m_womanDiscount);
}

void TDM_Sale::SetManDiscount(double value)
{
    // Same rule as for the other rate: whatever lies outside (0, 1] is stored as 1.
    m_manDiscount = unitRate(value);
    SettingsStore().SetFloat(kManDiscount, kSale, QStringLiteral("ManDiscount"), m_manDiscount);
}

int TDM_Sale::GetSaleBillFirstFocus() const
{
    // Gives 2 while nothing is stored. There is no cached copy, so a change takes effect at the
    // next call.
    return SettingsStore().GetInteger(kFirstFocus, 2);
}

void TDM_Sale::SetSaleBillFirstFocus(int value)
{
    SettingsStore().SetInteger(kFirstFocus, kSale, QStringLiteral("SaleBillFirstFocus"), value);
}

void TDM_Sale::SetAfterAccountSMS_SendContent(const QString& value)
{
    SettingsStore().SetString(kSmsContent, kSale, QStringLiteral("AfterAccountSMS_SendContent"), value);
    m_afterAccountSmsContent = value;
}

// Fallback for the money side of the points rate: LoadSettings uses it when setting 248 reads as
// 0.
double TDM_Sale::GetSetting209() const
{
    return SettingsStore().GetFloat(kSetting209, 1);
}

QTime TDM_Sale::GetWorkdayBeginTime() const
{
    // The time is held as one integer of milliseconds since midnight and read with a single
    // load(); 06:30 is 23,400,000.
    return QTime::fromMSecsSinceStartOfDay(m_workdayBeginMs.load());
}

void TDM_Sale::SetWorkdayBeginTime(const QTime& time)
{
    // An invalid time counts as midnight. Milliseconds are cut off because the stored text has
    // whole seconds only; otherwise 06:30:15.250 would be in use now and 06:30:15 after the next
    // load.
    const QTime t = time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime(0, 0);
    SettingsStore().SetString(kWorkdayBeginTime, kSale, QStringLiteral("WorkdayBeginTime"),
                              t.toString(QStringLiteral("HH:mm:ss")));
    m_workdayBeginMs = t.msecsSinceStartOfDay();
    // Has to follow the assignment above, since it reads the new time back from the member to give
    // it to dm_Common.
    installWorkdayBeginTime();
}

void TDM_Sale::SetCentExchangeIntegral(double value)
{
    // Zero or a negative value is kept and stored as 1.
    m_centExchangeIntegral = positiveOrOne(value);
    SettingsStore().SetFloat(kCentExchangeIntegral, kSale, QStringLiteral("CentExchangeIntegral"),
                             m_centExchangeIntegral);
}

void TDM_Sale::SetCentExchangeMoney(double value)
{
    // Storing 1 in place of 0 matters here, because LoadSettings reads a 0 in this setting as "not
    // set" and would take setting 209 instead.
    m_centExchangeMoney = positiveOrOne(value);
    SettingsStore().SetFloat(kCentExchangeMoney, kSale, QStringLiteral("CentExchangeMoney"),
                             m_centExchangeMoney);
}

// ---------------------------------------------------------------- SMS template

QString TDM_Sale::DefaultAfterAccountSMSTemplate()
{
    // The numbered marks are positional and appear out of order (3, 4, 1, 2, 0, 5). This wording
    // differs from the one replaced in GetAfterAccountSMSTemplate by 扣款 in place of 消费 and by the
    // added mark %5:s.
    return QStringLiteral("%3:s你好,你的会员卡%4:s本次扣款%1:s,剩余%2:s,%0:s %5:s");
}

QString TDM_Sale::GetAfterAccountSMSTemplate() const
{
    // A missing row or a null value gives an empty text, not the default template.
    const QString text = firstText(
        connection(), QStringLiteral("select vhrValue1 from BasicData_SystemProfile where intID = :id"),
        {{"id", kSmsContent}});
    // Only an exact match with the old standard wording is exchanged, so a text edited by the user
    // is kept as it is. The exchange affects the returned value; the stored row stays unchanged.
    if (text == QStringLiteral("%3:s你好,你的会员卡%4:s本次消费%1:s,剩余%2:s,%0:s"))
        return DefaultAfterAccountSMSTemplate();
    return text;
}

void TDM_Sale::SetAfterAccountSMSTemplate(const QString& text)
{
    // Inserts the row or, when the id exists, replaces just vhrValue1, so the category, key and
    // flags of an existing row survive. The conflict clause needs a unique index or primary key on
    // intID.
    TDAOQuery q(connection(),
                QStringLiteral("insert into BasicData_SystemProfile (intID, vhrCategory, vhrKey,"
                               " vhrValue1, bitReadOnly, bitIsSystem) values (:id, :cat, :key,"
                               " :text, 0, 0) on conflict(intID) do update set"
                               " vhrValue1 = excluded.vhrValue1"));
    q.bind(QStringLiteral("id"), kSmsContent)
        .bind(QStringLiteral("cat"), kSale)
        .bind(QStringLiteral("key"), QStringLiteral("AfterAccountSMS_SendContent"))
        .bind(QStringLiteral("text"), text);
    q.execute();
    // Set only after the statement has run, so an exception from it leaves the old template in
    // memory.
    m_afterAccountSmsTemplate = text;
}

// ---------------------------------------------------------------- consume-item input options

TDM_Sale::TConsumeItemInputOptions TDM_Sale::GetConsumeItemInputOptions() const
{
    // Filled from the members, not from the store, so it shows the state after the last load or
    // setter call without any query.
    TConsumeItemInputOptions o;
    o.autoAppendItem = m_IsAutoAppendItem;
    o.amountAtTimeChange = m_IsItemAmountAtTimeChange;
    o.gainEmployeeAtTimeSet = m_IsItemGainEmployeeAtTimeSet;
    // Passed on as stored, whereas ItemInputOptions reduces the same setting to 1 or 2.
    o.inputMode = m_DefaultItemInputMode;
    o.newItemSameLastItem = m_DefaultNewItemSameLastItem;
    o.priceAtTimeChange = m_IsItemPriceAtTimeChange;
    o.discountAtTimeChange = m_ItemDiscountAtTimeChange;
    o.afterDiscountAtTimeChange = m_ItemAfterDiscountMoneyAtTimeChange;
    o.noteAtTimeChange = m_IsItemNoteAtTimeChange;
    return o;
}

void TDM_Sale::SaveConsumeItemInputOptions(const TConsumeItemInputOptions& o)
{
    // Each of the nine setters writes its own setting and then its member. Nothing here groups the
    // writes, so a caller that needs all or none must open a transaction around this call.
    SetIsAutoAppendItem(o.autoAppendItem);
    SetIsItemAmountAtTimeChange(o.amountAtTimeChange);
    SetIsItemGainEmployeeAtTimeSet(o.gainEmployeeAtTimeSet);
    SetDefaultItemInputMode(o.inputMode);
    SetDefaultNewItemSameLastItem(o.newItemSameLastItem);
    SetIsItemPriceAtTimeChange(o.priceAtTimeChange);
    SetItemDiscountAtTimeChange(o.discountAtTimeChange);
    SetItemAfterDiscountMoneyAtTimeChange(o.afterDiscountAtTimeChange);
    SetIsItemNoteAtTimeChange(o.noteAtTimeChange);
}

// ---------------------------------------------------------------- bill codes

TConstSql TDM_Sale::GetMaxBillCodeSql() const
{
    // The configured start code matters only while there are no bills. From the first bill on, the
    // numbering follows the bills themselves.
    const QString begin =
        firstText(connection(), QStringLiteral("select max(vhrBeginBillCode) from Sale_BillAccount"));
    // The inner limit makes the count 0 or 1, so the test for an empty table does not count every
    // bill. Each of the two possible statements names its result sMaxCode, and a change must keep
    // that name in both. In the second, ordering by length first puts 1000000 above 999999, which
    // a plain text maximum would reverse; codes with a letter or a dash are passed over.
    if (!begin.isEmpty() &&
        firstText(connection(), QStringLiteral("select count(*) from (select 1 from Sale_Bill limit 1)"))
                .toInt() == 0)
        return "select max(vhrBeginBillCode) as sMaxCode from Sale_BillAccount";
    // The highest code this numbering made: of the codes of digits only,
    // the longest, then the highest by text, so that a counter grown past
    // its width (below) stays the highest. While all codes have one length
    // this is max(vhrBillCode).
    return "select vhrBillCode as sMaxCode from Sale_Bill"
           " where vhrBillCode <> '' and vhrBillCode not glob '*[^0-9]*'"
           " order by length(vhrBillCode) desc, vhrBillCode desc limit 1";
}

QString TDM_Sale::NewBillCode() const
{
    // The same statement feeds the generator and the fallback below, so both start from the same
    // highest code.
    const TConstSql maxSql = GetMaxBillCodeSql();
    // An empty string or "-1" means that no code was made; without DMSys the result is empty as
    // well.
    const QString code = DMSys ? DMSys->GenerateCode(maxSql, kBillCodeRule) : QString();
    if (!code.isEmpty() && code != QStringLiteral("-1"))
        return code;
    // The generator gives no code when the counter has outgrown the rule's
    // width (999,999 bills on the seeded rule). The first code again would
    // repeat a bill number: a rule without a date prefix goes on past its
    // width, and any other rule stops with a message.
    const QString highest =
        code.isEmpty() && DMSys ? firstText(connection(), maxSql.toString()).trimmed() : QString();
    // An empty text does not convert, so numeric stays false and the first code, 000001, is
    // returned. This is the path for a bill table without any numeric code, for a missing DMSys
    // and for the answer "-1", where the highest code is not looked up.
    bool numeric = false;
    const qint64 last = highest.toLongLong(&numeric);
    if (!numeric || last <= 0)
        return QStringLiteral("000001");
    // A missing row reads as empty and so counts as a rule without a prefix, the same as the value
    // 无.
    const QString prefixRule = firstText(connection(),
                                         QStringLiteral("select vhrValue from BasicData_SystemProfile"
                                                        " where vhrCategory = 'USERSET' and vhrKey = :rule"),
                                         {{QStringLiteral("rule"), kBillCodeRule}})
                                   .trimmed();
    // With a date prefix, adding 1 to a code ending in 9999 would carry into the digits of the
    // date. The return below relies on RaiseError not coming back.
    if (!prefixRule.isEmpty() && prefixRule != QStringLiteral("无"))
        RaiseError(QStringLiteral("收银单据号已用完,不能再生成新的单据号"));
    // Plain counting without padding: 999999 is followed by 1000000, which GetMaxBillCodeSql then
    // finds as the highest by its length.
    return QString::number(last + 1);
}

void TDM_Sale::SetBillCodeStart(const QString& beginBillCode, const QString& beginAddCode,
                                const QDateTime& beginTime)
{
    // The start values live in a single row, the one with the lowest id. An empty table gives
    // empty text, which converts to 0 and selects the insert.
    const int id = firstText(connection(), QStringLiteral("select min(intID) from Sale_BillAccount")).toInt();
    TDAOQuery q(connection(),
                id > 0 ? QStringLiteral("update Sale_BillAccount set vhrBeginBillCode = :bill,"
                                        " vhrBeginAddCode = :add, dtmBeginTime = :time where intID = :id")
                       : QStringLiteral("insert into Sale_BillAccount (vhrBeginBillCode, vhrBeginAddCode,"
                                        " dtmBeginTime) values (:bill, :add, :time)"));
    q.bind(QStringLiteral("bill"), beginBillCode)
        .bind(QStringLiteral("add"), beginAddCode)
        .bind(QStringLiteral("time"), beginTime);
    // The insert statement has no :id mark, so the id is bound only for the update.
    if (id > 0)
        q.bind(QStringLiteral("id"), id);
    q.execute();
}

// The parameter order differs from SetBillCodeStart: here the extra code comes first and the bill
// code last. Both are strings, so the compiler will not notice a swap.
void TDM_Sale::GetBillCodeStart(QString& beginAddCode, QDateTime& beginTime, QString& beginBillCode) const
{
    // Cleared before the query so that a missing row leaves empty codes and an invalid time rather
    // than the caller's old values.
    beginAddCode.clear();
    beginBillCode.clear();
    beginTime = QDateTime();
    // Reads the lowest id, which is the row SetBillCodeStart updates.
    TDAOQuery q(connection(), QStringLiteral("select vhrBeginBillCode, vhrBeginAddCode, dtmBeginTime"
                                             " from Sale_BillAccount order by intID limit 1"));
    q.open();
    if (!q.next())
        return;
    beginBillCode = q.value(0).toString();
    beginAddCode = q.value(1).toString();
    beginTime = DbTime::fromText(q.value(2).toString());
}

// ---------------------------------------------------------------- extra codes

void TDM_Sale::GetLastAddCode(bool& newDay, QString& code) const
{
    newDay = false;
    code.clear();
    // Compares the first ten characters of the creation time, its date part, with the day. The
    // maximum is by text, so "9" ranks above "10" when codes differ in length.
    const auto maxOfDay = [this](const QDate& day) {
        return firstText(connection(),
                         QStringLiteral("select max(vhrAddCode) from Sale_Bill"
                                        " where substr(dtmCreateTime, 1, 10) = :day"),
                         {{"day", DbTime::toText(day)}});
    };
    // Errors do not reach the caller, so the outputs have to be in a usable state at each step.
    try {
        // The newest bill that carries a code.
        code = firstText(connection(),
                         QStringLiteral("select vhrAddCode from Sale_Bill where vhrAddCode is not null"
                                        " and vhrAddCode <> '' order by intID desc limit 1"));
        // "Newest" goes by bill id, not by the size of the code: if bill 8 has code 9 and bill 10
        // has code 5, the result is 5. newDay stays false here.
        if (!code.isEmpty())
            return;
        code = maxOfDay(nowSaleSettings().date());
        if (!code.isEmpty())
            return;
        newDay = true;
        const QDateTime last =
            DbTime::fromText(firstText(connection(), QStringLiteral("select max(dtmCreateTime)"
                                                                    " from Sale_Bill")));
        if (last.isValid()) {
            code = maxOfDay(last.date());
            if (!code.isEmpty())
                return;
        }
        code = firstText(connection(), QStringLiteral("select max(vhrAddCode) from Sale_Bill"));
    } catch (const std::exception&) {
        // What was found so far stands.
    }
}

void TDM_Sale::GetNextAddCode(QString& code, const QDate& billDate) const
{
    // An empty result means that no code is suggested. That happens when the setting is off, when
    // the last code is not a number and when a query throws.
    code.clear();
    try {
        if (GetIsAutoCalcAddCode() != QStringLiteral("1"))
            return;
        bool newDay = false;
        QString last;
        GetLastAddCode(newDay, last);
        QString next;
        if (!last.isEmpty()) {
            bool ok = false;
            // Text such as A17 and numbers too large for 64 bits fail the conversion, and the
            // largest value is refused because adding 1 would overflow. Leading zeros are not
            // kept: 0012 is followed by 13.
            const qint64 value = last.trimmed().toLongLong(&ok);
            if (!ok || value == std::numeric_limits<qint64>::max())
                return;
            next = QString::number(value + 1);
        } else {
            // The very first code is today's date followed by 0001. Later codes just add 1 to the
            // newest one, so the date part does not restart each day. billDate has no part in the
            // code; it appears only in the message.
            next = nowSaleSettings().date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0001");
        }
        // Assigned before the message, which quotes it.
        code = next;
        if (newDay)
            Messenger().showMessage(billDate.toString(QStringLiteral("yyyy年MM月dd日")) +
                                    QStringLiteral("的第一个附加号是：") + code +
                                    QStringLiteral("，你可根据实际情况更改此号"));
    } catch (const std::exception&) {
        // Also drops a code already assigned, should showing the message throw.
        code.clear();
    }
}

bool TDM_Sale::IsAddCodeFree(int billId, const QString& code) const
{
    // A blank code is free because many bills may go without one; with the check switched off, no
    // query is run at all.
    if (code.trimmed().isEmpty() || !m_IsValidateAddCodeExist)
        return true;
    // Free when no live bill but this one carries the code.
    TDAOQuery q(connection(),
                QStringLiteral("select intID from Sale_Bill where (intBackOut is null or intBackOut = 0)"
                               " and vhrAddCode = :code and intID <> :id limit 1"));
    // Leaving out the bill's own id lets a saved bill keep its code when it is saved again. An id
    // that matches no row compares the code with all live bills.
    q.bind(QStringLiteral("code"), code).bind(QStringLiteral("id"), billId);
    q.open();
    return !q.next();
}

// ---------------------------------------------------------------- dates

QDateTime TDM_Sale::GetLastBillDate() const
{
    // The date of the bill with the highest id, which need not be the latest date in the table.
    const QDateTime last = DbTime::fromText(firstText(
        connection(), QStringLiteral("select dtmFillDate from Sale_Bill order by intID desc limit 1")));
    // With no bills or an unreadable date the result is still a valid time, so the comparison in
    // CheckBillDate has something to work with.
    return last.isValid() ? last : DbTime::earliest();
}

bool TDM_Sale::CheckBillDate(QString& message, const QDateTime& date) const
{
    message.clear();
    // The order rule applies only while the read-only date setting is on; when it is off, the
    // query is skipped. Date and time are compared and equal values pass, so a bill on the same
    // day but an earlier hour is refused although the message shows only the date.
    if (!m_SaleBillDateIsReadOnly || GetLastBillDate() <= date)
        return true;
    message = QStringLiteral("当前单据日期 【%1】，不能小于最后一笔单据的日期")
                  .arg(date.date().toString(QStringLiteral("yyyy-MM-dd")));
    return false;
}

// A business day may cross midnight: with a begin time of 06:00 it runs from 06:00 to 05:59:59 on
// the next day. The end is inclusive and exact to the second, so consecutive days neither overlap
// nor share a moment.
void TDM_Sale::GetWorkdayRange(QDateTime& start, QDateTime& end, const QDate& date) const
{
    start = QDateTime(date, GetWorkdayBeginTime());
    end = start.addDays(1).addSecs(-1);
}

// ---------------------------------------------------------------- business status

void TDM_Sale::PrepareSaleStatusQuery(QStringList* lines, TDAOParams* params, const QDateTime& date1,
                                      const QDateTime& date2, QString& sql) const
{
    // The time of day is dropped from both limits. Whole calendar days count here, from the start
    // of the first to the end of the last, regardless of the workday begin time.
    const QDateTime day1(date1.date(), QTime(0, 0));
    const QDateTime day2(date2.date(), QTime(0, 0));
    // The bills of the days as a range of the fill date (its index finds
    // them); the bill figures, the pay lines' and the entries' sums are each
    // added up over those bills alone and put side by side.
    const QString bills =
        QStringLiteral(
            "  where coalesce(b.intBackOut, 0) <> 1 and b.intIsAccount = 1 and b.dtmFillDate is not null"
            " and b.dtmFillDate >= %1 and b.dtmFillDate < %2")
            .arg(SqlDates::DateOf(QStringLiteral("@date1")), SqlDates::DayAfter(QStringLiteral("@date2")));
    // Each subselect is an aggregate without grouping and gives exactly one row, so the cross
    // joins give one row too, with zeros when no bill matches. Joining pay lines and entries
    // directly would multiply them: 2 pay lines and 3 entries make 6 rows, counting each payment
    // three times. Sub-bills count as buyers but are left out of the receivable and preferential
    // sums. Mode 3 adds up points and mode 4 times used, not money. The shared condition uses the
    // alias b, which each subselect must give to Sale_Bill.
    const QStringList text = {
        QStringLiteral("select s.BuyerTotalCount, s.Buyer1Count, s.Buyer2Count, s.Buyer3Count,"),
        QStringLiteral(
            " p.\"现金收入\", p.\"卡内消费\", p.\"积分消费\", p.\"次卡消费\", p.\"优惠券\", p.\"银行卡\","),
        QStringLiteral(" p.\"计次结算账户额\", p.\"计次结算实收额\", p.\"免单\", p.\"会员挂账\","),
        QStringLiteral(" s.\"应收合计\", s.\"优惠金额合计\", e.\"产品折后合计\", e.\"服务折后合计\""),
        QStringLiteral("from (select count(*) as BuyerTotalCount,"),
        QStringLiteral("  coalesce(sum(case when b.intBuyerSex = 1 then 1 else 0 end), 0) as Buyer1Count,"),
        QStringLiteral("  coalesce(sum(case when b.intBuyerSex = 2 then 1 else 0 end), 0) as Buyer2Count,"),
        QStringLiteral("  coalesce(sum(case when b.intBuyerType = 3 then 1 else 0 end), 0) as Buyer3Count,"),
        QStringLiteral(
            "  coalesce(sum(case when coalesce(b.intParentBillID, 0) = 0 then b.decAccountReceivable"
            " else 0 end), 0) as \"应收合计\","),
        QStringLiteral(
            "  coalesce(sum(case when coalesce(b.intParentBillID, 0) = 0 then b.decPreferentialMoney"
            " else 0 end), 0) as \"优惠金额合计\""),
        QStringLiteral("  from Sale_Bill b") + bills + QStringLiteral(") s"),
        QStringLiteral("cross join (select"),
        QStringLiteral(
            "  coalesce(sum(case when p.intPayMode = 1 then p.decPayMoney else 0 end), 0) as \"现金收入\","),
        QStringLiteral(
            "  coalesce(sum(case when p.intPayMode = 2 then p.decPayMoney else 0 end), 0) as \"卡内消费\","),
        QStringLiteral(
            "  coalesce(sum(case when p.intPayMode = 3 then p.decCentDesc else 0 end), 0) as \"积分消费\","),
        QStringLiteral(
            "  coalesce(sum(case when p.intPayMode = 4 then p.intPayTime else 0 end), 0) as \"次卡消费\","),
        QStringLiteral(
            "  coalesce(sum(case when p.intPayMode = 5 then p.decPayMoney else 0 end), 0) as \"优惠券\","),
        QStringLiteral(
            "  coalesce(sum(case when p.intPayMode = 6 then p.decPayMoney else 0 end), 0) as \"银行卡\","),
        QStringLiteral("  coalesce(sum(case when p.intPayMode = 7 then p.decPayMoney else 0 end), 0)"
                       " as \"计次结算账户额\","),
        QStringLiteral("  coalesce(sum(case when p.intPayMode = 7 then p.decRealMoney else 0 end), 0)"
                       " as \"计次结算实收额\","),
        QStringLiteral(
            "  coalesce(sum(case when p.intPayMode = 8 then p.decPayMoney else 0 end), 0) as \"免单\","),
        QStringLiteral(
            "  coalesce(sum(case when p.intPayMode = 10 then p.decPayMoney else 0 end), 0) as \"会员挂账\""),
        QStringLiteral("  from Sale_Bill b join Sale_BillPayDetails p on p.intBillID = b.intID"
                       " and (p.intType is null or p.intType = 1)") +
            bills + QStringLiteral(") p"),
        QStringLiteral("cross join (select"),
        QStringLiteral("  coalesce(sum(case when e.intItemType = 2 then e.decDiscountTotal else 0 end), 0)"
                       " as \"产品折后合计\","),
        QStringLiteral("  coalesce(sum(case when e.intItemType = 1 then e.decDiscountTotal else 0 end), 0)"
                       " as \"服务折后合计\""),
        QStringLiteral("  from Sale_Bill b join Sale_BillEntry e on e.intBillID = b.intID") + bills +
            QStringLiteral(") e"),
    };
    sql = text.join(QLatin1Char('\n'));
    // Adds the whole statement as one element with line breaks inside, after whatever the list
    // already holds. Both pointers may be null; sql is set in any case.
    if (lines)
        lines->append(sql);
    if (params) {
        // Each parameter is set once, though its name occurs in all three subselects.
        params->setValue(QStringLiteral("@date1"), day1);
        params->setValue(QStringLiteral("@date2"), day2);
    }
}

// ---------------------------------------------------------------- bill find list

QList<TDM_Sale::TFindColumn> TDM_Sale::SaleBillFindColumns()
{
    // The field names below must match columns of SaleBillFindSql, where they stand in the same
    // order after intID. An empty format leaves the value unformatted.
    const QString money = QStringLiteral("#,##0.00");
    return {
        {QStringLiteral("vhrBillCode"), QStringLiteral("单据号"), QString()},
        {QStringLiteral("vhrAddCode"), QStringLiteral("附加号"), QString()},
        {QStringLiteral("vhrBuyerCardCode"), QStringLiteral("会员卡号"), QString()},
        {QStringLiteral("vhrBuyerCode"), QStringLiteral("顾客编码"), QString()},
        {QStringLiteral("vhrBuyerName"), QStringLiteral("顾客姓名"), QString()},
        {QStringLiteral("decSaleTotal"), QStringLiteral("消费合计"), money},
        {QStringLiteral("decDiscountTotal"), QStringLiteral("折后合计"), money},
        {QStringLiteral("decPreferentialMoney"), QStringLiteral("优惠金额"), money},
        {QStringLiteral("decAccountReceivable"), QStringLiteral("应收金额"), money},
        {QStringLiteral("vhrFillMan"), QStringLiteral("制单人"), QString()},
        {QStringLiteral("dtmFillDate"), QStringLiteral("制单时间"), QStringLiteral("yyyy年MM月dd日")},
        {QStringLiteral("vhrAccountMan"), QStringLiteral("结算人"), QString()},
        {QStringLiteral("dtmAccountTime"), QStringLiteral("结算时间"), QStringLiteral("yyyy-MM-dd hh:NN:ss")},
        {QStringLiteral("vhrRemark"), QStringLiteral("说明"), QString()},
    };
}

QString TDM_Sale::SaleBillFindSql()
{
    // intID is selected although no find column shows it, so that a chosen row can be traced to
    // its bill. The text ends after the table name and sets neither a condition nor an order.
    return QStringLiteral(
        "select intID, vhrBillCode, vhrAddCode, vhrBuyerCardCode, vhrBuyerCode, vhrBuyerName,"
        " decSaleTotal, decDiscountTotal, decPreferentialMoney, decAccountReceivable, vhrFillMan,"
        " dtmFillDate, vhrAccountMan, dtmAccountTime, vhrRemark from Sale_Bill");
}

TDM_Sale::TItemInputOptions TDM_Sale::ItemInputOptions() const
{
    TItemInputOptions o;
    o.autoAppend = GetIsAutoAppendItem();
    o.editAmount = GetIsItemAmountAtTimeChange();
    o.editEmployee = GetIsItemGainEmployeeAtTimeSet();
    // Only 2 selects the second mode; 0, 3 or any other stored number reads as 1, so callers
    // handle just two cases.
    o.inputMode = GetDefaultItemInputMode() == 2 ? 2 : 1;
    o.sameAsLast = GetDefaultNewItemSameLastItem();
    o.editPrice = GetIsItemPriceAtTimeChange();
    o.editDiscount = GetItemDiscountAtTimeChange();
    o.editAfterDiscount = GetItemAfterDiscountMoneyAtTimeChange();
    o.editNote = GetIsItemNoteAtTimeChange();
    return o;
}

// Counterpart of ItemInputOptions, writing the same settings as SaveConsumeItemInputOptions. The
// input mode is stored as given; it is narrowed to 1 or 2 only when read back.
void TDM_Sale::StoreItemInputOptions(const TItemInputOptions& o)
{
    SetIsAutoAppendItem(o.autoAppend);
    SetIsItemAmountAtTimeChange(o.editAmount);
    SetIsItemGainEmployeeAtTimeSet(o.editEmployee);
    SetDefaultItemInputMode(o.inputMode);
    SetDefaultNewItemSameLastItem(o.sameAsLast);
    SetIsItemPriceAtTimeChange(o.editPrice);
    SetItemDiscountAtTimeChange(o.editDiscount);
    SetItemAfterDiscountMoneyAtTimeChange(o.editAfterDiscount);
    SetIsItemNoteAtTimeChange(o.editNote);
}
