/*
 * Moves one tick per press to its clamped offset and fades it by age, taking the ticks in turn as
 * a ring.
 */
#include "gameplay/screen/hit_error_bar.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/ui/rect_transform.h"

float HitErrorBar::TickX(float offset) const {
    // With a half width of 200, an offset of 0.1 s gives 100 pixels.
    return std::clamp(offset / kReach, -1.0f, 1.0f) * halfWidth;
}

void HitErrorBar::AddPress(float offset) {
    if (ticks.empty()) return;
    // New ages start fully faded, so `update` leaves ticks without a press alone.
    m_age.resize(ticks.size(), kFadeSeconds);
    // Wraps after the last tick, and stays in range if `ticks` has shrunk.
    m_next %= ticks.size();
    platform::Image* tick = ticks[m_next].get();
    m_age[m_next] = 0;
    ++m_next;
    if (!tick) return;
    platform::RectTransform& rect = platform::rect_transform(tick->object());
    rect.set_anchored_position({TickX(offset), 0});
    platform::Color color = tick->color();
    color.a = 1;
    tick->set_color(color);
}

void HitErrorBar::update() {
    const float dt = engine().time().delta_time();
    for (std::size_t i = 0; i < m_age.size() && i < ticks.size(); ++i) {
        if (m_age[i] >= kFadeSeconds) continue;
        m_age[i] += dt;
        if (platform::Image* tick = ticks[i].get()) {
            platform::Color color = tick->color();
            color.a = std::max(0.0f, 1 - m_age[i] / kFadeSeconds);
            tick->set_color(color);
        }
    }
}
