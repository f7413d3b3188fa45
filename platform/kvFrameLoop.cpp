/*
 * Calls step until it returns false, then returns finish's result.
 */
#include "kvFrameLoop.h"

int kvRunFrames(kvFrameStep step, kvFrameFinish finish, void* user)
{
    while (step(user)) {
    }
    return finish(user);
}
