// The setup dialog on Windows: kvcDisplay on the dialog template linked into the program.
#include "kvSetupDialog.h"

#include "kvcDisplay.h"

namespace {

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
    const INT_PTR result = dialog.DoModal();
    if (result == -1)
        return kvSetupResult::NoDisplay;
    if (result != IDOK)
        return kvSetupResult::Cancelled;
    // The dialog window is gone by now; the index and the switch are still readable because they
    // are plain members of the objects.
    choice.modeIndex = dialog.spinner.CurrentIndex();
    choice.sound = dialog.soundOn != 0;
    return kvSetupResult::Chosen;
}
