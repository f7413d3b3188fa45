// A whole file in memory, read through the engine's file class (kvcWin32File): the show's
// blocks, glTF documents and their buffers, the containers the tools inspect. Any thread
// once the classes are registered; the caller owns the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using kvFileBytes = std::vector<uint8_t>;

// False when the file cannot be opened or read whole (or is larger than the file class
// takes, 2 GB); errno then says why where the system did.
bool kvReadWholeFile(const std::string& path, kvFileBytes& out);
