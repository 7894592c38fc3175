#pragma once

#include <string>

namespace dialink {

// Marks the box as in use for every process of the current user: an exclusive
// lock on a file in the user's runtime folder ($XDG_RUNTIME_DIR/dialink.lock,
// or /tmp/dialink-<uid>.lock when the variable names no folder). The lock is
// released by release() and, when a process ends without it, by the system.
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

    static std::string path();

private:
    int m_fd = -1;
};

} // namespace dialink
