#include "core/vx_DataBaseUpgradeTools.h"

#include "core/DbTime.h"
#include "core/Errors.h"
#include "core/Gb2312.h"
#include "core/vx_StreamTools.h"

#include <QIODevice>
#include <QRegularExpression>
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

// The value of a name in a plain parameter text "name=value; name=value":
// names compared without regard to ASCII letter case, a name beginning at
// the start of the text or after a ';' and any spaces; the value runs to the
// next ';' and is trimmed. Empty when the name is absent.
QString paramValue(const QString& text, const QString& name)
{
    qsizetype pos = 0;
    while (pos <= text.size()) {
        if (text.mid(pos, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
            pos + name.size() < text.size() && text.at(pos + name.size()) == QLatin1Char('=')) {
            const qsizetype start = pos + name.size() + 1;
            qsizetype stop = text.indexOf(QLatin1Char(';'), start);
            if (stop < 0)
                stop = text.size();
            return trimControls(text.mid(start, stop - start));
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), pos);
        if (semi < 0)
            break;
        pos = semi + 1;
        while (pos < text.size() && text.at(pos) == QLatin1Char(' '))
            ++pos;
    }
    return QString();
}

// "yyyy-MM-dd", optionally followed by " HH:mm:ss", whatever the regional
// settings. Throws for any other text.
QDateTime parseStdDateTime(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime t = m.capturedLength(4) > 0
                            ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt())
                            : QTime(0, 0);
        if (d.isValid() && t.isValid())
            return QDateTime(d, t);
    }
    RaiseError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

int parseDecimal(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        RaiseError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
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
                lastUpgrade = parseStdDateTime(value);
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
                const QString date = paramValue(header, QStringLiteral("UpgradeDate"));
                if (!date.isEmpty())
                    statementDate = parseStdDateTime(date);
                const QString types = paramValue(header, QStringLiteral("DataBaseTypes"));
                if (!types.isEmpty())
                    mask = parseDecimal(types);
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
