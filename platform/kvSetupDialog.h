// The setup dialog shown before the show: the user steps through the display modes and
// switches the sound on or off, then starts the show (OK) or leaves (Cancel, Escape).
// Windows runs it as a dialog on template 104, Linux as a GTK window laid out the same way.
// Main thread only; modal (returns when the user has decided).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct kvSetupChoice {
    int32_t modeIndex = 0; // index into the item texts
    bool sound = true;
};

enum class kvSetupResult {
    Chosen,    // OK: choice holds the user's mode and sound setting
    Cancelled, // Cancel or Escape: the program ends without a message
    NoDisplay, // no display to show it on: choice is left as it was
};

// Shows the dialog with one item text per display mode, in order ("800x600x32").
kvSetupResult kvRunSetupDialog(const std::vector<std::string>& items, kvSetupChoice& choice);
