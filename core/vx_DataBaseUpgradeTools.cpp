#include "core/vx_DataBaseUpgradeTools.h"

#include "core/Conversion.h"
#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/vx_DateTimeTools.h"
#include "core/vx_StrTools.h"
#include "core/vx_StreamTools.h"

#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

namespace {

// Trims spaces and control characters (everything up to ' ') at both ends.
QString trimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// A script line: UTF-8 when its bytes are valid UTF-8, otherwise GB2312 (the
// code page older scripts were written in). A byte order mark is dropped.
QString decodeLine(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = Gb2312::decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The date-time without its milliseconds. Statement dates are compared and
// recorded in whole seconds, the form the recorded date is stored in, so a
// date written with a fraction of a second does not run again at every start.
QDateTime wholeSecondsDataBaseUpgradeTools(const QDateTime& dateTime)
{
    const QTime t = dateTime.time();
    return DbTime::wallClock(dateTime.date(), QTime(t.hour(), t.minute(), t.second()));
}

bool isTerminator(const QString& line)
{
    return line == QLatin1String("<->") || line.compare(QLatin1String("go"), Qt::CaseInsensitive) == 0;
}

} // namespace

QDateTime Tvx_DataBaseUpgradeTools::NoUpgradeDate()
{
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

void Tvx_DataBaseUpgradeTools::reportError(const QString& message) const
{
    if (OnError)
        OnError(message);
}

bool Tvx_DataBaseUpgradeTools::ReadStatement(QIODevice& stream, QStringList& sqlLines, QString& header)
{
    sqlLines.clear();
    header.clear();
    for (;;) {
        QString line;
        try {
            line = trimControls(decodeLine(Tvx_StreamTools::ReadLine(stream)));
        } catch (const std::exception&) {
            // The end of the stream (or a read error) ends the script.
            return !sqlLines.isEmpty();
        }
        ++m_lineCount;
        if (line.isEmpty() || line.startsWith(QLatin1String("//")))
            continue;
        if (line.startsWith(QLatin1Char('{'))) {
            const QString part = line.mid(1, line.size() - 2);
            if (!part.isEmpty())
                header = header.isEmpty() ? part : header + QStringLiteral("; ") + part;
            continue;
        }
        if (isTerminator(line))
            return true;
        sqlLines << line;
    }
}

void Tvx_DataBaseUpgradeTools::Execute(QSqlDatabase db, QIODevice& stream, int dataBaseType)
{
    m_dataBaseType = dataBaseType;
    m_lineCount = 0;
    if (!stream.isSequential())
        stream.seek(0);

    QDateTime lastUpgrade = NoUpgradeDate();
    QDateTime newestRun = NoUpgradeDate();
    bool recordExists = false;
    try {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select sValue from SysInfo where sName='UpgradeDate'")))
            RaiseError(q.lastError().text());
        if (q.next()) {
            recordExists = true;
            const QString value = q.value(0).toString();
            if (!value.isEmpty())
                lastUpgrade = Tvx_DateTimeTools::ParseStdDateTime(value);
        }
    } catch (const std::exception& e) {
        lastUpgrade = NoUpgradeDate();
        reportError(ErrorText(e));
    }

    QStringList sqlLines;
    QString header;
    while (ReadStatement(stream, sqlLines, header)) {
        QDateTime statementDate = NoUpgradeDate();
        int mask = 0;
        if (!header.isEmpty()) {
            try {
                const QString date = Tvx_StrTools::GetParamValue(header, QStringLiteral("UpgradeDate"));
                if (!date.isEmpty())
                    statementDate = wholeSecondsDataBaseUpgradeTools(Tvx_DateTimeTools::ParseStdDateTime(date));
                const QString types = Tvx_StrTools::GetParamValue(header, QStringLiteral("DataBaseTypes"));
                if (!types.isEmpty())
                    mask = Conversion::ToIntOrRaise(types);
            } catch (const std::exception& e) {
                // A header that cannot be read leaves its statement out.
                reportError(QStringLiteral("(line: %1)").arg(m_lineCount) + ErrorText(e));
                continue;
            }
        }
        if (mask != 0 && (mask & m_dataBaseType) == 0)
            continue;
        if (sqlLines.isEmpty() || statementDate <= lastUpgrade)
            continue;
        // A statement that fails still counts as run.
        if (statementDate > newestRun)
            newestRun = statementDate;
        QSqlQuery q(db);
        if (!q.exec(sqlLines.join(QLatin1Char('\n'))))
            reportError(QStringLiteral("(line: %1)").arg(m_lineCount) + q.lastError().text());
    }

    if (newestRun > lastUpgrade && recordExists) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("update SysInfo set sValue=:sValue where sName='UpgradeDate'"));
        q.bindValue(QStringLiteral(":sValue"), DbTime::toText(newestRun));
        if (!q.exec())
            RaiseError(q.lastError().text());
    }
}
