// The page is the show's desktop: the Escape key comes from the document's key events,
// the cursor is the canvas's, and a message box is a line in the page's message area (a
// page cannot wait for a button the way a message box does, and ends the show instead).
#include "kvDesktop.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> kvEscapeDown;
bool kvListening;
int kvCursorCount = 1;

EM_BOOL kvKeyDown(int, const EmscriptenKeyboardEvent* event, void*)
{
    if (std::strcmp(event->key, "Escape") != 0)
        return EM_FALSE;
    kvEscapeDown = true;
    return EM_TRUE;
}

} // namespace

// Main thread, once per frame: the first call starts listening.
bool kvEscapePressed()
{
    if (!kvListening) {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, kvKeyDown);
        kvListening = true;
    }
    return kvEscapeDown.exchange(false);
}

int kvShowCursor(bool show)
{
    kvCursorCount += show ? 1 : -1;
    MAIN_THREAD_EM_ASM(
        {
            var canvas = Module["canvas"];
            if (canvas)
                canvas.style.cursor = $0 > 0 ? "" : "none";
        },
        kvCursorCount);
    return kvCursorCount;
}

void kvMessageBox(const char* text, const char* caption)
{
    MAIN_THREAD_EM_ASM(
        {
            var text = UTF8ToString($1) + ": " + UTF8ToString($0);
            if (Module["kvShowMessage"])
                Module["kvShowMessage"](text);
            else
                console.error(text);
        },
        text, caption);
}
