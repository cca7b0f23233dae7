#pragma once
// A box in world units that lets a world object (a button on the game board) catch the pointer.
// When no UI element is under the pointer, the EventSystem looks through the world cameras,
// highest depth first, and takes the collider under the point nearest the camera (ties: the one
// later in the hierarchy); from its object the events bubble up as for UI elements.

#include "platform/object.h"

namespace platform {

class PointerCollider : public Component {
public:
    // In the object's local units, centred on its position plus `center`.
    Vec2 size() const { return m_size; }
    void set_size(Vec2 size) { m_size = size; }
    Vec2 center() const { return m_center; }
    void set_center(Vec2 center) { m_center = center; }

    bool contains_world_point(Vec3 world) const;

protected:
    // Listed in the engine's EnabledComponents<PointerCollider> while enabled.
    void on_enable() override;
    void on_disable() override;

private:
    Vec2 m_size{1, 1};
    Vec2 m_center;
};

} // namespace platform
