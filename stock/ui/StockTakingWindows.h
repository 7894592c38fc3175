#pragma once

#include "core/WindowOpener.h"

// The openers of the stock count window and the supplier list.
void RegisterStockTakingWindows(const TOpenerSink& add);
