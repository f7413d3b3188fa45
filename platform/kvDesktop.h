// The little the show asks of the desktop besides its window: the Escape key and the show's
// control keys, the mouse cursor and an error message box.
#pragma once

// True when Escape is down or was pressed since the last call (or the user closed the
// show's window). Polled once per frame by the main thread; it also takes the window's
// other key presses for kvTakeKeyPresses.
bool kvEscapePressed();

// The keys that steer the show while it plays.
enum class kvKey : unsigned char { Left, Right, PageUp, PageDown, Space, Home, L, Info /* F1 or H */ };

// The control keys pressed (not held: a key's repeats do not count) since the last call,
// oldest first: at most `capacity` go into `keys`; returns how many. Presses arrive with
// the window's events in kvEscapePressed, so call this after it. Main thread.
int kvTakeKeyPresses(kvKey* keys, int capacity);

// Puts a press of `key` into the system's own input path, where a keyboard's would arrive
// (an SDL key event, a Windows key-down message, a key event on the page's document), for
// tests and for the page's buttons. Main thread.
void kvSendKeyPress(kvKey key);

// Shows or hides the mouse cursor; returns the display count (above 0: visible).
int kvShowCursor(bool show);

// Shows an error message box with an OK button and no owner window, and waits for it.
void kvMessageBox(const char* text, const char* caption);
