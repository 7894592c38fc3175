/*
 * Supplies the employee case to the shared sync and comparison windows: texts, server call names
 * and the m_sync calls that process the replies. Uploads go through the base class to uploadAll,
 * while the download and the unreferenced deletion go through askAndCall. Comparison and
 * server-only deletion open the second window in mode 1 or 2, which downloads the employees and
 * fills the comparison through its own m_sync.
 */
#include "online/ui/fm_EmployeeDataSync.h"

#include "core/Messenger.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "online/DataSyncTools.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- sync window

Tfm_EmployeeDataSync::Tfm_EmployeeDataSync(const QSqlDatabase& db, Tdm_RemoteSvr* link,
                                           Tdm_UploadRecords* uploads, QWidget* parent)
    : TSyncWindow(db, link, uploads, "fm_EmployeeDataSync", QStringLiteral("客户端与服务端员工数据同步"),
                  parent),
      m_sync(db, uploads)
{
    // The groups stand in the order of these calls, so the numbers written in the titles must
    // follow it. The false puts the skip-stopped box before the asynchronous one.
    addUploadGroup(QStringLiteral("1) 客户端项目全部上传到服务端"),
                   QStringLiteral("把本店全部员工及其工种重新提交到服务端，原有的对应关系将重新建立。"
                                  "数据较多时建议采用异步方式，由后台逐条上传。"),
                   QStringLiteral("全部员工开始上传"), false,
                   QStringLiteral("全部员工已提交上传，依据员工数据的多少以及其他的因素，上传完成时间不确定"),
                   QStringLiteral("全部员工上传已完成"));

    addDeleteGroup(
        QStringLiteral("2) 删除本店在服务端上的员工"),
        QStringLiteral("删除本店在服务端上没有被引用的员工，或删除在服务端有而本地已找不到"
                       "对应的员工。本地的对应关系保持不变。"),
        QStringLiteral("删除在服务端未被引用的所有员工"),
        QStringLiteral("从服务端删除在服务端有本地没有的员工"), [this] { DeleteNonRefEmployees(); },
        QStringLiteral("确定删除服务端在客服端找不到对应的员工数据吗 ?"));

    QVBoxLayout* inner = addGroup(QStringLiteral("3) 从服务端下载全部员工信息"),
                                  QStringLiteral("重新安装后，可以从服务端取回本店以前上传的员工及其工种；"
                                                 "本地已有的员工按唯一标识对应后更新。"));
    // Registered as a writing command because the download changes local employees, so read-only
    // mode disables it; the comparison button stays usable.
    m_download = command("btnDownload", QStringLiteral("开始下载全部员工"), true);
    m_insertOnly = SyncWindowParts::Named<QCheckBox>(
        "chkInsertOnly", QStringLiteral("仅新增不存在的员工,不更新已存在的员工"), this);
    SyncWindowParts::AddRow(inner, {m_insertOnly, nullptr, m_download});
    connect(m_download, &QPushButton::clicked, this, &Tfm_EmployeeDataSync::DownloadEmployees);

    addCompareGroup(QStringLiteral("4) 对比客户端与服务端的员工信息"),
                    QStringLiteral("下载服务端的员工与本地员工逐一对比，查看两边的差异和对应关系。"));
}

void Tfm_EmployeeDataSync::Execute(const QSqlDatabase& db, bool readOnly)
{
    ExecuteWindow<Tfm_EmployeeDataSync>(db, readOnly);
}

void Tfm_EmployeeDataSync::uploadAll(bool enqueue, bool activeOnly)
{
    m_sync.UploadAll(enqueue, activeOnly);
}

void Tfm_EmployeeDataSync::openComparison(int mode)
{
    // Failures raised by the comparison window pass through here to RunShowingFailure in the base
    // class, which shows them.
    Tfm_ClientSvrEmployeeCompare::Execute(m_db, mode, m_link, m_uploads);
}

void Tfm_EmployeeDataSync::askAndCall(const QString& question, const QString& callName,
                                      const std::function<void(const QString& reply)>& onReply,
                                      const QString& waitText, const QString& doneText)
{
    if (Messenger().ask(question, IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    QString error;
    // Failures are shown here and not raised, as the button slots that call this have no handler
    // of their own. A wait stopped by the operator gives neither message.
    const int result = SyncWindowParts::CallAndWait(m_link, callName, QString(), onReply, waitText, error);
    if (result == Tfm_DisposeWaitDlg::Done)
        Messenger().showMessage(doneText);
    else if (result == Tfm_DisposeWaitDlg::Failed)
        Messenger().showMessage(error, IMessenger::Warning);
}

void Tfm_EmployeeDataSync::DownloadEmployees()
{
    // The check box is read while the arguments are built, before the question appears, so the
    // reply is applied with the choice made at the click.
    askAndCall(
        QStringLiteral("确定从服务端下载本店已上传的员工数据吗 ?"),
        QStringLiteral("shop_downloadshopemployeedata"),
        [this, insertOnly = m_insertOnly->isChecked()](const QString& reply) {
            m_sync.ApplyDownload(reply, insertOnly);
        },
        QStringLiteral("从服务端下载本店员工数据"), QStringLiteral("从服务端下载员工数据完成"));
}

void Tfm_EmployeeDataSync::DeleteNonRefEmployees()
{
    // Nothing from the reply is stored; only an exception from LoadCheckedReply counts, and it
    // ends the wait as failed.
    askAndCall(
        QStringLiteral("确定删除服务端全部未被引用的员工数据吗 ?"),
        QStringLiteral("shop_deleteallnonrefemployee"),
        [](const QString& reply) { DataSync::LoadCheckedReply(reply); },
        QStringLiteral("从服务端删除本店的全部未被引用的员工"), QStringLiteral("从服务端删除员工完成"));
}

void Tfm_EmployeeDataSync::DeleteServerOnlyEmployees()
{
    deleteServerOnly();
}

// ---------------------------------------------------------------- comparison

Tfm_ClientSvrEmployeeCompare::Tfm_ClientSvrEmployeeCompare(const QSqlDatabase& db, Tdm_RemoteSvr* link,
                                                           Tdm_UploadRecords* uploads, int mode,
                                                           QWidget* parent)
    : TSyncCompareWindow(link, mode, "fm_ClientSvrEmployeeCompare",
                         QStringLiteral("本地与服务端的员工数据比较"), QSize(820, 520), parent),
      m_sync(db, uploads)
{
    addGrid();
}

void Tfm_ClientSvrEmployeeCompare::Execute(const QSqlDatabase& db, int mode, Tdm_RemoteSvr* link,
                                           Tdm_UploadRecords* uploads)
{
    // A null link or upload object is replaced by the program's own. The window lives on the stack
    // until run returns.
    Tfm_ClientSvrEmployeeCompare window(db, link ? link : dm_RemoteSvr, uploads ? uploads : dm_UploadRecords,
                                        mode);
    window.run();
}

QString Tfm_ClientSvrEmployeeCompare::downloadCall() const
{
    // The same call as in DownloadEmployees, but here the reply goes to FillComparison instead of
    // ApplyDownload.
    return QStringLiteral("shop_downloadshopemployeedata");
}

QString Tfm_ClientSvrEmployeeCompare::downloadWaitText() const
{
    return QStringLiteral("从服务端下载所有员工数据用于与本地员工数据进行比较");
}

void Tfm_ClientSvrEmployeeCompare::fillComparison(const QString& reply)
{
    m_sync.FillComparison(reply);
}

void Tfm_ClientSvrEmployeeCompare::ApplyFilter()
{
    // The box index is handed on as the filter, for example 4 for employees that only the client
    // has. The eight titles must match the query's first eight columns in order; columns from
    // index 8 on are hidden.
    showComparison([this] { m_sync.OpenComparison(m_model, m_existence->currentIndex()); },
                   {QStringLiteral("序号"), QStringLiteral("员工编号"), QStringLiteral("员工姓名"),
                    QStringLiteral("员工工种"), QStringLiteral("已停用否"), QStringLiteral("客户端有"),
                    QStringLiteral("服务端有"), QStringLiteral("两方对应")});
}

void Tfm_ClientSvrEmployeeCompare::DeleteServerOnlyEmployees()
{
    // The keys come from the comparison that fillComparison made, so the download must have
    // succeeded first; run keeps that order.
    deleteOnServer(QStringLiteral("shop_deletespecifyEmployeeset"),
                   TEmployeeDataSync::DeleteServerOnlyArgs(m_sync.ServerOnlyKeys()),
                   QStringLiteral("将服务端有本地没有的员工信息提交到服务端删除"),
                   QStringLiteral("员工信息删除完成"));
}
