#pragma once

#include "core/ConstSql.h"
#include "core/CurrentUser.h"
#include "core/Money.h"
#include "core/PickList.h"
#include "core/SmsService.h"
#include "core/WaitingWindow.h"

#include "core/RunDateTime.h"
#include <QByteArray>

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractItemModel;
class QSqlQuery;
class QSqlQueryModel;
#include <atomic>
#include <functional>
#include <optional>

class QTimer;

// The system data module: the main database connection with its connect,
// after-connect and lost-connection handling, config.ini access with its
// typed settings, and (in the files beside this one) the settings store, the
// clock, rights, numbering and the shared services. Created once by the
// start-up sequence and reached through the global DMSys.
class TDMSys : public QObject
{
    Q_OBJECT
public:
    // Opens the main connection (running the after-connect steps) and reads
    // the config.ini settings, in the start-up order. Throws
    // std::runtime_error when the database cannot be opened.
    explicit TDMSys(QObject* parent = nullptr);
    ~TDMSys() override;

    // ---- paths ----
    static QString GetAppPath();
    static QString GetConfigFileName();
    static QString GetDataBaseDir();
    static QString GetDataBaseFileName();
    static QString GetDataBasePassword();
    static QString GetBackupDir();
    // Program folder + "Log.txt" when [Log] IsLog is "1", else empty.
    static QString GetLogFileName();
    QString GetLocalImagePath() const;

    // ---- main connection ----
    static QString MainConnectionName() { return QStringLiteral("ADOConnSQL"); }
    QSqlDatabase Connection() const;
    bool IsConnected() const;
    // Opens the common module's connection, then the main one; one that is
    // open already is left as it is. Throws.
    void ConnectDatabase();
    // Closes the common module's connection, then the main one.
    void DisconnectDatabase();
    // Reopens the main connection with a 3-second time-out; false on failure.
    bool ReconnectDatabase();
    // The connection string in effect after the last connect.
    QString ConnectionString() const { return m_connectionString; }
    quint32 ConnectCount() const { return m_connectCount; }
    // The lost-connection rule, called with the error of every failed command
    // on the main connection: an I/O-class error reconnects once; when that
    // fails the operator is asked whether to quit.
    void ADOConnSQLExecuteComplete(const QSqlError& error);
    static bool IsConnectionLostError(const QSqlError& error);
    // Ends the application (replaceable by tests).
    std::function<void()> TerminateApplication;

    // ---- config.ini ----
    // The stored value when the key exists (possibly empty); otherwise writes
    // "Key=" into the section and answers the default.
    static QString ReadIniString(const QString& fileName, const QString& section, const QString& key,
                                 const QString& defaultValue);
    static void WriteIniString(const QString& fileName, const QString& section, const QString& key,
                               const QString& value);

    QString GetSystemTitle() const;
    static QString DefaultSystemTitle() { return QStringLiteral("Korvane美容美发管理系统"); }
    static QString DefaultSystemEdition() { return QStringLiteral("专业版"); }
    QString GetSystemEdition() const;
    QString GetTechnicCompany() const;
    QString GetSystemEx() const;

    bool GetAutoShowOPNavigation() const { return m_autoShowOPNavigation; }
    void SetAutoShowOPNavigation(bool on);
    QDateTime GetLastSystemTime() const;
    void SetLastSystemTime(const QDateTime& value);
    int GetLessLastSystemTime() const;
    void SetLessLastSystemTime(int value);
    static bool IsLogEnabled();

    int GetCardDeviceType() const;
    void SetCardDeviceType(int value);
    int GetComPortIndex() const;
    void SetComPortIndex(int value);
    int GetComBaudRate() const;
    void SetComBaudRate(int value);
    int GetComDataBits() const;
    void SetComDataBits(int value);
    int GetComStopBits() const;
    void SetComStopBits(int value);
    int GetCardType() const;
    void SetCardType(int value);
    bool GetEnterAfterMag() const;
    void SetEnterAfterMag(bool on);
    bool GetCardPwdProtect() const;
    void SetCardPwdProtect(bool on);
    QString GetICCardWritePwd() const;
    void SetICCardWritePwd(const QString& value);
    QString GetICCardOldPwd() const;
    void SetICCardOldPwd(const QString& value);

    bool LoadEnrollEnabled();
    bool GetEnrollEnabled() const { return m_enrollEnabled; }
    void SetEnrollEnabled(bool on);

    QString GetAutoBackUpPath() const;
    void SetAutoBackUpPath(const QString& value);
    int GetAutoBackUpCount() const { return m_autoBackUpCount; }
    void SetAutoBackUpCount(int value);
    int GetAutoBackUp() const { return m_autoBackUp; }
    void SetAutoBackUp(int value);

    int GetWaitRemoteCallResultMaxSec() const { return m_waitRemoteCallResultMaxSec; }
    void SetWaitRemoteCallResultMaxSec(int value);
    bool GetCanSelfStopWaitAsynCall() const { return m_canSelfStopWaitAsynCall; }
    void SetCanSelfStopWaitAsynCall(bool on);
    QString GetClientExtra() const { return m_clientExtra; }
    void SetClientExtra(const QString& value);
    QString GetSoapProxy() const;
    void SetSoapProxy(const QString& value);
    QString GetSoapProxyUserName() const;
    void SetSoapProxyUserName(const QString& value);
    QString GetSoapProxyPassword() const;
    void SetSoapProxyPassword(const QString& value);
    bool GetAllowAccessMainSvr() const;
    bool GetAllowAccessReduSvr() const;
    bool GetAllowUseProxy() const;

    int GetCustomerDisplayDevice() const { return m_customerDisplayDevice; }
    void SetCustomerDisplayDevice(int value);
    int GetCustomerDisplayCom() const { return m_customerDisplayCom; }
    void SetCustomerDisplayCom(int value);
    int GetCustomerDisplayBaud() const { return m_customerDisplayBaud; }
    void SetCustomerDisplayBaud(int value);

    // Display flags of [System] SystemEx.
    bool IsLogoVisible() const { return m_logoVisible; }
    bool IsHelpVisible() const { return m_helpVisible; }
    bool IsOnLineVisible() const { return m_onLineVisible; }
    bool IsServerInfoVisible() const { return m_serverInfoVisible; }
    bool IsMemberWeightLossVisible() const { return m_memberWeightLossVisible; }

    QString GetProgramVersion() const { return m_programVersion; }

    // ---- system settings of the settings table (category "System") ----
    bool GetHasDefaultSetting() const;
    void SetHasDefaultSetting(bool on);
    bool GetDistMember() const;
    void SetDistMember(bool on);
    bool GetBeforeCostGainInCost() const;
    void SetBeforeCostGainInCost(bool on);
    bool GetUseItemOperateOrgRate() const;
    void SetUseItemOperateOrgRate(bool on);
    bool GetAutoCheckUpdate() const;
    void SetAutoCheckUpdate(bool on);
    QString GetBossMobilePhone() const;
    void SetBossMobilePhone(const QString& value);
    double GetRemindMinBalance() const;
    void SetRemindMinBalance(double value);
    int GetRemindMinTime() const;
    void SetRemindMinTime(int value);
    int GetRemindNoSaleMinDay() const;
    void SetRemindNoSaleMinDay(int value);
    bool LoadIsToDBCOfReadCard();
    bool GetIsToDBCOfReadCard() const { return m_isToDBCOfReadCard; }
    void SetIsToDBCOfReadCard(bool on);
    int LoadMemberSaveMoneyPrintMode();
    int GetMemberSaveMoneyPrintMode() const { return m_memberSaveMoneyPrintMode; }
    void SetMemberSaveMoneyPrintMode(int value);
    int GetDefCardEmpGainType() const { return m_defCardEmpGainType; }
    void SetDefCardEmpGainType(int value);
    bool GetCanNewAttendance() const { return m_canNewAttendance; }
    void SetCanNewAttendance(bool on);
    int GetBeforeMinuteCount() const { return m_beforeMinuteCount; }
    void SetBeforeMinuteCount(int value);
    int GetAfterMinuteCount() const { return m_afterMinuteCount; }
    void SetAfterMinuteCount(int value);
    bool LoadDistCostMember();
    bool GetDistCostMember() const { return m_distCostMember; }
    void SetDistCostMember(bool on);
    bool LoadSetting921();
    bool GetSetting921() const { return m_setting921; }
    int LoadCardWithdrawalPrintMode();
    int GetCardWithdrawalPrintMode() const { return m_cardWithdrawalPrintMode; }
    void SetCardWithdrawalPrintMode(int value);
    bool GetDistCardType() const { return m_distCardType; }
    void SetDistCardType(bool on);
    bool GetUseServiceTime() const { return m_useServiceTime; }
    void SetUseServiceTime(bool on);
    bool LoadIsOnlyBackOutTodayBill();
    bool GetIsOnlyBackOutTodayBill() const { return m_isOnlyBackOutTodayBill; }
    void SetIsOnlyBackOutTodayBill(bool on);
    int GetExtraRecordDefaultCate() const { return m_extraRecordDefaultCate; }
    void SetExtraRecordDefaultCate(int value);
    // Day of the month on which a wage period starts (setting 103).
    int GetWageStartDay() const;
    bool SetWageStartDay(int day);

    // ---- program clock, business date and clock guard ----
    // The program clock: the run clock's time once start-up has created it,
    // else the local date and time. Every time stamp of the program comes
    // from here. Safe on any thread; the answer is also kept.
    QDateTime GetNow() const;
    // The last value answered by GetNow (invalid before the first call).
    QDateTime GetLastNow() const;
    // The run clock (nullptr until start-up creates it).
    TRunDateTime* GetRunClock() const { return m_runClock.load(); }
    // Base of the run clock: the server's time when the shop uses server
    // time (setting 925) and a server time has been received, else the local
    // date and time.
    QDateTime GetRunClockBase() const;
    // The server-time handler: re-bases the run clock on the server's time
    // when setting 925 is on; otherwise nothing. Safe on any thread.
    void RebaseRunClock(const QDateTime& serverTime);
    // The last server time received by the client-access module, nothing
    // while none has been received. Installed at start-up.
    std::function<std::optional<QDateTime>()> ServerTimeSource;

    // Business date of GetNow: its date when its time of day (whole seconds)
    // is at or after the workday begin time, else the day before.
    QDate GetBusinessDate() const;
    // The same for any moment: the business day a bill written then counts in.
    QDate GetBusinessDateOf(const QDateTime& moment) const;
    // The sales module's workday begin time (Sale setting 237). Until the
    // sales module installs WorkdayBeginTimeSource, the setting is read from
    // the settings table (main thread only); 00:00:00 when empty or
    // unreadable.
    QTime GetWorkdayBeginTime() const;
    std::function<QTime()> WorkdayBeginTimeSource;
    // Text of a workday begin time as the settings table holds it.
    static QTime ParseWorkdayBeginTime(const QString& text);

    // Start-up step: keeps [System] LessLastSysteTime and LastSysteTime,
    // creates the run clock, loads settings 920, 921 and 926, keeps the local
    // image folder and starts the last-use-time saver.
    void LoadStartupSettings();
    // Saves GetNow as [System] LastSysteTime when it is later than the kept
    // last-use time; the stored time never moves backwards.
    void SaveLastSystemTime();
    // The 30-second last-use-time saver (nullptr before start-up).
    QTimer* GetSaveLastSystemTimeTimer() const { return m_timerSaveLastSysteTime; }
    // The clock guard: true when [System] LessLastSysteTime is 1 and GetNow
    // is earlier than the last-use time.
    bool IsSystemTimeBeforeLastUse();
    // The clock guard as the main window runs it: shows
    // "系统时间不能小于最后使用时间" and answers false when it refuses.
    bool CheckSystemTimeGuard();
    static QString SystemTimeGuardMessage() { return QStringLiteral("系统时间不能小于最后使用时间"); }

    // ---- workstation values of the "Software\Norv" key ----
    QString GetLastLoginUser() const { return m_lastLoginUser; }
    void SetLastLoginUser(const QString& name) { m_lastLoginUser = name; }
    QString GetBgPos() const { return m_bgPos; }
    void SetBgPos(const QString& v) { m_bgPos = v; }
    QString GetBgPicFile() const { return m_bgPicFile; }
    void SetBgPicFile(const QString& v) { m_bgPicFile = v; }
    int GetBgColor() const { return m_bgColor; }
    void SetBgColor(int v) { m_bgColor = v; }
    bool GetBgShow() const { return m_bgShow; }
    void SetBgShow(bool v) { m_bgShow = v; }
    // The identity of this shop sent to the client-access service; filled
    // from [Online] ClientExtra by the main window.
    QString GetShopIdentity() const { return m_shopIdentity; }
    void SetShopIdentity(const QString& v) { m_shopIdentity = v; }

    // ---- after-connect steps ----
    // Runs the database upgrade script UpgradeDataBase.bas of the program
    // folder once per run (first connect of the run only); a missing or
    // unreadable script is skipped. Failing statements are reported to the
    // debug log and to Log.txt when logging is on (DMSys_Upgrade.cpp).
    void RunUpgradeScript();
    int UpgradeScriptRuns() const { return m_upgradeScriptRuns; }
    // Loads the system settings kept in this module (after every connect).
    void LoadSystemSettings();
    int SystemSettingsLoads() const { return m_systemSettingsLoads; }

    // Announce a changed settings row or operator row through DMSys once
    // the change made on the connection commits (DMSys_Announce.cpp).
    static void AnnounceSettingChanged(const QSqlDatabase& db, int id);
    static void AnnounceUserChanged(const QSqlDatabase& db, int userId);

signals:
    // A row of the settings table (by its id) or an operator's row changed:
    // announced after the change commits, never for one rolled back.
    void SettingChanged(int id);
    void UserChanged(int userId);

private:
    void ADOConnSQLBeforeConnect();
    void ADOConnSQLAfterConnect();
    void OpenMainConnection(int busyTimeoutMs);
    void ReadConfigSettings();
    QString ini(const QString& section, const QString& key, const QString& def = QString()) const;
    void setIni(const QString& section, const QString& key, const QString& value) const;
    int iniIntWriteDefault(const QString& section, const QString& key, int def,
                           bool zeroIsEmpty = false) const;

    quint32 m_connectCount = 0;
    QString m_connectionString;
    bool m_inLostConnection = false;

    bool m_enrollEnabled = false;
    QString m_systemTitle;
    QString m_systemEdition;
    QString m_technicCompany;
    QString m_clientExtra;
    QString m_programVersion;
    QString m_autoBackUpPath;
    int m_autoBackUpCount = 30;
    int m_autoBackUp = 255;
    int m_waitRemoteCallResultMaxSec = 20;
    bool m_canSelfStopWaitAsynCall = true;
    bool m_logoVisible = true;
    bool m_helpVisible = true;
    bool m_onLineVisible = true;
    bool m_serverInfoVisible = true;
    bool m_memberWeightLossVisible = true;
    bool m_autoShowOPNavigation = true;
    int m_lessLastSystemTime = 0;
    int m_customerDisplayDevice = 0;
    int m_customerDisplayCom = 1;
    int m_customerDisplayBaud = 2400;

    // kept system settings
    std::atomic<bool> m_useServiceTime{false};
    bool m_isToDBCOfReadCard = false;
    int m_memberSaveMoneyPrintMode = 0;
    int m_cardWithdrawalPrintMode = 0;
    int m_defCardEmpGainType = 1;
    bool m_canNewAttendance = true;
    int m_beforeMinuteCount = 15;
    int m_afterMinuteCount = 30;
    int m_extraRecordDefaultCate = 0;
    bool m_distCardType = false;
    bool m_distCostMember = false;
    bool m_setting921 = false;
    bool m_isOnlyBackOutTodayBill = false;
    bool m_autoCheckUpdateInUpgrader = false;

    QString m_lastLoginUser;
    QString m_bgPos;
    QString m_bgPicFile;
    int m_bgColor = 0;
    bool m_bgShow = false;
    QString m_shopIdentity;

    int m_upgradeScriptRuns = 0;
    bool m_upgradeScriptDone = false; // the upgrade script ran in this run
    int m_systemSettingsLoads = 0;

    // ==== shared services (DMSys_Services.cpp) ==============================
public:
    // -- texts and amounts --
    // 0 only digits, 1 only A-Z, 2 only a-z, 3 only characters from code 127
    // up, 4 some other character below 127 (tested first), 255 any other
    // mixture and the empty text.
    static int ClassifyText(const QString& text);
    // The amount in Chinese capital money words, cut to cents toward zero:
    // "零元" for 0, empty above 9999999999999.99 (and for negative amounts).
    static QString MoneyToChineseCapital(Money amount);
    static QString MoneyToChineseCapital(double amount);
    // Names of the pay modes 1-10 and of the points operation kinds 1-7;
    // empty for other codes.
    static QString GetPayModeName(int code);
    static QString GetCentOperateKindName(int kind);
    // -1 for the kinds that take points off (2, 6, 7), else 1.
    static int GetCentOperateKindSign(int kind);
    static void ListCentOperateKindNames(QStringList& list);
    static void ListCentOperateKindCodes(QStringList& list);
    // Drops the odd part of an amount: the fraction below the threshold is
    // dropped; at or above it the amount goes up to the next unit (up flag)
    // or stays whole. dropped = amount - rounded, to cents. Threshold 0
    // changes nothing.
    static void RoundOffAmount(bool up, Money& rounded, Money amount, Money threshold, Money& dropped);
    // Compares at two decimals: 1 equal, 2 first greater, 3 first smaller.
    static int CompareMoney(Money first, Money second);
    // Pairs of hexadecimal digits to bytes; a last odd digit is ignored.
    // Throws EKorvaneError for a pair that is not hexadecimal.
    static QByteArray HexTextToBytes(const QString& text);
    // "MsgCate=" and the message category.
    static QString GetMsgCateParam(quint8 category);
    // The lunar month that repeats (the leap month) on some day of the
    // Gregorian year, 0 when no day of the year lies in a leap month or the
    // year is outside the lunar table (1990 to 2050).
    static int GetLunarLeapMonth(int year);

    // -- lists and datasets --
    // Fills a combo box's items from the rows of an SQL query on the main
    // connection, without clearing it first. A keyed list gets the key
    // field's value beside each item, and a text already listed becomes
    // "text(key)" (or "text(n)" with the number of items when no key field is
    // given). Answers -1 without rows, else the position of the last row whose
    // default-flag field is true (0 when none). Database errors are thrown.
    int FillComboFromSql(IPickList& combo, const TConstSql& sql, const QString& textField,
                         const QString& keyField = QString(), const QString& defaultField = QString());
    // Fills a grid column's pick list (and key list when a key field is
    // given) from an SQL query; mode 2 empties both first.
    void FillGridPickList(const TConstSql& sql, IPickList& column, const QString& pickField,
                          const QString& keyField, int mode);
    // Empties the target and appends one row per row of the source query,
    // copying each target column but the first from the source field of the
    // same name. A column's field name is its horizontal header's Qt::UserRole
    // value, or its header text when that is empty.
    static void CopyQueryToDataSet(QSqlQuery& source, QAbstractItemModel* target);
    // Copies rows between memory tables by column position, all columns but
    // the first. count -1: every source row, appended; 0: the source row over
    // the target row (appended when the target row does not exist); n > 0: up
    // to n rows from the source row on, appended.
    static void CopyMemDataRows(const QAbstractItemModel* source, int sourceRow, QAbstractItemModel* target,
                                int targetRow, int count);

    // -- shop and program --
    // The shop's name (first UseCompany row), also kept in the module.
    QString GetShopName();
    QString ShopName() const { return m_shopName; }
    QString GetShopAddress();
    // Reloads the shop name and the shop-information query.
    void RefreshShopInfo();
    QSqlQueryModel* ShopInfoQuery();
    // The program's version major.minor.release.build; empty when the
    // program carries none. Keeps the release and build numbers.
    QString GetExeVersion();
    int GetReleaseNumber() const { return m_releaseNumber; }
    int GetBuildNumber() const { return m_buildNumber; }

    // -- fingerprints --
    // True when the switch ([Enroll] EnrollEnabled) is on and the enrolment
    // module has a driver.
    bool IsEnrollAvailable() const;
    // Installed by the start-up: whether the enrolment module has a driver.
    std::function<bool()> HasEnrollDriver;

    // -- the waiting window (one modeless window at a time) --
    static QString DefaultWaitingCaption() { return QStringLiteral("正在处理,请稍等... ..."); }
    QString GetWaitingCaption() const { return m_waitingCaption; }
    void SetWaitingCaption(const QString& caption) { m_waitingCaption = caption; }
    QString GetWaitingAnimationFile() const { return m_waitingAnimationFile; }
    void SetWaitingAnimationFile(const QString& fileName) { m_waitingAnimationFile = fileName; }
    void ShowWaiting();
    void ShowWaitingText(const QString& text);
    void HideWaiting();
    bool IsWaitingShown() const { return m_waitingWindow != nullptr; }
    // Installed by the start-up; without it nothing is shown.
    TWaitingWindowFactory CreateWaitingWindow;

    // -- one SMS --
    // The SMS service client (not owned) and the editing dialog, both
    // installed by the start-up.
    void SetSmsService(ISmsService* service) { m_smsService = service; }
    ISmsService* GetSmsService() const { return m_smsService; }
    TSmsContentEditor EditSmsContent;
    // Sends one text to the numbers, after the editing dialog when
    // interactive. True when the text was handed to the SMS service; the
    // result message tells the outcome (shown in a box when interactive).
    bool SendSms(QStringList& phoneNumbers, const QString& text, const QString& helpLine, bool interactive,
                 QString& resultMessage);

    // -- shutdown and the online upgrader --
    // The application is told to terminate after the interval.
    void ScheduleTerminate(int milliseconds);
    bool IsUpgraderQuiet() const { return m_upgraderQuiet; }
    void SetUpgraderQuiet(bool on) { m_upgraderQuiet = on; }
    // Outcomes of an update check: each shows its message unless the quiet
    // flag is set, then sets it. An unreachable server is named with the
    // address asked and why it failed.
    void OnUpgraderHostUnreachable(const QString& address, const QString& cause);
    static QString UpgraderUnreachableText(const QString& address, const QString& cause);
    void OnUpgraderNoUpdate();
    // Called after every connect and when the main window shows.
    void RunEmptyHook() {}
    // The updater is never started (no downloaded program is run), so the
    // program never closes for an upgrade.
    bool IsUpgradeRestarting() const { return false; }

    // -- the online protection password in config.ini --
    // Scrambled with the seeded scrambler under the protection key: config.ini
    // [SMS] OnlineProtectPwdKey when it holds a value, else the default key.
    static QString ScrambleProtectPassword(const QString& text);
    static QString UnscrambleProtectPassword(const QString& text);
    static QString ProtectPasswordKey();

private:
    void ReleaseWaitingWindow();

    QString m_shopName;
    QSqlQueryModel* m_shopInfo = nullptr;
    int m_releaseNumber = 0;
    int m_buildNumber = 0;
    QString m_waitingCaption;
    QString m_waitingAnimationFile;
    std::unique_ptr<IWaitingWindow> m_waitingWindow;
    ISmsService* m_smsService = nullptr;
    QTimer* m_terminateTimer = nullptr;
    bool m_upgraderQuiet = true;
    // ==== end of shared services ============================================
    // program clock and clock guard
    void FreeRunClock();
    void EnsureClockGuardLoaded();
    std::atomic<TRunDateTime*> m_runClock{nullptr};
    bool m_ownsRunClock = false;
    mutable std::atomic<qint64> m_lastNowMSecs{0};
    mutable std::atomic<bool> m_hasLastNow{false};
    bool m_clockGuardLoaded = false;
    QDateTime m_lastSystemTime;
    QTimer* m_timerSaveLastSysteTime = nullptr;
    QString m_localImagePath;

    // ==== rights, numbering and the current operator (DMSys_Rights.cpp) ====
public:
    // The operator logged in (set by the login); empty user id: nobody.
    const TCurrentUser& CurrentUser() const { return m_currentUser; }
    void SetCurrentUser(const TCurrentUser& user) { m_currentUser = user; }
    // The window id the dispatcher is opening, as decimal text.
    QString GetCurrentWindowId() const { return m_currentWindowId; }
    void SetCurrentWindowId(const QString& id) { m_currentWindowId = id; }

    // Right codes of a user on a purview (window) id.
    enum
    {
        RightRefused = 0,
        RightWrite = 1,
        RightReadOnly = 2
    };
    // The ids every user may open without a rights row (429, 430, 901, 902).
    static bool IsAlwaysAllowedPurview(int purviewId);
    // 0 refused, 1 read and write, 2 read only. Ids and user ids are decimal
    // texts; an empty or non-numeric text gives 0.
    int GetUserRight(const QString& purviewId, const QString& userId) const;
    int GetCurrentUserRight(int purviewId) const;
    // Raises "没有操作权限" when the current operator's right is 0.
    void CheckCurrentUserRight(int purviewId) const;
    bool IsAdminUser() const;
    // bitShowCost of the current operator; false on any error or when
    // nobody is logged in.
    bool CanCurrentUserSeeCost() const;
    // Exactly one active user, with a name and without a password.
    bool IsSingleUserWithoutPassword() const;
    // The typed password checked against the user's stored hash; false on
    // any error or when there is no such user.
    bool CheckUserPassword(const QString& userId, const QString& password) const;
    // Marks the current operator's row "未登陆" (nothing when nobody is
    // logged in).
    void MarkCurrentUserLoggedOut();

    // The next code of the numbering rule (a USERSET row of the settings
    // table) after the largest code that maxCodeSql answers (first column of
    // its first row). "-1" when there is no rule or the middle part does not
    // fit it; an empty text when no code can be made, for example when the
    // counter has outgrown its segment. Never raises.
    QString GenerateCode(const TConstSql& maxCodeSql, const QString& ruleName,
                         const QString& middle = QString(), const QString& prefix = QString()) const;
    // The date prefix comes from the program clock (GetNow); GenerateCodeAt
    // takes it from the given time.
    QString GenerateCodeAt(const QDateTime& now, const TConstSql& maxCodeSql, const QString& ruleName,
                           const QString& middle = QString(), const QString& prefix = QString()) const;
    // "0"s put in front of the text up to the width; empty when the text is
    // longer than the width.
    static QString PadLeftZeros(const QString& text, int width);
    // PadLeftZeros of the code's value + 1 (of 1 for an empty text). Raises
    // the conversion error for a text that is not a number.
    static QString IncrementCode(const QString& code, int width);

private:
    TCurrentUser m_currentUser;
    QString m_currentWindowId;
    // ==== end of rights, numbering and the current operator ====

    // ==== operator login (DMSys_Login.cpp) ==================================
public:
    // The client-access module's one-time fetch of the server information
    // (server time and messages): completed successfully in this run, or the
    // message of its failure. Both are unset while the fetch is running.
    struct TServerInfoFetchState
    {
        bool Completed = false;
        QString FailureMessage;
        bool IsRunning() const { return !Completed && FailureMessage.isEmpty(); }
    };
    // Installed by the start-up from the client-access module.
    std::function<TServerInfoFetchState()> ServerInfoFetchSource;
    // The fetch state. Without a client-access module no server time can
    // ever arrive, so the fetch counts as failed.
    TServerInfoFetchState GetServerInfoFetchState() const;
    static QString NoClientAccessMessage() { return QStringLiteral("没有客户端访问模块"); }

    enum TLoginCheck
    {
        LoginUserMissing,   // no active user with that id
        LoginPasswordWrong, // the typed text is not the user's password
        LoginPasswordRight
    };
    // The typed password against the stored hash of an active user: exact,
    // letter case and blanks count. Database errors raise EKorvaneError.
    TLoginCheck CheckLoginPassword(int userId, const QString& password) const;
    // The success steps of a login: the current-user record is filled from
    // the row of the active user, the row's state becomes "登陆", and the
    // user's name is kept and written to LastLoginUser of the "Software\Norv"
    // key. False (nothing changed) when no active user has that id; database
    // errors raise EKorvaneError.
    bool LogInUser(int userId);
    static QString LoggedInStateText() { return QStringLiteral("登陆"); }
    // The id of the active user with exactly that name; 0 when none.
    int FindActiveUserByName(const QString& name) const;
    // The login window's user list: the active users' names with their ids
    // as keys, in id order (a repeated name reads "name(id)"). Empties the
    // list first; database errors raise EKorvaneError.
    void ListActiveUsers(IPickList& list) const;
    // The user's password question (empty when none or no such user).
    QString GetUserQuestion(int userId) const;
    // True when the question is the user's stored question (not empty) and
    // the answer matches the stored answer hash; both exact, untrimmed.
    bool CheckPasswordAnswer(int userId, const QString& question, const QString& answer) const;
    // Stores a new password (as its hash) for the user who answered the
    // password question right; false and nothing changed when the answer is
    // not right.
    bool ResetPasswordByAnswer(int userId, const QString& question, const QString& answer,
                               const QString& newPassword);
    // ==== end of operator login =============================================
};

extern TDMSys* DMSys;
