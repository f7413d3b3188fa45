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
};

struct kvShowData {
    kvShowBlock container; // a "-KV-" scene container whose root is a scene with a clock
    kvShowBlock overlay;   // an image laid over the whole screen
    kvShowBlock song;      // an XM module; the song position drives the timeline
};

// The show built into the program.
kvShowData kvEmbeddedShowData();
