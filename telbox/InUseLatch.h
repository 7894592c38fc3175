#pragma once

#include <string>

namespace dialink {

// Marks the box as in use for every process of the current user, whatever the
// process's environment (a desktop session, a service, a cron job and an ssh
// session of one user all meet the same latch): an exclusive lock on the file
// .dialink.lock in the user's home folder as the user database names it
// (never $HOME or $XDG_RUNTIME_DIR). Only the user can create that file, so
// another user cannot take the latch away. A user whose home folder is
// missing or not the user's own keeps the latch in /tmp/dialink-<uid>/, a
// folder of the user's own (refused when another user made it). The system
// releases the lock when the process ends, however it ends (also SIGKILL).
//
// For the library's tests, DIALINK_TEST_LATCH_DIR may name an absolute folder
// of the user's own that holds the latch instead, so that test runs do not
// meet the latch of the user's real box.
class TInUseLatch
{
public:
    TInUseLatch() = default;
    TInUseLatch(const TInUseLatch&) = delete;
    TInUseLatch& operator=(const TInUseLatch&) = delete;
    ~TInUseLatch();

    // Takes the latch; false when this or another process of the user holds it.
    bool acquire();
    void release();
    bool held() const { return m_fd >= 0; }

    // The latch file of the current user.
    static std::string path();

private:
    int m_fd = -1;
};

} // namespace dialink
