/*
 * Marks a bitmap as holding one A8R8G8B8 level of the given size.
 */
#include "kvImageDecoders.h"

#include "kvcBitmap.h"

void kvSetSingleLevel(kvcBitmap* bitmap, int width, int height)
{
    bitmap->width = width;
    bitmap->height = height;
    bitmap->format = kvFmtA8R8G8B8;
    if (bitmap->mipCount > 1)
        bitmap->mipCount = 0;
}
