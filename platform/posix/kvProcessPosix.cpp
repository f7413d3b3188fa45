#include "kvProcess.h"

#include <cstdlib>
#include <dirent.h>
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

int kvProcessThreadCount()
{
    // Linux lists each thread as a folder of /proc/self/task.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}
