#include "mwCtrlListboxSpinner.h"

BEGIN_MESSAGE_MAP(mwCtrlListboxSpinner, CListBox)
ON_WM_VSCROLL(mwCtrlListboxSpinner)
ON_MESSAGE(WM_KEYDOWN, mwCtrlListboxSpinner, OnKeyDown)
ON_MESSAGE(WM_MOUSEWHEEL, mwCtrlListboxSpinner, OnMouseWheel)
ON_MESSAGE(WM_PAINT, mwCtrlListboxSpinner, OnPaint)
ON_MESSAGE(WM_SETFOCUS, mwCtrlListboxSpinner, OnFocusChange)
ON_MESSAGE(WM_KILLFOCUS, mwCtrlListboxSpinner, OnFocusChange)
ON_CONTROL_REFLECT_EX(LBN_SELCHANGE, mwCtrlListboxSpinner, OnSelChange)
END_MESSAGE_MAP()

bool mwCtrlListboxSpinner::ModeKeyOf(WPARAM virtualKey, kvModeKey* key)
{
    switch (virtualKey) {
    case VK_UP: *key = kvModeKey::Previous; return true;
    case VK_DOWN: *key = kvModeKey::Next; return true;
    case VK_PRIOR: *key = kvModeKey::PageUp; return true;
    case VK_NEXT: *key = kvModeKey::PageDown; return true;
    case VK_HOME: *key = kvModeKey::First; return true;
    case VK_END: *key = kvModeKey::Last; return true;
    default: return false;
    }
}

void mwCtrlListboxSpinner::MoveTo(int index)
{
    if (index == currentIndex)
        return;
    currentIndex = index;
    NotifyTarget();
}

// The scroll position, the caret and the selection all follow the item on show, so that
// whatever moves the list next starts from it.
void mwCtrlListboxSpinner::ShowItem(int index)
{
    index = kvStepModeIndex(index, GetCount(), 0);
    SetTopIndex(index);
    SetCaretIndex(index);
    SetCurSel(index);
    MoveTo(index);
}

LRESULT mwCtrlListboxSpinner::OnVScroll(WPARAM, LPARAM)
{
    // The list box scrolls first; its scroll position is then the item on show, which
    // stops at the last item.
    Default();
    ShowItem(GetScrollPos(SB_VERT));
    return 0;
}

LRESULT mwCtrlListboxSpinner::OnKeyDown(WPARAM w, LPARAM)
{
    kvModeKey key;
    if (!ModeKeyOf(w, &key))
        return Default();
    ShowItem(kvStepModeIndex(currentIndex, GetCount(), key));
    return 0;
}

// One item per notch; a finer wheel adds up its movement until it makes a notch.
LRESULT mwCtrlListboxSpinner::OnMouseWheel(WPARAM w, LPARAM)
{
    wheelTurned += GET_WHEEL_DELTA_WPARAM(w);
    const int notches = wheelTurned / WHEEL_DELTA;
    wheelTurned -= notches * WHEEL_DELTA;
    // Turning the wheel away from the user moves up the list.
    ShowItem(currentIndex - notches);
    return 0;
}

// A list box without selection draws no focus of its own: the item on show gets the
// focus outline while the list has the focus.
LRESULT mwCtrlListboxSpinner::OnPaint(WPARAM, LPARAM)
{
    Default();
    if (::GetFocus() == m_hWnd) {
        HDC dc = ::GetDC(m_hWnd);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        ::DrawFocusRect(dc, &client);
        ::ReleaseDC(m_hWnd, dc);
    }
    return 0;
}

LRESULT mwCtrlListboxSpinner::OnFocusChange(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return result;
}

LRESULT mwCtrlListboxSpinner::OnSelChange(WPARAM, LPARAM)
{
    // A list box without selection (LB_ERR) leaves the index where it is.
    const int selection = GetCurSel();
    if (selection >= 0)
        MoveTo(selection);
    return FALSE;
}
