#pragma once
// A picture in the world (on the game board), drawn by the world cameras. It has a size of its
// own, in world units, independent of the picture: a sprite with a nine-slice border keeps its
// corners and stretches its middle (a hold note's body sized to its length); one without is
// stretched whole. The pivot is a fraction of the size: (0.5, 0) grows the picture upwards from
// the object.

#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace platform {

class SpriteRenderer : public Component {
public:
    // The sprite's name in the sprite library; empty draws a plain rectangle of the colour.
    std::string sprite;
    Color color;
    Vec2 size{1, 1};
    Vec2 pivot{0.5f, 0.5f};
};

} // namespace platform
