/*
 * Turns pointer events into control state and shows that state in the visuals. Clicks on a Toggle
 * go through set_is_on, which asks the group, switches the other members off, updates the mark and
 * then runs the callbacks. Slider input and range setters end in set_value, and update_visuals
 * writes the anchors from the normalized value. Toggle and ToggleGroup call each other's private
 * members as friends and refer to each other by Handle, so lookups are checked for null.
 */
#include "controls.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "graphics.h"
#include "rect_transform.h"

namespace platform {

bool Selectable::is_interactable() const {
    return m_interactable && group_blocking_interaction(object()) == nullptr;
}

void Button::on_pointer_click(const PointerEvent&) {
    if (is_active_and_enabled() && is_interactable()) on_click.invoke();
}

// Toggle

void Toggle::set_is_on(bool on, Notify notify) {
    // Setting the current state again does nothing: no callback runs and the group is not
    // consulted.
    if (on == m_is_on) return;
    ToggleGroup* group = m_group.get();
    // With A on, B off and switching off not allowed, set_is_on(false) on A returns here and A
    // stays on.
    if (!on && group && !group->allow_switch_off() && !group->any_other_on(*this)) return;
    // The flag is set before the others are turned off, so their callbacks already find this
    // toggle on. Its own callback comes last.
    m_is_on = on;
    if (on && group) group->turn_off_others(*this, notify);
    update_graphic();
    if (notify == Notify::Yes) on_value_changed.invoke(m_is_on);
}

void Toggle::set_group(ToggleGroup* group) {
    if (group == m_group.get()) return;
    if (ToggleGroup* old = m_group.get()) old->leave(*this);
    m_group = group;
    if (!group) return;
    group->join(*this);
    // The newcomer wins: if it is on, the member that was on goes off and its callbacks run.
    if (m_is_on) group->turn_off_others(*this, Notify::Yes);
}

void Toggle::set_graphic(Graphic* graphic) {
    m_graphic = graphic;
    update_graphic();
}

void Toggle::update_graphic() {
    if (Graphic* mark = m_graphic.get()) mark->set_enabled(m_is_on);
}

void Toggle::on_pointer_click(const PointerEvent&) {
    if (is_active_and_enabled() && is_interactable()) set_is_on(!m_is_on);
}

void Toggle::on_destroy() {
    if (ToggleGroup* group = m_group.get()) group->leave(*this);
}

// ToggleGroup

void ToggleGroup::join(Toggle& toggle) {
    for (const auto& member : m_toggles)
        if (member.get() == &toggle) return;
    m_toggles.push_back(Handle<Toggle>(toggle));
}

void ToggleGroup::leave(Toggle& toggle) {
    // Handles whose toggle is gone are dropped in the same pass.
    std::erase_if(m_toggles,
                  [&](const Handle<Toggle>& member) { return member.get() == &toggle || !member; });
}

bool ToggleGroup::any_toggles_on() const {
    return first_toggle_on() != nullptr;
}

Toggle* ToggleGroup::first_toggle_on() const {
    for (const auto& member : m_toggles)
        if (Toggle* toggle = member.get(); toggle && toggle->is_on()) return toggle;
    return nullptr;
}

bool ToggleGroup::any_other_on(const Toggle& toggle) const {
    for (const auto& member : m_toggles)
        if (Toggle* other = member.get(); other && other != &toggle && other->is_on()) return true;
    return false;
}

void ToggleGroup::turn_off_others(Toggle& on, Notify notify) {
    // Handles: a value-changed callback may destroy members.
    for (std::size_t i = 0; i < m_toggles.size(); ++i) {
        Toggle* other = m_toggles[i].get();
        if (!other || other == &on || !other->is_on()) continue;
        other->m_is_on = false;
        other->update_graphic();
        if (notify == Notify::Yes) other->on_value_changed.invoke(false);
    }
}

// Writes the flags directly, because set_is_on would refuse to turn off the last member while
// switching off is not allowed.
void ToggleGroup::set_all_toggles_off(Notify notify) {
    for (std::size_t i = 0; i < m_toggles.size(); ++i) {
        Toggle* toggle = m_toggles[i].get();
        if (!toggle || !toggle->is_on()) continue;
        toggle->m_is_on = false;
        toggle->update_graphic();
        if (notify == Notify::Yes) toggle->on_value_changed.invoke(false);
    }
}

// Slider

void Slider::awake() {
    update_visuals();
}

float Slider::constrain(float value) const {
    // The limits are sorted because std::clamp needs low <= high and min may be set above max. For
    // 0 to 10 in whole numbers, 12.3 gives 10 and 3.6 gives 4.
    float low = std::min(m_min, m_max), high = std::max(m_min, m_max);
    value = std::clamp(value, low, high);
    return m_whole_numbers ? std::round(value) : value;
}

void Slider::set_value(float value, Notify notify) {
    float constrained = constrain(value);
    bool changed = constrained != m_value;
    m_value = constrained;
    // Runs even when the value is unchanged, because the range setters rely on it: with value 5
    // and min 0, raising max from 10 to 20 keeps 5 but moves the fill from 0.5 to 0.25.
    update_visuals();
    if (changed && notify == Notify::Yes) on_value_changed.invoke(m_value);
}

void Slider::set_min_value(float min) {
    m_min = min;
    set_value(m_value);
}

void Slider::set_max_value(float max) {
    m_max = max;
    set_value(m_value);
}

void Slider::set_whole_numbers(bool whole) {
    m_whole_numbers = whole;
    set_value(m_value);
}

void Slider::set_direction(SliderDirection direction) {
    m_direction = direction;
    update_visuals();
}

float Slider::normalized_value() const {
    // An empty range would divide by zero. A range with min above max works: min 10, max 0 and
    // value 7 give -3 / -10 = 0.3.
    if (m_max == m_min) return 0;
    return std::clamp((m_value - m_min) / (m_max - m_min), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float value, Notify notify) {
    set_value(m_min + (m_max - m_min) * std::clamp(value, 0.0f, 1.0f), notify);
}

void Slider::set_fill_rect(RectTransform* rect) {
    m_fill_rect = rect;
    update_visuals();
}

void Slider::set_handle_rect(RectTransform* rect) {
    m_handle_rect = rect;
    update_visuals();
}

bool Slider::reversed() const {
    return m_direction == SliderDirection::RightToLeft ||
           m_direction == SliderDirection::TopToBottom;
}

int Slider::axis() const {
    return m_direction == SliderDirection::LeftToRight ||
                   m_direction == SliderDirection::RightToLeft
               ? 0
               : 1;
}

void Slider::update_visuals() {
    float n = normalized_value();
    // Replaces the coordinate on the slider's axis and keeps the other, so the anchors across the
    // slider stay as they were laid out.
    auto along = [&](Vec2 v, float x) { return axis() == 0 ? Vec2{x, v.y} : Vec2{v.x, x}; };
    if (RectTransform* fill = m_fill_rect.get()) {
        auto* image = fill->get_component<Image>();
        if (image && image->type() == ImageType::Filled) {
            // The fill amount alone shows the value here, so the rectangle spans the whole track;
            // shortening both would apply the value twice.
            image->set_fill_amount(n);
            fill->set_anchors(along(fill->anchor_min(), 0), along(fill->anchor_max(), 1));
        } else if (reversed()) {
            // Grows from the far end: n = 0.25 gives anchors from 0.75 to 1.
            fill->set_anchors(along(fill->anchor_min(), 1 - n), along(fill->anchor_max(), 1));
        } else {
            fill->set_anchors(along(fill->anchor_min(), 0), along(fill->anchor_max(), n));
        }
    }
    if (RectTransform* handle = m_handle_rect.get()) {
        float at = reversed() ? 1 - n : n;
        handle->set_anchors(along(handle->anchor_min(), at), along(handle->anchor_max(), at));
    }
}

RectTransform* Slider::track() const {
    if (RectTransform* handle = m_handle_rect.get())
        if (RectTransform* parent = handle->parent_rect_transform()) return parent;
    if (RectTransform* fill = m_fill_rect.get())
        if (RectTransform* parent = fill->parent_rect_transform()) return parent;
    return get_component<RectTransform>();
}

void Slider::set_from_pointer(Vec2 screen) {
    RectTransform* area = track();
    if (!area) return;
    Rect r = area->rect();
    Vec2 local = area->screen_to_local(screen) - m_grab_offset;
    float span = axis() == 0 ? r.width : r.height;
    // A track without length has no positions to tell apart, and the division below needs a
    // positive span.
    if (span <= 0) return;
    // With r.x = -100 and a width of 200, a local x of 50 gives 150 / 200 = 0.75, or 0.25 once
    // reversed.
    float t = axis() == 0 ? (local.x - r.x) / span : (local.y - r.y) / span;
    t = std::clamp(t, 0.0f, 1.0f);
    set_normalized_value(reversed() ? 1 - t : t);
}

void Slider::on_pointer_down(const PointerEvent& event) {
    if (!is_interactable()) return;
    // Cleared first, so a press on the bare track brings the handle to the pointer. A press on the
    // handle stores the pointer's distance from its centre, which set_from_pointer subtracts now
    // and during the drag, so the handle does not jump.
    m_grab_offset = {};
    RectTransform* handle = m_handle_rect.get();
    RectTransform* area = track();
    if (handle && area && handle->contains_screen_point(event.position))
        m_grab_offset =
            area->screen_to_local(event.position) - area->screen_to_local(handle->screen_center());
    set_from_pointer(event.position);
}

void Slider::on_initialize_potential_drag(PointerEvent& event) {
    // EventSystem::move reads this flag from the same event, so the drag starts with the first
    // movement.
    event.use_drag_threshold = false;
}

void Slider::on_drag(const PointerEvent& event) {
    if (is_interactable()) set_from_pointer(event.position);
}

} // namespace platform
