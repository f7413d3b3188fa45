#include "kvInterruptPlatform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Runs on a thread the system starts for the event. Returning TRUE keeps the process
// alive; for a close event the system ends it after a few seconds whatever we return, so
// that handler waits there while the main thread finishes.
BOOL WINAPI kvOnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        kvInterruptArrived();
        return TRUE;
    case CTRL_CLOSE_EVENT:
        kvInterruptArrived();
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void kvInterruptInstallHandlers()
{
    SetConsoleCtrlHandler(kvOnConsoleEvent, TRUE);
}
