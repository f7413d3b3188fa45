// The command line of the demo's programs, read from a table of options: each entry names
// its option, the form of its value and the text --help prints for it, and stores the value
// into kvDemoOptions. Every program ends with the same exit codes.
#pragma once

#include "kvDemoOptions.h"

#include <cstdio>

constexpr int kvExitSuccess = 0;
constexpr int kvExitFailure = 1; // the program ran and failed (no device, a file it cannot write)
constexpr int kvExitUsage = 2;   // the command line was wrong

struct kvOption {
    const char* name;      // "--mode"
    const char* valueForm; // "N|WxH", or null for an option without a value
    const char* help;      // one line for --help
    // Stores the value (null for an option without one); false when the value is bad.
    bool (*store)(kvDemoOptions& options, const char* value);
};

struct kvProgramCommandLine {
    const char* program;            // "glimmerdrop"
    const char* synopsis;           // what follows the name on the usage line
    const char* description;        // one paragraph under it
    const kvOption* options;        // the table
    int optionCount;
    // Stores a word that is not an option (an output name); null: the program takes none.
    bool (*storeOperand)(kvDemoOptions& options, const char* word);
    // The options that mean something only to a capture (null-terminated; null: none): one of
    // them without --capture is a usage error.
    const char* const* captureOnly;
};

// The command lines of glimmerdrop and of kvsnapshot (a still of one frame of the show).
const kvProgramCommandLine& kvDemoCommandLine();
const kvProgramCommandLine& kvSnapshotCommandLine();

// Reads argv into options. Returns -1 when the program should run; otherwise the exit code
// to end with at once: kvExitSuccess after --help (printed to out), kvExitUsage after one
// error line naming the bad word or value and the usage (to err).
int kvParseCommandLine(const kvProgramCommandLine& line, int argc, const char* const* argv,
                       kvDemoOptions& options, std::FILE* out, std::FILE* err);

// Reads a display mode as --list-modes prints it ("800x600x32"), as a size ("800x600") or
// as an index into that list ("2"). False when the text is none of these.
bool kvParseMode(const char* text, kvDemoOptions& options);
