// printf-style formatting into a string, for the inspection tools' text output.
#pragma once

#include "kvPrintfFormat.h"

#include <string>

std::string kvFormat(const char* format, ...) KV_PRINTF_FORMAT(1, 2);
