// A small stand-in for the part of MFC this program uses. CWnd binds a C++ object to a
// window handle and routes the window's messages through a message map: a table of
// handlers per class that falls back to its base class's table, then to the window's
// default handling. A control's WM_COMMAND notification is first reflected to the
// control's own object, as MFC does. UI thread only; the object must outlive the window
// it is bound to (it unbinds itself when the window is destroyed).
#pragma once

#include <windows.h>

class CWnd;

// Every handler takes the message's parameters and returns its result. A reflected
// notification's handler returns TRUE when the parent should not see the notification.
using AFX_PMSG = LRESULT (CWnd::*)(WPARAM, LPARAM);

// MFC's offset of reflected messages: a notification reflected to the control that sent
// it arrives as this plus the original message.
constexpr UINT kvWmReflectBase = 0xBC00;
constexpr UINT kvWmReflectCommand = kvWmReflectBase + WM_COMMAND;

struct AFX_MSGMAP_ENTRY {
    UINT message;
    UINT code; // WM_COMMAND and its reflection: the notification code
    UINT id;   // WM_COMMAND: the control id (0 for reflections)
    AFX_PMSG handler;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* base;
    const AFX_MSGMAP_ENTRY* entries; // ends with a null handler
};

#define DECLARE_MESSAGE_MAP()                                                                                   \
protected:                                                                                                      \
    static const AFX_MSGMAP messageMap;                                                                         \
    static const AFX_MSGMAP_ENTRY messageEntries[];                                                             \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                  \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return &theClass::messageMap; }                         \
    const AFX_MSGMAP theClass::messageMap = {&baseClass::messageMap, theClass::messageEntries};                 \
    const AFX_MSGMAP_ENTRY theClass::messageEntries[] = {
#define END_MESSAGE_MAP()                                                                                       \
    { 0, 0, 0, nullptr }                                                                                        \
    }                                                                                                           \
    ;

#define ON_MESSAGE(message, theClass, handler) {message, 0, 0, static_cast<AFX_PMSG>(&theClass::handler)},
#define ON_WM_VSCROLL(theClass) ON_MESSAGE(WM_VSCROLL, theClass, OnVScroll)
#define ON_BN_CLICKED(id, theClass, handler) {WM_COMMAND, BN_CLICKED, id, static_cast<AFX_PMSG>(&theClass::handler)},
#define ON_COMMAND(id, theClass, handler) ON_BN_CLICKED(id, theClass, handler)
#define ON_CONTROL_REFLECT_EX(code, theClass, handler)                                                          \
    {kvWmReflectCommand, code, 0, static_cast<AFX_PMSG>(&theClass::handler)},

class CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    // The object bound to window, or null.
    static CWnd* FromHandlePermanent(HWND window);

    // Binds this object to an existing window and takes over its window procedure.
    BOOL SubclassWindow(HWND window);

    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }
    void SetDlgItemText(int id, const wchar_t* text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
    LRESULT SendMessage(UINT message, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageW(m_hWnd, message, w, l); }

    // A message for this window or its children, before it is translated and dispatched:
    // TRUE when it was handled here and goes no further.
    virtual BOOL PreTranslateMessage(MSG* message);

    HWND m_hWnd = nullptr;

protected:
    static const AFX_MSGMAP messageMap;
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // Looks the message up in the message maps (reflecting a control's notification to the
    // control first). True when a handler took it; *result is then its result.
    virtual bool OnWndMsg(UINT message, WPARAM w, LPARAM l, LRESULT* result);
    // The window's handling without the message map: the procedure this object replaced.
    virtual LRESULT DefWindowProc(UINT message, WPARAM w, LPARAM l);
    // The default handling of the message being handled now.
    LRESULT Default();

    void Attach(HWND window);
    void Detach();

    // The message being handled, for Default.
    UINT currentMessage = 0;
    WPARAM currentW = 0;
    LPARAM currentL = 0;

private:
    static LRESULT CALLBACK WindowProcEntry(HWND window, UINT message, WPARAM w, LPARAM l);
    bool Dispatch(UINT message, WPARAM w, LPARAM l, LRESULT* result);

    WNDPROC superProc = nullptr; // the window procedure before SubclassWindow
};
