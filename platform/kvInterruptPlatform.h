// The platform side of kvInterrupt: each platform installs its handlers, which call
// kvInterruptArrived for every request. Called once, on the main thread.
#pragma once

void kvInterruptInstallHandlers();

// Records one request; the second pending one ends the process. Safe in a signal handler.
void kvInterruptArrived();
