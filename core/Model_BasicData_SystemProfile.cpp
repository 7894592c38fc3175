/*
 * Stores application settings as text, one table row per id, and converts them to and from typed
 * values. The typed getters go through GetString and readRow, which asks a per-thread memo before
 * the table, but only while a TSettingsReadScope is alive. The typed setters turn their value into
 * text and end in SetString, which empties that memo, writes the row and then announces the
 * change.
 */
#include "core/Model_BasicData_SystemProfile.h"

#include "core/Conversion.h"
#include "core/DAOQuery.h"
#include "core/DMSys.h"
#include "core/Errors.h"

#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

TDM_Model_BasicData_SystemProfile* DM_Model_BasicData_SystemProfile = nullptr;

TDM_Model_BasicData_SystemProfile& SettingsStore()
{
    // Has no connection name of its own, so it works on the main connection. A reference kept from
    // an early call goes on naming this object after the global is set.
    static TDM_Model_BasicData_SystemProfile local;
    return DM_Model_BasicData_SystemProfile ? *DM_Model_BasicData_SystemProfile : local;
}

TDM_Model_BasicData_SystemProfile::TDM_Model_BasicData_SystemProfile(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DM_Model_BasicData_SystemProfile"));
}

TDM_Model_BasicData_SystemProfile::~TDM_Model_BasicData_SystemProfile()
{
    // Another instance, such as the local one in SettingsStore, may be destroyed without unsetting
    // the global.
    if (DM_Model_BasicData_SystemProfile == this)
        DM_Model_BasicData_SystemProfile = nullptr;
}

QSqlDatabase TDM_Model_BasicData_SystemProfile::Connection() const
{
    // The false hands back the connection as it stands, without trying to open a closed one.
    return QSqlDatabase::database(
        m_connectionName.isEmpty() ? TDMSys::MainConnectionName() : m_connectionName, false);
}

namespace {

struct Row
{
    // Tells a missing row from a row with an empty value; Exists depends on it.
    bool found = false;
    QString value;
};

// What the read scopes of this thread keep: by connection and id.
struct ReadMemo
{
    // Number of scopes alive on this thread; at 0 nothing is kept and each read goes to the table.
    int depth = 0;
    QHash<std::pair<QString, int>, Row> rows;
};

ReadMemo& memo()
{
    // One per thread, so no lock is needed, and Forget reaches only the calling thread's rows.
    thread_local ReadMemo m;
    return m;
}

Row readTable(const QSqlDatabase& db, int id)
{
    TDAOQuery q(db, QStringLiteral("SELECT vhrValue FROM BasicData_SystemProfile WHERE intID = :id"));
    q.bind(QStringLiteral("id"), id);
    q.open();
    Row r;
    if (q.next()) {
        r.found = true;
        r.value = q.value(0).toString();
    }
    return r;
}

Row readRow(const QSqlDatabase& db, int id)
{
    ReadMemo& m = memo();
    if (m.depth == 0)
        return readTable(db, id);
    // The connection name is part of the key because the same id may hold another value in another
    // database.
    const std::pair<QString, int> key{db.connectionName(), id};
    const auto it = m.rows.constFind(key);
    if (it != m.rows.cend())
        return *it;
    const Row r = readTable(db, id);
    // A missing row is kept too, with found false, so asking again for an unset id costs no query.
    m.rows.insert(key, r);
    return r;
}

} // namespace

TSettingsReadScope::TSettingsReadScope()
{
    ++memo().depth;
}

TSettingsReadScope::~TSettingsReadScope()
{
    ReadMemo& m = memo();
    // Leaving a nested scope (2 to 1) keeps the rows; leaving the outermost (1 to 0) drops them,
    // so a later scope starts from the table.
    if (--m.depth == 0)
        m.rows.clear();
}

void TSettingsReadScope::Forget()
{
    memo().rows.clear();
}

QString TDM_Model_BasicData_SystemProfile::GetString(int id) const
{
    return readRow(Connection(), id).value;
}

bool TDM_Model_BasicData_SystemProfile::Exists(int id) const
{
    return readRow(Connection(), id).found;
}

bool TDM_Model_BasicData_SystemProfile::GetBool(int id, bool defaultValue) const
{
    const QString v = GetString(id);
    if (v == QLatin1String("0"))
        return false;
    if (v == QLatin1String("1") || v == QLatin1String("T") || v == QLatin1String("True"))
        return true;
    // A missing row lands here as well, since its text is empty.
    return defaultValue;
}

int TDM_Model_BasicData_SystemProfile::GetInteger(int id, int defaultValue) const
{
    bool ok = false;
    // Surrounding blanks are accepted: " 12 " gives 12, while "12.5" is no integer and gives the
    // default.
    const int v = GetString(id).trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

double TDM_Model_BasicData_SystemProfile::GetFloat(int id, double defaultValue) const
{
    double v = defaultValue;
    Conversion::TryToFloat(GetString(id), &v);
    return v;
}

void TDM_Model_BasicData_SystemProfile::SetString(int id, const QString& category, const QString& key,
                                                  const QString& value) const
{
    QSqlDatabase db = Connection();
    QSqlQuery q(db);
    // One statement: edits the row, or appends it with its category and key.
    q.prepare(QStringLiteral("INSERT INTO BasicData_SystemProfile (intID, vhrCategory, vhrKey, vhrValue) "
                             "VALUES (:id, :cat, :key, :value) "
                             "ON CONFLICT(intID) DO UPDATE SET vhrValue = excluded.vhrValue"));
    // When the id already exists only vhrValue changes; the category and key passed in are then
    // ignored.
    q.bindValue(QStringLiteral(":id"), id);
    // A null text would bind as NULL; the columns hold empty texts instead.
    q.bindValue(QStringLiteral(":cat"), category.isNull() ? QStringLiteral("") : category);
    q.bindValue(QStringLiteral(":key"), key.isNull() ? QStringLiteral("") : key);
    q.bindValue(QStringLiteral(":value"), value);
    TSettingsReadScope::Forget();
    if (!q.exec())
        RaiseError(q.lastError().text());
    // Comes after the memo is emptied and the row written, so a setting read in response finds the
    // new value.
    TDMSys::AnnounceSettingChanged(db, id);
}

void TDM_Model_BasicData_SystemProfile::SetBool(int id, const QString& category, const QString& key,
                                                bool value) const
{
    // These two texts are ones GetBool recognises, so a stored value never falls back to its
    // default.
    SetString(id, category, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TDM_Model_BasicData_SystemProfile::SetInteger(int id, const QString& category, const QString& key,
                                                   int value) const
{
    SetString(id, category, key, QString::number(value));
}

void TDM_Model_BasicData_SystemProfile::SetFloat(int id, const QString& category, const QString& key,
                                                 double value) const
{
    // The shortest text that reads back as the same double: 0.1 is stored as "0.1", without binary
    // noise digits.
    SetString(id, category, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}
