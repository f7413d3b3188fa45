/*
 * Runs shell commands, feeds them input, sets environment variables and finds programs. A
 * command's exit status is returned, or -1 if it did not exit normally. A stream from
 * kvProcessOpenInputPipe must go to kvProcessCloseInputPipe, which waits for the command to end.
 */
#include "kvProcess.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

int kvProcessRunCommand(const char* commandLine)
{
    int status = std::system(commandLine);
    if (status == -1 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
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
    return popen(commandLine, "w");
}

int kvProcessCloseInputPipe(std::FILE* pipe)
{
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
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
