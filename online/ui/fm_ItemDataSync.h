#pragma once

#include "online/ItemDataSync.h"
#include "online/ui/SyncWindowParts.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QTableView;
class Tdm_RemoteSvr;
class Tdm_UploadRecords;

// "客户端与服务端(服务与产品)项目同步": uploads all items, downloads the
// shop's own or the head shop's items, deletes the shop's items on the
// server and opens the comparison.
class Tfm_ItemDataSync : public TSyncWindow
{
    Q_OBJECT
public:
    Tfm_ItemDataSync(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                     QWidget* parent = nullptr);

    // Shows the window on the connection with the program's server link.
    // Read only: the commands that write stay disabled.
    static void Execute(const QSqlDatabase& db, bool readOnly = false);

    // The commands of the buttons (uploading all and comparing are the
    // base's).
    void DownloadOwnItems();
    void DownloadHeadShopItems();
    void DeleteNonRefItems();
    void DeleteServerOnlyItems();

protected:
    void uploadAll(bool enqueue, bool activeOnly) override;
    void openComparison(int mode) override;

private:
    void download(bool headShop);

    TItemDataSync m_sync;
    QPushButton* m_downloadOwn = nullptr;
    QCheckBox* m_ownInsertOnly = nullptr;
    QRadioButton* m_headAll = nullptr;
    QRadioButton* m_headCommon = nullptr;
    QPushButton* m_downloadHead = nullptr;
    QCheckBox* m_headInsertOnly = nullptr;
    QCheckBox* m_matchByName = nullptr;
    QCheckBox* m_overwritePrice = nullptr;
    QCheckBox* m_overwriteBarCode = nullptr;
};

// "本地与服务端的项目(服务项目和产品)比较": the comparison rows with their
// filters (mode 1), or the deletion of the server-only items (mode 2).
class Tfm_ClientSvrItemCompare : public TSyncCompareWindow
{
    Q_OBJECT
public:
    Tfm_ClientSvrItemCompare(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                             int mode, QWidget* parent = nullptr);

    // Compares and shows the result (mode 1) or deletes the server-only
    // items (mode 2); raises a failure.
    static void Execute(const QSqlDatabase& db, int mode, Tdm_RemoteSvr* link = nullptr,
                        Tdm_UploadRecords* uploads = nullptr);

    void FillCategoryFilter();
    void ApplyFilter() override;
    void DeleteServerOnlyItems();

protected:
    QString downloadCall() const override;
    QString downloadWaitText() const override;
    void fillComparison(const QString& reply) override;
    void deleteServerOnly() override { DeleteServerOnlyItems(); }
    void beforeShow() override;

private:
    TItemDataSync m_sync;
    QRadioButton* m_services = nullptr;
    QRadioButton* m_products = nullptr;
    QComboBox* m_category = nullptr;
    QRadioButton* m_commonAll = nullptr;
    QRadioButton* m_commonOnly = nullptr;
    QRadioButton* m_notCommon = nullptr;
};
