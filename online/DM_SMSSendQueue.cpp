/*
 * Works out which reminder messages are still due today, lists them with their texts and sends
 * them by SMS. Candidates come from the member controller and the stock alert source, are filled
 * into the templates and lose what SMS_SendQueue or SMS_SendClaim already holds for the day. Each
 * send then runs in a fixed order: claim, send, record and release. The two tables are the state
 * shared between workstations, so the claim must be committed before the send. A one-shot timer
 * can open the list after start, once Initialize has run.
 */
#include "online/DM_SMSSendQueue.h"

#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Model_BasicData_SystemProfile.h"
#include "core/TransactionGuard.h"
#include "members/DM_Member.h"
#include "members/DM_Model_Member.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"
#include "online/SmsStockAlerts.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>
#include <exception>
#include <memory>
#include <utility>

TDM_SMSSendQueue* DM_SMSSendQueue = nullptr;

namespace {

ISmsStockAlertSource* g_stockAlertSource = nullptr;

// Indexed by category code less FirstCategory, so the order must follow the Category enum: code 6
// (StockAlert) reads entry 5, "库存报警".
const char* const kSmsQueueCategoryNames[] = {"会员生日提醒",   "顾客提醒",         "会员卡余额提醒",
                                              "会员卡次数提醒", "顾客久未来店提醒", "库存报警",
                                              "顾客挂账"};

// Fills a format text of the system: "%s" and "%d" take the arguments in
// turn, "%<i>:s", "%<i>:d", "%<i>:n" and "%<i>:m" the argument of that index.
QString formatSmsQueueText(const QString& format, const QVariantList& args)
{
    // Group 1 is the optional argument index and group 2 the kind letter. A percent sign that
    // starts no such token stays in the text as it is.
    static const QRegularExpression token(QStringLiteral("%(?:(\\d+):)?([sdnm])"));
    QString out;
    qsizetype last = 0;
    int next = 0;
    auto it = token.globalMatch(format);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += format.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const int index = m.captured(1).isEmpty() ? next : m.captured(1).toInt();
        // An explicit index also moves the running position: after "%0:s" a plain "%s" takes
        // argument 1.
        next = index + 1;
        // An index past the end gives an invalid value instead of failing, so it prints as empty
        // text, "0", "0.00" or "¥0.00" depending on the kind.
        const QVariant value = args.value(index);
        const QChar kind = m.captured(2).at(0);
        if (kind == QLatin1Char('s'))
            out += value.toString();
        else if (kind == QLatin1Char('d'))
            out += QString::number(value.toLongLong());
        else if (kind == QLatin1Char('n'))
            out += TSMSContentTemplate::NumberText(value.toDouble());
        else
            out += TSMSContentTemplate::CurrencyText(value.toDouble());
    }
    out += format.mid(last);
    return out;
}

} // namespace

QString TSMSContentTemplate::NumberText(double value)
{
    // The locale is fixed so that the text does not change with the machine's regional settings:
    // 1234.5 gives "1,234.50" everywhere.
    QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(value, 'f', 2);
}

QString TSMSContentTemplate::CurrencyText(double value)
{
    // The sign is taken off first so that the minus stands before the currency sign: -1234.5 gives
    // "-¥1,234.50".
    const QString number = NumberText(std::abs(value));
    return (value < 0 ? QStringLiteral("-¥") : QStringLiteral("¥")) + number;
}

TDM_SMSSendQueue::TDM_SMSSendQueue(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_SMSSendQueue"));
    m_autoShowTimer = new QTimer(this);
    m_autoShowTimer->setObjectName(QStringLiteral("tmrAutoShow"));
    m_autoShowTimer->setSingleShot(true);
    m_autoShowTimer->setInterval(DefaultAutoShowDelayMs);
    connect(m_autoShowTimer, &QTimer::timeout, this, &TDM_SMSSendQueue::AutoShowTimerFired);
    DM_SMSSendQueue = this;
}

TDM_SMSSendQueue::~TDM_SMSSendQueue()
{
    // Only the instance the global points to clears it, so destroying an older one leaves a newer
    // one in place.
    if (DM_SMSSendQueue == this)
        DM_SMSSendQueue = nullptr;
}

void TDM_SMSSendQueue::Initialize()
{
    m_listOpen = false;
    m_timesShown = 0;
    m_autoShow = SettingsStore().GetBool(AutoShowSettingId, false);
    // Set last: until then AutoShowTimerFired returns without doing anything, so it cannot act on
    // an option that is not loaded yet.
    m_ready = true;
}

// ---------------------------------------------------------------- categories

QString TDM_SMSSendQueue::GetCategoryName(int code)
{
    // Keeps the array index in bounds; a code outside 1 to 7 gives an empty name.
    if (code < FirstCategory || code > LastCategory)
        return {};
    return QString::fromUtf8(kSmsQueueCategoryNames[code - FirstCategory]);
}

void TDM_SMSSendQueue::ListCategoryIds(QStringList& list)
{
    for (int code = FirstCategory; code <= LastCategory; ++code)
        list << QString::number(code);
}

void TDM_SMSSendQueue::ListCategoryNames(QStringList& list)
{
    for (int code = FirstCategory; code <= LastCategory; ++code)
        list << GetCategoryName(code);
}

QStringList TDM_SMSSendQueue::QueueFields()
{
    return {QStringLiteral("intID"), QStringLiteral("intCategory"), QStringLiteral("vhrSMSTel"),
            QStringLiteral("vhrContent"), QStringLiteral("dtmSendTime")};
}

QStandardItemModel* TDM_SMSSendQueue::NewPendingList(QObject* parent)
{
    return MemoryTable::Create(QueueFields(), parent);
}

// ---------------------------------------------------------------- counting

QSqlDatabase TDM_SMSSendQueue::db() const
{
    // The false argument hands the named connection back as it is, without trying to open it, so
    // it has to be open already.
    if (!m_connectionName.isEmpty())
        return QSqlDatabase::database(m_connectionName, false);
    // Unlike now() and shopName(), this path has no fallback: without a connection name, DMSys
    // must be set before any query runs.
    return DMSys->Connection();
}

QDateTime TDM_SMSSendQueue::now() const
{
    if (Clock)
        return Clock();
    return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime();
}

QString TDM_SMSSendQueue::shopName() const
{
    return DMSys ? DMSys->GetShopName() : QString();
}

void SetSmsStockAlertSource(ISmsStockAlertSource* source)
{
    // Only the pointer is kept and nothing here deletes it. The source must stay alive until
    // another one, or null, is set; null turns the stock alerts off.
    g_stockAlertSource = source;
}

ISmsStockAlertSource* SmsStockAlertSource()
{
    return g_stockAlertSource;
}

QString TDM_SMSSendQueue::alertPhone() const
{
    // Trimming makes a number of blanks count as unset. An empty answer switches off the stock
    // alerts both in GetPendingCount and in candidates.
    return g_stockAlertSource ? g_stockAlertSource->AlertPhone().trimmed() : QString();
}

// Opens "select <columns>" over the category's messages recorded on the
// day of the clock (sent on or after its midnight and before the next),
// followed by the tail.
void TDM_SMSSendQueue::openSentToday(TDAOQuery& q, const QString& columns, const QString& tail, int category,
                                     bool withClaims) const
{
    // The clock is read once so that both bounds belong to the same day. On 10 May they are the
    // starts of 10 May and 11 May, and a message stamped exactly at midnight of 11 May belongs to
    // the next day.
    const QDate today = now().date();
    q.setSql(QStringLiteral("select ") + columns +
             QStringLiteral(" from SMS_SendQueue where dtmSendTime is not null and intCategory = :cat"
                            " and dtmSendTime >= :dayStart and dtmSendTime < :nextDay") +
             tail);
    q.bind(QStringLiteral("cat"), category);
    q.bind(QStringLiteral("dayStart"), DbTime::toText(today));
    q.bind(QStringLiteral("nextDay"), DbTime::toText(today.addDays(1)));
    // The claim placeholders occur only in a tail that reads SMS_SendClaim, so withClaims must be
    // true exactly when the tail holds them. They have names of their own beside those of the main
    // select.
    if (withClaims) {
        q.bind(QStringLiteral("claimCat"), category);
        q.bind(QStringLiteral("claimStart"), DbTime::toText(today));
        q.bind(QStringLiteral("claimEnd"), DbTime::toText(today.addDays(1)));
    }
    q.open();
}

int TDM_SMSSendQueue::GetSentTodayCount(int category) const
{
    try {
        // Counts the recorded messages only; a claim on its way is not included, unlike in
        // sentToday. A standard exception reads as nothing sent, and GetPendingCount then answers
        // the full due number.
        TDAOQuery q(db());
        openSentToday(q, QStringLiteral("count(*)"), QString(), category);
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

QList<QPair<QString, QString>> TDM_SMSSendQueue::sentToday(int category) const
{
    // The claims of messages on their way count as sent.
    TDAOQuery q(db());
    // Both halves must select the same two columns. "union all" may bring a message twice, which
    // does no harm because BuildPendingList turns the rows into a set.
    openSentToday(q, QStringLiteral("vhrSMSTel, vhrContent"),
                  QStringLiteral(" union all select vhrSMSTel, vhrContent from SMS_SendClaim"
                                 " where intCategory = :claimCat and dtmClaimTime >= :claimStart"
                                 " and dtmClaimTime < :claimEnd"),
                  category, true);
    QList<QPair<QString, QString>> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString()});
    return rows;
}

int TDM_SMSSendQueue::GetPendingCount(int category) const
{
    if (category < FirstCategory || category > LastCategory)
        return 0;
    try {
        if (category == StockAlert && alertPhone().isEmpty())
            return 0;
        const int due = ReminderCount ? ReminderCount(category) : 0;
        const int pending = due - GetSentTodayCount(category);
        // More messages can be recorded than are due now, for instance when a reminder is settled
        // after its message went out: 3 due and 5 sent gives 0, not -2. This also keeps one
        // category from lowering GetPendingTotal.
        return pending > 0 ? pending : 0;
    } catch (...) {
        return 0;
    }
}

int TDM_SMSSendQueue::GetPendingTotal() const
{
    int total = 0;
    for (int code = FirstCategory; code <= LastCategory; ++code)
        total += GetPendingCount(code);
    return total;
}

bool TDM_SMSSendQueue::HasPending() const
{
    // Stops at the first category with something due, which spares the counters and queries of the
    // later ones.
    for (int code = FirstCategory; code <= LastCategory; ++code) {
        if (GetPendingCount(code) > 0)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- pending lists

QList<QPair<QString, QString>> TDM_SMSSendQueue::candidates(int category) const
{
    QList<QPair<QString, QString>> out;
    const QString shop = shopName();
    // Every category except the stock alerts reads from the member controller, so without it they
    // have no candidates.
    if (!MemberController && category != StockAlert)
        return out;
    switch (category) {
    case Birthday: {
        const int lead = MemberController->GetBirthdayRemindDays();
        QStringList numbers;
        // The date asked for lies the lead days ahead of today: with a lead of 3, 10 May asks for
        // 13 May.
        MemberController->ListBirthdayMobiles(numbers, now().date().addDays(lead));
        const QString text = formatSmsQueueText(m_templates.Birthday, {shop});
        for (const QString& number : numbers)
            out.append({number, text});
        break;
    }
    case CustomerReminder: {
        // The table has no parent, so the smart pointer frees it at the end of the case, also when
        // loading raises.
        std::unique_ptr<QStandardItemModel> table(MemoryTable::Create(TDM_Model_Member::ReminderFields()));
        MemberController->LoadReminders(0, table.get(), now().date());
        for (int row = 0; row < table->rowCount(); ++row) {
            // Starts empty for each row, so no number carries over from the member before. If the
            // lookup leaves it empty, the reminder is still listed, and SendList passes over it.
            QString mobile;
            MemberController->GetMemberMobilePhone(
                MemoryTable::Value(table.get(), row, QStringLiteral("intMemberID")).toInt(), mobile);
            const QString content =
                MemoryTable::Value(table.get(), row, QStringLiteral("vhrRemindContent")).toString();
            out.append({mobile, content + QLatin1Char(' ') + shop});
        }
        break;
    }
    case LowBalance:
    case LowTimes: {
        std::unique_ptr<QStandardItemModel> cards(TDM_Member::NewCardTable(nullptr));
        // The two card categories share this branch and differ in the level, the mode argument and
        // the template. The arguments must keep the order card number, shop, because the templates
        // address them by index.
        const double level =
            category == LowBalance ? DMSys->GetRemindMinBalance() : DMSys->GetRemindMinTime();
        // The cards at or below the reminder level, as the desk counts them.
        MemberController->LoadLowBalanceCards(category == LowBalance ? 1 : 2, cards.get(), -1, level);
        const QString& format = category == LowBalance ? m_templates.LowBalance : m_templates.LowTimes;
        for (int row = 0; row < cards->rowCount(); ++row) {
            const QString cardNo = MemoryTable::Value(cards.get(), row, QStringLiteral("CardNO")).toString();
            out.append({MemoryTable::Value(cards.get(), row, QStringLiteral("MobilePhone")).toString(),
                        formatSmsQueueText(format, {cardNo, shop})});
        }
        break;
    }
    case Absence: {
        std::unique_ptr<QStandardItemModel> table(
            MemoryTable::Create(TDM_Model_Member::AbsentMemberFields()));
        MemberController->LoadAbsentMembers(DMSys->GetRemindNoSaleMinDay(), -1, table.get());
        for (int row = 0; row < table->rowCount(); ++row)
            out.append({MemoryTable::Value(table.get(), row, QStringLiteral("vhrMobilePhone")).toString(),
                        formatSmsQueueText(
                            m_templates.Absence,
                            {MemoryTable::Value(table.get(), row, QStringLiteral("intDays")), shop})});
        break;
    }
    case StockAlert: {
        const QString phone = alertPhone();
        // A phone that is not empty also proves that the source is set, which is why the loop
        // below can use it without a check of its own.
        if (phone.isEmpty())
            break;
        // One message per stock line, all to the same phone. A line "Rice" with amount 1.5 and
        // lower limit 10 starts "[Rice,库存量=1.50,下限=10.00]", followed by the shop name.
        for (const TSmsStockAlertLine& line : g_stockAlertSource->AlertLines())
            out.append({phone, formatSmsQueueText(m_templates.StockAlertLine,
                                                  {line.Name, line.Amount, line.LowerLimit, shop})});
        break;
    }
    case Debt: {
        std::unique_ptr<QStandardItemModel> table(
            MemoryTable::Create(TDM_Model_Member::CreditMemberFields()));
        MemberController->LoadCreditMembers(table.get(), MemberController->GetRemindCreditBegin(),
                                            MemberController->GetRemindCreditEnd());
        for (int row = 0; row < table->rowCount(); ++row)
            out.append({MemoryTable::Value(table.get(), row, QStringLiteral("MobilePhone")).toString(),
                        formatSmsQueueText(
                            m_templates.Debt,
                            {MemoryTable::Value(table.get(), row, QStringLiteral("Name")),
                             MemoryTable::Value(table.get(), row, QStringLiteral("MoneySurplus")), shop})});
        break;
    }
    default:
        break;
    }
    return out;
}

void TDM_SMSSendQueue::BuildPendingList(int category, QStandardItemModel* list) const
{
    // Emptied before the range check, so an unknown category leaves an empty list rather than the
    // rows of the category shown before.
    MemoryTable::Empty(list);
    if (category < FirstCategory || category > LastCategory)
        return;
    const QList<QPair<QString, QString>> sentList = sentToday(category);
    const QSet<QPair<QString, QString>> sent(sentList.cbegin(), sentList.cend());
    QSet<QPair<QString, QString>> listed;
    for (const auto& c : candidates(category)) {
        // Compared in the shortened form but listed in full, since the listed text is what gets
        // sent. Two texts of 300 characters to one number that differ only after character 255
        // count as one message, and the first is kept.
        const QPair<QString, QString> stored = storedForm(c.first, c.second);
        if (sent.contains(stored) || listed.contains(stored))
            continue;
        listed.insert(stored);
        MemoryTable::Append(list, {{QStringLiteral("intCategory"), category},
                                   {QStringLiteral("vhrSMSTel"), c.first},
                                   {QStringLiteral("vhrContent"), c.second}});
    }
}

// ---------------------------------------------------------------- sending

int TDM_SMSSendQueue::SaveSentMessage(int rowId, int category, const QString& number, const QString& content,
                                      const QDateTime& sendTime) const
{
    const QSqlDatabase conn = db();
    if (rowId > 0) {
        TDAOQuery q(conn, QStringLiteral("update SMS_SendQueue set intCategory = :cat, vhrSMSTel = :tel,"
                                         " vhrContent = :content, dtmSendTime = :time where intID = :id"));
        q.bind(QStringLiteral("cat"), category);
        q.bind(QStringLiteral("tel"), number.left(50));
        q.bind(QStringLiteral("content"), content.left(255));
        q.bind(QStringLiteral("time"), DbTime::toText(sendTime));
        q.bind(QStringLiteral("id"), rowId);
        // When the update reports no changed row, the code falls through to the insert, so the
        // message is still recorded, under a new id. Callers must use the answered id and not the
        // one they passed.
        if (q.execute() > 0)
            return rowId;
    }
    TDAOQuery q(conn,
                QStringLiteral("insert into SMS_SendQueue (intCategory, vhrSMSTel, vhrContent, dtmSendTime)"
                               " values (:cat, :tel, :content, :time)"));
    q.bind(QStringLiteral("cat"), category);
    // The lengths 50 and 255 must agree with storedForm: claim and BuildPendingList look for
    // exactly equal texts, and a different cut here would make a sent message look unsent.
    q.bind(QStringLiteral("tel"), number.left(50));
    q.bind(QStringLiteral("content"), content.left(255));
    q.bind(QStringLiteral("time"), DbTime::toText(sendTime));
    q.execute();
    return int(q.lastInsertId());
}

QString TDM_SMSSendQueue::AlreadySentText()
{
    return QStringLiteral("该短信今日已发送或正在由其他工作站发送.");
}

QString TDM_SMSSendQueue::LeftOutText(const QStringList& leftOut)
{
    // A long run names its first rows and counts the rest.
    constexpr int kNamed = 20;
    QString text =
        QStringLiteral("以下%1条短信今日已发送或正在由其他工作站发送,本次未再发送:").arg(leftOut.size());
    // With 23 rows left out, the heading says 23, the first 20 are named and a line of dots stands
    // for the other 3.
    for (int i = 0; i < leftOut.size() && i < kNamed; ++i)
        text += QLatin1Char('\n') + leftOut.at(i);
    if (leftOut.size() > kNamed)
        text += QStringLiteral("\n……");
    return text;
}

QPair<QString, QString> TDM_SMSSendQueue::storedForm(const QString& number, const QString& content)
{
    return {number.left(50), content.left(255)};
}

// Looks for the message among today's sends and then among today's claims, and adds a claim only
// when neither holds it. The checks and the insert share one transaction; split apart, two
// workstations could both find nothing and both send.
int TDM_SMSSendQueue::claim(int category, const QString& number, const QString& content) const
{
    const QSqlDatabase conn = db();
    const QDate today = now().date();
    TransactionGuard unit(conn);
    const auto [tel, text] = storedForm(number, content);
    // Read inside the unit: the other workstation's sends and claims are
    // final once it holds the write lock. The same message is the same
    // category, number and text on the same day.
    for (const auto& [table, timeColumn] :
         {std::pair{"SMS_SendQueue", "dtmSendTime"}, std::pair{"SMS_SendClaim", "dtmClaimTime"}}) {
        // Only the table and column names from the fixed pairs above are put into the SQL text;
        // the message's own values are bound. One matching row is enough to refuse.
        TDAOQuery q(conn, QStringLiteral("select 1 from %1 where intCategory = :cat and %2 >= :dayStart"
                                         " and %2 < :nextDay and vhrSMSTel = :tel and vhrContent = :content"
                                         " limit 1")
                              .arg(QLatin1String(table), QLatin1String(timeColumn)));
        q.bind(QStringLiteral("cat"), category);
        q.bind(QStringLiteral("dayStart"), DbTime::toText(today));
        q.bind(QStringLiteral("nextDay"), DbTime::toText(today.addDays(1)));
        q.bind(QStringLiteral("tel"), tel);
        q.bind(QStringLiteral("content"), text);
        q.open();
        // Leaves without a commit, as nothing has been written. Ids above 0 mean a claim was made,
        // so 0 is free to mean refused.
        if (q.next())
            return 0;
    }
    TDAOQuery ins(conn, QStringLiteral("insert into SMS_SendClaim (intCategory, vhrSMSTel, vhrContent,"
                                       " dtmClaimTime) values (:cat, :tel, :content, :time)"));
    ins.bind(QStringLiteral("cat"), category);
    ins.bind(QStringLiteral("tel"), tel);
    ins.bind(QStringLiteral("content"), text);
    ins.bind(QStringLiteral("time"), DbTime::toText(now()));
    ins.execute();
    const int id = int(ins.lastInsertId());
    // Makes the claim visible to the other workstation before sendRow starts the send. If the
    // insert raises, this line is not reached and no id is returned.
    unit.commit();
    return id;
}

void TDM_SMSSendQueue::releaseClaim(int claimId) const
{
    // A claim that cannot be removed keeps its number out for the day.
    try {
        // Errors stay in here because sendRow also calls this while handling a failed send, where
        // a new exception would replace the first one.
        TDAOQuery q(db(), QStringLiteral("delete from SMS_SendClaim where intID = :id"));
        q.bind(QStringLiteral("id"), claimId);
        q.execute();
    } catch (const std::exception&) {
    }
}

int TDM_SMSSendQueue::recordSent(int claimId, int category, const QString& number,
                                 const QString& content) const
{
    TransactionGuard unit(db());
    // The id 0 makes this always append. If it raises, neither the release nor the commit below is
    // reached, so the claim stays and still keeps the message out for the day.
    const int id = SaveSentMessage(0, category, number, content, now());
    releaseClaim(claimId);
    unit.commit();
    return id;
}

TDM_SMSSendQueue::TSendOutcome TDM_SMSSendQueue::sendRow(const QStandardItemModel* list, int row,
                                                         bool withDialog, QString& resultMessage) const
{
    // An empty message on return means that no reason is known; SendList then shows its general
    // failure text.
    resultMessage.clear();
    if (!list || row < 0 || row >= list->rowCount() || !DMSys)
        return TSendOutcome::Failed;
    // The category comes from the row itself, so a list may hold rows of several categories.
    const int category = MemoryTable::Value(list, row, QStringLiteral("intCategory")).toInt();
    const QString content = MemoryTable::Value(list, row, QStringLiteral("vhrContent")).toString();
    QStringList numbers{MemoryTable::Value(list, row, QStringLiteral("vhrSMSTel")).toString()};
    // The claim is committed before anything goes out: the other
    // workstation leaves the number out from now on.
    int claimId = 0;
    try {
        claimId = claim(category, numbers.first(), content);
    } catch (const std::exception& e) {
        // Nothing has gone out at this point and no claim id is held, so there is nothing to
        // release.
        resultMessage = ErrorText(e);
        return TSendOutcome::Failed;
    }
    if (claimId <= 0) {
        resultMessage = AlreadySentText();
        return TSendOutcome::AlreadySent;
    }
    bool sent = false;
    try {
        sent = DMSys->SendSms(numbers, content, QString(), withDialog, resultMessage);
    } catch (...) {
        // The claim is given back for any kind of exception, or the unsent message would stay
        // blocked until tomorrow. The exception then goes on to the caller of SendRow or SendList,
        // so those can raise as well as answer false.
        releaseClaim(claimId);
        throw;
    }
    if (!sent) {
        releaseClaim(claimId);
        return TSendOutcome::Failed;
    }
    // The editing dialog may have changed the number; the text is recorded
    // as listed. A record that fails keeps the claim: the message went out.
    const QString number = numbers.isEmpty() ? QString() : numbers.first();
    try {
        return recordSent(claimId, category, number, content) > 0 ? TSendOutcome::Sent : TSendOutcome::Failed;
    } catch (const std::exception& e) {
        resultMessage = ErrorText(e);
        return TSendOutcome::Failed;
    }
}

bool TDM_SMSSendQueue::SendRow(const QStandardItemModel* list, int row, bool withDialog,
                               QString& resultMessage) const
{
    // A row already sent today also answers false; callers can tell it from a failure by the
    // result message.
    return sendRow(list, row, withDialog, resultMessage) == TSendOutcome::Sent;
}

bool TDM_SMSSendQueue::SendList(const QStandardItemModel* list) const
{
    QStringList leftOut;
    const bool sent = SendList(list, leftOut);
    // Runs after a stopped run too, so the operator still hears about rows passed over before the
    // failure.
    if (!leftOut.isEmpty())
        Messenger().showMessage(LeftOutText(leftOut));
    return sent;
}

bool TDM_SMSSendQueue::SendList(const QStandardItemModel* list, QStringList& leftOut) const
{
    // A null list counts as an empty run, which succeeds and leaves leftOut as it was.
    if (!list)
        return true;
    for (int row = 0; row < list->rowCount(); ++row) {
        const QString number = MemoryTable::Value(list, row, QStringLiteral("vhrSMSTel")).toString();
        // Rows without a number are passed over silently: they are neither claimed nor named in
        // leftOut.
        if (number.trimmed().isEmpty())
            continue;
        QString message;
        const TSendOutcome outcome = sendRow(list, row, false, message);
        if (outcome == TSendOutcome::AlreadySent)
            leftOut << number + QStringLiteral("  ") +
                           MemoryTable::Value(list, row, QStringLiteral("vhrContent")).toString();
        // If row 3 of 5 fails, rows 1 and 2 stay recorded and rows 4 and 5 are not tried. A list
        // built again afterwards leaves out the recorded ones, so the run can be repeated.
        if (outcome == TSendOutcome::Failed) {
            Messenger().showMessage(message.isEmpty() ? QStringLiteral("短信发送失败 !") : message);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- auto-show

void TDM_SMSSendQueue::SetAutoShowOption(bool on)
{
    SettingsStore().SetBool(AutoShowSettingId, QStringLiteral("System"),
                            QStringLiteral("AutoShowSMSSendQueue"), on);
    // Set after the store, so that if saving raises, the flag keeps its old value.
    m_autoShow = on;
}

void TDM_SMSSendQueue::StartAutoShowTimer()
{
    // Starting a running timer begins its delay again, so two calls in quick succession give one
    // firing, counted from the second.
    m_autoShowTimer->start();
}

void TDM_SMSSendQueue::AutoShowTimerFired()
{
    if (!m_ready)
        return;
    m_autoShowTimer->stop();
    // The flags are tested before HasPending, which may query the database for several categories.
    // ShowList is tested last because it is empty until the window side installs it.
    if (m_autoShow && m_timesShown == 0 && !m_listOpen && HasPending() && ShowList)
        ShowList();
}

void TDM_SMSSendQueue::NoteListShown()
{
    // The timer code sets neither value itself, so the window side must report each showing here;
    // otherwise a later firing could open the list again.
    m_listOpen = true;
    ++m_timesShown;
}

void TDM_SMSSendQueue::NoteListClosed()
{
    // The times-shown counter is left alone, so closing the list does not let the timer open it
    // again before the next Initialize.
    m_listOpen = false;
}
