#pragma once

#include "core/WindowOpener.h"

// Makes the windows of attendance by shifts known to the window dispatcher:
// the shifts (602), the punching window (603) and the rota (608). Called
// once by the start-up sequence.
void RegisterAttendanceWindows(const TOpenerSink& add);

// The list of table-defined reports that 605 opens while attendance is kept
// by hand; the reports install it at start-up. Empty until then.
TWindowOpener& AttendanceReportListOpener();
