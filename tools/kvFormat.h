// printf-style formatting into a string, for the inspection tools' text output.
#pragma once

#include "kvPrintfFormat.h"

#include <cstddef>
#include <string>

std::string kvFormat(const char* format, ...) KV_PRINTF_FORMAT(1, 2);

// Two spaces per level of a printed tree, for up to 32 levels; a deeper line carries its
// level in brackets instead, so that the text of a deep tree grows with its size alone.
std::string kvIndent(size_t level);
