// A one-line list box that works as a spinner: its vertical scroll bar's arrows step
// through the items, and the item on show is the current one. Scrolling and the list
// box's own selection change (reflected to it) both move the current index and notify
// the target, if one is set. UI thread only.
#pragma once

#include "mfc/CListBox.h"
#include "mwCtrlNotifyChild.h"

#include <cstdint>

class mwCtrlListboxSpinner : public CListBox, public mwCtrlNotifyChild {
public:
    int32_t CurrentIndex() const { return currentIndex; }

    LRESULT OnVScroll(WPARAM w, LPARAM l);
    // Returns FALSE: the dialog still receives the notification.
    LRESULT OnSelChange(WPARAM w, LPARAM l);

    DECLARE_MESSAGE_MAP()

private:
    void MoveTo(int index);

    int32_t currentIndex = 0;
};
