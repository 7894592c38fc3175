/*
 * Runs the reminder, business day, material day and client access jobs on worker threads, at most
 * one at a time for each component. A Start method builds a Request, Submit launches or queues it,
 * and Launch runs Prepare on the calling thread, Work on a new thread and Done back on this
 * object's thread, after which the next waiting request starts. Requests are ignored until Start
 * has been called. Pause holds back new launches and waits for running work, and Resume lets the
 * queues go on.
 */
#include "shell/DM_Thread.h"

#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Log.h"
#include "members/MemberController.h"
#include "shell/DM_Remind.h"

#include <QSqlDatabase>
#include <QThread>
#include <exception>

TDM_Thread* DM_Thread = nullptr;

TDM_Thread::TDM_Thread(QObject* parent) : QObject(parent)
{
    // Both hooks can be replaced. The defaults look up their modules at each call, so those may be
    // created after this object.
    Clock = [] { return DMSys ? DMSys->GetNow() : QDateTime::currentDateTime(); };
    RemindInputs = [this] { return DefaultRemindInputs(); };
    DM_Thread = this;
}

TDM_Thread::~TDM_Thread()
{
    if (DM_Thread == this)
        DM_Thread = nullptr;
    for (Component* c : {&m_remind, &m_business, &m_material, &m_clientAccess}) {
        // Waiting requests are dropped so that only the running one has to be waited for.
        c->Pending.clear();
        if (c->Thread) {
            // The work captures this object, and a QThread must not be deleted while it runs, so
            // the wait comes first.
            c->Thread->wait();
            delete c->Thread;
            c->Thread = nullptr;
        }
    }
}

void TDM_Thread::Start()
{
    m_remindRuns.store(0);
    m_enabled.store(true);
}

TDM_Thread::TRemindInputs TDM_Thread::DefaultRemindInputs() const
{
    TRemindInputs in;
    const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
    const int lead = MemberController ? MemberController->GetBirthdayRemindDays() : 0;
    // With a lead of 3 days, 10 May asks for the birthdays of 13 May; without the member module
    // the lead is 0.
    in.BirthdayDate = now.date().addDays(lead);
    if (DMSys) {
        in.MinBalance = DMSys->GetRemindMinBalance();
        in.MinTimes = DMSys->GetRemindMinTime();
        in.NoSaleMinDays = DMSys->GetRemindNoSaleMinDay();
    }
    if (MemberController) {
        in.CreditBegin = MemberController->GetRemindCreditBegin();
        in.CreditEnd = MemberController->GetRemindCreditEnd();
    }
    return in;
}

// ------------------------------------------------------------------ starts

void TDM_Thread::StartRemindRefresh()
{
    if (!m_enabled.load())
        return;
    // The inputs are shared by two steps: Prepare fills them at launch, so a request that had to
    // wait gets current values, and the worker then only reads them.
    auto inputs = std::make_shared<TRemindInputs>();
    Request r;
    // The fixed key means that at most one refresh waits behind the running one.
    r.Key = QStringLiteral("remind");
    r.Prepare = [this, inputs] { *inputs = RemindInputs ? RemindInputs() : DefaultRemindInputs(); };
    r.Work = [this, inputs] {
        if (!m_enabled.load())
            return;
        Sleep(m_runDelay);
        m_remindRuns.fetch_add(1);
        RemindRun(*inputs);
    };
    r.Done = [this] {
        if (OnRemindFinished)
            OnRemindFinished();
    };
    Submit(m_remind, std::move(r));
}

void TDM_Thread::StartBusinessDayRefresh(int group, const QDateTime& date)
{
    if (!m_enabled.load())
        return;
    Request r;
    // Group and date form the key, so repeated requests for the same day merge while waiting and
    // different days each get their run.
    r.Key = QStringLiteral("%1|%2").arg(group).arg(date.toString(Qt::ISODateWithMs));
    // The request is handed over at launch, not here, so a queued day cannot overwrite the one
    // being worked on.
    r.Prepare = [this, group, date] {
        if (DayServices.SetBusinessRequest)
            DayServices.SetBusinessRequest(group, date);
    };
    r.Work = [this] {
        if (!m_enabled.load())
            return;
        // The start's own delay and the run's, both on the worker.
        Sleep(2 * m_runDelay);
        RunGuarded(m_business.Name, [this](const QSqlDatabase& db) {
            if (DayServices.RefreshBusinessRequested)
                DayServices.RefreshBusinessRequested(db);
        });
    };
    Submit(m_business, std::move(r));
}

void TDM_Thread::StartMaterialDayRefresh(const QString& products, const QDateTime& date)
{
    if (!m_enabled.load())
        return;
    Request r;
    // The product list is part of the key, so only a request for the same products and time merges
    // with a waiting one.
    r.Key = products + QLatin1Char('|') + date.toString(Qt::ISODateWithMs);
    r.Prepare = [this, products, date] {
        if (DayServices.SetMaterialRequest)
            DayServices.SetMaterialRequest(products, date);
    };
    r.Work = [this] {
        if (!m_enabled.load())
            return;
        Sleep(2 * m_runDelay);
        RunGuarded(m_material.Name, [this](const QSqlDatabase& db) {
            if (DayServices.RebuildMaterialDay)
                DayServices.RebuildMaterialDay(db);
        });
    };
    Submit(m_material, std::move(r));
}

void TDM_Thread::StartClientAccessCheck(std::function<void()> completion)
{
    if (!m_enabled.load())
        return;
    Request r;
    r.Key = QStringLiteral("fetch");
    r.Work = [this] {
        Sleep(2 * m_runDelay);
        // Every error of the fetch is swallowed: the callback reports.
        try {
            // The fetch runs only when the information is not there yet; without a
            // ClientAccessFetched hook it counts as not fetched.
            const bool fetched = DayServices.ClientAccessFetched && DayServices.ClientAccessFetched();
            if (!fetched && DayServices.FetchClientBasicInfo)
                DayServices.FetchClientBasicInfo();
        } catch (...) {
        }
    };
    r.Done = [completion] {
        if (completion)
            completion();
    };
    Submit(m_clientAccess, std::move(r));
}

// ------------------------------------------------------------- components

void TDM_Thread::Submit(Component& c, Request r)
{
    if (c.Thread || m_paused > 0) {
        for (Request& waiting : c.Pending) {
            if (waiting.Key == r.Key) {
                // The newer completion replaces the older one.
                if (r.Done)
                    waiting.Done = std::move(r.Done);
                return;
            }
        }
        c.Pending.append(std::move(r));
        return;
    }
    Launch(c, std::move(r));
}

// The component must have no thread when this is called; Submit and LaunchNext both check that
// first.
void TDM_Thread::Launch(Component& c, Request r)
{
    try {
        if (r.Prepare)
            r.Prepare();
    } catch (const std::exception& e) {
        // The work does not happen; the error is not passed on.
        LogLine(c.Name + QLatin1Char('=') + QString::fromUtf8(e.what()));
        return;
    } catch (...) {
        return;
    }
    auto work = std::move(r.Work);
    const QString name = c.Name;
    // An exception leaving a thread function would end the program, so every kind is caught and
    // logged here.
    c.Thread = QThread::create([this, work, name] {
        try {
            if (work)
                work();
        } catch (const std::exception& e) {
            LogLine(name + QLatin1Char('=') + QString::fromUtf8(e.what()));
        } catch (...) {
            LogLine(name + QStringLiteral("=未知错误"));
        }
    });
    c.Thread->setObjectName(c.Name);
    Component* comp = &c;
    auto done = std::move(r.Done);
    // With this object as the context, the handler runs on its thread and not on the worker, so
    // the component's fields need no lock.
    connect(c.Thread, &QThread::finished, this, [this, comp, done] {
        comp->Thread->deleteLater();
        // The pointer is cleared before the completion runs, so a completion that submits new work
        // can launch it at once; LaunchNext then finds the component taken and leaves the queue
        // for later.
        comp->Thread = nullptr;
        if (done) {
            try {
                done();
            } catch (...) {
            }
        }
        LaunchNext(*comp);
    });
    c.Thread->start();
}

void TDM_Thread::LaunchNext(Component& c)
{
    if (c.Thread || m_paused > 0 || c.Pending.isEmpty())
        return;
    Launch(c, c.Pending.takeFirst());
}

// Pauses nest, so each needs its own Resume. The count goes up before the waiting, and requests
// made meanwhile are queued. The caller blocks until running work ends; its completion follows
// when this object's thread handles events again.
void TDM_Thread::Pause()
{
    ++m_paused;
    for (Component* c : {&m_remind, &m_business, &m_material, &m_clientAccess}) {
        if (c->Thread)
            c->Thread->wait();
    }
}

void TDM_Thread::Resume()
{
    // A Resume without a Pause is ignored, so the count never falls below 0.
    if (m_paused == 0)
        return;
    if (--m_paused > 0)
        return;
    // A component whose finished handler has not run yet still holds its thread and is skipped;
    // that handler starts its next request.
    for (Component* c : {&m_remind, &m_business, &m_material, &m_clientAccess})
        LaunchNext(*c);
}

bool TDM_Thread::IsBusy() const
{
    for (const Component* c : {&m_remind, &m_business, &m_material, &m_clientAccess}) {
        if ((c->Thread && c->Thread->isRunning()) || !c->Pending.isEmpty())
            return true;
    }
    return false;
}

// ------------------------------------------------------------------ runs

void TDM_Thread::Sleep(int ms) const
{
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

void TDM_Thread::LogLine(const QString& marker) const
{
    const QString file = TDMSys::GetLogFileName();
    if (file.isEmpty())
        return;
    TLog::AppendStep(file, Clock ? Clock() : QDateTime::currentDateTime(), marker);
}

// Gives the work a connection of its own, opened on the worker, since a Qt database connection may
// be used only in the thread that created it. Errors are passed on after the cleanup, and the
// thread function logs them.
void TDM_Thread::RunGuarded(const QString& name, const std::function<void(const QSqlDatabase&)>& work)
{
    // The running number keeps connection names apart, as adding a name already in use would
    // replace that connection.
    const QString connection = QStringLiteral("korvane_%1_%2").arg(name).arg(m_connections.fetch_add(1));
    {
        QSqlDatabase db;
        try {
            db = TDBHelper::OpenConnection(TDBHelper::BuildConnectionString(), connection, 5000, false);
            work(db);
        } catch (...) {
            if (db.isValid())
                db.close();
            // Qt wants no QSqlDatabase object left when a connection is removed. Here the handle
            // is reset by hand; on the normal path the inner block ends its life first.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Counters are stored one by one. If a source raises, those before it hold new values, the rest
// keep their old ones, and the "Thread=2" line is not written.
void TDM_Thread::RemindRun(const TRemindInputs& in)
{
    LogLine(QStringLiteral("Thread=1"));
    RunGuarded(m_remind.Name, [this, &in](const QSqlDatabase& db) {
        const TRemindSources& s = RemindSources;
        auto put = [](TDM_Remind::Counter c, int value) {
            if (DM_Remind)
                DM_Remind->Set(c, value);
        };
        // A source that is not set gives 0. The same date is passed as both ends of the range, so
        // a single day is counted.
        put(TDM_Remind::Birthdays,
            s.CountBirthdayMembers ? s.CountBirthdayMembers(db, in.BirthdayDate, in.BirthdayDate) : 0);
        put(TDM_Remind::TodayReminders, s.CountTodayReminders ? s.CountTodayReminders(db) : 0);
        put(TDM_Remind::LowBalance,
            s.CountLowBalanceCards ? s.CountLowBalanceCards(db, 1, in.MinBalance, -1) : 0);
        put(TDM_Remind::LowTimes,
            s.CountLowBalanceCards ? s.CountLowBalanceCards(db, 2, in.MinTimes, -1) : 0);
        put(TDM_Remind::AbsentMembers,
            s.CountAbsentMembers ? s.CountAbsentMembers(db, in.NoSaleMinDays, -1) : 0);
        put(TDM_Remind::StockAlert, s.CountProductsBelowLimit ? s.CountProductsBelowLimit(db) : 0);
        put(TDM_Remind::CreditMembers,
            s.CountCreditMembers ? s.CountCreditMembers(db, in.CreditBegin, in.CreditEnd) : 0);
    });
    LogLine(QStringLiteral("Thread=2"));
}

// ------------------------------------------------------------------ pause

TBackgroundPause::TBackgroundPause() : m_thread(DM_Thread)
{
    if (m_thread)
        m_thread->Pause();
}

TBackgroundPause::~TBackgroundPause()
{
    if (m_thread)
        m_thread->Resume();
}
