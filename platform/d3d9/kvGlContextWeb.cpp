// A WebGL2 context on the page's canvas. It belongs to the thread that created it (the
// main thread, which draws in the browser's frame callback). The page asks for
// preserveDrawingBuffer by setting Module.kvPreserveFrames (tests read the canvas after the
// frame); otherwise the browser clears it after showing each frame.
#include "kvGlContext.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <new>

struct kvGlContext {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle;
    bool window; // draws into the canvas (not offscreen)
};

kvGlContext* kvGlCreateContext(HWND)
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE; // the device draws into a framebuffer of its own
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_ASM_INT({ return Module["kvPreserveFrames"] ? 1 : 0; });
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = emscripten_webgl_create_context("#canvas", &attributes);
    if (handle <= 0)
        return nullptr;
    auto* context = new (std::nothrow) kvGlContext{handle, !kvOffscreenEnabled()};
    if (!context || emscripten_webgl_make_context_current(handle) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(handle);
        delete context;
        return nullptr;
    }
    return context;
}

void kvGlDestroyContext(kvGlContext* context)
{
    if (!context)
        return;
    emscripten_webgl_destroy_context(context->handle);
    delete context;
}

bool kvGlAcquire(kvGlContext* context)
{
    if (emscripten_webgl_get_current_context() == context->handle)
        return true;
    return emscripten_webgl_make_context_current(context->handle) == EMSCRIPTEN_RESULT_SUCCESS;
}

// The context stays current: only this thread can use it.
void kvGlRelease(kvGlContext*)
{
}

bool kvGlHasWindow(const kvGlContext* context)
{
    return context->window;
}

void kvGlDrawableSize(const kvGlContext* context, int* width, int* height)
{
    *width = 0;
    *height = 0;
    emscripten_webgl_get_drawing_buffer_size(context->handle, width, height);
}

// The browser shows the canvas when the frame callback returns, at its own refresh.
void kvGlSwap(kvGlContext*, int)
{
}

int kvGlMaxSamples()
{
    // WebGL2 promises at least 4 samples wherever it runs; more are not asked for on the web.
    return 4;
}
