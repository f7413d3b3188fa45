/*
 * Splits a path at its last separator without copying. Folder and last part are cut at the same
 * index, so joined they give the path back.
 */
#include "kvPathName.h"

namespace {

// Where the last part starts: just after the last separator.
size_t LastPartStart(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

} // namespace

std::string_view kvPathFolder(std::string_view path)
{
    return path.substr(0, LastPartStart(path));
}

std::string_view kvLastPathPart(std::string_view path)
{
    return path.substr(LastPartStart(path));
}

std::string_view kvPathExtension(std::string_view path)
{
    const std::string_view name = kvLastPathPart(path);
    // The last dot decides: "a.tar.gz" gives "gz", and "a." gives an empty extension.
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}
