/*
 * Keeps a one-minute timer for one table name. Each tick runs the same step as a direct call: it
 * checks the name against the list set in CreateForTable and zeroes both counters, or raises for
 * an unknown name.
 */
#include "online/DM_Model_TableUpdateRecord.h"

#include "core/Errors.h"

#include <exception>

TDM_Model_TableUpdateRecord::TDM_Model_TableUpdateRecord(QObject* owner) : QObject(owner)
{
    m_timer.setInterval(60000);
    connect(&m_timer, &QTimer::timeout, this, &TDM_Model_TableUpdateRecord::onTimer);
}

TDM_Model_TableUpdateRecord* TDM_Model_TableUpdateRecord::CreateForTable(QObject* owner, bool autoUpload,
                                                                         const QString& table)
{
    auto* model = new TDM_Model_TableUpdateRecord(owner);
    model->m_tableName = table;
    model->m_validTables = {QStringLiteral("Business_Day"), QStringLiteral("Material_InOut_Category_Day")};
    model->SetAutoUpload(autoUpload);
    return model;
}

bool TDM_Model_TableUpdateRecord::IsValidTable() const
{
    return m_validTables.contains(m_tableName, Qt::CaseInsensitive);
}

bool TDM_Model_TableUpdateRecord::AddToUploadQueue()
{
    if (!IsValidTable())
        RaiseError(QStringLiteral("无效的表名"));
    m_addedCount = 0;
    m_failedCount = 0;
    return false;
}

void TDM_Model_TableUpdateRecord::SetAutoUpload(bool on)
{
    if (on)
        m_timer.start();
    else
        m_timer.stop();
    m_autoUpload = on;
}

void TDM_Model_TableUpdateRecord::onTimer()
{
    // A slow step never overlaps the next tick.
    m_timer.stop();
    try {
        AddToUploadQueue();
    } catch (const std::exception&) {
        // A timed step has nobody to tell; the next tick tries again.
    }
    // Restarting after the step counts the minute from its end: a step of 5 seconds puts the ticks
    // 65 seconds apart. A standard exception caught above still reaches this line, so the
    // automatic run goes on.
    m_timer.start();
}
