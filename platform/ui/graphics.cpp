/*
 * Lists graphics and pointer colliders with the engine while they are enabled, and supplies the
 * hit tests that decide whether a point falls on one.
 */
#include "graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/enabled_components.h"
#include "pointer_collider.h"
#include "rect_transform.h"

namespace platform {

bool Graphic::contains_screen_point(Vec2 screen) const {
    auto* rt = get_component<RectTransform>();
    return rt && rt->contains_screen_point(screen);
}

void Graphic::on_enable() {
    engine().module<EnabledComponents<Graphic>>().add(*this);
}

void Graphic::on_disable() {
    engine().module<EnabledComponents<Graphic>>().remove(*this);
}

bool PointerCollider::contains_world_point(Vec3 world) const {
    // The test runs in local units, so the box turns and scales with its object; local z is
    // dropped, so depth along it never rejects a point.
    Vec2 local = object().inverse_transform_point(world).xy() - m_center;
    // Edges count as inside: with size 1 and centre 0, local x from -0.5 to 0.5 hits. A negative
    // size never does.
    return std::fabs(local.x) <= m_size.x / 2 && std::fabs(local.y) <= m_size.y / 2;
}

void PointerCollider::on_enable() {
    engine().module<EnabledComponents<PointerCollider>>().add(*this);
}

void PointerCollider::on_disable() {
    engine().module<EnabledComponents<PointerCollider>>().remove(*this);
}

void Image::set_fill_amount(float amount) {
    m_fill_amount = std::clamp(amount, 0.0f, 1.0f);
}

} // namespace platform
