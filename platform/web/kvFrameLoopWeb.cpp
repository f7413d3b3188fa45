#include "kvFrameLoop.h"

#include <emscripten.h>

namespace {

struct kvFrames {
    kvFrameStep step;
    kvFrameFinish finish;
    void* user;
};

kvFrames kvLoop;

// The browser's frame callback (requestAnimationFrame).
void kvFrame(void*)
{
    if (kvLoop.step(kvLoop.user))
        return;
    emscripten_cancel_main_loop();
    const int code = kvLoop.finish(kvLoop.user);
    EM_ASM(
        {
            if (Module["kvShowEnded"])
                Module["kvShowEnded"]($0);
        },
        code);
}

} // namespace

int kvRunFrames(kvFrameStep step, kvFrameFinish finish, void* user)
{
    kvLoop = {step, finish, user};
    // Paced by the display; unwinds out of the caller instead of returning.
    emscripten_set_main_loop_arg(kvFrame, nullptr, 0, 1);
    return 0;
}
