#pragma once
// A picture on the board drawn at a size of its own, independent of the image (sliced or tiled
// drawing): the hold note stretches its body and held part with it. Sizes are in board units;
// the pivot is a fraction of the size, (0.5, 0) grows the picture upwards from the object.

#include <string>

#include "platform/math.h"
#include "platform/object.h"

class BoardSprite : public platform::Component {
public:
    std::string sprite;
    platform::Color color;
    platform::Vec2 size{1, 1};
    platform::Vec2 pivot{0.5f, 0.5f};
};
