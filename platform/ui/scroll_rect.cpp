/*
 * Scrolls a content rectangle inside a view by dragging, gliding, springing back from an end, or
 * setting a normalized position. The calculations rest on update_bounds, which caches the view's
 * and the content's bounds in the view's local units, so it has to run before offset_to_bounds.
 * Drag handlers place the content as events arrive. The per-frame step measures the speed during a
 * drag, uses it for the glide afterwards, and reports changes through on_value_changed.
 */
#include "scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "event_system.h"
#include "platform/engine.h"
#include "rect_transform.h"

namespace platform {

namespace {

float& along(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float along(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// How far content pulled `over` past an end shows: less and less the further it is pulled.
float rubber_delta(float over, float view_size) {
    if (view_size <= 0) return over;
    // Pulling 100 past the end of a view 200 long shows about 43; the result approaches 200 but
    // never reaches it.
    float shown = (1 - 1 / (std::fabs(over) * 0.55f / view_size + 1)) * view_size;
    return over < 0 ? -shown : shown;
}

// A critically damped spring towards `target` that never overshoots it.
float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt) {
    // The floor keeps the division below finite when the smooth time is zero.
    smooth_time = std::max(0.0001f, smooth_time);
    float omega = 2 / smooth_time;
    float x = omega * dt;
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Both sides agree when the output has passed the target: going from 0 to 10, an output of 11
    // is set back to 10 and the motion stops.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = 0;
    }
    return output;
}

} // namespace

// Without a viewport the scroll view's own rectangle serves; the result may still be null, so
// callers check it.
RectTransform* ScrollRect::view_rect() const {
    if (RectTransform* view = m_viewport.get()) return view;
    return get_component<RectTransform>();
}

void ScrollRect::on_enable() {
    register_motion();
}

void ScrollRect::on_disable() {
    if (m_registered) engine().module<EventSystem>().remove_scroll_rect(*this);
    m_registered = false;
    // Drag events that still arrive after this are ignored, and drag_ended does not fire for the
    // interrupted drag.
    m_dragging = false;
    m_velocity = {};
}

// May be called repeatedly; the flag keeps the scroll view from being added twice.
void ScrollRect::register_motion() {
    if (m_registered) return;
    engine().module<EventSystem>().add_scroll_rect(*this);
    m_registered = true;
}

void ScrollRect::set_velocity(Vec2 velocity) {
    register_motion();
    m_velocity = velocity;
}

void ScrollRect::update_bounds() const {
    RectTransform* view = view_rect();
    RectTransform* content = m_content.get();
    if (!view) return;
    Rect v = view->rect();
    m_view_bounds = {{v.x, v.y}, {v.x + v.width, v.y + v.height}};
    if (!content) {
        m_content_bounds = m_view_bounds;
        return;
    }
    const Object& view_object = view->object();
    // Going through world space takes the content's scale and rotation into account.
    auto corners = content->world_corners();
    Vec2 first = view_object.inverse_transform_point(corners[0]).xy();
    Bounds b{first, first};
    for (const Vec3& corner : corners) {
        Vec2 p = view_object.inverse_transform_point(corner).xy();
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    // Content smaller than the view is treated as filling it, grown away from its pivot.
    Vec2 size = b.size();
    Vec2 center = (b.min + b.max) * 0.5f;
    Vec2 view_size = m_view_bounds.size();
    Vec2 pivot = content->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        float excess = along(view_size, axis) - along(size, axis);
        if (excess > 0) {
            // With pivot 1, content from -10 to 50 in a view from -50 to 50 has an excess of 40:
            // its centre moves from 20 to 0 and it counts as -50 to 50, its upper edge unmoved.
            along(center, axis) -= excess * (along(pivot, axis) - 0.5f);
            along(size, axis) = along(view_size, axis);
        }
    }
    m_content_bounds = {center - size * 0.5f, center + size * 0.5f};
}

// Returns the correction that closes a gap left once the content has moved by `delta`. For a view
// of 0 to 100 and content of 0 to 300, a delta of 20 leaves a gap at the low end and gives -20.
// Axes that do not scroll give 0, and gaps within 0.001 are ignored as rounding noise.
Vec2 ScrollRect::offset_to_bounds(Vec2 delta) const {
    Vec2 offset;
    if (m_movement_type == MovementType::Unrestricted) return offset;
    Vec2 min = m_content_bounds.min + delta, max = m_content_bounds.max + delta;
    if (m_horizontal) {
        float min_offset = m_view_bounds.min.x - min.x;
        float max_offset = m_view_bounds.max.x - max.x;
        if (min_offset < -0.001f) {
            offset.x = min_offset;
        } else if (max_offset > 0.001f) {
            offset.x = max_offset;
        }
    }
    if (m_vertical) {
        float min_offset = m_view_bounds.min.y - min.y;
        float max_offset = m_view_bounds.max.y - max.y;
        if (max_offset > 0.001f) {
            offset.y = max_offset;
        } else if (min_offset < -0.001f) {
            offset.y = min_offset;
        }
    }
    return offset;
}

void ScrollRect::set_content_anchored_position(Vec2 position) {
    RectTransform* content = m_content.get();
    if (!content) return;
    Vec2 now = content->anchored_position();
    if (!m_horizontal) position.x = now.x;
    if (!m_vertical) position.y = now.y;
    // Skips the layout work when nothing moves; the cached bounds then still hold.
    if (position == now) return;
    content->set_anchored_position(position);
    update_bounds();
}

void ScrollRect::on_initialize_potential_drag(PointerEvent&) {
    // A press stops a running glide even if no drag follows.
    m_velocity = {};
}

void ScrollRect::on_begin_drag(const PointerEvent& event) {
    register_motion();
    RectTransform* view = view_rect();
    RectTransform* content = m_content.get();
    if (!is_active_and_enabled() || !view || !content) return;
    update_bounds();
    // The drag is measured from these two start values, not summed up event by event, so the
    // resistance applied to one event does not build up in the next.
    m_pointer_start_local = view->screen_to_local(event.position);
    m_content_start_position = content->anchored_position();
    m_dragging = true;
    drag_began.invoke(event);
}

void ScrollRect::on_drag(const PointerEvent& event) {
    RectTransform* view = view_rect();
    RectTransform* content = m_content.get();
    if (!m_dragging || !view || !content) return;
    update_bounds();
    Vec2 pointer_delta = view->screen_to_local(event.position) - m_pointer_start_local;
    Vec2 position = m_content_start_position + pointer_delta;
    // Past an end the content follows the finger less and less (elastic) or not at all.
    Vec2 offset = offset_to_bounds(position - content->anchored_position());
    // This alone puts the content exactly at the end, which is all that clamped movement needs.
    position += offset;
    if (m_movement_type == MovementType::Elastic) {
        Vec2 view_size = m_view_bounds.size();
        // Gives back part of the pull: for an offset of -100 in a view 200 wide, the content rests
        // about 43 past the end.
        if (offset.x != 0) position.x -= rubber_delta(offset.x, view_size.x);
        if (offset.y != 0) position.y -= rubber_delta(offset.y, view_size.y);
    }
    set_content_anchored_position(position);
    dragged.invoke(event);
}

void ScrollRect::on_end_drag(const PointerEvent& event) {
    // Also covers a drag that never started here or was cut off by on_disable.
    if (!m_dragging) return;
    m_dragging = false;
    drag_ended.invoke(event);
}

void ScrollRect::step(float dt) {
    RectTransform* content = m_content.get();
    // A zero dt would divide by zero in the speed measurement below.
    if (!content || !view_rect() || dt <= 0) return;
    update_bounds();
    Vec2 offset = offset_to_bounds({});
    // The finger alone places the content during a drag; otherwise there is work only while it is
    // past an end or still moving.
    if (!m_dragging && (offset != Vec2{} || m_velocity != Vec2{})) {
        Vec2 position = content->anchored_position();
        for (int axis = 0; axis < 2; ++axis) {
            float& speed = along(m_velocity, axis);
            if (m_movement_type == MovementType::Elastic && along(offset, axis) != 0) {
                // Spring back to the end.
                float& p = along(position, axis);
                p = smooth_damp(p, p + along(offset, axis), speed, m_elasticity, dt);
                // Ends the slow tail of the motion below one unit per second.
                if (std::fabs(speed) < 1) speed = 0;
            } else if (m_inertia) {
                // The rate is the share of speed left after one second, whatever the frame rate: a
                // rate of 0.25 leaves half after half a second.
                speed *= std::pow(m_deceleration_rate, dt);
                if (std::fabs(speed) < 1) speed = 0;
                along(position, axis) += speed * dt;
            } else {
                speed = 0;
            }
        }
        // The glide may have run past an end in this frame; the position is corrected before it is
        // applied.
        if (m_movement_type == MovementType::Clamped)
            position += offset_to_bounds(position - content->anchored_position());
        set_content_anchored_position(position);
    }
    // Read again, because an axis that does not scroll keeps its old value.
    Vec2 position = content->anchored_position();
    if (m_dragging && m_inertia && m_has_prev) {
        Vec2 fresh = (position - m_prev_position) * (1 / dt);
        // Blends in the new speed to smooth out uneven frames: a dt of 0.02 takes a fifth of it,
        // and 0.1 or longer takes it whole. The result becomes the glide's starting speed on
        // release.
        float t = std::min(1.0f, dt * 10);
        m_velocity = m_velocity + (fresh - m_velocity) * t;
    }
    // The first step reports once even if nothing moved. State is stored before the call, so a
    // move made by a listener is noticed in the next step.
    if (!m_has_prev || m_view_bounds != m_prev_view_bounds ||
        m_content_bounds != m_prev_content_bounds || position != m_prev_position) {
        m_has_prev = true;
        m_prev_view_bounds = m_view_bounds;
        m_prev_content_bounds = m_content_bounds;
        m_prev_position = position;
        on_value_changed.invoke(normalized_position());
    }
}

float ScrollRect::normalized_along(int axis) const {
    update_bounds();
    float content_size = along(m_content_bounds.size(), axis);
    float view_size = along(m_view_bounds.size(), axis);
    float view_min = along(m_view_bounds.min, axis);
    float content_min = along(m_content_bounds.min, axis);
    // Nothing is hidden, so the division below would be by zero.
    if (content_size <= view_size) return view_min > content_min ? 1.0f : 0.0f;
    // 0 means the low edges meet, 1 the high edges. A view of 0 to 100 over content from -50 to
    // 250 gives 50 / 200 = 0.25.
    return (view_min - content_min) / (content_size - view_size);
}

void ScrollRect::set_normalized_along(int axis, float value) {
    RectTransform* content = m_content.get();
    if (!content || !view_rect()) return;
    update_bounds();
    float hidden = along(m_content_bounds.size(), axis) - along(m_view_bounds.size(), axis);
    // The inverse of normalized_along: 0.25 with 200 hidden puts the content's low edge 50 below
    // the view's. The value is not clamped.
    float target_min = along(m_view_bounds.min, axis) - value * hidden;
    float shift = target_min - along(m_content_bounds.min, axis);
    if (std::fabs(shift) > 0.01f) {
        Vec2 position = content->anchored_position();
        along(position, axis) += shift;
        // Set directly, so this also moves an axis that the user cannot scroll.
        content->set_anchored_position(position);
    }
    // Otherwise a running glide would carry the content away from the position just set.
    along(m_velocity, axis) = 0;
    update_bounds();
}

Vec2 ScrollRect::normalized_position() const {
    return {normalized_along(0), normalized_along(1)};
}

void ScrollRect::set_normalized_position(Vec2 position) {
    set_normalized_along(0, position.x);
    set_normalized_along(1, position.y);
}

float ScrollRect::horizontal_normalized_position() const {
    return normalized_along(0);
}

void ScrollRect::set_horizontal_normalized_position(float position) {
    set_normalized_along(0, position);
}

float ScrollRect::vertical_normalized_position() const {
    return normalized_along(1);
}

void ScrollRect::set_vertical_normalized_position(float position) {
    set_normalized_along(1, position);
}

} // namespace platform
