#include "core/Log.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

namespace {

// Every writer of the process goes through this lock, so one line is written
// whole before the next begins.
QMutex& logMutex()
{
    static QMutex m;
    return m;
}

} // namespace

bool TLog::AppendLine(const QString& fileName, const QString& text)
{
    if (fileName.trimmed().isEmpty())
        return true;
    // One entry stays one line.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = line.toUtf8() + QByteArrayLiteral("\r\n");
    QMutexLocker lock(&logMutex());
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning().noquote() << "Log.txt:" << f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        qWarning().noquote() << "Log.txt:" << f.errorString();
        return false;
    }
    return true;
}

QString TLog::StepLine(const QDateTime& time, const QString& marker)
{
    return time.toString(QStringLiteral("yy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + marker;
}

bool TLog::AppendStep(const QString& fileName, const QDateTime& time, const QString& marker)
{
    if (fileName.trimmed().isEmpty())
        return true;
    return AppendLine(fileName, StepLine(time, marker));
}
