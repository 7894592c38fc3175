#pragma once

#include "online/EmployeeDataSync.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class Tdm_RemoteSvr;
class Tdm_UploadRecords;

// "客户端与服务端员工数据同步": uploads all employees, downloads the shop's
// employees, deletes the shop's employees on the server and opens the
// comparison.
class Tfm_EmployeeDataSync : public QDialog
{
    Q_OBJECT
public:
    Tfm_EmployeeDataSync(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                         QWidget* parent = nullptr);

    // Read only: the commands that write stay disabled.
    static void Execute(const QSqlDatabase& db, bool readOnly = false);
    void SetReadOnly(bool readOnly);

    void UploadAll();
    void DownloadEmployees();
    void DeleteNonRefEmployees();
    void DeleteServerOnlyEmployees();
    void Compare();

private:
    QSqlDatabase m_db;
    Tdm_RemoteSvr* m_link = nullptr;
    Tdm_UploadRecords* m_uploads = nullptr;
    TEmployeeDataSync m_sync;
    QCheckBox* m_skipStopped = nullptr;
    QCheckBox* m_async = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_download = nullptr;
    QCheckBox* m_insertOnly = nullptr;
};

// "本地与服务端的员工数据比较": the comparison rows (mode 1), or the deletion
// of the server-only employees (mode 2).
class Tfm_ClientSvrEmployeeCompare : public QDialog
{
    Q_OBJECT
public:
    Tfm_ClientSvrEmployeeCompare(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                                 int mode, QWidget* parent = nullptr);

    // Raises a failure.
    static void Execute(const QSqlDatabase& db, int mode, Tdm_RemoteSvr* link = nullptr,
                        Tdm_UploadRecords* uploads = nullptr);

    bool StartDownload();
    void ApplyFilter();
    void DeleteServerOnlyEmployees();

    QSqlQueryModel* Rows() const { return m_model; }

private:
    QSqlDatabase m_db;
    Tdm_RemoteSvr* m_link = nullptr;
    TEmployeeDataSync m_sync;
    int m_mode = 1;
    QComboBox* m_existence = nullptr;
    QTableView* m_grid = nullptr;
    QSqlQueryModel* m_model = nullptr;
};
