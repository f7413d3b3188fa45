// Who drives the program's frames. A desktop program loops by itself; a browser page must
// hand control back to the browser after every frame and is called again for the next one
// (a loop that never returns shows nothing and freezes the page).
#pragma once

using kvFrameStep = bool (*)(void* user);
using kvFrameFinish = int (*)(void* user);

// Calls step(user) once per frame until it returns false, then finish(user), whose result
// is the program's exit code. On the desktop this returns that code. On the web it does
// not return to the caller: the browser's frame callback takes the steps, and the page
// hears the end through Module.kvShowEnded(code). Main thread; user must outlive the frames.
int kvRunFrames(kvFrameStep step, kvFrameFinish finish, void* user);
