#include "kvProcess.h"

#include <emscripten.h>
#include <emscripten/threading.h>

int kvProcessThreadCount()
{
    // Each running thread occupies one of the runtime's workers (idle pool workers wait
    // unused); the runtime knows them only on the main thread.
    if (!emscripten_is_main_runtime_thread())
        return 0;
    return EM_ASM_INT({ return PThread.runningWorkers.length; }) + 1;
}
