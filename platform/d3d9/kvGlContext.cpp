#include "kvGlContext.h"
#include "kvSdlWindow.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

struct kvGlContext {
    HWND window;            // plain back-pointer: the window outlives its device
    SDL_GLContext sdl;      // window contexts
    EGLContext egl;         // offscreen contexts
    int interval;           // last swap interval set, -2 before the first
};

// True when the space-separated list (null: none) names extension exactly.
static bool kvHasExtension(const char* list, const char* extension)
{
    const size_t length = std::strlen(extension);
    for (const char* at = list; at && *at;) {
        const char* end = std::strchr(at, ' ');
        const size_t word = end ? size_t(end - at) : std::strlen(at);
        if (word == length && std::strncmp(at, extension, length) == 0)
            return true;
        at = end ? end + 1 : at + word;
    }
    return false;
}

// One EGL display for the process: initialising it costs tens of milliseconds and
// terminating it would end every context on it.
static EGLDisplay kvEglDisplay()
{
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::once_flag once;
    std::call_once(once, [] {
        // Without the platform extensions epoxy has no eglGetPlatformDisplayEXT and aborts
        // the process when it is called: ask the client extensions first (null when EGL has
        // none), so that a missing provider is a failed device.
        const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!kvHasExtension(client, "EGL_EXT_platform_base") || !kvHasExtension(client, "EGL_MESA_platform_surfaceless"))
            return;
        // eglGetPlatformDisplay itself aborts through epoxy here; the EXT entry works.
        EGLDisplay candidate = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (candidate != EGL_NO_DISPLAY && eglInitialize(candidate, &major, &minor))
            display = candidate;
    });
    return display;
}

static EGLContext kvCreateEglContext()
{
    EGLDisplay display = kvEglDisplay();
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
        return EGL_NO_CONTEXT;
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    // Surfaceless Mesa may offer no config at all; a context without one draws into
    // framebuffer objects just as well.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
        config = EGL_NO_CONFIG_KHR;
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT)
        return EGL_NO_CONTEXT;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        return EGL_NO_CONTEXT;
    }
    return context;
}

kvGlContext* kvGlCreateContext(HWND window)
{
    auto* context = new (std::nothrow) kvGlContext{window, nullptr, EGL_NO_CONTEXT, -2};
    if (!context)
        return nullptr;
    if (window && window->sdl) {
        context->sdl = SDL_GL_CreateContext(window->sdl);
        if (context->sdl && SDL_GL_MakeCurrent(window->sdl, context->sdl) == 0)
            return context;
        if (context->sdl)
            SDL_GL_DeleteContext(context->sdl);
    } else {
        context->egl = kvCreateEglContext();
        if (context->egl != EGL_NO_CONTEXT)
            return context;
    }
    delete context;
    return nullptr;
}

void kvGlDestroyContext(kvGlContext* context)
{
    if (!context)
        return;
    kvGlRelease(context);
    if (context->sdl)
        SDL_GL_DeleteContext(context->sdl);
    if (context->egl != EGL_NO_CONTEXT)
        eglDestroyContext(kvEglDisplay(), context->egl);
    delete context;
}

bool kvGlAcquire(kvGlContext* context)
{
    if (context->sdl) {
        if (SDL_GL_GetCurrentContext() == context->sdl)
            return true;
        return SDL_GL_MakeCurrent(context->window->sdl, context->sdl) == 0;
    }
    if (eglGetCurrentContext() == context->egl)
        return true;
    return eglMakeCurrent(kvEglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, context->egl) == EGL_TRUE;
}

void kvGlRelease(kvGlContext* context)
{
    if (context->sdl) {
        if (SDL_GL_GetCurrentContext() == context->sdl)
            SDL_GL_MakeCurrent(context->window->sdl, nullptr);
    } else if (eglGetCurrentContext() == context->egl) {
        eglMakeCurrent(kvEglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

bool kvGlHasWindow(const kvGlContext* context)
{
    return context->sdl != nullptr;
}

void kvGlDrawableSize(const kvGlContext* context, int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (context->sdl)
        SDL_GL_GetDrawableSize(context->window->sdl, width, height);
}

void kvGlSwap(kvGlContext* context, int interval)
{
    if (!context->sdl)
        return;
    if (interval != context->interval) {
        // No vsync under some X servers: the request may fail, and pacing never relies on it.
        SDL_GL_SetSwapInterval(interval);
        context->interval = interval;
    }
    SDL_GL_SwapWindow(context->window->sdl);
}

int kvGlMaxSamples()
{
    // Every context of the process runs on the same driver, so one answer holds for all.
    static std::atomic<int> known{-1};
    if (int samples = known.load(); samples >= 0)
        return samples;
    GLint samples = 0;
    if (SDL_GL_GetCurrentContext() || eglGetCurrentContext() != EGL_NO_CONTEXT) {
        glGetIntegerv(GL_MAX_SAMPLES, &samples);
    } else if (EGLContext probe = kvCreateEglContext(); probe != EGL_NO_CONTEXT) {
        glGetIntegerv(GL_MAX_SAMPLES, &samples);
        eglMakeCurrent(kvEglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(kvEglDisplay(), probe);
    }
    known.store(int(samples));
    return int(samples);
}
