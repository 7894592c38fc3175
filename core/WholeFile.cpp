#include "core/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

namespace {

QByteArray pathOf(const QString& fileName)
{
    return QFile::encodeName(fileName);
}

// A name beside the file that no file has yet: "<name>.<tag><random>".
QString besideName(const QString& fileName, const char* tag)
{
    const QString random = QString::number(QRandomGenerator::global()->generate64() % 0xFFFFFFFFFFull, 36);
    return fileName + QLatin1Char('.') + QLatin1String(tag) + random;
}

bool fail(QString* error, int errorNumber)
{
    if (error)
        *error = ReasonOf(errorNumber);
    return false;
}

// Writes every byte to the descriptor; false (errno set) when the disk
// takes fewer.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(std::min<qint64>(left, 1 << 20)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

// The new file beside fileName with the bytes, on the disk and whole, with
// the permissions of the file it will replace; its name in written.
bool writeBeside(const QString& fileName, const QByteArray& bytes, QString& written, QString* error)
{
    struct stat old
    {};
    const bool replaces = ::stat(pathOf(fileName).constData(), &old) == 0;
    if (replaces && S_ISDIR(old.st_mode))
        return fail(error, EISDIR);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        written = besideName(fileName, "part");
        // A new file gets the usual permissions (0666 less the umask).
        fd = ::open(pathOf(written).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(error, errno);
    }
    if (fd < 0)
        return fail(error, EEXIST);
    int problem = 0;
    struct stat made
    {};
    if (replaces && ::fchmod(fd, old.st_mode & 07777) != 0)
        problem = errno;
    // Every byte checked on the way, then on the disk, then counted there:
    // a buffered write can report success and lose its last part.
    if (!problem && !writeAll(fd, bytes))
        problem = errno;
    if (!problem && ::fsync(fd) != 0)
        problem = errno;
    if (!problem && ::fstat(fd, &made) != 0)
        problem = errno;
    if (!problem && made.st_size != bytes.size())
        problem = ENOSPC;
    if (::close(fd) != 0 && !problem)
        problem = errno;
    if (problem) {
        ::unlink(pathOf(written).constData());
        written.clear();
        return fail(error, problem);
    }
    return true;
}

// Syncs the folder, so that the new name is on the disk too.
void syncFolder(const QString& fileName)
{
    const int fd = ::open(pathOf(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString ReasonOf(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入的权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件夹不存在");
    case EISDIR:
        return QStringLiteral("已有同名的文件夹");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

bool Read(const QString& fileName, qint64 maxBytes, QByteArray& bytes, QString* error)
{
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(fileName);
    if (!info.exists())
        return refuse(ReasonOf(ENOENT));
    // A pipe would wait for a writer and a device never end.
    if (!info.isFile())
        return refuse(QStringLiteral("不是文件"));
    const QString tooLarge = QStringLiteral("文件超过%1KB").arg(maxBytes / 1024);
    if (info.size() > maxBytes)
        return refuse(tooLarge);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("文件无法读取"));
    bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        bytes.clear();
        return refuse(tooLarge);
    }
    return true;
}

bool Write(const QString& fileName, const QByteArray& bytes, QString* error)
{
    TSet set;
    return set.Add(fileName, bytes, error) && set.Commit(nullptr, error);
}

TSet::~TSet()
{
    drop();
}

void TSet::drop()
{
    for (const TEntry& e : std::as_const(m_entries))
        if (!e.written.isEmpty() && !e.placed)
            ::unlink(pathOf(e.written).constData());
    m_entries.clear();
}

bool TSet::Add(const QString& fileName, const QByteArray& bytes, QString* error)
{
    TEntry entry;
    // A link is followed: the file it names is written, the link stays.
    const QFileInfo info(fileName);
    entry.fileName = !info.isSymLink() ? fileName
                     : info.exists()   ? info.canonicalFilePath()
                                       : info.symLinkTarget();
    if (!writeBeside(fileName, bytes, entry.written, error)) {
        drop();
        return false;
    }
    m_entries.append(entry);
    return true;
}

bool TSet::Commit(QString* failedFile, QString* error)
{
    int problem = 0;
    qsizetype at = 0;
    for (; at < m_entries.size() && !problem; ++at) {
        TEntry& e = m_entries[at];
        const QByteArray target = pathOf(e.fileName);
        struct stat old
        {};
        const bool replaces = ::lstat(target.constData(), &old) == 0;
        // A folder that has come to take the name is never replaced.
        if (replaces && S_ISDIR(old.st_mode)) {
            problem = EISDIR;
            break;
        }
        // The old file keeps a second name until every new one is in place.
        if (m_entries.size() > 1 && replaces) {
            e.kept = besideName(e.fileName, "old");
            e.keptAsLink = ::link(target.constData(), pathOf(e.kept).constData()) == 0;
            if (!e.keptAsLink && ::rename(target.constData(), pathOf(e.kept).constData()) != 0) {
                e.kept.clear();
                problem = errno;
                break;
            }
        }
        if (::rename(pathOf(e.written).constData(), target.constData()) != 0) {
            problem = errno;
            break;
        }
        e.placed = true;
    }
    if (problem) {
        if (failedFile)
            *failedFile = m_entries.at(at).fileName;
        // The old files back in their places, the new ones gone.
        for (qsizetype i = at; i >= 0; --i) {
            const TEntry& e = m_entries.at(i);
            if (!e.kept.isEmpty() && !e.placed && e.keptAsLink)
                ::unlink(pathOf(e.kept).constData()); // the old file never left its name
            else if (!e.kept.isEmpty())
                ::rename(pathOf(e.kept).constData(), pathOf(e.fileName).constData());
            else if (e.placed)
                ::unlink(pathOf(e.fileName).constData());
        }
        drop();
        return fail(error, problem);
    }
    for (const TEntry& e : std::as_const(m_entries))
        if (!e.kept.isEmpty())
            ::unlink(pathOf(e.kept).constData());
    if (!m_entries.isEmpty())
        syncFolder(m_entries.first().fileName);
    m_entries.clear();
    return true;
}

} // namespace WholeFile
