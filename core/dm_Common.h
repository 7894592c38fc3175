#pragma once

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

class QAbstractItemView;

// The common module: the basics that the data-access code and many windows
// use instead of the system data module. A second connection to the database
// (its target, file and password, is given at start-up; it opens on first
// use), the current time and business date through the installed clock, the
// workday start, the two commission value kinds, the grid export, a
// status-text hook and the member numbers for the SMS dialog.
class Tdm_Common : public QObject
{
    Q_OBJECT
public:
    explicit Tdm_Common(QObject* parent = nullptr);
    ~Tdm_Common() override;

    // ---- second connection ----
    static QString ConnectionName() { return QStringLiteral("ac_Common"); }

    // The database record: kind 2 is a database file; server and user are
    // kept for a server database.
    int GetDataBaseKind() const { return m_dataBaseKind; }
    QString GetDataBaseFolder() const { return m_dataBaseFolder; }
    QString GetDataBaseServer() const { return m_dataBaseServer; }
    QString GetDataBaseUser() const { return m_dataBaseUser; }
    void SetDataBaseFile(const QString& filePath) { m_dataBaseFile = filePath; }
    QString GetDataBaseFile() const { return m_dataBaseFile; }
    void SetDataBasePassword(const QString& password) { m_dataBasePassword = password; }

    // The connection string built from the fixed template with the file and
    // password set in it.
    QString BuildConnectionString() const;
    // The second connection, opened when it is not open yet. Throws
    // std::runtime_error when it cannot be opened.
    QSqlDatabase Connection();
    void OpenConnection();
    void CloseConnection();
    bool IsConnected() const;

    // ---- commission value kinds (GainType) ----
    // A commission value that is a rate in percent.
    int GetGainTypeRate() const { return m_gainTypeRate; }
    // A commission value that is a fixed amount.
    int GetGainTypeAmount() const { return m_gainTypeAmount; }

    // ---- clock and business date (safe on any thread) ----
    // The clock handler; start-up installs the system data module's program
    // clock.
    std::function<QDateTime()> ClockHandler;
    // The clock handler's answer, or the local date and time when none is
    // installed.
    QDateTime GetNow() const;
    // The day of the moment when the moment is at or after that day's
    // workday start, else the day before.
    QDate GetBusinessDate(const QDateTime& moment) const;
    QDate GetCurrentBusinessDate() const;
    // A date-time whose time of day starts the business day (00:00 of the
    // creation day at first); the sales module passes its begin time here.
    void SetWorkdayStart(const QDateTime& start);
    QDateTime GetWorkdayStart() const;

    // Statistics and lists count every bill.
    bool IsStatisticBillsOnly() const { return false; }

    // ---- status text ----
    std::function<void(const QString&)> StatusTextHandler;
    void ShowStatusText(const QString& text) const;

    // Address of the online hairstyle shop web application.
    QString GetOnlineShopUrl() const { return m_onlineShopUrl; }

    // ---- grid export ----
    // The save dialog and exporters live with the windows; start-up installs
    // them here (TGridExport::Install).
    std::function<void(QAbstractItemView*)> GridExportHandler;
    // Asks for a file and exports the grid's rows; nothing without a grid.
    void ExportGrid(QAbstractItemView* grid);

    // ---- member numbers for the SMS send dialog ----
    // The connection of the member number queries; the second connection
    // until start-up passes the main one.
    void SetMemberPhoneConnection(const QSqlDatabase& connection);
    QSqlDatabase MemberPhoneConnection();
    // Mobile numbers of all members not deleted.
    QStringList GetAllMemberTel();
    // The SMS dialog's question for extra number sources: index 0 is
    // "查找会员..." (count 1); any other index gives count 0 and no caption.
    void DescribeMemberNumberSource(int index, int& count, QString& caption) const;
    // The member filter dialog: shown on the given connection, answers true
    // when the operator confirmed a selection (left in Sel_Member).
    // Installed at start-up by the SMS module.
    std::function<bool(const QSqlDatabase&)> MemberFilterDialog;
    // Source 1: the filter dialog, then for each selected member its trimmed
    // mobile number, else its trimmed telephone number (members with
    // neither are skipped). Any other source, a cancelled dialog or no
    // dialog installed: an empty list.
    QStringList GetMemberPhoneList(int source);

private:
    int m_dataBaseKind = 2;
    QString m_dataBaseFolder;
    QString m_dataBaseServer;
    QString m_dataBaseUser;
    QString m_dataBaseFile;
    QString m_dataBasePassword;

    // ==== online protection password (dm_Common_Protect.cpp) ================
public:
    // The online protection password held for the SMS and online services.
    QString GetOnlineProtectPassword() const { return m_onlineProtectPassword; }
    // Keeps the password and writes it scrambled to config.ini [SMS]
    // OnlineProtectPwd. Throws EKorvaneError when the password holds a
    // character that cannot be stored (nothing is changed then).
    void SaveOnlineProtectPassword(const QString& password);
    // The password stored in config.ini, unscrambled; empty when the value is
    // missing, empty or does not unscramble.
    static QString ReadOnlineProtectPassword();

private:
    // Read from config.ini when the module is created.
    QString m_onlineProtectPassword = ReadOnlineProtectPassword();
    // ==== end of online protection password ==================================
    int m_gainTypeRate = 19;
    int m_gainTypeAmount = 20;
    mutable std::mutex m_workdayLock;
    QDateTime m_workdayStart;
    QString m_onlineShopUrl;
    QString m_memberPhoneConnectionName;
};

extern Tdm_Common* dm_Common;
