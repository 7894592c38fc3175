#include "core/dm_Common.h"

#include "core/DBHelper.h"
#include "core/vx_ADOTools.h"

#include <QStringList>

Tdm_Common* dm_Common = nullptr;

Tdm_Common::Tdm_Common(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dm_Common"));
}

Tdm_Common::~Tdm_Common()
{
    CloseConnection();
    QSqlDatabase::removeDatabase(ConnectionName());
    if (dm_Common == this)
        dm_Common = nullptr;
}

QString Tdm_Common::BuildConnectionString() const
{
    QString cs = QStringList{QStringLiteral("Provider=QSQLITE"), QStringLiteral("Password=\"\""),
                             QStringLiteral("Data Source=KorvaneDB.mdb"), QStringLiteral("Persist Security Info=True"),
                             QStringLiteral("Database Password=") + TDBHelper::GetDataBasePassword()}
                     .join(QLatin1Char(';'));
    Tvx_ADOTools::SetConnectionParam(cs, QStringLiteral("Data Source"), m_dataBaseFile);
    Tvx_ADOTools::SetConnectionParam(cs, QStringLiteral("Database Password"), m_dataBasePassword);
    return cs;
}

QSqlDatabase Tdm_Common::Connection()
{
    if (!IsConnected())
        OpenConnection();
    return QSqlDatabase::database(ConnectionName(), false);
}

void Tdm_Common::OpenConnection()
{
    TDBHelper::OpenConnection(BuildConnectionString(), ConnectionName());
}

void Tdm_Common::CloseConnection()
{
    if (!QSqlDatabase::contains(ConnectionName()))
        return;
    QSqlDatabase db = QSqlDatabase::database(ConnectionName(), false);
    if (db.isOpen())
        db.close();
}

bool Tdm_Common::IsConnected() const
{
    return QSqlDatabase::contains(ConnectionName()) && QSqlDatabase::database(ConnectionName(), false).isOpen();
}
