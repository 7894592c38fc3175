#pragma once

#include "core/WindowOpener.h"

// The business status window (610).
void RegisterBusinessWindows(const TOpenerSink& add);
