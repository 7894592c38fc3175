#pragma once

#include "core/WindowOpener.h"

// Makes the windows of this subsystem known to the window dispatcher: one
// opener per window id. Called once by the start-up sequence.
void RegisterCommissionWindows(const TOpenerSink& add);
