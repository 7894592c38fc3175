/*
 * Builds a throwaway program folder and points KORVANE_HOME at it. The constructor sets the
 * variable, writes config.ini and then copies in a database if asked; the destructor puts the
 * variable back before the temporary folder goes with its member. The static helpers work on a
 * path they are given and make older, damaged or foreign databases.
 */
#include "TestHome.h"

#include "TestSql.h"
#include "core/DBHelper.h"
#include "core/DbSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <stdexcept>

TestHome::TestHome(Database db, const QString& configText)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    // The flag tells a variable that was unset from one set to an empty text, so the destructor
    // knows whether to unset or restore it.
    m_hadHome = qEnvironmentVariableIsSet("KORVANE_HOME");
    m_previousHome = qgetenv("KORVANE_HOME");
    qputenv("KORVANE_HOME", m_dir.path().toUtf8());
    writeConfig(configText);
    if (db == WithDatabase)
        createDatabase();
}

TestHome::~TestHome()
{
    if (m_hadHome)
        qputenv("KORVANE_HOME", m_previousHome);
    else
        qunsetenv("KORVANE_HOME");
}

QString TestHome::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

void TestHome::writeConfig(const QString& text) const
{
    QFile f(configPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write config.ini");
    f.write(text.toUtf8());
}

QString TestHome::readConfig() const
{
    QFile f(configPath());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

namespace {

// The schema is applied once a test process; every later database is a copy
// of that first one, which is the same file the schema files make.
QString templateDatabase()
{
    static QTemporaryDir dir;
    static QString file;
    // The path is stored only after createDatabase returns, so a throw leaves it empty and the
    // next call tries again.
    if (file.isEmpty()) {
        if (!dir.isValid())
            throw std::runtime_error("cannot create a folder for the template database");
        const QString path = dir.filePath(QStringLiteral("Template.mdb"));
        DbSchema::createDatabase(path);
        file = path;
    }
    return file;
}

} // namespace

void TestHome::createOlderDatabase(const QString& file, const QString& lastSchemaFile)
{
    QStringList files;
    // Takes the files in order up to and including the named one: of a, b and c with b named, a
    // and b are applied. Without a match all are taken, and the check below finds another last
    // name.
    for (const QString& f : DbSchema::files()) {
        files << f;
        if (QFileInfo(f).fileName() == lastSchemaFile)
            break;
    }
    if (files.isEmpty() || QFileInfo(files.last()).fileName() != lastSchemaFile)
        throw std::runtime_error("no such schema file");
    const QString name = QStringLiteral("older_") + QFileInfo(file).fileName();
    {
        // The inner block ends db's life before removeDatabase, which expects no handle on the
        // connection to remain.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            throw std::runtime_error("cannot create the older database");
        DbSchema::apply(db, files);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestHome::createDatabase() const
{
    const QString target = databasePath();
    if (QFileInfo::exists(target))
        throw std::runtime_error("the test database exists already");
    const QString folder = QFileInfo(target).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFile::copy(templateDatabase(), target))
        throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

void TestHome::damagePages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite) || f.size() < 4 * 4096)
        throw std::runtime_error("cannot damage the database file");
    // Bytes 4096 to 12287 are overwritten. The first 4096, with SQLite's header, stay as they
    // were, and so does the rest of the file.
    f.seek(4096);
    f.write(QByteArray(2 * 4096, char(0x5A)));
}

// Without the checkpoint a newer copy of the page in the log could be read in place of the damaged
// one.
void TestHome::damageTable(const QString& file, const QString& table)
{
    int page = 0;
    int pageSize = 0;
    // The file on its own, nothing of it left in a write-ahead log.
    TestSql::execOnFile(file, {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")});
    TDBHelper::WithFileConnection(file, true, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
        q.addBindValue(table);
        if (q.exec() && q.next())
            page = q.value(0).toInt();
        if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
            pageSize = q.value(0).toInt();
    });
    QFile f(file);
    // Pages count from 1, so root page 5 with 4096-byte pages starts at byte 16384. Page 0 means
    // the table was not found, and page 1 is refused because it holds the file header and
    // sqlite_master.
    if (page < 2 || pageSize <= 0 || !f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize) ||
        f.write(QByteArray(pageSize, char(0x5A))) != pageSize)
        throw std::runtime_error("cannot damage the table's page");
}

void TestHome::writeFile(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test file");
}

void TestHome::addBrokenDatabaseRows()
{
    // The kinds are the words breakDatabase compares with; one without a branch there just removes
    // the file, as "missing" does.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing"
                                  << "不存在";
    QTest::newRow("zero bytes") << "empty"
                                << "空文件";
    QTest::newRow("not a database") << "text"
                                    << "不是数据库文件";
    QTest::newRow("damaged pages") << "damaged"
                                   << "已损坏";
    QTest::newRow("another program's database") << "foreign"
                                                << "不是本系统的数据库";
}

void TestHome::breakDatabase(const QString& file, const QString& kind)
{
    // Handled first because it needs the existing file, which the other kinds start by removing.
    if (kind == QLatin1String("damaged")) {
        damagePages(file);
        return;
    }
    QFile::remove(file);
    if (kind == QLatin1String("empty"))
        writeFile(file, QByteArray());
    else if (kind == QLatin1String("text"))
        writeFile(file, QByteArray(8192, 'x'));
    else if (kind == QLatin1String("foreign")) {
        // SQLite creates a missing file but not its folder.
        QDir().mkpath(QFileInfo(file).absolutePath());
        TestSql::execOnFile(file, {QStringLiteral("CREATE TABLE Customers (id INTEGER)")});
    }
}
