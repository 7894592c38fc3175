#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

class TDM_Model_TableUpdateRecord;

// The shop's 35 figures of each day in Business_Day: takings by pay mode and
// customer counts (group 1, items 1-19), card deposits and withdrawals
// (group 2, 20-26), shop expenses and income (group 3, 27-28), member-credit
// repayments (group 4, 29-31), customer returns (group 5, 32) and the three
// totals derived from the stored rows (group 6, 33-35).
//
// Modules that change a day's data ask for their group of that day; the
// requests wait in a queue and the business-day worker computes them in the
// order they came, so a request that arrives while the worker runs is
// computed afterwards. Every computation runs on a connection of its own.
class TDM_Business_Day : public QObject
{
    Q_OBJECT
public:
    static constexpr int ItemCount = 35;
    static constexpr int GroupCount = 6;

    // Notes whether the table held rows, reads the auto-upload option and
    // makes the change-record model of the table.
    explicit TDM_Business_Day(QObject* parent = nullptr);
    ~TDM_Business_Day() override;

    bool TableHadRows() const { return m_tableHadRows; }
    TDM_Model_TableUpdateRecord* UpdateRecordModel() const { return m_updateRecord; }

    // The first and last item of a group (1 to 6); {0, -1} for another.
    static QPair<int, int> GroupItems(int group);
    // The name of an item (1 to 35), as the status window labels it.
    static QString ItemName(int item);

    // Queues a request (any thread); an equal request still waiting is not
    // queued twice.
    void QueueRequest(int group, const QDateTime& date);
    int PendingCount() const;
    // Computes every queued request on the connection (the worker's own):
    // when the table had rows at start, the requested group and then the
    // totals, otherwise the whole day. A failing request leaves the rows
    // stored so far; the others still run and the first error is raised
    // afterwards.
    void RefreshRequested(const QSqlDatabase& db);

    // Groups 1 to 6 of the day, on a connection of its own: the figures are
    // read first, then stored in one unit.
    void RecalcDay(const QDate& date);
    void RecalcDay(const QSqlDatabase& db, const QDate& date);
    // Computes a group and stores every item of it (an item the figures do
    // not hold is stored as 0).
    void RecalcGroup(const QSqlDatabase& db, int group, const QDate& date);
    // Item number -> figure.
    using TFigures = QMap<int, Money>;
    // The figures of group 1 to 5 over the days from first to last, on the
    // connection (item 18 only when there were customers).
    TFigures ComputeFigures(const QSqlDatabase& db, int group, const QDate& first, const QDate& last) const;
    // Items 33, 34 and 35 from items 1 to 32.
    static TFigures DerivedFigures(const TFigures& items);
    // The owner's SMS: the shop name and the figures of the range.
    static QString OwnerSmsText(const QString& shopName, const TFigures& items);

    // The figures of a group as "item=value" argument text.
    QString ComputeGroup(const QSqlDatabase& db, int group, const QDate& date) const;
    // Items 33, 34 and 35 from the rows stored for the day.
    QString ComputeDerived(const QSqlDatabase& db, const QDate& date) const;
    // Writes every item of a group from its "item=value" text (an item the
    // text does not hold as 0), inside the caller's unit.
    static void StoreGroup(const QSqlDatabase& db, int group, const QString& text, const QDate& date);
    // Writes one item of the day, rounded to cents (one row per day and item).
    static void StoreItem(const QSqlDatabase& db, int item, Money value, const QDate& date);
    // The stored value of an item of a day (0 without a row).
    static Money StoredValue(const QSqlDatabase& db, int item, const QDate& date);

    // The upload of the figures stays off in this system.
    bool GetAutoUpload() const { return false; }
    // Writes setting 801 and keeps the flag.
    void SetAutoUpload(bool on);
    bool AutoUploadFlag() const { return m_autoUpload; }

private:
    struct Request
    {
        int group = 0;
        QDate date;
    };
    bool m_tableHadRows = false;
    bool m_autoUpload = false;
    TDM_Model_TableUpdateRecord* m_updateRecord = nullptr;
    mutable QMutex m_mutex;
    QList<Request> m_queue;
};

extern TDM_Business_Day* DM_Business_Day;
