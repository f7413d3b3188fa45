// The application object: InitInstance runs the whole program, from the command line to
// the end of the show.
#include "kvEntry.h"
#include "mfc/CWinApp.h"

#include <commctrl.h>

#include <cstdio>

namespace {

bool kvHasStdHandle(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A Windows-subsystem program starts without a console. Started from one, it writes its
// help, statistics and errors there; output already redirected (to a file or a pipe)
// stays where it goes.
void kvAttachParentConsole()
{
    const bool out = kvHasStdHandle(STD_OUTPUT_HANDLE);
    const bool err = kvHasStdHandle(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out && std::freopen("CONOUT$", "w", stdout))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!err)
        std::freopen("CONOUT$", "w", stderr);
}

} // namespace

class CPlugTestApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        InitCommonControls();
        kvAttachParentConsole();
        CWinApp::InitInstance();
        exitCode = kvAppMain(__argc, __argv);
        return exitCode == 0;
    }
};

static CPlugTestApp theApp;
