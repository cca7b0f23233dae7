/*
 * Converts points between world, viewport and screen coordinates, with viewport coordinates as the
 * step in between. half_extent() sets the scale from the live screen size, so results change when
 * the window does.
 */
#include "camera.h"

#include "enabled_components.h"
#include "engine.h"

namespace platform {

void Camera::on_enable() {
    engine().module<EnabledComponents<Camera>>().add(*this);
}

void Camera::on_disable() {
    engine().module<EnabledComponents<Camera>>().remove(*this);
}

Vec2 Camera::screen() const {
    ScreenSize s = engine().device().screen_size();
    return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

// A full viewport on 1920 x 1080 with size 5 gives about 8.89 by 5 world units; a screen camera
// gives 960 by 540.
Vec2 Camera::half_extent() const {
    Vec2 pixels = screen() * Vec2{viewport.width, viewport.height};
    if (space == CameraSpace::ScreenPixels) return pixels * 0.5f;
    float aspect = pixels.y > 0 ? pixels.x / pixels.y : 1;
    return {orthographic_size * aspect, orthographic_size};
}

Vec3 Camera::world_to_viewport(Vec3 world) const {
    Vec2 half = half_extent();
    // Centring a screen camera on its half extent puts world (0, 0) at viewport (0, 0), wherever
    // its object stands.
    Vec3 centre = space == CameraSpace::ScreenPixels ? Vec3(half.x, half.y) : object().position();
    // A viewport without area maps to the middle instead of dividing by zero.
    float x = half.x > 0 ? (world.x - centre.x) / (2 * half.x) + 0.5f : 0.5f;
    float y = half.y > 0 ? (world.y - centre.y) / (2 * half.y) + 0.5f : 0.5f;
    // Depth is kept relative to the camera; viewport_to_world() adds it back.
    return {x, y, world.z - object().position().z};
}

Vec3 Camera::viewport_to_world(Vec3 v) const {
    Vec2 half = half_extent();
    Vec3 centre = space == CameraSpace::ScreenPixels ? Vec3(half.x, half.y) : object().position();
    return {centre.x + (v.x - 0.5f) * 2 * half.x, centre.y + (v.y - 0.5f) * 2 * half.y,
            object().position().z + v.z};
}

Vec3 Camera::viewport_to_screen(Vec3 v) const {
    Vec2 s = screen();
    return {(viewport.x + v.x * viewport.width) * s.x, (viewport.y + v.y * viewport.height) * s.y,
            v.z};
}

Vec3 Camera::screen_to_viewport(Vec3 p) const {
    Vec2 s = screen();
    float w = viewport.width * s.x, h = viewport.height * s.y;
    // With the right half of a 1920 screen as viewport, pixel 1440 gives (1440 - 960) / 960 = 0.5.
    return {w > 0 ? (p.x - viewport.x * s.x) / w : 0, h > 0 ? (p.y - viewport.y * s.y) / h : 0,
            p.z};
}

Vec3 Camera::world_to_screen(Vec3 world) const {
    return viewport_to_screen(world_to_viewport(world));
}

Vec3 Camera::screen_to_world(Vec3 screen_point) const {
    return viewport_to_world(screen_to_viewport(screen_point));
}

} // namespace platform
