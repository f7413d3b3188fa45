/*
 * Tells whether a stdio stream goes to a character device such as a console.
 */
#include "kvConsole.h"

#include <io.h>

bool kvConsoleIsTerminal(FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}
