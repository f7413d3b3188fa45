#include "kvDesktop.h"

#include <windows.h>

bool kvEscapePressed()
{
    return GetAsyncKeyState(VK_ESCAPE) != 0;
}

int kvShowCursor(bool show)
{
    return ShowCursor(show ? TRUE : FALSE);
}

void kvMessageBox(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}
