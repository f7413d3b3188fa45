#include "kvInterruptPlatform.h"

// A page has no Ctrl-C or termination signals to catch: closing it ends everything.
void kvInterruptInstallHandlers() {}
