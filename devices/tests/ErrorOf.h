#pragma once

#include "core/Errors.h"

#include <QString>
#include <functional>

// The message of what the call raises; empty when it raises nothing.
inline QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return QString();
}
