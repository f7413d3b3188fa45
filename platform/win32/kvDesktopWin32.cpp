#include "kvDesktop.h"
#include "kvDeviceWindowWin32.h"
#include "kvKeyPresses.h"

#include <windows.h>

namespace {

bool kvCloseRequested = false;
kvKeyPresses kvPresses;

struct kvVirtualKey {
    WPARAM code;
    kvKey key;
};

const kvVirtualKey kvVirtualKeys[] = {
    {VK_LEFT, kvKey::Left},   {VK_RIGHT, kvKey::Right}, {VK_PRIOR, kvKey::PageUp},
    {VK_NEXT, kvKey::PageDown}, {VK_SPACE, kvKey::Space}, {VK_HOME, kvKey::Home},
    {'L', kvKey::L},          {'H', kvKey::Info},       {VK_F1, kvKey::Info},
};

// Bit 30 of a key message's parameter: the key was already down (a repeat).
constexpr LPARAM kvKeyWasDown = LPARAM(1) << 30;

void kvNoteKeyDown(const MSG& message)
{
    if (message.lParam & kvKeyWasDown)
        return;
    for (const kvVirtualKey& k : kvVirtualKeys)
        if (k.code == message.wParam)
            kvPresses.Push(k.key);
}

} // namespace

void kvNoteDeviceWindowClose()
{
    kvCloseRequested = true;
}

// The show's window gets its messages here, once per frame: without them it could be
// neither moved, resized nor closed (and the system would call it hung). Key presses are
// read off the queue on the way, whichever window (or none, for a thread message) they
// were sent to.
bool kvEscapePressed()
{
    MSG message;
    bool quit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            quit = true;
        else if (message.message == WM_KEYDOWN)
            kvNoteKeyDown(message);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    const bool closed = kvCloseRequested;
    kvCloseRequested = false;
    return GetAsyncKeyState(VK_ESCAPE) != 0 || closed || quit;
}

int kvTakeKeyPresses(kvKey* keys, int capacity)
{
    return kvPresses.Take(keys, capacity);
}

void kvSendKeyPress(kvKey key)
{
    for (const kvVirtualKey& k : kvVirtualKeys)
        if (k.key == key) {
            PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, k.code, 1);
            return;
        }
}

int kvShowCursor(bool show)
{
    return ShowCursor(show ? TRUE : FALSE);
}

void kvMessageBox(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}
