#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

class IFingerprintEngine;
class QLabel;
class QMdiArea;
class QTimer;

// The program's main window: the menu, the close sequence with its backups,
// the clock guard at start, and the navigation window as its maximised
// child.
class TfrmMDIMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMDIMain(QWidget* parent = nullptr);
    ~TfrmMDIMain() override;

    QMdiArea* mdiArea() const { return m_mdi; }

    void LoadIdentityAndTitle();
    void InstallMainMenu();
    void RefreshStatusPanes();
    void InitNavigation();
    void CheckServerMessages();
    // Puts the navigation window in as the maximised child.
    void SetNavigation(QWidget* navigation);
    // Creates the fingerprint reader's engine, owned by the main window; an
    // error leaves it absent.
    void CreateFingerprintControl();
    IFingerprintEngine* FingerprintControl() const;

    // What the main window needs of modules that the shell wires in.
    struct Hooks
    {
        std::function<bool()> loginOnStartup;     // the operator login
        std::function<int()> serverMessageCount;  // messages of the client-access service
        std::function<void()> showServerMessages; // the desk's pop-up
        std::function<void()> bankPosSignIn;      // with Sale setting 254 on
        std::function<bool()> useBankPos;         // Sale setting 254
        std::function<void(bool)> activeChanged;  // activated or deactivated
    };
    Hooks& hooks() { return m_hooks; }

    // The first show's sequence; false when the program is ending.
    bool FormShow();
    // The close sequence after the close query allowed it.
    void FormClose();
    // Ends the program without the close dialog, as when the operator leaves
    // from the re-login window: the close sequence runs (last-use time,
    // logout mark, automatic backup) when the window had been shown.
    void EndSession();
    bool ShowSequenceDone() const { return m_shown; }
    QTimer* NowTimer() const { return m_tmrNowTime; }
    QTimer* SystemInfoTimer() const { return m_tmrSystemInfo; }
    QTimer* ClientBasicInfoTimer() const { return m_tmrClientBasicInfo; }
    QTimer* OperationGuideTimer() const { return m_tmrOPNavigation; }
    QString StatusText(int pane) const;

signals:
    // The first show's sequence ran to its end: the operator is logged in,
    // the menu and the navigation window are up.
    void ShowSequenceFinished();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void endProgram();

    Hooks m_hooks;
    QPointer<IFingerprintEngine> m_fingerprintControl;
    QMdiArea* m_mdi = nullptr;
    QList<QLabel*> m_panes;
    QTimer* m_tmrNowTime = nullptr;
    QTimer* m_tmrSystemInfo = nullptr;
    QTimer* m_tmrClientBasicInfo = nullptr;
    QTimer* m_tmrOPNavigation = nullptr;
    bool m_shown = false;
    bool m_showStarted = false;
    bool m_closing = false;
    bool m_skipCloseQuery = false;
};

extern TfrmMDIMain* frmMDIMain;
