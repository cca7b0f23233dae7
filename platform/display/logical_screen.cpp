#include "platform/display/logical_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace platform {

ScreenSize logical_screen_for(ScreenSize configured, ScreenSize window) {
    if (window.width <= 0 || window.height <= 0) return configured;
    double w = window.width, h = window.height;
    // Window sizes are whole pixels: a window within a pixel of the configured shape has it.
    double aspect = static_cast<double>(configured.width) / configured.height;
    if (std::abs(w - h * aspect) <= 1.0 || std::abs(h - w / aspect) <= 1.0) return configured;
    double scale = std::max(configured.width / w, configured.height / h);
    // Rounding may not lose a pixel of the configured screen.
    return {std::max(configured.width, static_cast<int>(std::lround(w * scale))),
            std::max(configured.height, static_cast<int>(std::lround(h * scale)))};
}

Vec2 window_to_screen(Vec2 p, ScreenSize window, ScreenSize screen) {
    if (window.width <= 0 || window.height <= 0) return p;
    float sx = static_cast<float>(screen.width) / static_cast<float>(window.width);
    float sy = static_cast<float>(screen.height) / static_cast<float>(window.height);
    return {p.x * sx, (static_cast<float>(window.height) - p.y) * sy};
}

Vec2 screen_to_window(Vec2 p, ScreenSize window, ScreenSize screen) {
    if (screen.width <= 0 || screen.height <= 0) return p;
    float sx = static_cast<float>(window.width) / static_cast<float>(screen.width);
    float sy = static_cast<float>(window.height) / static_cast<float>(screen.height);
    return {p.x * sx, static_cast<float>(window.height) - p.y * sy};
}

ScreenSize initial_window_size(ScreenSize configured, ScreenSize display, float fraction) {
    double aspect = static_cast<double>(configured.width) / configured.height;
    double height = display.height * static_cast<double>(fraction);
    double width = height * aspect;
    if (width > display.width * 0.95) {
        width = display.width * 0.95;
        height = width / aspect;
    }
    // A whole number of the shape's smallest whole-pixel steps (9 x 16 for 720 x 1280), so the
    // window has the configured shape exactly.
    int unit = std::gcd(configured.width, configured.height);
    int step_w = configured.width / unit, step_h = configured.height / unit;
    int steps = static_cast<int>(height / step_h);
    if (steps >= 1 && step_h <= 64) return {steps * step_w, steps * step_h};
    return {std::max(1, static_cast<int>(std::lround(width))),
            std::max(1, static_cast<int>(std::lround(height)))};
}

} // namespace platform
