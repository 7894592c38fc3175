/*
 * Implements two windows for service and product items: one that starts uploads, downloads and
 * deletions, and one that compares local items with the server's. Both leave the data work to a
 * TItemDataSync of their own and supply texts, options and overrides to a shared base window. In
 * the sync window a command collects its options, shows a status text, calls m_sync and reports
 * the outcome. In the comparison window a server reply goes into m_sync through fillComparison,
 * and ApplyFilter then opens the rows matching the filter controls.
 */
#include "online/ui/fm_ItemDataSync.h"

#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/PickList.h"
#include "core/dm_Common.h"
#include "core/dm_DAO.h"
#include "core/ui/fm_DisposeWaitDlg.h"
#include "online/DataSyncTools.h"
#include "online/dm_RemoteSvr.h"
#include "online/dm_UploadRecords.h"
#include "online/ui/SyncWindowParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Does nothing without dm_Common. The commands below pass an empty string at their end, on success
// and on failure, so that no status text is left behind.
void showStatusItemSync(const QString& text)
{
    if (dm_Common)
        dm_Common->ShowStatusText(text);
}

} // namespace

// ---------------------------------------------------------------- sync window

Tfm_ItemDataSync::Tfm_ItemDataSync(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                                   QWidget* parent)
    : TSyncWindow(db, link, uploads, "fm_ItemDataSync", QStringLiteral("客户端与服务端(服务与产品)项目同步"),
                  parent),
      m_sync(db, link, uploads)
{
    // Only texts and settings are given here; the upload itself is the uploadAll override, which
    // receives the chosen way of sending as arguments.
    addUploadGroup(
        QStringLiteral("1) 客户端(服务与产品)项目全部上传到服务端"),
        QStringLiteral("把本店全部服务项目、产品项目及其分类重新提交到服务端，原有的对应关系将重新建立。"
                       "数据较多时建议采用异步方式，由后台逐条上传。"),
        QStringLiteral("全部项目开始上传"), true,
        QStringLiteral("全部项目已提交上传，依据项目数据的多少以及其他的因素，上传完成时间不确定"),
        QStringLiteral("全部项目上传已完成"));

    // The two deletions are wired differently: the first is handed over as a callback and asks its
    // own question in DeleteNonRefItems, while the question for the second is passed along as the
    // last text.
    addDeleteGroup(
        QStringLiteral("2) 删除本店在服务端上的项目(服务或产品)"),
        QStringLiteral(
            "删除本店在服务端上没有被任何单据引用的项目，或删除在服务端有而本地已找不到对应的项目。"
            "被引用的项目不会被删除。"),
        QStringLiteral("删除在服务端未被引用的所有项目(或项目类别)"),
        QStringLiteral("从服务端删除在服务端有本地没有的项目(或项目类别)"), [this] { DeleteNonRefItems(); },
        QStringLiteral("确定删除在服务端有在本地找不到对应的服务端项目吗 ?"));

    QVBoxLayout* inner =
        addGroup(QStringLiteral("3) 从服务端下载本店的全部(服务与产品)项目"),
                 QStringLiteral("重新安装后，可以从服务端取回本店以前上传的全部项目及其分类；"
                                "本地已有的项目按唯一标识对应后更新。"));
    m_downloadOwn = command("btnDownloadOwn", QStringLiteral("开始下载全部项目"), true);
    m_ownInsertOnly = SyncWindowParts::Named<QCheckBox>(
        "chkOwnInsertOnly", QStringLiteral("仅新增不存在的项目,不更新已存在的项目"), this);
    SyncWindowParts::AddRow(inner, {m_ownInsertOnly, nullptr, m_downloadOwn});

    inner =
        addGroup(QStringLiteral("4) 从服务端下载总店的(服务与产品)项目"),
                 QStringLiteral("连锁分店可以取用总店的项目：公共项目按公共编号对应，非公共项目可按名称对应；"
                                "可选择更新时是否覆盖本店的销售价格和条码。"));
    // Starting values for the head shop: common items only, matching by name on, and both
    // overwrite boxes on. An unchanged form therefore sends CommonOnly, MatchByName,
    // OverwritePrice and OverwriteBarCode as true.
    m_headAll = SyncWindowParts::Named<QRadioButton>("rbHeadAll", QStringLiteral("全部项目"), this);
    m_headCommon = SyncWindowParts::Named<QRadioButton>("rbHeadCommon", QStringLiteral("仅公共项目"), this);
    m_headCommon->setChecked(true);
    m_downloadHead = command("btnDownloadHead", QStringLiteral("开始下载全部项目"), true);
    m_headInsertOnly = SyncWindowParts::Named<QCheckBox>(
        "chkHeadInsertOnly", QStringLiteral("仅新增不存在的项目,不更新已存在的项目"), this);
    m_matchByName = SyncWindowParts::Named<QCheckBox>(
        "chkMatchByName",
        QStringLiteral(
            "根据项目(或项目分类)名称确定本地是否存在与总店非公共项目(或项目分类)对应的项目(或项目分类)"),
        this);
    m_overwritePrice = SyncWindowParts::Named<QCheckBox>("chkOverwritePrice",
                                                         QStringLiteral("更新时是否覆盖销售价格"), this);
    m_overwriteBarCode =
        SyncWindowParts::Named<QCheckBox>("chkOverwriteBarCode", QStringLiteral("更新时是否覆盖条码"), this);
    m_matchByName->setChecked(true);
    m_overwritePrice->setChecked(true);
    m_overwriteBarCode->setChecked(true);
    SyncWindowParts::AddRow(inner, {m_headAll, m_headCommon, nullptr, m_downloadHead});
    inner->addWidget(m_headInsertOnly);
    inner->addWidget(m_matchByName);
    SyncWindowParts::AddRow(inner, {m_overwritePrice, m_overwriteBarCode, nullptr});

    addCompareGroup(QStringLiteral("5) 对比客户端与服务端的(服务与产品)项目信息"),
                    QStringLiteral("下载服务端的项目与本地项目逐一对比，查看两边的差异和对应关系。"));

    connect(m_downloadOwn, &QPushButton::clicked, this, &Tfm_ItemDataSync::DownloadOwnItems);
    connect(m_downloadHead, &QPushButton::clicked, this, &Tfm_ItemDataSync::DownloadHeadShopItems);
}

void Tfm_ItemDataSync::Execute(const QSqlDatabase& db, bool readOnly)
{
    ExecuteWindow<Tfm_ItemDataSync>(db, readOnly);
}

// Catches nothing, so a failure in UploadAll passes on to the caller.
void Tfm_ItemDataSync::uploadAll(bool enqueue, bool activeOnly)
{
    m_sync.UploadAll(enqueue, activeOnly);
}

// Shares this window's link with the comparison. The null in place of the uploads makes Execute
// fall back to the global dm_UploadRecords.
void Tfm_ItemDataSync::openComparison(int mode)
{
    Tfm_ClientSvrItemCompare::Execute(m_db, mode, m_link, nullptr);
}

// Common path of both downloads; headShop picks the button, the insert-only box and the status
// text. Failures end in a warning message here and are not passed on.
void Tfm_ItemDataSync::download(bool headShop)
{
    QPushButton* button = headShop ? m_downloadHead : m_downloadOwn;
    // The button's enabled state doubles as a busy flag: a second call for the same source returns
    // at once while the first is running. The two sources have separate buttons, so one doesn't
    // block the other.
    if (!button->isEnabled())
        return;
    button->setEnabled(false);
    TItemDataSync::TDownloadOptions o;
    o.HeadShop = headShop;
    // Only InsertOnly has a box for each source. The other four come from the head-shop group in
    // both cases, so an own-shop run carries them too, and HeadShop is what tells the runs apart.
    o.CommonOnly = m_headCommon->isChecked();
    o.InsertOnly = headShop ? m_headInsertOnly->isChecked() : m_ownInsertOnly->isChecked();
    o.MatchByName = m_matchByName->isChecked();
    o.OverwritePrice = m_overwritePrice->isChecked();
    o.OverwriteBarCode = m_overwriteBarCode->isChecked();
    // The text serves twice, as status while running and, with "完成" added, as the closing message.
    // A head-shop run limited to common items ends with "从服务端下载总店项目(仅公共)数据完成".
    QString status = QStringLiteral("从服务端下载全部项目");
    if (headShop)
        status = o.CommonOnly ? QStringLiteral("从服务端下载总店项目(仅公共)数据")
                              : QStringLiteral("从服务端下载总店项目数据");
    showStatusItemSync(status);
    try {
        m_sync.DownloadItems(o);
        Messenger().showMessage(status + QStringLiteral("完成"));
    } catch (const std::exception& e) {
        // Handling the exception here lets the lines below run after a failure as well; without
        // them the button would stay disabled and the status text would remain.
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    showStatusItemSync(QString());
    button->setEnabled(true);
}

void Tfm_ItemDataSync::DownloadOwnItems()
{
    download(false);
}

void Tfm_ItemDataSync::DownloadHeadShopItems()
{
    download(true);
}

// Any answer other than Yes leaves before the status text is set or the server is called. Unlike
// download, it has no busy flag on a button.
void Tfm_ItemDataSync::DeleteNonRefItems()
{
    if (Messenger().ask(QStringLiteral("确定删除本店在服务端的全部未引用项目吗 ?"),
                        IMessenger::Yes | IMessenger::No) != IMessenger::Yes)
        return;
    showStatusItemSync(QStringLiteral("删除本店在服务端的全部未被引用的项目(或项目分类)"));
    try {
        m_sync.DeleteNonRefItems();
        Messenger().showMessage(QStringLiteral("从服务端删除本店未被引用的全部项目(或项目分类)完成"));
    } catch (const std::exception& e) {
        Messenger().showMessage(ErrorText(e), IMessenger::Warning);
    }
    showStatusItemSync(QString());
}

// Goes through the base window's command and not straight to m_sync, as DeleteNonRefItems does.
void Tfm_ItemDataSync::DeleteServerOnlyItems()
{
    deleteServerOnly();
}

// ---------------------------------------------------------------- comparison

Tfm_ClientSvrItemCompare::Tfm_ClientSvrItemCompare(const QSqlDatabase& db, Tdm_RemoteSvr* link,
                                                   Tdm_UploadRecords* uploads, int mode, QWidget* parent)
    : TSyncCompareWindow(link, mode, "fm_ClientSvrItemCompare",
                         QStringLiteral("本地与服务端的项目(服务项目和产品)比较"), QSize(900, 560), parent),
      m_sync(db, link, uploads)
{
    auto* top = new QHBoxLayout;
    m_services = SyncWindowParts::Named<QRadioButton>("rbServices", QStringLiteral("服务项目"), this);
    m_products = SyncWindowParts::Named<QRadioButton>("rbProducts", QStringLiteral("产品项目"), this);
    m_services->setChecked(true);
    // All five radio buttons are created with the same parent, where Qt would let only one be
    // checked. The two button groups separate kind from common state. Services must be in its
    // group before m_commonAll is checked below, or that tick would clear it.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_services);
    kinds->addButton(m_products);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("cboCategory"));
    m_category->setMinimumWidth(180);
    m_commonAll = SyncWindowParts::Named<QRadioButton>("rbCommonAll", QStringLiteral("全部"), this);
    m_commonOnly = SyncWindowParts::Named<QRadioButton>("rbCommonOnly", QStringLiteral("仅公共"), this);
    m_notCommon = SyncWindowParts::Named<QRadioButton>("rbNotCommon", QStringLiteral("仅非公共"), this);
    m_commonAll->setChecked(true);
    auto* commons = new QButtonGroup(this);
    commons->addButton(m_commonAll);
    commons->addButton(m_commonOnly);
    commons->addButton(m_notCommon);
    top->addWidget(m_services);
    top->addWidget(m_products);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("分类过滤"), this));
    top->addWidget(m_category);
    top->addSpacing(16);
    top->addWidget(m_commonAll);
    top->addWidget(m_commonOnly);
    top->addWidget(m_notCommon);
    top->addStretch();
    outerLayout()->addLayout(top);
    addGrid();

    // One button is enough to watch: services and products exclude each other, so each switch
    // toggles m_services once. The categories are refilled first, because ApplyFilter reads the
    // category id and the ids of the previous kind don't belong to the new one.
    connect(m_services, &QRadioButton::toggled, this, [this] {
        FillCategoryFilter();
        ApplyFilter();
    });
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    // A switch toggles two of the three buttons; acting on the one that goes on runs the query
    // once. The connections are made after the starting ticks, so building the window runs no
    // query.
    for (QRadioButton* b : {m_commonAll, m_commonOnly, m_notCommon})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ApplyFilter();
        });
}

void Tfm_ClientSvrItemCompare::Execute(const QSqlDatabase& db, int mode, Tdm_RemoteSvr* link,
                                       Tdm_UploadRecords* uploads)
{
    // A null link or uploads is replaced by the program-wide object, so callers may give just the
    // connection and the mode.
    Tfm_ClientSvrItemCompare window(db, link ? link : dm_RemoteSvr, uploads ? uploads : dm_UploadRecords,
                                    mode);
    window.run();
}

// The category list has to exist before ApplyFilter reads its current entry.
void Tfm_ClientSvrItemCompare::beforeShow()
{
    FillCategoryFilter();
    ApplyFilter();
}

QString Tfm_ClientSvrItemCompare::downloadCall() const
{
    return QStringLiteral("shop_downloadshopitemdata");
}

QString Tfm_ClientSvrItemCompare::downloadWaitText() const
{
    return QStringLiteral("从服务端下载所有项目(服务项目和产品项目)数据用于与本地项目数据进行比较");
}

// Loads the reply into the same m_sync that ApplyFilter and DeleteServerOnlyItems read from later.
void Tfm_ClientSvrItemCompare::fillComparison(const QString& reply)
{
    m_sync.FillComparison(reply);
}

// Rebuilds the list for the checked kind and goes back to "全部", whose id 0 stands for no category
// limit. Without dm_DAO that entry is the only one.
void Tfm_ClientSvrItemCompare::FillCategoryFilter()
{
    // clear and the first addItem change the current index, which would run ApplyFilter on a
    // half-filled list. Callers therefore run ApplyFilter themselves afterwards.
    const QSignalBlocker block(m_category);
    m_category->clear();
    m_category->addItem(QStringLiteral("全部"), 0);
    TPickList list;
    if (dm_DAO) {
        if (m_products->isChecked())
            dm_DAO->FillProductCategoryList(list);
        else
            dm_DAO->FillServiceCategoryList(list);
    }
    for (int i = 0; i < list.count(); ++i)
        m_category->addItem(list.textAt(i), list.idAt(i));
    m_category->setCurrentIndex(0);
}

// Turns the controls into a filter and reopens the rows. It reads only what m_sync already holds,
// so changing a filter makes no new download call here.
void Tfm_ClientSvrItemCompare::ApplyFilter()
{
    TItemDataSync::TCompareFilter f;
    f.Products = m_products->isChecked();
    f.Category = m_category->currentData().toInt();
    // Codes the three buttons as one number: 0 for all, 1 for common only, 2 for not common.
    // Existence is likewise the position in its list, so reordering that list would change its
    // meaning.
    f.Common = m_commonOnly->isChecked() ? 1 : (m_notCommon->isChecked() ? 2 : 0);
    f.Existence = m_existence->currentIndex();
    // The lambda refers to the local f, so showComparison has to run it before returning and must
    // not keep it. The captions go by position and must follow the column order of the opened
    // rows.
    showComparison([&] { m_sync.OpenComparison(m_model, f); },
                   {QStringLiteral("序号"), QStringLiteral("项目编号"), QStringLiteral("项目名称"),
                    QStringLiteral("项目分类"), QStringLiteral("公共编号"), QStringLiteral("已停用否"),
                    QStringLiteral("客户端有"), QStringLiteral("服务端有"), QStringLiteral("两方对应")});
}

// The keys are taken from m_sync when the command runs, before deleteOnServer is entered, so they
// reflect the comparison data held at that moment and not the filter on screen.
void Tfm_ClientSvrItemCompare::DeleteServerOnlyItems()
{
    deleteOnServer(QStringLiteral("shop_deletespecifyitemset"),
                   TItemDataSync::DeleteServerOnlyArgs(m_sync.ServerOnlyKeys()),
                   QStringLiteral("将服务端有本地没有的项目提交到服务端删除"),
                   QStringLiteral("项目删除完成"));
}
