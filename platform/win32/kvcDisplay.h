// The setup dialog on template 104: the display modes in a one-line spinner, the sound
// switch, OK and Cancel. Fill itemTexts, run DoModal, then read the spinner's current
// index and soundOn. UI thread only; it owns its texts and its spinner control.
#pragma once

#include "mfc/CDialog.h"
#include "mwCtrlListboxSpinner.h"

#include <cstdint>
#include <string>
#include <vector>

class kvcDisplay : public CDialog {
public:
    kvcDisplay();

    std::vector<std::wstring> itemTexts;
    mwCtrlListboxSpinner spinner;
    int32_t soundOn = 1;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    LRESULT OnSound(WPARAM w, LPARAM l);
    // The mode keys and the mouse wheel go to the mode list wherever the focus is in the
    // dialog, and Enter starts the show from any control.
    BOOL PreTranslateMessage(MSG* message) override;

    DECLARE_MESSAGE_MAP()
};
