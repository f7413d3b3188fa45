/*
 * Copies part of the root window into plain RGB values over an X connection opened for that one
 * call.
 */
#include "kvScreenshotX11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

kvScreenshot kvTakeScreenshot(int width, int height)
{
    kvScreenshot shot;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return shot;
    XSync(display, False);
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    if (image) {
        shot.width = width;
        shot.height = height;
        shot.pixels.reserve(size_t(width) * size_t(height));
        // Row by row, so that pixel (x, y) lands at y * width + x, where At looks for it.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                shot.pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
}
