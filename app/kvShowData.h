// The show a demo plays: its scene container, its overlay picture and its song, each as
// the bytes of one file with the name it came by (the overlay is decoded by its name's
// extension). The demo owns its kvShowData for its whole life: the player streams the song
// from these bytes. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct kvShowBlock {
    std::vector<uint8_t> bytes;
    std::string name;
    std::string path; // the file the bytes are read from again on a reload; "" for none
    // A glTF scene imported from path: every file it is made of (the document, its buffers
    // and images), which --watch looks at; the bytes are the container the import made.
    std::vector<std::string> sources;
};

struct kvShowData {
    kvShowBlock container; // a "-KV-" scene container whose root is a scene with a clock
    kvShowBlock overlay;   // an image laid over the whole screen
    kvShowBlock song;      // an XM module; the song position drives the timeline
};

// The blocks in one order, block i marked by bit 1 << i where a set of them is passed
// (the files --watch found changed).
constexpr int kvShowBlockCount = 3;
constexpr kvShowBlock kvShowData::*kvShowBlocks[kvShowBlockCount] = {&kvShowData::container, &kvShowData::overlay,
                                                                     &kvShowData::song};
enum kvShowBlockBit : unsigned { kvShowContainerBit = 1, kvShowOverlayBit = 2, kvShowSongBit = 4 };

// The show built into the program. Its blocks' paths name the files the build made them
// from, so that --watch reloads a show rebuilt in the same build tree.
kvShowData kvEmbeddedShowData();

// Reads the block's file (its path) into its bytes. False, with the bytes unchanged and
// why in `error`, when the file cannot be read or is empty.
bool kvReadShowBlock(kvShowBlock& block, std::string& error);

// The files a change to which reloads the block: its sources, else its path (none
// without one).
std::vector<std::string> kvShowBlockFiles(const kvShowBlock& block);
