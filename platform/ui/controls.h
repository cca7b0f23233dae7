#pragma once
// Controls: buttons, toggles (alone or in a group) and sliders.

#include <vector>

#include "callbacks.h"
#include "pointer.h"

namespace platform {

class Graphic;
class RectTransform;

// Whether a setter tells the value-changed callbacks.
enum class Notify { Yes, No };

// A control that can be made to ignore input.
class Selectable : public Component {
public:
    bool interactable() const { return m_interactable; }
    void set_interactable(bool interactable) { m_interactable = interactable; }
    // Its own flag and every CanvasGroup above it allow input.
    bool is_interactable() const;

private:
    bool m_interactable = true;
};

class Button : public Selectable, public PointerClickHandler {
public:
    Callbacks<> on_click;

    void on_pointer_click(const PointerEvent& event) override;
};

class ToggleGroup;

// A click flips it, unless its group must keep one toggle on and this is that one.
class Toggle : public Selectable, public PointerClickHandler {
public:
    bool is_on() const { return m_is_on; }
    void set_is_on(bool on, Notify notify = Notify::Yes);
    ToggleGroup* group() const { return m_group.get(); }
    // Joining a group while on turns the group's other toggles off.
    void set_group(ToggleGroup* group);
    // The mark shown (enabled) only while the toggle is on.
    Graphic* graphic() const { return m_graphic.get(); }
    void set_graphic(Graphic* graphic);

    Callbacks<bool> on_value_changed;

    void on_pointer_click(const PointerEvent& event) override;

protected:
    void on_destroy() override;

private:
    friend class ToggleGroup;
    void update_graphic();

    bool m_is_on = false;
    Handle<ToggleGroup> m_group;
    Handle<Graphic> m_graphic;
};

// At most one toggle of a group is on; with `allow_switch_off` false, once one is on, one
// stays on. Membership does not depend on the toggles being active.
class ToggleGroup : public Component {
public:
    bool allow_switch_off() const { return m_allow_switch_off; }
    void set_allow_switch_off(bool allow) { m_allow_switch_off = allow; }
    bool any_toggles_on() const;
    // The first member that is on, in joining order, or null.
    Toggle* first_toggle_on() const;
    // Turns every member off, whether or not switching off is allowed.
    void set_all_toggles_off(Notify notify = Notify::Yes);
    const std::vector<Handle<Toggle>>& toggles() const { return m_toggles; }

private:
    friend class Toggle;
    void join(Toggle& toggle);
    void leave(Toggle& toggle);
    void turn_off_others(Toggle& on, Notify notify);
    bool any_other_on(const Toggle& toggle) const;

    bool m_allow_switch_off = false;
    std::vector<Handle<Toggle>> m_toggles;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between min and max. Pressing or dragging along the slider's track (the parent of
// the handle, else of the fill, else the slider itself) sets it; a press on the handle keeps
// the handle's offset under the pointer. The fill rectangle's anchors (or a filled image's
// amount) and the handle's anchors follow the value.
class Slider : public Selectable,
               public PointerDownHandler,
               public InitializePotentialDragHandler,
               public DragHandler {
public:
    float min_value() const { return m_min; }
    void set_min_value(float min);
    float max_value() const { return m_max; }
    void set_max_value(float max);
    bool whole_numbers() const { return m_whole_numbers; }
    void set_whole_numbers(bool whole);
    SliderDirection direction() const { return m_direction; }
    void set_direction(SliderDirection direction);

    float value() const { return m_value; }
    void set_value(float value, Notify notify = Notify::Yes);
    // The value as a share of the range, 0 to 1.
    float normalized_value() const;
    void set_normalized_value(float value, Notify notify = Notify::Yes);

    RectTransform* fill_rect() const { return m_fill_rect.get(); }
    void set_fill_rect(RectTransform* rect);
    RectTransform* handle_rect() const { return m_handle_rect.get(); }
    void set_handle_rect(RectTransform* rect);

    Callbacks<float> on_value_changed;

    void on_pointer_down(const PointerEvent& event) override;
    void on_initialize_potential_drag(PointerEvent& event) override;
    void on_drag(const PointerEvent& event) override;

protected:
    void awake() override;

private:
    float constrain(float value) const;
    bool reversed() const;
    int axis() const;
    RectTransform* track() const;
    void set_from_pointer(Vec2 screen);
    void update_visuals();

    float m_min = 0;
    float m_max = 1;
    float m_value = 0;
    bool m_whole_numbers = false;
    SliderDirection m_direction = SliderDirection::LeftToRight;
    Handle<RectTransform> m_fill_rect;
    Handle<RectTransform> m_handle_rect;
    Vec2 m_grab_offset; // in the track's units
};

} // namespace platform
