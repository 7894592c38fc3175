#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>

// The conditions of the SMS recipient filter. Every group starts at "全部"
// (0 / false): no condition.
struct TSmsMemberConditions
{
    int Sex = 0;       // 1 female, 2 male
    int CardState = 0; // 1 holds a card in use, 2 holds none
    int Birthday = 0;  // 1 today, 2 BirthdayDays days from today
    int BirthdayDays = 1;
    int Credit = 0; // 1 no debt, 2 debt above CreditMin (and at most CreditMax)
    double CreditMin = 0;
    std::optional<double> CreditMax;
    bool CreatedOn = false; // created at most CreatedBefore and after CreatedAfter
    QDateTime CreatedBefore;
    QDateTime CreatedAfter;
    bool CardTypesOn = false; // holds a card of one of CardTypeIds
    QList<int> CardTypeIds;
    int CardKind = 0; // 1 money card, 2 time card
    bool IssuerOn = false; // one of the member's cards was issued by IssuerId
    int IssuerId = 0;
    bool LowBalanceOn = false; // a money card below MoneyLimit or a time card below TimesLimit
    double MoneyLimit = 0;
    int TimesLimit = 0;
    bool PointsOn = false; // a card's points at least PointsMin and below PointsMax
    std::optional<double> PointsMin = 0.0;
    std::optional<double> PointsMax;
    bool PeriodicOn = false; // the last bill with the item was filled in the window
    int PeriodicItemId = 0;
    int PeriodicDays = 7;
    int PeriodicRange = 1;
    bool AbsentOn = false; // no bill in the last AbsentDays days, one before
    int AbsentDays = 7;
    bool SpendingOn = false; // settled member bills from SpendFrom up to SpendTo
    QDate SpendFrom;
    QDate SpendTo;
    std::optional<double> SpendMin = 0.0;
    std::optional<double> SpendMax;
};

// One member found by the filter.
struct TSmsMemberRow
{
    int MemberId = 0;
    QString Code;
    QString Name;
    QString MobileCode;
    bool Selected = true;
};

// The member query of the SMS recipient filter and the list of chosen
// members (Sel_Member) that the send dialog reads the numbers from.
class TSmsMemberFilter
{
public:
    // Raises the message of the first condition that cannot be used.
    static void Validate(const TSmsMemberConditions& c);
    // The statement and its bound values for the given day.
    static QString BuildSql(const TSmsMemberConditions& c, const QDate& today, QVariantMap& binds);
    // Live members with a mobile phone or a telephone that meet the
    // conditions, ordered by code, every one ticked. Raises on a failed query.
    static QList<TSmsMemberRow> Find(const QSqlDatabase& db, const TSmsMemberConditions& c, const QDate& today);
    // Find on a connection of its own, for a worker thread.
    static QList<TSmsMemberRow> FindOnOwnConnection(const QString& connectionString, const TSmsMemberConditions& c,
                                                    const QDate& today);
    // Replaces the rows of Sel_Member by the ticked rows, in one unit.
    static void StoreSelection(const QSqlDatabase& db, const QList<TSmsMemberRow>& rows);
};
