/*
 * Lays a UI element out against its parent's rectangle and keeps the object's local position in
 * step with it. Layout is lazy: getters go through sync, which first asks the parent for its
 * rectangle, then either accepts a direct move of the object or moves it along with the parent.
 * Setters that change the rectangle read the anchored position first, change a field, place the
 * object again and propagate to the children. The cached layout state is mutable so that const
 * getters can refresh it.
 */
#include "rect_transform.h"

#include <algorithm>

namespace platform {

namespace {

Vec2 lerp(Vec2 a, Vec2 b, Vec2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

void set_local_xy(Object& object, Vec2 xy) {
    Vec3 local = object.local_position();
    object.set_local_position({xy.x, xy.y, local.z});
}

} // namespace

RectTransform& rect_transform(Object& object) {
    if (auto* existing = object.get_component<RectTransform>()) return *existing;
    return object.add_component<RectTransform>();
}

RectTransform* RectTransform::parent_rect_transform() const {
    Object* parent = object().parent();
    return parent ? parent->get_component<RectTransform>() : nullptr;
}

// The pivot picks the point between the anchors: with anchors 0 and 1, pivot 0.5 and a parent
// spanning -100 to 100, it is 0.
Vec2 RectTransform::anchor_reference(Rect parent) const {
    Vec2 fraction = lerp(m_anchor_min, m_anchor_max, m_pivot);
    return {parent.x + parent.width * fraction.x, parent.y + parent.height * fraction.y};
}

// A parent 200 wide, anchors 0.25 and 0.75 and a size_delta of 20 give 100 + 20 = 120; with pivot
// 0.5 the rectangle starts at x = -60.
Rect RectTransform::rect_in(Rect parent) const {
    float width = parent.width * (m_anchor_max.x - m_anchor_min.x) + m_size_delta.x;
    float height = parent.height * (m_anchor_max.y - m_anchor_min.y) + m_size_delta.y;
    return {-m_pivot.x * width, -m_pivot.y * height, width, height};
}

bool RectTransform::sync() const {
    Object* parent = object().parent();
    RectTransform* parent_rt = parent ? parent->get_component<RectTransform>() : nullptr;
    // Reading the parent's rectangle syncs the parent first, and so on up the hierarchy.
    Rect parent_rect = parent_rt ? parent_rt->rect() : Rect{};
    Vec2 local = object().local_position().xy();

    if (!m_synced || parent != m_layout_parent.get()) {
        // First layout, or a new parent. An unchanged local position means the object was moved
        // keeping its local values, so it keeps its anchored position too; a changed one means
        // it kept its world position, from which the anchored position follows.
        Vec2 anchored = local - m_anchor_reference;
        // With an old reference of 50 and a local position still at 60, the anchored position is
        // 10; under a new reference of 100 the object moves to 110.
        bool keep_anchored = m_synced && local == m_last_local;
        m_synced = true;
        m_layout_parent = parent;
        m_parent_rect = parent_rect;
        m_anchor_reference = anchor_reference(parent_rect);
        if (keep_anchored) place(anchored);
        m_last_local = object().local_position().xy();
        return true;
    }
    if (parent_rect == m_parent_rect) {
        // Any difference from the last layout is a direct move; accepting it changes
        // anchored_position, which is derived from it.
        m_last_local = local;
        return false;
    }
    // Must be taken while the old reference is still cached, so that a direct move made since the
    // last layout survives.
    Vec2 anchored = local - m_anchor_reference;
    Rect before = rect_in(m_parent_rect);
    m_parent_rect = parent_rect;
    place(anchored);
    // When the anchors coincide the size does not depend on the parent, so this is false and
    // propagate goes no deeper.
    return rect_in(parent_rect) != before;
}

void RectTransform::place(Vec2 anchored) const {
    m_anchor_reference = anchor_reference(m_parent_rect);
    Vec2 local = m_anchor_reference + anchored;
    set_local_xy(object(), local);
    m_last_local = local;
}

// Stops at children whose own rectangle stayed the same, and at objects without a RectTransform.
void RectTransform::propagate() {
    Object& self = object();
    for (std::size_t i = 0; i < self.child_count(); ++i)
        if (auto* child = self.child(i).get_component<RectTransform>())
            if (child->sync()) child->propagate();
}

Vec2 RectTransform::anchored_position() const {
    sync();
    return object().local_position().xy() - m_anchor_reference;
}

void RectTransform::set_anchored_position(Vec2 position) {
    sync();
    // Children need no new layout: this rectangle is relative to the pivot and does not change.
    place(position);
}

void RectTransform::set_anchor_min(Vec2 anchor) {
    set_anchors(anchor, m_anchor_max);
}

void RectTransform::set_anchor_max(Vec2 anchor) {
    set_anchors(m_anchor_min, anchor);
}

void RectTransform::set_anchors(Vec2 min, Vec2 max) {
    // Read before the anchors change, so that any pending sync still uses the old ones.
    Vec2 anchored = anchored_position();
    m_anchor_min = min;
    m_anchor_max = max;
    place(anchored);
    propagate();
}

void RectTransform::set_pivot(Vec2 pivot) {
    // Keeping the anchored position shifts the rectangle around the new pivot instead of leaving
    // it where it was.
    Vec2 anchored = anchored_position();
    m_pivot = pivot;
    place(anchored);
    propagate();
}

void RectTransform::set_size_delta(Vec2 size_delta) {
    Vec2 anchored = anchored_position();
    m_size_delta = size_delta;
    place(anchored);
    propagate();
}

Vec2 RectTransform::offset_min() const {
    return anchored_position() - m_size_delta * m_pivot;
}

Vec2 RectTransform::offset_max() const {
    return anchored_position() + m_size_delta * Vec2{1 - m_pivot.x, 1 - m_pivot.y};
}

void RectTransform::set_offset_min(Vec2 offset) {
    Vec2 shift = offset - offset_min();
    // Moves one edge and leaves offset_max alone. With pivot 0.5, size_delta 100 and anchored
    // position 0, raising offset_min from -50 to -30 gives position 10 and size_delta 80, so
    // offset_max stays 50.
    Vec2 anchored = anchored_position() + shift * Vec2{1 - m_pivot.x, 1 - m_pivot.y};
    m_size_delta = m_size_delta - shift;
    place(anchored);
    propagate();
}

void RectTransform::set_offset_max(Vec2 offset) {
    Vec2 shift = offset - offset_max();
    // The mirror case: weighting the shift by the pivot keeps offset_min fixed.
    Vec2 anchored = anchored_position() + shift * m_pivot;
    m_size_delta = m_size_delta + shift;
    place(anchored);
    propagate();
}

Rect RectTransform::rect() const {
    sync();
    return rect_in(m_parent_rect);
}

Vec2 RectTransform::size() const {
    Rect r = rect();
    return {r.width, r.height};
}

void RectTransform::set_size(Vec2 size) {
    // The span below reads the cached parent rectangle, so it must be current.
    sync();
    Vec2 span{m_parent_rect.width * (m_anchor_max.x - m_anchor_min.x),
              m_parent_rect.height * (m_anchor_max.y - m_anchor_min.y)};
    set_size_delta(size - span);
}

void RectTransform::set_size_with_current_anchors(Axis axis, float size) {
    Vec2 now = this->size();
    if (axis == Axis::Horizontal) {
        now.x = size;
    } else {
        now.y = size;
    }
    set_size(now);
}

std::array<Vec3, 4> RectTransform::world_corners() const {
    Rect r = rect();
    const Object& self = object();
    return {self.transform_point({r.x, r.y}), self.transform_point({r.x, r.y + r.height}),
            self.transform_point({r.x + r.width, r.y + r.height}),
            self.transform_point({r.x + r.width, r.y})};
}

Rect RectTransform::screen_rect() const {
    auto corners = world_corners();
    // Rotation or negative scale can put any corner at an extreme, so all four are compared.
    float min_x = corners[0].x, max_x = corners[0].x, min_y = corners[0].y, max_y = corners[0].y;
    for (const Vec3& c : corners) {
        min_x = std::min(min_x, c.x);
        max_x = std::max(max_x, c.x);
        min_y = std::min(min_y, c.y);
        max_y = std::max(max_y, c.y);
    }
    return {min_x, min_y, max_x - min_x, max_y - min_y};
}

Vec2 RectTransform::screen_center() const {
    Rect r = rect();
    return object().transform_point({r.x + r.width / 2, r.y + r.height / 2}).xy();
}

Vec2 RectTransform::screen_to_local(Vec2 screen) const {
    return object().inverse_transform_point(Vec3(screen)).xy();
}

bool RectTransform::contains_screen_point(Vec2 screen) const {
    // Testing in local space keeps the hit exact for rotated or scaled elements.
    return rect().contains(screen_to_local(screen));
}

} // namespace platform
