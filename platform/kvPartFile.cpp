#include "kvPartFile.h"

#include <filesystem>
#include <system_error>

std::string kvPartName(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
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
