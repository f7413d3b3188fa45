// Files written under a temporary name beside their own (NAME.part) and renamed to NAME only
// once they are whole, so that a half-written file never carries the name of a finished
// one and an older file of that name stays until the new one replaces it. Any thread; the
// caller owns the file it writes.
#pragma once

#include <cstddef>
#include <string>

// The name to write path under: NAME.part, or path itself when it names something other
// than a regular file (a device, a pipe: nothing a rename could replace).
std::string kvPartName(const std::string& path);

// Renames the finished part to path, replacing a file of that name. Empty on success, else
// what failed in the system's words.
std::string kvCommitPart(const std::string& path);

// Removes the part of path, if there is one (a write that failed or was given up).
void kvDropPart(const std::string& path);

// Writes the size bytes at data as the whole file path, through its part. True when the
// file is whole; otherwise no part is left behind.
bool kvWriteWholeFile(const std::string& path, const void* data, size_t size);
