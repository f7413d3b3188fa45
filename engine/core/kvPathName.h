// The parts of a file path, with either slash as the separator (a Windows path written on
// the command line or a glTF document's relative names). Pure functions, any thread; the
// views point into the path given.
#pragma once

#include <string_view>

// The folder of path with its final separator ("scenes/" of "scenes/a.gltf"), or empty.
std::string_view kvPathFolder(std::string_view path);

// The part after the last separator ("a.gltf" of "scenes/a.gltf"; all of a bare name).
std::string_view kvLastPathPart(std::string_view path);

// The extension of the last part, without its dot ("avi" of "out/show.avi"); empty when
// there is none or the part's only dot is its first character (".hidden").
std::string_view kvPathExtension(std::string_view path);
