#pragma once

#include <QString>
#include <cstdint>

namespace Bench {

class Db;

// Writes the database of a salon that has run for scale times ten years
// into a new file made from the schema files (a file already there is
// replaced), then gathers the query planner's statistics of its tables.
// Scale 1 is 200,000 members, 250,000 money, time and package cards with
// their accounts, 60 employees in 6 jobs with commission settings, 800
// services and 1,200 products bought in by the stock room and 1,000,000
// settled bills of 1 to 8 lines over the opening hours and the week's
// rhythm, with their employees and commission, pay lines in every pay mode
// of the front desk, the card and points bookings of the ledger, card
// operations with their commission and a sale-out bill per product line,
// ending on 2025-12-31. Every row is one the program writes itself: the
// codes and types it uses, every account's stored balances as its ledger
// gives them, every bill's totals as its lines and its pay lines add up.
// The same seed and scale give the same database. Prints a line of counts
// unless quiet.
void GenerateSalon(const QString& file, double scale, std::uint64_t seed, bool quiet = false);

// Writes again, from the sale tables, the employees' daily item turnover
// (Empl_DayItemTurnover) as the program's back calculation leaves it.
void RebuildDayTurnover(Db& db);

} // namespace Bench
