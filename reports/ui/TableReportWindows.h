#pragma once

#include "core/WindowOpener.h"

// Makes the lists of table-defined reports known: 605 shows its list while
// attendance is kept by hand (the attendance windows hand the id over).
void RegisterTableReportWindows(const TOpenerSink& add);
