// What command-line tools ask of the console.
#pragma once

#include <cstdio>

// True when the stream is an interactive terminal (a progress line makes sense there).
bool kvConsoleIsTerminal(FILE* stream);
