#pragma once

#include "core/WindowOpener.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QMenuBar;
class QWidget;

// The window registry and command dispatcher. Every command of the program
// (main menu, navigation pages, operation guide, work desk) carries a window
// id in its "Tag" property; OpenWindow checks the operator's right and opens
// the window registered for the id. The windows register their openers here
// when the start-up sequence wires the subsystems; an id without an opener
// answers that the function is not provided yet. Owns the main-menu template, which the main window installs
// as its menu.
class TdmSystemWin : public QObject
{
    Q_OBJECT
public:
    // Builds the main-menu template and binds it (needs DMSys).
    explicit TdmSystemWin(QObject* parent = nullptr);
    ~TdmSystemWin() override;

    // ---- registry ----
    void RegisterOpener(int id, TWindowOpener opener);
    void RegisterOpener(const QList<int>& ids, const TWindowOpener& opener);
    void UnregisterOpener(int id);
    bool HasOpener(int id) const;

    // ---- dispatcher ----
    // True when the id was handled; false when it was refused ("没有操作
    // 权限"), a reason text was produced, or the id has no window yet
    // ("该功能尚未提供").
    // The message is empty unless the caller must show it. Errors raised by
    // an opened window pass to the caller.
    bool OpenWindow(int id, QString& message);
    // The same for a request that names the card to open a card window on;
    // sets its right and message.
    bool OpenWindow(TWindowRequest& request);

    // ---- menus and tagged controls ----
    // The main-menu template (top items carry the group ids). The main window
    // takes it over with setMenuBar.
    QMenuBar* MainMenu() const { return mm_Main; }
    void BindMainMenu();
    void BindMenuItem(QAction* item);
    void BindFormControls(QWidget* form);
    // The common click handler: opens the sender's tag and shows the
    // message, also the message of an error the window raised.
    void TagControlClick(QObject* sender);

    // Whether an id is offered in this installation; the module availability
    // rule unless replaced.
    std::function<bool(int)> IsAvailable;

    // ---- commands of the system menu ----
    // The automatic backup into [DBBackUp] AutoBackUpPath: false when the
    // folder does not exist. The copy runs with its progress dialog while
    // the connections stay open. Raises "数据备份失败" with the reason when
    // the copy could not be made, and the cancellation's message when the
    // operator cancelled it.
    bool AutoBackup();
    // Asks for a backup file ("数据备份位置", starting in [DBBackUp]
    // BackUpPath or else the program's DataBack/ folder) and copies the
    // database there with its progress dialog; false when the operator
    // cancels the file dialog or the copy (the cancelled copy is told).
    // Raises "数据备份文件不能为空" and "数据备份失败" with the reason.
    bool ManualBackup();
    // Restores the database from a backup copy the operator picks ("数据
    // 还原"): the copy is checked before anything changes, the database in
    // use is kept beside it, and the connections are reopened. False when the
    // operator cancels or the copy was refused (the reason was shown).
    bool RestoreBackup();
    // Compacts the database after the question "确定要压缩数据吗?" and shows
    // the sizes before and after.
    void CompactDatabase();
    // The main window's close query: the close dialog with "备份数据、关闭
    // 管理系统" preselected; mayClose answers whether the program may end.
    void CloseQuery(QObject* sender, bool& mayClose);
    // The operation guide with its start-up check box from and back to
    // [System] AutoShowOPNavigation.
    void ShowOperationGuide();

    // The "Tag" property of menu items and controls.
    static int TagOf(const QObject* object, bool* hasTag = nullptr);
    static void SetTag(QObject* object, int id);

    // Whether the close query just made a backup the operator asked for.
    bool BackupMadeOnClose() const { return m_backupMade; }

signals:
    // Before an id is dispatched the main window stops being the active
    // window (so its pop-ups stay back); it is activated again after a
    // handled id.
    void MainFormDeactivate();
    void MainFormActivate();

private slots:
    void onTagTriggered();

private:
    void BuildMainMenu();
    void RegisterOwnCommands();
    // Reopens both connections after a backup or compaction.
    static void ReopenConnections();
    // The folder the backup and restore dialogs start in.
    static QString BackupDialogFolder();
    // Runs work with both connections closed and the waiting window up;
    // both come back also when the work raises.
    static void WithDatabaseClosed(const QString& caption, const std::function<void()>& work);
    // The waiting window with the write animation and the caption.
    static void ShowWaiting(const QString& caption);

    QPointer<QMenuBar> mm_Main;
    // Whether the last run of the backup command (706) made a copy.
    bool m_backupMade = false;
    QHash<int, TWindowOpener> m_openers;
};

extern TdmSystemWin* dmSystemWin;
