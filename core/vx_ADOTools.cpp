/*
 * Reads and replaces single parts of a connection string by splitting it at each semicolon and
 * comparing the text before the first equals sign.
 */
#include "core/vx_ADOTools.h"

#include <QStringList>

void Tvx_ADOTools::SetConnectionParam(QString& connectionString, const QString& name, const QString& value)
{
    QStringList parts = connectionString.split(QLatin1Char(';'));
    bool found = false;
    for (QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString partName = eq < 0 ? part : part.left(eq);
        if (partName == name) {
            // Every matching part is replaced, and one without an equals sign gains a value:
            // setting a to 5 in "a;b=1" gives "a=5;b=1".
            part = name + QLatin1Char('=') + value;
            found = true;
        }
    }
    if (found) {
        connectionString = parts.join(QLatin1Char(';'));
        return;
    }
    if (connectionString.isEmpty())
        connectionString = name + QLatin1Char('=') + value;
    else
        connectionString += QLatin1String("; ") + name + QLatin1Char('=') + value;
}

QString Tvx_ADOTools::GetConnectionParam(const QString& connectionString, const QString& name)
{
    const QStringList parts = connectionString.split(QLatin1Char(';'));
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // Spaces around the names are ignored here, so b is found in "a=1; b=2". The value is
        // returned untrimmed and may itself contain equals signs.
        if (eq >= 0 && part.left(eq).trimmed() == name.trimmed())
            return part.mid(eq + 1);
    }
    return QString();
}
