/*
 * Each function works out the temporary name afresh from the final path, so writing, renaming and
 * removing share no state and agree only while that path keeps naming the same kind of object.
 */
#include "kvPartFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

std::string kvPartName(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A path that does not exist, or whose status cannot be read, fails this test and gets a part
    // name.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return path;
    return path + ".part";
}

std::string kvCommitPart(const std::string& path)
{
    const std::string part = kvPartName(path);
    if (part == path)
        return {};
    std::error_code error;
    std::filesystem::rename(part, path, error);
    return error ? "cannot rename " + part + " to " + path + ": " + error.message() : std::string();
}

void kvDropPart(const std::string& path)
{
    const std::string part = kvPartName(path);
    std::error_code ignored;
    if (part != path)
        std::filesystem::remove(part, ignored);
}

bool kvWriteWholeFile(const std::string& path, const void* data, size_t size)
{
    std::FILE* out = std::fopen(kvPartName(path).c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(data, 1, size, out) == size;
    // Closing comes first so that it happens even after a short write.
    const bool ok = std::fclose(out) == 0 && written && kvCommitPart(path).empty();
    if (!ok)
        kvDropPart(path);
    return ok;
}
