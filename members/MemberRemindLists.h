#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class QSqlQueryModel;
class QStandardItemModel;

// The rules behind the windows that list customers to contact (reminders,
// birthdays, low balances, absence, credit debts) and text them: the texts
// of their messages, their loads and their group sends.
class TMemberRemindLists
{
public:
    TMemberRemindLists() = delete;

    // ---- reminders ----
    // Every live member as "code,name[,sex]" with its id, by code.
    static void MemberDisplayTexts(QStringList& ids, QStringList& texts);
    // The name in a display text; empty when it has fewer than two parts.
    static QString NameOfDisplayText(const QString& text);
    // A reminder's SMS: its content, a blank and the shop name.
    static QString ReminderSmsText(const QString& content);
    // Sends every reminder of the table (TDM_Model_Member::ReminderFields)
    // to its member's mobile, silently skipping members without one, behind
    // the waiting window; ends with "短信群发完成!". Returns the sends made.
    static int SendReminderSmsToAll(const QStandardItemModel* reminders);

    // ---- birthdays ----
    static QString BirthdaySmsText();
    // "%0年的闰月是%1月" for a year with a leap lunar month, else empty.
    static QString LeapMonthNote(int year);
    // The live members whose birthday falls in the range, by code.
    static void LoadBirthdayMembers(const QDate& begin, const QDate& end, QSqlQueryModel* model);

    // ---- low balances: mode 1 money, 2 remaining times ----
    static QString LowBalanceSmsText(int mode, const QString& cardNo);
    // The usable cards of the mode with a value (no value counts as 0) up to
    // the upper bound, or between the bounds when a lower bound is typed.
    // An empty or non-numeric upper bound loads nothing and gives the text
    // "没有设置提醒". The card table is TDM_Member::NewCardTable's.
    static QString LoadLowBalanceCards(int mode, const QString& lower, const QString& upper,
                                       QStandardItemModel* cardTable);

    // ---- absence ----
    static QString AbsenceSmsText(const QString& days);
    // A typed bound of days as the member model takes it: -1 (open) when
    // empty or not a number.
    static int DayBound(const QString& text);

    // ---- credit debts ----
    // The debt SMS: the name and the debt as a positive amount.
    static QString DebtSmsText(const QString& name, double moneySurplus);
    // The debt SMS of a row of the credit table (TDM_Model_Member::
    // CreditMemberFields) through the system data module's sender.
    static bool SendDebtSms(const QStandardItemModel* members, int row, bool interactive, QString& message);
    // Sends the debt SMS to every row behind the waiting window, skipping
    // rows without a mobile. A failed send stops the run with
    // "短信群发失败: " and the sender's message; else "短信群发完成!".
    // Returns the sends made.
    static int SendDebtSmsToAll(const QStandardItemModel* members);
};
