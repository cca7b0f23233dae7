#pragma once
// A scroll view: a content rectangle moved inside a viewport by dragging, with inertia after a
// fling and elastic (or clamped) ends. Its motion runs once a frame in the UI's animate step,
// after the per-frame hooks, on the engine's time step.
//
// The normalised position is 0 at the left / bottom end and 1 at the right / top end; values
// outside 0..1 occur while the content is pulled past an end. Content smaller than the viewport
// counts as filling it, grown away from its pivot: it cannot scroll.
//
// Derived classes may override the drag handlers; they call the base handler first. Derived
// classes that override on_enable() or on_disable() call the base too.

#include "callbacks.h"
#include "pointer.h"

namespace platform {

class RectTransform;

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public Component,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler {
public:
    RectTransform* content() const { return m_content.get(); }
    void set_content(RectTransform* content) { m_content = content; }
    // The visible area; the scroll view's own rectangle when none is set.
    RectTransform* viewport() const { return m_viewport.get(); }
    void set_viewport(RectTransform* viewport) { m_viewport = viewport; }
    RectTransform* view_rect() const;

    bool horizontal() const { return m_horizontal; }
    void set_horizontal(bool scrolls) { m_horizontal = scrolls; }
    bool vertical() const { return m_vertical; }
    void set_vertical(bool scrolls) { m_vertical = scrolls; }
    MovementType movement_type() const { return m_movement_type; }
    void set_movement_type(MovementType type) { m_movement_type = type; }
    // Elastic: seconds the content takes to spring back from past an end.
    float elasticity() const { return m_elasticity; }
    void set_elasticity(float seconds) { m_elasticity = seconds; }
    bool inertia() const { return m_inertia; }
    void set_inertia(bool inertia) { m_inertia = inertia; }
    // The share of velocity left after one second of gliding.
    float deceleration_rate() const { return m_deceleration_rate; }
    void set_deceleration_rate(float rate) { m_deceleration_rate = rate; }

    // Content units per second.
    Vec2 velocity() const { return m_velocity; }
    void set_velocity(Vec2 velocity);
    void stop_movement() { m_velocity = {}; }
    bool dragging() const { return m_dragging; }

    Vec2 normalized_position() const;
    void set_normalized_position(Vec2 position);
    float horizontal_normalized_position() const;
    void set_horizontal_normalized_position(float position);
    float vertical_normalized_position() const;
    void set_vertical_normalized_position(float position);

    // Told the normalised position whenever the content or the view moved or changed size.
    Callbacks<Vec2> on_value_changed;
    // For observers; subclasses override the handlers instead.
    Callbacks<const PointerEvent&> drag_began;
    Callbacks<const PointerEvent&> dragged;
    Callbacks<const PointerEvent&> drag_ended;

    void on_initialize_potential_drag(PointerEvent& event) override;
    void on_begin_drag(const PointerEvent& event) override;
    void on_drag(const PointerEvent& event) override;
    void on_end_drag(const PointerEvent& event) override;

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class EventSystem;
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
        friend bool operator==(Bounds, Bounds) = default;
    };

    // The frame's motion: glide, spring back, clamp, velocity while dragging, value changes.
    void step(float dt);
    void register_motion();
    void update_bounds() const;
    // How far the content must move so that it covers the view, after moving it by `delta`.
    Vec2 offset_to_bounds(Vec2 delta) const;
    void set_content_anchored_position(Vec2 position);
    float normalized_along(int axis) const;
    void set_normalized_along(int axis, float value);

    Handle<RectTransform> m_content;
    Handle<RectTransform> m_viewport;
    bool m_horizontal = true;
    bool m_vertical = true;
    MovementType m_movement_type = MovementType::Elastic;
    float m_elasticity = 0.1f;
    bool m_inertia = true;
    float m_deceleration_rate = 0.135f;

    Vec2 m_velocity;
    bool m_dragging = false;
    bool m_registered = false;
    Vec2 m_pointer_start_local;
    Vec2 m_content_start_position;

    mutable Bounds m_view_bounds;
    mutable Bounds m_content_bounds;
    Bounds m_prev_view_bounds;
    Bounds m_prev_content_bounds;
    Vec2 m_prev_position;
    bool m_has_prev = false;
};

} // namespace platform
