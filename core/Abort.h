#pragma once

#include <exception>

// The silent abort: ends the current operation without a further message.
// Whoever runs operations (the event loop's exception handler of the shell)
// catches it and shows nothing.
class EAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
