#pragma once

// Start-up step: the reminder message queue and the client-access module
// meet the work desk, its counters and background thread, the main window,
// the login's server-time check and the notice window; then the queue is
// made ready and the one fetch of the server's messages starts.
void WireReminderSmsAndClientAccess();
