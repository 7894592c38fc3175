#pragma once

// Installs the stock room's alert list as the reminder queue's source of
// stock alerts (done when the material module is created).
void InstallStockAlertSmsSource();
