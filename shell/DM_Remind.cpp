/*
 * Holds the reminder counters, zeroed at construction, and keeps the global pointer in step with
 * the object's life.
 */
#include "shell/DM_Remind.h"

TDM_Remind* DM_Remind = nullptr;

TDM_Remind::TDM_Remind(QObject* parent) : QObject(parent)
{
    ClearCounters();
    DM_Remind = this;
}

TDM_Remind::~TDM_Remind()
{
    if (DM_Remind == this)
        DM_Remind = nullptr;
}

void TDM_Remind::ClearCounters()
{
    for (auto& c : m_counters)
        c.store(0);
}
