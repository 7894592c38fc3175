#pragma once

#include "core/Money.h"
#include "reports/TurnoverColumnModel.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class TDAOQuery;

// The employee turnover and commission sheet: per employee the turnover,
// customers, item commission and card-operation figures of a business day,
// a business month or a date range, with the dynamic item-kind columns
// and, for a business month, the turnover-tier commission. Sale bills count
// when settled, not backed out and marked for the statistics (unless every
// bill counts), filled in [start, end) and of the bill kind (0 all, 1
// bills without card swipe, 2 card-swipe bills).
class TEmployeeTurnoverSheet
{
public:
    enum Mode
    {
        DayMode = 1,
        MonthMode = 2
    };
    enum RangeKind
    {
        BusinessMonth = 0,
        DateRange = 1
    };

    // A range of fill times, start included, end not.
    struct Period
    {
        QDateTime start;
        QDateTime end;
    };
    static Period DayPeriod(const QDate& day);
    // The business month "yyyy-MM" starting on the first day (1 to 28) and
    // ending one calendar month later.
    static Period MonthPeriod(const QString& month, int firstDay);
    // From the start day up to the end of the end day; raises when the end
    // lies before the start.
    static Period RangePeriod(const QDate& from, const QDate& to);

    // What a calculation uses.
    struct Options
    {
        int mode = DayMode;
        int rangeKind = BusinessMonth;
        Period period;
        int billKind = 0;
        bool split = false;            // item kinds split into undesignated and designated
        bool ignoreNotInStati = false; // every bill counts, marked for the statistics or not
        // The turnover-tier switches of the employee settings.
        int calcMode = 1;
        bool byItemCategory = false;
        bool tierByTier = false;
        bool distSpecify = false;
        bool distBillKind = false;
        bool categoryTiers = false;
    };

    explicit TEmployeeTurnoverSheet(const QSqlDatabase& db);

    // The condition on the sale bill "c" that a turnover figure counts, with
    // the parameters :intIgnoreNotInStatiBill, :intIgnoreTrial, :dtmSDate,
    // :dtmEDate and :intBillKind; BindSaleBill sets them.
    static QString SaleBillCondition();
    static void BindSaleBill(TDAOQuery& q, const Period& period, int billKind, bool ignoreNotInStati);
    // True (1) when the customer of the sale bill c is a man (or a woman):
    // by the sex on the bill, else the walk-in's (1 woman, 2 man), else the
    // member's, looked up only for a bill that needs it.
    static QString BuyerSexTest(bool man);

    // The fixed fields; the dynamic ones go in at DynamicPosition.
    static QList<TSheetField> FixedFields();
    static constexpr int DynamicPosition = 2;
    // Titles of the figure columns by mode and range kind, and whether the
    // turnover-tier column shows; answers the explanation under the grid.
    static QString ApplyTitles(TTurnoverColumnModel& model, int mode, int rangeKind);
    // Only a business month computes the turnover-tier commission.
    static bool ComputesTierGain(int mode, int rangeKind)
    {
        return mode == MonthMode && rangeKind == BusinessMonth;
    }
    // The item-kind fields, with or without the split.
    static TItemKindColumnSet ItemKindColumns(bool split);

    // The rows: one per employee not deleted, by code, with id, job and job
    // name; the figures empty.
    void FillEmployees(TTurnoverColumnModel& model) const;

    struct Figures
    {
        int todayPers = 0;
        QVariant todayMoney; // empty when nothing counts
        QVariant todayMoneySpecify;
        QVariant todayMoneyNSpecify;
        QVariant gainMoney;
        int clientCount = 0;
        int specifyClientCount = 0;
        int clientCountM = 0;
        int clientCountW = 0;
        int specifyClientCountM = 0;
        int specifyClientCountW = 0;
        int cardCount = 0;
        QVariant sufficientMoney2; // card issues
        QVariant sufficientMoney;  // top-ups
        QVariant cardGainMoney;
    };
    // The employee's lines on items of the kind: commission, undesignated
    // and designated line counts and turnover; and the turnover credited to
    // him on the statistics' bills (each line once, with his first row on
    // it) with the number of those bills.
    struct KindFigures
    {
        Money gain;
        int count = 0;
        int countSpecify = 0;
        Money turnover;
        Money turnoverSpecify;
        int creditedBills = 0;
        Money credited;
    };

    // The figure sets of every employee over the period, or of one
    // employee's days in it (a day holds the times from its midnight up to
    // the next one): the rows of the period's lines are read once, in the
    // order of their bills, and summed per key as they come, not a
    // statement per employee or day.
    enum class GroupBy
    {
        Employee, // keys: the employee's id
        Day       // keys: "yyyy-MM-dd"
    };
    class FigureSets
    {
    public:
        FigureSets(const QSqlDatabase& db, GroupBy by, int employeeId, const Period& period, int billKind,
                   bool ignoreNotInStati);
        // The lines' and the card operations' figures by key; the lines on
        // items of each kind by key and kind ("key|kind"), with credited the
        // credited turnover and its bills too. Both from one pass over the
        // period's lines (either may be null). A period of many months is
        // read in runs of days at the same time, each on a connection of
        // its own. With a flag the statements are broken off (and the read
        // fails) once it turns true.
        void Read(QHash<QString, Figures>* lines, QHash<QString, KindFigures>* kinds, bool credited,
                  const std::atomic_bool* cancel = nullptr) const;

    private:
        QSqlDatabase m_db;
        GroupBy m_by;
        int m_employeeId;
        Period m_period;
        int m_billKind;
        bool m_ignoreNotInStati;
    };

    // What a calculation reads from the bills and card operations: every
    // employee's figures and, where the groups show item kinds, his figures
    // by kind.
    struct SheetFigures
    {
        QHash<QString, Figures> lines;
        QHash<QString, KindFigures> kinds;
    };
    // Reads the figures; with a flag the statements are broken off (and
    // the read fails) once it turns true. Touches no model, so it may run on
    // a worker's own connection.
    SheetFigures Read(const QList<TItemKindGroup>& groups, const Options& options,
                      const std::atomic_bool* cancel = nullptr) const;
    // Fills every row of the model (hidden ones too) with the figures read;
    // the groups' fields start at DynamicPosition. A business month's
    // turnover-tier commission is worked out here, through the common data
    // module. The progress hears the row just done and the row count.
    void Fill(TTurnoverColumnModel& model, const QList<TItemKindGroup>& groups, const Options& options,
              const SheetFigures& figures,
              const std::function<void(int done, int total)>& progress = {}) const;
    // Read and Fill on this connection.
    void Calculate(TTurnoverColumnModel& model, const QList<TItemKindGroup>& groups, const Options& options,
                   const std::function<void(int done, int total)>& progress = {}) const;

private:
    QSqlDatabase m_db;
};
