#pragma once
// Orthographic cameras. A world camera looks at the board: it shows `orthographic_size` world
// units above and below its position, and as much across as the screen's aspect allows. A
// screen camera draws screen-space canvases, whose world units are screen pixels with the
// origin at the bottom left. Viewport coordinates run from (0, 0) at the bottom left to (1, 1)
// at the top right of the camera's viewport rectangle.
//
// Drawing: enabled world cameras draw in ascending depth, each first clearing its viewport to
// `background` (unless `clear` is Nothing), then the world objects of the layers in its culling
// mask, far ones (larger z) first. Canvases are a screen-space overlay composed after every
// world camera, so screen cameras draw and clear nothing themselves.

#include <cstdint>

#include "object.h"

namespace platform {

enum class CameraSpace { World, ScreenPixels };
enum class CameraClear { SolidColor, Nothing };

class Camera : public Component {
public:
    CameraSpace space = CameraSpace::World;
    float orthographic_size = 5;
    // Cameras draw in ascending depth.
    float depth = 0;
    Rect viewport{0, 0, 1, 1};
    Color background{0, 0, 0, 1};
    CameraClear clear = CameraClear::SolidColor;
    // Bit n set: the camera draws objects of layer n.
    std::uint32_t culling_mask = 0xffffffffu;
    bool draws_layer(int layer) const { return (culling_mask >> (layer & 31)) & 1u; }

    Vec3 world_to_viewport(Vec3 world) const;
    Vec3 viewport_to_world(Vec3 viewport) const;
    Vec3 world_to_screen(Vec3 world) const;
    Vec3 screen_to_world(Vec3 screen) const;
    Vec3 screen_to_viewport(Vec3 screen) const;
    Vec3 viewport_to_screen(Vec3 viewport) const;

protected:
    // Listed in the engine's EnabledComponents<Camera> while enabled.
    void on_enable() override;
    void on_disable() override;

private:
    Vec2 screen() const;
    Vec2 half_extent() const;
};

} // namespace platform
