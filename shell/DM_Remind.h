#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>

// The seven reminder counters of the work desk. The reminder run writes them
// on its worker thread; the desk reads them on the UI thread after the run's
// finished callback (a read during a run shows the old or the new value).
class TDM_Remind : public QObject
{
    Q_OBJECT
public:
    enum Counter
    {
        Birthdays,      // members with a birthday on the reminded day
        TodayReminders, // customer reminders due today
        LowBalance,     // money cards with a low balance
        LowTimes,       // times cards with few remaining times
        AbsentMembers,  // members absent for long
        StockAlert,     // products under their stock limit
        CreditMembers,  // members with a reminded credit debt
        CounterCount
    };

    explicit TDM_Remind(QObject* parent = nullptr);
    ~TDM_Remind() override;

    void ClearCounters();
    int32_t Get(Counter c) const { return m_counters[c].load(); }
    void Set(Counter c, int32_t value) { m_counters[c].store(value); }

private:
    std::atomic<int32_t> m_counters[CounterCount];
};

extern TDM_Remind* DM_Remind;
