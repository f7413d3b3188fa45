#include "mwCtrlListboxSpinner.h"

BEGIN_MESSAGE_MAP(mwCtrlListboxSpinner, CListBox)
ON_WM_VSCROLL(mwCtrlListboxSpinner)
ON_CONTROL_REFLECT_EX(LBN_SELCHANGE, mwCtrlListboxSpinner, OnSelChange)
END_MESSAGE_MAP()

void mwCtrlListboxSpinner::MoveTo(int index)
{
    if (index == currentIndex)
        return;
    currentIndex = index;
    NotifyTarget();
}

LRESULT mwCtrlListboxSpinner::OnVScroll(WPARAM, LPARAM)
{
    // The list box scrolls first; its scroll position is then the item on show, which
    // stops at the last item.
    Default();
    const int position = GetScrollPos(SB_VERT);
    SetCurSel(position);
    MoveTo(position);
    return 0;
}

LRESULT mwCtrlListboxSpinner::OnSelChange(WPARAM, LPARAM)
{
    // A list box without selection (LB_ERR) leaves the index where it is.
    const int selection = GetCurSel();
    if (selection >= 0)
        MoveTo(selection);
    return FALSE;
}
