// Ctrl-C (or the console's close) while the Windows setup dialog is on show cancels it, as
// it ends the show and a capture.
#include "kvInterrupt.h"
#include "kvSetupDialogCases.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

bool kvGaveUp = false;

void CALLBACK kvRaiseInterrupt(HWND, UINT, UINT_PTR, DWORD)
{
    kvInterruptRaise();
}

// The dialog did not end by itself: Escape to its focus, so that the test fails rather than
// hangs.
void CALLBACK kvGiveUp(HWND, UINT, UINT_PTR, DWORD)
{
    kvGaveUp = true;
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
}

TEST(kvWin32SetupDialogInterrupt, AStopRequestCancelsTheDialog)
{
    const UINT_PTR raise = SetTimer(nullptr, 0, 300, kvRaiseInterrupt);
    const UINT_PTR giveUp = SetTimer(nullptr, 0, 10000, kvGiveUp);
    kvSetupChoice choice;
    const kvSetupResult result = kvRunSetupDialog(kvDialogItems, choice);
    KillTimer(nullptr, raise);
    KillTimer(nullptr, giveUp);
    ASSERT_NE(result, kvSetupResult::NoDisplay) << "the dialog could not be created";
    EXPECT_FALSE(kvGaveUp) << "the dialog went on after the stop request";
    EXPECT_EQ(result, kvSetupResult::Cancelled);
}

} // namespace
