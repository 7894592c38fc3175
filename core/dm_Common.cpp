/*
 * Serves shared basics to other code: a second database connection opened on demand, the current
 * time and business date, and member phone numbers. Clock, status text, grid export and member
 * filter are handlers set from outside; without one, the clock falls back to local time and the
 * others do nothing. The number queries run on the second connection until
 * SetMemberPhoneConnection names another. A mutex guards the workday start alone, so the handlers
 * should be set before other threads use the module.
 */
#include "core/dm_Common.h"

#include "core/DBHelper.h"
#include "core/Errors.h"
#include "core/RunDateTime.h"
#include "core/vx_ADOTools.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

// The constructor does not set this pointer; the destructor clears it only when it still points at
// the object being destroyed.
Tdm_Common* dm_Common = nullptr;

namespace {

// Host of the online hairstyle shop; the application's path is fixed.
const QString kOnlineShopHost = QStringLiteral("https://shop.norv.example/");

// The member module's query over the members chosen in the SMS member filter.
const QString kSelectedMembersSql =
    QStringLiteral("SELECT a.intMemberID, b.vhrName, b.vhrMobilePhone, b.vhrTel "
                   "FROM Sel_Member a LEFT JOIN Member_Info b ON a.intMemberID = b.intID");

} // namespace

Tdm_Common::Tdm_Common(QObject* parent)
    : QObject(parent), m_dataBaseServer(QStringLiteral(".")), m_dataBaseUser(QStringLiteral("sa")),
      m_dataBaseFile(QStringLiteral("KorvaneDB.mdb"))
{
    setObjectName(QStringLiteral("dm_Common"));
    m_workdayStart = QDateTime(TRunDateTime::LocalNow().date(), QTime(0, 0));
    m_onlineShopUrl = kOnlineShopHost + QStringLiteral("plaitshop");
    m_dataBaseFolder = TDBHelper::GetAppPath();
    m_memberPhoneConnectionName = ConnectionName();
}

Tdm_Common::~Tdm_Common()
{
    // Closed first, in a function of its own, so that its local QSqlDatabase handle is gone before
    // removeDatabase; Qt warns and breaks handles still in use when a connection is removed.
    CloseConnection();
    QSqlDatabase::removeDatabase(ConnectionName());
    if (dm_Common == this)
        dm_Common = nullptr;
}

// ---------------------------------------------------------------- second connection

QString Tdm_Common::BuildConnectionString() const
{
    QString cs =
        QStringList{QStringLiteral("Provider=QSQLITE"), QStringLiteral("Password=\"\""),
                    QStringLiteral("Data Source=KorvaneDB.mdb"), QStringLiteral("Persist Security Info=True"),
                    QStringLiteral("Database Password=") + TDBHelper::GetDataBasePassword()}
            .join(QLatin1Char(';'));
    Tvx_ADOTools::SetConnectionParam(cs, QStringLiteral("Data Source"), m_dataBaseFile);
    Tvx_ADOTools::SetConnectionParam(cs, QStringLiteral("Database Password"), m_dataBasePassword);
    return cs;
}

QSqlDatabase Tdm_Common::Connection()
{
    // Opening happens here and raises on failure. The false passed to database() below keeps Qt
    // from trying to open the connection by itself.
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
    // The connection stays registered under its name after closing; only the destructor removes
    // it.
    if (db.isOpen())
        db.close();
}

bool Tdm_Common::IsConnected() const
{
    return QSqlDatabase::contains(ConnectionName()) &&
           QSqlDatabase::database(ConnectionName(), false).isOpen();
}

// ---------------------------------------------------------------- clock and business date

QDateTime Tdm_Common::GetNow() const
{
    return ClockHandler ? ClockHandler() : TRunDateTime::LocalNow();
}

void Tdm_Common::SetWorkdayStart(const QDateTime& start)
{
    std::lock_guard guard(m_workdayLock);
    m_workdayStart = start;
}

QDateTime Tdm_Common::GetWorkdayStart() const
{
    std::lock_guard guard(m_workdayLock);
    return m_workdayStart;
}

QDate Tdm_Common::GetBusinessDate(const QDateTime& moment) const
{
    // Only the time of day of the workday start matters, not its date. With a start of 06:00,
    // 03:30 on the 2nd belongs to the 1st and 06:00 sharp on the 2nd to the 2nd; with 00:00 each
    // moment keeps its own day.
    const QDate day = moment.date();
    QDateTime dayStart = moment;
    dayStart.setTime(GetWorkdayStart().time());
    return moment >= dayStart ? day : day.addDays(-1);
}

QDate Tdm_Common::GetCurrentBusinessDate() const
{
    return GetBusinessDate(GetNow());
}

// ---------------------------------------------------------------- status text, grid export

void Tdm_Common::ShowStatusText(const QString& text) const
{
    if (StatusTextHandler)
        StatusTextHandler(text);
}

void Tdm_Common::ExportGrid(QAbstractItemView* grid)
{
    if (!grid || !GridExportHandler)
        return;
    GridExportHandler(grid);
}

// ---------------------------------------------------------------- member numbers

void Tdm_Common::SetMemberPhoneConnection(const QSqlDatabase& connection)
{
    // Only the name is kept, since a stored handle would hold the connection in use. The
    // connection must still be registered under that name when the numbers are queried.
    m_memberPhoneConnectionName = connection.connectionName();
}

QSqlDatabase Tdm_Common::MemberPhoneConnection()
{
    // The second connection is opened when needed; any other is handed out as it stands, so
    // whoever passed it must have opened it.
    if (m_memberPhoneConnectionName == ConnectionName())
        return Connection();
    return QSqlDatabase::database(m_memberPhoneConnectionName, false);
}

QStringList Tdm_Common::GetAllMemberTel()
{
    QSqlQuery q(MemberPhoneConnection());
    // Must come before exec; Qt then need not cache rows that are read once, front to back.
    q.setForwardOnly(true);
    // A member is deleted only when intIsDel is 1; an empty mark is a live
    // member.
    if (!q.exec(QStringLiteral("SELECT vhrMobilePhone FROM Member_Info WHERE vhrMobilePhone IS NOT NULL "
                               "AND vhrMobilePhone <> '' AND COALESCE(intIsDel, 0) <> 1")))
        RaiseError(q.lastError().text());
    // Numbers are passed on as stored: neither trimmed nor freed of duplicates.
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void Tdm_Common::DescribeMemberNumberSource(int index, int& count, QString& caption) const
{
    // The question uses index 0, whereas GetMemberPhoneList expects source 1.
    if (index == 0) {
        count = 1;
        caption = QStringLiteral("查找会员...");
    } else {
        count = 0;
        caption.clear();
    }
}

QStringList Tdm_Common::GetMemberPhoneList(int source)
{
    QStringList out;
    if (source != 1 || !MemberFilterDialog)
        return out;
    // The dialog and the query share one connection, so the query sees the selection the dialog
    // has just left in Sel_Member.
    QSqlDatabase db = MemberPhoneConnection();
    if (!MemberFilterDialog(db))
        return out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(kSelectedMembersSql))
        RaiseError(q.lastError().text());
    while (q.next()) {
        // Columns 2 and 3 follow the order in kSelectedMembersSql. Trimming comes before the test,
        // so a mobile number of blanks gives way to the telephone number. A selected member
        // without a Member_Info row yields nulls from the LEFT JOIN and is skipped.
        const QString mobile = q.value(2).toString().trimmed();
        const QString tel = q.value(3).toString().trimmed();
        if (!mobile.isEmpty())
            out << mobile;
        else if (!tel.isEmpty())
            out << tel;
    }
    return out;
}
