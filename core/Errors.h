#pragma once

#include <QString>
#include <stdexcept>

// Failures carry a message in the system's words. They are thrown as
// EKorvaneError (a std::runtime_error whose what() is UTF-8) and shown by the
// windows in a box titled "提示".
class EKorvaneError : public std::runtime_error
{
public:
    explicit EKorvaneError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

[[noreturn]] inline void RaiseError(const QString& message)
{
    throw EKorvaneError(message);
}

inline QString ErrorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}
