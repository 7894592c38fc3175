#pragma once

#include "core/WindowOpener.h"

// Makes the employee turnover-commission windows known to the window
// dispatcher: 209 the calculation details of a business month, 210 the
// employee performance summary. Called once by the start-up sequence.
void RegisterEmployeeGainWindows(const TOpenerSink& add);
