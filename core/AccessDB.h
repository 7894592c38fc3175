#pragma once

#include <QString>

// Maintenance of the database file.
class TAccessDB
{
public:
    // Compacts the database file in place. The callers close every
    // connection first. SQLite's VACUUM works on a copy and replaces the
    // content only when it has succeeded, so a failure leaves the file as it
    // was. Never raises.
    static bool CompactDatabase(const QString& fileName, const QString& password);
};
