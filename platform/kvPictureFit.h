// Fitting a picture into an area with its shape kept: the picture is scaled as large as
// the area allows and centred; what is left beside it (pillarbox) or above and below it
// (letterbox) is for black bars. Pure arithmetic, any thread.
#pragma once

#include <algorithm>
#include <cstdint>

struct kvPictureFit {
    int32_t x, y, width, height; // within the area, whole pixels
    bool operator==(const kvPictureFit& other) const = default;
};

// The picture (pictureWidth x pictureHeight) fitted into areaWidth x areaHeight. A picture
// or an area without pixels gives the whole area.
inline kvPictureFit kvFitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return {0, 0, std::max(areaWidth, 0), std::max(areaHeight, 0)};
    // Compare the shapes in integers: pictureWidth / pictureHeight against areaWidth / areaHeight.
    const int64_t pictureAcross = int64_t(pictureWidth) * areaHeight;
    const int64_t areaAcross = int64_t(areaWidth) * pictureHeight;
    int32_t width = areaWidth, height = areaHeight;
    if (pictureAcross < areaAcross) // narrower than the area: bars left and right
        width = std::max<int32_t>(1, int32_t((pictureAcross + pictureHeight / 2) / pictureHeight));
    else if (pictureAcross > areaAcross) // wider: bars above and below
        height = std::max<int32_t>(1, int32_t((areaAcross + pictureWidth / 2) / pictureWidth));
    return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}
