#pragma once

#include "core/RunDateTime.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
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
    // Opens the common module's connection, then the main one. Throws.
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

    // ---- after-connect steps ----
    // Runs the database upgrade script (first connect of the run only).
    void RunUpgradeScript();
    int UpgradeScriptRuns() const { return m_upgradeScriptRuns; }
    // Loads the system settings kept in this module (after every connect).
    void LoadSystemSettings();
    int SystemSettingsLoads() const { return m_systemSettingsLoads; }

private:
    void ADOConnSQLBeforeConnect();
    void ADOConnSQLAfterConnect();
    void OpenMainConnection(int busyTimeoutMs);
    void ReadConfigSettings();
    QString ini(const QString& section, const QString& key, const QString& def = QString()) const;
    void setIni(const QString& section, const QString& key, const QString& value) const;
    int iniIntWriteDefault(const QString& section, const QString& key, int def, bool zeroIsEmpty = false) const;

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

    int m_upgradeScriptRuns = 0;
    int m_systemSettingsLoads = 0;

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
};

extern TDMSys* DMSys;
