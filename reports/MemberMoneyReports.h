#pragma once

#include "reports/ReportQuery.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The shop's in-store income and expense reports: the detail (one row per
// bill entry, bills without entries once with empty entry columns) and the
// item summary, over live bills that were not voided. An expense counts
// negative, an income positive; every type but income counts as expense.
class TExpenseReports
{
public:
    TExpenseReports() = delete;

    enum AuditState
    {
        NotAudited = 0,
        Audited = 1,
        AnyAuditState = 2
    };

    // The condition goes directly after the detail's SQL.
    static QString EntrySql();
    // The summary's one "%s" takes the condition.
    static QString ItemTotalSql();
    // Every distinct item name that is not blank, in the database's order.
    static QStringList ItemNames(const QSqlDatabase& db);

    static void AppendAudit(TReportCondition& condition, AuditState state);
    static void AppendBillDates(TReportCondition& condition, const QDate& first, const QDate& last);
    // The name as typed.
    static void AppendItem(TReportCondition& condition, const QString& itemName);
    static void AppendBillType(TReportCondition& condition, const QString& typeCode);
};

// The member money reports: deposits and withdrawals of member cards, the
// history of the cards with their consumption, and the list of live cards.
// Money cards keep their deposits and withdrawals in the account ledger,
// package cards in deposit bills and withdrawal records; the two money
// reports read their sources as one list, read as the grid scrolls.
class TMemberMoneyReports
{
public:
    TMemberMoneyReports() = delete;

    enum Kind
    {
        Deposits = 0,
        Withdrawals = 1,
        AllKinds = 2
    };

    // The conditions of the sources: sale bills (history only), ledger rows,
    // deposit bills and withdrawals.
    struct Conditions
    {
        TReportCondition sales;
        TReportCondition ledger;
        TReportCondition bills;
        TReportCondition withdrawals;
        // The days of the date range (0 none) and whether a card number is
        // asked for: how the money list reads the ledger.
        int days = 0;
        bool oneCard = false;

        void Clear();
        void AppendKind(Kind kind);
        // Both days whole and included.
        void AppendDates(const QDate& first, const QDate& last);
        // The number as typed.
        void AppendCardNO(const QString& cardNO);
    };

    // The money report's table and its sources' SQL, in the order of the
    // table's fields; each condition goes directly after its source's SQL.
    static QStringList InOutFields();
    static QString InOutLedgerSql();
    static QString InOutBillSql();
    static QString InOutWithdrawalSql();
    // The money report as a list read while the grid scrolls: its three
    // sources one after the other, each in the order its rows were written,
    // its columns named as the table's fields. The table's earlier rows go.
    static void OpenInOutList(TStreamedTable* table, const Conditions& conditions, const QSqlDatabase& db);
    // The row count of a report and the sum of each of its money fields.
    struct Totals
    {
        qint64 rows = 0;
        QHash<QString, Money> sums;
    };
    // The row count of the money report and the sum of each of its money
    // fields (InOutSumFields), over all its sources in one statement.
    static QStringList InOutSumFields();
    static Totals InOutTotalsOf(const Conditions& conditions, const QSqlDatabase& db);
    // The same for the list just opened with the conditions: summed from its
    // rows when its first read took every row, else from the statement.
    static Totals InOutTotalsOf(const TStreamedTable& list, const Conditions& conditions,
                                const QSqlDatabase& db);

    // The history's table and its sources' SQL.
    static QStringList HistoryFields();
    static QString HistorySaleSql();
    static QString HistoryLedgerSql();
    static QString HistoryBillSql();
    static QString HistoryWithdrawalSql();
    // The history as a list read while the grid scrolls: the rows of all its
    // sources in the order of their time (the rows of one time in the order
    // of the sources above, each source's in the order written, a bill's
    // lines after it), its columns named as the table's fields. The table's
    // earlier rows go.
    static void OpenHistoryList(TStreamedTable* table, const Conditions& conditions, const QSqlDatabase& db);
    // The row count of the history and the sums of its summed fields
    // (HistorySumFields), over all its sources in one statement.
    static QStringList HistorySumFields();
    static Totals HistoryTotalsOf(const Conditions& conditions, const QSqlDatabase& db);
    static Totals HistoryTotalsOf(const TStreamedTable& list, const Conditions& conditions,
                                  const QSqlDatabase& db);

    // The card list: every card that was not returned and whose member was
    // not deleted, once, with its balance, points and credit. The condition
    // goes directly after it; "order by" follows.
    static QString CardListSql();
    static QString CardListOrder();
    static void AppendCardType(TReportCondition& condition, qintptr cardTypeId);
    static void AppendCardListCardNO(TReportCondition& condition, const QString& cardNO);
    static void AppendCreateDates(TReportCondition& condition, const QDate& first, const QDate& last);
    // The card types not stopped, in their showing order: id and name.
    static QList<QPair<qintptr, QString>> CardTypes(const QSqlDatabase& db);
};

// The points-for-gift reports: every exchange of points for a gift, and the
// pieces and points per gift name (exchanges whose gift is gone fall under
// the empty name).
class TGiftReports
{
public:
    TGiftReports() = delete;

    // The condition goes directly after the detail's SQL.
    static QString EntrySql();
    // "[sLookUp]" takes the condition.
    static QString TotalSql();
    // Both days whole and included.
    static void AppendDates(TReportCondition& condition, const QDate& first, const QDate& last);
    // The number as typed.
    static void AppendCardNO(TReportCondition& condition, const QString& cardNO);
};
