#pragma once

#include "online/EmployeeDataSync.h"
#include "online/ui/SyncWindowParts.h"

class QCheckBox;
class QPushButton;
class Tdm_RemoteSvr;
class Tdm_UploadRecords;

// "客户端与服务端员工数据同步": uploads all employees, downloads the shop's
// employees, deletes the shop's employees on the server and opens the
// comparison.
class Tfm_EmployeeDataSync : public TSyncWindow
{
    Q_OBJECT
public:
    Tfm_EmployeeDataSync(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                         QWidget* parent = nullptr);

    // Read only: the commands that write stay disabled.
    static void Execute(const QSqlDatabase& db, bool readOnly = false);

    void DownloadEmployees();
    void DeleteNonRefEmployees();
    void DeleteServerOnlyEmployees();

protected:
    void uploadAll(bool enqueue, bool activeOnly) override;
    void openComparison(int mode) override;

private:
    // Asks, makes the call with the wait dialog and tells how it ended.
    void askAndCall(const QString& question, const QString& callName,
                    const std::function<void(const QString& reply)>& onReply, const QString& waitText,
                    const QString& doneText);

    TEmployeeDataSync m_sync;
    QPushButton* m_download = nullptr;
    QCheckBox* m_insertOnly = nullptr;
};

// "本地与服务端的员工数据比较": the comparison rows (mode 1), or the deletion
// of the server-only employees (mode 2).
class Tfm_ClientSvrEmployeeCompare : public TSyncCompareWindow
{
    Q_OBJECT
public:
    Tfm_ClientSvrEmployeeCompare(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                                 int mode, QWidget* parent = nullptr);

    // Raises a failure.
    static void Execute(const QSqlDatabase& db, int mode, Tdm_RemoteSvr* link = nullptr,
                        Tdm_UploadRecords* uploads = nullptr);

    void ApplyFilter() override;
    void DeleteServerOnlyEmployees();

protected:
    QString downloadCall() const override;
    QString downloadWaitText() const override;
    void fillComparison(const QString& reply) override;
    void deleteServerOnly() override { DeleteServerOnlyEmployees(); }

private:
    TEmployeeDataSync m_sync;
};
