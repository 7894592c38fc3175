#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The common data module: a second connection to the database for the
// shared lookups. Its target (file and password) is given at start-up; the
// connection opens on first use.
class Tdm_Common : public QObject
{
    Q_OBJECT
public:
    explicit Tdm_Common(QObject* parent = nullptr);
    ~Tdm_Common() override;

    static QString ConnectionName() { return QStringLiteral("ac_Common"); }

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

private:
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
};

extern Tdm_Common* dm_Common;
