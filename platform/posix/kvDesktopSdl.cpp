#include "kvDesktop.h"

#include <SDL.h>

// The show's window is an SDL window: its keyboard and close events arrive through SDL's
// queue, which must be pumped for them to arrive at all. Without a window (offscreen, or
// before the device exists) nothing can be pressed.
bool kvEscapePressed()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    bool pressed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
            pressed = true;
    }
    return pressed || SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_ESCAPE];
}

int kvShowCursor(bool show)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return show ? 1 : 0;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? 1 : 0;
}

void kvMessageBox(const char* text, const char* caption)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}
