/*
 * Turns SDL's event queue into a quit signal and stored key presses. kvEscapePressed drains the
 * queue and puts mapped keys in kvPresses, which kvTakeKeyPresses reads without pumping, so a
 * press shows up there only after a kvEscapePressed call. kvSendKeyPress queues an event that
 * takes the same path.
 */
#include "kvDesktop.h"
#include "kvKeyPresses.h"

#include <SDL.h>

namespace {

kvKeyPresses kvPresses;

struct kvSdlKey {
    SDL_Keycode code;
    kvKey key;
};

// Two codes may share a key: H and F1 both give Info, and kvSendKeyPress sends the first match, H.
const kvSdlKey kvSdlKeys[] = {
    {SDLK_LEFT, kvKey::Left},   {SDLK_RIGHT, kvKey::Right}, {SDLK_PAGEUP, kvKey::PageUp},
    {SDLK_PAGEDOWN, kvKey::PageDown}, {SDLK_SPACE, kvKey::Space}, {SDLK_HOME, kvKey::Home},
    {SDLK_l, kvKey::L},         {SDLK_h, kvKey::Info},      {SDLK_F1, kvKey::Info},
};

void kvNoteKeyDown(const SDL_KeyboardEvent& event)
{
    // Auto-repeat is dropped, so a held key counts once.
    if (event.repeat)
        return;
    for (const kvSdlKey& k : kvSdlKeys)
        if (k.code == event.keysym.sym)
            kvPresses.Push(k.key);
}

} // namespace

// The show's window is an SDL window: its keyboard and close events arrive through SDL's
// queue, which must be pumped for them to arrive at all. Without SDL's events (offscreen,
// or before the device exists) nothing can be pressed.
bool kvEscapePressed()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    bool pressed = false;
    SDL_Event event;
    // Runs on after a quit or Escape, so that keys queued behind it are still noted.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
            pressed = true;
        else if (event.type == SDL_KEYDOWN)
            kvNoteKeyDown(event.key);
    }
    // The key state also catches an Escape still held from an earlier call.
    return pressed || SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_ESCAPE];
}

int kvTakeKeyPresses(kvKey* keys, int capacity)
{
    return kvPresses.Take(keys, capacity);
}

void kvSendKeyPress(kvKey key)
{
    if (!SDL_WasInit(SDL_INIT_EVENTS) && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return;
    for (const kvSdlKey& k : kvSdlKeys) {
        if (k.key != key)
            continue;
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = k.code;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(k.code);
        SDL_PushEvent(&event);
        return;
    }
}

int kvShowCursor(bool show)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return show ? 1 : 0;
    // The state is read back, so the result is what SDL reports, not what was asked.
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? 1 : 0;
}

void kvMessageBox(const char* text, const char* caption)
{
    // SDL takes the title before the message.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}
