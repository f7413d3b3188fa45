// The stand-in for MFC's application object: the program defines one object of a class
// derived from CWinApp, and the process entry (WinMain) runs its InitInstance, which
// here runs the whole program, then ExitInstance, whose result is the exit code.
#pragma once

#include <windows.h>

class CWinApp {
public:
    CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    // FALSE ends the program at once (ExitInstance still runs).
    virtual BOOL InitInstance();
    // The process exit code.
    virtual int ExitInstance();

protected:
    int exitCode = 0;
};

// The program's application object, or null.
CWinApp* AfxGetApp();
