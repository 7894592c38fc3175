/*
 * Computes the shop's figures for a day and keeps them in Business_Day, one row per day and item
 * number. Requests for a group and day wait in a queue guarded by a mutex, and RefreshRequested
 * empties it on the connection it is given. For groups 1 to 5, ComputeFigures gets the numbers,
 * ComputeGroup turns them into "item=value" text, and StoreGroup takes that text apart and writes
 * each item through StoreItem. Group 6 is worked out from rows already stored, so it has to come
 * after the other groups.
 */
#include "reports/DM_Business_Day.h"

#include "core/DAOQuery.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/TransactionGuard.h"
#include "core/vx_StrTools.h"
#include "members/DM_Model_Member.h"
#include "online/DM_Model_TableUpdateRecord.h"
#include "sales/DM_Sale.h"
#include "stock/DM_Expense.h"
#include "stock/DM_Material.h"

#include <QAtomicInt>
#include <QMutexLocker>
#include <QThread>
#include <exception>

TDM_Business_Day* DM_Business_Day = nullptr;

namespace {

// Runs the work on a throw-away connection of its own.
void onOwnConnectionBusinessDay(const std::function<void(const QSqlDatabase&)>& work)
{
    // The thread id and a running counter keep the name unique, because Qt replaces an open
    // connection when another is added under the same name.
    static QAtomicInt counter;
    const QString name = QStringLiteral("korvane_business_day_%1_%2")
                             .arg(quintptr(QThread::currentThreadId()))
                             .arg(counter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = TDBHelper::OpenConnection(DMSys->ConnectionString(), name, 5000, false);
        try {
            work(db);
        } catch (...) {
            db.close();
            // Qt wants no handle left on a connection when it is removed. Here db is still in
            // scope, so it is emptied by hand; on the normal path the closing brace does that.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString dayKeyBusinessDay(const QDate& date)
{
    // A day is stored as the text of its midnight. Reads and writes share this key, because the
    // queries compare dtmDate by equality.
    return DbTime::toText(QDateTime(date, QTime(0, 0)));
}

bool isCountItemBusinessDay(int item)
{
    // These items travel as whole numbers, the others as money. Item 18, the average per customer,
    // lies among the counts but is an amount.
    return item == 4 || item == 15 || item == 16 || item == 17 || item == 19;
}

void putMoneyBusinessDay(QString& text, int item, Money value)
{
    Tvx_StrTools::SetEncodedParamValue(text, QString::number(item), value.toTrimmedString(4));
}

void putCountBusinessDay(QString& text, int item, qint64 value)
{
    Tvx_StrTools::SetEncodedParamValue(text, QString::number(item), QString::number(value));
}

// The position is the item number less one: item 1 is the first entry, item 35 the last. The rows
// store only numbers, so reordering this list would relabel figures already stored.
const char* const kItemNamesBusinessDay[TDM_Business_Day::ItemCount] = {
    "现金收入",
    "卡内消费",
    "积分消费",
    "次卡消费",
    "优惠券",
    "银行卡",
    "会员挂账",
    "免单",
    "计次结算账户额",
    "计次结算实收额",
    "应收合计",
    "优惠金额合计",
    "服务折后合计",
    "产品折后合计",
    "总客数",
    "女客数",
    "男客数",
    "客单价",
    "会员数",
    "存款实收",
    "存款实收_现金",
    "存款实收_银行卡",
    "存款实收_会员挂账",
    "存款实收_免单",
    "存款实收_优惠券",
    "取款金额",
    "店内支出",
    "店内收入",
    "挂账还款_现金",
    "挂账还款_银行卡",
    "挂账还款_免单",
    "顾客退货",
    "现金合计",
    "银行卡合计",
    "总计",
};

} // namespace

TDM_Business_Day::TDM_Business_Day(QObject* parent) : QObject(parent)
{
    DM_Business_Day = this;
    // Whether the table had rows when the program started: one row is
    // enough to know, read on the main connection.
    {
        TDAOQuery q(DMSys->Connection(), QStringLiteral("select exists (select 1 from Business_Day)"));
        q.open();
        m_tableHadRows = q.next() && q.value(0).toLongLong() > 0;
    }
    m_autoUpload = GetAutoUpload();
    m_updateRecord =
        TDM_Model_TableUpdateRecord::CreateForTable(this, m_autoUpload, QStringLiteral("Business_Day"));
}

TDM_Business_Day::~TDM_Business_Day()
{
    if (DM_Business_Day == this)
        DM_Business_Day = nullptr;
}

QPair<int, int> TDM_Business_Day::GroupItems(int group)
{
    switch (group) {
    case 1:
        return {1, 19};
    case 2:
        return {20, 26};
    case 3:
        return {27, 28};
    case 4:
        return {29, 31};
    case 5:
        return {32, 32};
    case 6:
        return {33, 35};
    // A first item of 0 marks an unknown group: RecalcGroup returns on it, RefreshRequested
    // computes the whole day instead, and StoreGroup's loop from 0 to -1 does nothing.
    default:
        return {0, -1};
    }
}

QString TDM_Business_Day::ItemName(int item)
{
    if (item < 1 || item > ItemCount)
        return QString();
    return QString::fromUtf8(kItemNamesBusinessDay[item - 1]);
}

// ---------------------------------------------------------------- requests

void TDM_Business_Day::QueueRequest(int group, const QDateTime& date)
{
    // Drops the time of day, so requests for 10:00 and 18:00 of one day are equal and only the
    // first is queued. A request the worker has already taken is no longer in the queue, so a
    // change made during its computation is queued anew.
    const Request r{group, date.date()};
    QMutexLocker lock(&m_mutex);
    for (const Request& waiting : m_queue) {
        if (waiting.group == r.group && waiting.date == r.date)
            return;
    }
    m_queue.append(r);
}

int TDM_Business_Day::PendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_queue.size());
}

void TDM_Business_Day::RefreshRequested(const QSqlDatabase& db)
{
    std::exception_ptr firstError;
    // The lock covers taking a request but not computing it, so other threads can queue meanwhile.
    // The loop ends once the queue is found empty, which takes in requests added during the run.
    for (;;) {
        Request r;
        {
            QMutexLocker lock(&m_mutex);
            if (m_queue.isEmpty())
                break;
            r = m_queue.takeFirst();
        }
        try {
            // The flag is set only in the constructor, so a table that was empty at start gets
            // whole days for as long as this object lives. An unknown group also leads to a whole
            // day.
            if (m_tableHadRows && GroupItems(r.group).first > 0) {
                RecalcGroup(db, r.group, r.date);
                if (r.group != 6)
                    RecalcGroup(db, 6, r.date);
            } else {
                RecalcDay(db, r.date);
            }
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

// ---------------------------------------------------------------- computing

void TDM_Business_Day::RecalcDay(const QDate& date)
{
    onOwnConnectionBusinessDay([&](const QSqlDatabase& db) { RecalcDay(db, date); });
}

void TDM_Business_Day::RecalcDay(const QSqlDatabase& db, const QDate& date)
{
    // One unit for the day's rows (the totals read the rows just written).
    QStringList texts;
    // The texts hold group 1 at index 0. Groups 1 to 5 are computed before the unit opens, so an
    // error while reading leaves the stored rows untouched.
    for (int group = 1; group < GroupCount; ++group)
        texts << ComputeGroup(db, group, date);
    TransactionGuard unit(db);
    for (int group = 1; group < GroupCount; ++group)
        StoreGroup(db, group, texts.at(group - 1), date);
    // ComputeDerived reads over the same connection and so sees the rows written just above,
    // though they are not yet committed. Moved before the loop, it would total the day's old
    // figures.
    StoreGroup(db, GroupCount, ComputeDerived(db, date), date);
    unit.commit();
}

void TDM_Business_Day::RecalcGroup(const QSqlDatabase& db, int group, const QDate& date)
{
    if (GroupItems(group).first <= 0)
        return;
    const QString text = ComputeGroup(db, group, date);
    TransactionGuard unit(db);
    StoreGroup(db, group, text, date);
    unit.commit();
}

void TDM_Business_Day::StoreGroup(const QSqlDatabase& db, int group, const QString& text, const QDate& date)
{
    const QPair<int, int> items = GroupItems(group);
    // Walks the group's items, not those in the text. A day without customers has no item 18 in
    // its text and so gets 0, which replaces an earlier average. A value that cannot be read also
    // becomes 0.
    for (int item = items.first; item <= items.second; ++item) {
        const QString value = Tvx_StrTools::GetEncodedParamValue(text, QString::number(item)).trimmed();
        Money m;
        if (isCountItemBusinessDay(item)) {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            m = ok ? Money::fromInt(n) : Money();
        } else if (!Money::parse(value, &m)) {
            m = Money();
        }
        StoreItem(db, item, m, date);
    }
}

TDM_Business_Day::TFigures TDM_Business_Day::ComputeFigures(const QSqlDatabase& db, int group,
                                                            const QDate& first, const QDate& last) const
{
    TFigures f;
    switch (group) {
    case 1: {
        if (!DM_Sale)
            throw std::runtime_error("the sales module is not created");
        const QDateTime from(first, QTime(0, 0));
        const QDateTime to(last, QTime(0, 0));
        QString sql;
        // The first call fills sql so that the query can be built on it; the second passes that
        // query's parameters. Both bounds are midnights, with the last day given as itself, not as
        // the day after.
        DM_Sale->PrepareSaleStatusQuery(nullptr, nullptr, from, to, sql);
        TDAOQuery q(db, sql);
        DM_Sale->PrepareSaleStatusQuery(nullptr, &q.Params(), from, to, sql);
        q.open();
        const bool any = q.next();
        const auto column = [&](const char* name) {
            return any ? Money::fromVariant(q.value(QString::fromUtf8(name))) : Money();
        };
        const char* const columns[] = {
            "现金收入",     "卡内消费",     "积分消费",        "次卡消费",       "优惠券",     "银行卡",
            "会员挂账",     "免单",         "计次结算账户额",  "计次结算实收额", "应收合计",   "优惠金额合计",
            "服务折后合计", "产品折后合计", "BuyerTotalCount", "Buyer1Count",    "Buyer2Count"};
        // The column order is the item order: index 0 is item 1 and index 16 is item 17. Without a
        // result row each of them is 0.
        for (int i = 0; i < 17; ++i)
            f.insert(i + 1, column(columns[i]));
        f.insert(19, column("Buyer3Count"));
        // The average is item 11 over item 15: 600 from 4 customers gives 150. Without customers
        // item 18 is left out, which avoids dividing by zero.
        const double buyers = f.value(15).toDouble();
        if (buyers > 0)
            f.insert(18, Money::fromDouble(f.value(11).toDouble() / buyers));
        break;
    }
    case 2: {
        TDM_Model_Member::TCardMoneySums sums;
        TDM_Model_Member::SumDepositsAndWithdrawals(db, QString(), QVariant(DbTime::toText(first)),
                                                    QVariant(DbTime::toText(last)), sums);
        const Money values[] = {sums.paid,     sums.cash,   sums.bankCard, sums.memberCredit,
                                sums.freeBill, sums.coupon, sums.withdrawn};
        for (int i = 0; i < 7; ++i)
            f.insert(20 + i, values[i]);
        break;
    }
    case 3: {
        Money expense, income;
        TDM_Expense::GetTotals(db, expense, income, first, last);
        f.insert(27, expense);
        f.insert(28, income);
        break;
    }
    case 4: {
        Money cash, bankCard, freeBill;
        TDM_Model_Member::SumCreditRepayments(db, first, last, cash, bankCard, freeBill);
        f.insert(29, cash);
        f.insert(30, bankCard);
        f.insert(31, freeBill);
        break;
    }
    case 5: {
        const QString sums = TDM_Material::SumBillTypeForDays(db, 5, first, last);
        Money total;
        if (!Money::parse(Tvx_StrTools::GetEncodedParamValue(sums, QStringLiteral("decTotal")).trimmed(),
                          &total))
            total = Money();
        f.insert(32, total);
        break;
    }
    default:
        break;
    }
    return f;
}

TDM_Business_Day::TFigures TDM_Business_Day::DerivedFigures(const TFigures& items)
{
    const auto sum = [&](std::initializer_list<int> adds, std::initializer_list<int> subs) {
        Money m;
        for (int i : adds)
            m += items.value(i);
        for (int i : subs)
            m -= items.value(i);
        return m;
    };
    TFigures f;
    // With 500, 200, 50 and 30 in items 1, 21, 28 and 29, and 100, 80 and 20 in items 26, 27 and
    // 32, item 33 is 780 - 200 = 580. Missing items count as 0. Item 35 takes the deposit figure
    // of item 20 in place of items 21 and 22, and leaves out item 4, which is a count.
    f.insert(33, sum({1, 21, 28, 29}, {26, 27, 32}));
    f.insert(34, sum({6, 22, 30}, {}));
    f.insert(35, sum({1, 2, 3, 5, 6, 10, 20, 28, 29, 30}, {24, 26, 27, 32}));
    return f;
}

QString TDM_Business_Day::OwnerSmsText(const QString& shopName, const TFigures& items)
{
    const auto raw = [&](int item) { return items.value(item).toTrimmedString(4); };
    const TFigures derived = DerivedFigures(items);
    const QList<QPair<const char*, QString>> parts = {
        {",现金消费", raw(1)},
        {",划卡消费", raw(2)},
        {",女客", raw(16)},
        {",男客", raw(17)},
        {",会员", raw(19)},
        {",存款实收", raw(20)},
        {",存款实收现金", raw(21)},
        {",取款", raw(26)},
        {",店内支出", raw(27)},
        {",店内收入", raw(28)},
        {",顾客退货", raw(32)},
        {",现金合计", derived.value(33).toTrimmedString(4)},
        {",银 行卡合计", derived.value(34).toTrimmedString(4)},
        {",总计", derived.value(35).toTrimmedString(4)},
    };
    QString text = shopName;
    for (const auto& [label, value] : parts)
        text += QString::fromUtf8(label) + value;
    return text;
}

QString TDM_Business_Day::ComputeGroup(const QSqlDatabase& db, int group, const QDate& date) const
{
    if (group == 6)
        return ComputeDerived(db, date);
    const TFigures f = ComputeFigures(db, group, date, date);
    QString text;
    for (auto it = f.cbegin(); it != f.cend(); ++it) {
        if (isCountItemBusinessDay(it.key()))
            putCountBusinessDay(text, it.key(), qint64(it.value().toDouble()));
        else
            putMoneyBusinessDay(text, it.key(), it.value());
    }
    return text;
}

QString TDM_Business_Day::ComputeDerived(const QSqlDatabase& db, const QDate& date) const
{
    TFigures stored;
    TDAOQuery q(db, QStringLiteral("select intItemID, decValue from Business_Day where dtmDate = :day"));
    q.bind(QStringLiteral("day"), dayKeyBusinessDay(date));
    q.open();
    while (q.next()) {
        const int item = q.value(0).toInt();
        // Rows 33 to 35 from an earlier run are skipped, so old totals do not feed into the new
        // ones.
        if (item >= 1 && item <= 32)
            stored[item] += Money::fromVariant(q.value(1));
    }
    const TFigures f = DerivedFigures(stored);
    QString text;
    for (auto it = f.cbegin(); it != f.cend(); ++it)
        putMoneyBusinessDay(text, it.key(), it.value());
    return text;
}

void TDM_Business_Day::StoreItem(const QSqlDatabase& db, int item, Money value, const QDate& date)
{
    // The conflict clause needs a unique key over dtmDate and intItemID. With it, computing a day
    // again replaces its rows instead of adding more.
    TDAOQuery q(db, QStringLiteral(
                        "insert into Business_Day (dtmDate, intItemID, decValue) values (:day, :item, :value)"
                        " on conflict (dtmDate, intItemID) do update set decValue = excluded.decValue"));
    q.bind(QStringLiteral("day"), dayKeyBusinessDay(date));
    q.bind(QStringLiteral("item"), item);
    q.bind(QStringLiteral("value"), value.rounded2().toDouble());
    q.execute();
}

Money TDM_Business_Day::StoredValue(const QSqlDatabase& db, int item, const QDate& date)
{
    TDAOQuery q(
        db, QStringLiteral("select decValue from Business_Day where dtmDate = :day and intItemID = :item"));
    q.bind(QStringLiteral("day"), dayKeyBusinessDay(date));
    q.bind(QStringLiteral("item"), item);
    q.open();
    return q.next() ? Money::fromVariant(q.value(0)) : Money();
}

// ---------------------------------------------------------------- settings

void TDM_Business_Day::SetAutoUpload(bool on)
{
    // The setting is written first, so if that throws, the flag in memory keeps its old value.
    SettingsStore().SetBool(801, QStringLiteral("Business"), QStringLiteral("AutoUpLoad"), on);
    m_autoUpload = on;
}
