#include "core/IniFile.h"

#include "core/Errors.h"

#include "core/WholeFile.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringList>
#include <stdexcept>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <time.h>
#endif
#include <algorithm>

namespace {

QMutex g_iniMutex;

// The file's text: UTF-8 when its bytes are valid UTF-8, otherwise the
// Windows code page of older installations (GB18030 reads every GB2312 and
// GBK byte sequence).
QString decodeFile(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder codePage("GB18030");
        text = codePage.decode(bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QStringList readFileLines(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = decodeFile(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

#ifdef Q_OS_UNIX
// The lines of each file read, kept while the file stays the same: the
// program asks for a few settings on every logged step, and reading and
// decoding the whole file each time showed in the settle. A file is the
// same while its inode, size and times are; a save replaces the file, so it
// gets a new inode. The file system stamps times coarsely, so a file changed
// in the last tenth of a second is not kept: a second write in place within one tick
// could otherwise keep its stamp.
struct CachedFile
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec changed = {};
    struct timespec modified = {};
    QStringList lines;
};

QHash<QString, CachedFile>& fileCache()
{
    static QHash<QString, CachedFile> cache;
    return cache;
}

bool sameFile(const CachedFile& c, const struct stat& st)
{
    return c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size &&
           c.changed.tv_sec == st.st_ctim.tv_sec && c.changed.tv_nsec == st.st_ctim.tv_nsec &&
           c.modified.tv_sec == st.st_mtim.tv_sec && c.modified.tv_nsec == st.st_mtim.tv_nsec;
}
#endif

// Called with the file mutex held.
QStringList readLines(const QString& fileName)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) {
        fileCache().remove(fileName);
        return {};
    }
    auto it = fileCache().constFind(fileName);
    if (it != fileCache().constEnd() && sameFile(*it, st))
        return it->lines;
    CachedFile c;
    c.device = st.st_dev;
    c.inode = st.st_ino;
    c.size = st.st_size;
    c.changed = st.st_ctim;
    c.modified = st.st_mtim;
    c.lines = readFileLines(fileName);
    // A file changed while it was read is read again next time.
    struct stat after = {};
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto ns = [](const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    const bool settled = ns(now) - std::max(ns(st.st_mtim), ns(st.st_ctim)) >= 100000000;
    if (settled && ::stat(QFile::encodeName(fileName).constData(), &after) == 0 && sameFile(c, after))
        fileCache().insert(fileName, c);
    else
        fileCache().remove(fileName);
    return c.lines;
#else
    return readFileLines(fileName);
#endif
}

void writeLines(const QString& fileName, const QStringList& lines)
{
    // The file may hold the proxy password: a new file is created readable by
    // its owner only before anything is written to it, and the save below
    // keeps the permissions of the file it replaces.
    if (!QFile::exists(fileName)) {
        QFile created(fileName);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner) &&
            !QFile::exists(fileName))
            throw std::runtime_error(
                ("无法写入文件 " + fileName + ": " + created.errorString()).toStdString());
    }
    QByteArray data;
    for (const QString& l : lines) {
        data += l.toUtf8();
        data += "\r\n";
    }
    QString why;
    if (!WholeFile::Write(fileName, data, &why))
        throw std::runtime_error(("无法写入文件 " + fileName + ": " + why).toStdString());
}

bool hasLineBreak(const QString& text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0B) || c == QChar(0x0C) ||
            c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0))
            return true;
    return false;
}

// Refuses names and values that would not stay one line of their own.
void checkWritable(const QString& section, const QString& key, const QString& value)
{
    const QString where = QStringLiteral("[%1] %2").arg(section, key);
    if (hasLineBreak(section) || hasLineBreak(key))
        RaiseError(QStringLiteral("配置项名称不能含有换行：%1").arg(where.simplified()));
    if (section.trimmed().isEmpty() || section.contains(QLatin1Char(']')))
        RaiseError(QStringLiteral("配置节名称不正确：%1").arg(section));
    const QString k = key.trimmed();
    if (k.isEmpty() || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('[')) ||
        k.startsWith(QLatin1Char(';')))
        RaiseError(QStringLiteral("配置项名称不正确：%1").arg(where));
    if (hasLineBreak(value))
        RaiseError(QStringLiteral("配置项 %1 的值不能含有换行").arg(where));
}

bool isQuoted(const QString& v)
{
    return v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                             (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))));
}

// The value as it is stored: enclosed in double quotes when the reader would
// otherwise change it.
QString storedValue(const QString& value)
{
    if (value != value.trimmed() || isQuoted(value))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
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
        if (isQuoted(v))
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
    checkWritable(section, key, value);
    QMutexLocker lock(&g_iniMutex);
    QStringList lines = readLines(m_fileName);
    const Location loc = locate(lines, section, key);
    const QString line = key.trimmed() + QLatin1Char('=') + storedValue(value);
    if (loc.keyLine >= 0) {
        // The file already says so: not written again (each save syncs).
        if (lines[loc.keyLine] == line)
            return;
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
