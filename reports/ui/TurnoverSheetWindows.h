#pragma once

#include "core/WindowOpener.h"

// The openers of the employee turnover sheets (513 by day, 514 by month or
// date range) and the month contrast sheets (509 employees, 510 item
// categories). Called once by the start-up sequence.
void RegisterTurnoverSheetWindows(const TOpenerSink& add);
