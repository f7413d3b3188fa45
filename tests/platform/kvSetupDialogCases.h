// The setup dialog's cases, shared by its Windows and GTK tests: what the user does, and
// what the dialog returns. Each test drives its own dialog through these actions.
#pragma once

#include "kvSetupDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

enum class kvDialogAction {
    Down,   // one step down the mode list (its down arrow)
    Sound,  // the sound button
    Ok,     // ":))"
    Cancel, // ":("
    Escape, // the Escape key
};

struct kvDialogCase {
    const char* name;
    std::vector<kvDialogAction> actions;
    kvSetupResult result;
    int32_t modeIndex;      // the choice afterwards (unchanged from 0 when cancelled)
    bool sound;
    const char* soundLabel; // the sound button's text before the last action
};

inline const std::vector<std::string> kvDialogItems = {"640x480x32", "800x600x32", "1024x768x32", "1280x1024x32",
                                                       "1600x1200x32"};

using A = kvDialogAction;
inline const kvDialogCase kvDialogCases[] = {
    {"OkAtOnce", {A::Ok}, kvSetupResult::Chosen, 0, true, "On"},
    {"ThreeDownArrows", {A::Down, A::Down, A::Down, A::Ok}, kvSetupResult::Chosen, 3, true, "On"},
    {"LastItemCannotBePassed",
     {A::Down, A::Down, A::Down, A::Down, A::Down, A::Down, A::Down, A::Ok},
     kvSetupResult::Chosen,
     4,
     true,
     "On"},
    {"SoundOnce", {A::Sound, A::Ok}, kvSetupResult::Chosen, 0, false, "Off"},
    {"SoundTwice", {A::Sound, A::Sound, A::Ok}, kvSetupResult::Chosen, 0, true, "On"},
    {"EscapeCancels", {A::Down, A::Sound, A::Escape}, kvSetupResult::Cancelled, 0, true, "Off"},
    {"SadButtonCancels", {A::Down, A::Cancel}, kvSetupResult::Cancelled, 0, true, "On"},
};

inline void PrintTo(const kvDialogCase& test, std::ostream* out)
{
    *out << test.name;
}

inline std::string kvDialogCaseName(const testing::TestParamInfo<kvDialogCase>& info)
{
    return info.param.name;
}
