#include "InUseLatch.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dialink {

TInUseLatch::~TInUseLatch()
{
    release();
}

std::string TInUseLatch::path()
{
    const char* runtime = secure_getenv("XDG_RUNTIME_DIR");
    struct stat info
    {};
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
        return std::string(runtime) + "/dialink.lock";
    return "/tmp/dialink-" + std::to_string(geteuid()) + ".lock";
}

bool TInUseLatch::acquire()
{
    if (m_fd >= 0)
        return false;
    const int fd = open(path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // A file another user placed there is not ours to lock.
    struct stat info
    {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void TInUseLatch::release()
{
    if (m_fd < 0)
        return;
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}

} // namespace dialink
