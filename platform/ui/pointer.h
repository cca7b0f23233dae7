#pragma once
// Pointer events and the handler interfaces a component inherits to receive them.
//
// A press goes to the nearest object, from the element hit upwards, with an active pointer-down
// handler (or, lacking one, a click handler); its up and click events go to that same object.
// Drag events go to the nearest drag handler above the element hit, which may be another
// object (a scroll view behind a button). Once a drag begins on another object than the press,
// the press gets its pointer-up and the click is cancelled.

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace platform {

struct PointerEvent {
    int pointer_id = -1;         // the finger id, or -1 for the mouse
    Vec2 position;               // screen pixels, origin at the bottom left, y up
    Vec2 delta;                  // since the previous event of this press
    Vec2 press_position;         // where the press began
    Handle<Object> hit;          // topmost raycast target under the pointer at this event
    Handle<Object> press_target; // receives pointer-up and click
    Handle<Object> drag_target;  // receives the drag events
    bool dragging = false;       // a drag has begun
    bool eligible_for_click = false;
    bool use_drag_threshold = true; // a potential-drag handler may clear it to drag at once
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void on_pointer_down(const PointerEvent& event) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void on_pointer_up(const PointerEvent& event) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void on_pointer_click(const PointerEvent& event) = 0;
};

// Told at the press when this object would receive a drag; it may stop motion or drop the
// drag threshold.
class InitializePotentialDragHandler {
public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void on_initialize_potential_drag(PointerEvent& event) = 0;
};

class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void on_begin_drag(const PointerEvent& event) = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void on_drag(const PointerEvent& event) = 0;
};

class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void on_end_drag(const PointerEvent& event) = 0;
};

// True when one of the object's active and enabled components implements H.
template <class H>
bool has_event_handler(const Object& object) {
    for (const auto& component : object.components())
        if (component->is_active_and_enabled() && dynamic_cast<H*>(component.get())) return true;
    return false;
}

// The object itself or its nearest ancestor that has a handler H, or null.
template <class H>
Object* find_event_handler(Object* start) {
    for (Object* at = start; at; at = at->parent())
        if (has_event_handler<H>(*at)) return at;
    return nullptr;
}

// Calls `call(H&)` on every active and enabled handler H of `target`; false when it has none.
template <class H, class F>
bool execute_event(Object* target, F&& call) {
    if (!target) return false;
    bool any = false;
    // Indexes, not iterators: a handler may add or remove components.
    for (std::size_t i = 0; i < target->components().size(); ++i) {
        Component* component = target->components()[i].get();
        if (!component->is_active_and_enabled()) continue;
        if (H* handler = dynamic_cast<H*>(component)) {
            any = true;
            call(*handler);
        }
    }
    return any;
}

// Delivers to the nearest handler H at or above `start`; returns the object that took it.
template <class H, class F>
Object* execute_in_hierarchy(Object* start, F&& call) {
    Object* target = find_event_handler<H>(start);
    execute_event<H>(target, call);
    return target;
}

} // namespace platform
