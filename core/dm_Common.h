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
};

extern Tdm_Common* dm_Common;
