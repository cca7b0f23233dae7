#pragma once
// Canvases, their scalers and fadeable groups.
//
// A root canvas (one with no canvas above it) covers the screen: its object sits at the screen's
// centre, scaled by the scale factor, and its RectTransform is the screen's size in canvas
// units (screen size / scale factor). So the world units below it are screen pixels, origin at
// the bottom left. A canvas below another canvas is laid out as a plain element of it.

#include <vector>

#include "platform/device.h"
#include "platform/object.h"

namespace platform {

class Canvas : public Component {
public:
    // Canvases draw in ascending sort order; pointer events try the highest first.
    int sort_order() const { return m_sort_order; }
    void set_sort_order(int order) { m_sort_order = order; }

    // Screen pixels per canvas unit: from the CanvasScaler on the same object, 1 without one.
    float scale_factor() const { return m_scale_factor; }
    // The canvas's size in canvas units.
    Vec2 size() const;
    bool is_root() const;

    // Fits a root canvas to the device's screen now. Cheap when nothing changed; the canvas
    // does it every frame and the UI does it before pointer routing and drawing.
    void refresh();

protected:
    void awake() override;
    // Listed in the engine's EnabledComponents<Canvas> while enabled.
    void on_enable() override;
    void on_disable() override;
    void update() override;

private:
    friend class CanvasScaler;
    void fit(ScreenSize screen, float factor);

    int m_sort_order = 0;
    float m_scale_factor = 1;
    ScreenSize m_fitted_screen{0, 0};
    bool m_fitted = false;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Component {
public:
    ScaleMode scale_mode() const { return m_scale_mode; }
    void set_scale_mode(ScaleMode mode);
    // ScaleWithScreenSize: the canvas size the layout was made for.
    Vec2 reference_resolution() const { return m_reference_resolution; }
    void set_reference_resolution(Vec2 resolution);
    // ScaleWithScreenSize: 0 scales by the width ratio, 1 by the height ratio, values between
    // blend the two on a logarithmic scale.
    float match_width_or_height() const { return m_match; }
    void set_match_width_or_height(float match);
    // ConstantPixelSize: the fixed factor.
    float constant_scale_factor() const { return m_constant_factor; }
    void set_constant_scale_factor(float factor);

    // Screen pixels per canvas unit on a screen of this size.
    float scale_factor_for(ScreenSize screen) const;

protected:
    void awake() override;

private:
    void changed();

    ScaleMode m_scale_mode = ScaleMode::ScaleWithScreenSize;
    Vec2 m_reference_resolution{800, 600};
    float m_match = 0;
    float m_constant_factor = 1;
};

// A fadeable group: its alpha multiplies the alpha of everything below it; `interactable` false
// makes the controls below it ignore input; `blocks_raycasts` false lets the pointer pass
// through everything below it. Groups nest: every enabled group above an element counts.
class CanvasGroup : public Component {
public:
    float alpha() const { return m_alpha; }
    void set_alpha(float alpha) { m_alpha = alpha; }
    bool interactable() const { return m_interactable; }
    void set_interactable(bool interactable) { m_interactable = interactable; }
    bool blocks_raycasts() const { return m_blocks_raycasts; }
    void set_blocks_raycasts(bool blocks) { m_blocks_raycasts = blocks; }

private:
    float m_alpha = 1;
    bool m_interactable = true;
    bool m_blocks_raycasts = true;
};

// The product of the alphas of the enabled groups at and above the object.
float group_alpha(const Object& object);
// The nearest enabled group at or above the object that makes it non-interactable, or null.
const CanvasGroup* group_blocking_interaction(const Object& object);
// The nearest enabled group at or above the object that lets the pointer pass, or null.
const CanvasGroup* group_blocking_raycasts(const Object& object);

// The topmost canvas at or above the object, or null.
Canvas* root_canvas(const Object& object);

// Sorts canvases into drawing order: ascending sort order, ties kept in the order given. In
// place, without allocating (there are only a few).
void sort_by_drawing_order(std::vector<Canvas*>& canvases);

// The active, enabled canvases at or below `object` that no other such canvas is above, in
// hierarchy order.
void find_root_canvases(Object& object, std::vector<Canvas*>& out);

} // namespace platform
