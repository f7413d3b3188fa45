// The program's own entry, called by the platform's process entry (main on Linux; on
// Windows the application object's InitInstance, after the common controls and the
// console of a parent process are set up). Returns the process exit code.
#pragma once

int kvAppMain(int argc, char** argv);
