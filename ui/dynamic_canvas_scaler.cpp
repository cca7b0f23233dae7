/*
 * Chooses from the screen's shape whether a canvas scales by width or by height, and converts
 * screen and viewport points to canvas units. DynamicCanvasScaler, when dynamic, decides again at
 * each orientation event, while TitleScaler decides once in start(). The remaining components lift
 * a panel above the banner or record layout values.
 */
#include "ui/dynamic_canvas_scaler.h"

#include "platform/engine.h"
#include "services/admob_manager.h"

using platform::Vec2;

// With a 720 x 1280 reference (0.5625), a 1536 x 2048 screen (0.75) gives 1: the scale is 1.6 and
// the canvas 960 x 1280. A 1080 x 2400 screen (0.45) gives 0: the scale is 1.5 and the canvas 720
// x 1600. Equal shapes give 0.
float MatchForScreen(platform::ScreenSize screen, Vec2 reference) {
    float screenAspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
    float referenceAspect = reference.x / reference.y;
    return screenAspect > referenceAspect ? 1.0f : 0.0f;
}

void DynamicCanvasScaler::awake() {
    scaler = get_component<platform::CanvasScaler>();
    RT = get_component<platform::RectTransform>();
    if (platform::CanvasScaler* s = scaler.get())
        s->set_reference_resolution(UIManager::Instance().referenceResolution);
    if (isDynamicScale) {
        m_orientation = UIManager::Instance().eventOrientation.subscribe(
            [this](ScreenOrientation orientation) { SetResolution(orientation); });
        // The subscription reports only later events, so the current shape is applied here.
        SetResolution(UIManager::Instance().CurrentOrientationLandscapeOrPortrait);
    }
}

// The orientation is ignored; the match follows from the screen size read at the call.
void DynamicCanvasScaler::SetResolution(ScreenOrientation) {
    platform::CanvasScaler* s = scaler.get();
    if (!s) return;
    s->set_match_width_or_height(
        MatchForScreen(engine().device().screen_size(), s->reference_resolution()));
}

// Scales by the canvas size without a pivot offset, so screen (0, 0) stays (0, 0). Without a rect
// the point comes back unconverted.
Vec2 DynamicCanvasScaler::ScreenToCansvasPos(Vec2 screenPos) const {
    platform::ScreenSize screen = engine().device().screen_size();
    platform::RectTransform* rect = RT.get();
    if (!rect) return screenPos;
    platform::Rect canvas = rect->rect();
    return {screenPos.x / static_cast<float>(screen.width) * canvas.width,
            screenPos.y / static_cast<float>(screen.height) * canvas.height};
}

Vec2 DynamicCanvasScaler::ViewPortToCansvasPos(Vec2 viewportPos) const {
    platform::RectTransform* rect = RT.get();
    if (!rect) return viewportPos;
    platform::Rect canvas = rect->rect();
    return {viewportPos.x * canvas.width, viewportPos.y * canvas.height};
}

void TitleScaler::start() {
    platform::CanvasScaler* s = scaler.get();
    if (!s) return;
    s->set_match_width_or_height(
        MatchForScreen(engine().device().screen_size(), s->reference_resolution()));
}

void BannerScreenPanel::awake() {
    auto* rect = get_component<platform::RectTransform>();
    DynamicCanvasScaler* canvas = canvsScaler.get();
    if (!rect || !canvas) return;
    Vec2 offset = rect->offset_min();
    // Adds to the present offset, so running this twice would lift the panel twice.
    offset.y += AdMobManager::Instance().CalculateBannerHeight(*canvas);
    rect->set_offset_min(offset);
}

void SupportNotchScreenAnchoredPosition::start() {
    if (auto* rect = get_component<platform::RectTransform>())
        orgAnchoredPosition = rect->anchored_position();
}

void SupportNotchScreenCanvasScaler::start() {
    if (auto* s = get_component<platform::CanvasScaler>())
        orgMathWidthOrHeight = s->match_width_or_height();
}
