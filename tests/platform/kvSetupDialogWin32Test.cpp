// The Windows setup dialog, run on the test's main thread and driven from that thread's
// own message loop (a timer, so that each action is handled before the next one) with the
// messages a user's actions send: keys to whichever control has the focus (WM_KEYDOWN),
// the mouse wheel (WM_MOUSEWHEEL) and the list box's down arrow (WM_VSCROLL) to the mode
// list, and button clicks (BM_CLICK).
#include "kvSetupDialogCases.h"
#include "win32/kvcDisplay.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>

namespace {

// Resource ids of the dialog's controls.
constexpr int kvModesId = 1001;
constexpr int kvSoundId = 1008;
// Milliseconds between two actions.
constexpr UINT kvActionInterval = 50;
// Ticks to wait for the dialog to appear, or to go after the last action, before giving up.
constexpr int kvPatience = 200;

BOOL CALLBACK kvTakeDialog(HWND window, LPARAM user)
{
    wchar_t title[32] = {};
    GetWindowTextW(window, title, 32);
    if (wcscmp(title, L" Quorvex Glimmerdrop") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(user) = window;
    return FALSE;
}

// This thread's dialog once it is on show (test programs run side by side on one display).
HWND kvFindDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), kvTakeDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A key press and release to the control with the focus.
void kvPostKey(WPARAM key)
{
    HWND focus = GetFocus();
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, LPARAM(0xC0000001));
}

void kvPostWheel(HWND list, short delta)
{
    RECT rect;
    GetWindowRect(list, &rect);
    PostMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(delta)),
                 MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
}

struct kvWin32Driver {
    const kvDialogCase* test = nullptr;
    size_t next = 0;
    int waited = 0;
    std::string soundLabel;
    int modeShown = -1;
    bool found = false;
    bool gaveUp = false;

    void Tick()
    {
        HWND dialog = kvFindDialog();
        if (!dialog || next == test->actions.size()) {
            if (++waited > kvPatience) {
                gaveUp = true;
                if (dialog)
                    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            return;
        }
        found = true;
        // Test programs side by side on one display take the activation from each other,
        // and an inactive dialog has no focus: activate it, which gives the focus back to
        // the control that had it.
        SetActiveWindow(dialog);
        HWND list = GetDlgItem(dialog, kvModesId);
        char text[16] = {};
        GetDlgItemTextA(dialog, kvSoundId, text, sizeof text);
        soundLabel = text;
        modeShown = int(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        switch (test->actions[next++]) {
        case kvDialogAction::Arrow:
            PostMessageW(list, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
            PostMessageW(list, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
            break;
        case kvDialogAction::WheelDown: kvPostWheel(list, -WHEEL_DELTA); break;
        case kvDialogAction::WheelUp: kvPostWheel(list, WHEEL_DELTA); break;
        case kvDialogAction::KeyDown: kvPostKey(VK_DOWN); break;
        case kvDialogAction::KeyUp: kvPostKey(VK_UP); break;
        case kvDialogAction::PageDown: kvPostKey(VK_NEXT); break;
        case kvDialogAction::End: kvPostKey(VK_END); break;
        case kvDialogAction::Home: kvPostKey(VK_HOME); break;
        case kvDialogAction::Enter: kvPostKey(VK_RETURN); break;
        case kvDialogAction::Escape: kvPostKey(VK_ESCAPE); break;
        case kvDialogAction::FocusList: PostMessageW(dialog, WM_NEXTDLGCTL, WPARAM(list), TRUE); break;
        case kvDialogAction::FocusCancel:
            PostMessageW(dialog, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dialog, IDCANCEL)), TRUE);
            break;
        case kvDialogAction::Sound: PostMessageW(GetDlgItem(dialog, kvSoundId), BM_CLICK, 0, 0); break;
        case kvDialogAction::Ok: PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); break;
        case kvDialogAction::Cancel: PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); break;
        }
    }
};

kvWin32Driver* kvDriver = nullptr; // the driver of the running case (timer callbacks carry no data)

void CALLBACK kvOnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    kvDriver->Tick();
}

// Runs the dialog (through run) while driver acts on it.
template <typename Run> auto kvDriveDialog(kvWin32Driver& driver, Run run)
{
    kvDriver = &driver;
    const UINT_PTR timer = SetTimer(nullptr, 0, kvActionInterval, kvOnTimer);
    const auto result = run();
    KillTimer(nullptr, timer);
    kvDriver = nullptr;
    return result;
}

class kvWin32SetupDialog : public testing::TestWithParam<kvDialogCase> {};

TEST_P(kvWin32SetupDialog, EndsWithTheUsersChoice)
{
    const kvDialogCase& test = GetParam();
    kvWin32Driver driver;
    driver.test = &test;
    kvSetupChoice choice;
    const kvSetupResult result = kvDriveDialog(driver, [&] { return kvRunSetupDialog(kvDialogItems, choice); });
    ASSERT_NE(result, kvSetupResult::NoDisplay) << "the dialog could not be created";
    ASSERT_TRUE(driver.found);
    ASSERT_FALSE(driver.gaveUp) << "the dialog did not end after the last action";
    EXPECT_EQ(result, test.result);
    EXPECT_EQ(choice.modeIndex, test.modeIndex);
    EXPECT_EQ(choice.sound, test.sound);
    EXPECT_EQ(driver.soundLabel, test.soundLabel);
    if (test.result == kvSetupResult::Chosen) {
        EXPECT_EQ(driver.modeShown, test.modeIndex) << "the mode on show is not the one chosen";
    }
}

struct kvCountingTarget : mwCtrlNotifyTarget {
    int count = 0;
    void* argument = nullptr;
    void OnChildNotify(void* passed) override
    {
        ++count;
        argument = passed;
    }
};

// Each step that moves the spinner (arrow, wheel or key) tells its target once, with the
// target's argument; steps against the last item move nothing and tell nothing.
TEST(kvWin32SetupDialog, EveryStepNotifiesTheSpinnersTarget)
{
    const kvDialogCase steps = {"", {A::Arrow, A::WheelDown, A::KeyDown, A::Arrow, A::End, A::End, A::Arrow, A::Ok},
                                kvSetupResult::Chosen, 6, true, "On"};
    kvcDisplay dialog;
    for (const std::string& item : kvDialogItems)
        dialog.itemTexts.emplace_back(item.begin(), item.end());
    kvCountingTarget target;
    int argument = 0;
    dialog.spinner.SetNotifyTarget(&target, &argument);
    kvWin32Driver driver;
    driver.test = &steps;
    const INT_PTR result = kvDriveDialog(driver, [&] { return dialog.DoModal(); });
    ASSERT_FALSE(driver.gaveUp);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.spinner.CurrentIndex(), 6);
    EXPECT_EQ(target.count, 5);
    EXPECT_EQ(target.argument, &argument);
}

INSTANTIATE_TEST_SUITE_P(Cases, kvWin32SetupDialog, testing::ValuesIn(kvDialogCases), kvDialogCaseName);

} // namespace
