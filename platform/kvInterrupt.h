// Ctrl-C and the system's requests to stop (SIGINT and SIGTERM on POSIX, the console's
// Ctrl-C, Ctrl-Break and close events on Windows), turned into one flag that long work
// polls between its steps, so that it can end cleanly: finish what it has written, remove
// its temporary files and say so. A second request while the first is still pending ends
// the process at once, for work that has stopped polling.
//
// kvInterruptCatch is called on the main thread; kvInterrupted from any thread.
#pragma once

// The exit code of a program that stopped because it was asked to (128 + SIGINT, as shells
// report a process ended by Ctrl-C).
constexpr int kvExitInterrupted = 130;

// Starts catching the requests (once; later calls do nothing). Until then the system's
// default stands: the process ends at once.
void kvInterruptCatch();

// True once a request has arrived.
bool kvInterrupted();

// Acts as if a request had arrived (tests, and a caller that stops for the same reasons).
void kvInterruptRaise();
