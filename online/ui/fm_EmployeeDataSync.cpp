#include "online/ui/fm_EmployeeDataSync.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "online/DataSyncTools.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"
#include "online/ui/SyncWindowParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

// ---------------------------------------------------------------- sync window

Tfm_EmployeeDataSync::Tfm_EmployeeDataSync(const QSqlDatabase& db, Tdm_RemoteSvr* link,
                                           Tdm_UploadRecords* uploads, QWidget* parent)
    : QDialog(parent), m_db(db), m_link(link), m_uploads(uploads), m_sync(db, uploads)
{
    setObjectName(QStringLiteral("fm_EmployeeDataSync"));
    setWindowTitle(QStringLiteral("客户端与服务端员工数据同步"));
    auto* outer = new QVBoxLayout(this);
    QVBoxLayout* inner = nullptr;

    outer->addWidget(SyncWindowParts::Group(
        QStringLiteral("1) 客户端项目全部上传到服务端"),
        QStringLiteral("把本店全部员工及其工种重新提交到服务端，原有的对应关系将重新建立。"
                       "数据较多时建议采用异步方式，由后台逐条上传。"),
        this, inner));
    m_skipStopped =
        SyncWindowParts::Named<QCheckBox>("chkSkipStopped", QStringLiteral("不上传已停用的项目"), this);
    m_async = SyncWindowParts::Named<QCheckBox>("chkAsync", QStringLiteral("数据上传时采用异步方式"), this);
    m_upload = SyncWindowParts::Named<QPushButton>("btnUploadAll", QStringLiteral("全部员工开始上传"), this);
    m_skipStopped->setChecked(true);
    m_async->setChecked(true);
    SyncWindowParts::AddRow(inner, {m_skipStopped, m_async, nullptr, m_upload});

    outer->addWidget(SyncWindowParts::Group(
        QStringLiteral("2) 删除本店在服务端上的员工"),
        QStringLiteral("删除本店在服务端上没有被引用的员工，或删除在服务端有而本地已找不到"
                       "对应的员工。本地的对应关系保持不变。"),
        this, inner));
    auto* deleteNonRef = SyncWindowParts::Named<QPushButton>(
        "btnDeleteNonRef", QStringLiteral("删除在服务端未被引用的所有员工"), this);
    auto* deleteServerOnly = SyncWindowParts::Named<QPushButton>(
        "btnDeleteServerOnly", QStringLiteral("从服务端删除在服务端有本地没有的员工"), this);
    SyncWindowParts::AddRow(inner, {deleteNonRef, deleteServerOnly, nullptr});

    outer->addWidget(
        SyncWindowParts::Group(QStringLiteral("3) 从服务端下载全部员工信息"),
                               QStringLiteral("重新安装后，可以从服务端取回本店以前上传的员工及其工种；"
                                              "本地已有的员工按唯一标识对应后更新。"),
                               this, inner));
    m_download = SyncWindowParts::Named<QPushButton>("btnDownload", QStringLiteral("开始下载全部员工"), this);
    m_insertOnly = SyncWindowParts::Named<QCheckBox>(
        "chkInsertOnly", QStringLiteral("仅新增不存在的员工,不更新已存在的员工"), this);
    SyncWindowParts::AddRow(inner, {m_insertOnly, nullptr, m_download});

    outer->addWidget(SyncWindowParts::Group(
        QStringLiteral("4) 对比客户端与服务端的员工信息"),
        QStringLiteral("下载服务端的员工与本地员工逐一对比，查看两边的差异和对应关系。"), this, inner));
    auto* compare =
        SyncWindowParts::Named<QPushButton>("btnCompare", QStringLiteral("下载服务端数据进行对比"), this);
    SyncWindowParts::AddRow(inner, {nullptr, compare});

    connect(m_upload, &QPushButton::clicked, this, &Tfm_EmployeeDataSync::UploadAll);
    connect(deleteNonRef, &QPushButton::clicked, this, &Tfm_EmployeeDataSync::DeleteNonRefEmployees);
    connect(deleteServerOnly, &QPushButton::clicked, this, &Tfm_EmployeeDataSync::DeleteServerOnlyEmployees);
    connect(m_download, &QPushButton::clicked, this, &Tfm_EmployeeDataSync::DownloadEmployees);
    connect(compare, &QPushButton::clicked, this, &Tfm_EmployeeDataSync::Compare);
}

void Tfm_EmployeeDataSync::Execute(const QSqlDatabase& db, bool readOnly)
{
    Tfm_EmployeeDataSync window(db, dm_RemoteSvr, dm_UploadRecords);
    window.SetReadOnly(readOnly);
    window.exec();
}

void Tfm_EmployeeDataSync::SetReadOnly(bool readOnly)
{
    for (const char* name : {"btnUploadAll", "btnDeleteNonRef", "btnDeleteServerOnly", "btnDownload"})
        findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(!readOnly);
}

void Tfm_EmployeeDataSync::UploadAll()
{
    SyncWindowParts::RunUpload(
        m_upload, m_async->isChecked(),
        [this] { m_sync.UploadAll(m_async->isChecked(), m_skipStopped->isChecked()); },
        QStringLiteral("全部员工已提交上传，依据员工数据的多少以及其他的因素，上传完成时间不确定"),
        QStringLiteral("全部员工上传已完成"));
}

void Tfm_EmployeeDataSync::DownloadEmployees()
{
    if (Messenger().ask(QStringLiteral("确定从服务端下载本店已上传的员工数据吗 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    const bool insertOnly = m_insertOnly->isChecked();
    QString error;
    const int result = SyncWindowParts::CallAndWait(
        m_link, QStringLiteral("shop_downloadshopemployeedata"), QString(),
        [this, insertOnly](const QString& reply) { m_sync.ApplyDownload(reply, insertOnly); },
        QStringLiteral("从服务端下载本店员工数据"), error);
    if (result == Tfm_DisposeWaitDlg::Done)
        Messenger().showMessage(QStringLiteral("从服务端下载员工数据完成"));
    else if (result == Tfm_DisposeWaitDlg::Failed)
        Messenger().showMessage(error, IMessenger::Warning);
}

void Tfm_EmployeeDataSync::DeleteNonRefEmployees()
{
    if (Messenger().ask(QStringLiteral("确定删除服务端全部未被引用的员工数据吗 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    QString error;
    const int result = SyncWindowParts::CallAndWait(
        m_link, QStringLiteral("shop_deleteallnonrefemployee"), QString(),
        [](const QString& reply) { DataSync::LoadCheckedReply(reply); },
        QStringLiteral("从服务端删除本店的全部未被引用的员工"), error);
    if (result == Tfm_DisposeWaitDlg::Done)
        Messenger().showMessage(QStringLiteral("从服务端删除员工完成"));
    else if (result == Tfm_DisposeWaitDlg::Failed)
        Messenger().showMessage(error, IMessenger::Warning);
}

void Tfm_EmployeeDataSync::DeleteServerOnlyEmployees()
{
    SyncWindowParts::RunShowingFailure(
        [this] { Tfm_ClientSvrEmployeeCompare::Execute(m_db, 2, m_link, m_uploads); },
        QStringLiteral("确定删除服务端在客服端找不到对应的员工数据吗 ?"));
}

void Tfm_EmployeeDataSync::Compare()
{
    SyncWindowParts::RunShowingFailure(
        [this] { Tfm_ClientSvrEmployeeCompare::Execute(m_db, 1, m_link, m_uploads); });
}

// ---------------------------------------------------------------- comparison

Tfm_ClientSvrEmployeeCompare::Tfm_ClientSvrEmployeeCompare(const QSqlDatabase& db, Tdm_RemoteSvr* link,
                                                           Tdm_UploadRecords* uploads, int mode,
                                                           QWidget* parent)
    : QDialog(parent), m_db(db), m_link(link), m_sync(db, uploads), m_mode(mode)
{
    setObjectName(QStringLiteral("fm_ClientSvrEmployeeCompare"));
    setWindowTitle(QStringLiteral("本地与服务端的员工数据比较"));
    resize(820, 520);
    auto* outer = new QVBoxLayout(this);
    m_model = new QSqlQueryModel(this);
    m_grid = SyncWindowParts::CompareGrid(this, m_model);
    outer->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("存在方式过滤"), this));
    m_existence = SyncWindowParts::ExistenceBox(this);
    bottom->addWidget(m_existence);
    bottom->addStretch();
    outer->addLayout(bottom);
    connect(m_existence, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
}

void Tfm_ClientSvrEmployeeCompare::Execute(const QSqlDatabase& db, int mode, Tdm_RemoteSvr* link,
                                           Tdm_UploadRecords* uploads)
{
    Tfm_ClientSvrEmployeeCompare window(db, link ? link : dm_RemoteSvr, uploads ? uploads : dm_UploadRecords,
                                        mode);
    if (!window.StartDownload())
        return;
    if (mode == 2) {
        window.DeleteServerOnlyEmployees();
        return;
    }
    window.exec();
}

bool Tfm_ClientSvrEmployeeCompare::StartDownload()
{
    QString error;
    const int result = SyncWindowParts::CallAndWait(
        m_link, QStringLiteral("shop_downloadshopemployeedata"), QString(),
        [this](const QString& reply) {
            SyncWindowParts::FillDetached(m_grid, m_model, [&] { m_sync.FillComparison(reply); });
            ApplyFilter();
        },
        QStringLiteral("从服务端下载所有员工数据用于与本地员工数据进行比较"), error);
    if (result == Tfm_DisposeWaitDlg::Failed)
        RaiseError(error);
    return result == Tfm_DisposeWaitDlg::Done;
}

void Tfm_ClientSvrEmployeeCompare::ApplyFilter()
{
    try {
        m_sync.OpenComparison(m_model, m_existence->currentIndex());
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
        return;
    }
    SyncWindowParts::ShowCompareColumns(m_grid, m_model,
                                        {QStringLiteral("序号"), QStringLiteral("员工编号"),
                                         QStringLiteral("员工姓名"), QStringLiteral("员工工种"),
                                         QStringLiteral("已停用否"), QStringLiteral("客户端有"),
                                         QStringLiteral("服务端有"), QStringLiteral("两方对应")});
}

void Tfm_ClientSvrEmployeeCompare::DeleteServerOnlyEmployees()
{
    const QString keys = m_sync.ServerOnlyKeys();
    QString error;
    const int result = SyncWindowParts::CallAndWait(
        m_link, QStringLiteral("shop_deletespecifyEmployeeset"),
        TEmployeeDataSync::DeleteServerOnlyArgs(keys),
        [](const QString& reply) { DataSync::LoadCheckedReply(reply); },
        QStringLiteral("将服务端有本地没有的员工信息提交到服务端删除"), error);
    if (result == Tfm_DisposeWaitDlg::Failed)
        RaiseError(error);
    if (result == Tfm_DisposeWaitDlg::Done)
        Messenger().showMessage(QStringLiteral("员工信息删除完成"));
}
