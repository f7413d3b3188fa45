// printf-style formatting into a string, for the inspection tools' text output.
#pragma once

#include "kvPrintfFormat.h"

#include <cstddef>
#include <cstdio>
#include <string>

std::string kvFormat(const char* format, ...) KV_PRINTF_FORMAT(1, 2);

// Text written to a stream as it is made, a block at a time, so that a long dump needs no
// memory in proportion to its length. One thread; Finish flushes and tells whether every
// byte was written.
class kvTextOut {
public:
    explicit kvTextOut(std::FILE* stream) : stream(stream) {}
    kvTextOut& operator+=(const std::string& text);
    bool Finish();

private:
    void Flush();

    std::FILE* stream;
    std::string pending;
    bool failed = false;
};

// Two spaces per level of a printed tree, for up to 32 levels; a deeper line carries its
// level in brackets instead, so that the text of a deep tree grows with its size alone.
std::string kvIndent(size_t level);
