// The Windows setup dialog, run on the test's main thread and driven from a second thread
// with the messages a user's actions send to the running dialog: the list box's down
// arrow (WM_VSCROLL), button clicks (BM_CLICK) and the Escape key (WM_KEYDOWN, which the
// dialog's own message loop turns into Cancel).
#include "kvSetupDialogCases.h"
#include "win32/kvcDisplay.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <thread>

namespace {

// Resource ids of the dialog's controls.
constexpr int kvModesId = 1001;
constexpr int kvSoundId = 1008;
// How long the driver waits for the dialog to appear, or to go after the last action.
constexpr int kvPatienceMs = 10000;
constexpr int kvPollMs = 20;

BOOL CALLBACK kvTakeOwnDialog(HWND window, LPARAM user)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[32] = {};
    GetWindowTextW(window, title, 32);
    if (process != GetCurrentProcessId() || wcscmp(title, L" Quorvex Glimmerdrop") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(user) = window;
    return FALSE;
}

// This process's dialog once it is on show, its initialisation done (test programs run
// side by side on one display).
HWND kvFindOwnDialog()
{
    HWND found = nullptr;
    EnumWindows(kvTakeOwnDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND kvWaitForDialog()
{
    for (int waited = 0; waited < kvPatienceMs; waited += kvPollMs) {
        if (HWND dialog = kvFindOwnDialog())
            return dialog;
        Sleep(kvPollMs);
    }
    return nullptr;
}

struct kvWin32Driver {
    const kvDialogCase* test = nullptr;
    std::string soundLabel;
    bool found = false;
    bool gaveUp = false;

    void Run()
    {
        HWND dialog = kvWaitForDialog();
        found = dialog != nullptr;
        if (!dialog)
            return;
        for (kvDialogAction action : test->actions) {
            char text[16] = {};
            GetDlgItemTextA(dialog, kvSoundId, text, sizeof text);
            soundLabel = text;
            switch (action) {
            case kvDialogAction::Down:
                SendMessageW(GetDlgItem(dialog, kvModesId), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
                SendMessageW(GetDlgItem(dialog, kvModesId), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
                break;
            case kvDialogAction::Sound: SendMessageW(GetDlgItem(dialog, kvSoundId), BM_CLICK, 0, 0); break;
            case kvDialogAction::Ok: PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); break;
            case kvDialogAction::Cancel: PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); break;
            case kvDialogAction::Escape: PostMessageW(GetDlgItem(dialog, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); break;
            }
        }
        for (int waited = 0; IsWindow(dialog); waited += kvPollMs) {
            if (waited >= kvPatienceMs) {
                gaveUp = true;
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            Sleep(kvPollMs);
        }
    }
};

class kvWin32SetupDialog : public testing::TestWithParam<kvDialogCase> {};

TEST_P(kvWin32SetupDialog, EndsWithTheUsersChoice)
{
    const kvDialogCase& test = GetParam();
    kvWin32Driver driver;
    driver.test = &test;
    std::thread thread([&driver] { driver.Run(); });
    kvSetupChoice choice;
    const kvSetupResult result = kvRunSetupDialog(kvDialogItems, choice);
    thread.join();
    ASSERT_NE(result, kvSetupResult::NoDisplay) << "the dialog could not be created";
    ASSERT_TRUE(driver.found);
    ASSERT_FALSE(driver.gaveUp) << "the dialog did not end after the last action";
    EXPECT_EQ(result, test.result);
    EXPECT_EQ(choice.modeIndex, test.modeIndex);
    EXPECT_EQ(choice.sound, test.sound);
    EXPECT_EQ(driver.soundLabel, test.soundLabel);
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

// Each step that moves the spinner tells its target once, with the target's argument;
// steps against the last item move nothing and tell nothing.
TEST(kvWin32SetupDialog, EveryStepNotifiesTheSpinnersTarget)
{
    const kvDialogCase steps = {"", {A::Down, A::Down, A::Down, A::Down, A::Down, A::Down, A::Ok},
                                kvSetupResult::Chosen, 4, true, "On"};
    kvcDisplay dialog;
    for (const std::string& item : kvDialogItems)
        dialog.itemTexts.emplace_back(item.begin(), item.end());
    kvCountingTarget target;
    int argument = 0;
    dialog.spinner.SetNotifyTarget(&target, &argument);
    kvWin32Driver driver;
    driver.test = &steps;
    std::thread thread([&driver] { driver.Run(); });
    const INT_PTR result = dialog.DoModal();
    thread.join();
    ASSERT_FALSE(driver.gaveUp);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.spinner.CurrentIndex(), 4);
    EXPECT_EQ(target.count, 4);
    EXPECT_EQ(target.argument, &argument);
}

INSTANTIATE_TEST_SUITE_P(Cases, kvWin32SetupDialog, testing::ValuesIn(kvDialogCases), kvDialogCaseName);

} // namespace
