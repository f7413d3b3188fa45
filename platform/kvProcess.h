// This process's environment, its threads, and other programs run from it (tools run by
// tests).
#pragma once

// Runs commandLine through the system's command interpreter (sh, cmd.exe: both take
// "program args >out 2>err") and waits for it. Returns its exit code, or -1 when it could
// not be run or did not exit by itself (a signal on POSIX).
int kvProcessRunCommand(const char* commandLine);

// Sets the environment variable name to value for this process; a null value removes it.
void kvProcessSetEnvironment(const char* name, const char* value);

// Number of threads this process runs now, the caller's included (0 when the system does
// not tell).
int kvProcessThreadCount();
