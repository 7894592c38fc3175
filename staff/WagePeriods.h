#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The wage periods (table AccountMonth): calendar months whose wage range
// begins on the wage start day. They are created a year at a time; exactly
// one is current, the one the wage sheet works on; those before it are
// posted. Questions and messages go through the messenger, the choice of a
// start month through the chooser the wage window hands in.
class TWagePeriods
{
public:
    struct TPeriod
    {
        int id = 0;
        int year = 0;
        int month = 0;
        QDate begin;
        bool posted = false;
        bool current = false;
    };

    // Shows the start-month dialog preset to year and month (both in and
    // out); false when it was cancelled.
    using TMonthChooser = std::function<bool(int& year, int& month)>;

    // The begin date of a month for a start day: the day, or the month's last
    // day when the month is shorter (a day below 1 counts as 1).
    static QDate BeginDate(int year, int month, int startDay);

    static bool HasCurrentPeriod();
    static std::optional<TPeriod> CurrentPeriod();
    // The periods after (year, month) up to December; after December all
    // twelve of the next year; with month 0 all twelve of the year. A month
    // that has its period keeps it: a month has one period.
    static void CreateYearPeriods(int year, int month);
    // The period of the month after (year, month) when it is stored and not
    // posted; 0 otherwise.
    static int FollowingPeriodId(int year, int month);
    // The first period after (year, month) in calendar order that is not
    // posted; 0 when there is none.
    static int NextOpenPeriodId(int year, int month);
    // Makes a period current when none is. After a posted last period the
    // month after it in the calendar becomes current (creating the
    // following months when needed);
    // otherwise the chooser picks the month (preset to today's), and a month
    // without a row is created. False when the chooser was cancelled.
    static bool EnsureCurrentPeriod(const TMonthChooser& chooser, const QDate& today);
    // Whether making a period current after the current one is posted will
    // ask the chooser (as EnsureCurrentPeriod does): the month after it is
    // not open and the last stored period is neither it nor posted.
    static bool PostingNeedsChosenMonth(const TPeriod& current);
    // The wage window's start: settles the current period and answers it;
    // none when the operator cancelled the choice of the month. On first use
    // (a current period before September 2007) offers the choice of the
    // first wage month.
    static std::optional<TPeriod> LoadCurrentPeriod(const TMonthChooser& chooser, const QDateTime& now);
    // The first-use choice of the first wage month: refuses months before
    // September 2007, asks for confirmation, copies the database to the
    // backup folder and only then makes the month current (inserting it,
    // beginning on the 1st, when it has no row). True when it was set.
    static bool SetFirstMonth(int year, int month, const QDateTime& now);
    // Where the first-use copy goes.
    static QString FirstUseBackupFile(const QDateTime& now);

    // The periods the settings window lists: from the current one on, in
    // calendar order.
    static QList<TPeriod> SettingPeriods(int year, int month);
    // Stores the start day and moves the begin dates of the periods to it.
    static void ApplyStartDay(int day, const QList<TPeriod>& periods);
    // From the period at index (not posted) on: each following row one month
    // after the one before, the begin date one calendar month after the
    // previous; posted rows keep theirs, also those posted on another
    // workstation since the list was read (looked at inside the unit).
    // Writes and answers the new rows. Refused, changing nothing, when a
    // month would get a second period.
    static QList<TPeriod> ResetFrom(const QList<TPeriod>& periods, int index);
    static void SetBeginDate(int id, const QDate& begin);
};
