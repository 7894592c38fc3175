#pragma once

#include "online/ItemDataSync.h"

#include <QDialog>
#include <QSqlDatabase>

class QButtonGroup;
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
class Tfm_ItemDataSync : public QDialog
{
    Q_OBJECT
public:
    Tfm_ItemDataSync(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                     QWidget* parent = nullptr);

    // Shows the window on the connection with the program's server link.
    // Read only: the commands that write stay disabled.
    static void Execute(const QSqlDatabase& db, bool readOnly = false);
    void SetReadOnly(bool readOnly);

    // The commands of the buttons.
    void UploadAll();
    void DownloadOwnItems();
    void DownloadHeadShopItems();
    void DeleteNonRefItems();
    void DeleteServerOnlyItems();
    void Compare();

private:
    void download(bool headShop);

    QSqlDatabase m_db;
    Tdm_RemoteSvr* m_link = nullptr;
    TItemDataSync m_sync;
    QCheckBox* m_async = nullptr;
    QCheckBox* m_skipStopped = nullptr;
    QPushButton* m_upload = nullptr;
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
class Tfm_ClientSvrItemCompare : public QDialog
{
    Q_OBJECT
public:
    Tfm_ClientSvrItemCompare(const QSqlDatabase& db, Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads,
                             int mode, QWidget* parent = nullptr);

    // Compares and shows the result (mode 1) or deletes the server-only
    // items (mode 2); raises a failure.
    static void Execute(const QSqlDatabase& db, int mode, Tdm_RemoteSvr* link = nullptr,
                        Tdm_UploadRecords* uploads = nullptr);

    // Downloads the server's items into the comparison rows; false when
    // the operator stopped the wait. Raises a failure.
    bool StartDownload();
    void FillCategoryFilter();
    void ApplyFilter();
    void DeleteServerOnlyItems();

    QSqlQueryModel* Rows() const { return m_model; }

private:
    QSqlDatabase m_db;
    Tdm_RemoteSvr* m_link = nullptr;
    TItemDataSync m_sync;
    int m_mode = 1;
    QRadioButton* m_services = nullptr;
    QRadioButton* m_products = nullptr;
    QComboBox* m_category = nullptr;
    QRadioButton* m_commonAll = nullptr;
    QRadioButton* m_commonOnly = nullptr;
    QRadioButton* m_notCommon = nullptr;
    QComboBox* m_existence = nullptr;
    QTableView* m_grid = nullptr;
    QSqlQueryModel* m_model = nullptr;
};
