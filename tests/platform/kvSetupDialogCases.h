// The setup dialog's cases, shared by its Windows and GTK tests: what the user does, and
// what the dialog returns. Each test drives its own dialog through these actions.
#pragma once

#include "kvSetupDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

enum class kvDialogAction {
    Arrow,     // the mode list's down arrow
    WheelDown, // one notch of the mouse wheel over the mode list, towards the user
    WheelUp,
    // A key to whichever control has the focus.
    KeyDown,
    KeyUp,
    PageDown,
    End,
    Home,
    Enter,
    Escape,
    FocusList,   // the mode list takes the focus (a click on it)
    FocusCancel, // ":(" takes the focus
    Sound,       // the sound button
    Ok,          // ":))"
    Cancel,      // ":("
};

struct kvDialogCase {
    const char* name;
    std::vector<kvDialogAction> actions;
    kvSetupResult result;
    int32_t modeIndex;      // the choice afterwards (unchanged from 0 when cancelled)
    bool sound;
    const char* soundLabel; // the sound button's text before the last action
};

inline const std::vector<std::string> kvDialogItems = {"640x480x32",   "800x600x32",   "1024x768x32",
                                                       "1280x720x32",  "1280x1024x32", "1600x1200x32",
                                                       "1920x1080x32"};

// The initial focus is on ":))". Each case that chooses also checks that the mode on show
// before the last action is the mode chosen.
using A = kvDialogAction;
inline const kvDialogCase kvDialogCases[] = {
    {"OkAtOnce", {A::Ok}, kvSetupResult::Chosen, 0, true, "On"},
    {"ThreeDownArrows", {A::Arrow, A::Arrow, A::Arrow, A::Ok}, kvSetupResult::Chosen, 3, true, "On"},
    {"LastItemCannotBePassed", {A::PageDown, A::Arrow, A::Arrow, A::Arrow, A::Arrow, A::Ok}, kvSetupResult::Chosen,
     6, true, "On"},
    {"WheelStepsBothWays", {A::WheelDown, A::WheelDown, A::WheelDown, A::WheelUp, A::Ok}, kvSetupResult::Chosen, 2,
     true, "On"},
    {"KeysStepWithTheFocusOnOk", {A::KeyDown, A::KeyDown, A::KeyUp, A::Ok}, kvSetupResult::Chosen, 1, true, "On"},
    {"KeysGoOnWhereTheArrowsLeft", {A::Arrow, A::Arrow, A::FocusList, A::KeyDown, A::Ok}, kvSetupResult::Chosen, 3,
     true, "On"},
    {"WheelThenKeys", {A::WheelDown, A::FocusList, A::KeyDown, A::WheelDown, A::KeyUp, A::Ok}, kvSetupResult::Chosen,
     2, true, "On"},
    {"PageDownStepsAPage", {A::PageDown, A::Ok}, kvSetupResult::Chosen, kvModesPerPage, true, "On"},
    {"EndThenUp", {A::End, A::KeyUp, A::Ok}, kvSetupResult::Chosen, 5, true, "On"},
    {"HomeReturnsToTheFirst", {A::Arrow, A::WheelDown, A::Home, A::KeyDown, A::Ok}, kvSetupResult::Chosen, 1, true,
     "On"},
    {"EnterStartsWhereverTheFocusIs", {A::FocusCancel, A::KeyDown, A::Enter}, kvSetupResult::Chosen, 1, true, "On"},
    {"EnterStartsFromTheList", {A::FocusList, A::End, A::Enter}, kvSetupResult::Chosen, 6, true, "On"},
    {"SoundOnce", {A::Sound, A::Ok}, kvSetupResult::Chosen, 0, false, "Off"},
    {"SoundTwice", {A::Sound, A::Sound, A::Ok}, kvSetupResult::Chosen, 0, true, "On"},
    {"EscapeCancels", {A::Arrow, A::Sound, A::Escape}, kvSetupResult::Cancelled, 0, true, "Off"},
    {"SadButtonCancels", {A::Arrow, A::Cancel}, kvSetupResult::Cancelled, 0, true, "On"},
};

inline void PrintTo(const kvDialogCase& test, std::ostream* out)
{
    *out << test.name;
}

inline std::string kvDialogCaseName(const testing::TestParamInfo<kvDialogCase>& info)
{
    return info.param.name;
}
