#pragma once

#include <QDomDocument>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QTimer>
#include <functional>

// The shop's changed records that are to go to the maker's server, and the
// correspondence of local record keys with the server's global keys.
//
// Changed rows are queued in sys_UploadRecordsQueue by registry name (the
// lower-case name of an upload select, see the .cpp) and local key; one
// queued row becomes an "UploadRecord" document that a sender passes on.
// Items, item categories, employees and jobs that the server knows are kept
// in Sys_GlobalKeyCorrRecords with their global keys (table ids below).
//
// The running program leaves the upload switch off and sets no sender,
// downloader or receiver: nothing is queued and nothing is sent. What still
// works is the preparation of items and employees (they get their GUIDs),
// the correspondence saves with their check, and the pending count.
//
// Created once at start-up (global dm_UploadRecords). Every change of the
// queue runs under one lock; each thread that calls in reads and writes
// through a connection of its own (the main connection on the thread that
// created the module).
class Tdm_UploadRecords : public QObject
{
    Q_OBJECT
public:
    enum UploadAction
    {
        ActionUpdate = 1, // insert or update
        ActionDelete = 2
    };
    enum CorrTable
    {
        CorrItem = 46,
        CorrItemCategory = 47,
        CorrEmployee = 63,
        CorrJob = 64
    };

    // The sender: passes the document for the registry name and action to
    // the server; on success gives the record's global key, on failure the
    // error text.
    using TSender = std::function<bool(const QString& table, int action, QString& error, int& globalKey,
                                       const QDomDocument& document)>;
    // The correspondence downloader: the server's reply with a CorrSet;
    // raises when the server cannot be asked.
    using TDownloader = std::function<QDomDocument()>;
    using TCheckReceiver = std::function<void(int rowCount, int checkValue)>;
    using TStatusReceiver = std::function<void(const QString& text)>;

    // One row of a registry: the registry name (the key of the queue), the
    // table's own name, the correspondence table (0 none) and the select of
    // the record with :intID the local key.
    struct TRegistryRow
    {
        QString Name;
        QString RealName;
        int CorrTableId = 0;
        QString Sql;
    };
    enum Registry
    {
        UploadRegistry,      // what the queue uploads
        ShopTransferRegistry // the shop data transfer's (member_info); not read by the queue
    };
    static QList<TRegistryRow> RegistryRows(Registry which);

    explicit Tdm_UploadRecords(QObject* parent = nullptr);
    ~Tdm_UploadRecords() override;

    // ---- what other modules call ----

    // Queues one record: the registry name (any letter case), the record's
    // GUID when the caller has one (deletes), whether a successful insert is
    // to store the returned global key, the action and the local key. Does
    // nothing while the upload switch is off. A pending entry of the same
    // table and key stays for an update (it sends the current row anyway)
    // and gives way to a delete.
    // With a connection, the entry is written on it, inside the unit open
    // there: the unit of the change it records, so that the change and its
    // entry are stored together or not at all. A write that fails raises
    // QueueFailedText() with the cause.
    void EnqueueRecord(const QString& table, const QString& guid, bool updateCorrespondence, int action,
                       int keyId);
    void EnqueueRecord(const QSqlDatabase& db, const QString& table, const QString& guid,
                       bool updateCorrespondence, int action, int keyId);
    static QString QueueFailedText();
    // Entries not yet done; 0 when they cannot be counted.
    int GetPendingCount();

    // ---- items, employees and stock ----

    // Gives the item (and its category, when that has no correspondence yet)
    // a GUID where it lacks one and queues both, in one unit on the
    // connection (joining the unit open there).
    void QueueProductItem(int itemId);
    void QueueProductItem(const QSqlDatabase& db, int itemId);
    // Queues the stock of every active product; with skipUnknown a product
    // the server does not know yet is skipped, else it is uploaded first.
    void QueueAllProductStock(bool skipUnknown);
    // Drops the correspondences of the items and their categories (of the
    // employees and their jobs) and prepares every item (active only when
    // asked): queued, or uploaded at once when enqueue is off. A record that
    // fails posts its error as a status and the rest go on.
    void RebuildItemCorrespondence(bool enqueue, bool activeOnly);
    void RebuildEmployeeCorrespondence(bool enqueue, bool activeOnly);

    // ---- correspondence ----

    // Stores one correspondence and reports the check 20 s later, once for a
    // burst of saves.
    void SaveGlobalKeyAndCheck(int tableId, int globalKey, const QString& guid);
    // Rebuilds the correspondence table from the server's download. The
    // existing rows are replaced only once the download is in hand and read;
    // without a downloader, or when it fails, nothing is deleted and the
    // failure is raised.
    void RestructureCorrespondence();
    // Number of correspondence rows and the exclusive-or of every row's local
    // and global key (0 for none).
    void ComputeCorrespondenceCheck(int& rowCount, int& checkValue);

    // ---- one entry ----

    // Builds the document of one record and hands it to the sender; returns
    // whether the entry was dealt with (sent, or found missing locally). A
    // queue id of 0 stands for no queue entry.
    bool UploadEntry(int queueId, const QString& table, int& globalKey, bool markDoneWhenMissing,
                     const QString& guid, int action, int keyId);
    // The "UploadRecord" document of one record; hasRecord is false when an
    // update finds no local row. Raises for an unknown registry name.
    QDomDocument BuildDocument(const QString& table, const QString& guid, int action, int keyId,
                               bool* hasRecord);
    void MarkDone(int queueId);
    // Counts one more failure with its cause (its first 255 characters).
    void MarkFailed(int queueId, const QString& cause);

    // A new GUID text: 32 upper-case hexadecimal digits.
    static QString NewGuidText();

    // ---- switches and events: the running program leaves them off and
    // unset; tests and a future server binding set them ----
    void SetUploadEnabled(bool on) { m_uploadEnabled = on; }
    bool IsUploadEnabled() const { return m_uploadEnabled; }
    void SetSender(TSender sender) { m_sender = std::move(sender); }
    void SetDownloader(TDownloader downloader) { m_downloader = std::move(downloader); }
    void SetCheckReceiver(TCheckReceiver receiver) { m_checkReceiver = std::move(receiver); }
    void SetStatusReceiver(TStatusReceiver receiver) { m_statusReceiver = std::move(receiver); }
    // The one-shot timer of the correspondence check.
    QTimer* CheckTimer() { return &m_checkTimer; }

private:
    QSqlDatabase connection();
    int prepareRecord(const QSqlDatabase& db, int recordId, bool uploadNow, bool employee);
    void enqueue(const QSqlDatabase& db, const QString& name, const QString& guid, bool updateCorrespondence,
                 int action, int keyId);
    void queueProductStock(int productId, bool skipUnknown);
    int uploadNow(const QString& table, const QString& guid, int action, int keyId);
    void updateCorrespondence(const QString& table, int keyId, int globalKey);
    void reportCorrespondenceCheck();
    void showStatus(const QString& text);
    void rebuild(bool employee, bool enqueue, bool activeOnly);

    bool m_uploadEnabled = false;
    TSender m_sender;
    TDownloader m_downloader;
    TCheckReceiver m_checkReceiver;
    TStatusReceiver m_statusReceiver;
    QMutex m_queueLock;
    QTimer m_checkTimer;
};

extern Tdm_UploadRecords* dm_UploadRecords;
