/*
 * Keeps notices in memory with a cursor and a reading count, and calls the ShowNotices hook when
 * the main window becomes active. Moves go through MoveTo, which marks the notice it lands on as
 * read.
 */
#include "shell/DM_Notify.h"

TDM_Notify* DM_Notify = nullptr;

TDM_Notify::TDM_Notify(QObject* parent) : QObject(parent)
{
    DM_Notify = this;
}

TDM_Notify::~TDM_Notify()
{
    if (DM_Notify == this)
        DM_Notify = nullptr;
}

// Longer texts are cut to 255 and 50 characters. Ids count up from 1 and are not reused after a
// deletion.
int TDM_Notify::AddNotice(TNotice notice)
{
    notice.intID = m_nextId++;
    notice.vhrMessage = notice.vhrMessage.left(255);
    notice.vhrFrom = notice.vhrFrom.left(50);
    m_notices.append(notice);
    // Only a notice added to an empty list moves the cursor, from -1 to 0.
    if (m_cursor < 0)
        m_cursor = 0;
    return notice.intID;
}

void TDM_Notify::SetMainWindowActive(bool active)
{
    m_active = active;
    if (!m_active || m_guard || m_notices.isEmpty() || !ShowNotices)
        return;
    // Showing the notices may activate the main window again; the guard stops that nested call
    // from opening them a second time. It is released on an error too, or no later activation
    // would show anything.
    m_guard = true;
    ++m_popups;
    try {
        ShowNotices(*this);
    } catch (...) {
        m_guard = false;
        throw;
    }
    m_guard = false;
}

QString TDM_Notify::GetStatusText() const
{
    return QStringLiteral("已读:%1/%2条 未读:%3条")
        .arg(m_readCount)
        .arg(GetMessageCount())
        .arg(GetUnreadCount());
}

void TDM_Notify::MoveTo(int index)
{
    if (m_notices.isEmpty())
        return;
    // Moves past either end stay on the first or last notice.
    m_cursor = qBound(0, index, int(m_notices.size()) - 1);
    // Every move that lands on a notice counts as a reading.
    if (m_readCount < m_notices.size())
        ++m_readCount;
    m_notices[m_cursor].intStatus = ReadStatus;
}

void TDM_Notify::MovePrior()
{
    MoveTo(m_cursor - 1);
}

void TDM_Notify::MoveNext()
{
    MoveTo(m_cursor + 1);
}

void TDM_Notify::MoveFirst()
{
    MoveTo(0);
}

void TDM_Notify::RemoveReadMessage(bool keep)
{
    if (keep)
        return;
    for (int i = 0; i < m_notices.size(); ++i) {
        if (m_notices[i].intStatus == ReadStatus) {
            m_notices.removeAt(i);
            // A deleted notice no longer counts among the read ones beyond
            // the list's size.
            m_readCount = qMin(m_readCount, int(m_notices.size()));
            // Deleting the only notice takes the cursor from 0 back to -1, the value for none.
            if (m_cursor >= m_notices.size())
                m_cursor = int(m_notices.size()) - 1;
            return;
        }
    }
}
