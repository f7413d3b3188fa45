// The setup dialog shown before the show: the user steps through the display modes and
// switches the sound on or off, then starts the show (OK) or leaves (Cancel, Escape).
// Windows runs it as a dialog on template 104, Linux as a GTK window laid out the same way.
// Main thread only; modal (returns when the user has decided).
#pragma once

#include <algorithm>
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

// The keys that step the mode list wherever the focus is in the dialog: one mode, a page
// of modes, or to either end.
enum class kvModeKey { Previous, Next, PageUp, PageDown, First, Last };

// Modes a Page Up or Page Down passes over.
constexpr int32_t kvModesPerPage = 4;

// The mode index after key (or after steps of the mouse wheel, positive downwards): it stops
// at the first and the last of count modes.
inline int32_t kvStepModeIndex(int32_t index, int32_t count, int32_t steps)
{
    return std::clamp(index + steps, 0, std::max(count - 1, 0));
}

inline int32_t kvStepModeIndex(int32_t index, int32_t count, kvModeKey key)
{
    switch (key) {
    case kvModeKey::Previous: return kvStepModeIndex(index, count, -1);
    case kvModeKey::Next: return kvStepModeIndex(index, count, 1);
    case kvModeKey::PageUp: return kvStepModeIndex(index, count, -kvModesPerPage);
    case kvModeKey::PageDown: return kvStepModeIndex(index, count, kvModesPerPage);
    case kvModeKey::First: return 0;
    case kvModeKey::Last: return std::max(count - 1, 0);
    }
    return index;
}

// Shows the dialog with one item text per display mode, in order ("800x600x32").
kvSetupResult kvRunSetupDialog(const std::vector<std::string>& items, kvSetupChoice& choice);
