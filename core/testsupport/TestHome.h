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

    // Damages a database file as a disk does: two pages in its middle are
    // overwritten with noise; the file still opens.
    static void damagePages(const QString& file);
    // Damages the first page of one table the same way; the other tables
    // still read, so only a check of every page finds it.
    static void damageTable(const QString& file, const QString& table);
    // The ways a database file can be broken, as rows of a data-driven test:
    // columns "kind" and "reason" (words the reason given must hold).
    // Tests add rows of their own after them.
    static void addBrokenDatabaseRows();
    // Breaks the database file the way a row's kind names: "missing",
    // "empty" (zero bytes), "text" (not a database), "damaged" (pages of
    // the existing file), "foreign" (another program's database).
    static void breakDatabase(const QString& file, const QString& kind);
    // A database as the version of the program whose newest schema file was
    // lastSchemaFile left it: the schema files up to that one applied.
    static void createOlderDatabase(const QString& file, const QString& lastSchemaFile);
    // Writes a file of these bytes, creating its folder.
    static void writeFile(const QString& file, const QByteArray& bytes);

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    bool m_hadHome = false;
};
