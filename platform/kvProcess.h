// This process's environment, its threads, and other programs run from it (tools run by
// tests, the encoder a capture feeds).
#pragma once

#include <cstdio>
#include <string>

// Runs commandLine through the system's command interpreter (sh, cmd.exe: both take
// "program args >out 2>err") and waits for it. Returns its exit code, or -1 when it could
// not be run or did not exit by itself (a signal on POSIX).
int kvProcessRunCommand(const char* commandLine);

// Sets the environment variable name to value for this process; a null value removes it.
void kvProcessSetEnvironment(const char* name, const char* value);

// Number of threads this process runs now, the caller's included (0 when the system does
// not tell).
int kvProcessThreadCount();

// Starts commandLine through the command interpreter with a pipe to its standard input
// (binary). Null when it could not be started. Writing to a program that has ended fails
// instead of ending this process.
std::FILE* kvProcessOpenInputPipe(const char* commandLine);
// Closes the pipe and waits for the program: its exit code, or -1 as kvProcessRunCommand.
int kvProcessCloseInputPipe(std::FILE* pipe);

// True when the program is found on the PATH (as it stands, or with the system's
// executable suffix).
bool kvProcessFindProgram(const char* name);

// The text quoted as one word for the command interpreter.
std::string kvProcessQuote(const char* text);
