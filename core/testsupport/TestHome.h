#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh program folder for one test: KORVANE_HOME points at a temporary
// folder holding config.ini (empty unless given) and, unless asked not to, a
// new database made from the schema files. The previous KORVANE_HOME comes
// back when the fixture goes.
class TestHome
{
public:
    enum Database
    {
        WithDatabase,
        WithoutDatabase
    };

    explicit TestHome(Database db = WithDatabase, const QString& configText = QString());
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const; // with a trailing '/'
    QString filePath(const QString& relative) const { return path() + relative; }
    QString configPath() const { return filePath(QStringLiteral("config.ini")); }
    QString databasePath() const { return filePath(QStringLiteral("Data/KorvaneDB.mdb")); }

    void writeConfig(const QString& text) const;
    QString readConfig() const;
    void createDatabase() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    bool m_hadHome = false;
};
