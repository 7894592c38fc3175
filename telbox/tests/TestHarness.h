/*
 * Cases enter a list during static initialization, before main() starts, and runTests() calls them
 * one after another. The checks report through fail(), which raises one failure count for the
 * whole run; runTests() compares that count before and after a case to decide whether the case
 * failed. A data-driven case sets currentRow() so that a failure names its row.
 */
#pragma once
// A small test runner: TEST_CASE registers a case, CHECK records a failure and
// goes on, REQUIRE ends the case. main() of the test file calls runTests().

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace harness {

struct TCase
{
    const char* name;
    void (*body)();
};

// A static inside a function is built at the first call, so registration finds the list ready
// whatever the order in which the files' static objects are initialized.
inline std::vector<TCase>& cases()
{
    static std::vector<TCase> all;
    return all;
}

inline int& failures()
{
    static int count = 0;
    return count;
}

// Text of the current data row, printed with a failure.
inline std::string& currentRow()
{
    static std::string row;
    return row;
}

// Carries no text, because fail() has already printed the failure when this is thrown.
struct TRequireFailed
{};

inline bool registerCase(const char* name, void (*body)())
{
    cases().push_back({name, body});
    return true;
}

inline void fail(const char* file, int line, const std::string& what)
{
    ++failures();
    // The temporary string with the closing bracket lives until fprintf() has returned, so its
    // c_str() stays valid for the call.
    std::fprintf(
        stderr, "%s:%d: FAILED: %s%s%s\n", file, line, what.c_str(),
        currentRow().empty() ? "" : "  [row: ", currentRow().empty() ? "" : (currentRow() + "]").c_str());
}

template <typename T> std::string show(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Runs every case whose name contains filter; afterEach runs after each case. Returns the exit code.
inline int runTests(int argc, char** argv, const std::function<void()>& beforeEach,
                    const std::function<void()>& afterEach)
{
    const char* filter = argc > 1 ? argv[1] : "";
    int run = 0;
    int failedCases = 0;
    for (const TCase& c : cases()) {
        // An empty filter is found in every name, so a run without an argument takes all cases.
        if (!std::strstr(c.name, filter))
            continue;
        ++run;
        // Taken before beforeEach, so a check that fails in either hook also counts against this
        // case.
        const int before = failures();
        std::fprintf(stderr, "-- %s\n", c.name);
        currentRow().clear();
        beforeEach();
        // Only the exception of REQUIRE is caught here; a different one leaves runTests() and ends
        // the run.
        try {
            c.body();
        } catch (const TRequireFailed&) {
        }
        // Cleared before the hook, so a failure in afterEach is not shown with the last row of the
        // case.
        currentRow().clear();
        afterEach();
        if (failures() != before)
            ++failedCases;
    }
    std::fprintf(stderr, "%d cases, %d failed, %d failed checks\n", run, failedCases, failures());
    // A run that matched no case returns 1, so a mistyped filter does not look like a success.
    return failedCases == 0 && run > 0 ? 0 : 1;
}

} // namespace harness

// Declares the function first so that the initializer can name it, and ends with the head of the
// definition, which the braces after the macro complete.
#define TEST_CASE(name)                                                                                      \
    static void name();                                                                                      \
    static const bool name##_registered = harness::registerCase(#name, name);                                \
    static void name()

// The do-while makes the macro a single statement that needs its semicolon, so it also works
// between if and else.
#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            harness::fail(__FILE__, __LINE__, #condition);                                                   \
    } while (0)

// Each argument is evaluated once, and the references keep a temporary alive for the comparison
// and the message. Both types need an operator<< for show().
#define CHECK_EQ(actual, expected)                                                                           \
    do {                                                                                                     \
        const auto& actual_ = (actual);                                                                      \
        const auto& expected_ = (expected);                                                                  \
        if (!(actual_ == expected_))                                                                         \
            harness::fail(__FILE__, __LINE__,                                                                \
                          std::string(#actual " == " #expected "\n    actual:   ") +                         \
                              harness::show(actual_) + "\n    expected: " + harness::show(expected_));       \
    } while (0)

// Throwing also ends the case from inside a helper function, and the objects of the case are
// destroyed on the way out. Use it on the thread that runs the case, where runTests() can catch
// it.
#define REQUIRE(condition)                                                                                   \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            harness::fail(__FILE__, __LINE__, "required: " #condition);                                      \
            throw harness::TRequireFailed{};                                                                 \
        }                                                                                                    \
    } while (0)
