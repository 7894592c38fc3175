#pragma once

// Small pieces the salon benchmarks share: a seeded random source that
// gives the same numbers on every platform, a thin prepared statement on
// the SQLite library for bulk writes and plain reads, timing and the
// printed table.
#include <map>
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Bench {

// splitmix64: small, fast, and the same sequence everywhere.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // From lo to hi, both included.
    int range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    bool chance(double p) { return unit() < p; }
    // An index drawn by the weights.
    template <class Weights> int pick(const Weights& weights)
    {
        double total = 0;
        for (double w : weights)
            total += w;
        double r = unit() * total;
        int i = 0;
        for (double w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return i - 1;
    }

private:
    std::uint64_t m_state;
};

class Db;

// A prepared statement; values bound by position from 1.
class Stmt
{
public:
    Stmt(sqlite3* db, const std::string& sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db) + (": " + sql));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, int v) { return check(sqlite3_bind_int(m_stmt, i, v)); }
    Stmt& bind(int i, std::int64_t v) { return check(sqlite3_bind_int64(m_stmt, i, v)); }
    Stmt& bind(int i, double v) { return check(sqlite3_bind_double(m_stmt, i, v)); }
    Stmt& bind(int i, const std::string& v)
    {
        return check(sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT));
    }
    Stmt& bind(int i, const char* v) { return bind(i, std::string(v)); }
    Stmt& bindNull(int i) { return check(sqlite3_bind_null(m_stmt, i)); }

    // Runs a write; the new row id.
    std::int64_t exec()
    {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return sqlite3_last_insert_rowid(m_db);
    }
    // Steps a read; false at its end (then reset for the next run).
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return false;
    }
    void reset() { sqlite3_reset(m_stmt); }
    sqlite3_stmt* handle() const { return m_stmt; }
    int columns() const { return sqlite3_column_count(m_stmt); }
    std::int64_t integer(int c) const { return sqlite3_column_int64(m_stmt, c); }
    double real(int c) const { return sqlite3_column_double(m_stmt, c); }
    std::string text(int c) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        return t ? std::string(t) : std::string();
    }

private:
    Stmt& check(int rc)
    {
        if (rc != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return *this;
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// An open database file.
class Db
{
public:
    explicit Db(const QString& file)
    {
        if (sqlite3_open(file.toUtf8().constData(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.toStdString());
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* handle() const { return m_db; }
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text + ": " + sql);
        }
    }
    std::int64_t scalar(const std::string& sql)
    {
        Stmt s(m_db, sql);
        const std::int64_t v = s.step() ? s.integer(0) : 0;
        s.reset();
        return v;
    }

private:
    sqlite3* m_db = nullptr;
};

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median time in ms of rounds of a piece of work.
inline double medianMs(int rounds, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        work();
        times.push_back(msSince(start));
    }
    return median(times);
}

// Where a run of work spends its time in SQLite: every statement the
// connection runs while it lives, summed by text; print() lists the
// costliest. Installed by --profile, to say where a slow row's time goes.
class StatementProfile
{
public:
    explicit StatementProfile(sqlite3* db) : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_PROFILE, &StatementProfile::onTrace, this);
    }
    ~StatementProfile() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementProfile(const StatementProfile&) = delete;
    StatementProfile& operator=(const StatementProfile&) = delete;

    // Only what runs while on counts.
    bool on = true;

    void print(int top, int rounds) const
    {
        std::vector<std::pair<std::string, Entry>> v(m_entries.begin(), m_entries.end());
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second.ns > b.second.ns; });
        double ms = 0, runs = 0;
        for (const auto& [text, e] : v)
            ms += e.ns / 1e6 / rounds, runs += double(e.runs) / rounds;
        std::printf("  statements by time, per round (ms, runs); all %zu texts: %.3f ms, %.1f runs\n",
                    v.size(), ms, runs);
        for (int i = 0; i < top && i < int(v.size()); ++i)
            std::printf("  %8.3f %5.1f  %.150s\n", v[size_t(i)].second.ns / 1e6 / rounds,
                        double(v[size_t(i)].second.runs) / rounds, v[size_t(i)].first.c_str());
    }

private:
    struct Entry
    {
        std::int64_t ns = 0;
        std::int64_t runs = 0;
    };
    static int onTrace(unsigned kind, void* self, void* statement, void* ns)
    {
        if (kind == SQLITE_TRACE_PROFILE && static_cast<StatementProfile*>(self)->on) {
            Entry& e = static_cast<StatementProfile*>(self)
                           ->m_entries[sqlite3_sql(static_cast<sqlite3_stmt*>(statement))];
            e.ns += *static_cast<sqlite3_int64*>(ns);
            ++e.runs;
        }
        return 0;
    }
    sqlite3* m_db;
    std::map<std::string, Entry> m_entries;
};

// The resident memory of this process in kB.
inline long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// One line of the printed table: what, the program's time, the plain
// time, their ratio and the goal.
inline void row(const char* what, double ownMs, double plainMs, const char* goal)
{
    std::printf("%-44s %12.3f %12.3f %8.2fx  %s\n", what, ownMs, plainMs, plainMs > 0 ? ownMs / plainMs : 0.0,
                goal);
    std::fflush(stdout);
}

// A line of the table for a figure that has no plain side (a window's
// time, a memory figure).
inline void figure(const char* what, double value, const char* goal)
{
    std::printf("%-44s %12.3f %12s %9s  %s\n", what, value, "-", "-", goal);
    std::fflush(stdout);
}

inline void header(const char* title)
{
    std::printf("\n%s\n%-44s %12s %12s %9s  %s\n", title, "", "program ms", "plain ms", "ratio", "goal");
}

} // namespace Bench
