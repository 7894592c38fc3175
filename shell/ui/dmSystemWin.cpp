/*
 * Turns numeric window ids into commands: it builds the main menu from a template, ties menu items
 * and tagged controls to one slot, and runs the opener registered for an id. A click goes from
 * onTagTriggered through TagControlClick to OpenWindow, which checks the right, then the refusal
 * reason, then the registry, and leaves a text for the caller to show. The system commands are
 * registered here too, with backup, restore and compaction behind them. CloseQuery takes the same
 * route for a backup before closing and learns from m_backupMade whether a copy was made.
 */
#include "shell/ui/dmSystemWin.h"

#include "core/AccessDB.h"
#include "core/DBHelper.h"
#include "core/DMSys.h"
#include "core/DbBackup.h"
#include "core/Errors.h"
#include "core/Messenger.h"
#include "core/ui/fQueryList.h"
#include "shell/DMBasicDataPurview.h"
#include "shell/DM_Thread.h"
#include "shell/WindowIdTable.h"
#include "shell/ui/frmAbourt.h"
#include "shell/ui/frmBackupProgress.h"
#include "shell/ui/frmBaseData.h"
#include "shell/ui/frmClearData.h"
#include "shell/ui/frmClose.h"
#include "shell/ui/frmCompanyEdit.h"
#include "shell/ui/frmInitDataBase.h"
#include "shell/ui/frmOPNavigation.h"
#include "shell/ui/frmRuntimeParam.h"
#include "shell/ui/frmSysUser.h"
#include "stock/MaterialFindQueries.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QRadioButton>
#include <QWidget>

TdmSystemWin* dmSystemWin = nullptr;

namespace {

// The name of the dynamic property that carries a window id. SetTag writes it and TagOf reads it,
// so a control set up elsewhere must use exactly this name to be bound.
const char* const kTag = "Tag";

void addTemplateItems(QMenu* menu, const QList<TMenuTemplateItem>& items)
{
    // A submenu is filled by recursion and stands in its parent as its menuAction, so the tag and
    // the visibility land on the entry that opens it.
    for (const TMenuTemplateItem& item : items) {
        QAction* action = nullptr;
        if (item.IsSeparator()) {
            action = menu->addSeparator();
        } else if (!item.Items.isEmpty()) {
            QMenu* sub = menu->addMenu(item.Caption);
            addTemplateItems(sub, item.Items);
            action = sub->menuAction();
        } else {
            action = menu->addAction(item.Caption);
        }
        TdmSystemWin::SetTag(action, item.Id);
        // This lasts only for leaves with an id of 0 or less. For the other entries that
        // BindMenuItem reaches, it sets the visibility anew from IsAvailable.
        if (item.DesignHidden)
            action->setVisible(false);
    }
}

// The click signal of a control: clicked() of buttons and clickable
// pictures and labels, triggered() of actions.
QMetaMethod clickSignal(const QObject* object)
{
    const QMetaObject* mo = object->metaObject();
    // The first signature found wins, so a control is connected through one signal and a click
    // does not run its command twice. An object with none of them yields an invalid method, which
    // the caller tests for.
    for (const char* signature : {"clicked()", "clicked(bool)", "triggered()", "triggered(bool)"}) {
        const int index = mo->indexOfSignal(signature);
        if (index >= 0)
            return mo->method(index);
    }
    return QMetaMethod();
}

} // namespace

TdmSystemWin::TdmSystemWin(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmSystemWin"));
    // Must be set before BindMainMenu, which calls it. Replacing it later affects only bindings
    // made after that.
    IsAvailable = [](int id) { return TDMBasicDataPurview::IsAvailable(id); };
    BuildMainMenu();
    BindMainMenu();
    // Openers are looked up at the click, not while binding, so they can be registered after the
    // menu is bound.
    RegisterOwnCommands();
    // The operation guide binds its entries through this module.
    TfrmOPNavigation::FormBinder() = [this](QWidget* form) { BindFormControls(form); };
}

TdmSystemWin::~TdmSystemWin()
{
    // The binder captures this object, so it has to go before the object does.
    TfrmOPNavigation::FormBinder() = nullptr;
    // The main window owns the menu once it installed it.
    if (mm_Main && !mm_Main->parent())
        delete mm_Main.data();
    // Destroying another instance must not clear the pointer to the one in use.
    if (dmSystemWin == this)
        dmSystemWin = nullptr;
}

int TdmSystemWin::TagOf(const QObject* object, bool* hasTag)
{
    // The result is 0 for a null object, for a missing tag and for a tag of 0; hasTag tells a
    // missing tag from a real 0.
    const QVariant v = object ? object->property(kTag) : QVariant();
    if (hasTag)
        *hasTag = v.isValid();
    return v.isValid() ? v.toInt() : 0;
}

void TdmSystemWin::SetTag(QObject* object, int id)
{
    object->setProperty(kTag, id);
}

void TdmSystemWin::BuildMainMenu()
{
    // Created without a parent, so the destructor deletes it unless a window has adopted it by
    // then.
    mm_Main = new QMenuBar();
    mm_Main->setObjectName(QStringLiteral("mm_Main"));
    for (const TMenuTemplateItem& top : TWindowIdTable::MainMenu()) {
        QAction* action = nullptr;
        if (top.Items.isEmpty()) {
            action = mm_Main->addAction(top.Caption);
        } else {
            QMenu* menu = mm_Main->addMenu(top.Caption);
            addTemplateItems(menu, top.Items);
            action = menu->menuAction();
        }
        SetTag(action, top.Id);
    }
}

// ---------------------------------------------------------------- registry

void TdmSystemWin::RegisterOpener(int id, TWindowOpener opener)
{
    // An empty opener withdraws the id, and registering an id again replaces its opener, so the
    // registry holds no empty function that OpenWindow could call.
    if (opener)
        m_openers.insert(id, std::move(opener));
    else
        m_openers.remove(id);
}

void TdmSystemWin::RegisterOpener(const QList<int>& ids, const TWindowOpener& opener)
{
    for (int id : ids)
        RegisterOpener(id, opener);
}

void TdmSystemWin::UnregisterOpener(int id)
{
    m_openers.remove(id);
}

bool TdmSystemWin::HasOpener(int id) const
{
    return m_openers.contains(id);
}

// ---------------------------------------------------------------- dispatcher

bool TdmSystemWin::OpenWindow(int id, QString& message)
{
    TWindowRequest request(id);
    const bool handled = OpenWindow(request);
    // Copied for success as well as refusal, because an opener that ran can leave a text too, as
    // the backup command does.
    message = request.Message;
    return handled;
}

bool TdmSystemWin::OpenWindow(TWindowRequest& request)
{
    const int id = request.Id;
    // A request that is used again must not show the text of its last run.
    request.Message.clear();
    // The right is looked up under the id that RightIdFor gives, which need not be the window's
    // own. It stays in the request, because openers such as 701 and the dictionary branches adapt
    // to it.
    request.Right = DMSys->GetCurrentUserRight(TWindowIdTable::RightIdFor(id));
    // Sent before the checks, while MainFormActivate follows only an opener that returned true.
    // Receivers must not count on the two coming in pairs.
    emit MainFormDeactivate();
    if (request.Right == TDMSys::RightRefused) {
        request.Message = TWindowIdTable::NoRightText();
        return false;
    }
    // Set once the right is granted but before the other checks, so it can also name an id that
    // turns out to have a refusal reason or no opener.
    DMSys->SetCurrentWindowId(QString::number(id));

    const QString reason = TWindowIdTable::ReasonFor(id);
    if (!reason.isEmpty()) {
        request.Message = reason;
        return false;
    }
    // An id without a window (not in the table, or its window not part of
    // this build) says so instead of doing nothing.
    const auto it = m_openers.constFind(id);
    if (it == m_openers.cend()) {
        request.Message = TWindowIdTable::NotProvidedText();
        return false;
    }
    const TWindowOpener opener = it.value(); // the opener may change the registry
    if (!opener(request))
        return false;
    emit MainFormActivate();
    return true;
}

// ---------------------------------------------------------------- binding

void TdmSystemWin::BindMainMenu()
{
    if (!mm_Main)
        return;
    for (QAction* top : mm_Main->actions())
        BindMenuItem(top);
}

void TdmSystemWin::BindMenuItem(QAction* item)
{
    if (!item)
        return;
    const int id = TagOf(item);
    QMenu* sub = item->menu();
    if (!sub || sub->actions().isEmpty()) {
        // A leaf: separators and unbound items keep what they have.
        if (id <= 0)
            return;
        const bool visible = IsAvailable(id);
        item->setVisible(visible);
        // The unique connection lets the menu be bound again without a click running twice. An
        // item that has become unavailable is hidden, but an earlier connection stays.
        if (visible)
            connect(item, &QAction::triggered, this, &TdmSystemWin::onTagTriggered, Qt::UniqueConnection);
        return;
    }
    // An item with children is shown exactly while its own id is available;
    // a hidden item's children are not bound.
    for (QAction* child : sub->actions()) {
        // This asks for the parent's id, not the child's; the child's own id is tested in the
        // recursive call.
        const bool visible = IsAvailable(id);
        item->setVisible(visible);
        if (!visible)
            return;
        BindMenuItem(child);
    }
}

void TdmSystemWin::BindFormControls(QWidget* form)
{
    if (!form)
        return;
    // The slot is looked up by name because the signal is known only at run time as a QMetaMethod.
    // If the slot were renamed, this would still compile but find nothing to connect to.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("onTagTriggered()"));
    // The search is recursive, so it also reaches controls nested in panels and actions that are
    // children of the form.
    for (QObject* control : form->findChildren<QObject*>()) {
        bool hasTag = false;
        const int id = TagOf(control, &hasTag);
        if (!hasTag || id <= 0)
            continue;
        if (IsAvailable(id)) {
            // Set through the property system because the object may be a widget or an action,
            // which have no common setVisible.
            control->setProperty("visible", true);
            const QMetaMethod signal = clickSignal(control);
            if (signal.isValid())
                connect(control, signal, this, slot, Qt::UniqueConnection);
        } else {
            control->setProperty("visible", false);
        }
    }
}

void TdmSystemWin::onTagTriggered()
{
    // sender() is meaningful only while a slot runs for a signal, so the object is fetched here
    // and passed on as an argument.
    TagControlClick(sender());
}

void TdmSystemWin::TagControlClick(QObject* sender)
{
    bool hasTag = false;
    const int id = TagOf(sender, &hasTag);
    if (!hasTag || id == 0)
        return;
    QString message;
    try {
        OpenWindow(id, message);
    } catch (const std::exception& e) {
        // What the window raised ends the command with its message.
        message = ErrorText(e);
    } catch (...) {
        message = QStringLiteral("未知错误");
    }
    // Refusals, caught errors and texts left by a successful command all come together here, after
    // the opener has returned or unwound.
    if (!message.isEmpty())
        Messenger().showMessage(message);
}

// ---------------------------------------------------------------- system menu

void TdmSystemWin::RegisterOwnCommands()
{
    // The branches of the base-data dictionary.
    const QList<QPair<int, QString>> branches = {{102, QStringLiteral("部门信息")},
                                                 {103, QStringLiteral("职务信息")},
                                                 {105, QStringLiteral("服务项目分类")},
                                                 {423, QStringLiteral("产品项目分类")}};
    for (const auto& [id, branch] : branches) {
        // The branch name is captured by value because the opener outlives this loop. The second
        // argument is true for every right other than RightWrite.
        RegisterOpener(id, [branch](TWindowRequest& request) {
            TfrmBaseData::ShowBranch(branch, request.Right != TDMSys::RightWrite);
            return true;
        });
    }
    RegisterOpener(701, [](TWindowRequest& request) { return TfrmSysUser::Execute(request.Right); });
    // The stock reports: the stock module's entry or total query in the
    // generic list, its owner and handler columns named per bill type.
    for (int id : TWindowIdTable::Ids()) {
        const TStockReportList* list = TWindowIdTable::StockReportList(id);
        if (!list)
            continue;
        // The opener keeps the pointer into the table, so the table entry must live as long as the
        // opener is registered.
        RegisterOpener(id, [list](TWindowRequest&) {
            TfQueryList window(QApplication::activeWindow());
            window.HideEditButtons();
            TQueryFieldList fields =
                list->Totals ? TMaterialFindQueries::TotalFields() : TMaterialFindQueries::EntryFields();
            // Only the labels of this local list change; columns with other names keep theirs.
            for (TQueryField& f : fields) {
                if (f.Name == QLatin1String("vhrCustomOwnerName"))
                    f.Label = list->OwnerLabel;
                else if (f.Name == QLatin1String("vhrCustomEmployeeName"))
                    f.Label = list->EmployeeLabel;
            }
            const QString sql =
                list->Totals ? TMaterialFindQueries::TotalSql() : TMaterialFindQueries::EntrySql();
            // The statement goes in as a subquery with the alias a, so the list treats it like a
            // table of that name.
            window.ShowQuery(list->Caption, QStringLiteral(" (") + sql + QStringLiteral(") a "),
                             list->Condition, fields, false, true);
            return true;
        });
    }
    RegisterOpener(706, [this](TWindowRequest& request) {
        // Cleared first because ManualBackup can throw, and an older success must not remain for
        // CloseQuery to read. The command returns true even after Cancel, so only this flag tells
        // whether a copy exists.
        m_backupMade = false;
        m_backupMade = ManualBackup();
        if (m_backupMade)
            request.Message = QStringLiteral("数据备份成功!");
        return true;
    });
    // Restoring and compaction rewrite the database file: not with a
    // read-only right.
    auto writing = [](std::function<void()> command) {
        // The command is copied into the opener, which therefore does not depend on the local
        // helper once registration is over.
        return [command](TWindowRequest& request) {
            if (request.Right != TDMSys::RightWrite) {
                request.Message = TWindowIdTable::NoRightText();
                return false;
            }
            command();
            return true;
        };
    };
    RegisterOpener(101, [](TWindowRequest&) {
        TfrmCompanyEdit::ShowCompanyEdit(QApplication::activeWindow());
        return true;
    });
    RegisterOpener(705, [](TWindowRequest&) {
        TfrmRuntimeParam::ShowRuntimeParams(QApplication::activeWindow());
        return true;
    });
    RegisterOpener(708, writing([] { TfrmInitDataBase::ShowInitDataBase(QApplication::activeWindow()); }));
    RegisterOpener(713, writing([] { TfrmClearData::ShowClearDataDialog(QApplication::activeWindow()); }));
    RegisterOpener(707, writing([this] { RestoreBackup(); }));
    RegisterOpener(712, writing([this] { CompactDatabase(); }));
    RegisterOpener(901, [](TWindowRequest&) {
        ShowAboutBox();
        return true;
    });
}

void TdmSystemWin::ReopenConnections()
{
    DMSys->ConnectDatabase();
}

void TdmSystemWin::ShowWaiting(const QString& caption)
{
    // The file and the caption are set before the window is shown. The caller must call
    // HideWaiting on every way out, including an exception.
    DMSys->SetWaitingAnimationFile(TDMSys::GetAppPath() + QStringLiteral("AVI/write.avi"));
    DMSys->SetWaitingCaption(caption);
    DMSys->ShowWaiting();
}

bool TdmSystemWin::AutoBackup()
{
    // False means only that no usable folder is configured. Cancelling and failing are raised as
    // errors below, so true means that a copy was made.
    const QString folder = DMSys->GetAutoBackUpPath();
    if (folder.isEmpty() || !QDir(folder).exists())
        return false;
    // The copy is SQLite's page copy of one snapshot: the connections stay
    // open and whatever is written meanwhile is not in the copy, nor half
    // in it.
    const int keep = DMSys->GetAutoBackUpCount();
    // Taken once before the run, so the time the copy needs does not shift its timestamp.
    const QDateTime now = DMSys->GetNow();
    const TBackupResult made = TfrmBackupProgress::Run(
        QStringLiteral("正在自动备份数据，请稍等... ..."), [&](const TBackupProgress& progress) {
            TBackupResult outcome;
            AutoBackupDatabase(folder, keep, now, progress, &outcome);
            return outcome;
        });
    // A cancelled run is raised with its reason alone. A failure gets a prefix, and the colon
    // appears only when there is a reason to follow it.
    if (made.Cancelled)
        RaiseError(made.Reason);
    if (!made.Ok)
        RaiseError(QStringLiteral("数据备份失败") +
                   (made.Reason.isEmpty() ? QString() : QStringLiteral("：") + made.Reason));
    return true;
}

QString TdmSystemWin::BackupDialogFolder()
{
    // The folder that ManualBackup stored after its last success. If it has been removed since,
    // the exists() test fails and the program's own folder is used.
    const QString folder = TDMSys::ReadIniString(TDMSys::GetConfigFileName(), QStringLiteral("DBBackUp"),
                                                 QStringLiteral("BackUpPath"), QString());
    if (!folder.trimmed().isEmpty() && QDir(folder).exists())
        return folder;
    // Never the working directory: the program's own backup folder.
    const QString backups = TDMSys::GetBackupDir();
    MakeBackupFolder(backups);
    return backups;
}

bool TdmSystemWin::ManualBackup()
{
    // At 14:07 the name ends in 1407: without a colon it is valid as a file name on Windows too. A
    // second backup within the same minute proposes the same name.
    const QString proposed = DMSys->GetNow().toString(QStringLiteral("yyyyMMdd HHmm"));

    QFileDialog dialog(nullptr, QStringLiteral("数据备份位置"));
    dialog.setObjectName(QStringLiteral("dlgBackupFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("mdbbak"));
    dialog.setNameFilter(QStringLiteral("数据备份文件 (*.mdbbak)"));
    dialog.setDirectory(BackupDialogFolder());
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // value(0) gives an empty string for an empty list, which the next test turns into an error
    // message.
    const QString file = dialog.selectedFiles().value(0);
    if (file.trimmed().isEmpty() || QFileInfo(file).fileName().isEmpty())
        RaiseError(QStringLiteral("数据备份文件不能为空"));

    // The copy runs while the connections stay open (see AutoBackup).
    const TBackupResult made = TfrmBackupProgress::Run(
        QStringLiteral("正在备份数据，请稍等... ..."),
        [&file](const TBackupProgress& progress) { return BackupDatabaseTo(file, progress); });
    // Cancelling here is an answer and not an error: it is shown and false is returned, where
    // AutoBackup raises it.
    if (made.Cancelled) {
        Messenger().showMessage(made.Reason);
        return false;
    }
    if (!made.Ok)
        RaiseError(QStringLiteral("数据备份失败") +
                   (made.Reason.isEmpty() ? QString() : QStringLiteral("：") + made.Reason));
    // Stored only after a success, so a failed or cancelled backup does not change where the next
    // dialog opens. A file /data/b/x.mdbbak stores /data/b/ with the closing slash.
    TDMSys::WriteIniString(TDMSys::GetConfigFileName(), QStringLiteral("DBBackUp"),
                           QStringLiteral("BackUpPath"), QFileInfo(file).absolutePath() + QLatin1Char('/'));
    return true;
}

void TdmSystemWin::WithDatabaseClosed(const QString& caption, const std::function<void()>& work)
{
    // No background run may be inside the file while it is closed.
    const TBackgroundPause pause;
    // The pause is declared before this, so it ends last, after the connections are open again,
    // both on return and when the work throws.
    DMSys->DisconnectDatabase();
    try {
        ShowWaiting(caption);
        work();
    } catch (...) {
        // The window is hidden and the connections are reopened before the error travels on, since
        // the caller may show it in a message box. The bare throw keeps the error's own type.
        DMSys->HideWaiting();
        ReopenConnections();
        throw;
    }
    DMSys->HideWaiting();
    ReopenConnections();
}

bool TdmSystemWin::RestoreBackup()
{
    QFileDialog dialog(nullptr, QStringLiteral("数据还原"));
    dialog.setObjectName(QStringLiteral("dlgRestoreFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("数据备份文件 (*.mdbbak)"), QStringLiteral("所有文件 (*)")});
    dialog.setDirectory(BackupDialogFolder());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString file = dialog.selectedFiles().value(0);
    if (file.trimmed().isEmpty())
        return false;
    // Asked before anything is closed, so a refusal leaves the connections untouched.
    if (Messenger().ask(
            QStringLiteral("还原数据将用备份文件\n%1\n替换当前的全部数据，当前的数据库会另外保存一份。"
                           "\n确定要还原数据吗?")
                .arg(QDir::toNativeSeparators(file)),
            IMessenger::Ok | IMessenger::Cancel, IMessenger::Question) != IMessenger::Ok)
        return false;

    // Filled in by the work through the reference capture. A failure reported in the result takes
    // the normal way out, so the connections are back before its message is shown.
    TRestoreResult result;
    WithDatabaseClosed(QStringLiteral("正在还原数据，请稍等... ..."),
                       [&] { result = RestoreDatabaseFile(file, DMSys->GetNow()); });
    if (!result.Ok) {
        Messenger().showMessage(QStringLiteral("数据还原失败，当前的数据没有改变。\n") + result.Reason,
                                IMessenger::Warning);
        return false;
    }
    Messenger().showMessage(QStringLiteral("数据还原成功!\n原来的数据库已保存为：\n%1\n"
                                           "请重新启动管理系统，使还原的数据在所有窗口中生效。")
                                .arg(QDir::toNativeSeparators(result.KeptCopy)));
    return true;
}

void TdmSystemWin::CompactDatabase()
{
    if (Messenger().ask(QStringLiteral("确定要压缩数据吗?"), IMessenger::Ok | IMessenger::Cancel,
                        IMessenger::Question) != IMessenger::Ok)
        return;
    ShowWaiting(QStringLiteral("正在压缩数据，请稍等... ..."));
    // Held to the end of the function, so it also covers the result message. In WithDatabaseClosed
    // the pause ends before its caller shows anything.
    const TBackgroundPause pause;
    DMSys->DisconnectDatabase();
    const QString file = TDBHelper::GetDataBaseFilePath();
    // A double holds whole byte counts exactly up to 2^53, so the same value serves both the MB
    // figure and the byte count.
    const double before = double(QFileInfo(file).size());
    bool compacted = false;
    try {
        compacted = TAccessDB::CompactDatabase(file, TDMSys::GetDataBasePassword());
    } catch (...) {
        DMSys->HideWaiting();
        ReopenConnections();
        throw;
    }
    // The connections are back before any message box runs its own loop.
    DMSys->HideWaiting();
    ReopenConnections();
    // False is a compaction that reported failure without throwing; an exception has already left
    // through the catch above.
    if (!compacted) {
        Messenger().showMessage(QStringLiteral("数据压缩失败!"), IMessenger::Warning);
        return;
    }
    const double after = double(QFileInfo(file).size());
    // The locale groups the digits: 5242880 bytes divided twice by 1024 is shown as 5.00 MB
    // (5,242,880 字节).
    const QLocale numbers(QLocale::Chinese, QLocale::China);
    Messenger().showMessage(
        QStringLiteral("数据压缩完成!\n压缩前大小: %1 MB (%2 字节)\n压缩后大小: %3 MB (%4 字节)")
            .arg(numbers.toString(before / 1024 / 1024, 'f', 2), numbers.toString(before, 'f', 0),
                 numbers.toString(after / 1024 / 1024, 'f', 2), numbers.toString(after, 'f', 0)));
}

void TdmSystemWin::CloseQuery(QObject* sender, bool& mayClose)
{
    Q_UNUSED(sender);
    // Only a backup made during this request to close may count.
    m_backupMade = false;
    // A restart for an upgrade closes at once, without the dialog and without a backup.
    if (DMSys->IsUpgradeRestarting()) {
        mayClose = true;
        return;
    }
    TfrmClose dialog;
    // Code 3 is selected in advance, so accepting the dialog unchanged makes a backup first.
    dialog.SelectCode(3);
    for (const char* hidden : {"rbChoice2", "rbChoice4"}) {
        if (auto* choice = dialog.findChild<QRadioButton*>(QLatin1String(hidden)))
            choice->hide();
    }
    if (dialog.exec() != QDialog::Accepted) {
        mayClose = false;
        return;
    }
    // Codes 1 and 2 close at once, 3 and 4 only after a backup. All four are handled although two
    // of the buttons are hidden, and an unknown code keeps the program open.
    switch (dialog.ChosenCode()) {
    case 1:
    case 2:
        mayClose = true;
        return;
    case 3:
    case 4:
        try {
            QString message;
            m_backupMade = false;
            // Goes through the dispatcher, so the same right check applies as from the menu.
            // Cancel in the file dialog gives handled true, no message and m_backupMade false, so
            // handled alone would not be enough to decide.
            const bool handled = OpenWindow(706, message);
            if (!message.isEmpty())
                Messenger().showMessage(message);
            // The backup the operator asked for was refused or not made
            // (Cancel in its file dialog): the program stays open.
            mayClose = handled && m_backupMade;
        } catch (const std::exception& e) {
            // A backup that raised an error keeps the program open, so the operator can try again
            // or choose to close without one.
            mayClose = false;
            Messenger().showMessage(ErrorText(e), IMessenger::Critical);
        }
        return;
    default:
        mayClose = false;
        return;
    }
}

void TdmSystemWin::ShowOperationGuide()
{
    // The setting is read into a local, handed to the guide and stored after Execute returns, so a
    // change the guide makes to the variable is what gets saved.
    bool showAtStart = DMSys->GetAutoShowOPNavigation();
    TfrmOPNavigation::Execute(showAtStart);
    DMSys->SetAutoShowOPNavigation(showAtStart);
}
