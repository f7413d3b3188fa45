/*
 * Tells whether a stdio stream's descriptor is connected to a terminal.
 */
#include "kvConsole.h"

#include <unistd.h>

bool kvConsoleIsTerminal(FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}
