/*
 * Opens a second SQLite connection to the main connection's file and keeps only its name, by which
 * the other methods look it up again.
 */
#include "OtherProgram.h"

#include "TestSql.h"
#include "core/DMSys.h"

#include <QSqlError>
#include <QTest>
#include <QUuid>

OtherProgram::OtherProgram()
    : m_name(QStringLiteral("other_program_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(DMSys->Connection().databaseName());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        QTest::qFail(qPrintable(db.lastError().text()), __FILE__, __LINE__);
}

OtherProgram::~OtherProgram()
{
    // The false keeps the lookup from reopening the connection; this temporary handle must be gone
    // before removeDatabase.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase OtherProgram::db() const
{
    return QSqlDatabase::database(m_name, false);
}

void OtherProgram::exec(const QString& sql, const QVariantList& values) const
{
    TestSql::execOn(db(), sql, values);
}
