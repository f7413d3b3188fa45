#include "kvDesktop.h"
#include "kvDeviceWindowWin32.h"

#include <windows.h>

static bool kvCloseRequested = false;

void kvNoteDeviceWindowClose()
{
    kvCloseRequested = true;
}

// The show's window gets its messages here, once per frame: without them it could be
// neither moved, resized nor closed (and the system would call it hung).
bool kvEscapePressed()
{
    MSG message;
    bool quit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            quit = true;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    const bool closed = kvCloseRequested;
    kvCloseRequested = false;
    return GetAsyncKeyState(VK_ESCAPE) != 0 || closed || quit;
}

int kvShowCursor(bool show)
{
    return ShowCursor(show ? TRUE : FALSE);
}

void kvMessageBox(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}
