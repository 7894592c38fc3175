/*
 * Lets one opening at a time use the box per user, by holding an exclusive lock on a file in the
 * user's own folder. acquire() works out the path, checks folder and file, and keeps the
 * descriptor in m_fd while the lock is held. The system drops the lock when the process ends, so a
 * crash leaves no latch behind.
 */
#include "InUseLatch.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dialink {

namespace {

// A folder that only the user can write into.
bool isOwnFolder(const std::string& folder, uid_t uid)
{
    struct stat info
    {};
    // lstat() does not follow links, so a symbolic link to a folder is refused.
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (info.st_mode & S_IWUSR) != 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The user's home folder from the user database; empty when there is none.
std::string homeFolder(uid_t uid)
{
    struct passwd entry
    {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // Asks the user database and not HOME, so processes with different environments agree on the
    // folder.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

std::string fallbackFolder(uid_t uid)
{
    return "/tmp/dialink-" + std::to_string(uid);
}

std::string latchFolder()
{
    if (const char* test = secure_getenv("DIALINK_TEST_LATCH_DIR"); test && test[0] == '/')
        return test;
    const uid_t uid = geteuid();
    const std::string home = homeFolder(uid);
    if (!home.empty() && isOwnFolder(home, uid))
        return home;
    return fallbackFolder(uid);
}

} // namespace

TInUseLatch::~TInUseLatch()
{
    release();
}

std::string TInUseLatch::path()
{
    const std::string folder = latchFolder();
    return folder + (folder == fallbackFolder(geteuid()) ? "/dialink.lock" : "/.dialink.lock");
}

bool TInUseLatch::acquire()
{
    // A second opening in the same process fails here.
    if (m_fd >= 0)
        return false;
    const uid_t uid = geteuid();
    const std::string file = path();
    const std::string folder = file.substr(0, file.rfind('/'));
    if (folder == fallbackFolder(uid) && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // The folder must be the user's own: a folder another user made is not
    // a place for this user's latch.
    if (!isOwnFolder(folder, uid))
        return false;
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct stat info
    {};
    // Checks the opened descriptor, so the file tested is the one that gets locked.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != uid) {
        close(fd);
        return false;
    }
    // Fails at once instead of waiting for the holder.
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
    // The file itself stays: if it were deleted, two processes could lock different files of the
    // same name.
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}

} // namespace dialink
