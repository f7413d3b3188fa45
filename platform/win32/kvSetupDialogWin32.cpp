// The setup dialog on Windows: kvcDisplay on the dialog template linked into the program.
#include "kvSetupDialog.h"

#include "kvInterrupt.h"
#include "kvcDisplay.h"

namespace {

// Ctrl-C and the console's close event (caught by kvInterrupt) cancel the dialog while it
// runs: a timer of the dialog's thread looks for them this often.
constexpr UINT kvQuitCheckMs = 100;
kvcDisplay* kvDialogOnShow = nullptr; // the running dialog (timer callbacks carry no data)

void CALLBACK kvCheckQuitRequest(HWND, UINT, UINT_PTR, DWORD)
{
    if (kvDialogOnShow && kvInterrupted())
        kvDialogOnShow->EndDialog(IDCANCEL);
}

std::wstring kvWiden(const std::string& text)
{
    // The first call only measures. The length passed in leaves out the terminator, so the result
    // counts none either; empty text gives 0 and an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), wide.data(), length);
    return wide;
}

} // namespace

kvSetupResult kvRunSetupDialog(const std::vector<std::string>& items, kvSetupChoice& choice)
{
    kvcDisplay dialog;
    for (const std::string& item : items)
        dialog.itemTexts.push_back(kvWiden(item));
    kvDialogOnShow = &dialog;
    const UINT_PTR quitCheck = SetTimer(nullptr, 0, kvQuitCheckMs, kvCheckQuitRequest);
    const INT_PTR result = dialog.DoModal();
    KillTimer(nullptr, quitCheck);
    kvDialogOnShow = nullptr;
    if (result == -1)
        return kvSetupResult::NoDisplay;
    if (result != IDOK)
        return kvSetupResult::Cancelled;
    choice.modeIndex = dialog.spinner.CurrentIndex();
    choice.sound = dialog.soundOn != 0;
    return kvSetupResult::Chosen;
}
