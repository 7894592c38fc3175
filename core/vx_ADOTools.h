#pragma once

#include <QString>

// Connection-string helpers.
class Tvx_ADOTools
{
public:
    // Sets one "name=value" part of a ';'-separated connection string. The
    // name must match a part's name exactly (letter case and spaces count);
    // the parts are joined again with ';'. When no part matches, "; name=value"
    // is appended (just "name=value" on an empty string).
    static void SetConnectionParam(QString& connectionString, const QString& name, const QString& value);
    // The value of the first part whose name matches exactly; empty when none.
    static QString GetConnectionParam(const QString& connectionString, const QString& name);
};
