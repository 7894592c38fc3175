#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Another workstation's program on the test's database file: a connection
// of its own to the main connection's file, that writes what the other
// program would write while a window of this one stays open. Closed when it
// goes.
class OtherProgram
{
public:
    OtherProgram();
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    QSqlDatabase db() const;
    // Runs a statement on its own (committed at once); fails the current
    // test when it fails.
    void exec(const QString& sql, const QVariantList& values = {}) const;

private:
    QString m_name;
};
