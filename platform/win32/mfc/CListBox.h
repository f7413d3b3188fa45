// The stand-in for MFC's list box wrapper: the list box messages this program sends.
// UI thread only.
#pragma once

#include "CWnd.h"

class CListBox : public CWnd {
public:
    int AddString(const wchar_t* text) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
    int SetTopIndex(int index) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(index))); }
    int SetCaretIndex(int index) { return int(SendMessage(LB_SETCARETINDEX, WPARAM(index), FALSE)); }
};
