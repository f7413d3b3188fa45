// Small pieces the timing tools in bench/ share: processor-time clocks and the positive
// counts their command lines take. Header only; any thread.
#pragma once

#include <cstdlib>
#include <cstring>
#include <ctime>

// Processor time of the clock (CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID), in ms.
inline double kvCpuMilliseconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// True when argv[i] is name followed by a count above zero: stores the count and steps i
// onto it.
inline bool kvCountOption(int argc, char** argv, int& i, const char* name, int& count)
{
    const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : 0;
    if (std::strcmp(argv[i], name) != 0 || value <= 0)
        return false;
    count = value;
    ++i;
    return true;
}
