/*
 * Starts and ends the process: the application object registers itself during static construction,
 * so WinMain finds it there.
 */
#include "CWinApp.h"

static CWinApp* kvTheApp = nullptr;

CWinApp::CWinApp()
{
    kvTheApp = this;
}

CWinApp::~CWinApp()
{
    if (kvTheApp == this)
        kvTheApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return exitCode;
}

CWinApp* AfxGetApp()
{
    return kvTheApp;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->InitInstance();
    // InitInstance's result is not consulted; the exit code comes from here.
    return app->ExitInstance();
}
