#pragma once

#include "platform/math.h"

namespace platform {

// Where a frame goes: the drawable's size, and the rectangle the logical screen fills inside
// it (drawable pixels, origin at the bottom left).
struct RenderTarget {
    int width = 0, height = 0;
    Rect viewport;
};

} // namespace platform
