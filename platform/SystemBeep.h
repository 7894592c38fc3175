#pragma once

#include <functional>

// The computer's own beep (for readers without a buzzer). The shell installs
// the desktop's beep; without it a beep is only counted.
void SystemBeep();
int SystemBeepCount();
void SetSystemBeepHandler(std::function<void()> handler);
