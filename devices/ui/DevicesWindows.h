#pragma once

#include "core/WindowOpener.h"

// Makes the windows of this subsystem known to the window dispatcher: one
// opener per window id. Called once by the start-up sequence.
void RegisterDevicesWindows(const TOpenerSink& add);
// Gives the visual-card module its windows (reading dialog, making window,
// option dialogs, format editor). Part of RegisterDevicesWindows.
void InstallVisualCardWindows();
