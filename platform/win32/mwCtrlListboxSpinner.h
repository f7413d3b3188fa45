// A one-line list box that works as a spinner: its vertical scroll bar's arrows, the mode
// keys (Up, Down, Page Up, Page Down, Home, End) and the mouse wheel step through the
// items, and the item on show is always the current one. Every step, and the list box's
// own selection change (reflected to it), moves the current index and notifies the
// target, if one is set. It outlines itself while it has the focus. UI thread only.
#pragma once

#include "kvSetupDialog.h"
#include "mfc/CListBox.h"
#include "mwCtrlNotifyChild.h"

#include <cstdint>

class mwCtrlListboxSpinner : public CListBox, public mwCtrlNotifyChild {
public:
    int32_t CurrentIndex() const { return currentIndex; }
    // The mode key of a virtual key, if it is one.
    static bool ModeKeyOf(WPARAM virtualKey, kvModeKey* key);

    LRESULT OnVScroll(WPARAM w, LPARAM l);
    // The mode keys step the list; other keys keep the list box's handling.
    LRESULT OnKeyDown(WPARAM w, LPARAM l);
    LRESULT OnMouseWheel(WPARAM w, LPARAM l);
    LRESULT OnPaint(WPARAM w, LPARAM l);
    LRESULT OnFocusChange(WPARAM w, LPARAM l);
    // Returns FALSE: the dialog still receives the notification.
    LRESULT OnSelChange(WPARAM w, LPARAM l);

    DECLARE_MESSAGE_MAP()

private:
    // Shows item index (within the list) and makes it the current one.
    void ShowItem(int index);
    void MoveTo(int index);

    int32_t currentIndex = 0;
    int wheelTurned = 0; // wheel movement not yet stepped, in WHEEL_DELTA units of 1/120
};
