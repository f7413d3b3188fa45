#include "kvProcess.h"

#include <dirent.h>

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
