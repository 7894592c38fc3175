#include "core/IniFile.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>
#include <stdexcept>

namespace {

QMutex g_iniMutex;

QStringList readLines(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeLines(const QString& fileName, const QStringList& lines)
{
    const bool isNew = !QFile::exists(fileName);
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(("无法写入文件 " + fileName + ": " + f.errorString()).toStdString());
    QByteArray data;
    for (const QString& l : lines) {
        data += l.toUtf8();
        data += "\r\n";
    }
    f.write(data);
    if (!f.commit())
        throw std::runtime_error(("无法写入文件 " + fileName + ": " + f.errorString()).toStdString());
    // The file may hold the proxy password: a new file is readable by its
    // owner only (an existing file keeps the permissions it was given).
    if (isNew)
        QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
}

bool isSectionHeader(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        if (name)
            *name = t.mid(1, t.size() - 2).trimmed();
        return true;
    }
    return false;
}

bool keyOf(const QString& line, QString* key, QString* value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')))
        return false;
    *key = line.left(eq).trimmed();
    if (value) {
        QString v = line.mid(eq + 1).trimmed();
        if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                              (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

struct Location
{
    int sectionLine = -1; // header line of the section
    int sectionEnd = -1;  // index after the last non-empty line of the section
    int keyLine = -1;
};

Location locate(const QStringList& lines, const QString& section, const QString& key)
{
    Location loc;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionHeader(lines[i], &name)) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                loc.sectionLine = i;
                loc.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!lines[i].trimmed().isEmpty())
            loc.sectionEnd = i + 1;
        QString k;
        if (loc.keyLine < 0 && keyOf(lines[i], &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
            loc.keyLine = i;
    }
    return loc;
}

} // namespace

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    QMutexLocker lock(&g_iniMutex);
    const QStringList lines = readLines(m_fileName);
    const Location loc = locate(lines, section, key);
    if (loc.keyLine < 0)
        return std::nullopt;
    QString k, v;
    keyOf(lines[loc.keyLine], &k, &v);
    return v;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    QMutexLocker lock(&g_iniMutex);
    QStringList lines = readLines(m_fileName);
    const Location loc = locate(lines, section, key);
    const QString line = key + QLatin1Char('=') + value;
    if (loc.keyLine >= 0) {
        lines[loc.keyLine] = line;
    } else if (loc.sectionLine >= 0) {
        lines.insert(loc.sectionEnd, line);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(line);
    }
    writeLines(m_fileName, lines);
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    QMutexLocker lock(&g_iniMutex);
    QStringList lines = readLines(m_fileName);
    const Location loc = locate(lines, section, key);
    if (loc.keyLine < 0)
        return;
    lines.removeAt(loc.keyLine);
    writeLines(m_fileName, lines);
}
