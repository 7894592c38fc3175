#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <functional>
#include <optional>
#include <vector>

// A read over a long run of days, split into consecutive parts that are read
// at the same time, each on a read-only connection of its own to the same
// database file. A salon's ten years are read in a fraction of the time one
// connection takes, and the figures are the same: every part sees the same
// committed state (writers are held off for the moment it takes the parts to
// begin their reads), and the caller puts the parts together in their order.
//
// The work of a part uses only the connection it is given: no module that
// holds a connection of its own, nothing shared without a lock.
namespace ParallelRead {

struct Part
{
    int index = 0;
    QDate first; // first day of the part
    QDate last;  // last day of the part, inclusive
};

// The parts a run of days is read in, at most the machine's cores (and at
// most four), none shorter than minDays: a short run, an unset day or a
// one-core machine gives a single part over the whole run.
QList<Part> Split(const QDate& first, const QDate& last, int minDays = 92);

// As many parts, but of about the same number of bills rather than days: a
// salon's business grows over the years, and the part of the last years
// would hold the most and be the last to end. The bills' numbers follow
// their fill times closely enough to share out by; where they do not (no
// bills in the range, a database without them) the parts are of days.
QList<Part> SplitByBills(const QSqlDatabase& db, const QDate& first, const QDate& last, int minDays = 92);

// Runs work for every part; with more than one part each runs on a thread
// and connection of its own, else on db itself. Returns when every part has
// ended; the first exception a part threw is thrown again then.
void Run(const QSqlDatabase& db, const QList<Part>& parts,
         const std::function<void(const QSqlDatabase&, const Part&)>& work);

// The results of work for every part, in the parts' order.
template <class T>
QList<T> Map(const QSqlDatabase& db, const QList<Part>& parts,
             const std::function<T(const QSqlDatabase&, const Part&)>& work)
{
    std::vector<std::optional<T>> results(parts.size());
    Run(db, parts, [&](const QSqlDatabase& c, const Part& p) { results[p.index] = work(c, p); });
    QList<T> out;
    out.reserve(parts.size());
    for (auto& r : results)
        out.append(std::move(*r));
    return out;
}

// Set by tests: the largest number of parts Split gives (0 = the machine's).
void SetMaxPartsForTesting(int parts);

} // namespace ParallelRead
