#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

// The server's upload queue as the sales side reaches it. The start-up
// installs it; without it, or while the upload switch is off, nothing of the
// sales side is queued. Entries are written on the caller's connection,
// inside the unit of the change they record, and raise when they cannot be
// written: the change is then taken back with them.
struct TSalesUpload
{
    // Whether the upload switch is on.
    std::function<bool()> IsOn;
    // Queues a changed item (and its category when the server does not know
    // it yet), giving both their GUIDs.
    std::function<void(const QSqlDatabase& db, int itemId)> QueueItem;
    // Queues one row: its registry name, the bill's GUID, the action (1
    // insert or update, 2 delete) and its key.
    std::function<void(const QSqlDatabase& db, const QString& table, const QString& guid, int action,
                       int keyId)>
        QueueRecord;

    bool On() const { return IsOn && IsOn(); }
    // The item, when the switch is on.
    void ItemChanged(const QSqlDatabase& db, int itemId) const
    {
        if (On() && QueueItem)
            QueueItem(db, itemId);
    }
};

TSalesUpload& SalesUpload();
