#pragma once

#include "core/WindowOpener.h"

// Makes the chain-warehouse allot windows known to the window dispatcher:
// 430 the allot confirmation, 432 the allot requests. Called once by the
// start-up sequence, beside the other stock windows.
void RegisterAllotWindows(const TOpenerSink& add);
