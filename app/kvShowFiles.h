// The show a command line names: --show FILE.kv|FILE.gltf|FILE.glb (a glTF scene is
// imported into a container here, through the importer), --song FILE.xm and --overlay
// IMAGE, read into the blocks of a kvShowData in place of the embedded ones. A show of
// its own plays without the embedded song and overlay unless they are named. Main thread,
// before the demo fills the class registry (an import fills and frees it itself).
#pragma once

#include "kvDemoOptions.h"
#include "kvShowData.h"

#include <string>

// Replaces the blocks the options name; false with error (naming the file and what is
// wrong with it) when one cannot be read or imported. Import warnings go to stderr.
bool kvReadShowFiles(const kvDemoOptions& options, kvShowData& show, std::string& error);

// Imports the glTF scene at path into the container block: its bytes (the container the
// import makes), name, path and sources, the sources set also when the import is refused
// (so that --watch looks at the file that was missing). Warnings go to stderr after the
// program's name. The registry must create the neutral classes. False with error when
// refused, the bytes unchanged.
bool kvImportShowScene(const char* program, const std::string& path, kvShowBlock& container, std::string& error);
