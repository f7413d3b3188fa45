/*
 * Splits paths by a table of cases: the folder keeps its trailing slash, and the extension is what
 * follows the last dot of the last part.
 */
#include "kvPathName.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Either slash separates; a leading dot is a name, not an extension.
TEST(kvPathName, SplitsFolderLastPartAndExtension)
{
    // In a.b/c the dot belongs to the folder, so there is no extension.
    const struct {
        std::string_view path, folder, last, extension;
    } cases[] = {
        {"show.kv", "", "show.kv", "kv"},
        {"out/show.mp4", "out/", "show.mp4", "mp4"},
        {"C:\\shows\\a.gltf", "C:\\shows\\", "a.gltf", "gltf"},
        {"a.b/c", "a.b/", "c", ""},
        {"out/.hidden", "out/", ".hidden", ""},
        {"out/archive.tar.gz", "out/", "archive.tar.gz", "gz"},
        {"folder/", "folder/", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(kvPathFolder(c.path), c.folder);
        EXPECT_EQ(kvLastPathPart(c.path), c.last);
        EXPECT_EQ(kvPathExtension(c.path), c.extension);
    }
}
