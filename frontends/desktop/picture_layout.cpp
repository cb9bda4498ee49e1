/*
 * Integer arithmetic for the window's first size, the 4:3 area within an output and the
 * enlargement before smoothing.
 */
#include "frontends/desktop/picture_layout.h"

#include <algorithm>

namespace {

int whole_multiple_at_least(int picture, int scaled)
{
    if (picture <= 0)
        return 1;
    // Rounds up: 400 lines shown on 720 rows give (720 + 399) / 400 = 2.
    return std::max(1, (scaled + picture - 1) / picture);
}

} // namespace

pixel_size initial_window_size(pixel_size usable)
{
    int height = std::min({preferred_window_size.height, usable.height, usable.width * 3 / 4});
    // A multiple of 3 keeps the width exact: 1000 x 700 usable gives 700, cut to 699, so 932 x
    // 699.
    height = std::max(3, height - height % 3);
    return {height / 3 * 4, height};
}

pixel_rect letterbox_4_3(pixel_size output)
{
    pixel_rect rect;
    // Compares the shapes without dividing: 1920 x 1080 is wider than 4:3, so the picture is 1440
    // x 1080 with x at 240.
    if (static_cast<long>(output.width) * 3 >= static_cast<long>(output.height) * 4) {
        rect.height = output.height;
        rect.width = static_cast<int>(static_cast<long>(output.height) * 4 / 3);
    } else {
        rect.width = output.width;
        rect.height = static_cast<int>(static_cast<long>(output.width) * 3 / 4);
    }
    rect.x = (output.width - rect.width) / 2;
    rect.y = (output.height - rect.height) / 2;
    return rect;
}

pixel_size sharp_prescale_size(pixel_size picture, pixel_size scaled)
{
    return {picture.width * whole_multiple_at_least(picture.width, scaled.width),
            picture.height * whole_multiple_at_least(picture.height, scaled.height)};
}
