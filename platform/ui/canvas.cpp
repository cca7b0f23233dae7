/*
 * Keeps root canvases matched to the screen and answers questions about the canvases and groups
 * around an object. `refresh` runs on awake, on each update and after a scaler setting changes; it
 * takes the factor from an enabled scaler and calls `fit` only when screen or factor differs from
 * the last fit. The free functions walk parents upwards for group effects and the root canvas, or
 * children downwards to collect canvases.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

#include "event_system.h"
#include "platform/enabled_components.h"
#include "platform/engine.h"
#include "rect_transform.h"

namespace platform {

Vec2 Canvas::size() const {
    auto* rt = get_component<RectTransform>();
    return rt ? rt->size() : Vec2{};
}

// A disabled canvas above still counts, so this one is then not fitted to the screen.
bool Canvas::is_root() const {
    for (const Object* at = object().parent(); at; at = at->parent())
        if (at->get_component<Canvas>()) return false;
    return true;
}

void Canvas::awake() {
    // Any canvas brings the UI's event routing with it.
    engine().module<EventSystem>();
    refresh();
}

void Canvas::on_enable() {
    engine().module<EnabledComponents<Canvas>>().add(*this);
}

void Canvas::on_disable() {
    engine().module<EnabledComponents<Canvas>>().remove(*this);
}

void Canvas::update() {
    refresh();
}

void Canvas::refresh() {
    if (!is_root()) return;
    ScreenSize screen = engine().device().screen_size();
    auto* scaler = get_component<CanvasScaler>();
    float factor = scaler && scaler->enabled() ? scaler->scale_factor_for(screen) : 1.0f;
    // `m_fitted` forces the first fit even when the screen and factor happen to equal the members'
    // initial values.
    if (m_fitted && screen == m_fitted_screen && factor == m_scale_factor) return;
    fit(screen, factor);
}

// On a 1600x1200 screen with factor 2 the rect becomes 800x600 units, centred at (800, 600), so
// its lower left corner lands on the world origin.
void Canvas::fit(ScreenSize screen, float factor) {
    m_fitted = true;
    m_fitted_screen = screen;
    m_scale_factor = factor;
    Object& self = object();
    Vec3 parent_scale = self.parent() ? self.parent()->lossy_scale() : Vec3::one();
    // Dividing by the parent's world scale cancels it, leaving the factor as the canvas's own
    // world scale. A zero parent scale cannot be cancelled, so the value is used undivided.
    auto divide = [](float a, float b) { return b == 0 ? a : a / b; };
    self.set_local_scale({divide(factor, parent_scale.x), divide(factor, parent_scale.y),
                          divide(1, parent_scale.z)});
    self.set_position({screen.width / 2.0f, screen.height / 2.0f, 0});
    RectTransform& rt = rect_transform(self);
    rt.set_pivot({0.5f, 0.5f});
    rt.set_size(Vec2{static_cast<float>(screen.width), static_cast<float>(screen.height)} *
                (1 / factor));
}

void CanvasScaler::awake() {
    changed();
}

void CanvasScaler::changed() {
    // Settings made before awake are only stored; `awake` calls this again and applies them
    // together.
    if (!awoken()) return;
    if (auto* canvas = get_component<Canvas>()) canvas->refresh();
}

void CanvasScaler::set_scale_mode(ScaleMode mode) {
    m_scale_mode = mode;
    changed();
}

void CanvasScaler::set_reference_resolution(Vec2 resolution) {
    m_reference_resolution = resolution;
    changed();
}

void CanvasScaler::set_match_width_or_height(float match) {
    m_match = std::clamp(match, 0.0f, 1.0f);
    changed();
}

void CanvasScaler::set_constant_scale_factor(float factor) {
    m_constant_factor = factor;
    changed();
}

float CanvasScaler::scale_factor_for(ScreenSize screen) const {
    if (m_scale_mode == ScaleMode::ConstantPixelSize) return m_constant_factor;
    if (m_reference_resolution.x <= 0 || m_reference_resolution.y <= 0) return 1;
    float by_width = static_cast<float>(screen.width) / m_reference_resolution.x;
    float by_height = static_cast<float>(screen.height) / m_reference_resolution.y;
    // The ends are exact; between them the blend is geometric so that a match of 0.5 treats
    // a screen twice as wide and half as tall as the reference like the reference itself.
    if (m_match <= 0) return by_width;
    if (m_match >= 1) return by_height;
    // A logarithm needs a positive ratio, so an empty screen gets factor 1 here.
    if (by_width <= 0 || by_height <= 0) return 1;
    float log_width = std::log2(by_width), log_height = std::log2(by_height);
    // With ratios 2 and 0.5 and a match of 0.25, the logs 1 and -1 blend to 0.5, giving a factor
    // of about 1.41.
    return std::exp2(log_width + (log_height - log_width) * m_match);
}

// Two nested groups at 0.5 give 0.25; disabled groups are skipped.
float group_alpha(const Object& object) {
    float alpha = 1;
    for (const Object* at = &object; at; at = at->parent())
        if (auto* group = at->get_component<CanvasGroup>(); group && group->enabled())
            alpha *= group->alpha();
    return alpha;
}

// A nearer interactable group does not end the walk, so it cannot override a blocking group
// further up.
const CanvasGroup* group_blocking_interaction(const Object& object) {
    for (const Object* at = &object; at; at = at->parent())
        if (auto* group = at->get_component<CanvasGroup>();
            group && group->enabled() && !group->interactable())
            return group;
    return nullptr;
}

const CanvasGroup* group_blocking_raycasts(const Object& object) {
    for (const Object* at = &object; at; at = at->parent())
        if (auto* group = at->get_component<CanvasGroup>();
            group && group->enabled() && !group->blocks_raycasts())
            return group;
    return nullptr;
}

void sort_by_drawing_order(std::vector<Canvas*>& canvases) {
    // Insertion sort: the strict comparison never swaps equal orders, which is what keeps ties in
    // place.
    for (std::size_t i = 1; i < canvases.size(); ++i)
        for (std::size_t j = i; j > 0 && canvases[j - 1]->sort_order() > canvases[j]->sort_order();
             --j)
            std::swap(canvases[j - 1], canvases[j]);
}

Canvas* root_canvas(const Object& object) {
    Canvas* found = nullptr;
    // Each canvas found replaces the previous one, so the topmost wins, enabled or not.
    for (const Object* at = &object; at; at = at->parent())
        if (auto* canvas = at->get_component<Canvas>()) found = canvas;
    return found;
}

void find_root_canvases(Object& object, std::vector<Canvas*>& out) {
    if (!object.active_in_hierarchy()) return;
    if (auto* canvas = object.get_component<Canvas>(); canvas && canvas->is_active_and_enabled()) {
        out.push_back(canvas);
        // Stopping here keeps nested canvases out of the list. A disabled canvas does not stop the
        // descent, so enabled ones below it are still collected.
        return;
    }
    for (std::size_t i = 0; i < object.child_count(); ++i)
        find_root_canvases(object.child(i), out);
}

} // namespace platform
