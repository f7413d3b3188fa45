// Counts the allocations this program's own code makes: operator new (plain and nothrow,
// single and array) and malloc, calloc and realloc are replaced in the test program that
// links kvAllocationCount.cpp, and a call is counted only while counting is on and when
// its caller lies inside the program's code. Our libraries are linked into the program
// statically and libstdc++'s templates are expanded in our code, so both are counted; a
// GL driver's allocations inside the GL calls we make have their callers in the driver's
// libraries and are not. Linux only (glibc's __libc_ entry points). Any thread.
#pragma once

#include <string>

void kvStartCountingAllocations();
// Stops counting and returns the count since the start.
long kvStopCountingAllocations();
// The first callers counted, as offsets into the program for `addr2line -f -C -e`.
std::string kvCountedCallers();
