// Paths for the files a test writes, inside a folder of this process's own, so that test
// programs running side by side never share a file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

struct XmTempFolder {
    std::string path;
    XmTempFolder()
    {
        std::random_device random;
        std::error_code error;
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
            std::string candidate = ::testing::TempDir() + "xm_tests_" + std::to_string(random());
            if (std::filesystem::create_directory(candidate, error))
                path = candidate + "/";
        }
        if (path.empty())
            path = ::testing::TempDir();
    }
    ~XmTempFolder()
    {
        std::error_code error;
        std::filesystem::remove(path, error); // empty once every test removed its files
    }
};

inline std::string XmTempPath(const std::string& name)
{
    static const XmTempFolder folder;
    return folder.path + name;
}
