// The page is the show's desktop: the keys come from the document's key events,
// the cursor is the canvas's, and a message box is a line in the page's message area (a
// page cannot wait for a button the way a message box does, and ends the show instead).
#include "kvDesktop.h"
#include "kvKeyPresses.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> kvEscapeDown;
bool kvListening;
int kvCursorCount = 1;
kvKeyPresses kvPresses;

struct kvWebKey {
    const char* name; // KeyboardEvent.key
    kvKey key;
};

const kvWebKey kvWebKeys[] = {
    {"ArrowLeft", kvKey::Left}, {"ArrowRight", kvKey::Right}, {"PageUp", kvKey::PageUp},
    {"PageDown", kvKey::PageDown}, {" ", kvKey::Space}, {"Home", kvKey::Home},
    {"l", kvKey::L}, {"L", kvKey::L}, {"h", kvKey::Info}, {"H", kvKey::Info}, {"F1", kvKey::Info},
};

// The callbacks run on the main thread between frames (the page's event loop).
EM_BOOL kvKeyDown(int, const EmscriptenKeyboardEvent* event, void*)
{
    if (std::strcmp(event->key, "Escape") == 0) {
        kvEscapeDown = true;
        return EM_TRUE;
    }
    for (const kvWebKey& k : kvWebKeys)
        if (std::strcmp(event->key, k.name) == 0) {
            if (!event->repeat)
                kvPresses.Push(k.key);
            return EM_TRUE;
        }
    return EM_FALSE;
}

void kvListen()
{
    if (kvListening)
        return;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, kvKeyDown);
    kvListening = true;
}

} // namespace

// Main thread, once per frame: the first call starts listening.
bool kvEscapePressed()
{
    kvListen();
    return kvEscapeDown.exchange(false);
}

int kvTakeKeyPresses(kvKey* keys, int capacity)
{
    return kvPresses.Take(keys, capacity);
}

void kvSendKeyPress(kvKey key)
{
    kvListen();
    for (const kvWebKey& k : kvWebKeys)
        if (k.key == key) {
            MAIN_THREAD_EM_ASM({ document.dispatchEvent(new KeyboardEvent("keydown", {key : UTF8ToString($0)})); },
                               k.name);
            return;
        }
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
