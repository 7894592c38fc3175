#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The background work of the program, each kind on a worker thread of its
// own so that the UI never waits: the work desk's reminder counters, the
// refresh of one group of a day's business figures, the rebuild of a day's
// stock summary, and the one-time fetch of the server's messages.
//
// Every run opens a database connection of its own and closes it when the
// run ends. A run that raises is written to the log (when logging is on) and
// ends; its finished callback still runs on the UI thread. A start while the
// same kind of work is running is queued and runs after it; an equal request
// already waiting is not queued twice.
class TDM_Thread : public QObject
{
    Q_OBJECT
public:
    explicit TDM_Thread(QObject* parent = nullptr);
    ~TDM_Thread() override;

    // Counter := 0, enabled. Until then every start does nothing.
    void Start();
    bool IsEnabled() const { return m_enabled.load(); }
    // Completed-or-running reminder runs since Start.
    int RemindRunCount() const { return m_remindRuns.load(); }

    void StartRemindRefresh();
    // group: 1 sale, 2 card money, 3 income and expenses, 4 members and
    // cards, 5 stock bills.
    void StartBusinessDayRefresh(int group, const QDateTime& date);
    // products: the product ids as text (all when empty).
    void StartMaterialDayRefresh(const QString& products, const QDateTime& date);
    // Fetches the server's messages once, then calls the callback on the UI
    // thread, also when the fetch failed.
    void StartClientAccessCheck(std::function<void()> completion);

    // Holds every worker: waits for the running runs to end; starts asked
    // for meanwhile wait until Resume. Used around backup and compaction,
    // which must not copy or replace the file while a worker is inside it.
    void Pause();
    void Resume();
    bool IsBusy() const;

    // Called on the UI thread after each reminder run (the work desk sets it).
    std::function<void()> OnRemindFinished;

    // The inputs of a reminder run, taken on the UI thread when it starts.
    struct TRemindInputs
    {
        QDate BirthdayDate;     // the day whose birthdays are reminded
        double MinBalance = -1; // setting 911
        int MinTimes = -1;      // setting 912
        int NoSaleMinDays = -1; // setting 913
        double CreditBegin = 0; // Member setting 615 (0 = open)
        double CreditEnd = 0;   // Member setting 616 (0 = open)
    };
    // By default read from the system data module and the member controller.
    std::function<TRemindInputs()> RemindInputs;
    TRemindInputs DefaultRemindInputs() const;

    // The counting operations of the member and stock modules, run on the
    // worker with its own connection; -1 is an open bound. An unset
    // operation counts nothing.
    struct TRemindSources
    {
        std::function<int(const QSqlDatabase&, const QDate& from, const QDate& to)> CountBirthdayMembers;
        std::function<int(const QSqlDatabase&)> CountTodayReminders;
        std::function<int(const QSqlDatabase&, int kind, double lower, double upper)> CountLowBalanceCards;
        std::function<int(const QSqlDatabase&, int smallest, int largest)> CountAbsentMembers;
        std::function<int(const QSqlDatabase&)> CountProductsBelowLimit;
        std::function<int(const QSqlDatabase&, double begin, double end)> CountCreditMembers;
    };
    TRemindSources RemindSources;

    // The day modules and the client-access module; unset ones do nothing.
    struct TDayServices
    {
        // Called on the UI thread before the run (the module's request).
        std::function<void(int group, const QDateTime& date)> SetBusinessRequest;
        std::function<void(const QSqlDatabase&)> RefreshBusinessRequested;
        std::function<void(const QString& products, const QDateTime& date)> SetMaterialRequest;
        std::function<void(const QSqlDatabase&)> RebuildMaterialDay;
        std::function<bool()> ClientAccessFetched;
        std::function<void()> FetchClientBasicInfo;
    };
    TDayServices DayServices;

    // The delay before each run starts its work (500 ms; tests shorten it).
    void SetRunDelay(int ms) { m_runDelay = ms; }
    // The time written in the log lines (the program clock by default).
    std::function<QDateTime()> Clock;

private:
    struct Request
    {
        QString Key;                   // equal keys merge while waiting
        std::function<void()> Prepare; // UI thread, before the run
        std::function<void()> Work;    // worker thread
        std::function<void()> Done;    // UI thread, after the run
    };
    struct Component
    {
        QString Name;
        QThread* Thread = nullptr;
        QList<Request> Pending;
    };

    void Submit(Component& c, Request r);
    void Launch(Component& c, Request r);
    void LaunchNext(Component& c);
    void Sleep(int ms) const;
    void LogLine(const QString& marker) const;
    // Runs the work on an own connection; errors are logged and swallowed.
    void RunGuarded(const QString& name, const std::function<void(const QSqlDatabase&)>& work);
    void RemindRun(const TRemindInputs& in);

    std::atomic<bool> m_enabled{false};
    std::atomic<int> m_remindRuns{0};
    std::atomic<int> m_connections{0};
    int m_paused = 0;
    int m_runDelay = 500;
    Component m_remind{QStringLiteral("BMDThread_Remind"), nullptr, {}};
    Component m_business{QStringLiteral("BMDThread_Business_RefCategoryData"), nullptr, {}};
    Component m_material{QStringLiteral("BMDThread_RefDataByMaterial"), nullptr, {}};
    Component m_clientAccess{QStringLiteral("BMDThread_ClientAccess"), nullptr, {}};
};

extern TDM_Thread* DM_Thread;

// Pauses the background workers for its lifetime (nothing without them).
class TBackgroundPause
{
public:
    TBackgroundPause();
    ~TBackgroundPause();
    TBackgroundPause(const TBackgroundPause&) = delete;
    TBackgroundPause& operator=(const TBackgroundPause&) = delete;

private:
    QPointer<TDM_Thread> m_thread;
};
