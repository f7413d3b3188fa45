/*
 * Binds C++ objects to windows and routes the windows' messages. SubclassWindow stores the object
 * in a window property and installs WindowProcEntry, which finds the object again for each
 * message, records the message for Default and calls OnWndMsg. Dispatch then walks the maps from
 * the derived class to the root, and what no handler takes goes to the replaced procedure. Detach
 * undoes the binding, on WM_NCDESTROY or in the destructor.
 */
#include "CWnd.h"

// The window property that holds a window's object.
static const wchar_t kvWndProperty[] = L"kvCWnd";

// The root table holds just the terminator, and its null base ends the walk in Dispatch.
static const AFX_MSGMAP_ENTRY kvNoEntries[] = {{0, 0, 0, nullptr}};
const AFX_MSGMAP CWnd::messageMap = {nullptr, kvNoEntries};

const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return &messageMap;
}

CWnd::~CWnd()
{
    Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND window)
{
    return window ? static_cast<CWnd*>(::GetPropW(window, kvWndProperty)) : nullptr;
}

void CWnd::Attach(HWND window)
{
    m_hWnd = window;
    ::SetPropW(window, kvWndProperty, this);
}

void CWnd::Detach()
{
    if (!m_hWnd)
        return;
    // superProc is set only by SubclassWindow; after a bare Attach there is no procedure to put
    // back.
    if (superProc)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, LONG_PTR(superProc));
    ::RemovePropW(m_hWnd, kvWndProperty);
    superProc = nullptr;
    m_hWnd = nullptr;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    if (!window || m_hWnd)
        return FALSE;
    Attach(window);
    superProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(WindowProcEntry)));
    return TRUE;
}

bool CWnd::Dispatch(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    const bool command = message == WM_COMMAND || message == kvWmReflectCommand;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base) {
        for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry->handler; ++entry) {
            if (entry->message != message)
                continue;
            // The code is the high word of w and the id the low word: w = 0x00010005 is code 1
            // from id 5. Reflected entries carry id 0, so the id is compared for WM_COMMAND alone.
            if (command && (entry->code != HIWORD(w) || (message == WM_COMMAND && entry->id != LOWORD(w))))
                continue;
            *result = (this->*entry->handler)(w, l);
            return true;
        }
    }
    return false;
}

bool CWnd::OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result)
{
    // A control's notification goes to the control's own object first; a handler that
    // returns TRUE keeps it from the parent.
    if (message == WM_COMMAND && l) {
        CWnd* control = FromHandlePermanent(reinterpret_cast<HWND>(l));
        LRESULT handled = FALSE;
        if (control && control != this && control->Dispatch(kvWmReflectCommand, w, l, &handled) && handled) {
            *result = 0;
            return true;
        }
    }
    return Dispatch(message, w, l, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM w, LPARAM l)
{
    return superProc ? ::CallWindowProcW(superProc, m_hWnd, message, w, l) : ::DefWindowProcW(m_hWnd, message, w, l);
}

LRESULT CWnd::Default()
{
    return DefWindowProc(currentMessage, currentW, currentL);
}

LRESULT CALLBACK CWnd::WindowProcEntry(HWND window, UINT message, WPARAM w, LPARAM l)
{
    CWnd* wnd = FromHandlePermanent(window);
    if (!wnd)
        return ::DefWindowProcW(window, message, w, l);
    if (message == WM_NCDESTROY) {
        // Detach clears superProc, so it is copied first to pass this last message on.
        WNDPROC super = wnd->superProc;
        wnd->Detach();
        return ::CallWindowProcW(super, window, message, w, l);
    }
    // Handlers that send messages to their own window re-enter here; restoring the outer message
    // afterwards keeps a later Default call correct.
    const UINT outerMessage = wnd->currentMessage;
    const WPARAM outerW = wnd->currentW;
    const LPARAM outerL = wnd->currentL;
    wnd->currentMessage = message;
    wnd->currentW = w;
    wnd->currentL = l;
    LRESULT result = 0;
    if (!wnd->OnWndMsg(message, w, l, &result))
        result = wnd->DefWindowProc(message, w, l);
    wnd->currentMessage = outerMessage;
    wnd->currentW = outerW;
    wnd->currentL = outerL;
    return result;
}
