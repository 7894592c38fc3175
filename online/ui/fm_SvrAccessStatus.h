#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class Tdm_RemoteSvr;
class Tdm_UploadRecords;

// The state of the server link: reachability, takeover, heartbeat delays and
// where requests go, refreshed every second; the operator may forbid either
// server and set an HTTP proxy (kept by the link for the run), sees the
// upload queue's waiting count, and can rebuild the key correspondence.
class Tfm_SvrAccessStatus : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm_SvrAccessStatus(Tdm_RemoteSvr* link, Tdm_UploadRecords* uploads, QWidget* parent = nullptr);

    static void Execute();

    void LoadSettings();
    void RefreshStatus();
    void UpdateProxyEditState();
    // The first proxy button: saves while editing, then toggles editing.
    void EditOrSaveProxy();
    void CancelProxyEdit();
    void RebuildCorrespondence();
    bool IsEditingProxy() const { return m_editing; }

private:
    Tdm_RemoteSvr* m_link;
    Tdm_UploadRecords* m_uploads;
    bool m_loading = false;
    bool m_editing = false;
    QLabel* m_mainStatus = nullptr;
    QLabel* m_reduStatus = nullptr;
    QLabel* m_takeover = nullptr;
    QLabel* m_mainHeartbeat = nullptr;
    QLabel* m_reduHeartbeat = nullptr;
    QLabel* m_route = nullptr;
    QLabel* m_pending = nullptr;
    QCheckBox* m_noMain = nullptr;
    QCheckBox* m_noRedu = nullptr;
    QCheckBox* m_useProxy = nullptr;
    QLineEdit* m_proxyAddress = nullptr;
    QLineEdit* m_proxyUser = nullptr;
    QLineEdit* m_proxyPassword = nullptr;
    QPushButton* m_editProxy = nullptr;
    QPushButton* m_cancelProxy = nullptr;
    QTimer* m_timer = nullptr;
};
