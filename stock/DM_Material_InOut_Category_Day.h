#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The daily material summary: one Material_InOut_Category_Day row per
// material and date with the day's quantities and money per bill type, the
// in and out totals, the sale-out cost and profit and the material's stock
// figures at the time of the rebuild. Created once by the start-up sequence
// and reached through the global DM_Material_InOut_Category_Day.
//
// A rebuild request (a date and a list of materials) is handed over as a
// copy: the starting thread queues it with QueueRequest, the worker takes
// every queued request with RebuildQueued on a connection of its own, so a
// request that arrives while the worker runs is neither lost nor mixed with
// the one being rebuilt.
class TDM_Material_InOut_Category_Day : public QObject
{
    Q_OBJECT
public:
    explicit TDM_Material_InOut_Category_Day(QObject* parent = nullptr);
    ~TDM_Material_InOut_Category_Day() override;

    // Nothing to load; the automatic upload of the rows is not offered.
    void LoadSettings() {}
    void SetAutoUpload(bool) {}

    // The request of the next RebuildDay: the date (none at first, with
    // which nothing is rebuilt), the material list (ids as text) and the
    // material rebuilt when the list is empty.
    void SetDate(const QDate& date);
    QDate Date() const;
    void SetMaterials(const QStringList& materials);
    void SetMaterialId(int materialId);
    // Rebuilds the date for every material of the list (or the single
    // material when the list is empty), each query on a connection of its
    // own.
    void RebuildDay();

    // The background hand-over (see above). The products are ids joined by
    // commas.
    void QueueRequest(const QString& products, const QDate& date);
    void RebuildQueued(const QSqlDatabase& db);

    // Rebuilds the materials for the date at once on a connection of its own.
    static void RebuildNow(const QStringList& materials, const QDate& date);
    static void RebuildDay(const QSqlDatabase& db, const QStringList& materials, int materialId,
                           const QDate& date);
    static void RebuildMaterialDay(const QSqlDatabase& db, int materialId, int globalKeyId,
                                   const QDate& date);
    // The row of a material and date as "name=value" pairs joined by commas;
    // empty when the material did not move in audited, valid bills that day.
    static QString BuildDayText(const QSqlDatabase& db, int materialId, int globalKeyId, const QDate& date);
    // Writes (or rewrites) the row the text describes; its id, 0 when the
    // text names no date or material.
    static int WriteDayRow(const QSqlDatabase& db, const QString& text);
    // The day's sale-out profit and cost of a material.
    static void GetSaleOutCostAndProfit(const QSqlDatabase& db, int materialId, const QDate& date,
                                        Money& profit, Money& cost);

private:
    struct Request
    {
        QDate Date;
        QStringList Materials;
        int MaterialId = 0;
    };

    mutable QMutex m_mutex;
    Request m_request;
    QList<Request> m_queue;
    int m_globalKeyId = 0;
};

extern TDM_Material_InOut_Category_Day* DM_Material_InOut_Category_Day;
