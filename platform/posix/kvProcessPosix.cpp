#include "kvProcess.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// The programs started by kvProcessOpenInputPipe, by the stream that feeds each. Main thread.
struct kvPipedProgram {
    std::FILE* stream;
    pid_t pid;
};
std::vector<kvPipedProgram> kvPipedPrograms;

int kvExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int kvProcessRunCommand(const char* commandLine)
{
    const int status = std::system(commandLine);
    return status == -1 ? -1 : kvExitCode(status);
}

void kvProcessSetEnvironment(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

std::FILE* kvProcessOpenInputPipe(const char* commandLine)
{
    // A write to a pipe whose reader has gone then fails with EPIPE instead of killing us.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (pipe(ends) != 0)
        return nullptr;
    // Programs started later must not hold the pipe open, or this one never sees its end
    // (dup2 gives the program its standard input without the flag).
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    const pid_t pid = fork();
    if (pid == 0) {
        // A process group of its own: Ctrl-C at the terminal reaches only this process,
        // which then ends the stream and lets the program finish its output.
        setpgid(0, 0);
        std::signal(SIGPIPE, SIG_DFL);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        close(ends[1]);
        execl("/bin/sh", "sh", "-c", commandLine, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    std::FILE* stream = pid > 0 ? fdopen(ends[1], "w") : nullptr;
    if (!stream) {
        close(ends[1]);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        return nullptr;
    }
    kvPipedPrograms.push_back({stream, pid});
    return stream;
}

int kvProcessCloseInputPipe(std::FILE* pipe)
{
    auto program = std::find_if(kvPipedPrograms.begin(), kvPipedPrograms.end(),
                                [pipe](const kvPipedProgram& p) { return p.stream == pipe; });
    if (program == kvPipedPrograms.end())
        return -1;
    const pid_t pid = program->pid;
    kvPipedPrograms.erase(program);
    std::fclose(pipe);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return kvExitCode(status);
}

bool kvProcessFindProgram(const char* name)
{
    // A name containing a slash is already a path, so PATH is not searched.
    if (std::strchr(name, '/'))
        return access(name, X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/bin:", start reaches 5, the string's size; <= still visits the empty last entry,
    // which means the current folder.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string kvProcessQuote(const char* text)
{
    // Inside single quotes sh takes every character as it stands but the quote itself.
    std::string quoted = "'";
    // A quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char* c = text; *c; ++c)
        quoted += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    return quoted + "'";
}
