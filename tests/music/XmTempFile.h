// Paths for the files a test writes, inside a folder of this process's own, so that test
// programs running side by side never share a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

struct XmTempFolder {
    std::string path;
    XmTempFolder()
    {
        std::string pattern = ::testing::TempDir() + "xm_tests_XXXXXX";
        const char* made = mkdtemp(pattern.data());
        path = made ? std::string(made) + "/" : ::testing::TempDir();
    }
    ~XmTempFolder() { rmdir(path.c_str()); } // empty once every test removed its files
};

inline std::string XmTempPath(const std::string& name)
{
    static const XmTempFolder folder;
    return folder.path + name;
}
