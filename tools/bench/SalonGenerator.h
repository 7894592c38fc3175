#pragma once

#include <QString>
#include <cstdint>

namespace Bench {

// Writes the database of a salon that has run for scale times ten years
// into a new file made from the schema files (a file already there is
// replaced), then gathers the query planner's statistics of its tables.
// Scale 1 is 200,000 members, 250,000 money, time and package cards with
// their accounts, 60 employees in 6 jobs with commission rows, 800 services
// and 1,200 products and 1,000,000 settled bills of 1 to 8 lines over the
// opening hours and the week's rhythm, with their employees, pay lines in
// every pay mode, first-in matched ledger debits, card operations with
// commission and stock-out bills, ending on 2025-12-31. The same seed and
// scale give the same database. Prints a line of counts unless quiet.
void GenerateSalon(const QString& file, double scale, std::uint64_t seed, bool quiet = false);

} // namespace Bench
