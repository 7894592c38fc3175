#pragma once

#include <QDomDocument>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlQueryModel;
class Tdm_RemoteSvr;
class Tdm_UploadRecords;
namespace DataSync {
class TServerRows;
}

// The shop's service and product items and their categories against the
// maker's server: downloads of the shop's own or the head shop's items, the
// deletion of the shop's unreferenced items on the server and the
// comparison rows of CltSvrCompare_Item. Every write runs on the caller's
// (UI) thread on the given connection; each downloaded row is written in a
// unit of its own, so a download that fails half-way keeps the rows it
// wrote.
class TItemDataSync
{
public:
    struct TDownloadOptions
    {
        bool HeadShop = false;
        bool CommonOnly = true;       // head shop: common items only
        bool InsertOnly = false;      // found rows stay unchanged
        bool MatchByName = true;      // head shop: a row without global code by its name
        bool OverwritePrice = true;   // head shop, update
        bool OverwriteBarCode = true; // head shop, update
    };

    // The comparison filter.
    struct TCompareFilter
    {
        bool Products = false; // the kind: services or products
        int Category = 0;      // 0 all categories of the kind
        int Common = 0;        // 0 all, 1 common only, 2 not common only
        int Existence = 0;     // the index of "存在方式过滤"
    };

    TItemDataSync(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads);

    // Asks the server and writes its categories and items; any failure is
    // raised as "从服务端下载数据失败：" and its message.
    void DownloadItems(const TDownloadOptions& options);
    // Writes the categories and items of a checked reply.
    void ApplyDownload(const QDomDocument& reply, const TDownloadOptions& options);

    // The local unit of a name (0 for an empty name); a missing unit is
    // appended with the next unit code.
    int GetUnitID(const QString& name);
    // Remembers the code of the last unit in code order.
    void LoadLastUnitCode();

    // Deletes the shop's unreferenced items and categories on the server,
    // then the item and category correspondences; failures are raised as
    // "服务端执行调用失败：" and the message.
    void DeleteNonRefItems();

    // Drops the item correspondences and prepares every item for upload.
    void UploadAll(bool enqueue, bool activeOnly);

    // Fills CltSvrCompare_Item from the reply text of the comparison
    // download; raises the failure.
    void FillComparison(const QString& replyText);
    // Shows the comparison rows that pass the filter.
    void OpenComparison(QSqlQueryModel* model, const TCompareFilter& filter);
    // The server keys of the rows that exist only on the server.
    QString ServerOnlyKeys();
    // The argument text of the server-only deletion.
    static QString DeleteServerOnlyArgs(const QString& keys);

private:
    // The steps of ApplyDownload.
    using TServerRows = DataSync::TServerRows;
    static void checkDownload(const TServerRows& categories, const TServerRows& items, bool own);
    // Queues a written head-shop row for upload, in the unit that wrote it.
    void queueUpload(const QString& table, int localId) const;
    int findLocalCategory(const TServerRows& categories, int row, bool own);
    int writeCategory(const TServerRows& categories, int row, int localId, bool own);
    int findLocalItem(const TServerRows& items, int row, bool own, bool matchByName);
    int writeItem(const TServerRows& items, int row, int localId, const QVariant& category,
                  const TDownloadOptions& options);

    QSqlDatabase m_db;
    Tdm_RemoteSvr* m_link = nullptr;
    Tdm_UploadRecords* m_uploads = nullptr;
    QString m_lastUnitCode;
};
