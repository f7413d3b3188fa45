// Between the device window and the desktop helpers on Windows: the device window notes
// that the user asked to close it, and kvEscapePressed reports it once. Main thread.
#pragma once

void kvNoteDeviceWindowClose();
