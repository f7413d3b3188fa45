/*
 * Formats text with vsnprintf and sends it to a stream in blocks. Appending gathers text in a
 * buffer that is written out at 64 KB; the last partial block goes out only with Finish.
 */
#include "kvFormat.h"

#include <cstdarg>
#include <cstdio>

std::string kvFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // The measuring pass uses up its argument list, hence the copy. A negative length, which
    // vsnprintf returns on an error, gives an empty string.
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

std::string kvIndent(size_t level)
{
    constexpr size_t kvIndentLevels = 32;
    if (level <= kvIndentLevels)
        return std::string(2 * level, ' ');
    return std::string(2 * kvIndentLevels, ' ') + kvFormat("[%zu] ", level);
}

kvTextOut& kvTextOut::operator+=(const std::string& text)
{
    constexpr size_t kvBlockBytes = 64 * 1024;
    pending += text;
    if (pending.size() >= kvBlockBytes)
        Flush();
    return *this;
}

void kvTextOut::Flush()
{
    // The write stands before the || so that it still runs after an earlier failure.
    failed = std::fwrite(pending.data(), 1, pending.size(), stream) != pending.size() || failed;
    pending.clear();
}

bool kvTextOut::Finish()
{
    Flush();
    return std::fflush(stream) == 0 && !failed;
}
