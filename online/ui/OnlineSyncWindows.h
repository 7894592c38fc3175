#pragma once

#include "core/WindowOpener.h"

// Makes the item and employee synchronisation windows known to the window
// dispatcher. Called once by the start-up sequence.
void RegisterOnlineSyncWindows(const TOpenerSink& add);
