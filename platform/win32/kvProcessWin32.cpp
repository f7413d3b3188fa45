#include "kvProcess.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>

#include <cstdlib>

int kvProcessRunCommand(const char* commandLine)
{
    // cmd.exe hands back the program's exit code as it stands.
    return std::system(commandLine);
}

void kvProcessSetEnvironment(const char* name, const char* value)
{
    // An empty value is how the C runtime removes a variable.
    _putenv_s(name, value ? value : "");
}

int kvProcessThreadCount()
{
    // The snapshot holds every thread of the system; ours carry our process id.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == self;
    CloseHandle(snapshot);
    return count;
}

std::FILE* kvProcessOpenInputPipe(const char* commandLine)
{
    return _popen(commandLine, "wb");
}

int kvProcessCloseInputPipe(std::FILE* pipe)
{
    return _pclose(pipe);
}

bool kvProcessFindProgram(const char* name)
{
    char found[MAX_PATH];
    return SearchPathA(nullptr, name, ".exe", MAX_PATH, found, nullptr) > 0;
}

std::string kvProcessQuote(const char* text)
{
    // cmd.exe and the C runtime's argument parser both take a double-quoted word; a
    // double quote inside it is escaped with a backslash.
    std::string quoted = "\"";
    for (const char* c = text; *c; ++c)
        quoted += *c == '"' ? std::string("\\\"") : std::string(1, *c);
    return quoted + "\"";
}
