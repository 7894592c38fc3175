#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlQueryModel;
class Tdm_UploadRecords;
namespace DataSync {
class TServerRows;
}

// The shop's employees and their jobs against the maker's server: what a
// download writes, and the comparison rows of CltSvrCompare_Employee. The
// calls themselves are made by the windows, which take the replies in a
// callback. Every write runs on the caller's (UI) thread on the given
// connection; each downloaded row is written in a unit of its own, so a
// download that fails half-way keeps the rows it wrote.
class TEmployeeDataSync
{
public:
    TEmployeeDataSync(const QSqlDatabase& db, Tdm_UploadRecords* uploads);

    // Writes the jobs and employees of the reply text of the download;
    // raises the failure.
    void ApplyDownload(const QString& replyText, bool insertOnly);

    // Drops the employee correspondences and prepares every employee for
    // upload.
    void UploadAll(bool enqueue, bool notDeletedOnly);

    // Fills CltSvrCompare_Employee from the reply text of the download;
    // raises the failure.
    void FillComparison(const QString& replyText);
    // Shows the comparison rows of the "存在方式过滤" entry.
    void OpenComparison(QSqlQueryModel* model, int existence);
    QString ServerOnlyKeys();
    static QString DeleteServerOnlyArgs(const QString& keys);

private:
    // The steps of ApplyDownload.
    using TServerRows = DataSync::TServerRows;
    static void checkDownload(const TServerRows& jobs, const TServerRows& employees);
    int writeJob(const TServerRows& jobs, int row, int localId);
    int writeEmployee(const TServerRows& employees, int row, int localId, int localJob);

    QSqlDatabase m_db;
    Tdm_UploadRecords* m_uploads = nullptr;
};
