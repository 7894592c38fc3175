/*
 * Runs the main window of the shell: an MDI area holding the navigation window, a hidden status
 * bar, timers, and the start and close sequences. The first show event queues FormShow(), which
 * logs in, checks the clock, and only then installs the menu, starts the timers and sets up
 * navigation. A failed login or clock check ends the program. closeEvent() may be refused by
 * dmSystemWin and runs FormClose() only if the start sequence had finished. Login, server messages
 * and bank POS are reached through m_hooks, whose entries are tested before they are called.
 */
#include "shell/ui/frmMDIMain.h"

#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/Registry.h"
#include "platform/FingerprintEngine.h"
#include "shell/ui/dmSystemWin.h"
#include "shell/ui/frmNavigation_Alder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QUuid>

TfrmMDIMain* frmMDIMain = nullptr;

TfrmMDIMain::TfrmMDIMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMDIMain"));
    setWindowTitle(QStringLiteral("rereredi"));
    // Smaller than a 1024x768 screen, so that the maximized window keeps its
    // status bar above the desktop panel.
    setMinimumSize(800, 600);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setBackground(QColor(0xe9, 0xee, 0xf3));
    setCentralWidget(m_mdi);

    // The window's own status bar stays hidden: the navigation window shows
    // the visible one.
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    const QList<QPair<const char*, int>> panes = {
        {"使用单位：", 230}, {"用户：", 80}, {"当前时间：", 260}, {"", 350}, {"文件版本", 50}};
    // The panes are later reached by position, 2 for the clock and 3 for the technical support
    // line, so their order matters.
    for (const auto& [text, width] : panes) {
        auto* l = new QLabel(QString::fromUtf8(text), bar);
        l->setMinimumWidth(width);
        l->setAlignment(Qt::AlignCenter);
        bar->addWidget(l);
        m_panes << l;
    }
    setStatusBar(bar);
    bar->hide();

    // The timers are created here but not started, so nothing ticks before the login in
    // FormShow().
    auto makeTimer = [this](const char* name, int interval, bool singleShot) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(interval);
        t->setSingleShot(singleShot);
        return t;
    };
    m_tmrNowTime = makeTimer("tmrNowTime", 1000, false);
    m_tmrSystemInfo = makeTimer("tmrSystemInfo", 6000, true);
    m_tmrClientBasicInfo = makeTimer("tmrClientBasicInfo", 5000, true);
    m_tmrOPNavigation = makeTimer("tmr_OPNavigation", 10, true);
    connect(m_tmrNowTime, &QTimer::timeout, this, [this] {
        if (DMSys)
            m_panes[2]->setText(
                QLocale(QLocale::Chinese, QLocale::China)
                    .toString(DMSys->GetNow(), QStringLiteral("yyyy年MM月dd日 dddd HH:mm:ss")));
    });
    connect(m_tmrSystemInfo, &QTimer::timeout, this, &TfrmMDIMain::CheckServerMessages);
    // Fires 5 seconds after CheckServerMessages() has found messages, which itself runs 6 seconds
    // after the start, so they show about 11 seconds in.
    connect(m_tmrClientBasicInfo, &QTimer::timeout, this, [this] {
        if (frmNavigation_Alder && frmNavigation_Alder->isVisible() && m_hooks.showServerMessages)
            m_hooks.showServerMessages();
    });
    connect(m_tmrOPNavigation, &QTimer::timeout, this, [] {
        if (DMSys && DMSys->GetAutoShowOPNavigation() && dmSystemWin)
            dmSystemWin->ShowOperationGuide();
    });

    LoadIdentityAndTitle();
    frmMDIMain = this;
}

TfrmMDIMain::~TfrmMDIMain()
{
    // Clears the global only if it still points here, so another window registered since is not
    // lost.
    if (frmMDIMain == this)
        frmMDIMain = nullptr;
}

QString TfrmMDIMain::StatusText(int pane) const
{
    return pane >= 0 && pane < m_panes.size() ? m_panes[pane]->text() : QString();
}

void TfrmMDIMain::LoadIdentityAndTitle()
{
    if (!DMSys)
        return;
    // The shop identity of the client-access service: [Online] ClientExtra,
    // given a new GUID when empty.
    if (DMSys->GetShopIdentity().trimmed().isEmpty()) {
        if (DMSys->GetClientExtra().trimmed().isEmpty())
            DMSys->SetClientExtra(QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        DMSys->SetShopIdentity(DMSys->GetClientExtra());
    }
    const QString caption = DMSys->GetSystemTitle() + QStringLiteral("  ") + DMSys->GetSystemEdition();
    setWindowTitle(caption);
    // Qt can append the application display name to window titles; an empty one keeps the caption
    // as set.
    QApplication::setApplicationDisplayName(QString());
    const QString company = DMSys->GetTechnicCompany().trimmed();
    m_panes[3]->setText(company.isEmpty() ? QString() : QStringLiteral("技术支持：") + company);

    auto key = Registry::OpenNorvKey();
    // A value missing from the key leaves what DMSys already holds. The Bg values are the ones
    // TfrmDeskSet reads for its background page.
    if (key->contains(QStringLiteral("LastLoginUser")))
        DMSys->SetLastLoginUser(key->value(QStringLiteral("LastLoginUser")).toString());
    if (key->contains(QStringLiteral("BgPos")))
        DMSys->SetBgPos(key->value(QStringLiteral("BgPos")).toString());
    if (key->contains(QStringLiteral("BgPicFile")))
        DMSys->SetBgPicFile(key->value(QStringLiteral("BgPicFile")).toString());
    if (key->contains(QStringLiteral("BgColor")))
        DMSys->SetBgColor(key->value(QStringLiteral("BgColor")).toInt());
    // Unlike the values above, this one is set in either case: a missing entry switches the
    // background off.
    DMSys->SetBgShow(key->contains(QStringLiteral("BgShow")) &&
                     key->value(QStringLiteral("BgShow")).toBool());

    DMSys->SetUpgraderQuiet(true);
    statusBar()->hide();
}

void TfrmMDIMain::InstallMainMenu()
{
    if (dmSystemWin && dmSystemWin->MainMenu())
        setMenuBar(dmSystemWin->MainMenu());
}

void TfrmMDIMain::RefreshStatusPanes()
{
    if (frmNavigation_Alder)
        frmNavigation_Alder->RefreshStatusPanes();
}

void TfrmMDIMain::InitNavigation()
{
    if (DMSys && DMSys->CurrentUser().IsLoggedIn() && frmNavigation_Alder)
        frmNavigation_Alder->Initialize();
}

void TfrmMDIMain::SetNavigation(QWidget* navigation)
{
    // The sub-window becomes the parent of the navigation widget; frameless and maximized, it
    // fills the MDI area.
    QMdiSubWindow* sub = m_mdi->addSubWindow(navigation, Qt::FramelessWindowHint);
    sub->setObjectName(QStringLiteral("subNavigation"));
    sub->showMaximized();
}

// A check that throws is treated like one that found no messages, so it never disturbs the
// operator. The count is asked only while the display flag is on.
void TfrmMDIMain::CheckServerMessages()
{
    try {
        if (DMSys && DMSys->IsServerInfoVisible() && m_hooks.serverMessageCount &&
            m_hooks.serverMessageCount() > 0)
            m_tmrClientBasicInfo->start();
    } catch (...) {
    }
}

void TfrmMDIMain::endProgram()
{
    showMinimized();
    if (DMSys)
        DMSys->ScheduleTerminate(1000);
    else
        QTimer::singleShot(1000, qApp, &QCoreApplication::quit);
}

// Runs once. A further call, even during the login, returns m_shown, which stays false until the
// sequence has succeeded.
bool TfrmMDIMain::FormShow()
{
    if (m_showStarted)
        return m_shown;
    m_showStarted = true;
    // Log in.
    const bool loggedIn = m_hooks.loginOnStartup ? m_hooks.loginOnStartup() : false;
    // A missing login hook counts as a failed login.
    if (!loggedIn) {
        endProgram();
        return false;
    }
    // Clock guard.
    if (!DMSys->CheckSystemTimeGuard()) {
        endProgram();
        return false;
    }
    DMSys->SaveLastSystemTime();
    InstallMainMenu();
    m_tmrNowTime->start();
    m_tmrSystemInfo->start();
    RefreshStatusPanes();
    InitNavigation();
    m_tmrOPNavigation->start();
    activateWindow();
    if (m_hooks.useBankPos && m_hooks.useBankPos() && m_hooks.bankPosSignIn)
        m_hooks.bankPosSignIn();
    m_shown = true;
    emit ShowSequenceFinished();
    return true;
}

void TfrmMDIMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The zero timer lets the show event finish before the login starts. If two show events queue
    // two calls, FormShow() ignores the second.
    if (!m_showStarted)
        QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TfrmMDIMain::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && m_hooks.activeChanged)
        m_hooks.activeChanged(isActiveWindow());
}

void TfrmMDIMain::closeEvent(QCloseEvent* e)
{
    if (m_closing) {
        e->accept();
        return;
    }
    // Without dmSystemWin, before the start sequence has finished, or from EndSession(), nobody is
    // asked and the close goes ahead.
    bool mayClose = true;
    if (dmSystemWin && m_shown && !m_skipCloseQuery)
        dmSystemWin->CloseQuery(this, mayClose);
    if (!mayClose) {
        e->ignore();
        return;
    }
    // Set before FormClose(), which may show message boxes: a close arriving meanwhile is accepted
    // above and does not run it twice.
    m_closing = true;
    if (m_shown)
        FormClose();
    e->accept();
}

// Skips the close question but not FormClose(), which still runs if the start sequence had
// finished.
void TfrmMDIMain::EndSession()
{
    m_skipCloseQuery = true;
    close();
    if (DMSys)
        DMSys->ScheduleTerminate(0);
    else
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// An exception is shown and not passed on, so the window still closes.
void TfrmMDIMain::FormClose()
{
    try {
        DMSys->SaveLastSystemTime();
        DMSys->MarkCurrentUserLoggedOut();
        switch (DMSys->GetAutoBackUp()) {
        case 0:
            break;
        case 1:
            // A backup that was not made is told, never passed over.
            if (dmSystemWin && !dmSystemWin->AutoBackup())
                Messenger().showMessage(QStringLiteral("数据自动备份失败：备份文件夹不存在，也不能创建。"),
                                        IMessenger::Warning);
            break;
        default: {
            // Just backed up by hand: one question at a close is enough; the
            // choice is asked at a later close.
            if (dmSystemWin && dmSystemWin->BackupMadeOnClose())
                break;
            const auto answer =
                Messenger().ask(QStringLiteral("是否设置数据自动备份？\n\r数据自动备份:"
                                               "可能会覆盖以前自动备份的数据,可以在系统运行参数中设置."),
                                IMessenger::Yes | IMessenger::No, IMessenger::Information);
            // Reached for a setting other than 0 or 1. The answer is stored as one of these two;
            // Yes makes no backup at this close.
            DMSys->SetAutoBackUp(answer == IMessenger::Yes ? 1 : 0);
            break;
        }
        }
    } catch (const std::exception& ex) {
        Messenger().showMessage(ErrorText(ex), IMessenger::Information);
    }
}

// Creates the engine once; after a failure the pointer is null, and a later call tries again.
void TfrmMDIMain::CreateFingerprintControl()
{
    try {
        if (!m_fingerprintControl)
            m_fingerprintControl = CreateFingerprintEngine(TDBHelper::GetAppPath(), this);
    } catch (const std::exception&) {
        m_fingerprintControl = nullptr;
    }
}

IFingerprintEngine* TfrmMDIMain::FingerprintControl() const
{
    return m_fingerprintControl.data();
}
