#include "kvInterruptPlatform.h"

#include <csignal>

namespace {

void kvOnSignal(int)
{
    kvInterruptArrived();
}

} // namespace

void kvInterruptInstallHandlers()
{
    struct sigaction action = {};
    action.sa_handler = kvOnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes restart: the work polls the flag, not errno.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
