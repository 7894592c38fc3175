#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The settings table store: one row of BasicData_SystemProfile per setting,
// addressed by its fixed id. Holds no state; every call runs its own short
// query on the main connection (or the connection given). Database errors
// raise EKorvaneError.
class TDM_Model_BasicData_SystemProfile : public QObject
{
    Q_OBJECT
public:
    explicit TDM_Model_BasicData_SystemProfile(QObject* parent = nullptr);
    ~TDM_Model_BasicData_SystemProfile() override;

    // vhrValue of the row; empty when there is no row.
    QString GetString(int id) const;
    // "0" off; "1", "T" or "True" on (exact texts); anything else the default.
    bool GetBool(int id, bool defaultValue) const;
    // Decimal integer; the default when empty or not a number.
    int GetInteger(int id, int defaultValue) const;
    // Decimal number ("." separator); the default when empty or not a number.
    double GetFloat(int id, double defaultValue) const;
    // True when the row exists.
    bool Exists(int id) const;

    // Edits the row, or appends it with id, category and key; sets vhrValue.
    void SetString(int id, const QString& category, const QString& key, const QString& value) const;
    void SetBool(int id, const QString& category, const QString& key, bool value) const;
    void SetInteger(int id, const QString& category, const QString& key, int value) const;
    void SetFloat(int id, const QString& category, const QString& key, double value) const;

    // The connection used; the main connection unless set.
    void SetConnectionName(const QString& name) { m_connectionName = name; }
    QSqlDatabase Connection() const;

private:
    QString m_connectionName;
};

// While one is alive, a setting read on this thread is read from the table
// once and then answered from memory: a settle asks for the same few
// settings for every line of the bill. Any setting written through the
// store forgets what was read. Scopes may nest; the outermost one keeps.
class TSettingsReadScope
{
public:
    TSettingsReadScope();
    ~TSettingsReadScope();
    // What the scopes of this thread read is read from the table again;
    // called by every writer of the settings table's rows.
    static void Forget();
    TSettingsReadScope(const TSettingsReadScope&) = delete;
    TSettingsReadScope& operator=(const TSettingsReadScope&) = delete;
};

extern TDM_Model_BasicData_SystemProfile* DM_Model_BasicData_SystemProfile;

// The global store, or (the store holds no state) a local one on the main
// connection while the start-up sequence has not created the global yet.
TDM_Model_BasicData_SystemProfile& SettingsStore();
