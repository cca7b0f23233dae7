#pragma once
// The rectangle of a UI element, laid out against its parent's rectangle.
//
// Anchors are fractions of the parent's rectangle (0,0 bottom left, 1,1 top right). When both
// anchors coincide the element has a fixed size (`size_delta`) and sits at `anchored_position`
// from that anchor point; when they differ, the element stretches with the parent and
// `size_delta` is what it adds to the anchored span. The pivot (fractions of the element's own
// rectangle) is the point that `anchored_position` places and about which it scales; the
// element's local rectangle is relative to it. Offsets are the element's edges measured from
// its anchors:
//   offset_min = anchored_position - size_delta * pivot
//   offset_max = anchored_position + size_delta * (1 - pivot)
//
// The object's local position is kept consistent with the layout: the pivot's local position is
// the parent's anchor reference point plus `anchored_position`. So in a screen-space canvas
// `Object::position()` of an element is its pivot in screen pixels. Moving the object directly
// (a tween, set_position) changes `anchored_position` accordingly; a change of the parent's
// rectangle keeps `anchored_position` and moves the object. Add the RectTransform when the
// object is made, before its children are laid out.

#include <array>

#include "platform/object.h"

namespace platform {

enum class Axis { Horizontal, Vertical };

class RectTransform : public Component {
public:
    Vec2 anchor_min() const { return m_anchor_min; }
    void set_anchor_min(Vec2 anchor);
    Vec2 anchor_max() const { return m_anchor_max; }
    void set_anchor_max(Vec2 anchor);
    void set_anchors(Vec2 min, Vec2 max);
    Vec2 pivot() const { return m_pivot; }
    void set_pivot(Vec2 pivot);

    Vec2 anchored_position() const;
    void set_anchored_position(Vec2 position);
    Vec2 size_delta() const { return m_size_delta; }
    void set_size_delta(Vec2 size_delta);
    Vec2 offset_min() const;
    void set_offset_min(Vec2 offset);
    Vec2 offset_max() const;
    void set_offset_max(Vec2 offset);

    // The element's rectangle in its own local units, relative to the pivot.
    Rect rect() const;
    Vec2 size() const;
    // Gives the element this size with its current anchors (size_delta absorbs the difference).
    void set_size(Vec2 size);
    void set_size_with_current_anchors(Axis axis, float size);

    // Corners in world space: bottom left, top left, top right, bottom right. In a screen-space
    // canvas world space is screen pixels.
    std::array<Vec3, 4> world_corners() const;
    // The bounding rectangle of the world corners.
    Rect screen_rect() const;
    Vec2 screen_center() const;
    // A screen point in this element's local units (relative to the pivot).
    Vec2 screen_to_local(Vec2 screen) const;
    bool contains_screen_point(Vec2 screen) const;

    RectTransform* parent_rect_transform() const;

private:
    Vec2 anchor_reference(Rect parent_rect) const;
    Rect rect_in(Rect parent_rect) const;
    // Brings the cached parent rectangle up to date; true when this element's rectangle changed.
    bool sync() const;
    // Puts the object where `anchored` puts it under the cached parent rectangle.
    void place(Vec2 anchored) const;
    // Re-lays out the children after this rectangle changed.
    void propagate();

    Vec2 m_anchor_min{0.5f, 0.5f};
    Vec2 m_anchor_max{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_size_delta{100, 100};

    // Layout state: the parent and parent rectangle the object's local position refers to.
    mutable bool m_synced = false;
    mutable Handle<Object> m_layout_parent;
    mutable Rect m_parent_rect;
    mutable Vec2 m_anchor_reference;
    mutable Vec2 m_last_local; // the local position as last laid out
};

// The object's RectTransform, added if it has none.
RectTransform& rect_transform(Object& object);

} // namespace platform
