// The little the show asks of the desktop besides its window: the Escape key, the mouse
// cursor and an error message box.
#pragma once

// True when Escape is down or was pressed since the last call (or the user closed the
// show's window). Polled once per frame by the main thread.
bool kvEscapePressed();

// Shows or hides the mouse cursor; returns the display count (above 0: visible).
int kvShowCursor(bool show);

// Shows an error message box with an OK button and no owner window, and waits for it.
void kvMessageBox(const char* text, const char* caption);
