#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Puts the changed rows of a daily summary table ("Business_Day",
// "Material_InOut_Category_Day") into the upload queue: on demand, or every
// minute while its automatic upload is on. The step adds no rows in this
// system, and the automatic upload stays off.
class TDM_Model_TableUpdateRecord : public QObject
{
    Q_OBJECT
public:
    // The model of one table, owned by the owner; the timer is made stopped
    // with its minute, then the automatic upload is set as asked.
    static TDM_Model_TableUpdateRecord* CreateForTable(QObject* owner, bool autoUpload, const QString& table);

    QString TableName() const { return m_tableName; }
    // Whether the table is one of the summary tables (any letter case).
    bool IsValidTable() const;
    // Queues the table's changed rows; true when rows were added. Raises
    // "无效的表名" for a table that is not a summary table.
    bool AddToUploadQueue();
    int AddedCount() const { return m_addedCount; }
    int FailedCount() const { return m_failedCount; }

    void SetAutoUpload(bool on);
    bool AutoUpload() const { return m_autoUpload; }
    const QTimer& UploadTimer() const { return m_timer; }

private:
    explicit TDM_Model_TableUpdateRecord(QObject* owner);
    void onTimer();

    QString m_tableName;
    QStringList m_validTables;
    int m_addedCount = 0;
    int m_failedCount = 0;
    bool m_autoUpload = false;
    QTimer m_timer;
};
