#pragma once

#include "core/Errors.h"

#include <functional>

// The message of the failure the call raises; empty when it raises none.
inline QString ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return QString();
}
