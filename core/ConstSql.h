#pragma once

#include <QString>
#include <cstddef>

// An SQL text that is part of the program: only a string literal converts to
// it (at compile time), so no typed text, card number or server answer can
// ever become SQL through it. The services that run a caller's SQL text
// (list fillers, the number generator) take it; values go in bound.
class TConstSql
{
public:
    template <std::size_t N>
    consteval TConstSql(const char (&text)[N]) // NOLINT(google-explicit-constructor)
        : m_text(text), m_size(N - 1)
    {}

    QString toString() const { return QString::fromUtf8(m_text, qsizetype(m_size)); }

private:
    const char* m_text;
    std::size_t m_size;
};
