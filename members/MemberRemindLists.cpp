/*
 * Selects the customers to contact and composes and sends their text messages. The loading methods
 * build SQL around the member or card query of TDM_Member and fill a model that the caller owns.
 * The group sends walk such a table row by row through runWithWaiting, which keeps the progress
 * window up to date and reports the end of the run. The step passed to it decides whether a row is
 * skipped, counted or ends the run. The class has no state of its own; connection, shop name and
 * waiting window come from DMSys.
 */
#include "members/MemberRemindLists.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Messenger.h"
#include "members/DM_Member.h"
#include "members/ListSms.h"
#include "members/MemberController.h"
#include "members/MemoryTable.h"

#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <cmath>

namespace {

QString shopName()
{
    return DMSys->GetShopName();
}

// A number as the general format writes it (no trailing zeros).
QString numberTextMemberRemindLists(double value)
{
    // Fifteen significant digits hide the binary rounding of a double: 120.50 gives "120.5" and
    // 0.1 gives "0.1".
    return QString::number(value, 'g', 15);
}

// Runs the rows through the send step behind the waiting window with the
// caption "…(%1/%0)"; the step answers false to stop the run.
template <typename Step> void runWithWaiting(const QString& caption, int rows, Step step)
{
    // The destructor takes the waiting window down on every way out: after the last row, when a
    // step answers false and when a step throws.
    struct Hide
    {
        ~Hide() { DMSys->HideWaiting(); }
    } hide;
    for (int r = 0; r < rows; ++r) {
        if (!step(r))
            return;
        // The step has already run here, so the caption counts finished rows. The first arg fills
        // %1 with the total and the second fills %2, which is why the captions are written
        // "(%2/%1)": after the first of 20 rows it reads "(1/20)".
        DMSys->SetWaitingCaption(caption.arg(rows).arg(r + 1));
        DMSys->ShowWaiting();
    }
    // Reached when no step stopped the run, which includes a table without rows. The window is
    // still up at this point, because hide is destroyed after the message returns.
    Messenger().showMessage(QStringLiteral("短信群发完成!"));
}

} // namespace

// ---------------------------------------------------------------- reminders

void TMemberRemindLists::MemberDisplayTexts(QStringList& ids, QStringList& texts)
{
    // In SQL a NULL operand makes the whole || result NULL, hence the coalesce on code and name. A
    // missing sex drops its comma too, but a missing name keeps its place: code 001 alone gives
    // "001,".
    TDAOQuery q(
        DMSys->Connection(),
        QStringLiteral("select a.intID, coalesce(a.vhrCode, '') || ',' || coalesce(a.vhrName, '')"
                       " || case when a.vhrSex is null then '' else ',' || a.vhrSex end as DisName"
                       " from Member_Info a where (intIsDel is null or intIsDel = 0) order by vhrCode"));
    q.open();
    while (q.next()) {
        ids << q.value(0).toString();
        texts << q.value(1).toString();
    }
}

QString TMemberRemindLists::NameOfDisplayText(const QString& text)
{
    // The counterpart of the text built in MemberDisplayTexts: "001,Ann,女" gives "Ann", and "001,"
    // gives an empty name.
    const QStringList parts = text.split(QLatin1Char(','));
    return parts.size() >= 2 ? parts.at(1) : QString();
}

QString TMemberRemindLists::ReminderSmsText(const QString& content)
{
    return content + QLatin1Char(' ') + shopName();
}

int TMemberRemindLists::SendReminderSmsToAll(const QStandardItemModel* reminders)
{
    const int rows = reminders->rowCount();
    // runWithWaiting shows its first caption after the first step, so the window is opened here
    // with 0 done to cover the first send.
    DMSys->SetWaitingCaption(QStringLiteral("正在群发短信,请稍等... (0/%1)").arg(rows));
    DMSys->ShowWaiting();
    int sent = 0;
    // An exception from any row ends the run. The waiting window is already hidden by the
    // unwinding when its text is shown, and sent still holds the messages that went out before.
    try {
        runWithWaiting(QStringLiteral("正在群发短信,请稍等... (%2/%1)"), rows, [&](int r) {
            QString mobile;
            MemberController->GetMemberMobilePhone(
                MemoryTable::Value(reminders, r, QStringLiteral("intMemberID")).toInt(), mobile);
            if (!mobile.trimmed().isEmpty()) {
                const QString content = ReminderSmsText(
                    MemoryTable::Value(reminders, r, QStringLiteral("vhrRemindContent")).toString());
                // A send that answers false is left out of the count, yet the run goes on with the
                // next row.
                if (ListSms::SendListSms({mobile}, content, false))
                    ++sent;
            }
            return true;
        });
    } catch (const std::exception& e) {
        Messenger().showMessage(QString::fromUtf8(e.what()));
    }
    return sent;
}

// ---------------------------------------------------------------- birthdays

QString TMemberRemindLists::BirthdaySmsText()
{
    return QStringLiteral("祝你生日快乐!") + shopName();
}

QString TMemberRemindLists::LeapMonthNote(int year)
{
    const int month = TDMSys::GetLunarLeapMonth(year);
    return month > 0 ? QStringLiteral("%1年的闰月是%2月").arg(year).arg(month) : QString();
}

void TMemberRemindLists::LoadBirthdayMembers(const QDate& begin, const QDate& end, QSqlQueryModel* model)
{
    QString condition;
    QVariantMap values;
    // The condition is appended directly after "a.intID > 0", so it has to continue a where
    // clause. The keys of values come without the colon, which is put in front when they are set
    // as parameters.
    MemberController->BuildBirthdayCondition(condition, values, begin, end);
    TDAOQuery q(DMSys->Connection(), QStringLiteral("select * from (") + TDM_Member::GetMemberSql() +
                                         QStringLiteral(") a where a.intID > 0") + condition +
                                         QStringLiteral(" order by vhrCode"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.Params().setValue(QLatin1Char(':') + it.key(), it.value());
    TDM_Member::OpenQuery(model, q);
}

// ---------------------------------------------------------------- low balances

QString TMemberRemindLists::LowBalanceSmsText(int mode, const QString& cardNo)
{
    return (mode == 2 ? QStringLiteral("你的会员卡%1剩余次数不足,请充值.")
                      : QStringLiteral("你的会员卡%1余额不足,请充值."))
               .arg(cardNo) +
           shopName();
}

QString TMemberRemindLists::LoadLowBalanceCards(int mode, const QString& lower, const QString& upper,
                                                QStandardItemModel* cardTable)
{
    // Emptied before the bounds are checked, so that cards of an earlier search do not stay beside
    // the text for a missing limit.
    MemoryTable::Empty(cardTable);
    double high = 0;
    double low = 0;
    // Both bounds are parsed first, but they weigh differently: without a number in upper nothing
    // is loaded, while a lower that is no number merely switches to the one-sided search.
    const bool upperOk = Conversion::TryToFloat(upper, &high);
    const bool lowerOk = Conversion::TryToFloat(lower, &low);
    if (!upperOk)
        return QStringLiteral("没有设置提醒");
    // Mode 2 counts remaining times; any other mode is handled as money. This choice sets the
    // column, the unit, the wording and the intSaleType together.
    const bool money = mode != 2;
    const QString value =
        money ? QStringLiteral("coalesce(Balance, 0)") : QStringLiteral("coalesce(intTime, 0)");
    const QString unit = money ? QStringLiteral("元") : QStringLiteral("次");
    const QString what = money ? QStringLiteral("余额") : QStringLiteral("剩余次数");
    // A card whose status was never set is usable.
    QString sql = QStringLiteral("select * from (") + TDM_Member::GetMemberCardSql() +
                  QStringLiteral(") a where (intStatus is null or intStatus <> 1) and intSaleType = ") +
                  (money ? QStringLiteral("1") : QStringLiteral("2"));
    QString text;
    if (lowerOk) {
        sql += QStringLiteral(" and ") + value + QStringLiteral(" between :lower and :upper");
        text =
            what + QStringLiteral("在【%1%2 到 %3%2】的会员卡").arg(lower.trimmed(), unit, upper.trimmed());
    } else {
        sql += QStringLiteral(" and ") + value + QStringLiteral(" <= :upper");
        text = what + QStringLiteral("小于等于【%1%2】的会员卡").arg(upper.trimmed(), unit);
    }
    TDAOQuery q(DMSys->Connection(), sql + QStringLiteral(" order by vhrCardNO"));
    // Remaining times are bound as whole numbers, rounded down: an upper bound of 5.7 becomes 5,
    // while the returned text keeps what was typed. Money is bound unchanged.
    const auto bound = [money](double v) { return money ? QVariant(v) : QVariant(qint64(std::floor(v))); };
    if (lowerOk)
        q.bind(QStringLiteral("lower"), bound(low));
    q.bind(QStringLiteral("upper"), bound(high));
    QSqlQueryModel rows;
    // The query result is an intermediate model that lives until the end of this method;
    // FillCardTable carries its rows over into the caller's table.
    TDM_Member::OpenQuery(&rows, q);
    TDM_Member::FillCardTable(&rows, cardTable);
    return text;
}

// ---------------------------------------------------------------- absence

QString TMemberRemindLists::AbsenceSmsText(const QString& days)
{
    return QStringLiteral("你好，你有%1未到我店消费，我们恭候你的光临.").arg(days) + shopName();
}

int TMemberRemindLists::DayBound(const QString& text)
{
    bool ok = false;
    // Blanks around the number are accepted, so " 30 " gives 30. Text such as "30.5" is no integer
    // and gives -1.
    const int days = text.trimmed().toInt(&ok);
    return ok ? days : -1;
}

// ---------------------------------------------------------------- credit debts

QString TMemberRemindLists::DebtSmsText(const QString& name, double moneySurplus)
{
    // The stored balance of a debt is negative; the customer reads the debt.
    return QStringLiteral("%1你好,你在本店累计欠款:%2元 ").arg(name, numberTextMemberRemindLists(std::abs(moneySurplus))) +
           shopName();
}

// Returns the sender's verdict and leaves its explanation in message. The row's number is passed
// on as it is, so a caller that wants to skip blank numbers tests for them first, as
// SendDebtSmsToAll does.
bool TMemberRemindLists::SendDebtSms(const QStandardItemModel* members, int row, bool interactive,
                                     QString& message)
{
    QStringList numbers{MemoryTable::Value(members, row, QStringLiteral("MobilePhone")).toString()};
    const QString text =
        DebtSmsText(MemoryTable::Value(members, row, QStringLiteral("Name")).toString(),
                    MemoryTable::Value(members, row, QStringLiteral("MoneySurplus")).toDouble());
    return DMSys->SendSms(numbers, text, QString(), interactive, message);
}

int TMemberRemindLists::SendDebtSmsToAll(const QStandardItemModel* members)
{
    int sent = 0;
    runWithWaiting(QStringLiteral("正在群发短信, 请稍等... (%2/%1)"), members->rowCount(), [&](int r) {
        if (MemoryTable::Value(members, r, QStringLiteral("MobilePhone")).toString().trimmed().isEmpty())
            return true; // nobody to text: the next one
        QString message;
        if (!SendDebtSms(members, r, false, message)) {
            // The window goes down before the failure message appears. Returning false then leaves
            // runWithWaiting ahead of its completion message, so the user sees one outcome.
            DMSys->HideWaiting();
            Messenger().showMessage(QStringLiteral("短信群发失败: ") + message);
            return false;
        }
        ++sent;
        return true;
    });
    return sent;
}
