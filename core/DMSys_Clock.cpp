// The program clock, the business date and the clock guard of the system
// data module.
#include "core/DMSys.h"

#include "core/DbTime.h"
#include "core/Messenger.h"
#include "core/Model_BasicData_SystemProfile.h"

#include <QTimer>
#include <exception>

namespace {

// Sale setting: time of day at which a business day begins.
constexpr int kWorkdayBeginTimeId = 237;

// Interval of the last-use-time saver.
constexpr int kSaveLastSystemTimeMs = 30000;

// Falls back to a local store, built at its first use, while the global one does not exist, so
// callers need no null check.
TDM_Model_BasicData_SystemProfile& settingsStore()
{
    static TDM_Model_BasicData_SystemProfile local;
    return DM_Model_BasicData_SystemProfile ? *DM_Model_BasicData_SystemProfile : local;
}

QTime wholeSeconds(const QTime& t)
{
    return QTime(t.hour(), t.minute(), t.second());
}

} // namespace

// ---------------------------------------------------------------- run clock

QDateTime TDMSys::GetNow() const
{
    // Without a run clock the local time is used, so this works before LoadStartupSettings and
    // after FreeRunClock. The time is stored before the flag is raised, because GetLastNow reads
    // the flag first and then the value.
    TRunDateTime* clock = m_runClock.load();
    const QDateTime now = clock ? clock->Now() : TRunDateTime::LocalNow();
    m_lastNowMSecs.store(now.toMSecsSinceEpoch());
    m_hasLastNow.store(true);
    return now;
}

QDateTime TDMSys::GetLastNow() const
{
    // Until GetNow has been called once there is no last time, and a null date-time says so.
    if (!m_hasLastNow.load())
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(m_lastNowMSecs.load());
}

QDateTime TDMSys::GetRunClockBase() const
{
    // The server time counts only if it is switched on, a source is installed and the source gives
    // a valid value; otherwise the clock starts from local time.
    if (m_useServiceTime.load() && ServerTimeSource) {
        const std::optional<QDateTime> serverTime = ServerTimeSource();
        if (serverTime && serverTime->isValid())
            return *serverTime;
    }
    return TRunDateTime::LocalNow();
}

void TDMSys::RebaseRunClock(const QDateTime& serverTime)
{
    if (!m_useServiceTime.load() || !serverTime.isValid())
        return;
    if (TRunDateTime* clock = m_runClock.load())
        clock->SetBase(serverTime);
}

void TDMSys::FreeRunClock()
{
    // The saver is stopped first because its tick asks for the time. The pointer is then swapped
    // for null before the delete, so that a later GetNow takes local time instead of a deleted
    // clock.
    if (m_timerSaveLastSysteTime)
        m_timerSaveLastSysteTime->stop();
    TRunDateTime* clock = m_runClock.exchange(nullptr);
    if (m_ownsRunClock)
        delete clock;
    m_ownsRunClock = false;
}

// ---------------------------------------------------------------- business date

QTime TDMSys::ParseWorkdayBeginTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QTime(0, 0);
    // The longer format is tried first: "7:30:15" matches it, while "7:30" fails there and matches
    // the second.
    for (const char* format : {"H:mm:ss", "H:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    // A full date-time text: its date part is ignored.
    const QDateTime dt = DbTime::fromText(t);
    return dt.isValid() ? wholeSeconds(dt.time()) : QTime(0, 0);
}

QTime TDMSys::GetWorkdayBeginTime() const
{
    // An installed source replaces the stored setting entirely.
    if (WorkdayBeginTimeSource)
        return WorkdayBeginTimeSource();
    return ParseWorkdayBeginTime(settingsStore().GetString(kWorkdayBeginTimeId));
}

QDate TDMSys::GetBusinessDate() const
{
    return GetBusinessDateOf(GetNow());
}

QDate TDMSys::GetBusinessDateOf(const QDateTime& moment) const
{
    const QDate day = moment.date();
    // With a begin time of 06:00, 2 May 03:15 belongs to 1 May, and 2 May 06:00:00 already to 2
    // May. An empty setting means midnight, so business date and calendar date agree.
    return wholeSeconds(moment.time()) >= GetWorkdayBeginTime() ? day : day.addDays(-1);
}

// ---------------------------------------------------------------- start-up and clock guard

void TDMSys::EnsureClockGuardLoaded()
{
    if (m_clockGuardLoaded)
        return;
    m_lessLastSystemTime = GetLessLastSystemTime();
    m_lastSystemTime = GetLastSystemTime();
    m_clockGuardLoaded = true;
}

void TDMSys::LoadStartupSettings()
{
    // 1. The clock guard's settings.
    m_clockGuardLoaded = false;
    // The flag was cleared just before, so this reads the settings again even if an earlier call
    // had loaded them.
    EnsureClockGuardLoaded();

    // 2. The run clock; no server time has been received yet.
    if (!m_runClock.load()) {
        // Looked up before GetInstance, so that this module takes ownership only of a clock that
        // was not there before. FreeRunClock deletes the clock by that flag.
        const bool existed = TRunDateTime::Instance() != nullptr;
        m_runClock.store(TRunDateTime::GetInstance(GetRunClockBase()));
        m_ownsRunClock = !existed;
    }

    // 3. Settings kept from start-up on.
    LoadDistCostMember();
    LoadSetting921();
    LoadIsOnlyBackOutTodayBill();

    // 4. The local image folder.
    m_localImagePath.clear();
    m_localImagePath = GetLocalImagePath();

    // 5. The last-use-time saver.
    if (!m_timerSaveLastSysteTime) {
        // Created once and owned by this object; a repeated start-up only restarts the interval.
        m_timerSaveLastSysteTime = new QTimer(this);
        m_timerSaveLastSysteTime->setObjectName(QStringLiteral("Timer_SaveLastSysteTime"));
        m_timerSaveLastSysteTime->setInterval(kSaveLastSystemTimeMs);
        connect(m_timerSaveLastSysteTime, &QTimer::timeout, this, [this] {
            // A config.ini that cannot be written now is tried again at the
            // next tick.
            try {
                SaveLastSystemTime();
            } catch (const std::exception& e) {
                qWarning("LastSysteTime not saved: %s", e.what());
            }
        });
    }
    m_timerSaveLastSysteTime->start();
}

void TDMSys::SaveLastSystemTime()
{
    EnsureClockGuardLoaded();
    const QDateTime now = GetNow();
    // The stored time moves forward only. If the clock is set back, the later time stays, and
    // IsSystemTimeBeforeLastUse can still compare against it.
    if (now > m_lastSystemTime)
        SetLastSystemTime(now);
}

bool TDMSys::IsSystemTimeBeforeLastUse()
{
    EnsureClockGuardLoaded();
    // The comparison counts only when the setting is 1; with another value an earlier clock is
    // accepted.
    return m_lessLastSystemTime == 1 && GetNow() < m_lastSystemTime;
}

bool TDMSys::CheckSystemTimeGuard()
{
    // True means the caller may go on; false comes after the warning has been shown.
    if (!IsSystemTimeBeforeLastUse())
        return true;
    Messenger().showMessage(SystemTimeGuardMessage(), IMessenger::Warning);
    return false;
}
