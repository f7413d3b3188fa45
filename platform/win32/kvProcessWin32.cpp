#include "kvProcess.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// The programs started by kvProcessOpenInputPipe, by the stream that feeds each. Main thread.
std::vector<std::pair<std::FILE*, HANDLE>> kvPipedPrograms;

} // namespace

std::FILE* kvProcessOpenInputPipe(const char* commandLine)
{
    // _popen gives a program without a console (ours is a GUI-subsystem program) a stream
    // that never works, so the command interpreter is started here with the read end of a
    // pipe as its standard input. Only that end is inherited.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0))
        return nullptr;
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // /s: cmd.exe takes everything between the outer quotes as the command, as it stands.
    std::string command = std::string("cmd.exe /s /c \"") + commandLine + "\"";
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(readEnd);
    const int descriptor = started ? _open_osfhandle(intptr_t(writeEnd), _O_WRONLY | _O_BINARY) : -1;
    std::FILE* stream = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
    if (!stream) {
        if (descriptor >= 0)
            _close(descriptor);
        else
            CloseHandle(writeEnd);
        if (started) {
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
        return nullptr;
    }
    CloseHandle(process.hThread);
    kvPipedPrograms.emplace_back(stream, process.hProcess);
    return stream;
}

int kvProcessCloseInputPipe(std::FILE* pipe)
{
    auto found = std::find_if(kvPipedPrograms.begin(), kvPipedPrograms.end(),
                              [pipe](const auto& entry) { return entry.first == pipe; });
    if (found == kvPipedPrograms.end())
        return -1;
    const HANDLE process = found->second;
    kvPipedPrograms.erase(found);
    std::fclose(pipe); // the program sees the end of its input
    DWORD code = DWORD(-1);
    WaitForSingleObject(process, INFINITE);
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return int(code);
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
