#include "TestHome.h"

#include "core/DbSchema.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

TestHome::TestHome(Database db, const QString& configText)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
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

void TestHome::createDatabase() const
{
    DbSchema::createDatabase(databasePath());
}
