/*
 * Gives tests a folder that runs out of space on demand, either by really filling a small mounted
 * file system or by making this process's write() calls fail there. The constructor chooses the
 * way, Fill makes space run out and the destructor undoes it. The armed flag and the folder path
 * are shared by the whole process, so only one folder can be armed at a time.
 */
#include "core/testsupport/FullDisk.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString kFiller = QStringLiteral(".filler");

// The folder whose writes fail while the interposed write() is armed.
std::atomic<bool> g_armed{false};
std::mutex g_folderLock;
QByteArray g_folder;

using TWrite = ssize_t (*)(int, const void*, size_t);

TWrite realWrite()
{
    // RTLD_NEXT finds the next write after this program's own; calling write() by name here would
    // recurse.
    static const auto real = reinterpret_cast<TWrite>(dlsym(RTLD_NEXT, "write"));
    return real;
}

bool inFullFolder(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    const std::lock_guard<std::mutex> hold(g_folderLock);
    // The folder ends in a slash, so "/t/disk/" matches "/t/disk/a" but not "/t/disk2/a". The
    // length check comes first because readlink adds no terminator.
    return size_t(n) > size_t(g_folder.size()) &&
           std::memcmp(target, g_folder.constData(), g_folder.size()) == 0;
}

} // namespace

// Every write() of the test program passes here; while a full disk is armed,
// those into its folder fail as a full disk's do.
extern "C" ssize_t write(int fd, const void* buffer, size_t count)
{
    if (g_armed.load(std::memory_order_relaxed) && count > 0 && inFullFolder(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return realWrite()(fd, buffer, count);
}

TFullDisk::TFullDisk()
{
    m_folder = QDir(m_dir.path()).filePath(QStringLiteral("disk"));
    QDir().mkpath(m_folder);
    // A memory file system of 1 MB, where mounting is allowed.
    m_mounted = ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs",
                                            MS_NOSUID | MS_NODEV, "size=1m,mode=0755") == 0;
}

TFullDisk::~TFullDisk()
{
    // Disarmed and unmounted here, before the destructor of m_dir removes the folder that served
    // as mount point.
    g_armed = false;
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

QString TFullDisk::FilePath(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

void TFullDisk::Put(const QString& name, const QByteArray& bytes) const
{
    QFile f(FilePath(name));
    // The flush pushes buffered bytes out, so a failed write shows here.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        qFatal("TFullDisk: cannot put %s", qPrintable(name));
}

void TFullDisk::Fill()
{
    if (m_mounted) {
        // Every block the file system has left goes to the filler.
        QFile filler(FilePath(kFiller));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            qFatal("TFullDisk: cannot fill the disk");
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        // Single bytes use up what was too small for a whole block.
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(g_folderLock);
        // Canonical because the links under /proc hold resolved paths. It is set before arming, as
        // an empty folder would match every path.
        g_folder = QFile::encodeName(QDir(m_folder).canonicalPath()) + '/';
    }
    g_armed = true;
}

QMap<QString, QByteArray> TFullDisk::Files() const
{
    QMap<QString, QByteArray> files;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (m_mounted && name == kFiller)
            continue;
        QFile f(dir.filePath(name));
        files.insert(name,
                     f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<directory or unreadable>"));
    }
    return files;
}
