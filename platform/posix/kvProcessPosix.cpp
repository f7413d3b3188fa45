#include "kvProcess.h"

#include <cstdlib>
#include <sys/wait.h>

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
