/*
 * Holds the program's main database connection and gives typed access to the settings in
 * config.ini. Opening goes through OpenMainConnection, which counts the attempt, opens the file
 * and then runs the after-connect steps; ADOConnSQLExecuteComplete reconnects when a statement's
 * error means the file is lost. Some settings are read from the file at each call, others are kept
 * in members that ReadConfigSettings fills and the setters update along with the file. Reading can
 * write: a missing key is added, and several empty values are replaced by their defaults.
 */
#include "core/DMSys.h"

#include "core/Conversion.h"
#include "core/DBHelper.h"
#include "core/DbBackup.h"
#include "core/DbTime.h"
#include "core/IniFile.h"
#include "core/Messenger.h"
#include "core/SystemEx.h"
#include "core/dm_Common.h"
#include "core/vx_StrTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <stdexcept>

TDMSys* DMSys = nullptr;

namespace {

const QString kSystem = QStringLiteral("System");
const QString kLog = QStringLiteral("Log");
const QString kCardDevice = QStringLiteral("CardDevice");
const QString kEnroll = QStringLiteral("Enroll");
const QString kBackUp = QStringLiteral("DBBackUp");
const QString kOnline = QStringLiteral("Online");
const QString kDisplay = QStringLiteral("CustomerDisplay");
const QString kTitle = QStringLiteral("Title");

// Upgrade information file of the online upgrader.
const QString kUpgradeSite = QStringLiteral("https://update.norv.example/");

// Text of a scrambled config.ini value.
QString decodeScrambled(const QString& text)
{
    return Tvx_StrTools::DecodeText(text);
}

} // namespace

TDMSys::TDMSys(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMSys"));
    // Called when the user gives up a lost connection. exit only tells the event loop to end, so
    // the code after the call still runs.
    TerminateApplication = [] { QCoreApplication::exit(0); };
    // Creation order of the settings: the fingerprint switch, the connection,
    // then the rest of config.ini.
    LoadEnrollEnabled();
    // A failure throws out of the constructor, so a finished TDMSys has opened its connection at
    // least once.
    OpenMainConnection(5000);
    ReadConfigSettings();
}

TDMSys::~TDMSys()
{
    FreeRunClock();
    {
        // The block ends the handle before removeDatabase, which Qt requires; otherwise it warns
        // that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(MainConnectionName(), false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(MainConnectionName());
    m_connectionString.clear();
    // The global is cleared only when it points here, so destroying another instance leaves it
    // alone.
    if (DMSys == this)
        DMSys = nullptr;
}

// ---------------------------------------------------------------- paths

QString TDMSys::GetAppPath()
{
    return TDBHelper::GetAppPath();
}

QString TDMSys::GetConfigFileName()
{
    return TDBHelper::GetConfigFileName();
}

QString TDMSys::GetDataBaseDir()
{
    return TDBHelper::GetDataBaseDir();
}

QString TDMSys::GetDataBaseFileName()
{
    return TDBHelper::GetDataBaseFileName();
}

QString TDMSys::GetDataBasePassword()
{
    return TDBHelper::GetDataBasePassword();
}

QString TDMSys::GetBackupDir()
{
    return TDBHelper::GetBackupDir();
}

QString TDMSys::GetLogFileName()
{
    // An empty name means that logging is off. The switch is read from config.ini at each call, so
    // an edit there counts without a restart.
    return IsLogEnabled() ? GetAppPath() + QStringLiteral("Log.txt") : QString();
}

QString TDMSys::GetLocalImagePath() const
{
    // Kept from start-up on.
    if (!m_localImagePath.isEmpty())
        return m_localImagePath;
    // The default has no trailing '/', unlike the folder paths from TDBHelper.
    const QString v = ini(kSystem, QStringLiteral("LocalImagePath"));
    return v.isEmpty() ? GetAppPath() + QStringLiteral("LocalImages") : v;
}

// ---------------------------------------------------------------- connection

QSqlDatabase TDMSys::Connection() const
{
    // With false the lookup does not open a closed connection; otherwise IsConnected would change
    // the very state it asks about.
    return QSqlDatabase::database(MainConnectionName(), false);
}

bool TDMSys::IsConnected() const
{
    return Connection().isOpen();
}

void TDMSys::ADOConnSQLBeforeConnect()
{
    // Counted before the opening, so failed attempts count too.
    ++m_connectCount;
}

void TDMSys::OpenMainConnection(int busyTimeoutMs)
{
    ADOConnSQLBeforeConnect();
    // Built anew for each opening, so it follows the current paths and password. It is stored only
    // after success: a throw leaves m_connectionString as it was and skips the after-connect
    // steps.
    const QString cs = TDBHelper::BuildConnectionString();
    TDBHelper::OpenConnection(cs, MainConnectionName(), busyTimeoutMs);
    m_connectionString = cs;
    ADOConnSQLAfterConnect();
}

void TDMSys::ADOConnSQLAfterConnect()
{
    // The automatic update check follows a settings-table value; the
    // updater itself only reports new versions and is set up by the shell.
    if (m_connectCount == 1)
        RunUpgradeScript();
    // Runs after reconnects too, whereas the upgrade script is tied to a count of 1. The script
    // goes first, so the settings are loaded from what it leaves behind.
    LoadSystemSettings();
}

void TDMSys::ConnectDatabase()
{
    // A connection that is open stays as it is: opening it again would close
    // every query open on it and run the connect steps once more.
    if (dm_Common && !dm_Common->IsConnected())
        dm_Common->OpenConnection();
    // IsConnected tells only that the connection is open, not that the file still answers. Unlike
    // ReconnectDatabase, a failed opening throws from here.
    if (!IsConnected())
        OpenMainConnection(5000);
}

void TDMSys::DisconnectDatabase()
{
    if (dm_Common)
        dm_Common->CloseConnection();
    QSqlDatabase db = Connection();
    // Closed but not removed: the name stays registered, and OpenConnection reuses it at the next
    // connect.
    if (db.isValid())
        db.close();
}

// Closes first, so queries open on the main connection do not survive. Any exception becomes
// false, including one from the steps after the opening, so false does not prove that the
// connection is closed.
bool TDMSys::ReconnectDatabase()
{
    {
        QSqlDatabase db = Connection();
        if (db.isValid())
            db.close();
    }
    try {
        OpenMainConnection(3000);
        // Back to the normal time-out once the file answered.
        QSqlDatabase db = Connection();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
        return true;
    } catch (...) {
        return false;
    }
}

bool TDMSys::IsConnectionLostError(const QSqlError& error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // The SQLite driver reports every failed statement (a constraint, a
    // trigger's abort) as a connection error with the database's code, so
    // the code decides when there is one.
    if (!ok)
        return error.type() == QSqlError::ConnectionError;
    // The low byte of an extended code is the primary one: 266, a read error, gives 10 and counts
    // as lost; 2067, a violated unique constraint, gives 19 and does not.
    const int primary = code & 0xff;
    // SQLITE_IOERR, SQLITE_CANTOPEN, SQLITE_NOTADB: the file is gone or
    // unreadable, the counterpart of a broken link to the database.
    return primary == 10 || primary == 14 || primary == 26;
}

void TDMSys::ADOConnSQLExecuteComplete(const QSqlError& error)
{
    // The flag keeps another lost-connection error, arriving during the reconnect or the question,
    // from starting a second round.
    if (!IsConnectionLostError(error) || m_inLostConnection)
        return;
    m_inLostConnection = true;
    const bool reconnected = ReconnectDatabase();
    // A successful reconnect is silent, and the failed statement is not run again here. After
    // Cancel the program goes on, and the next such error tries to reconnect once more.
    if (!reconnected) {
        const auto answer = Messenger().ask(QStringLiteral("数据库连接已经断开,需要退出系统吗?"),
                                            IMessenger::Ok | IMessenger::Cancel, IMessenger::Question);
        if (answer == IMessenger::Ok) {
            QSqlDatabase db = Connection();
            if (db.isValid())
                db.close();
            if (TerminateApplication)
                TerminateApplication();
        }
    }
    m_inLostConnection = false;
}

// ---------------------------------------------------------------- config.ini

QString TDMSys::ReadIniString(const QString& fileName, const QString& section, const QString& key,
                              const QString& defaultValue)
{
    // The default is returned only while the key is missing. The key is then added with an empty
    // value, so callers that need a lasting default test for empty text themselves, as
    // iniIntWriteDefault does.
    IniFile f(fileName);
    if (auto v = f.value(section, key))
        return *v;
    f.setValue(section, key, QString());
    return defaultValue;
}

void TDMSys::WriteIniString(const QString& fileName, const QString& section, const QString& key,
                            const QString& value)
{
    IniFile(fileName).setValue(section, key, value);
}

QString TDMSys::ini(const QString& section, const QString& key, const QString& def) const
{
    return ReadIniString(GetConfigFileName(), section, key, def);
}

void TDMSys::setIni(const QString& section, const QString& key, const QString& value) const
{
    WriteIniString(GetConfigFileName(), section, key, value);
}

int TDMSys::iniIntWriteDefault(const QString& section, const QString& key, int def, bool zeroIsEmpty) const
{
    // With a default of 20, a missing or blank entry returns 20 and leaves "20" in the file. A
    // stored "0" is treated the same way if zeroIsEmpty is set and is otherwise returned as 0.
    // Other text goes to the conversion and is not replaced by the default.
    const QString v = ini(section, key);
    if (v.trimmed().isEmpty() || (zeroIsEmpty && v.trimmed() == QLatin1String("0"))) {
        setIni(section, key, QString::number(def));
        return def;
    }
    return Conversion::ToIntOrRaise(v);
}

namespace {

// A flag whose empty value is replaced by its default in the file.
bool flagWriteDefault(const TDMSys*, const QString& section, const QString& key, bool def)
{
    // Only "1" means on; "true" or "2" reads as off and stays in the file. Just a blank value is
    // replaced by the default.
    const QString v = TDMSys::ReadIniString(TDMSys::GetConfigFileName(), section, key, QString());
    if (v.trimmed().isEmpty()) {
        TDMSys::WriteIniString(TDMSys::GetConfigFileName(), section, key,
                               def ? QStringLiteral("1") : QStringLiteral("0"));
        return def;
    }
    return v.trimmed() == QLatin1String("1");
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void TDMSys::ReadConfigSettings()
{
    // Written at each start, so a different address entered in config.ini does not last.
    setIni(kOnline, QStringLiteral("InfoFileURL"),
           kUpgradeSite + QStringLiteral("korvane/Alder/upgrade.inf"));
    {
        // An installation may hold its own texts; without them the program's
        // own title and edition apply.
        const QString title = ini(kTitle, QStringLiteral("SystemTitle"));
        // Only text from the file is decoded; the default is used as it is. The title must be set
        // before the display flags below, which compare it with SystemEx.
        m_systemTitle = title.trimmed().isEmpty() ? DefaultSystemTitle() : decodeScrambled(title);
        const QString edition = ini(kTitle, QStringLiteral("SystemEdition"));
        m_systemEdition = edition.trimmed().isEmpty() ? DefaultSystemEdition() : decodeScrambled(edition);
    }
    m_technicCompany = decodeScrambled(ini(kTitle, QStringLiteral("TechnicCompany")));
    m_clientExtra = ini(kOnline, QStringLiteral("ClientExtra"));
    m_programVersion = QCoreApplication::applicationVersion();

    // More than a read: GetAutoBackUpPath also calls MakeBackupFolder, and an empty result means
    // there is no usable folder.
    m_autoBackUpPath = GetAutoBackUpPath();
    {
        bool ok = false;
        const int n = ini(kBackUp, QStringLiteral("AutoBackUpCount")).trimmed().toInt(&ok);
        // A missing or unreadable number gives 30 without writing it to the file. A stored 0 is a
        // valid number and stays 0.
        m_autoBackUpCount = ok ? n : 30;
    }
    {
        const QString v = ini(kBackUp, QStringLiteral("AutoBackUp")).trimmed();
        // Anything except "0" and "1", an empty value included, becomes 255. SetAutoBackUp maps
        // numbers the same way, so member and file agree after a restart.
        m_autoBackUp = v == QLatin1String("0") ? 0 : (v == QLatin1String("1") ? 1 : 255);
    }
    m_waitRemoteCallResultMaxSec =
        iniIntWriteDefault(kOnline, QStringLiteral("WaitRemoteCallResultMaxSec"), 20, true);
    // The lambda is called on the spot. Here everything but "0" means on, the reverse of
    // flagWriteDefault: "2" is on here and off there.
    m_canSelfStopWaitAsynCall = [this] {
        const QString v = ini(kOnline, QStringLiteral("CanSelfStopWaitAsynCall"));
        if (v.trimmed().isEmpty()) {
            setIni(kOnline, QStringLiteral("CanSelfStopWaitAsynCall"), QStringLiteral("1"));
            return true;
        }
        return v.trimmed() != QLatin1String("0");
    }();

    // Display flags: on unless SystemEx names this system's title and sets
    // the flag to "0".
    m_logoVisible = m_helpVisible = m_onLineVisible = m_serverInfoVisible = m_memberWeightLossVisible = true;
    const QString systemEx = GetSystemEx();
    // When SystemEx is for another title, its flags are ignored and all five stay on.
    if (TSystemEx::IsTitle(systemEx, m_systemTitle)) {
        m_logoVisible = TSystemEx::IsLogoVisible(systemEx);
        m_helpVisible = TSystemEx::IsHelpVisible(systemEx);
        m_onLineVisible = TSystemEx::IsOnLineVisible(systemEx);
        m_serverInfoVisible = TSystemEx::IsServerInfoVisible(systemEx);
        m_memberWeightLossVisible = TSystemEx::IsMemberWeightLossVisible(systemEx);
    }

    // An empty entry counts as on; only "0" turns it off.
    m_autoShowOPNavigation =
        ini(kSystem, QStringLiteral("AutoShowOPNavigation")).trimmed() != QLatin1String("0");
    // Makes sure the proxy keys stand in config.ini. The three getter calls after the loop drop
    // their results, because reading alone adds a missing key.
    for (const char* key : {"HPRIO_Proxy", "HPRIO_UserName", "HPRIO_Password"}) {
        const QString k = QLatin1String(key);
        if (ini(kOnline, k).isEmpty())
            setIni(kOnline, k, QString());
    }
    (void)GetAllowAccessMainSvr();
    (void)GetAllowAccessReduSvr();
    (void)GetAllowUseProxy();

    // Unlike iniIntWriteDefault, this neither writes the default nor raises on bad text: "abc" for
    // Baud gives 2400 and stays in the file.
    auto displayInt = [this](const char* key, int def) {
        bool ok = false;
        const int v = ini(kDisplay, QLatin1String(key)).trimmed().toInt(&ok);
        return ok ? v : def;
    };
    m_customerDisplayDevice = displayInt("Device", 0);
    m_customerDisplayCom = displayInt("Com", 1);
    m_customerDisplayBaud = displayInt("Baud", 2400);
}

QString TDMSys::GetSystemTitle() const
{
    return m_systemTitle;
}

QString TDMSys::GetSystemEdition() const
{
    return m_systemEdition;
}

QString TDMSys::GetTechnicCompany() const
{
    return m_technicCompany;
}

QString TDMSys::GetSystemEx() const
{
    return decodeScrambled(ini(kSystem, QStringLiteral("SystemEx")));
}

void TDMSys::SetAutoShowOPNavigation(bool on)
{
    // The file is written before the member, so if the writing throws, the member keeps its old
    // value. The other setters that update a member use the same order.
    setIni(kSystem, QStringLiteral("AutoShowOPNavigation"), flagText(on));
    m_autoShowOPNavigation = on;
}

QDateTime TDMSys::GetLastSystemTime() const
{
    // The key is spelled "LastSysteTime" in the file; getter and setter must agree on it, or
    // stored times are no longer found.
    const QDateTime dt = DbTime::fromText(ini(kSystem, QStringLiteral("LastSysteTime")));
    // A missing or unreadable time gives the earliest date instead of an invalid one, so callers
    // can compare it without a test.
    return dt.isValid() ? dt : DbTime::earliest();
}

void TDMSys::SetLastSystemTime(const QDateTime& value)
{
    setIni(kSystem, QStringLiteral("LastSysteTime"), DbTime::toText(value));
    // Going through the text gives the member exactly what reading the file back would give,
    // without any precision that the text form drops.
    m_lastSystemTime = DbTime::fromText(DbTime::toText(value));
}

int TDMSys::GetLessLastSystemTime() const
{
    bool ok = false;
    // Missing or unreadable text gives 0, and the 0 is not written to the file.
    const int v = ini(kSystem, QStringLiteral("LessLastSysteTime")).trimmed().toInt(&ok);
    return ok ? v : 0;
}

void TDMSys::SetLessLastSystemTime(int value)
{
    setIni(kSystem, QStringLiteral("LessLastSysteTime"), QString::number(value));
    m_lessLastSystemTime = value;
}

bool TDMSys::IsLogEnabled()
{
    return flagWriteDefault(nullptr, kLog, QStringLiteral("IsLog"), false);
}

int TDMSys::GetCardDeviceType() const
{
    // The card device settings have no member copies here: getters read config.ini each time, so a
    // value set or edited there counts from the next call. Text that is not a number goes to
    // ToIntOrRaise instead of falling back to the default.
    return iniIntWriteDefault(kCardDevice, QStringLiteral("CardDeviceType"), 0);
}

void TDMSys::SetCardDeviceType(int value)
{
    setIni(kCardDevice, QStringLiteral("CardDeviceType"), QString::number(value));
}

int TDMSys::GetComPortIndex() const
{
    return iniIntWriteDefault(kCardDevice, QStringLiteral("ComPortIndex"), 1);
}

void TDMSys::SetComPortIndex(int value)
{
    setIni(kCardDevice, QStringLiteral("ComPortIndex"), QString::number(value));
}

int TDMSys::GetComBaudRate() const
{
    return iniIntWriteDefault(kCardDevice, QStringLiteral("ComBaudRate"), 19200);
}

void TDMSys::SetComBaudRate(int value)
{
    setIni(kCardDevice, QStringLiteral("ComBaudRate"), QString::number(value));
}

int TDMSys::GetComDataBits() const
{
    return iniIntWriteDefault(kCardDevice, QStringLiteral("ComDataBits"), 8);
}

void TDMSys::SetComDataBits(int value)
{
    setIni(kCardDevice, QStringLiteral("ComDataBits"), QString::number(value));
}

int TDMSys::GetComStopBits() const
{
    return iniIntWriteDefault(kCardDevice, QStringLiteral("ComStopBits"), 1);
}

void TDMSys::SetComStopBits(int value)
{
    setIni(kCardDevice, QStringLiteral("ComStopBits"), QString::number(value));
}

int TDMSys::GetCardType() const
{
    return iniIntWriteDefault(kCardDevice, QStringLiteral("CardType"), 2);
}

void TDMSys::SetCardType(int value)
{
    setIni(kCardDevice, QStringLiteral("CardType"), QString::number(value));
}

bool TDMSys::GetEnterAfterMag() const
{
    // A blank entry becomes on and is stored as "1"; GetCardPwdProtect starts from off instead.
    return flagWriteDefault(this, kCardDevice, QStringLiteral("EnterAfterMag"), true);
}

void TDMSys::SetEnterAfterMag(bool on)
{
    setIni(kCardDevice, QStringLiteral("EnterAfterMag"), flagText(on));
}

bool TDMSys::GetCardPwdProtect() const
{
    return flagWriteDefault(this, kCardDevice, QStringLiteral("CardPwdProtect"), false);
}

void TDMSys::SetCardPwdProtect(bool on)
{
    setIni(kCardDevice, QStringLiteral("CardPwdProtect"), flagText(on));
}

QString TDMSys::GetICCardWritePwd() const
{
    // Not trimmed here, so blanks count as part of the value. Empty when nothing is set.
    return ini(kCardDevice, QStringLiteral("ICCardWritePwd"));
}

void TDMSys::SetICCardWritePwd(const QString& value)
{
    setIni(kCardDevice, QStringLiteral("ICCardWritePwd"), value);
}

QString TDMSys::GetICCardOldPwd() const
{
    return ini(kCardDevice, QStringLiteral("ICCardOldPwd"));
}

void TDMSys::SetICCardOldPwd(const QString& value)
{
    setIni(kCardDevice, QStringLiteral("ICCardOldPwd"), value);
}

bool TDMSys::LoadEnrollEnabled()
{
    // Refreshes the member from the file, so calling it again picks up an edit of config.ini.
    m_enrollEnabled = flagWriteDefault(this, kEnroll, QStringLiteral("EnrollEnabled"), false);
    return m_enrollEnabled;
}

void TDMSys::SetEnrollEnabled(bool on)
{
    setIni(kEnroll, QStringLiteral("EnrollEnabled"), flagText(on));
    m_enrollEnabled = on;
}

QString TDMSys::GetAutoBackUpPath() const
{
    // The constructor reaches this through ReadConfigSettings, so errors are caught here and a
    // backup folder that cannot be used does not stop the start. Callers see one sign of failure,
    // the empty string.
    try {
        QString v = ini(kBackUp, QStringLiteral("AutoBackUpPath"));
        if (v.trimmed().isEmpty())
            v = GetAppPath() + QStringLiteral("DataBack/");
        // Either separator is accepted at the end: "D:\Backup" becomes "D:\Backup/", while
        // "D:\Backup\" stays as it is.
        if (!v.endsWith(QLatin1Char('/')) && !v.endsWith(QLatin1Char('\\')))
            v += QLatin1Char('/');
        if (!MakeBackupFolder(v))
            return QString();
        return v;
    } catch (...) {
        return QString();
    }
}

void TDMSys::SetAutoBackUpPath(const QString& value)
{
    setIni(kBackUp, QStringLiteral("AutoBackUpPath"), value);
    // The member takes the text as given; the closing separator and the folder come only when
    // GetAutoBackUpPath reads the entry.
    m_autoBackUpPath = value;
}

void TDMSys::SetAutoBackUpCount(int value)
{
    setIni(kBackUp, QStringLiteral("AutoBackUpCount"), QString::number(value));
    m_autoBackUpCount = value;
}

void TDMSys::SetAutoBackUp(int value)
{
    setIni(kBackUp, QStringLiteral("AutoBackUp"), QString::number(value));
    // The file keeps the number itself: 7 is stored as "7" but held as 255, which is also what the
    // next start makes of it.
    m_autoBackUp = value == 0 ? 0 : (value == 1 ? 1 : 255);
}

void TDMSys::SetWaitRemoteCallResultMaxSec(int value)
{
    setIni(kOnline, QStringLiteral("WaitRemoteCallResultMaxSec"), QString::number(value));
    // A 0 holds only until the next ReadConfigSettings, which treats "0" as empty and puts 20 in
    // its place.
    m_waitRemoteCallResultMaxSec = value;
}

void TDMSys::SetCanSelfStopWaitAsynCall(bool on)
{
    setIni(kOnline, QStringLiteral("CanSelfStopWaitAsynCall"), flagText(on));
    m_canSelfStopWaitAsynCall = on;
}

void TDMSys::SetClientExtra(const QString& value)
{
    setIni(kOnline, QStringLiteral("ClientExtra"), value);
    m_clientExtra = value;
}

QString TDMSys::GetSoapProxy() const
{
    // The proxy entries are read at each call and have no member copy here, so a change counts
    // from the next call.
    return ini(kOnline, QStringLiteral("HPRIO_Proxy"));
}

void TDMSys::SetSoapProxy(const QString& value)
{
    setIni(kOnline, QStringLiteral("HPRIO_Proxy"), value);
}

QString TDMSys::GetSoapProxyUserName() const
{
    return ini(kOnline, QStringLiteral("HPRIO_UserName"));
}

void TDMSys::SetSoapProxyUserName(const QString& value)
{
    setIni(kOnline, QStringLiteral("HPRIO_UserName"), value);
}

QString TDMSys::GetSoapProxyPassword() const
{
    return ini(kOnline, QStringLiteral("HPRIO_Password"));
}

void TDMSys::SetSoapProxyPassword(const QString& value)
{
    setIni(kOnline, QStringLiteral("HPRIO_Password"), value);
}

bool TDMSys::GetAllowAccessMainSvr() const
{
    const QString v = ini(kOnline, QStringLiteral("AllowAccessMainSvr")).trimmed();
    // Access is allowed unless the entry holds something other than "1", so a fresh config.ini
    // permits it. The default is not written; the entry stays empty.
    return v.isEmpty() || v == QLatin1String("1");
}

bool TDMSys::GetAllowAccessReduSvr() const
{
    const QString v = ini(kOnline, QStringLiteral("AllowAccessReduSvr")).trimmed();
    return v.isEmpty() || v == QLatin1String("1");
}

bool TDMSys::GetAllowUseProxy() const
{
    // The reverse default of the two switches above: an empty entry means that no proxy is used.
    return ini(kOnline, QStringLiteral("AllowUseProxy")).trimmed() == QLatin1String("1");
}

void TDMSys::SetCustomerDisplayDevice(int value)
{
    // Updates file and member only; applying the new value to a display already in use is left to
    // the caller.
    setIni(kDisplay, QStringLiteral("Device"), QString::number(value));
    m_customerDisplayDevice = value;
}

void TDMSys::SetCustomerDisplayCom(int value)
{
    setIni(kDisplay, QStringLiteral("Com"), QString::number(value));
    m_customerDisplayCom = value;
}

void TDMSys::SetCustomerDisplayBaud(int value)
{
    setIni(kDisplay, QStringLiteral("Baud"), QString::number(value));
    m_customerDisplayBaud = value;
}
